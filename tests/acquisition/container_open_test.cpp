// A container of two channels opened with its tool chain beside it: the chain
// runs on each channel with its progress box over the channel, and when the
// open has ended no box is left, neither shown nor as a picture on the screen.

#include "acquisition/main_form.h"
#include "platform/ui/application.h"
#include "platform/ui/chart.h"
#include "platform/ui/panels.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tools/common_tool.h"
#include "tools/list_of_tools.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace container_open_test {

class ContainerOpen : public TMainWindowTest {
 protected:
  // Two channels of 2000 traces written as the container `frnName`, with a
  // chain of one tool for each channel beside it as `chainName`; no window
  // left open. The container's path.
  QString WriteContainerWithChain(const QString& frnName, const QString& chainName) {
    std::vector<QString> records;
    for (int c = 0; c < 2; ++c) {
      T2Dview store(nullptr);
      std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()));
      for (int t = 0; t < 2000; ++t) {
        for (size_t i = 0; i < samples.size(); ++i)
          samples[i] = static_cast<int32_t>((t * 31 + static_cast<int>(i) * 7 + c) % 400) - 200;
        EXPECT_TRUE(store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
      }
      store.PackTraces();
      records.push_back(data + QStringLiteral("channel_%1.dezo").arg(c));
      EXPECT_TRUE(store.WriteToFile(records.back()));
    }
    MainWindow->OpenFiles({records[0]});
    TView2DForm* source = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(source, nullptr);
    EXPECT_NE(source->GetView2DByIndx(1), nullptr);
    EXPECT_TRUE(source->GetView2DByIndx(1)->LoadFromFile(records[1]));
    TView2DFormProbe::CountChannalView(*source) = 2;
    const QString frn = data + frnName;
    EXPECT_TRUE(source->WriteToFileToFRNChannals(frn));
    EXPECT_GT(TMainWindowProbe::ListOfTools()->Count(), 0);
    const QString key = TMainWindowProbe::ListOfTools()->GetToolName(0);
    std::array<T2Dview*, 5> views{};
    for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = source->GetView2DByIndx(c);
    std::unique_ptr<TCommonTool> tool = TMainWindowProbe::ListOfTools()->GetTool(key, views);
    EXPECT_NE(tool, nullptr) << key.toStdString();
    source->AppendToolNode(std::move(tool));
    EXPECT_TRUE(source->SaveToolsFRN(data + chainName));
    MainWindow->CloseAllChilds();
    return frn;
  }
};

TEST_F(ContainerOpen, NoProgressBoxIsLeftOverTheChannelsOnceTheOpenEnded) {
  MainWindow->Show();
  MainWindow->SetBounds(0, 0, 1100, 800);
  const QString frn = WriteContainerWithChain(QStringLiteral("two.frn"), QStringLiteral("two.btls"));
  ASSERT_FALSE(HasFailure());

  MainWindow->OpenFiles({frn});
  TView2DForm* opened = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(TView2DFormProbe::CountChannalView(*opened), 2);
  ASSERT_EQ(TView2DFormProbe::ToolsTreeView(*opened)->Items()->TopCount(), 1) << "the chain came with the container";
  for (int c = 0; c < 5; ++c)
    if (TPanel* box = opened->GetProgressPanelByIndx(c)) {
      EXPECT_FALSE(box->Visible()) << "channel " << c;
    }
  // Nothing of a box stays on the screen either.
  std::string stale;
  ProcessMessagesUntil(
      [&] {
        const TShownPixels screen = ScreenPixels(*MainWindow), fresh = ShownPixels(*MainWindow);
        stale = screen.Pixels == fresh.Pixels ? std::string() : std::string("the screen differs from a fresh paint");
        return stale.empty();
      });
  EXPECT_EQ(stale, "");
  // Zoomed and one channel shown alone: still no box.
  opened->Zoom();
  opened->ChartViewDblClick(opened->GetChartByIndx(1));
  for (int c = 0; c < 5; ++c)
    if (TPanel* box = opened->GetProgressPanelByIndx(c)) {
      EXPECT_FALSE(box->Visible()) << "channel " << c;
    }
}

// A container and its chain copied from a FAT stick keep the stick's upper
// case names: the chain comes with the container, and saving the chain writes
// it back under its own name, with no second chain beside it.
TEST_F(ContainerOpen, AChainNamedInUpperCaseComesWithItsContainerAndIsSavedBackUnderItsName) {
  const QString frn = WriteContainerWithChain(QStringLiteral("TWO.FRN"), QStringLiteral("TWO.BTLS"));
  ASSERT_FALSE(HasFailure());
  const QString chain = data + QStringLiteral("TWO.BTLS");
  const QByteArray before = [&] {
    QFile f(chain);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_FALSE(before.isEmpty());

  MainWindow->OpenFiles({frn});
  TView2DForm* opened = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(TView2DFormProbe::CountChannalView(*opened), 2);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*opened)->Items()->TopCount(), 1) << "the chain came with the container";

  // A second tool, and File > Save.
  std::array<T2Dview*, 5> views{};
  for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = opened->GetView2DByIndx(c);
  opened->AppendToolNode(
      TMainWindowProbe::ListOfTools()->GetTool(TMainWindowProbe::ListOfTools()->GetToolName(0), views));
  TDialogScript::Reset();
  ASSERT_TRUE(MainWindow->SaveActionExecute(nullptr));
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(QDir(data).entryList({QStringLiteral("TWO.*")}, QDir::Files),
            (QStringList{QStringLiteral("TWO.BTLS"), QStringLiteral("TWO.FRN")}))
      << "no second chain or container in lower case";
  MainWindow->CloseAllChilds();

  MainWindow->OpenFiles({frn});
  opened = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*opened)->Items()->TopCount(), 2) << "the saved chain read back";
}

}  // namespace container_open_test
