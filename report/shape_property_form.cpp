/*
 * Builds a modal dialog for the pen, fill and text properties of new shapes and copies its choices
 * into the report editor's defaults. RunShapePropertyDialog finds the dialog in the context, or
 * makes it there, and calls Execute, which loads the font from the current record, shows the form
 * and, only on mrOk, hands over to TakeShapeProperties. One form serves repeated calls, so its
 * controls keep their last state between showings. SRec and TextBrushColor are working copies that
 * the property lists read through getters; the result itself is taken from the controls.
 */
#include "report/shape_property_form.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "project/program_startup.h"
#include "report/property_lists.h"
#include "report/report_texts.h"

#include <cmath>

namespace {

TLabel* CaptionAt(TComponent* owner, TWinControl* parent, int left, int top) {
  return Place<TLabel>(owner, parent, left, top, 70, 16);
}

// The quarter turns come first, then 5 to 355 in steps of 5, so 90, 180 and 270 are in the list
// twice: 4 + 71 = 75 entries. DialogAngle reads the text and not the index, so both copies give
// the same angle.
QStringList AngleItems() {
  QStringList out{QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")};
  for (int a = 5; a <= 355; a += 5) out << QString::number(a);
  return out;
}

}  // namespace

// Rounds first and wraps afterwards, so that 359.6 becomes 360 and then 0 rather than an angle
// outside the range. Text that does not parse, infinity and NaN give 0.
int32_t DialogAngle(const QString& text) {
  long double value = 0;
  if (!TryStrToFloat(text.trimmed(), value) || !std::isfinite(value)) return 0;
  // The text drawing has a rule only for whole degrees of one turn.
  const long double wrapped = std::fmod(std::nearbyint(value), 360.0L);
  // fmod keeps the sign of its first operand: -90 stays -90 and needs the added turn to become
  // 270, while 450 is already 90.
  return static_cast<int32_t>(wrapped < 0 ? wrapped + 360 : wrapped);
}

// The ratio is height over width, so the height is divided by it: height 24 gives 12 for "2/1", 48
// for "1/2" and 32 for "3/4". The texts must match the items of RatioBox exactly; "1/1" and an
// unknown text keep r at 1, which makes the width equal to the height.
int32_t FontWidthForRatio(int32_t fontHeight, const QString& ratio) {
  long double r = 1;
  if (ratio == QStringLiteral("3/4")) r = 0.75L;
  else if (ratio == QStringLiteral("2/3")) r = 2.0L / 3;
  else if (ratio == QStringLiteral("1/2")) r = 0.5L;
  else if (ratio == QStringLiteral("4/3")) r = 4.0L / 3;
  else if (ratio == QStringLiteral("3/2")) r = 1.5L;
  else if (ratio == QStringLiteral("3/1")) r = 3;
  else if (ratio == QStringLiteral("2/1")) r = 2;
  return RoundToInt32(fontHeight / r);
}

TShapePropertyForm::TShapePropertyForm(TComponent* AOwner, TPlanningContext& context)
    : TForm(AOwner), context_(context) {
  SetName(QStringLiteral("ShapePropertyForm"));
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(420);
  SetClientHeight(420);
  DialogFont = std::make_unique<TFont>();
  ResetShapeRec(SRec, 0);

  PenGroup = Place<TGroupBox>(this, this, 8, 8, 200, 110);
  Texted(PenGroup, SReportPen);
  Texted(CaptionAt(this, PenGroup, 8, 24), SReportColor);
  PenColorBox = Place<TComboBox>(this, PenGroup, 80, 20, 110, 22);
  // The getter captures this and reads SRec when it is called, so the mark for the current value
  // can follow later changes.
  MakePropertyList(*PenColorBox, ColorListItems(), {plPenColor}, [this] { return int64_t{SRec.PenColor}; });
  Texted(CaptionAt(this, PenGroup, 8, 52), SReportStyle);
  PenStyleBox = Place<TComboBox>(this, PenGroup, 80, 48, 110, 22);
  MakePropertyList(*PenStyleBox, PenStyleItems(5), {plPenStyle}, [this] { return int64_t{SRec.PenStyle}; });
  Texted(CaptionAt(this, PenGroup, 8, 80), SReportWidth);
  PenWidthBox = Place<TComboBox>(this, PenGroup, 80, 76, 110, 22);
  MakePropertyList(*PenWidthBox, PenWidthItems(), {plPenWidth}, [this] { return int64_t{SRec.PenSize}; });

  FillGroup = Place<TGroupBox>(this, this, 212, 8, 200, 110);
  Texted(FillGroup, SReportFill);
  Texted(CaptionAt(this, FillGroup, 8, 24), SReportColor);
  BrushColorBox = Place<TComboBox>(this, FillGroup, 80, 20, 110, 22);
  MakePropertyList(*BrushColorBox, ColorListItems(), {plFillColor}, [this] { return int64_t{SRec.BrushColor}; });
  Texted(CaptionAt(this, FillGroup, 8, 52), SReportStyle);
  BrushStyleBox = Place<TComboBox>(this, FillGroup, 80, 48, 110, 22);
  MakePropertyList(*BrushStyleBox, FillStyleItems(), {plFillStyle}, [this] { return int64_t{SRec.BrushStyle}; });

  // These handlers keep SRec in step with the lists while the dialog is open. Passing the field's
  // own value as the fallback leaves it unchanged when no item is selected.
  PenColorBox->OnChange = [this](TObject*) { SRec.PenColor = static_cast<TColor>(SelectedListValue(*PenColorBox, SRec.PenColor)); };
  PenStyleBox->OnChange = [this](TObject*) { SRec.PenStyle = static_cast<uint8_t>(SelectedListValue(*PenStyleBox, SRec.PenStyle)); };
  PenWidthBox->OnChange = [this](TObject*) { SRec.PenSize = static_cast<int32_t>(SelectedListValue(*PenWidthBox, SRec.PenSize)); };
  BrushColorBox->OnChange = [this](TObject*) { SRec.BrushColor = static_cast<TColor>(SelectedListValue(*BrushColorBox, SRec.BrushColor)); };
  BrushStyleBox->OnChange = [this](TObject*) { SRec.BrushStyle = static_cast<uint8_t>(SelectedListValue(*BrushStyleBox, SRec.BrushStyle)); };

  TextGroup = Place<TGroupBox>(this, this, 8, 124, 404, 200);
  Texted(TextGroup, SReportText);
  Texted(CaptionAt(this, TextGroup, 8, 24), SShapePropertyString);
  StringEdit = Place<TEdit>(this, TextGroup, 80, 20, 310, 22);
  StringEdit->SetText(QStringLiteral("Text"));
  Texted(CaptionAt(this, TextGroup, 8, 52), SReportAngle);
  AngleBox = Place<TComboBox>(this, TextGroup, 80, 48, 110, 22);
  AngleBox->SetItems(AngleItems());
  AngleBox->SetText(QStringLiteral("0"));
  Texted(CaptionAt(this, TextGroup, 8, 80), SReportColor);
  TextColorBox = Place<TComboBox>(this, TextGroup, 80, 76, 110, 22);
  MakePropertyList(*TextColorBox, ColorListItems(), {plPenColor}, [this] { return int64_t{SRec.FontColor}; });
  FontButton = Place<TButton>(this, TextGroup, 200, 76, 90, 24);
  Texted(FontButton, SReportFont);
  FontButton->OnClick = [this](TObject*) { FontButtonClick(); };
  BackgroundGroup = Place<TGroupBox>(this, TextGroup, 8, 108, 250, 84);
  Texted(BackgroundGroup, SReportBackground);
  OpaqueCheck = Place<TCheckBox>(this, BackgroundGroup, 8, 22, 100, 20);
  Texted(OpaqueCheck, SReportOpaque);
  OpaqueCheck->OnClick = [this](TObject*) { OpaqueClick(); };
  BackColorLabel = Texted(CaptionAt(this, BackgroundGroup, 8, 52), SReportColor);
  BackColorBox = Place<TComboBox>(this, BackgroundGroup, 80, 48, 110, 22);
  MakePropertyList(*BackColorBox, ColorListItems(), {plFillColor}, [this] { return int64_t{TextBrushColor}; });
  RatioLabel = Texted(CaptionAt(this, TextGroup, 270, 120), SShapePropertyRatio);
  RatioBox = Place<TComboBox>(this, TextGroup, 270, 140, 80, 22);
  RatioBox->SetStyle(csDropDownList);
  RatioBox->SetItems({QStringLiteral("1/1"), QStringLiteral("2/1"), QStringLiteral("3/1"), QStringLiteral("3/2"),
                      QStringLiteral("4/3"), QStringLiteral("1/2"), QStringLiteral("2/3"), QStringLiteral("3/4")});
  // Item 1 is "2/1", a text width of half the height. The box is hidden just below, but
  // TakeShapeProperties still reads its text, so this index is the setting in effect until
  // something changes it.
  RatioBox->SetItemIndex(1);
  RatioLabel->SetVisible(false);
  RatioBox->SetVisible(false);

  SizeGroup = Place<TGroupBox>(this, this, 8, 330, 404, 50);
  Texted(SizeGroup, SShapePropertySize);
  auto sizeEdit = [this](int left) {
    auto* edit = Place<TDigitEdit>(this, SizeGroup, left, 20, 60, 22);
    edit->SetMinVal(1);
    edit->SetMaxVal(10000);
    edit->SetStep(1);
    edit->SetValueReal(10);
    return edit;
  };
  Texted(CaptionAt(this, SizeGroup, 8, 24), SReportWidth);
  WidthEdit = sizeEdit(60);
  Texted(CaptionAt(this, SizeGroup, 130, 24), SReportHeight);
  HeightEdit = sizeEdit(180);
  Texted(CaptionAt(this, SizeGroup, 250, 24), SShapePropertyAlignment);
  AlignmentBox = Place<TComboBox>(this, SizeGroup, 350, 20, 48, 22);
  AlignmentBox->SetStyle(csDropDownList);
  QStringList steps;
  for (int i = 1; i <= 20; ++i) steps << QString::number(i);
  AlignmentBox->SetItems(steps);
  AlignmentBox->SetItemIndex(0);
  // Hiding the group does not take it out of use: TakeShapeProperties reads both sizes and the
  // alignment whether or not it is visible.
  SizeGroup->SetVisible(false);

  OkButton = Place<TButton>(this, this, 220, 388, 90, 26);
  Texted(OkButton, SReportOk);
  OkButton->SetModalResult(mrOk);
  CancelButton = Place<TButton>(this, this, 320, 388, 90, 26);
  Texted(CancelButton, SReportCancel);
  CancelButton->SetModalResult(mrCancel);

  ShowListValue(*PenColorBox, 0x000000);
  ShowListValue(*PenStyleBox, 0);
  ShowListValue(*PenWidthBox, 1);
  ShowListValue(*BrushColorBox, 0xFFFFFF);
  ShowListValue(*BrushStyleBox, 0);
  ShowListValue(*TextColorBox, 0x000000);
  ShowListValue(*BackColorBox, 0xFFFFFF);
  // No click has happened yet, so the background colour row is matched to the check box by a
  // direct call.
  OpaqueClick();
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  // Texted only records each control with its text; this call sets the captions and therefore has
  // to follow the last Texted.
  ReloadTexts();
  // Registered last, so that the context gets a dialog whose controls exist.
  context_.SetShapePropertyDialog(this);
}

void TShapePropertyForm::ReloadTexts() {
  TForm::SetCaption(LoadResString(SShapePropertyCaption));
  for (const auto& [control, text] : texts_) control->SetCaption(LoadResString(*text));
}

TShapePropertyForm::~TShapePropertyForm() {
  // Another dialog may have taken the place since; only this form's own entry is cleared.
  if (context_.ShapePropertyDialog() == this) context_.SetShapePropertyDialog(nullptr);
}

// Loads DialogFont alone. The size follows 96 pixels per inch, where 16 pixels are 16 x 3 / 4 = 12
// points. The style set starts empty, so flags from an earlier showing do not linger, and a record
// without a face name keeps the font's present one.
void TShapePropertyForm::PrepareFor(const TShapeRec& rec) {
  DialogFont->SetColor(rec.FontColor);
  DialogFont->SetSize(RoundToInt32(rec.FontHeight * 3.0L / 4));
  TFontStyles style;
  if (rec.FontBold) style.Include(fsBold);
  if (rec.FontItalic) style.Include(fsItalic);
  if (rec.FontUnderline) style.Include(fsUnderline);
  if (rec.FontStrikeOut) style.Include(fsStrikeOut);
  DialogFont->SetStyle(style);
  if (!rec.FontFaceName.isEmpty()) DialogFont->SetName(rec.FontFaceName);
}

// Runs through OnShow and brings the working values in line with the selections left by the
// constructor or the last showing.
void TShapePropertyForm::FormShow(TObject*) {
  SRec.PenColor = static_cast<TColor>(SelectedListValue(*PenColorBox, SRec.PenColor));
  SRec.PenStyle = static_cast<uint8_t>(SelectedListValue(*PenStyleBox, SRec.PenStyle));
  SRec.PenSize = static_cast<int32_t>(SelectedListValue(*PenWidthBox, SRec.PenSize));
  SRec.BrushColor = static_cast<TColor>(SelectedListValue(*BrushColorBox, SRec.BrushColor));
  SRec.BrushStyle = static_cast<uint8_t>(SelectedListValue(*BrushStyleBox, SRec.BrushStyle));
  SRec.FontColor = static_cast<TColor>(SelectedListValue(*TextColorBox, SRec.FontColor));
  TextBrushColor = static_cast<TColor>(SelectedListValue(*BackColorBox, TextBrushColor));
}

void TShapePropertyForm::OpaqueClick() {
  BackColorBox->SetVisible(OpaqueCheck->Checked());
  BackColorLabel->SetVisible(OpaqueCheck->Checked());
}

TColor TShapePropertyForm::TextBackColor(TColor otherwise) const {
  return static_cast<TColor>(SelectedListValue(*BackColorBox, otherwise));
}

void TShapePropertyForm::FontButtonClick() {
  // The text colour has its own list: the font dialog's stays hidden.
  ChooseFont(*DialogFont, false);
}

// Turns the current record into a rectangle without nodes, whatever it described before. With 3
// shapes in the report Num becomes 3. Each pen and fill field falls back on its old value when its
// list has no selection.
void TakeShapeProperties(const TShapePropertyForm& d, TNewShapeDefaults& defaults, int shapeCount) {
  defaults.ShapeRect_With = d.WidthEdit->ValueReal();
  defaults.ShapeRect_Height = d.HeightEdit->ValueReal();
  defaults.ShapeRect_Alignment = static_cast<int32_t>(SelectedListValue(*d.AlignmentBox, 1));
  TShapeRec& r = defaults.CurShapeRec;
  r.Num = shapeCount;
  r.ShapeType = stRectangle;
  r.Attach = 0;
  r.PenSize = static_cast<int32_t>(SelectedListValue(*d.PenWidthBox, r.PenSize));
  r.PenColor = static_cast<TColor>(SelectedListValue(*d.PenColorBox, r.PenColor));
  r.PenStyle = static_cast<uint8_t>(SelectedListValue(*d.PenStyleBox, r.PenStyle));
  r.BrushColor = static_cast<TColor>(SelectedListValue(*d.BrushColorBox, r.BrushColor));
  r.BrushStyle = static_cast<uint8_t>(SelectedListValue(*d.BrushStyleBox, r.BrushStyle));
  r.PPoly.clear();
  r.CountPoly = 0;
  const TFont& font = *d.DialogFont;
  // A font height can be negative, the convention for a character height without internal leading;
  // the record keeps the magnitude. It has to be set before the width, which is derived from it.
  r.FontHeight = std::abs(font.Height());
  r.FontWidth = FontWidthForRatio(r.FontHeight, d.RatioBox->Text());
  r.FontEscapement = DialogAngle(d.AngleBox->Text());
  r.FontStroka = d.StringEdit->Text();
  r.FontColor = static_cast<TColor>(SelectedListValue(*d.TextColorBox, font.Color()));
  TakeFontStyleAndFace(r, font);
  // The flag is the reverse of the check box: true stands for a text without a background of its
  // own.
  r.FontBKMode = !d.OpaqueCheck->Checked();
}

// A result other than mrOk leaves the defaults as they were.
void TShapePropertyForm::Execute(TNewShapeDefaults& defaults, int shapeCount) {
  PrepareFor(defaults.CurShapeRec);
  if (ShowModal() == mrOk) TakeShapeProperties(*this, defaults, shapeCount);
}

void RunShapePropertyDialog(TPlanningContext& context, TNewShapeDefaults& defaults, int shapeCount) {
  IShapePropertyDialog* dialog = context.ShapePropertyDialog();
  // The form's constructor enters it in the context, so a form made here is found again by the
  // next call.
  if (!dialog) dialog = MakeShapePropertyForm(context);
  dialog->Execute(defaults, shapeCount);
}

TShapePropertyForm* MakeShapePropertyForm(TPlanningContext& context) {
  return TComponent::Create<TShapePropertyForm>(Application, context);
}

void RegisterShapePropertyForm(TPlanningContext& context) {
  // The maker holds context by reference and may run later, so context must still exist at
  // start-up.
  RegisterStartupForm(TStartupForm::ShapeProperties, [&context] { MakeShapePropertyForm(context); });
}
