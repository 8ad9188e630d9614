/*
 * Builds the output type dialog and carries the choice between its buttons and the tool. A click
 * writes the type into the tool's working parameters, sets the label's visibility and enters the
 * Apply handler, and StoreToolParam then copies the type to the sets. In the other direction,
 * DisplayToolParam sets the buttons and the label from the tool.
 */
#include "tools/instantaneous_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "radargram/tool_messages.h"
#include "tools/instantaneous_tool.h"

RESOURCESTRING(SInstantaneousOutputTypeCaption, "Output Type");
RESOURCESTRING(SInstantaneousFrequencyCaption, "Frequency");
RESOURCESTRING(SInstantaneousEnvelopeCaption, "Envelope");
RESOURCESTRING(SInstantaneousFrequencyLabel, "Frequency: ");

TInstantaneousForm::TInstantaneousForm(TComponent* AOwner)
    : TToolForm(AOwner, [] {
        TToolFormOptions options;
        options.PreviewOnShow = false;
        return options;
      }()) {
  SetClientWidth(241);
  SetClientHeight(177);
  EditCaption->SetBounds(8, 8, 225, 21);

  OutputTypeGroupBox = new TGroupBox(this);
  OutputTypeGroupBox->SetParent(this);
  OutputTypeGroupBox->SetBounds(8, 36, 225, 65);
  OutputTypeGroupBox->SetCaption(LoadResString(SInstantaneousOutputTypeCaption));
  OutputTypeToolBar = new TToolBar(this);
  OutputTypeToolBar->SetParent(OutputTypeGroupBox);
  OutputTypeToolBar->SetBounds(8, 18, 209, 40);
  OutputTypeToolBar->SetButtonSize(104, 36);

  const auto makeButton = [this](const TResourceString& caption) {
    auto* button = new TToolButton(this);
    button->SetStyle(tbsCheck);
    // Grouped check buttons release each other, so the code only ever presses one and never has to
    // raise the other.
    button->SetGrouped(true);
    button->SetParent(OutputTypeToolBar);
    button->SetCaption(LoadResString(caption));
    return button;
  };
  FreqToolButton = makeButton(SInstantaneousFrequencyCaption);
  AmplitudeToolButton = makeButton(SInstantaneousEnvelopeCaption);
  FreqToolButton->OnClick = [this](TObject* sender) { FreqToolButtonClick(sender); };
  AmplitudeToolButton->OnClick = [this](TObject* sender) { AmplitudeToolButtonClick(sender); };
  FreqToolButton->SetDown(true);

  FrequencyLbl = new TLabel(this);
  FrequencyLbl->SetParent(this);
  FrequencyLbl->SetBounds(8, 108, 225, 13);
  // Hidden directly, not through ShowFrequencyLabel: that calls ShowsFrequencyLabel, which is pure
  // virtual here and has no derived version to reach during this constructor.
  FrequencyLbl->SetVisible(false);

  ExecCheckBox->SetBounds(8, 128, 97, 17);
  OKBitBtn->SetBounds(78, 146, 75, 25);
  CancelBitBtn->SetBounds(158, 146, 75, 25);

  SetMessageHandler(WM_TOOLREAPPLY, [this](TMessage&) {
    // Enters the same handler as a click on the box. The request is dropped while Vsbl is false or
    // Apply is unchecked.
    if (Vsbl && ExecCheckBox->Checked()) ExecCheckBoxClick(this);
  });
}

// The cast is unchecked: Tool must be set and must be a TInstantaneousTool, which is why the click
// handlers test Tool first.
TInstantaneousTool& TInstantaneousForm::InstantaneousTool() const { return static_cast<TInstantaneousTool&>(*Tool); }

void TInstantaneousForm::ShowFrequencyLabel(bool envelope) {
  FrequencyLbl->SetVisible(envelope && ShowsFrequencyLabel());
}

void TInstantaneousForm::DisplayToolParam() {
  TInstantaneousTool& tool = InstantaneousTool();
  const bool envelope = tool.OutputType == otAmplitude;
  (envelope ? AmplitudeToolButton : FreqToolButton)->SetDown(true);
  // The text is set even when the label stays hidden, because a later click on the envelope button
  // changes only the visibility.
  FrequencyLbl->SetCaption(LoadResString(SInstantaneousFrequencyLabel) + FloatToStr(tool.FreqInPos));
  ShowFrequencyLabel(envelope);
}

void TInstantaneousForm::StoreToolParam() { InstantaneousTool().SetAllOutputType(InstantaneousTool().OutputType); }

void TInstantaneousForm::FreqToolButtonClick(TObject* Sender) {
  if (!Tool) return;
  // The type has to be in the tool before ExecCheckBoxClick runs, since StoreToolParam takes it
  // from there and not from the buttons.
  InstantaneousTool().OutputType = otFreq;
  ShowFrequencyLabel(false);
  ExecCheckBoxClick(Sender);
}

void TInstantaneousForm::AmplitudeToolButtonClick(TObject* Sender) {
  if (!Tool) return;
  InstantaneousTool().OutputType = otAmplitude;
  ShowFrequencyLabel(true);
  ExecCheckBoxClick(Sender);
}
