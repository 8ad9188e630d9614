// The recording side of TMetafileCanvas: a paint device whose paint engine
// turns what a QPainter draws into metafile records.

#include "platform/ui/metafile.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace metafile_recording {

// Stock objects the drawing falls back on.
constexpr uint32_t kStockWhiteBrush = 0x80000000;
// Select records this in place of a created object when the brush is invisible, so an unfilled
// figure takes up no object handle.
constexpr uint32_t kStockNullBrush = 0x80000005;
constexpr uint32_t kStockBlackPen = 0x80000007;
constexpr uint32_t kStockNullPen = 0x80000008;
constexpr uint32_t kStockDeviceFont = 0x8000000E;

constexpr int kDotsPerInch = 96;

// A device coordinate: rounded, and clamped to 32 bits (a wrapped value would
// draw somewhere else entirely).
int32_t ToDevice(double v) {
  // std::clamp hands a NaN through unchanged, and converting NaN to an integer is undefined, so it
  // is caught first.
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  // nearbyint rounds halves to even in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
  // clamp comes before the cast because an out-of-range double has no defined integer value.
  return static_cast<int32_t>(std::nearbyint(std::clamp(v, lo, hi)));
}

int32_t Clamped(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The sum is formed in 64 bits, so adding 1 to the largest 32-bit value stays at that value.
int32_t AddClamped(int32_t a, int32_t b) { return Clamped(int64_t{a} + b); }

// Red goes in the low byte: red 255, green 128, blue 0 gives 0x000080FF. Alpha is dropped, so a
// half-transparent colour is recorded at full strength; only a fully transparent one is left out,
// by PenVisible and BrushVisible.
uint32_t ColorRef(const QColor& c) {
  const QColor rgb = c.toRgb();
  return static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
         (static_cast<uint32_t>(rgb.blue()) << 16);
}

// A quarter turn fails this test too, since its m12 is not zero, and goes the polygon way although
// its result would still be an upright box. Mirroring passes, so scale factors may be negative.
bool AxisAligned(const QTransform& t) { return t.m12() == 0.0 && t.m21() == 0.0 && t.type() <= QTransform::TxScale; }

// The length a unit of the drawing has on the device.
double LinearScale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

// A figure's box: the pixels left..right-1 x top..bottom-1 are outlined when
// the rectangle's right and bottom edges (inclusive in the painter) are one more.
TEmfRect FigureBox(const QRectF& device) {
  // For a rectangle at 10,20 of 30 x 40 the right edge is 40 and the bottom 60, so the box is
  // 10,20,41,61 and the outline's last pixels are column 40 and row 60.
  const QRectF r = device.normalized();
  return TEmfRect{ToDevice(r.left()), ToDevice(r.top()), AddClamped(ToDevice(r.right()), 1),
                  AddClamped(ToDevice(r.bottom()), 1)};
}

// The painter's rounded-rectangle path (the outline of drawRoundedRect), with its
// rectangle and corner radii; any other path is no match.
bool IsRoundedRectPath(const QPainterPath& path, QRectF& rect, qreal& rx, qreal& ry) {
  // The radii are read off the path as a guess, then a rounded rectangle is built from them and
  // compared element by element. Only that comparison decides, so a path that merely starts alike
  // is rejected.
  const int n = path.elementCount();
  if (n < 9 || path.elementAt(0).type != QPainterPath::MoveToElement) return false;
  int curve = 1;
  while (curve < n && path.elementAt(curve).type != QPainterPath::CurveToElement) ++curve;
  // A curve takes three elements, two control points and then its end, so the end at curve + 2
  // must exist before it is read.
  if (curve + 2 >= n) return false;
  rect = path.boundingRect();
  // The painter's path starts on the left edge where the top left corner begins, which gives the
  // vertical radius; the first curve ends on the top edge, which gives the horizontal one.
  ry = path.elementAt(0).y - rect.top();
  rx = path.elementAt(curve + 2).x - rect.left();
  if (rx <= 0 || ry <= 0) return false;
  QPainterPath candidate;
  candidate.addRoundedRect(rect, rx, ry);
  if (candidate.elementCount() != n) return false;
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element a = path.elementAt(i), b = candidate.elementAt(i);
    if (a.type != b.type || std::abs(a.x - b.x) > 1e-6 || std::abs(a.y - b.y) > 1e-6) return false;
  }
  return true;
}

// What a device context holds that the records change: the objects selected
// (0: a stock object) and the text and fill settings (-1: not set yet).
struct TDcState {
  uint32_t Pen = 0;
  uint32_t Brush = 0;
  uint32_t Font = 0;
  // Tells "nothing selected yet" from a real match. The default PenValue is a solid black
  // one-pixel pen, so without this flag the first such pen would be taken as already selected.
  bool PenKnown = false;
  bool BrushKnown = false;
  bool FontKnown = false;
  TEmfPen PenValue;
  TEmfBrush BrushValue;
  TEmfFont FontValue;
  // Wider than the 32-bit settings, so that -1 differs from every value that can be recorded and
  // the first use of a setting is written out.
  int64_t TextColor = -1;
  int64_t BkColor = -1;
  int64_t BkMode = -1;
  int64_t TextAlign = -1;
  int64_t FillMode = -1;
};

// ---- The engine ------------------------------------------------------------------------

class TMetafileEngine : public QPaintEngine {
public:
  // AllFeatures makes the painter pass figures on without emulating or transforming them, so the
  // methods below map coordinates themselves. pictureAllowed is kept by reference: a function
  // assigned after construction still takes effect, and the object it refers to must outlive the
  // engine.
  TMetafileEngine(TMetafile& file, const std::function<bool(int64_t, int64_t)>& pictureAllowed)
      : QPaintEngine(QPaintEngine::AllFeatures), file_(file), pictureAllowed_(pictureAllowed) {}

  bool begin(QPaintDevice*) override { return true; }
  // QPainter::end calls this, so the closing records are written while the painter shuts down and
  // the metafile must still exist then.
  bool end() override {
    Finish();
    return true;
  }
  Type type() const override { return QPaintEngine::User; }

  // Only the parts flagged as changed are read; the others keep their values in the members.
  // Nothing is recorded here: the records follow when a figure needs them, so changes between
  // figures that cancel out leave no trace.
  void updateState(const QPaintEngineState& state) override {
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen) pen_ = state.pen();
    if (flags & DirtyBrush) brush_ = state.brush();
    if (flags & DirtyFont) font_ = state.font();
    if (flags & DirtyBackground) background_ = state.backgroundBrush();
    if (flags & DirtyBackgroundMode) bgMode_ = state.backgroundMode();
    if (flags & DirtyTransform) transform_ = painter()->combinedTransform();
    // The clip is only marked here. SyncClip reads it from the painter before the next drawing.
    if (flags & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath)) clipDirty_ = true;
  }

  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      if (!AxisAligned(transform_)) {
        // The turned rectangle is passed as a single polygon, with an empty path that is then
        // ignored.
        DrawPathPolygons(QPainterPath(), QPolygonF(rects[i]));
        continue;
      }
      // Repeating this for each rectangle costs nothing in the file, because objects and settings
      // already in force are not recorded again.
      BeginFigure(true);
      file_.Rectangle(FigureBox(transform_.mapRect(rects[i])));
    }
  }

  void drawEllipse(const QRectF& rect) override {
    if (!AxisAligned(transform_)) {
      QPainterPath path;
      path.addEllipse(rect);
      // With this transform drawPath skips the rounded-rectangle test and flattens the curve into
      // a polygon.
      drawPath(path);
      return;
    }
    BeginFigure(true);
    file_.Ellipse(FigureBox(transform_.mapRect(rect)));
  }

  void drawLines(const QLineF* lines, int count) override {
    // The test comes before BeginFigure so that invisible lines leave no clip or pen records
    // either.
    if (count <= 0 || !PenVisible()) return;
    BeginFigure(false);
    std::vector<TEmfPoint> points;
    points.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
      points.push_back(Map(lines[i].p1()));
      points.push_back(Map(lines[i].p2()));
    }
    if (count == 1)
      file_.Polyline(points);
    else
      file_.PolyPolyline(points, std::vector<uint32_t>(static_cast<size_t>(count), 2));
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count <= 0) return;
    std::vector<TEmfPoint> mapped;
    mapped.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) mapped.push_back(Map(points[i]));
    // An open line has no interior, so the brush and fill mode are left alone.
    if (mode == PolylineMode) {
      if (!PenVisible()) return;
      BeginFigure(false);
      file_.Polyline(mapped);
      return;
    }
    BeginFigure(true);
    SetFillMode(mode == WindingMode ? EMF_WINDING : EMF_ALTERNATE);
    file_.Polygon(mapped);
  }

  void drawPoints(const QPointF* points, int count) override {
    if (!PenVisible()) return;
    // A point is its pen colour's pixel: a filled one-pixel rectangle.
    const QPen pen = pen_;
    // The members are swapped because BeginFigure reads them. They must be put back afterwards:
    // updateState refreshes them only when the painter reports a change.
    const QBrush brush = brush_;
    pen_ = QPen(Qt::NoPen);
    brush_ = QBrush(pen.color());
    BeginFigure(true);
    for (int i = 0; i < count; ++i) {
      const TEmfPoint p = Map(points[i]);
      // Without a pen the fill is one pixel short on the right and bottom, so a box two wide and
      // two high fills just the pixel at p.
      file_.Rectangle(TEmfRect{p.X, p.Y, AddClamped(p.X, 2), AddClamped(p.Y, 2)});
    }
    pen_ = pen;
    brush_ = brush;
  }

  void drawPath(const QPainterPath& path) override {
    if (path.isEmpty()) return;
    QRectF rect;
    qreal rx = 0, ry = 0;
    if (AxisAligned(transform_) && IsRoundedRectPath(path, rect, rx, ry)) {
      BeginFigure(true);
      // The record takes the full width and height of the corner ellipse, hence twice the radius:
      // a radius of 5 at scale 3 gives 30. The absolute value covers mirrored drawings, whose
      // factors are negative.
      file_.RoundRect(FigureBox(transform_.mapRect(rect)), ToDevice(2 * rx * std::abs(transform_.m11())),
                      ToDevice(2 * ry * std::abs(transform_.m22())));
      return;
    }
    DrawPathPolygons(path, QPolygonF());
  }

  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QString text = item.text();
    if (text.isEmpty()) return;
    // Text needs the clip but neither pen nor brush, so BeginFigure is not used; the text colour
    // comes from the painter's pen.
    SyncClip();
    const QFont font = item.font();
    // The length of the transformed vertical unit, which keeps its value when the text is turned.
    const double scale = std::hypot(transform_.m21(), transform_.m22());
    // pixelSize is -1 for a font sized in points; 12 points then give 12 * 96 / 72 = 16 pixels.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * kDotsPerInch / 72.0;
    // Counter-clockwise on the screen, whose y axis points down.
    double angle = std::atan2(-transform_.m12(), transform_.m11()) * 180.0 / M_PI;
    // A painter rotation of 90 degrees runs clockwise on the screen: atan2 gives -90, which
    // becomes 270 here and 2700 as the escapement.
    if (angle < 0) angle += 360.0;
    TEmfFont emf;
    // Negative asks for the character height rather than the cell height. At least one pixel is
    // kept, because a height of 0 would select a default size.
    emf.Height = -std::max(1, ToDevice(pixels * scale));
    // The remainder catches rounding up to a full turn: 359.99 degrees gives 3600, which becomes
    // 0.
    emf.Escapement = ToDevice(angle * 10.0) % 3600;
    emf.Orientation = emf.Escapement;
    emf.Weight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
    emf.Italic = font.italic();
    emf.Underline = font.underline();
    emf.StrikeOut = font.strikeOut();
    emf.FaceName = font.family();
    if (font.styleStrategy() & QFont::NoAntialias)
      emf.Quality = 3;
    else if (font.styleStrategy() & QFont::PreferAntialias)
      emf.Quality = 4;
    SelectFont(emf);
    SetValue(dc_.TextColor, ColorRef(pen_.color()), &TMetafile::SetTextColor);
    SetValue(dc_.BkMode, EMF_TRANSPARENT, &TMetafile::SetBkMode);
    SetValue(dc_.TextAlign, TA_TOP_LEFT, &TMetafile::SetTextAlign);

    // The advance of each UTF-16 unit on the device, rounded as it adds up (the
    // second unit of a pair advances by nothing).
    const QFontMetricsF metrics(font, paintDevice());
    std::vector<int32_t> advances;
    advances.reserve(static_cast<size_t>(text.size()));
    double end = 0;
    int32_t placed = 0;
    // Rounding the running end keeps errors from adding up: three advances of 6.4 end at 6, 13 and
    // 19 and are recorded as 6, 7, 6, where rounding each alone would total 18. There is one entry
    // for each code unit; an unpaired surrogate is measured by itself.
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
        end += metrics.horizontalAdvance(text.mid(i, 2));
        const int32_t next = ToDevice(end * scale);
        advances.push_back(Clamped(int64_t{next} - placed));
        advances.push_back(0);
        placed = next;
        ++i;
        continue;
      }
      end += metrics.horizontalAdvance(text.at(i));
      const int32_t next = ToDevice(end * scale);
      advances.push_back(Clamped(int64_t{next} - placed));
      placed = next;
    }
    const QRectF box(p.x(), p.y() - item.ascent(), std::max<qreal>(item.width(), end), item.ascent() + item.descent());
    const QRectF device = transform_.map(QPolygonF(box)).boundingRect();
    // p lies on the baseline while the text is placed by its top left corner, so the ascent is
    // taken off. This happens before mapping, so the offset turns along with the text.
    file_.ExtTextOut(Map(QPointF(p.x(), p.y() - item.ascent())), text, advances,
                     TEmfRect{ToDevice(device.left()), ToDevice(device.top()), ToDevice(device.right()),
                              ToDevice(device.bottom())});
  }

  void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                 Qt::ImageConversionFlags) override {
    // The source grows outward to whole pixels and is then cut to the image: 0.5 to 2.5 takes
    // pixels 0 to 2.
    const QRect part = source.toAlignedRect().intersected(image.rect());
    if (part.isEmpty()) return;
    // The function is asked about the source pixels to be stored, not the size they are drawn at.
    // The checks up to here precede SyncClip, so a refused picture records nothing and a changed
    // clip waits for the next drawing.
    if (pictureAllowed_ && !pictureAllowed_(part.width(), part.height())) return;
    // Larger pixels than one record can hold are left out before they are copied.
    if (int64_t{part.width()} * part.height() * 4 > std::numeric_limits<int>::max() - 1024) return;
    SyncClip();
    QImage pixels = part == image.rect() ? image : image.copy(part);
    // This format has the 0xAARRGGBB layout, not premultiplied, that StretchDIBits takes. A failed
    // copy or conversion gives a null image, which is skipped below.
    pixels = std::move(pixels).convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull()) return;
    const QRectF device = transform_.mapRect(target).normalized();
    // No pixel is added on the right and bottom as in FigureBox, since a picture has no outline:
    // ten pixels from 5 run to 15.
    const TEmfRect dest{ToDevice(device.left()), ToDevice(device.top()), ToDevice(device.right()),
                        ToDevice(device.bottom())};
    file_.StretchDIBits(dest, pixels.width(), pixels.height(), reinterpret_cast<const uint32_t*>(pixels.constBits()));
  }

  void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override {
    // Going through drawImage puts pixmaps under the same size checks.
    drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
  }

private:
  // Ends the drawing: the saved state back, stock objects in, ours deleted.
  void Finish() {
    // The saved state must come back first, because it selects its own objects again. Stock
    // objects then replace them, as an object should not be deleted while selected, and only after
    // that are the remaining ones deleted.
    if (clipSaved_) RestoreDC();
    if (dc_.Pen != 0) file_.SelectObject(kStockBlackPen);
    if (dc_.Brush != 0) file_.SelectObject(kStockWhiteBrush);
    if (dc_.Font != 0) file_.SelectObject(kStockDeviceFont);
    dc_ = TDcState{};
    for (const uint32_t handle : live_) file_.DeleteObject(handle);
    live_.clear();
  }

  TEmfPoint Map(const QPointF& p) const {
    const QPointF d = transform_.map(p);
    return TEmfPoint{ToDevice(d.x()), ToDevice(d.y())};
  }

  // Style and alpha both count, so a fully transparent pen is treated like no pen at all.
  bool PenVisible() const { return pen_.style() != Qt::NoPen && pen_.color().alpha() != 0; }
  bool BrushVisible() const { return brush_.style() != Qt::NoBrush && brush_.color().alpha() != 0; }

  // The clip, pen, brush and background a figure is drawn with.
  void BeginFigure(bool filled) {
    // The clip must come first: changing it may restore the saved state, which would undo a pen or
    // brush selected just before and draw the figure with older ones.
    SyncClip();
    SelectPen();
    if (filled) {
      SelectBrush();
      // Background mode and colour decide what shows between hatch lines, so they are set for
      // hatched brushes only. Text shares the mode and sets it to transparent, hence the check at
      // each figure.
      if (BrushVisible() && dc_.BrushValue.Style == BS_HATCHED) {
        const bool opaque = bgMode_ == Qt::OpaqueMode;
        SetValue(dc_.BkMode, opaque ? EMF_OPAQUE : EMF_TRANSPARENT, &TMetafile::SetBkMode);
        if (opaque) SetValue(dc_.BkColor, ColorRef(background_.color()), &TMetafile::SetBkColor);
      }
    }
  }

  void SetFillMode(uint32_t mode) { SetValue(dc_.FillMode, mode, &TMetafile::SetPolyFillMode); }

  // The one place where text and fill settings are recorded; current is the field of dc_ that
  // mirrors the setting, so it has to change together with the file.
  void SetValue(int64_t& current, uint32_t value, void (TMetafile::*record)(uint32_t)) {
    if (current == int64_t{value}) return;
    (file_.*record)(value);
    current = value;
  }

  void SelectPen() {
    TEmfPen pen;
    if (!PenVisible()) {
      pen.Style = PS_NULL;
      // Fixed values make all invisible pens compare equal, whatever their colour or width.
      pen.Width = 0;
    } else {
      switch (pen_.style()) {
        case Qt::DashLine:
        case Qt::CustomDashLine: pen.Style = PS_DASH; break;
        case Qt::DotLine: pen.Style = PS_DOT; break;
        case Qt::DashDotLine: pen.Style = PS_DASHDOT; break;
        case Qt::DashDotDotLine: pen.Style = PS_DASHDOTDOT; break;
        default: pen.Style = PS_SOLID; break;
      }
      // A cosmetic pen keeps its width under scaling, while another pen of width 2 at scale 3
      // becomes 6. Width 0 is raised to one pixel below.
      const double width = pen_.isCosmetic() ? pen_.widthF() : pen_.widthF() * LinearScale(transform_);
      pen.Width = std::max(1, ToDevice(width));
      pen.Color = ColorRef(pen_.color());
    }
    if (dc_.PenKnown && dc_.PenValue == pen) return;
    // With pens alone, handle 1 is followed by 2, and the third pen gets 1 again: the new pen is
    // created before the old one is deleted and frees its index.
    Select(dc_.Pen, pen.Style == PS_NULL ? 0 : file_.CreatePen(pen), kStockNullPen);
    dc_.PenValue = pen;
    dc_.PenKnown = true;
  }

  void SelectBrush() {
    TEmfBrush brush;
    if (!BrushVisible()) {
      brush.Style = BS_NULL;
    } else {
      QColor color = brush_.color();
      // A gradient is recorded as a plain fill in the colour of its first stop.
      if (const QGradient* gradient = brush_.gradient(); gradient && !gradient->stops().isEmpty())
        color = gradient->stops().first().second;
      brush.Color = ColorRef(color);
      // Hatched is assumed, and the default case turns the style back to solid for every brush
      // that is not one of the six patterns.
      brush.Style = BS_HATCHED;
      switch (brush_.style()) {
        case Qt::HorPattern: brush.Hatch = HS_HORIZONTAL; break;
        case Qt::VerPattern: brush.Hatch = HS_VERTICAL; break;
        case Qt::CrossPattern: brush.Hatch = HS_CROSS; break;
        case Qt::BDiagPattern: brush.Hatch = HS_BDIAGONAL; break;
        case Qt::FDiagPattern: brush.Hatch = HS_FDIAGONAL; break;
        case Qt::DiagCrossPattern: brush.Hatch = HS_DIAGCROSS; break;
        default: brush.Style = BS_SOLID; break;
      }
    }
    if (dc_.BrushKnown && dc_.BrushValue == brush) return;
    Select(dc_.Brush, brush.Style == BS_NULL ? 0 : file_.CreateBrush(brush), kStockNullBrush);
    dc_.BrushValue = brush;
    dc_.BrushKnown = true;
  }

  void SelectFont(const TEmfFont& font) {
    if (dc_.FontKnown && dc_.FontValue == font) return;
    Select(dc_.Font, file_.CreateFont(font), 0);
    dc_.FontValue = font;
    dc_.FontKnown = true;
  }

  // Selects handle (0: the stock object) in place of what slot held, and deletes
  // the objects nothing holds any more.
  void Select(uint32_t& slot, uint32_t handle, uint32_t stock) {
    file_.SelectObject(handle != 0 ? handle : stock);
    // slot is a field of dc_, so it must hold the new handle before DeleteUnused runs; otherwise
    // the new object would look unused and the old one still held.
    slot = handle;
    if (handle != 0) live_.push_back(handle);
    DeleteUnused();
  }

  // An object stays while it is selected now or in the saved state (which
  // RESTOREDC selects again).
  void DeleteUnused() {
    // If pen 1 was selected when the clip was saved and pen 2 replaced it inside, pen 1 stays
    // alive because saved_ names it. After the restore pen 1 is current again and pen 2 goes.
    auto held = [this](uint32_t h) {
      const auto in = [h](const TDcState& s) { return s.Pen == h || s.Brush == h || s.Font == h; };
      return in(dc_) || (clipSaved_ && in(saved_));
    };
    for (auto it = live_.begin(); it != live_.end();) {
      if (held(*it)) {
        ++it;
      } else {
        file_.DeleteObject(*it);
        it = live_.erase(it);
      }
    }
  }

  void RestoreDC() {
    file_.RestoreDC();
    // The whole mirror goes back, text and fill settings included, because RESTOREDC resets those
    // too. Keeping the inner values would make SetValue skip records that are needed.
    dc_ = saved_;
    clipSaved_ = false;
    DeleteUnused();
  }

  // The clip is kept in a saved state of its own: restoring it takes the clip
  // away whatever it was.
  void SyncClip() {
    if (!clipDirty_) return;
    clipDirty_ = false;
    bool clipped = painter()->hasClipping();
    TEmfRect clip;
    if (clipped) {
      // Only the bounding rectangle of the clip is used, so a clip of another shape is recorded as
      // its box. The edges round outward to keep partly covered pixels: 1.2 to 5.5 becomes 1 to 6.
      const QRectF device = painter()->combinedTransform().mapRect(painter()->clipBoundingRect()).normalized();
      clip = TEmfRect{ToDevice(std::floor(device.left())), ToDevice(std::floor(device.top())),
                      ToDevice(std::ceil(device.right())), ToDevice(std::ceil(device.bottom()))};
    }
    // clip_ has a meaning only while clipSaved_ is set, so it is compared only when both the old
    // and the new state are clipped.
    if (clipped == clipSaved_ && (!clipped || clip == clip_)) return;
    // Intersecting can only shrink a clip, so the old one is removed before another is set. This
    // also keeps the saved states at most one deep.
    if (clipSaved_) RestoreDC();
    if (!clipped) return;
    file_.SaveDC();
    // Copied after the restore above, which changes dc_, so the copy matches what SAVEDC stores.
    saved_ = dc_;
    clipSaved_ = true;
    clip_ = clip;
    file_.IntersectClipRect(clip);
  }

  void DrawPathPolygons(const QPainterPath& path, const QPolygonF& single) {
    // Either single or path supplies the figures, already in device coordinates. Curves are
    // flattened after the transform, so their fineness suits the final size; the points below are
    // therefore only rounded, not mapped again.
    const QList<QPolygonF> figures =
        single.isEmpty() ? path.toSubpathPolygons(transform_) : QList<QPolygonF>{transform_.map(single)};
    std::vector<TEmfPoint> points;
    std::vector<uint32_t> counts;
    bool allClosed = true;
    for (const QPolygonF& figure : figures) {
      // A lone point has no line or area. Skipping it before counts grows keeps the sum of counts
      // equal to the number of points.
      if (figure.size() < 2) continue;
      counts.push_back(static_cast<uint32_t>(figure.size()));
      for (const QPointF& p : figure) points.push_back(TEmfPoint{ToDevice(p.x()), ToDevice(p.y())});
      allClosed = allClosed && (figure.isClosed() || !single.isEmpty());
    }
    if (counts.empty()) return;
    const bool fill = BrushVisible(), stroke = PenVisible();
    const uint32_t mode = !single.isEmpty() || path.fillRule() == Qt::OddEvenFill ? EMF_ALTERNATE : EMF_WINDING;
    auto polygons = [&] {
      SetFillMode(mode);
      if (counts.size() == 1)
        file_.Polygon(points);
      else
        file_.PolyPolygon(points, counts);
    };
    // One record can fill and outline together when closing the figures adds no unwanted line:
    // they are closed already, or no outline is drawn.
    if (fill && (allClosed || !stroke)) {
      BeginFigure(true);
      polygons();
      return;
    }
    if (fill) {
      // Open figures are filled as if closed but outlined open: the fill first,
      // without its outline.
      const QPen pen = pen_;
      pen_ = QPen(Qt::NoPen);
      BeginFigure(true);
      polygons();
      // The pen returns before the outline is drawn, since BeginFigure selects from this member.
      pen_ = pen;
    }
    if (!stroke) return;
    // A closed figure ends on a copy of its first point, so its outline still closes when recorded
    // as lines.
    BeginFigure(false);
    if (counts.size() == 1)
      file_.Polyline(points);
    else
      file_.PolyPolyline(points, counts);
  }

  TMetafile& file_;
  // A reference to the canvas's PictureSizeAllowed, looked up again for each picture.
  const std::function<bool(int64_t, int64_t)>& pictureAllowed_;
  QPen pen_;
  QBrush brush_;
  QFont font_;
  QBrush background_;
  Qt::BGMode bgMode_ = Qt::TransparentMode;
  QTransform transform_;
  bool clipDirty_ = false;
  bool clipSaved_ = false;
  TEmfRect clip_;
  TDcState dc_;
  TDcState saved_;
  // Handles created here and not yet deleted. Each is held by dc_ or saved_ once DeleteUnused has
  // run, so the list stays short however long the drawing is.
  std::vector<uint32_t> live_;
};

}  // namespace metafile_recording

// ---- The device --------------------------------------------------------------------------

class TMetafileCanvas::TDevice : public QPaintDevice {
public:
  // A width or height below one is raised to one, so the painter gets a device that is not empty.
  TDevice(TMetafile& file, int width, int height, const std::function<bool(int64_t, int64_t)>& pictureAllowed)
      : width_(std::max(1, width)), height_(std::max(1, height)), engine_(file, pictureAllowed) {}
  ~TDevice() override = default;

  QPaintEngine* paintEngine() const override { return &engine_; }

protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      // At 96 pixels per inch, 960 pixels are 254 millimetres, which agrees with the resolution
      // reported below.
      case PdmWidthMM: return static_cast<int>(std::lround(width_ * 25.4 / metafile_recording::kDotsPerInch));
      case PdmHeightMM: return static_cast<int>(std::lround(height_ * 25.4 / metafile_recording::kDotsPerInch));
      case PdmNumColors: return std::numeric_limits<int>::max();
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return metafile_recording::kDotsPerInch;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return QPaintDevice::metric(metric);
    }
  }

private:
  int width_;
  int height_;
  // Mutable because paintEngine is const but has to hand out an engine that can be changed.
  mutable metafile_recording::TMetafileEngine engine_;
};

// ---- The canvas --------------------------------------------------------------------------

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, int width, int height)
    : device_(std::make_unique<TDevice>(metafile, width, height, PictureSizeAllowed)),
      painter_(std::make_unique<QPainter>(device_.get())),
      canvas_(std::make_unique<TCanvas>(*this)) {}

// Closing writes the final records, so the metafile must still be alive here; painter and device
// are destroyed only afterwards.
TMetafileCanvas::~TMetafileCanvas() { Close(); }

// Null once the drawing is closed, so callers have to check the result.
QPainter* TMetafileCanvas::DevicePainter() { return painter_ && painter_->isActive() ? painter_.get() : nullptr; }

void TMetafileCanvas::Close() {
  // Ending the painter runs the engine's Finish. A second call finds the painter inactive and does
  // nothing, which lets the destructor follow an explicit Close.
  if (painter_ && painter_->isActive()) painter_->end();
}
