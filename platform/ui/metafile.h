#pragma once
// TMetafile: an enhanced metafile (EMF) built record by record, and
// TMetafileCanvas, the canvas surface that records into it.
//
// Whatever draws on the canvas (lines, figures, text, pictures, a chart's
// PaintTo) becomes drawing records with pens, brushes and fonts of their own,
// not one picture of the whole: a reader scales the drawing without losing
// detail. Coordinates are the canvas's pixels; the reference device has 96
// pixels per inch, which sets the frame in hundredths of a millimetre.
//
// The file is the header record, the records in drawing order and the
// end-of-file record; every record is a multiple of four bytes and the header's
// byte, record and handle counts are those of the file. Points are written in
// the 16-bit record forms when every coordinate of the record fits, else in the
// 32-bit forms; a coordinate beyond 32 bits is clamped, never wrapped.
//
// What a metafile cannot do answers safely: the canvas has no pixels to read
// (Pixels gives -1, CopyRect from it draws nothing), and setting a pixel records
// a one-pixel rectangle.
//
// Threads: the user-interface thread (fonts and pictures are toolkit objects).

#include "platform/ui/canvas.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TStream;

// The record types this writer produces.
enum TEmfRecordType : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_EOF = 14,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
};

// A point of the drawing in device pixels.
struct TEmfPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TEmfPoint&) const = default;
};

// A rectangle of device pixels; whether right and bottom belong to it is said
// where it is used.
struct TEmfRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TEmfRect&) const = default;
};

// A logical pen: PS_* style, width in pixels (0 and 1 are one pixel), COLORREF.
struct TEmfPen {
  uint32_t Style = 0;
  int32_t Width = 1;
  uint32_t Color = 0;
  bool operator==(const TEmfPen&) const = default;
};

// A logical brush: BS_SOLID, BS_NULL or BS_HATCHED with an HS_* hatch.
struct TEmfBrush {
  uint32_t Style = 0;
  uint32_t Color = 0;
  uint32_t Hatch = 0;
  bool operator==(const TEmfBrush&) const = default;
};

// A logical font: Height < 0 is the character height in pixels; escapement and
// orientation in tenths of a degree counter-clockwise; weight 100..900.
struct TEmfFont {
  int32_t Height = 0;
  int32_t Width = 0;
  int32_t Escapement = 0;
  int32_t Orientation = 0;
  int32_t Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t Charset = 1;
  uint8_t Quality = 0;
  uint8_t PitchAndFamily = 0;
  QString FaceName;
  bool operator==(const TEmfFont&) const = default;
};

// Pen styles, brush styles and hatches, background modes, fill modes.
constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5;
constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;
constexpr uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
                   HS_DIAGCROSS = 5;
constexpr uint32_t EMF_TRANSPARENT = 1, EMF_OPAQUE = 2;
constexpr uint32_t EMF_ALTERNATE = 1, EMF_WINDING = 2;
// Text placed by its top-left corner (the reference point is the corner of the
// character cells, which every reader places alike).
constexpr uint32_t TA_TOP_LEFT = 0;
// The header's signature " EMF" at byte 40.
constexpr uint32_t ENHMETA_SIGNATURE = 0x464D4520;

class TMetafile {
public:
  explicit TMetafile(const QString& description = QString());
  ~TMetafile();
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  const QString& Description() const { return description_; }
  void SetDescription(const QString& value) { description_ = value; }

  // Records after the header, the end-of-file record not counted.
  int RecordCount() const { return recordCount_; }
  // The whole file: header, records, end of file.
  QByteArray Bytes() const;
  void SaveToStream(TStream& stream) const;
  // Through a temporary file beside fileName that replaces it only when complete:
  // on failure the old file stays and the error (an EStreamError) names the file.
  void SaveToFile(const QString& fileName) const;

  // ---- Records. Each returns false, recording nothing, when the record would
  // not fit the file's 32-bit sizes.

  // Object handles: the lowest free index (1 and up) is given; a deleted
  // object's index is given again.
  uint32_t CreatePen(const TEmfPen& pen);
  uint32_t CreateBrush(const TEmfBrush& brush);
  uint32_t CreateFont(const TEmfFont& font);
  // An index from Create*, or a stock object (0x80000000 | stock number).
  void SelectObject(uint32_t handle);
  void DeleteObject(uint32_t handle);

  void SaveDC();
  void RestoreDC();
  // Clip to the rectangle left..right-1 x top..bottom-1.
  void IntersectClipRect(const TEmfRect& rect);

  void SetTextColor(uint32_t color);
  void SetBkColor(uint32_t color);
  void SetBkMode(uint32_t mode);
  void SetTextAlign(uint32_t mode);
  void SetPolyFillMode(uint32_t mode);

  // Lines through the points, the last point left out.
  bool Polyline(const std::vector<TEmfPoint>& points);
  bool Polygon(const std::vector<TEmfPoint>& points);
  // Several figures in one record: counts[i] points each.
  bool PolyPolyline(const std::vector<TEmfPoint>& points, const std::vector<uint32_t>& counts);
  bool PolyPolygon(const std::vector<TEmfPoint>& points, const std::vector<uint32_t>& counts);
  // The box covers left..right-1 x top..bottom-1 with the pen; without one the
  // fill is a pixel smaller on the right and bottom.
  bool Rectangle(const TEmfRect& box);
  bool Ellipse(const TEmfRect& box);
  bool RoundRect(const TEmfRect& box, int cornerWidth, int cornerHeight);
  // UTF-16 text from reference (placed by the text alignment), with the advance
  // of each code unit; bounds is the text's box on the device.
  bool ExtTextOut(TEmfPoint reference, const QString& text, const std::vector<int32_t>& advances,
                  const TEmfRect& bounds);
  // 32-bit pixels, rows top first, 0xAARRGGBB (the bytes B, G, R, A), scaled
  // into dest.
  bool StretchDIBits(const TEmfRect& dest, int width, int height, const uint32_t* pixels);

private:
  // bounds: the device pixels the record draws on, inclusive; nullptr for a
  // record that draws nothing.
  bool AddRecord(uint32_t type, const QByteArray& body, const TEmfRect* bounds);
  uint32_t NewHandle();
  QByteArray Header() const;

  QString description_;
  QByteArray records_;
  int recordCount_ = 0;
  // The pixels the drawing covers, inclusive; none while nothing is drawn.
  TEmfRect bounds_;
  bool drawn_ = false;
  std::vector<bool> handlesInUse_{true};
  uint32_t handleCount_ = 1;
};

// A canvas surface over a metafile: the canvas paints through a painter whose
// device records. width x height is the drawing's size in pixels (text is
// measured at 96 pixels per inch). The metafile must outlive the canvas.
//
// PictureSizeAllowed decides whether a picture of width x height pixels is
// recorded; a picture it refuses, or whose pixels would not fit a record, is
// left out. Unset, every picture that fits is recorded.
//
// The painter stays open until Close (or the destructor), which ends the
// drawing: saved states are restored and every object is deleted.
class TMetafileCanvas : public TCanvasSurface {
public:
  TMetafileCanvas(TMetafile& metafile, int width, int height);
  ~TMetafileCanvas();
  TMetafileCanvas(const TMetafileCanvas&) = delete;
  TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;

  TCanvas* Canvas() { return canvas_.get(); }
  void Close();

  std::function<bool(int64_t width, int64_t height)> PictureSizeAllowed;

  // There are no pixels: nothing to paint on or read back.
  QImage* BeginPaint() override { return nullptr; }
  void EndPaint() override {}
  const QImage* PixelImage() override { return nullptr; }
  // The recording painter, open until Close; also for drawing the canvas does
  // not offer (hatched brushes, turned text).
  QPainter* DevicePainter() override;

private:
  class TDevice;
  std::unique_ptr<TDevice> device_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<TCanvas> canvas_;
};
