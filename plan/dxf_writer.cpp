/*
 * Turns drawing entities into the text of a DXF file, as pairs of lines with a group code and its
 * value, and collects them in a buffer that is written to a stream when it fills up. Entity
 * methods check their coordinates first, pick a layer, then append their groups through a few
 * small line helpers; tracks take a faster path that yields the same text. Reals pass through a
 * fixed-width formatter with fifteen significant digits. The writer shares three pieces of state
 * across calls: the marker colours seen so far, the block names taken and the count of entities
 * left out. It does not check the order of sections, blocks and the end mark, so the caller must
 * keep it, and WriteEof only buffers its lines, so the tail waits for a Flush.
 */
#include "plan/dxf_writer.h"

#include "platform/rtl/ansi.h"
#include "platform/rtl/streams.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The AutoCAD Color Index, entries 1 .. 255, as DXF readers show it. Entries
// 10 .. 249 go round the hue circle in steps of 15 degrees, ten to a hue: five
// values (255, 165, 127, 76, 38), each as the full colour and as its
// half-saturated form.
constexpr TAciRgb kDxfAciTable[255] = {
    // 1 .. 9: the named colours and two greys.
    {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255},
    {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192},
    // 10 .. 19: hue 0 degrees.
    {255, 0, 0}, {255, 127, 127}, {165, 0, 0}, {165, 82, 82}, {127, 0, 0},
    {127, 63, 63}, {76, 0, 0}, {76, 38, 38}, {38, 0, 0}, {38, 19, 19},
    // 20 .. 29: hue 15 degrees.
    {255, 63, 0}, {255, 159, 127}, {165, 41, 0}, {165, 103, 82}, {127, 31, 0},
    {127, 79, 63}, {76, 19, 0}, {76, 47, 38}, {38, 9, 0}, {38, 23, 19},
    // 30 .. 39: hue 30 degrees.
    {255, 127, 0}, {255, 191, 127}, {165, 82, 0}, {165, 124, 82}, {127, 63, 0},
    {127, 95, 63}, {76, 38, 0}, {76, 57, 38}, {38, 19, 0}, {38, 28, 19},
    // 40 .. 49: hue 45 degrees.
    {255, 191, 0}, {255, 223, 127}, {165, 124, 0}, {165, 145, 82}, {127, 95, 0},
    {127, 111, 63}, {76, 57, 0}, {76, 66, 38}, {38, 28, 0}, {38, 33, 19},
    // 50 .. 59: hue 60 degrees.
    {255, 255, 0}, {255, 255, 127}, {165, 165, 0}, {165, 165, 82}, {127, 127, 0},
    {127, 127, 63}, {76, 76, 0}, {76, 76, 38}, {38, 38, 0}, {38, 38, 19},
    // 60 .. 69: hue 75 degrees.
    {191, 255, 0}, {223, 255, 127}, {124, 165, 0}, {145, 165, 82}, {95, 127, 0},
    {111, 127, 63}, {57, 76, 0}, {66, 76, 38}, {28, 38, 0}, {33, 38, 19},
    // 70 .. 79: hue 90 degrees.
    {127, 255, 0}, {191, 255, 127}, {82, 165, 0}, {124, 165, 82}, {63, 127, 0},
    {95, 127, 63}, {38, 76, 0}, {57, 76, 38}, {19, 38, 0}, {28, 38, 19},
    // 80 .. 89: hue 105 degrees.
    {63, 255, 0}, {159, 255, 127}, {41, 165, 0}, {103, 165, 82}, {31, 127, 0},
    {79, 127, 63}, {19, 76, 0}, {47, 76, 38}, {9, 38, 0}, {23, 38, 19},
    // 90 .. 99: hue 120 degrees.
    {0, 255, 0}, {127, 255, 127}, {0, 165, 0}, {82, 165, 82}, {0, 127, 0},
    {63, 127, 63}, {0, 76, 0}, {38, 76, 38}, {0, 38, 0}, {19, 38, 19},
    // 100 .. 109: hue 135 degrees.
    {0, 255, 63}, {127, 255, 159}, {0, 165, 41}, {82, 165, 103}, {0, 127, 31},
    {63, 127, 79}, {0, 76, 19}, {38, 76, 47}, {0, 38, 9}, {19, 88, 23},
    // 110 .. 119: hue 150 degrees.
    {0, 255, 127}, {127, 255, 191}, {0, 165, 82}, {82, 165, 124}, {0, 127, 63},
    {63, 127, 95}, {0, 76, 38}, {38, 76, 57}, {0, 38, 19}, {19, 88, 28},
    // 120 .. 129: hue 165 degrees.
    {0, 255, 191}, {127, 255, 223}, {0, 165, 124}, {82, 165, 145}, {0, 127, 95},
    {63, 127, 111}, {0, 76, 57}, {38, 76, 66}, {0, 38, 28}, {19, 88, 88},
    // 130 .. 139: hue 180 degrees.
    {0, 255, 255}, {127, 255, 255}, {0, 165, 165}, {82, 165, 165}, {0, 127, 127},
    {63, 127, 127}, {0, 76, 76}, {38, 76, 76}, {0, 38, 38}, {19, 88, 88},
    // 140 .. 149: hue 195 degrees.
    {0, 191, 255}, {127, 223, 255}, {0, 124, 165}, {82, 145, 165}, {0, 95, 127},
    {63, 111, 127}, {0, 57, 76}, {38, 66, 126}, {0, 28, 38}, {19, 88, 88},
    // 150 .. 159: hue 210 degrees.
    {0, 127, 255}, {127, 191, 255}, {0, 82, 165}, {82, 124, 165}, {0, 63, 127},
    {63, 95, 127}, {0, 38, 76}, {38, 57, 126}, {0, 19, 38}, {19, 28, 88},
    // 160 .. 169: hue 225 degrees.
    {0, 63, 255}, {127, 159, 255}, {0, 41, 165}, {82, 103, 165}, {0, 31, 127},
    {63, 79, 127}, {0, 19, 76}, {38, 47, 126}, {0, 9, 38}, {19, 23, 88},
    // 170 .. 179: hue 240 degrees.
    {0, 0, 255}, {127, 127, 255}, {0, 0, 165}, {82, 82, 165}, {0, 0, 127},
    {63, 63, 127}, {0, 0, 76}, {38, 38, 126}, {0, 0, 38}, {19, 19, 88},
    // 180 .. 189: hue 255 degrees.
    {63, 0, 255}, {159, 127, 255}, {41, 0, 165}, {103, 82, 165}, {31, 0, 127},
    {79, 63, 127}, {19, 0, 76}, {47, 38, 126}, {9, 0, 38}, {23, 19, 88},
    // 190 .. 199: hue 270 degrees.
    {127, 0, 255}, {191, 127, 255}, {82, 0, 165}, {124, 82, 165}, {63, 0, 127},
    {95, 63, 127}, {38, 0, 76}, {57, 38, 126}, {19, 0, 38}, {28, 19, 88},
    // 200 .. 209: hue 285 degrees.
    {191, 0, 255}, {223, 127, 255}, {124, 0, 165}, {145, 82, 165}, {95, 0, 127},
    {111, 63, 127}, {57, 0, 76}, {66, 38, 76}, {28, 0, 38}, {88, 19, 88},
    // 210 .. 219: hue 300 degrees.
    {255, 0, 255}, {255, 127, 255}, {165, 0, 165}, {165, 82, 165}, {127, 0, 127},
    {127, 63, 127}, {76, 0, 76}, {76, 38, 76}, {38, 0, 38}, {88, 19, 88},
    // 220 .. 229: hue 315 degrees.
    {255, 0, 191}, {255, 127, 223}, {165, 0, 124}, {165, 82, 145}, {127, 0, 95},
    {127, 63, 111}, {76, 0, 57}, {76, 38, 66}, {38, 0, 28}, {88, 19, 88},
    // 230 .. 239: hue 330 degrees.
    {255, 0, 127}, {255, 127, 191}, {165, 0, 82}, {165, 82, 124}, {127, 0, 63},
    {127, 63, 95}, {76, 0, 38}, {76, 38, 57}, {38, 0, 19}, {88, 19, 28},
    // 240 .. 249: hue 345 degrees.
    {255, 0, 63}, {255, 127, 159}, {165, 0, 41}, {165, 82, 103}, {127, 0, 31},
    {127, 63, 79}, {76, 0, 19}, {76, 38, 47}, {38, 0, 9}, {88, 19, 23},
    // 250 .. 255: greys.
    {0, 0, 0}, {101, 101, 101}, {102, 102, 102}, {153, 153, 153}, {204, 204, 204}, {255, 255, 255},
};

// 10^0 .. 10^27, every one exact in the 64-bit mantissa of long double.
constexpr std::array<long double, 28> kDxfPowersOfTen = [] {
  std::array<long double, 28> p{};
  long double v = 1;
  for (long double& x : p) {
    x = v;
    // The last pass computes 10^28, which no longer fits the mantissa exactly, but that value is
    // never stored.
    v *= 10;
  }
  return p;
}();

// A scaled value in [10^14, 10^15) has exactly fifteen digits before its decimal point, so its
// rounded integer is the mantissa.
constexpr uint64_t kDxfMantissaLow = 100000000000000ULL;  // 10^14: fifteen digits
constexpr uint64_t kDxfMantissaEnd = 10 * kDxfMantissaLow;   // 10^15

// The fifteen significant digits of a (> 0) and its decimal exponent, by one
// exact scaling in extended precision. False where that cannot be trusted: an
// exponent beyond the exact powers, or a value so near a rounding tie that the
// scaling's error (far below 1e-3 of the last digit) could decide it.
bool DxfScaledMantissa(long double a, int& exponent, uint64_t& mantissa) {
  // First guess of the decimal exponent from the binary one. Since ilogb rounds down, the guess
  // can be one too low: for a = 1000, ilogb is 9 and 9 * 0.301 = 2.7 gives 2. The loop corrects
  // it: 1000 * 10^12 reaches 10^15, so e becomes 3 and the next pass gets 10^14.
  int e = static_cast<int>(std::floor(std::ilogb(a) * 0.30102999566398120L));
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The power that brings fifteen digits before the point: a = 1234.5 has e = 3, so k = 11 and p
    // = 123450000000000. With powers up to 10^27 this covers e from -13 to 41; beyond that the
    // caller falls back to the exact conversion.
    const int k = 14 - e;
    long double p = 0;
    if (k >= 0 && k < static_cast<int>(kDxfPowersOfTen.size())) {
      p = a * kDxfPowersOfTen[static_cast<size_t>(k)];
    } else if (k < 0 && -k < static_cast<int>(kDxfPowersOfTen.size())) {
      // Dividing by an exact power rounds once; multiplying by a negative power of ten would add
      // the error of that inexact power.
      p = a / kDxfPowersOfTen[static_cast<size_t>(-k)];
    } else {
      return false;
    }
    if (p >= static_cast<long double>(kDxfMantissaEnd)) {
      ++e;
      continue;
    }
    if (p < static_cast<long double>(kDxfMantissaLow)) {
      --e;
      continue;
    }
    // The outputs are still untouched here, so on false the caller must fill them by the other
    // route.
    if (std::fabs(p - std::floor(p) - 0.5L) < 1e-3L) return false;
    // Half to even in the default rounding mode; only 10^15 - 0.5 and above
    // round up to sixteen digits: the carry moves into the exponent.
    uint64_t m = static_cast<uint64_t>(std::nearbyint(p));
    if (m >= kDxfMantissaEnd) {
      m = kDxfMantissaLow;
      ++e;
    }
    exponent = e;
    mantissa = m;
    return true;
  }
  return false;
}

// The same from the runtime's exactly rounded conversion (rare: extreme
// exponents and near ties). The text is "d.ddddddddddddddde[+-]x...".
void DxfExactMantissa(long double a, int& exponent, uint64_t& mantissa) {
  char text[64];
  // A precision of 14 gives one digit before the point and fourteen after it, the same fifteen
  // digits as the scaled route, so both routes are interchangeable.
  const auto result = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific, 14);
  uint64_t m = 0;
  const char* p = text;
  // Gathers the digits and passes over the point: "1.50000000000000e-05" gives m = 150000000000000
  // and stops at the e.
  for (; p < result.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') m = m * 10 + static_cast<uint64_t>(*p - '0');
  int e = 0;
  // from_chars accepts a minus sign but not a plus, so a plus has to be stepped over.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, e);
  exponent = e;
  mantissa = m;
}

// Takes an unsigned char so that bytes above 0x7F do not turn negative and pass for control
// characters. The asterisk is missing from the list because UniqueBlockName allows it in first
// place only.
bool DxfForbiddenInBlockName(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D ||
         std::strchr("/\\:;?=<>\"`|", c) != nullptr;
}

// The key under which block names are compared, so that names differing only in ASCII case count
// as the same. Bytes outside a to z stay as they are, whatever the locale.
std::string DxfUpperAscii(const QByteArray& name) {
  std::string key(name.constData(), static_cast<size_t>(name.size()));
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// The starting size of the output buffer, 1 MiB; Reserve enlarges it when a single piece needs
// more.
constexpr size_t kDxfBufferBytes = size_t{1} << 20;

}  // namespace

// Fills out[0] to out[22] and adds no terminating zero: sign or blank, one digit, point, fourteen
// decimals, E, exponent sign and four exponent digits. For -1234.5 the mantissa 123450000000000
// and exponent 3 give "-1.23450000000000E+0003". The value must be finite, which the writer's
// methods ensure before they call.
void FormatDxfReal(long double value, char* out) {
  const long double a = std::fabs(value);
  int exponent = 0;
  uint64_t mantissa = 0;
  // Zero has no logarithm to scale by, so it skips both conversions and keeps exponent 0.
  if (a == 0) {
    mantissa = 0;
  } else if (!DxfScaledMantissa(a, exponent, mantissa)) {
    DxfExactMantissa(a, exponent, mantissa);
  }
  // Negative zero is not below zero, so it gets the blank like plain zero.
  out[0] = value < 0 ? '-' : ' ';
  // Digits from the last: out[17] is the fourteenth decimal, out[1] the first digit.
  for (int i = 16; i >= 3; --i) {
    out[i] = static_cast<char>('0' + mantissa % 10);
    mantissa /= 10;
  }
  out[1] = static_cast<char>('0' + mantissa % 10);
  out[2] = '.';
  out[17] = 'E';
  out[18] = exponent < 0 ? '-' : '+';
  // Four digits hold every exponent of an 80-bit long double, whose decimal range ends near 4932
  // and -4951.
  unsigned e = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  for (int i = 22; i >= 19; --i) {
    out[i] = static_cast<char>('0' + e % 10);
    e /= 10;
  }
}

// Colour numbers start at 1 while the table starts at 0. A number outside 1 to 255 gives a default
// TAciRgb instead of reading past the table.
TAciRgb AciColorRgb(int index) { return index >= 1 && index <= 255 ? kDxfAciTable[index - 1] : TAciRgb{}; }

// Finds the table colour with the smallest squared distance in red, green and blue. Red is the low
// byte of the colour, then green, then blue; the top byte is ignored.
int NearestAciColor(TColor color) {
  const auto bits = static_cast<uint32_t>(color);
  const float r = static_cast<float>(bits & 0xFF);
  const float g = static_cast<float>((bits >> 8) & 0xFF);
  const float b = static_cast<float>((bits >> 16) & 0xFF);
  // The square of 100: a colour must lie nearer than that to be taken, otherwise the result stays
  // 0.
  float best = 10000.0f;
  int index = 0;
  for (int i = 1; i <= 255; ++i) {
    const TAciRgb& c = kDxfAciTable[i - 1];
    const float dr = r - c.R, dg = g - c.G, db = b - c.B;
    const float d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first of equal entries: pure red stands at 1 and at 10, and
    // 1 is returned.
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

// ---- TDxfWriter -----------------------------------------------------------------------------

TDxfWriter::TDxfWriter(TStream& stream, bool layerByMarkerColor)
    : stream_(stream), layerByMarkerColor_(layerByMarkerColor), buffer_(kDxfBufferBytes) {}

// Base lines go to layer 0, other entities that are not markers to 1, and markers to 2 or, when
// split by colour, to 2 and up in the order their colours first appear. Colours 5, 3, 5 give
// layers 2, 3, 2. A new colour is remembered, so the call changes state; the entity methods ask
// only after their finite check, and an entity left out claims no layer.
int TDxfWriter::DxfLayerNumber(TDxfCategory category, int colorIndex) {
  if (category != dcMarker) return category == dcBaseLine ? 0 : 1;
  if (!layerByMarkerColor_) return 2;
  for (size_t i = 0; i < markerColors_.size(); ++i)
    if (markerColors_[i] == colorIndex) return 2 + static_cast<int>(i);
  markerColors_.push_back(colorIndex);
  return 1 + static_cast<int>(markerColors_.size());
}

// Makes room for that many bytes in one stretch at used_. It may empty or reallocate the buffer,
// so a pointer into it, or a copy of used_, must be taken after this call and not before.
void TDxfWriter::Reserve(size_t bytes) {
  if (used_ + bytes > buffer_.size()) {
    Flush();
    // The buffer is empty after the Flush, so resizing has no pending text to keep.
    if (bytes > buffer_.size()) buffer_.resize(bytes);
  }
}

void TDxfWriter::Flush() {
  if (used_ == 0) return;
  const size_t n = used_;
  // Reset before the write: if the stream throws, a later Flush does not send the same bytes
  // again.
  used_ = 0;
  stream_.WriteBuffer(buffer_.data(), static_cast<int64_t>(n));
}

// Copies exactly length bytes, so the text needs no terminating zero, and ends the line with CR
// LF.
void TDxfWriter::Line(const char* text, size_t length) {
  Reserve(length + 2);
  char* p = buffer_.data() + used_;
  std::memcpy(p, text, length);
  p[length] = '\r';
  p[length + 1] = '\n';
  used_ += length + 2;
}

// Writes a whole group, the code on one line and the value on the next: 62 and 5 become "62", "5".
void TDxfWriter::IntGroup(int code, int64_t value) {
  char text[24];
  auto r = std::to_chars(text, text + sizeof text, code);
  Line(text, static_cast<size_t>(r.ptr - text));
  r = std::to_chars(text, text + sizeof text, value);
  Line(text, static_cast<size_t>(r.ptr - text));
}

void TDxfWriter::Code(int code) {
  char text[12];
  const auto r = std::to_chars(text, text + sizeof text, code);
  Line(text, static_cast<size_t>(r.ptr - text));
}

// A value that is not finite is written as 0 here. Entities have been checked by then, so this
// matters for values such as the header's extents, where a missing line would shift each following
// code and value pair.
void TDxfWriter::RealGroup(int code, long double value) {
  Code(code);
  // Code may have moved used_ or emptied the buffer, so room is reserved and the pointer taken
  // only now; the number is then formatted straight into the buffer.
  Reserve(kDxfRealWidth + 2);
  char* p = buffer_.data() + used_;
  FormatDxfReal(std::isfinite(value) ? value : 0, p);
  p[kDxfRealWidth] = '\r';
  p[kDxfRealWidth + 1] = '\n';
  used_ += kDxfRealWidth + 2;
}

// Writes the text as it stands. It must hold no line break, which DxfWriteText and UniqueBlockName
// see to beforehand.
void TDxfWriter::TextGroup(int code, const QByteArray& text) {
  Code(code);
  Line(text.constData(), static_cast<size_t>(text.size()));
}

// The opening shared by the entities that carry a colour: type, layer (8) and colour (62).
// DxfWriteTrack builds the same lines itself, so a change here belongs there too.
void TDxfWriter::EntityStart(const char* name, size_t length, int layer, int color) {
  Line("0");
  Line(name, length);
  IntGroup(8, layer);
  IntGroup(62, color);
}

// Must run before the first line of an entity is written, so that no half entity reaches the file.
// It stops at the first bad value, so an entity counts once however many of its values are bad.
bool TDxfWriter::Finite(std::initializer_list<long double> values) {
  for (long double v : values) {
    if (!std::isfinite(v)) {
      ++omitted_;
      return false;
    }
  }
  return true;
}

void TDxfWriter::DxfWriteLine(int color, TDxfCategory category, long double x1, long double y1, long double x2,
                              long double y2) {
  if (!Finite({x1, y1, x2, y2})) return;
  EntityStart("LINE", 4, DxfLayerNumber(category, color), color);
  RealGroup(10, x1);
  RealGroup(20, y1);
  RealGroup(11, x2);
  RealGroup(21, y2);
  // The heights are plain integer zeros after the four reals. DxfWriteTrack repeats this order and
  // form, so the two must change together.
  IntGroup(30, 0);
  IntGroup(31, 0);
}

void TDxfWriter::DxfWriteLine3D(int color, TDxfCategory category, long double x1, long double y1, long double z1,
                                long double x2, long double y2, long double z2) {
  if (!Finite({x1, y1, z1, x2, y2, z2})) return;
  EntityStart("LINE", 4, DxfLayerNumber(category, color), color);
  RealGroup(10, x1);
  RealGroup(20, y1);
  RealGroup(11, x2);
  RealGroup(21, y2);
  RealGroup(30, z1);
  RealGroup(31, z2);
}

void TDxfWriter::DxfWriteTrack(int color, TDxfCategory category, std::span<const long double> x,
                               std::span<const long double> y) {
  // The same text as DxfWriteLine for each pair of points, with every point
  // formatted once (it ends one line and starts the next) and the entity's
  // opening lines built once: tracks are the bulk of a drawing.
  const size_t n = std::min(x.size(), y.size());
  // Points beyond the shorter span are ignored, and a single point makes no line.
  if (n < 2) return;
  // The longest opening takes 12 + 11 + 6 + 11 + 2 = 42 characters, with both numbers at the full
  // width of an int.
  char opening[64];
  size_t openingLength = 0;
  const auto append = [](char* to, size_t& at, const char* text, size_t length) {
    std::memcpy(to + at, text, length);
    at += length;
  };
  char points[2][2][kDxfRealWidth];
  bool finite[2] = {false, false};
  for (size_t i = 0; i < n; ++i) {
    // The two slots take turns: the point formatted in this pass stays in place as the start of
    // the next line, while the one before it is overwritten.
    const size_t now = i & 1, before = now ^ 1;
    finite[now] = std::isfinite(x[i]) && std::isfinite(y[i]);
    if (finite[now]) {
      FormatDxfReal(x[i], points[now][0]);
      FormatDxfReal(y[i], points[now][1]);
    }
    if (i == 0) continue;
    if (!finite[now] || !finite[before]) {
      ++omitted_;
      continue;
    }
    // Built at the first line really written, so a track without a usable pair of points claims no
    // marker layer.
    if (openingLength == 0) {
      char number[16];
      append(opening, openingLength, "0\r\nLINE\r\n8\r\n", 12);
      auto r = std::to_chars(number, number + sizeof number, DxfLayerNumber(category, color));
      append(opening, openingLength, number, static_cast<size_t>(r.ptr - number));
      append(opening, openingLength, "\r\n62\r\n", 6);
      r = std::to_chars(number, number + sizeof number, color);
      append(opening, openingLength, number, static_cast<size_t>(r.ptr - number));
      append(opening, openingLength, "\r\n", 2);
    }
    // Reserved once for the whole line, which keeps the pointer below valid through the appends.
    // They need 38 bytes besides the opening and the four numbers; this asks for 40.
    Reserve(openingLength + 4 * (4 + kDxfRealWidth + 2) + 16);
    char* to = buffer_.data();
    size_t at = used_;
    append(to, at, opening, openingLength);
    append(to, at, "10\r\n", 4);
    append(to, at, points[before][0], kDxfRealWidth);
    append(to, at, "\r\n20\r\n", 6);
    append(to, at, points[before][1], kDxfRealWidth);
    append(to, at, "\r\n11\r\n", 6);
    append(to, at, points[now][0], kDxfRealWidth);
    append(to, at, "\r\n21\r\n", 6);
    append(to, at, points[now][1], kDxfRealWidth);
    append(to, at, "\r\n30\r\n0\r\n31\r\n0\r\n", 16);
    used_ = at;
  }
}

void TDxfWriter::DxfWritePoint(int color, TDxfCategory category, long double x, long double y, long double z) {
  if (!Finite({x, y, z})) return;
  EntityStart("POINT", 5, DxfLayerNumber(category, color), color);
  RealGroup(10, x);
  RealGroup(20, y);
  RealGroup(30, z);
}

void TDxfWriter::DxfWriteCircle(int color, TDxfCategory category, long double x, long double y, long double z,
                                long double radius, int thickness) {
  if (!Finite({x, y, z, radius})) return;
  EntityStart("CIRCLE", 6, DxfLayerNumber(category, color), color);
  // Written between the colour and the centre, as an integer, while the radius in group 40 is a
  // real.
  IntGroup(39, thickness);
  RealGroup(10, x);
  RealGroup(20, y);
  RealGroup(30, z);
  RealGroup(40, radius);
}

void TDxfWriter::DxfWriteText(int color, TDxfCategory category, long double x, long double y, long double z,
                              long double height, const QString& text) {
  if (!Finite({x, y, z, height})) return;
  // A line break would end the value line and break the file for every reader.
  QString shown = text;
  // Each control character becomes one space, tabs included, so CR LF turns into two. The loop
  // works on a copy, and the caller's string stays unchanged.
  for (QChar& c : shown)
    if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  EntityStart("TEXT", 4, DxfLayerNumber(category, color), color);
  RealGroup(10, x);
  RealGroup(20, y);
  RealGroup(30, z);
  RealGroup(40, height);
  TextGroup(1, StringToAnsi(shown));
}

// The extents stand at the head of the file and are not revised later, so the caller must know the
// bounds of the drawing before it writes the first entity. The same bounds serve as the drawing
// limits.
void TDxfWriter::WriteHeader(long double minX, long double minY, long double maxX, long double maxY) {
  BeginSection("HEADER");
  Line("9");
  Line("$ACADVER");
  Line("1");
  Line("AC1003");
  Line("9");
  Line("$INSBASE");
  IntGroup(10, 0);
  IntGroup(20, 0);
  Line("9");
  Line("$EXTMIN");
  RealGroup(10, minX);
  RealGroup(20, minY);
  Line("9");
  Line("$EXTMAX");
  RealGroup(10, maxX);
  RealGroup(20, maxY);
  Line("9");
  Line("$PDMODE");
  // Mode 3 shows POINT entities as small crosses; the default dot would hardly be seen. The size
  // 0.1 below is in drawing units, so the crosses scale with the drawing.
  IntGroup(70, 3);
  Line("9");
  Line("$PDSIZE");
  RealGroup(40, 0.1L);
  Line("9");
  Line("$LIMMIN");
  RealGroup(10, minX);
  RealGroup(20, minY);
  Line("9");
  Line("$LIMMAX");
  RealGroup(10, maxX);
  RealGroup(20, maxY);
  EndSection();
}

// Each call needs its EndSection before the next section begins; nothing here tracks open
// sections.
void TDxfWriter::BeginSection(const char* name) {
  Line("0");
  Line("SECTION");
  Line("2");
  Line(name, std::strlen(name));
}

void TDxfWriter::EndSection() {
  Line("0");
  Line("ENDSEC");
}

void TDxfWriter::BeginBlock(const QByteArray& name, long double x, long double y) {
  // Falls back to the origin instead of skipping the block, because the entities that follow need
  // an open BLOCK around them. Both coordinates are reset together and nothing is added to the
  // omitted count.
  if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0;
  Line("0");
  Line("BLOCK");
  Line("8");
  Line("0");
  // The name goes out unchecked, so it should be one that UniqueBlockName returned.
  TextGroup(2, name);
  IntGroup(70, 1);
  RealGroup(10, x);
  RealGroup(20, y);
  IntGroup(30, 0);
}

void TDxfWriter::EndBlock() {
  Line("0");
  Line("ENDBLK");
  Line("8");
  Line("0");
}

// Places a block by the name given to BeginBlock. The block's base point lands on (x, y), so
// inserting at that same base point leaves its entities at the coordinates they were written with.
void TDxfWriter::WriteInsert(const QByteArray& name, long double x, long double y) {
  if (!Finite({x, y})) return;
  Line("0");
  Line("INSERT");
  Line("8");
  Line("0");
  TextGroup(2, name);
  RealGroup(10, x);
  RealGroup(20, y);
  IntGroup(30, 0);
}

void TDxfWriter::WriteEof() {
  Line("0");
  Line("EOF");
}

// Returns a name that is fit for the file and not yet taken, and marks it as taken. Calling it
// twice with the same text gives two names, so the caller must keep the result and use it for both
// the block and its insert.
QByteArray TDxfWriter::UniqueBlockName(const QString& wanted) {
  // Cleaning and comparing work on the converted bytes, since those are what the file will hold.
  QByteArray name = StringToAnsi(wanted);
  for (qsizetype i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (DxfForbiddenInBlockName(c) || (c == '*' && i > 0)) name[i] = '_';
  }
  // An empty name becomes "_" and a lone asterisk "*_", so there is always something besides a
  // leading asterisk.
  if (name.isEmpty() || name == "*") name += '_';
  QByteArray unique = name;
  // Each candidate is built from the cleaned name, so suffixes do not pile up: after "Pit" and
  // "pit", which became "pit_2", a wanted "PIT" finds PIT and PIT_2 taken and gets "PIT_3".
  for (int n = 2; blockNames_.count(DxfUpperAscii(unique)) != 0; ++n) unique = name + '_' + QByteArray::number(n);
  blockNames_.insert(DxfUpperAscii(unique));
  return unique;
}
