#pragma once
// The "Background Properties" dialog as the project panel reaches it: the
// background picture and the project's calibration values go in, the dialog
// runs modally, and on OK its values and the picture as it was last shown
// (rotated when the angle changed) come back. The dialog takes its place in
// the program's context (project/planning_context.h) when it is made and
// leaves it when it goes; while the place is empty the measuring button does
// nothing.
//
// User-interface thread only.

#include <QString>

#include <cstdint>
#include <memory>

class TBitmap;

// The calibration of the plan's background picture, as the project keeps it.
struct TBackgroundValues {
  int32_t XReper = 0, YReper = 0;  // the reference point, picture pixels
  long double MashtabBMPplane = 0;  // metres per picture pixel
  int32_t MeasurePoint1_X = 0, MeasurePoint1_Y = 0, MeasurePoint2_X = 0, MeasurePoint2_Y = 0;
  long double AngleBackBMP = 0;  // degrees
};

struct TBackgroundRequest {
  const TBitmap* Picture = nullptr;  // not owned; valid for the call
  QString SourceFileName;
  TBackgroundValues Values;
};

struct TBackgroundAnswer {
  TBackgroundValues Values;
  // The picture the project takes; nullptr keeps the project's picture.
  std::unique_ptr<TBitmap> Picture;
};

class IBackgroundPropertiesDialog {
public:
  virtual ~IBackgroundPropertiesDialog() = default;
  // Shows the dialog modally; nullptr when it was cancelled.
  virtual std::unique_ptr<TBackgroundAnswer> Execute(const TBackgroundRequest& request) = 0;
};
