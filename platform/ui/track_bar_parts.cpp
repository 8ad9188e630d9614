#include "platform/ui/track_bar_parts.h"

#include "platform/ui/canvas.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>

#include <algorithm>

namespace track_bar_parts_unit {

QStyle* Style() { return QApplication::style(); }

QPalette PaletteFor(TTrackBarPartState state) {
  QPalette palette = QApplication::palette();
  palette.setCurrentColorGroup(state == tpsDisabled ? QPalette::Disabled : QPalette::Active);
  return palette;
}

// A horizontal slider from 0 to 0 over rect, showing only parts.
QStyleOptionSlider SliderOption(const QRect& rect, QStyle::SubControls parts, QSlider::TickPosition ticks,
                                TTrackBarPartState state) {
  QStyleOptionSlider option;
  option.rect = rect;
  option.palette = PaletteFor(state);
  option.orientation = Qt::Horizontal;
  option.minimum = 0;
  option.maximum = 0;
  option.sliderPosition = 0;
  option.sliderValue = 0;
  option.tickPosition = ticks;
  option.subControls = parts;
  option.state = QStyle::State_Horizontal;
  if (state != tpsDisabled) option.state |= QStyle::State_Enabled | QStyle::State_Active;
  if (state == tpsHot) {
    option.state |= QStyle::State_MouseOver;
    option.activeSubControls = QStyle::SC_SliderHandle;
  } else if (state == tpsPressed) {
    option.state |= QStyle::State_Sunken;
    option.activeSubControls = QStyle::SC_SliderHandle;
  }
  return option;
}

QSlider::TickPosition TicksOf(TTrackBarThumbShape shape) {
  // The ticks lie on the side the thumb points to.
  return shape == tbtPointingDown ? QSlider::TicksBelow : QSlider::TicksAbove;
}

// A slider laid out with room for its ticks, so that the style places the
// whole handle inside: a pointing thumb is cut out of it.
QRect ScratchRect() { return QRect(0, 0, 128, 64); }

QRect HandleRect(QSlider::TickPosition ticks) {
  QStyleOptionSlider option = SliderOption(ScratchRect(), QStyle::SC_SliderHandle, ticks, tpsNormal);
  const QRect handle = Style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, nullptr);
  return handle.intersected(option.rect);
}

// A clear picture of width x height with draw's drawing on it.
template <class Draw>
QImage PartPicture(int width, int height, Draw&& draw) {
  QImage part(width, height, QImage::Format_ARGB32_Premultiplied);
  part.fill(Qt::transparent);
  QPainter painter(&part);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, QRect(0, 0, width, height));
  return part;
}

// Styles draw a slider's handle alike in every state (Fusion does), and a
// button's hover hardly shows, while a user must tell the thumb under the
// mouse and the one being dragged: the thumb's own pixels are lit with the
// highlight colour when hot, more so when pressed, and faded when disabled.
void ShowState(QImage& thumb, TTrackBarPartState state) {
  if (state == tpsNormal) return;
  QPainter painter(&thumb);
  if (state == tpsDisabled) {
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(thumb.rect(), QColor(0, 0, 0, 110));
    return;
  }
  QColor light = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
  light.setAlpha(state == tpsHot ? 70 : 150);
  painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  painter.fillRect(thumb.rect(), light);
}

}  // namespace track_bar_parts_unit

TTrackBarThumbSize TrackBarThumbSize() {
  const QRect handle = track_bar_parts_unit::HandleRect(QSlider::TicksBelow);
  if (handle.isEmpty()) return {};
  return {handle.width(), handle.height()};
}

void DrawTrackBarTrack(TCanvas& canvas, const TRect& rect) {
  namespace tbp = track_bar_parts_unit;
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  const QImage track = tbp::PartPicture(rect.Width(), rect.Height(), [](QPainter& painter, const QRect& area) {
    QStyleOptionSlider option = tbp::SliderOption(area, QStyle::SC_SliderGroove, QSlider::NoTicks, tpsNormal);
    tbp::Style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, nullptr);
  });
  canvas.DrawImage(rect.Left, rect.Top, track);
}

void DrawTrackBarThumb(TCanvas& canvas, const TRect& rect, TTrackBarThumbShape shape, TTrackBarPartState state) {
  namespace tbp = track_bar_parts_unit;
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  QImage thumb;
  if (shape == tbtPlain) {
    // A button face stretches over any width: raised, or sunk while pressed.
    thumb = tbp::PartPicture(rect.Width(), rect.Height(), [state](QPainter& painter, const QRect& area) {
      QStyleOptionButton option;
      option.rect = area;
      option.palette = tbp::PaletteFor(state);
      option.state = state == tpsDisabled ? QStyle::State_None : QStyle::State_Enabled | QStyle::State_Active;
      if (state == tpsHot) option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
      else if (state == tpsPressed) option.state |= QStyle::State_Sunken;
      else option.state |= QStyle::State_Raised;
      tbp::Style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, nullptr);
    });
  } else {
    const QSlider::TickPosition ticks = tbp::TicksOf(shape);
    const QRect handle = tbp::HandleRect(ticks);
    if (handle.isEmpty()) return;
    const QRect scratch = tbp::ScratchRect();
    thumb = tbp::PartPicture(scratch.width(), scratch.height(), [&](QPainter& painter, const QRect& area) {
              QStyleOptionSlider option = tbp::SliderOption(area, QStyle::SC_SliderHandle, ticks, state);
              tbp::Style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, nullptr);
            }).copy(handle);
    // Clipped to rect.
    if (thumb.width() > rect.Width() || thumb.height() > rect.Height())
      thumb = thumb.copy(0, 0, std::min(thumb.width(), rect.Width()), std::min(thumb.height(), rect.Height()));
  }
  tbp::ShowState(thumb, state);
  canvas.DrawImage(rect.Left, rect.Top, thumb);
}
