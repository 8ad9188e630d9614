// A termination signal while a box waits for a user: a message box, a modal
// form, a standard dialog, the input box, real or scripted. Nobody is there to
// answer it: the box returns to its caller as its Cancel would, only then is
// the main form closed for the signal, and the program ends; no box opened
// after the signal waits for anyone.

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/input_box.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/timers.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <vector>

namespace ui_signal_boxes_test {
namespace {

using TClock = std::chrono::steady_clock;

// A modal form's close as its caller sees it: the modal result, and whether
// the form's close ran (OnClose) or was at least asked (OnCloseQuery). With
// signalAsItShows the signal comes while the form is being shown (its OnShow
// serves the messages).
QString ModalForm(bool refuseToClose, bool signalAsItShows = false) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetCaption(QStringLiteral("Grid"));
  if (signalAsItShows) {
    form->OnShow = [](TObject*) {
      raise(SIGTERM);
      EXPECT_TRUE(ProcessMessagesUntil([] { return Application->EndingForSignal(); }));
    };
  }
  bool asked = false;
  bool closed = false;
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    asked = true;
    canClose = !refuseToClose;
  };
  form->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
  const TModalResult result = form->ShowModal();
  form->Free();
  return QStringLiteral("%1 %2").arg(result).arg(closed ? "closed" : asked ? "asked" : "untouched");
}

QString OpenFile(TOpenOptions options) {
  TOpenDialog dialog(nullptr);
  dialog.SetTitle(QStringLiteral("Open Profile"));
  dialog.SetInitialDir(QDir::tempPath());
  dialog.SetOptions(options);
  return dialog.Execute() ? QStringLiteral("chosen ") + dialog.FileName() : QStringLiteral("cancelled");
}

// The program with a main form and its termination signals handled. A command
// (a timer in Run's loop, as a menu command would) opens a box; what its caller
// got and how the main form was closed are recorded. A watch bounds every run:
// a box left up over the closed windows, or a program that never ends, fails
// the test and is cancelled by the watch instead of hanging it.
class UiSignalBoxes : public ::testing::Test {
protected:
  void SetUp() override {
    Application->CreateForm(main_);
    ASSERT_EQ(Application->MainForm(), main_);
    main_->OnCloseQuery = [this](TObject*, bool& canClose) {
      ++closeQueries_;
      closedForSignal_ = Application->ClosingForSignal();
      // The box's caller has had its answer and no box is left up: nothing
      // closes under a box.
      boxGoneAtClose_ = got_.has_value() && !QApplication::activeModalWidget();
      canClose = !refuseClose_ || closeQueries_ > 1;
    };
    Application->Initialize();
  }
  void TearDown() override {
    KillTimer(nullptr, watch_);
    TDialogScript::Enable(true);
    // The signal ended this application object's loop: the next test gets a
    // fresh one (and the previous signal handlers back). The main form goes
    // with the old one.
    RecreateApplication();
  }

  // Runs the program until it ends. open runs as a command; with signalWhen
  // set, SIGTERM comes as soon as it holds (a box is up), else the command
  // raises it itself. work runs once, as soon as a box is up (what the user
  // does in it before the signal).
  void RunProgram(std::function<QString()> open, std::function<bool()> signalWhen,
                  std::function<void()> work = {}) {
    SetOneShotTimer(nullptr, 0, 1, [this, open](HWND, UINT, UINT_PTR, uint32_t) { got_ = open(); });
    const TClock::time_point start = TClock::now();
    bool worked = !work;
    watch_ = SetTimer(nullptr, 0, 10, [this, signalWhen, work, start, &worked](HWND, UINT, UINT_PTR, uint32_t) {
      if (!worked && QApplication::activeModalWidget()) {
        worked = true;
        // From a timer of its own: what the user does may open a box, whose
        // loop must not hold this watch up.
        SetOneShotTimer(nullptr, 0, 1, [work](HWND, UINT, UINT_PTR, uint32_t) { work(); });
      }
      if (signalWhen && !signalled_ && signalWhen()) {
        signalled_ = true;
        raise(SIGTERM);
        return;
      }
      // Once given up, whatever box comes next goes the same way.
      const bool closedUnderABox = closeQueries_ > 0 && !boxGoneAtClose_;
      if (gaveUp_ || closedUnderABox || TClock::now() - start > kPatience) {
        gaveUp_ = true;
        CancelEverything();
      }
    });
    Application->Run();
    KillTimer(nullptr, watch_);
    watch_ = 0;
  }

  // What the program got to see of its end.
  void ExpectEndedAfterTheBox(const QString& cancelled) {
    EXPECT_FALSE(gaveUp_) << (closeQueries_ > 0 ? "the main form closed under an open box"
                                                : "the program did not end");
    EXPECT_TRUE(Application->Terminated());
    ASSERT_TRUE(got_.has_value()) << "the box's caller never got an answer";
    EXPECT_EQ(*got_, cancelled) << "what the box's caller got";
    EXPECT_EQ(closeQueries_, 1);
    EXPECT_TRUE(closedForSignal_);
    EXPECT_TRUE(boxGoneAtClose_) << "closed before the box's caller had its answer";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box outlived the program";
  }

  // The watch's way out: every dialog rejected, every loop ended.
  static void CancelEverything() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
    Application->Terminate();
  }

  static bool ABoxIsUp() { return QApplication::activeModalWidget() != nullptr; }

  TForm* main_ = nullptr;
  std::optional<QString> got_;
  int closeQueries_ = 0;
  bool closedForSignal_ = false;
  bool boxGoneAtClose_ = false;
  bool refuseClose_ = false;
  bool signalled_ = false;
  bool gaveUp_ = false;
  UINT_PTR watch_ = 0;
};

// ---- real boxes ----------------------------------------------------------------------------------

struct TRealBoxCase {
  const char* name;
  std::function<QString()> open;
  // What its Cancel gives the caller.
  const char* cancelled;
  // What the user does once it is up, and when the signal comes (default: as
  // soon as a box is up).
  std::function<void()> work = {};
  std::function<bool()> signalWhen = {};
};

void PrintTo(const TRealBoxCase& c, std::ostream* os) { *os << c.name; }

class UiSignalRealBoxes : public UiSignalBoxes, public ::testing::WithParamInterface<TRealBoxCase> {
protected:
  void SetUp() override {
    TDialogScript::Enable(false);
    UiSignalBoxes::SetUp();
  }
};

TEST_P(UiSignalRealBoxes, TheBoxReturnsItsCancelThenTheProgramEnds) {
  const TRealBoxCase& c = GetParam();
  RunProgram(c.open, c.signalWhen ? c.signalWhen : ABoxIsUp, c.work);
  ExpectEndedAfterTheBox(QString::fromUtf8(c.cancelled));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, UiSignalRealBoxes,
    ::testing::Values(
        TRealBoxCase{"YesNoCancel",
                     [] {
                       return QString::number(MessageBox(QStringLiteral("Save the changes?"),
                                                         QStringLiteral("Survey"), MB_YESNOCANCEL | MB_ICONQUESTION));
                     },
                     "2"},
        TRealBoxCase{"YesNo",
                     [] {
                       return QString::number(MessageDlg(QStringLiteral("Stop the recording?"), mtConfirmation,
                                                         mbYesNo, 0));
                     },
                     "7"},
        TRealBoxCase{"OK",
                     [] {
                       ShowMessage(QStringLiteral("The limit of the profile is reached."));
                       return QStringLiteral("returned");
                     },
                     "returned"},
        TRealBoxCase{"ModalForm", [] { return ModalForm(false); }, "2 closed"},
        TRealBoxCase{"ModalFormThatRefusesToClose", [] { return ModalForm(true); }, "2 asked"},
        TRealBoxCase{"ModalFormBeingShown", [] { return ModalForm(false, true); }, "2 closed", {},
                     [] { return false; }},
        TRealBoxCase{"InputBox",
                     [] {
                       QString value = QStringLiteral("line 1");
                       const bool ok = InputQuery(QStringLiteral("Profile"), QStringLiteral("Name:"), value);
                       return QStringLiteral("%1 %2").arg(ok).arg(value);
                     },
                     "0 line 1"},
        TRealBoxCase{"OpenDialog", [] { return OpenFile(TOpenOptions{ofHideReadOnly}); }, "cancelled"},
        // The user typed a name that does not exist: Qt's own warning is up
        // over the dialog when the signal comes.
        TRealBoxCase{"OpenDialogWithQtsWarning", [] { return OpenFile(TOpenOptions{ofFileMustExist}); },
                     "cancelled",
                     [] { TypeIntoShownFileDialog(QStringLiteral("missing.dezo"), {Qt::Key_Return}); },
                     [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }},
        TRealBoxCase{"FolderBrowser",
                     [] {
                       QString path;
                       const bool chosen = BrowseForFolder(0, 0, QStringLiteral("Projects"), QDir::tempPath(), {}, path);
                       return chosen ? path : QStringLiteral("cancelled");
                     },
                     "cancelled"},
        TRealBoxCase{"ColourDialog",
                     [] {
                       TColor color = 0x123456;
                       const bool chosen = ChooseColor(color);
                       return QStringLiteral("%1 %2").arg(chosen).arg(static_cast<uint32_t>(color), 0, 16);
                     },
                     "0 123456"},
        TRealBoxCase{"FontDialog",
                     [] {
                       TFont font;
                       font.SetSize(11);
                       const bool chosen = ChooseFont(font);
                       return QStringLiteral("%1 %2").arg(chosen).arg(font.Size());
                     },
                     "0 11"},
        TRealBoxCase{"PrintDialog",
                     [] { return ChoosePrint(1, 3) ? QStringLiteral("print") : QStringLiteral("cancelled"); },
                     "cancelled"}),
    [](const ::testing::TestParamInfo<TRealBoxCase>& info) { return info.param.name; });

// After its Cancel the caller goes on and finds nobody to answer: a message box
// gives its cancel result at once, a form or dialog returns as cancelled
// without showing; only a form that closes itself, as a progress box does,
// still runs, and the main form's close waits for it.
class UiSignalAfterwards : public UiSignalBoxes {
protected:
  void SetUp() override {
    TDialogScript::Enable(false);
    UiSignalBoxes::SetUp();
  }
};

TEST_F(UiSignalAfterwards, NoBoxOpenedAfterTheSignalWaitsButAFormThatClosesItselfRuns) {
  QStringList after;
  bool formShown = false;
  bool progressShown = false;
  bool progressEndedBeforeClose = false;
  RunProgram(
      [&] {
        const int first = MessageBox(QStringLiteral("Save the changes?"), QStringLiteral("Survey"), MB_YESNOCANCEL);
        after << QString::number(MessageBox(QStringLiteral("Discard them?"), QStringLiteral("Survey"), MB_YESNO));
        auto* form = TComponent::Create<TForm>(nullptr);
        form->OnShow = [&](TObject*) { formShown = true; };
        after << QString::number(form->ShowModal());
        form->Free();
        after << OpenFile(TOpenOptions{ofHideReadOnly});
        QString value = QStringLiteral("1");
        after << QString::number(InputQuery(QStringLiteral("Step"), QStringLiteral("Step, mm"), value));
        TColor color = 0;
        after << QString::number(ChooseColor(color));
        auto* progress = TComponent::Create<TForm>(nullptr);
        progress->SetClosesItself(true);
        progress->OnShow = [&](TObject*) {
          progressShown = true;
          SetOneShotTimer(nullptr, 0, 50, [progress](HWND, UINT, UINT_PTR, uint32_t) { progress->SetModalResult(mrOk); });
        };
        after << QString::number(progress->ShowModal());
        progressEndedBeforeClose = closeQueries_ == 0;
        progress->Free();
        return QString::number(first);
      },
      ABoxIsUp);
  ExpectEndedAfterTheBox(QStringLiteral("2"));
  EXPECT_EQ(after, (QStringList{"7", "2", "cancelled", "0", "0", "1"}));
  EXPECT_FALSE(formShown);
  EXPECT_TRUE(progressShown);
  EXPECT_TRUE(progressEndedBeforeClose) << "the main form closed while the progress box ran";
}

// More signals while the first is handled add nothing: one as the box's caller
// unwinds from its Cancel, one while the main form's close runs (its saves
// serve the messages). The main form is asked once.
TEST_F(UiSignalAfterwards, SignalsWhileTheFirstIsHandledCloseTheMainFormOnce) {
  main_->OnCloseQuery = [this](TObject*, bool& canClose) {
    ++closeQueries_;
    closedForSignal_ = Application->ClosingForSignal();
    boxGoneAtClose_ = got_.has_value() && !QApplication::activeModalWidget();
    if (closeQueries_ == 1) {
      raise(SIGTERM);
      EXPECT_FALSE(ProcessMessagesUntil([this] { return closeQueries_ > 1; }, std::chrono::seconds(1)))
          << "the main form was closed again inside its close";
    }
    canClose = true;
  };
  RunProgram(
      [] {
        const int answer = MessageBox(QStringLiteral("Save?"), QStringLiteral("Survey"), MB_YESNOCANCEL);
        raise(SIGTERM);
        return QString::number(answer);
      },
      ABoxIsUp);
  ExpectEndedAfterTheBox(QStringLiteral("2"));
}

// A main form that refuses the signal's close (a window whose work must end
// first) is asked again shortly, without another signal, and the program ends
// once it agrees; a command's box meanwhile does not wait for a user.
TEST_F(UiSignalAfterwards, AMainFormThatRefusedTheCloseIsAskedAgainWithoutAnotherSignal) {
  std::optional<int> later;
  // Refused the first time, and until the later command has had its box.
  main_->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++closeQueries_;
    closedForSignal_ = Application->ClosingForSignal();
    boxGoneAtClose_ = got_.has_value() && !QApplication::activeModalWidget();
    canClose = closeQueries_ > 1 && later.has_value();
  };
  RunProgram(
      [&] {
        const int first = MessageBox(QStringLiteral("Save?"), QStringLiteral("Survey"), MB_YESNOCANCEL);
        SetOneShotTimer(nullptr, 0, 1, [&](HWND, UINT, UINT_PTR, uint32_t) {
          later = MessageBox(QStringLiteral("Export?"), QStringLiteral("Survey"), MB_YESNO);
        });
        return QString::number(first);
      },
      ABoxIsUp);
  EXPECT_FALSE(gaveUp_) << "the program did not end";
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(got_.value_or(QString()), QStringLiteral("2"));
  EXPECT_EQ(later, std::optional<int>(IDNO));
  EXPECT_GE(closeQueries_, 2);
  EXPECT_TRUE(closedForSignal_);
}

// ---- scripted boxes ------------------------------------------------------------------------------

// A test works the scripted box while it is up: the signal comes then, and the
// box returns its cancel result, not the answer queued for it.
struct TScriptedBoxCase {
  const char* name;
  // Queues the box's answer, which runs whileUp while the box is up.
  std::function<void(std::function<void()> whileUp)> queue;
  std::function<QString()> open;
  const char* cancelled;
};

void PrintTo(const TScriptedBoxCase& c, std::ostream* os) { *os << c.name; }

class UiSignalScriptedBoxes : public UiSignalBoxes, public ::testing::WithParamInterface<TScriptedBoxCase> {};

TEST_P(UiSignalScriptedBoxes, TheBoxReturnsItsCancelNotItsAnswerThenTheProgramEnds) {
  const TScriptedBoxCase& c = GetParam();
  bool tookTheSignal = false;
  bool endedUnderTheBox = true;
  c.queue([&] {
    raise(SIGTERM);
    tookTheSignal = ProcessMessagesUntil([] { return Application->EndingForSignal(); });
    // The program waits until the box's caller has had its answer.
    endedUnderTheBox = Application->Terminated() || closeQueries_ > 0;
  });
  RunProgram(c.open, {});
  EXPECT_TRUE(tookTheSignal);
  EXPECT_FALSE(endedUnderTheBox) << "the main form closed while the box was up";
  ExpectEndedAfterTheBox(QString::fromUtf8(c.cancelled));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, UiSignalScriptedBoxes,
    ::testing::Values(
        TScriptedBoxCase{"YesNoCancel",
                         [](std::function<void()> whileUp) { TDialogScript::QueueAnswer({IDYES, whileUp}); },
                         [] {
                           return QString::number(
                               MessageBox(QStringLiteral("Save the changes?"), QStringLiteral("Survey"), MB_YESNOCANCEL));
                         },
                         "2"},
        TScriptedBoxCase{"YesNo", [](std::function<void()> whileUp) { TDialogScript::QueueAnswer({mrYes, whileUp}); },
                         [] {
                           return QString::number(
                               MessageDlg(QStringLiteral("Stop the recording?"), mtConfirmation, mbYesNo, 0));
                         },
                         "7"},
        TScriptedBoxCase{"ModalForm",
                         [](std::function<void()> whileUp) {
                           TDialogScript::QueueModal([whileUp](TForm& form) {
                             whileUp();
                             form.SetModalResult(mrOk);
                           });
                         },
                         [] { return ModalForm(false); }, "2 closed"},
        TScriptedBoxCase{"OpenDialog",
                         [](std::function<void()> whileUp) {
                           TDialogScript::QueueFiles({{}, std::vector<QString>{QStringLiteral("/tmp/line1.dezo")}, whileUp});
                         },
                         [] { return OpenFile(TOpenOptions{ofHideReadOnly}); }, "cancelled"}),
    [](const ::testing::TestParamInfo<TScriptedBoxCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ui_signal_boxes_test
