// The font dialog answered from the script, and the real one behind it.

#include "platform/ui/dialog_script.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/graphics.h"
#include "platform/ui/timers.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>

#include <functional>

namespace ui_font_dialog_test {
namespace {

// Checks ChooseFont twice over: with answers queued in TDialogScript, and with scripting off
// against the real Qt dialog. Every test starts from the font made here, so a changed name, size,
// style or colour can be told from one left alone. As ChooseFont does not return while the real
// dialog is up, the UiRealFontDialog fixture starts a timer beforehand; its callback finds the
// open dialog, works it and closes it, after which the test inspects the font.
TFont StartFont() {
  TFont font;
  font.SetName(QStringLiteral("Tahoma"));
  font.SetSize(9);
  font.SetColor(0x00112233);
  return font;
}

TEST(UiFontDialog, QueuedFontIsTakenAndTheColourOnlyWhereTheListShows) {
  struct Case {
    const char* what;
    bool showColor;
    std::optional<TColor> answered;
    TColor expected;
  };
  // Colours hold red in the lowest byte, so 0x000000FF is pure red. The answered colour counts
  // only when the list is shown and a colour was given; otherwise 0x00112233 stays.
  const Case cases[] = {
      {"colour list shown", true, TColor{0x000000FF}, 0x000000FF},
      {"colour list hidden", false, TColor{0x000000FF}, 0x00112233},
      {"no colour answered", true, std::nullopt, 0x00112233},
  };
  for (const Case& c : cases) {
    // Clears the previous case's record, so that shown[0] belongs to this one.
    TDialogScript::Reset();
    TFont font = StartFont();
    TFontStyles bold;
    bold.Include(fsBold).Include(fsItalic);
    TDialogScript::QueueFont(TFontAnswer{QStringLiteral("Arial"), 12, bold, c.answered});
    EXPECT_TRUE(ChooseFont(font, c.showColor)) << c.what;
    EXPECT_EQ(font.Name(), QStringLiteral("Arial")) << c.what;
    EXPECT_EQ(font.Size(), 12) << c.what;
    EXPECT_EQ(font.Style(), bold) << c.what;
    EXPECT_EQ(font.Color(), c.expected) << c.what;
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].Kind, dkFont) << c.what;
    // The record describes the font the dialog opened with, not the answer, hence Tahoma 9 after
    // Arial 12 was taken.
    EXPECT_EQ(shown[0].FontName, QStringLiteral("Tahoma")) << c.what;
    EXPECT_EQ(shown[0].FontSize, 9) << c.what;
    EXPECT_EQ(shown[0].Color, 0x00112233) << c.what;
    EXPECT_EQ(shown[0].FontShowsColor, c.showColor) << c.what;
  }
  TDialogScript::Reset();
}

TEST(UiFontDialog, CancelledDialogLeavesTheFontAndAnUnexpectedOneIsReported) {
  TDialogScript::Reset();
  TDialogScript::QueueFont(std::nullopt);
  TFont font = StartFont();
  EXPECT_FALSE(ChooseFont(font));
  EXPECT_EQ(font.Name(), QStringLiteral("Tahoma"));
  EXPECT_EQ(font.Size(), 9);
  EXPECT_EQ(TDialogScript::Pending(), 0);

  TUnexpectedDialogRecorder recorder;
  EXPECT_FALSE(ChooseFont(font));
  EXPECT_EQ(font.Size(), 9);
  ASSERT_EQ(recorder.Descriptions().size(), 1u);
  EXPECT_TRUE(recorder.Descriptions()[0].contains("font dialog"));
  EXPECT_TRUE(recorder.Descriptions()[0].contains("Tahoma"));
  TDialogScript::Reset();
}

// Scripting off: the toolkit's own dialog, worked once it is up.
class UiRealFontDialog : public ::testing::Test {
protected:
  void SetUp() override { TDialogScript::Enable(false); }
  // The timer's callback uses this fixture, so it must stop before the fixture goes away.
  // Scripting is switched back on for the tests that follow.
  void TearDown() override {
    KillTimer(nullptr, timer_);
    TDialogScript::Enable(true);
  }
  // work gets the modal dialog and the font chooser inside it.
  void WhenModal(std::function<void(QDialog*, QFontDialog*)> work) {
    // Must be set before ChooseFont, whose modal loop then delivers the ticks. The callback takes
    // a copy of work because WhenModal has returned by the time it runs.
    timer_ = SetTimer(nullptr, 0, 10, [this, work](HWND, UINT, UINT_PTR, uint32_t) {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      auto* chooser = dialog ? dialog->findChild<QFontDialog*>() : nullptr;
      // worked_ lets work run once, though ticks go on. If the dialog is still open after 500
      // ticks of 10 ms, about five seconds, it is rejected so that the test fails instead of
      // hanging.
      if (!worked_ && dialog && chooser) {
        worked_ = true;
        work(dialog, chooser);
      } else if (++ticks_ > 500 && dialog) {
        ADD_FAILURE() << "the dialog is still open";
        dialog->reject();
      }
    });
  }
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  bool worked_ = false;
};

TEST_F(UiRealFontDialog, GivesTheChosenSizeAndStylesAndKeepsTheColour) {
  int openedSize = 0;
  WhenModal([&](QDialog* dialog, QFontDialog* chooser) {
    openedSize = chooser->currentFont().pointSize();
    QFont chosen = chooser->currentFont();
    chosen.setPointSize(20);
    chosen.setUnderline(true);
    chooser->setCurrentFont(chosen);
    dialog->accept();
  });
  TFont font = StartFont();
  EXPECT_TRUE(ChooseFont(font));
  EXPECT_EQ(openedSize, 9);
  EXPECT_EQ(font.Size(), 20);
  EXPECT_TRUE(font.Style().Contains(fsUnderline));
  EXPECT_EQ(font.Color(), 0x00112233) << "a colour the list does not hold stays chosen";
}

// The colour list shows the font's colour and gives the one picked; hidden,
// it and its label are not there for the user and the colour stays.
TEST_F(UiRealFontDialog, ColourListGivesThePickedColourUnlessHidden) {
  for (const bool showColor : {true, false}) {
    // Without this reset the second round would never run its work, and the dialog would stay up
    // until the tick limit.
    worked_ = false;
    ticks_ = 0;
    // Starts at the opposite of what is expected, so a callback that never ran cannot pass.
    bool listShown = !showColor, labelShown = !showColor;
    QString currentName;
    WhenModal([&](QDialog* dialog, QFontDialog*) {
      auto* list = dialog->findChild<QComboBox*>(QStringLiteral("FontColorList"));
      auto* label = dialog->findChild<QLabel*>(QStringLiteral("FontColorLabel"));
      // A failure here leaves only the callback; the dialog is then closed by the tick limit.
      ASSERT_TRUE(list && label);
      listShown = list->isVisible();
      labelShown = label->isVisible();
      currentName = list->currentText();
      // Red is picked in the hidden round too, to prove that the list is ignored there and green,
      // 0x00008000, survives.
      list->setCurrentIndex(list->findText(QStringLiteral("Red")));
      dialog->accept();
    });
    TFont font = StartFont();
    font.SetColor(0x00008000);
    EXPECT_TRUE(ChooseFont(font, showColor));
    // The next round overwrites timer_, and TearDown could then stop only the later timer.
    KillTimer(nullptr, timer_);
    EXPECT_EQ(listShown, showColor);
    EXPECT_EQ(labelShown, showColor);
    EXPECT_EQ(currentName, QStringLiteral("Green")) << "the list opens on the font's colour";
    EXPECT_EQ(font.Color(), showColor ? TColor{0x000000FF} : TColor{0x00008000}) << showColor;
  }
}

TEST_F(UiRealFontDialog, RejectedDialogLeavesTheFont) {
  WhenModal([](QDialog* dialog, QFontDialog*) { dialog->reject(); });
  TFont font = StartFont();
  EXPECT_FALSE(ChooseFont(font, false));
  EXPECT_EQ(font.Size(), 9);
  EXPECT_EQ(font.Name(), QStringLiteral("Tahoma"));
}

}  // namespace
}  // namespace ui_font_dialog_test
