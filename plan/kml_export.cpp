/*
 * Writes a planning project as a KMZ archive: a KML document with tracks, depth slices and
 * markers, and the pictures it names. GetGeoOrigin turns the project's reference point into a
 * TGeoFrame, through which plan metres become degrees. TKmlExport carries that frame through the
 * writers, with the state they share: parsed fixes, pictures still to be written, the approximate
 * flag and the marker tally; the text itself goes through the buffered TKmlText. WriteKmz fills a
 * temporary folder, zips it and deletes it. The order matters there: slice pictures are known only
 * once the document is written, and the picture threads must have ended before the folder is
 * zipped or deleted.
 */
#include "plan/kml_export.h"

#include "plan/markers_csv.h"
#include "plan/plan_resources.h"
#include "plan/project_form.h"
#include "plan/strip_image.h"
#include "platform/rtl/writing_file.h"
#include "platform/rtl/fixed_text.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/rtl/zip_writer.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/url_service.h"
#include "profiledata/channel_store.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/nmea.h"
#include "profiledata/nmea_track.h"
#include "profiledata/number_text.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/folder_tree.h"
#include "project/profile.h"
#include "project/project_routines.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

// The threads that write an export's pictures: one per processor, at most 8
// (each holds a picture of up to some hundred megabytes while it works).
int PictureThreads(int threads) {
  // hardware_concurrency may return 0 when the number is unknown; the clamp below then gives one
  // thread. A request for 20 threads becomes 8.
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, 8);
}

// TKmlText hands its text to the stream once it holds this many bytes (1 MiB), so a long track
// doesn't cause one stream write per line.
constexpr int kFlushSize = 1 << 20;

// Degrees are written with 8 decimals; a step of 0.00000001 degree is about a millimetre on the
// ground.
QByteArray Fixed(long double value) { return FloatToStrDotFixed(value); }
// The precision and decimals of FloatToStrDotFixed.
constexpr int kFixedPrecision = 12;
// TKmlText::Coordinate formats with these two constants directly. They must stay equal to what
// FloatToStrDotFixed uses, or tracks and marker points would be written with different digits.
constexpr int kFixedDecimals = 8;

QByteArray Metric(long double value) {
  QByteArray text;
  FloatToStrDot(10, 2, text, value);
  return text;
}

// A character XML 1.0 can carry.
bool IsXmlChar(char16_t c) { return c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }

// The trace number a line's name gives, written as a number is written (no
// sign but '-', no leading zeros): other names name no trace.
bool TraceKey(const QString& line, int64_t& key) {
  // A missing '=' gives -1 and an empty name gives 0; neither names a trace.
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  qsizetype i = 0;
  const bool negative = line[0] == QLatin1Char('-');
  if (negative) i = 1;
  // At most 18 digits are let through, which fit an int64_t, so the sum built below cannot
  // overflow. A lone "-" has i == eq and is refused here too.
  if (i >= eq || eq - i > 18) return false;
  if (line[i] == QLatin1Char('0') && eq - i > 1) return false;
  int64_t v = 0;
  for (; i < eq; ++i) {
    const char16_t c = line[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  // "-0" would be a second spelling of 0. So "-12=..." gives -12 and "0=..." gives 0, while
  // "-0=...", "007=..." and "+5=..." are refused.
  if (negative && v == 0) return false;
  key = negative ? -v : v;
  return true;
}

// The fix of a "name=sentence" line's sentence, read without copying it.
std::optional<TNmeaFix> LineFix(const QString& line) {
  // The view points into line, so line must outlive the call. The sentence starts after the first
  // '='; FixTable passes just lines in which TraceKey has found one.
  return NmeaFix(QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1));
}

// "    Latitude:  " ... with the hemisphere letters following the signs.
QByteArray LatLonText(long double lat, long double lon) {
  // This text goes into the document without KmlEscape, so its HTML is already escaped once: the
  // XML reader turns it back into the degree signs and line breaks of the balloon. Escaping it
  // again would show the entities as plain text. A value of 0 counts as north or east.
  return "    Latitude:  " + Fixed(std::fabs(lat)) + (lat < 0 ? "&amp;deg S" : "&amp;deg N") +
         "&lt;br&gt;Longitude:  " + Fixed(std::fabs(lon)) + (lon < 0 ? "&amp;deg W" : "&amp;deg E");
}

// Escaped in advance like LatLonText. For example -33.5 is written as 33.5 with the letter S, the
// sign being carried by the letter alone.
QByteArray LatText(long double lat) { return Fixed(std::fabs(lat)) + (lat < 0 ? "&amp;deg S" : "&amp;deg N"); }
QByteArray LonText(long double lon) { return Fixed(std::fabs(lon)) + (lon < 0 ? "&amp;deg W" : "&amp;deg E"); }

// Needs a profile whose Settings() is not null.
QString DataFileName(const TProfile& p) { return ExtractFileName(p.Settings()->GetFileName()); }

// The track's placemark names the channel; its picture in the archive keeps
// the data file's name, which no " #" of a link could reach.
QString ProfileTitle(int j, const TProfile& p) {
  // j is the profile's index within its site; the prefix keeps two channels or copies of one data
  // file apart inside a site.
  return QStringLiteral("P%1_").arg(j) + ChannelShownName(p.Settings()->GetFileName(), p.NumChannal, p.CountChannalFRN);
}
// WriteTrack puts this name, with ".jpg", into the picture's link, and RadargramAttachment gives
// the same name to the file. Both must keep using this function, or the link would point at no
// file.
QString PictureTitle(int j, const TProfile& p) { return QStringLiteral("P%1_").arg(j) + DataFileName(p); }

void WriteStyles(TKmlText& f) {
  // The ids are what the placemarks' styleUrl elements refer to, so renaming one means changing
  // its users as well. KML colours are alpha, blue, green, red: a00000ff is a partly transparent
  // red, not a blue.
  static const char* const kStyles[] = {
      "<Style id=\"default\">", "<LineStyle>", "<color>ff000000</color>", "</LineStyle>", "<PolyStyle>",
      "<color>ff00ffff</color>", "<width>4</width>", "</PolyStyle>", "</Style>",
      "<Style id=\"default_red\">", "<LineStyle>", "<color>a00000ff</color>", "<width>3</width>", "</LineStyle>",
      "</Style>",
      "<Style id=\"st_track\">", "<LineStyle>", "<color>a0a0ffff</color>", "<width>2</width>", "</LineStyle>",
      "</Style>",
      "<Style id=\"st_POLYtrack\">", "<LineStyle>", "<color>a00000ff</color>", "<width>4</width>", "</LineStyle>",
      "</Style>"};
  for (const char* line : kStyles) f.Line(line);
  // The viewer replaces the two $[...] fields with the placemark's own name and description when
  // its balloon opens. The bold and line break marks are escaped because they are HTML inside XML
  // text.
  const char* balloon = "<BalloonStyle>\n<text>&lt;b&gt;$[name]&lt;/b&gt;&lt;br&gt;&lt;br&gt;$[description]</text>\n"
                        "</BalloonStyle>";
  // Writes one icon style. The icon's file name is relative to the document and must match a
  // picture that WriteKmz has KmlMarkerPictures put into the folder. The hot spot at half width
  // and half height centres the icon on its point, and the label scale of 0 keeps names off the
  // map, leaving them to the balloon.
  const auto iconStyle = [&](const char* id, const char* scale, const char* icon, bool polyline) {
    f.Line(QByteArray("<Style id=\"") + id + "\">");
    f.Line("<IconStyle>");
    f.Line(QByteArray("<scale>") + scale + "</scale>");
    if (!polyline) f.Line("<tessellate>1</tessellate>");
    f.Line(polyline ? "<altitudeMode>relativeToGround</altitudeMode>" : "<altitudeMode>clampToGround</altitudeMode>");
    f.Line("<Icon>");
    f.Line(QByteArray("<href>") + icon + "</href>");
    f.Line("</Icon>");
    f.Line("<hotSpot x=\"0.5\" y=\"0.5\" xunits=\"fraction\" yunits=\"fraction\"/>");
    f.Line("</IconStyle>");
    f.Line("<LabelStyle>");
    f.Line("<scale>0</scale>");
    f.Line("</LabelStyle>");
    f.Line(balloon);
    f.Line("</Style>");
  };
  iconStyle("st_surfmarker", "0.5", "SurfMarker.bmp", false);
  iconStyle("st_marker", "0.5", "Marker.bmp", false);
  iconStyle("st_polyline", "0.4", "Marker.bmp", true);
}

// Leaves three elements open, so that just Coordinate lines may follow until LineStringEnd closes
// them. The altitude mode is inserted as it stands and must be a KML keyword.
void LineStringStart(TKmlText& f, const char* altitudeMode) {
  f.Line("<MultiGeometry>");
  f.Line("<LineString>");
  f.Line("<tessellate>1</tessellate>");
  f.Line(QByteArray("<altitudeMode>") + altitudeMode + "</altitudeMode>");
  f.Line("<coordinates>");
}

// With closeMulti false the MultiGeometry stays open for a further LineString, as KmlWriteReper
// needs for its second stroke; the last line of the group must close it.
void LineStringEnd(TKmlText& f, bool closeMulti = true) {
  f.Line("</coordinates>");
  f.Line("</LineString>");
  if (closeMulti) f.Line("</MultiGeometry>");
}

// The radargram picture of a profile, the one its strip is drawn from; none
// when the profile's data could not be read or holds no picture.
TBitmap* RadargramPicture(const TProfile& p) {
  TSettingData* settings = p.Settings();
  if (settings == nullptr || settings->Bmp == nullptr || settings->Bmp->Empty()) return nullptr;
  // The settings keep the picture; the caller gets a plain pointer, valid as long as they hold it.
  return settings->Bmp.get();
}

// The track placemark of profile j; picture: its radargram picture is in the archive.
void WriteTrack(TKmlText& f, TKmlExport& e, int j, TProfile& p, bool picture) {
  const QString title = ProfileTitle(j, p);
  f.Line("<Placemark>");
  f.Line("<name>" + KmlEscape(title) + "</name>");
  f.Line("<open>1</open>");
  // The img element inside the CDATA is HTML: its source is attribute-escaped.
  if (picture)
    f.Line("<description>" +
           KmlCData(QStringLiteral("<img style=\"max-height:200px;\" src=\"") +
                    QString::fromUtf8(KmlEscape(PictureTitle(j, p) + QStringLiteral(".jpg"))) + QStringLiteral("\">")) +
           "</description>");
  else
    f.Line("<description>" + KmlEscape(LoadResString(SNoRadargramPicture)) + "</description>");
  f.Line("<styleUrl>#st_track</styleUrl>");
  // The points come in one of three ways: from the plan's metres for a direct frame or an arc
  // profile, from the fixes in the sentences for other GPS profiles, and from the two plan ends
  // for a profile without GPS.
  LineStringStart(f, "clampToGround");
  const TGeoFrame& g = e.Frame;
  long double lat = 0, lon = 0;
  if (p.isGPS()) {
    // The two coordinate arrays are read in step, so the shorter one sets the number of traces.
    const auto n = static_cast<int64_t>(std::min(p.Gps().xGPS().size(), p.Gps().yGPS().size()));
    if (g.Direct || p.TypeProfiles == tpArc) {
      // The track's points where the fixes place them; the head before the
      // first fix and the tail after the last, which the plan draws, are no
      // place on the ground.
      for (int64_t t = p.Gps().FirstPointByFixes(); t < p.Gps().PointsByFixes(); ++t) {
        e.ToDegrees(p.Gps().xGPS()[static_cast<size_t>(t)], p.Gps().yGPS()[static_cast<size_t>(t)], lat, lon);
        f.Coordinate(lon, lat);
      }
    } else {
      // The table is sorted by trace, which is why the loop may skip negative traces one by one
      // but stop for good at the first one past the end. With n = 100 the traces 0 to 98 are
      // written.
      for (const auto& [trace, fix] : e.FixTable(p)) {
        if (trace < 0) continue;
        if (trace > n - 2) break;
        // The fixes are plain geographic degrees, so the frame's correction is added here. In the
        // other branches KmlMetresToDegrees has already applied it.
        f.Coordinate(fix.Lon + g.DLon, fix.Lat + g.DLat);
      }
    }
  } else {
    // Mind the argument order: ToDegrees returns latitude before longitude, while Coordinate takes
    // longitude first, as KML writes it.
    e.ToDegrees(p.XStart(), p.YStart(), lat, lon);
    f.Coordinate(lon, lat);
    e.ToDegrees(p.XStop(), p.YStop(), lat, lon);
    f.Coordinate(lon, lat);
  }
  LineStringEnd(f);
  f.Line("</Placemark>");
}

// Writes an overlay for each visible slice and queues its picture in e.Attachments; the picture
// file itself is written by WriteKmz after the document is complete.
void WriteSlices(TKmlText& f, TKmlExport& e) {
  f.Line("<Folder id=\"Slices\">");
  f.Line("<name>Slices</name>");
  const TVandrelProject& prj = e.Project;
  for (int i = 0; i < prj.ScansCount(); ++i) {
    const TScan* scan = prj.GetScan(i);
    if (scan == nullptr || !scan->Visible) continue;
    const QString name = ExtractFileName(scan->FilenameScan);
    const QString ext = QFileInfo(name).suffix();
    // A slice with this extension gets neither an overlay nor a queued picture.
    if (ext.compare(QLatin1String("spng"), Qt::CaseInsensitive) == 0) continue;
    TKmzAttachment a;
    a.Name = name;
    // A bitmap slice is saved from the ScanBMP held in memory, found again by its index, so no
    // source path is needed.
    if (ext.compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0) {
      a.Kind = TKmzAttachment::akScanBitmap;
      a.Index = i;
    } else {
      // A ".png", and as well a ".jpg" or any other picture the overlay names,
      // is copied so that the image is in the archive.
      a.Kind = TKmzAttachment::akCopy;
      a.Source = scan->FilenameScan;
    }
    e.Attachments.push_back(a);
    // Each corner of the plan rectangle goes through the projection on its own:
    // the plan's grid north is turned from true north (by the meridian
    // convergence), so the slice is a turned quadrilateral in degrees.
    const long double west = scan->X00m, north = scan->Y00m;
    // X00m and Y00m are the north-west corner, and plan Y grows to the north. For X00m = 10, Y00m
    // = 20, a width of 50 and a height of 30, the slice reaches from 10 to 60 in the east
    // direction and from 20 down to -10 in the north direction.
    const long double east = west + scan->XWidthm, south = north - scan->YHeightm;
    TKmlQuad quad;
    e.ToDegrees(west, north, quad.NorthWest.Lat, quad.NorthWest.Lon);
    e.ToDegrees(east, north, quad.NorthEast.Lat, quad.NorthEast.Lon);
    e.ToDegrees(east, south, quad.SouthEast.Lat, quad.SouthEast.Lon);
    e.ToDegrees(west, south, quad.SouthWest.Lat, quad.SouthWest.Lon);
    QByteArray depth;
    FloatToStrDot(8, 2, depth, scan->Z00m);
    KmlWriteGroundOverlay(f, name, QStringLiteral("Depth=") + QString::fromLatin1(depth), quad, scan->Z00m);
  }
  f.Line("</Folder>");
}

// The radargram picture of profile j of site i as the archive holds it; none
// when the profile has no picture.
std::optional<TKmzAttachment> RadargramAttachment(const TProfile& p, int i, int j) {
  if (RadargramPicture(p) == nullptr) return std::nullopt;
  TKmzAttachment a;
  a.Kind = TKmzAttachment::akRadargram;
  a.Name = PictureTitle(j, p) + QStringLiteral(".jpg");
  // Index has two meanings: the site for a radargram, the slice for akScanBitmap. WriteAttachment
  // reads it according to Kind.
  a.Index = i;
  a.Profile = j;
  return a;
}

// Every radargram picture the document names, in the document's order: those of
// the profiles of sites that show their tracks.
std::vector<TKmzAttachment> RadargramAttachments(TVandrelProject& project) {
  // The list is gathered ahead of the document so that the picture threads can start early. Its
  // conditions must stay the same as those in WriteSite: WriteKmz passes over radargrams in
  // e.Attachments, so a picture that just WriteSite knew of would be named in the document but
  // never written.
  std::vector<TKmzAttachment> pictures;
  for (int i = 0; i < project.SitesCount(); ++i) {
    const TSite* site = project.GetSite(i);
    if (site == nullptr || !site->ShowArrow) continue;
    for (int j = 0; j < site->ProfilesCount(); ++j)
      if (auto a = RadargramAttachment(*site->Profile(j), i, j)) pictures.push_back(std::move(*a));
  }
  return pictures;
}

// The folder's id and name carry the site's index. ShowArrow governs the tracks alone; the three
// marker folders test their own switches, so markers can be exported without tracks.
void WriteSite(TKmlText& f, TKmlExport& e, int i) {
  TSite* site = e.Project.GetSite(i);
  if (site == nullptr) return;
  f.Line(QByteArray("<Folder id=\"Site_") + QByteArray::number(i) + "\">");
  f.Line("<name>Site_" + QByteArray::number(i) + "</name>");
  if (site->ShowArrow) {
    for (int j = 0; j < site->ProfilesCount(); ++j) {
      TProfile* p = site->Profile(j);
      std::optional<TKmzAttachment> picture = RadargramAttachment(*p, i, j);
      const bool hasPicture = picture.has_value();
      if (picture) e.Attachments.push_back(std::move(*picture));
      // Visible decides about the track's placemark but not about the picture, which is queued
      // above for hidden profiles too, in agreement with RadargramAttachments.
      if (p->Visible) WriteTrack(f, e, j, *p, hasPicture);
    }
  }
  KmlWriteSurfaceMarkersFolder(f, e, i);
  KmlWriteObjectMarkersFolder(f, e, i);
  KmlWritePolyLinesFolder(f, e, i);
  f.Line("</Folder>");
}

void SaveRadargram(TBitmap& picture, const QString& file, TKmzPictureScratch& scratch) {
  TJPEGImage jpeg;
  // Without memory for a smaller picture there is no file: the caller says so.
  if (KmzRadargramJpeg(picture, jpeg, &scratch)) jpeg.SaveToFile(file);
}

// The source is read completely before the target is touched. A read error is rethrown with both
// file names in front of the original text, because that text ends up in the message the user
// sees.
void CopyInto(const QString& source, const QString& target) {
  QByteArray bytes;
  try {
    // Regular files only: a named pipe in the slice's place would hold the
    // open until a writer came.
    bytes = ReadRegularFile(source);
  } catch (const EStreamError& e) {
    throw EFOpenError(("Cannot copy file \"" + source + "\" to \"" + target + "\". ").toStdString() + e.what());
  }
  WriteFileReplacing(target, [&bytes](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
}

// Runs on the picture threads for radargrams and on the calling thread for the rest. It just reads
// the project; scratch belongs to the calling thread and must not be shared.
void WriteAttachment(TVandrelProject& project, const TKmzAttachment& a, const QString& folder,
                     TKmzPictureScratch& scratch) {
  const QString target = QDir(folder).filePath(a.Name);
  WritingFile(target, [&] {
    switch (a.Kind) {
      case TKmzAttachment::akCopy: CopyInto(a.Source, target); break;
      case TKmzAttachment::akScanBitmap: {
        const TScan* scan = project.GetScan(a.Index);
        if (scan && scan->ScanBMP) scan->ScanBMP->SaveToFile(target);
        break;
      }
      case TKmzAttachment::akRadargram: {
        const TSite* site = project.GetSite(a.Index);
        const TProfile* p = site ? site->Profile(a.Profile) : nullptr;
        if (TBitmap* picture = p ? RadargramPicture(*p) : nullptr) SaveRadargram(*picture, target, scratch);
        break;
      }
    }
  });
  // Some cases above end without writing: a slice that is gone or has no bitmap, a profile without
  // a picture, or a radargram that could not be reduced. This check turns them into an error
  // instead of an archive with a dead link.
  if (!QFileInfo(target).isFile())
    throw EFCreateError(("Cannot create file \"" + target + "\".").toStdString());
}

// The radargram pictures of an export written into its folder by `threads`
// threads, the calling thread among them: the others start at once and take
// picture after picture while the calling thread writes the document, which
// then joins them in Finish. Each picture is made from its profile alone, so
// the files are the same for any number of threads. The pictures and the
// project are only read meanwhile; a failure is rethrown by Finish, the first in
// the pictures' order. Whatever happens, the threads have ended when the object
// is gone.
class TRadargramWriters {
public:
  // pictures is moved into pictures_, so the size is taken from the member. That works because
  // pictures_ is declared before errors_ and is therefore initialised first. There is one error
  // slot per picture.
  TRadargramWriters(TVandrelProject& project, std::vector<TKmzAttachment> pictures, const QString& folder,
                    int threads)
      : project_(project), pictures_(std::move(pictures)), folder_(folder), errors_(pictures_.size()) {
    // The calling thread counts as one of the workers. With 4 threads and 2 pictures one extra
    // thread starts; with no pictures the result is -1 and the loop starts none.
    const int others = std::min<int>(threads, static_cast<int>(pictures_.size())) - 1;
    for (int k = 0; k < others; ++k) threads_.emplace_back([this](std::stop_token stop) { Work(stop); });
  }
  // Also covers the way out by an exception, when Finish was not reached: a picture under way is
  // completed, and the threads are joined before the members they use go.
  ~TRadargramWriters() { Join(); }
  TRadargramWriters(const TRadargramWriters&) = delete;
  TRadargramWriters& operator=(const TRadargramWriters&) = delete;

  void Finish() {
    // An empty stop token never reports a stop, so the calling thread goes on taking pictures
    // until the counter has passed the last one.
    Work({});
    Join();
    // Read after Join, when no thread can write to errors_ any longer, so no lock is needed. Going
    // by index makes the reported error independent of which thread failed first.
    for (const std::exception_ptr& error : errors_)
      if (error) std::rethrow_exception(error);
  }

private:
  void Work(std::stop_token stop) {
    // One set of work buffers per thread, reused from picture to picture.
    TKmzPictureScratch scratch;
    // The atomic counter gives each index to a single thread, so each errors_ slot has one writer.
    // A stop request is looked at between pictures, not within one.
    for (size_t k = next_++; k < pictures_.size() && !stop.stop_requested(); k = next_++) {
      try {
        WriteAttachment(project_, pictures_[k], folder_, scratch);
      } catch (...) {
        // An exception leaving a thread's function would end the program, so it is kept for
        // Finish. The thread goes on with the next picture.
        errors_[k] = std::current_exception();
      }
    }
  }
  void Join() {
    // All threads are asked to stop before the first is waited for, so they wind down side by
    // side. Clearing the vector destroys the jthreads, which joins them; a second call finds it
    // empty and does nothing.
    for (std::jthread& t : threads_) t.request_stop();
    threads_.clear();
  }

  TVandrelProject& project_;
  const std::vector<TKmzAttachment> pictures_;
  const QString folder_;
  std::vector<std::exception_ptr> errors_;
  std::atomic<size_t> next_{0};
  // Must stay the last member. Members are destroyed in reverse order, so if starting a thread
  // throws in the constructor, where the destructor body does not run, the threads already started
  // are still joined before the data they read is gone.
  std::vector<std::jthread> threads_;
};

}  // namespace

// ---- frame ----------------------------------------------------------------------------------

TGeoFrame GetGeoOrigin(TVandrelProject& project) {
  // Besides filling the frame this can store derived degrees in the project. Zero stands for "not
  // set" throughout.
  TGeoFrame g;
  g.Direct = project.MetrToGps_GoogleEarth;
  // The offset from the project's own origin to the Google Earth one is used when all four values
  // are set. With longitudes 30.0002 and 30.0, DLon is 0.0002; otherwise it stays at its default.
  if (project.Xgr00GPS_GoogleEarth != 0 && project.Ygr00GPS_GoogleEarth != 0 && project.Xgr00GPS != 0 &&
      project.Ygr00GPS != 0) {
    g.DLon = static_cast<long double>(project.Xgr00GPS_GoogleEarth) - project.Xgr00GPS;
    g.DLat = static_cast<long double>(project.Ygr00GPS_GoogleEarth) - project.Ygr00GPS;
  }
  g.Lon0 = g.Direct ? project.Xgr00GPS_GoogleEarth : project.Xgr00GPS;
  g.Lat0 = g.Direct ? project.Ygr00GPS_GoogleEarth : project.Ygr00GPS;
  const bool metric = project.X00GPS != 0 || project.Y00GPS != 0;
  // With a metric origin but no degrees, the degrees are worked out from the metres. X00GPS is the
  // northing and Y00GPS the easting.
  if (g.Lon0 == 0 && g.Lat0 == 0 && project.X00GPS != 0 && project.Y00GPS != 0) {
    long double lon = 0, lat = 0;
    GeoFromGaussKruger(lon, lat, project.X00GPS, project.Y00GPS);
    g.Lon0 = lon;
    g.Lat0 = lat;
    // The result is kept in the project, so a later call finds the degrees set. Both pairs get the
    // same values, which agrees with the offset not having been set above.
    project.Xgr00GPS = project.Xgr00GPS_GoogleEarth = static_cast<double>(lon);
    project.Ygr00GPS = project.Ygr00GPS_GoogleEarth = static_cast<double>(lat);
  }
  if (g.Lon0 != 0 || g.Lat0 != 0) {
    // Without a metric origin the factors are taken at the origin's own projection.
    long double north = project.X00GPS, east = project.Y00GPS;
    if (!metric) GaussKrugerFromGeo(g.Lat0, g.Lon0, north, east);
    // Kx and Ky are degrees per metre to the east and to the north. KmlMetresToDegrees uses them
    // when the frame has no projection.
    GaussKrugerScaleFactors(g.Lon0, g.Lat0, north, east, g.Kx, g.Ky);
  }
  if (metric) {
    TGaussKrugerInverse inverse(project.X00GPS, project.Y00GPS);
    if (inverse.Valid()) {
      g.North0 = project.X00GPS;
      g.East0 = project.Y00GPS;
      // The plan's origin is the plain geographic origin; the corrected one, when
      // used directly, moves every position by its offset from it.
      const bool plain = project.Xgr00GPS != 0 || project.Ygr00GPS != 0;
      // The shift and DLon carry the same correction in different cases, so it is applied once.
      // With 30.0 as the project's longitude and 30.0002 as Google Earth's, a direct frame has a
      // ShiftLon of 0.0002 and ignores DLon; a frame that is not direct has a shift of 0 and gets
      // DLon added at the end.
      g.ShiftLon = g.Lon0 - (plain ? static_cast<long double>(project.Xgr00GPS) : inverse.Longitude());
      g.ShiftLat = g.Lat0 - (plain ? static_cast<long double>(project.Ygr00GPS) : inverse.Latitude());
      g.Projection.emplace(inverse);
    }
  }
  // Factors that are no numbers would put every position nowhere: such an
  // origin is as good as none.
  g.Usable = std::fabs(g.Lon0) + std::fabs(g.Lat0) >= 1e-5L && std::isfinite(g.Kx) && std::isfinite(g.Ky);
  return g;
}

// Plan x is east and y is north, hence the crossed order in the call to Geo. The result is true
// when the projection was used and reported success; the linear formula gives false. With Kx =
// 0.000016, a point 100 m east lies 0.0016 degree from Lon0.
bool KmlMetresToDegrees(const TGeoFrame& frame, long double x, long double y, long double& lat, long double& lon) {
  bool exact = false;
  if (frame.Projection) {
    exact = frame.Projection->Geo(frame.North0 + y, frame.East0 + x, lon, lat);
    lon += frame.ShiftLon;
    lat += frame.ShiftLat;
  } else {
    lon = x * frame.Kx + frame.Lon0;
    lat = y * frame.Ky + frame.Lat0;
  }
  if (!frame.Direct) {
    lon += frame.DLon;
    lat += frame.DLat;
  }
  // ToDegrees turns a false result into the export's Approximate flag; lat and lon are still used.
  return exact;
}

// ---- text -----------------------------------------------------------------------------------

QByteArray KmlEscape(const QString& text) {
  // Works on UTF-16 units: both halves of a surrogate pair pass the test, so characters beyond the
  // basic plane survive. A control character becomes a space, because a single one would make the
  // whole document unreadable to an XML parser.
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'"': out += QLatin1String("&quot;"); break;
      case u'\'': out += QLatin1String("&apos;"); break;
      default: out += IsXmlChar(c.unicode()) && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF ? c : QChar(u' ');
    }
  }
  return out.toUtf8();
}

// For text that is itself HTML, which must reach the viewer without another round of escaping.
// Characters XML forbids become spaces, as in KmlEscape.
QByteArray KmlCData(const QString& text) {
  QString clean = text;
  for (QChar& c : clean)
    if (!IsXmlChar(c.unicode()) || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) c = QChar(u' ');
  // The end mark of a CDATA section may not occur inside one. It is split so that its two brackets
  // close one section and its last character opens the next; a reader joins both parts and gets
  // the original text.
  clean.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
  return "<![CDATA[" + clean.toUtf8() + "]]>";
}

QByteArray KmlColor(TColor colour) {
  QString hex;
  ColorToHexBGR(colour, hex);
  // KML wants alpha first, then blue, green and red. The leading ff makes the colour opaque, so
  // full red reads ff0000ff.
  return "ff" + hex.toLower().toLatin1();
}

// Destruction does not write what is still buffered. Whoever fills a TKmlText must call Flush at
// the end, as KmlWriteDocument does.
TKmlText::~TKmlText() = default;

void TKmlText::Line(const QByteArray& text) {
  buffer_ += text;
  buffer_ += '\n';
  FlushIfFull();
}

void TKmlText::Line(const char* text) {
  buffer_ += text;
  buffer_ += '\n';
  FlushIfFull();
}

// Longitude comes first, the opposite of the order in which ToDegrees returns the pair. The array
// has room for six spaces, two numbers, the comma and the line end, so a change to the layout has
// to change its size too.
void TKmlText::Coordinate(long double lon, long double lat) {
  // The text of Fixed, written straight into the line: a track has a line per trace.
  char line[6 + 2 * kFixedCharsCapacity + 2] = {' ', ' ', ' ', ' ', ' ', ' '};
  char* p = line + 6;
  p += FloatToFixedChars(p, lon, kFixedPrecision, kFixedDecimals);
  *p++ = ',';
  p += FloatToFixedChars(p, lat, kFixedPrecision, kFixedDecimals);
  *p++ = '\n';
  buffer_.append(line, p - line);
  FlushIfFull();
}

// Tested after a whole line was added, so the buffer may pass the limit by that line's length.
void TKmlText::FlushIfFull() {
  if (buffer_.size() >= kFlushSize) Flush();
}

void TKmlText::Flush() {
  if (buffer_.isEmpty()) return;
  stream_.WriteBuffer(buffer_.constData(), buffer_.size());
  buffer_.clear();
}

// ---- positions -----------------------------------------------------------------------------

void TKmlExport::ToDegrees(long double x, long double y, long double& lat, long double& lon) {
  // The flag is never reset: a single approximate position marks the whole export, and ExportToKML
  // then tells the user once.
  if (!KmlMetresToDegrees(Frame, x, y, lat, lon)) Approximate = true;
}

// Gives the profile's fixes sorted by trace, each trace once. The table is built at the first
// request and kept under the profile's address, so the track and all markers share one parse; the
// profile's sentences must not change while the export object lives.
const std::vector<std::pair<int64_t, TNmeaFix>>& TKmlExport::FixTable(const TProfile& profile) {
  const auto found = fixes_.find(&profile);
  if (found != fixes_.end()) return found->second;
  const QStringList& lines = profile.Settings()->NMEIStrings;
  std::vector<std::pair<int64_t, int>> named;
  named.reserve(static_cast<size_t>(lines.size()));
  int64_t key = 0;
  for (int k = 0; k < lines.size(); ++k)
    if (TraceKey(lines[k], key)) named.emplace_back(key - kNmeaFirstTraceKey, k);
  // The first line of a trace number is the one a lookup by name finds.
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // unique keeps the first entry of each run, and the stable sort has left equal traces in line
  // order. Lines for the traces 5, 3, 5 thus give 3 and the first 5.
  named.erase(std::unique(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              named.end());
  std::vector<std::pair<int64_t, TNmeaFix>>& table = fixes_[&profile];
  table.reserve(named.size());
  // Sentences are parsed after duplicates are dropped. If the first line of a trace holds no fix,
  // the trace has none, even when a later line of the same trace would give one.
  for (const auto& [trace, line] : named)
    if (const std::optional<TNmeaFix> fix = LineFix(lines[line])) table.emplace_back(trace, *fix);
  return table;
}

// Finds the degrees and plan metres of a marker. planX and planY are used for profiles without
// GPS; for the others the trace decides. False means that there is no position and lat and lon
// must not be used; placing, when given, tells why, or that another trace's fix was taken.
bool TKmlExport::MarkerPosition(TProfile& p, int64_t trace, long double planX, long double planY, long double& lat,
                                long double& lon, long double& easting, long double& northing,
                                TKmlPlacing* placing) {
  TKmlPlacing where = TKmlPlacing::Own;
  const bool placed = [&] {
    if (!p.isGPS()) {
      ToDegrees(planX, planY, lat, lon);
      easting = planX;
      northing = planY;
      return true;
    }
    // q is the trace counted from the profile's first one, the index used by both the coordinate
    // arrays and the fix table.
    const int64_t q = trace - p.Settings()->GetMinTrace();
    const auto n = static_cast<int64_t>(std::min(p.Gps().xGPS().size(), p.Gps().yGPS().size()));
    if (Frame.Direct || p.TypeProfiles == tpArc) {
      // Before the first fix and after the last the track is the plan's head
      // and tail: no place.
      if (q < p.Gps().FirstPointByFixes()) {
        where = TKmlPlacing::BeforeTrack;
        return false;
      }
      if (q >= p.Gps().PointsByFixes()) {
        where = TKmlPlacing::BeyondTrack;
        return false;
      }
      easting = p.Gps().xGPS()[static_cast<size_t>(q)];
      northing = p.Gps().yGPS()[static_cast<size_t>(q)];
      ToDegrees(easting, northing, lat, lon);
      return true;
    }
    // By the sentences: the trace's own fix, else the nearest within the
    // reach, also for a marker on the track's head or tail (told as placed at
    // another trace's fix); the plan's metres of the trace go with it.
    if (q >= 0 && q < n) {
      easting = p.Gps().xGPS()[static_cast<size_t>(q)];
      northing = p.Gps().yGPS()[static_cast<size_t>(q)];
    } else {
      // Without a point for the trace the marker can still get degrees from a nearby fix; its
      // metres are then given as 0.
      easting = northing = 0;
    }
    const auto& table = FixTable(p);
    // Finds the first fix at or after q; when it isn't q's own, the candidates are this one and
    // the one just before it.
    const auto at = std::lower_bound(table.begin(), table.end(), q,
                                     [](const std::pair<int64_t, TNmeaFix>& a, int64_t v) { return a.first < v; });
    const TNmeaFix* fix = nullptr;
    if (at != table.end() && at->first == q) {
      fix = &at->second;
    } else {
      // The nearest fix within the reach; the one behind only when strictly nearer.
      const int64_t ahead = at != table.end() && at->first - q <= kKmlNmeaReach ? at->first - q : -1;
      // -1 stands for no fix within the reach on that side. Within the reach and with fixes at 10
      // and 14, a marker at 11 takes 10 (1 behind against 3 ahead), while one at 12 is level with
      // both and takes 14.
      const int64_t behind =
          at != table.begin() && q - std::prev(at)->first <= kKmlNmeaReach ? q - std::prev(at)->first : -1;
      if (behind >= 0 && (ahead < 0 || behind < ahead))
        fix = &std::prev(at)->second;
      else if (ahead >= 0)
        fix = &at->second;
      where = fix ? TKmlPlacing::OtherFix : TKmlPlacing::NoFixNear;
    }
    if (!fix) return false;
    // Fixes are plain geographic degrees, so the correction is added here; this branch is not
    // reached with a direct frame.
    lat = fix->Lat + Frame.DLat;
    lon = fix->Lon + Frame.DLon;
    return true;
  }();
  if (placing) *placing = where;
  return placed;
}

void TKmlMarkersTally::Note(TKmlPlacing placing) {
  switch (placing) {
    case TKmlPlacing::Own: break;
    case TKmlPlacing::OtherFix: ++OtherFix; break;
    case TKmlPlacing::BeforeTrack: ++BeforeTrack; break;
    case TKmlPlacing::BeyondTrack: ++BeyondTrack; break;
    case TKmlPlacing::NoFixNear: ++NoFixNear; break;
  }
}

// Markers placed at another trace's fix get a line of their own. Those left out share a second
// line, their reasons joined by semicolons. The result is empty when there is nothing to tell, and
// ExportToKML then shows no message.
QString KmlMarkersMessage(const TKmlMarkersTally& tally) {
  QStringList lines;
  if (tally.OtherFix > 0) lines << Format(LoadResString(SKmzMarkersAtOtherFix), {MarkersCount(tally.OtherFix)});
  QStringList left = MarkersOffTrackTexts(tally.BeforeTrack, tally.BeyondTrack);
  if (tally.NoFixNear > 0) left << Format(LoadResString(SKmzMarkersNoFixNear), {MarkersCount(tally.NoFixNear)});
  if (!left.isEmpty()) lines << Format(LoadResString(SKmzMarkersLeftOut), {left.join(QStringLiteral("; "))});
  return lines.join(QStringLiteral("\r\n"));
}

// ---- writers --------------------------------------------------------------------------------

void KmlWriteReper(TKmlText& f, long double lat, long double lon) {
  // Draws the reference point as a cross of two strokes in one MultiGeometry: 0.00002 degree from
  // west to east and 0.000016 degree, about 1.8 m, from south to north. Easting and northing are 0
  // because this point is the origin of the plan.
  f.Line("<Placemark>");
  f.Line("<name>Reper</name>");
  f.Line("<description>" + LatLonText(lat, lon) + "&lt;br&gt;Easting: 0.00 m&lt;br&gt;Northing: 0.00 m&lt;br&gt;" +
         "</description>");
  f.Line("<styleUrl>#default_red</styleUrl>");
  LineStringStart(f, "relativeToGround");
  f.Coordinate(lon - 1e-5L, lat);
  f.Coordinate(lon + 1e-5L, lat);
  LineStringEnd(f, false);
  f.Line("<LineString>");
  f.Line("<tessellate>1</tessellate>");
  f.Line("<altitudeMode>relativeToGround</altitudeMode>");
  f.Line("<coordinates>");
  f.Coordinate(lon, lat - 8e-6L);
  f.Coordinate(lon, lat + 8e-6L);
  LineStringEnd(f);
  f.Line("</Placemark>");
}

void KmlWriteGroundOverlay(TKmlText& f, const QString& imageFile, const QString& name, const TKmlQuad& quad,
                           long double altitude) {
  const TKmlCorner corners[] = {quad.SouthWest, quad.SouthEast, quad.NorthEast, quad.NorthWest};
  // The description gives the outermost latitudes and longitudes of the corners. For a turned
  // slice this box is larger than the slice; the exact corners follow in the LatLonQuad.
  long double north = corners[0].Lat, south = north, east = corners[0].Lon, west = east;
  for (const TKmlCorner& c : corners) {
    north = std::max(north, c.Lat);
    south = std::min(south, c.Lat);
    east = std::max(east, c.Lon);
    west = std::min(west, c.Lon);
  }
  f.Line("<GroundOverlay>");
  f.Line("<name>" + KmlEscape(name) + "</name>");
  // Depth counts downwards, so the sign is turned: an altitude of -1.5 reads as a depth of 1.50 m.
  f.Line("<description>    North:  " + LatText(north) + "&lt;br&gt;South:  " + LatText(south) + "&lt;br&gt;East: " +
         LonText(east) + "&lt;br&gt;West: " + LonText(west) + "&lt;br&gt;Depth: " + Metric(-altitude) +
         " m&lt;br&gt;</description>");
  f.Line("<Icon>");
  f.Line("<href>" + KmlEscape(imageFile) + "</href>");
  f.Line("<viewBoundScale>1.0</viewBoundScale>");
  f.Line("</Icon>");
  f.Line("<altitude>" + Metric(altitude) + "</altitude>");
  f.Line("<altitudeMode>relativeToGround</altitudeMode>");
  // The picture's corners counter-clockwise from its bottom left.
  f.Line("<gx:LatLonQuad>");
  // The gx prefix depends on the namespace declared in the root element by KmlWriteDocument.
  f.Line("<coordinates>");
  for (const TKmlCorner& c : corners) f.Coordinate(c.Lon, c.Lat);
  f.Line("</coordinates>");
  f.Line("</gx:LatLonQuad>");
  f.Line("</GroundOverlay>");
}

void KmlWriteObjectMarker(TKmlText& f, const QString& name, TColor colour, long double lat, long double lon,
                          long double depth, long double northing, long double easting) {
  f.Line("<Placemark>");
  f.Line("<name>" + KmlEscape(name) + "</name>");
  f.Line("<description>" + LatLonText(lat, lon) + "&lt;br&gt;Easting: " + Metric(easting) +
         " m&lt;br&gt;Northing: " + Metric(northing) + " m&lt;br&gt;Depth: " + Metric(depth) +
         " m&lt;br&gt;</description>");
  f.Line("<styleUrl>#st_marker</styleUrl>");
  // The shared style supplies the icon and the balloon; this inline style adds nothing but the
  // marker's own colour.
  f.Line("<Style>");
  f.Line("<IconStyle>");
  f.Line("<color>" + KmlColor(colour) + "</color>");
  f.Line("</IconStyle>");
  f.Line("</Style>");
  f.Line("<Point>");
  f.Line("<coordinates>" + Fixed(lon) + "," + Fixed(lat) + ",1</coordinates>");
  f.Line("</Point>");
  f.Line("</Placemark>");
}

void KmlWriteSurfaceMarker(TKmlText& f, const QString& name, long double lat, long double lon, long double northing,
                           long double easting) {
  f.Line("<Placemark>");
  f.Line("<name>" + KmlEscape(name) + "</name>");
  f.Line("<description>" + LatLonText(lat, lon) + "&lt;br&gt;Easting: " + Metric(easting) +
         " m&lt;br&gt;Northing: " + Metric(northing) + " m&lt;br&gt;</description>");
  f.Line("<styleUrl>#st_surfmarker</styleUrl>");
  f.Line("<Point>");
  f.Line("<coordinates>" + Fixed(lon) + "," + Fixed(lat) + "</coordinates>");
  f.Line("</Point>");
  f.Line("</Placemark>");
}

// Writes nothing when the site doesn't show surface markers. Hidden profiles are passed over, and
// the markers of those do not enter the tally.
void KmlWriteSurfaceMarkersFolder(TKmlText& f, TKmlExport& e, int site) {
  TSite* s = e.Project.GetSite(site);
  if (s == nullptr || !s->ShowSurfaceMarker) return;
  f.Line("<Folder id=\"SurfaceMarkers\">");
  f.Line("<name>Surface Markers</name>");
  for (int i = 0; i < s->ProfilesCount(); ++i) {
    TProfile* p = s->Profile(i);
    if (!p->Visible || p->Settings()->SurfaceMarkersArray == nullptr) continue;
    const TSurfeMarkersData& marks = *p->Settings()->SurfaceMarkersArray;
    for (int k = 0; k < marks.Count(); ++k) {
      const TSurfaceMarker* m = marks.GetSurfaceMarker(k);
      long double lat = 0, lon = 0, easting = 0, northing = 0;
      TKmlPlacing placing = TKmlPlacing::Own;
      const bool placed = e.MarkerPosition(*p, m->GetNumTrace(), m->XaMark, m->YaMark, lat, lon, easting, northing,
                                           &placing);
      // Counted before the test below, so that markers left out reach the user's message as well.
      e.Markers.Note(placing);
      if (!placed) continue;
      KmlWriteSurfaceMarker(f, QStringLiteral("P%1_").arg(i) + m->GetComment(), lat, lon, northing, easting);
    }
  }
  f.Line("</Folder>");
}

void KmlWriteObjectMarkersFolder(TKmlText& f, TKmlExport& e, int site) {
  TSite* s = e.Project.GetSite(site);
  if (s == nullptr || !s->ShowMarker) return;
  f.Line("<Folder id=\"ObjectMarkers\">");
  f.Line("<name>Object Markers</name>");
  for (int i = 0; i < s->ProfilesCount(); ++i) {
    TProfile* p = s->Profile(i);
    if (!p->Visible || p->Settings()->ObjectMarkersArray == nullptr) continue;
    const TObjectMarkersData& marks = *p->Settings()->ObjectMarkersArray;
    for (int k = 0; k < marks.Count(); ++k) {
      const TObjectMarker* m = marks.GetObjectMarker(k);
      long double lat = 0, lon = 0, easting = 0, northing = 0;
      TKmlPlacing placing = TKmlPlacing::Own;
      const bool placed = e.MarkerPosition(*p, m->GetNumTrace(), m->XaMark, m->YaMark, lat, lon, easting, northing,
                                           &placing);
      e.Markers.Note(placing);
      if (!placed) continue;
      KmlWriteObjectMarker(f, QStringLiteral("P%1_").arg(i) + m->GetComment(), m->GetColor(), lat, lon,
                           p->Settings()->SampleToDepth(m->GetNumSample()), northing, easting);
    }
  }
  f.Line("</Folder>");
}

// Each polyline becomes a placemark with a single line string. A node's X is a trace and its Y a
// sample.
void KmlWritePolyLinesFolder(TKmlText& f, TKmlExport& e, int site) {
  TSite* s = e.Project.GetSite(site);
  if (s == nullptr || !s->ShowPolyLine) return;
  f.Line("<Folder id=\"PolyLineMarkers\">");
  f.Line("<name>PolyLine Markers</name>");
  for (int i = 0; i < s->ProfilesCount(); ++i) {
    TProfile* p = s->Profile(i);
    if (!p->Visible || p->Settings()->PolyLineMarkersArray == nullptr) continue;
    const TSettingData* settings = p->Settings();
    const TPolyLineMarkersArray& lines = *settings->PolyLineMarkersArray;
    for (int j = 0; j < lines.Count(); ++j) {
      const TPolyLineMarkersData* line = lines.GetPolyLineMarkersArray(j);
      f.Line("<Placemark>");
      f.Line("<name>" + KmlEscape(QStringLiteral("P%1_%2_").arg(i).arg(j) + line->GetComment()) + "</name>");
      f.Line("<Style>");
      f.Line("<LineStyle>");
      f.Line("<color>" + KmlColor(line->GetMarkColor()) + "</color>");
      f.Line("<width>4</width>");
      f.Line("</LineStyle>");
      f.Line("</Style>");
      LineStringStart(f, "clampToGround");
      // Reset for each polyline. Nodes before the first one with a position are dropped, as there
      // is nothing to repeat. For the nodes none, A, none, B the points written are A, A, B.
      bool havePrevious = false;
      long double lastLat = 0, lastLon = 0;
      for (const TPoint& node : line->Nodes()) {
        long double planX = 0, planY = 0;
        // Plan metres are worked out just for profiles without GPS; for the others they stay 0,
        // since MarkerPosition does not read them.
        if (!p->isGPS()) {
          int64_t t = int64_t{node.X} + p->D2view->MinNumTraces();
          if (settings->GetWasFlip()) t -= p->D2view->MaxNumTraces();
          p->RecalculateXY(p->D2view->TraceToDist(t), settings->SampleToDepth(node.Y), planX, planY);
        }
        long double lat = 0, lon = 0, easting = 0, northing = 0;
        // No placing is asked for, so nodes without a position are not counted in the user's
        // message.
        if (e.MarkerPosition(*p, node.X, planX, planY, lat, lon, easting, northing)) {
          lastLat = lat;
          lastLon = lon;
          havePrevious = true;
        }
        // A node without a position repeats the one before it.
        if (havePrevious) f.Coordinate(lastLon, lastLat);
      }
      LineStringEnd(f);
      f.Line("</Placemark>");
    }
  }
  f.Line("</Folder>");
}

// Besides the text this leaves behind in e the pictures to write, the approximate flag and the
// marker tally, which WriteKmz reads afterwards.
void KmlWriteDocument(TKmlText& f, TKmlExport& e) {
  f.Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  f.Line("<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">");
  f.Line("<Document>");
  WriteStyles(f);
  const TGeoFrame& g = e.Frame;
  f.Line("<LookAt id=\"khLookAt_00\">");
  f.Line("<longitude>" + Fixed(g.Lon0) + "</longitude>");
  f.Line("<latitude>" + Fixed(g.Lat0) + "</latitude>");
  f.Line("<altitude>100</altitude>");
  f.Line("<tilt>20</tilt>");
  f.Line("<range>120</range>");
  f.Line("<altitudeMode>clampToGround</altitudeMode>");
  f.Line("</LookAt>");
  // In a direct frame Lat0 and Lon0 are the Google Earth origin already; adding the offset would
  // apply the correction twice.
  if (g.Direct)
    KmlWriteReper(f, g.Lat0, g.Lon0);
  else
    KmlWriteReper(f, g.Lat0 + g.DLat, g.Lon0 + g.DLon);
  WriteSlices(f, e);
  for (int i = 0; i < e.Project.SitesCount(); ++i) WriteSite(f, e, i);
  f.Line("</Document>");
  f.Line("</kml>");
  // Needed because the destructor of TKmlText does not write the remaining text; without it the
  // end of the document would be missing.
  f.Flush();
}

// ---- files ----------------------------------------------------------------------------------

bool KmzRadargramJpeg(TBitmap& picture, TJPEGImage& jpeg, TKmzPictureScratch* scratch) {
  // Returns false, with jpeg not assigned, when the reduced picture could not be made. A picture
  // within the limit is encoded at its own size.
  const int longest = std::max(picture.Width(), picture.Height());
  if (longest <= kKmzMaxPictureSide) {
    jpeg.Assign(picture);
    return true;
  }
  const long double f = static_cast<long double>(kKmzMaxPictureSide) / longest;
  // The longer side becomes the limit and the other shrinks in proportion. If the width is four
  // times the limit, f is 0.25, and a height of 1 pixel would round to 0; the lower bound keeps it
  // at 1.
  const int width = std::clamp(static_cast<int>(std::lround(picture.Width() * f)), 1, kKmzMaxPictureSide);
  const int height = std::clamp(static_cast<int>(std::lround(picture.Height() * f)), 1, kKmzMaxPictureSide);
  // Block averages: an area mean is all a reduction for a viewer needs, and
  // the strips' kernel would cost several times the encoding.
  TKmzPictureScratch own;
  // A caller with many pictures passes its own scratch to reuse the buffers; without one a local
  // set serves for this call.
  TKmzPictureScratch& work = scratch ? *scratch : own;
  if (!ResampleStrip(picture, width, height, false, work.Smaller, &work.Strip, sfBlockAverage)) return false;
  jpeg.Assign(work.Smaller);
  return true;
}

TKmzFiles KmzFilesFor(const QString& chosenFile) {
  TKmzFiles files;
  const QFileInfo info(chosenFile);
  // completeBaseName drops just the last extension. "/data/site.v2.kmz" gives the folder
  // "/data/site.v2_tmp", holding "site.v2.kml", and the archive "/data/site.v2.kmz".
  const QString base = info.completeBaseName();
  files.Kmz = ChangeFileExt(chosenFile, QStringLiteral(".kmz"));
  files.Folder = info.dir().filePath(base + QStringLiteral("_tmp"));
  files.Kml = QDir(files.Folder).filePath(base + QStringLiteral(".kml"));
  return files;
}

// Draws the two 16 by 16 icons the styles refer to: a red circle with a cross for object markers
// and polylines, and a yellow triangle with a black edge for surface markers.
void KmlMarkerPictures(const QString& markerFile, const QString& surfMarkerFile) {
  TBitmap marker;
  marker.SetSize(16, 16);
  TCanvas* c = marker.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, 16, 16});
  // The ellipse would otherwise be filled with the current brush.
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetColor(clRed);
  c->Pen()->SetWidth(2);
  c->Ellipse(2, 1, 13, 15);
  c->MoveTo(8, 0);
  c->LineTo(8, 14);
  c->MoveTo(1, 7);
  c->LineTo(16, 7);
  WritingFile(markerFile, [&] { marker.SaveToFile(markerFile); });

  TBitmap surf;
  surf.SetSize(16, 16);
  TCanvas* s = surf.Canvas();
  s->Brush()->SetColor(clWhite);
  s->FillRect(TRect{0, 0, 16, 16});
  s->Pen()->SetColor(clBlack);
  s->Pen()->SetWidth(1);
  s->Brush()->SetColor(clYellow);
  s->Polygon({TPoint{8, 1}, TPoint{1, 14}, TPoint{15, 14}});
  WritingFile(surfMarkerFile, [&] { surf.SaveToFile(surfMarkerFile); });
}

bool WriteKmz(TVandrelProject& project, const TGeoFrame& frame, const TKmzFiles& files, int threads,
              TKmlMarkersTally* markers) {
  // mkpath also succeeds when the folder exists. This check stands before the try block, so a
  // failure here deletes nothing.
  if (!QDir().mkpath(files.Folder))
    throw EFCreateError(("Cannot create folder \"" + files.Folder + "\".").toStdString());
  bool approximate = false;
  try {
    const QDir folder(files.Folder);
    KmlMarkerPictures(folder.filePath(QStringLiteral("Marker.bmp")), folder.filePath(QStringLiteral("SurfMarker.bmp")));
    TKmlExport e(project, frame);
    // Started before the document so that the pictures are made while it is written. As a local of
    // the try block it is destroyed, and its threads joined, before the catch below runs.
    TRadargramWriters radargrams(project, RadargramAttachments(project), files.Folder, PictureThreads(threads));
    WritingFile(files.Kml, [&] {
      WriteFileReplacing(files.Kml, [&e](TStream& out) {
        TKmlText text(out);
        KmlWriteDocument(text, e);
      });
    });
    // Rethrows a picture's failure, and afterwards no thread is writing into the folder that is
    // about to be zipped.
    radargrams.Finish();
    TKmzPictureScratch scratch;
    // e.Attachments is complete now that the document is written. Radargrams are passed over
    // because the writers above have dealt with them.
    for (const TKmzAttachment& a : e.Attachments)
      if (a.Kind != TKmzAttachment::akRadargram) WriteAttachment(project, a, files.Folder, scratch);
    TZipWriter zip(files.Kmz);
    // The archive takes the folder as it is, so leftovers from another run must not be in it;
    // ExportToKML removes an existing folder first.
    zip.AddFolderFiles(files.Folder);
    zip.Commit();
    approximate = e.Approximate;
    if (markers) *markers = e.Markers;
  } catch (...) {
    // Errors from the document, the pictures or the archive all end here: the temporary folder
    // goes and the caller gets the original exception. The markers argument is then left
    // unchanged.
    DeleteFolderTree(files.Folder);
    throw;
  }
  DeleteFolderTree(files.Folder);
  return approximate;
}

// ---- the project window's command -------------------------------------------------------

std::optional<TGeoFrame> GeoExportFrame(TVandrelProject& project) {
  // Called before the checks, so the project may receive derived degrees even when no export
  // follows.
  const TGeoFrame frame = GetGeoOrigin(project);
  if (!frame.Usable) {
    ShowMessage(LoadResString(SNoPresentGPSCoordinates));
    return std::nullopt;
  }
  if (project.SitesCount() == 0) {
    ShowMessage(LoadResString(csNoPresentSITES));
    return std::nullopt;
  }
  return frame;
}

TSaveDialog* TProjectForm::KmlSaveDialog() {
  if (SaveDialogKML == nullptr) {
    // Made at first use and owned by the form, which frees it. Later exports reuse the same
    // dialog.
    SaveDialogKML = new TSaveDialog(this);
    SaveDialogKML->SetFilter(LoadResString(SKmzFilter));
    SaveDialogKML->SetDefaultExt(QStringLiteral("kmz"));
    SaveDialogKML->SetOptions(SaveDialogKML->Options() | TOpenOptions{ofOverwritePrompt});
  }
  return SaveDialogKML;
}

// Each question comes before anything is changed on disk, and any refusal ends the command.
// WriteKmz reports failure by exception; the messages after it are about a finished archive.
void TProjectForm::ExportToKML() {
  if (VandrelProject == nullptr) return;
  const std::optional<TGeoFrame> frame = GeoExportFrame(*VandrelProject);
  if (!frame) return;
  TSaveDialog* dialog = KmlSaveDialog();
  dialog->SetFileName(ChangeFileExt(ProjectFileName(), QStringLiteral(".kmz")));
  if (!dialog->Execute()) return;
  const TKmzFiles files = KmzFilesFor(dialog->FileName());
  // A name chosen with another extension writes the archive beside it; the
  // dialog asked about the name chosen, not about that one.
  if (files.Kmz != dialog->FileName() && !ConfirmReplaceFile(files.Kmz)) return;
  // exists follows links and is false for one whose target is gone, hence the separate test for a
  // link standing in the folder's place.
  if (QFileInfo::exists(files.Folder) || QFileInfo(files.Folder).isSymLink()) {
    const QString question = LoadResString(STempFolderExists) + files.Folder + QStringLiteral("\r") +
                             LoadResString(STempFolderOverwrite);
    // The default keeps the folder: Enter pressed by habit must not lose it.
    if (MessageBox(question, LoadResString(SWarningCaption), MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
      return;
    if (!DeleteFolderTree(files.Folder)) {
      MessageDlg(LoadResString(SCannotRemoveFolder).arg(files.Folder), mtError, TMsgDlgButtons{mbOK}, 0);
      return;
    }
  }
  bool approximate = false;
  TKmlMarkersTally markers;
  try {
    // A thread count of 0 lets PictureThreads choose by the number of processors.
    approximate = WriteKmz(*VandrelProject, *frame, files, 0, &markers);
  } catch (const std::exception& e) {
    MessageDlg(Format(LoadResString(SKmzNotWritten), {files.Kmz, QString::fromLocal8Bit(e.what())}), mtError,
               TMsgDlgButtons{mbOK}, 0);
    return;
  }
  // The markers put at another trace's fix or left out are named, as the
  // markers list names those it passes over.
  if (const QString told = KmlMarkersMessage(markers); !told.isEmpty()) ShowMessage(told);
  if (approximate) ShowMessage(LoadResString(SApproximatePositions));
  // The message appears when the archive could not be opened, unless the program has been told to
  // end, when a modal box would hold it up.
  if (!ShellOpenUrl(QUrl::fromLocalFile(files.Kmz).toString()) && !TerminationSignalCame())
    ShowMessage(Format(LoadResString(SNoProgramForKmz), {files.Kmz}));
}
