/*
 * Pure arithmetic for stepping, fitting and labelling a picture's zoom, with lower bounds where a
 * size or scroll position could drop too far.
 */
#include "report/zoom_steps.h"

#include "platform/rtl/rounding.h"

#include <algorithm>

long double ZoomAfterStep(long double k, const TZoomStep& step) { return step.In ? k * 2 : k / 2; }

int ScrollAfterStep(int position, int visible, const TZoomStep& step) {
  // With MeasureZoomOut, position 300 and a visible 400 give 150 - 100 = 50; position 100 would
  // give -50 and is held at 0.
  const int scaled = step.In ? position * 2 : position / 2;
  return std::max(0, scaled + step.VisibleSign * (visible / step.VisibleDivisor));
}

TZoomedSize ZoomedPictureSize(int pictureWidth, int pictureHeight, long double k) {
  return TZoomedSize{std::max(1, RoundToInt32(pictureWidth * k)), std::max(1, RoundToInt32(pictureHeight * k))};
}

long double FitZoom(int visibleWidth, int visibleHeight, int pictureWidth, int pictureHeight) {
  const long double kw = static_cast<long double>(visibleWidth - 8) / std::max(1, pictureWidth);
  const long double kh = static_cast<long double>(visibleHeight - 8) / std::max(1, pictureHeight);
  const long double k = std::min(kw, kh);
  // The leading 1 keeps the divisor from being 0 for an empty picture.
  return k > 0 ? k : 1.0L / std::max({1, pictureWidth, pictureHeight});
}

QString ZoomCaption(const QString& prefix, long double k) {
  return prefix + QString::number(RoundToInt32(k * 100)) + QStringLiteral("%");
}

int PictureCoordinate(int pixel, long double k) { return RoundToInt32(pixel / k); }
