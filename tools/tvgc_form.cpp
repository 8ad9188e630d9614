/*
 * Lays out and runs the gain dialog around the tool's working curve, ListofBaseDots. Mouse events
 * on the surface are turned into box coordinates, change the curve, rebuild its tables with
 * PrepaerValues, store it with SaveParamPlugin and then repaint; that order matters, because a
 * channel's set is what GetParam later loads back. The layout depends on the channel's trace
 * length and the zoom, so handlers that edit the curve refresh it first. Without a tool the form
 * still paints its scale, and the handlers return early.
 */
#include "tools/tvgc_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/custom_control.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "profiledata/gain_curve_editing.h"
#include "radargram/tool_messages.h"
#include "tools/tool_host.h"
#include "tools/tool_strings.h"
#include "tools/tvgc_tool.h"

#include <algorithm>
#include <iterator>

RESOURCESTRING(STVGCFormCaption, "Gain Settings");
RESOURCESTRING(STVGCGainDbCaption, "Gain, dB");
RESOURCESTRING(STVGCAutoCaption, "Auto");
RESOURCESTRING(STVGCNullCaption, "Null");

namespace {

constexpr int kGap = 5;
constexpr int kButtonHeight = 25;
constexpr int kScaleTextTop = 34;
constexpr int kScaleLineY = 62;
constexpr int kScaleTickTop = 56;
// Texts and tick positions are paired by index: "0" is the fifth text and stands at x 148.
// DrawScale counts over the texts, so a text added without its position would read past the second
// array.
constexpr const char* kScaleTexts[] = {"-80", "-60", "-40", "-20", "0", "+20", "+40", "+60", "+80"};
constexpr int kScaleTickX[] = {8, 47, 81, 115, 148, 181, 215, 249, 288};

}  // namespace

TTVGCForm::TTVGCForm(TComponent* AOwner) : TToolForm(AOwner, TToolFormOptions{.TopAtChart = false}) {
  SetCaption(LoadResString(STVGCFormCaption));
  SetClientWidth(TTVGC::BoxLeft * 2 + TTVGC::BoxWidth + 1);
  SetClientHeight(TTVGC::BoxTop + TTVGC::NoViewHeight + 2 * kGap + kButtonHeight);

  // The surface spans the scale and the box, between the caption row and the
  // buttons, so that it covers no other control.
  GainSurface = new TCustomControl(this);
  GainSurface->SetParent(this);

  // The caption row is placed from right to left: the label's position comes from this check box,
  // and the caption edit's width from the label.
  ExecCheckBox->SetBounds(216, 6, 70, 17);
  // The scale's title shares the caption row, between the caption and Apply:
  // above the scale there is no room for a line of text.
  GainLabel = new TLabel(this);
  GainLabel->SetParent(this);
  GainLabel->SetCaption(LoadResString(STVGCGainDbCaption));
  // The caption is set before the width is read. With a label 50 wide it starts at 216 - 6 - 50 =
  // 160, and the edit gets 160 - 14 = 146, ending at 154, 6 pixels before the label.
  GainLabel->SetLeft(ExecCheckBox->Left() - 6 - GainLabel->Width());
  GainLabel->SetTop(14 - GainLabel->Height() / 2);
  EditCaption->SetBounds(8, 4, std::max(40, GainLabel->Left() - 6 - 8), 21);

  AutoBitBtn = new TBitBtn(this);
  AutoBitBtn->SetParent(this);
  AutoBitBtn->SetCaption(LoadResString(STVGCAutoCaption));
  BitBtn1 = new TBitBtn(this);
  BitBtn1->SetParent(this);
  BitBtn1->SetCaption(LoadResString(STVGCNullCaption));
  const int width = 68;
  // The four buttons start at 8, 80, 152 and 224. Their top of 0 is temporary; SetHightBAseDots
  // puts them under the box once a tool is there.
  OKBitBtn->SetBounds(8, 0, width, kButtonHeight);
  AutoBitBtn->SetBounds(8 + (width + 4), 0, width, kButtonHeight);
  BitBtn1->SetBounds(8 + 2 * (width + 4), 0, width, kButtonHeight);
  CancelBitBtn->SetBounds(8 + 3 * (width + 4), 0, width, kButtonHeight);
  PlaceSurface();

  LoadGainCurveCursors();

  GainSurface->OnPaint = [this](TObject* sender) { FormPaint(sender); };
  GainSurface->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseDown(sender, button, shift, x, y);
  };
  GainSurface->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
    FormMouseMove(sender, shift, x, y);
  };
  GainSurface->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseUp(sender, button, shift, x, y);
  };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { GainKeyDown(sender, key, shift); };
  OnKeyUp = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyUp(sender, key, shift); };
  // Hiding ends a drag, so that the next showing does not start with a point held, and makes the
  // curve as it stands the one kept in MainListDots.
  OnHide = [this](TObject*) {
    NumDragPoint = -1;
    if (Tool) Gain().MainListDots.Assign(Gain().ListofBaseDots);
  };
  BitBtn1->OnClick = [this](TObject* sender) { BitBtn1Click(sender); };
  AutoBitBtn->OnClick = [this](TObject* sender) { AutoBitBtnClick(sender); };
  OKBitBtn->OnClick = [this](TObject* sender) { GainOKClick(sender); };
}

// Dereferences Tool unchecked, so the caller must know that it is set. The cast relies on the form
// being made by TTVGC::CreateForm.
TTVGC& TTVGCForm::Gain() const { return static_cast<TTVGC&>(*Tool); }

void TTVGCForm::Resize() {
  TToolForm::Resize();
  PlaceSurface();
}

void TTVGCForm::PlaceSurface() {
  // The height is kept at 1 or more: in the constructor the buttons still stand at 0, which would
  // give 0 - 28.
  GainSurface->SetBounds(0, SurfaceTop, ClientWidth(), std::max(1, OKBitBtn->Top() - SurfaceTop));
}

// Works downwards, each step using the one before. With the box's top at 65 and a height of 400
// the buttons go to 470 and the client height becomes 470 + 25 + 5 = 500.
void TTVGCForm::SetHightBAseDots() {
  if (!Tool) return;
  TTVGC& tool = Gain();
  TListOfDots& dots = tool.ListofBaseDots;
  dots.SetLeft(TTVGC::BoxLeft);
  dots.SetTop(TTVGC::BoxTop);
  dots.SetHeight(tool.BoxHeight(tool.CurrentNumberView));
  const int buttons = dots.GetTop() + dots.GetHeight() + kGap;
  for (TControl* c : {static_cast<TControl*>(OKBitBtn), static_cast<TControl*>(AutoBitBtn),
                      static_cast<TControl*>(BitBtn1), static_cast<TControl*>(CancelBitBtn)})
    c->SetTop(buttons);
  SetClientHeight(buttons + kButtonHeight + kGap);
  PlaceSurface();
  IToolHost& host = tool.Host();
  const int channel = tool.CurrentNumberView;
  // Must follow SetClientHeight, since Height less ClientHeight is the window's frame. With the
  // chart's first row at screen row 300, a client height of 500 and a Height of 539, the top is
  // 300 + 500 - 65 - 539 + 8 = 204.
  SetTop(host.PanelClientOrigin(channel).Y + host.ChartPlotArea(channel).Top + ClientHeight() - TTVGC::BoxTop -
         Height() + 8);
}

void TTVGCForm::SetHeightWin() {
  SetHightBAseDots();
  if (!Tool) return;
  IToolHost& host = Gain().Host();
  if (host.PanelHeight(Gain().CurrentNumberView) < Height()) {
    // SendMessage returns after the window has handled the zoom, so the second layout reads the
    // new zoom factor. It is tried once, with no loop if the panel is still lower.
    SendMessage(host.Handle(), WM_ZOOMTOHEIGHT, 0, 0);
    SetHightBAseDots();
  }
}

void TTVGCForm::DisplayToolParam() {
  SetHeightWin();
  TTVGC& tool = Gain();
  tool.ListofBaseDots.PrepaerValues();
  tool.MainListDots.Assign(tool.ListofBaseDots);
  Redraw();
}

void TTVGCForm::DrawScale() {
  TCanvas& c = *GainSurface->Canvas();
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(clWindowText);
  for (size_t i = 0; i < std::size(kScaleTexts); ++i) {
    const QString text = QString::fromLatin1(kScaleTexts[i]);
    // The constants are form rows and the canvas starts at SurfaceTop: row 34 becomes 34 - 28 = 6.
    c.TextOut(kScaleTickX[i] - c.TextWidth(text) / 2, kScaleTextTop - SurfaceTop, text);
  }
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(1);
  c.MoveTo(kScaleTickX[0], kScaleLineY - SurfaceTop);
  c.LineTo(kScaleTickX[std::size(kScaleTickX) - 1] + 1, kScaleLineY - SurfaceTop);
  for (int x : kScaleTickX) {
    c.MoveTo(x, kScaleLineY - SurfaceTop);
    c.LineTo(x, kScaleTickTop - SurfaceTop);
  }
  // The clear style was for the texts; FormPaint goes on drawing on this same canvas.
  c.Brush()->SetStyle(bsSolid);
}

void TTVGCForm::FormPaint(TObject*) {
  DrawScale();
  if (!Tool) return;
  TListOfDots& dots = Gain().ListofBaseDots;
  GainSurface->Canvas()->Draw(dots.GetLeft(), dots.GetTop() - SurfaceTop, *dots.GetImg(NumDragPoint));
}

void TTVGCForm::Redraw() { GainSurface->Repaint(); }

// Restore is offered for a tool already in place, not while one is being added; Cancel is enabled
// in both cases.
void TTVGCForm::MarkEdited() {
  if (!adding) ShowRestore();
  CancelBitBtn->SetEnabled(true);
}

void TTVGCForm::FormMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Tool || !Vsbl) return;
  TTVGC& tool = Gain();
  SetHightBAseDots();
  TListOfDots& dots = tool.ListofBaseDots;
  const int x = X - dots.GetLeft();
  const int y = Y + SurfaceTop - dots.GetTop();
  const int hit = GainCurvePointAt(dots, x, y);
  // The right button away from any point adds one, even with Ctrl held. Otherwise Ctrl with a
  // button deletes the point hit, and a plain press just picks it up.
  if (Button == mbRight && hit < 0) {
    NumDragPoint = -1;
    AddGainCurvePoint(dots, x, y);
  } else if (Shift.Contains(ssCtrl)) {
    DeleteGainCurvePoint(dots, hit);
  }
  // Tested again because adding or deleting can renumber the points, which makes the earlier hit
  // stale.
  NumOverPoint = NumDragPoint = GainCurvePointAt(dots, x, y);
  xPos = x;
  yPos = y;
  dots.PrepaerValues();
  tool.SaveParamPlugin(tool.CurrentNumberView);
  if (tool.AExecuting) Preview(adding, tool.AExecuting);
  Redraw();
  MarkEdited();
}

void TTVGCForm::FormMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (!Tool) return;
  TTVGC& tool = Gain();
  TListOfDots& dots = tool.ListofBaseDots;
  const int x = X - dots.GetLeft();
  const int y = Y + SurfaceTop - dots.GetTop();
  // Kept up to date without a button pressed too: the key handlers, which get no mouse position,
  // choose the cursor by it.
  NumOverPoint = GainCurvePointAt(dots, x, y);
  GainSurface->SetCursor(GainCurveCursor(NumOverPoint, Shift.Contains(ssCtrl)));
  // An unchanged position is skipped, so a repeated move event does not store and preview the same
  // curve again.
  if (!Vsbl || NumDragPoint < 0 || !Shift.Contains(ssLeft) || (x == xPos && y == yPos)) return;
  SetHightBAseDots();
  // The list may have become shorter since the press; an index past its end must not be dragged.
  if (NumDragPoint >= dots.GetCount()) return;
  DragGainCurvePoint(dots, NumDragPoint, x, y);
  dots.PrepaerValues();
  tool.SaveParamPlugin(tool.CurrentNumberView);
  Redraw();
  MarkEdited();
  if (ExecCheckBox->Checked()) ExecCheckBoxClick(this);
  xPos = x;
  yPos = y;
}

void TTVGCForm::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  xPos = -1;
  yPos = -1;
  if (!Tool || !Vsbl) return;
  TTVGC& tool = Gain();
  tool.SaveParamPlugin(tool.CurrentNumberView);
  // After Auto each channel may have a curve of its own, and isAutoCreateGain keeps channel 0's
  // from being copied over them.
  if (adding && !tool.isAutoCreateGain) tool.SetAllParamAs(0);
}

void TTVGCForm::GainKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  // Shows the delete cursor as soon as Ctrl goes down, without waiting for the mouse to move.
  if (Key == VK_CONTROL && NumOverPoint >= 0) GainSurface->SetCursor(crGainMoveDel);
  FormKeyDown(Sender, Key, Shift);
}

void TTVGCForm::FormKeyUp(TObject*, WORD&, TShiftState) {
  GainSurface->SetCursor(NumOverPoint >= 0 ? crGainMove : crDefault);
}

void TTVGCForm::BitBtn1Click(TObject*) {
  if (!Tool) return;
  TTVGC& tool = Gain();
  // The box's height has to be right first, since the zero line ends at its last row.
  SetHightBAseDots();
  tool.ResetToZeroLine();
  tool.ListofBaseDots.PrepaerValues();
  tool.SaveParamPlugin(tool.CurrentNumberView);
  if (adding) {
    // SetAllParamAs copies from the stored set 0, not from the working curve, so that set has to
    // be written before.
    tool.SaveParamPlugin(0);
    tool.SetAllParamAs(0);
  }
  Preview(adding, tool.AExecuting);
  Redraw();
  CancelBitBtn->SetEnabled(true);
}

void TTVGCForm::AutoBitBtnClick(TObject*) {
  if (!Tool) return;
  TTVGC& tool = Gain();
  if (!tool.AutoCurves()) return;
  // Previews all channels, whatever the adding state, because AutoCurves has stored curves for
  // more than the one shown.
  Preview(true, tool.AExecuting);
  SetHightBAseDots();
  Redraw();
  CancelBitBtn->SetEnabled(true);
  tool.GetParam(tool.CurrentNumberView);
}

void TTVGCForm::GainOKClick(TObject* Sender) {
  // Not during a run: the run loads the curve of the channel it processes into the same
  // ListofBaseDots, which could then be stored under the dialog's channel.
  if (Tool && !Tool->runing) Tool->SaveParamPlugin(Tool->CurrentNumberView);
  OKBitBtnClick(Sender);
}
