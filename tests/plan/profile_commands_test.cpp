// The project window's commands on data files: Open Profile, Save Profile (as),
// and the tree's Delete, Set as Etalon, Reload, batch processing and "Move to",
// on sites built from real files, offscreen, with fake panels, a fake main
// window and a fake link to the acquisition program.

#include "plan/marker_frames.h"
#include "plan/project_form.h"
#include "plan/property_panel.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/tree_view.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/held_in_part_share.h"
#include "platform/ipc/program_link.h"
#include "platform/ipc/runtime_folder.h"
#include "project/acquisition_link.h"
#include "project/data_file_names.h"
#include "project/planning_chain_reader.h"
#include "project/profile.h"
#include "project/project_file.h"
#include "project/project_file_host.h"
#include "project/progress_panel.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"
#include "tests/platform/fifo_release.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace profile_commands_test {
namespace {

class TFakePanel : public TPropertyPanel, public IBaseLinePanel {
public:
  TFakePanel(TProjectForm* window, TPanelKind kind) : TPropertyPanel(window, kind) { SetHeight(40); }
  void InitPanel(const TPanelTarget& t) override { target = t; }
  void SetSpeedLightField(int32_t) override {}
  void RefreshProfilesSummary() override {}
  void NudgeBasePoint(long double, long double) override {}
  TPanelTarget target;
};

// Records what the planning program asks of the acquisition program.
class TFakeLink : public IAcquisitionLink {
public:
  // As the acquisition program serves a re-save: its windows of the file
  // closed, it asks for the chain, then reads and saves the file with it.
  TResaveOutcome ResaveWithTools(const QString& fileName, const std::function<bool()>& giveChain) override {
    resaved.push_back(fileName);
    if (runs == 0) outsideARun = true;
    if (refusal != roResaved) return refusal;
    if (!giveChain()) return roChainKept;
    return resaves ? roResaved : roNotWritten;
  }
  int64_t ChainAsked(const QString&) override { return ChainForResaveKept; }
  void StartResaveRun() override { ++runs; }
  void FileSaved(const QString& fileName) override { saved.push_back(fileName); }
  std::vector<QString> resaved, saved;
  bool resaves = true;
  // Given: the acquisition program answers so before it asks for the chain
  // (a window of the file kept open, the program ending).
  TResaveOutcome refusal = roResaved;
  int runs = 0;
  bool outsideARun = false;
};

constexpr TPanelKind kKinds[] = {TPanelKind::Project,    TPanelKind::BaseLine,     TPanelKind::Profile,
                                 TPanelKind::ProfileMaster, TPanelKind::ProfileSlave, TPanelKind::ObjMarker,
                                 TPanelKind::SurfMarker, TPanelKind::PolyLineMarker, TPanelKind::Scans,
                                 TPanelKind::Scan,       TPanelKind::Shape};

// A single-channel tool chain of no records under the name "ab".
const QByteArray kChain = QByteArray("TLS3U\x02" "ab\x10", 9);

// A project file's lines up to its one site's first profile block, the
// reference r's, which is selected.
QStringList OneSiteProjectHead(const QString& r) {
  return {"[MSGPRVERSION]", "VERSION=05", "[PROJECT]", "NAME=p", "SELECTEDSITEINDEX=0", "[SITE]",
          "INDX=0", "TITLE=Site1", "SELECTEDPROFILEINDEX=0", "SELECTED=-1", "SPEEDLIGHTFORALL=120",
          "ETALONFILENAME=" + r, "COLOR=255", "[BASELINE]", "LENGTH=500000", "XBASEPOINT=0",
          "YBASEPOINT=0", "XENDPOINT=500000", "YENDPOINT=0", "AZIMUTHBASELINE=9000000", "[PROFILE]",
          "INDXPROFILE=0", "FILENAME=" + r, "NUMINPB=0", "VISIBLE=1"};
}

class ProfileCommands : public TProjectWindowTest {
protected:
  void SetUp() override {
    context.SetAcquisitionLink(&link);
    context.SetToolChainReader(&chainReader);
    for (TPanelKind kind : kKinds) UsePanelMaker(kind, [kind](TProjectForm* w) { return new TFakePanel(w, kind); });
    TProjectWindowTest::SetUp();
    if (HasFatalFailure()) return;
    form->AddSite();
  }

  TPlanningChainReader chainReader;
  TFakePanel* Panel() { return dynamic_cast<TFakePanel*>(FormProbe(*form).curFrame); }
  QString Path(const QString& name) { return QDir(dir.path()).filePath(name); }

  QString Dezo(const QString& name) {
    return profile_fields::WriteProfileFile(QDir(dir.path()), name, profile_fields::PlacedProfileFields(16));
  }
  QString Picture(const QString& name) {
    const QString path = Path(name);
    EXPECT_TRUE(frn_fixture::WriteFile(path, EncodedPicture(4, 3, std::vector<uint32_t>(12, 0xFF336699), "PNG")));
    return path;
  }
  // By default at the wave speed of the single-channel files, so that adding
  // asks nothing.
  QString Frn(const QString& name, int channels = 3, int32_t speedLight = 120) {
    frn_fixture::TContainerFields c;
    c.master = 0;
    for (int i = 0; i < channels; ++i) {
      c.records.push_back(frn_fixture::ChannelFields(0, 50000 * i, 0));
      c.records.back().speedLight = speedLight;
    }
    const QString path = Path(name);
    EXPECT_TRUE(frn_fixture::WriteFile(path, c.Build()));
    return path;
  }
  // A container of three channels whose channel 2 is damaged (its version
  // zeroed, as a failing sector leaves it).
  QString DamagedFrn(const QString& name) {
    const QString path = Frn(name);
    QByteArray bytes = frn_fixture::ReadFile(path);
    const auto spans = frn_fixture::Records(bytes, 3);
    EXPECT_EQ(spans.size(), 3u);
    if (spans.size() == 3) bytes[static_cast<qsizetype>(spans[2].begin + 12)] = '\0';
    EXPECT_TRUE(frn_fixture::WriteFile(path, bytes));
    return path;
  }
  // The files added to site s in that order; profile 0 of the site is its reference.
  void Fill(const QStringList& files, int s = 0) {
    TSite* site = Site(s);
    site->AddProfilesNoSort(QString(), files, nullptr);
    for (int i = 0; i < site->ProfilesCount(); ++i) site->Profile(i)->Settings()->SetStartYShift(100 * (site->ProfilesCount() - i));
    for (TProfile* p : site->Profiles()) p->ComputeScaleFactors();
    site->SetEtalonParamProfile(0);
    form->CreatePrjTreeView(nullptr);
  }

  // The batch's files: the reference r.dezo with its chain beside it, a.dezo,
  // b.dezo and three.frn; a test adds them to the site in its order.
  struct TBatchFiles {
    QString r, a, b, frn;
  };
  TBatchFiles BatchFiles() {
    const TBatchFiles f{Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo")), Dezo(QStringLiteral("b.dezo")),
                        Frn(QStringLiteral("three.frn"))};
    EXPECT_TRUE(frn_fixture::WriteFile(GetToolsFileName(f.r), kChain));
    return f;
  }

  // Every profile as its file holds it: Fill's placement is no change of the
  // user's, and nothing is left to save.
  void NothingUnsaved() {
    for (int s = 0; s < Project().SitesCount(); ++s)
      for (TProfile* p : Site(s)->Profiles()) {
        p->Settings()->SetNeedForSave(false);
        p->D2view->SetNeedForSave(false);
      }
  }

  // One empty site again.
  // Reload of profile p of site 0 with file, its one question given answer.
  void ReloadAnswering(int p, const QString& file, int answer) {
    Select(ProfileNode(0, p));
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{file}});
    TDialogScript::QueueAnswer(answer);
    FormProbe(*form).TreeReloadProfileAction->Execute();
  }
  void StartOver() {
    while (Project().SitesCount() > 0) Project().DelSite(0);
    form->CreatePrjTreeView(nullptr);
    form->AddSite();
  }

  TTreeNode* Root() { return FormProbe(*form).PrjTreeView->Items()->GetFirstNode(); }
  TTreeNode* SiteNode(int s) { return Root()->Item(1 + s); }
  TTreeNode* ProfileNode(int s, int p) {
    TTreeNode* site = SiteNode(s);
    for (int i = 0; i < site->Count(); ++i)
      if (form->NodeData(site->Item(i))->Index == p) return site->Item(i);
    return nullptr;
  }
  void Select(TTreeNode* node) {
    ASSERT_NE(node, nullptr);
    FormProbe(*form).PrjTreeView->SetSelected(node);
    form->PrjTreeView_Click(FormProbe(*form).PrjTreeView);
  }
  // Move to > the second site on the selected profile, Yes to its question.
  void MoveSelectedToSecondSite() {
    form->CreateSubMenuMoveTo();
    TMenuItem* to = nullptr;
    for (int i = 0; i < FormProbe(*form).MoveToItem->Count(); ++i)
      if (StripAmpersands(FormProbe(*form).MoveToItem->Items(i)->Caption()).startsWith(u"2 "))
        to = FormProbe(*form).MoveToItem->Items(i);
    ASSERT_NE(to, nullptr);
    TDialogScript::QueueAnswer(mrYes);
    to->OnClick(to);
  }
  QStringList FilesOf(TSite* site) {
    QStringList out;
    for (const TProfile* p : site->Profiles()) out << ExtractFileName(p->Settings()->GetFileName());
    return out;
  }
  int IndexOfFile(TSite* site, const QString& name, int mode = -1) {
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      const TProfile* p = site->Profile(i);
      if (ExtractFileName(p->Settings()->GetFileName()) == name && (mode < 0 || p->ModeRadar() == mode)) return i;
    }
    return -1;
  }
  std::vector<TShownDialog> Boxes() {
    std::vector<TShownDialog> out;
    for (const TShownDialog& d : TDialogScript::Shown())
      if (d.Kind == dkMessageBox) out.push_back(d);
    return out;
  }

  // The project file of these lines read into the window's project and
  // shown, as Open Project does.
  void OpenProjectFile(const QStringList& lines) {
    const QString path = Path(QStringLiteral("p.mpsgpr"));
    QByteArray bytes("\xFF\xFE", 2);
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(frn_fixture::WriteFile(path, bytes));
    TNullProjectFileShell shell;
    const TProjectRead read = OpenProject(Project(), shell, nullptr, path, 0);
    ASSERT_TRUE(read.Ok);
    ASSERT_FALSE(read.Damaged()) << read.DamageMessage.toStdString();
    form->ShowProject(read);
  }
  // The project saved to its file as Save does, the changed data files first;
  // the lines of the file written.
  QStringList SavedProjectLines() {
    // A new project is named without a folder: it goes in the test's.
    if (!Project().FileName().startsWith(dir.path())) Project().SetFileName(Path(QStringLiteral("p.mpsgpr")));
    TNullProjectFileShell shell;
    TProjectFileWork work;
    work.SaveChangedDataFiles = [this] { form->SaveChangedDataFiles(); };
    EXPECT_TRUE(SaveProject(Project(), shell, work, false, false));
    return ProjectFileLines(frn_fixture::ReadFile(Project().FileName()));
  }
  // The lines of the block of the data file `file` in a project file's lines,
  // behind its index.
  static QStringList BlockOf(const QStringList& all, const QString& file) {
    const qsizetype at = all.indexOf("FILENAME=" + file);
    if (at < 0) return {};
    qsizetype end = at;
    while (end + 1 < all.size() && all[end + 1] != u"[PROFILE]" && all[end + 1] != u"[REPORTS]" &&
           all[end + 1] != u"[SITE]")
      ++end;
    return all.mid(at + 1, end - at);
  }

  // A project of one site: the reference r.dezo and the container c.frn of
  // two channels (master `master`), whose channel 0 records an azimuth of 20
  // degrees, with the block an older version wrote: its start shift lives
  // only in the project. Opened into the window; the container's file name.
  QString OpenContainerProject(const QString& r, int32_t master = 0) {
    frn_fixture::TContainerFields c;
    c.master = master;
    for (int i = 0; i < 2; ++i) {
      c.records.push_back(frn_fixture::ChannelFields(0, 50000 * i, 0));
      c.records.back().speedLight = 120;
    }
    c.records[0].azimuth = 2000000;
    const QString frn = Path(QStringLiteral("c.frn"));
    EXPECT_TRUE(frn_fixture::WriteFile(frn, c.Build()));
    OpenProjectFile(OneSiteProjectHead(r) << QStringList{"[PROFILE]", "INDXPROFILE=1", "FILENAME=" + frn}
                    << ContainerBlockLines() << QStringList{"[REPORTS]", "[3DMODELS]", "[SCANS]"});
    return frn;
  }
  static QStringList ContainerBlockLines() {
    return {"NUMINPB=-1", "STARTXSHIFT=1111", "AZIMUTH=2000000", "[MARKER]", "X=1"};
  }
  // The container's channel 0 in site s.
  const TProfile* FirstChannel(int s, const QString& frn) {
    for (const TProfile* p : Site(s)->Profiles())
      if (p->NumChannal == 0 && SameDataFile(p->Settings()->GetFileName(), frn)) return p;
    return nullptr;
  }
  // The block of the container written by a save, its place in the strip panel aside.
  QStringList SavedContainerBlock(const QString& frn) {
    QStringList block = BlockOf(SavedProjectLines(), frn);
    block.removeIf([](const QString& line) { return line.startsWith(u"NUMINPB="); });
    return block;
  }
  static QStringList KeptContainerLines() {
    QStringList lines = ContainerBlockLines();
    lines.removeFirst();
    return lines;
  }

  TFakeLink link;
};

// ---- Delete ------------------------------------------------------------------------------------

TEST_F(ProfileCommands, DeletingAProfileSelectsItsNeighbourOrTheSite) {
  struct Case {
    const char* what;
    QStringList files;      // added in order; the first is the reference
    QString deleted;        // the file whose profile (its master, for a container) is deleted
    QStringList remaining;  // the site's files afterwards, in order
    QString selected;       // the selected profile's file afterwards; empty: the site node
  };
  const std::vector<Case> cases = {
      {"the first of several single-channel profiles", {"r.dezo", "a.dezo", "b.dezo"}, "b.dezo",
       {"r.dezo", "a.dezo"}, "a.dezo"},
      {"one in the middle", {"r.dezo", "a.dezo", "b.dezo"}, "a.dezo", {"r.dezo", "b.dezo"}, "r.dezo"},
      {"one channel of a container", {"r.dezo", "three.frn"}, "three.frn", {"r.dezo"}, "r.dezo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    QStringList paths;
    for (const QString& f : c.files) paths << (f.endsWith(u".frn") ? Frn(f) : Dezo(f));
    Fill(paths);
    const int victim = IndexOfFile(Site(), c.deleted, c.deleted.endsWith(u".frn") ? 2 : -1);
    ASSERT_GE(victim, 0);
    Select(ProfileNode(0, victim));
    EXPECT_TRUE(FormProbe(*form).TreeDelAction->Enabled());
    FormProbe(*form).TreeDelAction->Execute();
    EXPECT_EQ(FilesOf(Site()), c.remaining);
    TSite* site = Site();
    ASSERT_NE(site->SelectedProfile(), nullptr);
    EXPECT_EQ(ExtractFileName(site->SelectedProfile()->Settings()->GetFileName()), c.selected);
    const TTreeNode* node = FormProbe(*form).PrjTreeView->Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Text(), c.selected);
    EXPECT_EQ(SiteNode(0)->Count(), c.remaining.size());
  }
}

TEST_F(ProfileCommands, DeletingTheLastProfileOfASiteSelectsTheSiteNode) {
  Fill({Dezo("only.dezo")});
  FormProbe(*form).PrjTreeView->Items()->GetFirstNode();
  // A missing profile can go even when it is all the site holds.
  auto* missing = new TProfile(Path(QStringLiteral("gone.dezo")), Site());
  missing->Settings()->SetNeedForSave(false);
  Site()->DelProfiles(0);
  Site()->AddProfile(missing);
  Site()->EtalonFileName.clear();
  form->CreatePrjTreeView(nullptr);
  Select(ProfileNode(0, 0));
  EXPECT_EQ(form->TreeDelete(), 1);
  EXPECT_EQ(Site()->ProfilesCount(), 0);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), SiteNode(0));
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::BaseLine);
}

TEST_F(ProfileCommands, TheReferenceAndItsContainerAreNotDeleted) {
  struct Case {
    const char* what;
    bool containerIsReference;
  };
  for (const Case& c : {Case{"the reference profile", false}, Case{"a channel of the reference container", true}}) {
    SCOPED_TRACE(c.what);
    StartOver();
    TDialogScript::Reset();
    const QString frn = Frn(QStringLiteral("three.frn"));
    Fill({Dezo(QStringLiteral("r.dezo")), frn});
    int victim = 0;
    if (c.containerIsReference) {
      Site()->SetEtalonParamProfile(IndexOfFile(Site(), QStringLiteral("three.frn"), 1));
      form->CreatePrjTreeView(nullptr);
      victim = IndexOfFile(Site(), QStringLiteral("three.frn"), 2);
    } else {
      victim = IndexOfFile(Site(), QStringLiteral("r.dezo"));
    }
    Select(ProfileNode(0, victim));
    TDialogScript::QueueAnswer(mrOk);
    EXPECT_EQ(form->TreeDelete(), 0);
    EXPECT_EQ(Site()->ProfilesCount(), 4);
    const std::vector<TShownDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Do not delete Reference Profile\r\nChange Reference Profile first"));
  }
}

TEST_F(ProfileCommands, DeletingAMarkerOpensTheNextOneUnderTheDeletedNumber) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  TProfile* p = Site()->Profile(1);
  for (const char* name : {"m0", "m1", "m2"}) p->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, name, 3, 4);
  form->CreatePrjTreeView(p);
  TTreeNode* profileNode = ProfileNode(0, 1);
  ASSERT_EQ(profileNode->Count(), 3);
  Select(profileNode->Item(1));
  EXPECT_EQ(form->TreeDelete(), 1);
  ASSERT_EQ(p->Settings()->ObjectMarkersArray->Count(), 2);
  EXPECT_EQ(p->Settings()->ObjectMarkersArray->GetObjectMarker(1)->GetComment(), QStringLiteral("m2"));
  TTreeNode* selected = FormProbe(*form).PrjTreeView->Selected();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Text(), QStringLiteral("m2"));
  EXPECT_EQ(form->NodeData(selected)->Index, 1);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::ObjMarker);
  EXPECT_EQ(Panel()->target.Marker, 1);
  EXPECT_EQ(Panel()->target.Node, selected);

  // The last one left: the one before it; none left: the profile.
  Select(ProfileNode(0, 1)->Item(1));
  EXPECT_EQ(form->TreeDelete(), 1);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::ObjMarker);
  EXPECT_EQ(Panel()->target.Marker, 0);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected()->Text(), QStringLiteral("m0"));
  Select(ProfileNode(0, 1)->Item(0));
  EXPECT_EQ(form->TreeDelete(), 1);
  EXPECT_EQ(p->Settings()->ObjectMarkersArray->Count(), 0);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), ProfileNode(0, 1));
  EXPECT_TRUE(Panel()->IsProfilePanel());
}

TEST_F(ProfileCommands, TheRealMarkerPanelShowsTheMarkerThatFollowedTheDeletedOne) {
  RegisterMarkerPanels();
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  TProfile* p = Site()->Profile(1);
  for (const char* name : {"m0", "m1", "m2"}) p->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, name, 3, 4);
  form->CreatePrjTreeView(p);
  Select(ProfileNode(0, 1)->Item(1));
  auto* before = dynamic_cast<TPropertyMarkerFrame*>(FormProbe(*form).curFrame);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->CommentEdit->Text(), QStringLiteral("m1"));
  EXPECT_EQ(form->TreeDelete(), 1);
  auto* panel = dynamic_cast<TPropertyMarkerFrame*>(FormProbe(*form).curFrame);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->curMarker, p->Settings()->ObjectMarkersArray->GetObjectMarker(1));
  EXPECT_EQ(panel->CommentEdit->Text(), QStringLiteral("m2"));
  TMarkerPanelSelection shown;
  ASSERT_TRUE(form->ShownMarkerPanel(shown));
  EXPECT_EQ(shown.NumMarker, 1);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected()->Text(), QStringLiteral("m2"));
}

TEST_F(ProfileCommands, DeletingASiteOrASliceOpensThePreviousOnesOwnPanel) {
  form->AddSite();
  form->AddSite();
  Site(1)->SetTitle(QStringLiteral("middle"));
  Select(SiteNode(2));
  EXPECT_EQ(form->TreeDelete(), 1);
  ASSERT_EQ(Project().SitesCount(), 2);
  EXPECT_EQ(Project().SelectedSiteIndex(), 1);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), SiteNode(1));
  EXPECT_EQ(SiteNode(1)->Text(), QStringLiteral("middle"));
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->Kind(), TPanelKind::BaseLine);
  EXPECT_EQ(Panel()->target.Site, 1);
  EXPECT_EQ(Panel()->target.Node, SiteNode(1));

  for (int i = 0; i < 3; ++i) Project().AddScan(Picture(QStringLiteral("s%1.png").arg(i)));
  form->CreatePrjTreeView(nullptr);
  TTreeNode* folder = Root()->Item(0);
  ASSERT_EQ(folder->Count(), 3);
  Select(folder->Item(2));
  EXPECT_EQ(form->TreeDelete(), 1);
  ASSERT_EQ(Project().ScansCount(), 2);
  folder = Root()->Item(0);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), folder->Item(1));
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Scan);
  EXPECT_EQ(Panel()->target.Scan, 1);

  // Without a previous one: the folder, and the root after the first site.
  Select(Root()->Item(0)->Item(0));
  EXPECT_EQ(form->TreeDelete(), 1);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), Root()->Item(0));
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Scans);
  Select(SiteNode(0));
  EXPECT_EQ(form->TreeDelete(), 1);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), Root());
  EXPECT_EQ(Panel()->Kind(), TPanelKind::Project);
}

// ---- Set as Etalon -----------------------------------------------------------------------------

TEST_F(ProfileCommands, SetAsEtalonOnASlaveChannelMarksItsMaster) {
  Fill({Dezo(QStringLiteral("r.dezo")), Frn(QStringLiteral("three.frn"))});
  const int slave = IndexOfFile(Site(), QStringLiteral("three.frn"), 2);
  ASSERT_GE(slave, 0);
  Select(ProfileNode(0, slave));
  ASSERT_EQ(Site()->SelectedProfile()->ModeRadar(), 2);
  // Selecting may have put the site in its display order: the master is found afterwards.
  const int master = IndexOfFile(Site(), QStringLiteral("three.frn"), 1);
  ASSERT_GE(master, 0);
  FormProbe(*form).TreeSetEtalonAction->Execute();
  EXPECT_EQ(Site()->EtalonFileName, Path(QStringLiteral("three.frn")));
  for (int i = 0; i < Site()->ProfilesCount(); ++i)
    EXPECT_EQ(ProfileNode(0, i)->StateIndex(), i == master ? 1 : -1) << i;
}

// ---- Reload ------------------------------------------------------------------------------------

TEST_F(ProfileCommands, ReloadingAMissingProfileWithAContainerBringsAllItsChannels) {
  Fill({Dezo(QStringLiteral("r.dezo"))});
  auto* lost = new TProfile(Path(QStringLiteral("lost.frn")), Site());
  lost->Settings()->SetNeedForSave(false);
  Site()->AddProfile(lost);
  form->CreatePrjTreeView(nullptr);
  const QString frn = Frn(QStringLiteral("three.frn"));
  Select(ProfileNode(0, 1));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{frn}});
  FormProbe(*form).TreeReloadProfileAction->Execute();
  QStringList files = FilesOf(Site());
  files.sort();
  EXPECT_EQ(files, (QStringList{"r.dezo", "three.frn", "three.frn", "three.frn"}));
  EXPECT_EQ(host.dataFolder, IncludeTrailingPathDelimiter(dir.path()));
  EXPECT_EQ(SiteNode(0)->Count(), 4);
}

// The container chosen has another wave speed than the site's: one question
// for its channels, and No to giving it the site's keeps it out, as the
// message says, while the missing profile it
// was to take the place of stays in the site and its tree, under its own name,
// with the lines the project file held for it.
TEST_F(ProfileCommands, ReloadingAMissingProfileWithAContainerAnsweredNoForTheWaveSpeedKeepsTheMissingProfile) {
  Fill({Dezo(QStringLiteral("r.dezo"))});
  auto* lost = new TProfile(Path(QStringLiteral("lost.frn")), Site());
  lost->Settings()->SetNeedForSave(false);
  lost->KeptBlockLines = QStringList{QStringLiteral("STARTXSHIFT=25")};
  Site()->AddProfile(lost);
  form->CreatePrjTreeView(nullptr);
  const QString frn = Frn(QStringLiteral("slow.frn"), 2, 100);
  Select(ProfileNode(0, 1));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{frn}});
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueAnswer(mrOk);
  FormProbe(*form).TreeReloadProfileAction->Execute();
  const std::vector<TShownDialog> boxes = TDialogScript::Shown();
  const auto questions = std::count_if(boxes.begin(), boxes.end(), [](const TShownDialog& b) {
    return b.Kind == dkMessageBox && b.Text.contains(QStringLiteral("differs"));
  });
  EXPECT_EQ(questions, 1) << "one question for the file, whatever its channels";
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(boxes.back().Text.contains(frn)) << boxes.back().Text.toStdString();
  QStringList files = FilesOf(Site());
  files.sort();
  EXPECT_EQ(files, (QStringList{"lost.frn", "r.dezo"}));
  const int at = IndexOfFile(Site(), QStringLiteral("lost.frn"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(Site()->Profile(at)->Settings()->GetFileName(), QStringLiteral("_") + Path(QStringLiteral("lost.frn")))
      << "still the missing file";
  EXPECT_EQ(Site()->Profile(at)->KeptBlockLines, QStringList{QStringLiteral("STARTXSHIFT=25")});
  ASSERT_EQ(SiteNode(0)->Count(), 2);
  QStringList nodes;
  for (int i = 0; i < SiteNode(0)->Count(); ++i) nodes << SiteNode(0)->Item(i)->Text();
  nodes.sort();
  EXPECT_EQ(nodes, (QStringList{"lost.frn", "r.dezo"}));
}

// Reload of one missing container with a file that the site does not take
// (one of another wave speed answered No, asked about that file alone; one
// the site holds already, told so) leaves that missing container and every
// other missing profile in the project with all the lines of its block.
TEST_F(ProfileCommands, ReloadingAMissingContainerWithAFileNotTakenLeavesEveryMissingProfileAsItWas) {
  struct Case {
    const char* what;
    QString chosen;                     // the file chosen for lost.frn
    std::vector<TModalResult> answers;  // to the message boxes, in order
    QStringList questions;              // the wave-speed questions asked
  };
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString held = Frn(QStringLiteral("held.frn"), 2);
  const QString slow = Frn(QStringLiteral("slow.frn"), 2, 100);
  const Case cases[] = {
      {"another wave speed, answered No", slow, {mrNo, mrOk},
       {"\"Speed Wave\" differs.\n\rChange \"Speed wave\" 100 to 120 ?"}},
      {"a container the site holds already", held, {mrOk}, {}},
  };
  const QString gone0 = Path(QStringLiteral("gone0.dezo")), gone1 = Path(QStringLiteral("gone1.dezo"));
  const QString lost = Path(QStringLiteral("lost.frn"));
  const QStringList gone0Block = {"NUMINPB=-1", "VISIBLE=1", "STARTXSHIFT=100", "[MARKER]", "X=1", "Y=2"};
  const QStringList lostBlock = {"NUMINPB=-1", "STARTXSHIFT=25"};
  const QStringList gone1Block = {"NUMINPB=-1", "VISIBLE=1", "AZIMUTH=4500000", "[MARKER]", "X=3"};
  QStringList lines = OneSiteProjectHead(r);
  int index = 1;
  for (const auto& [file, block] : {std::pair{gone0, gone0Block}, {lost, lostBlock}, {gone1, gone1Block},
                                    {held, QStringList{"NUMINPB=-1"}}})
    lines << "[PROFILE]" << QStringLiteral("INDXPROFILE=%1").arg(index++) << "FILENAME=" + file << block;
  lines << "[REPORTS]" << "[3DMODELS]" << "[SCANS]";
  // The lines beyond those the writer makes itself (the place in the strip
  // panel, whether shown), as read.
  const auto older = [](QStringList block) {
    block.removeIf([](const QString& line) { return line.startsWith(u"NUMINPB=") || line.startsWith(u"VISIBLE="); });
    return block.join('\n').toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    TDialogScript::Reset();
    ASSERT_NO_FATAL_FAILURE(OpenProjectFile(lines));
    ASSERT_EQ(Site()->ProfilesCount(), 6);
    // What the lines set in the missing profiles is no change to save.
    NothingUnsaved();
    Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("lost.frn"))));
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{c.chosen}});
    for (const TModalResult answer : c.answers) TDialogScript::QueueAnswer(answer);
    FormProbe(*form).TreeReloadProfileAction->Execute();

    QStringList questions;
    for (const TShownDialog& box : Boxes())
      if (box.Text.contains(QStringLiteral("differs"))) questions << box.Text;
    EXPECT_EQ(questions, c.questions);
    QStringList files = FilesOf(Site());
    files.sort();
    EXPECT_EQ(files, (QStringList{"gone0.dezo", "gone1.dezo", "held.frn", "held.frn", "lost.frn", "r.dezo"}));
    const QStringList saved = SavedProjectLines();
    EXPECT_EQ(older(BlockOf(saved, gone0)), older(gone0Block));
    EXPECT_EQ(older(BlockOf(saved, gone1)), older(gone1Block));
    EXPECT_EQ(older(BlockOf(saved, lost)), older(lostBlock));
    EXPECT_FALSE(saved.contains("FILENAME=" + slow));
  }
}

// Reload of a missing container among other missing profiles: answered No
// (the file chosen is of another wave speed) the missing entry stays where it
// was in its site; answered Yes the container's channels take its place.
// Either way the tree's selected node, the property panel and the strips show
// the one profile that stands there: the entry kept (which has no panel), or
// the container's first channel.
TEST_F(ProfileCommands, ReloadingAMissingContainerKeepsTheOrderAndShowsOneProfileEverywhere) {
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString slow = Frn(QStringLiteral("slow.frn"), 2, 100);
  QStringList lines = OneSiteProjectHead(r);
  int index = 1;
  for (const char* name : {"gone1.dezo", "gone2.frn", "gone0.dezo"}) {
    const bool container = QString::fromLatin1(name).endsWith(u".frn");
    lines << "[PROFILE]" << QStringLiteral("INDXPROFILE=%1").arg(index++)
          << "FILENAME=" + Path(QString::fromLatin1(name)) << "NUMINPB=-1";
    if (!container) lines << "VISIBLE=1";
  }
  lines << "[REPORTS]" << "[3DMODELS]" << "[SCANS]";
  for (const bool take : {false, true}) {
    SCOPED_TRACE(take ? "Yes: the container taken" : "No: the missing entry kept");
    StartOver();
    TDialogScript::Reset();
    ASSERT_NO_FATAL_FAILURE(OpenProjectFile(lines));
    const QStringList order = FilesOf(Site());
    ASSERT_EQ(order.size(), 4);
    const int at = IndexOfFile(Site(), QStringLiteral("gone2.frn"));
    ASSERT_GE(at, 0);
    Select(ProfileNode(0, at));
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{slow}});
    TDialogScript::QueueAnswer(take ? mrYes : mrNo);
    if (!take) TDialogScript::QueueAnswer(mrOk);  // told as kept apart
    FormProbe(*form).TreeReloadProfileAction->Execute();
    EXPECT_EQ(TDialogScript::Pending(), 0);

    QStringList expected = order;
    if (take) {
      expected.removeOne(QStringLiteral("gone2.frn"));
      expected << "slow.frn" << "slow.frn";
      QStringList now = FilesOf(Site());
      now.sort();
      expected.sort();
      EXPECT_EQ(now, expected);
    } else {
      EXPECT_EQ(FilesOf(Site()), expected) << "the order of the site";
    }
    // The profile that stands in the missing container's place.
    int shown = -1;
    for (int i = 0; i < Site()->ProfilesCount(); ++i) {
      const TProfile* p = Site()->Profile(i);
      const QString name = ExtractFileName(p->Settings()->GetFileName());
      if (take ? name == u"slow.frn" && p->NumChannal == 0 : name == u"gone2.frn") shown = i;
    }
    ASSERT_GE(shown, 0);
    const TPrjNodeData* node = form->NodeData(FormProbe(*form).PrjTreeView->Selected());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Kind, nkProfile);
    EXPECT_EQ(node->Object, Site()->Profile(shown)) << "the tree";
    EXPECT_EQ(Site()->SelectedProfileIndex, shown) << "the strips";
    if (take) {
      ASSERT_NE(Panel(), nullptr);
      EXPECT_TRUE(Panel()->IsProfilePanel());
      EXPECT_EQ(Panel()->target.Profile, shown) << "the property panel";
    } else {
      // A missing file has no panel of its own: none of another profile stays.
      EXPECT_EQ(Panel(), nullptr) << "the property panel";
    }
  }
}

TEST_F(ProfileCommands, ReloadingAProfileWithAnotherFilePutsItInThePlaceOfTheOld) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  Site()->Profile(1)->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("old"), 3, 4);
  // A marker its file holds: nothing of the profiles is left unsaved.
  NothingUnsaved();
  form->CreatePrjTreeView(Site()->Profile(1));
  QDir(dir.path()).mkpath(QStringLiteral("new"));
  const QString b = profile_fields::WriteProfileFile(QDir(Path(QStringLiteral("new"))), QStringLiteral("b.dezo"),
                                                     profile_fields::PlacedProfileFields(16));
  Select(ProfileNode(0, 1));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{b}});
  FormProbe(*form).TreeReloadProfileAction->Execute();
  ASSERT_EQ(Site()->ProfilesCount(), 2);
  EXPECT_EQ(Site()->Profile(1)->Settings()->GetFileName(), b);
  TTreeNode* node = ProfileNode(0, 1);
  EXPECT_EQ(node->Text(), QStringLiteral("b.dezo"));
  EXPECT_EQ(form->NodeData(node)->Object, Site()->Profile(1));
  // The old profile's marker went with it.
  EXPECT_EQ(node->Count(), 0);
  EXPECT_EQ(host.dataFolder, ExtractFilePath(b));
  EXPECT_EQ(Site()->SelectedProfileIndex, 1);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected(), node) << "the reloaded profile's node stays selected";
}

// A file of another wave speed than its site's is asked about once, as when
// it is added: No leaves the profile as it was, Yes puts the file in its place
// at the site's speed.
TEST_F(ProfileCommands, ReloadingAProfileWithAFileOfAnotherWaveSpeedAsksOnceAndTheAnswerHolds) {
  for (const bool take : {false, true}) {
    SCOPED_TRACE(take ? "Yes" : "No");
    StartOver();
    TDialogScript::Reset();
    Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
    ASSERT_EQ(Site()->SpeedLightForAll, 120);
    NothingUnsaved();
    record_fixtures::TRecordFields slower = profile_fields::PlacedProfileFields(16);
    slower.speedLight = 100;
    const QString b = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("slow.dezo"), slower);
    const TProfile* before = Site()->Profile(1);
    ReloadAnswering(1, b, take ? mrYes : mrNo);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, QStringLiteral("\"Speed Wave\" differs.\n\rChange \"Speed wave\" 100 to 120 ?"));
    ASSERT_EQ(Site()->ProfilesCount(), 2);
    const TProfile* now = Site()->Profile(1);
    EXPECT_EQ(now->Settings()->GetFileName(), take ? b : Path(QStringLiteral("a.dezo")));
    if (!take) {
      EXPECT_EQ(now, before);
    }
    EXPECT_EQ(now->Settings()->GetSpeedLight(), 120);
    EXPECT_EQ(Site()->SpeedLightForAll, 120);
    EXPECT_EQ(ProfileNode(0, 1)->Text(), take ? QStringLiteral("slow.dezo") : QStringLiteral("a.dezo"));
  }
}

// A marker put and not saved yet: Reload asks before the chosen file takes
// the profile's place, naming the profile, its change and the file; No (the
// default) keeps the profile as it is, Yes reads the file.
TEST_F(ProfileCommands, ReloadingAProfileWithAnUnsavedMarkerAsksAndTheAnswerHolds) {
  for (const bool take : {false, true}) {
    SCOPED_TRACE(take ? "the file taken" : "the changes kept");
    StartOver();
    TDialogScript::Reset();
    Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
    NothingUnsaved();
    TProfile* held = Site()->Profile(1);
    held->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("found"), 3, 4);
    form->CreatePrjTreeView(held);
    QDir(dir.path()).mkpath(QStringLiteral("new"));
    const QString b = profile_fields::WriteProfileFile(QDir(Path(QStringLiteral("new"))), QStringLiteral("b.dezo"),
                                                       profile_fields::PlacedProfileFields(16));
    ReloadAnswering(1, b, take ? mrYes : mrNo);

    const std::vector<TShownDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("a.dezo holds changes that are not saved: markers.\r\n\r\n"
                                            "Read b.dezo from disk and lose these changes?\r\n\r\n"
                                            "No keeps the changes; they are written at the next save."));
    EXPECT_EQ(boxes[0].Buttons, mbYesNo);
    EXPECT_EQ(boxes[0].DefaultResult, mrNo) << "Enter keeps the work";
    ASSERT_EQ(Site()->ProfilesCount(), 2);
    TTreeNode* node = ProfileNode(0, 1);
    ASSERT_NE(node, nullptr);
    if (take) {
      EXPECT_EQ(node->Text(), QStringLiteral("b.dezo"));
      EXPECT_EQ(node->Count(), 0) << "the marker went with the old profile";
    } else {
      EXPECT_EQ(Site()->Profile(1), held);
      EXPECT_EQ(node->Text(), QStringLiteral("a.dezo"));
      ASSERT_EQ(node->Count(), 1);
      EXPECT_EQ(node->Item(0)->Text(), QStringLiteral("found"));
    }
  }
}

TEST_F(ProfileCommands, ReloadingASliceReadsItsPictureAndCaptionsItsDepths) {
  const int i = Project().AddScan(Path(QStringLiteral("missing.png")));
  TScan* scan = Project().GetScan(i);
  scan->Z00m = 2.0F;
  scan->Stepm = 0.25F;
  scan->CountSlices = 5;
  form->CreatePrjTreeView(nullptr);
  Project().isChange = false;
  TTreeNode* node = Root()->Item(0)->Item(0);
  EXPECT_FALSE(node->Enabled());
  const QString picture = Picture(QStringLiteral("found.png"));
  Select(node);
  ASSERT_EQ(FormProbe(*form).PrjTreeView->Selected(), node);
  EXPECT_TRUE(FormProbe(*form).TreeReloadProfileAction->Enabled()) << "a greyed slice without picture can be reloaded";
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{picture}});
  form->ReloadSelectedProfile();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().Filter, QStringLiteral("Slices (*.*png)|missing.png"));
  EXPECT_EQ(shown.back().FilterIndex, 1);
  node = Root()->Item(0)->Item(0);
  EXPECT_TRUE(node->Enabled());
  EXPECT_EQ(node->Text(), QStringLiteral("Depth=2.00..3.00"));
  EXPECT_EQ(node->ImageIndex(), 55);
  EXPECT_TRUE(Project().isChange);
}

// ---- Open and save -----------------------------------------------------------------------------

TEST_F(ProfileCommands, OpenProfileAddsEveryChosenFileAndRemembersTheFolder) {
  Fill({Dezo(QStringLiteral("r.dezo"))});
  QDir(dir.path()).mkpath(QStringLiteral("in"));
  const QString a = profile_fields::WriteProfileFile(QDir(Path(QStringLiteral("in"))), QStringLiteral("a.dezo"),
                                                     profile_fields::PlacedProfileFields(16));
  const QString b = Dezo(QStringLiteral("b.dezo"));
  const QString frn = Frn(QStringLiteral("three.frn"));

  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  form->AddProfile();
  EXPECT_EQ(Site()->ProfilesCount(), 1);
  EXPECT_TRUE(host.dataFolder.isEmpty());

  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{a, b, frn}});
  form->AddProfile();
  QStringList files = FilesOf(Site());
  files.sort();
  EXPECT_EQ(files, (QStringList{"a.dezo", "b.dezo", "r.dezo", "three.frn", "three.frn", "three.frn"}));
  EXPECT_EQ(host.dataFolder, ExtractFilePath(a));
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  EXPECT_EQ(shown.front().Title, QStringLiteral("Open GPR Files"));
  EXPECT_EQ(SiteNode(0)->Count(), 6);
}

// Open Profile of files that are there but do not open (a named pipe, a
// device, folders named as data files) tells each, naming it and why, and adds
// none of them; a file that is not there is added as a missing profile, as
// before, without a word.
TEST_F(ProfileCommands, OpenProfileTellsFilesThatDoNotOpenAndAddsNoneOfThem) {
  Fill({Dezo(QStringLiteral("r.dezo"))});
  const QString pipe = Path(QStringLiteral("pipe.dezo"));
  ASSERT_TRUE(fifo_release::MakeFifo(pipe));
  const QString folderDezo = Path(QStringLiteral("folder.dezo"));
  const QString folderFrn = Path(QStringLiteral("folder.frn"));
  ASSERT_TRUE(QDir().mkdir(folderDezo));
  ASSERT_TRUE(QDir().mkdir(folderFrn));
  const QString notRegular = QStringLiteral("It is not a regular file (a pipe, a socket or a device).");
  const QString isFolder = QString::fromLocal8Bit(std::strerror(EISDIR));
  const struct {
    QString file;
    QString why;
  } refused[] = {
      {pipe, notRegular},
      {QStringLiteral("/dev/zero"), notRegular},
      {folderDezo, isFolder},
      {folderFrn, isFolder},
  };
  const QString missing = Path(QStringLiteral("gone.dezo"));
  const QString added = Dezo(QStringLiteral("a.dezo"));
  std::vector<QString> chosen;
  for (const auto& r : refused) chosen.push_back(r.file);
  chosen.push_back(missing);
  chosen.push_back(added);
  TDialogScript::QueueFiles(TFileAnswer{{}, chosen});
  for (size_t i = 0; i < std::size(refused); ++i) TDialogScript::QueueAnswer(mrOk);
  // The missing file's wave speed is not the site's: asked about as before, and taken.
  TDialogScript::QueueAnswer(mrYes);
  fifo_release::TFifoRelease guard(pipe, std::chrono::seconds(60));
  form->AddProfile();
  guard.Done();
  EXPECT_FALSE(guard.Released()) << "Open Profile waited on the pipe";

  std::vector<QString> told;
  for (const TShownDialog& box : Boxes()) told.push_back(box.Text);
  std::vector<QString> expected;
  for (const auto& r : refused)
    expected.push_back("The profile " + r.file + " was not added: Cannot open file \"" + r.file + "\". " + r.why);
  ASSERT_EQ(told.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<QString>(told.begin(), told.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
  EXPECT_EQ(Boxes().back().Buttons, (TMsgDlgButtons{mbYes, mbNo})) << "the last is the wave speed's question";
  EXPECT_EQ(TDialogScript::Pending(), 0);
  QStringList files;
  for (const TProfile* p : Site()->Profiles()) files << p->Settings()->GetFileName();
  files.sort();
  QStringList expectedFiles{"_" + missing, added, Path(QStringLiteral("r.dezo"))};
  expectedFiles.sort();
  EXPECT_EQ(files, expectedFiles);
  EXPECT_EQ(SiteNode(0)->Count(), 3);
}

// Open Profile rebuilds the tree: a profile node or a marker node that was
// selected is selected again, under the same profile wherever the sort put it.
TEST_F(ProfileCommands, OpenProfileSelectsTheProfileOrMarkerNodeThatWasSelected) {
  for (const bool marker : {false, true}) {
    SCOPED_TRACE(marker ? "marker node" : "profile node");
    StartOver();
    TDialogScript::Reset();
    Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
    TProfile* a = Site()->Profile(1);
    a->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("m0"), 3, 4);
    a->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("m1"), 3, 4);
    form->CreatePrjTreeView(a);
    TTreeNode* profileNode = ProfileNode(0, 1);
    ASSERT_EQ(profileNode->Count(), 2);
    Select(marker ? profileNode->Item(1) : profileNode);

    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{Dezo(QStringLiteral("b.dezo")), Frn(QStringLiteral("three.frn"))}});
    form->AddProfile();
    ASSERT_EQ(Site()->ProfilesCount(), 6);
    TTreeNode* selected = FormProbe(*form).PrjTreeView->Selected();
    ASSERT_NE(selected, nullptr);
    if (marker) {
      EXPECT_EQ(selected->Text(), QStringLiteral("m1"));
      EXPECT_EQ(form->NodeData(selected)->Kind, nkObjMarker);
      ASSERT_NE(selected->Parent(), nullptr);
      EXPECT_EQ(form->NodeData(selected->Parent())->Object, a);
    } else {
      EXPECT_EQ(form->NodeData(selected)->Object, a);
      EXPECT_EQ(selected->Text(), QStringLiteral("a.dezo"));
    }
  }
}

TEST_F(ProfileCommands, SaveAsWritesTheContainerUnderTheNewNameAndTellsTheAcquisitionProgram) {
  Fill({Dezo(QStringLiteral("r.dezo")), Frn(QStringLiteral("three.frn"))});
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("three.frn"), 2));
  QDir(dir.path()).mkpath(QStringLiteral("out"));
  const QString target = Path(QStringLiteral("out/copy.frn"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
  form->SaveProfile(true);
  ASSERT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(GetCountChannalInReadFileFRN(target), 3);
  EXPECT_EQ(link.saved, std::vector<QString>{target});
  EXPECT_EQ(host.shell.LastFolderPrj(), ExtractFilePath(target));
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().Title, QStringLiteral("Save GPR File"));
}

// The container's chain follows it to the new name; a chain there of another
// container is asked about before anything is written, and No leaves it and
// writes no container beside it. A chain the program copied there itself is
// its own: saving there again asks nothing.
TEST_F(ProfileCommands, SaveAsOverTheToolChainOfAnotherContainerAsksFirst) {
  const QString frn = Frn(QStringLiteral("three.frn"));
  const QByteArray chain("BTLS5U\x05" "chain", 12);
  ASSERT_TRUE(frn_fixture::WriteFile(GetMultiToolsFileName(frn), chain));
  Fill({Dezo(QStringLiteral("r.dezo")), frn});
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("three.frn"), 2));
  link.saved.clear();
  const QString target = Path(QStringLiteral("copy.frn"));
  const QString targetChain = Path(QStringLiteral("copy.btls"));
  const QByteArray foreign("the chain of another container");
  ASSERT_TRUE(frn_fixture::WriteFile(targetChain, foreign));
  const QString question = QStringLiteral(
      "Saving copy.frn writes over these files, which are there already and which this program did not read or "
      "write:\r\ncopy.btls\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves nothing.");
  for (int answer : {mrNo, mrYes}) {
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
    TDialogScript::QueueAnswer(answer);
    form->SaveProfile(true);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, question);
    EXPECT_EQ(Boxes()[0].DefaultResult, mrNo);
    EXPECT_EQ(frn_fixture::ReadFile(targetChain), answer == mrNo ? foreign : chain);
    EXPECT_EQ(QFileInfo::exists(target), answer == mrYes);
    EXPECT_EQ(link.saved, answer == mrNo ? std::vector<QString>{} : std::vector<QString>{target});
  }
  // The dialog asks about the container itself, the one question there is.
  TDialogScript::Reset();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrYes);
  form->SaveProfile(true);
  ASSERT_EQ(Boxes().size(), 1u) << "the chain it copied itself";
  EXPECT_NE(Boxes()[0].Text, question);
  EXPECT_EQ(frn_fixture::ReadFile(targetChain), chain);
  EXPECT_EQ(link.saved, (std::vector<QString>{target, target}));
}

// Save Profile As of a container under a single file's name: refused, and
// the message says why, naming the file that was not written.
TEST_F(ProfileCommands, SaveAsOfAContainerUnderASingleFilesNameSaysWhyItIsNotWritten) {
  const QString frn = Frn(QStringLiteral("three.frn"));
  Fill({Dezo(QStringLiteral("r.dezo")), frn});
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("three.frn"), 1));
  link.saved.clear();
  const QString target = Path(QStringLiteral("copy.dezo"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrOk);
  form->SaveProfile(true);
  EXPECT_EQ(TDialogScript::Pending(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  const QString said = Boxes()[0].Text;
  const QString head = QStringLiteral("Cannot write file \"") + target + QStringLiteral("\". ");
  const QString tail = QStringLiteral("\r\nNothing was saved: the data stays in the open window.");
  ASSERT_TRUE(said.startsWith(head) && said.endsWith(tail)) << said.toStdString();
  EXPECT_GT(said.size(), head.size() + tail.size() + 10) << "a reason: " << said.toStdString();
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(link.saved.empty());
}

TEST_F(ProfileCommands, SaveAsWhoseToolChainCannotFollowSaysSoAndReportsNoSave) {
  const QString frn = Frn(QStringLiteral("three.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(GetMultiToolsFileName(frn), QByteArray("BTLS5U\x02" "ab", 9)));
  Fill({Dezo(QStringLiteral("r.dezo")), frn});
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("three.frn"), 2));
  link.saved.clear();
  const QString target = Path(QStringLiteral("copy.frn"));
  // A folder stands where the new name's tool chain would go.
  ASSERT_TRUE(QDir().mkpath(GetMultiToolsFileName(target)));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrOk);
  form->SaveProfile(true);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Error file ") + GetMultiToolsFileName(target) +
                                 QStringLiteral("\n\rFile not saved."));
  EXPECT_TRUE(link.saved.empty()) << "no save is reported";
  EXPECT_FALSE(QFileInfo::exists(target)) << "the incomplete copy goes";
}

// A profile whose data file was replaced by a named pipe after it was read is
// not saved under a new name: refused at once (the pipe's open would wait for
// a writer for ever), with the message naming the new file, which is not made.
TEST_F(ProfileCommands, SaveAsOfAProfileWhoseFileBecameANamedPipeIsRefusedAtOnce) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("a.dezo")));
  const QString pipe = Path(QStringLiteral("a.dezo"));
  ASSERT_TRUE(QFile::remove(pipe));
  ASSERT_TRUE(fifo_release::MakeFifo(pipe));
  link.saved.clear();
  const QString target = Path(QStringLiteral("copy.dezo"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrOk);
  fifo_release::TFifoRelease guard(pipe, std::chrono::seconds(60));
  form->SaveProfile(true);
  guard.Done();
  EXPECT_FALSE(guard.Released()) << "the save waited on the pipe";
  ASSERT_EQ(Boxes().size(), 1u);
  // Why, naming the file that could not be copied.
  EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Cannot write file \"%1\". Cannot open file \"%2\". It is not a regular "
                                            "file (a pipe, a socket or a device).\r\nNothing was saved: the data "
                                            "stays in the open window.")
                                 .arg(target, pipe));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(link.saved.empty());
}

// Save Profile As over a file the user chose to replace: the file then holds
// the profile's file with the profile's header, its markers included.
TEST_F(ProfileCommands, SaveAsOverAnotherFileWritesTheTracesWithTheProfilesHeader) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("a.dezo")));
  TProfile* p = Site()->SelectedProfile();
  ASSERT_NE(p, nullptr);
  p->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("found"), 3, 4);
  link.saved.clear();
  const QString target = Path(QStringLiteral("copy.dezo"));
  ASSERT_TRUE(frn_fixture::WriteFile(target, QByteArray("the file of another survey")));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrYes);  // replace it
  form->SaveProfile(true);
  EXPECT_EQ(TDialogScript::Pending(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, target + QStringLiteral(" already exists.\nDo you want to replace it?"));
  const QByteArray bytes = frn_fixture::ReadFile(target);
  const record_fixtures::TParsedHeader stored = record_fixtures::ParseWgpr42(bytes);
  EXPECT_EQ(stored.recordEnd, static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(bytes.mid(stored.headerEnd), profile_fields::PlacedProfileFields(16).raw) << "the file's traces";
  // Fill placed the second profile 100 from the base line; the file had 200000.
  EXPECT_EQ(stored.fields.y, 100);
  ASSERT_EQ(stored.fields.objects.size(), 1u);
  EXPECT_EQ(stored.fields.objects[0].comment, QStringLiteral("found"));
  EXPECT_EQ(p->Settings()->GetFileName(), target);
  EXPECT_EQ(link.saved, std::vector<QString>{target});
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral("a.dezo"), QStringLiteral("copy.dezo"), QStringLiteral("r.dezo")}))
      << "nothing is left beside it";
}

// A profile whose data file was missing at the open still holds its name:
// Save Profile As of another profile under that name (free on disk), and
// Reload of another profile with that file put back, are refused, naming
// the file and the site, and nothing is written or read; the project file a
// save writes names each file once. Reload of the missing profile itself
// with its file put back takes the file.
TEST_F(ProfileCommands, SaveAsAndReloadOntoTheFileOfAProfileMissingAtTheOpenAreRefused) {
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  const QString gone = Path(QStringLiteral("gone.dezo"));
  ASSERT_NO_FATAL_FAILURE(OpenProjectFile(OneSiteProjectHead(r) << QStringList{"[PROFILE]", "INDXPROFILE=1",
                                                                               "FILENAME=" + a, "NUMINPB=1",
                                                                               "VISIBLE=1", "[PROFILE]",
                                                                               "INDXPROFILE=2", "FILENAME=" + gone,
                                                                               "NUMINPB=2", "VISIBLE=1", "[REPORTS]",
                                                                               "[3DMODELS]", "[SCANS]"}));
  // The data files the site's profiles hold, a missing one by its mark.
  const auto held = [this] {
    QStringList files;
    for (const TProfile* p : Site()->Profiles()) files << p->Settings()->GetFileName();
    files.sort();
    return files;
  };
  const auto indexOf = [this](const QString& file) {
    for (int i = 0; i < Site()->ProfilesCount(); ++i)
      if (Site()->Profile(i)->Settings()->GetFileName() == file) return i;
    return -1;
  };
  QStringList before{"_" + gone, a, r};
  before.sort();
  ASSERT_EQ(held(), before);
  const QString told = gone + QStringLiteral(" is the data file of another profile of this project (Site \"Site1\"): ");

  TDialogScript::Reset();
  form->ChangeSelected(0, indexOf(a));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{gone}});
  TDialogScript::QueueAnswer(mrOk);
  form->SaveProfile(true);
  EXPECT_EQ(TDialogScript::Pending(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, told + QStringLiteral("the profile was not saved there, and the file is left as it is. "
                                                   "Save the profile under another name, or delete that profile "
                                                   "from the project first."));
  EXPECT_FALSE(QFileInfo::exists(gone)) << "nothing written under the missing profile's name";
  EXPECT_EQ(held(), before);

  Dezo(QStringLiteral("gone.dezo"));
  TDialogScript::Reset();
  Select(ProfileNode(0, indexOf(a)));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{gone}});
  TDialogScript::QueueAnswer(mrOk);
  FormProbe(*form).TreeReloadProfileAction->Execute();
  EXPECT_EQ(TDialogScript::Pending(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, told + QStringLiteral("it was not read into this profile. Choose another file, or "
                                                   "delete that profile from the project first."));
  EXPECT_EQ(held(), before);
  QStringList named;
  for (const QString& line : SavedProjectLines())
    if (line.startsWith(QStringLiteral("FILENAME="))) named << line;
  named.sort();
  QStringList once{"FILENAME=" + r, "FILENAME=" + a, "FILENAME=" + gone};
  once.sort();
  EXPECT_EQ(named, once);

  TDialogScript::Reset();
  Select(ProfileNode(0, indexOf("_" + gone)));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{gone}});
  FormProbe(*form).TreeReloadProfileAction->Execute();
  EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
  QStringList after{gone, a, r};
  after.sort();
  EXPECT_EQ(held(), after) << "the missing profile takes its own file back";
}

// A Save Profile As whose record cannot be written leaves the file the user
// chose as it was (or not there), whichever step fails, and the profile with
// its name and its unsaved changes.
TEST_F(ProfileCommands, SaveAsThatFailsLeavesTheChosenFileAsItWas) {
  struct Case {
    const char* what;
    bool targetThere;
    bool limitToTheFilesSize;  // the copy fits, the record with a marker more does not
    bool otherTracesOnDisk;    // another program's save after the profile read the file
  };
  const Case cases[] = {
      {"the disc takes the copy but not the record, over a file", true, true, false},
      {"the disc takes the copy but not the record, to a new file", false, true, false},
      {"the file holds other traces now, over a file", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    TDialogScript::Reset();
    const QString source = Dezo(QStringLiteral("a.dezo"));
    Fill({Dezo(QStringLiteral("r.dezo")), source});
    form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("a.dezo")));
    TProfile* p = Site()->SelectedProfile();
    ASSERT_NE(p, nullptr);
    p->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("found"), 3, 4);
    ASSERT_TRUE(p->D2view->GetNeedForSave());
    if (c.otherTracesOnDisk) {
      record_fixtures::TRecordFields other = profile_fields::PlacedProfileFields(16);
      other.maxTrace = 500;
      other.incl.resize(500);
      other.FillRaw();
      WriteFileReplacing(source, [&](TStream& out) {
        const QByteArray b = record_fixtures::BuildWgpr(other, 42);
        out.WriteBuffer(b.constData(), b.size());
      });
    }
    link.saved.clear();
    const QString target = Path(QStringLiteral("copy.dezo"));
    QFile::remove(target);
    const QByteArray before("the file of another survey, which the user agreed to replace");
    if (c.targetThere) {
      ASSERT_TRUE(frn_fixture::WriteFile(target, before));
    }
    const QStringList folder = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
    QStringList told;
    if (c.targetThere) {
      TDialogScript::QueueAnswer(mrYes);
      told << target + QStringLiteral(" already exists.\nDo you want to replace it?");
    }
    int errors = c.otherTracesOnDisk ? 1 : 0;
    if (c.limitToTheFilesSize) {
      errors += 2;
      told << QStringLiteral("Cannot write file \"%1\". %2\r\n%3")
                  .arg(target, QString::fromLocal8Bit(std::strerror(EFBIG)), c.targetThere ? QStringLiteral("The previous file is kept.")
                                             : QStringLiteral("Nothing was saved: the data stays in the open window."))
           << QStringLiteral("Error file ") + target + QStringLiteral("\r\nFile not saved.");
    }
    {
      std::optional<TFileSizeLimit> limit;
      if (c.limitToTheFilesSize) limit.emplace(static_cast<rlim_t>(QFileInfo(source).size()));
      for (int i = 0; i < errors; ++i) TDialogScript::QueueAnswer(mrOk);
      form->SaveProfile(true);
    }
    EXPECT_EQ(TDialogScript::Pending(), 0);
    QStringList shown;
    for (const TShownDialog& box : Boxes()) shown << box.Text;
    if (c.otherTracesOnDisk) {
      // What the file holds now is told, naming it.
      ASSERT_EQ(shown.size(), told.size() + 1) << shown.join(u'|').toStdString();
      EXPECT_TRUE(shown.back().startsWith(QStringLiteral("a.dezo was changed on disk"))) << shown.back().toStdString();
      shown.removeLast();
    }
    EXPECT_EQ(shown, told);
    if (c.targetThere)
      EXPECT_EQ(frn_fixture::ReadFile(target), before) << "the chosen file keeps its bytes";
    else
      EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), folder)
        << "no file is left beside it";
    EXPECT_EQ(p->Settings()->GetFileName(), source);
    EXPECT_TRUE(p->D2view->GetNeedForSave()) << "the changes are still to save";
    EXPECT_TRUE(link.saved.empty());
  }
}

// A container's Save As over a file the user chose to replace, which cannot
// be written whole, leaves that file as it was and nothing beside it.
TEST_F(ProfileCommands, SaveAsOfAContainerThatFailsLeavesTheChosenFileAsItWas) {
  struct TCase {
    const char* what;
    bool otherTracesOnDisk;  // another program's save after the site read the container
    bool chainBlocked;       // a folder where the new name's tool chain would go
  };
  for (const TCase& c : {TCase{"the container holds other traces now", true, false},
                         TCase{"its tool chain cannot follow", false, true}}) {
    SCOPED_TRACE(c.what);
    StartOver();
    TDialogScript::Reset();
    const QString frn = Frn(QStringLiteral("three.frn"));
    ASSERT_TRUE(frn_fixture::WriteFile(GetMultiToolsFileName(frn), QByteArray("BTLS5U\x02" "ab", 9)));
    Fill({Dezo(QStringLiteral("r.dezo")), frn});
    form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("three.frn"), 2));
    link.saved.clear();
    const QString target = Path(QStringLiteral("copy.frn"));
    const QByteArray before("FRN05, the container of another survey, which the user agreed to replace");
    ASSERT_TRUE(frn_fixture::WriteFile(target, before));
    if (c.otherTracesOnDisk) Frn(QStringLiteral("three.frn"), 2);
    if (c.chainBlocked) {
      ASSERT_TRUE(QDir().mkpath(GetMultiToolsFileName(target)));
    }
    const QStringList folder = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
    TDialogScript::QueueAnswer(mrYes);  // replace it
    TDialogScript::QueueAnswer(mrOk);   // why it was not saved
    form->SaveProfile(true);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].Text, target + QStringLiteral(" already exists.\nDo you want to replace it?"));
    EXPECT_EQ(frn_fixture::ReadFile(target), before) << "the chosen file keeps its bytes";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), folder)
        << "no file is left beside it";
    EXPECT_TRUE(link.saved.empty());
  }
}

TEST_F(ProfileCommands, SaveRefusesWithoutSelectionADamagedContainerAndAFailedWrite) {
  TDialogScript::QueueAnswer(mrOk);
  form->SaveProfile(false);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Profile is not selected!"));

  const QString frn = Frn(QStringLiteral("three.frn"));
  Fill({Dezo(QStringLiteral("r.dezo")), frn});
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("three.frn"), 1));
  const QByteArray good = frn_fixture::ReadFile(frn);
  struct Damage {
    const char* what;
    std::function<QByteArray(QByteArray)> apply;
  };
  const Damage damages[] = {
      {"wrong magic", [](QByteArray b) { b[0] = 'X'; return b; }},
      {"cut inside the header", [](QByteArray b) { return b.left(16); }},
      {"a count no device records", [](QByteArray b) { b[14] = '\x7F'; b[17] = '\x7F'; return b; }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    const QByteArray bytes = damage.apply(good);
    ASSERT_TRUE(frn_fixture::WriteFile(frn, bytes));
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    form->SaveProfile(false);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].Text.contains(frn)) << Boxes()[0].Text.toStdString();
    EXPECT_EQ(frn_fixture::ReadFile(frn), bytes);
    EXPECT_TRUE(link.saved.empty());
  }
  // The good container put back as a program saves it (a new file in the old
  // one's place): leaving the changed channel saves it, and asks first.
  {
    const QString put = frn + QStringLiteral(".other");
    ASSERT_TRUE(frn_fixture::WriteFile(put, good));
    ASSERT_TRUE(QFile::remove(frn));
    ASSERT_TRUE(QFile::rename(put, frn));
  }
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);

  // A single-channel profile whose folder is gone keeps its name and flags.
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("r.dezo")));
  EXPECT_EQ(TDialogScript::Pending(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].Text.startsWith(QStringLiteral("three.frn was changed on disk"))) << Boxes()[0].Text.toStdString();
  TProfile* r = Site()->SelectedProfile();
  r->Settings()->SetNeedForSave(true);
  const QString old = r->Settings()->GetFileName();
  const QString nowhere = Path(QStringLiteral("no/such/folder/r2.dezo"));
  // Leaving the container's changed channel saved it, and the profile itself
  // reported that save; only what follows counts.
  link.saved.clear();
  TDialogScript::Reset();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{nowhere}});
  TDialogScript::QueueAnswer(mrOk);
  form->SaveProfile(true);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].Text.contains(nowhere)) << Boxes()[0].Text.toStdString();
  EXPECT_EQ(r->Settings()->GetFileName(), old);
  EXPECT_TRUE(r->Settings()->GetNeedForSave());
  EXPECT_TRUE(link.saved.empty());
}

// ---- Batch processing --------------------------------------------------------------------------

TEST_F(ProfileCommands, BatchProcessingSendsEachOtherFileOnceWithTheReferencesToolChain) {
  const auto [r, a, b, frn] = BatchFiles();
  ASSERT_FALSE(HasFailure());
  Fill({r, a, frn, b});
  const TPlanRange before = form->PlanView();
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
  link.resaves = false;
  TDialogScript::QueueAnswer(mrOk);
  FormProbe(*form).ChangeallToolsasEtalonAction->Execute();

  std::vector<QString> sent = link.resaved;
  std::sort(sent.begin(), sent.end());
  std::vector<QString> expected{a, b, frn};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(link.runs, 1) << "one run for the whole site";
  EXPECT_FALSE(link.outsideARun);
  // Each was given the chain while it was sent, but nothing was re-saved:
  // the chains go again (none of the files had one), and one message names
  // the files with why.
  for (const QString& chain : {GetToolsFileName(a), GetToolsFileName(b), GetMultiToolsFileName(frn)})
    EXPECT_FALSE(QFileInfo::exists(chain)) << chain.toStdString();
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  for (const QString& f : expected)
    EXPECT_TRUE(boxes[0].Text.contains(f + QStringLiteral(": Talvorn3 could not save it."))) << boxes[0].Text.toStdString();
  EXPECT_EQ(Site()->ProfilesCount(), 6);
  EXPECT_EQ(form->PlanView(), before);
  TTreeNode* selected = FormProbe(*form).PrjTreeView->Selected();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Text(), QStringLiteral("r.dezo")) << "the reference's node is selected again";
}

// Every recording the acquisition program saves has its chain beside it, which
// this program never read. The batch is the user's leave to replace those
// chains: each profile's becomes the reference's (converted for a container)
// and each file is sent to be re-saved; nothing is told.
TEST_F(ProfileCommands, BatchProcessingReplacesTheChainsAnEarlierRunLeftBesideTheProfiles) {
  const auto [r, a, b, frn] = BatchFiles();
  ASSERT_FALSE(HasFailure());
  const QByteArray earlierSingle("TLS3U\x03" "old\x10", 10);
  const QByteArray earlierMulti("BTLS5U\x03" "old\x01\x01\x00\x00\x00\x00\x00\x00\x00", 19);
  for (const QString& f : {a, b}) ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(f), earlierSingle));
  ASSERT_TRUE(frn_fixture::WriteFile(GetMultiToolsFileName(frn), earlierMulti));
  Fill({r, a, frn, b});
  NothingUnsaved();
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
  FormProbe(*form).ChangeallToolsasEtalonAction->Execute();

  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].Text.toStdString();
  std::vector<QString> sent = link.resaved;
  std::sort(sent.begin(), sent.end());
  std::vector<QString> expected{a, b, frn};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(a)), kChain);
  EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(b)), kChain);
  // The reference's chain in the multichannel layout: its name, version 1,
  // one channel, no records.
  EXPECT_EQ(frn_fixture::ReadFile(GetMultiToolsFileName(frn)),
            QByteArray("BTLS5U\x02" "ab\x01\x01\x00\x00\x00\x00\x00\x00\x00", 18));
  EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(r)), kChain) << "the reference keeps its own";
}

// A rectifier's chain record at offset `at` of its file (format 33, caption
// "Me", Apply on, mode 2), with what a tool of this version does not read
// behind it.
QByteArray AbsRecord(int32_t at, const QByteArray& behind = {}) {
  const QByteArray body = QByteArray("\x03" "Abs\x21\x02" "M\0e\0\x01\x02", 12) + behind;
  const int32_t end = at + 4 + static_cast<int32_t>(body.size());
  return QByteArray(reinterpret_cast<const char*>(&end), 4) + body;
}

// The leave covers the profiles' chains and nothing else. Each of these
// under a profile's chain name stays as it is, byte for byte, and the
// profile is named once as not given the chain and is not sent: a link
// (followed or not) to the project file or to the program's settings, both
// files the program wrote, or to the reference's own chain; a file that is no
// chain (a note of the user's); a chain cut inside its record; one holding
// values its tool does not read; a chain this program holds in part, or one a
// window of another program holds in part. Whole chains (an earlier run's of a
// profile and of a container) are replaced by the reference's, a profile
// without one gets it, and those are processed.
TEST_F(ProfileCommands, BatchProcessingLeavesWhatIsNoWholeChainOfAProfile) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  SetIpcRuntimeFolder(runtime.path());
  struct TRestore {
    ~TRestore() { SetIpcRuntimeFolder(QString()); }
  } restore;
  const QString r = Dezo(QStringLiteral("r.dezo"));
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), kChain));
  // The project file and the program's settings, as the program wrote them.
  const QString projectFile = Path(QStringLiteral("project1.mpsgpr"));
  const QByteArray projectBytes = OneSiteProjectHead(r).join(QStringLiteral("\r\n")).toUtf8();
  WriteFileReplacing(projectFile, [&](TStream& out) { out.WriteBuffer(projectBytes.constData(), projectBytes.size()); });
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("program"))));
  const QString settingsFile = Path(QStringLiteral("program/vandrel.ini"));
  const QByteArray settingsBytes("[General]\r\nLastFolder=projects\r\n");
  WriteFileReplacing(settingsFile, [&](TStream& out) { out.WriteBuffer(settingsBytes.constData(), settingsBytes.size()); });
  ASSERT_TRUE(FileKnownAsItIs(projectFile) && FileKnownAsItIs(settingsFile));

  const QByteArray head("TLS3U\x03" "old\x10", 10);
  const QByteArray wholeSingle = head + AbsRecord(10);
  const QByteArray wholeMulti = QByteArray("BTLS5U\x03" "old\x01\x01\0\0\0\x01\0\0\0", 19) + AbsRecord(19);
  enum TKind : uint8_t { kBytes, kLink, kHeldHere, kHeldElsewhere };
  constexpr const char* kNotWhole = "is not one this version's tools read whole";
  constexpr const char* kHeld = "is held in part by a window";
  const struct {
    const char* what;
    const char* profile;
    TKind kind;
    QByteArray bytes;  // the chain file's, or none
    QString leadsTo;   // a link's target
    bool given;
    const char* why;   // the reason the message gives, behind the chain's name
  } cases[] = {
      {"a link to the project file", "a.dezo", kLink, {}, projectFile, false, "is a symbolic link"},
      {"a link to the program's settings", "b.dezo", kLink, {}, settingsFile, false, "is a symbolic link"},
      {"a link to the reference's own chain", "c.dezo", kLink, {}, GetToolsFileName(r), false, "is a symbolic link"},
      {"a note of the user's", "d.dezo", kBytes, "the user's notes on d", {}, false, kNotWhole},
      {"a chain cut inside its record", "e.dezo", kBytes, wholeSingle.chopped(2), {}, false, kNotWhole},
      {"a chain holding values its tool does not read", "f.dezo", kBytes, head + AbsRecord(10, "\x7F"), {}, false,
       kNotWhole},
      {"a chain held in part here", "g.dezo", kHeldHere, wholeSingle, {}, false, kHeld},
      {"a chain a window of another program holds in part", "h.dezo", kHeldElsewhere, wholeSingle, {}, false, kHeld},
      {"an earlier run's whole chain", "i.dezo", kBytes, wholeSingle, {}, true, ""},
      {"no chain", "j.dezo", kBytes, {}, {}, true, ""},
  };
  QStringList files{r}, held, notGiven, reasons;
  std::vector<QString> processed;
  for (const auto& c : cases) {
    const QString f = Dezo(QString::fromLatin1(c.profile));
    files << f;
    const QString chain = GetToolsFileName(f);
    if (c.kind == kLink) {
      ASSERT_TRUE(QFile::link(c.leadsTo, chain)) << c.what;
    } else if (!c.bytes.isEmpty()) {
      ASSERT_TRUE(frn_fixture::WriteFile(chain, c.bytes)) << c.what;
    }
    if (c.kind == kHeldHere) NoteFileHeldInPart(chain);
    if (c.kind == kHeldElsewhere) held << chain;
    if (c.given) {
      processed.push_back(f);
    } else {
      notGiven << f;
      reasons << f + QStringLiteral(": its tool chain ") + chain + u' ' + QString::fromLatin1(c.why) +
                     QStringLiteral(", kept as it is.");
    }
  }
  const QString frn = Frn(QStringLiteral("three.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(GetMultiToolsFileName(frn), wholeMulti));
  files << frn;
  processed.push_back(frn);
  // The other program: a window holding the chains in part while the batch runs.
  QProcess holder;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  holder.setProcessEnvironment(environment);
  holder.start(QStringLiteral(IPC_PEER_EXE), QStringList{QStringLiteral("hold")} + held);
  ASSERT_TRUE(holder.waitForReadyRead(120000));
  ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));
  std::map<QString, QByteArray> before;
  for (const QString& f : {projectFile, settingsFile, GetToolsFileName(r)}) before[f] = frn_fixture::ReadFile(f);
  for (const QString& f : notGiven) before[GetToolsFileName(f)] = frn_fixture::ReadFile(GetToolsFileName(f));

  Fill(files);
  NothingUnsaved();
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
  TDialogScript::QueueAnswer(mrOk);
  FormProbe(*form).ChangeallToolsasEtalonAction->Execute();
  holder.closeWriteChannel();
  holder.waitForFinished(120000);

  std::vector<QString> sent = link.resaved;
  std::sort(sent.begin(), sent.end());
  std::sort(processed.begin(), processed.end());
  EXPECT_EQ(sent, processed);
  for (const auto& [file, bytes] : before) EXPECT_EQ(frn_fixture::ReadFile(file), bytes) << file.toStdString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString chain = GetToolsFileName(Path(QString::fromLatin1(c.profile)));
    EXPECT_EQ(QFileInfo(chain).isSymLink(), c.kind == kLink);
    if (c.given) {
      EXPECT_EQ(frn_fixture::ReadFile(chain), kChain);
    }
  }
  // The reference's chain in the multichannel layout: its name, version 1,
  // one channel, no records.
  EXPECT_EQ(frn_fixture::ReadFile(GetMultiToolsFileName(frn)),
            QByteArray("BTLS5U\x02" "ab\x01\x01\x00\x00\x00\x00\x00\x00\x00", 18));
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const QString prefix = QStringLiteral("These data files were not processed again:\r\n");
  ASSERT_TRUE(boxes[0].Text.startsWith(prefix)) << boxes[0].Text.toStdString();
  QStringList named = boxes[0].Text.mid(prefix.size()).split(QStringLiteral("\r\n"));
  named.sort();
  reasons.sort();
  EXPECT_EQ(named.join(u'\n').toStdString(), reasons.join(u'\n').toStdString());
}

// A container re-saved by the acquisition program is read again whole: the
// lines an older project file held in its block stay with its first channel,
// for the project's writer to write back.
TEST_F(ProfileCommands, BatchProcessingKeepsTheLinesOfAContainersProjectBlock) {
  const auto [r, a, b, frn] = BatchFiles();
  ASSERT_FALSE(HasFailure());
  Fill({r, a, frn, b});
  const auto firstChannel = [&]() -> TProfile* {
    for (TProfile* p : Site()->Profiles())
      if (SameDataFile(p->Settings()->GetFileName(), frn) && p->NumChannal == 0) return p;
    return nullptr;
  };
  ASSERT_NE(firstChannel(), nullptr);
  firstChannel()->KeptBlockLines = QStringList{QStringLiteral("STARTZSHIFT=0")};
  firstChannel()->KeptMarkerLines = QStringList{QStringLiteral("[MARKER]"), QStringLiteral("X=1")};
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
  FormProbe(*form).ChangeallToolsasEtalonAction->Execute();
  ASSERT_NE(std::find(link.resaved.begin(), link.resaved.end(), frn), link.resaved.end()) << "re-saved, read again";
  ASSERT_NE(firstChannel(), nullptr);
  EXPECT_EQ(firstChannel()->KeptBlockLines, QStringList{QStringLiteral("STARTZSHIFT=0")});
  EXPECT_EQ(firstChannel()->KeptMarkerLines, (QStringList{QStringLiteral("[MARKER]"), QStringLiteral("X=1")}));
}

// The container's block of an older version places its channel 0 where its
// record does not: read again after the acquisition program re-saved it, the
// channel stays there and the project's save writes both lines back.
TEST_F(ProfileCommands, BatchProcessingKeepsAContainersOlderPlacementLines) {
  const auto [r, a, b, unused] = BatchFiles();
  ASSERT_FALSE(HasFailure());
  const QString frn = OpenContainerProject(r);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(FirstChannel(0, frn), nullptr);
  ASSERT_EQ(FirstChannel(0, frn)->Settings()->GetStartXShift(), 1111);
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
  FormProbe(*form).ChangeallToolsasEtalonAction->Execute();
  ASSERT_NE(std::find(link.resaved.begin(), link.resaved.end(), frn), link.resaved.end()) << "re-saved, read again";
  ASSERT_NE(FirstChannel(0, frn), nullptr);
  EXPECT_EQ(FirstChannel(0, frn)->Settings()->GetStartXShift(), 1111) << "the channel stays where it lay";
  EXPECT_EQ(SavedContainerBlock(frn).join('\n').toStdString(), KeptContainerLines().join('\n').toStdString());
}

TEST_F(ProfileCommands, BatchProcessingNamesWhatItCouldNotDo) {
  struct Case {
    const char* what;
    bool chain;     // the reference has a tool chain
    bool resaves;   // the acquisition program re-saves what it gets
    bool sends;     // the other files are sent
    bool message;   // one message names the other files
  };
  const Case cases[] = {{"every file re-saved", true, true, true, false},
                        {"no chain to give", false, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    TDialogScript::Reset();
    link.resaved.clear();
    link.resaves = c.resaves;
    const QString r = Dezo(QStringLiteral("r.dezo"));
    const QString a = Dezo(QStringLiteral("a.dezo"));
    QFile::remove(GetToolsFileName(r));
    QFile::remove(GetToolsFileName(a));
    if (c.chain) {
      ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), kChain));
    }
    Fill({r, a});
    Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
    if (c.message) TDialogScript::QueueAnswer(mrOk);
    form->ResaveSiteWithReferenceTools();
    EXPECT_EQ(link.resaved, c.sends ? std::vector<QString>{a} : std::vector<QString>{});
    EXPECT_EQ(QFile::exists(GetToolsFileName(a)), c.chain);
    const std::vector<TShownDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_TRUE(boxes[0].Text.contains(a)) << boxes[0].Text.toStdString();
    }
    EXPECT_EQ(Site()->ProfilesCount(), 2);
    EXPECT_FALSE(FormProbe(*form).FProgressPanel->Visible());
  }
}

// A marker put on a profile whose file could not be saved before the batch
// ran (the file on disk was cut short since it was read: it no longer holds
// the profile's traces): the file the acquisition program re-saved is not read
// in its place unasked. No (the default) keeps the marker, Yes reads the file.
TEST_F(ProfileCommands, BatchProcessingAsksBeforeReadingAgainAFileWhoseChangesCouldNotBeSaved) {
  for (const bool take : {false, true}) {
    SCOPED_TRACE(take ? "the file taken" : "the changes kept");
    StartOver();
    TDialogScript::Reset();
    link.resaved.clear();
    link.resaves = true;
    const QString r = Dezo(QStringLiteral("r.dezo"));
    const QString a = Dezo(QStringLiteral("a.dezo"));
    ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), kChain));
    Fill({r, a});
    NothingUnsaved();
    Site()->Profile(IndexOfFile(Site(), QStringLiteral("a.dezo")))
        ->Settings()
        ->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("found"), 3, 4);
    record_fixtures::TRecordFields cut = profile_fields::PlacedProfileFields(16);
    cut.maxTrace = 500;
    cut.incl.resize(500);
    cut.FillRaw();
    profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("a.dezo"), cut);
    form->CreatePrjTreeView(nullptr);
    Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
    TDialogScript::QueueAnswer(mrOk);
    TDialogScript::QueueAnswer(take ? mrYes : mrNo);
    form->ResaveSiteWithReferenceTools();

    EXPECT_EQ(link.resaved, std::vector<QString>{a});
    const std::vector<TShownDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("a.dezo"))) << "the save that failed: " << boxes[0].Text.toStdString();
    EXPECT_EQ(boxes[1].Text, QStringLiteral("a.dezo holds changes that are not saved: markers.\r\n\r\n"
                                            "Read a.dezo from disk and lose these changes?\r\n\r\n"
                                            "No keeps the changes; they are written at the next save."));
    EXPECT_EQ(boxes[1].Buttons, mbYesNo);
    EXPECT_EQ(boxes[1].DefaultResult, mrNo) << "Enter keeps the work";
    const int at = IndexOfFile(Site(), QStringLiteral("a.dezo"));
    ASSERT_NE(at, -1);
    TTreeNode* node = ProfileNode(0, at);
    ASSERT_NE(node, nullptr);
    if (take) {
      EXPECT_EQ(node->Count(), 0) << "the file holds no marker";
      EXPECT_EQ(Site()->Profile(at)->D2view->NumTraces(), 500) << "the file as it is now";
    } else {
      ASSERT_EQ(node->Count(), 1);
      EXPECT_EQ(node->Item(0)->Text(), QStringLiteral("found"));
      EXPECT_EQ(Site()->Profile(at)->D2view->NumTraces(), 1000) << "the profile as it was";
    }
  }
}

// A container whose channel 2 was damaged (its version zeroed, as a failing
// sector leaves it) is read with the project as far as the damage, told, and
// is not sent to the acquisition program to be saved over itself: the batch
// names it among the files not processed, and it keeps its bytes.
TEST_F(ProfileCommands, BatchProcessingLeavesOutAContainerItHoldsOnlyPartOf) {
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), kChain));
  const QString frn = DamagedFrn(QStringLiteral("three.frn"));
  const QByteArray bytes = frn_fixture::ReadFile(frn);
  TDialogScript::QueueAnswer(mrCancel);  // the damage, told as the project reads it
  Fill({r, a, frn});
  std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "File is destroyed or format is not correct: the record of channel 2 of file \"" + frn +
                               "\" has header version 0; this program reads versions 32 to 42.");
  // Channels 0 and 1 are read, marked as only part of their file.
  for (int ch : {0, 1}) {
    const int i = IndexOfFile(Site(), QStringLiteral("three.frn"), ch == 0 ? 1 : 2);
    ASSERT_GE(i, 0) << ch;
    EXPECT_TRUE(Site()->Profile(i)->PartOfFile) << ch;
  }

  // The run saves the changed files first (placing the channels changed them):
  // the container's channels are refused, told with why and among the files
  // not saved. Not sent, the container is as it was: it is not read again
  // (which would drop the placement it could not save), and its channels stay.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);  // the container not saved, and why
  TDialogScript::QueueAnswer(mrOk);  // the data files not saved
  TDialogScript::QueueAnswer(mrOk);  // the files not processed
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
  form->ResaveSiteWithReferenceTools();
  EXPECT_EQ(link.resaved, std::vector<QString>{a});
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].Text, "The file " + frn +
                               " is not saved: the project holds only the part of it that could be read when it was "
                               "opened, and writing that part back would lose the rest.");
  EXPECT_TRUE(boxes[1].Text.contains(QStringLiteral("three.frn"))) << boxes[1].Text.toStdString();
  EXPECT_TRUE(boxes[2].Text.contains(frn)) << boxes[2].Text.toStdString();
  EXPECT_FALSE(boxes[2].Text.contains(a)) << boxes[2].Text.toStdString();
  for (int ch : {0, 1}) {
    const int i = IndexOfFile(Site(), QStringLiteral("three.frn"), ch == 0 ? 1 : 2);
    ASSERT_GE(i, 0) << ch;
    EXPECT_TRUE(Site()->Profile(i)->PartOfFile) << ch;
    EXPECT_TRUE(Site()->Profile(i)->Settings()->GetNeedForSave()) << ch << ": its placement is still the user's to save";
  }
  EXPECT_EQ(frn_fixture::ReadFile(frn), bytes);
  EXPECT_EQ(TDialogScript::Pending(), 0);
}

// A container cut by 1000 bytes is told as damaged when the project is read
// and stays in it as a file that was not read: the batch names it among the
// files not processed, with why, and processes the others.
TEST_F(ProfileCommands, BatchProcessingNamesADamagedContainerOfTheProject) {
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), kChain));
  const QString frn = Frn(QStringLiteral("cut.frn"));
  QByteArray bytes = frn_fixture::ReadFile(frn);
  ASSERT_GT(bytes.size(), 2000);
  bytes.chop(1000);
  ASSERT_TRUE(frn_fixture::WriteFile(frn, bytes));
  TDialogScript::QueueAnswer(mrOk);  // the damage, told as the project is read
  OpenProjectFile(OneSiteProjectHead(r) << QStringList{"[PROFILE]", "INDXPROFILE=1", "FILENAME=" + a, "NUMINPB=0",
                                                       "VISIBLE=1", "[PROFILE]", "INDXPROFILE=2", "FILENAME=" + frn,
                                                       "NUMINPB=-1", "[REPORTS]", "[3DMODELS]", "[SCANS]"});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].Text.contains(QStringLiteral("the file ends at byte"))) << Boxes()[0].Text.toStdString();
  NothingUnsaved();
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
  form->ResaveSiteWithReferenceTools();

  EXPECT_EQ(link.resaved, std::vector<QString>{a});
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "These data files were not processed again:\r\n" + frn +
                               ": it was not read when the project was opened (missing or damaged).");
  EXPECT_EQ(frn_fixture::ReadFile(frn), bytes);
  EXPECT_FALSE(QFileInfo::exists(GetMultiToolsFileName(frn)));
}

// Where the runtime folder is refused (a folder of mode 0755, or none), no
// window's hold of a chain can be seen from here: the batch replaces no chain
// that is there (a profile without one gets it), names each profile it kept
// with why, and says once for the program's run that holds cannot be shared.
TEST_F(ProfileCommands, BatchProcessingReplacesNoChainWhoseHoldsCannotBeSeen) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const QString open = base.filePath(QStringLiteral("open")), missing = base.filePath(QStringLiteral("missing"));
  ASSERT_TRUE(QDir().mkdir(open));
  ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther));
  struct TRestore {
    ~TRestore() {
      SetIpcRuntimeFolder(QString());
      ForgetUnsharedHoldsNews();
    }
  } restore;
  ForgetUnsharedHoldsNews();
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  const QString b = Dezo(QStringLiteral("b.dezo"));
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), kChain));
  const QByteArray earlier("TLS3U\x03" "old\x10", 10);
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(a), earlier));
  Fill({r, a, b});
  NothingUnsaved();
  bool first = true;
  for (const QString& folder : {open, missing}) {
    SCOPED_TRACE(folder.toStdString());
    SetIpcRuntimeFolder(folder);
    const QString why = folder == open ? QStringLiteral("The folder %1 for program links is not a private folder of this user").arg(folder)
                                       : QStringLiteral("The folder %1 for program links does not exist").arg(folder);
    QFile::remove(GetToolsFileName(b));
    TDialogScript::Reset();
    link.resaved.clear();
    TDialogScript::QueueAnswer(mrOk);
    if (first) TDialogScript::QueueAnswer(mrOk);
    Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
    form->ResaveSiteWithReferenceTools();

    EXPECT_EQ(link.resaved, std::vector<QString>{b});
    EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(a)), earlier);
    EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(b)), kChain) << "a profile without a chain gets one";
    QStringList shown;
    for (const TShownDialog& d : Boxes()) shown << d.Text;
    QStringList expected;
    if (first)
      expected << "Files a window holds only in part cannot be shared with the other program (" + why +
                      "): a file may be held in part by a window the other program cannot see, so batch processing "
                      "replaces no tool chain that is there.";
    expected << "These data files were not processed again:\r\n" + a + ": whether a window holds its tool chain " +
                    GetToolsFileName(a) + " in part cannot be told (" + why + "), so it is kept as it is.";
    EXPECT_EQ(shown, expected);
    first = false;
  }
}

// Open Profile of a large file of junk named as a profile: its refusal is told
// naming it, and no profile is added for it, not even a missing one.
TEST_F(ProfileCommands, OpenProfileOfALargeJunkFileAddsNothing) {
  const QString junk = Path(QStringLiteral("junk.dezo"));
  {
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64{1} << 30));
  }
  const int before = Site()->ProfilesCount();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{junk}});
  TDialogScript::QueueAnswer(mrOk);
  form->AddProfile();
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].Text.startsWith("File \"" + junk + "\" is not a profile")) << boxes[0].Text.toStdString();
  EXPECT_EQ(Site()->ProfilesCount(), before);
  EXPECT_EQ(IndexOfFile(Site(), QStringLiteral("junk.dezo")), -1);
  EXPECT_EQ(QFileInfo(junk).size(), qint64{1} << 30);
}

// A GGA sentence at 50 degrees + latMin minutes north, 30 degrees east.
QByteArray Gga(double latMin) {
  return QByteArray("$GPGGA,120000.00,50") + QByteArray::number(latMin, 'f', 4).rightJustified(7, '0') +
         ",N,03000.0000,E,1,08,0.9,100.0,M,0.0,M,,*47";
}
// A GGA sentence of a receiver without a fix: no position.
const QByteArray kGgaWithoutFix = "$GPGGA,120000.00,,,,,0,00,,,M,,M,,*47";

// Where a profile lies: its arrow and its track on the plan, and the start
// offsets its panel shows.
struct TPlace {
  long double xStart = 0, yStart = 0, xStop = 0, yStop = 0;
  std::vector<double> trackX, trackY;
  int32_t x = 0, y = 0, z = 0;
};
TPlace PlaceOf(const TProfile& p) {
  const TSettingData* s = p.Settings();
  return {p.XStart(), p.YStart(), p.XStop(), p.YStop(), p.Gps().xGPS(), p.Gps().yGPS(),
          s->GetStartXShift(), s->GetStartYShift(), s->GetStartZShift()};
}
void ExpectSamePlace(const TPlace& before, const TPlace& after) {
  for (const auto& [b, a] : {std::pair{before.xStart, after.xStart}, std::pair{before.yStart, after.yStart},
                             std::pair{before.xStop, after.xStop}, std::pair{before.yStop, after.yStop}})
    EXPECT_NEAR(a, b, 1e-6L);
  ASSERT_EQ(after.trackX.size(), before.trackX.size());
  ASSERT_EQ(after.trackY.size(), before.trackY.size());
  for (size_t i = 0; i < before.trackX.size(); ++i) {
    EXPECT_NEAR(after.trackX[i], before.trackX[i], 1e-6) << "track point " << i;
    EXPECT_NEAR(after.trackY[i], before.trackY[i], 1e-6) << "track point " << i;
  }
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.z, before.z);
}

// Read again after the acquisition program re-saved them, the profiles of a
// project lie where they lay: single files read in place, containers read
// anew, GPS walks whose files hold start offsets (the antenna's), with fixes
// and without.
TEST_F(ProfileCommands, BatchProcessingLeavesEveryProfileWhereItLay) {
  const QString r = Dezo(QStringLiteral("r.dezo"));
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), kChain));
  const auto gpsWalk = [](bool fixes) {
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(16);
    f.runMode = rmCont;
    f.x = 150000;
    f.y = 250000;
    f.z = 35000;
    QList<QByteArray> lines;
    for (int t = 0; t < f.maxTrace; ++t)
      lines << QByteArray::number(t + 1) + "=" + (fixes ? Gga(t * 0.0001) : kGgaWithoutFix);
    f.nmea = lines.join("\r\n");
    return f;
  };
  const QString walk = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("walk.dezo"), gpsWalk(true));
  const QString noFix = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("nofix.dezo"), gpsWalk(false));
  frn_fixture::TContainerFields c;
  c.master = 0;
  c.deviceX = 20000;
  c.deviceY = 30000;
  c.deviceZ = 4000;
  for (int i = 0; i < 2; ++i) {
    c.records.push_back(gpsWalk(true));
    c.records.back().x = 1000 * (i + 1);
    c.records.back().y = 50000 * i;
    c.records.back().z = 700;
  }
  const QString gpsFrn = Path(QStringLiteral("walk.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(gpsFrn, c.Build()));
  const QString wheelFrn = Frn(QStringLiteral("three.frn"));
  const QString wheel = Dezo(QStringLiteral("a.dezo"));
  // As the project's reader brings them.
  Site()->AddProfilesNoSort(QString(), {r, walk, noFix, gpsFrn, wheelFrn, wheel}, nullptr);
  for (TProfile* p : Site()->Profiles()) p->ComputeScaleFactors();
  Site()->SetEtalonParamProfile(0);
  form->SetSinhronizeGPSprofiles();
  form->CreatePrjTreeView(nullptr);
  const struct {
    QString file;
    int32_t channel;
  } profiles[] = {{walk, 0},   {noFix, 0},    {gpsFrn, 0},   {gpsFrn, 1}, {wheelFrn, 0},
                  {wheelFrn, 1}, {wheelFrn, 2}, {wheel, 0}};
  const auto find = [&](const QString& file, int32_t channel) -> const TProfile* {
    for (const TProfile* p : Site()->Profiles())
      if (p->Settings()->GetFileName() == file && p->NumChannal == channel) return p;
    return nullptr;
  };
  std::vector<TPlace> before;
  for (const auto& p : profiles) {
    const TProfile* profile = find(p.file, p.channel);
    ASSERT_NE(profile, nullptr) << p.file.toStdString() << " " << p.channel;
    before.push_back(PlaceOf(*profile));
  }
  ASSERT_TRUE(find(walk, 0)->isGPS() && find(noFix, 0)->isGPS() && find(gpsFrn, 1)->isGPS());

  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
  form->ResaveSiteWithReferenceTools();
  EXPECT_TRUE(Boxes().empty());
  for (size_t i = 0; i < std::size(profiles); ++i) {
    SCOPED_TRACE(ExtractFileName(profiles[i].file).toStdString() + " channel " + std::to_string(profiles[i].channel));
    const TProfile* profile = find(profiles[i].file, profiles[i].channel);
    ASSERT_NE(profile, nullptr);
    ExpectSamePlace(before[i], PlaceOf(*profile));
  }
}

// ---- Move to ----------------------------------------------------------------------------------

TEST_F(ProfileCommands, MoveToWithYesMovesTheProfileToTheOtherSiteAndSelectsItThere) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  form->AddSite();
  Fill({Dezo(QStringLiteral("s.dezo"))}, 1);
  Project().SetSelectedSiteIndex(0);
  Select(ProfileNode(0, IndexOfFile(Site(0), QStringLiteral("a.dezo"))));
  ASSERT_NO_FATAL_FAILURE(MoveSelectedToSecondSite());
  EXPECT_EQ(FilesOf(Site(0)), QStringList{"r.dezo"});
  QStringList files = FilesOf(Site(1));
  files.sort();
  EXPECT_EQ(files, (QStringList{"a.dezo", "s.dezo"}));
  EXPECT_EQ(Project().SelectedSiteIndex(), 1);
  ASSERT_NE(Site(1)->SelectedProfile(), nullptr);
  EXPECT_EQ(ExtractFileName(Site(1)->SelectedProfile()->Settings()->GetFileName()), QStringLiteral("a.dezo"));
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected()->Text(), QStringLiteral("a.dezo"));
}

// The lines an older project file held in the profile's block (which the
// project's writer writes back from the profile) move with it, as the block
// of a profile read again does.
TEST_F(ProfileCommands, MoveToTakesTheLinesOfTheProfilesProjectBlockAlong) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  form->AddSite();
  Fill({Dezo(QStringLiteral("s.dezo"))}, 1);
  TProfile* a = Site(0)->Profile(IndexOfFile(Site(0), QStringLiteral("a.dezo")));
  a->KeptBlockLines = QStringList{QStringLiteral("ANGLE=0")};
  a->KeptMarkerLines = QStringList{QStringLiteral("[MARKER]"), QStringLiteral("X=1")};
  Project().SetSelectedSiteIndex(0);
  Select(ProfileNode(0, IndexOfFile(Site(0), QStringLiteral("a.dezo"))));
  ASSERT_NO_FATAL_FAILURE(MoveSelectedToSecondSite());
  const int moved = IndexOfFile(Site(1), QStringLiteral("a.dezo"));
  ASSERT_GE(moved, 0);
  EXPECT_EQ(Site(1)->Profile(moved)->KeptBlockLines, QStringList{QStringLiteral("ANGLE=0")});
  EXPECT_EQ(Site(1)->Profile(moved)->KeptMarkerLines, (QStringList{QStringLiteral("[MARKER]"), QStringLiteral("X=1")}));
}

// Moved to another site, a container is read again there: its channel 0
// keeps the place its block of an older version gave it, and the project's
// save writes both lines back in the other site.
TEST_F(ProfileCommands, MoveToKeepsAContainersOlderPlacementLines) {
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString frn = OpenContainerProject(r);
  ASSERT_FALSE(HasFailure());
  form->AddSite();
  Fill({Dezo(QStringLiteral("s.dezo"))}, 1);
  Project().SetSelectedSiteIndex(0);
  Select(ProfileNode(0, IndexOfFile(Site(0), QStringLiteral("c.frn"), 1)));
  ASSERT_NO_FATAL_FAILURE(MoveSelectedToSecondSite());
  ASSERT_NE(FirstChannel(1, frn), nullptr) << "moved";
  EXPECT_EQ(FirstChannel(1, frn)->Settings()->GetStartXShift(), 1111) << "the channel stays where it lay";
  EXPECT_EQ(FirstChannel(1, frn)->Settings()->GetAzimuth(), 2000000);
  EXPECT_EQ(SavedContainerBlock(frn).join('\n').toStdString(), KeptContainerLines().join('\n').toStdString());
}

// An empty site whose wave speed was set: Yes to giving the profile moved
// there that speed leaves the site and the profile at the speed answered.
TEST_F(ProfileCommands, MoveToAnEmptySiteAnsweredYesGivesTheProfileTheSitesWaveSpeed) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  form->AddSite();
  Site(1)->SpeedLightForAll = 100;
  NothingUnsaved();
  Project().SetSelectedSiteIndex(0);
  Select(ProfileNode(0, IndexOfFile(Site(0), QStringLiteral("a.dezo"))));
  TDialogScript::QueueAnswer(mrYes);
  ASSERT_NO_FATAL_FAILURE(MoveSelectedToSecondSite());
  QStringList questions;
  for (const TShownDialog& box : Boxes())
    if (box.Text.contains(QStringLiteral("differs"))) questions << box.Text;
  EXPECT_EQ(questions, QStringList{"\"Speed Wave\" differs.\n\rChange \"Speed wave\" 120 to 100 ?"});
  const int moved = IndexOfFile(Site(1), QStringLiteral("a.dezo"));
  ASSERT_GE(moved, 0);
  EXPECT_EQ(Site(1)->SpeedLightForAll, 100);
  EXPECT_EQ(Site(1)->Profile(moved)->Settings()->GetSpeedLight(), 100);
  const QStringList saved = SavedProjectLines();
  const qsizetype secondSite = saved.lastIndexOf(QStringLiteral("[SITE]"));
  ASSERT_GE(secondSite, 0);
  EXPECT_TRUE(saved.mid(secondSite).contains(QStringLiteral("SPEEDLIGHTFORALL=100")));
}

// Moving reads the profile's file again into the other site: a marker put and
// not saved yet is written into the file first, and comes along.
TEST_F(ProfileCommands, MoveToTakesAMarkerNotSavedYetAlong) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  form->AddSite();
  Fill({Dezo(QStringLiteral("s.dezo"))}, 1);
  Project().SetSelectedSiteIndex(0);
  NothingUnsaved();
  const QString a = Path(QStringLiteral("a.dezo"));
  Site(0)->Profile(IndexOfFile(Site(0), QStringLiteral("a.dezo")))
      ->Settings()
      ->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("found"), 3, 4);
  form->CreatePrjTreeView(nullptr);
  Select(ProfileNode(0, IndexOfFile(Site(0), QStringLiteral("a.dezo"))));
  ASSERT_NO_FATAL_FAILURE(MoveSelectedToSecondSite());

  EXPECT_EQ(Boxes().size(), 1u) << "only the move was asked";
  const int at = IndexOfFile(Site(1), QStringLiteral("a.dezo"));
  ASSERT_NE(at, -1);
  TTreeNode* node = ProfileNode(1, at);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->Count(), 1);
  EXPECT_EQ(node->Item(0)->Text(), QStringLiteral("found"));
  const record_fixtures::TRecordFields stored = record_fixtures::ParseWgpr42(frn_fixture::ReadFile(a)).fields;
  ASSERT_EQ(stored.objects.size(), 1u);
  EXPECT_EQ(stored.objects[0].comment, QStringLiteral("found"));
  EXPECT_EQ(stored.objects[0].trace, 4);
  EXPECT_EQ(link.saved, std::vector<QString>{a}) << "the save is announced as every save is";
}

// Move to acts on the site's selected profile, with its node selected or with
// none (a tree built again, as after a recording, selects none). The site's
// reference stays: the item is disabled, and a click says why before anything
// is asked or written. Any other profile goes, its unsaved marker with it.
TEST_F(ProfileCommands, MoveToOfTheReferenceSaysWhyAndWritesNothingWhileAnyOtherProfileGoes) {
  struct Case {
    const char* what;
    QString file;
    bool nodeSelected;
    bool moves;
  };
  for (const Case& c : {Case{"the reference, its node selected", QStringLiteral("r.dezo"), true, false},
                        Case{"the reference, the tree built again", QStringLiteral("r.dezo"), false, false},
                        Case{"another profile, the tree built again", QStringLiteral("a.dezo"), false, true}}) {
    SCOPED_TRACE(c.what);
    StartOver();
    TDialogScript::Reset();
    Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
    form->AddSite();
    Fill({Dezo(QStringLiteral("s.dezo"))}, 1);
    NothingUnsaved();
    const QString file = Path(c.file);
    const QByteArray before = frn_fixture::ReadFile(file);
    TProfile* p = Site(0)->Profile(IndexOfFile(Site(0), c.file));
    p->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("unsaved"), 3, 4);
    form->CreatePrjTreeView(nullptr);
    Select(ProfileNode(0, Site(0)->GetIndexProfile(p)));
    if (!c.nodeSelected) {
      form->CreatePrjTreeView(nullptr);
      ASSERT_EQ(FormProbe(*form).PrjTreeView->Selected(), nullptr);
    }
    ASSERT_EQ(Project().SelectedSiteIndex(), 0);
    ASSERT_EQ(Site(0)->SelectedProfile(), p);
    form->UpdateAction();
    EXPECT_EQ(FormProbe(*form).MoveToItem->Enabled(), c.moves);

    form->CreateSubMenuMoveTo();
    ASSERT_EQ(FormProbe(*form).MoveToItem->Count(), 1);
    TMenuItem* to = FormProbe(*form).MoveToItem->Items(0);
    TDialogScript::QueueAnswer(c.moves ? mrYes : mrOk);
    to->OnClick(to);

    const std::vector<TShownDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    QStringList first = FilesOf(Site(0)), second = FilesOf(Site(1));
    first.sort();
    second.sort();
    const QByteArray after = frn_fixture::ReadFile(file);
    if (c.moves) {
      EXPECT_EQ(boxes[0].Text, QStringLiteral("Move Profile \"a.dezo\"\r\nfrom Site \"%1\" to Site \"%2\" ?")
                                   .arg(Site(0)->Title(), Site(1)->Title()));
      EXPECT_EQ(first, QStringList{"r.dezo"});
      EXPECT_EQ(second, (QStringList{"a.dezo", "s.dezo"}));
      const record_fixtures::TRecordFields stored = record_fixtures::ParseWgpr42(after).fields;
      ASSERT_EQ(stored.objects.size(), 1u);
      EXPECT_EQ(stored.objects[0].comment, QStringLiteral("unsaved"));
    } else {
      EXPECT_EQ(boxes[0].Text, QStringLiteral("Do not move Reference Profile\r\nChange Reference Profile first"));
      EXPECT_EQ(boxes[0].Buttons, TMsgDlgButtons{mbOK});
      EXPECT_EQ(first, (QStringList{"a.dezo", "r.dezo"}));
      EXPECT_EQ(second, QStringList{"s.dezo"});
      EXPECT_EQ(after, before) << "nothing moved, nothing written";
      ASSERT_EQ(Site(0)->ProfilesCount(), 2);
      EXPECT_EQ(Site(0)->SelectedProfile()->Settings()->ObjectMarkersArray->Count(), 1) << "the marker is still there to save";
    }
  }
}

// The other site has another wave speed: No to giving the profile that speed
// keeps it in the site it came from, shown there in the tree and on the plan
// while the message says so, and writes nothing.
TEST_F(ProfileCommands, MoveToAnsweredNoForTheOtherSitesWaveSpeedKeepsTheProfileWhereItWas) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  form->AddSite();
  record_fixtures::TRecordFields slower = profile_fields::PlacedProfileFields(16);
  slower.speedLight = 100;
  Fill({profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("s.dezo"), slower)}, 1);
  ASSERT_EQ(Site(1)->SpeedLightForAll, 100);
  NothingUnsaved();
  const QString a = Path(QStringLiteral("a.dezo"));
  const QByteArray before = frn_fixture::ReadFile(a);
  Project().SetSelectedSiteIndex(0);
  Select(ProfileNode(0, IndexOfFile(Site(0), QStringLiteral("a.dezo"))));
  form->CreateSubMenuMoveTo();
  ASSERT_EQ(FormProbe(*form).MoveToItem->Count(), 1);
  TMenuItem* to = FormProbe(*form).MoveToItem->Items(0);
  // What the user sees of the profile while the last message is up: its
  // node's site, and whether the site holds it, visible.
  QString nodeSite;
  bool shownInItsSite = false;
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueAnswer({mrOk, [&] {
                                const int at = IndexOfFile(Site(0), QStringLiteral("a.dezo"));
                                shownInItsSite = at >= 0 && Site(0)->Profile(at)->Visible;
                                for (int s = 0; s < Project().SitesCount(); ++s)
                                  for (int i = 0; i < SiteNode(s)->Count(); ++i)
                                    if (SiteNode(s)->Item(i)->Text() == QStringLiteral("a.dezo"))
                                      nodeSite = SiteNode(s)->Text();
                              }});
  to->OnClick(to);

  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].Text, QStringLiteral("\"Speed Wave\" differs.\n\rChange \"Speed wave\" 120 to 100 ?"));
  EXPECT_EQ(boxes[2].Text, a + QStringLiteral(" was not moved to Site \"%1\", whose \"Speed wave\" is 100: it keeps "
                                              "its own \"Speed wave\" and stays in Site \"%2\".")
                                  .arg(Site(1)->Title(), Site(0)->Title()));
  EXPECT_TRUE(shownInItsSite) << "the message said the profile stays in its site while it was in none";
  EXPECT_EQ(nodeSite, Site(0)->Title().trimmed());
  QStringList first = FilesOf(Site(0));
  first.sort();
  EXPECT_EQ(first, (QStringList{"a.dezo", "r.dezo"}));
  EXPECT_EQ(FilesOf(Site(1)), QStringList{"s.dezo"});
  EXPECT_EQ(frn_fixture::ReadFile(a), before);
  EXPECT_EQ(Project().SelectedSiteIndex(), 0);
  ASSERT_NE(FormProbe(*form).PrjTreeView->Selected(), nullptr);
  EXPECT_EQ(FormProbe(*form).PrjTreeView->Selected()->Text(), QStringLiteral("a.dezo"));

  // Yes to the same question moves it, asked once, with the other site's speed.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrYes);
  to->OnClick(to);
  ASSERT_EQ(Boxes().size(), 2u) << Boxes().back().Text.toStdString();
  EXPECT_EQ(FilesOf(Site(0)), QStringList{"r.dezo"});
  const int moved = IndexOfFile(Site(1), QStringLiteral("a.dezo"));
  ASSERT_GE(moved, 0);
  EXPECT_EQ(Site(1)->Profile(moved)->Settings()->GetSpeedLight(), 100);
}

// Move to has nothing to move in a site without a selected profile: with no
// node selected (a tree built again) the item is disabled there, as on the
// site's node, and enabled on a profile the site holds besides its reference.
TEST_F(ProfileCommands, MoveToIsDisabledWhereThereIsNoProfileToMove) {
  Fill({Dezo(QStringLiteral("r.dezo")), Dezo(QStringLiteral("a.dezo"))});
  form->AddSite();
  NothingUnsaved();
  struct Case {
    const char* what;
    int site;      // the selected site
    QString profile;  // the file of its selected profile; empty: none
    bool enabled;
  };
  const Case cases[] = {
      {"an empty site", 1, {}, false},
      {"a site with profiles, none selected", 0, {}, false},
      {"another profile than the reference", 0, QStringLiteral("a.dezo"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project().SetSelectedSiteIndex(c.site);
    Site(c.site)->SelectedProfileIndex = c.profile.isEmpty() ? -1 : IndexOfFile(Site(c.site), c.profile);
    form->CreatePrjTreeView(nullptr);
    ASSERT_EQ(FormProbe(*form).PrjTreeView->Selected(), nullptr);
    form->UpdateAction();
    EXPECT_EQ(FormProbe(*form).MoveToItem->Enabled(), c.enabled);
  }
}

// Move to of a profile that holds only part of its file (a record with bytes
// behind it; a container whose last channel is damaged) with a marker not
// saved: its file is never written back, so the move cannot take the marker
// along. The question that follows says what No keeps and where it can go,
// as things are: Save Profile As writes the single file's part to another
// file; nothing can write the container's channels, since the site writes a
// container whole. No keeps the profile where it was, with its marker.
TEST_F(ProfileCommands, MoveToOfAProfileHeldInPartSaysWhereItsChangesCanGo) {
  const auto partOfFile = [](const QString& name) {
    return "The file " + name +
           " is not saved: the project holds only the part of it that could be read when it was opened, and "
           "writing that part back would lose the rest.";
  };
  const auto question = [](const QString& name, const QString& changes, const QString& keeps) {
    return name + " holds changes that are not saved: " + changes + ".\r\n\r\nRead " + name +
           " from disk and lose these changes?\r\n\r\nNo keeps the changes in the project, unsaved: the project "
           "holds only the part of " +
           name + " that could be read, " + keeps;
  };
  for (const bool container : {false, true}) {
    SCOPED_TRACE(container ? "a container with a damaged channel" : "a file with bytes behind its record");
    StartOver();
    TDialogScript::Reset();
    const QString name = container ? QStringLiteral("three.frn") : QStringLiteral("part.dezo");
    const QString file = container ? DamagedFrn(name) : Dezo(name);
    if (!container) {
      ASSERT_TRUE(frn_fixture::WriteFile(file, frn_fixture::ReadFile(file) + QByteArray("appended")));
    }
    const QByteArray bytes = frn_fixture::ReadFile(file);
    TDialogScript::QueueAnswer(container ? mrCancel : mrOk);  // what the reading told of the file
    Fill({Dezo(QStringLiteral("r.dezo")), file});
    form->AddSite();
    Fill({Dezo(QStringLiteral("s.dezo"))}, 1);
    NothingUnsaved();
    Project().SetSelectedSiteIndex(0);
    const int at = IndexOfFile(Site(0), name, container ? 1 : -1);
    ASSERT_GE(at, 0);
    TProfile* p = Site(0)->Profile(at);
    ASSERT_TRUE(p->PartOfFile);
    p->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("found"), 3, 4);
    form->CreatePrjTreeView(nullptr);
    Select(ProfileNode(0, at));
    TDialogScript::Reset();
    form->CreateSubMenuMoveTo();
    ASSERT_EQ(FormProbe(*form).MoveToItem->Count(), 1);
    TMenuItem* to = FormProbe(*form).MoveToItem->Items(0);
    TDialogScript::QueueAnswer(mrYes);  // move it
    TDialogScript::QueueAnswer(mrOk);   // the file not saved
    TDialogScript::QueueAnswer(mrNo);   // keep the changes
    to->OnClick(to);

    const std::vector<TShownDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].Text, partOfFile(file));
    EXPECT_EQ(boxes[2].Text,
              container ? question(name, QStringLiteral("channel 0: markers"),
                                   QStringLiteral("and no save of this program can write them, over the file or to "
                                                  "another file."))
                        : question(name, QStringLiteral("markers"),
                                   QStringLiteral("and no save writes that back over the file. Only Save Profile As "
                                                  "writes them, to another file.")));
    EXPECT_EQ(boxes[2].DefaultResult, mrNo);
    EXPECT_EQ(frn_fixture::ReadFile(file), bytes) << "the file keeps every byte";
    ASSERT_GE(Site(0)->GetIndexProfile(p), 0) << "the profile stays where it was";
    EXPECT_EQ(IndexOfFile(Site(1), name), -1);
    EXPECT_EQ(p->Settings()->ObjectMarkersArray->Count(), 1) << "with its marker";
    EXPECT_TRUE(p->D2view->GetNeedForSave());

    // What the question says, done: Save Profile As to another file.
    const QString copy = Path(container ? QStringLiteral("copy.frn") : QStringLiteral("copy.dezo"));
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{copy}});
    if (container) TDialogScript::QueueAnswer(mrOk);  // refused
    form->SaveProfile(true);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    if (container) {
      EXPECT_FALSE(QFileInfo::exists(copy)) << "nothing can write the channels";
      EXPECT_TRUE(p->D2view->GetNeedForSave());
    } else {
      EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
      const record_fixtures::TRecordFields stored = record_fixtures::ParseWgpr42(frn_fixture::ReadFile(copy)).fields;
      ASSERT_EQ(stored.objects.size(), 1u);
      EXPECT_EQ(stored.objects[0].comment, QStringLiteral("found"));
    }
    NothingUnsaved();
  }
}

// The planning program's real link, with no acquisition program running: a
// stand-in "Talvorn3" in the program folder records how it is started and,
// after a start-up of 5 s, answers under the acquisition program's class (each
// copy-data with its code, as a re-save answers 103), logging what it gets.
class ProfileCommandsLater : public ProfileCommands {
protected:
  void SetUp() override {
    ProfileCommands::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program.isValid());
    ASSERT_TRUE(runtime.isValid());
    SetIpcRuntimeFolder(runtime.path());
    SetProgramFolder(program.path() + u'/');
    context.SetAcquisitionLink(&real);
    // Records its arguments, then becomes the peer on this test's runtime folder.
    QFile script(program.filePath(QStringLiteral("Talvorn3")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "d=$(dirname \"$0\")\n"
                 "{ printf 'args'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; } >> \"$d/started.log\"\n"
                 "echo $$ >> \"$d/pid\"\n"
                 "XDG_RUNTIME_DIR='" + runtime.path().toUtf8() + "' exec '" IPC_PEER_EXE "' acquisition DUvova3DuruZuza "
                 "\"$d/peer.log\" 5000 TViviraMainForm \"$d/go\"\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    // Each re-save is answered at once unless a test takes the go away.
    ASSERT_TRUE(frn_fixture::WriteFile(program.filePath(QStringLiteral("go")), QByteArray("go")));
    // The planning program's window, as its main window answers the stand-in's
    // request for the chain.
    planning = std::make_unique<TIpcEndpoint>(QStringLiteral("TViviraMainForm"));
    planning->OnCopyData = [this](uint64_t code, const QByteArray& bytes) -> int64_t {
      return code == cdChainForResave ? real.ChainAsked(CopyDataText(bytes)) : 0;
    };
    ASSERT_TRUE(planning->Bind()) << planning->Error().toStdString();
  }
  void TearDown() override {
    // Every stand-in this test started, however many starts there were.
    for (const QString& line : Lines(QStringLiteral("pid")))
      if (const qint64 id = line.trimmed().toLongLong(); id > 0) kill(static_cast<pid_t>(id), SIGTERM);
    planning.reset();
    ProfileCommands::TearDown();
    SetProgramFolder(QString());
    SetIpcRuntimeFolder(QString());
  }
  QStringList Lines(const QString& name) {
    QFile file(program.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  static QString Got(uint64_t code, const QString& text) {
    return QStringLiteral("got %1 %2 %3").arg(code).arg(text.size() * 2 + 1).arg(text);
  }

  QTemporaryDir program;
  QTemporaryDir runtime;
  TAcquisitionLink real;
  std::unique_ptr<TIpcEndpoint> planning;
};

TEST_F(ProfileCommandsLater, TheRealLinkHasTheAcquisitionProgramResaveAndHearsOfSaves) {
  const auto [r, a, b, frn] = BatchFiles();
  ASSERT_FALSE(HasFailure());
  Fill({r, a, b, frn});
  ASSERT_EQ(Site()->ProfilesCount(), 6);
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));

  const auto started = std::chrono::steady_clock::now();
  form->ResaveSiteWithReferenceTools();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "it waited for the window";

  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].Text.toStdString();
  EXPECT_EQ(Lines(QStringLiteral("started.log")), QStringList{"args [open] []"}) << "started once";
  QStringList got = Lines(QStringLiteral("peer.log")).filter(QRegularExpression(QStringLiteral("^got ")));
  got.sort();
  QStringList expected{Got(103, a), Got(103, b), Got(103, frn)};
  expected.sort();
  EXPECT_EQ(got, expected) << "each file once";
  EXPECT_EQ(Lines(QStringLiteral("peer.log")).filter(QStringLiteral("chain 104")).size(), 3) << "each given its chain";

  // A container channel saved here is announced under the container's name.
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("three.frn"), 2));
  Site()->SelectedProfile()->Settings()->SetComments(QStringLiteral("edited"));
  form->SaveProfile(false);
  EXPECT_TRUE(Lines(QStringLiteral("peer.log")).contains(Got(300, frn)))
      << Lines(QStringLiteral("peer.log")).join(u'\n').toStdString();
}

// The acquisition program's stand-in refuses each re-save as the program
// does when its window of the file keeps changes the user did not give up
// (Cancel at "Save ... before closed?": it answers before it asks for the
// chain), or fails the save after the chain was given. Either way no profile
// is processed: each keeps the chain it had byte for byte (an earlier run's,
// or none at all), and each is named with why.
TEST_F(ProfileCommandsLater, AFileTheAcquisitionProgramDidNotProcessKeepsItsChain) {
  const auto [r, a, b, frn] = BatchFiles();
  ASSERT_FALSE(HasFailure());
  const QByteArray earlier("TLS3U\x03" "old\x10", 10);
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(a), earlier));
  Fill({r, a, b});
  NothingUnsaved();
  const struct {
    const char* word;
    const char* why;
    bool asked;  // the chain was asked for (and given)
  } cases[] = {{"refuse", "Talvorn3 keeps a window of it open (the question before closing it was cancelled)", false},
               {"fail", "Talvorn3 could not save it", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    TDialogScript::Reset();
    ASSERT_TRUE(frn_fixture::WriteFile(program.filePath(QStringLiteral("go")), QByteArray(c.word)));
    const int before = Lines(QStringLiteral("peer.log")).size();
    Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));
    TDialogScript::QueueAnswer(mrOk);
    form->ResaveSiteWithReferenceTools();

    const QStringList said = Lines(QStringLiteral("peer.log")).mid(before);
    EXPECT_EQ(said.filter(QRegularExpression(QStringLiteral("^got 103 "))).size(), 2) << said.join(u'\n').toStdString();
    EXPECT_EQ(said.filter(QStringLiteral("chain 104")).size(), c.asked ? 2 : 0) << said.join(u'\n').toStdString();
    EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(a)), earlier) << "an earlier run's chain stays";
    EXPECT_FALSE(QFileInfo::exists(GetToolsFileName(b))) << "no chain where there was none";
    EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(r)), kChain);
    const std::vector<TShownDialog> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    QStringList named = boxes[0].Text.split(QStringLiteral("\r\n"));
    std::sort(named.begin() + 1, named.end());
    EXPECT_EQ(named, (QStringList{QStringLiteral("These data files were not processed again:"),
                                  a + ": " + c.why + '.', b + ": " + c.why + '.'}));
  }
}

// With no acquisition program to start, the batch tells so once for the run,
// not once a file, names every file it could not re-save, and leaves each data
// file as it was.
TEST_F(ProfileCommandsLater, AnAcquisitionProgramThatCannotStartIsToldOnceARun) {
  ASSERT_TRUE(QFile::remove(program.filePath(QStringLiteral("Talvorn3"))));
  const auto [r, a, b, frn] = BatchFiles();
  ASSERT_FALSE(HasFailure());
  Fill({r, a, b, frn});
  NothingUnsaved();
  const QStringList others{a, b, frn};
  std::vector<QByteArray> before;
  for (const QString& f : others) before.push_back(frn_fixture::ReadFile(f));
  Select(ProfileNode(0, IndexOfFile(Site(), QStringLiteral("r.dezo"))));

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  form->ResaveSiteWithReferenceTools();

  const QString unable = QStringLiteral("Unable to start ") + program.path() + QStringLiteral("/Talvorn3");
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, unable);
  for (const QString& f : others) EXPECT_TRUE(boxes[1].Text.contains(f)) << boxes[1].Text.toStdString();
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(frn_fixture::ReadFile(others[static_cast<int>(i)]), before[i]) << others[static_cast<int>(i)].toStdString();
}

// Save Profile As onto a container the project holds only part of (a damaged
// channel) is refused at once, naming it: no question whether to replace it
// comes first, which a Yes could not make good. The dialog comes again, and
// the container keeps its bytes.
TEST_F(ProfileCommands, SaveAsOntoAContainerHeldInPartIsRefusedWithoutAQuestion) {
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  const QString frn = DamagedFrn(QStringLiteral("three.frn"));
  const QByteArray bytes = frn_fixture::ReadFile(frn);
  TDialogScript::QueueAnswer(mrCancel);  // the damage, told as the project reads it
  Fill({r, a, frn});
  form->ChangeSelected(0, IndexOfFile(Site(), QStringLiteral("a.dezo")));
  TProfile* p = Site()->SelectedProfile();
  ASSERT_NE(p, nullptr);
  p->Settings()->ObjectMarkersArray->Add(0, 0x0000FF, QStringLiteral("found"), 3, 4);

  TDialogScript::Reset();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{frn}});
  TDialogScript::QueueAnswer(mrOk);  // the refusal
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  form->SaveProfile(true);
  EXPECT_EQ(TDialogScript::Pending(), 0);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_EQ(shown[1].Text, "\"" + frn + "\" was not replaced: this program read only a part of it, and what it did "
                                        "not read would be lost.");
  EXPECT_EQ(shown[2].Kind, dkSaveFile) << "the dialog again";
  EXPECT_EQ(frn_fixture::ReadFile(frn), bytes);
  EXPECT_EQ(p->Settings()->GetFileName(), a);
  EXPECT_TRUE(link.saved.empty());
}

}  // namespace
}  // namespace profile_commands_test
