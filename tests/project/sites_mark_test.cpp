// What a walk over every site may skip: the mark of the sites it covered holds
// while sites are only appended, and the selected flag moves from one site to
// another unless a file's site line flagged some other site.

#include "project/profile.h"
#include "project/site.h"
#include "project/sites_mark.h"
#include "project/vandrel_project.h"
#include "tests/project/project_window_fake.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace sites_mark_test {
namespace {

struct TSitesEnv {
  QTemporaryDir dir;
  TFakeProjectWindow window;
  std::unique_ptr<TVandrelProject> project =
      std::make_unique<TVandrelProject>(&window, window.Parts(), &window.context);

  explicit TSitesEnv(int sites) {
    for (int i = 0; i < sites; ++i) project->AddSite();
  }
  std::vector<bool> Flags() const {
    std::vector<bool> flags;
    for (const TSite* site : project->SitesList()) flags.push_back(site->selected);
    return flags;
  }
};

TEST(SitesMark, CoversTheSitesNotedWhileSitesAreOnlyAppended) {
  const struct {
    const char* change;
    std::function<void(TSitesEnv&)> make;
    int firstNew;
  } cases[] = {
      {"nothing", [](TSitesEnv&) {}, 3},
      {"two sites appended",
       [](TSitesEnv& e) {
         e.project->AddSite();
         e.project->AddSite();
       },
       3},
      {"another site selected", [](TSitesEnv& e) { e.project->SetSelectedSiteIndex(0); }, 3},
      {"a title set to what it is", [](TSitesEnv& e) { e.project->GetSite(1)->SetTitle(QStringLiteral("Site2")); }, 3},
      {"a site renamed", [](TSitesEnv& e) { e.project->GetSite(1)->SetTitle(QStringLiteral("North")); }, 0},
      {"a site deleted", [](TSitesEnv& e) { e.project->DelSite(2); }, 0},
      {"a site deleted, one appended",
       [](TSitesEnv& e) {
         e.project->DelSite(0);
         e.project->AddSite();
       },
       0},
      {"a profile given to a site",
       [](TSitesEnv& e) {
         TSite* site = e.project->GetSite(0);
         site->AddProfile(new TProfile(QDir(e.dir.path()).filePath(QStringLiteral("a.dezo")), site));
       },
       0},
      {"every site freed", [](TSitesEnv& e) { e.project->FreeObjects(); }, 0},
  };
  for (const auto& c : cases) {
    TSitesEnv env(3);
    TSitesMark mark;
    EXPECT_EQ(mark.FirstNew(*env.project), 0) << "nothing noted";
    mark.Note(*env.project);
    c.make(env);
    EXPECT_EQ(mark.FirstNew(*env.project), c.firstNew) << c.change;
    mark.Forget();
    EXPECT_EQ(mark.FirstNew(*env.project), 0) << c.change;
  }
  // A mark of one project says nothing of another of as many sites.
  TSitesEnv one(3), other(3);
  TSitesMark mark;
  mark.Note(*one.project);
  EXPECT_EQ(mark.FirstNew(*other.project), 0);
}

TEST(SitesMark, SelectionUnflagsWhatAFileLineFlagged) {
  TSitesEnv env(3);
  EXPECT_EQ(env.Flags(), (std::vector<bool>{false, false, true}));
  env.project->SetSelectedSiteIndex(1);
  EXPECT_EQ(env.Flags(), (std::vector<bool>{false, true, false}));
  // A file's site line flags the first site beside the selected one.
  env.project->GetSite(0)->SetSaveParams(QStringLiteral("SELECTED=1"));
  EXPECT_EQ(env.Flags(), (std::vector<bool>{true, true, false}));
  env.project->SetSelectedSiteIndex(2);
  EXPECT_EQ(env.Flags(), (std::vector<bool>{false, false, true}));
  // Added sites take the flag; deleting the selected one leaves the rest to
  // the next selection.
  env.project->AddSite();
  EXPECT_EQ(env.Flags(), (std::vector<bool>{false, false, false, true}));
  env.project->DelSite(3);
  env.project->GetSite(1)->selected = true;
  env.project->SetSelectedSiteIndex(0);
  EXPECT_EQ(env.Flags(), (std::vector<bool>{true, false, false}));
  env.project->SetSelectedSiteIndex(-1);
  EXPECT_EQ(env.Flags(), (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace sites_mark_test
