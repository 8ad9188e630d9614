// The real Talvorn3's dialogs as a user answers them: the program on a virtual
// X server (Xvfb) from a program folder of its own, its message boxes, file
// dialogs and modal windows shown for real (not scripted) and answered by keys
// and clicks through xdotool. What the user gets is checked: the box goes, the
// radargram is drawn on the screen, the saved file holds every trace.

#include "platform/ipc/runtime_folder.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/programs/read_back_shell.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"
#include "tests/support/radarsim/sim_gps.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace dialogs_test {

const QString kMainCaption = QStringLiteral("Qel Ground Penetrating Radar");
constexpr uint32_t kTraces = 200;

using programs_test_support::TReadBackShell;

// The traces a profile file holds; -1 when it cannot be read.
int64_t TracesIn(const QString& file) {
  if (!QFileInfo(file).isFile()) return -1;
  TReadBackShell shell;
  T2Dview store(nullptr);
  return store.LoadFromFile(file) ? store.NumTraces() : -1;
}

// Grey levels the screen shows on at least 30 pixels each: a drawn radargram
// shows a great many, the program's frames, text and icons a handful.
int GreyLevels(const virtual_display::TScreenPixels& screen) {
  std::vector<int> counts(256, 0);
  for (const uint32_t pixel : screen.Rgb) {
    const uint32_t r = pixel >> 16 & 0xFFu, g = pixel >> 8 & 0xFFu, b = pixel & 0xFFu;
    if (r == g && g == b) ++counts[r];
  }
  int levels = 0;
  for (int v = 16; v < 240; ++v)
    if (counts[static_cast<size_t>(v)] >= 30) ++levels;
  return levels;
}

// A small file system mounted for the test (root only); unmounted with the object.
class TSmallMount {
public:
  TSmallMount(const QString& folder, const char* options) : folder_(folder.toLocal8Bit()) {
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, options) == 0;
  }
  ~TSmallMount() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  TSmallMount(const TSmallMount&) = delete;
  TSmallMount& operator=(const TSmallMount&) = delete;
  bool Mounted() const { return mounted_; }
  bool Remount(const char* options) {
    return ::mount("tmpfs", folder_.constData(), "tmpfs", MS_REMOUNT, options) == 0;
  }

private:
  QByteArray folder_;
  bool mounted_ = false;
};

class TalvornDialogs : public programs_test_support::TXvfbProgramTest {
protected:
  void SetUp() override {
    StartDisplay(/*keepScreen=*/true);
    if (IsSkipped() || HasFatalFailure()) return;
    data = folder.filePath(QStringLiteral("surveys")) + u'/';
    ASSERT_TRUE(QDir().mkpath(data));
  }

  // Starts the program from a copy in the test's folder; the Wi-Fi radar is
  // looked for on this machine's port, new files go to lastFolder.
  void Start(const QStringList& arguments, uint16_t port, const QString& lastFolder) {
    const QFileInfo original(QString::fromUtf8(TALVORN3_EXE));
    const QString executable = folder.filePath(original.fileName());
    if (!QFileInfo::exists(executable)) {
      ASSERT_TRUE(QFile::copy(original.filePath(), executable));
    }
    QFile ini(folder.filePath(QStringLiteral("talvorn3.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[WIFI]\r\nIP address=127.0.0.1\r\nport=%1\r\n"
                             "[General]\r\nLastFolder=%2\r\nPrefixFiles=line_\r\nCountFiles=7\r\n")
                  .arg(port)
                  .arg(lastFolder)
                  .toUtf8());
    ini.close();
    StartProgram(executable, arguments);
    ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
    ASSERT_FALSE(WaitWindow(kMainCaption).isEmpty()) << "the main window never showed; " << screen->State();
  }

  bool Type(const QString& window, const QString& text) const {
    return Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) &&
           Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
  }
  bool MainKeys(const QStringList& keys) const { return Keys(WaitWindow(kMainCaption), keys); }
  // A click on a message box's button at its lower right (a box's only or
  // right-most button: OK).
  bool ClickLowerRightButton(const QString& window) const {
    QByteArray out;
    if (!Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &out)) return false;
    int width = 0, height = 0;
    for (const QByteArray& line : out.split('\n')) {
      if (line.startsWith("WIDTH=")) width = line.mid(6).toInt();
      if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
    }
    if (width < 60 || height < 30) return false;
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(width - 50),
                QString::number(height - 23), QStringLiteral("click"), QStringLiteral("1")});
  }

  // Once the program is connected to the unit: F2 records, every trace sent
  // and acknowledged (the stop cannot overtake one on its way to the window),
  // and F2 stops. A key can be lost: each is pressed again until the unit got
  // its command.
  void RecordEveryTrace(radarsim::TTcpRadarSim& sim) const {
    ASSERT_TRUE(virtual_display::WaitFor([&] { return sim.Connections() >= 1; }, kPatience));
    ASSERT_TRUE(virtual_display::ActUntil([&] { return MainKeys({QStringLiteral("F2")}); },
                                          [&] { return sim.Engine().CountReceived(0x54) > 0; },
                                          std::chrono::seconds(3)))
        << "F2 never started the unit";
    ASSERT_TRUE(sim.Engine().WaitUntil(
        [](const radarsim::TRadarSimEngine& e) { return e.TracesSent() >= kTraces && e.Acks().size() >= kTraces; },
        kPatience));
    const size_t stops = sim.Engine().CountReceived(0x56);
    ASSERT_TRUE(virtual_display::ActUntil([&] { return MainKeys({QStringLiteral("F2")}); },
                                          [&] { return sim.Engine().CountReceived(0x56) > stops; },
                                          std::chrono::seconds(3)))
        << "F2 did not stop the unit";
  }

  QString data;
};

TEST_F(TalvornDialogs, TheEmptyProfilesWarningGoesOnReturnAndOnAClickAndTheAboutBoxCloses) {
  ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("create")}, 1, data));
  struct TCase {
    const char* how;
    bool click;
  };
  for (const TCase c : {TCase{"Return", false}, TCase{"a click on OK", true}}) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(MainKeys({QStringLiteral("ctrl+s")}));
    const QString box = WaitWindow(QStringLiteral("Warning"));
    ASSERT_FALSE(box.isEmpty()) << "Ctrl+S on an empty profile shows no warning";
    ASSERT_TRUE(c.click ? ClickLowerRightButton(box) : Keys(box, {QStringLiteral("Return")}));
    EXPECT_TRUE(WaitGone(QStringLiteral("Warning"))) << "the warning was not dismissed";
  }
  EXPECT_TRUE(QDir(data).entryList(QDir::Files).isEmpty()) << "nothing is saved";

  // Help > About, a modal window of its own, through the menu bar's keys; Escape closes it.
  ASSERT_TRUE(MainKeys({QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Right"),
                        QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Down"),
                        QStringLiteral("Return")}));
  QString about;
  ASSERT_TRUE(virtual_display::WaitFor(
      [&] {
        for (const QString& id : ProgramWindows())
          if (id != WaitWindow(kMainCaption)) about = id;
        return !about.isEmpty();
      },
      kPatience))
      << "Help > About showed no window";
  ASSERT_TRUE(Keys(about, {QStringLiteral("Escape")}));
  EXPECT_TRUE(virtual_display::WaitFor([&] { return !ProgramWindows().contains(about); }, kPatience))
      << "the About box stayed";
  // The program answers again: the warning comes and goes.
  ASSERT_TRUE(MainKeys({QStringLiteral("ctrl+s")}));
  const QString box = WaitWindow(QStringLiteral("Warning"));
  ASSERT_FALSE(box.isEmpty());
  ASSERT_TRUE(Keys(box, {QStringLiteral("Return")}));
  EXPECT_TRUE(WaitGone(QStringLiteral("Warning")));
  EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(TalvornDialogs, FileOpenOpensTheChosenProfileAndDrawsItAndACancelledSaveAsWritesNothing) {
  // A profile whose traces shade from black to white down each trace and
  // along the profile.
  const QString profile = folder.filePath(QStringLiteral("bands.dezo"));
  {
    TReadBackShell shell;
    T2Dview store(nullptr);
    const int samples = store.Settings()->GetLongTrace();
    ASSERT_GT(samples, 0);
    std::vector<int32_t> trace(static_cast<size_t>(samples));
    for (uint32_t k = 0; k < kTraces; ++k) {
      for (int i = 0; i < samples; ++i)
        trace[static_cast<size_t>(i)] = static_cast<int32_t>(
            std::lround(20000.0 * std::sin(2.0 * std::numbers::pi * (i / 96.0 + k / 80.0))));
      ASSERT_TRUE(store.AppendTrace(trace.data(), samples, {}));
    }
    store.PackTraces();
    ASSERT_TRUE(store.WriteToFile(profile));
  }
  ASSERT_EQ(TracesIn(profile), static_cast<int64_t>(kTraces));

  ASSERT_NO_FATAL_FAILURE(Start({}, 1, data));
  const int before = GreyLevels(screen->Screen());
  ASSERT_TRUE(MainKeys({QStringLiteral("ctrl+o")}));
  const QString open = WaitWindow(QStringLiteral("Open FERUN Files"));
  ASSERT_FALSE(open.isEmpty()) << "Ctrl+O shows no open dialog";
  ASSERT_TRUE(Type(open, profile));
  ASSERT_TRUE(Keys(open, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(QStringLiteral("Open FERUN Files")));
  int after = 0;
  EXPECT_TRUE(virtual_display::WaitFor(
      [&] {
        after = GreyLevels(screen->Screen());
        return after >= before + 40;
      },
      kPatience))
      << "the radargram is not drawn: " << before << " grey levels before, " << after << " after";

  // A Save As the user cancels writes nothing. It is reached through the File
  // menu's keys (Create, Open, Open Recent, Close, Save, Save As).
  const QStringList filesBefore = QDir(folder.path()).entryList(QDir::Files);
  ASSERT_TRUE(OpenMenu(WaitWindow(kMainCaption), QStringLiteral("alt+f"))) << "Alt+F shows no File menu";
  ASSERT_TRUE(MainKeys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                        QStringLiteral("Down"), QStringLiteral("Return")}));
  const QString save = WaitWindow(QStringLiteral("Save FERUN data"));
  ASSERT_FALSE(save.isEmpty()) << "File > Save As shows no save dialog";
  ASSERT_TRUE(Keys(save, {QStringLiteral("Escape")}));
  EXPECT_TRUE(WaitGone(QStringLiteral("Save FERUN data")));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), filesBefore);
  EXPECT_TRUE(QDir(data).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(program.state(), QProcess::Running);
}

// A one-channel recording saved again through File > Save As under a ".frn"
// name, typed in either letter case (and kept so) or without an extension
// (which the dialog makes ".frn"): a container, starting with its header, that the planning
// program's reader of data files (its Open Profile) reads with every trace.
TEST_F(TalvornDialogs, SaveAsOfARecordingUnderAFrnNameWritesAContainerThePlanningProgramReads) {
  radarsim::TSimConfig unit;
  unit.TraceLimit = kTraces;
  unit.TraceIntervalMs = 1;
  unit.DeviceType = 8;  // a single-channel device box
  // A track to place the profile by: the planning program takes no profile
  // recorded without one or an odometer.
  radarsim::ApplyGpsWalk(unit, {48.1173, 11.5167, 0.5});
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());
  ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("create")}, sim.Port(), data));
  ASSERT_NO_FATAL_FAILURE(RecordEveryTrace(sim));
  const QString recorded = data + QStringLiteral("line_7.dezo");
  ASSERT_TRUE(virtual_display::WaitFor([&] { return TracesIn(recorded) == static_cast<int64_t>(kTraces); },
                                       kPatience))
      << "the stop saved no recording";

  struct TCase {
    QString typed, written;
  };
  for (const TCase& c : {TCase{QStringLiteral("survey_a.frn"), QStringLiteral("survey_a.frn")},
                         TCase{QStringLiteral("survey_b.FRN"), QStringLiteral("survey_b.FRN")},
                         TCase{QStringLiteral("survey_c"), QStringLiteral("survey_c.frn")}}) {
    SCOPED_TRACE(c.typed.toStdString());
    // File > Save As through the File menu's keys (Create, Open, Open Recent,
    // Close, Save, Save As).
    ASSERT_TRUE(OpenMenu(WaitWindow(kMainCaption), QStringLiteral("alt+f"))) << "Alt+F shows no File menu";
    ASSERT_TRUE(MainKeys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                          QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    const QString save = WaitWindow(QStringLiteral("Save FERUN data"));
    ASSERT_FALSE(save.isEmpty()) << "File > Save As shows no save dialog";
    ASSERT_TRUE(Type(save, data + c.typed));
    ASSERT_TRUE(Keys(save, {QStringLiteral("Return")}));
    ASSERT_TRUE(WaitGone(QStringLiteral("Save FERUN data")));
    const QString written = data + c.written;
    ASSERT_TRUE(virtual_display::WaitFor([&] { return QFileInfo(written).size() > 0; }, kPatience))
        << written.toStdString() << " was not written";
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(5), QByteArray("FRN05")) << "the container's header";

    TVandrelProject project(nullptr);
    TSite* site = project.GetSite(project.AddSite());
    ASSERT_NE(site, nullptr);
    site->AddProfiles({written}, nullptr, false);
    ASSERT_EQ(site->ProfilesCount(), 1) << "the planning program reads one channel";
    const TProfile* profile = site->Profile(0);
    ASSERT_NE(profile->D2view, nullptr);
    EXPECT_EQ(profile->Settings()->GetFileName(), written);
    EXPECT_EQ(profile->D2view->NumTraces(), static_cast<int64_t>(kTraces)) << "every trace";
  }
  EXPECT_EQ(program.state(), QProcess::Running);
}

// A recording whose automatic save fails is told so, and no trace is lost:
// into a read-only folder it is then saved elsewhere, on a full disk it is
// saved once there is room again.
struct TSaveFailure {
  const char* name;
  const char* options;
  bool readOnly;
};

class TalvornSaveFailure : public TalvornDialogs {
protected:
  void SavedAfterwards(const TSaveFailure c);
};

TEST_F(TalvornSaveFailure, ARecordingWhoseSaveFailedInAReadOnlyFolderIsSavedElsewhereWithEveryTrace) {
  SavedAfterwards({"read-only folder", "ro,size=1m", true});
}

// After the save on a full disk failed and room was made, Ctrl+S shows the
// save dialog and the profile is saved there with every trace.
TEST_F(TalvornSaveFailure, ARecordingWhoseSaveFailedOnAFullDiskIsSavedOnceThereIsRoom) {
  SavedAfterwards({"full disk", "size=64k", false});
}

// The same program folder and display for both: the program saved the first
// recording elsewhere and was killed; started again, it finds the last-used
// tool sets the first run left in its folder, its save on a full disk fails,
// and Ctrl+S still shows the save dialog.
TEST_F(TalvornSaveFailure, AFailedSaveAfterAnEarlierRunInTheSameFolderIsSavedOnceThereIsRoom) {
  SavedAfterwards({"read-only folder", "ro,size=1m", true});
  SavedAfterwards({"full disk", "size=64k", false});
}

void TalvornSaveFailure::SavedAfterwards(const TSaveFailure c) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting the small file systems needs root";
  {
    SCOPED_TRACE(c.name);
    const QString mountPoint = folder.filePath(QString::fromLatin1(c.readOnly ? "ro" : "full"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    TSmallMount mount(mountPoint, c.options);
    if (!mount.Mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    radarsim::TSimConfig unit;
    unit.TraceLimit = kTraces;
    unit.TraceIntervalMs = 1;
    unit.DeviceType = 8;
    radarsim::TTcpRadarSim sim(unit);
    ASSERT_TRUE(sim.Ok());
    ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("create")}, sim.Port(), mountPoint + u'/'));
    ASSERT_NO_FATAL_FAILURE(RecordEveryTrace(sim));

    // The failed save's message, dismissed by a click, then the warning that
    // the profile is not saved.
    const QString error = WaitWindow(QStringLiteral("Error"));
    ASSERT_FALSE(error.isEmpty()) << "the failed save shows no message";
    ASSERT_TRUE(ClickLowerRightButton(error));
    ASSERT_TRUE(WaitGone(QStringLiteral("Error")));
    const QString warning = WaitWindow(QStringLiteral("Warning"));
    ASSERT_FALSE(warning.isEmpty());
    ASSERT_TRUE(Keys(warning, {QStringLiteral("Return")}));
    ASSERT_TRUE(WaitGone(QStringLiteral("Warning")));

    const QString target = c.readOnly ? data + QStringLiteral("kept.dezo") : mountPoint + QStringLiteral("/kept.dezo");
    if (!c.readOnly) {
      ASSERT_TRUE(mount.Remount("size=8m")) << "no room made";
    }
    // Save asks for the new profile's name: cancelled first, then given.
    ASSERT_TRUE(MainKeys({QStringLiteral("ctrl+s")}));
    QString save = WaitWindow(QStringLiteral("Save FERUN data"));
    ASSERT_FALSE(save.isEmpty()) << "Save shows no save dialog";
    ASSERT_TRUE(Keys(save, {QStringLiteral("Escape")}));
    ASSERT_TRUE(WaitGone(QStringLiteral("Save FERUN data")));
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_TRUE(MainKeys({QStringLiteral("ctrl+s")}));
    save = WaitWindow(QStringLiteral("Save FERUN data"));
    ASSERT_FALSE(save.isEmpty());
    ASSERT_TRUE(Type(save, target));
    ASSERT_TRUE(Keys(save, {QStringLiteral("Return")}));
    ASSERT_TRUE(WaitGone(QStringLiteral("Save FERUN data")));
    int64_t traces = -1;
    EXPECT_TRUE(virtual_display::WaitFor(
        [&] {
          traces = TracesIn(target);
          return traces == static_cast<int64_t>(kTraces);
        },
        kPatience))
        << "the saved profile holds " << traces << " traces";

    program.kill();
    program.waitForFinished(5000);
  }
}

}  // namespace dialogs_test
