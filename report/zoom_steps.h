#pragma once
// The zoom of the two windows that show a picture to place shapes on: the
// report editor and the background's measuring dialog. The zoom K is screen
// pixels per picture pixel (1 = 100 %); Zoom In doubles it, Zoom Out halves it
// with no lower limit, fitting to the screen leaves a margin of 8 pixels. The
// two windows move their scroll bars by different amounts on a step, each by
// its own entry of the step table below.
//
// Arithmetic only; any thread.

#include <QString>

// One zoom step: the zoom is doubled (In) or halved, and a scroll position
// becomes max(0, position x 2 or div 2 + VisibleSign x (visible div
// VisibleDivisor)), visible being the window's visible size along that bar.
struct TZoomStep {
  bool In = false;
  int VisibleSign = -1;
  int VisibleDivisor = 2;
};

// The report editor keeps the centre of its view in view.
inline constexpr TZoomStep ReportZoomOut{false, -1, 2};
inline constexpr TZoomStep ReportZoomIn{true, -1, 2};
// The measuring dialog moves by a quarter of its panel out, and on by half of
// it in.
inline constexpr TZoomStep MeasureZoomOut{false, -1, 4};
inline constexpr TZoomStep MeasureZoomIn{true, +1, 2};

long double ZoomAfterStep(long double k, const TZoomStep& step);
int ScrollAfterStep(int position, int visible, const TZoomStep& step);

// The picture control's size at zoom k: round(side x k), at least a pixel
// however far it is zoomed out, so that there is always a picture to press on.
struct TZoomedSize {
  int Width = 1, Height = 1;
};
TZoomedSize ZoomedPictureSize(int pictureWidth, int pictureHeight, long double k);

// Fit to the screen: min((visible width - 8) / picture width, (visible height
// - 8) / picture height), a side of 0 counted as 1. An area smaller than its
// margin would give a zoom of 0 or below, which every later division by the
// zoom cannot take: the picture then shrinks to a pixel (1 / its longer side).
long double FitZoom(int visibleWidth, int visibleHeight, int pictureWidth, int pictureHeight);

// The zoom label: the window's own prefix ("Zoom: "), round(k x 100) and "%".
QString ZoomCaption(const QString& prefix, long double k);
// The picture coordinate under a screen pixel of the picture control: round(pixel / k).
int PictureCoordinate(int pixel, long double k);
