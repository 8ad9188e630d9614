// The dialogs of the wavelet filter, the horizontal wavelet filter and the
// windowed background removal, offscreen with a fake window: what they show,
// what their controls change, and where they deviate from the protocol.

#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/digit_edit.h"
#include "radargram/tool_messages.h"
#include "tests/tools/tool_test_support.h"
#include "tools/horz_wavelet.h"
#include "tools/horz_waveleter_form.h"
#include "tools/tool_shell.h"
#include "tools/waveleter_form.h"
#include "tools/wavelet.h"
#include "tools/win_subtract_trace.h"
#include "tools/window_substr_average_form.h"

#include <gtest/gtest.h>

namespace wavelet_forms_test {

// Reports language 25 and five null views. The wavelet dialog test installs it just while the
// dialog opens, to show that the form's character set does not become 204 under this language.
class TRussianToolShell : public IToolShell {
public:
  int32_t Language() const override { return 25; }
  std::array<T2Dview*, 5> CurrentViews() const override { return {}; }
};

// Each test keeps its tool as a local, calls Bind and then Open, drives the controls and compares
// the tool's fields and the messages recorded by the host. The tool is gone before TearDown runs,
// while the host and the views last until the fixture is destroyed.
class WaveletFormsTest : public ::testing::Test {
protected:
  FakeToolHost host;
  HostScope scope{host};
  PoolThreadsScope threads{1};
  std::vector<std::unique_ptr<T2Dview>> views;

  // The tool gets raw pointers and the fixture keeps the ownership. A second call destroys the
  // views handed out before, so a tool bound earlier must not be used after it. A span of 10 ns
  // over 100 samples makes 0.1 ns a sample, which the time axis expectations rely on.
  void Bind(TCommonTool& tool) {
    views.clear();
    for (int c = 0; c < 5; ++c) {
      views.push_back(MakeChannel(3, 100));
      views.back()->Settings()->RestoreSpanWidth(10.0);
      SetSamples(*views.back(), TestTraces(3, 100));
      tool.SetView_(c, views.back().get());
    }
  }
  // The channel is chosen and its set fetched before SetPropertyes shows the dialog. TForm must be
  // the class the tool really creates, because the result of the cast is dereferenced. The
  // returned reference is good until the message loop has worked off a close.
  template <class TForm>
  TForm& Open(TCommonTool& tool, bool adding, int channel) {
    tool.SetCurrentNumberView(channel);
    tool.GetParam(channel);
    tool.SetPropertyes(adding);
    Application->ProcessMessages();
    // Requests caused by opening the dialog are dropped, so a test's list holds just what its own
    // steps cause.
    host.messages.clear();
    return *dynamic_cast<TForm*>(tool.Form());
  }
  // Works off what a close at the end of a test left in the queue, with the host still in place.
  void TearDown() override { Application->ProcessMessages(); }
};

TEST_F(WaveletFormsTest, BackgroundRemovalWindowAndGaussControls) {
  TWinSubtractTrace tool;
  Bind(tool);
  tool.KoefGausse = 1.5L;
  auto& form = Open<TWindowSubstrAverageForm>(tool, false, 1);
  EXPECT_EQ(form.Caption(), "Windowed Background Removal");
  EXPECT_EQ(form.WidthWindowDigitEdit->ValueInt(), 100);
  EXPECT_EQ(form.WidthWindowTrackBar->Position(), 100);
  EXPECT_EQ(form.WidthWindowTrackBar->Max(), 300);
  EXPECT_EQ(form.WidthWindowTrackBar->PageSize(), 20);
  EXPECT_FALSE(form.cbGausse->Visible());
  EXPECT_FALSE(form.cbKoefGausse->Visible());
  EXPECT_EQ(form.cbKoefGausse->Items(), (QStringList{"0.01", "0.15", "0.30", "0.60", "1.00"}));
  // The item text is not the factor itself: 1.5 selects "0.15" here, and choosing "0.60" further
  // down stores 3.0.
  EXPECT_EQ(form.cbKoefGausse->ItemIndex(), 1);

  // The edit moves the track bar, which sets the window of the dialog's channel.
  form.WidthWindowDigitEdit->SetValueInt(37);
  // The handler is called directly with a null sender, so it must not depend on the sender.
  form.WidthWindowDigitEditChangeFinish(nullptr);
  EXPECT_EQ(form.WidthWindowTrackBar->Position(), 37);
  EXPECT_EQ(tool.Param[1].WidthWindow, 37);
  EXPECT_EQ(tool.Param[0].WidthWindow, 100);
  Application->ProcessMessages();
  // The edit and the track bar both changed, yet exactly one run is requested.
  EXPECT_EQ(host.messages, (std::vector<TRecordedMessage>{{WM_TOOLSRUN, 202, 0}}));

  form.cbKoefGausse->SetItemIndex(3);
  form.cbKoefGausseChange(nullptr);
  EXPECT_EQ(tool.KoefGausse, 3.0L);
  // Setting the check is enough to reach the tool; the combo box above has its handler called by
  // hand.
  form.cbGausse->SetChecked(true);
  EXPECT_TRUE(tool.GausseRun);

  // A factor no item has selects none.
  tool.KoefGausse = 2.5L;
  form.DisplayParam();
  EXPECT_EQ(form.cbKoefGausse->ItemIndex(), -1);
  form.CloseDialog();
}

TEST_F(WaveletFormsTest, WaveletDialogKeepsTheDefaultCharacterSetAndDrawsHarmonicZero) {
  TWavelet tool;
  Bind(tool);
  TRussianToolShell shell;
  SetToolShell(&shell);
  auto& form = Open<TWaveleterForm>(tool, false, 2);
  // The shell is a local, so it is taken out again before the test can end and leave a dangling
  // pointer.
  SetToolShell(nullptr);
  EXPECT_NE(form.Font()->Charset(), 204);
  EXPECT_EQ(form.Caption(), "Wavelet Filter");
  EXPECT_FALSE(form.cbHarmonicCount->Visible());
  EXPECT_FALSE(form.DigitEditDHarmonic->Visible());
  EXPECT_FALSE(form.InvertCheckBox->Visible());
  EXPECT_EQ(form.DigitEditTimescale->ValueReal(), 2.0L);
  // Harmonic 0 in red, the others hidden; the time axis spans +-37.5 samples.
  EXPECT_EQ(form.Series[4]->SeriesColor(), clRed);
  EXPECT_GT(form.Series[4]->Count(), 0);
  EXPECT_EQ(form.Series[4]->Count(), tool.Kernels.mstop - tool.Kernels.mstart + 1);
  EXPECT_FALSE(form.Series[0]->Active());
  EXPECT_EQ(form.Chart1->LeftAxis()->Title(), "Time, ns");
  EXPECT_DOUBLE_EQ(form.Chart1->LeftAxis()->Maximum(), 37.5 * 0.1);
  // Top: the time scales of the nine series, 2 +- 4 x 1 ns; right: their numbers.
  EXPECT_EQ(form.Chart1->TopAxis()->Title(), "Time Scale, ns");
  EXPECT_EQ(std::pair(form.Chart1->TopAxis()->Minimum(), form.Chart1->TopAxis()->Maximum()), std::pair(-2.0, 6.0));
  EXPECT_EQ(std::pair(form.Chart1->RightAxis()->Minimum(), form.Chart1->RightAxis()->Maximum()), std::pair(0.0, 8.0));

  // The time scale goes to the dialog's channel and previews.
  form.DigitEditTimescale->SetValueReal(3.5L);
  form.DigitEditTimescaleChangeFinish(nullptr);
  EXPECT_EQ(tool.Param[2].Timescale, 3.5L);
  EXPECT_EQ(tool.Param[1].Timescale, 2.0L);
  Application->ProcessMessages();
  EXPECT_EQ(host.messages, (std::vector<TRecordedMessage>{{WM_TOOLSRUN, 202, 0}}));

  // Three harmonics: the step bound and three series.
  form.cbHarmonicCount->SetItemIndex(1);
  form.cbHarmonicCountChange(nullptr);
  EXPECT_EQ(tool.GetHarmonicCount(), 3);
  EXPECT_EQ(form.DigitEditDHarmonic->MaxVal(), 2.3L);  // Int(10 x 3.5 / 1.5) / 10
  EXPECT_GT(form.Series[3]->Count(), 0);
  EXPECT_GT(form.Series[5]->Count(), 0);
  // The step of 1.0 lies under the new bound of 2.3 and is kept, giving 3.5 + 4 = 7.5. The axis
  // still spans nine series although three are drawn.
  EXPECT_DOUBLE_EQ(form.Chart1->TopAxis()->Maximum(), 3.5 + 4 * 1.0);

  // The window's re-apply redraws the kernels and, with Apply checked, previews.
  Application->ProcessMessages();
  host.messages.clear();
  tool.Timescale = 5.0L;
  // The axis is checked before the message loop runs, so the redraw has to happen inside
  // SendMessage. The preview need only have arrived once the loop has run.
  SendMessage(form.Handle(), WM_TOOLREAPPLY, 0, 0);
  EXPECT_DOUBLE_EQ(form.Chart1->TopAxis()->Maximum(), 5.0 + 4 * 1.0);
  Application->ProcessMessages();
  EXPECT_EQ(host.messages, (std::vector<TRecordedMessage>{{WM_TOOLSRUN, 202, 0}}));
  form.ExecCheckBox->SetChecked(false);
  Application->ProcessMessages();
  host.messages.clear();
  // The value must differ from the 5.0 drawn last: the axis end then moves from 9.0 to 7.5, which
  // proves a redraw.
  tool.Timescale = 3.5L;
  SendMessage(form.Handle(), WM_TOOLREAPPLY, 0, 0);
  EXPECT_DOUBLE_EQ(form.Chart1->TopAxis()->Maximum(), 3.5 + 4 * 1.0) << "redrawn with Apply clear too";
  Application->ProcessMessages();
  EXPECT_TRUE(host.messages.empty()) << "no preview with Apply clear";

  // OK stores the dialog's channel's set and closes.
  tool.Timescale = 4.0L;
  form.OKBitBtn->Click();
  EXPECT_EQ(tool.Param[2].Timescale, 4.0L);
  // The form is still read after the click, so closing must hide it first. After the next pass of
  // the loop the tool has no form and the reference is dead.
  EXPECT_FALSE(form.Visible());
  Application->ProcessMessages();
  EXPECT_EQ(tool.Form(), nullptr);
}

TEST_F(WaveletFormsTest, HorizontalDialogShowsHalfTheWindow) {
  THorzWavelet tool;
  Bind(tool);
  auto& form = Open<THorzWaveleterForm>(tool, false, 0);
  EXPECT_EQ(form.Caption(), "Horz Wavelet Filter");
  EXPECT_EQ(form.DigitEditWidthWindow->ValueInt(), 25);
  EXPECT_EQ(form.Chart1->LeftAxis()->Title(), "Traces");
  EXPECT_GT(form.Series[4]->Count(), 0);
  EXPECT_DOUBLE_EQ(form.Chart1->LeftAxis()->Maximum(), 25);
  // The edit holds half of the tool's window: 30 is stored as 60, both in the working field and in
  // channel 0's set, and the axis ends at 30.
  form.DigitEditWidthWindow->SetValueInt(30);
  form.DigitEditWidthWindowChangeFinish(nullptr);
  EXPECT_EQ(tool.WidthWindow, 60);
  EXPECT_EQ(tool.Param[0].WidthWindow, 60);
  EXPECT_DOUBLE_EQ(form.Chart1->LeftAxis()->Maximum(), 30);
  EXPECT_EQ(form.Chart1->TopAxis()->Title(), "Harmonic");

  // The window's re-apply redraws the kernel and, with Apply checked, previews.
  Application->ProcessMessages();
  host.messages.clear();
  tool.WidthWindow = 80;
  SendMessage(form.Handle(), WM_TOOLREAPPLY, 0, 0);
  EXPECT_DOUBLE_EQ(form.Chart1->LeftAxis()->Maximum(), 40);
  Application->ProcessMessages();
  EXPECT_EQ(host.messages, (std::vector<TRecordedMessage>{{WM_TOOLSRUN, 202, 0}}));
  form.ExecCheckBox->SetChecked(false);
  Application->ProcessMessages();
  host.messages.clear();
  // Going from 80 back to 60 moves the axis end from 40 to 30, so a missing redraw would show.
  tool.WidthWindow = 60;
  SendMessage(form.Handle(), WM_TOOLREAPPLY, 0, 0);
  EXPECT_DOUBLE_EQ(form.Chart1->LeftAxis()->Maximum(), 30);
  Application->ProcessMessages();
  EXPECT_TRUE(host.messages.empty()) << "no preview with Apply clear";
  form.CloseDialog();
}

}  // namespace wavelet_forms_test
