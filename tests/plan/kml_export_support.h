#pragma once
// A project for the plan exports' tests: one site with a GPS profile whose
// NMEA lines give every trace a fix, a profile without GPS, a geographic
// origin with the globe viewer's offset, and the text of an export.

#include "plan/kml_export.h"
#include "platform/rtl/streams.h"
#include "profiledata/gauss_kruger.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/profile_fields.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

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
// of the given trace numbers.
inline record_fixtures::TRecordFields GpsFields(int traces, const std::vector<int>& lineTraces) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
  f.wheelStep = 20;
  f.maxTrace = traces;
  f.incl.resize(static_cast<size_t>(traces));
  QList<QByteArray> lines;
  for (int t : lineTraces) lines << QByteArray::number(t) + "=" + Gga(LatMinutes(t), LonMinutes(t));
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
    auto* p = new TProfile(profile_fields::WriteProfileFile(QDir(dir.path()), name, f), s, nullptr);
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

}  // namespace kml_export_support
