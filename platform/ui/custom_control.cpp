#include "platform/ui/custom_control.h"

#include "platform/ui/application.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace custom_control_unit {

// One pass per row from the frame into an RGB32 scan line (0xFFRRGGBB): a
// whole frame goes through here on every presented picture, so the common
// little-endian case handles four pixels at a time.
void CopyOpaqueRGBARow(const uint8_t* source, uint32_t* target, int columns) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i green = _mm_set1_epi32(0x0000FF00);
    const __m128i low = _mm_set1_epi32(0x000000FF);
    for (; x + 4 <= columns; x += 4) {
      // Each 32-bit lane holds R | G << 8 | B << 16 | A << 24.
      const __m128i rgba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + static_cast<size_t>(x) * 4));
      const __m128i red = _mm_slli_epi32(_mm_and_si128(rgba, low), 16);
      const __m128i blue = _mm_and_si128(_mm_srli_epi32(rgba, 16), low);
      const __m128i rgb = _mm_or_si128(_mm_or_si128(red, blue), _mm_and_si128(rgba, green));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(rgb, opaque));
    }
#endif
  }
  for (const uint8_t* pixel = source + static_cast<size_t>(x) * 4; x < columns; ++x, pixel += 4)
    target[x] = 0xFF000000u | (uint32_t(pixel[0]) << 16) | (uint32_t(pixel[1]) << 8) | uint32_t(pixel[2]);
}

// Already the picture's order on a little-endian machine: a copy that makes
// every pixel opaque, as an RGB32 picture requires.
void CopyOpaqueBGRARow(const uint8_t* source, uint32_t* target, int columns) {
  if constexpr (std::endian::native == std::endian::little) {
    for (int x = 0; x < columns; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, source + static_cast<size_t>(x) * 4, 4);
      target[x] = pixel | 0xFF000000u;
    }
  } else {
    for (const uint8_t* pixel = source; columns > 0; --columns, pixel += 4, ++target)
      *target = 0xFF000000u | (uint32_t(pixel[2]) << 16) | (uint32_t(pixel[1]) << 8) | uint32_t(pixel[0]);
  }
}

}  // namespace custom_control_unit

// The picture behind a custom-drawn control, and the filter that shows it. The
// filter is installed after the control's event bridge, so it sees the widget's
// events first: it takes the paint events (the bridge never runs Paint for these
// controls) and notes the position of every mouse event before the bridge hands
// it on.
class TControlPicture final : public QObject, public TCanvasSurface {
public:
  TControlPicture(TControl& control, std::function<void()> paint)
      : control_(control), paint_(std::move(paint)), canvas_(*this) {
    control_.Widget()->setAttribute(Qt::WA_OpaquePaintEvent);
    control_.Widget()->installEventFilter(this);
  }
  ~TControlPicture() override {
    canvas_.Flush();
    control_.Widget()->removeEventFilter(this);
  }

  TCanvas& Canvas() { return canvas_; }
  TPoint MousePos() const { return mousePos_; }
  bool Transparent() const { return transparent_; }
  // A transparent picture starts clear, so what lies under the control shows
  // wherever it draws nothing; the widget then leaves its parent's painting
  // beneath it.
  void SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    canvas_.Flush();
    control_.Widget()->setAttribute(Qt::WA_OpaquePaintEvent, !value);
    picture_ = QImage();
    Invalidate();
  }
  bool EraseBackground() const { return eraseBackground_; }
  void SetEraseBackground(bool value) { eraseBackground_ = value; }

  void PaintOn(const std::function<void(QPaintDevice*)>& paint) {
    canvas_.Flush();
    FitToWidget();
    if (picture_.isNull()) return;
    paint(&picture_);
    Changed();
  }

  void ShowPixels(const uint8_t* pixels, int width, int height, TPixelOrder order) {
    canvas_.Flush();
    FitToWidget();
    if (picture_.isNull() || !pixels || width <= 0 || height <= 0) return;
    const int columns = std::min(width, picture_.width());
    const int rows = std::min(height, picture_.height());
    for (int y = 0; y < rows; ++y) {
      const uint8_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
      auto* target = reinterpret_cast<uint32_t*>(picture_.scanLine(y));
      if (order == poBGRA)
        custom_control_unit::CopyOpaqueBGRARow(source, target, columns);
      else
        custom_control_unit::CopyOpaqueRGBARow(source, target, columns);
    }
    Changed();
  }

  uint8_t* PicturePixels(int width, int height) {
    // An RGB32 pixel is B, G, R, A in memory only on a little-endian machine.
    if constexpr (std::endian::native != std::endian::little) return nullptr;
    canvas_.Flush();
    FitToWidget();
    if (picture_.isNull() || picture_.width() != width || picture_.height() != height ||
        picture_.bytesPerLine() != qsizetype(width) * 4)
      return nullptr;
    return picture_.bits();
  }
  void ShowPicturePixels() { Changed(); }

  void Invalidate() {
    needsPaint_ = true;
    control_.Widget()->update();
  }
  void Repaint() {
    needsPaint_ = true;
    QWidget* widget = control_.Widget();
    if (widget->isVisible()) widget->repaint();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_.Widget()) return false;
    switch (event->type()) {
      case QEvent::Paint:
        Show();
        return true;
      case QEvent::Resize:
      case QEvent::Show:
        needsPaint_ = true;
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        mousePos_ = TPoint{pos.x(), pos.y()};
        return false;
      }
      default:
        return false;
    }
  }

private:
  QImage* BeginPaint() override {
    FitToWidget();
    return &picture_;
  }
  void EndPaint() override {}
  const QImage* PixelImage() override {
    FitToWidget();
    return &picture_;
  }
  void Changed() override {
    if (!painting_) control_.Widget()->update();
  }

  // The picture follows the client size; what was drawn stays where it fits.
  // A size beyond kMaxControlPicturePixels gets no picture at all.
  void FitToWidget() {
    const QSize size = control_.Widget()->size();
    if (picture_.size() == size) return;
    canvas_.Flush();
    if (int64_t{size.width()} * size.height() > kMaxControlPicturePixels) {
      picture_ = QImage();
      return;
    }
    QImage next(size, transparent_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    next.fill(Background());
    if (!picture_.isNull() && !next.isNull()) {
      QPainter painter(&next);
      painter.drawImage(0, 0, picture_);
    }
    picture_ = next;
  }

  QColor Background() const {
    if (transparent_) return Qt::transparent;
    const TColor color = control_.Color();
    if (color == clNone || color == clDefault) return ColorToQColor(clBtnFace);
    return ColorToQColor(color);
  }

  void Show() {
    if (needsPaint_) {
      needsPaint_ = false;
      canvas_.Flush();
      FitToWidget();
      // A control that answers WM_ERASEBKGND with 1 has painted (or keeps) its
      // background itself.
      if (eraseBackground_ && control_.Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&canvas_), 0) == 0)
        picture_.fill(Background());
      painting_ = true;
      // Nothing may be thrown through Qt's event dispatch.
      try {
        paint_();
      } catch (...) {
        if (Application) Application->HandleException(std::current_exception());
      }
      painting_ = false;
    }
    canvas_.Flush();
    FitToWidget();
    QPainter painter(control_.Widget());
    if (picture_.isNull())
      painter.fillRect(control_.Widget()->rect(), Background());
    else
      painter.drawImage(0, 0, picture_);
  }

  TControl& control_;
  std::function<void()> paint_;
  TCanvas canvas_;
  QImage picture_;
  bool needsPaint_ = true;
  bool painting_ = false;
  bool eraseBackground_ = true;
  bool transparent_ = false;
  TPoint mousePos_;
};

// ---- TCustomControl ---------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  picture_ = std::make_unique<TControlPicture>(*this, [this] { Paint(); });
  Widget()->setFocusPolicy(Qt::ClickFocus);
}

TCustomControl::~TCustomControl() {
  Destroying();
  picture_.reset();
}

TCanvas* TCustomControl::Canvas() { return &picture_->Canvas(); }
void TCustomControl::Invalidate() { picture_->Invalidate(); }
void TCustomControl::Repaint() { picture_->Repaint(); }
TPoint TCustomControl::MouseClientPos() const { return picture_->MousePos(); }

bool TCustomControl::EraseBackground() const { return picture_->EraseBackground(); }
void TCustomControl::SetEraseBackground(bool value) { picture_->SetEraseBackground(value); }

void TCustomControl::PaintOnPicture(const std::function<void(QPaintDevice* device)>& paint) {
  if (paint) picture_->PaintOn(paint);
}

void TCustomControl::ShowPixels(const uint8_t* pixels, int width, int height, TPixelOrder order) {
  picture_->ShowPixels(pixels, width, height, order);
}

uint8_t* TCustomControl::PicturePixels(int width, int height) { return picture_->PicturePixels(width, height); }
void TCustomControl::ShowPicturePixels() { picture_->ShowPicturePixels(); }

void TCustomControl::SetTabStop(bool value) {
  tabStop_ = value;
  Widget()->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

// ---- TGraphicControl ----------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  picture_ = std::make_unique<TControlPicture>(*this, [this] { Paint(); });
}

TGraphicControl::~TGraphicControl() {
  Destroying();
  picture_.reset();
}

TCanvas* TGraphicControl::Canvas() { return &picture_->Canvas(); }
void TGraphicControl::Invalidate() { picture_->Invalidate(); }
void TGraphicControl::Repaint() { picture_->Repaint(); }
TPoint TGraphicControl::MouseClientPos() const { return picture_->MousePos(); }
bool TGraphicControl::Transparent() const { return picture_->Transparent(); }
void TGraphicControl::SetTransparent(bool value) {
  picture_->SetTransparent(value);
  // The widget fills its Color only while the control is opaque.
  SetColor(Color());
}
