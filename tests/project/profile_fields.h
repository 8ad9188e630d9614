#pragma once

// The record of a plain straight profile for the placement tests: 1000 traces of
// 10 mm (10 m), no markers, no NMEA, crossing the base line (along +X from the
// origin) 2 m from its base point at `angle` (millionths of a degree).

#include "tests/profiledata/record_fixture_builders.h"
#include "tests/profiledata/record_fixtures.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace profile_fields {

inline record_fixtures::TRecordFields PlacedProfileFields(int32_t longTrace, int32_t angle = 9000000) {
  record_fixtures::TRecordFields f;
  f.longTrace = longTrace;
  f.wheelStep = 10;
  f.wheelMult = 1;
  f.topoType = ttNil;
  f.wasFlip = false;
  f.direction = forth;
  f.minTrace = 0;
  f.maxTrace = 1000;
  f.incl.resize(1000);
  f.x = 0;
  f.y = 200000;
  f.z = 0;
  f.angle = angle;
  f.azimuth = 0;
  f.nmea.clear();
  f.topo.clear();
  f.surface.clear();
  f.objects.clear();
  f.polylines.clear();
  f.FillRaw();
  return f;
}

// Writes the fields as a profile data file `name` in `folder` (the file the
// site's profiles open) and returns its path.
inline QString WriteProfileFile(const QDir& folder, const QString& name, const record_fixtures::TRecordFields& f) {
  const QString path = folder.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(record_fixtures::BuildWgpr(f, 42));
  return path;
}

}  // namespace profile_fields
