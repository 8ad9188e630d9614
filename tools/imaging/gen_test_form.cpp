/*
 * Builds the dialog's controls in code and links the edits to the tool's fields in both
 * directions. The constructor places the controls from top to bottom, and AddEdit gives an edit
 * its label, limits and, for an integer field, a handler that stores the entry. DisplayToolParam
 * carries the values the other way, from the tool into the edits. A handler stores nothing while
 * Tool is null or Vsbl is false; otherwise it writes the field first and then calls
 * ExecCheckBoxClick, which therefore runs with the new value.
 */
#include "tools/imaging/gen_test_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "tools/imaging/gen_test_tool.h"

RESOURCESTRING(SGenTestFormCaption, "Generation Test");
RESOURCESTRING(SGenTestMultInput, "Mult Input Signal, %");
RESOURCESTRING(SGenTestSetRandom, "Set Random");
RESOURCESTRING(SGenTestDistance, "Distance Trns/Reciv");
RESOURCESTRING(SGenTestParabol1, "Points at Parabol 1 (sample)");
RESOURCESTRING(SGenTestParabol2, "Points at Parabol 2 (sample)");
RESOURCESTRING(SGenTestX, "X");
RESOURCESTRING(SGenTestY, "Y");
RESOURCESTRING(SGenTestTopAmp, "Amplitude at Top");
RESOURCESTRING(SGenTestDecAmp, "Decrise Amplitude, %");
RESOURCESTRING(SGenTestSize, "Size Parabol");

namespace {
constexpr int kRow = 24;
}  // namespace

TGenTestForm::TGenTestForm(TComponent* AOwner) : TToolForm(AOwner, [] {
  TToolFormOptions options;
  options.PreviewOnShow = false;
  // An edit previews every channel only while adding, else the dialog's channel.
  options.PreviewAllChannels = false;
  return options;
}()) {
  SetCaption(LoadResString(SGenTestFormCaption));
  SetClientWidth(220);
  SetClientHeight(492);
  // No Enter, Esc or space of its own.
  SetKeyPreview(false);
  OnKeyDown = nullptr;

  EditCaption->SetBounds(8, 8, 204, 21);
  ExecCheckBox->SetBounds(8, 34, 97, 17);
  // Running top edge of the next row: the three single edits land at 58, 82 and 106.
  int top = 58;
  MultInputSignalDigitEdit = AddEdit(this, top, LoadResString(SGenTestMultInput), 0, 10000, 1, 0,
                                     &TGenTestTool::MultInputSignal);
  SetRandomDigitEdit = AddEdit(this, top += kRow, LoadResString(SGenTestSetRandom), 0, 100000, 1, 29,
                               &TGenTestTool::SetRandom);
  // No field is passed because AddEdit's own handler stores integers only; the spacing has a
  // fraction and a sign, so its handler below reads ValueReal.
  DistanceTRDigitEdit = AddEdit(this, top += kRow, LoadResString(SGenTestDistance), -10, 10, 0.01L, 0, nullptr);
  DistanceTRDigitEdit->SetAvailableDecimal(true);
  DistanceTRDigitEdit->SetAvailableSign(true);
  DistanceTRDigitEdit->OnChangeFinish = [this](TObject* sender) {
    if (!Tool || !Vsbl) return;
    GenTool().DistanceRecept = DistanceTRDigitEdit->ValueReal();
    ExecCheckBoxClick(sender);
  };

  // One group's controls and fields. The control entries are references to the form's pointer
  // members, so the loop below can set those members even through a const entry.
  struct TGroupEdits {
    TGroupBox*& Box;
    const TResourceString& Caption;
    TDigitEdit*& X;
    TDigitEdit*& Y;
    TDigitEdit*& Amp;
    TDigitEdit*& Dec;
    TDigitEdit*& Size;
    int32_t TGenTestTool::*FX;
    int32_t TGenTestTool::*FY;
    int32_t TGenTestTool::*FAmp;
    int32_t TGenTestTool::*FDec;
    int32_t TGenTestTool::*FSize;
    long double ShownX, ShownY;
  };
  // The control pointers are still unset here; the table only binds references to them and reads
  // none.
  const TGroupEdits groups[] = {
      {Parabol1GroupBox, SGenTestParabol1, X1DigitEdit, Y1DigitEdit, TopAmp1DigitEdit, DecAmpPercent1DigitEdit,
       SizeParabol1DigitEdit, &TGenTestTool::X1, &TGenTestTool::Y1, &TGenTestTool::TopAmp1,
       &TGenTestTool::DecAmpPercent1, &TGenTestTool::SizeParabol1, 6, 1},
      {Parabol2GroupBox, SGenTestParabol2, X2DigitEdit, Y2DigitEdit, TopAmp2DigitEdit, DecAmpPercent2DigitEdit,
       SizeParabol2DigitEdit, &TGenTestTool::X2, &TGenTestTool::Y2, &TGenTestTool::TopAmp2,
       &TGenTestTool::DecAmpPercent2, &TGenTestTool::SizeParabol2, 10, 2},
  };
  // The first group starts at 138 and the second at 286, each 140 high with a gap of 8, so the
  // last ends at 426, above the buttons at 458.
  top += kRow + 8;
  for (const TGroupEdits& g : groups) {
    g.Box = new TGroupBox(this);
    g.Box->SetParent(this);
    g.Box->SetBounds(8, top, 204, 140);
    g.Box->SetCaption(LoadResString(g.Caption));
    // Rows count from the group's own top edge: 18, 42, 66, 90 and 114, the last edit ending at
    // 135 of 140.
    int y = 18;
    g.X = AddEdit(g.Box, y, LoadResString(SGenTestX), 0, 10000, 1, g.ShownX, g.FX);
    g.Y = AddEdit(g.Box, y += kRow, LoadResString(SGenTestY), 0, 10000, 1, g.ShownY, g.FY);
    g.Amp = AddEdit(g.Box, y += kRow, LoadResString(SGenTestTopAmp), 0, 10000, 1, 6, g.FAmp);
    g.Dec = AddEdit(g.Box, y += kRow, LoadResString(SGenTestDecAmp), 0, 99, 1, 10, g.FDec);
    g.Size = AddEdit(g.Box, y += kRow, LoadResString(SGenTestSize), 0, 10000, 1, 6, g.FSize);
    top += 148;
  }
  OKBitBtn->SetBounds(56, 458, 75, 25);
  CancelBitBtn->SetBounds(137, 458, 75, 25);
}

// The form owns both label and edit, while parent only decides where they appear and which widths
// they get.
TDigitEdit* TGenTestForm::AddEdit(TWinControl* parent, int top, const QString& label, long double min,
                                  long double max, long double step, long double shown,
                                  int32_t TGenTestTool::*field) {
  auto* caption = new TLabel(this);
  caption->SetParent(parent);
  // In a group the edits are narrower: its frame takes room, and the longest
  // label ("Decrise Amplitude, %") needs the room up to the edit.
  const bool inGroup = parent != this;
  caption->SetBounds(8, top + 4, inGroup ? 128 : 124, 13);
  caption->SetCaption(label);
  auto* edit = new TDigitEdit(this);
  edit->SetParent(parent);
  edit->SetBounds(inGroup ? 140 : 136, top, inGroup ? 58 : 68, 21);
  edit->SetMinVal(min);
  edit->SetMaxVal(max);
  edit->SetStep(step);
  // Set before the handler is attached, so this starting value is never written to the tool;
  // DisplayToolParam replaces it with the tool's value.
  edit->SetValueReal(shown);
  if (field) {
    // The edit and the member pointer are captured by value because the handler runs long after
    // these locals are gone.
    edit->OnChangeFinish = [this, edit, field](TObject* sender) {
      if (!Tool || !Vsbl) return;
      GenTool().*field = edit->ValueInt();
      ExecCheckBoxClick(sender);
    };
  }
  return edit;
}

// The cast is unchecked: Tool must be non-null and a TGenTestTool, which is why the handlers test
// Tool before they call this.
TGenTestTool& TGenTestForm::GenTool() const { return static_cast<TGenTestTool&>(*Tool); }

// Needs Tool to be set, as nothing here tests it. An edit added to the constructor needs its line
// here too, or it keeps showing its starting value instead of the tool's.
void TGenTestForm::DisplayToolParam() {
  const TGenTestTool& t = GenTool();
  MultInputSignalDigitEdit->SetValueInt(t.MultInputSignal);
  SetRandomDigitEdit->SetValueInt(t.SetRandom);
  DistanceTRDigitEdit->SetValueReal(t.DistanceRecept);
  X1DigitEdit->SetValueInt(t.X1);
  Y1DigitEdit->SetValueInt(t.Y1);
  TopAmp1DigitEdit->SetValueInt(t.TopAmp1);
  DecAmpPercent1DigitEdit->SetValueInt(t.DecAmpPercent1);
  SizeParabol1DigitEdit->SetValueInt(t.SizeParabol1);
  X2DigitEdit->SetValueInt(t.X2);
  Y2DigitEdit->SetValueInt(t.Y2);
  TopAmp2DigitEdit->SetValueInt(t.TopAmp2);
  DecAmpPercent2DigitEdit->SetValueInt(t.DecAmpPercent2);
  SizeParabol2DigitEdit->SetValueInt(t.SizeParabol2);
}
