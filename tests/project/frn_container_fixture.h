#pragma once
// Multichannel ".frn" containers built byte by byte from the layout (header
// fields, then one "WGPR" 42 record per channel with absolute offsets), not by
// the writer under test, and the raw trace block of each record of a container.

#include "tests/profiledata/record_fixture_builders.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace frn_fixture {

struct TContainerFields {
  uint8_t version = 4;
  // The count and master as stored; a count of -1 stores the number of records.
  int32_t count = -1;
  int32_t master = 0;
  QString comment = QStringLiteral("two channels");
  int32_t deviceX = 0, deviceY = 0, deviceZ = 0;
  int32_t deviceType = 3, serial = 4711;
  int32_t profiles = 0;  // TTypeProfiles in the low byte
  std::vector<record_fixtures::TRecordFields> records;

  QByteArray Build() const {
    record_fixtures::TBytes b;
    b.Text("FRN05").U32(0).U32(0).U8(version);
    b.I32(count < 0 ? static_cast<int32_t>(records.size()) : count).I32(master).Wide(comment);
    if (version > 1) b.I32(deviceX).I32(deviceY).I32(deviceZ);
    if (version > 2) b.I32(deviceType).I32(serial);
    if (version > 3) b.I32(profiles);
    b.PatchU32(9, static_cast<uint32_t>(b.Size()));
    QByteArray data = b.data;
    for (const record_fixtures::TRecordFields& f : records) data = record_fixtures::BuildWgpr(f, 42, data);
    const auto size = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) data[5 + i] = static_cast<char>(size >> (8 * i));
    return data;
  }
};

// A channel record of n traces of longTrace samples recorded with an odometer,
// with no NMEA lines, markers or topography; start shifts x and y, angle in
// 1e-5 degree.
inline record_fixtures::TRecordFields ChannelFields(int32_t x, int32_t y, int32_t angle, int32_t traces = 200,
                                                    int32_t longTrace = 16) {
  record_fixtures::TRecordFields f;
  f.runMode = rmWheel;
  f.topoType = ttWheel;
  f.speedLight = 100;
  f.longTrace = longTrace;
  f.wheelStep = 10;
  f.wheelMult = 1;
  f.wasFlip = false;
  f.direction = forth;
  f.minTrace = 0;
  f.maxTrace = traces;
  f.incl.resize(static_cast<size_t>(traces));
  f.x = x;
  f.y = y;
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

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The records of a container: where each starts, and its raw block (header end
// to record end). Stops at the first record that does not fit.
struct TRecordSpan {
  int64_t begin = 0;
  record_fixtures::TParsedHeader header;
  QByteArray raw;
};
inline std::vector<TRecordSpan> Records(const QByteArray& container, int32_t count) {
  uint32_t first = 0;
  for (int i = 0; i < 4; ++i) first |= uint32_t{static_cast<uint8_t>(container[9 + i])} << (8 * i);
  std::vector<TRecordSpan> spans;
  int64_t at = first;
  for (int32_t ch = 0; ch < count && at < container.size(); ++ch) {
    TRecordSpan span;
    span.begin = at;
    span.header = record_fixtures::ParseWgpr42(container, at);
    if (span.header.recordEnd > container.size() || span.header.headerEnd > span.header.recordEnd) break;
    span.raw = container.mid(span.header.headerEnd, span.header.recordEnd - span.header.headerEnd);
    at = span.header.recordEnd;
    spans.push_back(span);
  }
  return spans;
}

}  // namespace frn_fixture
