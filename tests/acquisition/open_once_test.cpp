// One file, one window: opening a profile that a window already shows brings
// that window to the front instead of a second window under the same caption,
// whichever way the file comes (File > Open, Open Recent, the command line, the
// hand-over from a second start or the planning program), also by another path
// to the same file.

#include "acquisition/command_line.h"
#include "acquisition/main_form.h"
#include "platform/ipc/copy_data.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <vector>

namespace open_once_test {

class OpenOnce : public TMainWindowTest {
protected:
  // A profile of `traces` traces written to the survey folder.
  QString Profile(const QString& name, int traces) {
    const QString path = data + name;
    T2Dview store(nullptr);
    std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()), 11);
    for (int i = 0; i < traces; ++i) store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    store.PackTraces();
    EXPECT_TRUE(store.WriteToFile(path));
    return path;
  }
  void OpenByDialog(const QString& path) {
    TDialogScript::QueueFiles({{}, std::vector<QString>{path}});
    TMainWindowProbe::OpenMenuItem()->Click();
  }
  void OpenRecent(const QString& path) {
    MainWindow->ApdateReopenMenu(path);
    for (int i = 0; i < TMainWindowProbe::OpenRecentMenu()->Count(); ++i) {
      TMenuItem* item = TMainWindowProbe::OpenRecentMenu()->Items(i);
      if (item->Visible() && item->Caption().endsWith(path)) {
        item->Click();
        return;
      }
    }
    ADD_FAILURE() << "no recent item for " << path.toStdString();
  }
  // The captions of the open windows, as the Window menu lists them (sorted).
  static std::vector<QString> Captions() {
    std::vector<QString> captions;
    for (TView2DForm* window : MainWindow->RadargramWindows()) captions.push_back(window->Caption());
    std::sort(captions.begin(), captions.end());
    return captions;
  }
  static QString Front() {
    TForm* active = MainWindow->ActiveMDIChild();
    return active ? active->Caption() : QString();
  }
};

TEST_F(OpenOnce, AFileAlreadyOpenComesToTheFrontWhicheverWayItIsOpened) {
  const QString first = Profile(QStringLiteral("first.dezo"), 5);
  const QString second = Profile(QStringLiteral("second.dezo"), 6);
  const QString link = data + QStringLiteral("link.dezo");
  ASSERT_TRUE(QFile::link(first, link));
  struct TCase {
    const char* way;
    std::function<void(const QString&)> open;
    QString path;
  };
  const TCase cases[] = {
      {"File > Open", [this](const QString& p) { OpenByDialog(p); }, first},
      {"Open Recent", [this](const QString& p) { OpenRecent(p); }, first},
      {"the command line", [](const QString& p) { MainWindow->OpenFile({p}); }, first},
      {"a second start's hand-over", [](const QString& p) {
         EXPECT_EQ(MainWindow->WMCopyData(cdOpenFile, CopyDataTextBytes(p)), static_cast<int64_t>(cdOpenFile));
       }, first},
      {"File > Open through a link", [this](const QString& p) { OpenByDialog(p); }, link},
      {"File > Open by a path with a detour", [this](const QString& p) { OpenByDialog(p); },
       data + QStringLiteral("../") + QDir(data).dirName() + QStringLiteral("/first.dezo")},
  };
  OpenByDialog(first);
  OpenByDialog(second);
  ASSERT_EQ(Captions(), (std::vector<QString>{first, second}));
  ASSERT_EQ(Front(), second);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.way);
    c.open(c.path);
    EXPECT_EQ(Captions().size(), 2u) << "a second window for the same file";
    EXPECT_EQ(Front(), first);
    EXPECT_EQ(MainWindow->ActiveRadargramWindow()->Caption(), first) << "the commands work on the file in front";
    // The other file to the front again for the next way.
    OpenByDialog(second);
    ASSERT_EQ(Front(), second);
  }
  EXPECT_EQ(Captions().size(), 2u);
}

TEST_F(OpenOnce, AMinimisedWindowOfTheFileIsRestoredInFront) {
  const QString first = Profile(QStringLiteral("first.dezo"), 5);
  const QString second = Profile(QStringLiteral("second.dezo"), 6);
  OpenByDialog(first);
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  OpenByDialog(second);
  window->SetWindowState(wsMinimized);
  OpenByDialog(first);
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 2u);
  EXPECT_NE(window->WindowState(), wsMinimized);
  EXPECT_EQ(Front(), first);
}

// A recording saved under a name the user chose is the window of that file.
TEST_F(OpenOnce, ARecordingSavedAsAFileIsTheWindowOfThatFile) {
  TView2DForm* recording = Recording(4);
  ASSERT_NE(recording, nullptr);
  recording->GetView2DByIndx(0)->Settings()->NewFile = true;
  const QString chosen = data + QStringLiteral("chosen.dezo");
  TDialogScript::QueueFiles({{}, std::vector<QString>{chosen}});
  TMainWindowProbe::SaveMenuItem()->Click();
  ASSERT_TRUE(QFile::exists(chosen));
  const QString other = Profile(QStringLiteral("other.dezo"), 3);
  OpenByDialog(other);
  ASSERT_EQ(Front(), other);
  OpenByDialog(chosen);
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 2u);
  EXPECT_EQ(MainWindow->ActiveMDIChild(), recording);
}

// A recording saved under its own name when it stopped is the window of that
// file; a window made for recording whose name an older file already has is not,
// until its recording is written there.
TEST_F(OpenOnce, ARecordingSavedUnderItsOwnNameIsTheWindowOfThatFile) {
  TView2DForm* recording = Recording(4);
  ASSERT_NE(recording, nullptr);
  const QString file = recording->Caption();
  ASSERT_FALSE(QFile::exists(file));
  // The stop's automatic save.
  ASSERT_TRUE(MainWindow->WriteToFileChannal(*recording, 1, QString()));
  ASSERT_TRUE(QFile::exists(file));
  ASSERT_FALSE(recording->GetView2DByIndx(0)->WasOpen) << "still the window made for recording";
  const QString other = Profile(QStringLiteral("other.dezo"), 3);
  OpenByDialog(other);
  ASSERT_EQ(Front(), other);
  OpenByDialog(file);
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 2u);
  EXPECT_EQ(MainWindow->ActiveMDIChild(), recording);
  EXPECT_EQ(Captions(), (std::vector<QString>{other, file}));
}

TEST_F(OpenOnce, AWindowMadeForRecordingIsNotTheWindowOfAnOlderFileOfItsName) {
  MainWindow->CreateActionExecute();
  TView2DForm* fresh = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(fresh, nullptr);
  const QString name = fresh->Caption();
  // An older profile under the name the recording is to be saved under.
  ASSERT_EQ(Profile(ExtractFileName(name), 6), name);
  OpenByDialog(name);
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 2u);
  TView2DForm* opened = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(opened, fresh);
  EXPECT_EQ(opened->GetView2DByIndx(0)->NumTraces(), 6);
  EXPECT_EQ(fresh->GetView2DByIndx(0)->NumTraces(), 0);
}

}  // namespace open_once_test
