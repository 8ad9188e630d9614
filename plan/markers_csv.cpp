/*
 * Lists the object markers of a project's GPS profiles as tab-separated text, one line per marker,
 * and saves it to a file the user picks. ExportMarkersToCSV gets the frame and the file name,
 * CsvMarkersText walks the sites, and CsvWriteSiteMarkers appends one site's lines to the shared
 * byte array. A tally travels the same way and counts the markers listed and those passed over, by
 * reason. CsvMarkersMessage turns that tally into the text shown when markers were left out or
 * none were found.
 */
#include "plan/markers_csv.h"

#include "plan/plan_resources.h"
#include "plan/project_form.h"
#include "platform/rtl/ansi.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/number_text.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/project_routines.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <exception>

namespace {

// A field as the line carries it: its separators become blanks.
QByteArray CsvField(const QString& text) {
  // Works on a copy and replaces character by character, so the length stays the same: a CR LF
  // pair in a comment becomes two blanks.
  QString clean = text;
  for (QChar& c : clean)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return StringToAnsi(clean);
}

QByteArray CsvMetric(long double value) {
  QByteArray text;
  FloatToStrDot(10, 2, text, value);
  return text;
}

// The markers of a profile the plan does not show: passed over, and named.
void CountHidden(const TProfile& p, TCsvMarkersTally& counted) {
  // A profile without markers returns early, so HiddenProfiles counts just those that really
  // withhold some.
  const TObjectMarkersData* marks = p.Settings()->ObjectMarkersArray;
  if (marks == nullptr || marks->Count() == 0) return;
  counted.Hidden += marks->Count();
  ++counted.HiddenProfiles;
}

// Adds to the caller's totals instead of setting them, so that sites accumulate. A null tally
// means the counts are not wanted. A counter added to the struct needs its line here, or it is
// lost between site and project.
void AddTally(const TCsvMarkersTally& counted, TCsvMarkersTally* tally) {
  if (!tally) return;
  tally->Listed += counted.Listed;
  tally->NotByGps += counted.NotByGps;
  tally->NotByGpsProfiles += counted.NotByGpsProfiles;
  tally->BeforeTrack += counted.BeforeTrack;
  tally->BeyondTrack += counted.BeyondTrack;
  tally->Hidden += counted.Hidden;
  tally->HiddenProfiles += counted.HiddenProfiles;
}

}  // namespace

// Appends to out and never clears it. approximate is only ever raised to true, so the caller must
// start it at false. A marker falls under a single count: hidden is tested first, then missing
// GPS, then its place on the track; a hidden profile without GPS therefore counts as hidden.
void CsvWriteSiteMarkers(TVandrelProject& project, const TGeoFrame& frame, int site, QByteArray& out,
                         bool* approximate, TCsvMarkersTally* tally) {
  const TSite* s = project.GetSite(site);
  if (s == nullptr) return;
  TCsvMarkersTally counted;
  for (int i = 0; i < s->ProfilesCount(); ++i) {
    const TProfile* p = s->Profile(i);
    if (!p->Visible || !s->ShowMarker) {
      CountHidden(*p, counted);
      continue;
    }
    const TSettingData* settings = p->Settings();
    if (settings->ObjectMarkersArray == nullptr) continue;
    const TObjectMarkersData& marks = *settings->ObjectMarkersArray;
    if (!p->isGPS()) {
      counted.NotByGps += marks.Count();
      if (marks.Count() > 0) ++counted.NotByGpsProfiles;
      continue;
    }
    const QByteArray file = CsvField(ChannelShownName(settings->GetFileName(), p->NumChannal, p->CountChannalFRN));
    // A marker before the profile's first fix or after its last lies on the
    // head or the tail the plan draws the track with: the fixes give it no
    // place.
    const int64_t first = p->Gps().FirstPointByFixes(), n = p->Gps().PointsByFixes();
    for (int k = 0; k < marks.Count(); ++k) {
      const TObjectMarker* m = marks.GetObjectMarker(k);
      // Turns the trace number into an index into the GPS arrays: trace 120 with a minimum trace
      // of 100 gives 20. With first = 3 and n = 50, the indexes 3 to 49 are listed; the two checks
      // below also keep the array accesses in range.
      const int64_t q = int64_t{m->GetNumTrace()} - settings->GetMinTrace();
      if (q < first) {
        ++counted.BeforeTrack;
        continue;
      }
      if (q >= n) {
        ++counted.BeyondTrack;
        continue;
      }
      ++counted.Listed;
      long double lat = 0, lon = 0;
      // The conversion must stay the left operand: it fills lat and lon even when approximate is
      // null. A false result only raises the flag, and the marker is still listed.
      if (!KmlMetresToDegrees(frame, p->Gps().xGPS()[static_cast<size_t>(q)], p->Gps().yGPS()[static_cast<size_t>(q)],
                              lat, lon) &&
          approximate)
        *approximate = true;
      out += file;
      out += '\t';
      out += CsvField(m->GetComment());
      out += '\t';
      // Uses the marker's own trace number, not the index q: trace 125 with a step of 20 gives
      // 2.5.
      out += CsvMetric(static_cast<long double>(m->GetNumTrace()) * settings->GetMeasureStep() / 1000);
      out += '\t';
      out += CsvMetric(settings->SampleToDepth(m->GetNumSample()));
      out += '\t';
      out += FloatToStrDotFixed(lat);
      out += '\t';
      out += FloatToStrDotFixed(lon);
      out += "\r\n";
    }
  }
  AddTally(counted, tally);
}

QByteArray CsvMarkersText(TVandrelProject& project, const TGeoFrame& frame, bool* approximate,
                          TCsvMarkersTally* tally) {
  QByteArray out;
  for (int i = 0; i < project.SitesCount(); ++i) {
    const TSite* s = project.GetSite(i);
    if (s == nullptr) continue;
    if (s->ShowArrow) {
      CsvWriteSiteMarkers(project, frame, i, out, approximate, tally);
      continue;
    }
    // A site that is not shown has all its markers counted as hidden, whatever its profiles' own
    // visibility or GPS state.
    TCsvMarkersTally hidden;
    for (const TProfile* p : s->Profiles()) CountHidden(*p, hidden);
    AddTally(hidden, tally);
  }
  return out;
}

namespace {

// The singular text is used without formatting, so it must carry its number itself; 0 takes the
// plural.
QString CountOf(int n, const TResourceString& one, const TResourceString& many) {
  return n == 1 ? LoadResString(one) : Format(LoadResString(many), {n});
}

}  // namespace

QString MarkersCount(int n) { return CountOf(n, SCsvMarker, SCsvMarkers); }

QStringList MarkersOffTrackTexts(int before, int beyond) {
  QStringList texts;
  if (before > 0) texts << Format(LoadResString(SCsvMarkersBeforeTrack), {MarkersCount(before)});
  if (beyond > 0) texts << Format(LoadResString(SCsvMarkersBeyondTrack), {MarkersCount(beyond)});
  return texts;
}

// An empty result means there is nothing to tell: markers were listed and none passed over. With 5
// listed and 2 hidden, the text gives both; with 0 listed, it gives just the reasons, or says
// there are no markers if there are no reasons either.
QString CsvMarkersMessage(const TCsvMarkersTally& tally) {
  QStringList passed;
  if (tally.NotByGps > 0)
    passed << Format(LoadResString(SCsvMarkersNotByGps), {MarkersCount(tally.NotByGps),
                                                          CountOf(tally.NotByGpsProfiles, SCsvProfile, SCsvProfiles)});
  if (tally.Hidden > 0)
    passed << Format(LoadResString(SCsvMarkersHidden),
                     {MarkersCount(tally.Hidden), CountOf(tally.HiddenProfiles, SCsvProfile, SCsvProfiles)});
  passed << MarkersOffTrackTexts(tally.BeforeTrack, tally.BeyondTrack);
  if (passed.isEmpty()) return tally.Listed > 0 ? QString() : LoadResString(SNoMarkersToList);
  const QString what = passed.join(QStringLiteral("; "));
  if (tally.Listed == 0) return Format(LoadResString(SNoMarkersOnGpsProfiles), {what});
  return Format(LoadResString(SMarkersListedOnGpsProfiles), {MarkersCount(tally.Listed), what});
}

TSaveDialog* TProjectForm::CsvSaveDialog() {
  if (SaveDialogCSV == nullptr) {
    // Made on first use and kept in the field, so later exports find the file name chosen before.
    SaveDialogCSV = new TSaveDialog(this);
    SaveDialogCSV->SetFilter(LoadResString(SCsvFilter));
    SaveDialogCSV->SetDefaultExt(QStringLiteral("csv"));
    SaveDialogCSV->SetTitle(LoadResString(SCsvTitle));
    SaveDialogCSV->SetOptions(SaveDialogCSV->Options() | TOpenOptions{ofOverwritePrompt});
  }
  return SaveDialogCSV;
}

void TProjectForm::ExportMarkersToCSV() {
  if (VandrelProject == nullptr) return;
  // Fetched before the dialog opens, so the user is not asked for a file when there is no frame to
  // convert with.
  const std::optional<TGeoFrame> frame = GeoExportFrame(*VandrelProject);
  if (!frame) return;
  TSaveDialog* dialog = CsvSaveDialog();
  // The first list is proposed beside the project, named after it.
  if (dialog->FileName().isEmpty()) dialog->SetFileName(ChangeFileExt(ProjectFileName(), QStringLiteral(".csv")));
  if (!dialog->Execute()) return;
  const QString fileName = dialog->FileName();
  bool approximate = false;
  TCsvMarkersTally tally;
  try {
    const QByteArray text = CsvMarkersText(*VandrelProject, *frame, &approximate, &tally);
    // An empty list would be an empty file: the user is told instead, and the
    // file chosen stays as it was.
    if (text.isEmpty()) {
      ShowMessage(CsvMarkersMessage(tally));
      return;
    }
    // The bytes go out as built, with their CR LF line ends. An exception here or while the text
    // is built ends in the error box, and the messages below are skipped.
    WriteFileReplacing(fileName, [&](TStream& out) { out.WriteBuffer(text.constData(), text.size()); });
  } catch (const std::exception& e) {
    MessageDlg(QString::fromLocal8Bit(e.what()), mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  // The markers the list leaves out are named, so that a short list is not
  // taken for the project's every marker.
  if (const QString passed = CsvMarkersMessage(tally); !passed.isEmpty()) ShowMessage(passed);
  if (approximate) ShowMessage(LoadResString(SApproximatePositions));
}
