/*
 * Builds the dialog for the frequency filter tools and carries values between its controls and the
 * tool. A confirmed edit only moves its track bar; the bar's change handler does the rest: it
 * writes the position back into the edit and, while the dialog is live, sets the tool's value,
 * stores the channel's set and, unless the tool is running, calls ApplyClick. ApplyClick leaves
 * the spectra to the run it starts or, when none is expected, has the tool redraw them. The tool
 * hands the finished lines back through ShowSpectra. Handlers that reach the tool test Tool first,
 * because a close can clear it.
 */
#include "tools/frequency_filter_form.h"

#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "tools/frequency_filter_tool.h"

#include <algorithm>

RESOURCESTRING(SFrequencyFormCaption, "Filter");
RESOURCESTRING(SFilterTypeCaption, "Filter Type");
RESOURCESTRING(SFrequencyMHzCaption, "Frequency, MHz");
RESOURCESTRING(SFrequencyGHzAxisTitle, "Frequency, GHz");
RESOURCESTRING(SSpectrumInputTitle, "Input");
RESOURCESTRING(SSpectrumOutputTitle, "Output");
RESOURCESTRING(SSpectrumFilterTitle, "Filter");

namespace {
constexpr TColor FilterLineColor = 0x00AE00;

TLineSeries* AddSeries(TComponent* owner, TChart* chart, const TResourceString& title, TColor color) {
  auto* series = new TLineSeries(owner);
  series->SetTitle(LoadResString(title));
  series->SetSeriesColor(color);
  series->SetParentChart(chart);
  return series;
}

// The type buttons' captions are padded with blanks, as the bar lays them out.
QString PaddedCaption(const TResourceString& caption) {
  return QStringLiteral("    ") + LoadResString(caption) + QStringLiteral("    ");
}
}  // namespace

TFrequencyFilterForm::TFrequencyFilterForm(TComponent* AOwner, const TFrequencyFormLayout& layout)
    : TToolForm(AOwner, [] {
        // The options are built in a lambda because the base constructor needs them complete
        // before this body runs.
        TToolFormOptions options;
        options.BlockingPreview = true;
        return options;
      }()) {
  SetCaption(LoadResString(SFrequencyFormCaption));
  SetClientWidth(461);
  SetClientHeight(457);
  // EditCaption, ExecCheckBox, OKBitBtn and CancelBitBtn are not created in this constructor: the
  // base has them ready, and only their places are set.
  EditCaption->SetBounds(8, 8, 445, 21);

  TypeGroupBox = new TGroupBox(this);
  TypeGroupBox->SetParent(this);
  TypeGroupBox->SetBounds(8, 36, 445, 57);
  TypeGroupBox->SetCaption(LoadResString(SFilterTypeCaption));
  TypeToolBar = new TToolBar(this);
  TypeToolBar->SetParent(TypeGroupBox);
  TypeToolBar->SetBounds(8, 20, 429, 29);
  TypeToolBar->SetButtonSize(214, 29);
  const TResourceString* typeCaptions[2] = {layout.FirstTypeCaption, layout.SecondTypeCaption};
  const uint8_t types[2] = {layout.FirstType, layout.SecondType};
  for (int i = 0; i < 2; ++i) {
    auto* button = new TToolButton(this);
    button->SetStyle(tbsCheck);
    button->SetGrouped(true);
    button->SetParent(TypeToolBar);
    button->SetCaption(PaddedCaption(*typeCaptions[i]));
    // The tag carries the type's value, so the order of the buttons need not follow the values:
    // DisplayToolParam finds the button by its tag and TypeButtonClick passes the tag to SetType.
    button->SetTag(types[i]);
    button->OnClick = [this](TObject* sender) { TypeButtonClick(sender); };
    TypeButtons[i] = button;
  }
  // Any DownButton other than 1 selects the first button, so the index stays within the two.
  TypeButtons[layout.DownButton == 1 ? 1 : 0]->SetDown(true);

  FrequencyGroupBox = new TGroupBox(this);
  FrequencyGroupBox->SetParent(this);
  FrequencyGroupBox->SetBounds(8, 100, 445, 57);
  FrequencyGroupBox->SetCaption(LoadResString(SFrequencyMHzCaption));
  FrequencyDigitEdit = new TDigitEdit(this);
  FrequencyDigitEdit->SetParent(FrequencyGroupBox);
  FrequencyDigitEdit->SetBounds(8, 24, 73, 21);
  FrequencyDigitEdit->SetAvailableDecimal(true);
  // Provisional limits: DisplayToolParam replaces them, here and on the track bar, with the tool's
  // own range.
  FrequencyDigitEdit->SetMinVal(1);
  FrequencyDigitEdit->SetMaxVal(3000);
  FrequencyDigitEdit->SetStep(1);
  FrequencyTrackBar = new TTrackBar(this);
  FrequencyTrackBar->SetParent(FrequencyGroupBox);
  FrequencyTrackBar->SetBounds(88, 20, 349, 29);
  FrequencyTrackBar->SetRange(1, 3000);
  FrequencyTrackBar->SetPageSize(100);

  SecondGroupBox = new TGroupBox(this);
  SecondGroupBox->SetParent(this);
  SecondGroupBox->SetBounds(8, 164, 445, 57);
  SecondGroupBox->SetCaption(LoadResString(*layout.SecondCaption));
  SecondDigitEdit = new TDigitEdit(this);
  SecondDigitEdit->SetParent(SecondGroupBox);
  SecondDigitEdit->SetBounds(8, 24, 73, 21);
  // The edit and its track bar get the same limits, so a value copied from one to the other fits.
  // DisplayToolParam leaves these limits as they are.
  SecondDigitEdit->SetMinVal(layout.SecondMin);
  SecondDigitEdit->SetMaxVal(layout.SecondMax);
  SecondDigitEdit->SetStep(1);
  SecondTrackBar = new TTrackBar(this);
  SecondTrackBar->SetParent(SecondGroupBox);
  SecondTrackBar->SetBounds(88, 20, 349, 29);
  SecondTrackBar->SetRange(layout.SecondMin, layout.SecondMax);
  SecondTrackBar->SetPageSize(4);

  Chart1 = new TChart(this);
  Chart1->SetParent(this);
  Chart1->SetBounds(8, 228, 445, 185);
  Chart1->BottomAxis()->SetTitle(LoadResString(SFrequencyGHzAxisTitle));
  Chart1->BottomAxis()->SetLabelFormat(QStringLiteral("#,##0.##"));
  Chart1->LeftAxis()->SetLabels(false);
  Chart1->RightAxis()->SetVisible(false);
  Chart1->TopAxis()->SetVisible(false);
  InputSeries = AddSeries(this, Chart1, SSpectrumInputTitle, clRed);
  OutputSeries = AddSeries(this, Chart1, SSpectrumOutputTitle, clBlue);
  FilterSeries = AddSeries(this, Chart1, SSpectrumFilterTitle, FilterLineColor);
  // On its own axis the filter's curve is scaled apart from the trace spectra, whose amplitudes
  // depend on the data.
  FilterSeries->SetVertAxis(aRightAxis);
  Chart1->OnClick = [this](TObject* sender) { Chart1Click(sender); };

  ExecCheckBox->SetBounds(8, 426, 97, 17);
  OKBitBtn->SetBounds(298, 422, 75, 25);
  CancelBitBtn->SetBounds(378, 422, 75, 25);

  // Attached only after the ranges and limits are set, so that building the controls does not call
  // the track bar and edit handlers.
  FrequencyTrackBar->OnChange = [this](TObject* sender) { FrequencyTrackBarChange(sender); };
  SecondTrackBar->OnChange = [this](TObject* sender) { SecondTrackBarChange(sender); };
  FrequencyDigitEdit->OnChangeFinish = [this](TObject* sender) { FrequencyDigitEditChangeFinish(sender); };
  SecondDigitEdit->OnChangeFinish = [this](TObject* sender) { SecondDigitEditChangeFinish(sender); };
  ExecCheckBox->OnClick = [this](TObject* sender) { ApplyClick(sender); };
  KeepEnterIn(FrequencyDigitEdit);
  KeepEnterIn(SecondDigitEdit);
  // Shown: the protocol's opening, then the spectra of the shown trace.
  OnShow = [this](TObject* sender) {
    FormShow(sender);
    if (Tool) FilterTool().DrawSpectrum();
  };
}

// The cast is unchecked: Tool must be set and must be a TFrequencyFilterTool.
TFrequencyFilterTool& TFrequencyFilterForm::FilterTool() const { return static_cast<TFrequencyFilterTool&>(*Tool); }

void TFrequencyFilterForm::DisplayToolParam() {
  TFrequencyFilterTool& tool = FilterTool();
  const int32_t frequency = tool.Frequency();
  // Keeps the range from being inverted when the lowest frequency exceeds the highest: MinFr 4000
  // with MaxFr 3000 gives 3000 to 3000.
  const int32_t minFr = std::min(tool.MinFr, tool.MaxFr);
  FrequencyTrackBar->SetPosition(frequency);
  FrequencyTrackBar->SetRange(minFr, tool.MaxFr);
  FrequencyDigitEdit->SetMinVal(minFr);
  FrequencyDigitEdit->SetMaxVal(tool.MaxFr);
  // Read back from the bar rather than from the tool, so the edit shows the position the bar
  // really took and the two agree.
  FrequencyDigitEdit->SetValueInt(FrequencyTrackBar->Position());
  SecondTrackBar->SetPosition(SecondValue());
  SecondDigitEdit->SetValueInt(SecondTrackBar->Position());
  for (TToolButton* button : TypeButtons)
    if (button->Tag() == tool.ATypeFilter) button->SetDown(true);
}

void TFrequencyFilterForm::ShowSpectra(const std::vector<double>& axis, const std::vector<double>* input,
                                       const std::vector<double>* output, const std::vector<double>& filter) {
  InputSeries->Clear();
  OutputSeries->Clear();
  FilterSeries->Clear();
  const auto fill = [&axis](TLineSeries* series, const std::vector<double>& line) {
    // The shorter length bounds the loop, so an axis and a line of different sizes are not read
    // past their ends. Element 0 is skipped because the tool numbers its spectrum lines from 1:
    // vectors of 301 values give 300 points.
    const size_t n = std::min(axis.size(), line.size());
    for (size_t k = 1; k < n; ++k) series->AddXY(axis[k], line[k]);
  };
  if (input) fill(InputSeries, *input);
  if (output) fill(OutputSeries, *output);
  fill(FilterSeries, filter);
}

void TFrequencyFilterForm::FrequencyTrackBarChange(TObject* Sender) {
  // Done before the test for a live dialog, so the edit follows the bar even while the parameters
  // are being loaded.
  FrequencyDigitEdit->SetValueInt(FrequencyTrackBar->Position());
  if (!Vsbl || !Tool) return;
  TFrequencyFilterTool& tool = FilterTool();
  tool.SetFrequency(FrequencyDigitEdit->ValueInt());
  // Stored before ApplyClick, because redrawing the spectra may reload the channel's set, as
  // TFilter does in BeforeSpectrum; an unsaved frequency would then be replaced by the old one.
  tool.SaveParamPlugin(tool.CurrentNumberView);
  if (!tool.runing) ApplyClick(Sender);
}

void TFrequencyFilterForm::SecondTrackBarChange(TObject* Sender) {
  SecondDigitEdit->SetValueInt(SecondTrackBar->Position());
  if (!Vsbl || !Tool) return;
  SetSecondValue(SecondDigitEdit->ValueInt());
  FilterTool().SaveParamPlugin(Tool->CurrentNumberView);
  if (!Tool->runing) ApplyClick(Sender);
}

void TFrequencyFilterForm::FrequencyDigitEditChangeFinish(TObject*) {
  // Nothing is written to the tool here; the bar's change handler stores and applies the value, so
  // both ways of entering it take one path.
  FrequencyTrackBar->SetPosition(FrequencyDigitEdit->ValueInt());
}

void TFrequencyFilterForm::SecondDigitEditChangeFinish(TObject*) {
  SecondTrackBar->SetPosition(SecondDigitEdit->ValueInt());
}

void TFrequencyFilterForm::TypeButtonClick(TObject* Sender) {
  if (!Vsbl || !Tool) return;
  const auto* button = dynamic_cast<const TToolButton*>(Sender);
  if (!button) return;
  SetType(static_cast<uint8_t>(button->Tag()));
  Tool->SaveParamPlugin(Tool->CurrentNumberView);
  // Comes after the save, so that when channel 0 is the current one the other channels receive the
  // new type and not the previous one.
  if (adding) Tool->SetAllParamAs(0);
  ApplyClick(Sender);
}

void TFrequencyFilterForm::ApplyClick(TObject* Sender) {
  if (!Tool) return;
  TFrequencyFilterTool& tool = FilterTool();
  const T2Dview* view0 = tool.GetViewByIndx(0);
  // Decided before ExecCheckBoxClick, which can change the state it depends on or close the
  // dialog. Either flag is enough: with AExecuting still true, unticking the box also counts as a
  // preview.
  const bool previews = Vsbl && view0 && view0->NumTraces() > 0 && (tool.AExecuting || ExecCheckBox->Checked());
  ExecCheckBoxClick(Sender);
  if (!Tool) return;  // a deferred close went through
  // A run redraws the spectra itself in AfterRun while a dialog exists, so drawing here as well
  // would do the work twice. With NowRunned set, AfterChangeNumTrace is active and draws on its
  // own.
  if (!previews && !tool.NowRunned) tool.DrawSpectrum();
}

void TFrequencyFilterForm::Chart1Click(TObject*) {
  if (Tool) FilterTool().DrawSpectrum();
}
