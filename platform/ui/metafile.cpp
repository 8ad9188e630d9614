/*
 * Builds an enhanced metafile in memory. Drawing and state calls each encode a little-endian body
 * and pass it to AddRecord, which appends it to records_, counts it and widens the bounds of what
 * was drawn. Pens, brushes and fonts get a handle from NewHandle, which is then selected and
 * deleted by number. The header states the total size, record count and bounds, so Bytes makes it
 * only on demand and joins header, records and end record without changing the object. Both save
 * methods write what Bytes returns.
 */
#include "platform/ui/metafile.h"

#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Little-endian fields appended to a record body.
class TEmfFields {
public:
  // The reserve is only a capacity hint; the buffer grows past it when needed.
  explicit TEmfFields(int reserve = 0) { bytes_.reserve(reserve); }
  void U8(uint8_t v) { bytes_.append(static_cast<char>(v)); }
  // Shifting puts the low byte first whatever the machine's own order: 0x1234 becomes 34 12.
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void F32(float v) {
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  void Rect(const TEmfRect& r) {
    I32(r.Left);
    I32(r.Top);
    I32(r.Right);
    I32(r.Bottom);
  }
  // UTF-16 code units, cut or padded with zeros to exactly count units.
  void Wide(const QString& text, int count) {
    // A text of count units or more leaves no terminating zero, so a caller that needs one must
    // cut the text shorter first.
    for (int i = 0; i < count; ++i) U16(i < text.size() ? text.at(i).unicode() : 0);
  }
  void PadTo4() {
    while (bytes_.size() % 4 != 0) U8(0);
  }
  void Append(const char* data, qsizetype size) { bytes_.append(data, size); }
  QByteArray& Bytes() { return bytes_; }

private:
  QByteArray bytes_;
};

// The header holds the file's size in a 32-bit field, which sets this limit.
constexpr uint32_t kMaxFileBytes = std::numeric_limits<uint32_t>::max();
// Type and size in front of every record.
constexpr uint64_t kRecordHead = 8;
// The header with both extensions (pixel format, micrometres).
constexpr uint32_t kHeaderFixedSize = 108;
// Five 32-bit fields, as Bytes writes them.
constexpr uint32_t kEofSize = 20;

// The reference device: a 96 pixels-per-inch screen.
constexpr int32_t kRefWidthPixels = 1920;
constexpr int32_t kRefHeightPixels = 1080;
constexpr int32_t kRefWidthMicrometres = 508000;  // 1920 / 96 inches
// 1080 / 96 is 11.25 inches, and 11.25 times 25400 micrometres is 285750.
constexpr int32_t kRefHeightMicrometres = 285750;

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Hundredths of a millimetre per pixel: 2540 / 96 (clamped: a far drawing's
// frame must not wrap round).
int32_t PixelsToFrame(int64_t pixels) { return Clamp32(std::llround(static_cast<double>(pixels) * 2540.0 / 96.0)); }

bool Fits16(int32_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }

bool AllFit16(const std::vector<TEmfPoint>& points) {
  return std::all_of(points.begin(), points.end(), [](const TEmfPoint& p) { return Fits16(p.X) && Fits16(p.Y); });
}

// The list must not be empty, which both callers check first. The right and bottom edges are the
// outermost points themselves, so they are inclusive, unlike those of a box.
TEmfRect PointBounds(const std::vector<TEmfPoint>& points) {
  TEmfRect r{points.front().X, points.front().Y, points.front().X, points.front().Y};
  for (const TEmfPoint& p : points) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

// A box's pixels: its right and bottom edges are exclusive.
TEmfRect BoxBounds(const TEmfRect& box) {
  const int32_t left = std::min(box.Left, box.Right), right = std::max(box.Left, box.Right);
  const int32_t top = std::min(box.Top, box.Bottom), bottom = std::max(box.Top, box.Bottom);
  // A box from 10 to 4 is sorted and gives 4 to 9. One without extent keeps its edge, so that
  // right never falls below left.
  return TEmfRect{left, top, right > left ? right - 1 : right, bottom > top ? bottom - 1 : bottom};
}

// short16 must come from AllFit16 on the same points, or the casts would cut coordinates.
void PutPoints(TEmfFields& f, const std::vector<TEmfPoint>& points, bool short16) {
  for (const TEmfPoint& p : points) {
    if (short16) {
      f.I16(static_cast<int16_t>(p.X));
      f.I16(static_cast<int16_t>(p.Y));
    } else {
      f.I32(p.X);
      f.I32(p.Y);
    }
  }
}

}  // namespace

TMetafile::TMetafile(const QString& description) : description_(description) {}

TMetafile::~TMetafile() = default;

// Appends type, size and body, where the size includes the 8 bytes of type and size. Records that
// draw nothing pass null bounds and leave the drawn area alone. When it returns false, nothing has
// been changed.
bool TMetafile::AddRecord(uint32_t type, const QByteArray& body, const TEmfRect* bounds) {
  const uint64_t size = kRecordHead + static_cast<uint64_t>(body.size());
  // The room everything but the records can take: the fixed header, the description with two zeros
  // at two bytes a character, up to 4 bytes of padding and the end record. An empty description
  // gives 108 + 4 + 4 + 20 = 136. Testing the sum on each record keeps the file size within its
  // 32-bit field.
  const uint64_t fixed = kHeaderFixedSize + (static_cast<uint64_t>(description_.size()) + 2) * 2 + 4 + kEofSize;
  if (size % 4 != 0 || fixed + static_cast<uint64_t>(records_.size()) + size > kMaxFileBytes) return false;
  TEmfFields head(8);
  head.U32(type);
  head.U32(static_cast<uint32_t>(size));
  records_.append(head.Bytes());
  records_.append(body);
  ++recordCount_;
  if (bounds) {
    // The first bounds are taken whole, because bounds_ describes nothing drawn until then.
    if (!drawn_) {
      bounds_ = *bounds;
      drawn_ = true;
    } else {
      bounds_.Left = std::min(bounds_.Left, bounds->Left);
      bounds_.Top = std::min(bounds_.Top, bounds->Top);
      bounds_.Right = std::max(bounds_.Right, bounds->Right);
      bounds_.Bottom = std::max(bounds_.Bottom, bounds->Bottom);
    }
  }
  return true;
}

// Gives the lowest free slot from 1 up, as index 0 stands for the metafile itself in this format.
// handlesInUse_ must therefore already hold an entry for slot 0. With 1 and 2 in use and 1
// deleted, the next object gets 1 again.
uint32_t TMetafile::NewHandle() {
  const auto free = std::find(handlesInUse_.begin() + 1, handlesInUse_.end(), false);
  // Worked out before push_back, which may invalidate the iterator. At the end of the list it is
  // already the index of the new entry.
  const auto index = static_cast<uint32_t>(free - handlesInUse_.begin());
  if (free == handlesInUse_.end())
    handlesInUse_.push_back(true);
  else
    *free = true;
  // The highest index ever used plus one, so it counts slot 0 and does not fall when an object is
  // deleted.
  handleCount_ = std::max(handleCount_, index + 1);
  return index;
}

uint32_t TMetafile::CreatePen(const TEmfPen& pen) {
  const uint32_t handle = NewHandle();
  TEmfFields f(20);
  f.U32(handle);
  f.U32(pen.Style);
  f.I32(pen.Width);
  // The format stores the pen width as a point, of which only the x part counts.
  f.I32(0);
  f.U32(pen.Color);
  AddRecord(EMR_CREATEPEN, f.Bytes(), nullptr);
  return handle;
}

uint32_t TMetafile::CreateBrush(const TEmfBrush& brush) {
  const uint32_t handle = NewHandle();
  TEmfFields f(16);
  f.U32(handle);
  f.U32(brush.Style);
  f.U32(brush.Color);
  f.U32(brush.Hatch);
  AddRecord(EMR_CREATEBRUSHINDIRECT, f.Bytes(), nullptr);
  return handle;
}

uint32_t TMetafile::CreateFont(const TEmfFont& font) {
  const uint32_t handle = NewHandle();
  // The handle, then the logical font with its full name, style and panose
  // (the form readers expect in this record).
  TEmfFields f(324);
  f.U32(handle);
  f.I32(font.Height);
  f.I32(font.Width);
  f.I32(font.Escapement);
  f.I32(font.Orientation);
  f.I32(font.Weight);
  f.U8(font.Italic ? 1 : 0);
  f.U8(font.Underline ? 1 : 0);
  f.U8(font.StrikeOut ? 1 : 0);
  f.U8(font.Charset);
  f.U8(0);  // output precision: default
  f.U8(0);  // clip precision: default
  f.U8(font.Quality);
  f.U8(font.PitchAndFamily);
  // 31 characters and the terminating zero.
  f.Wide(font.FaceName.left(31), 32);
  f.Wide(font.FaceName.left(63), 64);  // full name
  f.Wide(QString(), 32);               // style
  for (int i = 0; i < 4; ++i) f.U32(0);  // version, style size, match, reserved
  f.U32(0);                             // vendor id
  f.U32(0);                             // culture
  for (int i = 0; i < 10; ++i) f.U8(0);  // panose: any
  // The panose bytes bring the body to 322 bytes and these two to 324, since AddRecord refuses a
  // size that is not a multiple of four.
  f.U16(0);                             // padding
  AddRecord(EMR_EXTCREATEFONTINDIRECTW, f.Bytes(), nullptr);
  return handle;
}

// The handle is not checked against handlesInUse_, so the numbers of stock objects, which have the
// high bit set in this format, can be selected too.
void TMetafile::SelectObject(uint32_t handle) {
  TEmfFields f(4);
  f.U32(handle);
  AddRecord(EMR_SELECTOBJECT, f.Bytes(), nullptr);
}

void TMetafile::DeleteObject(uint32_t handle) {
  // Handle 0, an unknown handle and one already deleted write no record, so deleting twice does no
  // harm.
  if (handle == 0 || handle >= handlesInUse_.size() || !handlesInUse_[handle]) return;
  TEmfFields f(4);
  f.U32(handle);
  AddRecord(EMR_DELETEOBJECT, f.Bytes(), nullptr);
  // From here NewHandle may give the number out again. A player meets the delete record before the
  // new create record, so the slot is free there as well.
  handlesInUse_[handle] = false;
}

void TMetafile::SaveDC() { AddRecord(EMR_SAVEDC, QByteArray(), nullptr); }

void TMetafile::RestoreDC() {
  TEmfFields f(4);
  f.I32(-1);  // the state saved last
  AddRecord(EMR_RESTOREDC, f.Bytes(), nullptr);
}

void TMetafile::IntersectClipRect(const TEmfRect& rect) {
  TEmfFields f(16);
  f.Rect(rect);
  AddRecord(EMR_INTERSECTCLIPRECT, f.Bytes(), nullptr);
}

namespace {
QByteArray OneValue(uint32_t value) {
  TEmfFields f(4);
  f.U32(value);
  return f.Bytes();
}
}  // namespace

void TMetafile::SetTextColor(uint32_t color) { AddRecord(EMR_SETTEXTCOLOR, OneValue(color), nullptr); }
void TMetafile::SetBkColor(uint32_t color) { AddRecord(EMR_SETBKCOLOR, OneValue(color), nullptr); }
void TMetafile::SetBkMode(uint32_t mode) { AddRecord(EMR_SETBKMODE, OneValue(mode), nullptr); }
void TMetafile::SetTextAlign(uint32_t mode) { AddRecord(EMR_SETTEXTALIGN, OneValue(mode), nullptr); }
void TMetafile::SetPolyFillMode(uint32_t mode) { AddRecord(EMR_SETPOLYFILLMODE, OneValue(mode), nullptr); }

namespace {

// Bounds, count and points: the record body of a polyline or polygon.
bool PolyRecord(const std::vector<TEmfPoint>& points, uint32_t type16, uint32_t type32,
                const std::function<bool(uint32_t, const QByteArray&, const TEmfRect&)>& add) {
  if (points.empty()) return false;
  // An upper limit, taken before the point width is known: bounds and count, then 8 bytes a point.
  // Three points give 44 here, but only 32 are written in the short form.
  const uint64_t size = 20 + points.size() * 8;
  if (size > kMaxFileBytes) return false;
  // One coordinate outside -32768 to 32767 puts the whole record in the 32-bit form.
  const bool short16 = AllFit16(points);
  const TEmfRect bounds = PointBounds(points);
  // The reserve stops at 1 MiB; a longer list lets the buffer grow.
  TEmfFields f(static_cast<int>(std::min<uint64_t>(size, 1u << 20)));
  f.Rect(bounds);
  f.U32(static_cast<uint32_t>(points.size()));
  PutPoints(f, points, short16);
  return add(short16 ? type16 : type32, f.Bytes(), bounds);
}

bool PolyPolyRecord(const std::vector<TEmfPoint>& points, const std::vector<uint32_t>& counts, uint32_t type16,
                    uint32_t type32, const std::function<bool(uint32_t, const QByteArray&, const TEmfRect&)>& add) {
  // Summed in 64 bits so that large counts cannot wrap round to a false match. A reader splits the
  // one point list by these counts, so they must use it up exactly: counts 3 and 4 need seven
  // points.
  uint64_t total = 0;
  for (const uint32_t c : counts) total += c;
  if (points.empty() || counts.empty() || total != points.size()) return false;
  const uint64_t size = 24 + counts.size() * 4 + points.size() * 8;
  if (size > kMaxFileBytes) return false;
  const bool short16 = AllFit16(points);
  const TEmfRect bounds = PointBounds(points);
  TEmfFields f(static_cast<int>(std::min<uint64_t>(size, 1u << 20)));
  f.Rect(bounds);
  f.U32(static_cast<uint32_t>(counts.size()));
  f.U32(static_cast<uint32_t>(points.size()));
  for (const uint32_t c : counts) f.U32(c);
  PutPoints(f, points, short16);
  return add(short16 ? type16 : type32, f.Bytes(), bounds);
}

}  // namespace

bool TMetafile::Polyline(const std::vector<TEmfPoint>& points) {
  return PolyRecord(points, EMR_POLYLINE16, EMR_POLYLINE,
                    [this](uint32_t type, const QByteArray& body, const TEmfRect& b) { return AddRecord(type, body, &b); });
}

bool TMetafile::Polygon(const std::vector<TEmfPoint>& points) {
  return PolyRecord(points, EMR_POLYGON16, EMR_POLYGON,
                    [this](uint32_t type, const QByteArray& body, const TEmfRect& b) { return AddRecord(type, body, &b); });
}

bool TMetafile::PolyPolyline(const std::vector<TEmfPoint>& points, const std::vector<uint32_t>& counts) {
  return PolyPolyRecord(points, counts, EMR_POLYPOLYLINE16, EMR_POLYPOLYLINE,
                        [this](uint32_t type, const QByteArray& body, const TEmfRect& b) { return AddRecord(type, body, &b); });
}

bool TMetafile::PolyPolygon(const std::vector<TEmfPoint>& points, const std::vector<uint32_t>& counts) {
  return PolyPolyRecord(points, counts, EMR_POLYPOLYGON16, EMR_POLYPOLYGON,
                        [this](uint32_t type, const QByteArray& body, const TEmfRect& b) { return AddRecord(type, body, &b); });
}

bool TMetafile::Rectangle(const TEmfRect& box) {
  TEmfFields f(16);
  f.Rect(box);
  // The record keeps the box as given; only the bounds are sorted and made inclusive, so 0 to 10
  // is noted as 0 to 9.
  const TEmfRect bounds = BoxBounds(box);
  return AddRecord(EMR_RECTANGLE, f.Bytes(), &bounds);
}

bool TMetafile::Ellipse(const TEmfRect& box) {
  TEmfFields f(16);
  f.Rect(box);
  const TEmfRect bounds = BoxBounds(box);
  return AddRecord(EMR_ELLIPSE, f.Bytes(), &bounds);
}

bool TMetafile::RoundRect(const TEmfRect& box, int cornerWidth, int cornerHeight) {
  TEmfFields f(24);
  f.Rect(box);
  f.I32(cornerWidth);
  f.I32(cornerHeight);
  const TEmfRect bounds = BoxBounds(box);
  return AddRecord(EMR_ROUNDRECT, f.Bytes(), &bounds);
}

bool TMetafile::ExtTextOut(TEmfPoint reference, const QString& text, const std::vector<int32_t>& advances,
                           const TEmfRect& bounds) {
  // Needs one advance for each UTF-16 unit, so a character made of a surrogate pair takes two.
  if (text.isEmpty() || advances.size() != static_cast<size_t>(text.size())) return false;
  // Bounds, graphics mode and scales (36 bytes with type and size), then the
  // text object (40 bytes), the string and the advances.
  constexpr uint32_t kStringOffset = 76;
  // Rounded up to four as PadTo4 does below. Three characters take 6 bytes, (6 + 3) / 4 * 4 is 8,
  // and the advances begin at 76 + 8 = 84.
  const uint64_t stringBytes = (static_cast<uint64_t>(text.size()) * 2 + 3) / 4 * 4;
  const uint64_t size = kStringOffset + stringBytes + advances.size() * 4;
  if (size > kMaxFileBytes) return false;
  TEmfFields f(static_cast<int>(std::min<uint64_t>(size, 1u << 20)));
  f.Rect(bounds);
  f.U32(1);  // compatible graphics mode
  f.F32(0.0f);
  f.F32(0.0f);
  f.I32(reference.X);
  f.I32(reference.Y);
  f.U32(static_cast<uint32_t>(text.size()));
  // Offsets count from the start of the record with its type and size, which f does not hold, so
  // the string stands at byte 68 of this body.
  f.U32(kStringOffset);
  f.U32(0);  // options: no clipping or opaque box
  // The rectangle matters only to the clipping and opaque options, so it stays empty.
  f.Rect(TEmfRect{});
  f.U32(static_cast<uint32_t>(kStringOffset + stringBytes));
  f.Wide(text, static_cast<int>(text.size()));
  f.PadTo4();
  for (const int32_t a : advances) f.I32(a);
  return AddRecord(EMR_EXTTEXTOUTW, f.Bytes(), &bounds);
}

// pixels must hold width times height words, the top row first and no gap between rows. They are
// copied into the record, so the caller may drop them afterwards.
bool TMetafile::StretchDIBits(const TEmfRect& dest, int width, int height, const uint32_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return false;
  // The record (80 bytes with type and size), the bitmap information header
  // (40 bytes) and the rows, bottom row first, four bytes a pixel.
  constexpr uint32_t kInfoOffset = 80, kInfoSize = 40, kBitsOffset = kInfoOffset + kInfoSize;
  const uint64_t bitsSize = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  const uint64_t size = kBitsOffset + bitsSize;
  // The second limit is there because TEmfFields takes its reserve as an int.
  if (size > kMaxFileBytes || size > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
  const TEmfRect bounds = BoxBounds(dest);
  TEmfFields f(static_cast<int>(size - kRecordHead));
  f.Rect(bounds);
  f.I32(dest.Left);
  f.I32(dest.Top);
  // The source is the whole bitmap: its origin at 0, 0, then its full width and height.
  f.I32(0);
  f.I32(0);
  f.I32(width);
  f.I32(height);
  f.U32(kInfoOffset);
  f.U32(kInfoSize);
  f.U32(kBitsOffset);
  f.U32(static_cast<uint32_t>(bitsSize));
  f.U32(0);           // the colours are RGB values
  f.U32(0x00CC0020);  // copy the source
  // Subtracted in 64 bits and clamped, as two far edges can differ by more than 32 bits hold. A
  // mirrored box keeps its negative extent: from 10 to 4 gives -6, while its bounds are 4 to 9.
  f.I32(Clamp32(int64_t{dest.Right} - dest.Left));
  f.I32(Clamp32(int64_t{dest.Bottom} - dest.Top));
  f.U32(kInfoSize);
  f.I32(width);
  f.I32(height);  // positive: bottom-up rows
  f.U16(1);       // planes
  f.U16(32);      // bits per pixel
  f.U32(0);       // no compression
  f.U32(static_cast<uint32_t>(bitsSize));
  f.I32(3780);  // 96 pixels per inch in pixels per metre
  f.I32(3780);
  f.U32(0);
  f.U32(0);
  // The machine is little-endian, as the file is: a row of 0xAARRGGBB words is
  // already the bytes B, G, R, A.
  for (int y = height - 1; y >= 0; --y)
    f.Append(reinterpret_cast<const char*>(pixels + static_cast<size_t>(y) * static_cast<size_t>(width)),
             static_cast<qsizetype>(width) * 4);
  return AddRecord(EMR_STRETCHDIBITS, f.Bytes(), &bounds);
}

// Made anew from the present state on each call. Both size fields start as zero, because the
// record's length is known only once the description is written and padded.
QByteArray TMetafile::Header() const {
  // The description with its terminating zero and the empty second string's.
  const uint32_t descriptionChars = static_cast<uint32_t>(description_.size()) + 2;
  TEmfFields f(kHeaderFixedSize + 64);
  f.U32(EMR_HEADER);
  f.U32(0);  // size, set below
  // A right edge left of the left one marks a drawing without any content.
  const TEmfRect bounds = drawn_ ? bounds_ : TEmfRect{0, 0, -1, -1};
  f.Rect(bounds);
  // The frame ends one unit before the next pixel would begin. A right bound of 95 gives 96 * 2540
  // / 96 - 1 = 2539.
  if (drawn_)
    f.Rect(TEmfRect{PixelsToFrame(bounds.Left), PixelsToFrame(bounds.Top),
                    Clamp32(int64_t{PixelsToFrame(int64_t{bounds.Right} + 1)} - 1),
                    Clamp32(int64_t{PixelsToFrame(int64_t{bounds.Bottom} + 1)} - 1)});
  else
    f.Rect(TEmfRect{0, 0, -1, -1});
  f.U32(ENHMETA_SIGNATURE);
  f.U32(0x00010000);  // version
  f.U32(0);           // bytes, set below
  // The two added are the header itself and the end record, which do not pass through AddRecord.
  f.U32(static_cast<uint32_t>(recordCount_) + 2);
  f.U16(static_cast<uint16_t>(std::min<uint32_t>(handleCount_, 0xFFFF)));
  f.U16(0);
  f.U32(descriptionChars);
  f.U32(kHeaderFixedSize);
  f.U32(0);  // no palette
  f.I32(kRefWidthPixels);
  f.I32(kRefHeightPixels);
  f.I32(kRefWidthMicrometres / 1000);
  // Rounded to the nearest millimetre: 285750 gives 286, where plain division would give 285.
  f.I32((kRefHeightMicrometres + 500) / 1000);
  f.U32(0);  // no pixel format
  f.U32(0);
  f.U32(0);  // no OpenGL records
  f.I32(kRefWidthMicrometres);
  f.I32(kRefHeightMicrometres);
  f.Wide(description_, static_cast<int>(descriptionChars));
  f.PadTo4();
  QByteArray& bytes = f.Bytes();
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  const uint64_t fileSize = uint64_t{size} + static_cast<uint64_t>(records_.size()) + kEofSize;
  // Fills in the sizes low byte first. Offset 4 follows the record type; offset 48 follows type,
  // size, two rectangles, signature and version: 8 + 32 + 8.
  for (int i = 0; i < 4; ++i) {
    bytes[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    bytes[48 + i] = static_cast<char>((fileSize >> (8 * i)) & 0xFF);
  }
  return bytes;
}

QByteArray TMetafile::Bytes() const {
  QByteArray out = Header();
  out.append(records_);
  // Appended to the copy and not to records_, so more can be drawn after a save and Bytes called
  // again.
  TEmfFields eof(kEofSize);
  eof.U32(EMR_EOF);
  eof.U32(kEofSize);
  eof.U32(0);  // no palette entries
  eof.U32(16);  // where they would begin
  // The size is repeated as the last field, so that a reader can find this record from the end of
  // the file.
  eof.U32(kEofSize);
  out.append(eof.Bytes());
  return out;
}

void TMetafile::SaveToStream(TStream& stream) const {
  const QByteArray bytes = Bytes();
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TMetafile::SaveToFile(const QString& fileName) const {
  // The picture is complete in memory before the file is touched.
  const QByteArray bytes = Bytes();
  try {
    WriteFileReplacing(fileName, [&](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
  } catch (const EStreamError& e) {
    const std::string name = fileName.toStdString();
    // A message that already names the file goes on unchanged, with its own exception type. Any
    // other stream error is wrapped so that the user learns which file failed.
    if (std::string(e.what()).find(name) != std::string::npos) throw;
    throw EFCreateError("Cannot write file \"" + name + "\". " + e.what());
  }
}
