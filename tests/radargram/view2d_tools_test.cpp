// Adding a tool whose dialog does not open takes the new node away again; the
// window reaches the registry only through the registered library.

#include "platform/ui/application.h"
#include "platform/ui/tree_view.h"
#include "radargram/chain_tool.h"
#include "radargram/chain_tool_registry.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace view2d_tools_test {

// Exercises how a radargram window adds tools to its tree and opens their property dialogs, with
// fake tools whose dialog result is chosen by the test. The add button gets a tool from the
// registered library, then SetPropertyes reports the outcome: 1 keeps the node, 0 takes it out
// along with its tool. The fixture registers its library before each test and unregisters it
// afterwards. The last test appends its tools directly and has the first one click in the tree
// from inside its own run.
class DialogTool : public IChainTool {
public:
  DialogTool(QString caption, int answer) : caption_(std::move(caption)), answer_(answer) {}
  QString GetCaption() const override { return caption_; }
  void SetCaption(const QString& value) override { caption_ = value; }
  QString GetToolName() const override { return QStringLiteral("Dialog"); }
  bool GetExecuting() const override { return true; }
  void SetExecuting(bool) override {}
  int32_t GetCurrentNumberView() const override { return 0; }
  void SetCurrentNumberView(int32_t) override {}
  void execute(bool, int32_t) override {}
  bool HasSavedInput(int32_t) const override { return false; }
  HWND GetHandle() const override { return nullptr; }
  TBitmap* GetBmpIcon1() const override { return nullptr; }
  TBitmap* GetBmpIcon2() const override { return nullptr; }
  int SetPropertyes(bool adding) override {
    addedWithDialog = adding;
    return answer_;
  }
  bool addedWithDialog = false;

private:
  QString caption_;
  int answer_;
};

// A registry of one tool whose dialog answers `answer`.
class OneToolLibrary : public IToolChainLibrary {
public:
  int answer = 1;
  // Not an owner: the caller of GetTool gets the tool. After an add answered with 0 the tool is
  // freed and this pointer dangles, so read it only while the node is kept.
  DialogTool* made = nullptr;
  std::unique_ptr<IChainTool> GetTool(const QString& name, const std::array<T2Dview*, 5>&) override {
    // The answer is copied into the tool here, so changing it later affects only tools made
    // afterwards.
    auto tool = std::make_unique<DialogTool>(name, answer);
    made = tool.get();
    return tool;
  }
  void SaveTools(TStream&, const T2Dview*) override {}
  void SaveToolsFRN(TStream&, const T2Dview*, int32_t, int32_t) override {}
  bool ReadToolRecord(IChainTool&, TStream&, int64_t, bool, int32_t) override { return true; }
  // The window adds a number to this name, which is why the first node reads "Probe1".
  QString ChooseTool(TComponent*) override { return QStringLiteral("Probe"); }
};

class View2DTools : public ::testing::Test {
protected:
  // The registry is given the address of a fixture member, so TearDown must clear it before the
  // fixture is destroyed.
  void SetUp() override { SetToolChainLibrary(&library); }
  void TearDown() override { SetToolChainLibrary(nullptr); }
  OneToolLibrary library;
  TRadargramEnv env;
};

TEST_F(View2DTools, ADialogAnswerOtherThanOneRemovesTheNewTool) {
  TView2DForm* w = env.Create(1);
  w->AddToolsBitBtnClick(nullptr);
  ASSERT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 1);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0)->Text(), "Probe1");
  EXPECT_TRUE(library.made->addedWithDialog);
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);

  library.answer = 0;
  // The first add set this flag; clearing it lets the last check show that a refused add leaves it
  // alone.
  TView2DFormProbe::ToolChain(*w).TlsNeedForSave = false;
  w->AddToolsBitBtnClick(nullptr);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 1);
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem, nullptr);
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurTool, nullptr) << "the freed tool is not kept";
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
}

TEST_F(View2DTools, WithoutARegistryNothingIsAdded) {
  // Undoes the registration made in SetUp; clearing it again in TearDown does no harm.
  SetToolChainLibrary(nullptr);
  TView2DForm* w = env.Create(1);
  w->AddToolsBitBtnClick(nullptr);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 0);
  EXPECT_FALSE(w->SaveTools(env.dir.path() + "/x.tls", 0));
}

// A tool that records its dialogs and, in its first run, calls `during` while
// the run is on the stack.
class RunningDialogTool : public DialogTool {
public:
  explicit RunningDialogTool(QString caption) : DialogTool(std::move(caption), 1) {}
  void execute(bool, int32_t) override {
    // The count goes up before the call, so a nested or later run does not call it again.
    if (runs++ == 0 && during) during();
  }
  int SetPropertyes(bool adding) override {
    ++dialogs;
    return DialogTool::SetPropertyes(adding);
  }
  std::function<void()> during;
  int runs = 0;
  int dialogs = 0;
};

// A double click in the tools tree opens the node's tool's properties; while
// the window's chain runs they open once the run has ended, for the tool last
// double-clicked.
TEST_F(View2DTools, ADoubleClickDuringTheRunOpensThePropertiesOnceItHasEnded) {
  TView2DForm* w = env.Create(1);
  FillRawSums(*w->GetView2DByIndx(0), 20, 50, [](int t, int j) { return t * 50 + j; });
  auto first = std::make_unique<RunningDialogTool>(QStringLiteral("First"));
  auto second = std::make_unique<RunningDialogTool>(QStringLiteral("Second"));
  // Taken before the move: ownership passes to the window, but the objects stay at the same
  // address.
  RunningDialogTool& a = *first;
  RunningDialogTool& b = *second;
  w->AppendToolNode(std::move(first));
  w->AppendToolNode(std::move(second));
  TTreeView& tree = *TView2DFormProbe::ToolsTreeView(*w);
  const auto doubleClick = [&](int node) {
    // The handler receives just the tree, so the selection has to name the node first.
    tree.SetSelected(tree.Items()->Top(node));
    tree.OnDblClick(&tree);
  };
  std::vector<int> during;
  a.during = [&] {
    doubleClick(0);
    doubleClick(1);
    // Handles queued messages inside the run, so a dialog that was merely posted would show in the
    // counts taken next.
    Application->ProcessMessages();
    during = {a.dialogs, b.dialogs};
  };
  w->Paint2D(0);
  ASSERT_EQ(a.runs, 1) << "the chain did not run";
  EXPECT_EQ(during, (std::vector<int>{0, 0})) << "opened while the chain ran";
  EXPECT_EQ(a.dialogs, 0);
  EXPECT_EQ(b.dialogs, 1) << "the last double click's tool opens once the run has ended";
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem, tree.Items()->Top(1));

  // Without a run, at once.
  doubleClick(0);
  // No messages are processed after the click, so the count rises from 0 to 1 within the handler
  // itself.
  EXPECT_EQ(a.dialogs, 1);
}

}  // namespace view2d_tools_test
