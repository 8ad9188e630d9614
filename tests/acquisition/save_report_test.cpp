// A save says so: after Ctrl+S (or a Save As) the status bar reports the file
// written, after the radar status; a save that wrote nothing reports nothing.

#include "acquisition/main_form.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/status_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <vector>

namespace save_report_test {

// Saves go through the main menu's Ctrl+S item, with the dialogs answered from a script, and the
// text of one status bar panel is then checked against the file on disk. Answers are queued before
// the click that needs them, because the click runs the whole save before it returns. The first
// test saves a profile opened from disk; the second saves a recording under a chosen name, then
// makes a further save fail and expects the earlier report to stay.
class SaveReport : public TMainWindowTest {
protected:
  static void CtrlS() {
    TMenuItem* save = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('S', {ssCtrl}));
    // A fatal assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_NE(save, nullptr);
    save->Click();
  }
  // What the status bar's text panel shows.
  static QString Shown() { return TMainWindowProbe::StatusBar()->Panel(3).Text; }
  static QString Report(const QString& file) { return QStringLiteral("Saved: ") + file; }
};

TEST_F(SaveReport, CtrlSOnAnOpenedProfileReportsItsFile) {
  const QString file = data + QStringLiteral("kept.dezo");
  {
    // The inner scope destroys this store before the program opens the file it wrote.
    T2Dview store(nullptr);
    std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()), 3);
    for (int i = 0; i < 5; ++i) store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    store.PackTraces();
    ASSERT_TRUE(store.WriteToFile(file));
  }
  TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
  TMainWindowProbe::OpenMenuItem()->Click();
  ASSERT_EQ(MainWindow->ActiveMDIChild()->Caption(), file);
  const QString before = Shown();
  EXPECT_FALSE(before.contains(QStringLiteral("Saved")));
  // With the opened file gone, its existence after Ctrl+S can only come from a new write.
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_NO_FATAL_FAILURE(CtrlS());
  EXPECT_TRUE(QFile::exists(file)) << "written again";
  EXPECT_TRUE(Shown().startsWith(MainWindow->StatusGprText())) << "the radar status stays first";
  EXPECT_TRUE(Shown().endsWith(Report(file))) << Shown().toStdString();
}

TEST_F(SaveReport, ANewRecordingIsReportedUnderTheNameChosenAndAFailedSaveAddsNothing) {
  TView2DForm* window = Recording(3);
  ASSERT_NE(window, nullptr);
  window->GetView2DByIndx(0)->Settings()->NewFile = true;
  const QString chosen = data + QStringLiteral("chosen.dezo");
  TDialogScript::QueueFiles({{}, std::vector<QString>{chosen}});
  ASSERT_NO_FATAL_FAILURE(CtrlS());
  ASSERT_TRUE(QFile::exists(chosen));
  EXPECT_TRUE(Shown().endsWith(Report(chosen))) << Shown().toStdString();

  // Written over a folder: the save fails, says so, and the last report stays the last save's.
  TView2DForm* next = Recording(2);
  ASSERT_NE(next, nullptr);
  // With NewFile false the save goes to the caption's path, where a folder now blocks the file.
  next->GetView2DByIndx(0)->Settings()->NewFile = false;
  ASSERT_TRUE(QDir().mkpath(next->Caption()));
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  ASSERT_NO_FATAL_FAILURE(CtrlS());
  EXPECT_TRUE(Shown().endsWith(Report(chosen))) << Shown().toStdString();
  EXPECT_FALSE(Shown().contains(next->Caption()));
}

}  // namespace save_report_test
