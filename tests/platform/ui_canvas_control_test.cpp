// Custom-drawn controls: Paint on the screen's request, drawing outside Paint
// shown without a Paint, Invalidate and Repaint, the mouse position for
// DblClick, a control's font, and a transparent graphic control over what lies
// under it.

#include "platform/ui/application.h"
#include "platform/ui/custom_control.h"
#include "platform/ui/forms.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Checks when custom-drawn controls paint and what then shows on the screen. Two small controls
// count their Paint calls and mark only their top-left corner, so a pixel elsewhere shows the
// background, earlier drawing or the parent. The tests compare the count and the shown pixels
// before and after each request. Painting may wait for messages, so a count is taken first and
// messages are processed before most of the checks.
constexpr TColor kMark = 0x0000FF;

class TCountingControl : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  int paints = 0;
  // Starts at a position outside the control, so a DblClick that never came can't pass for one at
  // a real point.
  TPoint dblClickPos{-1, -1};
  // DblClick gets no coordinates, so the control has to ask for the mouse position while the event
  // is handled.
  void DblClick() override { dblClickPos = MouseClientPos(); }

protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(kMark);
    Canvas()->FillRect(Rect(0, 0, 4, 4));
  }
};

// A windowless control that draws a 4 x 4 mark in its top-left corner.
class TMarkControl : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  int paints = 0;

protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(kMark);
    Canvas()->FillRect(Rect(0, 0, 4, 4));
  }
};

class UiCustomControl : public ::testing::Test {
protected:
  void SetUp() override {
    form_ = TComponent::Create<TForm>(nullptr);
    form_->SetBounds(0, 0, 200, 100);
    control_ = new TCountingControl(form_);
    control_->SetParent(form_);
    control_->SetBounds(10, 10, 40, 30);
    control_->SetColor(0x00C0C0C0);
    form_->Show();
    // Waits for the first paint, so the counts taken in the tests start from a control already on
    // the screen. If it never comes, the test body is skipped.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return control_->paints > 0; }));
  }
  void TearDown() override { form_->Free(); }

  TForm* form_ = nullptr;
  TCountingControl* control_ = nullptr;
};

TEST_F(UiCustomControl, PaintDrawsOverThePictureClearedWithTheColour) {
  // The mark covers 0 to 3 in both directions, so (1, 1) lies in it and (20, 20) shows the cleared
  // background.
  EXPECT_EQ(ShownColor(*control_, 1, 1), kMark);
  EXPECT_EQ(ShownColor(*control_, 20, 20), 0x00C0C0C0);
}

TEST_F(UiCustomControl, DrawingOutsidePaintIsShownWithoutAnotherPaint) {
  const int paints = control_->paints;
  control_->Canvas()->Brush()->SetColor(0x00FF00);
  control_->Canvas()->FillRect(Rect(10, 10, 20, 20));
  // Gives a pending paint the chance to run before the count is compared; without this an unwanted
  // Paint could go unnoticed.
  Application->ProcessMessages();
  EXPECT_EQ(ShownColor(*control_, 15, 15), 0x00FF00);
  EXPECT_EQ(control_->Canvas()->Pixels(15, 15), 0x00FF00);
  EXPECT_EQ(control_->paints, paints);

  // Invalidate: one Paint on a cleared picture.
  control_->Invalidate();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return control_->paints == paints + 1; }));
  // Paint draws only the mark, so the green square is gone once the picture has been cleared.
  EXPECT_EQ(ShownColor(*control_, 15, 15), 0x00C0C0C0);
  EXPECT_EQ(control_->paints, paints + 1);
}

TEST_F(UiCustomControl, RepaintPaintsAtOnce) {
  const int paints = control_->paints;
  control_->Repaint();
  // No messages are processed in between, so Paint must have run inside Repaint itself.
  EXPECT_EQ(control_->paints, paints + 1);
}

TEST_F(UiCustomControl, DblClickKnowsWhereTheMouseWas) {
  const QPointF pos(23, 17);
  // The event carries the position both in the control and on the screen, and goes straight to the
  // widget without moving the real pointer.
  QMouseEvent event(QEvent::MouseButtonDblClick, pos, control_->Widget()->mapToGlobal(pos), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(control_->Widget(), &event);
  EXPECT_EQ(control_->dblClickPos, (TPoint{23, 17}));
}

TEST_F(UiCustomControl, TheFontShowsInTheWidgetAndKeepsItsCharset) {
  TFont* font = control_->Font();
  // The changes are made on the control's own font object and must reach the widget with no
  // further call.
  font->SetSize(14);
  font->SetStyle({fsBold});
  font->SetCharset(RUSSIAN_CHARSET);
  EXPECT_EQ(control_->Widget()->font().pointSize(), 14);
  EXPECT_TRUE(control_->Widget()->font().bold());
  EXPECT_EQ(control_->Font()->Charset(), RUSSIAN_CHARSET);
  // 14 * 96 / 72 is 18.67, rounded to 19; the minus sign marks a character height, not a cell
  // height.
  EXPECT_EQ(font->Height(), -19) << "14 points at 96 pixels per inch";
}

TEST_F(UiCustomControl, TabStopDecidesKeyboardFocus) {
  EXPECT_FALSE(control_->TabStop());
  control_->SetTabStop(true);
  EXPECT_EQ(control_->Widget()->focusPolicy(), Qt::StrongFocus);
  control_->SetFocus();
  // Focus may arrive only with later messages, so the test waits for it.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return control_->Focused(); }));
}

}  // namespace

// A transparent graphic control shows its parent where it draws nothing, also
// after it grew and was painted again; an opaque one shows its Color there.
TEST(UiGraphicControl, ATransparentOneShowsItsParentWhereItDrawsNothing) {
  TForm* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 200, 100);
  form->SetColor(0x0000A000);
  auto* mark = new TMarkControl(form);
  mark->SetParent(form);
  mark->SetBounds(10, 10, 40, 30);
  mark->SetColor(0x00C0C0C0);
  form->Show();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return mark->paints > 0; }));
  // The control spans 10 to 50 across and 10 to 40 down in the form, so (30, 30) lies inside it
  // but off the mark.
  EXPECT_EQ(ShownColor(*form, 30, 30), 0x00C0C0C0);

  mark->SetTransparent(true);
  EXPECT_TRUE(mark->Transparent());
  // The count is read after SetTransparent, so the wait below needs a paint that comes later
  // through the messages.
  const int paints = mark->paints;
  ASSERT_TRUE(ProcessMessagesUntil([&] { return mark->paints > paints; }));
  EXPECT_EQ(ShownColor(*form, 11, 11), kMark);
  EXPECT_EQ(ShownColor(*form, 30, 30), 0x0000A000);
  mark->SetBounds(10, 10, 80, 60);
  Application->ProcessMessages();
  EXPECT_EQ(ShownColor(*form, 11, 11), kMark);
  // The grown control reaches to (90, 70), so (80, 60) lies in the newly covered part, outside its
  // old bounds.
  EXPECT_EQ(ShownColor(*form, 80, 60), 0x0000A000);
  form->Free();
}
