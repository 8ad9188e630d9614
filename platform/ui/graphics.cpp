/*
 * Implements the change-reporting setters of fonts, pens and brushes, and the resolving of system
 * colours. A setter given the value already held does nothing; otherwise it stores the value first
 * and then calls Changed, so a handler that reads the object sees the new state. Font sizes are
 * stored in points, and the pixel height and the QFont are worked out from them on request.
 */
#include "platform/ui/graphics.h"

#include <QGuiApplication>

#include <cmath>

TColor ColorToRGB(TColor color) {
  // A top byte of 0xFF marks a system colour. For other colours the top byte is dropped:
  // 0x02123456 gives 0x00123456.
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u) return QColorToColor(ColorToQColor(color));
  return static_cast<TColor>(static_cast<uint32_t>(color) & 0x00FFFFFFu);
}

// ---- TFont ----------------------------------------------------------------------

namespace {
constexpr int kPixelsPerInch = 96;
}

TFont::TFont() {
  const QFont standard = QGuiApplication::font();
  name_ = standard.family();
  // A QFont set in pixels reports -1 here; size_ then keeps its initial 8.
  if (standard.pointSize() > 0) size_ = standard.pointSize();
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetName(const QString& value) {
  if (value == name_) return;
  name_ = value;
  Changed();
}

void TFont::SetSize(int value) {
  if (value == size_) return;
  size_ = value;
  Changed();
}

// Height = -Size * 96 / 72, rounded to the nearest pixel.
int TFont::Height() const {
  // Size 8 gives 10.67, so the height is -11.
  return -static_cast<int>(std::lround(static_cast<double>(size_) * kPixelsPerInch / 72.0));
}

void TFont::SetHeight(int value) {
  // A height of -11 gives 8.25 and so size 8. Whole points cannot hold every height: -10 gives
  // 7.5, is stored as 8 and reads back as -11.
  SetSize(static_cast<int>(std::lround(static_cast<double>(-value) * 72.0 / kPixelsPerInch)));
}

void TFont::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TFont::SetCharset(TFontCharset value) {
  if (value == charset_) return;
  charset_ = value;
  Changed();
}

void TFont::Assign(const TFont& source) {
  if (&source == this) return;
  name_ = source.name_;
  size_ = source.size_;
  color_ = source.color_;
  style_ = source.style_;
  charset_ = source.charset_;
  quality_ = source.quality_;
  averageWidth_ = source.averageWidth_;
  escapement_ = source.escapement_;
  // Fires even when both fonts were alike; the target keeps its own OnChange.
  Changed();
}

// Width and escapement count here although ToQFont leaves them out, so two fonts can give equal
// QFonts and still not draw alike.
bool TFont::DrawsLike(const TFont& other) const {
  return name_ == other.name_ && size_ == other.size_ && style_ == other.style_ && quality_ == other.quality_ &&
         averageWidth_ == other.averageWidth_ && escapement_ == other.escapement_;
}

void TFont::SetQuality(TFontQuality value) {
  if (quality_ == value) return;
  quality_ = value;
  Changed();
}

void TFont::SetAverageWidth(int value) {
  if (averageWidth_ == value) return;
  averageWidth_ = value;
  Changed();
}

void TFont::SetEscapement(int value) {
  if (escapement_ == value) return;
  escapement_ = value;
  Changed();
}

// With size_ 0 neither size setter runs, and the QFont keeps its default size.
QFont TFont::ToQFont() const {
  QFont font(name_);
  // A negative size is a height in pixels.
  if (size_ > 0)
    font.setPointSize(size_);
  else if (size_ < 0)
    font.setPixelSize(-size_);
  font.setBold(style_.Contains(fsBold));
  font.setItalic(style_.Contains(fsItalic));
  font.setUnderline(style_.Contains(fsUnderline));
  font.setStrikeOut(style_.Contains(fsStrikeOut));
  if (quality_ == fqNonAntialiased) font.setStyleStrategy(QFont::NoAntialias);
  // Relies on the order of TFontQuality: the ClearType kinds come after fqAntialiased. Default,
  // draft and proof match neither test and keep Qt's own strategy.
  if (quality_ >= fqAntialiased) font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// ---- TPen, TBrush ---------------------------------------------------------------

void TPen::Changed() {
  if (OnChange) OnChange(this);
}

void TPen::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TPen::SetWidth(int value) {
  if (value == width_) return;
  width_ = value;
  Changed();
}

void TPen::SetStyle(TPenStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TPen::SetDashPattern(const std::vector<int>& value) {
  if (value == dashPattern_) return;
  dashPattern_ = value;
  Changed();
}

void TBrush::Changed() {
  if (OnChange) OnChange(this);
}

void TBrush::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}
