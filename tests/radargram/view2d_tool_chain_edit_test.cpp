// Editing a window's tool chain beyond adding and removing: moving a tool by drag
// and drop, the chain given to the channels' online stages, the fresh overlay
// base images of a switched tool, and the simple page's "Background Removal"
// and "Gain" buttons.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "profiledata/stream_strings.h"
#include "radar/online_stages.h"
#include "radargram/chain_tool.h"
#include "radargram/chain_tool_registry.h"
#include "radargram/tool_messages.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace view2d_tool_chain_edit_test {

using Log = std::vector<std::string>;

// A tool that records what the window asks of it.
class RecordingTool : public IChainTool {
public:
  RecordingTool(QString name, Log& log) : name_(std::move(name)), caption_(name_), log_(log) {}
  QString GetCaption() const override { return caption_; }
  void SetCaption(const QString& value) override { caption_ = value; }
  QString GetToolName() const override { return name_; }
  bool GetExecuting() const override { return executing; }
  void SetExecuting(bool value) override { executing = value; }
  int32_t GetCurrentNumberView() const override { return 0; }
  void SetCurrentNumberView(int32_t) override {}
  void execute(bool, int32_t channel) override {
    log_.push_back(name_.toStdString() + ":" + std::to_string(channel));
    baseValidDuringRuns.push_back(PostProcBaseValid());
    if (fails) throw std::runtime_error("broken");
  }
  bool HasSavedInput(int32_t) const override { return false; }
  HWND GetHandle() const override { return handle; }
  TBitmap* GetBmpIcon1() const override { return nullptr; }
  TBitmap* GetBmpIcon2() const override { return nullptr; }
  void SetAllApply(bool b) override { allApply.push_back(b); }
  void SaveToStream(TStream& stream) override {
    const int64_t start = stream.Position();
    stream.WriteValue<int32_t>(0);
    WriteShortAnsiString(stream, name_.toLatin1());
    const int64_t end = stream.Position();
    stream.SetPosition(start);
    stream.WriteValue<int32_t>(static_cast<int32_t>(end));
    stream.SetPosition(end);
  }
  void SetParamView(T2Dview* view) override { paramViews.push_back(view); }
  void ToolInit() override { ++toolInits; }

  bool executing = true;
  int toolInits = 0;
  bool fails = false;
  std::vector<bool> allApply;
  std::vector<bool> baseValidDuringRuns;
  std::vector<T2Dview*> paramViews;
  HWND handle = nullptr;  // its hidden window's, where a test gives it one

private:
  QString name_;
  QString caption_;
  Log& log_;
};

// Tools of any name; the chain files hold their names only.
class RecordingLibrary : public IToolChainLibrary {
public:
  explicit RecordingLibrary(Log& log) : log_(log) {}
  std::unique_ptr<IChainTool> GetTool(const QString& name, const std::array<T2Dview*, 5>&) override {
    auto tool = std::make_unique<RecordingTool>(name, log_);
    tool->executing = newToolsApply;
    return tool;
  }
  // The Apply flag the tools read from a file carry.
  bool newToolsApply = true;
  void SaveTools(TStream& stream, const T2Dview*) override {
    stream.WriteBuffer("TLS3U", 5);
    WriteShortAnsiString(stream, QByteArray());
    stream.WriteValue<uint8_t>(16);
  }
  void SaveToolsFRN(TStream& stream, const T2Dview*, int32_t channels, int32_t tools) override {
    stream.WriteBuffer("BTLS5U", 6);
    WriteShortAnsiString(stream, QByteArray());
    stream.WriteValue<uint8_t>(1);
    stream.WriteValue<int32_t>(channels);
    stream.WriteValue<int32_t>(tools);
  }
  bool ReadToolRecord(IChainTool&, TStream&, int64_t, bool, int32_t) override { return true; }
  QString ChooseTool(TComponent*) override { return chosen; }

  QString chosen;  // what the "List of Tools" dialog answers

private:
  Log& log_;
};

class View2DToolChainEdit : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterOnlineStages();
    SetToolChainLibrary(&library);
  }
  void TearDown() override {
    env.acquisition.mainIni = nullptr;
    SetToolChainLibrary(nullptr);
    UnregisterOnlineStages();
  }
  // A window of `channels` channels with data, painted once.
  TView2DForm* Window(int channels) {
    TView2DForm* w = env.Create(channels);
    for (int c = 0; c < channels; ++c) {
      T2Dview& store = *w->GetView2DByIndx(c);
      store.Settings()->SetAdvanceStacking(false);
      store.Settings()->SetStacking(1);
      store.Settings()->SetSerNum(static_cast<uint16_t>(11 + c));  // held traces keep it
      FillRawSums(store, 3, 4, [](int t, int s) { return t * 4 + s - 6; });
    }
    TView2DFormProbe::FirstPaintAfterOpen(*w) = false;
    return w;
  }
  RecordingTool* Append(TView2DForm& w, const QString& name) {
    auto tool = std::make_unique<RecordingTool>(name, log);
    RecordingTool* raw = tool.get();
    w.AppendToolNode(std::move(tool));
    return raw;
  }
  static QStringList Chain(TView2DForm& w) {
    QStringList names;
    TTreeNodes* items = TView2DFormProbe::ToolsTreeView(w)->Items();
    for (int i = 0; i < items->TopCount(); ++i) names << items->Top(i)->Text();
    return names;
  }
  // The Tools page open, so that the tree shows its rows.
  static void ShowTree(TView2DForm& w) {
    TView2DFormProbe::LeftPageControl(w)->SetWidth(270);
    TView2DFormProbe::LeftPageControl(w)->SetActivePage(TView2DFormProbe::ToolsTabSheet(w));
    TTreeNodes* items = TView2DFormProbe::ToolsTreeView(w)->Items();
    ASSERT_TRUE(ProcessMessagesUntil([&] {
      return items->TopCount() > 0 && items->Top(items->TopCount() - 1)->DisplayRect().Height() > 0;
    }));
  }
  // A multi-channel set of one channel holding the named tools.
  static void WriteSet(const QString& path, const QStringList& tools) {
    TMemoryStream stream;
    Log unused;
    RecordingLibrary(unused).SaveToolsFRN(stream, nullptr, 1, static_cast<int32_t>(tools.size()));
    for (const QString& name : tools) RecordingTool(name, unused).SaveToStream(stream);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stream.Bytes());
  }
  // The stores write their online stages into `ini`, channel c under serial 11 + c.
  void WriteStagesTo(TView2DForm&) { env.acquisition.mainIni = &ini; }
  // The Apply flag a channel wrote for its windowed background removal ("-" for none).
  QString WrittenBackgroundApply(int c) {
    return ini.ReadString(QStringLiteral("WindowedBackgroundRemoval_") + QString::number(11 + c),
                          QStringLiteral("Applay"), QStringLiteral("-"));
  }
  std::vector<T2Dview*> Stores(TView2DForm& w) {
    std::vector<T2Dview*> stores;
    for (int c = 0; c < kChannelSlots; ++c)
      if (T2Dview* store = w.GetView2DByIndx(c)) stores.push_back(store);
    return stores;
  }

  Log log;
  RecordingLibrary library{log};
  TRadargramEnv env;
  TMemIniFile ini{env.dir.path() + QStringLiteral("/main.ini")};
};

// Where a node is dropped: on the upper or lower half of a node, or below the rows.
struct TDrop {
  int dragged;
  int target;  // -1: below the last row
  bool lowerHalf;
  QStringList chain;
};

TEST_F(View2DToolChainEdit, ADroppedToolMovesInEveryChannelsChainAndTheChainRunsAgain) {
  const TDrop drops[] = {
      {0, 2, true, {"B", "C", "A"}},   // on the lower half of the last node: to the end
      {0, 1, false, {"A", "B", "C"}},  // in front of the node after it: where it was
      {0, 1, true, {"B", "A", "C"}},
      {2, 0, false, {"C", "A", "B"}},
      {2, 0, true, {"A", "C", "B"}},
      {1, -1, false, {"A", "C", "B"}},
      {1, 1, false, {"A", "B", "C"}},  // on itself
      {1, 1, true, {"A", "B", "C"}},
  };
  const QStringList initial{"A", "B", "C"};
  for (const TDrop& drop : drops) {
    SCOPED_TRACE(drop.chain.join(',').toStdString());
    TView2DForm* w = Window(2);
    for (const QString& name : initial) Append(*w, name);
    ShowTree(*w);
    // Moves are saved as the last-used sets also for a profile opened from a file.
    w->GetView2DByIndx(0)->WasOpen = true;
    QFile::remove(ProgramFolder() + "stcl");
    QFile::remove(ProgramFolder() + "bstcl");
    TTreeNodes* items = TView2DFormProbe::ToolsTreeView(*w)->Items();
    TTreeNode* dragged = items->Top(drop.dragged);
    TView2DFormProbe::ToolsTreeView(*w)->SetSelected(dragged);
    TView2DFormProbe::ToolsTreeView(*w)->BeginDrag(true);
    // The insertion line follows the pointer: a node's top edge in its upper
    // half, its bottom edge in its lower half.
    const TRect first = items->Top(0)->DisplayRect();
    TView2DFormProbe::ToolsTreeView(*w)->DragMove(10, first.Top + 2);
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->InsertionLineY(), first.Top);
    TView2DFormProbe::ToolsTreeView(*w)->DragMove(10, first.Bottom - 2);
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->InsertionLineY(), first.Bottom);
    int y = items->Top(items->TopCount() - 1)->DisplayRect().Bottom + 40;
    if (drop.target >= 0) {
      const TRect row = items->Top(drop.target)->DisplayRect();
      y = drop.lowerHalf ? row.Bottom - 2 : row.Top + 2;
    }
    TView2DFormProbe::ToolsTreeView(*w)->DragMove(10, y);
    log.clear();
    TView2DFormProbe::ToolChain(*w).TlsNeedForSave = false;
    TView2DFormProbe::ToolsTreeView(*w)->EndDrag(true);

    EXPECT_EQ(Chain(*w), drop.chain);
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->InsertionLineY(), -1);
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Selected(), dragged);
    Log runs;
    for (int c = 0; c < 2; ++c)
      for (const QString& name : drop.chain) runs.push_back(name.toStdString() + ":" + std::to_string(c));
    EXPECT_EQ(log, runs) << "every channel runs the new order";
    EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
    EXPECT_TRUE(QFile::exists(ProgramFolder() + "stcl"));
    EXPECT_TRUE(QFile::exists(ProgramFolder() + "bstcl"));
    w->Free();
  }
}

// The last-used tool sets are the program's own files in its folder, which a
// run writes without reading them: those an earlier run left there are
// replaced with no question, while one some window read only in part is kept
// and told by name.
TEST_F(View2DToolChainEdit, TheLastUsedSetsAnEarlierRunLeftAreReplacedAndOneHeldInPartIsKept) {
  const QString stcl = ProgramFolder() + "stcl";
  const QString bstcl = ProgramFolder() + "bstcl";
  const auto putEarlier = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);  // written behind this run's back, as by an earlier run
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  };
  putEarlier(stcl, "an earlier run's set");
  putEarlier(bstcl, "an earlier run's set");

  TView2DForm* w = Window(1);
  Append(*w, "A");
  Append(*w, "B");
  w->SaveToolsSTCL();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  TView2DForm* reader = Window(1);
  EXPECT_EQ(reader->OpenTools(stcl), TChainFileRead::Whole);
  EXPECT_EQ(Chain(*reader), (QStringList{"A", "B"}));
  reader->Free();
  reader = Window(1);
  EXPECT_EQ(reader->OpenToolsFrn(bstcl), TChainFileRead::Whole);
  EXPECT_EQ(Chain(*reader), (QStringList{"A", "B"}));
  reader->Free();

  putEarlier(stcl, "a set read only in part");
  NoteFileHeldInPart(stcl);
  TDialogScript::QueueAnswer(mrOk);
  w->SaveToolsSTCL();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(TDialogScript::Shown()[0].Text.contains(stcl));
  EXPECT_TRUE(TDialogScript::Shown()[0].Text.contains("this program read only a part of it"));
  QFile kept(stcl);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "a set read only in part");
  w->Free();
}

// A named pipe at a last-used set's name (nothing reads it) is no file of
// the program's own: it is neither opened nor waited on, and the saves of
// the sets say so once on the standard error, with no box at every save, as
// for a symbolic link there; the pipes stay as they are.
TEST_F(View2DToolChainEdit, TheLastUsedSetsAtANamedPipeAreToldOnceWithoutABox) {
  const QString stcl = ProgramFolder() + "stcl";
  const QString bstcl = ProgramFolder() + "bstcl";
  for (const QString& name : {stcl, bstcl}) {
    QFile::remove(name);
    ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
  }
  TView2DForm* w = Window(1);
  Append(*w, "A");
  TDialogScript::Reset();
  QStringList told;
  {
    TStderrCapture capture(ProgramFolder() + "told");
    w->SaveToolsSTCL();
    w->SaveToolsSTCL();
    for (const QString& name : {stcl, bstcl})
      told << capture.LinesWith(name + "\" is not written: that name is not a regular file");
  }
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
  for (const QString& name : {stcl, bstcl}) {
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name.toStdString();
    QFile::remove(name);
  }
  w->Free();
}

// A tool whose adding was cancelled goes by its handle, also when the request
// comes after its run, once another tool was added and is the current one; a
// request naming no tool of the list removes nothing.
TEST_F(View2DToolChainEdit, ACancelledToolGoesByItsHandleWhicheverToolIsCurrent) {
  TView2DForm* w = Window(1);
  const HWND cancelled = AllocateHWnd([](TMessage&) {});
  const HWND added = AllocateHWnd([](TMessage&) {});
  Append(*w, "Hilbert")->handle = cancelled;
  Append(*w, "Migration")->handle = added;
  TTreeNodes* items = TView2DFormProbe::ToolsTreeView(*w)->Items();
  TView2DFormProbe::ToolChain(*w).CurrentItem = items->Top(1);
  TView2DFormProbe::ToolChain(*w).TlsNeedForSave = false;

  SendMessage(w->Handle(), WM_TOOLDELETE, reinterpret_cast<WPARAM>(cancelled), 0);
  EXPECT_EQ(Chain(*w), QStringList{"Migration"});
  ASSERT_NE(TView2DFormProbe::ToolChain(*w).CurrentItem, nullptr);
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem->Text(), "Migration");
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);

  for (const HWND none : {cancelled, HWND{}}) {
    SendMessage(w->Handle(), WM_TOOLDELETE, reinterpret_cast<WPARAM>(none), 0);
    EXPECT_EQ(Chain(*w), QStringList{"Migration"});
  }
  w->Free();
  DeallocateHWnd(cancelled);
  DeallocateHWnd(added);
}

// Only a tool the user adds starts with ToolInit's values; a tool read from any
// chain file keeps its constructor's for what the file does not hold.
TEST_F(View2DToolChainEdit, OnlyTheAddCommandInitialisesTheToolItCreates) {
  TView2DForm* w = Window(2);
  library.chosen = QStringLiteral("A");
  w->AddToolsBitBtnClick(nullptr);
  ASSERT_EQ(Chain(*w), QStringList{"A1"});
  auto* added =
      dynamic_cast<RecordingTool*>(TView2DForm::ToolOfNode(TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0)));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->toolInits, 1);

  ASSERT_TRUE(w->SaveTools(env.dir.path() + "/p.tls", 0));
  ASSERT_TRUE(w->SaveToolsFRN(env.dir.path() + "/p.btls"));
  ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "setoftools"));
  WriteSet(ProgramFolder() + "setoftools/s.bstcl", {"A", "B"});
  const std::function<void(TView2DForm&)> reads[] = {
      [&](TView2DForm& r) { r.OpenTools(env.dir.path() + "/p.tls"); },
      [&](TView2DForm& r) { r.OpenToolsFrn(env.dir.path() + "/p.btls"); },
      [](TView2DForm& r) { r.SetOfToolsChange(QStringLiteral("s.bstcl"), true); },
  };
  for (const auto& read : reads) {
    TView2DForm* r = Window(2);
    read(*r);
    TTreeNodes* items = TView2DFormProbe::ToolsTreeView(*r)->Items();
    ASSERT_GT(items->TopCount(), 0);
    for (int i = 0; i < items->TopCount(); ++i) {
      auto* tool = dynamic_cast<RecordingTool*>(TView2DForm::ToolOfNode(items->Top(i)));
      ASSERT_NE(tool, nullptr);
      EXPECT_EQ(tool->toolInits, 0) << tool->GetToolName().toStdString();
    }
  }
}

TEST_F(View2DToolChainEdit, CopyToOnlineGivesTheThreeStageToolsToEveryChannelAndWritesTheSettings) {
  TView2DForm* w = Window(2);
  RecordingTool* gain = Append(*w, "TVGC");
  RecordingTool* other = Append(*w, "Abs");
  RecordingTool* background = Append(*w, "Background Remover with Window");
  RecordingTool* wavelet = Append(*w, "Wavelet Filter");
  RecordingTool* secondGain = Append(*w, "TVGC");
  TView2DFormProbe::FirstPaintAfterOpen(*w) = true;
  WriteStagesTo(*w);
  QFile::remove(ProgramFolder() + "bstt");
  TView2DFormProbe::CopytoonlineTools1(*w)->Click();
  EXPECT_FALSE(log.empty()) << "a window not painted since opening is computed first";
  ASSERT_EQ(env.shell.synchronised.size(), 1u);
  EXPECT_EQ(env.shell.synchronised[0], std::make_pair(w, true));
  const std::vector<T2Dview*> stores = Stores(*w);
  ASSERT_GE(stores.size(), 2u);
  for (const RecordingTool* tool : {gain, background, wavelet}) EXPECT_EQ(tool->paramViews, stores);
  EXPECT_TRUE(other->paramViews.empty());
  EXPECT_TRUE(secondGain->paramViews.empty()) << "the first tool of a name gives the stage its parameters";
  EXPECT_TRUE(QFile::exists(ProgramFolder() + "bstt"));
  for (int c = 0; c < 2; ++c) EXPECT_NE(WrittenBackgroundApply(c), "-") << "channel " << c << " wrote its stages";
}

TEST_F(View2DToolChainEdit, SwitchingApplyGivesTheOverlaysFreshBaseImagesInEveryChannel) {
  TView2DForm* w = Window(3);
  RecordingTool* first = Append(*w, "A");
  RecordingTool* second = Append(*w, "B");
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(1);
  TView2DFormProbe::PostProc(*w).ShowPostProc = false;
  w->ExecutingMenuClick(nullptr);
  EXPECT_FALSE(second->executing);
  ASSERT_EQ(second->baseValidDuringRuns.size(), 3u);
  for (bool valid : first->baseValidDuringRuns) EXPECT_FALSE(valid);
  for (bool valid : second->baseValidDuringRuns) EXPECT_FALSE(valid) << "also after the first channel was rebuilt";
  EXPECT_TRUE(PostProcBaseValid());
  EXPECT_TRUE(TView2DFormProbe::PostProc(*w).ShowPostProc);

  // A plain run keeps the base images until each channel is rebuilt.
  second->baseValidDuringRuns.clear();
  w->ExecuteBitBtnClick(nullptr);
  ASSERT_FALSE(second->baseValidDuringRuns.empty());
  for (bool valid : second->baseValidDuringRuns) EXPECT_TRUE(valid);

  // A failing tool ends the run; the next runs are plain again.
  second->fails = true;
  for (int c = 0; c < 3; ++c) TDialogScript::QueueAnswer(mrOk);  // each channel reports it
  w->ExecutingMenuClick(nullptr);
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_TRUE(PostProcBaseValid());
}

TEST_F(View2DToolChainEdit, BackgroundRemovalSwitchesTheFirstBackgroundToolAndEveryOnlineStage) {
  TView2DForm* w = Window(2);
  Append(*w, "TVGC");
  RecordingTool* background = Append(*w, "Background Remover with Window");
  RecordingTool* later = Append(*w, "Background Remover");
  background->executing = false;
  later->executing = false;
  TView2DFormProbe::Simple(*w).SimpleBackgroundRemoval = false;
  WriteStagesTo(*w);
  const std::vector<T2Dview*> stores = Stores(*w);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    TView2DFormProbe::ToolChain(*w).TlsNeedForSave = false;
    log.clear();
    TView2DFormProbe::SimpleBackgroundRemovalSpeedButton(*w)->Click();
    EXPECT_EQ(TView2DFormProbe::Simple(*w).SimpleBackgroundRemoval, on);
    EXPECT_EQ(env.shell.simpleBackgroundRemoval, on);
    for (T2Dview* store : stores) {
      ASSERT_NE(store->OnlineStages(), nullptr);
      EXPECT_EQ(store->OnlineStages()->WindowedBackgroundRemovalApplay(), on);
    }
    for (int c = 0; c < 2; ++c) EXPECT_EQ(WrittenBackgroundApply(c), on ? "1" : "0");
    EXPECT_EQ(background->executing, on);
    EXPECT_EQ(background->allApply.back(), on);
    EXPECT_FALSE(later->executing) << "only the first background tool";
    EXPECT_TRUE(later->allApply.empty());
    EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem, TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(1));
    EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
    EXPECT_FALSE(log.empty()) << "the chain runs again";
  }

  // After a chain is loaded the button shows the tool's Apply flag.
  background->executing = true;
  TView2DFormProbe::ToolChain(*w).CurrentItem = nullptr;
  w->SetButtonSimpleBackgroundRemoval();
  EXPECT_TRUE(TView2DFormProbe::Simple(*w).SimpleBackgroundRemoval);
  EXPECT_TRUE(TView2DFormProbe::SimpleBackgroundRemovalSpeedButton(*w)->Down());
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem, TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(1));
}

TEST_F(View2DToolChainEdit, TheBackgroundRemovalButtonFollowsEveryLoadedChain) {
  const QString folder = ProgramFolder() + "setoftools/";
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteSet(folder + "bg.bstcl", {"TVGC", "Background Remover with Window"});
  WriteSet(folder + "plain.bstcl", {"TVGC"});
  WriteSet(ProgramFolder() + "bstcl", {"Background Remover with Window", "Abs"});
  TView2DForm* w = Window(1);
  struct TLoad {
    const char* how;
    bool apply;
    std::function<void()> load;
    bool down;
  };
  const auto set = [w](const char* name) { return [w, name] { w->SetOfToolsChange(QString::fromLatin1(name), true); }; };
  const TLoad loads[] = {
      {"a set whose background tool applies", true, set("bg.bstcl"), true},
      {"the same set not applying", false, set("bg.bstcl"), false},
      {"the last-used chain, applying",
       true,
       [w] {
         // As in a new window: the chain starts empty.
         w->ClearSetOfTools();
         w->OpenToolsSTCL();
       },
       true},
      {"a set without a background tool", false, set("plain.bstcl"), true},
  };
  for (const TLoad& l : loads) {
    SCOPED_TRACE(l.how);
    library.newToolsApply = l.apply;
    l.load();
    EXPECT_EQ(TView2DFormProbe::SimpleBackgroundRemovalSpeedButton(*w)->Down(), l.down);
    EXPECT_EQ(TView2DFormProbe::Simple(*w).SimpleBackgroundRemoval, l.down);
    if (IChainTool* background = w->GetToolsForNameInTree("Background Remover with Window")) {
      EXPECT_EQ(TView2DForm::ToolOfNode(TView2DFormProbe::ToolChain(*w).CurrentItem), background)
          << "the background tool is the current one";
    }
  }
}

TEST_F(View2DToolChainEdit, ASavedSetIsListedInEveryOpenWindow) {
  TView2DForm* saving = Window(1);
  TView2DForm* other = Window(1);
  Append(*saving, "Abs");
  Append(*other, "TVGC");
  TDialogScript::QueueFiles({{}, std::vector<QString>{ProgramFolder() + "setoftools/mine.bstcl"}});
  saving->SaveSetToolsBitBtnClick(nullptr);
  EXPECT_EQ(TView2DFormProbe::StencilComboBox(*saving)->Items(), QStringList{"mine.bstcl"});
  EXPECT_EQ(TView2DFormProbe::StencilComboBox(*saving)->Text(), "mine.bstcl");
  EXPECT_EQ(TView2DFormProbe::StencilComboBox(*other)->Items(), QStringList{"mine.bstcl"})
      << "the other window lists it too";
  EXPECT_EQ(TView2DFormProbe::StencilComboBox(*other)->ItemIndex(), -1) << "without choosing it";
  EXPECT_EQ(Chain(*other), QStringList{"TVGC"}) << "and keeps its own chain";
  TDialogScript::Reset();
}

TEST_F(View2DToolChainEdit, GainStepsThroughTheSimpleSetsAndGivesEachToTheOnlineStages) {
  const QString folder = ProgramFolder() + "setoftools/";
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteSet(folder + "a.dstcl", {"TVGC"});
  WriteSet(folder + "b.dstcl", {"Wavelet Filter", "Background Remover with Window"});
  WriteSet(folder + "c.dstcl", {"Abs"});
  env.shell.listOfDSTCL = {"a.dstcl", "b.dstcl", "c.dstcl"};
  env.shell.simpleDSTCL = "gone.dstcl";  // not in the list: the last set counts as in use
  env.shell.simpleBackgroundRemoval = true;
  TView2DForm* w = Window(2);
  EXPECT_EQ(w->GetSimpleGainIndex(), 2);
  EXPECT_EQ(TView2DFormProbe::MultGainLabel(*w)->Caption(), "2") << "a new window shows the set in use";

  struct TStep {
    QString set;
    QStringList chain;
  };
  const TStep steps[] = {{"a.dstcl", {"TVGC"}},
                         {"b.dstcl", {"Wavelet Filter", "Background Remover with Window"}},
                         {"c.dstcl", {"Abs"}},
                         {"a.dstcl", {"TVGC"}}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.set.toStdString());
    env.shell.synchronised.clear();
    TView2DFormProbe::SimpleGainSpeedButton(*w)->Click();
    EXPECT_EQ(env.shell.simpleDSTCL, step.set);
    EXPECT_EQ(TView2DFormProbe::MultGainLabel(*w)->Caption(), QString::number(env.shell.listOfDSTCL.indexOf(step.set)));
    EXPECT_EQ(Chain(*w), step.chain);
    EXPECT_EQ(env.shell.synchronised, (std::vector<std::pair<TView2DForm*, bool>>{{w, false}}));
    EXPECT_TRUE(TView2DFormProbe::SimpleGainSpeedButton(*w)->Enabled());
  }
  // The set with a background tool switches it as the main window says.
  TView2DFormProbe::SimpleGainSpeedButton(*w)->Click();
  auto* background = dynamic_cast<RecordingTool*>(w->GetToolsForNameInTree("Background Remover with Window"));
  ASSERT_NE(background, nullptr);
  EXPECT_TRUE(background->executing);
  ASSERT_FALSE(background->allApply.empty());
  EXPECT_TRUE(background->allApply.back());

  // Fewer than two sets: the first is the one in use.
  env.shell.listOfDSTCL = {"c.dstcl"};
  EXPECT_EQ(w->GetSimpleGainIndex(), 0);
  TView2DFormProbe::SimpleGainSpeedButton(*w)->Click();
  EXPECT_EQ(Chain(*w), (QStringList{"Abs"}));
  env.shell.listOfDSTCL.clear();
  TView2DFormProbe::SimpleGainSpeedButton(*w)->Click();
  EXPECT_EQ(Chain(*w), (QStringList{"Abs"})) << "no set: the chain stays";
}

}  // namespace view2d_tool_chain_edit_test
