#pragma once
// What the project file tests write: text as the project file stores it, and
// a small data file for the profiles a project names.

#include "tests/profiledata/record_fixture_builders.h"

#include <QByteArray>
#include <QString>

namespace project_file_fixtures {

// The text in UTF-16LE without a byte-order mark.
inline QByteArray Utf16LeBytes(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (const QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

// A data file of 10 traces recorded with an odometer.
inline QByteArray OdometerDataFile() {
  record_fixtures::TRecordFields f;
  f.longTrace = 4;
  f.wheelStep = 10;
  f.wheelMult = 1;
  f.maxTrace = 10;
  f.incl.resize(10);
  return record_fixtures::BuildWgpr(f, 42);
}

}  // namespace project_file_fixtures
