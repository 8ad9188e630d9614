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

}  // namespace

void CsvWriteSiteMarkers(TVandrelProject& project, const TGeoFrame& frame, int site, QByteArray& out,
                         bool* approximate) {
  const TSite* s = project.GetSite(site);
  if (s == nullptr || !s->ShowMarker) return;
  for (int i = 0; i < s->ProfilesCount(); ++i) {
    const TProfile* p = s->Profile(i);
    if (!p->Visible || !p->isGPS()) continue;
    const TSettingData* settings = p->Settings();
    if (settings->ObjectMarkersArray == nullptr) continue;
    const QByteArray file = CsvField(ChannelShownName(settings->GetFileName(), p->NumChannal, p->CountChannalFRN));
    const auto n = static_cast<int64_t>(std::min(p->Gps().xGPS().size(), p->Gps().yGPS().size()));
    const TObjectMarkersData& marks = *settings->ObjectMarkersArray;
    for (int k = 0; k < marks.Count(); ++k) {
      const TObjectMarker* m = marks.GetObjectMarker(k);
      const int64_t q = int64_t{m->GetNumTrace()} - settings->GetMinTrace();
      if (q < 0 || q >= n) continue;
      long double lat = 0, lon = 0;
      if (!KmlMetresToDegrees(frame, p->Gps().xGPS()[static_cast<size_t>(q)], p->Gps().yGPS()[static_cast<size_t>(q)],
                              lat, lon) &&
          approximate)
        *approximate = true;
      out += file;
      out += '\t';
      out += CsvField(m->GetComment());
      out += '\t';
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
}

QByteArray CsvMarkersText(TVandrelProject& project, const TGeoFrame& frame, bool* approximate) {
  QByteArray out;
  for (int i = 0; i < project.SitesCount(); ++i) {
    const TSite* s = project.GetSite(i);
    if (s != nullptr && s->ShowArrow) CsvWriteSiteMarkers(project, frame, i, out, approximate);
  }
  return out;
}

TSaveDialog* TProjectForm::CsvSaveDialog() {
  if (SaveDialogCSV == nullptr) {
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
  const std::optional<TGeoFrame> frame = GeoExportFrame(*VandrelProject);
  if (!frame) return;
  TSaveDialog* dialog = CsvSaveDialog();
  // The first list is proposed beside the project, named after it.
  if (dialog->FileName().isEmpty()) dialog->SetFileName(ChangeFileExt(ProjectFileName(), QStringLiteral(".csv")));
  if (!dialog->Execute()) return;
  const QString fileName = dialog->FileName();
  bool approximate = false;
  try {
    const QByteArray text = CsvMarkersText(*VandrelProject, *frame, &approximate);
    // An empty list would be an empty file: the user is told instead, and the
    // file chosen stays as it was.
    if (text.isEmpty()) {
      ShowMessage(LoadResString(SNoMarkersToList));
      return;
    }
    WriteFileReplacing(fileName, [&](TStream& out) { out.WriteBuffer(text.constData(), text.size()); });
  } catch (const std::exception& e) {
    MessageDlg(QString::fromLocal8Bit(e.what()), mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  if (approximate) ShowMessage(LoadResString(SApproximatePositions));
}
