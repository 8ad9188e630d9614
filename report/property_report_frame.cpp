/*
 * Applies one pen, brush, font, transparency or visibility setting to every shape of the report
 * and can put back the records that init copied. An edit loops over the editor's shapes, writes
 * the value into ShapeRec, sets the live pen, brush or font to match where there is one, and ends
 * in Changed. Visibility goes through SetVisible and a rebuilt tree instead. The handlers act only
 * while isRedraw is true, which it becomes at the end of init. ShowReportPropertyFrame finds or
 * makes the panel and runs init in both cases.
 */
#include "report/property_report_frame.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/std_controls.h"
#include "report/property_lists.h"
#include "report/report_form.h"
#include "report/report_texts.h"

#include <algorithm>

namespace {

TLabel* FrameCaption(TComponent* owner, TWinControl* parent, int left, int top, const QString& text) {
  auto* label = Place<TLabel>(owner, parent, left, top, 60, 16);
  label->SetCaption(text);
  return label;
}

// Works on a copy of the pen and hands it back whole, so callers pass the shape's present values
// for the parts they leave alone. style is unsigned, so only the upper end needs a limit: 200
// would give psAlternate.
void SetShapePen(TShapeMod& shape, TColor color, int width, uint8_t style) {
  TPen pen = *shape.Pen();
  pen.SetColor(color);
  pen.SetWidth(width);
  pen.SetStyle(static_cast<TPenStyle>(std::min<int>(style, psAlternate)));
  shape.SetPen(pen);
}

void SetShapeBrush(TShapeMod& shape, TColor color, uint8_t style) {
  TBrush brush = *shape.Brush();
  brush.SetColor(color);
  brush.SetStyle(static_cast<TBrushStyle>(std::min<int>(style, bsDiagCross)));
  shape.SetBrush(brush);
}

void SetShapeFont(TShapeMod& shape) { shape.SetFont(ShapeRecordFont(shape)); }

}  // namespace

TPropertyReportFrame::TPropertyReportFrame(TComponent* AOwner, TReportForm& editor)
    : TCustomFrame(AOwner), editor_(editor) {
  SetName(QStringLiteral("PropertyReportFrame"));
  SetBounds(0, 0, 250, 330);
  TitleLabel = Place<TLabel>(this, this, 8, 4, 230, 18);
  TitleLabel->SetCaption(LoadResString(SReportPanelTitle));

  PenGroup = Place<TGroupBox>(this, this, 4, 24, 242, 100);
  PenGroup->SetCaption(LoadResString(SReportPen));
  FrameCaption(this, PenGroup, 8, 22, LoadResString(SReportColor));
  PenColorBox = Place<TComboBox>(this, PenGroup, 80, 18, 150, 22);
  // The items are drawn plain and nullptr marks none of them: the shapes may differ, so no single
  // value is the current one.
  MakePropertyList(*PenColorBox, ColorListItems(), {plPenColor, true}, nullptr);
  FrameCaption(this, PenGroup, 8, 48, LoadResString(SReportStyle));
  PenStyleBox = Place<TComboBox>(this, PenGroup, 80, 44, 150, 22);
  MakePropertyList(*PenStyleBox, PenStyleItems(8), {plPenStyle, true}, nullptr);
  FrameCaption(this, PenGroup, 8, 74, LoadResString(SReportWidth));
  PenWidthBox = Place<TComboBox>(this, PenGroup, 80, 70, 150, 22);
  MakePropertyList(*PenWidthBox, PenWidthItems(), {plPenWidth, true}, nullptr);

  BrushGroup = Place<TGroupBox>(this, this, 4, 128, 242, 74);
  BrushGroup->SetCaption(LoadResString(SReportBrush));
  FrameCaption(this, BrushGroup, 8, 22, LoadResString(SReportColor));
  BrushColorBox = Place<TComboBox>(this, BrushGroup, 80, 18, 150, 22);
  MakePropertyList(*BrushColorBox, ColorListItems(), {plFillColor, true}, nullptr);
  FrameCaption(this, BrushGroup, 8, 48, LoadResString(SReportStyle));
  BrushStyleBox = Place<TComboBox>(this, BrushGroup, 80, 44, 150, 22);
  MakePropertyList(*BrushStyleBox, FillStyleItems(), {plFillStyle, true}, nullptr);

  TextGroup = Place<TGroupBox>(this, this, 4, 206, 242, 56);
  TextGroup->SetCaption(LoadResString(SReportText));
  TransparentCheck = Place<TCheckBox>(this, TextGroup, 8, 22, 110, 20);
  TransparentCheck->SetCaption(LoadResString(SReportPanelTransparent));
  TransparentCheck->SetChecked(true);
  FontButton = Place<TButton>(this, TextGroup, 130, 20, 90, 24);
  FontButton->SetCaption(LoadResString(SReportFont));
  RatioBox = Place<TComboBox>(this, TextGroup, 130, 20, 60, 22);
  RatioBox->SetStyle(csDropDownList);
  RatioBox->SetItems({QStringLiteral("1/1"), QStringLiteral("2/1"), QStringLiteral("3/1"), QStringLiteral("3/2"),
                      QStringLiteral("4/3"), QStringLiteral("1/2"), QStringLiteral("2/3"), QStringLiteral("3/4")});
  RatioBox->SetItemIndex(1);
  RatioBox->SetVisible(false);

  VisibleCheck = Place<TCheckBox>(this, this, 8, 270, 100, 20);
  VisibleCheck->SetCaption(LoadResString(SReportVisible));
  VisibleCheck->SetChecked(true);
  RestoreButton = Place<TButton>(this, this, 8, 296, 130, 26);
  RestoreButton->SetCaption(LoadResString(SReportPanelRestore));
  RestoreButton->SetVisible(false);

  // The handlers are joined last, and isRedraw stays false until init, so filling the controls
  // above reaches no shape.
  PenColorBox->OnChange = [this](TObject*) { PenColorChange(); };
  PenStyleBox->OnChange = [this](TObject*) { PenStyleChange(); };
  PenWidthBox->OnChange = [this](TObject*) { PenWidthChange(); };
  BrushColorBox->OnChange = [this](TObject*) { BrushColorChange(); };
  BrushStyleBox->OnChange = [this](TObject*) { BrushStyleChange(); };
  TransparentCheck->OnClick = [this](TObject*) { TransparentClick(); };
  VisibleCheck->OnClick = [this](TObject*) { VisibleClick(); };
  FontButton->OnClick = [this](TObject*) { FontClick(); };
  RestoreButton->OnClick = [this](TObject*) { RestoreClick(); };
}

// The copy at position i belongs to the shape with index i, which RestoreClick relies on. Calling
// this again drops the old copies, so the state at that moment becomes the one to restore. The
// boxes keep what they show.
void TPropertyReportFrame::init() {
  isRedraw = false;
  tempShapeModRec.clear();
  for (int i = 0; i < editor_.ShapeCount(); ++i)
    tempShapeModRec.push_back(editor_.ShapeAt(i)->ShapeRec);
  RestoreButton->SetVisible(false);
  isRedraw = true;
}

void TPropertyReportFrame::Changed() {
  editor_.RepaintPicture();
  editor_.NoteChange();
  RestoreButton->SetVisible(true);
}

void TPropertyReportFrame::PenColorChange() {
  if (!isRedraw) return;
  const auto color = static_cast<TColor>(SelectedListValue(*PenColorBox, 0));
  for (int i = 0; i < editor_.ShapeCount(); ++i) {
    TShapeMod& s = *editor_.ShapeAt(i);
    s.ShapeRec.PenColor = color;
    // Width and style come from each shape's own pen, so shapes that differ there stay different.
    SetShapePen(s, color, s.Pen()->Width(), static_cast<uint8_t>(s.Pen()->Style()));
  }
  Changed();
}

void TPropertyReportFrame::PenStyleChange() {
  if (!isRedraw) return;
  const auto style = static_cast<uint8_t>(SelectedListValue(*PenStyleBox, 0));
  for (int i = 0; i < editor_.ShapeCount(); ++i) {
    TShapeMod& s = *editor_.ShapeAt(i);
    s.ShapeRec.PenStyle = style;
    SetShapePen(s, s.Pen()->Color(), s.Pen()->Width(), style);
  }
  Changed();
}

void TPropertyReportFrame::PenWidthChange() {
  if (!isRedraw) return;
  const auto width = static_cast<int32_t>(SelectedListValue(*PenWidthBox, 1));
  for (int i = 0; i < editor_.ShapeCount(); ++i) {
    TShapeMod& s = *editor_.ShapeAt(i);
    s.ShapeRec.PenSize = width;
    SetShapePen(s, s.Pen()->Color(), width, static_cast<uint8_t>(s.Pen()->Style()));
  }
  Changed();
}

void TPropertyReportFrame::BrushColorChange() {
  if (!isRedraw) return;
  const auto color = static_cast<TColor>(SelectedListValue(*BrushColorBox, 0xFFFFFF));
  for (int i = 0; i < editor_.ShapeCount(); ++i) {
    TShapeMod& s = *editor_.ShapeAt(i);
    s.ShapeRec.BrushColor = color;
    // The style comes from the record here, where the pen handlers read the live pen.
    // SetShapeBrush limits it for the brush, while the record keeps the number as it is.
    SetShapeBrush(s, color, s.ShapeRec.BrushStyle);
  }
  Changed();
}

void TPropertyReportFrame::BrushStyleChange() {
  if (!isRedraw) return;
  const auto style = static_cast<uint8_t>(SelectedListValue(*BrushStyleBox, 0));
  for (int i = 0; i < editor_.ShapeCount(); ++i) {
    TShapeMod& s = *editor_.ShapeAt(i);
    s.ShapeRec.BrushStyle = style;
    SetShapeBrush(s, s.ShapeRec.BrushColor, style);
  }
  Changed();
}

// Checked means a transparent background. Only the record is set, with no pen, brush or font to
// match it.
void TPropertyReportFrame::TransparentClick() {
  if (!isRedraw) return;
  for (int i = 0; i < editor_.ShapeCount(); ++i)
    editor_.ShapeAt(i)->ShapeRec.FontBKMode = TransparentCheck->Checked();
  Changed();
}

void TPropertyReportFrame::VisibleClick() {
  if (!isRedraw) return;
  for (int i = 0; i < editor_.ShapeCount(); ++i)
    editor_.ShapeAt(i)->SetVisible(VisibleCheck->Checked());
  // Rebuilding may select the root again and so run init inside this handler; the shapes already
  // have their new visibility by then.
  editor_.RebuildTree();
  editor_.RepaintPicture();
}

void TPropertyReportFrame::FontClick() {
  if (!isRedraw) return;
  TFont font;
  // The dialog opens with the first shape's font, or with a default one when the report has no
  // shapes.
  if (editor_.ShapeCount() > 0) font.Assign(*editor_.ShapeAt(0)->Font());
  // This panel's dialog shows its colour list: the text colour comes from it.
  if (!ChooseFont(font, true)) return;
  for (int i = 0; i < editor_.ShapeCount(); ++i) {
    TShapeMod& s = *editor_.ShapeAt(i);
    TShapeRec& r = s.ShapeRec;
    r.FontColor = font.Color();
    TakeChosenFont(r, font);
    // The colour and the chosen font go into the record first, because SetShapeFont builds the
    // live font from the record.
    SetShapeFont(s);
    editor_.ShapeRectResizeForInside(i);
  }
  Changed();
}

void TPropertyReportFrame::RestoreClick() {
  // Shapes added since the copies were taken have none, and deleted ones
  // left copies without a shape: only the shapes that have one are restored.
  const int count = std::min(editor_.ShapeCount(), static_cast<int>(tempShapeModRec.size()));
  // With 5 copies and 3 shapes all 3 shapes are restored; with 3 copies and 5 shapes the last 2
  // stay as they are.
  for (int i = 0; i < count; ++i) {
    TShapeMod& s = *editor_.ShapeAt(i);
    s.ShapeRec = tempShapeModRec[static_cast<size_t>(i)];
    // The copy carries the number it had when it was taken, so it is set to the present index.
    s.ShapeRec.Num = i;
    // The live pen, brush and font are separate from the record and must be built again from the
    // one just put back.
    SetShapePen(s, s.ShapeRec.PenColor, s.ShapeRec.PenSize, s.ShapeRec.PenStyle);
    SetShapeBrush(s, s.ShapeRec.BrushColor, s.ShapeRec.BrushStyle);
    SetShapeFont(s);
    editor_.ShapeRectResizeForInside(i);
    editor_.PaintShapeMod(i);
    s.Invalidate();
  }
  editor_.RepaintPicture();
  // The copies are kept, so a later edit shows the button again and leads back to the same state.
  RestoreButton->SetVisible(false);
}

TPropertyReportFrame* ShowReportPropertyFrame(TReportForm& editor) {
  // The root chosen again (a handler of the panel may rebuild the tree) takes
  // the copies anew in the panel that is there: freeing it could pull it from
  // under its own handler.
  if (auto* shown = dynamic_cast<TPropertyReportFrame*>(editor.PropertyPanel())) {
    shown->init();
    return shown;
  }
  // Reached when there is no panel or one of another kind. The editor owns the frame, and no
  // handler acts until init has run.
  auto* frame = new TPropertyReportFrame(&editor, editor);
  editor.PlacePropertyPanel(frame);
  frame->init();
  return frame;
}
