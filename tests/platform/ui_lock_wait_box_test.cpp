// The box that shows a wait of the user-interface thread for the other
// program's lock on a folder (a merge, a save or a delete there, while the
// other program writes a file in that folder or is stopped in the middle of
// it): once the program's termination signals are handled, the wait is shown
// in a box naming the file and the program that holds the lock, with Stop
// Waiting; the box goes by itself once the lock comes, and Stop Waiting gives
// the write up, unwritten and said so.

#include "platform/rtl/ini_files.h"
#include "platform/rtl/replacing_file.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "tests/support/merging_peers.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace ui_lock_wait_box_test {
namespace {

bool PlayedRole() {
  const QStringList role = merging_peers::Role();
  if (role.isEmpty()) return false;
  if (role[0] == u"hold") merging_peers::HoldMergeLock(role[1]);
  return true;
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LockWaitBox : public ::testing::Test {
protected:
  void TearDown() override {
    // Initialize handled the signals and showed the waits for this object.
    RecreateApplication();
  }
};

TEST_F(LockWaitBox, ShowsTheFileAndTheHolderAndGoesWhenTheLockComesOrStopsTheWrite) {
  if (PlayedRole()) return;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("vandrel.ini"));
  {
    TMemIniFile first(file);
    first.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1033);
    first.UpdateFile();
  }
  const QByteArray before = FileBytes(file);
  std::unique_ptr<merging_peers::TPeer> holder;
  ASSERT_NO_FATAL_FAILURE(merging_peers::StartHolder(
      QStringLiteral("LockWaitBox.ShowsTheFileAndTheHolderAndGoesWhenTheLockComesOrStopsTheWrite"), file, holder));
  const QString holderName = QStringLiteral("%1 (process %2)")
                                 .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15))
                                 .arg(holder->Process().processId());
  const merging_peers::TMergeLockPatience patience(std::chrono::minutes(2));
  Application->Initialize();

  // Stop Waiting: nothing is written, and the failure says why.
  TDialogScript::QueueAnswer(IDCANCEL);
  TMemIniFile ini(file);
  ini.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 1049);
  try {
    ini.UpdateFile();
    ADD_FAILURE() << "merged while the other program held the folder's lock";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(QString::fromLocal8Bit(e.what()).endsWith(
        QStringLiteral("The wait for another program writing a file in its folder was stopped; nothing was written.")))
        << e.what();
  }
  EXPECT_EQ(FileBytes(file), before);
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkMessageBox);
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Waiting for another program"));
  EXPECT_EQ(shown[0].Text, QStringLiteral("\"") + file + QStringLiteral("\" is written once ") + holderName +
                               QStringLiteral(" has finished writing in the same folder: it holds that folder's "
                                              "lock.\nStop Waiting leaves the file unwritten."));
  EXPECT_EQ(shown[0].Buttons, TMsgDlgButtons{mbCancel});

  // The holder ends while the box is up: the box goes and the merge is made.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer({IDCANCEL, [&] {
                                holder->Process().kill();
                                holder->Process().waitForFinished(kPatienceMs);
                              }});
  EXPECT_NO_THROW(ini.UpdateFile());
  shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Waiting for another program"));
  EXPECT_EQ(TMemIniFile(file).ReadInteger(QStringLiteral("General"), QStringLiteral("Language"), 0), 1049);

  // A write that finds the lock free shows nothing.
  TDialogScript::Reset();
  ini.WriteInteger(QStringLiteral("General"), QStringLiteral("Language"), 25);
  EXPECT_NO_THROW(ini.UpdateFile());
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

}  // namespace
}  // namespace ui_lock_wait_box_test
