// The user's close of a radargram window and the program's exit, given while a
// run of the window's chain is on the stack (its tools serve the messages
// between their rounds) and the window holds unsaved work: the status bar says
// at once what waits, and nothing is asked while the run goes on. Once it has
// ended the command is given again with the question about the unsaved work:
// Yes writes the profile and the window (or the program) goes, No lets it go
// unwritten, Cancel keeps the window with its work.

#include "acquisition/main_form.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/status_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/chain_run_hold.h"
#include "tests/acquisition/listed_tool.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tools/common_tool.h"
#include "tools/tool_form.h"
#include "tools/window_tool_host.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace chain_run_closes_test {

using chain_run_hold::RunChainCalling;

constexpr int kTraces = 12;
const QString kChangedComment = QStringLiteral("Kerb line, changed in the window");

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The File menu's item of that caption.
TMenuItem* FileItem(const QString& caption) {
  TMenuItem* menu = TMainWindowProbe::FileMenu();
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->Caption() == caption) return menu->Items(i);
  ADD_FAILURE() << "no File > " << caption.toStdString();
  return nullptr;
}

QString StatusLine() { return TMainWindowProbe::StatusBar()->Panel(3).Text; }

struct TCloseCase {
  std::string name;
  // The command, given while the run is on the stack.
  std::function<void(TView2DForm& window)> give;
  // The program's exit, else the window's close.
  bool exit;
  // The answer to the question about the unsaved profile.
  int answer;
};

void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.name; }

void ClickFileItem(const char* caption) {
  if (TMenuItem* item = FileItem(QString::fromLatin1(caption))) item->Click();
}

const TCloseCase kCases[] = {
    {"FileExitYes", [](TView2DForm&) { ClickFileItem("Exit"); }, true, mrYes},
    {"FileExitCancel", [](TView2DForm&) { ClickFileItem("Exit"); }, true, mrCancel},
    {"WindowManagersCloseOfTheProgramNo", [](TView2DForm&) { UserCloseWindow(*MainWindow); }, true, mrNo},
    {"FileCloseYes", [](TView2DForm&) { ClickFileItem("Close"); }, false, mrYes},
    {"FileCloseCancel", [](TView2DForm&) { ClickFileItem("Close"); }, false, mrCancel},
    {"CloseButtonYes", [](TView2DForm& window) { UserCloseWindow(window); }, false, mrYes},
    {"CloseButtonCancel", [](TView2DForm& window) { UserCloseWindow(window); }, false, mrCancel},
    {"CtrlF4No", [](TView2DForm& window) { SendWindowKey(window, VK_F1 + 3, {ssCtrl}); }, false, mrNo},
    {"CtrlF4Cancel", [](TView2DForm& window) { SendWindowKey(window, VK_F1 + 3, {ssCtrl}); }, false, mrCancel},
};

class TUnsavedWindowTest : public TMainWindowTest {
protected:
  // An application object of its own: a test may end the program's loop.
  void SetUp() override {
    RecreateApplication();
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    MainWindow->Show();
    MainWindow->SetBounds(0, 0, 1100, 800);
    file = data + QStringLiteral("line.dezo");
    fields = record_fixtures::PlainRecordFields(kTraces);
    original = record_fixtures::BuildWgpr(fields, 42);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(original) == original.size());
  }
  void TearDown() override {
    TMainWindowTest::TearDown();
    RecreateApplication();
  }

  // The file opened as File > Open opens it, its profile given a comment
  // that no save has written.
  TView2DForm* OpenWithUnsavedWork() {
    MainWindow->OpenFiles({file});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), kTraces);
    window->GetView2DByIndx(0)->Settings()->SetComments(kChangedComment);
    EXPECT_TRUE(window->HoldsUnsavedTraces());
    return window;
  }

  QString file;
  record_fixtures::TRecordFields fields;
  QByteArray original;
};

class ChainRunCloses : public TUnsavedWindowTest, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(ChainRunCloses, IsToldAtOnceAndGivenWithItsQuestionOnceTheRunHasEnded) {
  const TCloseCase& c = GetParam();
  TView2DForm* window = OpenWithUnsavedWork();
  ASSERT_NE(window, nullptr);
  T2Dview* first = window->GetView2DByIndx(0);
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  const QString told = c.exit ? QStringLiteral("The program exits once the processing running now has ended.")
                              : QStringLiteral("line.dezo closes once the processing running now has ended.");

  TDialogScript::QueueAnswer(c.answer);
  QString statusDuring;
  size_t asked = 99;
  bool goneDuring = true;
  RunChainCalling(*window, [&] {
    c.give(*window);
    Application->ProcessMessages();
    statusDuring = StatusLine();
    asked = TDialogScript::Shown().size();
    goneDuring = !*alive || Application->Terminated();
  });
  EXPECT_FALSE(goneDuring) << "closed under the run";
  EXPECT_EQ(asked, 0u) << "asked while the run went on";
  EXPECT_TRUE(statusDuring.contains(told)) << statusDuring.toStdString();
  // A command nobody remembered is never given: no use waiting for it.
  if (!statusDuring.contains(told)) return TDialogScript::Reset();

  ASSERT_TRUE(ProcessMessagesUntil([] { return !TDialogScript::Shown().empty(); })) << "never asked";
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Save the line.dezo file before closed?"));
  const auto gone = [&] { return c.exit ? Application->Terminated() : !*alive; };
  if (c.answer == mrCancel) {
    Application->ProcessMessages();
    EXPECT_FALSE(gone()) << "Cancel took the command back";
    ASSERT_TRUE(*alive);
    EXPECT_TRUE(window->HoldsUnsavedTraces());
    EXPECT_EQ(first->Settings()->GetComments(), kChangedComment);
    EXPECT_FALSE(StatusLine().contains(told)) << "nothing waits any more";
    EXPECT_EQ(ReadAll(file), original);
    // The window is as it was: the next close, by its close button, asks
    // again, at once, and No lets it go.
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrNo);
    UserCloseWindow(*window);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !TDialogScript::Shown().empty() || !*alive; }))
        << "the close button did nothing";
    ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "closed without a question";
    EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Save the line.dezo file before closed?"));
    EXPECT_TRUE(ProcessMessagesUntil([&] { return !*alive; })) << "the window stayed after No";
    EXPECT_EQ(ReadAll(file), original);
    return;
  }
  EXPECT_TRUE(ProcessMessagesUntil(gone)) << (c.exit ? "the program's loop went on" : "the window stayed");
  const QByteArray onDisk = ReadAll(file);
  if (c.answer == mrNo) {
    EXPECT_EQ(onDisk, original);
    return;
  }
  // The record as read, with the comment the window changed. The picture of
  // the profile, the zero line, the colour of new objects and the
  // normalisation are the window's display as it drew it, which the record
  // keeps.
  record_fixtures::TRecordFields saved = fields;
  saved.comments = kChangedComment;
  const record_fixtures::TRecordFields shown = record_fixtures::ParseWgpr42(onDisk).fields;
  EXPECT_FALSE(shown.picture.isEmpty());
  saved.picture = shown.picture;
  saved.zeroLevel = shown.zeroLevel;
  saved.objectDefaultColor = shown.objectDefaultColor;
  saved.nrmCoef = shown.nrmCoef;
  EXPECT_EQ(onDisk, record_fixtures::BuildWgpr(saved, 42));
}

INSTANTIATE_TEST_SUITE_P(Commands, ChainRunCloses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCloseCase>& info) { return info.param.name; });

// A tool's dialog stays until the user closes it: the window's close button
// given meanwhile waits for it, told at once, and comes with its question when
// the dialog has closed.
class ToolWindowCloses : public TUnsavedWindowTest {
protected:
  void SetUp() override {
    TUnsavedWindowTest::SetUp();
    // The tools' dialogs report to the window they work for, as in the program.
    ToolsLibraryStartup();
  }
};

TEST_F(ToolWindowCloses, TheCloseButtonWaitsForTheToolsWindowAndAsksWhenItHasClosed) {
  TView2DForm* window = OpenWithUnsavedWork();
  ASSERT_NE(window, nullptr);
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  // A tool added to the chain; its dialog stays open.
  TCommonTool* tool = AddFirstListedTool(*window);
  ASSERT_NE(tool, nullptr);
  const QByteArray toolName = tool->GetToolName().toLatin1();
  ASSERT_TRUE(ServeUntil([&] { return TView2DFormProbe::ToolChain(*window).VisibleToolWnd && tool->Form(); }));
  ASSERT_TRUE(ServeUntil([] { return !TChainRunner::Instance().Running(); })) << "the preview did not end";

  UserCloseWindow(*window);
  Application->ProcessMessages();
  EXPECT_TRUE(StatusLine().contains(QStringLiteral("line.dezo closes once its tool's window is closed.")))
      << StatusLine().toStdString();
  EXPECT_TRUE(ShownMessageBoxes().empty()) << ShownMessageBoxes()[0].Text.toStdString();
  ASSERT_TRUE(*alive);
  // Nothing else ends the wait: the dialog is still up.
  for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  ASSERT_TRUE(*alive);
  if (!StatusLine().contains(QStringLiteral("closes once"))) return;

  TDialogScript::QueueAnswer(mrYes);
  // The window frees the tool with its chain.
  tool->Form()->OKBitBtn->Click();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !*alive; })) << "the window stayed";
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].Text, QStringLiteral("Save the line.dezo file before closed?"));
  const record_fixtures::TRecordFields saved = record_fixtures::ParseWgpr42(ReadAll(file)).fields;
  EXPECT_EQ(saved.comments, kChangedComment);
  EXPECT_EQ(saved.raw, fields.raw) << "the traces as they were read";
  EXPECT_TRUE(ReadAll(ChangeFileExt(file, QStringLiteral(".tls"))).contains(toolName))
      << "the chain beside the profile";
  EXPECT_FALSE(StatusLine().contains(QStringLiteral("closes once")));
}

// The planning program's report that it saved the file the window shows,
// while the tool's dialog is open: nothing is read under the dialog, the status
// bar says the file is read once the dialog is closed, and then the report is
// carried out as at any other time: the question about the window's unsaved
// work, and on Yes the file as the planning program saved it.
TEST_F(ToolWindowCloses, AReportedSaveIsReadOnceTheToolsWindowIsClosed) {
  TView2DForm* window = OpenWithUnsavedWork();
  ASSERT_NE(window, nullptr);
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  TCommonTool* tool = AddFirstListedTool(*window);
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(ServeUntil([&] { return TView2DFormProbe::ToolChain(*window).VisibleToolWnd && tool->Form(); }));
  ASSERT_TRUE(ServeUntil([] { return !TChainRunner::Instance().Running(); })) << "the preview did not end";
  // The planning program wrote the file with fewer traces.
  constexpr int kSavedTraces = 5;
  const QByteArray saved = record_fixtures::BuildWgpr(record_fixtures::PlainRecordFields(kSavedTraces), 42);
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(saved) == saved.size());
  }

  EXPECT_EQ(MainWindow->WMCopyData(cdFilesSaved, CopyDataTextBytes(file)), int64_t{cdReloadFile});
  for (int i = 0; i < 5; ++i) Application->ProcessMessages();
  EXPECT_TRUE(StatusLine().contains(QStringLiteral("line.dezo is read again once its tool's window is closed.")))
      << StatusLine().toStdString();
  EXPECT_TRUE(ShownMessageBoxes().empty()) << ShownMessageBoxes()[0].Text.toStdString();
  EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), kTraces) << "read under the dialog";
  if (!StatusLine().contains(QStringLiteral("read again once"))) return;

  TDialogScript::QueueAnswer(mrYes);
  tool->Form()->OKBitBtn->Click();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !ShownMessageBoxes().empty(); })) << "never asked";
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_TRUE(ShownMessageBoxes()[0].Text.startsWith(QStringLiteral("line.dezo holds changes that are not saved")))
      << ShownMessageBoxes()[0].Text.toStdString();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return *alive && window->GetView2DByIndx(0)->NumTraces() == kSavedTraces; }))
      << "never read again";
  EXPECT_NE(window->GetView2DByIndx(0)->Settings()->GetComments(), kChangedComment) << "the file's, not the window's";
  EXPECT_FALSE(StatusLine().contains(QStringLiteral("read again once"))) << "nothing waits any more";
}

// The close button of a window holding unsaved work, clicked during a run of
// its chain, and the question that comes after the run answered Cancel (by
// Escape, in the real box): the window is as it was, and the next click on its
// close button, with the pointer still resting there, asks again.
class CloseButtonAfterACancel : public TUnsavedWindowTest {};

TEST_F(CloseButtonAfterACancel, AsksAgainWhereThePointerRested) {
  TView2DForm* window = OpenWithUnsavedWork();
  ASSERT_NE(window, nullptr);
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  const QString question = QStringLiteral("Save the line.dezo file before closed?");
  std::vector<QString> afterTheRun, asked;
  {
    // The boxes are the toolkit's own, answered by Escape as the user does.
    const TEscapedBoxes boxes;
    RunChainCalling(*window, [&] {
      ClickChildCloseButton(*window, /*moved=*/true);
      Application->ProcessMessages();
    });
    ProcessMessagesUntil([&] { return boxes.Texts().size() == 1; });
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
    afterTheRun = boxes.Texts();
    // The pointer has not moved since.
    ClickChildCloseButton(*window, /*moved=*/false);
    ProcessMessagesUntil([&] { return boxes.Texts().size() == 2 || !*alive; });
    asked = boxes.Texts();
  }
  EXPECT_EQ(afterTheRun, std::vector<QString>{question}) << "the question after the run";
  EXPECT_EQ(asked, (std::vector<QString>{question, question})) << "the close button did not ask again";
  ASSERT_TRUE(*alive) << "closed without a question";
  EXPECT_TRUE(window->HoldsUnsavedTraces());
  EXPECT_EQ(window->GetView2DByIndx(0)->Settings()->GetComments(), kChangedComment);
  EXPECT_EQ(ReadAll(file), original);
}

}  // namespace chain_run_closes_test
