#pragma once
// The shape panel of the report editor, shown while one shape is selected:
// its position, visibility, pen, fill, text and the node editing of polygons
// and polylines. Every edit acts only while isRedraw is set (not while the
// panel fills itself), repaints the picture and, unless said otherwise, marks
// the report changed.
//
// User-interface thread only.

#include "plan/plan_resources.h"
#include "platform/ui/cursors.h"
#include "platform/ui/scroll_box.h"

#include <array>

class TButton;
class TCheckBox;
class TComboBox;
class TDigitEdit;
class TEdit;
class TGroupBox;
class TLabel;
class TReportForm;
class TShapeMod;
class TSpeedButton;
class TTreeNode;

// The cursors of node editing: adding (plus) and deleting (minus) nodes, the
// program's "PLUSCURSOR" and "MINUSCURSOR" (the planning cursors' first two).
constexpr TCursor NodeAddCursor = kFirstPlanCursor;
constexpr TCursor NodeDeleteCursor = kFirstPlanCursor + 1;

class TPropertyShapeFrame : public TCustomFrame {
public:
  TPropertyShapeFrame(TComponent* AOwner, TReportForm& editor);

  // Fills the panel from shape index, whose tree node is node.
  void init(int index, TTreeNode* node);

  void PositionChange(TDigitEdit* edit);
  void VisibleClick();
  void PenColorChange();
  void PenStyleChange();
  void PenWidthChange();
  void FillColorChange();
  void FillStyleChange();
  void TextChange();
  void AngleChange();
  void TextColorChange();
  void BackColorChange();
  void OpaqueClick();
  void FontClick();
  void AlignChange();
  void NodeButtonClick(int mode);
  // The node buttons show mode (0 "Pick tool" .. 4 "Move Node").
  void ShowNodeMode(int mode);
  // The position edits show where the shape lies (ShapeExtent): a polygon's
  // or polyline's by its nodes, also while they are being added.
  void ShowPosition();
  // One of the inputs that take the editor's keys themselves has the focus:
  // the position fields, the angle, the text, the pen and the fill lists.
  bool InputFocused() const;

  int indxShape = -1;
  TTreeNode* TNshape = nullptr;
  bool isRedraw = false;

  TLabel* TitleLabel = nullptr;
  TGroupBox* PositionGroup = nullptr;
  TDigitEdit* LeftEdit = nullptr;
  TDigitEdit* RightEdit = nullptr;
  TDigitEdit* TopEdit = nullptr;
  TDigitEdit* BottomEdit = nullptr;
  TCheckBox* chVisible = nullptr;
  TGroupBox* PenGroup = nullptr;
  TComboBox* PenColorBox = nullptr;
  TComboBox* PenStyleBox = nullptr;
  TComboBox* PenWidthBox = nullptr;
  TGroupBox* FillGroup = nullptr;
  TLabel* FillColorLabel = nullptr;
  TComboBox* FillColorBox = nullptr;
  TComboBox* FillStyleBox = nullptr;
  TGroupBox* NodesGroup = nullptr;
  std::array<TSpeedButton*, 5> NodeButtons{};
  TLabel* AlignLabel = nullptr;
  TComboBox* AlignBox = nullptr;
  TGroupBox* TextGroup = nullptr;
  TEdit* TextEdit = nullptr;
  TDigitEdit* AngleEdit = nullptr;
  TComboBox* TextColorBox = nullptr;
  TButton* FontButton = nullptr;
  TGroupBox* BackgroundGroup = nullptr;
  TCheckBox* OpaqueCheck = nullptr;
  TLabel* BackColorLabel = nullptr;
  TComboBox* BackColorBox = nullptr;

private:
  TShapeMod* Shape() const;
  void AfterPosition();
  void Edited();
  void RefreshNodeText();
  void SizeToText();
  void SetPenColors(TColor color);
  void ApplyBrush();
  void ShowFillColor();
  TReportForm& editor_;
};

// The shape panel for shape index (nullptr when there is no such shape).
TPropertyShapeFrame* ShowShapePropertyFrame(TReportForm& editor, int index, TTreeNode* node);
