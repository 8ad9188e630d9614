#pragma once

// A virtual X server (Xvfb) for the tests that run a program as a user does:
// it picks its own display number, keeps its screen in a file (-fbdir) that
// Screen() reads as an image, and is stopped with the object. XdoTool runs
// xdotool against it.

#include "tests/support/patience.h"
#include "tests/support/required_tools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace virtual_display {

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Acts as a user does (a key, a click) until what it should bring holds: a key
// the program took before it was ready, or that reached a window before it
// had the focus, is lost, and the user acts again. Each wait for the result
// is twice the one before, from firstWait, so that a second act does not undo
// (a toggling key: F2 starts a recording and stops it) or stack onto a busy
// machine's late answer; no act follows once it holds. False when it did not
// within the patience.
inline bool ActUntil(const std::function<bool()>& act, const std::function<bool()>& done,
                     std::chrono::milliseconds firstWait = std::chrono::seconds(2)) {
  std::chrono::milliseconds wait = firstWait;
  return WaitFor(
      [&] {
        if (done()) return true;
        if (!act()) return false;
        const bool came = WaitFor(done, wait);
        wait *= 2;
        return came;
      },
      kPatience);
}

// A screen's pixels, 0x00RRGGBB, rows top first.
struct TScreenPixels {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Rgb;
};

inline bool ToolsInstalled() {
  return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

class TVirtualDisplay {
public:
  // keepScreen: the screen is kept in a file for Screen() (a little slower to
  // draw into). size: the screen's "WIDTHxHEIGHT".
  explicit TVirtualDisplay(bool keepScreen = false, const QString& size = QStringLiteral("1280x900")) {
    process_.setProgram(QStringLiteral("Xvfb"));
    QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset")};
    if (keepScreen) arguments << QStringLiteral("-fbdir") << screenFolder_.path();
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // Never left in a pipe nobody reads: a server whose warnings fill it
    // stops taking connections.
    process_.setStandardErrorFile(QDir(screenFolder_.path()).filePath(QStringLiteral("server.log")));
    process_.start();
    if (!process_.waitForStarted(kPatienceMs)) return;
    WaitFor(
        [this] {
          process_.waitForReadyRead(50);
          buffer_ += process_.readAllStandardOutput();
          return buffer_.contains('\n') || process_.state() != QProcess::Running;
        },
        kPatience);
    bool ok = false;
    const int number = buffer_.trimmed().toInt(&ok);
    if (ok) display_ = QStringLiteral(":%1").arg(number);
  }
  ~TVirtualDisplay() {
    if (process_.state() == QProcess::Running) {
      process_.terminate();
      if (!process_.waitForFinished(5000)) process_.kill();
      process_.waitForFinished(5000);
    }
  }
  TVirtualDisplay(const TVirtualDisplay&) = delete;
  TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

  // The file the kept screen is in (an XWD dump); empty while it is not kept.
  QString ScreenFile() const { return QDir(screenFolder_.path()).filePath(QStringLiteral("Xvfb_screen0")); }
  // ":N", or empty when the server did not start.
  const QString& Display() const { return display_; }
  // What the server said and whether it still runs, for a failure's message.
  std::string State() const {
    QFile log(QDir(screenFolder_.path()).filePath(QStringLiteral("server.log")));
    const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : QByteArray();
    return (process_.state() == QProcess::Running ? std::string("server running") : std::string("server gone")) +
           "; it said: " + said.toStdString();
  }

  // The screen as it is now; no pixels when it is not kept or the dump cannot be read. Only
  // the true-colour dumps of 24 or 32 bits per pixel a virtual server keeps.
  TScreenPixels Screen() const {
    QFile file(QDir(screenFolder_.path()).filePath(QStringLiteral("Xvfb_screen0")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    constexpr int kFields = 25;
    if (data.size() < 4 * kFields) return {};
    quint32 h[kFields];
    bool bigEndian = qFromBigEndian<quint32>(data.constData() + 4) == 7;
    for (int i = 0; i < kFields; ++i)
      h[i] = bigEndian ? qFromBigEndian<quint32>(data.constData() + 4 * i)
                       : qFromLittleEndian<quint32>(data.constData() + 4 * i);
    if (h[1] != 7 || (h[11] != 24 && h[11] != 32)) return {};
    const int width = static_cast<int>(h[4]), height = static_cast<int>(h[5]);
    const int step = static_cast<int>(h[11] / 8), stride = static_cast<int>(h[12]);
    const qint64 offset = static_cast<qint64>(h[0]) + static_cast<qint64>(h[19]) * 12;
    if (offset + static_cast<qint64>(stride) * height > data.size()) return {};
    const bool pixelsLittle = h[7] == 0;
    auto shift = [](quint32 mask) {
      int s = 0;
      while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++s;
      }
      return s;
    };
    const int rs = shift(h[14]), gs = shift(h[15]), bs = shift(h[16]);
    TScreenPixels image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uchar*>(data.constData() + offset + static_cast<qint64>(y) * stride);
      uint32_t* out = image.Rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int x = 0; x < width; ++x) {
        quint32 p = 0;
        for (int k = 0; k < step; ++k) {
          const quint32 byte = row[x * step + k];
          p |= pixelsLittle ? byte << (8 * k) : byte << (8 * (step - 1 - k));
        }
        out[x] = (((p & h[14]) >> rs) & 0xFFu) << 16 | (((p & h[15]) >> gs) & 0xFFu) << 8 | (((p & h[16]) >> bs) & 0xFFu);
      }
    }
    return image;
  }

private:
  QTemporaryDir screenFolder_;
  QProcess process_;
  QByteArray buffer_;
  QString display_;
};

// xdotool on the display; true when it succeeded. Its output goes to *output.
inline bool XdoTool(const QString& display, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess xdotool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  xdotool.setProcessEnvironment(env);
  xdotool.start(QStringLiteral("xdotool"), arguments);
  const bool done = xdotool.waitForFinished(kPatienceMs);
  if (output) *output = xdotool.readAllStandardOutput();
  return done && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// True once a visible window whose name matches caption (a regular
// expression) shows on the display, within the patience. Each look is one
// search: xdotool's own wait (--sync) ends with an error when a window it walks
// goes away meanwhile, as a starting program's windows do.
inline bool WindowShows(const QString& display, const QString& caption) {
  return WaitFor(
      [&] {
        QByteArray found;
        return XdoTool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 caption},
                       &found) &&
               !found.trimmed().isEmpty();
      },
      kPatience);
}

}  // namespace virtual_display
