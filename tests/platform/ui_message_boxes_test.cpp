// Message boxes answered from the script: answers, what they show, and the
// boxes a test did not expect.

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Shows message boxes without a user: a test queues an answer in the dialog script, calls the box
// function, and reads back both the returned value and the record of what was shown. The queue and
// the record are shared by all boxes, so answers must be queued before the call, and leftovers
// would reach the next box. Boxes that find no fitting answer are cancelled and reported to a
// recorder, which tests hold in scope to count them.
struct TBoxCase {
  UINT flags;
  UINT icon;
  TMsgDlgButtons buttons;
  int answer;
};

// GoogleTest finds this by its name and the argument's type, and uses it to print the case when a
// test fails.
void PrintTo(const TBoxCase& c, std::ostream* os) { *os << "flags " << c.flags << " answer " << c.answer; }

class UiMessageBoxFlags : public ::testing::TestWithParam<TBoxCase> {};

TEST_P(UiMessageBoxFlags, ReturnsTheQueuedAnswerAndRecordsTheBox) {
  const TBoxCase c = GetParam();
  TDialogScript::QueueAnswer(c.answer);
  EXPECT_EQ(MessageBox("Save the profile?", "Talvorn", c.flags), c.answer);
  const auto shown = TDialogScript::Shown();
  // Exactly one record is expected, so the script must hold none from an earlier test when this
  // one starts.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkMessageBox);
  EXPECT_EQ(shown[0].Caption, "Talvorn");
  EXPECT_EQ(shown[0].Text, "Save the profile?");
  // Only the icon part of the flags is recorded: with MB_ICONWARNING and MB_DEFBUTTON2 both set,
  // the icon is MB_ICONWARNING alone.
  EXPECT_EQ(shown[0].Icon, c.icon);
  EXPECT_EQ(shown[0].Buttons, c.buttons);
}

// Each answer is a button of its own box, as any other would be reported. MB_ICONSTOP and
// MB_ICONHAND are two names for one value, so the last case may expect either.
INSTANTIATE_TEST_SUITE_P(
    Types, UiMessageBoxFlags,
    ::testing::Values(TBoxCase{MB_OK, 0, TMsgDlgButtons{mbOK}, IDOK},
                      TBoxCase{MB_OKCANCEL | MB_ICONQUESTION, MB_ICONQUESTION, mbOKCancel, IDCANCEL},
                      TBoxCase{MB_ABORTRETRYIGNORE | MB_ICONERROR, MB_ICONERROR, mbAbortRetryIgnore, IDRETRY},
                      TBoxCase{MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, MB_ICONWARNING, mbYesNoCancel, IDNO},
                      TBoxCase{MB_YESNO | MB_ICONINFORMATION, MB_ICONINFORMATION, mbYes | mbNo, IDYES},
                      TBoxCase{MB_RETRYCANCEL | MB_ICONSTOP, MB_ICONHAND, TMsgDlgButtons{mbRetry, mbCancel}, IDRETRY}));

TEST(UiMessageBoxes, AnswersAreUsedInTheOrderQueued) {
  TDialogScript::QueueAnswer(IDYES);
  TDialogScript::QueueAnswer(IDNO);
  EXPECT_EQ(TDialogScript::Pending(), 2);
  EXPECT_EQ(MessageBox("1", "", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox("2", "", MB_YESNO), IDNO);
  EXPECT_EQ(TDialogScript::Pending(), 0);
}

TEST(UiMessageBoxes, ApplicationMessageBoxIsTheSameBox) {
  TDialogScript::QueueAnswer(IDOK);
  EXPECT_EQ(Application->MessageBox("Done", "Caption", MB_OK), IDOK);
  EXPECT_EQ(TDialogScript::Shown().at(0).Text, "Done");
}

struct TDlgCase {
  TMsgDlgType type;
  const char* caption;
  UINT icon;
};

void PrintTo(const TDlgCase& c, std::ostream* os) { *os << c.caption; }

class UiMessageDlgTypes : public ::testing::TestWithParam<TDlgCase> {};

TEST_P(UiMessageDlgTypes, CaptionAndIconFollowTheType) {
  const TDlgCase c = GetParam();
  // MessageDlg returns mr values and not the ID ones, so the answer is queued in the form the
  // caller gets back.
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_EQ(MessageDlg("Overwrite?", c.type, mbYesNoCancel, 0), mrNo);
  const TShownDialog shown = TDialogScript::Shown().at(0);
  EXPECT_EQ(shown.Caption, QString::fromUtf8(c.caption));
  EXPECT_EQ(shown.Icon, c.icon);
  EXPECT_EQ(shown.Text, "Overwrite?");
  EXPECT_EQ(shown.Buttons, mbYesNoCancel);
}

// The caption is not always the type's name: mtConfirmation shows "Confirm".
INSTANTIATE_TEST_SUITE_P(Types, UiMessageDlgTypes,
                         ::testing::Values(TDlgCase{mtWarning, "Warning", MB_ICONWARNING},
                                           TDlgCase{mtError, "Error", MB_ICONERROR},
                                           TDlgCase{mtInformation, "Information", MB_ICONINFORMATION},
                                           TDlgCase{mtConfirmation, "Confirm", MB_ICONQUESTION}));

TEST(UiMessageBoxes, CustomDialogAndShowMessageUseTheApplicationTitle) {
  const QString saved = Application->Title();
  Application->SetTitle("Vandrel");
  TDialogScript::QueueAnswer(mrAll);
  EXPECT_EQ(MessageDlg("Replace all?", mtCustom, mbYes | mbAll, 0), mrAll);
  TDialogScript::QueueAnswer(IDOK);
  ShowMessage("Finished");
  // The title belongs to the global Application object. It is put back before the checks, because
  // a failed ASSERT leaves the test at once and would leave the changed title to later tests.
  Application->SetTitle(saved);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Caption, "Vandrel");
  // A custom dialog has no icon, which is recorded as 0.
  EXPECT_EQ(shown[0].Icon, 0u);
  EXPECT_EQ(shown[1].Caption, "Vandrel");
  EXPECT_EQ(shown[1].Text, "Finished");
  EXPECT_EQ(shown[1].Buttons, TMsgDlgButtons{mbOK});
}

// The button Enter presses: a box's first unless its flags or the call name
// another.
TEST(UiMessageBoxes, TheDefaultButtonIsRecorded) {
  // The box is held as a function because each case shows it twice, once with a plain answer and
  // once with Enter. An answer that differs from the default proves that the queued one was
  // returned.
  const struct {
    const char* what;
    std::function<int()> show;
    int answer;  // a button of the box, not its default
    int defaultResult;
  } cases[] = {
      {"Yes and No", [] { return MessageDlg("Go on?", mtConfirmation, mbYesNo, 0); }, mrNo, mrYes},
      {"No named", [] { return MessageDlg("Drop it?", mtConfirmation, mbYesNo, 0, mbNo); }, mrYes, mrNo},
      {"Cancel named", [] { return MessageDlg("Save?", mtWarning, mbYesNoCancel, 0, mbCancel); }, mrNo, mrCancel},
      {"OK and Cancel", [] { return MessageBox("Print?", "Q", MB_OKCANCEL); }, IDCANCEL, IDOK},
      {"the second button", [] { return MessageBox("Save?", "Q", MB_YESNOCANCEL | MB_DEFBUTTON2); }, IDCANCEL, IDNO},
      {"a button the box lacks", [] { return MessageBox("Go?", "Q", MB_YESNO | MB_DEFBUTTON3); }, IDNO, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the boxes and answers of the case before, so that the record at index 0 belongs to
    // this one.
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(c.answer);
    EXPECT_EQ(c.show(), c.answer);
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown()[0].DefaultResult, c.defaultResult);
    // Enter presses the default button; a box that names none takes it as
    // no answer and is cancelled.
    TDialogScript::Reset();
    // Made anew in each case, so the count of reports below covers this one box.
    TUnexpectedDialogRecorder unexpected;
    TDialogScript::QueueAnswer(TDialogScript::kEnter);
    const int entered = c.show();
    // MB_DEFBUTTON3 on a box with two buttons names no button, and the default is recorded as 0.
    // Enter then has nothing to press and leaves one report.
    if (c.defaultResult != 0) {
      EXPECT_EQ(entered, c.defaultResult);
      EXPECT_TRUE(unexpected.Descriptions().empty());
    } else {
      EXPECT_EQ(unexpected.Descriptions().size(), 1u);
    }
  }
  TDialogScript::Reset();
}

TEST(UiMessageBoxes, BoxWithoutAnAnswerIsReportedWithItsTextAndCancelled) {
  TUnexpectedDialogRecorder recorder;
  // Nothing is queued for any of these four boxes, so each adds one report, in the order shown.
  // Boxes with a Cancel button return its value.
  EXPECT_EQ(MessageBox("Disk full", "Error", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageDlg("Stop?", mtConfirmation, mbYesNoCancel, 0), mrCancel);
  // A box without Cancel closes with its only way out.
  EXPECT_EQ(MessageBox("Note", "Info", MB_OK), IDOK);
  // Yes and No without Cancel: the box counts as answered with No.
  EXPECT_EQ(MessageBox("Go on?", "Q", MB_YESNO), IDNO);
  ASSERT_EQ(recorder.Descriptions().size(), 4u);
  EXPECT_TRUE(recorder.Descriptions()[0].contains("Disk full"));
  EXPECT_TRUE(recorder.Descriptions()[0].contains("Error"));
  EXPECT_TRUE(recorder.Descriptions()[1].contains("Stop?"));
}

// Nobody there to answer: no box is shown or takes an answer, each returns
// what cancelling it returns, also in a nested stretch; afterwards boxes ask
// again.
TEST(UiMessageBoxes, UnattendedBoxesAreNotShownAndCancelled) {
  TDialogScript::Reset();
  TUnexpectedDialogRecorder recorder;
  // This answer is queued before the unattended stretch and must outlast it; the last box of the
  // test takes it.
  TDialogScript::QueueAnswer(IDYES);
  {
    TUnattendedMessages unattended;
    EXPECT_TRUE(TUnattendedMessages::Active());
    EXPECT_EQ(MessageDlg("Save changed files?", mtConfirmation, mbYesNoCancel, 0), mrCancel);
    {
      TUnattendedMessages nested;
      EXPECT_EQ(MessageBox("Go on?", "Q", MB_YESNO), IDNO);
    }
    // The end of the inner stretch must not end the outer one; boxes ask again only when both are
    // over.
    EXPECT_TRUE(TUnattendedMessages::Active());
    ShowMessage("Not written");
    EXPECT_EQ(MessageBox("Note", "Info", MB_OK), IDOK);
  }
  EXPECT_FALSE(TUnattendedMessages::Active());
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_TRUE(recorder.Descriptions().empty());
  EXPECT_EQ(MessageBox("Go on?", "Q", MB_YESNO), IDYES) << "the queued answer was kept for a box that asks";
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
}

TEST(UiMessageBoxes, AnswerThatIsNotAButtonOfTheBoxIsReported) {
  TUnexpectedDialogRecorder recorder;
  TDialogScript::QueueAnswer(IDYES);
  // The box has OK and Cancel but no Yes, so the queued IDYES cannot be pressed; the box is
  // cancelled as if nothing had been queued.
  EXPECT_EQ(MessageBox("Saved", "Info", MB_OKCANCEL), IDCANCEL);
  ASSERT_EQ(recorder.Descriptions().size(), 1u);
  EXPECT_TRUE(recorder.Descriptions()[0].contains("Saved"));
}

TEST(UiMessageBoxes, AnswersOfOtherKindsAreNotTaken) {
  TUnexpectedDialogRecorder recorder;
  TDialogScript::QueueFolder(QString("/tmp"));
  EXPECT_EQ(MessageBox("Really?", "Q", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(recorder.Descriptions().size(), 1u);
  // The folder answer stays in the queue, since a message box takes only answers meant for it.
  EXPECT_EQ(TDialogScript::Pending(), 1);
  // Removes the folder that nobody took, which would otherwise wait for a later test.
  TDialogScript::Reset();
}

struct TExceptionCase {
  const char* thrown;
  const char* shown;
};

void PrintTo(const TExceptionCase& c, std::ostream* os) { *os << '"' << c.thrown << '"'; }

class UiHandleException : public ::testing::TestWithParam<TExceptionCase> {};

// Character order decides: '!' and ')' come before '.' and get no full stop, while the '2' of
// "Failed: 42" comes after it and gets one.
TEST_P(UiHandleException, ShowsTheMessageWithAFullStopUnderTheTitle) {
  const TExceptionCase c = GetParam();
  TDialogScript::QueueAnswer(IDOK);
  // The exception is passed as a pointer made on the spot, so nothing is thrown in the test. The
  // call shows a message box, which is why an answer is queued first.
  Application->HandleException(std::make_exception_ptr(std::runtime_error(c.thrown)));
  const TShownDialog shown = TDialogScript::Shown().at(0);
  EXPECT_EQ(shown.Text, QString::fromUtf8(c.shown));
  EXPECT_EQ(shown.Caption, Application->Title());
  EXPECT_EQ(shown.Icon, MB_ICONSTOP);
}

// A full stop follows unless the last character is '.' or below it.
INSTANTIATE_TEST_SUITE_P(Texts, UiHandleException,
                         ::testing::Values(TExceptionCase{"Stream read error", "Stream read error."},
                                           TExceptionCase{"Done.", "Done."},
                                           TExceptionCase{"Really!", "Really!"},
                                           TExceptionCase{"value (3)", "value (3)"},
                                           TExceptionCase{"Failed: 42", "Failed: 42."}));

}  // namespace
