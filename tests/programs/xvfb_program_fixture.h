#pragma once
// A test that runs a program as a user does: on a virtual X server of its own,
// from a temporary program folder, with its own runtime folder for the link
// endpoints, driven by xdotool. The program is killed and the server ended
// after each test.

#include "platform/ipc/runtime_folder.h"
#include "tests/programs/virtual_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace programs_test_support {

// A screen's size, the parameter of the tests that run a program on screens
// of several sizes; ScreenName names a test after it ("1280x800").
struct TScreenSize {
  int Width;
  int Height;
};

// A window's place on the screen, as xdotool reads it.
struct TGeometry {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

inline std::string ScreenName(const testing::TestParamInfo<TScreenSize>& info) {
  return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
}

class TXvfbProgramTest : public testing::Test {
protected:
  // keepScreen: the screen's pixels can be read (a little slower to draw into).
  // size: the screen's "WIDTHxHEIGHT".
  void StartDisplay(bool keepScreen, const QString& size = QStringLiteral("1280x900")) {
    if (required_tools::Missing(virtual_display::ToolsInstalled(), "Xvfb or xdotool")) return;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(runtime.isValid());
    screen = std::make_unique<virtual_display::TVirtualDisplay>(keepScreen, size);
    display = screen->Display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
  }
  // The program goes first, then the window manager a test started, if any,
  // then the server.
  void TearDown() override {
    for (QProcess* process : {&program, &manager}) {
      if (process->state() == QProcess::Running) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
    screen.reset();
    SetIpcRuntimeFolder({});
  }
  // Starts the program on the display, in its folder, reaching only loopback
  // addresses; its output goes where channels says (to this program's own by
  // default).
  void StartProgram(const QString& executable, const QStringList& arguments,
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("GPR_LOOPBACK_ONLY", "1");
    for (const auto& [name, value] : environment) env.insert(name, value);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(channels);
    program.setWorkingDirectory(folder.path());
    program.start(executable, arguments);
  }

  // Starts a copy of Talvorn3 from the test's folder to create a recording on
  // the TCP radar at port: its settings file there names that radar, the data
  // folder `surveys/` and the names `line_1.dezo`, ..., with moreSettings
  // behind. The data folder, with its closing slash; empty when a file could
  // not be made.
  QString StartTalvorn3Creating(int port, const QString& moreSettings = {}) {
    const QString executable = folder.filePath(QFileInfo(QString::fromUtf8(TALVORN3_EXE)).fileName());
    const QString data = folder.filePath(QStringLiteral("surveys")) + u'/';
    const QByteArray settings =
        (QStringLiteral("[WIFI]\r\nIP address=127.0.0.1\r\nport=%1\r\n[General]\r\nLastFolder=%2\r\n"
                        "PrefixFiles=line_\r\nCountFiles=1\r\n")
             .arg(port)
             .arg(data) +
         moreSettings)
            .toUtf8();
    QFile ini(folder.filePath(QStringLiteral("talvorn3.ini")));
    if (!QFile::copy(QString::fromUtf8(TALVORN3_EXE), executable) || !QDir().mkpath(data) ||
        !ini.open(QIODevice::WriteOnly) || ini.write(settings) != settings.size())
      return {};
    ini.close();
    StartProgram(executable, {QStringLiteral("create")});
    return data;
  }
  // Shift+F3 (GPR Settings) into Talvorn3's main window until the settings
  // window of this caption shows; its id, empty when it never did.
  QString OpenTalvorn3Settings(const QString& caption) {
    QString id;
    virtual_display::ActUntil(
        [&] { return Keys(WaitWindow(QStringLiteral("Qel Ground Penetrating Radar")), {QStringLiteral("shift+F3")}); },
        [&] { return !(id = WaitWindow(caption, std::chrono::seconds(0))).isEmpty(); });
    return id;
  }

  bool Xdo(const QStringList& arguments, QByteArray* output = nullptr) const {
    return virtual_display::XdoTool(display, arguments, output);
  }
  // The window's place; all zero when xdotool cannot tell.
  TGeometry Geometry(const QString& window) const {
    QByteArray out;
    TGeometry g;
    if (!Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &out)) return g;
    for (const QByteArray& line : out.split('\n')) {
      const QList<QByteArray> pair = line.split('=');
      if (pair.size() != 2) continue;
      const int value = pair[1].trimmed().toInt();
      if (pair[0] == "X") g.X = value;
      if (pair[0] == "Y") g.Y = value;
      if (pair[0] == "WIDTH") g.Width = value;
      if (pair[0] == "HEIGHT") g.Height = value;
    }
    return g;
  }
  // The visible window of exactly this caption, once it shows; empty when it
  // does not within the limit.
  QString WaitWindow(const QString& caption, std::chrono::seconds limit = kPatience) const {
    QString id;
    virtual_display::WaitFor(
        [&] {
          QByteArray out;
          if (!Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^%1$").arg(caption)},
                   &out))
            return false;
          id = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts).value(0);
          return !id.isEmpty();
        },
        limit);
    return id;
  }
  // The window of this caption the running program shows, once it shows;
  // empty when the program ends first or none shows within the patience.
  QString WaitWindowWhileRunning(const QString& caption) {
    QString id;
    virtual_display::WaitFor(
        [&] {
          if (program.waitForFinished(10)) return true;
          id = WaitWindow(caption, std::chrono::seconds(0));
          return !id.isEmpty();
        },
        kPatience);
    return id;
  }
  // True once no visible window has this caption.
  bool WaitGone(const QString& caption) const {
    return virtual_display::WaitFor(
        [&] {
          return !Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^%1$").arg(caption)});
        },
        kPatience);
  }
  // Keys typed into the window, as the user does with it in front.
  bool Keys(const QString& window, const QStringList& keys, int delayMs = 60) const {
    if (window.isEmpty() || !Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window})) return false;
    return Xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} + keys);
  }

  // A file chosen as the user chooses it: key into window until the dialog of
  // this caption shows (a key that reaches the window before it has the focus
  // is lost, and the user presses it again), the file's name typed and
  // Return; true once the dialog is gone.
  bool ChooseFile(const QString& window, const QString& key, const QString& dialogCaption,
                  const QString& fileName) const {
    QString dialog;
    virtual_display::ActUntil([&] { return Keys(window, {key}); },
                              [&] { return !(dialog = WaitWindow(dialogCaption, std::chrono::seconds(0))).isEmpty(); });
    return !dialog.isEmpty() && Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}) &&
           Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), fileName}) &&
           Keys(dialog, {QStringLiteral("Return")}) && WaitGone(dialogCaption);
  }

  // The program's visible windows.
  QStringList ProgramWindows() const {
    QByteArray out;
    Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
         QString::number(program.processId())},
        &out);
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
  }
  // Opens a menu of the window by its key (alt+f) and waits until it shows. On
  // a loaded machine a key can reach the window before it has taken the focus
  // back from a dialog just closed, and is lost: a user then presses it again,
  // and so does this, after Escape in case the first press opens the menu late.
  bool OpenMenu(const QString& window, const QString& key) const {
    const qsizetype before = ProgramWindows().size();
    int presses = 0;
    return virtual_display::ActUntil(
        [&] {
          if (presses++ > 0) Keys(window, {QStringLiteral("Escape")});
          return Keys(window, {key});
        },
        [&] { return ProgramWindows().size() > before; }, std::chrono::seconds(8));
  }

  QTemporaryDir folder;
  QTemporaryDir runtime;
  // More of the program's environment (name, value), where a test gives it
  // places of its own (the data and temporary folders a save falls back to).
  std::vector<std::pair<QString, QString>> environment;
  std::unique_ptr<virtual_display::TVirtualDisplay> screen;
  QString display;
  QProcess program;
  QProcess manager;  // a window manager on the display, where a test starts one
};

}  // namespace programs_test_support
