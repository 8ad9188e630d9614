// The radargram window's answers to the system commands of its title bar and
// window menu, and to the destruction of its MDI window, against the main
// window's recording, resizing and closing state.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tests/radargram/radargram_env.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

namespace view2d_system_commands_test {

// Sends window commands and imitated user gestures to a radargram window and compares its state,
// bounds and zoom bitmap width with what the shell flags allow. The fixture creates a one-channel
// window, fills it with a ramp and paints it, so the tests start from bitmaps as wide as the trace
// count. Each test then sets flags in env.shell, acts on the window and pumps messages before it
// checks the result. The last test destroys the window itself, so the fixture must not free it
// again.
constexpr int kTraces = 400;

// kTraces traces of 200 samples of a ramp.
void FillRamp(T2Dview& store) {
  constexpr int longTrace = 200;
  TSettingData& s = *store.Settings();
  s.SetOverStep(2);
  s.RestoreSpanWidth(100);
  s.RestoreLongTrace(longTrace);
  s.SetStacking(1);
  // Values repeat every 97 samples and stay within -48 to 48: trace 1, sample 0 gives 200 % 97 -
  // 48 = -42.
  FillRawSums(store, kTraces, longTrace, [](int t, int j) {
    return static_cast<int32_t>((int64_t{t} * longTrace + j) % 97) - 48;
  });
}

class View2DSystemCommands : public ::testing::Test {
protected:
  void SetUp() override {
    window = env.Create(1);
    FillRamp(*window->GetView2DByIndx(0));
    window->Paint2D(0);
    // One column per trace at the starting zoom; the widths Zoomed() compares rest on this.
    ASSERT_EQ(TView2DFormProbe::BmpAfterZoom_(*window)[0]->Width(), kTraces);
  }
  void TearDown() override {
    // Null once a test has had the window destroyed; freeing it then would be a double free.
    if (window) window->Free();
  }
  // The zoom factor changes without the bitmaps: only a zoom shows it.
  bool Zoomed() const { return TView2DFormProbe::BmpAfterZoom_(*window)[0]->Width() == kTraces / 4; }

  TRadargramEnv env;
  TView2DForm* window = nullptr;
};

// One command with the shell flags in force when it arrives, the window state before and after,
// and whether a zoom and a close are expected.
struct TCommandCase {
  const char* what;
  WPARAM command;
  bool recording;
  bool startResize;
  bool closeChild;
  TWindowState from;
  TWindowState to;
  // True when the bitmaps end up rebuilt at the pending factor, whichever path led there.
  bool zoom;
  bool closed;
};

TEST_F(View2DSystemCommands, CommandsFollowTheRecordingResizeAndCloseState) {
  const TCommandCase cases[] = {
      {"maximise", SC_MAXIMIZE, false, false, false, wsNormal, wsMaximized, true, false},
      {"minimise", SC_MINIMIZE, false, false, false, wsNormal, wsMinimized, true, false},
      {"maximise while resizing is suspended: only the zoom", SC_MAXIMIZE, false, true, false, wsNormal, wsNormal,
       true, false},
      {"maximise while a window closes: no zoom", SC_MAXIMIZE, false, false, true, wsNormal, wsMaximized, false,
       false},
      // No zoom of its own, but the new size lays the panels out, which rebuilds
      // the zoom bitmaps at the factor in force.
      {"restore: the default, then the layout", SC_RESTORE, false, false, false, wsMaximized, wsNormal, true, false},
      {"close", SC_CLOSE, false, false, false, wsNormal, wsNormal, false, true},
      {"maximise while recording", SC_MAXIMIZE, true, false, false, wsNormal, wsNormal, false, false},
      {"minimise while recording", SC_MINIMIZE, true, false, false, wsNormal, wsNormal, false, false},
      {"restore while recording", SC_RESTORE, true, false, false, wsMaximized, wsMaximized, false, false},
      {"close while recording", SC_CLOSE, true, false, false, wsNormal, wsNormal, false, false},
      {"move while recording", SC_MOVE, true, false, false, wsNormal, wsNormal, false, false},
  };
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The starting state is set before this case's flags, so the shell still holds those of the
    // previous case here.
    window->SetWindowState(c.from);
    Application->ProcessMessages();
    // Bitmaps are built at factor 1000 (400 columns), then the factor alone becomes 4000. If the
    // command causes a zoom, the width drops to 400 * 1000 / 4000 = 100; otherwise it stays 400.
    TView2DFormProbe::ZoomFactor(*window) = 1000;
    window->Zoom();
    TView2DFormProbe::ZoomFactor(*window) = 4000;
    env.shell.radarStarted = c.recording;
    env.shell.startResize = c.startResize;
    env.shell.closeChild = c.closeChild;
    int closes = 0;
    // The form's own handler is put back at the end of each case, because the replacement captures
    // locals of this loop pass.
    const TCloseEvent ownClose = window->OnClose;
    window->OnClose = [&](TObject*, TCloseAction& action) {
      ++closes;
      // Keeps the window alive after the close case, since the remaining cases reuse it.
      action = caNone;
    };

    // The close asks to save the profile first; refused while recording, it
    // says why.
    const bool refusedClose = c.command == SC_CLOSE && c.recording;
    TDialogScript::Reset();
    if (c.closed) TDialogScript::QueueAnswer(mrNo);
    if (refusedClose) TDialogScript::QueueAnswer(mrOk);
    window->Perform(WM_SYSCOMMAND, c.command, 0);
    Application->ProcessMessages();

    EXPECT_EQ(window->WindowState(), c.to);
    EXPECT_EQ(Zoomed(), c.zoom);
    EXPECT_EQ(closes, c.closed ? 1 : 0);
    // An answer left in the queue would mean that an expected dialog never appeared.
    EXPECT_EQ(TDialogScript::Pending(), 0);
    if (refusedClose) {
      ASSERT_EQ(ShownMessageBoxes().size(), 1u);
      EXPECT_TRUE(ShownMessageBoxes()[0].Text.endsWith(QStringLiteral("Stop the recording first (F2).")))
          << ShownMessageBoxes()[0].Text.toStdString();
    }
    window->OnClose = ownClose;
  }
}

// The same double click is made twice with only the recording flag changed, so the refusal can be
// put down to that flag.
TEST_F(View2DSystemCommands, TheUsersMaximiseOfTheFrameWindowIsIgnoredWhileRecording) {
  window->SetWindowState(wsNormal);
  Application->ProcessMessages();
  ASSERT_EQ(window->WindowState(), wsNormal);
  env.shell.radarStarted = true;
  UserTitleDoubleClick(*window);
  Application->ProcessMessages();
  EXPECT_EQ(window->WindowState(), wsNormal);
  env.shell.radarStarted = false;
  UserTitleDoubleClick(*window);
  Application->ProcessMessages();
  EXPECT_EQ(window->WindowState(), wsMaximized);
}

// A recording window keeps its place and size: the window menu's Move and
// Size and a drag of its frame do nothing while the radar records.
TEST_F(View2DSystemCommands, TheUsersMoveAndSizeAreRefusedWhileRecording) {
  struct TMoveSizeCase {
    const char* what;
    WPARAM command;
    bool byMenu;
  };
  const TMoveSizeCase cases[] = {{"Move in the window menu", SC_MOVE, true},
                                 {"Size in the window menu", SC_SIZE, true},
                                 {"dragging the title bar", SC_MOVE, false},
                                 {"dragging the frame", SC_SIZE, false}};
  window->SetWindowState(wsNormal);
  Application->ProcessMessages();
  for (const TMoveSizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool recording : {true, false}) {
      // Bounds are reset for each pass, so a move or resize that succeeded does not count in the
      // next one.
      window->SetBounds(10, 10, 400, 300);
      Application->ProcessMessages();
      env.shell.radarStarted = recording;
      if (c.byMenu) {
        // The menu helper has to report success while recording too; the refusal shows only in the
        // unchanged bounds.
        ASSERT_TRUE(UserWindowMenuMoveOrSize(*window, c.command, 40, 30));
      } else {
        UserFrameDrag(*window, c.command, 40, 30);
      }
      Application->ProcessMessages();
      const bool moved = window->Left() != 10 || window->Top() != 10;
      const bool sized = window->Width() != 400 || window->Height() != 300;
      // With the radar stopped, SC_MOVE must change the position but not the size, and SC_SIZE the
      // reverse; while recording both stay unchanged.
      EXPECT_EQ(moved, !recording && c.command == SC_MOVE) << (recording ? "recording" : "stopped");
      EXPECT_EQ(sized, !recording && c.command == SC_SIZE) << (recording ? "recording" : "stopped");
    }
  }
}

TEST_F(View2DSystemCommands, TheMdiWindowStaysWhileResizingIsSuspended) {
  env.shell.startResize = true;
  window->Perform(WM_MDIDESTROY, 0, 0);
  Application->ProcessMessages();
  // Fatal on failure, because the next message goes through the same window pointer.
  ASSERT_EQ(env.frame->MDIChildCount(), 1);
  env.shell.startResize = false;
  window->Perform(WM_MDIDESTROY, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(env.frame->MDIChildCount(), 0);
  window = nullptr;
}

}  // namespace view2d_system_commands_test
