// Probes of the thread sanitizer build's own reach: races planted in our code
// where it runs under the toolkit (the application's key hook, which runs inside
// the application-wide event filter, a copy QtCore makes of a buffer of ours,
// a copy QtGui makes of a picture of ours, and a picture QtGui draws scaled onto
// one of ours, on the calling thread for a small picture and on Qt's pool for a
// large one), also after QProcess started a child while a thread of ours lived,
// must be reported, whatever the suppression file of the suite says about the
// toolkit's own internals. Each probe runs in a child process of this
// program, with the suite's sanitizer options, and the parent reads its report.
// Only the thread sanitizer build has reports to read; elsewhere the probes skip.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/keys.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace ui_sanitizer_probe_test {
namespace {

constexpr char kChildVariable[] = "GPR_SANITIZER_PROBE";

// Touched without a lock by the main thread and a worker: the planted race.
int sharedCount = 0;
char sharedBuffer[4096] = {};

// A worker that keeps writing what the probe's main thread also touches, until
// stopped. Its first write happens before the main thread starts its part, so
// the two overlap whatever the machine's load.
class TRacingWorker {
public:
  explicit TRacingWorker(void (*write)(int)) {
    thread_ = std::thread([this, write] {
      for (int i = 0; !stop_.load(std::memory_order_relaxed); ++i) {
        write(i);
        if (i == 0) started_.store(true, std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    while (!started_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  ~TRacingWorker() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
  }

private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::thread thread_;
};

// The key hook counts the keys it sees, as a worker counts something else.
void KeyHookAgainstAWorker() {
  TRacingWorker worker([](int) { ++sharedCount; });
  Application->OnKeyHook = [](TKeyHookMessage&) { ++sharedCount; };
  QWidget target;
  for (int i = 0; i < 200; ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &press);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  Application->OnKeyHook = nullptr;
}

// The toolkit copies a buffer of ours that a worker fills.
void CopyOfABufferAWorkerFills() {
  TRacingWorker worker([](int i) { sharedBuffer[i % sizeof sharedBuffer] = static_cast<char>(i); });
  qsizetype kept = 0;
  for (int i = 0; i < 200; ++i) {
    const QByteArray copy(sharedBuffer, sizeof sharedBuffer);
    kept += copy.count('\0');
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  if (kept < 0) std::abort();
}

// QtGui copies a picture of ours (TBitmap::Assign, a QImage copy) whose rows a
// worker writes through ScanLine. Our code only reads the picture's fields on
// this thread; the race is on its pixels alone, which only QtGui's copy touches
// here.
TBitmap* sharedPicture = nullptr;
constexpr int kPictureSide = 64;

void CopyOfAPictureAWorkerWrites() {
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(kPictureSide, kPictureSide);
  sharedPicture = &picture;
  TRacingWorker worker([](int i) {
    uint8_t* row = sharedPicture->ScanLine(i % kPictureSide);
    row[(i * 4) % (kPictureSide * 4)] = static_cast<uint8_t>(i);
  });
  TBitmap copy;
  int kept = 0;
  for (int i = 0; i < 200; ++i) {
    copy.Assign(picture);
    kept += copy.ScanLine(0)[0];
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  if (kept < 0) std::abort();
}

// A picture drawn scaled (TCanvas::StretchDraw) onto a picture of ours whose
// rows a worker writes through pointers taken before it starts: the race is on
// the target's pixels alone, which only QtGui's drawing touches here. QtGui
// draws a picture of fewer than about a hundred rows on the calling thread and
// splits a taller one into bands of rows over its pool.
std::vector<uint8_t*> targetRows;
int targetWidth = 0;

template <TPixelFormat From, TPixelFormat Onto, int Width, int Height>
void ScaledPictureDrawnOntoOneAWorkerWrites() {
  TBitmap source;
  source.SetPixelFormat(From);
  source.SetSize(Width / 2 + 1, Height / 2 + 1);
  TBitmap target;
  target.SetPixelFormat(Onto);
  target.SetSize(Width, Height);
  targetWidth = Width;
  for (int y = 0; y < Height; ++y) targetRows.push_back(target.ScanLine(y));
  TRacingWorker worker([](int i) {
    uint8_t* row = targetRows[static_cast<size_t>(i) % targetRows.size()];
    row[i % targetWidth] = static_cast<uint8_t>(i);
  });
  for (int i = 0; i < 50; ++i) {
    target.Canvas()->StretchDraw(Rect(0, 0, Width, Height), source);
    target.Canvas()->Flush();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// QProcess starts a child in this process's memory while a worker lives; the
// main thread then counts as the worker does.
void RaceAfterAChildProcess() {
  TRacingWorker worker([](int) { ++sharedCount; });
  QProcess child;
  child.start(QStringLiteral("/bin/true"), {});
  if (!child.waitForFinished(60000)) std::abort();
  for (int i = 0; i < 200; ++i) {
    ++sharedCount;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

struct TProbe {
  const char* name;
  void (*run)();
  const char* frame;  // our frame the report must name
  // The thread the report must name beside the worker; nullptr: any.
  const char* thread = nullptr;
};

// How the report names a thread of Qt's pool.
constexpr char kPoolThread[] = "'Thread (pooled)'";
constexpr char kScaledDrawing[] = "ScaledPictureDrawnOntoOneAWorkerWrites";

const TProbe kProbes[] = {
    {"key_hook", KeyHookAgainstAWorker, "KeyHookAgainstAWorker"},
    {"buffer_copy", CopyOfABufferAWorkerFills, "CopyOfABufferAWorkerFills"},
    {"picture_copy", CopyOfAPictureAWorkerWrites, "CopyOfAPictureAWorkerWrites"},
    {"after_child_process", RaceAfterAChildProcess, "RaceAfterAChildProcess"},
    // A profile's 8-bit picture onto a 32-bit one, small and large, as a print
    // fits a long profile to its page; a 24-bit picture (a background) too.
    {"scaled_small", ScaledPictureDrawnOntoOneAWorkerWrites<pf8bit, pf32bit, 64, 64>, kScaledDrawing,
     "by main thread"},
    {"scaled_large", ScaledPictureDrawnOntoOneAWorkerWrites<pf8bit, pf32bit, 1024, 512>, kScaledDrawing, kPoolThread},
    {"scaled_large_from_24bit", ScaledPictureDrawnOntoOneAWorkerWrites<pf24bit, pf32bit, 1024, 512>, kScaledDrawing,
     kPoolThread},
};

TEST(UiSanitizerProbe, RacesOfOurCodeUnderTheToolkitAreReported) {
  const QByteArray child = qgetenv(kChildVariable);
  if (!child.isEmpty()) {
    for (const TProbe& probe : kProbes)
      if (child == probe.name) probe.run();
    return;
  }
#if !defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "only the thread sanitizer build reports races";
#else
  for (const TProbe& probe : kProbes) {
    SCOPED_TRACE(probe.name);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(probe.name));
    // The report is what is read here: the child's exit code says nothing more.
    const QString options = environment.value(QStringLiteral("TSAN_OPTIONS"));
    environment.insert(QStringLiteral("TSAN_OPTIONS"), options + QStringLiteral(" exitcode=0"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=UiSanitizerProbe.RacesOfOurCodeUnderTheToolkitAreReported")});
    ASSERT_TRUE(process.waitForFinished(120000)) << "the probe did not end";
    const QString report = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("WARNING: ThreadSanitizer: data race")))
        << "the planted race was not reported; the suppressions hide our code:\n"
        << report.toStdString();
    // Nothing else is reported: a hand-over the sanitizer cannot see would show
    // as races of Qt's own blocks beside the planted one.
    for (const QString& block : report.split(QStringLiteral("=================="), Qt::SkipEmptyParts)) {
      if (block.contains(QStringLiteral("WARNING: ThreadSanitizer"))) {
        EXPECT_TRUE(block.contains(QString::fromLatin1(probe.frame))) << "a report beside the planted race:\n"
                                                                      << block.toStdString();
      }
    }
    if (probe.thread) {
      EXPECT_TRUE(report.contains(QString::fromLatin1(probe.thread)))
          << "the race was not reported on " << probe.thread << ":\n"
          << report.toStdString();
    }
  }
#endif
}

}  // namespace
}  // namespace ui_sanitizer_probe_test
