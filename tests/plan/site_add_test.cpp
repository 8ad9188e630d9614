// Adding sites by hand, one after the other, to a project window whose first
// site shows a profile's strip: what the window shows after each add is what
// the same project shows once saved and opened in a window of the same size
// with the same site selected (the plan's pixels, the tree and the "Move to"
// menu), and every site holds
// the plan's transform and the strips' ranges, as an add that walked every
// site at each of its steps left them. So it is too when, between two adds,
// the user selected an earlier site, moved its base line, renamed another
// site and folded nodes of the tree.

#include "platform/ui/menus.h"
#include "platform/ui/tree_view.h"
#include "project/base_line.h"
#include "tests/plan/project_form_env.h"

#include <QStringList>

namespace site_add_test {
namespace {

class SitesAddedByHand : public TProjectWindowTest {
protected:
  void SetUp() override {
    SetAcquisitionShell(nullptr);
    TProjectWindowTest::SetUp();
    PlanTestFrame()->Show();
    Place(*form);
  }
  void TearDown() override {
    for (TProjectForm* w : opened_) {
      ForgetChanges(*w);
      w->Free();
    }
    TProjectWindowTest::TearDown();
  }

  // Every window at the same place and size, shown, its events handled.
  static void Place(TProjectForm& window) {
    window.SetBounds(0, 0, 900, 600);
    window.Show();
    Application->ProcessMessages();
  }

  // What a window shows of its project: the plan painted into a bitmap, the
  // tree's texts (a site's nodes indented) and the "Move to" menu's captions.
  struct TShown {
    QImage Plan;
    QStringList Tree, MoveTo;
  };
  static TShown Shown(TProjectForm& window) {
    Application->ProcessMessages();
    TShown shown;
    TChart& chart = *FormProbe(window).Chart;
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(chart.Width(), chart.Height());
    chart.PaintTo(*picture.Canvas(), Rect(0, 0, chart.Width(), chart.Height()));
    shown.Plan = picture.Image().convertToFormat(QImage::Format_RGB32);
    const std::function<void(TTreeNode*, const QString&)> walk = [&](TTreeNode* n, const QString& indent) {
      shown.Tree << indent + n->Text() + (n->Expanded() ? QStringLiteral(" +") : QString());
      for (int i = 0; i < n->Count(); ++i) walk(n->Item(i), indent + QStringLiteral("  "));
    };
    TTreeNodes& nodes = *FormProbe(window).PrjTreeView->Items();
    for (int i = 0; i < nodes.TopCount(); ++i) walk(nodes.Top(i), QString());
    TMenuItem& moveTo = *FormProbe(window).MoveToItem;
    for (int i = 0; i < moveTo.Count(); ++i) shown.MoveTo << moveTo.Items(i)->Caption();
    return shown;
  }

  // The project of form saved under a new name and opened in a new window.
  TProjectForm* SavedAndOpened(int round) {
    const QString file = QDir(dir.path()).filePath(QStringLiteral("added%1.mpsgpr").arg(round));
    host.shell.saveName = file;
    EXPECT_TRUE(form->ProjectSave(true, false));
    auto* opened = TComponent::Create<TProjectForm>(PlanTestFrame(), context);
    opened_.push_back(opened);
    Place(*opened);
    opened->AddSite();
    EXPECT_TRUE(opened->ProjectOpen(file));
    // A project opens on the selection it stored: the last site added, as the
    // window that added it has it.
    EXPECT_EQ(opened->Project()->SelectedSiteIndex(), opened->Project()->SitesCount() - 1);
    return opened;
  }

  std::vector<TProjectForm*> opened_;
};

TEST_F(SitesAddedByHand, ShowWhatTheSameProjectShowsOpened) {
  // The first site with a profile whose strip is shown.
  form->AddSite();
  TSite* first = Site(0);
  const QString data = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("line.dezo"),
                                                        profile_fields::PlacedProfileFields(16));
  auto* profile = new TProfile(data, first);
  form->AddProfileLine(first->AddProfile(profile));
  form->ReCreateProfileTreeView();
  form->ChangeSelected(0, 0);
  form->RepaintSelectedSite();
  ASSERT_GE(profile->Strip().NumInPB(), 0);
  EXPECT_EQ(Project().ShownStripsCount, 1);

  int round = 0;
  // What the user changes before a round's adds.
  enum TChange { kNothing, kSelectEarlierSite, kFoldTree, kRenameSite, kMoveBaseLine };
  const struct {
    int sites;
    TChange before;
  } rounds[] = {{2, kNothing},          {3, kNothing}, {7, kNothing},      {8, kMoveBaseLine},
                {9, kSelectEarlierSite}, {10, kFoldTree}, {11, kRenameSite}};
  for (const auto& [sites, before] : rounds) {
    TTreeNode* root = FormProbe(*form).PrjTreeView->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    switch (before) {
      case kNothing: break;
      // The site whose base line stands apart: drawn bold while selected.
      case kSelectEarlierSite: form->ChangeSelected(3, -1); break;
      // The first site's node, which holds its profile's.
      case kFoldTree: root->Item(1)->SetExpanded(false); break;
      case kRenameSite: Site(2)->SetTitle(QStringLiteral("Renamed")); break;
      case kMoveBaseLine: {
        // An earlier site's base line moved far out: the plan fits the project anew.
        form->ChangeSelected(3, -1);
        TBaseLine& line = *Site(3)->BaseLine;
        line.SetXBasePoint(line.XBasePoint() + 4000000);
        line.SetYBasePoint(line.YBasePoint() + 3000000);
        form->RepaintCurSite();
        form->ChangeSelected(sites - 2, -1);
        break;
      }
    }
    while (Project().SitesCount() < sites) form->AddSite();
    SCOPED_TRACE(sites);
    // The previous selection's strip is gone with its count.
    EXPECT_LT(profile->Strip().NumInPB(), 0);
    EXPECT_EQ(Project().ShownStripsCount, 0);
    EXPECT_EQ(Project().SelectedSiteIndex(), sites - 1);

    // Every site holds the plan's transform and the strips' ranges.
    const TPlanTransform& t = form->PlanTransform();
    const TSite* selected = Project().SelectedSite();
    for (int s = 0; s < sites; ++s) {
      const TSite* site = Site(s);
      EXPECT_EQ(site->XSeries0, t.X0) << s;
      EXPECT_EQ(site->YSeries0, t.Y0) << s;
      EXPECT_EQ(site->XSeriesKoefPxTo1M, t.kx) << s;
      EXPECT_EQ(site->minTopAxis, selected->minTopAxis) << s;
      EXPECT_EQ(site->maxTopAxis, selected->maxTopAxis) << s;
    }

    const TShown added = Shown(*form);
    TProjectForm* opened = SavedAndOpened(round++);
    ASSERT_EQ(opened->Project()->SitesCount(), sites);
    const TShown read = Shown(*opened);
    EXPECT_EQ(added.Tree, read.Tree);
    EXPECT_EQ(added.MoveTo, read.MoveTo);
    EXPECT_EQ(added.MoveTo.size(), sites - 1);
    ASSERT_EQ(added.Plan.size(), read.Plan.size());
    EXPECT_TRUE(added.Plan == read.Plan) << "the plans differ";
    // Not an empty plan: the base lines are drawn, in pure blue.
    int blue = 0;
    for (int y = 0; y < added.Plan.height(); ++y)
      for (int x = 0; x < added.Plan.width(); ++x) blue += added.Plan.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
    EXPECT_GT(blue, 0);
  }
}

}  // namespace
}  // namespace site_add_test
