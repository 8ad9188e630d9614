// Up-down: the upper half clicks up, the lower half down, with the click's
// Shift state; the position stays inside its limits (or wraps) while every
// click still reaches OnClick; the pointer's entering and leaving are told.

#include "platform/ui/up_down.h"
#include "tests/platform/ui_input.h"

#include <QEnterEvent>

#include <string>
#include <vector>

namespace ui_up_down_test {
namespace {

// Places a 16 x 30 up-down on the base fixture's form and logs each click as direction, Shift and
// position, such as "down+shift at 50". The position is read inside OnClick, so the log shows that
// the step was applied before the event.
class UiUpDown : public TShownFormTest {
protected:
  void SetUp() override {
    // Has to run first, because it provides the form used below.
    TShownFormTest::SetUp();
    upDown = new TUpDown(form);
    upDown->SetParent(form);
    upDown->SetBounds(10, 10, 16, 30);
    upDown->OnClick = [this](TObject* sender, TUDBtnType button) {
      EXPECT_EQ(sender, upDown);
      clicks.push_back(std::string(button == btNext ? "up" : "down") +
                       (upDown->ClickShift().Contains(ssShift) ? "+shift" : "") + " at " +
                       std::to_string(upDown->Position()));
    };
  }
  // The control is 30 high and splits at y 15, so y 4 lies in the upper half and y 26 in the
  // lower.
  QPoint Upper() const { return {8, 4}; }
  QPoint Lower() const { return {8, 26}; }

  TUpDown* upDown = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(UiUpDown, TheUpperHalfStepsUpTheLowerDownWithTheClicksShiftState) {
  upDown->SetRange(0, 100);
  upDown->SetPosition(50);
  ui_input::Click(upDown->Widget(), Upper());
  ui_input::Click(upDown->Widget(), Lower(), Qt::ShiftModifier);
  ui_input::Click(upDown->Widget(), Lower());
  // The third entry has no "+shift": the Shift state belongs to one click and does not linger.
  EXPECT_EQ(clicks, (std::vector<std::string>{"up at 51", "down+shift at 50", "down at 49"}));
}

TEST_F(UiUpDown, AtALimitThePositionStaysOrWrapsButEveryClickIsTold) {
  struct TCase {
    bool wrap;
    int start;
    bool up;
    int expected;
  };
  // With wrap, a step up from 3 lands on -2 and a step down from -2 on 3; without it the position
  // stays put.
  const TCase cases[] = {{false, 3, true, 3}, {false, -2, false, -2}, {true, 3, true, -2},
                         {true, -2, false, 3},  {false, 2, true, 3}};
  for (const TCase& c : cases) {
    clicks.clear();
    upDown->SetMin(-2);
    upDown->SetMax(3);
    upDown->SetWrap(c.wrap);
    upDown->SetPosition(c.start);
    upDown->Click(c.up ? btNext : btPrev, TShiftState{});
    EXPECT_EQ(upDown->Position(), c.expected) << "wrap " << c.wrap << " from " << c.start;
    EXPECT_EQ(clicks.size(), 1u) << "the click reaches OnClick at the limit too";
  }
}

TEST_F(UiUpDown, LimitsKeepThePositionInsideAndEachOther) {
  upDown->SetPosition(80);
  upDown->SetMax(10);
  EXPECT_EQ(upDown->Position(), 10);
  // Max was 10, so it rises to 20 and the position follows. The range is then the single value 20,
  // which is why -5 also ends as 20.
  upDown->SetMin(20);
  EXPECT_EQ(upDown->Max(), 20) << "a Min above Max takes Max along";
  EXPECT_EQ(upDown->Position(), 20);
  upDown->SetPosition(-5);
  EXPECT_EQ(upDown->Position(), 20);
  upDown->SetIncrement(7);
  upDown->SetMax(40);
  // From 20, one step of the increment 7 gives 27.
  upDown->Click(btNext, TShiftState{});
  EXPECT_EQ(upDown->Position(), 27);
}

TEST_F(UiUpDown, APointerEnteringAndLeavingIsTold) {
  std::vector<std::string> seen;
  upDown->OnMouseEnter = [&](TObject*) { seen.push_back("enter"); };
  upDown->OnMouseLeave = [&](TObject*) { seen.push_back("leave"); };
  const QPointF pos(4, 4);
  // The event wants local, scene and global positions; the first two may be equal here.
  QEnterEvent enter(pos, pos, upDown->Widget()->mapToGlobal(pos));
  QApplication::sendEvent(upDown->Widget(), &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(upDown->Widget(), &leave);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave"}));
}

// The click is sent directly to the widget, at a point that counts upward when the control is
// enabled.
TEST_F(UiUpDown, ADisabledUpDownTakesNoClicks) {
  upDown->SetEnabled(false);
  ui_input::Click(upDown->Widget(), Upper());
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace ui_up_down_test
