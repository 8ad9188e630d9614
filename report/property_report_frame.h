#pragma once
// "Property for all objects": pen, brush, font, transparency and visibility
// applied to every shape of the report at once, with "Restore property" to
// give every shape back the record it had when the panel was made. The
// report editor shows it while the tree's root is selected.
//
// User-interface thread only.

#include "platform/ui/scroll_box.h"
#include "report/shape_mod.h"

#include <vector>

class TButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
class TReportForm;

class TPropertyReportFrame : public TCustomFrame {
public:
  TPropertyReportFrame(TComponent* AOwner, TReportForm& editor);

  // Takes every shape's record as the copy to restore and hides "Restore property".
  void init();

  void PenColorChange();
  void PenStyleChange();
  void PenWidthChange();
  void BrushColorChange();
  void BrushStyleChange();
  void TransparentClick();
  void VisibleClick();
  void FontClick();
  void RestoreClick();

  // False while the panel fills itself: no handler acts then.
  bool isRedraw = false;
  std::vector<TShapeRec> tempShapeModRec;

  TLabel* TitleLabel = nullptr;
  TGroupBox* PenGroup = nullptr;
  TComboBox* PenColorBox = nullptr;
  TComboBox* PenStyleBox = nullptr;
  TComboBox* PenWidthBox = nullptr;
  TGroupBox* BrushGroup = nullptr;
  TComboBox* BrushColorBox = nullptr;
  TComboBox* BrushStyleBox = nullptr;
  TGroupBox* TextGroup = nullptr;
  TCheckBox* TransparentCheck = nullptr;
  TButton* FontButton = nullptr;
  TComboBox* RatioBox = nullptr;
  TCheckBox* VisibleCheck = nullptr;
  TButton* RestoreButton = nullptr;

private:
  // After a starred edit: the picture repainted, the report changed, the
  // undo offered.
  void Changed();
  TReportForm& editor_;
};

// The all-shapes panel for the tree's root.
TPropertyReportFrame* ShowReportPropertyFrame(TReportForm& editor);
