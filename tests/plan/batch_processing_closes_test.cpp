// Closes given while the project window's batch processing runs (it serves
// the messages while the acquisition program processes each file): Close
// Project, the project window's close button and the program's close. Nothing
// is asked while the batch goes on and nothing of the project goes under it:
// the project window's status line says at once that the close waits, the
// batch goes to its end, and the close comes then with the project's
// question: Cancel keeps the window with its changed project, No closes it or
// ends the program.

#include "plan/project_form.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/status_bar.h"
#include "platform/ipc/program_link.h"
#include "project/acquisition_link.h"
#include "project/data_file_names.h"
#include "project/main_form.h"
#include "project/planning_chain_reader.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace batch_processing_closes_test {

// The acquisition program as the batch meets it: each file it is given is
// processed; during the first, `during` runs, as the messages are served
// while the acquisition program works.
class TFakeLink : public IAcquisitionLink {
public:
  TResaveOutcome ResaveWithTools(const QString& fileName, const std::function<bool()>& giveChain) override {
    resaved.push_back(fileName);
    if (resaved.size() == 1 && during) during();
    return giveChain() ? roResaved : roChainKept;
  }
  int64_t ChainAsked(const QString&) override { return ChainForResaveKept; }
  void StartResaveRun() override {}
  void FileSaved(const QString&) override {}
  std::vector<QString> resaved;
  std::function<void()> during;
};

struct TCloseCase {
  std::string name;
  std::function<void(TViviraMainForm&, TProjectForm&)> give;
  // The program's close, else the project window's.
  bool exit;
  int answer;
};

void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.name; }

const TCloseCase kCases[] = {
    {"CloseProjectCancel",
     [](TViviraMainForm& main, TProjectForm&) { main.ExecuteCommand(TMainCommand::CloseProject, &main); }, false,
     mrCancel},
    {"CloseButtonNo", [](TViviraMainForm&, TProjectForm& window) { UserCloseWindow(window); }, false, mrNo},
    {"ProgramsCloseNo", [](TViviraMainForm& main, TProjectForm&) { UserCloseWindow(main); }, true, mrNo},
};

class BatchProcessingCloses : public TRealProjectWindowsTest, public ::testing::WithParamInterface<TCloseCase> {
protected:
  QString Dezo(const QString& name) {
    return profile_fields::WriteProfileFile(QDir(root.path()), name, profile_fields::PlacedProfileFields(16));
  }

  TFakeLink link;
  TPlanningChainReader chainReader;
};

TEST_P(BatchProcessingCloses, WaitsForTheBatchsEndAndComesThenWithItsQuestion) {
  const TCloseCase& c = GetParam();
  TViviraMainForm& main = Start();
  context.SetAcquisitionLink(&link);
  context.SetToolChainReader(&chainReader);
  TProjectForm* window = NewWindow(main);
  ASSERT_NE(window, nullptr);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  // The reference r.dezo with its chain beside it, and two more profiles.
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  const QString b = Dezo(QStringLiteral("b.dezo"));
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), QByteArray("TLS3U\x02" "ab\x10", 9)));
  site->AddProfilesNoSort(QString(), {r, a, b}, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 3);
  site->SetEtalonParamProfile(0);
  for (TProfile* p : site->Profiles()) {
    p->Settings()->SetNeedForSave(false);
    p->D2view->SetNeedForSave(false);
  }
  window->CreatePrjTreeView(nullptr);
  window->SelectProfileNode(site->Index, 0);
  window->Project()->isChange = true;
  const QString question = QStringLiteral("Save changed files?\n\r") + window->ProjectFileName();
  const QString told = c.exit ? QStringLiteral("The program exits once the batch processing has ended.")
                              : QStringLiteral("The project closes once the batch processing has ended.");
  const auto gone = [&] { return c.exit ? Application->Terminated() : main.ProjectWindows().empty(); };

  QString statusDuring;
  size_t askedDuring = 99;
  bool goneDuring = true;
  link.during = [&] {
    c.give(main, *window);
    Application->ProcessMessages();
    statusDuring = FormProbe(*window).StatusBar->Panel(0).Text;
    askedDuring = TDialogScript::Shown().size();
    goneDuring = gone();
  };
  window->ResaveSiteWithReferenceTools();
  EXPECT_FALSE(goneDuring) << "closed under the batch";
  EXPECT_EQ(askedDuring, 0u) << "asked while the batch went on";
  EXPECT_EQ(statusDuring, told);
  // Every profile but the reference was sent, in the order the site's tree
  // shows them (not the order they were added).
  std::vector<QString> resaved = link.resaved;
  std::sort(resaved.begin(), resaved.end());
  EXPECT_EQ(resaved, (std::vector<QString>{a, b})) << "the batch went to its end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "asked before the batch ended";
  // A close nobody remembered would never come: no use waiting for it.
  if (statusDuring != told) return;

  TDialogScript::QueueAnswer(c.answer);
  ASSERT_TRUE(ProcessMessagesUntil([] { return !TDialogScript::Shown().empty(); })) << "never asked";
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, question);
  if (c.answer == mrCancel) {
    Application->ProcessMessages();
    EXPECT_FALSE(gone()) << "Cancel took the close back";
    EXPECT_TRUE(window->Project()->isChange);
    EXPECT_EQ(FormProbe(*window).StatusBar->Panel(0).Text, QString()) << "nothing waits any more";
    return;
  }
  EXPECT_TRUE(ProcessMessagesUntil(gone)) << (c.exit ? "the program's loop went on" : "the window stayed");
}

INSTANTIATE_TEST_SUITE_P(Commands, BatchProcessingCloses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCloseCase>& info) { return info.param.name; });

}  // namespace batch_processing_closes_test
