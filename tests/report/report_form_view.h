#pragma once
// The report editor as a test program or a benchmark looks into it: the
// controls a user presses and reads, the selection, the grips and the state
// beside the controls, which a case may set up. The program reaches the
// editor through its methods and interfaces only. A view is valid while its
// form lives.

#include "project/planning_context.h"
#include "report/report_form.h"

class TReportFormView {
public:
  explicit TReportFormView(TReportForm& form) : form_(form) {}

  TReportWindowState& State() const { return form_.state_; }
  TShapeMod* MoveShape() const { return form_.MoveShape; }
  TShapeModSizeAll* ShapeModSizeAll() const { return form_.ShapeModSizeAll.get(); }
  int32_t& Picture_Width() const { return form_.Picture_Width; }

  TToolButton* Button(TReportButton button) const { return form_.Buttons[button]; }
  TLabel* LabelX() const { return form_.LabelX; }
  TLabel* LabelY() const { return form_.LabelY; }
  TLabel* LabelZoom() const { return form_.LabelZoom; }
  TPanel* LeftPanel() const { return form_.LeftPanel; }
  TTreeView* TreeView() const { return form_.TreeView; }
  TScrollBox* PropertyArea() const { return form_.PropertyArea; }
  TScrollBox* ScrollBox() const { return form_.ScrollBox; }
  TImage* ImageBMP() const { return form_.ImageBMP; }
  TButton* CloseButton() const { return form_.CloseButton; }
  TPopupMenu* TreePopup() const { return form_.TreePopup; }
  TMenuItem* TreeDeleteItem() const { return form_.TreeDeleteItem; }
  TMenuItem* TreeCopyItem() const { return form_.TreeCopyItem; }
  TMenuItem* TreeVisibleItem() const { return form_.TreeVisibleItem; }

private:
  TReportForm& form_;
};

// The program's report editor as the tests look into it (the context holds it
// as the language switch reaches it); nullptr when there is none.
inline TReportForm* ReportEditorOf(const TPlanningContext& context) {
  return dynamic_cast<TReportForm*>(context.ReportEditor());
}
