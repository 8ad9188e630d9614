// A file some window read only in part is kept by every save of the program,
// whichever window saves and by whichever name: another window's Save As onto
// it, the same window's Save As elsewhere and back, and a channel's record
// written one file a channel under a name that is a link to it. A Save As onto
// it is refused before any question whether to replace it.

#include "acquisition/main_form.h"

#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>
#include <vector>

#include <unistd.h>

namespace guarded_saves_test {

using frn_fixture::ReadFile;
using frn_fixture::WriteFile;

class GuardedSaves : public TMainWindowTest {
protected:
  // A container of three channels, as another program left it.
  QString ThreeChannelContainer(const QString& name) {
    frn_fixture::TContainerFields c;
    for (int ch = 0; ch < 3; ++ch) c.records.push_back(frn_fixture::ChannelFields(0, 30000 * ch, 0, 20 + ch));
    const QString path = data + name;
    EXPECT_TRUE(WriteFile(path, c.Build()));
    return path;
  }
  // A profile followed by bytes a copy appended: read only in part, which the
  // reader tells in one box (answered here).
  QString ProfileWithBytesBehind(const QString& name) {
    const QString path = data + name;
    EXPECT_TRUE(WriteFile(path, record_fixtures::PlainRecord(4) + QByteArray(4096, 'x')));
    return path;
  }
  TView2DForm* Opened(const QString& path, std::optional<int> told = std::nullopt) {
    TDialogScript::Reset();
    if (told) TDialogScript::QueueAnswer(*told);
    MainWindow->OpenFiles({path});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    TDialogScript::Reset();
    return window;
  }
  static std::vector<TShownDialog> Boxes() {
    std::vector<TShownDialog> boxes;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) boxes.push_back(shown);
    return boxes;
  }
  // File > Save As of the active window onto `typed`, a file held in part:
  // refused at once, with the reason, before any question whether to replace
  // it (which a Yes could not make good); the dialog then comes again and is
  // cancelled.
  static void SaveAsOntoHeld(const QString& typed) {
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{typed}});
    TDialogScript::QueueAnswer(mrOk);  // the refusal
    TDialogScript::QueueFiles({{}, std::nullopt});
    MainWindow->SaveAsActionExecute();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Kind, dkSaveFile);
    EXPECT_EQ(shown[1].Kind, dkMessageBox);
    EXPECT_EQ(shown[1].Text, typed + " is not written over: only a part of it could be read when it was opened, and "
                                     "what could not be read would be lost. Choose another file.");
    EXPECT_EQ(shown[1].Buttons, TMsgDlgButtons{mbOK});
    EXPECT_EQ(shown[2].Kind, dkSaveFile) << "the dialog again";
    TDialogScript::Reset();
  }
};

// Window A holds a profile only in part; window B's Save As onto it, by any
// of its names, is refused at once, naming it, and leaves every byte.
TEST_F(GuardedSaves, AnotherWindowsSaveAsOntoAFileHeldInPartKeepsIt) {
  const QString held = ProfileWithBytesBehind(QStringLiteral("behind.dezo"));
  const QByteArray bytes = ReadFile(held);
  const QString hard = data + QStringLiteral("behind_hard.dezo");
  ASSERT_EQ(::link(QFile::encodeName(held).constData(), QFile::encodeName(hard).constData()), 0);
  TView2DForm* holder = Opened(held, mrOk);
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(holder->HoldsPartOfFile());
  const QString other = data + QStringLiteral("other.dezo");
  ASSERT_TRUE(WriteFile(other, record_fixtures::PlainRecord(5)));
  ASSERT_NE(Opened(other), nullptr);

  for (const QString& name : {held, hard}) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_NO_FATAL_FAILURE(SaveAsOntoHeld(name));
    EXPECT_EQ(ReadFile(held), bytes);
  }
  EXPECT_EQ(MainWindow->ActiveRadargramWindow()->Caption(), other) << "the window keeps its own file";
}

// The window that holds a file in part saves it elsewhere, whole, and then
// back onto the file it read: the file keeps every byte.
TEST_F(GuardedSaves, SaveAsElsewhereAndBackKeepsTheFileHeldInPart) {
  const QString held = ProfileWithBytesBehind(QStringLiteral("behind.dezo"));
  const QByteArray bytes = ReadFile(held);
  TView2DForm* window = Opened(held, mrOk);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->HoldsPartOfFile());
  const QString elsewhere = data + QStringLiteral("elsewhere.dezo");
  TDialogScript::QueueFiles({{}, std::vector<QString>{elsewhere}});
  ASSERT_TRUE(MainWindow->SaveAsActionExecute());
  ASSERT_EQ(window->Caption(), elsewhere);
  ASSERT_TRUE(QFile::exists(elsewhere));

  ASSERT_NO_FATAL_FAILURE(SaveAsOntoHeld(held));
  EXPECT_EQ(ReadFile(held), bytes);
  EXPECT_EQ(window->Caption(), elsewhere);
}

// A window of three channels saved one file a channel, where the second
// channel's record name is a link to a container another window holds in
// part: the save is refused naming that file, before any file is written, and
// the container keeps every byte.
TEST_F(GuardedSaves, AChannelRecordLinkedToAContainerHeldInPartKeepsTheContainer) {
  const QString container = data + QStringLiteral("held.frn");
  ASSERT_TRUE(WriteFile(container, ReadFile(ThreeChannelContainer(QStringLiteral("whole.frn"))) + "appended"));
  const QByteArray bytes = ReadFile(container);
  TView2DForm* holder = Opened(container, mrOk);
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(holder->HoldsPartOfFile());
  TView2DForm* window = Opened(ThreeChannelContainer(QStringLiteral("c.frn")));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetCountChannalWithData(), 3);
  const QString link = data + QStringLiteral("t_1.dezo");
  ASSERT_TRUE(QFile::link(container, link));

  TDialogScript::QueueFiles({{}, std::vector<QString>{data + QStringLiteral("t.dezo")}});
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(MainWindow->SaveAsActionExecute());
  EXPECT_EQ(TDialogScript::Pending(), 0);
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("t.dezo was not saved: it would write over these files, which this program "
                                          "read only in part:\r\nt_1.dezo"));
  EXPECT_EQ(boxes[0].Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(ReadFile(container), bytes);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("t_0.dezo"))) << "no channel written";
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("t_2.dezo")));
}

}  // namespace guarded_saves_test
