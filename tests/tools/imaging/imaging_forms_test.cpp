// The imaging tools' dialogs offscreen with a fake window: the generator's
// thirteen edits (shown from the tool, stored on a finished entry, previewed,
// no keys of its own, the antenna's spacing when adding) and the migrations'
// wheel-mode rule, antenna-offset label, placement and sets.

#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "radargram/tool_messages.h"
#include "tests/tools/imaging/migration_test_support.h"
#include "tools/imaging/gen_test_form.h"
#include "tools/imaging/gen_test_tool.h"
#include "tools/imaging/migration_adv_form.h"
#include "tools/imaging/migration_adv_tool.h"
#include "tools/imaging/migration_form.h"
#include "tools/imaging/migration_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace imaging_forms_test {

using imaging_test_support::MakeWheelChannel;
using imaging_test_support::TWheelChannel;

// The request to run the tools on all channels. A preview of one channel carries that channel's
// number in place of 202.
const TRecordedMessage kRunAll{WM_TOOLSRUN, 202, 0};

// The host is declared before the scope that installs it and so outlives it. The views come last
// and are destroyed first.
class ImagingFormsTest : public ::testing::Test {
protected:
  FakeToolHost host;
  HostScope scope{host};
  PoolThreadsScope threads{1};
  std::vector<std::unique_ptr<T2Dview>> views;

  // Gives the tool five small channels of the same mode. The views member owns them, while the
  // host gets plain pointers, so a test that binds a second tool has to clear both lists first.
  void Bind(TCommonTool& tool, TRunMode mode) {
    for (int c = 0; c < 5; ++c) {
      TWheelChannel w;
      w.traces = 6;
      w.longTrace = 16;
      w.unit = Unit03;
      w.mode = mode;
      views.push_back(MakeWheelChannel(w, TestTraces(6, 16)));
      tool.SetView_(c, views.back().get());
      host.views.push_back(views.back().get());
    }
  }
  // Selects the channel and loads its set before the dialog is opened, so that the form starts
  // from that channel's values. The messages caused by the opening are handled before the form is
  // returned.
  template <class TForm>
  TForm& Open(TCommonTool& tool, bool adding, int channel = 0) {
    tool.SetCurrentNumberView(channel);
    tool.GetParam(channel);
    EXPECT_EQ(tool.SetPropertyes(adding), 1);
    auto* form = dynamic_cast<TForm*>(tool.Form());
    EXPECT_NE(form, nullptr);
    Application->ProcessMessages();
    return *form;
  }
  // Handles what is still queued, then hands over the recorded messages and empties the record.
  // Each call therefore reports what happened since the previous one.
  std::vector<TRecordedMessage> Drain() {
    Application->ProcessMessages();
    std::vector<TRecordedMessage> m = host.messages;
    host.messages.clear();
    return m;
  }
  void TearDown() override { Application->ProcessMessages(); }
};

TEST_F(ImagingFormsTest, GeneratorDialogShowsTheToolAndStoresFinishedEntries) {
  TGenTestTool tool;
  Bind(tool, rmWheel);
  TGenTestForm& form = Open<TGenTestForm>(tool, true);
  EXPECT_EQ(form.Caption(), "Generate Test");
  EXPECT_EQ(form.ClientWidth(), 220);
  EXPECT_EQ(form.ClientHeight(), 492);
  // The expected value is the double 0.142 widened to long double. The literal 0.142L is a
  // different number and would fail an exact comparison.
  EXPECT_EQ(tool.DistanceRecept, static_cast<long double>(0.142)) << "adding takes the antenna's spacing";
  EXPECT_NEAR(static_cast<double>(form.DistanceTRDigitEdit->ValueReal()), 0.142, 1e-12);
  const std::vector<TDigitEdit*> edits{form.MultInputSignalDigitEdit, form.SetRandomDigitEdit, form.X1DigitEdit,
                                       form.Y1DigitEdit, form.TopAmp1DigitEdit, form.DecAmpPercent1DigitEdit,
                                       form.SizeParabol1DigitEdit, form.X2DigitEdit, form.Y2DigitEdit,
                                       form.TopAmp2DigitEdit, form.DecAmpPercent2DigitEdit, form.SizeParabol2DigitEdit};
  std::vector<int> shown;
  for (TDigitEdit* e : edits) shown.push_back(e->ValueInt());
  // The numbers follow the order of the edits list: input multiplier, noise, then five values for
  // each of the two hyperbolas.
  EXPECT_EQ(shown, (std::vector<int>{100, 0, 100, 150, 1000, 5, 50, 200, 100, 2000, 5, 40}));
  EXPECT_EQ(form.DecAmpPercent1DigitEdit->MaxVal(), 99);
  EXPECT_FALSE(form.DecAmpPercent1DigitEdit->AvailableDecimal());
  const auto opened = Drain();
  // Counts this one message instead of asking for an empty list, since opening the dialog may
  // record others.
  EXPECT_EQ(std::count(opened.begin(), opened.end(), kRunAll), 0) << "no preview when shown while adding";

  // A finished entry: the value as an integer (halves to even) into every set
  // while adding, and a preview.
  form.X1DigitEdit->SetValueReal(32.5L);
  // Setting the value does not stand for a finished entry; the test calls the handler itself, as
  // the control would when the user leaves the field.
  form.X1DigitEdit->OnChangeFinish(form.X1DigitEdit);
  // 32.5 lies between 32 and 33 and goes to the even one; rounding halves up would store 33.
  EXPECT_EQ(tool.X1, 32);
  for (const TGenTestParam& p : tool.Param) EXPECT_EQ(p.X1, 32);
  EXPECT_EQ(Drain(), (std::vector<TRecordedMessage>{kRunAll}));
  form.SizeParabol2DigitEdit->SetValueReal(7);
  form.SizeParabol2DigitEdit->OnChangeFinish(form.SizeParabol2DigitEdit);
  EXPECT_EQ(tool.SizeParabol2, 7);
  form.DistanceTRDigitEdit->SetValueReal(-1.25L);
  form.DistanceTRDigitEdit->OnChangeFinish(form.DistanceTRDigitEdit);
  // The distance is kept as a real number with its sign, unlike the integer fields above.
  EXPECT_EQ(tool.DistanceRecept, -1.25L);
  EXPECT_EQ(form.CancelBitBtn->Caption(), "Restore");

  // No key handling of its own.
  EXPECT_FALSE(form.KeyPreview());
  EXPECT_FALSE(form.OnKeyDown);
  form.CloseDialog();
}

TEST_F(ImagingFormsTest, GeneratorEditingPreviewsItsOwnChannel) {
  TGenTestTool tool;
  Bind(tool, rmWheel);
  TGenTestForm& form = Open<TGenTestForm>(tool, false, 2);
  // Throws away the messages of the opening, so that the checks below see those of the edits.
  Drain();
  form.Y2DigitEdit->SetValueReal(60);
  form.Y2DigitEdit->OnChangeFinish(form.Y2DigitEdit);
  EXPECT_EQ(tool.Param[2].Y2, 60);
  // While editing, the entry goes to the dialog's own set, number 2; set 1 still has its initial
  // 100. While adding, the same entry would reach all sets.
  EXPECT_EQ(tool.Param[1].Y2, 100);
  EXPECT_EQ(Drain(), (std::vector<TRecordedMessage>{{WM_TOOLSRUN, 2, 0}}));
  // Apply switched off re-runs every channel, so that all of them lose the tool.
  form.ExecCheckBox->SetChecked(false);
  EXPECT_EQ(Drain(), (std::vector<TRecordedMessage>{kRunAll}));
  // With Apply off an edit previews nothing.
  form.Y2DigitEdit->SetValueReal(70);
  form.Y2DigitEdit->OnChangeFinish(form.Y2DigitEdit);
  EXPECT_EQ(Drain(), (std::vector<TRecordedMessage>{}));
  form.CloseDialog();
}

TEST_F(ImagingFormsTest, AdvancedMigrationDialogOnAWheelProfile) {
  TMigrationAdvTool tool;
  Bind(tool, rmWheel);
  TMigrationAdvParam set{true, 5, 20, 20, 1.5L};
  // Stored before the dialog opens, because Open loads the working values from the set of channel
  // 1.
  tool.SetParam(1, &set);
  TMigrationAdvForm& form = Open<TMigrationAdvForm>(tool, false, 1);
  EXPECT_EQ(form.Caption(), "Migration");
  EXPECT_FALSE(form.StaticText->Visible());
  EXPECT_EQ(form.StaticText->Caption(), "This tool applies only to profiles obtained with the measuring wheel");
  // The label shows the set's last value, 1.5, with two decimals.
  EXPECT_EQ(form.DistanceReceptDigitEdit->Caption(), "Antennas offset 1.50 m");
  EXPECT_TRUE(form.ExecCheckBox->Checked());
  EXPECT_GT(host.chartOriginAsked[1], 0) << "beside the dialog's channel's chart";
  // Apply off while editing goes to every set and the chain re-runs.
  form.ExecCheckBox->SetChecked(false);
  for (const TMigrationAdvParam& p : tool.Param) EXPECT_FALSE(p.Apply);
  EXPECT_FALSE(form.StaticText->Visible());
  // A double click rebuilds the diagram.
  tool.Diagram.Wdiag = 0;
  form.OnDblClick(&form);
  EXPECT_EQ(tool.Diagram.Wdiag, 1);
  form.CloseDialog();
}

TEST_F(ImagingFormsTest, MigrationDialogsOnOtherProfilesSwitchApplyOffAndSayWhy) {
  {
    TMigrationAdvTool tool;
    Bind(tool, rmCont);
    TMigrationAdvForm& form = Open<TMigrationAdvForm>(tool, true);
    EXPECT_TRUE(form.StaticText->Visible());
    EXPECT_FALSE(form.ExecCheckBox->Checked());
    // On a profile without the wheel the opening itself clears both the box and the tool's
    // execution flag, and no run is requested.
    EXPECT_FALSE(tool.GetExecuting());
    const auto opened = Drain();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), kRunAll), 0);
    // Ticking Apply stores the sets, then the rule clears the box again in
    // place of the preview: the chain is not re-run.
    form.ExecCheckBox->SetChecked(true);
    // The stored sets and the working flag part here: the tick has reached set 3, while the tool
    // itself stays switched off.
    EXPECT_TRUE(tool.Param[3].Apply);
    EXPECT_FALSE(form.ExecCheckBox->Checked());
    EXPECT_FALSE(tool.GetExecuting());
    EXPECT_EQ(Drain(), (std::vector<TRecordedMessage>{}));
    form.CloseDialog();
  }
  views.clear();
  // The host's pointers are dropped together with the channels they point to. Bind appends, so
  // leftovers would also keep their places at the front of the list and stand for channels 0 to 4.
  host.views.clear();
  {
    TMigrationTool tool;
    Bind(tool, rmCont);
    TMigrationForm& form = Open<TMigrationForm>(tool, true);
    EXPECT_TRUE(form.StaticText->Visible());
    EXPECT_FALSE(form.ExecCheckBox->Checked());
    Drain();
    form.ExecCheckBox->SetChecked(true);
    EXPECT_FALSE(form.ExecCheckBox->Checked());
    EXPECT_EQ(Drain(), (std::vector<TRecordedMessage>{})) << "the rule, not a preview";
    form.CloseDialog();
  }
}

TEST_F(ImagingFormsTest, MigrationDialogSitsBesideChannelZeroAndAddingStoresApplyOnly) {
  TMigrationTool tool;
  Bind(tool, rmWheel);
  TMigrationForm& form = Open<TMigrationForm>(tool, true, 2);
  EXPECT_EQ(form.Caption(), "Migration");
  // The dialog is opened for channel 2 but asks for the position of chart 0 and not of its own.
  // The advanced migration's dialog asks for its own channel's chart.
  EXPECT_GT(host.chartOriginAsked[0], 0);
  EXPECT_EQ(host.chartOriginAsked[2], 0);
  EXPECT_FALSE(form.StaticText->Visible());
  form.ExecCheckBox->SetChecked(false);
  // Apply is the exception to the per-channel rule: here it changes while adding and reaches each
  // set, as it also does while editing in the advanced dialog.
  for (const TMigrationParam& p : tool.Param) EXPECT_FALSE(p.Apply) << "a changed Apply goes to every set";
  form.CloseDialog();
}

}  // namespace imaging_forms_test
