// Chain files of every registered tool written by older versions, read by a
// radargram window with the real registry: what a file does not hold keeps the
// values of the tool's constructor (the add command's ToolInit is not run), and
// adding a tool from the List of Tools still initialises it.

#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/list_box.h"
#include "platform/ui/page_control.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "profiledata/stream_strings.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/tools/tool_test_support.h"
#include "tools/common_tool.h"
#include "tools/imaging/imaging_library.h"
#include "tools/list_of_plugins_form.h"
#include "tools/list_of_tools.h"
#include "tools/tool_chain_library.h"
#include "tools/window_tool_host.h"
#include "tests/radargram/view2d_form_probe.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace older_chain_files_test {

// A record's own fields after its end offset and name.
using TRecordTail = std::function<void(TStream&, const TCommonTool&)>;

class OlderChainFiles : public ::testing::Test {
protected:
  void SetUp() override {
    ToolsLibraryStartup();
    ImagingLibraryStartup();
    registry.Initialise(QString(), true, 1033);
    RegisterToolChainRegistry(&registry);
  }
  void TearDown() override {
    RegisterToolChainRegistry(nullptr);
    SetToolHostResolver({});
  }

  // Five channels of 3 traces x 8 samples, recorded by wheel.
  TView2DForm* Window() {
    TView2DForm* window = env.Create(kChannelSlots);
    for (int c = 0; c < kChannelSlots; ++c) {
      T2Dview& store = *window->GetView2DByIndx(c);
      store.Settings()->SetAdvanceStacking(false);
      store.Settings()->SetStacking(1);
      store.Settings()->SetRunMode(rmWheel);
      FillRawSums(store, 3, 8, [c](int t, int s) { return (t * 8 + s - 12) * (c + 1); });
    }
    TView2DFormProbe::FirstPaintAfterOpen(*window) = false;
    return window;
  }
  static std::array<T2Dview*, 5> Views(TView2DForm& window) {
    std::array<T2Dview*, 5> views{};
    for (int c = 0; c < kChannelSlots; ++c) views[static_cast<size_t>(c)] = window.GetView2DByIndx(c);
    return views;
  }
  // What a tool would write of its working parameters; of channel c's set when
  // c >= 0 (the working parameters become that set).
  static QByteArray Written(TCommonTool& tool, int c) {
    if (c >= 0) tool.GetParam(c);
    TMemoryStream stream;
    tool.SaveToStream(stream);
    return stream.Bytes();
  }
  // One record per registered tool, each under its tool name, as the tools write them.
  QByteArray Records(TView2DForm& window, int groups, const TRecordTail& tail) const {
    TMemoryStream file;
    for (int g = 0; g < groups; ++g) {
      for (int i = 0; i < registry.Count(); ++i) {
        const std::unique_ptr<TCommonTool> tool = registry.GetTool(registry.Descriptor(i).Name, Views(window));
        const int64_t start = file.Position();
        file.WriteValue<int32_t>(0);
        WriteShortAnsiString(file, tool->GetToolName().toLatin1());
        tail(file, *tool);
        const int64_t end = file.Position();
        file.SetPosition(start);
        file.WriteValue<int32_t>(static_cast<int32_t>(end));
        file.SetPosition(end);
      }
    }
    return file.Bytes();
  }
  QString Write(const char* name, const QByteArray& head, const QByteArray& records) const {
    const QString path = env.dir.path() + u'/' + QString::fromLatin1(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head);
    // Record end offsets count from the start of the file.
    QByteArray body = records;
    for (int64_t at = 0; at < body.size();) {
      int32_t end = 0;
      std::memcpy(&end, body.constData() + at, 4);
      const int32_t moved = end + static_cast<int32_t>(head.size());
      std::memcpy(body.data() + at, &moved, 4);
      at = end;
    }
    file.write(body);
    return path;
  }

  TRadargramEnv env;
  PoolThreadsScope threads{1};
  TListOfTools registry{nullptr};
};

TEST_F(OlderChainFiles, EveryToolKeepsItsConstructorsValuesForWhatTheFileDoesNotHold) {
  // An older-form record holds its caption and Apply flag; the tool's own
  // fields are left out, so they keep their values.
  const TRecordTail olderForm = [](TStream& s, const TCommonTool& tool) {
    WriteShortAnsiString(s, tool.GetCaption().toLatin1());
    s.WriteValue<uint8_t>(tool.AExecuting ? 1 : 0);
  };
  // A current-form record of a layout before the caption: nothing but its position.
  const TRecordTail earlyFormat = [](TStream& s, const TCommonTool&) { s.WriteValue<uint8_t>(16); };

  TView2DForm* source = Window();
  struct TCase {
    const char* what;
    QString file;
    bool multi;
    int groups;      // the channels the file names; the others are not read
    bool olderForm;  // the tools read nothing but caption and Apply
  };
  const TCase cases[] = {
      {"a TLS_3 chain", Write("old.tls", QByteArray("TLS_3\x00\x10", 7), Records(*source, 1, olderForm)), false, 1,
       true},
      {"a TOOLS chain",
       Write("oldest.tls", QByteArray("TOOLS\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 15),
             Records(*source, 1, olderForm)),
       false, 1, true},
      {"a TLS3U chain of early records",
       Write("early.tls", QByteArray("TLS3U\x00\x10", 7), Records(*source, 1, earlyFormat)), false, 1, false},
      {"a two-channel BTLS5U chain of early records",
       Write("early.btls",
             QByteArray("BTLS5U\x00\x01\x02\x00\x00\x00", 12) + QByteArray(1, char(registry.Count())) +
                 QByteArray(3, '\0'),
             Records(*source, 2, earlyFormat)),
       true, 2, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TView2DForm* w = Window();
    TDialogScript::Reset();
    // The filters do not read a record of the older form: its caption and
    // Apply flag are left out, and the file is told read in part.
    if (c.olderForm) TDialogScript::QueueAnswer(mrOk);
    const TChainFileRead read = c.multi ? w->OpenToolsFrn(c.file) : w->OpenTools(c.file);
    if (c.olderForm) {
      EXPECT_EQ(read, TChainFileRead::Damaged);
      ASSERT_EQ(TDialogScript::Shown().size(), 1u);
      EXPECT_EQ(TDialogScript::Shown()[0].Text,
                "The set of tools " + c.file +
                    " holds values of the tools BandFilter, Filter that this version does not read; the tools are "
                    "read without them.");
    } else {
      EXPECT_EQ(read, TChainFileRead::Whole);
      EXPECT_TRUE(TDialogScript::Shown().empty());
    }
    TDialogScript::Reset();
    EXPECT_TRUE(w->MissingTools().isEmpty()) << w->MissingTools().toStdString();
    TTreeNodes* items = TView2DFormProbe::ToolsTreeView(*w)->Items();
    ASSERT_EQ(items->TopCount(), registry.Count());
    for (int i = 0; i < items->TopCount(); ++i) {
      auto* read = dynamic_cast<TCommonTool*>(TView2DForm::ToolOfNode(items->Top(i)));
      ASSERT_NE(read, nullptr) << i;
      SCOPED_TRACE(read->GetToolName().toStdString());
      const std::unique_ptr<TCommonTool> made = registry.GetTool(registry.Descriptor(i).Name, Views(*w));
      // The parameters an older record leaves the tool with (its dialog shows
      // them) are the constructor's.
      if (c.olderForm) {
        EXPECT_EQ(Written(*read, -1).toHex().toStdString(), Written(*made, -1).toHex().toStdString());
      }
      for (int channel = c.groups; channel < kChannelSlots; ++channel)
        EXPECT_EQ(Written(*read, channel).toHex().toStdString(), Written(*made, channel).toHex().toStdString())
            << "channel " << channel << ", which the file does not hold";
    }
    w->Free();
  }
}

TEST_F(OlderChainFiles, AToolAddedFromTheListOfToolsStartsWithItsInitialValues) {
  for (const char* caption : {"Band Pass Filter", "LPF/HPF"}) {
    SCOPED_TRACE(caption);
    TView2DForm* w = Window();
    TDialogScript::QueueModal([caption](TForm& shown) {
      auto& dialog = dynamic_cast<TListOfPluginsForm&>(shown);
      for (TListBox* list : {dialog.PluginsListBox, dialog.AdvancedPluginsListBox}) {
        const QStringList items = list->Items();
        for (int i = 0; i < items.size(); ++i)
          if (items[i].section(u'=', 0, 0) == QLatin1String(caption)) {
            dialog.PageControl1->SetActivePageIndex(list == dialog.PluginsListBox ? 0 : 1);
            list->SetItemIndex(i);
            list->Click();
          }
      }
      dialog.SetModalResult(mrOk);
    });
    w->AddToolsBitBtnClick(nullptr);
    ASSERT_EQ(TView2DFormProbe::ToolsTreeView(*w)->Items()->TopCount(), 1);
    auto* added =
        dynamic_cast<TCommonTool*>(TView2DForm::ToolOfNode(TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0)));
    ASSERT_NE(added, nullptr);
    added->AfterFormClose();

    const std::unique_ptr<TCommonTool> made = registry.GetTool(QString::fromLatin1(caption), Views(*w));
    const std::unique_ptr<TCommonTool> initialised = registry.GetTool(QString::fromLatin1(caption), Views(*w));
    initialised->ToolInit();
    initialised->SetCaption(added->GetCaption());
    made->SetCaption(added->GetCaption());
    bool differs = false;
    for (int channel = 0; channel < kChannelSlots; ++channel) {
      const QByteArray got = Written(*added, channel);
      EXPECT_EQ(got.toHex().toStdString(), Written(*initialised, channel).toHex().toStdString()) << channel;
      differs = differs || got != Written(*made, channel);
    }
    EXPECT_TRUE(differs) << "the initial values are the constructor's: the test shows nothing";
    w->Free();
  }
}

}  // namespace older_chain_files_test
