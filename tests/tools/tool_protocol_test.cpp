// The run protocol around a tool's kernel: yields, breaks and what each break
// policy leaves in the channel, re-entry, deferred dialog requests, failures
// inside the kernel, and results for any number of worker threads.

#include "radargram/tool_messages.h"
#include "tests/tools/tool_test_support.h"
#include "platform/rtl/rounding.h"
#include "tools/tool_base.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// Runs a tool that adds a constant to every sample and checks what the channel, the parameter sets
// and the host's messages hold after a full, broken, re-entered or failed run. The fake host
// counts yields, raises the break flag at a chosen one and calls onYield, through which tests act
// in the middle of a run. Expected computes the matching result from the same input for a given
// number of leading traces. Host counters carry over between runs of one test, so they are reset
// before a run that depends on them.
struct TTestSet {
  bool Apply = true;
  int32_t Add = 1000;
};

// Adds a constant to every sample, per trace or as a whole channel, under a
// chosen policy.
class TAddTool : public TToolBase<TTestSet> {
public:
  explicit TAddTool(TRunPolicy policy) : TToolBase<TTestSet>(0), policy_(policy) {
    AToolName = QStringLiteral("Add");
    // Called in this constructor's body, where Add already holds 1000 and virtual calls reach this
    // class's overrides; from the base constructor they would not.
    FillAllSets();
  }
  int32_t Add = 1000;
  bool dialogOpen = false;
  int refreshed = 0;
  int closed = 0;
  bool throwInKernel = false;

  uint8_t GetVersion() const override { return 16; }
  void SaveToStream(TStream&) override {}
  void ReadFromUniStream(TStream&, int32_t) override {}
  void RefreshPropertyes() override { ++refreshed; }

protected:
  // PackParams and UnpackParams are a mirrored pair between the working parameters and a stored
  // set. The braces fill TTestSet in declaration order, so a new field needs a place in both.
  TTestSet PackParams() const override { return {AExecuting, Add}; }
  void UnpackParams(const TTestSet& s) override {
    AExecuting = s.Apply;
    Add = s.Add;
  }
  TRunPolicy RunPolicy() const override { return policy_; }
  bool DialogLive() const override { return dialogOpen; }
  void CloseDialog() override { ++closed; }
  // Handles the half-open trace range from first to end and writes no sample outside it. With
  // longTrace 3, first 2 and end 4 cover samples 6 to 11.
  void ProcessTraces(const int32_t* in, int32_t* out, int64_t first, int64_t end, int longTrace) const override {
    if (throwInKernel) throw std::bad_alloc();
    // The sum is formed in 64 bits, so a sample near INT32_MAX saturates instead of overflowing.
    for (int64_t i = first * longTrace; i < end * longTrace; ++i) out[i] = SaturateToInt32(int64_t{in[i]} + Add);
  }
  int64_t ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace, TRunYield& yield) override {
    if (throwInKernel) throw std::bad_alloc();
    for (int64_t t = 0; t < traces; ++t) {
      for (int64_t i = t * longTrace; i < (t + 1) * longTrace; ++i) out[i] = SaturateToInt32(int64_t{in[i]} + Add);
      // The trace just written counts as done, hence t + 1: a stop after t = 2 returns 3, and the
      // kept prefix is three traces long.
      if (!yield.Continue()) return t + 1;
    }
    return traces;
  }

private:
  TRunPolicy policy_;
};

constexpr int kTraces = 6;
constexpr int kLong = 3;

class ToolProtocolTest : public ::testing::Test {
protected:
  FakeToolHost host;
  HostScope scope{host};
  // With one worker the per-trace policy yields after every single trace, which the yield counts
  // and break positions of the small-channel tests rely on.
  PoolThreadsScope threads{1};
  std::unique_ptr<T2Dview> view = MakeChannel(kTraces, kLong);
  std::vector<int32_t> input = TestTraces(kTraces, kLong);

  void SetUp() override { SetSamples(*view, input); }

  std::vector<int32_t> Expected(int processedTraces, int32_t add = 1000) const {
    std::vector<int32_t> v = input;
    // Three processed traces of three samples change the first nine values; the rest stay as
    // input.
    for (int i = 0; i < processedTraces * kLong; ++i) {
      auto& x = v[static_cast<size_t>(i)];
      x = SaturateToInt32(int64_t{x} + add);
    }
    return v;
  }
};

struct TBreakCase {
  const char* name;
  TRunPolicy policy;
  // Traces that carry the result when the break flag rises at yield 2: the flag
  // is looked at before each yield, so the trace after that yield is done too.
  int processedAfterBreak;
  bool applyCleared;
  // The break comes while the program ends on a termination signal: it is no
  // stop of the user's and switches nothing off.
  bool ending = false;
};

TEST_F(ToolProtocolTest, EachBreakPolicyLeavesItsChannel) {
  const std::vector<TBreakCase> cases{
      {"kept prefix, per trace", {TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::KeepProcessed}, 3, false},
      {"kept prefix, whole channel", {TKernelKind::WholeChannel, TYieldPolicy::PerTrace, TBreakPolicy::KeepProcessed}, 3, false},
      {"input", {TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::RestoreInput}, 0, false},
      {"input, whole channel", {TKernelKind::WholeChannel, TYieldPolicy::PerTrace, TBreakPolicy::RestoreInput}, 0, false},
      {"input and Apply off", {TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::InputApplyOff}, 0, true},
      {"input, Apply kept at the program's end",
       {TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::InputApplyOff}, 0, false, true},
      {"no break", {TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::NoBreak}, kTraces, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSamples(*view, input);
    // The host is shared by all cases, so the flag and the yield count left by the previous case
    // must be cleared, or the break would not come at yield 2.
    host.br = false;
    host.yields = 0;
    host.breakAtYield = 2;
    host.ending = c.ending;
    TAddTool tool(c.policy);
    tool.SetView_(0, view.get());
    tool.execute(false, 0);
    EXPECT_EQ(Samples(*view), Expected(c.processedAfterBreak));
    EXPECT_EQ(tool.GetExecuting(), !c.applyCleared);
    for (const TTestSet& set : tool.Param) EXPECT_EQ(set.Apply, !c.applyCleared);
    EXPECT_EQ(tool.refreshed, c.applyCleared ? 1 : 0) << "the dialog shows Apply cleared";

    // With a restart the result replaces what the channel held, whatever it was.
    if (!c.applyCleared) {
      host.br = false;
      host.yields = 0;
      host.breakAtYield = 1;
      // The filler shows where a restart reads from: the result must be the first run's saved
      // input plus 1000, not 1077.
      SetSamples(*view, std::vector<int32_t>(kTraces * kLong, 77));
      tool.execute(true, 0);
      // The flag now rises at yield 1, so a kept prefix is one trace shorter than before, 2
      // instead of 3. The other policies leave the same number as in the first run: 0 for the
      // input, all six without breaks.
      const int kept = c.policy.Break == TBreakPolicy::KeepProcessed ? 2 : c.processedAfterBreak;
      EXPECT_EQ(Samples(*view), Expected(kept));
    }
  }
}

TEST_F(ToolProtocolTest, YieldPolicies) {
  {
    TAddTool tool({TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::KeepProcessed});
    tool.SetView_(0, view.get());
    tool.execute(false, 0);
    EXPECT_EQ(host.yields, kTraces);
  }
  {
    host.yields = 0;
    host.br = true;  // never looked at without yields
    SetSamples(*view, input);
    TAddTool tool({TKernelKind::PerTrace, TYieldPolicy::None, TBreakPolicy::KeepProcessed});
    tool.SetView_(0, view.get());
    tool.execute(false, 0);
    EXPECT_EQ(host.yields, 0);
    EXPECT_EQ(Samples(*view), Expected(kTraces));
    host.br = false;
  }
  {
    // Slices: a yield once 50 ms have passed, measured on a hand-driven clock.
    int64_t now = 0;
    // Each reading moves the clock on by 20 ms. Two steps make 40 ms and do not reach the limit,
    // three make 60, so six traces give two yields.
    SetToolSliceClock([&] { return now += 20; });
    host.yields = 0;
    SetSamples(*view, input);
    TAddTool tool({TKernelKind::WholeChannel, TYieldPolicy::PerSlice, TBreakPolicy::KeepProcessed});
    tool.SetView_(0, view.get());
    tool.execute(false, 0);
    // The clock function refers to the local variable now, so it has to be taken out before this
    // block ends.
    SetToolSliceClock({});
    EXPECT_EQ(host.yields, 2) << "six steps of 20 ms pass 50 ms twice";
    EXPECT_EQ(Samples(*view), Expected(kTraces));
  }
}

TEST_F(ToolProtocolTest, ExecuteFromAYieldDoesNothing) {
  TAddTool tool({TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::KeepProcessed});
  tool.SetView_(0, view.get());
  auto other = MakeChannel(kTraces, kLong);
  SetSamples(*other, input);
  tool.SetView_(1, other.get());
  host.onYield = [&](int n) {
    if (n == 1) {
      EXPECT_TRUE(tool.runing);
      // One nested call is for another channel and one for the channel being run. Neither may
      // start: a second pass would add 2000 in channel 0, and the missing saved input of channel 1
      // shows that the call returned before copying anything.
      tool.execute(false, 1);
      tool.execute(false, 0);
    }
  };
  tool.execute(false, 0);
  EXPECT_FALSE(tool.runing);
  EXPECT_EQ(Samples(*view), Expected(kTraces)) << "processed once";
  EXPECT_EQ(Samples(*other), input);
  EXPECT_FALSE(tool.HasSavedInput(1));
}

TEST_F(ToolProtocolTest, DialogRequestsDuringTheRunAreCarriedOutAtItsEnd) {
  TAddTool tool({TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::KeepProcessed});
  tool.SetView_(0, view.get());
  tool.dialogOpen = true;
  tool.Param[2].Add = 5;
  // The dialog shows channel 2 while channel 0 runs. The run works with channel 0's constant of
  // 1000, and afterwards the working parameters must be channel 2's again, so Add ends at 5.
  tool.CurrentNumberView = 2;
  host.onYield = [&](int n) {
    if (n == 1) tool.NeedToDel = true;
  };
  tool.execute(false, 0);
  EXPECT_EQ(Samples(*view), Expected(kTraces)) << "channel 0's set";
  EXPECT_EQ(tool.Add, 5) << "the dialog's channel is loaded again";
  EXPECT_EQ(tool.closed, 1);
  EXPECT_FALSE(tool.NeedToDel);
  Application->ProcessMessages();
  // The dialog's close reaches the tool, which tells the window the dialog is gone.
  ASSERT_NE(tool.handle, nullptr);
  EXPECT_EQ(host.messages, (std::vector<TRecordedMessage>{{WM_TOOLDELETE, reinterpret_cast<WPARAM>(tool.handle), 0},
                                                          {WM_TOOLFORMHIDDEN, 0, 0}}));

  host.onYield = [&](int n) {
    if (n == 1) tool.NeedToClose = true;
  };
  // The hook acts at yield number 1, so the count has to start over for the second run. A close
  // request, unlike the delete request before it, must produce no WM_TOOLDELETE.
  host.yields = 0;
  host.messages.clear();
  tool.execute(false, 0);
  EXPECT_EQ(tool.closed, 2);
  EXPECT_FALSE(tool.NeedToClose);
  Application->ProcessMessages();
  EXPECT_EQ(host.messages, (std::vector<TRecordedMessage>{{WM_TOOLFORMHIDDEN, 0, 0}}));
}

TEST_F(ToolProtocolTest, ASetStoredFromInsideTheRunIsStoredWithoutWaiting) {
  TAddTool tool({TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::KeepProcessed});
  tool.SetView_(0, view.get());
  // Starts at -1 so that the test fails if the hook never runs.
  int yieldsDuringSave = -1;
  host.onYield = [&](int n) {
    if (n != 1) return;
    tool.Add = 7;  // a dialog handler changes the working parameters ...
    const int before = host.yields;
    tool.SaveParamPlugin(3);  // ... and stores them
    yieldsDuringSave = host.yields - before;
  };
  tool.execute(false, 0);
  EXPECT_EQ(yieldsDuringSave, 0) << "no wait for a run that cannot end meanwhile";
  EXPECT_EQ(tool.Param[3].Add, 7);
}

TEST_F(ToolProtocolTest, AFailingKernelLeavesTheInputAndReachesTheCaller) {
  for (TKernelKind kind : {TKernelKind::PerTrace, TKernelKind::WholeChannel}) {
    TAddTool tool({kind, TYieldPolicy::PerTrace, TBreakPolicy::KeepProcessed});
    tool.SetView_(0, view.get());
    // The successful first run leaves both a saved input and a changed channel. The failing
    // restart must therefore bring the input back, not just leave the channel alone.
    tool.execute(false, 0);
    ASSERT_EQ(Samples(*view), Expected(kTraces));
    tool.throwInKernel = true;
    EXPECT_THROW(tool.execute(true, 0), std::bad_alloc);
    EXPECT_EQ(Samples(*view), input) << "the restart's input replaces the stale result";
    EXPECT_FALSE(tool.runing);
    SetSamples(*view, input);
  }
}

TEST_F(ToolProtocolTest, ResultsAreTheSameForAnyThreadCountAndBreaksKeepAPrefix) {
  auto big = MakeChannel(1000, 37);
  const std::vector<int32_t> data = TestTraces(1000, 37);
  std::vector<int32_t> reference;
  for (int threadCount : {1, 2, 8}) {
    SCOPED_TRACE(threadCount);
    // This name hides the fixture's HostScope inside the loop; that scope stays in force.
    PoolThreadsScope scope(threadCount);
    host.br = false;
    host.breakAtYield = -1;
    for (TYieldPolicy yield : {TYieldPolicy::PerTrace, TYieldPolicy::PerSlice, TYieldPolicy::None}) {
      SetSamples(*big, data);
      TAddTool tool({TKernelKind::PerTrace, yield, TBreakPolicy::KeepProcessed});
      tool.SetView_(0, big.get());
      tool.execute(false, 0);
      // The very first run, one thread with a yield per trace, sets the reference. The comparison
      // proves that the other runs agree with it, not that the sum itself is right.
      if (reference.empty()) reference = Samples(*big);
      EXPECT_EQ(Samples(*big), reference);
    }
    // The flag rises at the third yield: four rounds of one trace per thread are done.
    host.br = false;
    // The unbroken runs above have advanced the yield count, so it must restart for the break to
    // come at the third yield.
    host.yields = 0;
    host.breakAtYield = 3;
    SetSamples(*big, data);
    TAddTool tool({TKernelKind::PerTrace, TYieldPolicy::PerTrace, TBreakPolicy::KeepProcessed});
    tool.SetView_(0, big.get());
    tool.execute(false, 0);
    const std::vector<int32_t> out = Samples(*big);
    // Each round does one trace per thread, and the round after the flag rises is still completed.
    // Eight threads keep 32 traces, that is 1184 samples; beyond them the data must be untouched.
    const int64_t kept = 4 * threadCount;
    for (int64_t i = 0; i < 1000 * 37; ++i) {
      const auto s = static_cast<size_t>(i);
      ASSERT_EQ(out[s], i < kept * 37 ? reference[s] : data[s]) << "sample " << i;
    }
  }
}

}  // namespace
