// Holding a run of a radargram window's chain: a chain tool that passes its
// channel through (or negates every sample) and, in its first run, calls
// `during` between two halves of its work, as a real tool serves the messages
// between its rounds (the second half reads the tool's own copy of the input).
// What `during` does is given while the run is on the stack; a negating
// tool's channel is then processed in its first half only.
#pragma once

#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "radargram/chain_runner.h"
#include "radargram/chain_tool.h"
#include "radargram/view2d_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace chain_run_hold {

class PassingTool : public IChainTool {
public:
  PassingTool(TView2DForm& window, std::function<void()> during, bool negates = false)
      : window_(window), during_(std::move(during)), negates_(negates) {}
  QString GetCaption() const override { return QStringLiteral("Passing"); }
  void SetCaption(const QString&) override {}
  QString GetToolName() const override { return QStringLiteral("Passing"); }
  bool GetExecuting() const override { return true; }
  void SetExecuting(bool) override {}
  int32_t GetCurrentNumberView() const override { return 0; }
  void SetCurrentNumberView(int32_t) override {}
  void execute(bool, int32_t channel) override {
    T2Dview* store = window_.GetView2DByIndx(channel);
    const int64_t n = store->SizeDat() / 4;
    input_.assign(store->dezoData.Data(), store->dezoData.Data() + n);
    int32_t* const data = store->dezoData.Data();
    const auto result = [this](int64_t i) { return negates_ ? -input_[static_cast<size_t>(i)] : input_[static_cast<size_t>(i)]; };
    for (int64_t i = 0; i < n / 2; ++i) data[i] = result(i);
    if (runs_++ == 0 && during_) during_();
    for (int64_t i = 0; i < n; ++i) data[i] = result(i);
  }
  bool HasSavedInput(int32_t) const override { return false; }
  HWND GetHandle() const override { return nullptr; }
  TBitmap* GetBmpIcon1() const override { return nullptr; }
  TBitmap* GetBmpIcon2() const override { return nullptr; }

private:
  TView2DForm& window_;
  std::function<void()> during_;
  bool negates_;
  std::vector<int32_t> input_;
  int runs_ = 0;
};

// The window's chain of one such tool, run as the Tools page's run button runs
// it; `during` is called while the run is on the stack.
inline void RunChainCalling(TView2DForm& window, const std::function<void()>& during, bool negates = false) {
  bool called = false;
  window.AppendToolNode(std::make_unique<PassingTool>(
      window,
      [&] {
        called = true;
        during();
      },
      negates));
  window.Paint2D(0);
  EXPECT_TRUE(called) << "the chain did not run";
  EXPECT_FALSE(TChainRunner::Instance().Running());
}

}  // namespace chain_run_hold
