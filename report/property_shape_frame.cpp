/*
 * Shows and edits one shape: its sides, visibility, pen, fill, nodes and text.
 * ShowShapePropertyFrame finds or makes the panel, and init points it at a shape and its tree
 * node, fills the controls from ShapeRec and shows the groups that the shape's kind uses. An edit
 * of the pen, fill or text then writes the record, brings the shape's own pen, brush or font into
 * line where needed and ends in Edited, which notes the change and repaints. Handlers return at
 * once while isRedraw is false, so code that corrects a control itself clears the flag around the
 * correction.
 */
#include "report/property_shape_frame.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "report/property_lists.h"
#include "report/property_report_frame.h"
#include "report/report_form.h"
#include "report/report_texts.h"

#include <algorithm>

namespace {

TLabel* ShapeCaption(TComponent* owner, TWinControl* parent, int left, int top, const QString& text) {
  auto* label = Place<TLabel>(owner, parent, left, top, 60, 16);
  label->SetCaption(text);
  return label;
}

TDigitEdit* PositionEdit(TComponent* owner, TWinControl* parent, int left, int top, long double max, long double step,
                         int width = 70) {
  auto* edit = Place<TDigitEdit>(owner, parent, left, top, width, 22);
  edit->SetMinVal(0);
  edit->SetMaxVal(max);
  edit->SetStep(step);
  return edit;
}

QString ShapeTitle(TShapeModType kind) {
  switch (kind) {
    case stRectangle: return LoadResString(SShapePanelRectangle);
    case stRoundRect: return LoadResString(SShapePanelRoundRect);
    case stEllipse: return LoadResString(SShapePanelEllipse);
    case stText: return LoadResString(SShapePanelText);
    case stPoligon: return LoadResString(SShapePanelPolygon);
    case stPolyline: return LoadResString(SShapePanelPolyline);
    default: return LoadResString(SShapePanelOther);
  }
}

}  // namespace

TPropertyShapeFrame::TPropertyShapeFrame(TComponent* AOwner, TReportForm& editor)
    : TCustomFrame(AOwner), editor_(editor) {
  SetName(QStringLiteral("PropertyShapeFrame"));
  SetBounds(0, 0, 250, 400);
  TitleLabel = Place<TLabel>(this, this, 8, 4, 230, 18);

  PositionGroup = Place<TGroupBox>(this, this, 4, 24, 242, 100);
  PositionGroup->SetCaption(LoadResString(SShapePanelPosition));
  // Two columns of a caption and its edit, each edit after the wider caption
  // of its column, whatever the language makes of them.
  constexpr int kEditWidth = 62, kGap = 6;
  const TLabel* leftCaption = ShapeCaption(this, PositionGroup, 8, 22, LoadResString(SShapePanelLeft));
  const TLabel* topCaption = ShapeCaption(this, PositionGroup, 8, 50, LoadResString(SShapePanelTop));
  // With captions 40 and 30 wide the left edits start at 8 + 40 + 6 = 54, and the right captions
  // at 54 + 62 + 12 = 128.
  const int leftEdits = 8 + std::max(leftCaption->Width(), topCaption->Width()) + kGap;
  const int rightCaptions = leftEdits + kEditWidth + 2 * kGap;
  const TLabel* rightCaption = ShapeCaption(this, PositionGroup, rightCaptions, 22, LoadResString(SShapePanelRight));
  const TLabel* bottomCaption = ShapeCaption(this, PositionGroup, rightCaptions, 50, LoadResString(SShapePanelBottom));
  const int rightEdits = rightCaptions + std::max(rightCaption->Width(), bottomCaption->Width()) + kGap;
  // The right edits take what is left of the group, 242 - 6 - 178 = 58 when they start at 178, but
  // never less than 40.
  const int rightWidth = std::max(40, PositionGroup->Width() - kGap - rightEdits);
  LeftEdit = PositionEdit(this, PositionGroup, leftEdits, 18, 2000000, 1, kEditWidth);
  RightEdit = PositionEdit(this, PositionGroup, rightEdits, 18, 2000000, 1, rightWidth);
  TopEdit = PositionEdit(this, PositionGroup, leftEdits, 46, 2000000, 1, kEditWidth);
  BottomEdit = PositionEdit(this, PositionGroup, rightEdits, 46, 2000000, 1, rightWidth);
  chVisible = Place<TCheckBox>(this, PositionGroup, 8, 74, 100, 20);
  chVisible->SetCaption(LoadResString(SReportVisible));

  PenGroup = Place<TGroupBox>(this, this, 4, 124, 242, 100);
  PenGroup->SetCaption(LoadResString(SReportPen));
  ShapeCaption(this, PenGroup, 8, 22, LoadResString(SReportColor));
  PenColorBox = Place<TComboBox>(this, PenGroup, 80, 18, 150, 22);
  // Asked each time an item is drawn. Without a shape it gives -1, which no item of the list has
  // as its value, so nothing is marked.
  MakePropertyList(*PenColorBox, ColorListItems(), {plPenColor}, [this] {
    const TShapeMod* s = Shape();
    return s ? int64_t{s->ShapeRec.PenColor} : -1;
  });
  ShapeCaption(this, PenGroup, 8, 48, LoadResString(SReportStyle));
  PenStyleBox = Place<TComboBox>(this, PenGroup, 80, 44, 150, 22);
  MakePropertyList(*PenStyleBox, PenStyleItems(5), {plPenStyle}, [this] {
    const TShapeMod* s = Shape();
    return s ? int64_t{s->ShapeRec.PenStyle} : -1;
  });
  ShapeCaption(this, PenGroup, 8, 74, LoadResString(SReportWidth));
  PenWidthBox = Place<TComboBox>(this, PenGroup, 80, 70, 150, 22);
  MakePropertyList(*PenWidthBox, PenWidthItems(), {plPenWidth}, [this] {
    const TShapeMod* s = Shape();
    return s ? int64_t{s->ShapeRec.PenSize} : -1;
  });

  FillGroup = Place<TGroupBox>(this, this, 4, 224, 242, 74);
  FillGroup->SetCaption(LoadResString(SReportFill));
  FillColorLabel = ShapeCaption(this, FillGroup, 8, 22, LoadResString(SReportColor));
  FillColorBox = Place<TComboBox>(this, FillGroup, 80, 18, 150, 22);
  MakePropertyList(*FillColorBox, ColorListItems(), {plFillColor}, [this] {
    const TShapeMod* s = Shape();
    return s ? int64_t{s->ShapeRec.BrushColor} : -1;
  });
  ShapeCaption(this, FillGroup, 8, 48, LoadResString(SReportStyle));
  FillStyleBox = Place<TComboBox>(this, FillGroup, 80, 44, 150, 22);
  MakePropertyList(*FillStyleBox, FillStyleItems(), {plFillStyle}, [this] {
    const TShapeMod* s = Shape();
    return s ? int64_t{s->ShapeRec.BrushStyle} : -1;
  });

  NodesGroup = Place<TGroupBox>(this, this, 4, 298, 242, 80);
  NodesGroup->SetCaption(LoadResString(SShapePanelNodes));
  const TResourceString* hints[5] = {&SShapePanelPickNode, &SShapePanelAddNode, &SShapePanelDeleteNode,
                                     &SShapePanelInsertNode, &SShapePanelMoveNode};
  // The loop index is the mode that NodeButtonClick gets and the button's place in NodeButtons: 0
  // picks, 1 adds, 2 deletes, 3 inserts and 4 moves. The hints here and the cursors in
  // NodeButtonClick follow the same order, so a new mode has to be added to all of them.
  for (int i = 0; i < 5; ++i) {
    auto* button = Place<TSpeedButton>(this, NodesGroup, 8 + 32 * i, 20, 30, 28);
    button->SetHint(LoadResString(*hints[i]));
    button->SetCaption(QString::number(i));
    button->OnClick = [this, i](TObject*) { NodeButtonClick(i); };
    NodeButtons[static_cast<size_t>(i)] = button;
  }
  AlignLabel = ShapeCaption(this, NodesGroup, 8, 54, LoadResString(SShapePanelAlign));
  AlignBox = Place<TComboBox>(this, NodesGroup, 80, 50, 60, 22);
  AlignBox->SetStyle(csDropDownList);
  QStringList steps;
  for (int i = 1; i <= 20; ++i) steps << QString::number(i);
  AlignBox->SetItems(steps);

  TextGroup = Place<TGroupBox>(this, this, 4, 378, 242, 190);
  TextGroup->SetCaption(LoadResString(SReportText));
  ShapeCaption(this, TextGroup, 8, 22, LoadResString(SReportText));
  TextEdit = Place<TEdit>(this, TextGroup, 60, 18, 170, 22);
  ShapeCaption(this, TextGroup, 8, 50, LoadResString(SReportAngle));
  AngleEdit = PositionEdit(this, TextGroup, 60, 46, 360, 5);
  ShapeCaption(this, TextGroup, 8, 78, LoadResString(SReportColor));
  TextColorBox = Place<TComboBox>(this, TextGroup, 60, 74, 110, 22);
  MakePropertyList(*TextColorBox, ColorListItems(), {plPenColor}, [this] {
    const TShapeMod* s = Shape();
    return s ? int64_t{s->ShapeRec.FontColor} : -1;
  });
  FontButton = Place<TButton>(this, TextGroup, 176, 72, 56, 24);
  FontButton->SetCaption(LoadResString(SReportFont));
  BackgroundGroup = Place<TGroupBox>(this, TextGroup, 8, 102, 226, 80);
  BackgroundGroup->SetCaption(LoadResString(SReportBackground));
  OpaqueCheck = Place<TCheckBox>(this, BackgroundGroup, 8, 22, 100, 20);
  OpaqueCheck->SetCaption(LoadResString(SReportOpaque));
  BackColorLabel = ShapeCaption(this, BackgroundGroup, 8, 50, LoadResString(SReportColor));
  BackColorBox = Place<TComboBox>(this, BackgroundGroup, 70, 46, 110, 22);
  // This list and the fill colour list both edit BrushColor. init never shows the two together,
  // since this one belongs to text shapes and the other to the rest.
  MakePropertyList(*BackColorBox, ColorListItems(), {plFillColor}, [this] {
    const TShapeMod* s = Shape();
    return s ? int64_t{s->ShapeRec.BrushColor} : -1;
  });

  for (TDigitEdit* edit : {LeftEdit, RightEdit, TopEdit, BottomEdit})
    edit->OnChangeFinish = [this, edit](TObject*) { PositionChange(edit); };
  chVisible->OnClick = [this](TObject*) { VisibleClick(); };
  PenColorBox->OnChange = [this](TObject*) { PenColorChange(); };
  PenStyleBox->OnChange = [this](TObject*) { PenStyleChange(); };
  PenWidthBox->OnChange = [this](TObject*) { PenWidthChange(); };
  FillColorBox->OnChange = [this](TObject*) { FillColorChange(); };
  FillStyleBox->OnChange = [this](TObject*) { FillStyleChange(); };
  TextEdit->OnChange = [this](TObject*) { TextChange(); };
  AngleEdit->OnChangeFinish = [this](TObject*) { AngleChange(); };
  TextColorBox->OnChange = [this](TObject*) { TextColorChange(); };
  BackColorBox->OnChange = [this](TObject*) { BackColorChange(); };
  OpaqueCheck->OnClick = [this](TObject*) { OpaqueClick(); };
  FontButton->OnClick = [this](TObject*) { FontClick(); };
  AlignBox->OnChange = [this](TObject*) { AlignChange(); };
}

// The shape is found by its index on each call and no pointer is kept. The result may be null, and
// SetPenColors, ApplyBrush and AfterPosition use it untested, so their callers must have checked
// it.
TShapeMod* TPropertyShapeFrame::Shape() const {
  return editor_.ShapeAt(indxShape);
}

void TPropertyShapeFrame::init(int index, TTreeNode* node) {
  isRedraw = false;
  indxShape = index;
  TNshape = node;
  TShapeMod* shape = Shape();
  // Leaving here keeps isRedraw false, so without a shape the handlers do nothing.
  if (!shape) return;
  const TShapeRec& r = shape->ShapeRec;
  chVisible->SetChecked(shape->Visible());
  RefreshNodeText();
  TitleLabel->SetCaption(ShapeTitle(r.ShapeType));
  ShowPosition();
  ShowListValue(*PenColorBox, r.PenColor);
  ShowListValue(*PenStyleBox, r.PenStyle);
  ShowListValue(*PenWidthBox, r.PenSize);
  ShowListValue(*FillColorBox, r.BrushColor);
  FillStyleBox->SetItems(FillStyleItems());
  ShowListValue(*FillStyleBox, r.BrushStyle);
  AngleEdit->SetValueReal(r.FontEscapement);
  TextEdit->SetText(r.FontStroka);
  ShowListValue(*TextColorBox, r.FontColor);
  ShowListValue(*BackColorBox, r.BrushColor);
  OpaqueCheck->SetChecked(!r.FontBKMode);

  const bool text = r.ShapeType == stText;
  const bool poly = r.ShapeType == stPoligon || r.ShapeType == stPolyline;
  PositionGroup->SetVisible(true);
  // A polygon or polyline shows its extent but takes no typed sides; its nodes are edited instead.
  for (TDigitEdit* edit : {LeftEdit, RightEdit, TopEdit, BottomEdit}) edit->SetEnabled(!poly);
  TextGroup->SetVisible(text);
  PenGroup->SetVisible(!text);
  FillGroup->SetVisible(!text && r.ShapeType != stPolyline);
  NodesGroup->SetVisible(poly);
  BackColorBox->SetVisible(text && !r.FontBKMode);
  BackColorLabel->SetVisible(text && !r.FontBKMode);
  ShowNodeMode(shape->EditingPolyPoint);
  AlignBox->SetVisible(false);
  AlignLabel->SetVisible(false);

  // The groups stack under the title in their order.
  int top = TitleLabel->Top() + TitleLabel->Height() + 2;
  // Hidden groups take no room. With the title ending at 22, a text shape has its position group
  // at 24 and, that one being 100 high, its text group at 124; the frame then ends at 314.
  for (TGroupBox* group : {PositionGroup, PenGroup, FillGroup, NodesGroup, TextGroup}) {
    if (!group->Visible()) continue;
    group->SetTop(top);
    top += group->Height();
  }
  SetHeight(top);
  ShowFillColor();
  PenStyleBox->SetEnabled(r.PenSize < 2);
  isRedraw = true;
}

void TPropertyShapeFrame::Edited() {
  editor_.NoteChange();
  editor_.RepaintPicture();
}

void TPropertyShapeFrame::RefreshNodeText() {
  if (TNshape && Shape()) TNshape->SetText(editor_.NodeText(*Shape()));
}

// Callers change the text, angle or font first, so that the size and the node's text are worked
// out from the new state.
void TPropertyShapeFrame::SizeToText() {
  editor_.ShapeRectResizeForInside(indxShape);
  RefreshNodeText();
}

void TPropertyShapeFrame::AfterPosition() {
  TShapeMod* shape = Shape();
  editor_.PaintShapeMod(indxShape);
  editor_.GripsFollow(*shape);
  RefreshNodeText();
  Edited();
}

void TPropertyShapeFrame::PositionChange(TDigitEdit* edit) {
  TShapeMod* shape = Shape();
  if (!isRedraw || !shape) return;
  TShapeRec& r = shape->ShapeRec;
  const long double v = edit->ValueReal();
  // Each side stays on its side of the opposite one; a value that would
  // cross it is not taken and the field shows the side again.
  auto refuse = [&](long double old) {
    // Writing the field back must not be taken for an edit, so the handlers are off meanwhile. The
    // record is left alone and keeps any fraction that the rounded field does not show.
    isRedraw = false;
    edit->SetValueReal(RoundToInt32(old));
    isRedraw = true;
  };
  // Equal sides are refused too: with left 10 and right 50, typing 50 on the left puts 10 back,
  // while 49 is taken. An accepted edit thus leaves the extent in that direction above zero.
  if (edit == LeftEdit) {
    if (v >= r.Rm) return refuse(r.Lm);
    r.Lm = v;
  } else if (edit == RightEdit) {
    if (v <= r.Lm) return refuse(r.Rm);
    r.Rm = v;
  } else if (edit == TopEdit) {
    if (v >= r.Bm) return refuse(r.Tm);
    r.Tm = v;
  } else {
    if (v <= r.Tm) return refuse(r.Bm);
    r.Bm = v;
  }
  AfterPosition();
}

void TPropertyShapeFrame::VisibleClick() {
  TShapeMod* shape = Shape();
  if (!isRedraw || !shape) return;
  shape->SetVisible(chVisible->Checked());
  RefreshNodeText();
  editor_.RepaintPicture();
}

// Pen and text colour are set together, in the record and in the live pen and font, whichever of
// the two colour lists was used. The pen and font are changed as copies and handed back through
// their setters.
void TPropertyShapeFrame::SetPenColors(TColor color) {
  TShapeMod& s = *Shape();
  s.ShapeRec.PenColor = color;
  s.ShapeRec.FontColor = color;
  TPen pen = *s.Pen();
  pen.SetColor(color);
  s.SetPen(pen);
  TFont font;
  font.Assign(*s.Font());
  font.SetColor(color);
  s.SetFont(font);
}

void TPropertyShapeFrame::PenColorChange() {
  if (!isRedraw || !Shape()) return;
  SetPenColors(static_cast<TColor>(SelectedListValue(*PenColorBox, Shape()->ShapeRec.PenColor)));
  Edited();
}

void TPropertyShapeFrame::PenStyleChange() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  s->ShapeRec.PenStyle = static_cast<uint8_t>(SelectedListValue(*PenStyleBox, s->ShapeRec.PenStyle));
  TPen pen = *s->Pen();
  pen.SetStyle(static_cast<TPenStyle>(std::min<int>(s->ShapeRec.PenStyle, psAlternate)));
  s->SetPen(pen);
  Edited();
}

void TPropertyShapeFrame::PenWidthChange() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  int width = static_cast<int>(SelectedListValue(*PenWidthBox, s->ShapeRec.PenSize));
  // Only a solid pen draws wider than one pixel.
  if (s->ShapeRec.PenStyle != psSolid && width > 1) {
    // Choosing 5 for a pen that is not solid ends with 1 in the box, the record and the pen. The
    // flag keeps the correction from calling this handler again.
    width = 1;
    isRedraw = false;
    ShowListValue(*PenWidthBox, 1);
    isRedraw = true;
  }
  // The other half of the rule: at width 2 or more the style list is locked, so a pattern can be
  // chosen here only once the pen is thin again. init applies the same limit.
  PenStyleBox->SetEnabled(width < 2);
  s->ShapeRec.PenSize = width;
  TPen pen = *s->Pen();
  pen.SetWidth(width);
  s->SetPen(pen);
  Edited();
}

// Carries the record over to the live brush, so the record has to be written first. A style above
// bsDiagCross is limited for the brush alone.
void TPropertyShapeFrame::ApplyBrush() {
  TShapeMod& s = *Shape();
  TBrush brush = *s.Brush();
  brush.SetColor(s.ShapeRec.BrushColor);
  brush.SetStyle(static_cast<TBrushStyle>(std::min<int>(s.ShapeRec.BrushStyle, bsDiagCross)));
  s.SetBrush(brush);
}

// A clear brush paints no colour, so the colour list and its caption are hidden with it, as they
// are when there is no shape.
void TPropertyShapeFrame::ShowFillColor() {
  const TShapeMod* s = Shape();
  const bool shown = s && s->ShapeRec.BrushStyle != bsClear;
  FillColorBox->SetVisible(shown);
  FillColorLabel->SetVisible(shown);
}

void TPropertyShapeFrame::FillColorChange() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  s->ShapeRec.BrushColor = static_cast<TColor>(SelectedListValue(*FillColorBox, s->ShapeRec.BrushColor));
  ApplyBrush();
  Edited();
}

void TPropertyShapeFrame::FillStyleChange() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  s->ShapeRec.BrushStyle = static_cast<uint8_t>(SelectedListValue(*FillStyleBox, s->ShapeRec.BrushStyle));
  ApplyBrush();
  if (s->ShapeRec.ShapeType == stText) s->ShapeRec.FontBKMode = s->ShapeRec.BrushStyle == bsClear;
  ShowFillColor();
  Edited();
}

void TPropertyShapeFrame::TextChange() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  s->ShapeRec.FontStroka = TextEdit->Text();
  SizeToText();
  Edited();
}

void TPropertyShapeFrame::AngleChange() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  long double v = AngleEdit->ValueReal();
  // A full turn is the same direction as none: 360 is stored and shown as 0, and 365 would become
  // 5.
  if (v >= 360) {
    v -= 360;
    isRedraw = false;
    AngleEdit->SetValueReal(v);
    isRedraw = true;
  }
  s->ShapeRec.FontEscapement = RoundToInt32(v);
  // The font is rebuilt from the record for this drawing, without fitting.
  const bool fit = s->ShapeRec.SizeTextInRect;
  // The old setting is put back only after SizeToText, so the resizing runs with fitting off.
  // isFontSizeChange is set before Invalidate, so that the drawing it asks for finds the flag.
  s->ShapeRec.SizeTextInRect = false;
  s->isFontSizeChange = true;
  s->Invalidate();
  SizeToText();
  s->ShapeRec.SizeTextInRect = fit;
  Edited();
}

void TPropertyShapeFrame::TextColorChange() {
  if (!isRedraw || !Shape()) return;
  SetPenColors(static_cast<TColor>(SelectedListValue(*TextColorBox, Shape()->ShapeRec.FontColor)));
  Edited();
}

void TPropertyShapeFrame::BackColorChange() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  s->ShapeRec.BrushColor = static_cast<TColor>(SelectedListValue(*BackColorBox, s->ShapeRec.BrushColor));
  ApplyBrush();
  Edited();
}

void TPropertyShapeFrame::OpaqueClick() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  // The record holds the opposite of the check box: FontBKMode true means transparent. The
  // background colour is shown only while the background is opaque, the rule init uses too.
  s->ShapeRec.FontBKMode = !OpaqueCheck->Checked();
  BackColorBox->SetVisible(OpaqueCheck->Checked());
  BackColorLabel->SetVisible(OpaqueCheck->Checked());
  Edited();
}

void TPropertyShapeFrame::FontClick() {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  TShapeRec& r = s->ShapeRec;
  TFont font = ShapeRecordFont(*s);
  // The text colour has its own list: the dialog's stays hidden.
  if (ChooseFont(font, false)) {
    TakeChosenFont(r, font);
    // TakeChosenFont has updated the record by now; colour and size are read back from there, so
    // the live font agrees with what is stored.
    font.SetColor(r.FontColor);
    font.SetSize(r.FontHeight);
    s->SetFont(font);
    Edited();
  }
  SizeToText();
}

void TPropertyShapeFrame::AlignChange() {
  if (!isRedraw) return;
  bool ok = false;
  // An empty or unreadable text gives a step of 1, the smallest in the list.
  const int step = AlignBox->Text().toInt(&ok);
  editor_.SetNodeGridStep(ok ? step : 1);
}

void TPropertyShapeFrame::NodeButtonClick(int mode) {
  TShapeMod* s = Shape();
  if (!isRedraw || !s) return;
  // Modes 1, 3 and 4 put a node at a position, so only they show the grid step.
  const bool align = mode == 1 || mode == 3 || mode == 4;
  // The handlers are off while the box is set, so AlignChange does not write the step back. The
  // list starts at 1: a step of 5 is found at index 4, and one outside 1 to 20 shows item 0.
  isRedraw = false;
  AlignBox->SetItemIndex(ListIndexOfValue(AlignBox->Items(), editor_.NodeGridStep()));
  isRedraw = true;
  AlignBox->SetVisible(align);
  AlignLabel->SetVisible(align);
  // This tests the mode the shape had before the click, so it must come before EditingPolyPoint is
  // overwritten below.
  if (s->EditingPolyPoint == 0) editor_.ShapesSetMoved(s);
  editor_.ChooseTool(shpMove);
  static constexpr TCursor shapeCursors[5] = {crDefault, NodeAddCursor, NodeDeleteCursor, NodeAddCursor, crCross};
  s->SetCursor(shapeCursors[mode]);
  editor_.SetPictureCursor(mode == 1 || mode == 3 ? NodeAddCursor : crDefault);
  s->EditingPolyPoint = mode;
  ShowNodeMode(mode);
  editor_.RepaintPicture();
}

// Only the display is rounded; the record keeps its fractions. isRedraw is not touched here, and
// init calls this with the handlers off.
void TPropertyShapeFrame::ShowPosition() {
  const TShapeMod* shape = Shape();
  if (!shape) return;
  const TShapeExtent e = ShapeExtent(shape->ShapeRec);
  LeftEdit->SetValueReal(RoundToInt32(e.Left));
  RightEdit->SetValueReal(RoundToInt32(e.Right));
  TopEdit->SetValueReal(RoundToInt32(e.Top));
  BottomEdit->SetValueReal(RoundToInt32(e.Bottom));
}

void TPropertyShapeFrame::ShowNodeMode(int mode) {
  for (int i = 0; i < 5; ++i) NodeButtons[static_cast<size_t>(i)]->SetDown(i == mode);
}

// The pointers are used untested. The constructor fills them all, so a control added to this list
// must be made there too.
bool TPropertyShapeFrame::InputFocused() const {
  const TWinControl* inputs[] = {LeftEdit,     RightEdit,   TopEdit,     BottomEdit,   AngleEdit,    TextEdit,
                                 PenColorBox,  PenStyleBox, PenWidthBox, FillColorBox, FillStyleBox};
  return std::any_of(std::begin(inputs), std::end(inputs),
                     [](const TWinControl* input) { return input->Focused(); });
}

TPropertyShapeFrame* ShowShapePropertyFrame(TReportForm& editor, int index, TTreeNode* node) {
  // Checked before the panel is touched: an index without a shape returns null and leaves the
  // present panel as it is.
  if (!editor.ShapeAt(index)) return nullptr;
  auto* frame = dynamic_cast<TPropertyShapeFrame*>(editor.PropertyPanel());
  if (!frame) {
    frame = new TPropertyShapeFrame(&editor, editor);
    editor.PlacePropertyPanel(frame);
  }
  frame->init(index, node);
  // init changes the frame's height to suit the visible groups, so the area is fitted after it.
  editor.FitPropertyArea();
  return frame;
}
