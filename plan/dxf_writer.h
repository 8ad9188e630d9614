#pragma once
// The text DXF drawing as the plan export writes it (the old "AC1003" form):
// group codes and values one per line, lines ending in CR LF, reals in a fixed
// 23-character scientific form, texts in the system's ANSI code page.
//
// TDxfWriter buffers what it writes and hands the stream large blocks; every
// entity writer checks its coordinates first and leaves out, and counts, an
// entity with a coordinate that is not finite, so a damaged GPS point never
// reaches the file as "NAN" or "INF". The writer also keeps what one export
// shares: the marker colour indices met so far (their layers) and the block
// names given out.
//
// Not thread-safe; one writer per export.

#include "platform/ui/control_types.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

class TStream;

// A real as the drawing writes it: a blank or '-', one digit, '.', 14 digits,
// 'E', the exponent's sign and 4 digits; 15 significant digits rounded half to
// even, a mantissa that rounds up to 10 moving into the exponent (9.9999999999999999
// is " 1.00000000000000E+0001"). Zero is " 0.00000000000000E+0000".
constexpr int kDxfRealWidth = 23;
// Writes exactly kDxfRealWidth characters to out (no terminator). value must be
// finite. No allocation, no locale.
void FormatDxfReal(long double value, char* out);

// The red, green and blue of an AutoCAD Color Index entry.
struct TAciRgb {
  uint8_t R = 0, G = 0, B = 0;
};
// Entry 1 .. 255 of the colour index; black for any other index.
TAciRgb AciColorRgb(int index);
// The index whose entry lies nearest to color (0x00BBGGRR) by the squared RGB
// distance (single precision); the lowest index on a tie; 0 when the nearest
// entry is 10000 or more away.
int NearestAciColor(TColor color);

// What an entity shows: its layer follows from it (DxfLayerNumber).
enum TDxfCategory : uint8_t { dcBaseLine = 0, dcProfile = 1, dcMarker = 2 };

class TDxfWriter {
public:
  // layerByMarkerColor: markers go to a layer per colour index (DxfLayerNumber).
  TDxfWriter(TStream& stream, bool layerByMarkerColor);
  TDxfWriter(const TDxfWriter&) = delete;
  TDxfWriter& operator=(const TDxfWriter&) = delete;

  // Base lines 0, profiles 1, markers 2, or with markers by colour 2 + the
  // position of colorIndex among the marker colour indices met in this export
  // (a new one is appended).
  int DxfLayerNumber(TDxfCategory category, int colorIndex);

  // ---- entities (left out and counted when a coordinate is not finite)
  void DxfWriteLine(int color, TDxfCategory category, long double x1, long double y1, long double x2, long double y2);
  void DxfWriteLine3D(int color, TDxfCategory category, long double x1, long double y1, long double z1,
                      long double x2, long double y2, long double z2);
  // One LINE between every two consecutive points (n points give n - 1 LINEs).
  void DxfWriteTrack(int color, TDxfCategory category, std::span<const long double> x,
                     std::span<const long double> y);
  void DxfWritePoint(int color, TDxfCategory category, long double x, long double y, long double z);
  void DxfWriteCircle(int color, TDxfCategory category, long double x, long double y, long double z,
                      long double radius, int thickness);
  // The text with every control character (CR and LF too) as a blank, in the
  // ANSI code page ('?' for a character it cannot hold).
  void DxfWriteText(int color, TDxfCategory category, long double x, long double y, long double z,
                    long double height, const QString& text);

  // ---- structure
  // The HEADER section with the drawing's extents.
  void WriteHeader(long double minX, long double minY, long double maxX, long double maxY);
  void BeginSection(const char* name);
  void EndSection();
  // A block header and end; a base point that is not finite is written as (0, 0).
  void BeginBlock(const QByteArray& name, long double x, long double y);
  void EndBlock();
  // An INSERT of the block; left out and counted when the point is not finite.
  void WriteInsert(const QByteArray& name, long double x, long double y);
  void WriteEof();

  // A block name of this drawing for the wanted one: in the ANSI code page,
  // / \ : ; ? = < > " ` | and control characters as '_', so is any '*' after
  // the first character (a leading '*' stays); a name already given out (letter
  // case ignored, as readers compare them) gets "_2", "_3", ...
  QByteArray UniqueBlockName(const QString& wanted);

  // Hands what is buffered to the stream (throws what the stream throws).
  void Flush();
  // Entities and inserts left out for a coordinate that is not finite.
  int64_t Omitted() const { return omitted_; }

private:
  void Line(const char* text, size_t length);
  template <size_t N>
  void Line(const char (&text)[N]) {
    Line(text, N - 1);
  }
  void Code(int code);
  void IntGroup(int code, int64_t value);
  void RealGroup(int code, long double value);
  void TextGroup(int code, const QByteArray& text);
  // "0" entity name, "8" layer and "62" colour.
  void EntityStart(const char* name, size_t length, int layer, int color);
  bool Finite(std::initializer_list<long double> values);
  void Reserve(size_t bytes);

  TStream& stream_;
  bool layerByMarkerColor_ = false;
  std::vector<int> markerColors_;
  std::unordered_set<std::string> blockNames_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  int64_t omitted_ = 0;
};
