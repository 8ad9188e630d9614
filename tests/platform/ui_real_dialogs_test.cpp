// The real dialogs behind the script: a message box and the folder browser,
// worked from a timer while they run their modal loop.

#include "platform/ui/dialog_script.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/timers.h"
#include "tests/platform/ui_input.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace {

// Scripting off; work(dialog) runs once the modal dialog is up. A dialog that
// never shows up fails the test after a generous bound instead of hanging.
class UiRealDialogs : public ::testing::Test {
protected:
  // The switch is shared by the whole program, so TearDown turns scripting on again for the tests
  // that follow.
  void SetUp() override { TDialogScript::Enable(false); }
  void TearDown() override {
    // The timer goes on ticking after the work is done and its callback uses this fixture, so it
    // must end with the test.
    KillTimer(nullptr, timer_);
    TDialogScript::Enable(true);
  }

  // Call this before the call that opens the dialog: that call returns only when the dialog
  // closes, and the timer does its work from inside the modal loop. The first modal widget a tick
  // finds is passed to work, once.
  void WhenModal(std::function<void(QWidget*)> work) {
    timer_ = SetTimer(nullptr, 0, 10, [this, work](HWND, UINT, UINT_PTR, uint32_t) {
      QWidget* modal = QApplication::activeModalWidget();
      if (!worked_ && modal) {
        // Set before work runs, so a tick that arrives while work handles events can't start it a
        // second time.
        worked_ = true;
        ticks_ = 0;
        work(modal);
        return;
      }
      // Bounded: a dialog that never shows up or never goes fails the test.
      if (++ticks_ < 500) return;
      // Reached after 500 ticks of 10 ms, about 5 seconds. The count restarts when work begins, so
      // waiting for the dialog and waiting for it to close each get the full time.
      ticks_ = 0;
      if (modal) {
        ADD_FAILURE() << "the dialog is still open";
        // Rejecting the dialog ends its modal loop, so the blocked call returns and the test can
        // finish.
        static_cast<QDialog*>(modal)->reject();
      } else if (!worked_) {
        ADD_FAILURE() << "no modal dialog appeared";
      }
    });
  }

  // Chooses path as a user typing it would; the list's own selection would win.
  static void ChooseFolder(QFileDialog* dialog, const QString& path) {
    // The list and the edit are found by the object names Qt gives them in its own file dialog; a
    // native dialog has no such children.
    dialog->findChild<QListView*>("listView")->clearSelection();
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  }

  // Holds the latest timer only; a test that calls WhenModal again has to kill the earlier timer
  // first.
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  bool worked_ = false;
};

TEST_F(UiRealDialogs, MessageBoxShowsItsTextAndReturnsThePressedButton) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->Show();
  // Starts as the opposite of what is expected, so the check at the end fails if the work never
  // ran.
  bool formEnabledDuring = true;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  WhenModal([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    // A failed assertion leaves only this lambda. The box then stays open until the timer's bound
    // rejects it.
    ASSERT_NE(box, nullptr);
    formEnabledDuring = form->Widget()->isEnabled();
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == "&No") b->click();
  });
  // Blocks here until the timer's work has pressed No.
  EXPECT_EQ(MessageBox("Delete the marker?", "Markers", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(title, "Markers");
  EXPECT_EQ(text, "Delete the marker?");
  EXPECT_EQ(icon, QMessageBox::Question);
  // The order of the buttons depends on the platform's style, so the texts are compared sorted;
  // the ampersand sorts before the letter C.
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"&No", "&Yes", "Cancel"}));
  EXPECT_FALSE(formEnabledDuring) << "the other windows are disabled while the box is open";
  EXPECT_TRUE(form->Widget()->isEnabled());
  form->Free();
}

// A box over the active window is that window's child: it must stay answerable
// while the other windows wait. The default button is Cancel, so Return and a
// click on OK give different answers.
TEST_F(UiRealDialogs, ABoxOverTheActiveWindowTakesReturnAndAClickWhileTheOtherWindowsWait) {
  struct TCase {
    const char* name;
    bool click;
    int answer;
  };
  for (const TCase c : {TCase{"Return", false, IDCANCEL}, TCase{"click on OK", true, IDOK}}) {
    SCOPED_TRACE(c.name);
    auto* owner = TComponent::Create<TForm>(nullptr);
    auto* other = TComponent::Create<TForm>(nullptr);
    other->Show();
    owner->Show();
    // The box takes the active window as its parent, so the owner has to be active before
    // MessageBox is called.
    QApplication::setActiveWindow(owner->Widget());
    ASSERT_EQ(QApplication::activeWindow(), owner->Widget());
    // Each flag starts as the opposite of its expected value, so work that never ran can't pass.
    bool boxEnabled = false, okEnabled = false, ownerEnabled = false, otherEnabled = true;
    QWidget* boxParent = nullptr;
    // Both cases share one fixture; without this reset the second box would never be worked.
    worked_ = false;
    WhenModal([&](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      ASSERT_NE(box, nullptr);
      QAbstractButton* ok = nullptr;
      for (QAbstractButton* b : box->buttons())
        if (b->text() == "OK") ok = b;
      ASSERT_NE(ok, nullptr);
      boxParent = box->parentWidget();
      boxEnabled = box->isEnabled();
      okEnabled = ok->isEnabled();
      ownerEnabled = owner->Widget()->isEnabled();
      otherEnabled = other->Widget()->isEnabled();
      // The click goes straight to OK. Return goes to the widget with the focus, or to the box
      // itself if none has it, and must end in the default button.
      if (c.click)
        ui_input::Click(ok);
      else
        ui_input::Key(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return, "\r");
    });
    EXPECT_EQ(MessageBox("Close the port?", "Port", MB_OKCANCEL | MB_DEFBUTTON2), c.answer);
    // The next case's WhenModal overwrites timer_, and this timer would then go on ticking with
    // nothing left to kill it.
    KillTimer(nullptr, timer_);
    EXPECT_EQ(boxParent, owner->Widget());
    EXPECT_TRUE(boxEnabled);
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(ownerEnabled) << "the box's own window holds it";
    EXPECT_FALSE(otherEnabled);
    // The window that was disabled during the box is usable again once MessageBox has returned.
    EXPECT_TRUE(other->Widget()->isEnabled());
    other->Free();
    owner->Free();
  }
}

TEST_F(UiRealDialogs, AnOpenDialogOverTheActiveWindowTakesATypedNameAndReturn) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString profile = folder.filePath("line_3.dezo");
  {
    // The file is made first, so that the name typed below belongs to a file that exists.
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  auto* owner = TComponent::Create<TForm>(nullptr);
  owner->Show();
  QApplication::setActiveWindow(owner->Widget());
  bool dialogEnabled = false;
  WhenModal([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    dialogEnabled = dialog->isEnabled();
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    // Only the bare name is typed; the dialog has to complete it with the initial folder set
    // below.
    edit->setText("line_3.dezo");
    ui_input::Key(edit, Qt::Key_Return, "\r");
  });
  auto* dialog = TComponent::Create<TOpenDialog>(owner);
  dialog->SetInitialDir(folder.path());
  dialog->SetFilter("Profile data|*.dezo");
  EXPECT_TRUE(dialog->Execute());
  // Canonical paths are compared because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QFileInfo(dialog->FileName()).canonicalFilePath(), QFileInfo(profile).canonicalFilePath());
  EXPECT_TRUE(dialogEnabled);
  owner->Free();
}

TEST_F(UiRealDialogs, EscapeCancelsAMessageBox) {
  // No key is sent: the box is closed through reject, and that must come back as IDCANCEL.
  WhenModal([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
  EXPECT_EQ(MessageBox("Retry?", "Port", MB_RETRYCANCEL), IDCANCEL);
}

TEST_F(UiRealDialogs, FolderBrowserPreselectsTheInitialFolderAndReturnsTheChoice) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ASSERT_TRUE(QDir(root.path()).mkpath("site1"));
  ASSERT_TRUE(QDir(root.path()).mkpath("site2"));
  const QString initial = root.path() + "/site1";
  QString shownDirectory;
  QStringList preselected;
  QString title;
  QPoint position;
  WhenModal([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    position = dialog->pos();
    shownDirectory = dialog->directory().absolutePath();
    preselected = dialog->selectedFiles();
    // The choice differs from the preselected site1, so a browser that merely returned its initial
    // folder would fail.
    ChooseFolder(dialog, root.path() + "/site2");
  });
  QString path;
  EXPECT_TRUE(BrowseForFolder(40, 30, "Choose the site", initial, root.path(), path));
  EXPECT_EQ(QDir(path).absolutePath(), QDir(root.path() + "/site2").absolutePath());
  EXPECT_EQ(title, "Choose the site");
  EXPECT_EQ(position, QPoint(40, 30));
  // The dialog lists the folder that holds the initial one, here also the root, with site1
  // selected in it.
  EXPECT_EQ(shownDirectory, QDir(root.path()).absolutePath());
  ASSERT_FALSE(preselected.isEmpty());
  EXPECT_EQ(QDir(preselected.first()).absolutePath(), QDir(initial).absolutePath());
}

TEST_F(UiRealDialogs, FolderBrowserRefusesAChoiceOutsideItsRoot) {
  QTemporaryDir top;
  ASSERT_TRUE(QDir(top.path()).mkpath("root/inner"));
  // A sibling of root: it exists and can be chosen in the dialog, so only the root limit can
  // refuse it.
  ASSERT_TRUE(QDir(top.path()).mkpath("outside"));
  WhenModal([&](QWidget* widget) {
    ChooseFolder(static_cast<QFileDialog*>(widget), top.path() + "/outside");
  });
  // Starts with a value, so the empty path at the end shows that a refusal clears it.
  QString path = "stale";
  EXPECT_FALSE(BrowseForFolder(0, 0, "Folder", top.path() + "/root/inner", top.path() + "/root", path));
  EXPECT_TRUE(path.isEmpty());
}

TEST_F(UiRealDialogs, CancelledFolderBrowserGivesFalse) {
  WhenModal([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
  QString path;
  // The root is given as an empty string here; cancelling returns false and leaves no path.
  EXPECT_FALSE(BrowseForFolder(0, 0, "Folder", QDir::tempPath(), "", path));
  EXPECT_TRUE(path.isEmpty());
}

}  // namespace
