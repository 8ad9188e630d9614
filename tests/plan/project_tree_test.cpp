// The project window's tree, its selection of a profile with the neighbour
// strips and rulers, and the routing of the property panels, on the offscreen
// platform with fake panels and fakes of the main, report and 3D windows.

#include "plan/project_form.h"
#include "plan/property_panel.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/paths.h"
#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/cursors.h"
#include "platform/ui/list_box.h"
#include "platform/ui/panels.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/url_service.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/side_rulers_shown.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace project_tree_test {
namespace {

// A panel that tells what it was opened for and when it is freed.
class TFakePanel : public TPropertyPanel, public IBaseLinePanel, public IPanelEditFocus {
public:
  // The list is borrowed, not owned: it has to outlive the panel, since the destructor still
  // writes to it.
  TFakePanel(TProjectForm* window, TPanelKind kind, std::vector<TPanelKind>* freed)
      : TPropertyPanel(window, kind), freed_(freed) {
    // A fixed height lets tests predict the property box: where the box is fitted to a panel it
    // becomes 40 + 4 = 44 pixels high.
    SetHeight(40);
  }
  // The entry is made at the moment of destruction, so tests can tell a panel that is merely
  // hidden or replaced from one that is really gone.
  ~TFakePanel() override {
    if (freed_) freed_->push_back(Kind());
  }
  // Only keeps the target. Tests compare it with the node clicked, and one overwrites it by hand
  // to see whether the window fills the panel again.
  void InitPanel(const TPanelTarget& t) override { target = t; }
  void SetSpeedLightField(int32_t speed) override { speedField = speed; }
  void RefreshProfilesSummary() override {}
  // Each call adds one pair, so a test can check both the values and that a key press nudged just
  // once.
  void NudgeBasePoint(long double dx, long double dy) override { nudges.emplace_back(dx, dy); }
  bool EditFocused() const override { return editFocused; }
  TPanelTarget target;
  // Starts at -1, which tells a panel that was never sent a speed from one that got the site's
  // value.
  int32_t speedField = -1;
  std::vector<std::pair<long double, long double>> nudges;
  // Set by a test on the panel shown at that moment. A panel opened later starts again at false,
  // so the flag has to be set anew after a reopen.
  bool editFocused = false;

private:
  std::vector<TPanelKind>* freed_;
};

// SetUp registers a fake maker for each kind in this list. Panel() casts to TFakePanel, so a kind
// left out here would not be served by a maker from this fixture, and tests could not read its
// panel.
constexpr TPanelKind kAllKinds[] = {TPanelKind::Project,   TPanelKind::BaseLine,   TPanelKind::Profile,
                                    TPanelKind::ProfileMaster, TPanelKind::ProfileSlave, TPanelKind::ObjMarker,
                                    TPanelKind::SurfMarker, TPanelKind::PolyLineMarker, TPanelKind::Scans,
                                    TPanelKind::Scan,       TPanelKind::Shape};

// Runs a project window holding one site, with fake panels in place of the real ones. The helpers
// build sites from real or missing data files, find tree nodes by what they stand for, and deliver
// mouse clicks at pixel positions. Files added straight to a site do not reach the tree by
// themselves, so a test rebuilds it before looking nodes up. Freed panels are gathered in one
// list, which a test empties itself when it wants to watch a single step.
class ProjectTree : public TProjectWindowTest {
protected:
  void SetUp() override {
    // The makers are registered before the base SetUp, so that they are in place by the time the
    // window exists. Each takes kind by value, because the loop variable changes, and hands out
    // the address of this fixture's freed list.
    for (TPanelKind kind : kAllKinds)
      UsePanelMaker(kind, [this, kind](TProjectForm* w) { return new TFakePanel(w, kind, &freed); });
    TProjectWindowTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function. Without this check the
    // next line would go on to use a window that may not have been made.
    if (HasFatalFailure()) return;
    // Makes site 0, which Site() without an argument refers to in the tests below.
    form->AddSite();
  }
  void TearDown() override {
    // The opener is cleared even in tests that set none. The one test that sets it gives a lambda
    // holding references to its own locals, which are gone by now, so it must not stay installed
    // for a later test.
    TProjectWindowTest::TearDown();
    SetUrlOpener(nullptr);
  }

  // Null when no panel is open and also when the current frame is not a TFakePanel, so callers
  // check it before reading members.
  TFakePanel* Panel() { return dynamic_cast<TFakePanel*>(FormProbe(*form).curFrame); }

  // Real data files p0 .. p(n-1), of traces of `samples` samples, added to
  // a site in that order.
  void AddFiles(TSite* site, int n, const QString& prefix = QStringLiteral("p"), int32_t samples = 16) {
    // The names are collected first and handed over in one call. Numbering starts at 0 with the
    // prefix in front, so prefix "q" and n = 2 give q0.dezo and q1.dezo. A second call with the
    // same prefix would write the same file names again.
    QStringList names;
    for (int i = 0; i < n; ++i)
      names << profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("%1%2.dezo").arg(prefix).arg(i),
                                                profile_fields::PlacedProfileFields(samples));
    // Adding without sorting keeps file i at index i. The offsets set below then agree with that
    // order: three files get 300, 200 and 100, so a later sort, largest first, leaves them where
    // they are. The loop covers the whole site, so profiles already in it get new offsets too.
    site->AddProfilesNoSort(QString(), names, nullptr);
    // Each later file lies further to the side, so the site's own order (by
    // that offset, the largest first) is the order the files were added in.
    for (int i = 0; i < site->ProfilesCount(); ++i)
      site->Profile(i)->Settings()->SetStartYShift(100 * (site->ProfilesCount() - i));
    // The strips' scale comes from the site's reference profile.
    for (TProfile* p : site->Profiles()) p->ComputeScaleFactors();
    site->SetEtalonParamProfile(0);
    // The site was filled behind the window's back, so the tree is rebuilt here. Passing null
    // leaves the profiles' markers folded.
    form->CreatePrjTreeView(nullptr);
  }
  // A profile whose data file is missing, kept by the site.
  TProfile* AddMissing(TSite* site, const QString& name) {
    // No file is written and the tree is not rebuilt. This serves tests that need only the
    // profile's fields, which then call CreatePrjTreeView or ChangeSelected themselves.
    auto* p = new TProfile(name, site);
    site->AddProfile(p);
    return p;
  }

  // The project's own node. It is found anew on each call because a rebuild replaces the nodes.
  TTreeNode* Root() { return FormProbe(*form).PrjTreeView->Items()->GetFirstNode(); }
  // The node of site s (the root's children after the depth-slice folder).
  TTreeNode* SiteNode(int s) { return Root()->Item(1 + s); }
  // Looks the node up by the index stored in its data, not by its position, because the tree lists
  // a site's profiles last first: of three profiles, index 2 is child 0. Returns null when no
  // child has that index, and most callers use the result unchecked.
  TTreeNode* ProfileNode(int s, int p) {
    TTreeNode* site = SiteNode(s);
    for (int i = 0; i < site->Count(); ++i)
      if (form->NodeData(site->Item(i))->Index == p) return site->Item(i);
    return nullptr;
  }
  // A user's click on the node's text: the press and the release reach the
  // tree's rows as the window system delivers them.
  void UserClick(TTreeNode* node) {
    // A node with an empty rectangle cannot be clicked, for instance one below a folded parent.
    // The ASSERT then leaves only this helper, so the test goes on without the click and its later
    // checks fail as well.
    const TRect r = node->DisplayRect();
    ASSERT_FALSE(r.Width() <= 0 || r.Height() <= 0) << node->Text().toStdString();
    // Ten pixels right of the picture is on the text. A press on the picture itself would toggle
    // the visibility, which is a different action.
    UserClickAt(node->ImageRect().Right + 10, (r.Top + r.Bottom) / 2);
  }
  // Press and release are both sent to the same point, since it takes the pair to make a click.
  // Coordinates are the tree's own.
  void UserClickAt(int x, int y) {
    SendTreeMouse(*FormProbe(*form).PrjTreeView, maPress, mbLeft, x, y);
    SendTreeMouse(*FormProbe(*form).PrjTreeView, maRelease, mbLeft, x, y);
  }
  // Keeps the order of the vector it is given, which for the window's rulers is top strip first.
  std::vector<TColor> RulerColors(const std::vector<TChart*>& rulers) {
    std::vector<TColor> out;
    for (TChart* c : rulers) out.push_back(c->Color());
    return out;
  }
  // One number per profile in site order: -1 stands for no strip, and 0 is the lowest strip, with
  // higher numbers above it. {0, -1, 1} therefore means that the first profile is at the bottom,
  // the second is not shown and the third is on top.
  std::vector<int32_t> StripNumbers(TSite* site) {
    std::vector<int32_t> out;
    for (int i = 0; i < site->ProfilesCount(); ++i) out.push_back(site->Profile(i)->Strip().NumInPB());
    return out;
  }

  // Kinds of the freed panels in the order of their destruction. The fakes hold its address.
  std::vector<TPanelKind> freed;
};

// A left ruler belongs to a neighbour with a lower index than the selected profile, a right one to
// a neighbour with a higher index. Strips stack upwards by index, so from the top the colours read
// right, selected, left.
constexpr TColor kLeftRuler = 0xFFDAD6, kSelectedRuler = 0xD1D1FF, kRightRuler = 0xD0FFD0;

// ---- the tree ------------------------------------------------------------------------------------------

TEST_F(ProjectTree, ProfilesShowLastFirstUnderTheirSiteWithTheirMarkers) {
  // The blanks around the title are there to be trimmed: the node is expected to read "North".
  Site()->SetTitle(QStringLiteral("  North  "));
  AddFiles(Site(), 3);
  TProfile* p1 = Site()->Profile(1);
  p1->Settings()->ObjectMarkersArray->Add(0, 0x00FF00, QStringLiteral("pipe"), 5, 10);
  p1->Settings()->SurfaceMarkersArray->Add(0, 20, QStringLiteral("kerb"));
  // Rebuilt with p1 named, so that its node is the one left unfolded with its markers in view.
  form->CreatePrjTreeView(p1);

  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->Text(), QStringLiteral("Prj"));
  EXPECT_EQ(Root()->ImageIndex(), 1);
  // Two children: the depth slice folder, which is there even without slices, and the one site.
  ASSERT_EQ(Root()->Count(), 2);
  EXPECT_EQ(Root()->Item(0)->Text(), QStringLiteral("Depth Slices"));
  EXPECT_EQ(Root()->Item(0)->ImageIndex(), 55);
  TTreeNode* site = SiteNode(0);
  EXPECT_EQ(site->Text(), QStringLiteral("North"));
  EXPECT_EQ(site->ImageIndex(), 2);
  ASSERT_EQ(site->Count(), 3);
  QStringList texts;
  for (int i = 0; i < 3; ++i) texts << site->Item(i)->Text();
  EXPECT_EQ(texts, (QStringList{"p2.dezo", "p1.dezo", "p0.dezo"}));
  // The first child holds the last index. Position and index run in opposite directions, so code
  // working on nodes has to go through NodeData.
  EXPECT_EQ(form->NodeData(site->Item(0))->Index, 2);
  EXPECT_EQ(form->NodeData(site->Item(0))->Kind, nkProfile);

  TTreeNode* node1 = ProfileNode(0, 1);
  // Object markers come before surface markers, whichever were added first.
  ASSERT_EQ(node1->Count(), 2);
  EXPECT_EQ(node1->Item(0)->Text(), QStringLiteral("pipe"));
  EXPECT_EQ(form->NodeData(node1->Item(0))->Kind, nkObjMarker);
  EXPECT_EQ(node1->Item(1)->Text(), QStringLiteral("kerb"));
  EXPECT_EQ(node1->Item(1)->ImageIndex(), 23);
  // The marker's picture is a cross in the marker's colour.
  const QImage marker = FormProbe(*form).TreeImageList->Image(node1->Item(0)->ImageIndex());
  // The mask drops the alpha byte. Pixel (8, 3) lies on the cross, and pure green reads the same
  // with red and blue swapped, so the check does not depend on the byte order of the colour.
  EXPECT_EQ(marker.pixelColor(8, 3).rgb() & 0xFFFFFF, 0x00FF00u);
  // Only the profile asked for keeps its markers shown.
  EXPECT_TRUE(node1->Expanded());
  EXPECT_TRUE(site->Expanded());
  // The flag must be down after a rebuild. The click tests below expect the same, because a flag
  // left up would cost the user the next click.
  EXPECT_FALSE(FormProbe(*form).State.flArrowsClick);
  form->CreatePrjTreeView(nullptr);
  EXPECT_FALSE(ProfileNode(0, 1)->Expanded());
}

// A container's channels share one file name, so comparing names with the site's reference would
// mark the three of them. The mark is expected only where the profile is also the master, which is
// ModeRadar 1.
TEST_F(ProjectTree, OnlyTheMasterOfAReferenceContainerCarriesTheReferenceMark) {
  frn_fixture::TContainerFields c;
  c.master = 1;
  c.records = {frn_fixture::ChannelFields(0, 0, 0), frn_fixture::ChannelFields(0, 50000, 0),
               frn_fixture::ChannelFields(0, 100000, 0)};
  const QString path = QDir(dir.path()).filePath(QStringLiteral("three.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(path, c.Build()));
  Site()->AddProfilesNoSort(QString(), {path}, nullptr);
  // One path, three profiles: each record of the container becomes a profile of its own.
  ASSERT_EQ(Site()->ProfilesCount(), 3);
  Site()->EtalonFileName = path;
  form->CreatePrjTreeView(nullptr);
  int marked = 0;
  for (int i = 0; i < 3; ++i) {
    const TProfile* p = Site()->Profile(i);
    const int state = ProfileNode(0, i)->StateIndex();
    EXPECT_EQ(state, p->ModeRadar() == 1 ? 1 : 0) << i;
    // The state is 1 for a marked node and 0 otherwise, so the sum counts the marks. The check in
    // the loop would also pass if the container had no master at all; the sum of exactly 1 rules
    // that out.
    marked += state;
  }
  EXPECT_EQ(marked, 1);
}

TEST_F(ProjectTree, DepthSlicesReadTheirDepthsAndASliceWithoutPictureIsDisabledAndHidden) {
  // The text gives the first and last depth of a set and a single depth for one cut. Four cuts
  // from 0.50 at 0.10 end at 0.50 + 3 * 0.10 = 0.80, and three from 2.00 at 0.50 end at 3.00.
  // Pictures 55 and 56 are a set shown and hidden, 57 and 58 a single slice shown and hidden.
  struct Case {
    float depth, step;
    int32_t count;
    bool picture;
    const char* text;
    int image;
  };
  // A set's cuts go down a step each from the first.
  const Case cases[] = {{0.5F, 0.1F, 4, true, "Depth=0.50..0.80", 55},
                        {1.25F, 0, 1, true, "Depth=1.25", 57},
                        {0.3F, 0, 1, false, "Depth=0.30", 58},
                        {2.0F, 0.5F, 3, false, "Depth=2.00..3.00", 56}};
  int n = 0;
  for (const Case& c : cases) {
    // No such file is written, so the scan has no picture of its own. The test supplies one below
    // where the case calls for it.
    const int i = Project().AddScan(QDir(dir.path()).filePath(QStringLiteral("missing%1.png").arg(n++)));
    TScan* scan = Project().GetScan(i);
    scan->Z00m = c.depth;
    scan->Stepm = c.step;
    scan->CountSlices = c.count;
    if (c.picture) {
      // An empty bitmap is enough here: the tree needs only to find a picture object, not its
      // contents.
      scan->ScanBMP = std::make_unique<TBitmap32>();
      scan->Visible = true;
    }
  }
  form->CreatePrjTreeView(nullptr);
  TTreeNode* folder = Root()->Item(0);
  ASSERT_EQ(folder->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(folder->Item(i)->Text(), QString::fromLatin1(cases[i].text));
    EXPECT_EQ(folder->Item(i)->ImageIndex(), cases[i].image);
    EXPECT_EQ(folder->Item(i)->Enabled(), cases[i].picture);
    // Read after the rebuild: a slice with a picture keeps the visibility it was given, one
    // without ends up hidden.
    EXPECT_EQ(Project().GetScan(i)->Visible, cases[i].picture);
  }
}

// The key is sent to the tree's handler directly, after a click has selected the profile. Hiding
// must not close the panel or lose the selection, so that a second Space can bring the same
// profile back.
TEST_F(ProjectTree, SpaceOnAProfileNodeHidesItAndOpensItsPanel) {
  AddFiles(Site(), 3);
  UserClick(ProfileNode(0, 1));
  ASSERT_EQ(Site()->SelectedProfileIndex, 1);
  ASSERT_NE(Panel(), nullptr);
  FormProbe(*form).PrjTreeView->SetFocus();
  WORD key = VK_SPACE;
  FormProbe(*form).PrjTreeView->OnKeyDown(FormProbe(*form).PrjTreeView, key, TShiftState{});
  EXPECT_FALSE(Site()->Profile(1)->Visible);
  // Picture 59 marks a hidden profile, whatever picture it had before.
  EXPECT_EQ(ProfileNode(0, 1)->ImageIndex(), 59);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Profile);
  EXPECT_EQ(Panel()->target.Profile, 1);
  EXPECT_TRUE(FormProbe(*form).PropertyScrollBox->Visible());
  // A hidden selected profile has no strip; its neighbours keep theirs.
  EXPECT_EQ(StripNumbers(Site()), (std::vector<int32_t>{0, -1, 1}));
  // Space again shows it.
  FormProbe(*form).PrjTreeView->OnKeyDown(FormProbe(*form).PrjTreeView, key, TShiftState{});
  EXPECT_TRUE(Site()->Profile(1)->Visible);
  EXPECT_NE(ProfileNode(0, 1)->ImageIndex(), 59);
}

// The sort happens inside the click. An index noted before it would afterwards name another
// profile, so the window has to carry the clicked profile itself through the sort and the rebuild.
TEST_F(ProjectTree, AClickThatResortsTheSiteKeepsTheClickedProfileSelectedInTheRebuiltTree) {
  AddFiles(Site(), 3);
  // p2 is moved furthest to the side: the repaint the click brings sorts it
  // first.
  Site()->Profile(2)->Settings()->SetStartYShift(1000);
  // Kept as a pointer because the index is about to change from 2 to 0. The offsets are now 300,
  // 200 and 1000, so with the largest first the order becomes p2, p0, p1.
  TProfile* clicked = Site()->Profile(2);
  UserClick(ProfileNode(0, 2));
  EXPECT_EQ(Site()->Profile(0), clicked);
  EXPECT_EQ(Site()->SelectedProfile(), clicked);
  // The tree shows the new order and its selection is the clicked file's node.
  ASSERT_NE(FormProbe(*form).PrjTreeView->Selected(), nullptr);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected()->Text(), QStringLiteral("p2.dezo"));
  EXPECT_EQ(form->NodeData(FormProbe(*form).PrjTreeView->Selected())->Index, 0);
  QStringList texts;
  for (int i = 0; i < SiteNode(0)->Count(); ++i) texts << SiteNode(0)->Item(i)->Text();
  // The site's order p2, p0, p1 seen last first.
  EXPECT_EQ(texts, (QStringList{"p1.dezo", "p0.dezo", "p2.dezo"}));
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Profile);
  EXPECT_EQ(Panel()->target.Profile, 0);
}

// For a profile of the selected group the shown picture is shifted by its mode: 45 for mode 1, so
// 3 becomes 48 and 5 becomes 50, and 40 for mode 2, so 4 becomes 44 and 6 becomes 46. Mode 0,
// another group and the pictures 21, 47 and 52 are left as they are.
TEST_F(ProjectTree, GroupPicturesReplaceThePlainOnesButMissingFilePicturesStay) {
  struct Case {
    int32_t image;
    uint8_t mode;
    int32_t group;
    int32_t expected;
  };
  const Case cases[] = {
      {3, 1, 2, 48}, {4, 2, 2, 44}, {5, 1, 2, 50}, {6, 2, 2, 46}, {3, 0, 2, 3},  // single channel: no group
      {3, 2, 1, 3},                                                             // another group
      {21, 2, 2, 21}, {47, 1, 2, 47}, {52, 1, 2, 52},
  };
  // Only profiles whose group equals this one take the shifted picture; the case with group 1
  // checks that.
  Project().SelectedGroupRadar = 2;
  for (const Case& c : cases) {
    TProfile* p = AddMissing(Site(), QStringLiteral("/nowhere/g.dezo"));
    p->indImgTree = c.image;
    p->SetModeRadar(c.mode);
    p->SetGroupRadar(c.group);
  }
  form->CreatePrjTreeView(nullptr);
  // The profiles have no data files and were added in the order of the cases, so index i is case
  // i.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ProfileNode(0, static_cast<int>(i))->ImageIndex(), cases[i].expected) << i;
  // Picture 5 is asked for the whole of site 0. Profile 1, mode 2, shows 5 + 40 = 45 and profile
  // 0, mode 1, shows 5 + 45 = 50, while 21 and 47 refuse to be replaced.
  form->TreeSetAllProfileImages(0, 5);
  EXPECT_EQ(ProfileNode(0, 6)->ImageIndex(), 21);
  EXPECT_EQ(ProfileNode(0, 7)->ImageIndex(), 47);
  EXPECT_EQ(ProfileNode(0, 1)->ImageIndex(), 45);
  EXPECT_EQ(ProfileNode(0, 0)->ImageIndex(), 50);
}

// Icons are drawn on demand and added to the tree's image list. Colour and last argument both
// belong to what tells icons apart: the first request adds one, its repeats none, and the two
// variations one each, which makes three.
TEST_F(ProjectTree, ARepeatedIconRequestAddsNoPicture) {
  const int count = FormProbe(*form).TreeImageList->Count();
  const int a = form->GetIconsTree(0x0000FF, 3, 1);
  EXPECT_EQ(FormProbe(*form).TreeImageList->Count(), count + 1);
  EXPECT_EQ(form->GetIconsTree(0x0000FF, 3, 1), a);
  EXPECT_EQ(FormProbe(*form).TreeImageList->Count(), count + 1);
  EXPECT_NE(form->GetIconsTree(0x00FF00, 3, 1), a);
  EXPECT_NE(form->GetIconsTree(0x0000FF, 3, 0), a);
  EXPECT_EQ(FormProbe(*form).TreeImageList->Count(), count + 3);
}

// ---- the selection, its strips and rulers -------------------------------------------------------------------

TEST_F(ProjectTree, AHiddenNeighbourIsSkippedForTheNextVisibleOne) {
  AddFiles(Site(), 5);
  // One neighbour on each side of the selected profile, so at most three strips in all.
  FormProbe(*form).State.cNumProfilesOnVivira = 1;
  Site()->Profile(1)->Visible = false;
  form->ChangeSelected(0, 2);
  // The strip box as the selection leaves it shown.
  const int box = FormProbe(*form).ProfileScrollBox->Height();
  // Profile 1 is hidden, so the left neighbour of 2 is 0. Profile 3 is the right one, and 4 lies
  // beyond the single neighbour allowed and gets -1.
  EXPECT_EQ(StripNumbers(Site()), (std::vector<int32_t>{0, -1, 1, 2, -1}));
  // Rulers top first: the last strip given out is the top one.
  EXPECT_EQ(RulerColors(form->RightRulers()), (std::vector<TColor>{kRightRuler, kSelectedRuler, kLeftRuler}));
  EXPECT_EQ(RulerColors(form->LeftRulers()), (std::vector<TColor>{kRightRuler, kSelectedRuler, kLeftRuler}));
  EXPECT_EQ(form->RightRulers()[0]->RightAxis()->Title(), QStringLiteral("Depth, m   p3.dezo"));
  EXPECT_TRUE(form->RightRulers()[0]->RightAxis()->Visible());
  EXPECT_FALSE(form->RightRulers()[0]->LeftAxis()->Visible());
  EXPECT_TRUE(form->LeftRulers()[0]->LeftAxis()->Visible());
  const int32_t H = Site()->HeightChartFrame;
  // Twenty pixels are taken off the box and the rest is shared by the three strips. The division
  // drops the remainder, so a pixel or two may be left over.
  EXPECT_EQ(H, (box - 20) / 3);
  EXPECT_EQ(form->RightRulers()[0]->Height(), H);
  // Each depth ruler spans the depth of one strip's height.
  const TProfile* p3 = Site()->Profile(3);
  const double depth = static_cast<double>(p3->PxToLength(H, PropInM11, Site()->ZoomFactor));
  // One more pixel must give another depth. Otherwise the comparison below could not tell a ruler
  // of the right height from one a pixel off.
  EXPECT_NE(depth, static_cast<double>(p3->PxToLength(H + 1, PropInM11, Site()->ZoomFactor)));
  EXPECT_NEAR(form->RightRulers()[0]->RightAxis()->Maximum() - form->RightRulers()[0]->RightAxis()->Minimum(), depth,
              1e-9);
  // The left ruler counts time where the right one counts depth, over the same strip height.
  const double time = static_cast<double>(p3->PxToTime(H, Site()->ZoomFactor));
  EXPECT_NEAR(form->LeftRulers()[0]->LeftAxis()->Maximum() - form->LeftRulers()[0]->LeftAxis()->Minimum(), time, 1e-9);
  // The first strip given out is the lowest.
  EXPECT_EQ(Site()->Profile(0)->Strip().ProfileChart_StartY(), 2 * H);
  EXPECT_EQ(Site()->Profile(3)->Strip().ProfileChart_StartY(), 0);
  // The tree tells the strips apart.
  EXPECT_EQ(ProfileNode(0, 0)->ImageIndex(), 6);
  EXPECT_EQ(ProfileNode(0, 2)->ImageIndex(), 5);
  EXPECT_EQ(ProfileNode(0, 3)->ImageIndex(), 4);
  EXPECT_EQ(ProfileNode(0, 4)->ImageIndex(), 3);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), ProfileNode(0, 2));

  // Another selection replaces the rulers.
  form->ChangeSelected(0, 0);
  // The first profile has nothing to its left. The hidden one is skipped again, so profile 2
  // becomes its right neighbour and two strips remain.
  EXPECT_EQ(StripNumbers(Site()), (std::vector<int32_t>{0, -1, 1, -1, -1}));
  EXPECT_EQ(RulerColors(form->RightRulers()), (std::vector<TColor>{kRightRuler, kSelectedRuler}));
}

// The user makes the window taller, maximises it, restores it and makes it
// lower, with a profile selected: at each size the side rulers are painted
// as high as the strips the box now holds, their titles shortened to that
// height; the same profile stays selected, the strips stay scrolled where they
// were, and the profile's unsaved change waits (its file keeps its bytes).
TEST_F(ProjectTree, TheSideRulersFollowTheWindowsSizeAndTheSelectionStaysAsItWas) {
  // A long prefix, so that the whole title fits beside a tall strip but not beside one of the
  // starting height.
  const QString prefix = QStringLiteral("bridge-survey-north-");
  // Traces deep enough for strips wider than the box at the zoom below.
  AddFiles(Site(), 3, prefix, 1200);
  // Radargrams far deeper than a strip, so the strips scroll in depth too.
  for (TProfile* p : Site()->Profiles()) {
    p->Settings()->Bmp = std::make_unique<TBitmap>();
    p->Settings()->Bmp->SetPixelFormat(pf24bit);
    p->Settings()->Bmp->SetSize(1000, 3000);
  }
  FormProbe(*form).State.cNumProfilesOnVivira = 1;
  // A zoom at which the strips are wider than the box.
  form->AfterChangeZoom(3);
  UserClick(ProfileNode(0, 1));
  Application->ProcessMessages();
  ASSERT_EQ(Site()->SelectedProfileIndex, 1);
  TProfile* selected = Site()->Profile(1);
  selected->Settings()->SetComments(QStringLiteral("moved aside"));
  // The change is made but not saved. A resize must not count as leaving the profile, since
  // leaving is what writes a changed one to its file.
  selected->Settings()->SetNeedForSave(true);
  // Bytes and modification time together: the time also betrays a file that was rewritten with the
  // same contents.
  struct TFileState {
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const TFileState&) const = default;
  };
  const auto fileState = [](const TProfile* p) {
    const QString path = p->Settings()->GetFileName();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return TFileState{file.readAll(), QFileInfo(path).lastModified()};
  };
  // Taken after the profile was changed in memory, so what is compared later is the file still
  // without the new comment.
  std::vector<TFileState> files;
  for (const TProfile* p : Site()->Profiles()) files.push_back(fileState(p));
  TScrollBox& box = *FormProbe(*form).ProfileScrollBox;
  TScrollBar& depth = *FormProbe(*form).FDepthScrollBar;
  box.SetHorzScrollPosition(150);
  depth.SetPosition(40);
  // A position out of range might have been cut down. The two checks make sure that 150 and 40
  // were really taken, or the later comparisons would mean little.
  ASSERT_EQ(box.HorzScrollPosition(), 150);
  ASSERT_EQ(depth.Position(), 40);
  // The distance at the left edge and the depth caption are kept as the window shows them now.
  // Each step must leave both exactly the same.
  const double distance = FormProbe(*form).FTopChart->TopAxis()->Minimum();
  const QString depthText = FormProbe(*form).DepthLabel->Caption();
  // The selected profile's name does not fit beside a strip of the start.
  const QString wholeTitle = QStringLiteral("Depth, m   ") + prefix + QStringLiteral("1.dezo");
  // The title has to start out shortened. Only then does a whole title after growing show that it
  // was fitted again to the new height.
  ASSERT_NE(form->RightRulers().at(1)->RightAxis()->Title(), wholeTitle);

  // Whether the ruler has room for the whole name is told where it is sure.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::optional<bool> wholeName;
  };
  // The steps build on one another. The window grows by 600, restoring it brings that size back,
  // and the last step takes off 560, which leaves it 40 pixels taller than at the start and the
  // name too long again. How tall a maximised window is depends on the screen, so nothing is
  // claimed for the title there.
  const Step steps[] = {
      {"much taller", [&] { form->SetBounds(form->Left(), form->Top(), form->Width(), form->Height() + 600); }, true},
      {"maximised", [&] { form->SetWindowState(wsMaximized); }, std::nullopt},
      {"restored", [&] { form->SetWindowState(wsNormal); }, true},
      {"lower", [&] { form->SetBounds(form->Left(), form->Top(), form->Width(), form->Height() - 560); }, false},
  };
  int shown = box.Height();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    Application->ProcessMessages();
    // A step that left the height alone would prove nothing, since the old rulers would still fit.
    ASSERT_NE(box.Height(), shown) << "the strip box has another height";
    shown = box.Height();
    const int H = (shown - 20) / 3;
    for (TPanel* panel : {FormProbe(*form).RightRulerPanel, FormProbe(*form).LeftRulerPanel}) {
      // The bands are read from what the panel paints, not from the chart objects, so rulers with
      // the right size that were not repainted would be noticed.
      const std::vector<TShownBand> bands = ShownBands(*panel);
      // More than three bands are allowed: the strips do not fill the box, so something else may
      // be painted below them.
      ASSERT_GE(bands.size(), 3u);
      const TColor colours[] = {kRightRuler, kSelectedRuler, kLeftRuler};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[i].Colour, colours[i]) << panel->Name().toStdString() << " " << i;
        EXPECT_EQ(bands[i].Rows, H) << panel->Name().toStdString() << " " << i;
      }
    }
    if (step.wholeName) {
      EXPECT_EQ(form->RightRulers().at(1)->RightAxis()->Title() == wholeTitle, *step.wholeName)
          << form->RightRulers().at(1)->RightAxis()->Title().toStdString();
    }
    EXPECT_EQ(Site()->SelectedProfileIndex, 1);
    EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), ProfileNode(0, 1));
    EXPECT_EQ(box.HorzScrollPosition(), 150);
    EXPECT_EQ(FormProbe(*form).FTopChart->TopAxis()->Minimum(), distance);
    EXPECT_EQ(depth.Position(), 40);
    EXPECT_EQ(FormProbe(*form).DepthLabel->Caption(), depthText);
    // Files of the neighbours are compared too, not only that of the changed profile.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fileState(Site()->Profile(i)) == files[i]) << i;
    EXPECT_TRUE(selected->Settings()->GetNeedForSave());
  }
}

// The window is resized while a selection lays out its strips (the user does
// it while the message about a profile too long for the proportion is up):
// once the selection stands, its strips and rulers have the height of the box
// as it is then, each ruler level with its strip.
TEST_F(ProjectTree, AResizeWhileTheStripsAreLaidOutIsTakenInWhenTheyStand) {
  // A profile of 9000 traces, long enough to bring up the message in this proportion. The trace
  // count and the length of incl are brought into line before FillRaw is called on them.
  record_fixtures::TRecordFields longFields = profile_fields::PlacedProfileFields(16);
  longFields.maxTrace = 9000;
  longFields.incl.resize(9000);
  longFields.FillRaw();
  QStringList names;
  for (int i = 0; i < 3; ++i)
    names << profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("p%1.dezo").arg(i),
                                              i == 2 ? longFields : profile_fields::PlacedProfileFields(16));
  // AddFiles writes files that are alike, so its steps are repeated here by hand: offsets of 300,
  // 200 and 100 to hold the order, the scale factors, and profile 0 as reference.
  Site()->AddProfilesNoSort(QString(), names, nullptr);
  for (int i = 0; i < 3; ++i) Site()->Profile(i)->Settings()->SetStartYShift(100 * (3 - i));
  for (TProfile* p : Site()->Profiles()) p->ComputeScaleFactors();
  Site()->SetEtalonParamProfile(0);
  form->CreatePrjTreeView(nullptr);
  FormProbe(*form).State.cNumProfilesOnVivira = 1;
  // The long profile's strip comes last, after two strips with rulers.
  ASSERT_EQ(Site()->Profile(2)->Settings()->GetFileName(), names[2]);
  TScrollBox& box = *FormProbe(*form).ProfileScrollBox;
  // The window as a first selection leaves it (without the long profile).
  form->ChangeSelected(0, 0);
  Application->ProcessMessages();

  struct Case {
    const char* what;
    std::function<void()> whileAsked;
  };
  const Case cases[] = {
      {"maximised and restored",
       [&] {
         // The window ends at the size it had, but it was resized twice while the strips were
         // being laid out.
         form->SetWindowState(wsMaximized);
         Application->ProcessMessages();
         form->SetWindowState(wsNormal);
         Application->ProcessMessages();
       }},
      {"taller",
       [&] {
         // This size stays, so strips laid out before the message would be too low for the box
         // afterwards.
         form->SetBounds(form->Left(), form->Top(), form->Width(), form->Height() + 240);
         Application->ProcessMessages();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The proportion the long profile is too long for, and its message not told yet.
    FormProbe(*form).State.FProportional = PropInM11;
    // The message is told once per strip. Without taking the mark back, the second case would get
    // no message and its resize would never happen.
    Site()->Profile(2)->Strip().SetTooLargeTold(false);
    Site()->SetRealResizeProfileBMP();
    std::vector<QString> asked;
    // The handler stands in for the message box and runs inside ChangeSelected, so the window is
    // resized in the middle of the layout, when part of the strips already have their rulers.
    TDialogScript::SetUnexpectedHandler([&](const QString& description) {
      asked.push_back(description);
      c.whileAsked();
    });
    form->ChangeSelected(0, 1);
    // The handler above refers to locals of this loop, so it is replaced before messages are
    // processed. From here on an unexpected dialog fails the test.
    InstallFailingDialogHandler();
    Application->ProcessMessages();
    // Exactly one message: laying the strips out again after the resize must not tell the user a
    // second time.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("The GPR profile is too large to display in this mode.")))
        << asked[0].toStdString();
    ASSERT_EQ(Site()->SelectedProfileIndex, 1);
    // Worked out from the box after the resize, not from the height the layout started with.
    const int H = (box.Height() - 20) / 3;
    for (TPanel* panel : {FormProbe(*form).RightRulerPanel, FormProbe(*form).LeftRulerPanel}) {
      const std::vector<TShownBand> bands = ShownBands(*panel);
      ASSERT_GE(bands.size(), 3u);
      const TColor colours[] = {kRightRuler, kSelectedRuler, kLeftRuler};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[i].Colour, colours[i]) << panel->Name().toStdString() << " " << i;
        // The first band starts at 0 and the next ones follow without a gap, at H and 2 * H.
        EXPECT_EQ(bands[i].Top, i * H) << panel->Name().toStdString() << " " << i;
        EXPECT_EQ(bands[i].Rows, H) << panel->Name().toStdString() << " " << i;
      }
    }
    // Top first: the right neighbour's strip, the selected one, the left one.
    const std::vector<TChart*> rulers = form->RightRulers();
    ASSERT_EQ(rulers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      // Rulers run from the top, strips from the bottom: i = 0 pairs the top ruler with profile 2,
      // i = 2 the lowest ruler with profile 0.
      const TProfile* strip = Site()->Profile(2 - i);
      EXPECT_EQ(strip->Strip().ProfileChart_Height(), H) << i;
      // Strip and ruler live in different controls. Both tops are converted to the window's
      // coordinates, since equal offsets within their own parents would not prove that they are
      // level.
      EXPECT_EQ(PointIn(*FormProbe(*form).PB, TPoint{0, strip->Strip().ProfileChart_StartY()}, *form).Y,
                PointIn(*rulers[i], TPoint{0, 0}, *form).Y)
          << i;
    }
  }
}

// Strip numbers are handed out from 0 without gaps, in site order. With profile 4 selected, its
// left neighbour 3 gets 0 and it gets 1 itself. With profile 2 selected but hidden, 1 and 3 get 0
// and 1.
TEST_F(ProjectTree, TheStripsOfEachSelection) {
  struct Case {
    const char* what;
    int32_t selected;
    std::vector<int> hidden;
    std::vector<int32_t> strips;
  };
  const Case cases[] = {
      {"the first profile: right neighbours only", 0, {}, {0, 1, -1, -1, -1}},
      {"the last profile: left neighbours only", 4, {}, {-1, -1, -1, 0, 1}},
      {"a hidden selected profile: its neighbours, no strip of its own", 2, {2}, {-1, 0, -1, 1, -1}},
      {"nothing selected: no strips", -1, {}, {-1, -1, -1, -1, -1}},
  };
  AddFiles(Site(), 5);
  FormProbe(*form).State.cNumProfilesOnVivira = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made visible again because the cases share one site, and a profile hidden for one case would
    // shift the strips of the next.
    for (int i = 0; i < 5; ++i) Site()->Profile(i)->Visible = true;
    for (int i : c.hidden) Site()->Profile(i)->Visible = false;
    form->ChangeSelected(0, c.selected);
    EXPECT_EQ(StripNumbers(Site()), c.strips);
    EXPECT_EQ(Site()->SelectedProfileIndex, c.selected);
    int shown = 0;
    for (int32_t n : c.strips) shown += n >= 0 ? 1 : 0;
    // One ruler per strip, so a hidden selected profile brings no ruler either, and with nothing
    // selected the list is empty.
    EXPECT_EQ(static_cast<int>(form->RightRulers().size()), shown);
  }
}

// Profile 2 is of group 1, and so are 0 and 3. They are shown with it although the neighbour count
// is 0, while profile 1 of group 2 gets no strip in spite of lying between them.
TEST_F(ProjectTree, AGpsProfileOfARadarGroupShowsItsGroupsChannels) {
  const int32_t groups[] = {1, 2, 1, 1};
  for (int32_t g : groups) {
    TProfile* p = AddMissing(Site(), QStringLiteral("/nowhere/g.dezo"));
    p->Gps().SetGPS(true);
    p->SetModeRadar(2);
    p->SetGroupRadar(g);
  }
  FormProbe(*form).State.cNumProfilesOnVivira = 0;
  form->ChangeSelected(0, 2);
  // Selecting the profile also makes its group the project's selected one, which the tree's group
  // pictures go by.
  EXPECT_EQ(Project().SelectedGroupRadar, 1);
  EXPECT_EQ(StripNumbers(Site()), (std::vector<int32_t>{0, -1, 1, 2}));
  EXPECT_EQ(RulerColors(form->RightRulers()), (std::vector<TColor>{kRightRuler, kSelectedRuler, kLeftRuler}));
}

// With no strips to count, the frame height follows the number of profiles in the site. Eight
// profiles give fifths of the box, not eighths, and three give thirds.
TEST_F(ProjectTree, EightProfilesAndNoStripsShareAFifthOfTheStripBox) {
  for (int i = 0; i < 8; ++i) AddMissing(Site(), QStringLiteral("/nowhere/e.dezo"));
  form->ChangeSelected(0, -1);
  EXPECT_EQ(Site()->HeightChartFrame, (FormProbe(*form).ProfileScrollBox->Height() - 20) / 5);
  // Three profiles: a third each.
  form->AddSite();
  for (int i = 0; i < 3; ++i) AddMissing(Site(1), QStringLiteral("/nowhere/t.dezo"));
  // The height is kept for each site, so the second site gets its own value while nothing is
  // selected in it.
  form->ChangeSelected(1, -1);
  EXPECT_EQ(Site(1)->HeightChartFrame, (FormProbe(*form).ProfileScrollBox->Height() - 20) / 3);
}

// The box is 15 pixels high, less than the 20 taken off before sharing. The frame height must come
// out as 0 and not as a negative number, and the selection must still go through.
TEST_F(ProjectTree, AStripBoxTooLowForAStripBuildsNoRulers) {
  AddFiles(Site(), 3);
  // Taken out of the automatic layout first, so that the height set next is not overruled by the
  // alignment.
  FormProbe(*form).ProfileScrollBox->SetAlign(alNone);
  FormProbe(*form).ProfileScrollBox->SetHeight(15);
  FormProbe(*form).State.cNumProfilesOnVivira = 1;
  form->ChangeSelected(0, 1);
  EXPECT_EQ(Site()->HeightChartFrame, 0);
  EXPECT_TRUE(form->RightRulers().empty());
  EXPECT_TRUE(form->LeftRulers().empty());
  EXPECT_EQ(StripNumbers(Site()), (std::vector<int32_t>{0, 1, 2}));
  // The strips keep their numbers and a height of one pixel, so whatever works with the strip
  // height does not meet a zero.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Site()->Profile(i)->Strip().ProfileChart_Height(), 1);
}

// A container's channels are told apart by their numbers, as the
// acquisition program numbers them; a single-channel file and a container of
// one channel keep the file's name.
TEST_F(ProjectTree, AContainersChannelsAreNamedByTheirNumber) {
  AddFiles(Site(), 1);
  frn_fixture::TContainerFields three, one;
  three.records = {frn_fixture::ChannelFields(0, 0, 0), frn_fixture::ChannelFields(0, 50000, 0),
                   frn_fixture::ChannelFields(0, 100000, 0)};
  // A container with a single record is shown by its bare file name, since there is no other
  // channel to tell it from.
  one.records = {frn_fixture::ChannelFields(0, 150000, 0)};
  const QString c3g = QDir(dir.path()).filePath(QStringLiteral("c3g.frn"));
  const QString c1 = QDir(dir.path()).filePath(QStringLiteral("c1.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(c3g, three.Build()));
  ASSERT_TRUE(frn_fixture::WriteFile(c1, one.Build()));
  Site()->AddProfilesNoSort(QString(), {c3g, c1}, nullptr);
  // One plain file, three channels of the first container and one of the second: 1 + 3 + 1 = 5.
  ASSERT_EQ(Site()->ProfilesCount(), 5);
  form->CreatePrjTreeView(nullptr);
  QStringList texts;
  for (int i = 0; i < SiteNode(0)->Count(); ++i) {
    TTreeNode* node = SiteNode(0)->Item(i);
    texts << node->Text();
    // The number expected in the text is taken from the profile behind the node, so the check
    // holds in whatever order the channels stand.
    const TProfile* p = Site()->Profile(form->NodeData(node)->Index);
    if (p->Settings()->GetFileName() == c3g) {
      EXPECT_EQ(node->Text(), QStringLiteral("c3g.frn #%1").arg(p->NumChannal));
    }
  }
  // Sorted because only the set of names matters here, not the order of the nodes.
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"c1.frn", "c3g.frn #0", "c3g.frn #1", "c3g.frn #2", "p0.dezo"}));
}

// Channels 0, 1 and 3 are of group 3. Leaving 0 has to write 0 and 1 and pass over 3, whose change
// is not flagged. Profile 2 has group 0 and becomes the selected one, so it waits until it is left
// itself.
TEST_F(ProjectTree, LeavingAChangedChannelSavesEveryChangedChannelOfItsGroup) {
  AddFiles(Site(), 4);
  const int32_t groups[] = {3, 3, 0, 3};
  for (int i = 0; i < 4; ++i) {
    TProfile* p = Site()->Profile(i);
    p->SetGroupRadar(groups[i]);
    p->Settings()->SetComments(QStringLiteral("changed%1").arg(i));
    // Profile 3 is given a new comment too but no flag. If its file held the comment afterwards,
    // the save would have gone by the group alone.
    p->Settings()->SetNeedForSave(i != 3);
  }
  form->ChangeSelected(0, 0);
  // Selecting another profile is what triggers the save of the one being left; the first selection
  // above left nothing.
  form->ChangeSelected(0, 2);
  const auto fileHolds = [&](int i) {
    QFile f(Site()->Profile(i)->Settings()->GetFileName());
    f.open(QIODevice::ReadOnly);
    const QString text = QStringLiteral("changed%1").arg(i);
    // Searches for the comment as UTF-16 text, two bytes per character, which is how it is
    // expected to stand in the file.
    return f.readAll().contains(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
  };
  EXPECT_TRUE(fileHolds(0));
  EXPECT_TRUE(fileHolds(1));  // the group's other changed channel
  EXPECT_FALSE(fileHolds(2));  // no group of its own yet: stays until it is left
  EXPECT_FALSE(fileHolds(3));  // unchanged
  EXPECT_FALSE(Site()->Profile(0)->Settings()->GetNeedForSave());
  EXPECT_FALSE(Site()->Profile(1)->Settings()->GetNeedForSave());
  EXPECT_TRUE(Site()->Profile(2)->Settings()->GetNeedForSave());
}

// A save that fails must neither lose the change nor trap the user on the profile: it is reported
// once, the flag stays up so that the change still counts as unsaved, and the new selection takes
// effect.
TEST_F(ProjectTree, AFailedSaveIsReportedKeepsItsFlagAndTheSelectionGoesOn) {
  AddFiles(Site(), 2);
  form->ChangeSelected(0, 0);
  TSettingData* s = Site()->Profile(0)->Settings();
  // The folder "gone" is never made, so the file cannot be created there.
  s->SetFileName(QDir(dir.path()).filePath(QStringLiteral("gone/p0.dezo")));
  s->SetNeedForSave(true);
  // The answer is queued beforehand because the message comes up inside ChangeSelected.
  TDialogScript::QueueAnswer(mrOk);
  form->ChangeSelected(0, 1);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(TDialogScript::Shown()[0].Text.contains(QStringLiteral("gone/p0.dezo")));
  EXPECT_TRUE(s->GetNeedForSave());
  EXPECT_EQ(Site()->SelectedProfileIndex, 1);
}

// The pairs are a profile past the end of its site, a site that does not exist, and a missing site
// with profile -1. The last one shows that "no profile" is accepted only for a real site.
TEST_F(ProjectTree, OutOfRangeSelectionsChangeNothing) {
  AddFiles(Site(), 2);
  form->ChangeSelected(0, 1);
  for (auto [site, profile] : {std::pair{0, 2}, std::pair{1, 0}, std::pair{5, -1}}) {
    form->ChangeSelected(site, profile);
    EXPECT_EQ(Project().SelectedSiteIndex(), 0);
    EXPECT_EQ(Site()->SelectedProfileIndex, 1);
  }
  // The same holds for the calls that take a site, profile or scan number directly: a number out
  // of range leaves the tree's selection where it was.
  form->TreeChangeProfile(0, 7, 5);
  form->ShowScanPanel(3);
  form->SelectProfileNode(4, 0);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), ProfileNode(0, 1));
}

// ---- property panels ---------------------------------------------------------------------------------------

TEST_F(ProjectTree, EachProfileGetsThePanelOfItsKind) {
  struct Case {
    uint8_t mode;
    bool gps;
    TTypeProfiles type;
    bool shown;
    TPanelKind kind;
  };
  // In the site's own order: a master with a track is placed by its device
  // (here at 0, after the others), a linear GPS profile comes last.
  const Case cases[] = {{0, false, tpLinear, true, TPanelKind::Profile},
                        {1, false, tpLinear, true, TPanelKind::ProfileMaster},
                        {2, false, tpLinear, true, TPanelKind::ProfileSlave},
                        {3, false, tpLinear, false, TPanelKind::Profile},
                        {1, true, tpArc, true, TPanelKind::ProfileMaster},
                        {0, true, tpLinear, true, TPanelKind::ProfileSlave}};
  // The files are written alike and get their mode, GPS flag and type afterwards, so only those
  // three fields can decide which panel opens.
  AddFiles(Site(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    TProfile* p = Site()->Profile(static_cast<int>(i));
    p->SetModeRadar(cases[i].mode);
    p->Gps().SetGPS(cases[i].gps);
    p->TypeProfiles = cases[i].type;
  }
  // Selecting repaints the site and that sorts it. The cases are listed in the order the sort
  // produces, so index i goes on meaning case i.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    form->ChangeSelected(0, static_cast<int>(i));
    form->EditProfile(0);
    // Mode 3 is the case without a panel, so nothing may be left open from the profile before it.
    ASSERT_EQ(Panel() != nullptr, cases[i].shown);
    if (!Panel()) continue;
    EXPECT_EQ(Panel()->Kind(), cases[i].kind);
    EXPECT_EQ(form->PanelKind(), TPropertyPanelKind::Profile);
    EXPECT_EQ(FormProbe(*form).PropertyScrollBox->Height(), Panel()->Height() + 4);
  }
  // A missing data file gets no panel and a low property box.
  // Repainting the site sorts it: the missing file moves before the linear GPS
  // profile and stays the selected one.
  TProfile* missing = AddMissing(Site(), QStringLiteral("/nowhere/x.dezo"));
  // The missing file was just added at the end and is selected by that index. The sort then moves
  // it, so the check that follows compares the profile itself and not the number.
  form->ChangeSelected(0, Site()->ProfilesCount() - 1);
  form->EditProfile(0);
  EXPECT_EQ(Site()->SelectedProfile(), missing);
  const TProfile* last = Site()->Profile(Site()->ProfilesCount() - 1);
  EXPECT_TRUE(last->isGPS() && last->TypeProfiles == tpLinear);
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_EQ(FormProbe(*form).PropertyScrollBox->Height(), 10);
}

// The button's message reaches the window as WM_CLOSEPROPERTYPANEL. Three outcomes are checked:
// panel and box go, the panel goes but the box stays (surface marker), or both stay (polyline
// marker, scans, scan).
TEST_F(ProjectTree, ThePanelsOkButtonClosesSomePanelsAndKeepsOthers) {
  struct Case {
    TPanelKind kind;
    bool freed;
    bool boxShown;
  };
  const Case cases[] = {{TPanelKind::Project, true, false},      {TPanelKind::Profile, true, false},
                        {TPanelKind::ProfileMaster, true, false}, {TPanelKind::ProfileSlave, true, false},
                        {TPanelKind::BaseLine, true, false},     {TPanelKind::ObjMarker, true, false},
                        {TPanelKind::SurfMarker, true, true},    {TPanelKind::PolyLineMarker, false, true},
                        {TPanelKind::Scans, false, true},        {TPanelKind::Scan, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    form->ShowPanel(c.kind, TPanelTarget{});
    Application->ProcessMessages();
    // Opening this case's panel may have replaced one kept by the case before, which is freed
    // while messages are processed. The list is emptied after that, so it records this case alone.
    freed.clear();
    ASSERT_NE(Panel(), nullptr);
    SendMessage(form->Handle(), WM_CLOSEPROPERTYPANEL, 0, 0);
    // The panel is freed only when messages are processed, so the checks have to come after this.
    Application->ProcessMessages();
    EXPECT_EQ(freed == std::vector<TPanelKind>{c.kind}, c.freed);
    EXPECT_EQ(Panel() == nullptr, c.freed);
    EXPECT_EQ(FormProbe(*form).PropertyScrollBox->Visible(), c.boxShown);
  }
}

// A panel's own handler may cause its panel to be replaced. If it were freed on the spot, the
// handler would return into a destroyed object, so the window hides the old panel and frees it
// once messages are processed.
TEST_F(ProjectTree, APanelWhoseHandlerClosesItIsFreedOnlyAfterTheHandlerReturned) {
  AddFiles(Site(), 2);
  form->ShowPanel(TPanelKind::Profile, TPanelTarget{});
  auto* panel = Panel();
  ASSERT_NE(panel, nullptr);
  bool aliveAfterRebuild = false;
  // A panel edit that rebuilds the tree and reopens the profile panel.
  panel->OnClick = [&](TObject*) {
    form->ReIndexTreeProfile();
    form->ChangeSelected(0, 1);
    form->EditProfile(0);
    // Evaluated while the handler is still running, after the panel was replaced. Reading the kind
    // touches the old object itself.
    aliveAfterRebuild = freed.empty() && panel->Kind() == TPanelKind::Profile;
  };
  panel->OnClick(panel);
  EXPECT_TRUE(aliveAfterRebuild);
  // The old panel was still alive when the new one was made, so the two cannot share an address
  // and comparing the pointers is meaningful.
  EXPECT_NE(Panel(), panel);
  // Alive but hidden, so the user does not see two panels in the meantime.
  EXPECT_FALSE(panel->Visible());
  Application->ProcessMessages();
  EXPECT_EQ(freed, std::vector<TPanelKind>{TPanelKind::Profile});
}

// Click after click through the nodes of two sites, as a user goes through
// them with the mouse: each click opens the panel of its node and moves the
// selection to what it names; a marker keeps its profile selected.
TEST_F(ProjectTree, TreeNodesOpenTheirPanelsClickAfterClick) {
  AddFiles(Site(), 2);
  // An object marker and a surface marker on the same profile. Each kind is counted from 0, so the
  // surface marker is child 1 of the node but marker 0 in the panel's target.
  Site()->Profile(1)->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("m"), 3, 4);
  Site()->Profile(1)->Settings()->SurfaceMarkersArray->Add(0, 4, QStringLiteral("s"));
  form->AddSite();
  AddFiles(Site(1), 2, QStringLiteral("q"));
  Project().AddScan(QDir(dir.path()).filePath(QStringLiteral("slice.png")));
  form->CreatePrjTreeView(Site()->Profile(1));
  // A click may rebuild the tree: each node is found when it is clicked, its
  // parent unfolded first as the user would.
  const auto marker = [this](int s, int p, int i) {
    // Returns a function and not a node, because the nodes known now may be gone by the time the
    // case runs.
    return [this, s, p, i] {
      TTreeNode* profile = ProfileNode(s, p);
      profile->SetExpanded(true);
      return profile->Item(i);
    };
  };
  const auto profile = [this](int s, int p) { return [this, s, p] { return ProfileNode(s, p); }; };
  const auto site = [this](int s) { return [this, s] { return SiteNode(s); }; };
  struct Case {
    const char* what;
    std::function<TTreeNode*()> node;
    TPanelKind kind;
    int site, profile, marker;           // the panel's target
    int selectedSite, selectedProfile;  // the selection afterwards
  };
  // The first two cases expect site 1 with no profile, since the second site was added last and
  // adding a site selects it. The order of the rows matters: each starts from the selection the
  // one before left, and the final project click still finds q0 selected in site 1.
  const Case cases[] = {
      {"project", [this] { return Root(); }, TPanelKind::Project, -1, -1, -1, 1, -1},
      {"depth slices", [this] { return Root()->Item(0); }, TPanelKind::Scans, -1, -1, -1, 1, -1},
      {"site 1", site(0), TPanelKind::BaseLine, 0, -1, -1, 0, -1},
      {"profile p1", profile(0, 1), TPanelKind::Profile, 0, 1, -1, 0, 1},
      {"its object marker", marker(0, 1, 0), TPanelKind::ObjMarker, 0, 1, 0, 0, 1},
      {"its surface marker", marker(0, 1, 1), TPanelKind::SurfMarker, 0, 1, 0, 0, 1},
      {"profile q0 of site 2", profile(1, 0), TPanelKind::Profile, 1, 0, -1, 1, 0},
      {"profile q1", profile(1, 1), TPanelKind::Profile, 1, 1, -1, 1, 1},
      {"site 2", site(1), TPanelKind::BaseLine, 1, -1, -1, 1, -1},
      {"profile p0 of site 1", profile(0, 0), TPanelKind::Profile, 0, 0, -1, 0, 0},
      {"profile p1 again", profile(0, 1), TPanelKind::Profile, 0, 1, -1, 0, 1},
      {"the object marker again", marker(0, 1, 0), TPanelKind::ObjMarker, 0, 1, 0, 0, 1},
      {"profile q0 again", profile(1, 0), TPanelKind::Profile, 1, 0, -1, 1, 0},
      {"the project again", [this] { return Root(); }, TPanelKind::Project, -1, -1, -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTreeNode* node = c.node();
    ASSERT_NE(node, nullptr);
    UserClick(node);
    // The same node object is expected, so these clicks must not rebuild the tree. AddFiles gave
    // the profiles offsets that already match their order, which leaves the sort nothing to move.
    EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), node);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Kind(), c.kind);
    EXPECT_EQ(Panel()->target.Site, c.site);
    EXPECT_EQ(Panel()->target.Profile, c.profile);
    EXPECT_EQ(Panel()->target.Marker, c.marker);
    EXPECT_EQ(Project().SelectedSiteIndex(), c.selectedSite);
    ASSERT_NE(Project().SelectedSite(), nullptr);
    EXPECT_EQ(Project().SelectedSite()->SelectedProfileIndex, c.selectedProfile);
    EXPECT_FALSE(FormProbe(*form).State.flArrowsClick) << "the next click acts too";
  }
  TMarkerPanelSelection shown;
  EXPECT_FALSE(form->ShownMarkerPanel(shown));  // the fake tells no marker
}

// Both keys end on another kind of node than the one clicked: Home on the project and End on the
// last profile. Going back to the site's node then has to open its panel again, although it is the
// very node that was clicked before the key.
TEST_F(ProjectTree, AClickAfterTheTreesOwnKeysMovedTheSelectionOpensThePanelOfTheNodeClicked) {
  AddFiles(Site(), 2);
  form->CreatePrjTreeView(Site()->Profile(1));
  // Keys the tree handles itself move the selection and open that node's
  // panel; the next click opens the clicked node's panel as every click does.
  const struct {
    const char* name;
    WORD key;
    TPanelKind kind;
  } keys[] = {{"Home", VK_HOME, TPanelKind::Project}, {"End", VK_END, TPanelKind::Profile}};
  for (const auto& [name, key, kind] : keys) {
    SCOPED_TRACE(name);
    UserClick(SiteNode(0));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Kind(), TPanelKind::BaseLine);
    FormProbe(*form).PrjTreeView->SetFocus();
    // Sent to the control as a key press and not to the handler directly, so it is the tree's own
    // navigation that moves the selection.
    SendKey(*FormProbe(*form).PrjTreeView, key);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Kind(), kind);
    UserClick(SiteNode(0));
    EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), SiteNode(0));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Kind(), TPanelKind::BaseLine) << "the click after the key did not open the site's panel";
  }
}

// ---- clicks, actions and the folder of a node --------------------------------------------------------------

TEST_F(ProjectTree, AnArrowClickSelectsItsProfileAndABaseLineClickItsSite) {
  AddFiles(Site(), 3);
  // Adding the second site selects it, so the click on an arrow of the first one has a selection
  // to change.
  form->AddSite();
  Site()->ArrowSeries->SetTag(1);
  // Adding the files gave each profile its arrow; the first two are laid
  // where the view below shows them apart.
  ASSERT_EQ(Site()->ArrowSeries->Count(), 3);
  // Two upright arrows at x = 2 and x = 6, each running from y = 0 to y = 4. The third is moved to
  // x = 50, outside the view of -1 to 11, where it cannot be hit by mistake.
  const double arrowX[] = {2, 6};
  for (int i = 0; i < 2; ++i) {
    Site()->ArrowSeries->SetXValue(i, arrowX[i]);
    Site()->ArrowSeries->SetYValue(i, 0);
    Site()->ArrowSeries->SetEndXValue(i, arrowX[i]);
    Site()->ArrowSeries->SetEndYValue(i, 4);
  }
  Site()->ArrowSeries->SetXValue(2, 50);
  Site()->ArrowSeries->SetEndXValue(2, 50);
  form->SetViewRect(vrXY, -1, 11, -6, 6);
  // Processed before pixel positions are asked for, so that the chart has taken in the new view.
  Application->ProcessMessages();
  // The user presses on the second arrow's shaft.
  TArrowSeries& arrows = *Site()->ArrowSeries;
  const int x = arrows.CalcXPos(1);
  // Halfway between the pixel rows of the arrow's two ends, so the press meets the shaft and
  // neither tip nor tail. The press is also two pixels to the side, since a user need not hit the
  // line exactly.
  const int y = (arrows.CalcYPos(1) + arrows.GetVertAxis()->CalcPosValue(arrows.EndYValue(1))) / 2;
  SendMouse(*FormProbe(*form).Chart, maPress, mbLeft, true, false, x + 2, y);
  SendMouse(*FormProbe(*form).Chart, maRelease, mbLeft, false, false, x + 2, y);
  EXPECT_EQ(Project().SelectedSiteIndex(), 0);
  EXPECT_EQ(Site()->SelectedProfileIndex, 1);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Profile);
  EXPECT_EQ(Panel()->target.Profile, 1);
  EXPECT_EQ(form->RightRulers().size(), 3u);  // with a neighbour on each side

  // The series alone tells which site was clicked; the point number is of no interest for a base
  // line.
  form->ChartClickSeries(Site(1)->BaseLineSeries, 0, false);
  EXPECT_EQ(Project().SelectedSiteIndex(), 1);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), SiteNode(1));
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::BaseLine);
  EXPECT_EQ(Panel()->target.Site, 1);
  // An arrow beyond the site's profiles does nothing.
  Site()->ArrowSeries->AddArrow(8, 0, 8, 4);
  // Arrow 3 is the fourth, but the site has three profiles. The site selected before must stay
  // selected.
  form->ChartClickSeries(Site()->ArrowSeries, 3, false);
  EXPECT_EQ(Project().SelectedSiteIndex(), 1);
}

// The reference profile cannot be made the reference again, reloaded or moved to another site. For
// the others, moving needs a second site to go to, so the same node is checked with one site and
// with two.
TEST_F(ProjectTree, TreeActionsFollowTheSelectedNodeAndMoveToNeedsTwoSites) {
  AddFiles(Site(), 2);
  // The reference is known by its file name, so profile 0 counts as the reference from here on.
  Site()->EtalonFileName = Site()->Profile(0)->Settings()->GetFileName();
  form->CreatePrjTreeView(nullptr);
  struct Case {
    const char* what;
    std::function<TTreeNode*()> node;
    bool del, etalon, reload, talvorn, visible, moveTo;
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.what);
    // The node is selected first because the actions are enabled from the tree's selection, and
    // they change only when UpdateAction is called.
    FormProbe(*form).PrjTreeView->SetSelected(c.node());
    form->UpdateAction();
    EXPECT_EQ(FormProbe(*form).TreeDelAction->Enabled(), c.del);
    EXPECT_EQ(FormProbe(*form).TreeSetEtalonAction->Enabled(), c.etalon);
    EXPECT_EQ(FormProbe(*form).TreeReloadProfileAction->Enabled(), c.reload);
    EXPECT_EQ(FormProbe(*form).OpenInTalvornAction->Enabled(), c.talvorn);
    // Shares the expectation with the line above: in these cases the two actions are available for
    // the same nodes.
    EXPECT_EQ(FormProbe(*form).ChangeallToolsasEtalonAction->Enabled(), c.talvorn);
    EXPECT_EQ(FormProbe(*form).TreeVisibleAction->Enabled(), c.visible);
    EXPECT_EQ(FormProbe(*form).MoveToItem->Enabled(), c.moveTo);
  };
  check({"one site, a plain profile", [&] { return ProfileNode(0, 1); }, true, true, true, true, true, false});
  check({"one site, the reference", [&] { return ProfileNode(0, 0); }, true, false, false, true, true, false});
  form->AddSite();
  check({"two sites, a plain profile", [&] { return ProfileNode(0, 1); }, true, true, true, true, true, true});
  check({"two sites, the reference", [&] { return ProfileNode(0, 0); }, true, false, false, true, true, false});
  check({"a site", [&] { return SiteNode(1); }, true, false, false, false, false, false});
  check({"the slice folder", [&] { return Root()->Item(0); }, true, false, false, false, true, false});
}

// Both channels answer to the same file name, and the first match in the site would be the slave.
// The search has to go on to the master.
TEST_F(ProjectTree, AContainersNameSelectsItsMasterEvenWhenASlaveComesFirst) {
  frn_fixture::TContainerFields c;
  c.master = 1;
  c.records = {frn_fixture::ChannelFields(0, 0, 0), frn_fixture::ChannelFields(0, 50000, 0)};
  const QString path = QDir(dir.path()).filePath(QStringLiteral("two.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(path, c.Build()));
  AddFiles(Site(), 1);
  Site()->AddProfilesNoSort(QString(), {path}, nullptr);
  ASSERT_EQ(Site()->ProfilesCount(), 3);
  int master = -1;
  for (int i = 0; i < 3; ++i)
    if (Site()->Profile(i)->ModeRadar() == 1) master = i;
  // Guards the index used below: with no master found it would stay at -1. The plain file is at
  // index 0 and the channels at 1 and 2, so a master found at 1 is swapped with the slave behind
  // it.
  ASSERT_GE(master, 0);
  // The slave before the master in the site.
  if (master == 1) Site()->MoveProfile(2, 1), master = 2;
  ASSERT_EQ(Site()->Profile(1)->ModeRadar(), 2);
  form->ChangeSelected(0, 0);
  form->SelectTreeSelectProfile(path);
  EXPECT_EQ(Site()->SelectedProfileIndex, master);
  form->SelectTreeSelectProfile(Site()->Profile(0)->Settings()->GetFileName());
  EXPECT_EQ(Site()->SelectedProfileIndex, 0);
}

// For a profile or a site the folder of the data files is opened, for the project its own folder.
// A node that stands for no folder, such as a marker or an empty slice folder, opens nothing.
TEST_F(ProjectTree, OpenInExplorerOpensTheFolderOfTheNodesObject) {
  QDir(dir.path()).mkpath(QStringLiteral("data"));
  QDir data(dir.filePath(QStringLiteral("data")));
  const QString file = profile_fields::WriteProfileFile(data, QStringLiteral("a.dezo"), profile_fields::PlacedProfileFields(16));
  Site()->AddProfilesNoSort(QString(), {file}, nullptr);
  Site()->Profile(0)->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("m"), 3, 4);
  // The window's caption carries the path of the project file, and the project's folder is derived
  // from it.
  form->SetCaption(QDir(dir.path()).filePath(QStringLiteral("survey.mpsgpr")));
  form->CreatePrjTreeView(Site()->Profile(0));
  std::vector<QString> opened;
  SetUrlOpener([&](const QString& url) {
    opened.push_back(url);
    return true;
  });
  // Cleared at the start, so each result holds only what this one node opened. The copy returned
  // is not touched by the next call.
  const auto openFor = [&](TTreeNode* node) {
    opened.clear();
    FormProbe(*form).PrjTreeView->SetSelected(node);
    FormProbe(*form).OpenInExplorerAction->Execute();
    return opened;
  };
  const QString dataUrl = QUrl::fromLocalFile(IncludeTrailingPathDelimiter(data.path())).toString();
  EXPECT_EQ(openFor(ProfileNode(0, 0)), std::vector<QString>{dataUrl});
  EXPECT_EQ(openFor(SiteNode(0)), std::vector<QString>{dataUrl});
  EXPECT_TRUE(openFor(ProfileNode(0, 0)->Item(0)).empty());  // a marker
  EXPECT_TRUE(openFor(Root()->Item(0)).empty());              // no slices
  // The project: its own folder once there is one, else the file's folder.
  EXPECT_EQ(openFor(Root()), std::vector<QString>{QUrl::fromLocalFile(IncludeTrailingPathDelimiter(dir.path())).toString()});
  // Named after the project file without its extension. Once this folder exists it is preferred,
  // so the same node opens another place than before.
  QDir(dir.path()).mkpath(QStringLiteral("survey"));
  EXPECT_EQ(openFor(Root()),
            std::vector<QString>{QUrl::fromLocalFile(IncludeTrailingPathDelimiter(dir.filePath(QStringLiteral("survey")))).toString()});
}

// The submenu lists the other sites by their number counted from 1 and their title. The click
// handler works from the caption, so captions that give no number or name the profile's own site
// must be turned away before a question is asked.
TEST_F(ProjectTree, MoveToAsksAndNoChangesNothing) {
  AddFiles(Site(), 2);
  form->AddSite();
  Site(1)->SetTitle(QStringLiteral("East"));
  Site()->SetTitle(QStringLiteral("West"));
  form->ChangeSelected(0, 1);
  form->CreateSubMenuMoveTo();
  // Two sites but one entry: the site the profile is already in is not offered.
  ASSERT_EQ(FormProbe(*form).MoveToItem->Count(), 1);
  EXPECT_EQ(StripAmpersands(FormProbe(*form).MoveToItem->Items(0)->Caption()), QStringLiteral("2 East"));
  // Queued before the click, because the question is asked and answered inside it.
  TDialogScript::QueueAnswer(mrNo);
  FormProbe(*form).MoveToItem->Items(0)->Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Move Profile \"p1.dezo\"\r\nfrom Site \"West\" to Site \"East\" ?"));
  EXPECT_EQ(Site()->ProfilesCount(), 2);
  EXPECT_EQ(Site(1)->ProfilesCount(), 0);
  // A caption naming no other site asks nothing.
  TMenuItem* stray = new TMenuItem(form);
  stray->SetCaption(QStringLiteral("&x East"));
  form->ToSiteMenuClick(stray);
  stray->SetCaption(QStringLiteral("1 West"));
  form->ToSiteMenuClick(stray);
  // Still one dialog, the one answered with No. Neither stray caption brought up another.
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
}

// ---- visibility, the keyboard hook and the window's helpers --------------------------------------------------

TEST_F(ProjectTree, AClickOnAProfilesPictureTogglesItAndOnASliceFolderAllSlices) {
  AddFiles(Site(), 2);
  for (int i = 0; i < 2; ++i) {
    // The slices get empty bitmaps in place of the files that were never written, since a slice
    // without a picture would be disabled and hidden.
    Project().AddScan(QDir(dir.path()).filePath(QStringLiteral("s%1.png").arg(i)));
    Project().GetScan(i)->ScanBMP = std::make_unique<TBitmap32>();
    Project().GetScan(i)->Visible = true;
  }
  form->CreatePrjTreeView(nullptr);
  UserClick(ProfileNode(0, 1));
  ASSERT_EQ(Site()->SelectedProfileIndex, 1);
  const auto pressPicture = [&](TTreeNode* node) {
    // The middle of the picture, as opposed to UserClick, which lands on the text beside it.
    const TRect r = node->ImageRect();
    ASSERT_GT(r.Width(), 0);
    UserClickAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // The node was selected by the click before, so this press shows the toggle by itself.
  pressPicture(ProfileNode(0, 1));
  EXPECT_FALSE(Site()->Profile(1)->Visible);
  EXPECT_EQ(ProfileNode(0, 1)->ImageIndex(), 59);
  // Hiding the selected profile also takes its strip away at once.
  EXPECT_EQ(Site()->Profile(1)->Strip().NumInPB(), -1);
  // A press beside the picture only selects.
  UserClick(ProfileNode(0, 1));
  EXPECT_FALSE(Site()->Profile(1)->Visible);

  TTreeNode* folder = Root()->Item(0);
  UserClick(folder);
  pressPicture(folder);
  // The folder holds a switch of its own, and turning it off carries over to each slice. The
  // pictures follow: 56 for the folder, 58 for a slice.
  EXPECT_FALSE(Project().ScansVisible);
  EXPECT_FALSE(Project().GetScan(0)->Visible);
  EXPECT_FALSE(Project().GetScan(1)->Visible);
  EXPECT_EQ(folder->ImageIndex(), 56);
  EXPECT_EQ(folder->Item(1)->ImageIndex(), 58);
  UserClick(folder->Item(1));
  pressPicture(folder->Item(1));
  // A single slice can be shown again although the folder was switched off.
  EXPECT_TRUE(Project().GetScan(1)->Visible);
  EXPECT_EQ(folder->Item(1)->ImageIndex(), 57);
}

// The channel commands concern the selected recording only: its two profiles are known by the
// shared data file and the dual frequency flag. Profiles 2 and 3 carry the same channel numbers
// without the flag, to show that the number alone does not count.
TEST_F(ProjectTree, ShowAllHideAllAndOneChannelOfADualFrequencyDevice) {
  AddFiles(Site(), 4);
  const int32_t channels[] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    Site()->Profile(i)->NumChannal = channels[i];
    Site()->Profile(i)->DualFrequenceGPRDevice = i < 2;
    // One recording: the two channels share the data file.
    if (i == 1) Site()->Profile(1)->Settings()->SetFileName(Site()->Profile(0)->Settings()->GetFileName());
  }
  form->ChangeSelected(0, 0);
  TMenuItem* items = FormProbe(*form).PopupMenu1->Items();
  // Finds the entry by its exact caption. A missing entry gives null, which the callers below use
  // unchecked, so a changed caption stops the test there.
  const auto item = [&](const char* caption) -> TMenuItem* {
    for (int i = 0; i < items->Count(); ++i)
      if (items->Items(i)->Caption() == QString::fromLatin1(caption)) return items->Items(i);
    return nullptr;
  };
  const auto visible = [&] {
    std::vector<bool> v;
    for (int i = 0; i < 4; ++i) v.push_back(Site()->Profile(i)->Visible);
    return v;
  };
  item("Hide all")->Click();
  EXPECT_EQ(visible(), (std::vector<bool>{false, false, false, false}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ProfileNode(0, i)->ImageIndex(), 59);
  item("Show all")->Click();
  EXPECT_EQ(visible(), (std::vector<bool>{true, true, true, true}));
  // Profile 3 is visible again but too far from the selected profile 0 to have a strip, hence the
  // plain picture.
  EXPECT_EQ(ProfileNode(0, 3)->ImageIndex(), 3);
  // The menu names the channels of the selected recording.
  form->UpdateDualFrequenceMenu();
  EXPECT_TRUE(FormProbe(*form).VisibleChannal0Item->Visible());
  // The entry is named after the radar type stored with that channel's profile, so the expected
  // caption is built from the data and not written out.
  const QString radar = Site()->Profile(1)->Settings()->GetRadarTypeStr();
  EXPECT_EQ(FormProbe(*form).VisibleChannal1Item->Caption(), QStringLiteral("Show %1 only").arg(radar));
  FormProbe(*form).VisibleChannal1Item->Click();
  // Only profile 0, the other channel of this recording, is hidden. Profile 2 has channel 0 as
  // well but stays visible.
  EXPECT_EQ(visible(), (std::vector<bool>{false, true, true, true}));
  form->ChangeSelected(0, 2);
  // The menu does not follow the selection by itself here; the entries are renewed by this call,
  // and both go because profile 2 is not of such a device.
  form->UpdateDualFrequenceMenu();
  EXPECT_FALSE(FormProbe(*form).VisibleChannal0Item->Visible());
  EXPECT_FALSE(FormProbe(*form).VisibleChannal1Item->Visible());
}

// The keys are used through the interface the hook sees, not through the window's own methods.
// From the top the tree reads p2, p1 with its marker unfolded, p0, so a step down goes to a lower
// index.
TEST_F(ProjectTree, TheKeyboardHookStepsThroughTheTreeAndReachesThePanel) {
  AddFiles(Site(), 3);
  Site()->Profile(1)->Settings()->SurfaceMarkersArray->Add(0, 4, QStringLiteral("s"));
  form->CreatePrjTreeView(Site()->Profile(1));
  UserClick(ProfileNode(0, 2));
  IProjectWindowKeys& keys = form->Keys();
  EXPECT_EQ(keys.PanelKind(), TPropertyPanelKind::Profile);
  // Down passes the marker of p1 for the next profile node.
  keys.TreeStep(false);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), ProfileNode(0, 1));
  EXPECT_EQ(Site()->SelectedProfileIndex, 1);
  keys.TreeStep(false);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), ProfileNode(0, 0));
  keys.TreeStep(false);  // the last node: stays
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), ProfileNode(0, 0));
  // The step up passes the marker between p0 and p1 as well.
  keys.TreeStep(true);
  EXPECT_EQ(Site()->SelectedProfileIndex, 1);
  keys.SetTreeProfileVisible();
  EXPECT_FALSE(Site()->Profile(1)->Visible);

  EXPECT_FALSE(keys.PanelEditFocused());
  Panel()->editFocused = true;
  EXPECT_TRUE(keys.PanelEditFocused());
  Site()->Profile(1)->SetModeRadar(2);
  form->EditProfile(0);
  // EditProfile opened a new panel whose flag is false again. It is raised here so that the answer
  // below comes from the panel being a slave's and not from the flag.
  Panel()->editFocused = true;
  EXPECT_FALSE(keys.PanelEditFocused());  // a slave channel's panel

  UserClick(SiteNode(0));
  EXPECT_EQ(keys.PanelKind(), TPropertyPanelKind::BaseLine);
  keys.NudgeBasePoint(0.1L, -0.2L);
  ASSERT_EQ(Panel()->nudges.size(), 1u);
  // Compared exactly: the value is handed through in long double without arithmetic.
  EXPECT_EQ(Panel()->nudges[0].second, -0.2L);
  UserClick(Root());
  EXPECT_EQ(keys.PanelKind(), TPropertyPanelKind::Other);
}

// A project read shows the selection its file stored, so that a save stores
// it again: the selected site's selected profile, the site itself where none
// was stored, the first profile node where the stored one is no profile.
TEST_F(ProjectTree, AReadProjectShowsItsStoredSelectionAndTheProjectPanelFollowsItsLists) {
  AddFiles(Site(), 2);
  form->AddSite();
  AddFiles(Site(1), 1, QStringLiteral("q"));
  const struct {
    const char* what;
    int site, profile;
    std::function<TTreeNode*()> node;
    TPanelKind panel;
    int selectedSite, selectedProfile;
  } stored[] = {
      {"a profile of the second site", 1, 0, [&] { return ProfileNode(1, 0); }, TPanelKind::Profile, 1, 0},
      {"the first site's first profile", 0, 0, [&] { return ProfileNode(0, 0); }, TPanelKind::Profile, 0, 0},
      {"no profile", 1, -1, [&] { return SiteNode(1); }, TPanelKind::BaseLine, 1, -1},
      // The site's last profile comes first in the tree.
      {"a profile the site does not hold", 1, 5, [&] { return ProfileNode(0, 1); }, TPanelKind::Profile, 0, 1},
  };
  for (const auto& c : stored) {
    SCOPED_TRACE(c.what);
    // Only the stored fields are set, as after reading a file. Tree and panel still show the case
    // before, and the call below has to bring them into line.
    Project().SetSelectedSiteIndex(c.site);
    Site(c.site)->SelectedProfileIndex = c.profile;
    form->ShowStoredSelectionNode();
    // For a stored index the site does not hold, the fallback is the first profile node of the
    // whole tree. That is p1 of the first site, so the selected site changes from 1 to 0 as well.
    EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), c.node());
    EXPECT_EQ(Project().SelectedSiteIndex(), c.selectedSite);
    EXPECT_EQ(Site(c.selectedSite)->SelectedProfileIndex, c.selectedProfile);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Kind(), c.panel);
  }

  UserClick(Root());
  TFakePanel* projectPanel = Panel();
  ASSERT_EQ(projectPanel->Kind(), TPanelKind::Project);
  // A value no project panel is given. It is back at -1 only if the window fills the same panel
  // again after the menu has changed.
  projectPanel->target.Site = 7;
  form->InsertSaveReportsSubMenu();
  EXPECT_EQ(projectPanel->target.Site, -1);  // filled again
  form->RenewProjectPanel();
  // Here the panel is replaced, whereas the menu change above kept the object and only filled it
  // anew.
  EXPECT_NE(Panel(), projectPanel);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Project);
  // A save makes it anew too: it shows the project's file.
  TFakePanel* beforeSave = Panel();
  // The caption supplies the file name, so the save needs to ask for none.
  form->SetCaption(QDir(dir.path()).filePath(QStringLiteral("saved.mpsgpr")));
  ASSERT_TRUE(form->ProjectSave(false, false));
  EXPECT_NE(Panel(), beforeSave);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Project);
  // Another panel is left alone.
  UserClick(SiteNode(0));
  TFakePanel* baseLine = Panel();
  form->RenewProjectPanel();
  // Renewing concerns the project panel alone; with another one open the call must leave it
  // untouched, down to the same object.
  EXPECT_EQ(Panel(), baseLine);
}

// The arrows can be added while either kind of panel is open. A base line panel is kept and only
// given the new speed, while a profile panel is opened anew.
TEST_F(ProjectTree, AddedArrowsResortTheSiteReselectAndRefreshTheBaseLineSpeed) {
  AddFiles(Site(), 3);
  UserClick(SiteNode(0));
  ASSERT_EQ(Panel()->Kind(), TPanelKind::BaseLine);
  Site()->SpeedLightForAll = 123;
  // Set directly, without strips being laid out. The numbers {0, 1, 2} afterwards show that the
  // repaint made the selection in full, with a neighbour on each side.
  Site()->SelectedProfileIndex = 1;
  form->RepaintAfterAddArrows();
  EXPECT_EQ(Panel()->speedField, 123);
  EXPECT_EQ(StripNumbers(Site()), (std::vector<int32_t>{0, 1, 2}));
  // A profile panel is opened again.
  UserClick(ProfileNode(0, 2));
  TFakePanel* before = Panel();
  form->RepaintAfterAddArrows();
  ASSERT_NE(Panel(), nullptr);
  EXPECT_NE(Panel(), before);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Profile);
}

// Each button is clicked with the mouse and must come down alone, the other marker tools going up.
// The select tool comes last, so that the polyline tool is the one being left when the profile's
// panel has to come back.
TEST_F(ProjectTree, TheToolButtonsSetTheToolAndTheStripCursor) {
  AddFiles(Site(), 1);
  struct Case {
    TToolButton* button;
    int tool;
    TCursor cursor;
    const char* hint;
  };
  const Case cases[] = {{FormProbe(*form).AddObjectMarkerToolButton, 1, 118, "Add marker"},
                        {FormProbe(*form).AddSurfaceMarkerToolButton, 3, 119, "Add Surface Marker"},
                        {FormProbe(*form).DelMarkerToolButton, 2, 102, "Delete Marker"},
                        {FormProbe(*form).AddPolyLineToolButton, 4, 120, "Add PolyLine Marker"},
                        {FormProbe(*form).SelectToolButton, 0, crDefault, "Select"}};
  form->ChangeSelected(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    if (c.tool == 0) {
      // Leaving the polyline tool opens the selected profile's panel again.
      form->CloseCurFrame();
      // The panel is closed by hand first, so the one found after the loop can only come from the
      // click on the select button.
      ASSERT_EQ(Panel(), nullptr);
    }
    SendMouse(*c.button, maPress, mbLeft, true, false, 4, 4);
    SendMouse(*c.button, maRelease, mbLeft, false, false, 4, 4);
    EXPECT_TRUE(c.button->Down());
    EXPECT_EQ(c.button->Hint(), QString::fromUtf8(c.hint));
    for (TToolButton* other : form->MarkerToolButtons()) {
      if (other != c.button) {
        EXPECT_FALSE(other->Down()) << other->Name().toStdString();
      }
    }
    EXPECT_EQ(FormProbe(*form).State.TpCursorAction, c.tool);
    EXPECT_EQ(FormProbe(*form).PB->Cursor(), c.cursor);
  }
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Profile);
  // The group box chooses the same colour.
  FormProbe(*form).cbGRP->SetItemIndex(3);
  // The handler is called here explicitly, as a user's choice in the box would do.
  FormProbe(*form).cbGRP->OnChange(FormProbe(*form).cbGRP);
  EXPECT_EQ(FormProbe(*form).cbMarkColor->ItemIndex(), 3);
}

// The item's rectangle is 40 by 24 pixels, so the cross is centred on column 20 and row 12. The
// points are chosen on either side of its edges: row 7 is inside the upright bar, row 3 already
// above it.
TEST_F(ProjectTree, EachColourBoxItemIsACrossInItsColour) {
  // The item drawn into the box's surface, read back where the cross lies.
  FormProbe(*form).cbMarkColor->DrawItem(2, Rect(0, 0, 40, 24), TOwnerDrawState{});
  TCanvas& c = *FormProbe(*form).cbMarkColor->Canvas();
  EXPECT_EQ(ColorToRGB(c.Pixels(3, 12)), 0xFF0000);    // the bar across
  EXPECT_EQ(ColorToRGB(c.Pixels(20, 7)), 0xFF0000);    // the bar down
  EXPECT_EQ(ColorToRGB(c.Pixels(20, 3)), clWhite);     // 6 pixels short of the top
  EXPECT_EQ(ColorToRGB(c.Pixels(3, 5)), clWhite);      // beside the cross
}

// The panel has to be destroyed together with its window: the list is read without processing
// messages in between, unlike when a panel is closed on its own.
TEST_F(ProjectTree, TheShownPanelGoesWithTheWindow) {
  UserClick(Root());
  ASSERT_NE(Panel(), nullptr);
  // Marked as unchanged before the window is freed by hand, as in the other tests here that do so.
  form->Project()->isChange = false;
  form->Free();
  form = nullptr;
  EXPECT_EQ(freed, std::vector<TPanelKind>{TPanelKind::Project});
  // The fixture's TearDown still works with a window, so a new one takes the place of the one
  // freed.
  form = TComponent::Create<TProjectForm>(PlanTestFrame(), context);
}

// The title is given after the second site's node was made. Adding a third site rebuilds the tree,
// which is what brings the title into it.
TEST_F(ProjectTree, AddingASiteRebuildsTheTreeWithItsNode) {
  form->AddSite();
  Site(1)->SetTitle(QStringLiteral("Second"));
  form->AddSite();
  // The slice folder and three sites.
  ASSERT_EQ(Root()->Count(), 4);
  EXPECT_EQ(SiteNode(1)->Text(), QStringLiteral("Second"));
  EXPECT_EQ(form->NodeData(SiteNode(2))->Index, 2);
  // The site added last becomes the selected one.
  EXPECT_EQ(Project().SelectedSiteIndex(), 2);
}

// ---- a saved project read back ---------------------------------------------------------------------------

TEST_F(ProjectTree, AReadProjectOfTwoSitesShowsItsTreeAndAClickShowsTheStripsAndRulers) {
  const QString file = QDir(dir.path()).filePath(QStringLiteral("survey.mpsgpr"));
  Site()->SetTitle(QStringLiteral("South"));
  AddFiles(Site(), 3);
  form->AddSite();
  Site(1)->SetTitle(QStringLiteral("North"));
  AddFiles(Site(1), 2, QStringLiteral("n"));
  // The answer of the fake save dialog. It has to be set before the save, which asks for a name.
  host.shell.saveName = file;
  ASSERT_TRUE(form->ProjectSave(true, false));

  // A second window beside the first, so nothing shown in it can be left over from building the
  // project. It is not the fixture's window, which is why the helpers bound to form are not used
  // here and why it is freed at the end.
  auto* second = TComponent::Create<TProjectForm>(PlanTestFrame(), context);
  ASSERT_TRUE(second->ProjectOpen(file));
  Application->ProcessMessages();
  TTreeNode* root = FormProbe(*second).PrjTreeView->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Item(1)->Text(), QStringLiteral("South"));
  EXPECT_EQ(root->Item(2)->Text(), QStringLiteral("North"));
  ASSERT_EQ(root->Item(1)->Count(), 3);
  // The order within a site survives the file: last profile first, as in the tree that was saved.
  EXPECT_EQ(root->Item(1)->Item(0)->Text(), QStringLiteral("p2.dezo"));
  EXPECT_EQ(root->Item(2)->Item(1)->Text(), QStringLiteral("n0.dezo"));
  // The selection the save stored is shown with its panel: the site added
  // last, with no profile selected.
  EXPECT_EQ(FormProbe(*second).PrjTreeView->Selected(), root->Item(2));
  ASSERT_NE(dynamic_cast<TFakePanel*>(FormProbe(*second).curFrame), nullptr);
  EXPECT_EQ(dynamic_cast<TFakePanel*>(FormProbe(*second).curFrame)->Kind(), TPanelKind::BaseLine);

  // The user clicks p1 of the first site: it shows with a neighbour on each side.
  FormProbe(*second).State.cNumProfilesOnVivira = 1;
  TTreeNode* p1 = root->Item(1)->Item(1);
  const TRect r = p1->DisplayRect();
  ASSERT_GT(r.Height(), 0);
  // The two handlers are called in the order a real click gives, the press with its position
  // first. The point lies beside the picture, so it selects and does not toggle.
  FormProbe(*second).PrjTreeView->OnMouseDown(FormProbe(*second).PrjTreeView, mbLeft, TShiftState{}, p1->ImageRect().Right + 10,
                                   (r.Top + r.Bottom) / 2);
  FormProbe(*second).PrjTreeView->OnClick(FormProbe(*second).PrjTreeView);
  TSite* south = second->Project()->GetSite(0);
  EXPECT_EQ(second->Project()->SelectedSiteIndex(), 0);
  EXPECT_EQ(south->SelectedProfileIndex, 1);
  EXPECT_EQ(StripNumbers(south), (std::vector<int32_t>{0, 1, 2}));
  const std::vector<TChart*> rulers = second->RightRulers();
  ASSERT_EQ(rulers.size(), 3u);
  EXPECT_EQ(RulerColors(rulers), (std::vector<TColor>{kRightRuler, kSelectedRuler, kLeftRuler}));
  EXPECT_EQ(rulers[1]->RightAxis()->Title(), QStringLiteral("Depth, m   p1.dezo"));
  // The hint holds the bare file name, without the axis caption in front, so the name can be read
  // where the title was shortened.
  EXPECT_EQ(rulers[1]->Hint(), QStringLiteral("p1.dezo"));
  EXPECT_TRUE(rulers[1]->Visible());
  EXPECT_EQ(rulers[1]->Parent(), FormProbe(*second).RightRulerPanel);
  // Left and right rulers must match strip by strip.
  EXPECT_EQ(RulerColors(second->LeftRulers()), RulerColors(rulers));
  EXPECT_EQ(dynamic_cast<TFakePanel*>(FormProbe(*second).curFrame)->target.Profile, 1);
  second->Project()->isChange = false;
  second->Free();
}

// ---- what later work adds ---------------------------------------------------------------------------------

// The acquisition program is served here under its window class; the window
// hands it the selected profile's data file, a channel's as its container.
TEST(ProjectTreeLater, OpenInTalvornHandsTheProfileToTheAcquisitionProgram) {
  TDialogScript::Reset();
  QTemporaryDir dir, runtime;
  ASSERT_TRUE(dir.isValid() && runtime.isValid());
  // A folder of the test's own, set before the endpoint is bound, so the two sides meet there and
  // nowhere else.
  SetIpcRuntimeFolder(runtime.path());
  TFakePlanContext fakes;
  std::vector<QString> received;
  TProfile* changed = nullptr;
  bool savedFirst = false;
  {
    // The endpoint lives only within this block. It is gone before the runtime folder is set back
    // and removed.
    TIpcEndpoint acquisition(QStringLiteral("DUvova3DuruZuza"));
    ASSERT_TRUE(acquisition.Bind()) << acquisition.Error().toStdString();
    acquisition.OnActivate = [&] { received.push_back(QStringLiteral("activate")); };
    acquisition.OnCopyData = [&](uint64_t code, const QByteArray& bytes) {
      received.push_back(QString::number(code) + u' ' + CopyDataText(bytes));
      // Read at the moment the message arrives. A flag already down here means the file was saved
      // before its name was handed over, which a check after the call could not tell.
      if (changed) savedFirst = !changed->Settings()->GetNeedForSave();
      return int64_t{102};
    };
    TProjectForm* form = TComponent::Create<TProjectForm>(PlanTestFrame(), fakes.context);
    form->AddSite();
    TSite* site = form->Project()->GetSite(0);
    const QString plain = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("p.dezo"),
                                                           profile_fields::PlacedProfileFields(16));
    frn_fixture::TContainerFields c;
    for (int i = 0; i < 3; ++i) c.records.push_back(frn_fixture::ChannelFields(0, 50000 * i, 0));
    const QString frn = QDir(dir.path()).filePath(QStringLiteral("B.frn"));
    ASSERT_TRUE(frn_fixture::WriteFile(frn, c.Build()));
    site->AddProfilesNoSort(QString(), {plain, frn}, nullptr);
    // The plain file and the three channels of the container.
    ASSERT_EQ(site->ProfilesCount(), 4);
    form->CreatePrjTreeView(nullptr);
    // Walks the tree's nodes at whatever depth. The cast of the node's object is valid only
    // because the kind was checked just before. Null when no profile matches.
    const auto nodeOf = [&](const std::function<bool(const TProfile&)>& which) -> TTreeNode* {
      for (int i = 0; i < FormProbe(*form).PrjTreeView->Items()->Count(); ++i) {
        TTreeNode* node = FormProbe(*form).PrjTreeView->Items()->Item(i);
        const TPrjNodeData* d = form->NodeData(node);
        if (d && d->Kind == nkProfile && which(*static_cast<TProfile*>(d->Object))) return node;
      }
      return nullptr;
    };
    struct TCase {
      const char* what;
      std::function<TTreeNode*()> node;
      std::vector<QString> expected;
    };
    const TCase cases[] = {
        {"channel 2 of a container",
         [&] { return nodeOf([&](const TProfile& p) { return p.NumChannal == 2 && p.Settings()->GetFileName() == frn; }); },
         {QStringLiteral("activate"), "102 " + frn}},
        {"a changed single-channel profile, saved first",
         [&] {
           TTreeNode* node = nodeOf([&](const TProfile& p) { return p.Settings()->GetFileName() == plain; });
           // Set when the node is looked up, which is before the hand-over, so the receiving side
           // knows which profile to watch.
           changed = static_cast<TProfile*>(form->NodeData(node)->Object);
           changed->Settings()->SetComments(QStringLiteral("edited"));
           return node;
         },
         {QStringLiteral("activate"), "102 " + plain}},
        {"the site", [&] { return FormProbe(*form).PrjTreeView->Items()->GetFirstNode()->Item(1); }, {}},
    };
    for (const TCase& k : cases) {
      SCOPED_TRACE(k.what);
      // Each case compares the complete list, so a second message or a missing activation would
      // show.
      received.clear();
      FormProbe(*form).PrjTreeView->SetSelected(k.node());
      form->UpdateTreeAction();
      EXPECT_EQ(FormProbe(*form).OpenInTalvornAction->Enabled(), !k.expected.empty());
      // Called directly even when the action is disabled: for the site's node nothing may be sent,
      // whether or not the menu would have allowed the call.
      form->OpenInTalvornActionExecute(FormProbe(*form).OpenInTalvornAction);
      EXPECT_EQ(received, k.expected);
    }
    EXPECT_TRUE(savedFirst) << "the changed file was written before it was handed over";
    form->Project()->isChange = false;
    form->Free();
    // Lets the window finish what it left pending while the endpoint is still there.
    Application->ProcessMessages();
  }
  SetIpcRuntimeFolder(QString());
  // The hand-over went through without a message to the user, in the case with nothing to send as
  // well.
  EXPECT_TRUE(TDialogScript::Shown().empty());
  TDialogScript::Reset();
}

}  // namespace
}  // namespace project_tree_test
