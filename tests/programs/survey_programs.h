#pragma once
// Both programs as a user runs them on a virtual X server (Xvfb), keys pressed
// through xdotool: Talvorn3 and Vandrel copied into one temporary program
// folder with their own settings (Talvorn3's Wi-Fi radar at a simulated unit
// on loopback, its recordings named line_<n>.dezo; every folder Vandrel
// proposes the projects folder), a temporary runtime folder, and a PATH whose
// xdg-open only notes what it was given.

#include "platform/rtl/ini_files.h"
#include "tests/programs/virtual_display.h"
#include "tests/support/radarsim/sim_gps.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/radarsim/sim_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace survey_programs {

const QString kCaption = QStringLiteral("Qel Ground Penetrating Radar");
const QString kAcquisitionWindow = QStringLiteral("^") + kCaption + QStringLiteral("$");
const QString kPlanningWindow = QStringLiteral("^") + kCaption + QStringLiteral(" :: Vandrel$");

// The unit's GPS walks north from here, half a metre a trace.
const radarsim::TGpsWalk kWalk{48.1173, 11.5167, 0.5};

using virtual_display::WaitFor;

// A single-channel device box (its profile is one ".dezo") sending `traces`
// of the modelled ground the simulator program sends by default (layers and
// pipes), one a millisecond, each with the walk's GPS fix.
inline radarsim::TSimConfig WalkingUnit(uint32_t traces) {
  radarsim::TSimConfig unit;
  unit.TraceLimit = traces;
  unit.TraceIntervalMs = 1;
  unit.DeviceType = 8;
  unit.Model = std::make_shared<const radarsim::TSubsurfaceModel>(radarsim::TSubsurfaceModel::DefaultProfile());
  radarsim::ApplyGpsWalk(unit, kWalk);
  return unit;
}

inline bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0; }

class TSurveyPrograms : public testing::Test {
protected:
  void SetUp() override {
    if (required_tools::Missing(virtual_display::ToolsInstalled(), "Xvfb or xdotool")) return;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(runtime.isValid());
    program = work.filePath(QStringLiteral("program"));
    projects = work.filePath(QStringLiteral("projects"));
    bin = work.filePath(QStringLiteral("bin"));
    opened = work.filePath(QStringLiteral("opened"));
    for (const QString& folder : {program, projects, bin}) ASSERT_TRUE(QDir().mkpath(folder));
  }
  void TearDown() override {
    // Talvorn3, started by Vandrel, and Vandrel end before their display does.
    if (talvornPid > 0 && !ProcessGone(talvornPid)) {
      ::kill(talvornPid, SIGTERM);
      if (!WaitFor([&] { return ProcessGone(talvornPid); }, kPatience)) ::kill(talvornPid, SIGKILL);
    }
    if (vandrel.state() == QProcess::Running) {
      vandrel.terminate();
      if (!vandrel.waitForFinished(kPatienceMs)) vandrel.kill();
      vandrel.waitForFinished(5000);
    }
    screen.reset();
  }

  // Both programs in one folder, as Vandrel expects the Talvorn3 it starts;
  // Talvorn3's Wi-Fi radar at the simulator, every folder Vandrel proposes the
  // projects folder.
  void InstallPrograms(uint16_t port, int countFiles = 1) {
    for (const char* original : {VANDREL_EXE, TALVORN3_EXE}) {
      const QFileInfo file(QString::fromUtf8(original));
      ASSERT_TRUE(QFile::copy(file.filePath(), program + u'/' + file.fileName())) << original;
    }
    TMemIniFile talvorn(program + QStringLiteral("/talvorn3.ini"));
    talvorn.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QStringLiteral("127.0.0.1"));
    talvorn.WriteInteger(QStringLiteral("WIFI"), QStringLiteral("port"), port);
    talvorn.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("line_"));
    talvorn.WriteInteger(QStringLiteral("General"), QStringLiteral("CountFiles"), countFiles);
    talvorn.UpdateFile();
    // The default settings of a new recording at the simulated ground's wave
    // speed; or none, and Talvorn3 records at its own default speed.
    if (groundSpeed) {
      const int speed = static_cast<int>(std::lround(radarsim::TSubsurfaceModel::DefaultProfile().SpeedMPerNs * 1000));
      int exitCode = -1;
      const QByteArray said =
          Run(QStringLiteral(WRITE_DEFAULT_SETTINGS_EXE), {program, QString::number(speed)}, &exitCode);
      ASSERT_EQ(exitCode, 0) << said.toStdString();
      ASSERT_TRUE(QFileInfo(program + QStringLiteral("/bstt")).size() > 0);
    }
    TMemIniFile planning(program + QStringLiteral("/vandrel.ini"));
    for (const char* key : {"LastFolderPrj", "LastOpenFolderPrj", "LastFolderDEZO", "LastFolder3d", "LastFolderScan",
                            "LastFolderReport", "LastFolderDXF"})
      planning.WriteString(QStringLiteral("General"), QString::fromLatin1(key), projects + u'/');
    planning.UpdateFile();
    // The shell's "open" of the KMZ: its arguments into a file, nothing started.
    QFile open(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened.toUtf8() + "'\n");
    open.close();
    ASSERT_TRUE(open.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }
  // Vandrel on the display with arguments; its output goes where channels
  // says; more names variables of its environment (the data and temporary
  // folders a save falls back to).
  void StartVandrel(const QString& display, const QStringList& arguments = {},
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
                    const std::vector<std::pair<QString, QString>>& more = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("GPR_LOOPBACK_ONLY", "1");
    env.insert("PATH", bin + u':' + env.value(QStringLiteral("PATH")));
    for (const auto& [name, value] : more) env.insert(name, value);
    vandrel.setProcessEnvironment(env);
    vandrel.setProcessChannelMode(channels);
    vandrel.setWorkingDirectory(work.path());
    vandrel.start(program + QStringLiteral("/Vandrel"), arguments);
  }

  // The shown window whose caption matches the expression, within the limit;
  // its id, or empty.
  QString Window(const QString& caption, std::chrono::seconds limit = kPatience) const {
    QString id;
    WaitFor(
        [&] {
          QByteArray out;
          virtual_display::XdoTool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), caption},
                                   &out);
          id = QString::fromLatin1(out).section(u'\n', 0, 0).trimmed();
          return !id.isEmpty();
        },
        limit);
    return id;
  }
  // Keys into that window, focused first as a window manager focuses the
  // window the user clicks; each key given its time.
  bool Keys(const QString& caption, const QStringList& keys) const {
    const QString id = Window(caption);
    return !id.isEmpty() &&
           virtual_display::XdoTool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) &&
           virtual_display::XdoTool(display, QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                         QStringLiteral("150")} +
                                                 keys);
  }
  // A menu command by keys into Vandrel, tried again (the menus closed) until
  // the window it opens shows, or until taken() tells that the command was
  // taken and its window is on its way (a second command would stack onto
  // it); that window's id.
  QString Menu(const QStringList& keys, const QString& opens, const std::function<bool()>& taken = {}) const {
    QString id;
    int tries = 0;
    virtual_display::ActUntil(
        [&] {
          if (tries++ > 0)
            virtual_display::XdoTool(display, {QStringLiteral("key"), QStringLiteral("Escape"),
                                               QStringLiteral("Escape"), QStringLiteral("Escape")});
          return Keys(kPlanningWindow, keys);
        },
        [&] { return !(id = Window(opens, std::chrono::seconds(0))).isEmpty() || (taken && taken()); },
        std::chrono::seconds(10));
    return id.isEmpty() && taken && taken() ? Window(opens) : id;
  }
  // A Talvorn3 runs from the road's program folder.
  bool TalvornRuns() const {
    const QString exe = QFileInfo(program + QStringLiteral("/Talvorn3")).canonicalFilePath();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == exe) return true;
    return false;
  }
  // The project file's FILENAME entries (it is UTF-16).
  static QStringList ProfileEntries(const QString& file) {
    QFile project(file);
    if (!project.open(QIODevice::ReadOnly)) return {};
    const QByteArray raw = project.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    QStringList entries;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
      if (line.startsWith(QStringLiteral("FILENAME="))) entries << line.mid(9);
    return entries;
  }
  // Vandrel's window; Ctrl+N, and Return takes the proposed project1: its
  // data folder, with the closing slash.
  QString CreateProject1() {
    EXPECT_FALSE(Window(kPlanningWindow).isEmpty()) << "Vandrel's window did not show";
    EXPECT_TRUE(Keys(kPlanningWindow, {QStringLiteral("ctrl+n")}));
    EXPECT_FALSE(Window(QStringLiteral("^Create Project$")).isEmpty()) << "no Create Project dialog";
    EXPECT_TRUE(Keys(QStringLiteral("^Create Project$"), {QStringLiteral("Return")}));
    const QString data = projects + QStringLiteral("/project1/");
    EXPECT_TRUE(WaitFor([&] { return QFileInfo(data).isDir(); }, kPatience)) << "Return made no project1";
    return data;
  }
  // Project > Sites && profiles > Create Profile starts Talvorn3 create (on
  // a busy machine its window takes long, and a second Create Profile would
  // ask it for a second profile); it finds the unit, and F2 records until the
  // unit sent `traces` and each was acknowledged.
  void RecordByCreateProfile(radarsim::TTcpRadarSim& sim, uint32_t traces) {
    const QString talvorn = Menu({QStringLiteral("alt+p"), QStringLiteral("Right"), QStringLiteral("Down"),
                                  QStringLiteral("Return")},
                                 kAcquisitionWindow, [&] { return TalvornRuns(); });
    ASSERT_FALSE(talvorn.isEmpty()) << "Create Profile did not start Talvorn3";
    QByteArray pid;
    if (virtual_display::XdoTool(display, {QStringLiteral("getwindowpid"), talvorn}, &pid))
      talvornPid = static_cast<pid_t>(pid.trimmed().toInt());
    ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience)) << "Talvorn3 never connected";
    ASSERT_TRUE(virtual_display::ActUntil([&] { return Keys(kAcquisitionWindow, {QStringLiteral("F2")}); },
                                          [&] { return sim.Engine().CountReceived(0x54) > 0; },
                                          std::chrono::seconds(3)))
        << "F2 never started the unit";
    ASSERT_TRUE(sim.Engine().WaitUntil(
        [traces](const radarsim::TRadarSimEngine& e) { return e.TracesSent() >= traces && e.Acks().size() >= traces; },
        kPatience))
        << "sent " << sim.Engine().TracesSent() << ", acknowledged " << sim.Engine().Acks().size();
  }
  // F2 again, until the unit got the stop.
  bool StopRecordingByF2(radarsim::TTcpRadarSim& sim) const {
    const size_t stops = sim.Engine().CountReceived(0x56);
    return virtual_display::ActUntil([&] { return Keys(kAcquisitionWindow, {QStringLiteral("F2")}); },
                                     [&] { return sim.Engine().CountReceived(0x56) > stops; },
                                     std::chrono::seconds(3));
  }
  static QByteArray Run(const QString& executable, const QStringList& arguments, int* exitCode) {
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(executable, arguments);
    const bool done = run.waitForFinished(kPatienceMs);
    *exitCode = done && run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    return run.readAll();
  }

  // The recording at the simulated ground's wave speed (its default settings
  // written beside Talvorn3), or at Talvorn3's own default.
  bool groundSpeed = true;
  QTemporaryDir work, runtime;
  QString program, projects, bin, opened, display;
  std::unique_ptr<virtual_display::TVirtualDisplay> screen;
  QProcess vandrel;
  pid_t talvornPid = 0;
};

}  // namespace survey_programs
