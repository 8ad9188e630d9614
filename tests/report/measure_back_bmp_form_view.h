#pragma once
// The "Background Properties" dialog as a test program looks into it: the
// controls a user presses and reads, the markers and the values they measure.
// The program reaches the dialog through IBackgroundPropertiesDialog and its
// methods only. A view is valid while its dialog lives.

#include "report/measure_back_bmp_form.h"

class TMeasureBackBMPFormView {
public:
  explicit TMeasureBackBMPFormView(TMeasureBackBMPForm& form) : form_(form) {}

  TSpeedButton* MagMinusButtonn() const { return form_.MagMinusButtonn; }
  TSpeedButton* MagPlusButton() const { return form_.MagPlusButton; }
  TSpeedButton* MagXYButton() const { return form_.MagXYButton; }
  TSpeedButton* Scale11btn() const { return form_.Scale11btn; }
  TSpeedButton* ResetPointMeasurButton() const { return form_.ResetPointMeasurButton; }
  TDigitEdit* DistanceDigitEdit() const { return form_.DistanceDigitEdit; }
  TDigitEdit* AngleDigitEdit() const { return form_.AngleDigitEdit; }
  TLabel* XLabel() const { return form_.XLabel; }
  TLabel* YLabel() const { return form_.YLabel; }
  TLabel* ZoomLabel() const { return form_.ZoomLabel; }
  TScrollBox* BMPScrollBox() const { return form_.BMPScrollBox; }
  TImage* ImageBMP() const { return form_.ImageBMP; }
  TButton* OkButton() const { return form_.OkButton; }

  TShapeMod* StartShape() const { return form_.StartShape; }
  TShapeMod* StopShape() const { return form_.StopShape; }
  TShapeMod* ReperShape() const { return form_.ReperShape; }
  TPoint newStartXY() const { return form_.newStartXY; }
  TPoint newStopXY() const { return form_.newStopXY; }
  TPoint Coord00() const { return form_.Coord00; }
  long double MashtabBMP() const { return form_.MashtabBMP; }
  void SetMashtabBMP(long double value) const { form_.MashtabBMP = value; }
  int Picture_Width() const { return form_.Picture_Width; }
  int Picture_Height() const { return form_.Picture_Height; }

private:
  TMeasureBackBMPForm& form_;
};
