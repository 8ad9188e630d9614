/*
 * Builds the dialog in code and ties its controls to the tool, which holds the values and the
 * image. The nine edits and the track bar just store into the tool, while a change of section kind
 * or a click on Calculate runs it and redraws. DisplayToolParam goes the other way, from tool to
 * controls, and DrawImage turns the tool's bytes into a bitmap. The control handlers do nothing
 * while Tool is null.
 */
#include "tools/imaging/calc_traces_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/pal_maker.h"
#include "tools/imaging/calc_traces_tool.h"

RESOURCESTRING(SCalcTracesFormCaption, "Calc Traces");
RESOURCESTRING(SCalcTracesCalculateHint, "Calculate");
RESOURCESTRING(SCalcTracesAlongProfile, "-> profile");
RESOURCESTRING(SCalcTracesUpProfile, "^ profile");
RESOURCESTRING(SCalcTracesDecreaseAmp, "Decrease Amp with Distance");

namespace {
constexpr int kCalcTracesRow = 24;
constexpr TColor kCalcTracesBackground = 0x7F7F7F;
}  // namespace

TCalcTracesForm::TCalcTracesForm(TComponent* AOwner) : TToolForm(AOwner) {
  SetCaption(LoadResString(SCalcTracesFormCaption));
  SetFormStyle(fsStayOnTop);
  SetClientWidth(1087);
  SetClientHeight(517);
  // Keys do nothing: no Enter or Esc of its own.
  OnKeyDown = nullptr;

  Panel2 = new TPanel(this);
  Panel2->SetParent(this);
  // Wide enough for the section combo box's longest item beside its button.
  Panel2->SetBounds(0, 0, 200, 517);
  Panel2->SetAlign(alLeft);
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  BufOutImage = new TImage(this);
  BufOutImage->SetParent(Panel1);
  BufOutImage->SetAlign(alClient);

  // The caption edit, the check box and the two buttons at the end come from the base form. They
  // go onto Panel2 before their bounds are set, since bounds count from the parent.
  PutProtocolControlsOn(*Panel2);
  EditCaption->SetBounds(8, 8, 184, 21);
  ExecCheckBox->SetBounds(8, 34, 97, 17);
  cbVector = new TComboBox(this);
  cbVector->SetParent(Panel2);
  cbVector->SetStyle(csDropDownList);
  cbVector->SetBounds(8, 58, 152, 21);
  cbVector->SetItems({QStringLiteral("Sect at X"), QStringLiteral("Sect at Y (-> Profile)"), QStringLiteral("Sect at Z")});
  cbVector->OnChange = [this](TObject*) {
    if (!Tool) return;
    // Must keep the order of the combo box items and of the index chosen in DisplayToolParam: item
    // 2, "Sect at Z", is 'Z'.
    static constexpr char16_t kinds[] = {u'X', u'Y', u'Z'};
    const int i = cbVector->ItemIndex();
    if (i < 0 || i > 2) return;
    CalcTool().VectorSect = kinds[i];
    CalculateClick();
  };
  Calculate = new TSpeedButton(this);
  Calculate->SetParent(Panel2);
  Calculate->SetBounds(166, 57, 25, 23);
  Calculate->SetHint(LoadResString(SCalcTracesCalculateHint));
  Calculate->OnClick = [this](TObject*) { CalculateClick(); };

  auto* along = new TLabel(this);
  along->SetParent(Panel2);
  along->SetBounds(8, 86, 80, 13);
  along->SetCaption(LoadResString(SCalcTracesAlongProfile));
  auto* up = new TLabel(this);
  up->SetParent(Panel2);
  up->SetBounds(96, 86, 80, 13);
  up->SetCaption(LoadResString(SCalcTracesUpProfile));

  // Edit refers to the form's own pointer member, so the loop below can fill it, and Field picks
  // the matching value of the box.
  struct TEditRow {
    TDigitEdit*& Edit;
    const char* Label;
    int32_t TAreaCalc::*Field;
  };
  const TEditRow rows[] = {
      {X1DigitEdit, "X1", &TAreaCalc::X1},          {Y1DigitEdit, "Y1", &TAreaCalc::Y1},
      {Z1DigitEdit, "Z1", &TAreaCalc::Z1},          {X2DigitEdit, "X2", &TAreaCalc::X2},
      {Y2DigitEdit, "Y2", &TAreaCalc::Y2},          {Z2DigitEdit, "Z2", &TAreaCalc::Z2},
      {StepXDigitEdit, "Step X", &TAreaCalc::StepX}, {StepYDigitEdit, "Step Y", &TAreaCalc::StepY},
      {StepZDigitEdit, "Step Z", &TAreaCalc::StepZ},
  };
  int top = 106;
  for (const TEditRow& row : rows) {
    auto* label = new TLabel(this);
    label->SetParent(Panel2);
    label->SetBounds(8, top + 4, 60, 13);
    label->SetCaption(QString::fromLatin1(row.Label));
    TDigitEdit* edit = new TDigitEdit(this);
    edit->SetParent(Panel2);
    edit->SetBounds(76, top, 116, 21);
    // The limits are 1000 m either way in millimetres. Steps of 0 or below can be entered too;
    // SetCellCounts refuses them and the last image stays.
    edit->SetMinVal(-1000000);
    edit->SetMaxVal(1000000);
    edit->SetStep(1);
    edit->SetAvailableSign(true);
    edit->SetAvailableDecimal(false);
    // Copied because the handler outlives both row and the table.
    const auto field = row.Field;
    // Storing does not recompute; the new value counts from the next run.
    edit->OnChangeFinish = [this, edit, field](TObject*) {
      if (Tool) CalcTool().AreaCalc.*field = edit->ValueInt();
    };
    row.Edit = edit;
    top += kCalcTracesRow;
  }

  ThresholdLabel = new TLabel(this);
  ThresholdLabel->SetParent(Panel2);
  ThresholdLabel->SetBounds(8, top + 4, 184, 13);
  ThresholdLabel->SetCaption(LoadResString(SCalcTracesDecreaseAmp));
  ThresholdLabel->SetVisible(false);
  ThresholdTrackBar = new TTrackBar(this);
  ThresholdTrackBar->SetParent(Panel2);
  ThresholdTrackBar->SetBounds(8, top + 20, 184, 25);
  // Positions are hundredths of KoefDist, so 50 stores 0.5.
  ThresholdTrackBar->SetRange(0, 100);
  ThresholdTrackBar->SetVisible(false);
  ThresholdTrackBar->OnChange = [this](TObject*) {
    if (Tool) CalcTool().KoefDist = static_cast<float>(ThresholdTrackBar->Position() / 100.0L);
  };
  OKBitBtn->SetBounds(36, 480, 75, 25);
  CancelBitBtn->SetBounds(117, 480, 75, 25);
}

// The cast is unchecked: it relies on Tool being set and being a TCalcTracesTool.
TCalcTracesTool& TCalcTracesForm::CalcTool() const { return static_cast<TCalcTracesTool&>(*Tool); }

// Redraws even when the run kept the old image, as it does for a box that cannot be imaged.
void TCalcTracesForm::CalculateClick() {
  if (!Tool) return;
  CalcTool().Calculate();
  DrawImage();
}

void TCalcTracesForm::DisplayToolParam() {
  const TCalcTracesTool& t = CalcTool();
  const TAreaCalc& a = t.AreaCalc;
  X1DigitEdit->SetValueInt(a.X1);
  Y1DigitEdit->SetValueInt(a.Y1);
  Z1DigitEdit->SetValueInt(a.Z1);
  X2DigitEdit->SetValueInt(a.X2);
  Y2DigitEdit->SetValueInt(a.Y2);
  Z2DigitEdit->SetValueInt(a.Z2);
  StepXDigitEdit->SetValueInt(a.StepX);
  StepYDigitEdit->SetValueInt(a.StepY);
  StepZDigitEdit->SetValueInt(a.StepZ);
  // A kind other than 'X' or 'Z' shows as item 1, "Sect at Y".
  cbVector->SetItemIndex(t.VectorSect == u'X' ? 0 : t.VectorSect == u'Z' ? 2 : 1);
  // Rounding matters: 0.57 held as a float times 100 is just under 57, and truncation would show
  // 56.
  ThresholdTrackBar->SetPosition(RoundToInt32(static_cast<long double>(t.KoefDist) * 100));
  DrawImage();
}

void TCalcTracesForm::DrawImage() {
  if (!Tool) return;
  const TCalcTracesTool& t = CalcTool();
  const int w = t.BufOut_Width, h = t.BufOut_Height;
  // Before the first image the sizes are 0. The match of sizes guards the indexing below.
  if (w < 1 || h < 1 || t.BufOut.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  TBitmap bmp;
  // Eight bits per pixel let the bytes of BufOut serve directly as palette indices.
  bmp.SetPixelFormat(pf8bit);
  // The radargram window's palette; a tool without a window keeps the grey ramp.
  if (const T2Dview* view = t.GetViewByIndx(0)) {
    if (IChannelWindow* window = view->Window()) window->PaletteControl()->SetPal(&bmp);
  }
  bmp.SetSize(w, h);
  bmp.Canvas()->Brush()->SetColor(kCalcTracesBackground);
  bmp.Canvas()->FillRect({0, 0, w, h});
  // BufOut runs down the columns and the bitmap along the rows, so the indices are swapped: with w
  // 3 and h 2, column 2 of row 1 is byte 2 x 2 + 1 = 5.
  for (int r = 0; r < h; ++r) {
    uint8_t* line = bmp.ScanLine(r);
    for (int c = 0; c < w; ++c) line[c] = t.BufOut[static_cast<size_t>(c) * h + r];
  }
  BufOutImage->Picture()->Assign(bmp);
  BufOutImage->Invalidate();
}
