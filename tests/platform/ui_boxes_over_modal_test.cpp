// Boxes and dialogs raised while a modal window runs take the user's input,
// whatever window the window system holds active at that moment: a command of
// the modal window raises each one (from a posted message, a timer, right
// after a save dialog closed, over a second modal window or a progress
// window), and the user answers it with mouse and key events sent to its
// buttons, as the window system delivers them. No dialog script.

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/input_box.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/messages.h"
#include "platform/ui/printers.h"
#include "platform/ui/timers.h"
#include "tests/platform/ui_input.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace boxes_over_modal_test {

// What the user does to the next window shown over the modal one.
struct TAct {
  std::string What;
  std::function<bool(QWidget*)> Is;
  std::function<void(QWidget*)> Do;
};

QAbstractButton* BoxButton(QWidget* window, const QString& text) {
  auto* box = qobject_cast<QMessageBox*>(window);
  if (!box) return nullptr;
  for (QAbstractButton* button : box->buttons())
    if (button->text() == text) return button;
  return nullptr;
}

bool IsBox(QWidget* window) { return qobject_cast<QMessageBox*>(window) != nullptr; }

// A click on the box's button of this caption.
TAct ClickBox(const QString& caption) {
  return {"a click on " + caption.toStdString(), IsBox, [caption](QWidget* window) {
            QAbstractButton* button = BoxButton(window, caption);
            ASSERT_NE(button, nullptr) << "the box has no " << caption.toStdString();
            ui_input::Click(button);
          }};
}

// A key pressed in the box, delivered where the window system delivers it:
// to the control holding the focus.
TAct KeyInBox(int key, const QString& text, const std::string& name) {
  return {name, IsBox, [key, text](QWidget* window) {
            ui_input::Key(window->focusWidget() ? window->focusWidget() : window, key, text);
          }};
}

// A file dialog's name typed (the list's own selection would win) and Return.
TAct ChooseInFileDialog(const QString& name) {
  return {"a name and Return in the file dialog", [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
          [name](QWidget* window) {
            window->findChild<QListView*>("listView")->clearSelection();
            auto* edit = window->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setText(name);
            ui_input::Key(edit, Qt::Key_Return, "\r");
          }};
}

TAct EscapeFileDialog() {
  return {"Escape in the file dialog", [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
          [](QWidget* window) {
            ui_input::Key(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape, "\x1b");
          }};
}

// A click on the OK button of a dialog's button row.
TAct ClickOk(const std::string& what, std::function<bool(QWidget*)> is) {
  return {"a click on OK in the " + what, std::move(is), [](QWidget* window) {
            auto* row = window->findChild<QDialogButtonBox*>();
            ASSERT_NE(row, nullptr);
            QPushButton* ok = row->button(QDialogButtonBox::Ok);
            ASSERT_NE(ok, nullptr);
            ui_input::Click(ok);
          }};
}

class UiBoxesOverModal : public ::testing::Test {
protected:
  void SetUp() override {
    TDialogScript::Enable(false);
    keptMain_ = Application->MainForm();
    main_ = TComponent::Create<TForm>(nullptr);
    main_->SetCaption("Survey");
    main_->SetBounds(0, 0, 640, 480);
    Application->SetMainForm(main_);
    main_->Show();
    modal_ = TComponent::Create<TForm>(nullptr);
    modal_->SetCaption("GPR Settings");
    modal_->SetBounds(40, 40, 400, 300);
  }
  void TearDown() override {
    KillTimer(nullptr, timer_);
    Application->SetMainForm(keptMain_);
    modal_->Free();
    main_->Free();
    TDialogScript::Enable(true);
  }

  // Runs command inside the modal window's loop, as one of its menu commands
  // runs, and ends the modal window after it. Right before it no window is
  // active, as right after a dialog closed and before the window system
  // activated another. The user works each window shown over the modal one
  // (the windows in `passed` excepted) with the next of acts, in order.
  void RunInModal(const std::function<void()>& command, std::vector<TAct> acts, std::vector<QWidget*> passed = {}) {
    acts_ = std::move(acts);
    passed_ = std::move(passed);
    passed_.push_back(modal_->Widget()->window());
    next_ = 0;
    HWND helper = AllocateHWnd([&](TMessage&) {
      QApplication::setActiveWindow(nullptr);
      command();
      modal_->SetModalResult(mrOk);
    });
    PostMessage(helper, WM_USER, 0, 0);
    timer_ = SetTimer(nullptr, 0, 10, [this](HWND, UINT, UINT_PTR, uint32_t) { Tick(); });
    EXPECT_EQ(modal_->ShowModal(), mrOk);
    KillTimer(nullptr, timer_);
    timer_ = 0;
    DeallocateHWnd(helper);
    EXPECT_EQ(next_, acts_.size()) << "fewer windows showed than the user expected";
    EXPECT_FALSE(worked_ && worked_->isVisible()) << "a window the user worked was still up when the command ended";
    worked_ = nullptr;
  }

  // The window each act worked, in order, and its owner at the time.
  std::vector<QWidget*> owners;

  TForm* main_ = nullptr;
  TForm* modal_ = nullptr;

private:
  void Tick() {
    QWidget* top = QApplication::activeModalWidget();
    if (worked_) {
      // The act's answer ends the window; one that stays took no input.
      if (top != worked_ || !worked_->isVisible()) {
        worked_ = nullptr;
      } else if (std::chrono::steady_clock::now() - workedAt_ > kPatience) {
        ADD_FAILURE() << "the window stayed after " << acts_[next_ - 1].What << ": it took no input";
        Dismiss(worked_);
        worked_ = nullptr;
      }
      return;
    }
    if (!top || std::find(passed_.begin(), passed_.end(), top) != passed_.end()) return;
    if (next_ >= acts_.size() || !acts_[next_].Is(top)) {
      ADD_FAILURE() << "an unexpected window showed: " << top->windowTitle().toStdString();
      Dismiss(top);
      return;
    }
    const TAct& act = acts_[next_++];
    SCOPED_TRACE(act.What);
    owners.push_back(top->parentWidget());
    worked_ = top;
    workedAt_ = std::chrono::steady_clock::now();
    act.Do(top);
  }

  static void Dismiss(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
      dialog->reject();
    else if (TForm* form = FormOfWidget(window))
      form->SetModalResult(mrCancel);
  }

  TForm* keptMain_ = nullptr;
  std::vector<TAct> acts_;
  std::vector<QWidget*> passed_;
  size_t next_ = 0;
  QPointer<QWidget> worked_;
  std::chrono::steady_clock::time_point workedAt_;
  UINT_PTR timer_ = 0;
};

// The replace question as the settings window asks it: its default keeps the
// file.
int AskReplace() {
  return MessageDlg("p1.bstt already exists.\nDo you want to replace it?", mtWarning, mbYesNo, 0, mbNo);
}

TEST_F(UiBoxesOverModal, AQuestionOverAModalWindowTakesAClickOnEitherButtonReturnAndEscape) {
  struct TCase {
    TAct act;
    int answer;
  };
  for (const TCase& c : {TCase{ClickBox("&Yes"), mrYes}, TCase{ClickBox("&No"), mrNo},
                         TCase{KeyInBox(Qt::Key_Return, "\r", "Return"), mrNo},
                         TCase{KeyInBox(Qt::Key_Escape, "\x1b", "Escape"), mrNo}}) {
    SCOPED_TRACE(c.act.What);
    owners.clear();
    int answer = 0;
    RunInModal([&] { answer = AskReplace(); }, {c.act});
    EXPECT_EQ(answer, c.answer);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], modal_->Widget()->window()) << "the box belongs to the modal window";
  }
  EXPECT_TRUE(main_->Widget()->isEnabled()) << "the main window takes input again";
}

// The modal window asks as it hides, once its OK ended it (whether the record
// name may stay), while no window is active: the windows it disabled are not
// enabled yet, and the box takes a click all the same.
TEST_F(UiBoxesOverModal, AQuestionTheModalWindowAsksAsItHidesTakesAClick) {
  struct TCase {
    const char* button;
    int answer;
  };
  for (const TCase c : {TCase{"&Yes", mrYes}, TCase{"&No", mrNo}}) {
    SCOPED_TRACE(c.button);
    int answer = 0;
    modal_->OnHide = [&](TObject*) {
      QApplication::setActiveWindow(nullptr);
      answer = AskReplace();
    };
    RunInModal([] {}, {ClickBox(c.button)});
    modal_->OnHide = nullptr;
    EXPECT_EQ(answer, c.answer);
  }
}

// A save dialog of the modal window, answered with an existing file's name:
// the replace question that follows at once takes the answer, Yes chooses the
// file, No shows the dialog again.
TEST_F(UiBoxesOverModal, TheReplaceQuestionRightAfterASaveDialogClosedTakesTheAnswer) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString existing = folder.filePath("p1.bstt");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  auto* dialog = TComponent::Create<TSaveDialog>(modal_);
  dialog->SetOptions(dialog->Options() | TOpenOptions{ofOverwritePrompt});
  struct TCase {
    std::string name;
    std::vector<TAct> acts;
    bool chosen;
  };
  const std::vector<TCase> cases{
      {"Yes", {ChooseInFileDialog(existing), ClickBox("&Yes")}, true},
      {"No", {ChooseInFileDialog(existing), ClickBox("&No"), EscapeFileDialog()}, false},
      {"Return", {ChooseInFileDialog(existing), KeyInBox(Qt::Key_Return, "\r", "Return"), EscapeFileDialog()}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->SetInitialDir(folder.path());
    bool chosen = !c.chosen;
    QString name;
    RunInModal(
        [&] {
          chosen = dialog->Execute();
          name = dialog->FileName();
        },
        c.acts);
    EXPECT_EQ(chosen, c.chosen);
    if (c.chosen) {
      EXPECT_EQ(QFileInfo(name).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
    }
  }
}

// Raised by a timer or a posted message while the modal window waits, over a
// second modal window, and over a progress window: each box belongs to the
// window at the top and takes a click.
TEST_F(UiBoxesOverModal, ABoxFromATimerAMessageASecondModalWindowOrAProgressWindowTakesAClick) {
  int answer = 0;
  UINT_PTR timer = 0;
  RunInModal(
      [&] {
        timer = SetOneShotTimer(nullptr, 0, 1, [&](HWND, UINT, UINT_PTR, uint32_t) { answer = AskReplace(); });
        while (answer == 0) Application->HandleMessage();
      },
      {ClickBox("&Yes")});
  KillTimer(nullptr, timer);
  EXPECT_EQ(answer, mrYes) << "from a timer";

  answer = 0;
  HWND poster = AllocateHWnd([&](TMessage&) { answer = AskReplace(); });
  RunInModal(
      [&] {
        PostMessage(poster, WM_USER, 0, 0);
        while (answer == 0) Application->HandleMessage();
      },
      {ClickBox("&Yes")});
  DeallocateHWnd(poster);
  EXPECT_EQ(answer, mrYes) << "from a posted message";

  auto* second = TComponent::Create<TForm>(nullptr);
  second->SetCaption("Online filter");
  auto* ok = new TButton(second);
  ok->SetParent(second);
  ok->SetBounds(10, 10, 75, 25);
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  TModalResult secondResult = mrNone;
  answer = 0;
  HWND fromSecond = AllocateHWnd([&](TMessage&) {
    QApplication::setActiveWindow(nullptr);
    answer = AskReplace();
  });
  second->OnShow = [&](TObject*) { PostMessage(fromSecond, WM_USER, 0, 0); };
  RunInModal([&] { secondResult = second->ShowModal(); },
             {ClickBox("&Yes"), {"a click on the second window's OK", [second](QWidget* w) {
                                   return w == second->Widget()->window();
                                 },
                                 [ok](QWidget*) { ui_input::Click(ok->Widget()); }}});
  DeallocateHWnd(fromSecond);
  EXPECT_EQ(answer, mrYes) << "over a second modal window";
  EXPECT_EQ(secondResult, mrOk) << "the second modal window took a click";
  ASSERT_EQ(owners.size(), 4u);
  EXPECT_EQ(owners[2], second->Widget()->window());
  second->Free();

  auto* progress = TComponent::Create<TForm>(nullptr);
  progress->SetCaption("Progress");
  progress->SetClosesItself(true);
  answer = 0;
  HWND work = AllocateHWnd([&](TMessage&) {
    QApplication::setActiveWindow(nullptr);
    answer = MessageDlg("The file cannot be read.", mtError, TMsgDlgButtons{mbOK}, 0);
    progress->SetModalResult(mrOk);
  });
  progress->OnShow = [&](TObject*) { PostMessage(work, WM_USER, 0, 0); };
  RunInModal([&] { progress->ShowModal(); }, {ClickBox("OK")}, {progress->Widget()->window()});
  DeallocateHWnd(work);
  EXPECT_EQ(answer, mrOk) << "over a progress window";
  ASSERT_EQ(owners.size(), 5u);
  EXPECT_EQ(owners[4], progress->Widget()->window());
  progress->Free();
}

// The other windows the toolkit shows over a modal window belong to it (the
// standard dialogs) or stand alone (the input box), and take the user's answer.
TEST_F(UiBoxesOverModal, TheStandardDialogsAndTheInputBoxOverAModalWindowTakeTheAnswer) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString profile = folder.filePath("line_3.dezo");
  {
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  auto* open = TComponent::Create<TOpenDialog>(modal_);
  open->SetInitialDir(folder.path());
  bool opened = false;
  RunInModal([&] { opened = open->Execute(); }, {ChooseInFileDialog(profile)});
  EXPECT_TRUE(opened);
  EXPECT_EQ(QFileInfo(open->FileName()).canonicalFilePath(), QFileInfo(profile).canonicalFilePath());

  QString folderChosen;
  bool browsed = false;
  RunInModal([&] { browsed = BrowseForFolder(0, 0, "Folder", folder.path(), {}, folderChosen); },
             {ChooseInFileDialog(folder.path())});
  EXPECT_TRUE(browsed);
  EXPECT_EQ(QFileInfo(folderChosen).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());

  TColor color = 0x00563412;
  bool colorChosen = false;
  RunInModal([&] { colorChosen = ChooseColor(color); },
             {ClickOk("colour dialog", [](QWidget* w) { return qobject_cast<QColorDialog*>(w) != nullptr; })});
  EXPECT_TRUE(colorChosen);
  EXPECT_EQ(color, 0x00563412);

  TFont font;
  font.SetName("DejaVu Sans");
  font.SetSize(11);
  bool fontChosen = false;
  RunInModal([&] { fontChosen = ChooseFont(font, false); },
             {ClickOk("font dialog", [](QWidget* w) { return w->windowTitle() == "Font"; })});
  EXPECT_TRUE(fontChosen);
  EXPECT_EQ(font.Size(), 11);

  TPrinter printer;
  printer.SetOutputFile(folder.filePath("survey.pdf"));
  bool printChosen = false;
  RunInModal([&] { printChosen = ChoosePrint(printer, 1, 3); },
             {ClickOk("print dialog", [](QWidget* w) { return qobject_cast<QPrintDialog*>(w) != nullptr; })});
  EXPECT_TRUE(printChosen);

  ASSERT_EQ(owners.size(), 5u);
  for (QWidget* owner : owners)
    EXPECT_EQ(owner, modal_->Widget()->window()) << "the dialog belongs to the modal window";

  QString step = "1";
  bool stepGiven = false;
  RunInModal([&] { stepGiven = InputQuery("Step", "Step, mm", step); },
             {{"25 and Return in the input box", [](QWidget* w) { return FormOfWidget(w) != nullptr; },
               [](QWidget* window) {
                 auto* edit = window->findChild<QLineEdit*>();
                 ASSERT_NE(edit, nullptr);
                 ui_input::Key(edit, Qt::Key_2, "2");
                 ui_input::Key(edit, Qt::Key_5, "5");
                 ui_input::Key(edit, Qt::Key_Return, "\r");
               }}});
  EXPECT_TRUE(stepGiven);
  EXPECT_EQ(step, "25");
}

}  // namespace boxes_over_modal_test
