// Label, check box, buttons and track bar: texts (a path label's elided
// middle), the check box's click on every state change, a button's modal
// result and click order, and the track bar's change notification with its
// limits and keys.

#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/memo.h"
#include "platform/ui/forms.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Exercises labels, check boxes, buttons and a track bar by sending Qt mouse and key events
// straight to their widgets. Handlers append to events in the order they run, and a test compares
// that list as a whole, so a missing, extra or misplaced notification fails it. Dialog tests queue
// a script first and then call ShowModal, which runs until the script or a button sets a modal
// result. The two table-driven tests build a fresh dialog for each case and leave the fixture's
// form unused.
class UiStdControls : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
  }
  void TearDown() override { form->Free(); }

  // Gives the new control the fixture's form as both owner and parent, so tests do not free it
  // themselves. The global ::Place used further down is another function, which takes owner and
  // parent as arguments; inside this fixture the plain name finds this one.
  template <typename T>
  T* Place(int left, int top, int width, int height) {
    T* control = new T(form);
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
    return control;
  }
  // Presses and releases the left button at the widget's centre. sendEvent delivers at once and
  // does not take ownership, so the events can live on the stack and the handlers have run when
  // this returns.
  static void Click(TControl* control) {
    const QPoint pos = control->Widget()->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, pos, control->Widget()->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control->Widget(), &press);
    // Qt's button state describes the moment after the event, so the release names the left button
    // as its cause but no button as still held.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, control->Widget()->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control->Widget(), &release);
  }
  // Goes to the widget itself, so the control needs no keyboard focus to receive the key.
  static void Key(TControl* control, int qtKey) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(control->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(control->Widget(), &release);
  }

  TForm* form = nullptr;
  std::vector<std::string> events;
};

TEST_F(UiStdControls, LabelSizesItselfToItsText) {
  TLabel* label = Place<TLabel>(8, 8, 10, 10);
  label->SetCaption("Width of Window, traces");
  EXPECT_EQ(label->Caption(), "Width of Window, traces");
  EXPECT_EQ(label->Left(), 8);
  // The label was placed 10 wide, so any greater width comes from fitting the caption. With
  // automatic sizing off, the longer caption below must leave the width at 30.
  EXPECT_GT(label->Width(), 10);
  label->SetAutoSize(false);
  label->SetWidth(30);
  label->SetCaption("A much longer text than before");
  EXPECT_EQ(label->Width(), 30);
}

TEST_F(UiStdControls, APathLabelLeavesOutTheMiddleOfATextTooLongAndShowsItWholeAsItsToolTip) {
  TLabel* label = Place<TLabel>(8, 8, 10, 10);
  // Automatic sizing would widen the label to fit the path, and nothing would have to be left out.
  label->SetAutoSize(false);
  label->SetBounds(8, 8, 160, 16);
  label->SetEllipsisPosition(epPathEllipsis);
  const QString path = QStringLiteral("/home/surveyor/surveys/bridge_2026/bridge_survey_backplane.jpg");
  label->SetCaption(path);
  auto* shown = qobject_cast<QLabel*>(label->Widget());
  // The cast gives null for any other widget class; the ASSERT stops the test before the pointer
  // is used.
  ASSERT_NE(shown, nullptr);
  const QFontMetrics metrics(shown->font());
  // Caption keeps the full path; only the text handed to the QLabel is shortened. The checks below
  // want both ends kept and an ellipsis character between them, all within the 160 pixels.
  EXPECT_EQ(label->Caption(), path);
  EXPECT_LE(metrics.horizontalAdvance(shown->text()), 160) << shown->text().toStdString();
  EXPECT_TRUE(shown->text().startsWith(QStringLiteral("/home/"))) << shown->text().toStdString();
  EXPECT_TRUE(shown->text().endsWith(QStringLiteral(".jpg"))) << shown->text().toStdString();
  EXPECT_TRUE(shown->text().contains(QChar(0x2026))) << shown->text().toStdString();
  EXPECT_EQ(shown->toolTip(), path);
  // Wide enough, it shows the whole text; a hint of its own stays its tool tip.
  label->SetHint(QStringLiteral("The background's copy"));
  // Measured with the label's own font, plus 10 pixels to spare, so the path fits whatever font
  // the machine has.
  label->SetWidth(metrics.horizontalAdvance(path) + 10);
  EXPECT_EQ(shown->text(), path);
  EXPECT_EQ(shown->toolTip(), QStringLiteral("The background's copy"));
}

TEST_F(UiStdControls, CheckBoxClicksOnEveryStateChange) {
  TCheckBox* box = Place<TCheckBox>(8, 8, 100, 17);
  box->SetCaption("Apply");
  // Reads the state inside the handler, which proves that the box has already changed when OnClick
  // runs.
  box->OnClick = [&](TObject*) { events.push_back(box->Checked() ? "on" : "off"); };
  form->Show();
  box->SetChecked(true);
  box->SetChecked(true);  // no change, no click
  Click(box);
  Key(box, Qt::Key_Space);
  // SetChecked gives "on", its repetition nothing, the mouse click "off" and the space key "on".
  EXPECT_EQ(events, (std::vector<std::string>{"on", "off", "on"}));
  EXPECT_EQ(box->Caption(), "Apply");
}

// A push-like box shows its state over its whole face, as a pressed or raised
// button; a plain box only in its check mark at the left.
TEST_F(UiStdControls, PushLikeCheckBoxShowsItsStateAsAButtonAndStillToggles) {
  TCheckBox* plain = Place<TCheckBox>(8, 8, 100, 24);
  TCheckBox* push = Place<TCheckBox>(8, 40, 100, 24);
  plain->SetCaption("Depth");
  push->SetCaption("Depth");
  push->SetPushLike(true);
  push->OnClick = [&](TObject*) { events.push_back(push->Checked() ? "down" : "up"); };
  form->Show();
  // Samples one pixel 4 from the right edge at half height, (96, 12) for these boxes, well away
  // from the check mark at the left. Only a box that draws its state over its whole face changes
  // there.
  const auto rightEdgeColour = [](TCheckBox* box) {
    return box->Widget()->grab().toImage().pixel(box->Width() - 4, box->Height() / 2);
  };
  // Both raised colours must be taken before any state changes, as they are what the later samples
  // are compared with.
  const QRgb plainUp = rightEdgeColour(plain), pushUp = rightEdgeColour(push);
  plain->SetChecked(true);
  Click(push);
  EXPECT_EQ(rightEdgeColour(plain), plainUp);
  EXPECT_NE(rightEdgeColour(push), pushUp);
  Click(push);
  EXPECT_EQ(rightEdgeColour(push), pushUp);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));

  // A clone has to carry the push-like setting over, and the clone of a plain box must not gain
  // it.
  TCheckBox* copy = push->CreateClone(form);
  EXPECT_TRUE(copy->PushLike());
  EXPECT_FALSE(plain->CreateClone(form)->PushLike());
}

TEST_F(UiStdControls, ButtonHandsItsModalResultToTheFormBeforeOnClick) {
  TBitBtn* ok = Place<TBitBtn>(10, 10, 75, 25);
  ok->SetCaption("Ok");
  ok->SetModalResult(mrOk);
  // Records the form's result as the handler sees it: 1 is mrOk, so the result was set before
  // OnClick ran.
  ok->OnClick = [&](TObject*) { events.push_back("click, form result " + std::to_string(form->ModalResult())); };
  TButton* plain = Place<TButton>(100, 10, 75, 25);
  plain->OnClick = [&](TObject*) { events.push_back("plain"); };
  // Queued before ShowModal, since that call does not return until the form has a result.
  TDialogScript::QueueModal([&](TForm&) {
    Click(plain);
    // A button without a modal result leaves the form open, so the second click still finds it
    // running.
    EXPECT_EQ(form->ModalResult(), mrNone);
    Click(ok);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(events, (std::vector<std::string>{"plain", "click, form result 1"}));
}

// Return where the user types: a field leaves it to the form, whose default
// button takes it (and ends the dialog); an editable memo keeps it for its new
// line, and a disabled, hidden or not-default Ok is not clicked.
TEST_F(UiStdControls, ReturnInAFieldClicksTheFormsDefaultButton) {
  struct TCase {
    const char* name;
    // The first five flags set up the dialog and the key's target, while clicked is the expected
    // outcome. memoReadOnly matters only when inMemo sends the key to the memo.
    bool inMemo, memoReadOnly, isDefault, enabled, visible;
    bool clicked;
    bool inCheckBox;
  };
  const TCase cases[] = {
      {"edit, default Ok", false, false, true, true, true, true, false},
      {"read-only memo, default Ok", true, true, true, true, true, true, false},
      {"editable memo", true, false, true, true, true, false, false},
      {"no default button", false, false, false, true, true, false, false},
      {"disabled default", false, false, true, false, true, false, false},
      {"hidden default", false, false, true, true, false, false, false},
      {"check box, default Ok", false, false, true, true, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TForm* dialog = TComponent::Create<TForm>(nullptr);
    dialog->SetBounds(0, 0, 300, 200);
    auto* edit = ::Place<TEdit>(dialog, dialog, 10, 10, 200, 24);
    auto* memo = ::Place<TMemo>(dialog, dialog, 10, 40, 200, 60);
    memo->SetReadOnly(c.memoReadOnly);
    auto* ok = ::Place<TButton>(dialog, dialog, 10, 150, 75, 25);
    ok->SetModalResult(mrOk);
    ok->SetDefault(c.isDefault);
    ok->SetEnabled(c.enabled);
    ok->SetVisible(c.visible);
    auto* box = ::Place<TCheckBox>(dialog, dialog, 10, 110, 100, 20);
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    // The casts give the branches the common type TControl*, which the conditional operator cannot
    // derive from sibling classes by itself.
    TControl* target = c.inCheckBox ? static_cast<TControl*>(box) : c.inMemo ? static_cast<TControl*>(memo) : edit;
    TDialogScript::QueueModal([&](TForm& shown) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(target->Widget(), &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(target->Widget(), &release);
      // If Return clicked nothing, the dialog would stay open and ShowModal would not return.
      // Ending it with mrCancel also tells this outcome from the button's mrOk.
      if (shown.ModalResult() == mrNone) shown.SetModalResult(mrCancel);
    });
    EXPECT_EQ(dialog->ShowModal(), c.clicked ? mrOk : mrCancel);
    EXPECT_EQ(clicks, c.clicked ? 1 : 0);
    if (c.inMemo && !c.memoReadOnly) {
      // The memo started empty, so one line break is its whole text: the key was taken once and
      // did not go on to the form.
      EXPECT_EQ(memo->Text().toStdString(), "\n") << "the memo took its new line";
    }
    // The handler holds a reference to clicks, a local of this pass, so the dialog is freed before
    // that variable goes.
    dialog->Free();
  }
}

// Escape where the user types: the form's cancel button takes it, or without
// one the button that ends the dialog with mrCancel; a hidden or disabled one
// is passed over, and a dialog with neither keeps on.
TEST_F(UiStdControls, EscapeInAFieldClicksTheFormsCancelButton) {
  struct TCase {
    const char* name;
    bool marked, byResult, enabled, visible;
    // Read right after the key, before the script closes the dialog. A button marked Cancel
    // without a modal result is clicked but leaves mrNone.
    TModalResult shown;  // the dialog's result
    int cancelClicks, otherClicks;
  };
  const TCase cases[] = {
      {"Cancel button with mrCancel", false, true, true, true, mrCancel, 1, 0},
      {"button marked Cancel", true, false, true, true, mrNone, 1, 0},
      {"marked button before one with mrCancel", true, true, true, true, mrNone, 1, 0},
      {"no cancel button", false, false, true, true, mrNone, 0, 0},
      {"disabled Cancel", false, true, false, true, mrNone, 0, 0},
      {"hidden Cancel", false, true, true, false, mrNone, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TForm* dialog = TComponent::Create<TForm>(nullptr);
    dialog->SetBounds(0, 0, 300, 200);
    auto* edit = ::Place<TEdit>(dialog, dialog, 10, 10, 200, 24);
    auto* ok = ::Place<TButton>(dialog, dialog, 10, 150, 75, 25);
    ok->SetModalResult(mrOk);
    // A default button is present in every case, so that okClicks staying 0 shows Escape is not
    // treated like Return.
    ok->SetDefault(true);
    // A button of mrCancel that is not the marked one, when both are there.
    auto* other = ::Place<TButton>(dialog, dialog, 190, 150, 75, 25);
    // Visible only in the case with both kinds of button. In the others it is hidden, so its
    // mrCancel must not attract the key.
    other->SetVisible(c.marked && c.byResult);
    other->SetModalResult(mrCancel);
    auto* cancel = ::Place<TButton>(dialog, dialog, 100, 150, 75, 25);
    cancel->SetCancel(c.marked);
    // With both present, the marked button gets no result of its own. Escape then gives one click
    // here and mrNone, whereas choosing the other button would give mrCancel.
    if (c.byResult && !c.marked) cancel->SetModalResult(mrCancel);
    cancel->SetEnabled(c.enabled);
    cancel->SetVisible(c.visible);
    int cancelClicks = 0, otherClicks = 0, okClicks = 0;
    cancel->OnClick = [&](TObject*) { ++cancelClicks; };
    other->OnClick = [&](TObject*) { ++otherClicks; };
    ok->OnClick = [&](TObject*) { ++okClicks; };
    TModalResult afterEscape = mrNone;
    TDialogScript::QueueModal([&](TForm& shown) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
      QApplication::sendEvent(edit->Widget(), &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
      QApplication::sendEvent(edit->Widget(), &release);
      // Saved before the next line can overwrite it. mrAbort only ends the dialog, which is why
      // ShowModal's own result is not checked.
      afterEscape = shown.ModalResult();
      if (shown.ModalResult() == mrNone) shown.SetModalResult(mrAbort);
    });
    dialog->ShowModal();
    EXPECT_EQ(afterEscape, c.shown);
    EXPECT_EQ(cancelClicks, c.cancelClicks);
    EXPECT_EQ(otherClicks, c.otherClicks);
    EXPECT_EQ(okClicks, 0);
    dialog->Free();
  }
}

TEST_F(UiStdControls, TrackBarReportsEveryPositionChange) {
  TTrackBar* bar = Place<TTrackBar>(8, 8, 200, 30);
  // The range is set before OnChange is assigned, so a change of position caused by the setup is
  // not recorded.
  bar->SetRange(1, 300);
  bar->SetPageSize(20);
  bar->OnChange = [&](TObject*) { events.push_back(std::to_string(bar->Position())); };
  form->Show();
  bar->SetPosition(57);
  bar->SetPosition(57);   // no change
  bar->SetPosition(999);  // clamped
  bar->SetPosition(-4);
  Key(bar, Qt::Key_Right);
  Key(bar, Qt::Key_PageUp);
  bar->SetMin(100);  // moves the position into the new range
  // 999 is cut to 300 and -4 to 1; Right adds one step to give 2, Page Up adds the page of 20 to
  // give 22, and the new minimum lifts that to 100.
  EXPECT_EQ(events, (std::vector<std::string>{"57", "300", "1", "2", "22", "100"}));
  EXPECT_EQ(bar->PageSize(), 20);
}

}  // namespace
