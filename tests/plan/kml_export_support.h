#pragma once
// A project for the plan exports' tests: one site with a GPS profile whose
// NMEA lines give every trace a fix, a profile without GPS, a geographic
// origin with the globe viewer's offset, and the text of an export.

#include "plan/kml_export.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/jpeg_image.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/profile_fields.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace kml_export_support {

// A GGA sentence at 50 degrees + latMin minutes north, 30 degrees + lonMin east.
inline QByteArray Gga(double latMin, double lonMin) {
  return QByteArray("$GPGGA,120000.00,50") + QByteArray::number(latMin, 'f', 4).rightJustified(7, '0') +
         ",N,030" + QByteArray::number(lonMin, 'f', 4).rightJustified(7, '0') + ",E,1,08,0.9,100.0,M,0.0,M,,*47";
}

// Minutes of the fix of trace t on the GPS profiles.
inline double LatMinutes(int64_t t) { return 30 + 0.0005 * static_cast<double>(t); }
inline double LonMinutes(int64_t t) { return 30 + 0.0003 * static_cast<double>(t); }

// The record of a GPS profile of `traces` traces (20 mm each) with NMEA lines
// for the given traces (from 0), each named as a recording names it: trace t's
// line is named t + 1.
inline record_fixtures::TRecordFields GpsFields(int traces, const std::vector<int>& lineTraces) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
  f.wheelStep = 20;
  f.maxTrace = traces;
  f.incl.resize(static_cast<size_t>(traces));
  QList<QByteArray> lines;
  for (int t : lineTraces) lines << QByteArray::number(t + 1) + "=" + Gga(LatMinutes(t), LonMinutes(t));
  f.nmea = lines.join("\r\n");
  f.FillRaw();
  return f;
}

struct TProjectEnv {
  QTemporaryDir dir;
  TVandrelProject project{nullptr};
  TSite* site = nullptr;

  TProjectEnv() {
    site = project.GetSite(project.AddSite());
    // The origin at 50.5 N 30.5 E; the globe viewer's copy 0.001 east and
    // 0.002 north of it.
    long double north = 0, east = 0;
    GaussKrugerFromGeo(50.5L, 30.5L, north, east);
    project.X00GPS = static_cast<double>(north);
    project.Y00GPS = static_cast<double>(east);
    project.Xgr00GPS = 30.5;
    project.Ygr00GPS = 50.5;
    project.Xgr00GPS_GoogleEarth = 30.501;
    project.Ygr00GPS_GoogleEarth = 50.502;
  }
  TProfile* Add(const QString& name, const record_fixtures::TRecordFields& f, TSite* in = nullptr) {
    TSite* s = in ? in : site;
    auto* p = new TProfile(profile_fields::WriteProfileFile(QDir(dir.path()), name, f), s);
    s->AddProfile(p);
    return p;
  }
  // The document of an export over the project as it is.
  QByteArray Document(std::vector<TKmzAttachment>* attachments = nullptr) {
    TMemoryStream out;
    TKmlExport e(project, GetGeoOrigin(project));
    TKmlText text(out);
    KmlWriteDocument(text, e);
    if (attachments) *attachments = e.Attachments;
    return out.Bytes();
  }
};

// The element of the placemark (or overlay) named name (as escaped in the
// document): its text from "<name>" to the next "</Placemark>"; empty when none.
inline QByteArray PlacemarkNamed(const QByteArray& doc, const QByteArray& name) {
  const qsizetype at = doc.indexOf("<name>" + name + "</name>");
  if (at < 0) return {};
  const qsizetype end = doc.indexOf("</Placemark>", at);
  return doc.mid(at, end < 0 ? -1 : end - at);
}

struct TLonLat {
  long double Lon = 0, Lat = 0;
};

// The positions of every coordinates element of the text: lines "lon,lat" and
// "lon,lat,alt".
inline std::vector<TLonLat> Coordinates(const QByteArray& text) {
  std::vector<TLonLat> out;
  qsizetype from = 0;
  while (true) {
    const qsizetype a = text.indexOf("<coordinates>", from);
    if (a < 0) break;
    const qsizetype b = text.indexOf("</coordinates>", a);
    const QByteArray body = text.mid(a + 13, b - a - 13);
    for (const QByteArray& raw : body.split('\n')) {
      const QByteArray line = raw.trimmed();
      if (line.isEmpty()) continue;
      const QList<QByteArray> parts = line.split(',');
      out.push_back({static_cast<long double>(parts[0].toDouble()), static_cast<long double>(parts[1].toDouble())});
    }
    from = b;
  }
  return out;
}

// ---- positions, computed here without the project's projections ------------------

struct TFix {
  long double Lat = 0, Lon = 0;
};

// The position of a GGA sentence ("$GPGGA,time,ddmm.mmmm,N|S,dddmm.mmmm,E|W,...",
// optionally behind "trace=") as its fields state it.
inline TFix GgaFix(const QString& line) {
  const QStringList f = line.mid(line.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(','));
  const auto degrees = [](const QString& text, int degreeDigits) {
    return static_cast<long double>(text.left(degreeDigits).toInt()) + text.mid(degreeDigits).toDouble() / 60.0L;
  };
  TFix fix;
  fix.Lat = degrees(f[2], 2) * (f[3] == QLatin1String("S") ? -1 : 1);
  fix.Lon = degrees(f[4], 3) * (f[5] == QLatin1String("W") ? -1 : 1);
  return fix;
}

// "$GPGGA,hhmmss,ddmm.mmmmmm,N,dddmm.mmmmmm,E,1,08,0.9,100.0,M,0.0,M,,*hh" of a
// position north and east of the equator and the zero meridian.
inline QByteArray GgaSentence(long double lat, long double lon) {
  const auto field = [](long double degrees, int degreeDigits) {
    const long long micro = std::llround(degrees * 60 * 1000000);
    return QByteArray::number(micro / 60000000).rightJustified(degreeDigits, '0') +
           QByteArray::number(micro % 60000000 / 1000000).rightJustified(2, '0') + '.' +
           QByteArray::number(micro % 1000000).rightJustified(6, '0');
  };
  const QByteArray body = "GPGGA,120000," + field(lat, 2) + ",N," + field(lon, 3) + ",E,1,08,0.9,100.0,M,0.0,M,,";
  int sum = 0;
  for (const char c : body) sum ^= static_cast<unsigned char>(c);
  return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// The corners of a ground overlay's picture as a viewer lays it: a
// gx:LatLonQuad's four corners (given counter-clockwise from the picture's
// bottom left), or a LatLonBox's north, south, east and west (a box turned by a
// rotation is not read).
struct TOverlayCorners {
  TFix TopLeft, TopRight, BottomRight, BottomLeft;
};

// The corners of the first ground overlay in text; false when it has none
// that can be read.
inline bool OverlayCorners(const QByteArray& text, TOverlayCorners& corners) {
  const qsizetype start = text.indexOf("<GroundOverlay>");
  const qsizetype end = text.indexOf("</GroundOverlay>", start);
  if (start < 0 || end < 0) return false;
  const QByteArray overlay = text.mid(start, end - start);
  const auto element = [&overlay](const char* tag, QByteArray& value) {
    const QByteArray open = QByteArray("<") + tag + ">", close = QByteArray("</") + tag + ">";
    const qsizetype a = overlay.indexOf(open);
    const qsizetype b = overlay.indexOf(close, a);
    if (a < 0 || b < 0) return false;
    value = overlay.mid(a + open.size(), b - a - open.size()).trimmed();
    return true;
  };
  QByteArray quad;
  if (element("gx:LatLonQuad", quad)) {
    QByteArray coordinates;
    const qsizetype a = quad.indexOf("<coordinates>"), b = quad.indexOf("</coordinates>");
    if (a < 0 || b < 0) return false;
    coordinates = quad.mid(a + 13, b - a - 13).simplified();
    const QList<QByteArray> tuples = coordinates.split(' ');
    if (tuples.size() != 4) return false;
    TFix at[4];
    for (int i = 0; i < 4; ++i) {
      const QList<QByteArray> parts = tuples[i].split(',');
      if (parts.size() < 2) return false;
      at[i] = {static_cast<long double>(parts[1].toDouble()), static_cast<long double>(parts[0].toDouble())};
    }
    corners = {at[3], at[2], at[1], at[0]};
    return true;
  }
  QByteArray north, south, east, west, rotation;
  if (!element("north", north) || !element("south", south) || !element("east", east) || !element("west", west))
    return false;
  if (element("rotation", rotation) && rotation.toDouble() != 0) return false;
  const long double n = north.toDouble(), s = south.toDouble(), e = east.toDouble(), w = west.toDouble();
  corners = {{n, w}, {n, e}, {s, e}, {s, w}};
  return true;
}

// The point of the picture at (u, v), the fractions of its width from the left
// and of its height from the top, between the corners as a viewer lays it.
inline TFix OverlayPoint(const TOverlayCorners& c, long double u, long double v) {
  const auto mix = [](long double a, long double b, long double f) { return a + (b - a) * f; };
  const TFix top{mix(c.TopLeft.Lat, c.TopRight.Lat, u), mix(c.TopLeft.Lon, c.TopRight.Lon, u)};
  const TFix bottom{mix(c.BottomLeft.Lat, c.BottomRight.Lat, u), mix(c.BottomLeft.Lon, c.BottomRight.Lon, u)};
  return {mix(top.Lat, bottom.Lat, v), mix(top.Lon, bottom.Lon, v)};
}

// The distance of two positions on the sphere of the mean earth radius
// (haversine): for points centimetres apart its error is far below a millimetre.
inline long double GroundDistance(const TFix& a, const TFix& b) {
  constexpr long double r = 6371008.8L, rad = std::numbers::pi_v<long double> / 180;
  const long double dLat = (b.Lat - a.Lat) * rad, dLon = (b.Lon - a.Lon) * rad;
  const long double h = std::pow(std::sin(dLat / 2), 2) +
                        std::cos(a.Lat * rad) * std::cos(b.Lat * rad) * std::pow(std::sin(dLon / 2), 2);
  return 2 * r * std::asin(std::sqrt(h));
}

// The position x metres east and y north of (lat0, lon0) on a Gauss-Krueger grid
// (Krasovsky ellipsoid, 6-degree zones), from the grid's local geometry at the
// origin: its meridian convergence and scale factor, and the ellipsoid's radii of
// curvature. For offsets of some metres the result is within 0.1 mm.
inline TFix GridOffsetToGeo(long double lat0, long double lon0, long double x, long double y) {
  constexpr long double pi = std::numbers::pi_v<long double>, rad = pi / 180;
  constexpr long double a = 6378245.0L, b = 6356863.019L;
  const long double e2 = (a * a - b * b) / (a * a), ep2 = (a * a - b * b) / (b * b);
  const long double phi = lat0 * rad, s = std::sin(phi), c = std::cos(phi);
  const long double centralMeridian = 6 * std::floor(lon0 / 6) + 3;
  const long double l = (lon0 - centralMeridian) * rad;
  const long double eta2 = ep2 * c * c;
  const long double l2c2 = l * l * c * c;
  // Grid north lies gamma east of true north; the grid's metres are k ground metres.
  const long double gamma = l * s * (1 + l2c2 * (1 + 3 * eta2) / 3);
  const long double k = 1 + l2c2 * (1 + eta2) / 2;
  const long double east = (x * std::cos(gamma) + y * std::sin(gamma)) / k;
  const long double north = (y * std::cos(gamma) - x * std::sin(gamma)) / k;
  const long double w = std::sqrt(1 - e2 * s * s);
  const long double meridianRadius = a * (1 - e2) / (w * w * w), normalRadius = a / w;
  return {lat0 + north / meridianRadius / rad, lon0 + east / (normalRadius * c) / rad};
}

// ---- radargram pictures -----------------------------------------------------------

// The colour (red, green, blue) of palette index i of the test pictures: red
// up, green down, blue a curve, so that a grey or missing palette shows.
inline std::array<int, 3> PictureColour(int i) { return {i, 255 - i, i * i / 255}; }
// The index of pixel (x, y): a triangle wave along the traces and the samples,
// smooth enough for JPEG to keep.
inline int PictureIndex(long double x, long double y) {
  const long double v = std::fmod(x * 1.5L + y * 3, 510);
  return static_cast<int>(std::lround(std::fabs(v - 255)));
}

// A radargram picture of w x h pixels, 8 bits with the palette above.
inline std::unique_ptr<TBitmap> RadargramPicture(int w, int h) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf8bit);
  picture->SetSize(w, h);
  TMaxLogPalette log;
  log.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    const std::array<int, 3> c = PictureColour(i);
    log.palPalEntry[static_cast<size_t>(i)] = {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                                               static_cast<uint8_t>(c[2]), 0};
  }
  picture->SetPalette(CreatePalette(log));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = picture->ScanLine(y);
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(PictureIndex(x, y));
  }
  return picture;
}

// JPEG file bytes decoded into a 24-bit picture (blue, green, red per pixel);
// empty when they are no JPEG.
inline std::unique_ptr<TBitmap> DecodeJpeg(const QByteArray& bytes) {
  auto picture = std::make_unique<TBitmap>();
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream(stream);
  } catch (const std::exception&) {
    return picture;
  }
  jpeg.AssignTo(*picture);
  return picture;
}

// The mean absolute difference, per channel and pixel, between a 24-bit
// picture and the test pattern seen at scale (picture pixel (x, y) shows
// pattern point ((x + 0.5) / scale - 0.5, (y + 0.5) / scale - 0.5)).
inline double MeanDifferenceFromPattern(TBitmap& picture, long double scale) {
  long double sum = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      const std::array<int, 3> want =
          PictureColour(PictureIndex((x + 0.5L) / scale - 0.5L, (y + 0.5L) / scale - 0.5L));
      sum += std::abs(row[3 * x + 2] - want[0]) + std::abs(row[3 * x + 1] - want[1]) + std::abs(row[3 * x] - want[2]);
    }
  }
  return static_cast<double>(sum / (3.0L * picture.Width() * picture.Height()));
}

}  // namespace kml_export_support
