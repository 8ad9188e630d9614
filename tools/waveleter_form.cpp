/*
 * Lets the user set the wavelet filter's values and shows the resulting kernels on a chart.
 * DisplayToolParam fills the controls from the tool; an edit goes back through a change handler,
 * which writes the tool's working field, corrects the harmonic step's bound where scale, step or
 * count changed, and calls Apply to run the click handler and redraw. DrawKernels rebuilds the
 * tool's kernels for the current channel, so the chart shows what the working values give. Those
 * values reach the channel's stored set when OK is pressed. The handlers do nothing until a tool
 * is attached and Vsbl is set, so filling the controls beforehand does not write back.
 */
#include "tools/waveleter_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "radar/plugins_online.h"
#include "radargram/tool_messages.h"
#include "tools/wavelet.h"

RESOURCESTRING(SWaveleterFormCaption, "Wavelate Advanced Filter Settings");
RESOURCESTRING(SWaveleterTimeScaleCaption, "Time Scale, ns");
RESOURCESTRING(SWaveleterHarmonicCountCaption, "Number of Harmonics");
RESOURCESTRING(SWaveleterHarmonicStepCaption, "Harmonic Step, ns");
RESOURCESTRING(SWaveleterInvertCaption, "Invert");
RESOURCESTRING(SWaveleterTimeAxisCaption, "Time, ns");

namespace {
// The harmonics the chart has a series for: -4 .. 4.
constexpr int kShownHalf = 4;
// The time axis spans this many samples on each side of the centre.
constexpr double kAxisSamples = 37.5;
}  // namespace

TWaveleterForm::TWaveleterForm(TComponent* AOwner) : TToolForm(AOwner, [] {
  TToolFormOptions options;
  options.LanguageCharset = false;
  return options;
}()) {
  SetCaption(LoadResString(SWaveleterFormCaption));
  SetClientWidth(273);
  SetClientHeight(481);

  EditCaption->SetBounds(8, 8, 257, 21);

  Chart1 = new TChart(this);
  Chart1->SetParent(this);
  Chart1->SetBounds(8, 36, 257, 257);
  Chart1->LeftAxis()->SetTitle(LoadResString(SWaveleterTimeAxisCaption));
  // Inverted so that time grows downwards, as on a radargram.
  Chart1->LeftAxis()->SetInverted(true);
  // The top axis gives the time scale of each harmonic's series, the right one
  // the series' number (0 .. 8 for harmonics -4 .. 4).
  Chart1->TopAxis()->SetTitle(LoadResString(SWaveleterTimeScaleCaption));
  Chart1->RightAxis()->SetMinMax(0, 2 * kShownHalf);
  for (size_t i = 0; i < Series.size(); ++i) {
    auto* series = new TLineSeries(this);
    // Points have to stay in the order they are added: the curve swings back and forth in x as
    // time advances, and sorting by value would scramble the line.
    series->SetXValuesOrder(loNone);
    series->SetYValuesOrder(loNone);
    series->SetParentChart(Chart1);
    // Harmonic 0 in red; the others are kept but not shown.
    const bool centre = static_cast<int>(i) == kShownHalf;
    series->SetSeriesColor(centre ? clRed : clBlue);
    series->SetActive(centre);
    Series[i] = series;
  }

  TimescaleLabel = new TLabel(this);
  TimescaleLabel->SetParent(this);
  TimescaleLabel->SetBounds(8, 304, 120, 13);
  TimescaleLabel->SetCaption(LoadResString(SWaveleterTimeScaleCaption));
  DigitEditTimescale = new TDigitEdit(this);
  DigitEditTimescale->SetParent(this);
  DigitEditTimescale->SetBounds(160, 300, 105, 21);
  // The lower limit keeps the time scale above zero, which a kernel needs to have any weight.
  DigitEditTimescale->SetMinVal(0.1L);
  DigitEditTimescale->SetMaxVal(20);
  DigitEditTimescale->SetStep(0.1L);
  DigitEditTimescale->SetAvailableDecimal(true);

  // The count, step and invert controls are created hidden, yet DisplayToolParam still fills them
  // and their handlers are attached below.
  HarmonicCountLabel = new TLabel(this);
  HarmonicCountLabel->SetParent(this);
  HarmonicCountLabel->SetBounds(8, 334, 120, 13);
  HarmonicCountLabel->SetCaption(LoadResString(SWaveleterHarmonicCountCaption));
  HarmonicCountLabel->SetVisible(false);
  cbHarmonicCount = new TComboBox(this);
  cbHarmonicCount->SetParent(this);
  cbHarmonicCount->SetStyle(csDropDownList);
  cbHarmonicCount->SetBounds(160, 330, 105, 21);
  // Item i stands for 2i + 1 harmonics; DisplayToolParam and cbHarmonicCountChange both rely on
  // this order.
  cbHarmonicCount->SetItems({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("7"),
                             QStringLiteral("9")});
  cbHarmonicCount->SetVisible(false);

  DHarmonicLabel = new TLabel(this);
  DHarmonicLabel->SetParent(this);
  DHarmonicLabel->SetBounds(8, 364, 120, 13);
  DHarmonicLabel->SetCaption(LoadResString(SWaveleterHarmonicStepCaption));
  DHarmonicLabel->SetVisible(false);
  DigitEditDHarmonic = new TDigitEdit(this);
  DigitEditDHarmonic->SetParent(this);
  DigitEditDHarmonic->SetBounds(160, 360, 105, 21);
  // No maximum is given here because it depends on the time scale and count; ApplyStepBound sets
  // it.
  DigitEditDHarmonic->SetMinVal(0.1L);
  DigitEditDHarmonic->SetStep(0.1L);
  DigitEditDHarmonic->SetAvailableDecimal(true);
  DigitEditDHarmonic->SetVisible(false);

  InvertCheckBox = new TCheckBox(this);
  InvertCheckBox->SetParent(this);
  InvertCheckBox->SetBounds(8, 394, 97, 17);
  InvertCheckBox->SetCaption(LoadResString(SWaveleterInvertCaption));
  InvertCheckBox->SetVisible(false);

  ExecCheckBox->SetBounds(8, 420, 97, 17);
  OKBitBtn->SetBounds(110, 448, 75, 25);
  CancelBitBtn->SetBounds(190, 448, 75, 25);
  KeepEnterIn(DigitEditTimescale);
  KeepEnterIn(cbHarmonicCount);
  KeepEnterIn(DigitEditDHarmonic);

  DigitEditTimescale->OnChangeFinish = [this](TObject* sender) { DigitEditTimescaleChangeFinish(sender); };
  DigitEditDHarmonic->OnChangeFinish = [this](TObject* sender) { DigitEditDHarmonicChangeFinish(sender); };
  cbHarmonicCount->OnChange = [this](TObject* sender) { cbHarmonicCountChange(sender); };
  InvertCheckBox->OnClick = [this](TObject* sender) { InvertCheckBoxClick(sender); };
  OKBitBtn->OnClick = [this](TObject* sender) { OKClick(sender); };
  // A reapply request redraws the kernels even when the filter is switched off, but goes on to the
  // click handler just when the Apply box is checked.
  SetMessageHandler(WM_TOOLREAPPLY, [this](TMessage&) {
    if (!Vsbl) return;
    DrawKernels();
    if (ExecCheckBox->Checked()) ExecCheckBoxClick(this);
  });
}

// The cast is unchecked and Tool is dereferenced, so Tool must be set and be a TWavelet.
TWavelet& TWaveleterForm::Wavelet() const { return static_cast<TWavelet&>(*Tool); }

void TWaveleterForm::DisplayToolParam() {
  TWavelet& tool = Wavelet();
  DigitEditTimescale->SetValueReal(tool.Timescale);
  InvertCheckBox->SetChecked(tool.isInvert);
  const int count = tool.GetHarmonicCount();
  // A count of 5 selects item 2. An even count, or one above 9, has no item and shows as no
  // selection, leaving the tool's count unchanged.
  cbHarmonicCount->SetItemIndex(count % 2 == 1 && count <= 9 ? count / 2 : -1);
  DigitEditDHarmonic->SetValueReal(tool.dHarmonic);
  // Comes after the step is shown, since it may shorten the step and rewrite the edit, and before
  // drawing, so that the chart uses the corrected step.
  ApplyStepBound();
  DrawKernels();
}

// Needed after a change of time scale, count or step. The tool works out the bound and may lower
// its own step; the edit's text is rewritten just in that case. With T = 2 and 3 harmonics, a step
// of 1.5 turns into 1.3 in both the tool and the edit, and 1.3 becomes the edit's maximum.
void TWaveleterForm::ApplyStepBound() {
  if (!Tool) return;
  DigitEditDHarmonic->SetMinVal(0.1L);
  const long double before = Wavelet().dHarmonic;
  const long double limit = Wavelet().ApplyHarmonicStepBound();
  if (Wavelet().dHarmonic != before) DigitEditDHarmonic->SetValueReal(limit);
  DigitEditDHarmonic->SetMaxVal(limit);
}

void TWaveleterForm::DrawKernels() {
  if (!Tool) return;
  TWavelet& tool = Wavelet();
  const int32_t channel = tool.CurrentNumberView;
  // The lines and the shared bounds read below come from this call, so it must precede the
  // drawing.
  tool.PrepareLine(channel);
  const double dt = static_cast<double>(tool.SampleInterval(channel));
  for (TLineSeries* series : Series) series->Clear();
  const TWaveletKernels& k = tool.Kernels;
  for (int h = -tool.HarmonicHalf(); h <= tool.HarmonicHalf(); ++h) {
    // The tool allows up to 19 harmonics but there are nine series; with a count of 11, harmonics
    // -5 and 5 are skipped here, which keeps the index below within 0 .. 8.
    if (h < -kShownHalf || h > kShownHalf) continue;
    TLineSeries* series = Series[static_cast<size_t>(h + kShownHalf)];
    const std::vector<long double>& line = k.Line(h);
    // The bounds cover the kernels of all harmonics, so each series spans the same samples.
    // Amplitude goes along x and time along y, counted from the line's centre: with dt = 0.2, ten
    // samples past the centre lie at 2 ns.
    for (int j = std::max(k.mstart, 0); j <= k.mstop && j < static_cast<int>(line.size()); ++j)
      series->AddXY(static_cast<double>(line[static_cast<size_t>(j)]),
                    (j - PluginsOnline::TWavelet::LineCentre) * dt);
  }
  // Without a sample interval both ends would be 0, so the axis keeps its previous range. With dt
  // = 0.2 it runs from -7.5 to 7.5 ns.
  if (dt > 0) Chart1->LeftAxis()->SetMinMax(-kAxisSamples * dt, kAxisSamples * dt);
  const double scale = static_cast<double>(tool.Timescale), step = static_cast<double>(tool.dHarmonic);
  // One harmonic step on this axis matches one series number on the right axis: T = 2 and step 1
  // give -2 .. 6, with the centre harmonic at 2.
  Chart1->TopAxis()->SetMinMax(scale - kShownHalf * step, scale + kShownHalf * step);
}

// Draws last, so that the kernels are rebuilt from the tool's values as the click handler leaves
// them.
void TWaveleterForm::Apply(TObject* Sender) {
  ExecCheckBoxClick(Sender);
  DrawKernels();
}

void TWaveleterForm::DigitEditTimescaleChangeFinish(TObject* Sender) {
  if (!Tool || !Vsbl) return;
  Wavelet().Timescale = DigitEditTimescale->ValueReal();
  // The bound is proportional to the time scale, so a smaller scale can force the step down before
  // the filter is applied.
  ApplyStepBound();
  // While the tool is running the new value is kept, but neither the click handler nor the redraw
  // is called from here.
  if (!Tool->runing) Apply(Sender);
}

void TWaveleterForm::DigitEditDHarmonicChangeFinish(TObject* Sender) {
  if (!Tool || !Vsbl) return;
  Wavelet().dHarmonic = DigitEditDHarmonic->ValueReal();
  // A typed step above the bound is brought back here before it is used.
  ApplyStepBound();
  if (!Tool->runing) Apply(Sender);
}

void TWaveleterForm::cbHarmonicCountChange(TObject* Sender) {
  if (!Tool || !Vsbl) return;
  const int index = cbHarmonicCount->ItemIndex();
  // Index 2 gives 5 harmonics; with nothing selected the index is -1 and the count stays.
  if (index >= 0) Wavelet().SetHarmonicCount(2 * index + 1);
  ApplyStepBound();
  Apply(Sender);
}

void TWaveleterForm::InvertCheckBoxClick(TObject* Sender) {
  if (!Tool || !Vsbl) return;
  Wavelet().isInvert = InvertCheckBox->Checked();
  Apply(Sender);
}

// Stores the working values in the current channel's set before the inherited OK handling runs;
// SaveParamPlugin first waits for a run in progress.
void TWaveleterForm::OKClick(TObject* Sender) {
  if (!Tool) return;
  Tool->SaveParamPlugin(Tool->CurrentNumberView);
  OKBitBtnClick(Sender);
}
