// The gain tool's dialog offscreen with a fake window: its layout beside the
// channel's rows, mouse editing of the curve (synthesised events) with the
// shared refusals, the cursors, "Null" while adding and "Auto".

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/custom_control.h"
#include "profiledata/gain_curve_editing.h"
#include "radargram/tool_messages.h"
#include "tests/tools/tool_test_support.h"
#include "tools/tvgc_form.h"
#include "tools/tvgc_tool.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace tvgc_form_test {

// sendEvent delivers before it returns, so a test can check the form right after the call.
// `button` is the one that changed and `held` the state after the event, which is why a drag's
// moves pass NoButton with LeftButton held.
void Mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, modifiers);
  QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  Mouse(widget, QEvent::MouseButtonPress, pos, button, button, modifiers);
  Mouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
}

// Returns a copy, so a result taken earlier does not follow later edits of the curve.
std::vector<TPoint> Points(const TListOfDots& dots) {
  std::vector<TPoint> p;
  for (int i = 0; i < dots.GetCount(); ++i) p.push_back(dots.GetVal(i));
  return p;
}

class TVGCFormTest : public ::testing::Test {
protected:
  // Members are destroyed in reverse order: the tool goes before the views it points to, and the
  // scope unregisters the host before the host itself goes.
  FakeToolHost host;
  HostScope scope{host};
  PoolThreadsScope threads{1};
  std::vector<std::unique_ptr<T2Dview>> views;
  TTVGC tool;

  void SetUp() override {
    // Three traces are the fewest for which "Auto" makes a curve, and 200 samples at the fake's
    // zoom of 1000 give a box of 200 rows.
    for (int c = 0; c < 5; ++c) {
      views.push_back(MakeChannel(3, 200));
      SetSamples(*views.back(), TestTraces(3, 200));
      tool.SetView_(c, views.back().get());
      host.views.push_back(views.back().get());
    }
  }
  void TearDown() override {
    // The dialog is closed and the queue emptied here, while the tool and the fake window still
    // exist to take what arrives.
    if (tool.Form()) tool.Form()->CloseDialog();
    Application->ProcessMessages();
  }
  // The channel is selected and its set loaded into the working curve before the dialog opens on
  // it. `adding` decides whether edits go to every channel's set or just to this one.
  TTVGCForm& Open(bool adding, int channel = 0) {
    tool.SetCurrentNumberView(channel);
    tool.GetParam(channel);
    tool.SetPropertyes(adding);
    auto* form = dynamic_cast<TTVGCForm*>(tool.Form());
    EXPECT_NE(form, nullptr);
    Application->ProcessMessages();
    return *form;
  }
  QWidget* Surface() { return dynamic_cast<TTVGCForm&>(*tool.Form()).GainSurface->Widget(); }
  // Curve-box coordinates to the surface's.
  static QPoint At(int x, int y) { return QPoint(TTVGC::BoxLeft + x, TTVGC::BoxTop - TTVGCForm::SurfaceTop + y); }
  // The working curve the dialog edits. The stored sets in Param have curves of their own, so the
  // tests compare both.
  const TListOfDots& Dots() const { return tool.ListofBaseDots; }
};

TEST_F(TVGCFormTest, LayoutLinesTheBoxUpWithTheRows) {
  TTVGCForm& form = Open(false);
  EXPECT_EQ(form.Caption(), "Gain");
  EXPECT_EQ(Dots().field(), (TRect{8, 65, 288, 265}));
  // The buttons start five pixels below the box, whose bottom is at 65 + 200 = 265.
  EXPECT_EQ(form.OKBitBtn->Top(), 65 + 200 + 5);
  EXPECT_EQ(form.AutoBitBtn->Top(), form.OKBitBtn->Top());
  EXPECT_EQ(form.ClientHeight(), form.OKBitBtn->Top() + form.OKBitBtn->Height() + 5);
  // The plot's top is at screen row 100 + 30 = 130. Taking off the box's offset of 65 and the
  // frame's height, Height minus ClientHeight, and adding 8 back gives the form's top.
  EXPECT_EQ(form.Top(), host.panelOrigin.Y + host.plotArea.Top + form.ClientHeight() - 65 - form.Height() + 8);
  EXPECT_EQ(form.AutoBitBtn->Caption(), "Auto");
  EXPECT_EQ(form.BitBtn1->Caption(), "Null");

  // A panel lower than the dialog: the window is asked to zoom to its height.
  host.messages.clear();
  // Changing the fake's field notifies nobody, so SetHeightWin is called by hand. The buttons
  // alone start at 270, well beyond a panel of 100.
  host.panelHeight = 100;
  form.SetHeightWin();
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().Msg, WM_ZOOMTOHEIGHT);
}

TEST_F(TVGCFormTest, MouseEditingKeepsTheCurvesRules) {
  TTVGCForm& form = Open(false, 1);
  QWidget* s = Surface();
  Click(s, At(50, 0), Qt::RightButton);  // row 0 is taken
  EXPECT_EQ(Dots().GetCount(), 2);
  Click(s, At(100, 80), Qt::RightButton);
  // The new point is inserted by row, between the two ends, not appended behind them.
  EXPECT_EQ(Points(Dots()), (std::vector<TPoint>{{140, 0}, {100, 80}, {140, 200}}));
  EXPECT_EQ(Points(*tool.Param[1].Curve), Points(Dots())) << "stored as the dialog's channel's set";
  EXPECT_FALSE(tool.Param[0].Curve) << "other channels untouched while editing";
  EXPECT_EQ(form.CancelBitBtn->Caption(), "Restore");
  EXPECT_TRUE(form.CancelBitBtn->Enabled());

  // The first and the last point: only their column.
  for (const auto& [from, to, expected] :
       {std::tuple{QPoint(140, 0), QPoint(160, 40), TPoint{160, 0}}, std::tuple{QPoint(140, 200), QPoint(120, 150), TPoint{120, 200}}}) {
    // Press, move and release are sent separately because the point follows the moves. Dragging
    // (140, 0) to (160, 40) changes the column to 160 and leaves the row at 0.
    Mouse(s, QEvent::MouseButtonPress, At(from.x(), from.y()), Qt::LeftButton, Qt::LeftButton);
    Mouse(s, QEvent::MouseMove, At(to.x(), to.y()), Qt::NoButton, Qt::LeftButton);
    Mouse(s, QEvent::MouseButtonRelease, At(to.x(), to.y()), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(std::find(Points(Dots()).begin(), Points(Dots()).end(), expected) != Points(Dots()).end());
  }
  EXPECT_EQ(Dots().GetCount(), 3);
  // An inner point never reaches a neighbour's row.
  Mouse(s, QEvent::MouseButtonPress, At(100, 80), Qt::LeftButton, Qt::LeftButton);
  // Column and row are judged apart: row 0 belongs to the first point, so the row stays 80 while
  // the column still becomes 110.
  Mouse(s, QEvent::MouseMove, At(110, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Dots().GetVal(1), (TPoint{110, 80}));
  Mouse(s, QEvent::MouseMove, At(115, 200), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Dots().GetVal(1), (TPoint{115, 80}));
  // Row 199 is the last one free above the end point at 200, so here the row is taken as well.
  Mouse(s, QEvent::MouseMove, At(118, 199), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Dots().GetVal(1), (TPoint{118, 199}));
  Mouse(s, QEvent::MouseMove, At(118, 150), Qt::NoButton, Qt::LeftButton);
  Mouse(s, QEvent::MouseButtonRelease, At(118, 150), Qt::LeftButton, Qt::NoButton);
  // After the release no drag is in progress, which -1 marks.
  EXPECT_EQ(form.xPos, -1);

  // Ctrl+click: the first and the last point stay, an inner one goes.
  Click(s, At(160, 0), Qt::LeftButton, Qt::ControlModifier);
  Click(s, At(120, 200), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(Dots().GetCount(), 3);
  // The click has to hit the point where the last drag left it, at (118, 150), not where it was
  // added.
  Click(s, At(118, 150), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(Points(Dots()), (std::vector<TPoint>{{160, 0}, {120, 200}}));
  EXPECT_EQ(Points(*tool.Param[1].Curve), Points(Dots()));
}

TEST_F(TVGCFormTest, CursorShowsMoveOverAPointAndDeleteWithCtrl) {
  TTVGCForm& form = Open(false);
  QWidget* s = Surface();
  // The first point is at (140, 0), so the pointer is three columns and five rows off and still
  // counts as over it.
  Mouse(s, QEvent::MouseMove, At(143, 5), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(form.NumOverPoint, 0);
  EXPECT_EQ(form.GainSurface->Cursor(), crGainMove);
  // The modifier is taken from the move event itself, so the cursor changes though the pointer is
  // still over the same point.
  Mouse(s, QEvent::MouseMove, At(143, 6), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(form.GainSurface->Cursor(), crGainMoveDel);
  // Row 6 was near enough a moment ago, so it is the column, 147 against 140, that loses the
  // point.
  Mouse(s, QEvent::MouseMove, At(147, 6), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(form.NumOverPoint, -1) << "seven pixels away";
  EXPECT_EQ(form.GainSurface->Cursor(), crDefault);
  // The checks above compare cursor numbers only; these make sure the numbers are registered with
  // the right pictures.
  EXPECT_EQ(Screen->Cursors(crGainMove), LoadCursor("MOVE"));
  EXPECT_EQ(Screen->Cursors(crGainMoveDel), LoadCursor("MOVE_DEL"));
}

TEST_F(TVGCFormTest, NullWhileAddingGivesEveryChannelTheZeroLine) {
  Open(true);
  QWidget* s = Surface();
  Click(s, At(200, 100), Qt::RightButton);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(Points(*tool.Param[c].Curve).size(), 3u) << "the release copies to all";
  // Drops what the added point caused, so that the last message below comes from "Null".
  host.messages.clear();
  dynamic_cast<TTVGCForm&>(*tool.Form()).BitBtn1->Click();
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(Points(*tool.Param[c].Curve), (std::vector<TPoint>{{140, 0}, {140, 200}})) << c;
  // The run request is looked for only after the queue has been handled, unlike in the preview
  // case below.
  Application->ProcessMessages();
  ASSERT_FALSE(host.messages.empty());
  // While adding, the run names all channels instead of the dialog's own, matching the sets just
  // written.
  EXPECT_EQ(host.messages.back(), (TRecordedMessage{WM_TOOLSRUN, ToolsRunAllChannels, 0}));
}

TEST_F(TVGCFormTest, PreviewRunsAtOnceAndGivesTheFocusBack) {
  TTVGCForm& form = Open(false, 1);
  TForm other(Application);
  other.Show();
  other.SetFocus();
  Application->ProcessMessages();
  // Without this the final check could pass simply because the dialog had never lost the focus.
  ASSERT_EQ(QApplication::activeWindow(), other.Widget());
  host.messages.clear();
  form.BitBtn1->Click();
  // No message processing here: the preview's re-run has already been handled.
  EXPECT_EQ(host.messages, (std::vector<TRecordedMessage>{{WM_TOOLSRUN, 1, 0}}));
  // The focus comes back through window events, so these must be handled before the active window
  // is asked for.
  Application->ProcessMessages();
  EXPECT_EQ(QApplication::activeWindow(), form.Widget());
}

TEST_F(TVGCFormTest, AutoSkipsShortChannelsAndNeedsTracesOnChannelZero) {
  auto two = MakeChannel(2, 200);
  // Two traces of 200 samples make the 400 values.
  SetSamples(*two, std::vector<int32_t>(400, 50));
  // Channel 3 is swapped before the dialog opens; the other channels keep their three traces,
  // channel 0 among them.
  tool.SetView_(3, two.get());
  TTVGCForm& form = Open(false);
  form.AutoBitBtn->Click();
  EXPECT_TRUE(tool.isAutoCreateGain);
  EXPECT_FALSE(tool.Param[3].Curve) << "two traces: the set stays";
  // Channel 4 lies behind the skipped one, so this also shows that a short channel does not end
  // the pass.
  EXPECT_TRUE(tool.Param[4].Curve);
  // "Auto" counts as a change that can be taken back, like an edit with the mouse.
  EXPECT_TRUE(form.CancelBitBtn->Enabled());
}

}  // namespace tvgc_form_test
