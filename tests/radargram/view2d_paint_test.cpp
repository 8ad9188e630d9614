// The radargram window's display pipeline on real channel stores: recomputation
// through the chain (order, restart flags, deferred requests, failing tools,
// tools taken out while they run), WM_TOOLSRUN, the palette bitmap, the zoom
// bitmap and the marks on the back image.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "radargram/chain_runner.h"
#include "radargram/marker_frames.h"
#include "radargram/tool_messages.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <stdexcept>

namespace view2d_paint_test {

// Fills a channel with traces x longTrace raw sums value(t, s), stacking 1.
void FillChannel(T2Dview& store, int traces, int longTrace, const std::function<int32_t(int, int)>& value) {
  // With a stacking of 1 the division of the raw sums changes nothing, so a test can expect
  // dezoData to start as exactly value(t, s). A test that needs another stacking has to set it
  // after this call, which would otherwise put it back to 1.
  store.Settings()->SetAdvanceStacking(false);
  store.Settings()->SetStacking(1);
  FillRawSums(store, traces, longTrace, value);
}

// A chain tool that multiplies its input by a factor, keeping the input per
// channel as the tools do, and records its runs.
class FakeTool : public IChainTool {
public:
  FakeTool(TView2DForm& window, int factor, QString caption) : window_(window), factor_(factor), caption_(std::move(caption)) {}

  // Compared field by field, so a test can check a tool's whole run list, flags and channel order
  // included, in one expectation.
  struct Run {
    bool first;
    int channel;
    bool operator==(const Run&) const = default;
  };
  // Grows by one entry at the start of each execute, even one that then returns early or throws.
  // Tests clear it to look at a later run alone.
  std::vector<Run> runs;
  // Called inside execute (after the input is taken).
  std::function<void(FakeTool&, bool, int)> during;
  // One copy of the input per channel slot, indexed 0 to 4. A test clears a slot to act as if the
  // input had been dropped.
  std::array<std::vector<int32_t>, 5> saved;

  QString GetCaption() const override { return caption_; }
  void SetCaption(const QString& value) override { caption_ = value; }
  QString GetToolName() const override { return QStringLiteral("Fake"); }
  // Stays true whatever SetExecuting is given, so the chain cannot find this tool switched off.
  bool GetExecuting() const override { return true; }
  void SetExecuting(bool) override {}
  int32_t GetCurrentNumberView() const override { return 0; }
  void SetCurrentNumberView(int32_t) override {}
  // With first set, the tool works again from its saved input and ignores what dezoData holds now;
  // otherwise the current data becomes the new input. An input of 1 with factor 2 gives 2, and a
  // restart with first set gives 2 again, where taking the current data would give 4.
  void execute(bool first, int32_t channel) override {
    runs.push_back({first, channel});
    T2Dview* store = window_.GetView2DByIndx(channel);
    // SizeDat counts bytes and a sample takes four, so this is the number of samples over all
    // traces.
    const int64_t n = store->SizeDat() / 4;
    auto& input = saved[static_cast<size_t>(channel)];
    // A real copy is needed, because the last loop overwrites dezoData in place and a restart must
    // still find the values from before this tool.
    if (!first) input.assign(store->dezoData.Data(), store->dezoData.Data() + n);
    // Happens when first is set but no input of the present size is saved. The data then stays as
    // it is, though the run has been recorded.
    if (static_cast<int64_t>(input.size()) != n) return;
    // The run is already in the list here, so a hook recognises the first run by runs.size() == 1.
    // The output is not written yet, so a hook that throws leaves the channel's data without this
    // tool's effect.
    if (during) during(*this, first, channel);
    for (int64_t i = 0; i < n; ++i) store->dezoData.Data()[i] = input[static_cast<size_t>(i)] * factor_;
  }
  // Compares in bytes, as SizeDat does. The second condition makes a channel without data answer
  // false, although its empty saved input would match in size.
  bool HasSavedInput(int32_t channel) const override {
    const T2Dview* store = window_.GetView2DByIndx(channel);
    return static_cast<int64_t>(saved[static_cast<size_t>(channel)].size()) * 4 == store->SizeDat() && store->SizeDat() > 0;
  }
  HWND GetHandle() const override { return handle; }
  TBitmap* GetBmpIcon1() const override { return nullptr; }
  TBitmap* GetBmpIcon2() const override { return nullptr; }

  // Null unless a test gives the tool a message window. That test must also release the window,
  // since the tool's destructor does not.
  HWND handle = nullptr;

private:
  TView2DForm& window_;
  int factor_;
  QString caption_;
};

// TColor keeps red in the lowest byte, TColor32 keeps blue there and opacity on top, so red and
// blue change places. Red, 0x0000FF, becomes 0xFFFF0000. ColorToRGB comes first because a system
// colour constant holds no colour bytes to swap.
TColor32 Color32OfChart(TView2DForm& window) {
  const TColor rgb = ColorToRGB(TView2DFormProbe::ChartView(window)->Color());
  return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

class View2DPaint : public ::testing::Test {
protected:
  // Makes four traces of three samples per channel, with values that tell channel, trace and
  // sample apart: channel 0 starts with 1, channel 1 with 2, and trace 1, sample 1 of channel 0 is
  // 12.
  TView2DForm* Window(int channels) {
    TView2DForm* window = env.Create(channels);
    for (int c = 0; c < channels; ++c)
      FillChannel(*window->GetView2DByIndx(c), 4, 3, [c](int t, int s) { return (c + 1) * (t * 10 + s + 1); });
    return window;
  }
  // The window takes ownership of the tool. The returned pointer is for looking at its runs and is
  // valid only while the tool lives in the chain.
  FakeTool* AddTool(TView2DForm& window, int factor, const QString& caption = QStringLiteral("Fake")) {
    auto tool = std::make_unique<FakeTool>(window, factor, caption);
    FakeTool* raw = tool.get();
    window.AppendToolNode(std::move(tool));
    return raw;
  }
  // The index runs through the samples of one trace before the next trace: with three samples per
  // trace, index 4 is trace 1, sample 1.
  static int32_t Dezo(TView2DForm& window, int channel, int i) { return window.GetView2DByIndx(channel)->dezoData.Data()[i]; }

  TRadargramEnv env;
};

using ToolRun = FakeTool::Run;

// ---- The chain ------------------------------------------------------------------------------

TEST_F(View2DPaint, FromTheTopEveryToolTakesTheCurrentDataAsItsInput) {
  TView2DForm* w = Window(1);
  FakeTool* a = AddTool(*w, 2);
  FakeTool* b = AddTool(*w, 3);
  // The first argument is the position in the chain to start from, the second the channel.
  // Starting at 0 gives both tools false, so the second one saves what the first has just written,
  // 2 for the first sample.
  w->Paint2D_Radar(0, 0);
  EXPECT_EQ(a->runs, (std::vector<ToolRun>{{false, 0}}));
  EXPECT_EQ(b->runs, (std::vector<ToolRun>{{false, 0}}));
  EXPECT_EQ(Dezo(*w, 0, 0), 6);   // 1 x 2 x 3
  EXPECT_EQ(Dezo(*w, 0, 4), 72);  // trace 1, sample 1: 12 x 6
  EXPECT_FALSE(TChainRunner::Instance().Running());
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).ToolUnabled);
}

// With factors 1, 1, 2 and 5 the first sample is 10 after the full run. Restarting at position 2,
// that tool goes back to its saved 1 and writes 2, and the last tool must take this 2 as new input
// to reach 10 again. Were the third tool given false, it would start from 10 and the result would
// be 100.
TEST_F(View2DPaint, ARestartAtAToolGivesItFirstAndTheRestFalse) {
  TView2DForm* w = Window(1);
  FakeTool* tools[4] = {AddTool(*w, 1), AddTool(*w, 1), AddTool(*w, 2), AddTool(*w, 5)};
  w->Paint2D_Radar(0, 0);
  for (FakeTool* t : tools) t->runs.clear();
  w->Paint2D_Radar(2, 0);
  EXPECT_TRUE(tools[0]->runs.empty());
  EXPECT_TRUE(tools[1]->runs.empty());
  EXPECT_EQ(tools[2]->runs, (std::vector<ToolRun>{{true, 0}}));
  EXPECT_EQ(tools[3]->runs, (std::vector<ToolRun>{{false, 0}}));
  EXPECT_EQ(Dezo(*w, 0, 0), 10) << "not applied twice";
}

// A restart at the second tool needs the input that tool saved. With it gone, the data must be
// built again from the raw sums, 1 x 2 x 3 = 6; running the second tool on the current data
// instead would give 18.
TEST_F(View2DPaint, ARestartWithoutTheSavedInputRecomputesFromTheTop) {
  TView2DForm* w = Window(1);
  FakeTool* a = AddTool(*w, 2);
  FakeTool* b = AddTool(*w, 3);
  w->Paint2D_Radar(0, 0);
  b->saved[0].clear();  // the memory budget dropped it
  a->runs.clear();
  b->runs.clear();
  w->Paint2D_Radar(1, 0);
  EXPECT_EQ(a->runs, (std::vector<ToolRun>{{false, 0}}));
  EXPECT_EQ(b->runs, (std::vector<ToolRun>{{false, 0}}));
  EXPECT_EQ(Dezo(*w, 0, 0), 6);
}

// Requests that arrive while a run is on the stack are remembered as a single flag, not counted,
// so the tool runs twice: the run itself and one repetition.
TEST_F(View2DPaint, TenRequestsDuringOneRunGiveOneRepetition) {
  TView2DForm* w = Window(1);
  FakeTool* tool = AddTool(*w, 2);
  tool->during = [w](FakeTool& self, bool, int) {
    // Posts during the first run only, since the repetition would otherwise ask for another one
    // each time.
    if (self.runs.size() != 1) return;
    for (int i = 0; i < 10; ++i) PostMessage(w->Handle(), WM_TOOLSRUN, ToolsRunAllChannels, 0);
    // Delivers the posted messages while the tool is still inside execute, which is the situation
    // under test; left in the queue they would arrive after the run.
    Application->ProcessMessages();
    EXPECT_TRUE(TChainRunner::Instance().RerunRequested());
  };
  w->Paint2D(0);
  EXPECT_EQ(tool->runs.size(), 2u);
  EXPECT_FALSE(TChainRunner::Instance().RerunRequested());
  EXPECT_FALSE(TChainRunner::Instance().Running());
}

// The chain runner is shared by the windows, so a request of the second window during the first
// one's run has to wait. It asks twice, by a direct call and by a message, and must still run
// once.
TEST_F(View2DPaint, ARequestOfAnotherWindowDuringARunRecomputesThatWindowOnceAfterwards) {
  TView2DForm* first = Window(1);
  first->SetName(QStringLiteral("View2DForm_1"));
  TView2DForm* second = Window(1);
  FakeTool* one = AddTool(*first, 2);
  FakeTool* other = AddTool(*second, 3);
  one->during = [second](FakeTool& self, bool, int) {
    if (self.runs.size() != 1) return;
    second->Paint2D_Radar(0, 0);
    PostMessage(second->Handle(), WM_TOOLSRUN, 0, 0);
    Application->ProcessMessages();
  };
  first->Paint2D_Radar(0, 0);
  EXPECT_EQ(one->runs.size(), 1u) << "the running window does not repeat";
  EXPECT_EQ(other->runs, (std::vector<ToolRun>{{false, 0}}));
  // The raw 1 times 3: a second run of that window on top of its own result would show here as 9.
  EXPECT_EQ(Dezo(*second, 0, 0), 3);
}

// A failure in a tool must not leave the runner or the window locked: the error is shown with the
// tool's caption and its text, the later tools of the channel are skipped, and the state is as
// after a normal run.
TEST_F(View2DPaint, AThrowingToolIsReportedAndEndsTheChannel) {
  TView2DForm* w = Window(1);
  FakeTool* thrower = AddTool(*w, 1, QStringLiteral("Broken1"));
  FakeTool* after = AddTool(*w, 2);
  thrower->during = [](FakeTool&, bool, int) { throw std::runtime_error("no memory for the window"); };
  // Queued before the run, because the error box opens inside Paint2D and needs its answer there.
  TDialogScript::QueueAnswer(mrOk);
  w->Paint2D(0);
  ASSERT_FALSE(TDialogScript::Shown().empty());
  EXPECT_TRUE(TDialogScript::Shown().back().Text.contains(QStringLiteral("Broken1")));
  EXPECT_TRUE(TDialogScript::Shown().back().Text.contains(QStringLiteral("no memory for the window")));
  EXPECT_TRUE(after->runs.empty());
  EXPECT_FALSE(TChainRunner::Instance().Running());
  EXPECT_TRUE(TView2DFormProbe::wait2D(*w));
  // An index of -1 means no state picture, so the failed tool's node keeps no mark of a run in
  // progress.
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0)->StateIndex(), -1);
}

// The message's first parameter chooses the work: a channel's number runs that channel,
// ToolsRunAllChannels runs the channels in ascending order, and ToolsRunRepaintNode refreshes the
// current node's text without running a tool. With four channels, 7 names none of them and is
// ignored.
TEST_F(View2DPaint, ToolsRunMessagesByTheirParameter) {
  TView2DForm* w = Window(4);
  FakeTool* tool = AddTool(*w, 2);
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0);
  SendMessage(w->Handle(), WM_TOOLSRUN, 7, 0);
  EXPECT_TRUE(tool->runs.empty());
  SendMessage(w->Handle(), WM_TOOLSRUN, 3, 0);
  EXPECT_EQ(tool->runs, (std::vector<ToolRun>{{false, 3}}));
  tool->runs.clear();
  SendMessage(w->Handle(), WM_TOOLSRUN, ToolsRunAllChannels, 0);
  EXPECT_EQ(tool->runs, (std::vector<ToolRun>{{false, 0}, {false, 1}, {false, 2}, {false, 3}}));
  tool->runs.clear();
  // A text that differs from the tool's caption, so that the refresh can be seen to bring the
  // caption back.
  TView2DFormProbe::ToolChain(*w).CurrentItem->SetText(QStringLiteral("old"));
  SendMessage(w->Handle(), WM_TOOLSRUN, ToolsRunRepaintNode, 0);
  EXPECT_TRUE(tool->runs.empty());
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem->Text(), QStringLiteral("Fake"));
}

TEST_F(View2DPaint, ActivatingAChannelTellsTheOpenToolDialog) {
  TView2DForm* w = Window(3);
  FakeTool* tool = AddTool(*w, 1);
  std::vector<std::pair<WPARAM, LPARAM>> received;
  // This hidden window takes the place of the tool's dialog and notes just the message of
  // interest, as other messages may reach it too.
  tool->handle = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_TOOLVIEWCHANGED) received.emplace_back(m.WParam, m.LParam);
  });
  TView2DFormProbe::ToolChain(*w).CurTool = tool;
  // A current tool alone is not enough: while VisibleToolWnd is false no message goes out. The
  // next activation uses another channel, so the active view really changes again.
  w->SetActiveView(TView2DFormProbe::Chart_(*w)[1]);
  EXPECT_TRUE(received.empty()) << "no dialog shown";
  TView2DFormProbe::ToolChain(*w).VisibleToolWnd = true;
  w->SetActiveView(TView2DFormProbe::Chart_(*w)[2]);
  EXPECT_EQ(received, (std::vector<std::pair<WPARAM, LPARAM>>{{2, 1}}));
  DeallocateHWnd(tool->handle);
}

// A message sent from another thread blocks that thread until this one serves it. The chain must
// not start while such a call is pending; it is put off and runs after the call has been answered.
TEST_F(View2DPaint, ARerunWaitsForACallAnotherThreadIsSending) {
  TView2DForm* w = Window(1);
  FakeTool* tool = AddTool(*w, 2);
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0);
  std::vector<std::string> order;
  HWND probe = AllocateHWnd([&](TMessage&) { order.push_back("sent"); });
  tool->during = [&](FakeTool&, bool, int) { order.push_back("chain"); };
  // The probe window belongs to the test's thread, so this call cannot return before that thread
  // processes its messages.
  std::thread sender([probe] { SendMessage(probe, WM_NULL, 0, 0); });
  while (!CrossThreadSendPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  w->WMToolsRun(ToolsRunAllChannels);
  EXPECT_TRUE(tool->runs.empty()) << "not while the other thread waits";
  // Serves the waiting call first and then the rerun that was put off, which gives the order
  // checked below.
  Application->ProcessMessages();
  // Must come after the messages are processed: joined earlier, the sender would still be blocked
  // in SendMessage and both threads would wait for ever.
  sender.join();
  EXPECT_FALSE(CrossThreadSendPending());
  EXPECT_EQ(order, (std::vector<std::string>{"sent", "chain"}));
  DeallocateHWnd(probe);
}

// ---- A tool let go while it runs ------------------------------------------------------------

// A tool that tells when it is freed.
class WatchedTool : public FakeTool {
public:
  // The flag is shared with the test because it has to be readable after the tool is gone.
  WatchedTool(TView2DForm& window, int factor, std::shared_ptr<bool> freed)
      : FakeTool(window, factor, QStringLiteral("Watched")), freed_(std::move(freed)) {}
  ~WatchedTool() override { *freed_ = true; }

private:
  std::shared_ptr<bool> freed_;
};

// Each command that takes tools out of the chain, given while the tool it
// takes out runs (between its rounds, as a real tool serves messages): the
// tool is freed only once its run has left the stack, the run goes on with
// the next tool, and the chain is then run again without what was taken out.
struct TLetGoCase {
  const char* name;
  // Called from the tool's hook, so it runs while execute of that same tool is still on the stack.
  std::function<void(TView2DForm&, FakeTool& running)> command;
  // The channel's first sample afterwards (the raw sample is 1).
  int32_t result;
};

// The chain has factors 2, 3 and 5, and the tool with factor 3 is taken out during its own run.
// Without it the first sample ends as 1 x 2 x 5 = 10; after clearing the set no tool is left and
// the raw 1 remains.
TEST_F(View2DPaint, ATakenOutToolIsFreedOnlyOnceItsRunHasLeftTheStack) {
  const TLetGoCase cases[] = {
      {"Remove button", [](TView2DForm& w, FakeTool&) { TView2DFormProbe::RemoveBitBtn(w)->Click(); }, 10},
      {"Remove item of the tools' menu", [](TView2DForm& w, FakeTool&) { TView2DFormProbe::RemoveMenu(w)->Click(); },
       10},
      {"Delete key",
       [](TView2DForm& w, FakeTool&) {
         EXPECT_TRUE(SendKeyBeforeShortCuts(*TView2DFormProbe::ToolsTreeView(w), VK_DELETE));
       },
       10},
      {"the tool's own request to go",
       [](TView2DForm& w, FakeTool& running) {
         // The request names the tool by its window handle, which is why the watched tool is given
         // a window.
         SendMessage(w.Handle(), WM_TOOLDELETE, reinterpret_cast<WPARAM>(running.handle), 0);
       },
       10},
      {"Clear set", [](TView2DForm& w, FakeTool&) { TView2DFormProbe::FreeToolSetMenu(w)->Click(); }, 1},
  };
  for (const TLetGoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TView2DForm* w = Window(1);
    TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*w));
    FakeTool* first = AddTool(*w, 2);
    const auto freed = std::make_shared<bool>(false);
    auto watched = std::make_unique<WatchedTool>(*w, 3, freed);
    WatchedTool* running = watched.get();
    running->handle = AllocateHWnd([](TMessage&) {});
    // Kept apart from the tool, which is already freed when the window is released at the end.
    const HWND handle = running->handle;
    TTreeNode* node = w->AppendToolNode(std::move(watched));
    FakeTool* last = AddTool(*w, 5);
    // The remove commands work on the selected node, and selecting it must also make it the
    // chain's current item.
    TView2DFormProbe::ToolsTreeView(*w)->SetSelected(node);
    ASSERT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem, node);
    bool freedDuringRun = false;
    bool stopAsked = false;
    int runsOfLastBefore = -1;
    running->during = [&](FakeTool& self, bool, int) {
      // Gives the command once. The hook must not act again should the tool be run a second time.
      if (self.runs.size() != 1) return;
      // Read before the command, to show that the later tool has not run yet when its neighbour is
      // taken out.
      runsOfLastBefore = c.result == 1 ? 0 : static_cast<int>(last->runs.size());
      c.command(*w, self);
      // Noted straight after the command, with execute still on the stack: a tool freed by now
      // would go on to use its own deleted fields.
      freedDuringRun = *freed;
      stopAsked = w->Br();
    };
    w->ExecuteBitBtnClick(TView2DFormProbe::ExecuteBitBtn(*w));
    EXPECT_FALSE(freedDuringRun) << "freed under its own run";
    EXPECT_TRUE(stopAsked) << "its run is asked to stop";
    EXPECT_TRUE(*freed) << "freed once the run ended";
    EXPECT_FALSE(w->Br());
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), c.result == 1 ? 0 : 2);
    // After the set is cleared, the tools behind first and last are no longer in the chain, so
    // their pointers are not touched in that case.
    if (c.result != 1) {
      EXPECT_EQ(runsOfLastBefore, 0);
      // One run finishes the pass that was interrupted, the other belongs to the repetition. The
      // first tool also has two, one before the command and one in the repetition.
      EXPECT_EQ(last->runs, (std::vector<ToolRun>{{false, 0}, {false, 0}}))
          << "the run went on with the next tool, and the chain ran again";
      EXPECT_EQ(first->runs.size(), 2u);
    }
    EXPECT_EQ(Dezo(*w, 0, 0), c.result);
    EXPECT_FALSE(TChainRunner::Instance().Running());
    EXPECT_EQ(TChainRunner::Instance().ExecutingTool(), nullptr);
    DeallocateHWnd(handle);
    w->Free();
  }
}

// While a run of a window's chain is on the stack the window says so, and the
// main window hears when it starts and when it ends.
TEST_F(View2DPaint, TheWindowTellsWhileARunOfItsChainIsOnTheStack) {
  TView2DForm* w = Window(1);
  TView2DForm* other = Window(1);
  FakeTool* tool = AddTool(*w, 2);
  std::vector<bool> seen;
  // Both windows are asked from inside the run, as the answer is to be true for the window whose
  // chain runs and false for the other.
  tool->during = [&](FakeTool&, bool, int) { seen = {w->ChainRunOnStack(), other->ChainRunOnStack()}; };
  // The list may already hold entries, so just those added by this run are compared: the same
  // window twice, once for the start and once for the end.
  const size_t changesBefore = env.shell.chainRunChanges.size();
  EXPECT_FALSE(w->ChainRunOnStack());
  w->Paint2D(0);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(w->ChainRunOnStack());
  EXPECT_EQ(std::vector<TView2DForm*>(env.shell.chainRunChanges.begin() + static_cast<std::ptrdiff_t>(changesBefore),
                                      env.shell.chainRunChanges.end()),
            (std::vector<TView2DForm*>{w, w}));
}

// ---- Normalisation and the display bitmap ------------------------------------------------------

TEST_F(View2DPaint, TheDisplayMaximumIsTheQuantileOfTheTraceMaxima) {
  TView2DForm* w = env.Create(1);
  const int maxima[4] = {10, 20, 30, 40};
  // The peaks are all negative, so the result shows that the maxima are taken from magnitudes.
  FillChannel(*w->GetView2DByIndx(0), 4, 2, [&](int t, int s) { return s == 1 ? -maxima[t] : 0; });
  env.shell.koefArrMax = 0.75f;
  w->Paint2D(0);
  // Of the sorted maxima 10, 20, 30 and 40, the quantile 0.75 picks the third. The strongest trace
  // therefore does not set the scale and is cut off at the edge of the palette instead.
  EXPECT_EQ(w->GetMaxDezoData(w->GetView2DByIndx(0)), 30);
  EXPECT_DOUBLE_EQ(static_cast<double>(w->GetView2DByIndx(0)->Settings()->NrmCoef), 127.0 / 30);
  TBitmap& bmp = *TView2DFormProbe::Bmp_(*w)[0];
  ASSERT_EQ(bmp.Width(), 4);
  ASSERT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  // A sample of 0 lies at index 127, the middle from which both signs spread.
  EXPECT_EQ(bmp.ScanLine(0)[0], 127);
  EXPECT_EQ(bmp.ScanLine(1)[2], 0);  // -30 x 127 / 30 + 127
  EXPECT_EQ(bmp.ScanLine(1)[3], 0);  // limited
  EXPECT_EQ(bmp.ScanLine(1)[0], 85);  // round(127 - 42.33)
}

// With no signal the maximum is 0 and cannot be divided by. The coefficient is then 127, as for a
// maximum of 1, and each sample falls on the middle index.
TEST_F(View2DPaint, ASilentProfileIsUniformlyIndex127) {
  TView2DForm* w = env.Create(1);
  FillChannel(*w->GetView2DByIndx(0), 5, 3, [](int, int) { return 0; });
  w->Paint2D(0);
  TBitmap& bmp = *TView2DFormProbe::Bmp_(*w)[0];
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 5; ++t) EXPECT_EQ(bmp.ScanLine(s)[t], 127);
  EXPECT_DOUBLE_EQ(static_cast<double>(w->GetView2DByIndx(0)->Settings()->NrmCoef), 127.0);
}

TEST_F(View2DPaint, StackingIsDividedOutOfTheRawSums) {
  TView2DForm* w = env.Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  const int32_t sums[4] = {5, 15, -5, 25};
  FillChannel(store, 4, 1, [&](int t, int) { return sums[t]; });
  // Has to follow FillChannel, which sets the stacking to 1.
  store.Settings()->SetStacking(10);
  w->Paint2D(0);
  // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2, -0.5 gives 0 and 2.5 gives 2.
  EXPECT_EQ(std::vector<int32_t>(store.dezoData.Data(), store.dezoData.Data() + 4), (std::vector<int32_t>{0, 2, 0, 2}));
  EXPECT_EQ(store.RawData.Data()[1], 15) << "the raw sums stay";
}

// ---- Zoom --------------------------------------------------------------------------------------

TEST_F(View2DPaint, TheZoomBitmapTakesTheZoomedSize) {
  TView2DForm* w = env.Create(1);
  FillChannel(*w->GetView2DByIndx(0), 400, 512, [](int t, int s) { return (t + s) % 7 - 3; });
  // The factor works as a divisor of 1000, so a smaller number enlarges: 400 x 1000 / 800 = 500
  // columns and 512 x 1000 / 800 = 640 rows.
  TView2DFormProbe::ZoomFactor(*w) = 800;
  w->Paint2D(0);
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Width(), 500);
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Height(), 640);
}

TEST_F(View2DPaint, AZoomBeyondTheBoundKeepsThePreviousBitmap) {
  TView2DForm* w = env.Create(1);
  FillChannel(*w->GetView2DByIndx(0), 400, 512, [](int, int) { return 1; });
  w->Paint2D(0);
  const TBitmap32* before = TView2DFormProbe::BmpAfterZoom_(*w)[0].get();
  // This would ask for 400,000 by 512,000 pixels. The request is refused before the old bitmap is
  // replaced, so the window still has a picture to paint.
  TView2DFormProbe::ZoomFactor(*w) = 1;  // x 1000 in both directions
  EXPECT_FALSE(w->MakeZoomBmp(0));
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0].get(), before);
  EXPECT_EQ(before->Width(), 400);
}

TEST_F(View2DPaint, ChannelsLineUpByTheirStartShift) {
  TView2DForm* w = Window(2);
  for (int c = 0; c < 2; ++c) {
    TSettingData& s = *w->GetView2DByIndx(c)->Settings();
    s.SetWheelStep(50);
    s.SetWheelMult(1);
    FillChannel(*w->GetView2DByIndx(c), 30, 4, [](int, int) { return 5; });
  }
  // The shift of 1.0 m comes to 20 traces, 0.05 m for each. Both bitmaps get the common width of
  // 30 + 20 = 50 columns, the later channel with its margin in columns 0 to 19 and the earlier one
  // in 30 to 49.
  w->GetView2DByIndx(1)->Settings()->SetStartXShift(100000);  // 1.0 m later
  w->Paint2D(0);
  EXPECT_DOUBLE_EQ(static_cast<double>(w->GetStartXShiftSpan(1)), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(w->MarkShiftTraces(1)), 20.0);
  const TBitmap32& first = *TView2DFormProbe::BmpAfterZoom_(*w)[0];
  const TBitmap32& later = *TView2DFormProbe::BmpAfterZoom_(*w)[1];
  ASSERT_EQ(first.Width(), 50);
  ASSERT_EQ(later.Width(), 50);
  const TColor32 margin = later.Pixel(0, 0);
  EXPECT_EQ(later.Pixel(19, 1), margin);
  EXPECT_NE(later.Pixel(20, 1), margin) << "the image starts 20 columns right";
  EXPECT_NE(first.Pixel(0, 1), margin);
  EXPECT_EQ(first.Pixel(30, 1), margin) << "the earlier channel's margin is on its right";
}

TEST_F(View2DPaint, AFlippedChannelIsMirroredAndItsMarginsMove) {
  TView2DForm* w = Window(2);
  for (int c = 0; c < 2; ++c) {
    TSettingData& s = *w->GetView2DByIndx(c)->Settings();
    s.SetWheelStep(50);
    s.SetWheelMult(1);
    // Trace 0 bright, the others dark.
    FillChannel(*w->GetView2DByIndx(c), 10, 2, [](int t, int) { return t == 0 ? 100 : -100; });
  }
  w->GetView2DByIndx(1)->Settings()->SetStartXShift(20000);  // 0.2 m: 4 traces
  // Channel 0 starts first, so its margin of 4 columns would be on the right, at 10 to 13. The
  // flip moves it to 0 to 3 and reverses the traces: trace t is at column 13 - t.
  w->GetView2DByIndx(0)->Settings()->SetWasFlip(true);
  w->Paint2D(0);
  const TBitmap32& flipped = *TView2DFormProbe::BmpAfterZoom_(*w)[0];
  ASSERT_EQ(flipped.Width(), 14);
  // x = 0, v = 4: margins 0..3 and none on the right; the image mirrored at 4.
  const TColor32 margin = Color32OfChart(*w);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(flipped.Pixel(c, 0), margin) << c;
  // One byte is enough to compare brightness, as the picture is grey. Column 13 holds the bright
  // trace 0 and column 5 the dark trace 8.
  const auto grey = [&](int c) { return static_cast<int>(flipped.Pixel(c, 0) & 0xFF); };
  EXPECT_GT(grey(13), grey(5)) << "trace 0 is now the rightmost column";
}

// ---- Painting ------------------------------------------------------------------------------------

TEST_F(View2DPaint, MarksArePaintedAtTheirScreenPositions) {
  TView2DForm* w = env.Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  FillChannel(store, 200, 100, [](int, int) { return 0; });
  TSettingData& s = *store.Settings();
  // Comments are switched off so that their boxes cannot cover the pixels being checked.
  TView2DFormProbe::Markers(*w).ShowComentsSurfaceMarkers = false;
  TView2DFormProbe::Markers(*w).ShowComentsObjectMarkers = false;
  s.SurfaceMarkersArray->Add(1, 40, QString());
  s.ObjectMarkersArray->Add(1, clRed, QString(), 50, 100);
  TView2DFormProbe::ZoomFactor(*w) = 500;  // two screen pixels per trace and sample
  w->Paint2D(0);
  TBitmap& back = *TView2DFormProbe::ChartView(*w)->BackImage();
  // The mask drops the unused top byte. The rest reads as red, green, blue from the top, so clRed
  // appears here as 0xFF0000.
  const auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(back.ScanLine(y))[x] & 0xFFFFFFu; };
  // Surface marker at X = 80: a yellow triangle from the top edge.
  EXPECT_EQ(pixel(80, 6), 0xFFFF00u);
  EXPECT_NE(pixel(80 + 7, 13), 0xFFFF00u) << "only the selected marker is wider";
  // Object marker at (200, 100): a red cross with arms of 6.
  EXPECT_EQ(pixel(200 + 5, 100), 0xFF0000u);
  EXPECT_EQ(pixel(200, 100 - 5), 0xFF0000u);
  EXPECT_NE(pixel(200 + 8, 100), 0xFF0000u);
  // Scrolled by 10 pixels: everything moves left.
  TView2DFormProbe::HorScrollBar(*w)->SetMax(100000);
  // The bar counts hundredths of a pixel: 1000 moves the picture by 10, so the marker at 80 is now
  // at 70 and the cross at 200 is at 190.
  TView2DFormProbe::HorScrollBar(*w)->SetPosition(1000);
  TView2DFormProbe::WasPaint(*w) = false;
  w->PaintAllScreen();
  EXPECT_EQ(pixel(70, 6), 0xFFFF00u);
  EXPECT_EQ(pixel(190 + 5, 100), 0xFF0000u);
}


TEST_F(View2DPaint, SelectedMarksAndPolylinesAreDrawnLarger) {
  TView2DForm* w = env.Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  FillChannel(store, 200, 100, [](int, int) { return 0; });
  TSettingData& s = *store.Settings();
  TView2DFormProbe::Markers(*w).ShowComentsSurfaceMarkers = false;
  TView2DFormProbe::Markers(*w).ShowComentsObjectMarkers = false;
  TView2DFormProbe::Markers(*w).ShowPolyLineComments = false;
  s.SurfaceMarkersArray->Add(1, 40, QString());
  s.ObjectMarkersArray->Add(1, clRed, QString(), 50, 100);
  TPolyLineMarkersData* line = s.PolyLineMarkersArray->AddPolyLine(clBlue, QString());
  // The first argument is the index of the node the new one follows, with -1 for the start of the
  // line. Then come trace and sample, which double on the screen: 10 and 20 give (20, 40).
  line->AddMark(-1, 10, 20);
  line->AddMark(0, 60, 20);
  TView2DFormProbe::ZoomFactor(*w) = 500;
  // The marker tree: surface, object and polyline groups.
  TTreeView& tree = *w->GetObjectsTreeViewByIndx(0);
  // The tree is built by hand so that its nodes are known. The order of the groups matters, since
  // a selected node is matched to its kind of mark by the group it is in.
  tree.Items()->Clear();
  TTreeNode* groups[3];
  for (int g = 0; g < 3; ++g) groups[g] = tree.Items()->AddChild(nullptr, QStringLiteral("group"));
  TTreeNode* surface = tree.Items()->AddChild(groups[0], QStringLiteral("s"));
  TTreeNode* object = tree.Items()->AddChild(groups[1], QStringLiteral("o"));
  TTreeNode* polyline = tree.Items()->AddChildObject(groups[2], QStringLiteral("p"), line);
  TBitmap& back = *TView2DFormProbe::ChartView(*w)->BackImage();
  const auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(back.ScanLine(y))[x] & 0xFFFFFFu; };

  w->Paint2D(0);
  // The plain polyline: a solid blue line from (20, 40) to (120, 40).
  for (int x = 24; x < 116; x += 7) EXPECT_EQ(pixel(x, 40), 0x0000FFu) << x;
  // Outside the plain line, but inside the square that the selected node gets later, so this check
  // shows that the square comes from the selection.
  EXPECT_NE(pixel(18, 38), 0x0000FFu);

  tree.SetSelected(surface);
  w->PaintToScreen(0);
  EXPECT_EQ(pixel(80 + 5, 14), 0xFFFF00u) << "the selected triangle reaches 7 wide and 16 down";
  // Selecting the object takes the selection from the surface marker, which must shrink back to
  // its plain size.
  tree.SetSelected(object);
  w->PaintToScreen(0);
  EXPECT_NE(pixel(80 + 5, 14), 0xFFFF00u);
  EXPECT_EQ(pixel(200 + 8, 100), 0xFF0000u) << "arms of 9";
  EXPECT_EQ(pixel(200 + 6, 100 - 1), 0xFF0000u) << "the circle";
  tree.SetSelected(polyline);
  w->PaintToScreen(0);
  EXPECT_EQ(pixel(18, 38), 0x0000FFu) << "the node's square";
  // Counts the columns between the nodes that are not blue. The bound shows the line is broken
  // without fixing the length of the dashes.
  int gaps = 0;
  for (int x = 24; x < 116; ++x) gaps += pixel(x, 40) != 0x0000FFu;
  EXPECT_GT(gaps, 10) << "dashed";
}

TEST_F(View2DPaint, TheNodeTheShownPolylineFrameEditsIsRinged) {
  TView2DForm* w = env.Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  FillChannel(store, 200, 100, [](int, int) { return 0; });
  TSettingData& s = *store.Settings();
  TView2DFormProbe::Markers(*w).ShowPolyLineComments = false;
  TPolyLineMarkersData* line = s.PolyLineMarkersArray->AddPolyLine(clBlue, QString());
  line->AddMark(-1, 10, 20);
  line->AddMark(0, 60, 20);
  line->AddMark(1, 60, 45);
  TView2DFormProbe::ZoomFactor(*w) = 500;  // nodes at (20, 40), (120, 40), (120, 90)
  w->Paint2D(0);
  // The tree must list the new polyline before its frame is opened.
  w->PrepareObjectsTreeAll();
  w->ShowPolyLineFrame(0, 0);
  auto* frame = w->ShownFrame<TPolyLineMarkerPropertyFrame>();
  ASSERT_NE(frame, nullptr);
  TBitmap& back = *TView2DFormProbe::ChartView(*w)->BackImage();
  const auto blue = [&](int x, int y) { return (reinterpret_cast<const uint32_t*>(back.ScanLine(y))[x] & 0xFFFFFFu) == 0x0000FFu; };
  // Above each node, where only a ring reaches.
  const auto ringed = [&](int x, int y) { return blue(x, y - 5) && blue(x - 5, y + 1); };
  struct TCase {
    int shownNode;
    std::array<bool, 3> rings;
  };
  // A node number of -1 stands for no chosen node and must draw no ring at all.
  for (const TCase& c : {TCase{-1, {false, false, false}}, TCase{0, {true, false, false}}, TCase{2, {false, false, true}}}) {
    SCOPED_TRACE(c.shownNode);
    frame->SelectNode = c.shownNode;
    // Makes the frame take up the number just set. The back image changes with the next paint, so
    // PaintToScreen has to follow.
    frame->SetSelectDownNode();
    w->PaintToScreen(0);
    EXPECT_EQ(ringed(20, 40), c.rings[0]);
    // The left point, (115, 41), is right beside the horizontal segment, so the upper one at (120,
    // 35) tells whether there is a ring.
    EXPECT_EQ(ringed(120, 40), c.rings[1]);
    // Here the upper point, (120, 85), lies on the vertical segment and can be blue without a
    // ring, so the left one at (115, 91) decides. This is why both points are required.
    EXPECT_EQ(ringed(120, 90), c.rings[2]);
  }
}

TEST_F(View2DPaint, CommentsSitOnLightGreyRoundedBoxes) {
  TView2DForm* w = env.Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  FillChannel(store, 200, 100, [](int, int) { return 0; });
  // A long comment gives a box wide enough to be found beside the marker.
  store.Settings()->SurfaceMarkersArray->Add(1, 40, QStringLiteral("mmmmmmmm"));
  TView2DFormProbe::Markers(*w).ShowObjectMarkers = false;
  TView2DFormProbe::Markers(*w).ShowPolyLineMarkers = false;
  TView2DFormProbe::ZoomFactor(*w) = 500;
  w->Paint2D(0);
  TBitmap& back = *TView2DFormProbe::ChartView(*w)->BackImage();
  const auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(back.ScanLine(y))[x] & 0xFFFFFFu; };
  // The box runs from X + 6 to X + text width + 12 (X = 80); its corners are round.
  EXPECT_EQ(pixel(80 + 7, 1), 0xC0C0C0u);
  EXPECT_NE(pixel(80 + 6, 0), 0xC0C0C0u) << "rounded corner";
  EXPECT_NE(pixel(80 + 4, 1), 0xC0C0C0u);
  // Hides the comments but not the markers, so the box has to go while the marker it belongs to is
  // still drawn.
  TView2DFormProbe::Markers(*w).ShowComentsSurfaceMarkers = false;
  w->PaintToScreen(0);
  EXPECT_NE(pixel(80 + 7, 1), 0xC0C0C0u);
}

}  // namespace view2d_paint_test
