// A radargram window's tool chain with the real registry and tools: adding and
// numbering tools, the chain files it writes (headers and records checked by
// hand) and reads back, missing tools, and damaged or unwritable files.

#include "platform/ipc/held_in_part_share.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "profiledata/stream_strings.h"
#include "radar/online_stages.h"
#include "radargram/tool_messages.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/ui_test_support.h"
#include "tests/tools/tool_test_support.h"
#include "tools/abs_tool.h"
#include "tools/list_of_plugins_form.h"
#include "tools/list_of_tools.h"
#include "tools/tool_chain_file_check.h"
#include "tools/tool_chain_library.h"
#include "tools/win_subtract_trace.h"
#include "tools/window_tool_host.h"
#include "tests/radargram/view2d_form_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace window_chain_test {

class WindowChain : public ::testing::Test {
protected:
  void SetUp() override {
    ToolsLibraryStartup();
    registry.Initialise(QString(), true, 1033);
    RegisterToolChainRegistry(&registry);
  }
  void TearDown() override {
    RegisterToolChainRegistry(nullptr);
    SetToolHostResolver({});
  }

  // A window of `channels` channels of 3 traces x 4 samples.
  TView2DForm* Window(int channels) {
    TView2DForm* window = env.Create(channels);
    for (int c = 0; c < channels; ++c) {
      T2Dview& store = *window->GetView2DByIndx(c);
      store.Settings()->SetAdvanceStacking(false);
      store.Settings()->SetStacking(1);
      FillRawSums(store, 3, 4, [](int t, int s) { return t * 4 + s - 6; });
    }
    return window;
  }
  // The "List of Tools" dialog answers with the entry whose caption is `caption`.
  static void ChooseInListOfTools(const QString& caption) {
    TDialogScript::QueueModal([caption](TForm& shown) {
      auto& dialog = dynamic_cast<TListOfPluginsForm&>(shown);
      const QStringList items = dialog.PluginsListBox->Items();
      for (int i = 0; i < items.size(); ++i)
        if (items[i].section(u'=', 0, 0) == caption) dialog.PluginsListBox->SetItemIndex(i);
      dialog.PluginsListBox->Click();
      dialog.SetModalResult(mrOk);
    });
  }
  // A registry tool bound to the window, appended to its chain.
  TCommonTool* Append(TView2DForm& window, const QString& name) {
    std::array<T2Dview*, 5> views{};
    for (int c = 0; c < kChannelSlots; ++c) views[static_cast<size_t>(c)] = window.GetView2DByIndx(c);
    std::unique_ptr<TCommonTool> tool = registry.GetTool(name, views);
    TCommonTool* raw = tool.get();
    window.AppendToolNode(std::move(tool));
    return raw;
  }
  static QStringList NodeTexts(TView2DForm& window) {
    QStringList texts;
    TTreeNodes* items = TView2DFormProbe::ToolsTreeView(window)->Items();
    for (int i = 0; i < items->TopCount(); ++i) texts << items->Top(i)->Text();
    return texts;
  }
  QString Path(const QString& name) const { return env.dir.path() + u'/' + name; }
  static QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  TRadargramEnv env;
  PoolThreadsScope threads{1};
  TListOfTools registry{nullptr};
};

TEST_F(WindowChain, AddedToolsAreNumberedByHowManyOfTheirKindTheChainHolds) {
  TView2DForm* w = Window(1);
  ChooseInListOfTools(QStringLiteral("Gain"));
  w->AddToolsBitBtnClick(nullptr);
  ChooseInListOfTools(QStringLiteral("Rectifier"));
  w->AddToolsBitBtnClick(nullptr);
  ChooseInListOfTools(QStringLiteral("Gain"));
  w->AddToolsBitBtnClick(nullptr);
  EXPECT_EQ(NodeTexts(*w), (QStringList{"Gain1", "Rectifier1", "Gain2"}));
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave)
      << "the profile's chain changed, whatever the last-used sets say";
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem, TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(2));
  // The last-used sets follow each edit of a window not opened from a file.
  EXPECT_TRUE(ReadAll(ProgramFolder() + "stcl").startsWith("TLS3U"));
  EXPECT_TRUE(ReadAll(ProgramFolder() + "bstcl").startsWith("BTLS5U"));

  // Cancelling the list adds nothing.
  TDialogScript::QueueModal([](TForm& shown) { shown.SetModalResult(mrCancel); });
  w->AddToolsBitBtnClick(nullptr);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 3);
}

TEST_F(WindowChain, RemoveAndApplyActOnTheCurrentTool) {
  TView2DForm* w = Window(2);
  Append(*w, "Abs");
  auto* gain = Append(*w, "TVGC");
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(1);
  ASSERT_TRUE(gain->GetExecuting());
  w->ExecutingMenuClick(nullptr);
  EXPECT_FALSE(gain->GetExecuting());
  w->RemoveBitBtnClick(nullptr);
  EXPECT_EQ(NodeTexts(*w).size(), 1);
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurrentItem, nullptr);
  EXPECT_EQ(w->GetToolsForNameInTree("TVGC"), nullptr);
  EXPECT_NE(w->GetToolsForNameInTree("Abs"), nullptr);
  EXPECT_EQ(w->GetToolInTreeIndx("", 0), nullptr) << "an empty name matches no tool";
  EXPECT_NE(w->GetToolInTreeIndx("Ab", 0), nullptr);
}

// The side file of a container, byte by byte: a missing tool between two tools
// is not written, and every channel has its own parameters.
TEST_F(WindowChain, AContainerChainSkipsMissingToolsAndKeepsEachChannelsParameters) {
  TView2DForm* w = Window(3);
  w->GetView2DByIndx(0)->Settings()->PalName = "Grey";
  auto* first = static_cast<TAbsTool*>(Append(*w, "Abs"));
  TView2DFormProbe::ToolsTreeView(*w)->Items()->AddChildObject(nullptr, "Ghost", nullptr);
  auto* second = static_cast<TAbsTool*>(Append(*w, "Abs"));
  for (int c = 0; c < 3; ++c) {
    first->Param[static_cast<size_t>(c)].Mode = static_cast<TRectifierMode>(c);
    second->Param[static_cast<size_t>(c)].Mode = static_cast<TRectifierMode>(2 - c);
  }
  TView2DFormProbe::ToolChain(*w).TlsNeedForSave = true;
  ASSERT_TRUE(w->SaveToolsFRN(Path("p.btls")));
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);

  TMemoryStream file(ReadAll(Path("p.btls")));
  char magic[6];
  file.ReadBuffer(magic, 6);
  EXPECT_EQ(QByteArray(magic, 6), "BTLS5U");
  EXPECT_EQ(ReadShortAnsiString(file), "Grey");
  EXPECT_EQ(file.ReadValue<uint8_t>(), 1);
  EXPECT_EQ(file.ReadValue<int32_t>(), 3) << "channels";
  EXPECT_EQ(file.ReadValue<int32_t>(), 2) << "tools per channel";
  for (int record = 0; record < 6; ++record) {
    const int64_t start = file.Position();
    const int32_t end = file.ReadValue<int32_t>();
    ASSERT_GT(end, start);
    EXPECT_EQ(ReadShortAnsiString(file), "Abs");
    file.SetPosition(end);
  }
  EXPECT_EQ(file.Position(), file.Size());

  TView2DForm* again = Window(3);
  TView2DFormProbe::ToolChain(*again).TlsNeedForSave = true;
  again->OpenToolsFrn(Path("p.btls"));
  ASSERT_EQ(NodeTexts(*again).size(), 2);
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*again).TlsNeedForSave);
  EXPECT_TRUE(again->MissingTools().isEmpty());
  auto* read1 =
      dynamic_cast<TAbsTool*>(TView2DForm::ToolOfNode(TView2DFormProbe::ToolsTreeView(*again)->Items()->Top(0)));
  auto* read2 =
      dynamic_cast<TAbsTool*>(TView2DForm::ToolOfNode(TView2DFormProbe::ToolsTreeView(*again)->Items()->Top(1)));
  ASSERT_TRUE(read1 && read2);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(read1->Param[static_cast<size_t>(c)].Mode, static_cast<TRectifierMode>(c)) << c;
    EXPECT_EQ(read2->Param[static_cast<size_t>(c)].Mode, static_cast<TRectifierMode>(2 - c)) << c;
  }
}

TEST_F(WindowChain, AMissingToolIsShownNamedAndNeverWrittenBack) {
  TView2DForm* w = Window(1);
  TMemoryStream file;
  registry.SaveTools(file, nullptr);
  for (const char* name : {"Abs", "NoSuchTool"}) {
    const int64_t start = file.Position();
    file.WriteValue<int32_t>(0);
    WriteShortAnsiString(file, name);
    // Format 16: a record of nothing but its format byte.
    file.WriteValue<uint8_t>(16);
    const int64_t end = file.Position();
    file.SetPosition(start);
    file.WriteValue<int32_t>(static_cast<int32_t>(end));
    file.SetPosition(end);
  }
  WriteAll(Path("a.tls"), file.Bytes());
  // A chain beside a read-only profile is read all the same.
  QFile::setPermissions(Path("a.tls"), QFileDevice::ReadOwner);
  // Told as a file read in part: its record of that tool is not read.
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_EQ(w->OpenTools(Path("a.tls")), TChainFileRead::Damaged);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, "The set of tools " + Path("a.tls") +
                                                " holds tools that this version does not know: \"NoSuchTool\". They "
                                                "are not read.");
  TDialogScript::Reset();
  EXPECT_EQ(NodeTexts(*w), (QStringList{"Rectifier", "NoSuchTool"}));
  EXPECT_EQ(w->MissingTools(), "NoSuchTool\r\n");

  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(1);
  TDialogScript::QueueAnswer(mrYes);
  w->EditCurrentTool();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, "Tool NoSuchTool is not available");
  EXPECT_EQ(TDialogScript::Shown()[0].Buttons, TMsgDlgButtons{mbYes});

  ASSERT_TRUE(w->SaveTools(Path("b.tls"), 0));
  TView2DForm* again = Window(1);
  again->OpenTools(Path("b.tls"));
  EXPECT_EQ(NodeTexts(*again), QStringList{"Rectifier"});
}

// A chain file's records, each its body after the tool's name, behind head;
// the end offsets are the file's.
QByteArray ChainFile(const QByteArray& head, const std::vector<std::pair<QByteArray, QByteArray>>& records) {
  TMemoryStream file;
  file.WriteBuffer(head.constData(), head.size());
  for (const auto& [name, body] : records) {
    const int64_t start = file.Position();
    file.WriteValue<int32_t>(0);
    WriteShortAnsiString(file, name);
    file.WriteBuffer(body.constData(), body.size());
    const int64_t end = file.Position();
    file.SetPosition(start);
    file.WriteValue<int32_t>(static_cast<int32_t>(end));
    file.SetPosition(end);
  }
  return file.Bytes();
}

// A caption as a record holds it: its length in units, then UTF-16.
QByteArray ShortWide(const QString& text) {
  return QByteArray(1, static_cast<char>(text.size())) +
         QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A rectifier's record body: format 33, caption, Apply on, the mode.
QByteArray AbsBody(const QString& caption, uint8_t mode) {
  return QByteArray(1, '\x21') + ShortWide(caption) + QByteArray(1, '\x01') + QByteArray(1, static_cast<char>(mode));
}

// A record a tool takes only in part (bytes behind its last field, a value it
// leaves out, another caption for the same tool in a later channel) would not
// be written back whole: the file is told, read with the rest, and reads as a
// file read in part.
TEST_F(WindowChain, RecordsATakesOnlyInPartAreToldAndTheRestIsRead) {
  const QByteArray single("TLS3U\x00\x10", 7);
  // Two channels of one tool.
  const QByteArray multi = QByteArray("BTLS5U\x00\x01", 8) + QByteArray("\x02\x00\x00\x00\x01\x00\x00\x00", 8);
  // A low-pass filter of format 32 whose omega is no number (a quiet NaN).
  const QByteArray nan("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x7F", 10);
  const QByteArray filterNan = QByteArray(1, '\x20') + ShortWide("LPF/HPF") + QByteArray(1, '\x01') + nan +
                               QByteArray(10, '\0') + QByteArray("\x01\x01", 2);
  struct Case {
    const char* what;
    QByteArray file;
    bool multi;
    QString told;  // the tools named; empty: read whole, nothing told
    QString caption;
  };
  const Case cases[] = {
      {"a whole record", ChainFile(single, {{"Abs", AbsBody("Rectifier", 2)}}), false, "", "Rectifier"},
      {"a byte behind the mode", ChainFile(single, {{"Abs", AbsBody("Rectifier", 2) + "\x7F"}}), false, "Abs",
       "Rectifier"},
      {"an omega that is no number", ChainFile(single, {{"Filter", filterNan}}), false, "Filter", "LPF/HPF"},
      {"the same caption in both channels",
       ChainFile(multi, {{"Abs", AbsBody("Mine", 2)}, {"Abs", AbsBody("Mine", 1)}}), true, "", "Mine"},
      {"another caption in the second channel",
       ChainFile(multi, {{"Abs", AbsBody("Mine", 2)}, {"Abs", AbsBody("Other", 1)}}), true, "Abs", "Mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    const QString path = Path(c.multi ? "read.btls" : "read.tls");
    WriteAll(path, c.file);
    TView2DForm* w = Window(2);
    if (!c.told.isEmpty()) TDialogScript::QueueAnswer(mrOk);
    const TChainFileRead read = c.multi ? w->OpenToolsFrn(path) : w->OpenTools(path);
    EXPECT_EQ(read, c.told.isEmpty() ? TChainFileRead::Whole : TChainFileRead::Damaged);
    if (c.told.isEmpty()) {
      EXPECT_TRUE(TDialogScript::Shown().empty());
    } else {
      ASSERT_EQ(TDialogScript::Shown().size(), 1u);
      EXPECT_EQ(TDialogScript::Shown()[0].Text, "The set of tools " + path + " holds values of the tools " + c.told +
                                                    " that this version does not read; the tools are read without "
                                                    "them.");
    }
    // The tool is read with what it took, under the caption shown.
    ASSERT_EQ(NodeTexts(*w), QStringList{c.caption});
    const IChainTool* tool = TView2DForm::ToolOfNode(TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetCaption(), c.caption);
    if (c.multi) {
      const auto* abs = dynamic_cast<const TAbsTool*>(tool);
      ASSERT_NE(abs, nullptr);
      EXPECT_EQ(abs->Param[0].Mode, static_cast<TRectifierMode>(2));
      EXPECT_EQ(abs->Param[1].Mode, static_cast<TRectifierMode>(1));
    }
    TDialogScript::Reset();
    w->Free();
  }
}

// A container whose side chain holds a record its tool takes only in part:
// told when the container opens, and a save of the window's chain writes over
// the file only when the user agrees. Meanwhile every program of the user
// sees the file held in part by the window, until the window replaced it or
// closed.
TEST_F(WindowChain, ASideChainReadInPartIsReplacedOnlyWhenTheUserAgrees) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  SetIpcRuntimeFolder(runtime.path());
  struct TRestore {
    ~TRestore() { SetIpcRuntimeFolder({}); }
  } restore;
  const auto records = [&runtime] {
    return QDir(runtime.path()).entryList({QStringLiteral("held-in-part.*")}, QDir::Files | QDir::System);
  };
  TView2DForm* writer = Window(2);
  Append(*writer, "Abs");
  ASSERT_TRUE(writer->WriteToFileToFRNChannals(Path("two.frn")));
  writer->Free();
  const QByteArray chain =
      ChainFile(QByteArray("BTLS5U\x00\x01", 8) + QByteArray("\x01\x00\x00\x00\x01\x00\x00\x00", 8),
                {{"Abs", AbsBody("Rectifier", 2) + "\x7F\x7F"}});
  for (int answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer);
    WriteAll(Path("two.btls"), chain);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    env.shell.newCreate = false;
    TView2DForm* w = env.Create(5);
    w->ReadFromFile(Path("two.frn"));
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown()[0].Text, "The set of tools " + Path("two.btls") +
                                                  " holds values of the tools Abs that this version does not read; "
                                                  "the tools are read without them.");
    EXPECT_EQ(NodeTexts(*w), QStringList{"Rectifier"});
    EXPECT_TRUE(HeldInPartByARunningProgram(Path("two.btls")));
    // Closing after an edit, Yes to saving the chain: the question about the file comes next.
    TDialogScript::Reset();
    TView2DFormProbe::ToolChain(*w).TlsNeedForSave = true;
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueAnswer(answer);
    const bool closes = w->CheckForTlsSave();
    ASSERT_EQ(TDialogScript::Shown().size(), 2u);
    EXPECT_EQ(TDialogScript::Shown()[1].Text, "The set of tools " + Path("two.btls") +
                                                  " could not be read when the profile was opened.\r\n"
                                                  "Do you want to replace it with the tools of this window?");
    // A chain not written keeps the window open.
    EXPECT_EQ(closes, answer == mrYes);
    if (answer == mrNo) {
      EXPECT_EQ(ReadAll(Path("two.btls")), chain);
      EXPECT_TRUE(HeldInPartByARunningProgram(Path("two.btls")));
    } else {
      EXPECT_NE(ReadAll(Path("two.btls")), chain);
      EXPECT_EQ(records(), QStringList()) << "the window holds nothing in part";
    }
    TDialogScript::Reset();
    w->Free();
    EXPECT_FALSE(HeldInPartByARunningProgram(Path("two.btls")));
    EXPECT_EQ(records(), QStringList());
  }
}

// Where the runtime folder is refused (a folder of mode 0755, or none), a
// window's hold of a chain read in part cannot be told to the other program:
// the first window that holds one says so once for the run, naming why; the
// next says nothing more. The window itself still refuses to write over it.
TEST_F(WindowChain, AHoldTheOtherProgramCannotSeeIsToldOnce) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const QString open = base.filePath(QStringLiteral("open")), missing = base.filePath(QStringLiteral("missing"));
  ASSERT_TRUE(QDir().mkdir(open));
  ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther));
  struct TRestore {
    ~TRestore() {
      SetIpcRuntimeFolder({});
      ForgetUnsharedHoldsNews();
    }
  } restore;
  TView2DForm* writer = Window(2);
  Append(*writer, "Abs");
  ASSERT_TRUE(writer->WriteToFileToFRNChannals(Path("two.frn")));
  writer->Free();
  const QByteArray chain =
      ChainFile(QByteArray("BTLS5U\x00\x01", 8) + QByteArray("\x01\x00\x00\x00\x01\x00\x00\x00", 8),
                {{"Abs", AbsBody("Rectifier", 2) + "\x7F\x7F"}});
  WriteAll(Path("two.btls"), chain);
  const QString notRead = "The set of tools " + Path("two.btls") +
                          " holds values of the tools Abs that this version does not read; the tools are read without them.";
  for (const QString& folder : {open, missing}) {
    SCOPED_TRACE(folder.toStdString());
    ForgetUnsharedHoldsNews();
    SetIpcRuntimeFolder(folder);
    const QString why = folder == open ? QStringLiteral("The folder %1 for program links is not a private folder of this user").arg(folder)
                                       : QStringLiteral("The folder %1 for program links does not exist").arg(folder);
    for (int window = 0; window < 2; ++window) {
      SCOPED_TRACE(window);
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrOk);
      if (window == 0) TDialogScript::QueueAnswer(mrOk);
      env.shell.newCreate = false;
      TView2DForm* w = env.Create(5);
      w->ReadFromFile(Path("two.frn"));
      QStringList shown;
      for (const TShownDialog& d : TDialogScript::Shown()) shown << d.Text;
      QStringList expected{notRead};
      if (window == 0)
        expected << "Files a window holds only in part cannot be shared with the other program (" + why +
                        "): a file may be held in part by a window the other program cannot see, so batch processing "
                        "replaces no tool chain that is there.";
      EXPECT_EQ(shown, expected);
      EXPECT_TRUE(HeldInPartByARunningProgram(Path("two.btls"))) << "it may be held: nothing says otherwise";
      TDialogScript::Reset();
      w->Free();
    }
  }
  EXPECT_EQ(ReadAll(Path("two.btls")), chain);
}

TEST_F(WindowChain, AnOlderChainWithAnotherFormatByteAddsNothing) {
  TView2DForm* w = Window(1);
  QByteArray bytes("TLS_3\x04Grey\x0F", 11);
  bytes += QByteArray("\x1A\x00\x00\x00\x03" "Abs", 8) + QByteArray(10, '\0');
  WriteAll(Path("old.tls"), bytes);
  TView2DFormProbe::ToolChain(*w).TlsNeedForSave = true;
  w->OpenTools(Path("old.tls"));
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 0);
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
  EXPECT_EQ(w->GetView2DByIndx(0)->Settings()->PalName, "Grey");
  w->OpenTools(Path("absent.tls"));
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "a missing chain file is no error";
}

// Damaged chains keep the tools read before the damage and say so.
TEST_F(WindowChain, DamagedCountsAndOffsetsStopReadingWithAWarning) {
  TView2DForm* w = Window(2);
  Append(*w, "Abs");
  Append(*w, "TVGC");
  ASSERT_TRUE(w->SaveToolsFRN(Path("good.btls")));
  const QByteArray good = ReadAll(Path("good.btls"));
  // The magic, the palette name and the format byte.
  const int head = 6 + 1 + static_cast<uint8_t>(good[6]) + 1;
  struct Case {
    const char* what;
    QByteArray bytes;
    int nodes;
    bool warned;
  };
  auto patched = [&](int at, int32_t value) {
    QByteArray b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  const Case cases[] = {
      {"cut inside the second record", good.left(good.size() - 3), 2, true},
      {"a record ending before it starts", patched(head + 8, head + 8), 0, true},
      {"a record ending past the file", patched(head + 8, 1 << 30), 0, true},
      {"a thousand channels (five at most are read)", patched(head, 1000), 2, true},
      // Channel 1's records are read as further tools of channel 0, then the file ends.
      {"a tools count the file cannot hold", patched(head + 4, 0x7FFFFFFF), 4, true},
      // No channel is read: the records behind the header are told.
      {"a negative channel count", patched(head, -4), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    WriteAll(Path("bad.btls"), c.bytes);
    if (c.warned) TDialogScript::QueueAnswer(mrOk);
    TView2DForm* again = Window(2);
    again->OpenToolsFrn(Path("bad.btls"));
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*again)->Items()->TopCount(), c.nodes);
    EXPECT_EQ(!TDialogScript::Shown().empty(), c.warned);
    TDialogScript::Reset();
  }
}

// A chain file read without a window reads whole exactly when every byte of
// it is a record a tool of this version takes whole, under the header of the
// layout asked for, as a window reads it: the window finds it whole, with no
// tool missing (a record of a tool this version does not have is shown by its
// name and dropped by a save).
TEST_F(WindowChain, AChainFileReadsWholeWithoutAWindowOnlyWhenAWindowTakesAllOfIt) {
  const QByteArray single("TLS3U\x04Grey\x10", 11);
  const auto multi = [](int32_t channels, int32_t tools, uint8_t version = 1) {
    QByteArray head = QByteArray("BTLS5U\x04Grey", 11) + QByteArray(1, static_cast<char>(version));
    head.append(reinterpret_cast<const char*>(&channels), 4).append(reinterpret_cast<const char*>(&tools), 4);
    return head;
  };
  const QByteArray nan("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x7F", 10);
  const QByteArray filterNan = QByteArray(1, '\x20') + ShortWide("LPF/HPF") + QByteArray(1, '\x01') + nan +
                               QByteArray(10, '\0') + QByteArray("\x01\x01", 2);
  const QByteArray wholeAbs = ChainFile(single, {{"Abs", AbsBody("Rectifier", 2)}});
  QByteArray behind = ChainFile(multi(1, 1), {{"Abs", AbsBody("Mine", 2)}});
  behind += "\x01\x02";
  struct Case {
    const char* what;
    QByteArray bytes;
    bool multi;
    bool whole;
  };
  const Case cases[] = {
      {"a whole record", wholeAbs, false, true},
      {"the header alone", single, false, true},
      {"an older chain's header alone", QByteArray("TLS_3\x00\x10", 7), false, true},
      {"cut inside its record", wholeAbs.left(wholeAbs.size() - 1), false, false},
      {"cut inside its header", single.left(8), false, false},
      {"a byte behind the mode", ChainFile(single, {{"Abs", AbsBody("Rectifier", 2) + "\x7F"}}), false, false},
      {"an omega that is no number", ChainFile(single, {{"Filter", filterNan}}), false, false},
      {"a tool this version does not have", ChainFile(single, {{"NoSuchTool", AbsBody("Mine", 2)}}), false, false},
      {"another format byte", QByteArray("TLS3U\x00\x0F", 7), false, false},
      {"a container's chain", ChainFile(multi(1, 1), {{"Abs", AbsBody("Mine", 2)}}), false, false},
      {"a note", QByteArray("the user's notes"), false, false},
      {"an empty file", QByteArray(), false, false},
      {"two channels of one tool",
       ChainFile(multi(2, 1), {{"Abs", AbsBody("Mine", 2)}, {"Abs", AbsBody("Mine", 1)}}), true, true},
      {"no tool", multi(1, 0), true, true},
      {"another caption in the second channel",
       ChainFile(multi(2, 1), {{"Abs", AbsBody("Mine", 2)}, {"Abs", AbsBody("Other", 1)}}), true, false},
      {"another tool in the second channel",
       ChainFile(multi(2, 1), {{"Abs", AbsBody("Mine", 2)}, {"Filter", filterNan}}), true, false},
      {"six channels of one tool",
       ChainFile(multi(6, 1), std::vector<std::pair<QByteArray, QByteArray>>(6, {"Abs", AbsBody("Mine", 2)})), true,
       false},
      {"six channels of no tool", multi(6, 0), true, true},
      {"bytes behind the last record", behind, true, false},
      {"a later version", multi(1, 0, 2), true, false},
      {"a profile's chain", wholeAbs, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Path(c.multi ? "check.btls" : "check.tls");
    WriteAll(path, c.bytes);
    EXPECT_EQ(ToolChainFileReadsWhole(path, c.multi), c.whole);
    // What a window makes of it.
    TDialogScript::Reset();
    // Its warnings, if any, each answered.
    for (int i = 0; i < 3; ++i) TDialogScript::QueueAnswer(mrOk);
    TView2DForm* w = Window(2);
    const TChainFileRead read = c.multi ? w->OpenToolsFrn(path) : w->OpenTools(path);
    EXPECT_EQ(read == TChainFileRead::Whole && TView2DFormProbe::ToolChain(*w).MissingTools.isEmpty(), c.whole);
    w->Free();
    TDialogScript::Reset();
  }
  EXPECT_FALSE(ToolChainFileReadsWhole(Path("absent.tls"), false));
}

TEST_F(WindowChain, AFailedWriteIsReportedAndTheChainStaysUnsaved) {
  TView2DForm* w = Window(1);
  Append(*w, "Abs");
  TView2DFormProbe::ToolChain(*w).TlsNeedForSave = true;
  // A folder where the chain should go: the file beside it cannot replace it.
  ASSERT_TRUE(QDir(env.dir.path()).mkdir("kept.tls"));
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(w->SaveTools(Path("kept.tls"), 0));
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  // The reason as the system words it.
  const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            "The set of tools could not be written to " + Path("kept.tls") + ".\r\n" + reason(EISDIR));
  EXPECT_TRUE(QFileInfo(Path("kept.tls")).isDir());
  // A folder that does not exist.
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(w->SaveToolsFRN(Path("none/kept.btls")));
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Text, "The set of tools could not be written to " + Path("none/kept.btls") +
                                                ".\r\n" + reason(ENOENT));
}

// Insert, F1 and Delete reach the focused tool tree before the main window's
// short cuts, and act on the Tools page.
TEST_F(WindowChain, TheTreeTakesItsKeysBeforeMenuShortCuts) {
  TView2DForm* w = Window(1);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*w));
  auto press = [w](WORD key) { EXPECT_TRUE(SendKeyBeforeShortCuts(*TView2DFormProbe::ToolsTreeView(*w), key)) << key; };
  ChooseInListOfTools(QStringLiteral("Rectifier"));
  press(VK_INSERT);
  ASSERT_EQ(NodeTexts(*w), QStringList{"Rectifier1"});
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0);
  press(VK_DELETE);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 0);

  // On another page the keys leave the chain alone.
  Append(*w, "Abs");
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::PalTabSheet(*w));
  press(VK_DELETE);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 1);
}

// A container opens with its side chain and each channel's parameters; closing
// with a changed chain writes it beside the file, and a failed write keeps the
// window open.
TEST_F(WindowChain, AContainerOpensWithItsSideChainAndClosingWritesIt) {
  TView2DForm* writer = Window(3);
  auto* abs = static_cast<TAbsTool*>(Append(*writer, "Abs"));
  for (int c = 0; c < 3; ++c) abs->Param[static_cast<size_t>(c)].Mode = static_cast<TRectifierMode>(c);
  ASSERT_TRUE(writer->WriteToFileToFRNChannals(Path("three.frn")));
  ASSERT_TRUE(writer->SaveToolsFRN(Path("three.btls")));
  ASSERT_TRUE(writer->WriteToFileToFRNChannals(Path("bare.frn")));
  writer->Free();

  env.shell.newCreate = false;
  TView2DForm* w = env.Create(5);
  w->ReadFromFile(Path("three.frn"));
  ASSERT_EQ(NodeTexts(*w), QStringList{"Rectifier"});
  auto* read = dynamic_cast<TAbsTool*>(TView2DForm::ToolOfNode(TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0)));
  ASSERT_NE(read, nullptr);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(read->Param[static_cast<size_t>(c)].Mode, static_cast<TRectifierMode>(c)) << c;
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);

  // Closing after an edit: Yes writes the chain beside the container.
  read->Param[1].Mode = TRectifierMode::FullWave;
  TView2DFormProbe::ToolChain(*w).TlsNeedForSave = true;
  QFile::remove(Path("three.btls"));
  TDialogScript::QueueAnswer(mrYes);
  EXPECT_TRUE(w->CheckForTlsSave());
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
  TView2DForm* again = env.Create(5);
  again->OpenToolsFrn(Path("three.btls"));
  auto* reread =
      dynamic_cast<TAbsTool*>(TView2DForm::ToolOfNode(TView2DFormProbe::ToolsTreeView(*again)->Items()->Top(0)));
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->Param[1].Mode, TRectifierMode::FullWave);

  // The chain cannot be written: the window stays open with the chain unsaved.
  QFile::remove(Path("three.btls"));
  ASSERT_TRUE(QDir(env.dir.path()).mkdir("three.btls"));
  TView2DFormProbe::ToolChain(*w).TlsNeedForSave = true;
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(w->CheckForTlsSave());
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);

  // Without a side chain the chain stays empty.
  TView2DForm* bare = env.Create(5);
  bare->ReadFromFile(Path("bare.frn"));
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*bare)->Items()->TopCount(), 0);
}

// A shown tool dialog locks the chain and the main window's recording and radar
// actions; hiding it unlocks them and writes the last-used sets. The Tools
// page's keys and the tools' menu are locked as its buttons are.
TEST_F(WindowChain, AShownDialogLocksTheChainUntilItIsHidden) {
  TView2DForm* w = Window(1);
  auto* abs = Append(*w, "Abs");
  w->Perform(WM_TOOLFORMSHOWN, 0, 0);
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).VisibleToolWnd);
  for (TWinControl* c :
       std::initializer_list<TWinControl*>{TView2DFormProbe::ToolsTreeView(*w), TView2DFormProbe::AddToolsBitBtn(*w),
                                           TView2DFormProbe::RemoveBitBtn(*w), TView2DFormProbe::PropertyBitBtn(*w),
                                           TView2DFormProbe::ExecuteBitBtn(*w), TView2DFormProbe::StencilComboBox(*w)})
    EXPECT_FALSE(c->Enabled()) << c->Name().toStdString();
  EXPECT_FALSE(TView2DFormProbe::RemoveMenu(*w)->Enabled());
  EXPECT_FALSE(env.shell.toolDialogActionsEnabled);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*w));
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0);
  // Insert would ask for a tool (an unexpected dialog fails the test), F1 open
  // the current one's dialog, Delete take it out.
  for (WORD key : {VK_INSERT, VK_F1, VK_DELETE}) {
    WORD pressed = key;
    w->FormKeyDown(w, pressed, {});
  }
  EXPECT_EQ(NodeTexts(*w), QStringList{abs->GetCaption()});
  EXPECT_EQ(abs->Form(), nullptr);
  ASSERT_FALSE(QFile::exists(ProgramFolder() + "bstcl"));

  w->Perform(WM_TOOLFORMHIDDEN, 0, 0);
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*w).VisibleToolWnd);
  EXPECT_TRUE(TView2DFormProbe::ToolsTreeView(*w)->Enabled());
  EXPECT_TRUE(TView2DFormProbe::AddToolsBitBtn(*w)->Enabled());
  EXPECT_TRUE(env.shell.toolDialogActionsEnabled);
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
  EXPECT_TRUE(QFile::exists(ProgramFolder() + "bstcl"));
}

TEST_F(WindowChain, CopyingPropertiesGivesTheActiveChannelsSetToEveryChannel) {
  TView2DForm* w = Window(3);
  auto* abs = static_cast<TAbsTool*>(Append(*w, "Abs"));
  for (int c = 0; c < 5; ++c) abs->Param[static_cast<size_t>(c)].Mode = static_cast<TRectifierMode>(c % 3);
  TView2DFormProbe::ToolsTreeView(*w)->Items()->AddChildObject(nullptr, "Ghost", nullptr);
  TView2DFormProbe::NumActiveView(*w) = 2;
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0);
  w->CopyCurrentToolToAll();
  for (int c = 0; c < 5; ++c) EXPECT_EQ(abs->Param[static_cast<size_t>(c)].Mode, TRectifierMode::Negative) << c;
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);

  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(1);
  TDialogScript::QueueAnswer(mrYes);
  w->CopyCurrentToolToAll();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, "Tool Ghost is not available");
}

// A node shows its tool's first icon while the tool applies, the second while it
// does not; the pop-up's Apply shows the same.
TEST_F(WindowChain, TheNodeIconFollowsApply) {
  TView2DForm* w = Window(1);
  Append(*w, "Abs");
  TTreeNode* node = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0);
  TView2DFormProbe::ToolChain(*w).CurrentItem = node;
  const int applied = node->ImageIndex();
  EXPECT_GE(applied, 0);
  TView2DFormProbe::PopupMenu1(*w)->OnPopup(TView2DFormProbe::PopupMenu1(*w));
  EXPECT_TRUE(TView2DFormProbe::ExecutingMenu(*w)->Checked());
  w->ExecutingMenuClick(nullptr);
  EXPECT_NE(node->ImageIndex(), applied);
  EXPECT_GE(node->ImageIndex(), 0);
  TView2DFormProbe::PopupMenu1(*w)->OnPopup(TView2DFormProbe::PopupMenu1(*w));
  EXPECT_FALSE(TView2DFormProbe::ExecutingMenu(*w)->Checked());
  w->ExecutingMenuClick(nullptr);
  EXPECT_EQ(node->ImageIndex(), applied);
}

// An old single-channel set is converted once, beside the window's own chain,
// which stays as it was; choosing a set replaces the chain, Clear Set empties it.
TEST_F(WindowChain, OldSetsAreConvertedWithoutTouchingTheWindowsChain) {
  TView2DForm* source = Window(1);
  Append(*source, "Abs");
  Append(*source, "TVGC");
  ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "setoftools"));
  ASSERT_TRUE(source->SaveTools(ProgramFolder() + "setoftools/old.stcl", 0));

  TView2DForm* w = Window(1);
  Append(*w, "Median");
  w->FillSetOfToolsList();
  EXPECT_EQ(NodeTexts(*w), QStringList{"Median filter"}) << "the user's chain is kept";
  EXPECT_TRUE(QFile::exists(ProgramFolder() + "setoftools/old.back_stcl"));
  EXPECT_FALSE(QFile::exists(ProgramFolder() + "setoftools/old.stcl"));
  EXPECT_TRUE(ReadAll(ProgramFolder() + "setoftools/old.bstcl").startsWith("BTLS5U"));
  EXPECT_EQ(TView2DFormProbe::StencilComboBox(*w)->Items(), QStringList{"old.bstcl"});

  TView2DFormProbe::StencilComboBox(*w)->SetItemIndex(0);
  w->StencilComboBoxChange(nullptr);
  EXPECT_EQ(NodeTexts(*w), (QStringList{"Rectifier", "Gain"}));
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*w).TlsNeedForSave);
  w->FreeToolSetBitBtnClick(nullptr);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 0);
  EXPECT_EQ(TView2DFormProbe::StencilComboBox(*w)->ItemIndex(), -1);
}

// Converting an old set never costs a file: a set of the new form under its
// name is someone's and stays, the converted set going beside it; where the
// converted set cannot be written, the old one stays under its own name (and
// is listed for conversion again), with the failure told.
TEST_F(WindowChain, ConvertingAnOldSetKeepsASetOfItsNameAndTheOldSetWhenItFails) {
  TView2DForm* source = Window(1);
  // Made before the old set is there: a new window lists (and converts) the sets.
  TView2DForm* w = Window(1);
  Append(*source, "Abs");
  const QString folder = ProgramFolder() + "setoftools/";
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(source->SaveTools(folder + "old.stcl", 0));
  const QByteArray old = ReadAll(folder + "old.stcl");
  const QByteArray someones("a set of the new form that someone saved");
  {
    QFile file(folder + "old.bstcl");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(someones), someones.size());
  }

  // The converted set cannot be written: every write past 16 bytes fails.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  {
    const TFileSizeLimit full(16);
    w->FillSetOfToolsList();
  }
  EXPECT_EQ(TDialogScript::Pending(), 0);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(TDialogScript::Shown()[0].Text.startsWith("The set of tools could not be written to " + folder +
                                                        "old_2.bstcl"))
      << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(ReadAll(folder + "old.stcl"), old);
  EXPECT_EQ(ReadAll(folder + "old.bstcl"), someones);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"old.bstcl", "old.stcl"}));

  TDialogScript::Reset();
  w->FillSetOfToolsList();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(ReadAll(folder + "old.bstcl"), someones);
  EXPECT_EQ(ReadAll(folder + "old.back_stcl"), old);
  EXPECT_TRUE(ReadAll(folder + "old_2.bstcl").startsWith("BTLS5U"));
  EXPECT_EQ(TView2DFormProbe::StencilComboBox(*w)->Items(), (QStringList{"old.bstcl", "old_2.bstcl"}));
}

TEST_F(WindowChain, SaveSetWritesAFiveChannelSetAndListsIt) {
  TView2DForm* w = Window(2);
  Append(*w, "Abs");
  TDialogScript::QueueFiles({{}, std::vector<QString>{ProgramFolder() + "setoftools/mine.bstcl"}});
  w->SaveSetToolsBitBtnClick(nullptr);
  const QByteArray bytes = ReadAll(ProgramFolder() + "setoftools/mine.bstcl");
  ASSERT_TRUE(bytes.startsWith("BTLS5U"));
  int32_t channels = 0;
  std::memcpy(&channels, bytes.constData() + 6 + 1 + static_cast<uint8_t>(bytes[6]) + 1, 4);
  EXPECT_EQ(channels, 5);
  EXPECT_EQ(TView2DFormProbe::StencilComboBox(*w)->Text(), "mine.bstcl");
  ASSERT_FALSE(TDialogScript::Shown().empty());
  EXPECT_EQ(TDialogScript::Shown().back().Title, "Save Set of Tools");
}

// The real background remover hands each channel's own width and its Apply
// flag to that channel's online stage, by copy and by the simple page's button.
TEST_F(WindowChain, TheBackgroundRemoverGivesEachChannelsStageItsOwnWidth) {
  struct Stages {
    Stages() { RegisterOnlineStages(); }
    ~Stages() { UnregisterOnlineStages(); }
  } stagesScope;
  TView2DForm* w = Window(2);
  Append(*w, "Abs");
  auto* remover = dynamic_cast<TWinSubtractTrace*>(Append(*w, "Background Remover with Window"));
  ASSERT_NE(remover, nullptr);
  for (int c = 0; c < 2; ++c) {
    remover->GetParam(c);
    remover->SetWidthWindow(7 + 2 * c);
    remover->SaveParamPlugin(c);
  }
  remover->SetAllApply(false);
  TView2DFormProbe::FirstPaintAfterOpen(*w) = false;
  TView2DFormProbe::CopytoonlineTools1(*w)->Click();
  for (int c = 0; c < 2; ++c) {
    IOnlineStages* stages = w->GetView2DByIndx(c)->OnlineStages();
    ASSERT_NE(stages, nullptr);
    EXPECT_EQ(stages->WidthWindow(), 7 + 2 * c) << "channel " << c;
    EXPECT_FALSE(stages->WindowedBackgroundRemovalApplay()) << "channel " << c;
  }

  TView2DFormProbe::Simple(*w).SimpleBackgroundRemoval = false;
  TView2DFormProbe::SimpleBackgroundRemovalSpeedButton(*w)->Click();
  EXPECT_TRUE(remover->GetExecuting());
  for (int c = 0; c < 2; ++c)
    EXPECT_TRUE(w->GetView2DByIndx(c)->OnlineStages()->WindowedBackgroundRemovalApplay()) << "channel " << c;
}

}  // namespace window_chain_test
