// The progress panel of the planning program's file work: its layout for a
// window width, and what the bar and the text field show as the work goes on.

#include "project/progress_panel.h"

#include "platform/ui/edit_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/progress_bar.h"

#include <gtest/gtest.h>

namespace {

class ProgressPanel : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 800, 300);
    form->Show();
    panel = new TProgressPanel(form);
    panel->SetParent(form);
  }
  void TearDown() override { form->Free(); }

  TForm* form = nullptr;
  TProgressPanel* panel = nullptr;
};

TEST_F(ProgressPanel, LaidOutForTheWindowWidth) {
  const struct {
    int window, panel, bar;
  } cases[] = {{800, 700, 650}, {1024, 924, 874}, {300, 200, 150}};
  for (const auto& c : cases) {
    panel->SetPositionProgressPanel(c.window);
    EXPECT_EQ(panel->Left(), 42);
    EXPECT_EQ(panel->Width(), c.panel);
    EXPECT_EQ(panel->Bar()->Left(), 17);
    EXPECT_EQ(panel->Bar()->Width(), c.bar);
    EXPECT_EQ(panel->TextField()->Left(), 17);
    EXPECT_EQ(panel->TextField()->Width(), c.bar);
    EXPECT_GT(panel->TextField()->Top(), panel->Bar()->Top() + panel->Bar()->Height() - 1);
  }
}

TEST_F(ProgressPanel, StepsStopBeforeTheMaximumThatTheEndReaches) {
  EXPECT_FALSE(panel->Visible());
  panel->SetProgressMax(3);
  panel->SetProgressPosition(2);
  panel->ShowProgress();
  EXPECT_TRUE(panel->Visible());
  EXPECT_EQ(panel->Bar()->Position(), 0);
  panel->SetProgressText(QStringLiteral("/out/Survey/1/a.dezo"));
  EXPECT_EQ(panel->TextField()->Text(), QStringLiteral("/out/Survey/1/a.dezo"));
  EXPECT_TRUE(panel->TextField()->ReadOnly());
  for (int k = 0; k < 5; ++k) panel->StepProgress();
  EXPECT_EQ(panel->Bar()->Position(), 2);
  panel->FillProgress();
  EXPECT_EQ(panel->Bar()->Position(), 3);
  // A maximum of 0 or 1 leaves no room to step.
  panel->SetProgressMax(1);
  panel->SetProgressPosition(0);
  panel->StepProgress();
  EXPECT_EQ(panel->ProgressPosition(), 0);
  panel->HideProgress();
  EXPECT_FALSE(panel->Visible());
}

}  // namespace
