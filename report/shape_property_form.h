#pragma once
// "Property graphic objects": the pen, fill and text properties the report
// editor gives new shapes. Made once at start-up (or by the editor when it
// first needs it); it takes its place in the program's context as the shape
// property dialog (IShapePropertyDialog) while it exists. The editor fills it
// from its current record, shows it modally and, after "Ok", takes its values
// over (TakeShapeProperties).
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"
#include "report/report_window_state.h"
#include "report/shape_mod.h"

#include <memory>
#include <utility>
#include <vector>

class TButton;
class TCheckBox;
class TComboBox;
class TDigitEdit;
class TEdit;
class TFont;
class TGroupBox;
class TLabel;
class TPlanningContext;

// The dialog as the report editor reaches it through the context.
class IShapePropertyDialog {
public:
  virtual ~IShapePropertyDialog() = default;
  // The background colour the list offers for opaque texts; otherwise when
  // the list has none selected.
  virtual TColor TextBackColor(TColor otherwise) const = 0;
  // Fills the dialog from the defaults' current record and shows it; after
  // "Ok" the defaults take its values over (TakeShapeProperties), the record
  // numbered as the next of shapeCount shapes.
  virtual void Execute(TNewShapeDefaults& defaults, int shapeCount) = 0;
};

class TShapePropertyForm : public TForm, public ILanguageForm, public IShapePropertyDialog {
public:
  // The dialog takes its place in context, and leaves it when it goes.
  TShapePropertyForm(TComponent* AOwner, TPlanningContext& context);
  ~TShapePropertyForm() override;
  QString WindowClassName() const override { return QStringLiteral("TShapePropertyForm"); }
  // The caption, group, label and button texts of the current language.
  void ReloadTexts() override;

  // Before showing: the dialog's font and lists take the record's values
  // (the font's size is round(FontHeight x 3 / 4) points).
  void PrepareFor(const TShapeRec& rec);
  // SRec takes the values of every list's current item.
  void FormShow(TObject* Sender);
  void OpaqueClick();
  void FontButtonClick();
  TColor TextBackColor(TColor otherwise) const override;
  void Execute(TNewShapeDefaults& defaults, int shapeCount) override;

  // The working record the current-value marks compare with.
  TShapeRec SRec;
  TColor TextBrushColor = 0xFFFFFF;
  // The text's font as the font dialog leaves it.
  std::unique_ptr<TFont> DialogFont;

  TGroupBox* PenGroup = nullptr;
  TComboBox* PenColorBox = nullptr;
  TComboBox* PenStyleBox = nullptr;
  TComboBox* PenWidthBox = nullptr;
  TGroupBox* FillGroup = nullptr;
  TComboBox* BrushColorBox = nullptr;
  TComboBox* BrushStyleBox = nullptr;
  TGroupBox* TextGroup = nullptr;
  TEdit* StringEdit = nullptr;
  TComboBox* AngleBox = nullptr;
  TComboBox* TextColorBox = nullptr;
  TButton* FontButton = nullptr;
  TGroupBox* BackgroundGroup = nullptr;
  TCheckBox* OpaqueCheck = nullptr;
  TLabel* BackColorLabel = nullptr;
  TComboBox* BackColorBox = nullptr;
  TLabel* RatioLabel = nullptr;
  TComboBox* RatioBox = nullptr;
  TGroupBox* SizeGroup = nullptr;
  TDigitEdit* WidthEdit = nullptr;
  TDigitEdit* HeightEdit = nullptr;
  TComboBox* AlignmentBox = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

private:
  // The control shows the text; ReloadTexts sets it again.
  template <class T>
  T* Texted(T* control, const TResourceString& text) {
    texts_.emplace_back(control, &text);
    return control;
  }
  std::vector<std::pair<TControl*, const TResourceString*>> texts_;
  TPlanningContext& context_;
};

// The text of the "Angle" list as the escapement: a decimal number wrapped
// into 0..359; a text that is no number gives 0.
int32_t DialogAngle(const QString& text);
// The text width for a height from the "High / Width" ratio text.
int32_t FontWidthForRatio(int32_t fontHeight, const QString& ratio);

// The editor's new-shape defaults take the dialog's values over after "Ok":
// the new-shape size and alignment and the record, numbered as the next of
// the report's shapeCount shapes.
void TakeShapeProperties(const TShapePropertyForm& dialog, TNewShapeDefaults& defaults, int shapeCount);
// "Property Pen,Brush,Font": fills the dialog in context (made first when there
// is none) from defaults, shows it and, on "Ok", takes it over into defaults.
void RunShapePropertyDialog(TPlanningContext& context, TNewShapeDefaults& defaults, int shapeCount);

// The start-up maker of the dialog, for context (registered by
// RegisterShapePropertyForm).
TShapePropertyForm* MakeShapePropertyForm(TPlanningContext& context);
void RegisterShapePropertyForm(TPlanningContext& context);
