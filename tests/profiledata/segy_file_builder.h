#pragma once
// SEG-Y files built byte by byte for the import's tests: the binary and trace
// header fields the import reads, every sample format it reads, in either byte
// order, and the headers of revisions 1 and 2 (extended textual headers,
// additional trace headers, trailer records).

#include <QByteArray>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace segy_file_builder {

// An IBM System/360 single of v (rounded to its 24-bit fraction).
inline uint32_t ToIbm(double v) {
  if (v == 0) return 0;
  const uint32_t sign = v < 0 ? 0x80000000u : 0;
  double m = std::fabs(v);
  int exponent = 64;
  while (m >= 1) {
    m /= 16;
    ++exponent;
  }
  while (m < 1.0 / 16) {
    m *= 16;
    --exponent;
  }
  return sign | (static_cast<uint32_t>(exponent) << 24) | static_cast<uint32_t>(std::llround(m * 16777216.0));
}

struct TSegyTrace {
  int16_t units = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::optional<std::pair<float, float>> floatXY;  // units 3
  std::vector<double> samples;
};

// Every field of the acquisition program's own export, in either byte order,
// and the headers of revisions 1 and 2: extended textual headers, additional
// trace headers and trailer records.
struct TSegyFile {
  bool bigEndian = true;
  uint16_t format = 2;
  uint16_t ns = 8;
  uint16_t interval = 200;
  uint8_t revision[2] = {0, 0};      // bytes 3500, 3501
  int16_t extendedCount = 0;         // the binary header's count (-1: variable)
  std::vector<QByteArray> extended;  // the extended textual headers written
  uint32_t additional = 0;           // additional headers after every trace header
  int32_t trailerCount = 0;          // the binary header's trailer records
  int trailers = 0;                  // trailer records written
  std::vector<TSegyTrace> traces;

  QByteArray Build() const {
    QByteArray bytes(3600, '\0');
    PutU16(bytes, 3212, static_cast<uint16_t>(traces.size()));
    PutU16(bytes, 3216, interval);
    PutU16(bytes, 3220, ns);
    PutU16(bytes, 3224, format);
    PutU16(bytes, 3254, 1);
    bytes[3500] = char(revision[0]);
    bytes[3501] = char(revision[1]);
    PutU16(bytes, 3504, static_cast<uint16_t>(extendedCount));
    PutU32(bytes, 3506, additional);
    PutU32(bytes, 3528, static_cast<uint32_t>(trailerCount));
    for (const QByteArray& record : extended) bytes += record.leftJustified(3200, ' ', true);
    for (size_t i = 0; i < traces.size(); ++i) {
      const TSegyTrace& t = traces[i];
      QByteArray header(240, '\0');
      PutU32(header, 0, static_cast<uint32_t>(i + 1));
      PutU16(header, 28, 9);
      if (t.floatXY) {
        PutU32(header, 72, std::bit_cast<uint32_t>(t.floatXY->first));
        PutU32(header, 76, std::bit_cast<uint32_t>(t.floatXY->second));
      } else {
        PutU32(header, 72, static_cast<uint32_t>(t.x));
        PutU32(header, 76, static_cast<uint32_t>(t.y));
      }
      PutU32(header, 80, static_cast<uint32_t>(t.x));
      PutU16(header, 88, static_cast<uint16_t>(t.units));
      PutU16(header, 114, ns);
      PutU16(header, 116, interval);
      bytes += header;
      // Bytes that would read as samples far from the trace's own.
      bytes += QByteArray(240 * qsizetype(additional), char(0x7F));
      for (int k = 0; k < ns; ++k) bytes += Sample(k < int(t.samples.size()) ? t.samples[size_t(k)] : 0);
    }
    bytes += QByteArray(3200 * trailers, 'T');
    return bytes;
  }

  int64_t TraceBytes() const { return 240 * (1 + int64_t{additional}) + int64_t{ns} * (format == 3 ? 2 : 4); }

private:
  void PutU16(QByteArray& b, int at, uint16_t v) const {
    const uint8_t hi = v >> 8, lo = v & 0xFF;
    b[at] = char(bigEndian ? hi : lo);
    b[at + 1] = char(bigEndian ? lo : hi);
  }
  void PutU32(QByteArray& b, int at, uint32_t v) const {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (bigEndian ? 24 - 8 * i : 8 * i));
  }
  QByteArray Sample(double v) const {
    QByteArray b(format == 3 ? 2 : 4, '\0');
    switch (format) {
      case 1: PutU32(b, 0, ToIbm(v)); break;
      case 3: PutU16(b, 0, static_cast<uint16_t>(static_cast<int16_t>(v))); break;
      case 5: PutU32(b, 0, std::bit_cast<uint32_t>(static_cast<float>(v))); break;
      default: PutU32(b, 0, static_cast<uint32_t>(static_cast<int32_t>(v))); break;
    }
    return b;
  }
};

// Sample k of trace t: distinct, negative for some, within 16 bits for small files.
inline int32_t Value(int t, int k) { return t * 1000 + k * 3 - 700; }

inline std::vector<double> TraceSamples(int t, int ns) {
  std::vector<double> s(static_cast<size_t>(ns));
  for (int k = 0; k < ns; ++k) s[size_t(k)] = Value(t, k);
  return s;
}

inline TSegyFile FileOf(int traces, uint16_t ns, uint16_t format = 2, bool bigEndian = true) {
  TSegyFile f;
  f.bigEndian = bigEndian;
  f.format = format;
  f.ns = ns;
  for (int t = 0; t < traces; ++t) f.traces.push_back({0, 0, 0, std::nullopt, TraceSamples(t, ns)});
  return f;
}

}  // namespace segy_file_builder
