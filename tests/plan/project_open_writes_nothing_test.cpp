// Opening a project, moving the selection over its profiles, Ctrl+S and the
// close write no data file when the user changed nothing: the planning
// program's real main and project windows, worked through their own
// handlers. A value the project file holds that the data file does not store
// (a container's start shift) or holds already (an azimuth equal to the
// record's) is no change. A single file whose block places it otherwise than
// its header is left as it is by the open and by the selection; the closing
// question may name it: Yes writes the block's placement into it, No keeps
// it. So is a file read again after the acquisition program's save and given
// its site's wave speed. A marker the user adds is written by Ctrl+S, and the
// project file keeps every line. The project a save wrote is written again as
// it is, with the selection it stored. What Ctrl+S writes after the user
// moved a container's channels places them, read again, where the user saw
// them, through any number of saves and reopens, an angle typed back to its
// first value and a GPS container's block shift too. A profile hidden is a
// change the close asks about. The markers list passes over a marker after
// its profile's last GPS fix.

#include "plan/base_line_panel.h"
#include "plan/plan_mouse.h"
#include "plan/profile_panels.h"
#include "plan/project_form.h"
#include "plan/project_panel.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/graphics.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "project/main_form.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/kml_export_support.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/plan/strip_marker_support.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <utility>
#include <ostream>
#include <sstream>
#include <vector>

namespace project_open_writes_nothing_test {
namespace {

constexpr int kTraces = 200;
constexpr int kSamples = 16;

// A data file as it lies on disk: its bytes, and the stamp a write changes
// (the inode of a file put in its place, its size, its modification time).
struct TDiskState {
  QByteArray bytes;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtimeNs = 0;
  bool operator==(const TDiskState&) const = default;
};

TDiskState DiskStateOf(const QString& path) {
  TDiskState state;
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return state;
  state.inode = st.st_ino;
  state.size = st.st_size;
  state.mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) state.bytes = file.readAll();
  return state;
}

// The lines of a project file as the program writes it (UTF-16LE, CR LF).
QStringList LinesOf(const QByteArray& bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A placed single file: 200 traces on the base line, shifts 0, 200000, 0,
// azimuth 0, angle 90 degrees, with a picture the strip shows.
record_fixtures::TRecordFields SingleFields() {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(kSamples);
  f.maxTrace = kTraces;
  f.incl.resize(kTraces);
  f.picture = strip_marker_support::RampPicture(kTraces, kSamples);
  f.FillRaw();
  return f;
}

// A container of `channels` channels of the site's wave speed, each with a
// picture, 0.5 m apart across the device and `ownX` along it, at 90 degrees;
// channel 0's record holds azimuth `azimuth`. Its master channel is `master`;
// with `nmea`, every channel holds those lines (a GPS container).
QByteArray Container(int channels, int32_t azimuth, int32_t ownX = 0, int32_t master = 0,
                     const QByteArray& nmea = QByteArray(), int32_t deviceX = 0, int32_t deviceY = 0) {
  frn_fixture::TContainerFields c;
  c.master = master;
  c.deviceX = deviceX;
  c.deviceY = deviceY;
  for (int ch = 0; ch < channels; ++ch) {
    record_fixtures::TRecordFields f = frn_fixture::ChannelFields(ownX, 50000 * ch, 9000000, kTraces, kSamples);
    f.speedLight = 120;
    f.nmea = nmea;
    f.picture = strip_marker_support::RampPicture(kTraces, kSamples);
    c.records.push_back(f);
  }
  c.records[0].azimuth = azimuth;
  return c.Build();
}

// One profile block of a project file: the data file and the lines after it.
struct TBlock {
  QString file;
  QStringList lines;
};
struct TSiteText {
  QString title;
  int selectedProfile = -1;
  QString reference;
  std::vector<TBlock> blocks;
};

// A project file as the format lays it out, selecting site `selectedSite`.
// It lists reports and 3D models.
QByteArray ProjectText(const std::vector<TSiteText>& sites, int selectedSite, const QStringList& reports = {},
                       const QStringList& models = {}) {
  QStringList lines = {"[MSGPRVERSION]", "VERSION=05", "[PROJECT]", "NAME=Project1",
                       QStringLiteral("SELECTEDSITEINDEX=%1").arg(selectedSite)};
  for (size_t s = 0; s < sites.size(); ++s) {
    const TSiteText& site = sites[s];
    lines << "[SITE]" << QStringLiteral("INDX=%1").arg(s) << "TITLE=" + site.title
          << QStringLiteral("SELECTEDPROFILEINDEX=%1").arg(site.selectedProfile)
          << QStringLiteral("SELECTED=%1").arg(static_cast<int>(s) == selectedSite ? -1 : 0) << "SPEEDLIGHTFORALL=120"
          << "ETALONFILENAME=" + site.reference << "COLOR=255"
          << "[BASELINE]" << "LENGTH=1000000" << "XBASEPOINT=0" << "YBASEPOINT=0" << "XENDPOINT=1000000"
          << "YENDPOINT=0" << "AZIMUTHBASELINE=9000000";
    // The index of a block is not read.
    int index = 0;
    for (const TBlock& block : site.blocks)
      lines << "[PROFILE]" << QStringLiteral("INDXPROFILE=%1").arg(index++) << "FILENAME=" + block.file << block.lines;
  }
  lines << "[REPORTS]";
  for (const QString& report : reports) lines << "REPORT=" + report;
  lines << "[3DMODELS]";
  for (const QString& model : models) lines << "3DMODEL=" + model;
  lines << "[SCANS]";
  return project_file_fixtures::Utf16LeBytes(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

class OpenedProjectWritesNothing : public TRealProjectWindowsTest {
protected:
  void SetUp() override {
    TRealProjectWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    data = QDir(root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(QDir().mkpath(data.path()));
  }

  QString Single(const QString& name, const record_fixtures::TRecordFields& f = SingleFields()) {
    return profile_fields::WriteProfileFile(data, name, f);
  }
  QString Frn(const QString& name, int channels, int32_t azimuth, int32_t ownX = 0) {
    const QString path = data.filePath(name);
    EXPECT_TRUE(frn_fixture::WriteFile(path, Container(channels, azimuth, ownX)));
    return path;
  }
  QString PutProject(const QString& name, const QByteArray& bytes) {
    const QString path = root.filePath(name);
    EXPECT_TRUE(frn_fixture::WriteFile(path, bytes));
    return path;
  }

  // A project of one site holding g.dezo, a GPS profile of kTraces traces
  // with a fix on its first `fixes` traces and those markers, its "Visible"
  // as given, opened in the main window shown.
  TProjectForm* OpenGpsProfile(int fixes, const decltype(record_fixtures::TRecordFields::objects)& markers,
                               bool visible) {
    std::vector<int> fixed;
    for (int t = 0; t < fixes; ++t) fixed.push_back(t);
    record_fixtures::TRecordFields f = kml_export_support::GpsFields(kTraces, fixed);
    f.speedLight = 120;
    f.objects = markers;
    f.FillRaw();
    const QString g = Single(QStringLiteral("g.dezo"), f);
    const QString path = PutProject(
        QStringLiteral("walk.mpsgpr"),
        ProjectText({{"North", 0, g, {{g, {"NUMINPB=-1", visible ? "VISIBLE=1" : "VISIBLE=0"}}}}}, 0));
    Start().Show();
    return Open(path);
  }
  // Project > Export > List of Markers to CSV into `csv`: the messages shown.
  std::vector<QString> MarkersToCsv(const QString& csv) {
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{csv}});
    TDialogScript::QueueAnswer(IDOK);
    Main().ExecuteCommand(TMainCommand::MarkersToCSV, &Main());
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    return MessagesShown();
  }
  // A new data folder `name` holding the files TwoSites names: single files
  // a.dezo, b.dezo and d.dezo, container c2.frn (two channels 0.1 m along
  // the device) and c3.frn (three); c2.frn's path, empty when the folder
  // could not be made.
  QString TwoSitesFiles(const QString& name) {
    data = QDir(root.filePath(name));
    if (!QDir().mkpath(data.path())) return QString();
    for (const char* file : {"a.dezo", "b.dezo", "d.dezo"}) Single(QString::fromLatin1(file));
    const QString c2 = Frn(QStringLiteral("c2.frn"), 2, 0, 10000);
    Frn(QStringLiteral("c3.frn"), 3, 0);
    return c2;
  }
  // Every file of the data folder as it lies on disk.
  std::map<QString, TDiskState> DataFolder() const {
    std::map<QString, TDiskState> files;
    for (const QString& name : data.entryList(QDir::Files | QDir::Hidden, QDir::Name))
      files[name] = DiskStateOf(data.filePath(name));
    return files;
  }
  // The names of the files whose state differs between the two, and of those
  // added or gone.
  static QStringList Differing(const std::map<QString, TDiskState>& before,
                               const std::map<QString, TDiskState>& after) {
    QStringList names;
    for (const auto& [name, state] : before) {
      const auto now = after.find(name);
      if (now == after.end())
        names << name + QStringLiteral(" (gone)");
      else if (!(now->second == state))
        names << name;
    }
    for (const auto& [name, state] : after)
      if (!before.contains(name)) names << name + QStringLiteral(" (new)");
    return names;
  }

  TViviraMainForm& Main() { return *ProgramMainWindow(); }
  TProjectForm* Window() { return dynamic_cast<TProjectForm*>(Main().ActiveProjectWindow()); }

  // Open Project of path; nothing is asked.
  TProjectForm* Open(const QString& path) {
    TDialogScript::Reset();
    Main().OpenPoject(path);
    Application->ProcessMessages();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{}) << "the open";
    EXPECT_EQ(Main().ProjectWindows().size(), 1u);
    TProjectForm* window = Window();
    EXPECT_NE(window, nullptr);
    if (window) {
      EXPECT_EQ(window->Caption(), path) << "the project was read whole";
    }
    return window;
  }

  // Open, the window shown at the size a user's screen gives it.
  TProjectForm* OpenShown(const QString& path) {
    TProjectForm* window = Open(path);
    if (window) {
      window->SetBounds(0, 0, 1200, 800);
      window->Show();
      Application->ProcessMessages();
    }
    return window;
  }

  // A click on the tree node of profile `index` of site `site`, as the user
  // gives it.
  static void ClickProfile(TProjectForm& window, int site, int index) {
    TTreeNode* siteNode = window.SiteNodeAt(site);
    ASSERT_NE(siteNode, nullptr);
    for (int k = 0; k < siteNode->Count(); ++k) {
      const TPrjNodeData* d = window.NodeData(siteNode->Item(k));
      if (d && d->Kind == nkProfile && d->Index == index) {
        TTreeView& tree = *TProjectFormProbe(window).PrjTreeView;
        tree.SetSelected(siteNode->Item(k));
        window.PrjTreeView_Click(&tree);
        Application->ProcessMessages();
        return;
      }
    }
    FAIL() << "no node of profile " << index << " of site " << site;
  }
  // The selection over every profile and channel of every site, there and back.
  static void ClickEveryProfile(TProjectForm& window) {
    TVandrelProject& project = *window.Project();
    for (int s = 0; s < project.SitesCount(); ++s)
      for (int i = 0; i < project.GetSite(s)->ProfilesCount(); ++i) ASSERT_NO_FATAL_FAILURE(ClickProfile(window, s, i));
    for (int s = project.SitesCount(); s-- > 0;)
      for (int i = project.GetSite(s)->ProfilesCount(); i-- > 0;) ASSERT_NO_FATAL_FAILURE(ClickProfile(window, s, i));
  }
  void CtrlS() {
    SendWindowKey(Main(), 'S', TShiftState{ssCtrl});
    Application->ProcessMessages();
  }
  // Close Project, a question answered as Enter answers it (its default).
  void CloseAtEnter() {
    const size_t before = TDialogScript::Shown().size();
    TDialogScript::QueueAnswer(mrYes);
    Main().ExecuteCommand(TMainCommand::CloseProject, &Main());
    Application->ProcessMessages();
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    for (size_t i = before; i < shown.size(); ++i) ADD_FAILURE() << "asked at the close: " << shown[i].Text.toStdString();
    if (TDialogScript::Pending() == 1) TDialogScript::Reset();
    EXPECT_TRUE(Main().ProjectWindows().empty());
  }

  QDir data;
};

// The project of two sites: North with container c2.frn (two channels) and
// single files a.dezo and b.dezo, South with container c3.frn (three
// channels) and single file d.dezo. Each container's block holds `lines`.
QByteArray TwoSites(const QDir& data, const QStringList& c2Lines, const QStringList& c3Lines) {
  const auto file = [&data](const char* name) { return data.filePath(QString::fromLatin1(name)); };
  const QStringList single = {"NUMINPB=-1", "VISIBLE=1"};
  return ProjectText({{"North", 1, file("a.dezo"),
                       {{file("a.dezo"), single}, {file("b.dezo"), single}, {file("c2.frn"), c2Lines}}},
                      {"South", 0, file("d.dezo"), {{file("d.dezo"), single}, {file("c3.frn"), c3Lines}}}},
                     0);
}

// The project above opened and nothing changed: neither the open, nor the
// selection moved over every profile and channel, nor Ctrl+S, nor the close
// writes a data file or asks anything. Its containers' blocks hold a start
// shift, which the container never stores, an azimuth equal to what the
// record of its first channel holds, or an angle of its master, whose record
// keeps the angle by which the read placed the channels.
TEST_F(OpenedProjectWritesNothing, OpenSelectionCtrlSAndCloseWriteNoDataFile) {
  const struct {
    const char* what;
    QStringList c2, c3;
    int32_t c2Azimuth, c3Azimuth;
  } variants[] = {
      {"start shifts", {"NUMINPB=-1", "STARTXSHIFT=1111"}, {"NUMINPB=-1", "STARTXSHIFT=2222"}, 0, 0},
      {"the records' azimuths", {"NUMINPB=-1", "AZIMUTH=2000000"}, {"NUMINPB=-1", "AZIMUTH=3000000"}, 2000000,
       3000000},
      // The master's record keeps the angle that placed the channels.
      {"the masters' angles", {"NUMINPB=-1", "ANGLE=4500000"}, {"NUMINPB=-1", "ANGLE=3000000"}, 0, 0},
  };
  enum TStep : uint8_t { kOpenClose, kSelection, kCtrlS };
  Start().Show();
  int round = 0;
  for (const auto& v : variants) {
    for (const TStep step : {kOpenClose, kSelection, kCtrlS}) {
      SCOPED_TRACE(v.what);
      SCOPED_TRACE(step == kOpenClose ? "opened and closed" : step == kSelection ? "the selection moved" : "Ctrl+S");
      data = QDir(root.filePath(QStringLiteral("data%1").arg(++round)));
      ASSERT_TRUE(QDir().mkpath(data.path()));
      for (const char* name : {"a.dezo", "b.dezo", "d.dezo"}) Single(QString::fromLatin1(name));
      Frn(QStringLiteral("c2.frn"), 2, v.c2Azimuth);
      Frn(QStringLiteral("c3.frn"), 3, v.c3Azimuth);
      const QString path = PutProject(QStringLiteral("survey%1.mpsgpr").arg(round), TwoSites(data, v.c2, v.c3));
      const std::map<QString, TDiskState> before = DataFolder();

      TProjectForm* window = Open(path);
      ASSERT_NE(window, nullptr);
      ASSERT_EQ(window->Project()->SitesCount(), 2);
      ASSERT_EQ(window->Project()->GetSite(0)->ProfilesCount(), 4);
      ASSERT_EQ(window->Project()->GetSite(1)->ProfilesCount(), 4);
      EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written by the open";
      if (step == kSelection) {
        ASSERT_NO_FATAL_FAILURE(ClickEveryProfile(*window));
        EXPECT_EQ(MessagesShown(), std::vector<QString>{});
        EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written as the selection moved";
      }
      if (step == kCtrlS) {
        CtrlS();
        EXPECT_EQ(MessagesShown(), std::vector<QString>{});
        EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written by Ctrl+S";
        // The project file keeps the containers' lines.
        const QStringList saved = LinesOf(ReadAll(path));
        for (const QString& line : v.c2 + v.c3)
          if (!line.startsWith(QStringLiteral("NUMINPB="))) {
            EXPECT_TRUE(saved.contains(line)) << line.toStdString();
          }
      }
      ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
      EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written at the close";
    }
  }
}

// A single file whose block places it otherwise than its header does (start
// shifts, azimuth and angle of an older version's block): the open leaves it
// as it is, and so does the selection moving from it and back; the closing
// question names it, No keeps it, Yes writes the block's placement into its
// header and leaves its traces; opened again, nothing is asked.
TEST_F(OpenedProjectWritesNothing, ASingleFilePlacedByItsBlockIsWrittenOnlyByTheClosingQuestionsYes) {
  const QStringList placement = {"STARTXSHIFT=100", "STARTYSHIFT=-20", "STARTZSHIFT=7", "AZIMUTH=4500000",
                                 "ANGLE=3000000"};
  Start().Show();
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    data = QDir(root.filePath(yes ? QStringLiteral("yes") : QStringLiteral("no")));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    const QString s = Single(QStringLiteral("s.dezo"));
    const QString t = Single(QStringLiteral("t.dezo"));
    const QByteArray sBytes = ReadAll(s);
    const QString path = PutProject(
        yes ? QStringLiteral("yes.mpsgpr") : QStringLiteral("no.mpsgpr"),
        ProjectText({{"North", 0, t, {{s, QStringList{"NUMINPB=-1", "VISIBLE=1"} + placement},
                                      {t, {"NUMINPB=-1", "VISIBLE=1"}}}}},
                    0));
    const std::map<QString, TDiskState> before = DataFolder();

    TProjectForm* window = Open(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written by the open";
    ASSERT_NO_FATAL_FAILURE(ClickEveryProfile(*window));
    EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written as the selection moved";

    const size_t shownBefore = TDialogScript::Shown().size();
    TDialogScript::QueueAnswer(yes ? mrYes : mrNo);
    Main().ExecuteCommand(TMainCommand::CloseProject, &Main());
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const std::vector<QString> said = MessagesShown();
    ASSERT_EQ(said.size(), shownBefore + 1) << "one question";
    EXPECT_EQ(said.back(), QStringLiteral("Save changed files?\r\ns.dezo"));
    EXPECT_TRUE(Main().ProjectWindows().empty());
    if (!yes) {
      EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written after No";
      continue;
    }
    EXPECT_EQ(Differing(before, DataFolder()), QStringList{"s.dezo"});
    const record_fixtures::TParsedHeader header = record_fixtures::ParseWgpr42(ReadAll(s));
    const record_fixtures::TParsedHeader was = record_fixtures::ParseWgpr42(sBytes);
    EXPECT_EQ(header.fields.x, 100);
    EXPECT_EQ(header.fields.y, -20);
    EXPECT_EQ(header.fields.z, 7);
    EXPECT_EQ(header.fields.azimuth, 4500000);
    EXPECT_EQ(header.fields.angle, 3000000);
    EXPECT_EQ(header.fields.raw, was.fields.raw) << "the traces";

    // The file now says what the block says: the project opens and closes
    // without a question and without a write.
    const std::map<QString, TDiskState> written = DataFolder();
    ASSERT_NE(Open(path), nullptr);
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    EXPECT_EQ(Differing(written, DataFolder()), QStringList{});
  }
}

// A profile the acquisition program saved again with another wave speed is
// read again with its site's speed, which its file does not hold: the
// selection moving over it and on writes nothing, the closing question names
// it, and No leaves the file as the other program saved it.
TEST_F(OpenedProjectWritesNothing, TheSitesWaveSpeedGivenToAFileReadAgainWaitsForTheUsersAnswer) {
  const QString a = Single(QStringLiteral("a.dezo"));
  const QString b = Single(QStringLiteral("b.dezo"));
  const QStringList single = {"NUMINPB=-1", "VISIBLE=1"};
  const QString path = PutProject(QStringLiteral("speeds.mpsgpr"),
                                  ProjectText({{"North", 0, a, {{a, single}, {b, single}}}}, 0));
  Start().Show();
  TProjectForm* window = Open(path);
  ASSERT_NE(window, nullptr);
  // The other program's save: b.dezo at another wave speed, a new file in
  // its place.
  record_fixtures::TRecordFields slower = SingleFields();
  slower.speedLight = 100;
  const QByteArray saved = record_fixtures::BuildWgpr(slower, 42);
  WriteFileReplacing(b, [&](TStream& out) { out.WriteBuffer(saved.constData(), saved.size()); });
  window->Project()->GetSite(0)->ReopenProfiles({b}, window->LinkStripBox());
  Application->ProcessMessages();
  const std::map<QString, TDiskState> before = DataFolder();
  for (const TProfile* p : window->Project()->GetSite(0)->Profiles())
    ASSERT_EQ(p->Settings()->GetSpeedLight(), 120) << "the site's speed";

  ASSERT_NO_FATAL_FAILURE(ClickEveryProfile(*window));
  EXPECT_EQ(MessagesShown(), std::vector<QString>{});
  EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written as the selection moved";
  // No to the data file, and to the project the read changed.
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueAnswer(mrNo);
  Main().ExecuteCommand(TMainCommand::CloseProject, &Main());
  Application->ProcessMessages();
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_EQ(MessagesShown(), (std::vector<QString>{QStringLiteral("Save changed files?\r\nb.dezo"),
                                                   QStringLiteral("Save changed files?\n\r") + path}));
  EXPECT_TRUE(Main().ProjectWindows().empty());
  EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "written after No";
  EXPECT_EQ(ReadAll(b), saved);
}

// The selection the project file stores: the profile whose block stands at
// site `site`'s SELECTEDPROFILEINDEX (the index the writer writes for a
// block), with the selected site's index.
struct TStoredSelection {
  int site = -1;
  QString file;
  bool operator==(const TStoredSelection&) const = default;
};
void PrintTo(const TStoredSelection& s, std::ostream* os) { *os << "site " << s.site << ", " << s.file.toStdString(); }
TStoredSelection StoredSelection(const QStringList& lines, int site) {
  TStoredSelection stored;
  for (const QString& line : lines)
    if (line.startsWith(QStringLiteral("SELECTEDSITEINDEX="))) stored.site = line.mid(18).toInt();
  const qsizetype at = lines.indexOf(QStringLiteral("INDX=%1").arg(site));
  if (at < 0) return stored;
  QString selected;
  for (qsizetype i = at; i < lines.size() && selected.isEmpty(); ++i)
    if (lines[i].startsWith(QStringLiteral("SELECTEDPROFILEINDEX="))) selected = lines[i].mid(21);
  for (qsizetype i = at + 1; i + 1 < lines.size() && lines[i] != QStringLiteral("[SITE]"); ++i)
    if (lines[i] == "INDXPROFILE=" + selected && lines[i + 1].startsWith(QStringLiteral("FILENAME=")))
      stored.file = lines[i + 1].mid(9);
  return stored;
}

// The project file a save wrote, opened and saved with Ctrl+S with nothing
// changed, is written again byte for byte, its stored selection with it. The
// first save of a project written elsewhere writes each site's profiles in
// the order the read gives them (nearest the base line's far side first, as
// the plan and the tree show them), numbered as they stand: that is the
// format's own form, which every save after keeps; the selection it stored
// stays the same profile. No data file is written.
TEST_F(OpenedProjectWritesNothing, CtrlSWritesTheProjectASaveWroteAsItIsWithItsSelection) {
  for (const char* name : {"a.dezo", "b.dezo", "d.dezo"}) Single(QString::fromLatin1(name));
  Frn(QStringLiteral("c2.frn"), 2, 0);
  Frn(QStringLiteral("c3.frn"), 3, 0);
  // South selected, at its container's block; North at b.dezo.
  QByteArray text = TwoSites(data, {"NUMINPB=-1", "STARTXSHIFT=1111"}, {"NUMINPB=-1", "STARTXSHIFT=2222"});
  QStringList lines = LinesOf(text);
  lines.replaceInStrings(QStringLiteral("SELECTEDSITEINDEX=0"), QStringLiteral("SELECTEDSITEINDEX=1"));
  lines[lines.indexOf(QStringLiteral("INDX=1")) + 2] = QStringLiteral("SELECTEDPROFILEINDEX=1");
  text = project_file_fixtures::Utf16LeBytes(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  const QString path = PutProject(QStringLiteral("survey.mpsgpr"), text);
  const TStoredSelection north{1, data.filePath(QStringLiteral("b.dezo"))};
  const TStoredSelection south{1, data.filePath(QStringLiteral("c3.frn"))};
  ASSERT_EQ(StoredSelection(lines, 0), north);
  ASSERT_EQ(StoredSelection(lines, 1), south);
  const std::map<QString, TDiskState> before = DataFolder();
  Start().Show();

  QByteArray first;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round == 0 ? "the project written elsewhere" : "the project the save wrote");
    ASSERT_NE(Open(path), nullptr);
    CtrlS();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{});
    const QByteArray saved = ReadAll(path);
    const QStringList savedLines = LinesOf(saved);
    EXPECT_EQ(StoredSelection(savedLines, 0), north) << savedLines.join('\n').toStdString();
    EXPECT_EQ(StoredSelection(savedLines, 1), south) << savedLines.join('\n').toStdString();
    if (round == 0)
      first = saved;
    else
      EXPECT_EQ(savedLines.join('\n').toStdString(), LinesOf(first).join('\n').toStdString());
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    EXPECT_EQ(Differing(before, DataFolder()), QStringList{});
  }
}

// A channel of a container as the user sees it: its panel's "By course",
// "Aside", "By height" and angle, and the two ends of its arrow on the plan.
struct TShownChannel {
  QString byCourse, aside, byHeight, angle;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const TShownChannel&) const = default;
};
void PrintTo(const TShownChannel& c, std::ostream* os) {
  *os << "By course " << c.byCourse.toStdString() << ", Aside " << c.aside.toStdString() << ", By height "
      << c.byHeight.toStdString() << ", angle " << c.angle.toStdString() << ", arrow (" << c.x0 << ", " << c.y0
      << ")-(" << c.x1 << ", " << c.y1 << ")";
}

// Channel `channel` of container `file` in the first site, its tree node
// clicked: the panel of the channel shows it, and the plan its site.
TShownChannel ShownChannel(TProjectForm& window, const QString& file, int channel) {
  TShownChannel shown;
  TSite& site = *window.Project()->GetSite(0);
  const TProfile* profile = nullptr;
  for (const TProfile* p : site.Profiles())
    if (p->Settings()->GetFileName() == file && p->NumChannal == channel) profile = p;
  if (!profile) {
    ADD_FAILURE() << "no channel " << channel << " of " << file.toStdString();
    return shown;
  }
  TTreeNode* siteNode = window.SiteNodeAt(0);
  TTreeNode* node = nullptr;
  for (int k = 0; siteNode && k < siteNode->Count(); ++k) {
    const TPrjNodeData* d = window.NodeData(siteNode->Item(k));
    if (d && d->Kind == nkProfile && d->Object == profile) node = siteNode->Item(k);
  }
  if (!node) {
    ADD_FAILURE() << "no tree node of channel " << channel;
    return shown;
  }
  TTreeView& tree = *TProjectFormProbe(window).PrjTreeView;
  tree.SetSelected(node);
  window.PrjTreeView_Click(&tree);
  Application->ProcessMessages();
  const auto take = [&shown](const auto& panel) {
    shown.byCourse = panel.XOffsetLabel->Caption();
    shown.aside = panel.YOffsetLabel->Caption();
    shown.byHeight = panel.ZOffsetLabel->Caption();
    shown.angle = panel.AngleLabel->Caption();
  };
  TComponent* frame = TProjectFormProbe(window).curFrame;
  if (const auto* master = dynamic_cast<const TProfilePropertyMasterFrame*>(frame)) {
    take(*master);
  } else if (const auto* slave = dynamic_cast<const TProfilePropertySlaveFrame*>(frame)) {
    take(*slave);
  } else if (const auto* single = dynamic_cast<const TProfilePropertyFrame*>(frame)) {
    // A channel placed on its own (master channel below 0): its own boxes.
    shown.byCourse = single->XOffsetDigitEdit->Text();
    shown.aside = single->YOffsetDigitEdit->Text();
    shown.byHeight = single->ZOffsetDigitEdit->Text();
    shown.angle = single->AngleDigitEdit->Text();
  } else {
    ADD_FAILURE() << "no panel of channel " << channel;
  }
  const int at = site.GetIndexProfile(profile);
  if (!site.ArrowSeries || at < 0 || at >= site.ArrowSeries->Count()) {
    ADD_FAILURE() << "no arrow of channel " << channel;
    return shown;
  }
  shown.x0 = site.ArrowSeries->XValue(at);
  shown.y0 = site.ArrowSeries->YValue(at);
  shown.x1 = site.ArrowSeries->EndXValue(at);
  shown.y1 = site.ArrowSeries->EndYValue(at);
  return shown;
}

// The user replaces what a box of the panel shown holds and presses Enter.
void TypeInto(TDigitEdit& edit, const QString& text) {
  edit.SetFocus();
  EXPECT_TRUE(ProcessMessagesUntil([&edit] { return edit.Focused(); }));
  edit.SetText(QString());
  SendText(edit, text + QStringLiteral("\r"));
  Application->ProcessMessages();
}

// Ctrl+S writes what places a container's channels where the user saw them
// when saving: the project closed and opened again shows each channel with
// the same "By course", "Aside", "By height" and angle, and its arrow at the
// same place on the plan. The two channels of c2.frn stand 0.5 m apart across
// their device and 0.1 m along it (their records' own shifts); the block of
// an older version places channel 0 0.01111 m along its base line, or says
// nothing of it, or gives the master an angle of 45 degrees, which the read
// gives it after placing the channels by their records' 90. The user types
// into the master's Device boxes "By course" 3 m (every channel moves along
// with the device), the angle 30 degrees (each channel moves along and aside
// by its own place across the device, from the angle the read placed it by:
// channel 0, on the device's line, keeps its own 0.1 m and the block's
// place), both, or nothing. An angle is stored in
// whole degrees: 30.4 typed places the channels at 30 degrees as soon as it
// is typed, and the box says so.
TEST_F(OpenedProjectWritesNothing, CtrlSKeepsAContainersChannelsWhereTheUserSawThem) {
  const QStringList withLine = {"NUMINPB=-1", "STARTXSHIFT=1111"};
  const QStringList withAngle = {"NUMINPB=-1", "ANGLE=4500000"};
  const struct {
    const char* what;
    QStringList c2;
    const char* byCourse;  // typed into the Device's "By course, m"; nullptr: nothing
    const char* angle;     // typed into the Device's "Angle"; nullptr: nothing
    const char* shownByCourse0;  // channel 0's "By course" once typed
    // The block's start shift and angle lines as saved: channel 0's shift
    // now, which the container alone does not give it (the device's plus
    // 0.1 m); the master's angle, which the read gives it after the
    // placement, while it holds it.
    QStringList savedLines;
  } cases[] = {
      {"the device's By course", withLine, "3", nullptr, "3.01", {"STARTXSHIFT=301111"}},
      {"the device's angle", withLine, nullptr, "30", "0.01", {"STARTXSHIFT=1111"}},
      {"both", withLine, "3", "30", "3.01", {"STARTXSHIFT=301111"}},
      {"both, the block placing no channel", {"NUMINPB=-1"}, "3", "30", "3.10", {}},
      {"a fractional angle", withLine, nullptr, "30.4", "0.01", {"STARTXSHIFT=1111"}},
      {"nothing, the block giving the master an angle", withAngle, nullptr, nullptr, "0.10", {"ANGLE=4500000"}},
      {"the device's angle, the block giving the master another", withAngle, nullptr, "30", "0.10", {}},
  };
  RegisterProfilePanels();
  struct TPanelsGo {
    ~TPanelsGo() {
      for (const TPanelKind kind : {TPanelKind::Profile, TPanelKind::ProfileMaster, TPanelKind::ProfileSlave})
        RegisterPanelMaker(kind, nullptr);
    }
  } panelsGo;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  const auto open = [this](const QString& path) { return OpenShown(path); };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString c2 = TwoSitesFiles(QStringLiteral("placed%1").arg(++round));
    ASSERT_FALSE(c2.isEmpty());
    const QString path =
        PutProject(QStringLiteral("placed%1.mpsgpr").arg(round), TwoSites(data, c.c2, {"NUMINPB=-1"}));

    TProjectForm* window = open(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ShownChannel(*window, c2, 0).byCourse,
              c.c2.contains(QStringLiteral("STARTXSHIFT=1111")) ? QStringLiteral("0.01") : QStringLiteral("0.10"));
    const auto masterPanel = [window] {
      return dynamic_cast<TProfilePropertyMasterFrame*>(TProjectFormProbe(*window).curFrame);
    };
    ASSERT_NE(masterPanel(), nullptr);
    if (c.byCourse) TypeInto(*masterPanel()->XOffsetDigitEdit, QString::fromLatin1(c.byCourse));
    ASSERT_NE(masterPanel(), nullptr);
    if (c.angle) {
      TypeInto(*masterPanel()->AngleDigitEdit, QString::fromLatin1(c.angle));
      ASSERT_NE(masterPanel(), nullptr);
      EXPECT_EQ(masterPanel()->AngleDigitEdit->Text(), QStringLiteral("30")) << "the angle as stored";
    }
    const std::vector<TShownChannel> saved = {ShownChannel(*window, c2, 0), ShownChannel(*window, c2, 1)};
    EXPECT_EQ(saved[0].byCourse, QString::fromLatin1(c.shownByCourse0));
    CtrlS();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{});
    QStringList placing;
    for (const QString& line : LinesOf(ReadAll(path)))
      if (line.startsWith(QStringLiteral("STARTXSHIFT=")) || line.startsWith(QStringLiteral("ANGLE=")))
        placing << line;
    EXPECT_EQ(placing, c.savedLines);
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());

    // Opened again, and again after a Ctrl+S with nothing changed.
    for (int reopen = 1; reopen <= 2; ++reopen) {
      SCOPED_TRACE(reopen == 1 ? "opened again" : "opened a second time");
      window = open(path);
      ASSERT_NE(window, nullptr);
      for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(ShownChannel(*window, c2, channel), saved[static_cast<size_t>(channel)]) << "channel " << channel;
      CtrlS();
      EXPECT_EQ(MessagesShown(), std::vector<QString>{});
      ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    }
  }
}

// A marker the user adds to a container's channel with the plan's tool,
// saved with Ctrl+S: the container holds it in that channel's record, with
// the traces as they were; the other data files are not written, and the
// project file keeps every line it had. The channel stays selected in the
// tree with its commands.
TEST_F(OpenedProjectWritesNothing, AMarkerTheUserAddsIsWrittenByCtrlSAndTheProjectKeepsEveryLine) {
  for (const char* name : {"a.dezo", "b.dezo", "d.dezo"}) Single(QString::fromLatin1(name));
  const QString c2 = Frn(QStringLiteral("c2.frn"), 2, 0);
  Frn(QStringLiteral("c3.frn"), 3, 0);
  const QString path = PutProject(
      QStringLiteral("survey.mpsgpr"),
      TwoSites(data, {"NUMINPB=-1", "STARTXSHIFT=1111"}, {"NUMINPB=-1", "STARTXSHIFT=2222"}));
  const QByteArray c2Bytes = ReadAll(c2);
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  TProjectForm* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SetBounds(0, 0, 1200, 800);
  window->Show();
  Application->ProcessMessages();
  TSite& site = *window->Project()->GetSite(0);
  int channel0 = -1;
  for (int i = 0; i < site.ProfilesCount(); ++i)
    if (site.Profile(i)->Settings()->GetFileName() == c2 && site.Profile(i)->NumChannal == 0) channel0 = i;
  ASSERT_GE(channel0, 0);
  ASSERT_NO_FATAL_FAILURE(ClickProfile(*window, 0, channel0));
  CtrlS();
  const QByteArray unchangedProject = ReadAll(path);
  std::map<QString, TDiskState> before = DataFolder();
  ASSERT_EQ(Differing(before, DataFolder()), QStringList{});

  TProjectFormProbe probe(*window);
  const auto selectedObject = [&probe, window]() -> const void* {
    const TPrjNodeData* d = window->NodeData(probe.PrjTreeView->Selected());
    return d && d->Kind == nkProfile ? d->Object : nullptr;
  };
  ASSERT_EQ(selectedObject(), site.Profile(channel0));
  SendMouse(*probe.AddObjectMarkerToolButton, maPress, mbLeft, true, false, 4, 4);
  SendMouse(*probe.AddObjectMarkerToolButton, maRelease, mbLeft, false, false, 4, 4);
  ASSERT_TRUE(probe.AddObjectMarkerToolButton->Down());
  int32_t x = 0, y = 0;
  site.Profile(channel0)->GetXYscreenForTraceSample(100, kSamples / 3, x, y);
  strip_marker_support::ScrollToShow(*window, x);
  site.Profile(channel0)->GetXYscreenForTraceSample(100, kSamples / 3, x, y);
  strip_marker_support::Click(*window, TPoint{x, y});
  Application->ProcessMessages();
  ASSERT_EQ(site.Profile(channel0)->Settings()->ObjectMarkersArray->Count(), 1) << "the marker was put";
  // The profile stays selected in the tree, and the tree's commands on it
  // stay at hand when its menu opens.
  EXPECT_EQ(selectedObject(), site.Profile(channel0));
  probe.PopupMenu1->OnPopup(probe.PopupMenu1);
  EXPECT_TRUE(probe.OpenInTalvornAction->Enabled());
  EXPECT_TRUE(probe.TreeReloadProfileAction->Enabled());
  CtrlS();
  EXPECT_EQ(MessagesShown(), std::vector<QString>{});

  EXPECT_EQ(Differing(before, DataFolder()), QStringList{"c2.frn"});
  const std::vector<frn_fixture::TRecordSpan> was = frn_fixture::Records(c2Bytes, 2);
  const std::vector<frn_fixture::TRecordSpan> now = frn_fixture::Records(ReadAll(c2), 2);
  ASSERT_EQ(now.size(), 2u);
  ASSERT_EQ(was.size(), 2u);
  ASSERT_EQ(now[0].header.fields.objects.size(), 1u);
  // The first marker of the profile, in the marker box's first colour.
  EXPECT_EQ(now[0].header.fields.objects[0].comment, QStringLiteral("M1"));
  EXPECT_EQ(now[0].header.fields.objects[0].color, TColor{0x4040FF});
  EXPECT_TRUE(now[1].header.fields.objects.empty());
  for (size_t ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(now[ch].raw, was[ch].raw) << "the traces of channel " << ch;
    EXPECT_EQ(now[ch].header.fields.x, was[ch].header.fields.x) << "the record's own start shift";
  }
  EXPECT_EQ(LinesOf(ReadAll(path)).join('\n').toStdString(), LinesOf(unchangedProject).join('\n').toStdString());
  EXPECT_TRUE(LinesOf(ReadAll(path)).contains(QStringLiteral("STARTXSHIFT=1111")));
  EXPECT_TRUE(LinesOf(ReadAll(path)).contains(QStringLiteral("STARTXSHIFT=2222")));
  ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
}

// Deleting a report and a 3D model from the project panel, each answered Yes,
// takes it out of the project file at once and writes nothing else: a
// profile the project file places otherwise than its header stays on disk as
// it is, for the closing question to name. The report's picture beside it
// goes with it, as the report editor's delete takes it; a picture this
// program may not delete (read only in part) is told, and the report, its
// picture and its entry stay. A project named but never written (as Create
// Project leaves it) gets no file from a delete and stays changed.
TEST_F(OpenedProjectWritesNothing, DeletingAReportOrAModelWritesTheProjectFileAlone) {
  const QString s = Single(QStringLiteral("s.dezo"));
  const QString t = Single(QStringLiteral("t.dezo"));
  const QString report = root.filePath(QStringLiteral("plan.mpreport"));
  const QString picture = root.filePath(QStringLiteral("plan_plane.jpg"));
  const QString model = root.filePath(QStringLiteral("hall.mp3dmodel"));
  const QString kept = root.filePath(QStringLiteral("kept.mpreport"));
  const QString keptPicture = root.filePath(QStringLiteral("kept_plane.jpg"));
  ASSERT_TRUE(frn_fixture::WriteFile(report, "a report"));
  ASSERT_TRUE(frn_fixture::WriteFile(picture, "its picture"));
  ASSERT_TRUE(frn_fixture::WriteFile(model, "a model"));
  ASSERT_TRUE(frn_fixture::WriteFile(kept, "another report"));
  ASSERT_TRUE(frn_fixture::WriteFile(keptPicture, "its picture, read in part"));
  const QString path = PutProject(
      QStringLiteral("survey.mpsgpr"),
      ProjectText({{"North", 0, t,
                    {{s, {"NUMINPB=-1", "VISIBLE=1", "STARTXSHIFT=100"}}, {t, {"NUMINPB=-1", "VISIBLE=1"}}}}},
                  0, {report, kept}, {model}));
  const std::map<QString, TDiskState> before = DataFolder();
  // The project panel, as the program registers it at its start.
  RegisterProjectAndBaseLinePanels();
  TViviraMainForm& main = Start();
  main.Show();
  TProjectForm* window = Open(path);
  ASSERT_NE(window, nullptr);

  const auto panel = [window] {
    window->ShowProjectFrame();
    return dynamic_cast<TProjectPropertyFrame*>(TProjectFormProbe(*window).curFrame);
  };
  const auto first = [](TTreeView& tree) {
    TTreeNode* root = tree.Items()->GetFirstNode();
    return root && root->Count() > 0 ? root->Item(0) : nullptr;
  };
  const struct {
    const char* what;
    QString file;
    QString beside;  // the file that goes with it; empty: none
    bool models;
    QString key;
  } deletes[] = {{"the report", report, picture, false, QStringLiteral("REPORT=") + report},
                 {"the 3D model", model, QString(), true, QStringLiteral("3DMODEL=")}};
  for (const auto& d : deletes) {
    SCOPED_TRACE(d.what);
    TProjectPropertyFrame* frame = panel();
    ASSERT_NE(frame, nullptr);
    TTreeView& tree = d.models ? *frame->TreeView3d : *frame->TreeViewReport;
    ASSERT_NE(first(tree), nullptr);
    tree.SetSelected(first(tree));
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    (d.models ? frame->TreeDel3dAction : frame->TreeDelReportAction)->Execute();
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    EXPECT_EQ(MessagesShown().size(), 1u) << "the delete's question alone";
    EXPECT_FALSE(QFileInfo::exists(d.file));
    if (!d.beside.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(d.beside)) << d.beside.toStdString();
    }
    const QStringList lines = LinesOf(ReadAll(path));
    EXPECT_TRUE(lines.filter(d.key).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("STARTXSHIFT=100"))) << "the project file is whole";
    EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "a data file written by the delete";
  }
  {
    SCOPED_TRACE("a picture read in part");
    NoteFileHeldInPart(keptPicture);
    const QByteArray projectBefore = ReadAll(path);
    TProjectPropertyFrame* frame = panel();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(first(*frame->TreeViewReport), nullptr);
    ASSERT_EQ(first(*frame->TreeViewReport)->Text(), kept);
    frame->TreeViewReport->SetSelected(first(*frame->TreeViewReport));
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueAnswer(mrOk);
    frame->TreeDelReportAction->Execute();
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    EXPECT_EQ(MessagesShown(),
              (std::vector<QString>{QStringLiteral("Delete Report %1?").arg(kept),
                                    QStringLiteral("\"%1\" was not replaced: this program read only a part of it, "
                                                   "and what it did not read would be lost.")
                                        .arg(keptPicture)}));
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(keptPicture));
    EXPECT_EQ(window->Project()->SaveReports, QStringList{kept});
    EXPECT_EQ(ReadAll(path), projectBefore) << "the project file still names the report";
  }
  // The close names the profile the project file places; No keeps it.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  EXPECT_EQ(MessagesShown(), std::vector<QString>{QStringLiteral("Save changed files?\r\ns.dezo")});
  EXPECT_TRUE(main.ProjectWindows().empty());
  EXPECT_EQ(Differing(before, DataFolder()), QStringList{});

  // Named but never written.
  TProjectForm* blank = NewWindow(main);
  ASSERT_NE(blank, nullptr);
  const QString named = root.filePath(QStringLiteral("newp.mpsgpr"));
  blank->SetCaption(named);
  blank->SetNewPrj(false);
  ASSERT_TRUE(frn_fixture::WriteFile(report, "a report"));
  blank->Project()->SaveReports = {report};
  blank->Project()->isChange = false;
  TProjectPropertyFrame* frame = [&blank] {
    blank->ShowProjectFrame();
    return dynamic_cast<TProjectPropertyFrame*>(TProjectFormProbe(*blank).curFrame);
  }();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(first(*frame->TreeViewReport), nullptr);
  frame->TreeViewReport->SetSelected(first(*frame->TreeViewReport));
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  frame->TreeDelReportAction->Execute();
  Application->ProcessMessages();
  EXPECT_FALSE(QFileInfo::exists(report));
  EXPECT_FALSE(QFileInfo::exists(named)) << "a project file made by the delete";
  EXPECT_TRUE(blank->Project()->SaveReports.isEmpty());
  EXPECT_TRUE(blank->Project()->isChange);
}


// The panels of the profiles, as the program registers them at its start,
// for as long as a test lives.
struct TProfilePanelsRegistered {
  TProfilePanelsRegistered() { RegisterProfilePanels(); }
  ~TProfilePanelsRegistered() {
    for (const TPanelKind kind : {TPanelKind::Profile, TPanelKind::ProfileMaster, TPanelKind::ProfileSlave})
      RegisterPanelMaker(kind, nullptr);
  }
};

// Channel 0 of a container of two channels, read at 90 degrees: its angle
// typed as 30, Return, Ctrl+S, then typed back to 90, Return, Ctrl+S. Closed
// and opened twice, each channel shows what it showed when saved (90 degrees)
// and lies where it lay, and each channel's record holds the angle and the
// azimuth it was shown with: the second save's edit counts from what the
// first save wrote. With the master channel below 0 each channel is placed
// on its own (its own panel); with master 0 the master's angle places both.
// The same when the selection moving on to another profile saves the
// container in place of Ctrl+S.
TEST_F(OpenedProjectWritesNothing, AnAngleTypedBackToItsReadValueIsSavedAsShown) {
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  const struct {
    bool byCtrlS;
    int32_t master;
  } cases[] = {{true, -1}, {true, 0}, {false, -1}, {false, 0}};
  int round = 0;
  for (const auto& [byCtrlS, master] : cases) {
    SCOPED_TRACE(master < 0 ? "master channel -1" : "master channel 0");
    SCOPED_TRACE(byCtrlS ? "saved by Ctrl+S" : "saved as the selection moved on");
    data = QDir(root.filePath(QStringLiteral("angle%1").arg(++round)));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    for (const char* name : {"a.dezo", "b.dezo", "d.dezo"}) Single(QString::fromLatin1(name));
    const QString c2 = data.filePath(QStringLiteral("c2.frn"));
    ASSERT_TRUE(frn_fixture::WriteFile(c2, Container(2, 0, 0, master)));
    Frn(QStringLiteral("c3.frn"), 3, 0);
    // A container whose channels are placed on their own shows its first
    // channel's visibility as a single file does.
    const QStringList block = master < 0 ? QStringList{"NUMINPB=-1", "VISIBLE=1"} : QStringList{"NUMINPB=-1"};
    const QString path =
        PutProject(QStringLiteral("angle%1.mpsgpr").arg(round), TwoSites(data, block, {"NUMINPB=-1"}));
    TProjectForm* window = Open(path);
    ASSERT_NE(window, nullptr);
    window->SetBounds(0, 0, 1200, 800);
    window->Show();
    Application->ProcessMessages();
    const std::vector<TShownChannel> read = {ShownChannel(*window, c2, 0), ShownChannel(*window, c2, 1)};
    for (const char* angle : {"30", "90"}) {
      SCOPED_TRACE(angle);
      // The panel of channel 0, selected.
      ShownChannel(*window, c2, 0);
      auto* panel = dynamic_cast<TProfileOffsetsPanel*>(TProjectFormProbe(*window).curFrame);
      ASSERT_NE(panel, nullptr);
      const QByteArray before = ReadAll(c2);
      TypeInto(*panel->AngleDigitEdit, QString::fromLatin1(angle));
      EXPECT_EQ(ShownChannel(*window, c2, 0).angle == read[0].angle, QByteArray(angle) == "90");
      if (byCtrlS) {
        CtrlS();
      } else {
        TSite& site = *window->Project()->GetSite(0);
        int other = -1;
        for (int i = 0; i < site.ProfilesCount(); ++i)
          if (site.Profile(i)->Settings()->GetFileName() == data.filePath(QStringLiteral("a.dezo"))) other = i;
        ASSERT_NO_FATAL_FAILURE(ClickProfile(*window, 0, other));
      }
      EXPECT_EQ(MessagesShown(), std::vector<QString>{});
      EXPECT_NE(ReadAll(c2), before) << "the container saved";
    }
    // Typed back, each channel shows what it showed when read.
    const std::vector<TShownChannel> saved = {ShownChannel(*window, c2, 0), ShownChannel(*window, c2, 1)};
    EXPECT_EQ(saved, read);
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    // Each record as its channel was shown: at 90 degrees, on a base line of
    // azimuth 90, so at azimuth 0.
    const std::vector<frn_fixture::TRecordSpan> records = frn_fixture::Records(ReadAll(c2), 2);
    ASSERT_EQ(records.size(), 2u);
    for (size_t ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(records[ch].header.fields.angle, 9000000) << "channel " << ch;
      EXPECT_EQ(records[ch].header.fields.azimuth, 0) << "channel " << ch;
    }
    for (int reopen = 1; reopen <= 2; ++reopen) {
      SCOPED_TRACE(reopen == 1 ? "opened again" : "opened a second time");
      window = Open(path);
      ASSERT_NE(window, nullptr);
      window->SetBounds(0, 0, 1200, 800);
      window->Show();
      Application->ProcessMessages();
      for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(ShownChannel(*window, c2, channel), saved[static_cast<size_t>(channel)]) << "channel " << channel;
      CtrlS();
      ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    }
  }
}

// Whether two views of a channel agree within a centimetre: the panel's
// offsets and the ends of its arrow on the plan; the angle as shown.
::testing::AssertionResult WithinACentimetre(const TShownChannel& a, const TShownChannel& b) {
  const auto near = [](double x, double y) { return std::fabs(x - y) <= 0.01 + 1e-9; };
  bool ok = a.angle == b.angle;
  for (const auto& [x, y] : {std::pair{a.byCourse, b.byCourse}, {a.aside, b.aside}, {a.byHeight, b.byHeight}}) {
    bool xOk = false, yOk = false;
    const double xv = x.toDouble(&xOk), yv = y.toDouble(&yOk);
    ok = ok && xOk && yOk && near(xv, yv);
  }
  ok = ok && near(a.x0, b.x0) && near(a.y0, b.y0) && near(a.x1, b.x1) && near(a.y1, b.y1);
  if (ok) return ::testing::AssertionSuccess();
  std::ostringstream text;
  PrintTo(a, &text);
  text << " against ";
  PrintTo(b, &text);
  return ::testing::AssertionFailure() << text.str();
}

// A container whose master channel 0 places both channels, its device 0.2 m
// along and 0.3 m aside of the base line's start, each channel 0.10 m along
// the device (its record's own offset), 0.5 m apart across it, and channel 1
// 0.05 m above channel 0. Read at 90 degrees, channel 0 shows "By course"
// 0.30 (the device's 0.2 and its own 0.1), "Aside" 0.30 and "By height" 0,
// channel 1 0.30, 0.80 and 0.05. Typed into the master's Device boxes:
//  - the angle 30 moves each channel by what the angle changes of its place
//    across the device (channel 0, on the device's line, not at all;
//    channel 1 0.5 cot 30 = 0.866 m back along the profile and 0.5 / sin 30
//    = 1 m aside of the device), and the value read puts both back;
//  - the height 1 raises both by 1 m, keeping channel 1's 0.05 m above
//    channel 0, and the value read puts both back.
// Ctrl+S then, and the project opened again (twice): each channel shows what
// the first open showed and lies where it lay, within a centimetre.
TEST_F(OpenedProjectWritesNothing, AMastersDeviceAngleOrHeightTypedBackKeepsEachChannelsOwnOffsets) {
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  enum TBox : uint8_t { kAngle, kHeight };
  const struct {
    const char* what;
    TBox box;
    const char* typed;
    // Each channel's "By course", "Aside" and "By height" once typed.
    std::array<std::array<double, 3>, 2> shown;
  } cases[] = {
      {"the Device angle",
       kAngle,
       "30",
       {{{0.30, 0.30, 0.0}, {0.30 - 0.5 / std::tan(std::numbers::pi / 6), 1.30, 0.05}}}},
      {"the Device height", kHeight, "1", {{{0.30, 0.30, 1.0}, {0.30, 0.80, 1.05}}}},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data = QDir(root.filePath(QStringLiteral("device%1").arg(++round)));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    for (const char* name : {"a.dezo", "b.dezo", "d.dezo"}) Single(QString::fromLatin1(name));
    frn_fixture::TContainerFields container;
    container.master = 0;
    container.deviceX = 20000;
    container.deviceY = 30000;
    for (int ch = 0; ch < 2; ++ch) {
      record_fixtures::TRecordFields f = frn_fixture::ChannelFields(10000, 50000 * ch, 9000000, kTraces, kSamples);
      f.z = 5000 * ch;
      f.speedLight = 120;
      f.picture = strip_marker_support::RampPicture(kTraces, kSamples);
      container.records.push_back(f);
    }
    const QString c2 = data.filePath(QStringLiteral("c2.frn"));
    ASSERT_TRUE(frn_fixture::WriteFile(c2, container.Build()));
    Frn(QStringLiteral("c3.frn"), 3, 0);
    const QString path =
        PutProject(QStringLiteral("device%1.mpsgpr").arg(round), TwoSites(data, {"NUMINPB=-1"}, {"NUMINPB=-1"}));
    const auto open = [&] { return OpenShown(path); };
    TProjectForm* window = open();
    ASSERT_NE(window, nullptr);
    const std::vector<TShownChannel> read = {ShownChannel(*window, c2, 0), ShownChannel(*window, c2, 1)};
    EXPECT_EQ(read[0].byCourse, QStringLiteral("0.30"));
    EXPECT_EQ(read[1].aside, QStringLiteral("0.80"));
    EXPECT_EQ(read[1].byHeight, QStringLiteral("0.05"));

    // The master's panel, its Device box as read.
    ShownChannel(*window, c2, 0);
    const auto box = [&]() -> TDigitEdit* {
      auto* panel = dynamic_cast<TProfilePropertyMasterFrame*>(TProjectFormProbe(*window).curFrame);
      if (!panel) return nullptr;
      return c.box == kAngle ? panel->AngleDigitEdit : panel->ZOffsetDigitEdit;
    };
    ASSERT_NE(box(), nullptr);
    const QString asRead = box()->Text();
    TypeInto(*box(), QString::fromLatin1(c.typed));
    for (int channel = 0; channel < 2; ++channel) {
      const TShownChannel now = ShownChannel(*window, c2, channel);
      const std::array<QString, 3> texts = {now.byCourse, now.aside, now.byHeight};
      for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(texts[k].toDouble(), c.shown[static_cast<size_t>(channel)][k], 0.006)
            << "channel " << channel << ", value " << k << ": " << texts[k].toStdString();
    }
    ShownChannel(*window, c2, 0);
    ASSERT_NE(box(), nullptr);
    TypeInto(*box(), asRead);
    for (int channel = 0; channel < 2; ++channel)
      EXPECT_TRUE(WithinACentimetre(ShownChannel(*window, c2, channel), read[static_cast<size_t>(channel)]))
          << "typed back, channel " << channel;
    CtrlS();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{});
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());

    for (int reopen = 1; reopen <= 2; ++reopen) {
      SCOPED_TRACE(reopen == 1 ? "opened again" : "opened a second time");
      window = open();
      ASSERT_NE(window, nullptr);
      for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(WithinACentimetre(ShownChannel(*window, c2, channel), read[static_cast<size_t>(channel)]))
            << "channel " << channel;
      CtrlS();
      ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    }
  }
}

// A profile whose block in the project file places it (an older version's
// start shift: on a single file, and on a container's channel placed along
// its base line) moved in its panel, then Close Project: the close asks about
// the data file and about the project, whose line follows the edit; Yes to
// both, and the project opened again shows the profile where it was moved.
TEST_F(OpenedProjectWritesNothing, AProfilePlacedByItsBlockMovedIsAskedAboutWithItsProjectAtTheClose) {
  const struct {
    const char* what;
    bool container;
    const char* typed;  // into "By course" (a container: the device's)
  } cases[] = {{"a single file", false, "5"}, {"a container's channel", true, "3"}};
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString c2 = TwoSitesFiles(QStringLiteral("moved%1").arg(++round));
    ASSERT_FALSE(c2.isEmpty());
    QByteArray text = TwoSites(data, {"NUMINPB=-1", "STARTXSHIFT=1111"}, {"NUMINPB=-1"});
    const QString moved = c.container ? c2 : data.filePath(QStringLiteral("a.dezo"));
    if (!c.container) {
      QStringList lines = LinesOf(text);
      lines.insert(lines.indexOf("FILENAME=" + moved) + 3, QStringLiteral("STARTXSHIFT=100"));
      text = project_file_fixtures::Utf16LeBytes(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    const QString path = PutProject(QStringLiteral("moved%1.mpsgpr").arg(round), text);
    const auto open = [&] { return OpenShown(path); };
    TProjectForm* window = open();
    ASSERT_NE(window, nullptr);
    const TShownChannel read = ShownChannel(*window, moved, 0);
    auto* panel = dynamic_cast<TProfileOffsetsPanel*>(TProjectFormProbe(*window).curFrame);
    ASSERT_NE(panel, nullptr);
    TypeInto(*panel->XOffsetDigitEdit, QString::fromLatin1(c.typed));
    const TShownChannel shown = ShownChannel(*window, moved, 0);
    ASSERT_NE(shown.byCourse, read.byCourse) << "moved";

    // The data file is asked about, and the project.
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueAnswer(mrYes);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    const std::vector<QString> asked = MessagesShown();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], QStringLiteral("Save changed files?\r\n") + QFileInfo(moved).fileName());
    EXPECT_EQ(asked[1], QStringLiteral("Save changed files?\n\r") + path);
    TDialogScript::Reset();
    ASSERT_TRUE(main.ProjectWindows().empty());

    window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ShownChannel(*window, moved, 0), shown);
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
  }
}

// A value typed into a profile's "By course" or "Aside" and Return (of a
// single file, and the device's of a container) writes no data file, nor does
// the profile shown again: Close Project asks about the data file, and No
// leaves every file as it was. Moving the selection to another profile then
// writes the edited profile's file, and only that one: the close no longer
// asks about it, and the project opened again shows the value typed.
TEST_F(OpenedProjectWritesNothing, AValueTypedIntoTheProfilePanelIsWrittenOnlyAtTheUsersSaveOrTheSelectionsMove) {
  const struct {
    const char* what;
    bool container;
    bool aside;  // "Aside"; else "By course"
    const char* typed;
    const char* shown;  // channel 0's value once typed (a container's own 0.10 m along, 0 across)
  } cases[] = {{"a single file's By course", false, false, "5", "5"},
               {"a single file's Aside", false, true, "3", "3"},
               {"a container's By course", true, false, "3", "3.10"},
               {"a container's Aside", true, true, "1", "1.00"}};
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString c2 = TwoSitesFiles(QStringLiteral("typed%1").arg(++round));
    ASSERT_FALSE(c2.isEmpty());
    const QString path =
        PutProject(QStringLiteral("typed%1.mpsgpr").arg(round), TwoSites(data, {"NUMINPB=-1"}, {"NUMINPB=-1"}));
    const QString edited = c.container ? c2 : data.filePath(QStringLiteral("a.dezo"));
    const QString other = data.filePath(QStringLiteral("b.dezo"));
    const auto typeIn = [&](TProjectForm& window) {
      const TShownChannel read = ShownChannel(window, edited, 0);
      auto* panel = dynamic_cast<TProfileOffsetsPanel*>(TProjectFormProbe(window).curFrame);
      ASSERT_NE(panel, nullptr);
      TypeInto(c.aside ? *panel->YOffsetDigitEdit : *panel->XOffsetDigitEdit, QString::fromLatin1(c.typed));
      // Shown again: its tree node clicked, as a user checks the edit.
      const TShownChannel shown = ShownChannel(window, edited, 0);
      EXPECT_EQ(c.aside ? shown.aside : shown.byCourse, QString::fromLatin1(c.shown));
      EXPECT_NE(shown, read);
    };

    const std::map<QString, TDiskState> before = DataFolder();
    const TDiskState project = DiskStateOf(path);
    TProjectForm* window = OpenShown(path);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeIn(*window));
    EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "typed, Return and shown again";
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrNo);
    TDialogScript::QueueAnswer(mrNo);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    const std::vector<QString> asked = MessagesShown();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], QStringLiteral("Save changed files?\r\n") + QFileInfo(edited).fileName());
    TDialogScript::Reset();
    ASSERT_TRUE(main.ProjectWindows().empty());
    EXPECT_EQ(Differing(before, DataFolder()), QStringList{}) << "No at the close";
    EXPECT_TRUE(DiskStateOf(path) == project) << "No at the close";

    window = OpenShown(path);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeIn(*window));
    const TShownChannel typed = ShownChannel(*window, edited, 0);
    ShownChannel(*window, other, 0);
    EXPECT_EQ(Differing(before, DataFolder()), QStringList{QFileInfo(edited).fileName()}) << "the selection moved";
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrNo);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    for (const QString& question : MessagesShown())
      EXPECT_FALSE(question.startsWith(QStringLiteral("Save changed files?\r\n"))) << question.toStdString();
    TDialogScript::Reset();
    ASSERT_TRUE(main.ProjectWindows().empty());
    window = OpenShown(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ShownChannel(*window, edited, 0), typed) << "opened again";
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
  }
}

// A site's base line, title or colour changed in its panel: Close Project
// asks about the project, Yes writes it, and the project opened again shows
// the site as it was changed.
TEST_F(OpenedProjectWritesNothing, ASitesBaseLineTitleOrColourChangedIsAskedAboutAtTheClose) {
  const struct {
    const char* what;
    std::function<void(TPropertyBaseLineFrame&)> change;
    std::function<QString(const TPropertyBaseLineFrame&)> shown;
  } cases[] = {
      {"the start point",
       [](TPropertyBaseLineFrame& p) { TypeInto(*p.XPointDigitEdit, QStringLiteral("2.5")); },
       [](const TPropertyBaseLineFrame& p) { return p.XPointDigitEdit->Text(); }},
      {"the end point",
       [](TPropertyBaseLineFrame& p) { TypeInto(*p.YEndPointDigitEdit, QStringLiteral("3")); },
       [](const TPropertyBaseLineFrame& p) { return p.YEndPointDigitEdit->Text(); }},
      {"the azimuth",
       [](TPropertyBaseLineFrame& p) { TypeInto(*p.AzimuthDigitEdit, QStringLiteral("45")); },
       [](const TPropertyBaseLineFrame& p) { return p.AzimuthDigitEdit->Text(); }},
      {"the title",
       [](TPropertyBaseLineFrame& p) {
         p.TitleSiteEdit->SetText(QStringLiteral("Yard"));
         p.TitleSiteEditExit(p.TitleSiteEdit);
       },
       [](const TPropertyBaseLineFrame& p) { return p.TitleSiteEdit->Text(); }},
      {"the colour",
       [](TPropertyBaseLineFrame& p) {
         TDialogScript::QueueColor(TColor{0x123456});
         p.ColorPanel->Click();
       },
       [](const TPropertyBaseLineFrame& p) { return QString::number(p.ColorPanel->Color()); }},
  };
  RegisterProjectAndBaseLinePanels();
  struct TPanelsGo {
    ~TPanelsGo() {
      RegisterPanelMaker(TPanelKind::Project, nullptr);
      RegisterPanelMaker(TPanelKind::BaseLine, nullptr);
    }
  } panelsGo;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  const auto sitePanel = [](TProjectForm& window) {
    TTreeNode* siteNode = window.SiteNodeAt(0);
    if (!siteNode) return static_cast<TPropertyBaseLineFrame*>(nullptr);
    TTreeView& tree = *TProjectFormProbe(window).PrjTreeView;
    tree.SetSelected(siteNode);
    window.PrjTreeView_Click(&tree);
    Application->ProcessMessages();
    return dynamic_cast<TPropertyBaseLineFrame*>(TProjectFormProbe(window).curFrame);
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data = QDir(root.filePath(QStringLiteral("site%1").arg(++round)));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    const QString a = Single(QStringLiteral("a.dezo"));
    const QString path = PutProject(QStringLiteral("site%1.mpsgpr").arg(round),
                                    ProjectText({{"North", 0, a, {{a, {"NUMINPB=-1", "VISIBLE=1"}}}}}, 0));
    TProjectForm* window = Open(path);
    ASSERT_NE(window, nullptr);
    window->SetBounds(0, 0, 1200, 800);
    window->Show();
    Application->ProcessMessages();
    TPropertyBaseLineFrame* panel = sitePanel(*window);
    ASSERT_NE(panel, nullptr);
    const QString read = c.shown(*panel);
    c.change(*panel);
    const QString changed = c.shown(*panel);
    ASSERT_NE(changed, read);

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    EXPECT_EQ(MessagesShown(), std::vector<QString>{QStringLiteral("Save changed files?\n\r") + path});
    TDialogScript::Reset();
    ASSERT_TRUE(main.ProjectWindows().empty());

    window = Open(path);
    ASSERT_NE(window, nullptr);
    panel = sitePanel(*window);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(c.shown(*panel), changed);
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
  }
}

// Another profile made the site's reference with the tree's command: Close
// Project asks about the project, Yes writes it, and the project opened
// again has that profile as its reference.
TEST_F(OpenedProjectWritesNothing, ANewReferenceIsAskedAboutAtTheClose) {
  const QString a = Single(QStringLiteral("a.dezo"));
  const QString b = Single(QStringLiteral("b.dezo"));
  const QStringList single = {"NUMINPB=-1", "VISIBLE=1"};
  const QString path =
      PutProject(QStringLiteral("reference.mpsgpr"), ProjectText({{"North", 0, a, {{a, single}, {b, single}}}}, 0));
  TViviraMainForm& main = Start();
  main.Show();
  TProjectForm* window = Open(path);
  ASSERT_NE(window, nullptr);
  TSite& site = *window->Project()->GetSite(0);
  ASSERT_EQ(site.EtalonFileName, a);
  int at = -1;
  for (int i = 0; i < site.ProfilesCount(); ++i)
    if (site.Profile(i)->Settings()->GetFileName() == b) at = i;
  ASSERT_NO_FATAL_FAILURE(ClickProfile(*window, 0, at));
  TProjectFormProbe(*window).TreeSetEtalonAction->Execute();
  Application->ProcessMessages();
  ASSERT_EQ(site.EtalonFileName, b);

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_EQ(MessagesShown(), std::vector<QString>{QStringLiteral("Save changed files?\n\r") + path});
  TDialogScript::Reset();
  ASSERT_TRUE(main.ProjectWindows().empty());
  EXPECT_TRUE(LinesOf(ReadAll(path)).contains("ETALONFILENAME=" + b));
  window = Open(path);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Project()->GetSite(0)->EtalonFileName, b);
  ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
}

// The NMEA lines of a walk: trace t (from 0) has its fix, named t + 1 as a
// recording names it, for each trace of `fixed`.
QByteArray WalkLines(const std::vector<int>& fixed) {
  QList<QByteArray> lines;
  for (const int t : fixed)
    lines << QByteArray::number(t + 1) + "=" +
                 kml_export_support::Gga(kml_export_support::LatMinutes(t), kml_export_support::LonMinutes(t));
  return lines.join("\r\n");
}

// The points of a GPS channel's track at a few traces, as the plan draws it.
std::vector<std::pair<double, double>> TrackOf(TProjectForm& window, const QString& file, int channel) {
  std::vector<std::pair<double, double>> points;
  for (const TProfile* p : window.Project()->GetSite(0)->Profiles()) {
    if (p->Settings()->GetFileName() != file || p->NumChannal != channel) continue;
    EXPECT_TRUE(p->isGPS()) << "channel " << channel << " placed by its track";
    for (const int t : {0, 50, 100, kTraces - 1}) {
      double x = 0, y = 0;
      EXPECT_TRUE(p->Gps().GetXYcoordAtTraceGPS(t, x, y));
      points.emplace_back(x, y);
    }
  }
  return points;
}

// A GPS container of two channels whose project file's block holds an
// older version's start shift: opened, nothing typed, Ctrl+S, then closed and
// opened twice: each channel's "By course" and its track are as they were,
// within 1 cm; with the device's offsets 0.2 m along and 0.3 m aside in the
// container's header too, and with the master channel below 0 (each channel
// placed on its own).
TEST_F(OpenedProjectWritesNothing, AGpsContainersBlockShiftStaysThroughCtrlSAndReopens) {
  const struct {
    const char* what;
    int32_t master, deviceX, deviceY;
  } cases[] = {
      {"master 0", 0, 0, 0},
      {"master 0, the device at 0.2 and 0.3", 0, 20000, 30000},
      {"master -1", -1, 0, 0},
  };
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  std::vector<int> fixed(kTraces);
  for (int t = 0; t < kTraces; ++t) fixed[static_cast<size_t>(t)] = t;
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data = QDir(root.filePath(QStringLiteral("gps%1").arg(++round)));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    for (const char* name : {"a.dezo", "b.dezo", "d.dezo"}) Single(QString::fromLatin1(name));
    const QString c2 = data.filePath(QStringLiteral("c2.frn"));
    ASSERT_TRUE(
        frn_fixture::WriteFile(c2, Container(2, 0, 0, c.master, WalkLines(fixed), c.deviceX, c.deviceY)));
    Frn(QStringLiteral("c3.frn"), 3, 0);
    QStringList block = {"NUMINPB=-1", "STARTXSHIFT=1111"};
    if (c.master < 0) block.insert(1, QStringLiteral("VISIBLE=1"));
    const QString path = PutProject(QStringLiteral("gps%1.mpsgpr").arg(round), TwoSites(data, block, {"NUMINPB=-1"}));
    const auto open = [&] { return OpenShown(path); };
    TProjectForm* window = open();
    ASSERT_NE(window, nullptr);
    const std::vector<QString> byCourse = {ShownChannel(*window, c2, 0).byCourse,
                                           ShownChannel(*window, c2, 1).byCourse};
    const std::vector<std::vector<std::pair<double, double>>> tracks = {TrackOf(*window, c2, 0),
                                                                         TrackOf(*window, c2, 1)};
    CtrlS();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{});
    // The older version's line stays the project file's.
    EXPECT_TRUE(LinesOf(ReadAll(path)).contains(QStringLiteral("STARTXSHIFT=1111")));
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    for (int reopen = 1; reopen <= 2; ++reopen) {
      SCOPED_TRACE(reopen == 1 ? "opened again" : "opened a second time");
      window = open();
      ASSERT_NE(window, nullptr);
      for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(ShownChannel(*window, c2, channel).byCourse, byCourse[static_cast<size_t>(channel)]);
        const std::vector<std::pair<double, double>> now = TrackOf(*window, c2, channel);
        const std::vector<std::pair<double, double>>& was = tracks[static_cast<size_t>(channel)];
        ASSERT_EQ(now.size(), was.size());
        for (size_t k = 0; k < now.size(); ++k) {
          EXPECT_NEAR(now[k].first, was[k].first, 0.01) << "point " << k;
          EXPECT_NEAR(now[k].second, was[k].second, 0.01) << "point " << k;
        }
      }
      CtrlS();
      EXPECT_EQ(MessagesShown(), std::vector<QString>{});
      ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    }
  }
}

// "Visible" unchecked in a profile's panel: Close Project asks about the
// project, Yes writes it, and the project opened again shows the profile
// hidden (its box unchecked, its arrow grey), its file saying so.
TEST_F(OpenedProjectWritesNothing, AProfileHiddenIsAskedAboutAtTheCloseAndReopensHidden) {
  TProfilePanelsRegistered panels;
  const QString a = Single(QStringLiteral("a.dezo"));
  const QString b = Single(QStringLiteral("b.dezo"));
  const QStringList single = {"NUMINPB=-1", "VISIBLE=1"};
  const QString path =
      PutProject(QStringLiteral("hide.mpsgpr"), ProjectText({{"North", 0, a, {{a, single}, {b, single}}}}, 0));
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  TProjectForm* window = Open(path);
  ASSERT_NE(window, nullptr);
  window->SetBounds(0, 0, 1200, 800);
  window->Show();
  Application->ProcessMessages();
  TSite& site = *window->Project()->GetSite(0);
  const auto indexOf = [](TSite& s, const QString& file) {
    for (int i = 0; i < s.ProfilesCount(); ++i)
      if (s.Profile(i)->Settings()->GetFileName() == file) return i;
    return -1;
  };
  ASSERT_GE(indexOf(site, b), 0);
  ASSERT_NO_FATAL_FAILURE(ClickProfile(*window, 0, indexOf(site, b)));
  auto* panel = dynamic_cast<TProfilePropertyFrame*>(TProjectFormProbe(*window).curFrame);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->chProfileVisible->Checked());
  SendMouse(*panel->chProfileVisible, maPress, mbLeft, true, false, 6, 6);
  SendMouse(*panel->chProfileVisible, maRelease, mbLeft, false, false, 6, 6);
  Application->ProcessMessages();
  ASSERT_FALSE(panel->chProfileVisible->Checked());

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_EQ(MessagesShown(), std::vector<QString>{QStringLiteral("Save changed files?\n\r") + path});
  EXPECT_TRUE(main.ProjectWindows().empty());

  for (int reopen = 1; reopen <= 2; ++reopen) {
    SCOPED_TRACE(reopen == 1 ? "opened again" : "opened a second time");
    window = Open(path);
    ASSERT_NE(window, nullptr);
    window->SetBounds(0, 0, 1200, 800);
    window->Show();
    Application->ProcessMessages();
    TSite& again = *window->Project()->GetSite(0);
    const int hidden = indexOf(again, b);
    ASSERT_GE(hidden, 0);
    ASSERT_NO_FATAL_FAILURE(ClickProfile(*window, 0, hidden));
    panel = dynamic_cast<TProfilePropertyFrame*>(TProjectFormProbe(*window).curFrame);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->chProfileVisible->Checked());
    ASSERT_NE(again.ArrowSeries, nullptr);
    EXPECT_EQ(again.ArrowSeries->ValueColor(hidden), RGB(192, 192, 192));
    ASSERT_NO_FATAL_FAILURE(ClickProfile(*window, 0, indexOf(again, a)));
    auto* other = dynamic_cast<TProfilePropertyFrame*>(TProjectFormProbe(*window).curFrame);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->chProfileVisible->Checked()) << "the other profile stays shown";
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
  }
  const QStringList lines = LinesOf(ReadAll(path));
  const qsizetype at = lines.indexOf("FILENAME=" + b);
  ASSERT_GE(at, 0);
  EXPECT_TRUE(lines.mid(at, 3).contains(QStringLiteral("VISIBLE=0"))) << lines.join('\n').toStdString();
}

// Project > Export > List of Markers to CSV of a GPS profile of 200 traces
// whose fixes end at trace 79, with markers at traces 30 and 150: the list
// holds the marker at 30, at its trace's fix; the one at 150, after the last
// fix, where only the plan's drawn tail reaches, is passed over, and the
// message counts it.
TEST_F(OpenedProjectWritesNothing, TheMarkersListLeavesOutAMarkerAfterTheLastFix) {
  TProjectForm* window = OpenGpsProfile(
      80, {{30, 3, QStringLiteral("at 30"), 0x0000FF, 0, 0}, {150, 3, QStringLiteral("at 150"), 0x0000FF, 0, 0}}, true);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Project()->GetSite(0)->Profile(0)->isGPS());
  const QString csv = root.filePath(QStringLiteral("markers.csv"));
  EXPECT_EQ(MarkersToCsv(csv), std::vector<QString>{QStringLiteral(
                                 "The list holds the 1 marker on profiles placed by GPS, and only those.\r\n"
                                 "Passed over: 1 marker beyond the end of their profile's GPS track.")});
  const QList<QByteArray> rows = ReadAll(csv).split('\n');
  ASSERT_EQ(rows.size(), 2) << ReadAll(csv).constData();
  EXPECT_TRUE(rows[1].isEmpty());
  const QList<QByteArray> fields = rows[0].trimmed().split('\t');
  ASSERT_EQ(fields.size(), 6) << rows[0].constData();
  EXPECT_EQ(fields[0], QByteArray("g.dezo"));
  EXPECT_EQ(fields[1], QByteArray("at 30"));
  // At the fix of trace 30, as its NMEA line gives it.
  EXPECT_NEAR(fields[4].toDouble(), 50 + kml_export_support::LatMinutes(30) / 60, 2e-8);
  EXPECT_NEAR(fields[5].toDouble(), 30 + kml_export_support::LonMinutes(30) / 60, 2e-8);
  ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
}

// The same export of a GPS profile with a fix on every trace and markers at
// traces 20 and 100, its "Visible" unchecked: no list is written, and the
// message names both markers as passed over.
TEST_F(OpenedProjectWritesNothing, TheMarkersListNamesTheMarkersOfAHiddenProfile) {
  TProjectForm* window = OpenGpsProfile(
      kTraces, {{20, 3, QStringLiteral("G20"), 0x0000FF, 0, 0}, {100, 3, QStringLiteral("G100"), 0x0000FF, 0, 0}},
      false);
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->Project()->GetSite(0)->Profile(0)->Visible);
  const QString csv = root.filePath(QStringLiteral("markers.csv"));
  EXPECT_EQ(MarkersToCsv(csv),
            std::vector<QString>{QStringLiteral(
                "No marker lies on a profile placed by GPS, and the list holds only those: no list was written.\r\n"
                "Passed over: 2 markers on 1 profile the plan does not show.")});
  EXPECT_FALSE(QFileInfo::exists(csv));
  ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
}

// The profiles the tree shows under the first site, in its order, by their
// nodes' captions; the site's reference (its node's star) marked with "*".
QStringList TreeShown(TProjectForm& window) {
  QStringList shown;
  TTreeNode* siteNode = window.SiteNodeAt(0);
  for (int k = 0; siteNode && k < siteNode->Count(); ++k) {
    const TPrjNodeData* d = window.NodeData(siteNode->Item(k));
    if (d && d->Kind == nkProfile)
      shown << siteNode->Item(k)->Text() + (siteNode->Item(k)->StateIndex() == 1 ? QStringLiteral("*") : QString());
  }
  return shown;
}

// The site's wave speed typed into its panel, a profile saved under another
// name with Save Profile as (the site's reference too) and a profile given
// another file with the tree's Reload: each changes a value the project file
// stores (the site's speed, the profile's file, the site's reference), so
// Close Project asks about the project (after the data files the new speed
// changed), Yes writes it, and the project opened again shows what was shown
// when it closed.
TEST_F(OpenedProjectWritesNothing, AProfilesFileOrItsSitesWaveSpeedChangedIsAskedAboutAtTheClose) {
  TProfilePanelsRegistered panels;
  RegisterProjectAndBaseLinePanels();
  struct TSitePanelsGo {
    ~TSitePanelsGo() {
      RegisterPanelMaker(TPanelKind::Project, nullptr);
      RegisterPanelMaker(TPanelKind::BaseLine, nullptr);
    }
  } sitePanelsGo;
  const auto sitePanel = [](TProjectForm& window) {
    TTreeNode* siteNode = window.SiteNodeAt(0);
    if (!siteNode) return static_cast<TPropertyBaseLineFrame*>(nullptr);
    TTreeView& tree = *TProjectFormProbe(window).PrjTreeView;
    tree.SetSelected(siteNode);
    window.PrjTreeView_Click(&tree);
    Application->ProcessMessages();
    return dynamic_cast<TPropertyBaseLineFrame*>(TProjectFormProbe(window).curFrame);
  };
  const auto indexOf = [](TProjectForm& window, const QString& file) {
    const TSite& site = *window.Project()->GetSite(0);
    for (int i = 0; i < site.ProfilesCount(); ++i)
      if (site.Profile(i)->Settings()->GetFileName() == file) return i;
    return -1;
  };
  // The speed the site's panel shows, and the profiles the tree shows.
  const auto shownOf = [&sitePanel](TProjectForm& window) {
    TPropertyBaseLineFrame* panel = sitePanel(window);
    return QStringList{panel ? panel->SpeedLightDigitEdit->Text() : QStringLiteral("no panel")} + TreeShown(window);
  };
  const struct {
    const char* what;
    // The user's change in the window; the data folder holds a.dezo (the
    // reference), b.dezo and c.dezo, of which the project holds a and b.
    std::function<void(TProjectForm&)> change;
    bool dataFilesToo;  // the close asks about the data files first
  } cases[] = {
      {"the site's wave speed",
       [&sitePanel](TProjectForm& window) {
         TPropertyBaseLineFrame* panel = sitePanel(window);
         ASSERT_NE(panel, nullptr);
         TypeInto(*panel->SpeedLightDigitEdit, QStringLiteral("100"));
       },
       true},
      {"Save Profile as",
       [this, &indexOf](TProjectForm& window) {
         ASSERT_NO_FATAL_FAILURE(ClickProfile(window, 0, indexOf(window, data.filePath("b.dezo"))));
         TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{data.filePath("b2.dezo")}});
         Main().ExecuteCommand(TMainCommand::SaveProfileAs, &Main());
         Application->ProcessMessages();
         ASSERT_TRUE(QFileInfo::exists(data.filePath("b2.dezo")));
       },
       false},
      {"Save Profile as of the site's reference",
       [this, &indexOf](TProjectForm& window) {
         ASSERT_NO_FATAL_FAILURE(ClickProfile(window, 0, indexOf(window, data.filePath("a.dezo"))));
         TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{data.filePath("a2.dezo")}});
         Main().ExecuteCommand(TMainCommand::SaveProfileAs, &Main());
         Application->ProcessMessages();
         ASSERT_TRUE(QFileInfo::exists(data.filePath("a2.dezo")));
       },
       false},
      {"Reload",
       [this, &indexOf](TProjectForm& window) {
         ASSERT_NO_FATAL_FAILURE(ClickProfile(window, 0, indexOf(window, data.filePath("b.dezo"))));
         TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{data.filePath("c.dezo")}});
         TProjectFormProbe(window).TreeReloadProfileAction->Execute();
         Application->ProcessMessages();
       },
       false},
  };
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  const QStringList single = {"NUMINPB=-1", "VISIBLE=1"};
  int round = 0;
  // One case; a fatal failure ends that case alone.
  const auto run = [&](const auto& c) {
    data = QDir(root.filePath(QStringLiteral("files%1").arg(++round)));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    const QString a = Single(QStringLiteral("a.dezo"));
    const QString b = Single(QStringLiteral("b.dezo"));
    Single(QStringLiteral("c.dezo"));
    const QString path = PutProject(QStringLiteral("files%1.mpsgpr").arg(round),
                                    ProjectText({{"North", 0, a, {{a, single}, {b, single}}}}, 0));
    const auto open = [&] { return OpenShown(path); };
    TProjectForm* window = open();
    ASSERT_NE(window, nullptr);
    const QStringList read = shownOf(*window);
    ASSERT_NO_FATAL_FAILURE(c.change(*window));
    EXPECT_EQ(MessagesShown(), std::vector<QString>{}) << "the change";
    const QStringList shown = shownOf(*window);
    ASSERT_NE(shown, read);

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueAnswer(mrYes);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    const std::vector<QString> asked = MessagesShown();
    ASSERT_FALSE(asked.empty()) << "the close asked nothing";
    EXPECT_EQ(asked.back(), QStringLiteral("Save changed files?\n\r") + path);
    EXPECT_EQ(asked.size(), c.dataFilesToo ? 2u : 1u);
    if (c.dataFilesToo) {
      EXPECT_TRUE(asked.front().startsWith(QStringLiteral("Save changed files?\r\n"))) << asked.front().toStdString();
    }
    TDialogScript::Reset();
    ASSERT_TRUE(main.ProjectWindows().empty());

    for (int reopen = 1; reopen <= 2; ++reopen) {
      SCOPED_TRACE(reopen == 1 ? "opened again" : "opened a second time");
      window = open();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(shownOf(*window), shown);
      ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run(c);
    // A case that ended early leaves no window to the next.
    ForgetProjectChanges();
    while (!main.ProjectWindows().empty()) {
      main.ExecuteCommand(TMainCommand::CloseProject, &main);
      Application->ProcessMessages();
    }
    TDialogScript::Reset();
  }
}

// A data file is one profile's in a project. Save Profile as of a profile
// onto the file of another profile (of its site, or of the other site; a
// single file, and a container whose channels are placed on their own onto
// a container with a master channel; Yes to replacing it) and Reload of a
// profile with another profile's file: the command says so, naming the file and the site of the
// profile that holds it, and changes nothing, neither a data file nor what
// the tree shows. Close Project with Yes to anything asked, and the project
// opened again (twice) says nothing of damage, names each data file once and
// shows what it showed.
TEST_F(OpenedProjectWritesNothing, AProfileSavedAsOrReloadedOntoAnotherProfilesFileLeavesBothAndTheProjectWhole) {
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  const auto saveAs = [this](const QString& target) {
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{target}});
    TDialogScript::QueueAnswer(mrYes);  // replace it
    TDialogScript::QueueAnswer(mrOk);   // the refusal
    Main().ExecuteCommand(TMainCommand::SaveProfileAs, &Main());
    Application->ProcessMessages();
  };
  const auto reload = [](TProjectForm& window, const QString& chosen) {
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{chosen}});
    TDialogScript::QueueAnswer(mrOk);  // the refusal
    TProjectFormProbe(window).TreeReloadProfileAction->Execute();
    Application->ProcessMessages();
  };
  const auto savedAsTold = [](const QString& file, const char* site) {
    return file + QStringLiteral(" is the data file of another profile of this project (Site \"") +
           QLatin1String(site) +
           QStringLiteral("\"): the profile was not saved there, and the file is left as it is. Save the profile "
                          "under another name, or delete that profile from the project first.");
  };
  const auto reloadTold = [](const QString& file, const char* site) {
    return file + QStringLiteral(" is the data file of another profile of this project (Site \"") +
           QLatin1String(site) +
           QStringLiteral("\"): it was not read into this profile. Choose another file, or delete that profile "
                          "from the project first.");
  };
  // Every profile node of every site, as the tree names it.
  const auto treeShown = [](TProjectForm& window) {
    QStringList shown;
    for (int s = 0; s < window.Project()->SitesCount(); ++s) {
      TTreeNode* siteNode = window.SiteNodeAt(s);
      for (int k = 0; siteNode && k < siteNode->Count(); ++k) {
        const TPrjNodeData* d = window.NodeData(siteNode->Item(k));
        if (d && d->Kind == nkProfile) shown << QString::number(s) + u' ' + siteNode->Item(k)->Text();
      }
    }
    return shown;
  };
  const auto indexOf = [](TProjectForm& window, int site, const QString& file) {
    const TSite& s = *window.Project()->GetSite(site);
    for (int i = 0; i < s.ProfilesCount(); ++i)
      if (s.Profile(i)->Settings()->GetFileName() == file) return i;
    return -1;
  };
  const struct {
    const char* what;
    int site;                // of the profile selected
    const char* selected;    // its file
    const char* other;       // the other profile's file
    bool reload;             // Reload in place of Save Profile as
    const char* otherSite;   // the site the message names
  } cases[] = {
      {"Save Profile as of a single file onto another's of its site", 0, "a.dezo", "b.dezo", false, "North"},
      {"Save Profile as of a single file onto a file of the other site", 0, "b.dezo", "d.dezo", false, "South"},
      {"Save Profile as of a container onto another container's file", 0, "c2.frn", "c3.frn", false, "South"},
      {"Reload of a single file with another's file of its site", 0, "b.dezo", "a.dezo", true, "North"},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data = QDir(root.filePath(QStringLiteral("held%1").arg(++round)));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    const QString a = Single(QStringLiteral("a.dezo"));
    const QString b = Single(QStringLiteral("b.dezo"));
    const QString d = Single(QStringLiteral("d.dezo"));
    // c2.frn places its channels on their own, c3.frn by its master: a read
    // of one under the other's block would want other lines.
    const QString c2 = data.filePath(QStringLiteral("c2.frn"));
    ASSERT_TRUE(frn_fixture::WriteFile(c2, Container(2, 0, 0, -1)));
    const QString c3 = Frn(QStringLiteral("c3.frn"), 3, 0);
    const QStringList single = {"NUMINPB=-1", "VISIBLE=1"};
    const QString path = PutProject(
        QStringLiteral("held%1.mpsgpr").arg(round),
        ProjectText({{"North", 0, a, {{a, single}, {b, single}, {c2, single}}},
                     {"South", 0, d, {{d, single}, {c3, {"NUMINPB=-1"}}}}},
                    0));
    const auto open = [&] { return OpenShown(path); };
    TProjectForm* window = open();
    ASSERT_NE(window, nullptr);
    const QStringList read = treeShown(*window);
    const std::map<QString, TDiskState> files = DataFolder();

    const QString selected = data.filePath(QString::fromLatin1(c.selected));
    const QString other = data.filePath(QString::fromLatin1(c.other));
    ASSERT_NO_FATAL_FAILURE(ClickProfile(*window, c.site, indexOf(*window, c.site, selected)));
    TDialogScript::Reset();
    if (c.reload)
      reload(*window, other);
    else
      saveAs(other);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    if (c.reload) {
      EXPECT_EQ(MessagesShown(), std::vector<QString>{reloadTold(other, c.otherSite)});
    } else {
      EXPECT_EQ(MessagesShown(),
                (std::vector<QString>{other + QStringLiteral(" already exists.\nDo you want to replace it?"),
                                      savedAsTold(other, c.otherSite)}));
    }
    EXPECT_EQ(Differing(files, DataFolder()), QStringList{}) << "no data file written";
    EXPECT_EQ(treeShown(*window), read);

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueAnswer(mrYes);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{}) << "the close: nothing changed";
    TDialogScript::Reset();
    ASSERT_TRUE(main.ProjectWindows().empty());
    EXPECT_EQ(Differing(files, DataFolder()), QStringList{}) << "no data file written at the close";

    for (int reopen = 1; reopen <= 2; ++reopen) {
      SCOPED_TRACE(reopen == 1 ? "opened again" : "opened a second time");
      window = open();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(treeShown(*window), read);
      // The project file Ctrl+S writes names each data file once.
      CtrlS();
      EXPECT_EQ(MessagesShown(), std::vector<QString>{}) << "Ctrl+S";
      QStringList named;
      for (const QString& line : LinesOf(ReadAll(path)))
        if (line.startsWith(QStringLiteral("FILENAME="))) named << line.mid(9);
      named.sort();
      QStringList expected{a, b, c2, c3, d};
      expected.sort();
      EXPECT_EQ(named, expected) << "each data file named once";
      ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    }
    ForgetProjectChanges();
    while (!main.ProjectWindows().empty()) {
      main.ExecuteCommand(TMainCommand::CloseProject, &main);
      Application->ProcessMessages();
    }
    TDialogScript::Reset();
  }
}

// Save Profile as of a container whose channel 0 the user turned to 30
// degrees: the new container holds the channels as shown, and the channels
// are its channels from then on, where they were shown (the device offsets
// of its header too), as a single file's profile takes the file it is saved
// to. The tree names the new file at once; Close Project asks about the
// project alone, whose file names the new container, and the project opened
// again, twice, shows each channel of it as it was shown at the close. The
// container read is left as it was. With the master channel below 0 each
// channel is placed on its own; with master 0 and device offsets 0.2 m and
// 0.3 m the master's angle places both.
TEST_F(OpenedProjectWritesNothing, SaveProfileAsOfAContainerIsAskedAboutAtTheCloseAndReopensAsShown) {
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  const struct {
    int32_t master, deviceX, deviceY;
  } cases[] = {{-1, 0, 0}, {0, 20000, 30000}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master < 0 ? "master channel -1" : "master channel 0, device offsets 0.2 and 0.3 m");
    data = QDir(root.filePath(QStringLiteral("saveas%1").arg(++round)));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    for (const char* name : {"a.dezo", "b.dezo", "d.dezo"}) Single(QString::fromLatin1(name));
    const QString c2 = data.filePath(QStringLiteral("c2.frn"));
    const QString copy = data.filePath(QStringLiteral("c2b.frn"));
    ASSERT_TRUE(frn_fixture::WriteFile(c2, Container(2, 0, 0, c.master, {}, c.deviceX, c.deviceY)));
    Frn(QStringLiteral("c3.frn"), 3, 0);
    const QByteArray read = ReadAll(c2);
    const QStringList block = c.master < 0 ? QStringList{"NUMINPB=-1", "VISIBLE=1"} : QStringList{"NUMINPB=-1"};
    const QString path =
        PutProject(QStringLiteral("saveas%1.mpsgpr").arg(round), TwoSites(data, block, {"NUMINPB=-1"}));
    const auto open = [&] { return OpenShown(path); };
    TProjectForm* window = open();
    ASSERT_NE(window, nullptr);
    // Channel 0 selected, its angle typed and Save Profile as c2b.frn at
    // once: the edit is in no file before.
    ShownChannel(*window, c2, 0);
    auto* panel = dynamic_cast<TProfileOffsetsPanel*>(TProjectFormProbe(*window).curFrame);
    ASSERT_NE(panel, nullptr);
    TypeInto(*panel->AngleDigitEdit, QStringLiteral("30"));
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{copy}});
    main.ExecuteCommand(TMainCommand::SaveProfileAs, &main);
    Application->ProcessMessages();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{}) << "Save Profile as";
    ASSERT_TRUE(QFileInfo::exists(copy));
    const TDiskState savedAs = DiskStateOf(copy);
    EXPECT_EQ(ReadAll(c2), read) << "the container read is left as it was";
    const QStringList tree = TreeShown(*window);
    EXPECT_EQ(tree.filter(QStringLiteral("c2b.frn")).size(), 2) << tree.join(' ').toStdString();
    EXPECT_TRUE(tree.filter(QStringLiteral("c2.frn")).isEmpty()) << tree.join(' ').toStdString();
    const std::vector<TShownChannel> shown = {ShownChannel(*window, copy, 0), ShownChannel(*window, copy, 1)};
    EXPECT_EQ(shown[0].angle, QStringLiteral("30"));
    EXPECT_EQ(ReadAll(c2), read) << "the selection moving over the channels writes the container read";
    EXPECT_TRUE(DiskStateOf(copy) == savedAs) << "the selection moving over its channels writes the new container again";

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueAnswer(mrYes);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{QStringLiteral("Save changed files?\n\r") + path})
        << "the close asks about the project alone";
    TDialogScript::Reset();
    ASSERT_TRUE(main.ProjectWindows().empty());
    EXPECT_EQ(ReadAll(c2), read) << "the container read is left as it was";

    for (int reopen = 1; reopen <= 2; ++reopen) {
      SCOPED_TRACE(reopen == 1 ? "opened again" : "opened a second time");
      window = open();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(TreeShown(*window), tree);
      for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(ShownChannel(*window, copy, channel), shown[static_cast<size_t>(channel)]) << "channel " << channel;
      ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
    }
    ForgetProjectChanges();
    while (!main.ProjectWindows().empty()) {
      main.ExecuteCommand(TMainCommand::CloseProject, &main);
      Application->ProcessMessages();
    }
    TDialogScript::Reset();
  }
}

// The strips a project shows when it opens are laid out from the selection it
// stores: the strip numbers its profile blocks store (what the strips showed
// when it was saved, NUMINPB) change nothing shown, neither which strips come
// with their rulers nor the strips' pixels. So the selection moving, which
// changes those numbers, is no change a close asks about.
TEST_F(OpenedProjectWritesNothing, TheStripsOfAnOpenedProjectFollowItsStoredSelectionNotItsStripNumbers) {
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  const QString a = Single(QStringLiteral("a.dezo"));
  const QString b = Single(QStringLiteral("b.dezo"));
  const QString d = Single(QStringLiteral("d.dezo"));
  struct TShownStrips {
    QStringList rulers;  // the hints of the time rulers beside the strips, top down
    TShownPixels strips;
  };
  const auto shownOf = [&](const QStringList& numbers, int round) {
    TShownStrips shown;
    const QString path = PutProject(
        QStringLiteral("strips%1.mpsgpr").arg(round),
        ProjectText({{"North", 1, a,
                      {{a, {"NUMINPB=" + numbers[0], "VISIBLE=1"}},
                       {b, {"NUMINPB=" + numbers[1], "VISIBLE=1"}},
                       {d, {"NUMINPB=" + numbers[2], "VISIBLE=1"}}}}},
                    0));
    TProjectForm* window = Open(path);
    if (!window) return shown;
    window->SetBounds(0, 0, 1200, 800);
    window->Show();
    Application->ProcessMessages();
    TProjectFormProbe probe(*window);
    for (const TChart* ruler : probe.FLeftRulers) shown.rulers << ruler->Hint();
    shown.strips = ShownPixels(*probe.PB);
    CloseAtEnter();
    return shown;
  };
  const TShownStrips none = shownOf({"-1", "-1", "-1"}, 1);
  ASSERT_FALSE(none.rulers.isEmpty()) << "strips are shown";
  int round = 1;
  for (const QStringList& numbers : {QStringList{"0", "1", "2"}, QStringList{"7", "-1", "3"}}) {
    SCOPED_TRACE(numbers.join(' ').toStdString());
    const TShownStrips stored = shownOf(numbers, ++round);
    EXPECT_EQ(stored.rulers, none.rulers);
    EXPECT_EQ(stored.strips.Width, none.strips.Width);
    EXPECT_EQ(stored.strips.Height, none.strips.Height);
    EXPECT_TRUE(stored.strips.Pixels == none.strips.Pixels) << "the strips' pixels";
  }
}

// Ground metres between two fixes a metre or so apart as the plan's
// Gauss-Krueger grid measures them (Krasovsky ellipsoid, 6-degree zones): the
// ellipsoid's radii of curvature at their mean latitude, times the grid's
// scale factor there.
long double GridDistance(const kml_export_support::TFix& a, const kml_export_support::TFix& b) {
  constexpr long double pi = std::numbers::pi_v<long double>, rad = pi / 180;
  constexpr long double A = 6378245.0L, B = 6356863.019L;
  const long double e2 = (A * A - B * B) / (A * A), ep2 = (A * A - B * B) / (B * B);
  const long double lat = (a.Lat + b.Lat) / 2 * rad, lon = (a.Lon + b.Lon) / 2;
  const long double s = std::sin(lat), c = std::cos(lat);
  const long double l = (lon - (6 * std::floor(lon / 6) + 3)) * rad;
  const long double k = 1 + l * l * c * c * (1 + ep2 * c * c) / 2;
  const long double w = std::sqrt(1 - e2 * s * s);
  const long double north = (b.Lat - a.Lat) * rad * A * (1 - e2) / (w * w * w);
  const long double east = (b.Lon - a.Lon) * rad * A / w * c;
  return k * std::hypot(north, east);
}

// The trace step the fixes of traces 0 .. fixed - 1 give a profile, read
// from the GGA sentences written: the length of the walk they lay out over
// the number of its points.
long double StepOfFixes(int fixed) {
  const auto fix = [](int t) {
    return kml_export_support::GgaFix(QString::fromLatin1(
        kml_export_support::Gga(kml_export_support::LatMinutes(t), kml_export_support::LonMinutes(t))));
  };
  long double length = 0;
  for (int t = 1; t < fixed; ++t) length += GridDistance(fix(t - 1), fix(t));
  return length / fixed;
}

// The distance the status line reads with the pointer on row y of the
// strips over trace `trace` of p, looked for from `from` to `to` metres by
// hundredths; NaN when it reads none of them. Each candidate's lines are drawn
// here as the status corner draws them and compared with the corner's pixels.
long double StatusDistance(TViviraMainForm& main, TProfile& p, int32_t y, int32_t trace, long double from,
                           long double to) {
  TCanvas& corner = *main.ToolBarCornerCanvas();
  const int w = main.ToolBarCornerWidth(), h = main.ToolBarCornerHeight();
  std::vector<TColor> shown;
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) shown.push_back(corner.Pixels(u, v));
  const long double depth = p.GetY_Metr(y, -1000, -1) - p.PxToLength(p.Settings()->GetNullShift(), PropInM11, 1000);
  for (long double d = from; d <= to; d += 0.01L) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    b.Canvas()->Font()->Assign(*corner.Font());
    DrawStatusCorner(*b.Canvas(), w, h,
                     {ExtractFileName(p.Settings()->GetFileName()),
                      StatusText(LoadResString(SStripTrace), QString::number(trace)),
                      StatusText(LoadResString(SStripDistance), StatusNumber(d)),
                      StatusText(LoadResString(SStripDepth), StatusNumber(depth)),
                      StatusText(LoadResString(SStripTime), StatusNumber(p.GetY_Time(y, -1000, -1)))});
    bool same = true;
    for (int v = 0; v < h && same; ++v)
      for (int u = 0; u < w && same; ++u) same = b.Canvas()->Pixels(u, v) == shown[static_cast<size_t>(v * w + u)];
    if (same) return d;
  }
  return std::numeric_limits<long double>::quiet_NaN();
}

// A GPS profile of 200 traces whose fixes end at trace 79, and (the control)
// one whose fixes cover every trace, with markers at traces 30, 79 and 150:
// the markers list gives each marker it lists the distance its trace lies
// along the profile at the spacing of the fixes, and so does the status line
// over the strip with the pointer on that trace. The traces after the last
// fix, which the plan draws on at 1 cm a trace, do not shorten the step. The
// control's step stays the track's length over its points, to the bit.
TEST_F(OpenedProjectWritesNothing, TheMarkersListAndTheStripMeasureTracesAtTheFixesSpacing) {
  TProfilePanelsRegistered panels;
  TViviraMainForm& main = Start();
  main.SetBounds(0, 0, 1280, 900);
  main.Show();
  constexpr int kWalkSamples = 500;
  const int markers[] = {30, 79, 150};
  for (const int fixedTraces : {80, kTraces}) {
    SCOPED_TRACE(fixedTraces < kTraces ? "fixes up to trace 79" : "a fix for every trace");
    data = QDir(root.filePath(QStringLiteral("walk%1").arg(fixedTraces)));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    std::vector<int> fixed;
    for (int t = 0; t < fixedTraces; ++t) fixed.push_back(t);
    // 500 samples over 133.3 ns: a strip tall and wide enough for the
    // pointer to rest on a single trace.
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(kWalkSamples);
    f.speedLight = 120;
    f.spanWidth = 133.3;
    f.overStep = 2;
    f.maxTrace = kTraces;
    f.incl.resize(kTraces);
    f.wheelStep = 20;
    f.nmea = WalkLines(fixed);
    f.picture = strip_marker_support::RampPicture(kTraces, kWalkSamples);
    for (const int t : markers)
      f.objects.push_back({t, kWalkSamples / 2, QStringLiteral("at %1").arg(t), 0x0000FF, 0, 0});
    f.FillRaw();
    const QString g = Single(QStringLiteral("g.dezo"), f);
    const QString path = PutProject(QStringLiteral("walk%1.mpsgpr").arg(fixedTraces),
                                    ProjectText({{"North", 0, g, {{g, {"NUMINPB=-1", "VISIBLE=1"}}}}}, 0));
    TProjectForm* window = Open(path);
    ASSERT_NE(window, nullptr);
    window->SetBounds(0, 0, 1200, 800);
    window->Show();
    Application->ProcessMessages();
    TProfile* p = window->Project()->GetSite(0)->Profile(0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isGPS());
    const long double step = StepOfFixes(fixedTraces);
    const auto near = [](long double metres) { return 0.0005L * metres + 0.006L; };

    // The list.
    const QString csv = root.filePath(QStringLiteral("markers%1.csv").arg(fixedTraces));
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{csv}});
    if (fixedTraces < kTraces) TDialogScript::QueueAnswer(IDOK);
    main.ExecuteCommand(TMainCommand::MarkersToCSV, &main);
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    std::vector<int> listed;
    for (const int t : markers)
      if (t < fixedTraces) listed.push_back(t);
    const QList<QByteArray> rows = ReadAll(csv).split('\n');
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(listed.size()) + 1) << ReadAll(csv).constData();
    for (size_t k = 0; k < listed.size(); ++k) {
      const QList<QByteArray> fields = rows[static_cast<qsizetype>(k)].trimmed().split('\t');
      ASSERT_EQ(fields.size(), 6) << rows[static_cast<qsizetype>(k)].constData();
      EXPECT_EQ(fields[1], QStringLiteral("at %1").arg(listed[k]).toLatin1());
      const long double expected = listed[k] * step;
      EXPECT_NEAR(fields[2].toDouble(), static_cast<double>(expected), static_cast<double>(near(expected)))
          << "the distance of the marker at trace " << listed[k];
    }

    // The status line over the strip, the pointer on each marker's trace.
    TProjectFormProbe probe(*window);
    for (const int t : listed) {
      SCOPED_TRACE(t);
      int32_t x = 0, y = 0;
      p->GetXYscreenForTraceSample(t, kWalkSamples / 3, x, y);
      strip_marker_support::ScrollToShow(*window, x);
      SendMouseShift(*probe.PB, maMove, mbLeft, {}, x, y);
      SendMouseShift(*probe.PB, maMove, mbLeft, {}, x, y);
      int32_t trace = 0, sample = 0;
      p->GetTraceSampleForXYscreen(x, y, trace, sample);
      EXPECT_LE(std::abs(trace - t), 1) << "the strip draws trace " << t << " there";
      const long double expected = trace * step;
      const long double read = StatusDistance(main, *p, y, trace, expected - step / 2, expected + step / 2);
      EXPECT_FALSE(std::isnan(read)) << "the status line reads trace " << trace << " at no distance within half a "
                                     << "trace of " << static_cast<double>(expected) << " m";
    }
    if (fixedTraces == kTraces) {
      // Today's step of a track its fixes lay out whole: its length over its points.
      const std::vector<double>& xs = p->Gps().xGPS();
      const std::vector<double>& ys = p->Gps().yGPS();
      ASSERT_EQ(xs.size(), static_cast<size_t>(kTraces));
      long double length = 0;
      for (size_t i = 1; i < xs.size(); ++i) length += std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
      EXPECT_EQ(p->GetMeasureStepForGPS(), static_cast<float>(length / static_cast<long double>(xs.size())));
    }
    ASSERT_NO_FATAL_FAILURE(CloseAtEnter());
  }
}

}  // namespace
}  // namespace project_open_writes_nothing_test
