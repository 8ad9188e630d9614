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

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace container_open_test {

class ContainerOpen : public TMainWindowTest {};

TEST_F(ContainerOpen, NoProgressBoxIsLeftOverTheChannelsOnceTheOpenEnded) {
  MainWindow->Show();
  MainWindow->SetBounds(0, 0, 1100, 800);
  // Two channels of 2000 traces written as a container, with a chain of one
  // tool for each channel beside it.
  std::vector<QString> records;
  for (int c = 0; c < 2; ++c) {
    T2Dview store(nullptr);
    std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()));
    for (int t = 0; t < 2000; ++t) {
      for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>((t * 31 + static_cast<int>(i) * 7 + c) % 400) - 200;
      ASSERT_TRUE(store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
    }
    store.PackTraces();
    records.push_back(data + QStringLiteral("channel_%1.dezo").arg(c));
    ASSERT_TRUE(store.WriteToFile(records.back()));
  }
  MainWindow->OpenFiles({records[0]});
  TView2DForm* source = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->GetView2DByIndx(1), nullptr);
  ASSERT_TRUE(source->GetView2DByIndx(1)->LoadFromFile(records[1]));
  TView2DFormProbe::CountChannalView(*source) = 2;
  const QString frn = data + QStringLiteral("two.frn");
  ASSERT_TRUE(source->WriteToFileToFRNChannals(frn));
  ASSERT_GT(TMainWindowProbe::ListOfTools()->Count(), 0);
  const QString key = TMainWindowProbe::ListOfTools()->GetToolName(0);
  std::array<T2Dview*, 5> views{};
  for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = source->GetView2DByIndx(c);
  std::unique_ptr<TCommonTool> tool = TMainWindowProbe::ListOfTools()->GetTool(key, views);
  ASSERT_NE(tool, nullptr) << key.toStdString();
  source->AppendToolNode(std::move(tool));
  ASSERT_TRUE(source->SaveToolsFRN(data + QStringLiteral("two.btls")));
  MainWindow->CloseAllChilds();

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

}  // namespace container_open_test
