// The depth slices' dialog as the user works it: the kind buttons and the
// combo, the panel each kind shows, the range edits keeping upper above
// bottom, the number of slices, the bottom made a whole number of steps on
// closing, and its making at start-up.

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/memo.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/new_project_form.h"
#include "project/program_startup.h"
#include "report/report_form.h"
#include "tests/project/main_window_fixture.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/slice_property_form.h"
#include "view3d/view3d_registration.h"

#include <gtest/gtest.h>

namespace slice_property_form_test {
namespace {

void UserClick(TControl& control) {
  SendMouse(control, maPress, mbLeft, false, false, control.Width() / 2, control.Height() / 2);
  SendMouse(control, maRelease, mbLeft, false, false, control.Width() / 2, control.Height() / 2);
}

// The user replaces the edit's text and presses Enter.
void Type(TDigitEdit& edit, const QString& text) {
  edit.SetFocus();
  ProcessMessagesUntil([&] { return edit.Focused(); });
  edit.SetText(QString());
  SendText(edit, text + QStringLiteral("\r"));
}

class SliceDialog : public ::testing::Test {
protected:
  void SetUp() override {
    TDialogScript::Reset();
    TDialogScript::Enable(true);
    InstallFailingDialogHandler();
    dialog = TComponent::Create<TSlicePropertyForm>(Application);
  }
  void TearDown() override {
    if (dialog) dialog->Free();
    TDialogScript::Reset();
  }
  // Shows it modally with the range given, works it and answers its result.
  TModalResult Run(long double upper, long double bottom, long double step, const std::function<void(TSlicePropertyForm&)>& work) {
    dialog->UpSliceDigitEdit->SetValueReal(upper);
    dialog->DownSliceDigitEdit->SetValueReal(bottom);
    dialog->StepSliceDigitEdit->SetValueReal(step);
    TDialogScript::QueueModal([&](TForm& form) { work(static_cast<TSlicePropertyForm&>(form)); });
    return dialog->ShowModal();
  }
  TSlicePropertyForm* dialog = nullptr;
};

// At the program's font each kind button holds its whole caption, the three
// side by side inside the dialog.
TEST_F(SliceDialog, TheKindButtonsHoldTheirCaptions) {
  dialog->Show();
  for (const std::string& fault : LayoutFaults(*dialog)) ADD_FAILURE() << fault;
  int right = 0;
  for (TSpeedButton* button : {dialog->CurrentDepthButton, dialog->FromToButton, dialog->SetButton}) {
    EXPECT_GE(button->Left(), right) << button->Caption().toStdString() << " covers the button before it";
    right = button->Left() + button->Width();
  }
}

TEST_F(SliceDialog, IsAToolWindowWithTheKindsRangesAndButtons) {
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Slice Property"));
  EXPECT_EQ(dialog->BorderStyle(), bsToolWindow);
  EXPECT_EQ(dialog->cbRegimeSlices->Items(), (QStringList{QStringLiteral("One"), QStringLiteral("Meny"), QStringLiteral("Set")}));
  EXPECT_EQ(dialog->CurrentDepthButton->Caption(), QStringLiteral("Current Depth"));
  EXPECT_EQ(dialog->FromToButton->Caption(), QStringLiteral("From to .."));
  EXPECT_EQ(dialog->SetButton->Caption(), QStringLiteral("Set of Depth Slices"));
  EXPECT_EQ(dialog->UpSliceCaption->Caption(), QStringLiteral("Upper slice, m"));
  EXPECT_EQ(dialog->DownSliceCaption->Caption(), QStringLiteral("Bottom slice, m"));
  EXPECT_EQ(dialog->StepSliceCaption->Caption(), QStringLiteral("Slicing step, m"));
  EXPECT_EQ(dialog->CountSlicesCaption->Caption(), QStringLiteral("Number of slices"));
  EXPECT_EQ(dialog->DepthCaption->Caption(), QStringLiteral("Depth, m"));
  EXPECT_EQ(dialog->PathSliceCaption->Caption(), QStringLiteral("Path slice"));
  EXPECT_EQ(dialog->OkButton->Caption(), QStringLiteral("Ok"));
  EXPECT_EQ(dialog->CancelButton->Caption(), QStringLiteral("Cancel"));
  EXPECT_TRUE(dialog->PathSliceMemo->ReadOnly());
  // The ranges: a value typed past them is held at the limit once the user
  // leaves the box.
  dialog->Show();
  // A tool window takes the focus once it is active.
  ProcessMessagesUntil([&] {
    dialog->PathSliceMemo->SetFocus();
    return dialog->PathSliceMemo->Focused();
  });
  struct TCase {
    TDigitEdit* edit;
    const char* typed;
    long double held;
  };
  const TCase cases[] = {{dialog->UpSliceDigitEdit, "250", 200},
                         {dialog->StepSliceDigitEdit, "0.001", 0.01L},
                         {dialog->DownSliceDigitEdit, "300", 200}};
  for (const TCase& c : cases) {
    Type(*c.edit, QString::fromLatin1(c.typed));
    dialog->PathSliceMemo->SetFocus();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return dialog->PathSliceMemo->Focused(); }));
    EXPECT_EQ(c.edit->ValueReal(), c.held) << c.typed;
  }
  dialog->Hide();
}

TEST_F(SliceDialog, EachKindShowsItsPanelAndTheDialogFitsIt) {
  dialog->UpSliceDigitEdit->SetValueReal(0.5L);
  dialog->DownSliceDigitEdit->SetValueReal(1.5L);
  dialog->StepSliceDigitEdit->SetValueReal(0.25L);
  dialog->Show();
  struct TCase {
    TSpeedButton* button;
    int kind;
    TPanel* shown;
    TPanel* hidden;
  };
  const TCase cases[] = {
      {dialog->FromToButton, 1, dialog->RangePanel, dialog->DepthPanel},
      {dialog->CurrentDepthButton, 0, dialog->DepthPanel, dialog->RangePanel},
      {dialog->SetButton, 2, dialog->RangePanel, dialog->DepthPanel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    UserClick(*c.button);
    EXPECT_EQ(dialog->cbRegimeSlices->ItemIndex(), c.kind);
    EXPECT_TRUE(c.button->Down());
    EXPECT_TRUE(c.shown->Visible());
    EXPECT_FALSE(c.hidden->Visible());
    EXPECT_EQ(dialog->Height(),
              dialog->ButtonPanel->Height() + dialog->RegimePanel->Height() + c.shown->Height() + 30);
  }
  EXPECT_EQ(dialog->CountSlicesLabel->Caption(), QStringLiteral("5"));
  // The combo presses the button of its kind.
  dialog->cbRegimeSlices->SetItemIndex(1);
  dialog->cbRegimeSlicesChange(dialog->cbRegimeSlices);
  EXPECT_TRUE(dialog->FromToButton->Down());
  EXPECT_FALSE(dialog->SetButton->Down());
  dialog->Hide();
}

TEST_F(SliceDialog, ShowingTurnsAStepOfOneIntoATenthAndShowsTheUpperDepth) {
  TModalResult result = Run(0.375L, 2, 1, [](TSlicePropertyForm& d) {
    EXPECT_EQ(d.StepSliceDigitEdit->ValueReal(), 0.1L);
    EXPECT_EQ(d.DepthLabel->Caption(), QStringLiteral("0.38"));
    EXPECT_TRUE(d.flRefreshDepth);
    UserClick(*d.CancelButton);
  });
  EXPECT_EQ(result, mrCancel);
  // Any other step stays.
  Run(0.5L, 2, 0.3L, [](TSlicePropertyForm& d) {
    EXPECT_EQ(d.StepSliceDigitEdit->ValueReal(), 0.3L);
    UserClick(*d.OkButton);
  });
}

TEST_F(SliceDialog, TypedDepthsKeepUpperAboveBottomAndCountTheSteps) {
  const TModalResult result = Run(0, 2, 0.1L, [](TSlicePropertyForm& d) {
    UserClick(*d.FromToButton);
    Type(*d.UpSliceDigitEdit, QStringLiteral("0.5"));
    Type(*d.DownSliceDigitEdit, QStringLiteral("1.5"));
    Type(*d.StepSliceDigitEdit, QStringLiteral("0.25"));
    // The number of slices the series writes: one at each end and one
    // after every step between, 0.5, 0.75, 1, 1.25 and 1.5.
    EXPECT_EQ(d.CountSteps, 4);
    EXPECT_EQ(d.CountSlicesLabel->Caption(), QStringLiteral("5"));
    // An upper depth below the bottom takes the bottom a step below it.
    Type(*d.UpSliceDigitEdit, QStringLiteral("1.75"));
    EXPECT_EQ(d.DownSliceDigitEdit->ValueReal(), 2);
    EXPECT_EQ(d.CountSlicesLabel->Caption(), QStringLiteral("2"));
    // A bottom above the upper depth takes it a step above.
    Type(*d.DownSliceDigitEdit, QStringLiteral("1"));
    EXPECT_EQ(d.UpSliceDigitEdit->ValueReal(), 0.75L);
    EXPECT_EQ(d.CountSlicesLabel->Caption(), QStringLiteral("2"));
    // A range that is no whole number of steps: the steps that do not pass
    // the bottom (0, 0.3, 0.6, 0.9) ...
    Type(*d.UpSliceDigitEdit, QStringLiteral("0"));
    Type(*d.StepSliceDigitEdit, QStringLiteral("0.3"));
    EXPECT_EQ(d.CountSlicesLabel->Caption(), QStringLiteral("4"));
    UserClick(*d.OkButton);
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(dialog->Regime(), srMany);
  // ... and closing puts the bottom on the last whole step.
  EXPECT_EQ(dialog->DownSliceDigitEdit->ValueReal(), 0.9L);
}

// The bottom typed key by key over another ("2.0" over 0.6: its last key
// leaves the number as the one before it), then Ok, the field left first or
// not: the dialog closes on the bottom typed, counting its slices from it.
TEST_F(SliceDialog, ABottomTypedKeyByKeyIsTheOneOkTakes) {
  const struct {
    const char* what;
    bool leaveFirst;
    const char* typed;
    long double bottom;
    const char* count;
  } cases[] = {
      {"left for the step, then Ok", true, "2.0", 2, "15"},
      {"Ok at once", false, "2.0", 2, "15"},
      {"a smaller one, Ok at once", false, "1.00", 1, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TModalResult result = Run(0.6L, 0.6L, 0.1L, [&](TSlicePropertyForm& d) {
      UserClick(*d.FromToButton);
      d.DownSliceDigitEdit->SetFocus();
      ASSERT_TRUE(ProcessMessagesUntil([&] { return d.DownSliceDigitEdit->Focused(); }));
      d.DownSliceDigitEdit->SelectAll();
      SendText(*d.DownSliceDigitEdit, QString::fromLatin1(c.typed));
      if (c.leaveFirst) {
        d.StepSliceDigitEdit->SetFocus();
        ASSERT_TRUE(ProcessMessagesUntil([&] { return d.StepSliceDigitEdit->Focused(); }));
        EXPECT_EQ(d.CountSlicesLabel->Caption(), QString::fromLatin1(c.count));
      }
      UserClick(*d.OkButton);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(dialog->UpSliceDigitEdit->ValueReal(), 0.6L);
    EXPECT_EQ(dialog->DownSliceDigitEdit->ValueReal(), c.bottom);
    EXPECT_EQ(dialog->CountSlicesLabel->Caption(), QString::fromLatin1(c.count));
  }
}

class SliceDialogStartUp : public TMainWindowTest {
protected:
  void TearDown() override {
    for (int i = 0; i <= static_cast<int>(TStartupForm::NewProjectDialog); ++i)
      RegisterStartupForm(static_cast<TStartupForm>(i), {});
    for (TForm* f : {view3d_user::Window(context), static_cast<TForm*>(ReportEditorOf(context)),
                     static_cast<TForm*>(SlicePropertyForm), static_cast<TForm*>(ProgramNewProjectDialog())})
      if (f) f->Free();
    TMainWindowTest::TearDown();
  }
};

TEST_F(SliceDialogStartUp, IsMadeOnceHiddenAndOwnedByTheApplication) {
  RegisterReportForm(context);
  RegisterView3dForms(context);
  StartPlanningProgram({}, context, 0);
  ASSERT_NE(SlicePropertyForm, nullptr);
  EXPECT_EQ(SlicePropertyForm->Owner(), Application);
  EXPECT_FALSE(SlicePropertyForm->Visible());
  SlicePropertyForm->Free();
  EXPECT_EQ(SlicePropertyForm, nullptr);
}

}  // namespace
}  // namespace slice_property_form_test
