// The planning program saved a profile that a window here shows and reports
// it (code 300, sent as the planning program sends it: by the peer program to
// this process's bound main window, served by the real handler). The window
// holds work no save has written: a surface marker put with the mouse and a
// tool added to its chain through the List of Tools. Read again, the file
// would drop that work: the window asks first, naming it; No (the default)
// keeps it and File > Save writes it (the marker in the profile, the tool in
// the chain file beside it); Yes reads the file. While the program ends on a
// termination signal nothing is asked and the work is kept. A window with
// nothing unsaved is read again without a question, as ever. The work kept,
// the file on disk is the planning program's save since the window read it:
// File > Save asks before writing over it (No leaves it as that program saved
// it), and the unattended save at a signal writes the work beside it.

#include "acquisition/main_form.h"

#include "acquisition/command_line.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/tree_view.h"
#include "shell/answer_wait_signals.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/listed_tool.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/marker_clicks.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/fallback_folders_in.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tools/common_tool.h"
#include "tools/list_of_plugins_form.h"
#include "tools/tool_form.h"
#include "tools/window_tool_host.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace planning_link_unsaved_test {

constexpr int kOpenedTraces = 40;
// The planning program's save holds another number of traces: what a window
// shows tells which version it holds.
constexpr int kPlanningTraces = 55;
constexpr int kMarkerTrace = 12, kMarkerSample = 5;

using record_fixtures::PlainRecord;

class FilesSavedUnsaved : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // The tools' dialogs report to the window they work for, as in the program.
    ToolsLibraryStartup();
    ASSERT_TRUE(MainWindow->BindEndpoint());
    MainWindow->Show();
    MainWindow->SetBounds(0, 0, 1100, 800);
    file = data + QStringLiteral("line.dezo");
    ASSERT_TRUE(Write(file, PlainRecord(kOpenedTraces)));
  }

  static bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }

  // The window of the file, opened as File > Open opens it.
  TView2DForm* Open() {
    MainWindow->OpenFiles({file});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    if (window) {
      EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), kOpenedTraces);
    }
    return window;
  }

  // A surface marker put where the channel's chart draws trace 12.
  static void PutMarker(TView2DForm& window, int channel = 0) {
    ASSERT_NO_FATAL_FAILURE(marker_clicks::PutSurfaceMarker(
        window, channel, [](int trace, int sample) { return trace == kMarkerTrace && sample >= kMarkerSample; }));
    ASSERT_EQ(Markers(window, channel), 1);
  }
  static int Markers(TView2DForm& window, int channel = 0) { return marker_clicks::SurfaceMarkers(window, channel); }

  // The first tool of the List of Tools added to the window's chain, its
  // dialog left open when `leaveOpen`; the tool's name in chain files.
  static QString AddTool(TView2DForm& window, bool leaveOpen) {
    TCommonTool* tool = AddFirstListedTool(window);
    EXPECT_NE(tool, nullptr);
    if (!tool) return {};
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(window)->Items()->TopCount(), 1);
    if (leaveOpen) {
      EXPECT_TRUE(ServeUntil([&] { return TView2DFormProbe::ToolChain(window).VisibleToolWnd; }));
    } else if (tool->Form()) {
      tool->Form()->OKBitBtn->Click();
      EXPECT_TRUE(ServeUntil([&] { return tool->Form() == nullptr; }));
    }
    return tool->GetToolName();
  }

  // The planning program's save of the file (another number of traces) and
  // its report, sent by the peer program; the answer it got.
  QByteArray PlanningSavesAndReports() {
    EXPECT_TRUE(Write(file, PlainRecord(kPlanningTraces)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess peer;
    peer.setProcessEnvironment(env);
    peer.start(QStringLiteral(IPC_PEER_EXE),
               {QStringLiteral("send"), MainWindow->WindowClassName(), QString::number(cdFilesSaved), file});
    EXPECT_TRUE(peer.waitForStarted(kPatienceMs));
    EXPECT_TRUE(ServeUntil([&] { return peer.state() == QProcess::NotRunning; }));
    return peer.readAllStandardOutput();
  }

  static std::vector<TShownDialog> Boxes() { return ShownMessageBoxes(); }

  QString file;
};

// The profile and its chain file as the next File > Save leaves them.
struct TStored {
  int64_t traces = -1;
  int markers = -1;
  QByteArray chain;
};

TStored Stored(const QString& profile) {
  TStored stored;
  T2Dview store(nullptr);
  if (store.LoadFromFile(profile)) {
    stored.traces = store.NumTraces();
    stored.markers = store.Settings()->SurfaceMarkersArray->Count();
  }
  QFile chain(ChangeFileExt(profile, QStringLiteral(".tls")));
  if (chain.open(QIODevice::ReadOnly)) stored.chain = chain.readAll();
  return stored;
}

// Another program's touches of a file, each after the file system's clock
// has passed the file's last status change, so that the change shows: those
// that leave its bytes as they were move only its status-change time.
struct TTouch {
  const char* what;
  bool bytesMayHaveChanged;
  std::function<void(const QString& file)> touch;
};

void WaitForClockPastStatusChange(const QString& file) {
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (struct timespec now {}; std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (std::pair(now.tv_sec, now.tv_nsec) > std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec)) return;
  }
  FAIL() << "the clock did not move";
}

const std::vector<TTouch>& Touches() {
  static const std::vector<TTouch> touches{
      {"a chmod to the mode it has", false,
       [](const QString& file) {
         struct stat st {};
         ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
         ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), st.st_mode & 07777), 0);
       }},
      {"a hard link made to it elsewhere, as a snapshot backup makes", false,
       [](const QString& file) {
         const QString snapshots = ExtractFilePath(file) + QStringLiteral("snapshot/");
         ASSERT_TRUE(QDir().mkpath(snapshots));
         const QString link = snapshots + ExtractFileName(file);
         QFile::remove(link);
         ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
       }},
      {"its modification time set later", true,
       [](const QString& file) {
         const struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
       }},
      {"a copy of its bytes put in its place", true,
       [](const QString& file) {
         QFile original(file);
         ASSERT_TRUE(original.open(QIODevice::ReadOnly));
         const QByteArray bytes = original.readAll();
         const QString copy = file + QStringLiteral(".copy");
         QFile written(copy);
         ASSERT_TRUE(written.open(QIODevice::WriteOnly));
         ASSERT_EQ(written.write(bytes), bytes.size());
         written.close();
         ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0);
       }},
  };
  return touches;
}

// kKeep and kKeepFileLeft keep the work; File > Save then writes over the
// planning program's save, or is told No.
enum TAnswer : uint8_t { kKeep, kKeepFileLeft, kTake, kNothingUnsaved };

// File > Save's question about the planning program's save of line.dezo.
const QString kChangedOnDiskQuestion =
    QStringLiteral("line.dezo was changed on disk since this program read or saved it (another program saved it)."
                   "\r\n\r\nWrite over it and lose those changes?\r\n\r\n"
                   "No leaves the file as it is; the changes made here stay unsaved.");

TEST_F(FilesSavedUnsaved, AMarkerAndAToolNotSavedAreAskedAboutNamedAndTheAnswerHolds) {
  for (const TAnswer answer : {kKeep, kTake, kNothingUnsaved, kKeepFileLeft}) {
    SCOPED_TRACE(answer == kKeep          ? "No: the work is kept and written over the file"
                 : answer == kKeepFileLeft ? "No: the work is kept, the file left"
                 : answer == kTake         ? "Yes: the file is read"
                                           : "nothing unsaved");
    MainWindow->CloseAllChilds();
    ASSERT_TRUE(Write(file, PlainRecord(kOpenedTraces)));
    QFile::remove(ChangeFileExt(file, QStringLiteral(".tls")));
    TDialogScript::Reset();
    TView2DForm* window = Open();
    ASSERT_NE(window, nullptr);
    QString tool;
    if (answer != kNothingUnsaved) {
      ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
      tool = AddTool(*window, false);
      ASSERT_FALSE(tool.isEmpty());
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(answer == kTake ? mrYes : mrNo);
    }
    EXPECT_EQ(PlanningSavesAndReports(), "result 102\n");
    const QByteArray plannedBytes = PlainRecord(kPlanningTraces);
    ASSERT_EQ(MainWindow->RadargramWindows().size(), 1u);
    ASSERT_EQ(MainWindow->RadargramWindows()[0], window);

    const std::vector<TShownDialog> boxes = Boxes();
    if (answer == kNothingUnsaved) {
      // Read again as ever, without a word.
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), kPlanningTraces);
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("line.dezo holds changes that are not saved: markers and the tool chain."
                                            "\r\n\r\nRead line.dezo from disk and lose these changes?\r\n\r\n"
                                            "No keeps the changes; they are written at the next save."));
    EXPECT_EQ(boxes[0].Buttons, mbYesNo);
    EXPECT_EQ(boxes[0].DefaultResult, mrNo) << "Enter keeps the work";
    if (answer == kTake) {
      EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), kPlanningTraces) << "the planning program's save";
      EXPECT_EQ(Markers(*window), 0);
      EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*window)->Items()->TopCount(), 0);
      // Nothing of what was read is left unsaved: the window closes without
      // a question.
      TDialogScript::Reset();
      MainWindow->CloseAllChilds();
      EXPECT_TRUE(Boxes().empty());
      EXPECT_TRUE(MainWindow->RadargramWindows().empty());
      continue;
    }
    EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), kOpenedTraces) << "the window as it was";
    EXPECT_EQ(Markers(*window), 1);
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*window)->Items()->TopCount(), 1);

    if (answer == kKeepFileLeft) {
      // File > Save asks, and asks again: the work stays unsaved, the file
      // the planning program's save byte for byte, and no chain beside it.
      for (int save = 0; save < 2; ++save) {
        TDialogScript::Reset();
        TDialogScript::QueueAnswer(mrNo);
        TDialogScript::QueueAnswer(mrOk);
        TMainWindowProbe::SaveMenuItem()->Click();
        EXPECT_EQ(TDialogScript::Pending(), 0);
        const std::vector<TShownDialog> asked = Boxes();
        ASSERT_EQ(asked.size(), 2u) << (asked.empty() ? std::string("nothing asked") : asked[0].Text.toStdString());
        EXPECT_EQ(asked[0].Text, kChangedOnDiskQuestion);
        EXPECT_EQ(asked[0].Buttons, mbYesNo);
        EXPECT_EQ(asked[0].DefaultResult, mrNo) << "Enter keeps the other program's save";
        EXPECT_EQ(asked[1].Text, QStringLiteral("The profile has not been saved."));
        QFile left(file);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        EXPECT_EQ(left.readAll(), plannedBytes);
        EXPECT_FALSE(QFile::exists(ChangeFileExt(file, QStringLiteral(".tls"))));
        EXPECT_EQ(Markers(*window), 1) << "the marker stays in the window";
      }
      // Closed without saving, as the user chooses at its question.
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrNo);
      MainWindow->CloseAllChilds();
      EXPECT_TRUE(MainWindow->RadargramWindows().empty());
      continue;
    }

    // The next File > Save asks, Yes, and writes what was kept.
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    TMainWindowProbe::SaveMenuItem()->Click();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    ASSERT_EQ(Boxes().size(), 1u) << "File > Save did not ask before writing over the planning program's save";
    EXPECT_EQ(Boxes()[0].Text, kChangedOnDiskQuestion);
    const TStored stored = Stored(file);
    EXPECT_EQ(stored.traces, kOpenedTraces);
    EXPECT_EQ(stored.markers, 1) << "the marker is in the profile";
    EXPECT_TRUE(stored.chain.contains(tool.toLatin1())) << "the chain file holds " << tool.toStdString();
  }
}

// A profile changed here whose file another program touched: Ctrl+S writes
// it in place without a question when only the file's status-change time
// moved (a chmod, a hard link made to it), whose bytes are as read; when its
// bytes may have changed (its modification time, another file in its place),
// Ctrl+S asks first, and No leaves the file as it is.
TEST_F(FilesSavedUnsaved, CtrlSAsksOnlyWhenTheFilesBytesMayHaveChanged) {
  for (const TTouch& t : Touches()) {
    SCOPED_TRACE(t.what);
    MainWindow->CloseAllChilds();
    ASSERT_TRUE(Write(file, PlainRecord(kOpenedTraces)));
    TDialogScript::Reset();
    TView2DForm* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
    ASSERT_NO_FATAL_FAILURE(WaitForClockPastStatusChange(file));
    ASSERT_NO_FATAL_FAILURE(t.touch(file));
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadOnly));
    const QByteArray before = touched.readAll();
    TDialogScript::Reset();
    if (t.bytesMayHaveChanged) {
      TDialogScript::QueueAnswer(mrNo);
      TDialogScript::QueueAnswer(mrOk);  // the profile not saved
    }
    ASSERT_TRUE(TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('S', {ssCtrl})) != nullptr);
    TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('S', {ssCtrl}))->Click();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const std::vector<TShownDialog> boxes = Boxes();
    if (t.bytesMayHaveChanged) {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes[0].Text, kChangedOnDiskQuestion);
      QFile left(file);
      ASSERT_TRUE(left.open(QIODevice::ReadOnly));
      EXPECT_EQ(left.readAll(), before) << "No leaves the file as it is";
      EXPECT_EQ(Markers(*window), 1) << "the marker stays in the window";
      // Closed without saving what No kept.
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrNo);
      MainWindow->CloseAllChilds();
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0].Text.toStdString();
      EXPECT_EQ(Stored(file).markers, 1) << "the marker is in the profile, written in place";
    }
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("line_2.dezo")));
  }
}

// Only the tool chain changed: Ctrl+S, or the close's Yes to saving the
// tools, writes the chain file alone, where the window's reading looks for it
// (".tls" beside a profile, ".btls" beside a container, also one of a single
// channel). The profile's file is neither written nor asked about: the
// planning program's save of it since, kept when its report came, stays byte
// for byte.
TEST_F(FilesSavedUnsaved, AChainChangedAloneIsSavedAloneAndTheProfileIsLeftAsItIs) {
  // A container of one channel, written from the profile.
  const QString container = data + QStringLiteral("one.frn");
  {
    TView2DForm* source = Open();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->WriteToFileToFRNChannals(container));
    MainWindow->CloseAllChilds();
  }
  const struct {
    const char* what;
    bool container;
    bool byClose;  // the close's question rather than Ctrl+S
  } cases[] = {
      {"Ctrl+S, a profile the planning program saved", false, false},
      {"the close's Yes, a profile the planning program saved", false, true},
      {"Ctrl+S, a container of one channel", true, false},
      {"the close's Yes, a container of one channel", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow->CloseAllChilds();
    ASSERT_TRUE(MainWindow->RadargramWindows().empty());
    ASSERT_TRUE(Write(file, PlainRecord(kOpenedTraces)));
    const QString profile = c.container ? container : file;
    for (const char* side : {".tls", ".btls"}) QFile::remove(ChangeFileExt(profile, QString::fromLatin1(side)));
    MainWindow->OpenFiles({profile});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    const QString tool = AddTool(*window, false);
    ASSERT_FALSE(tool.isEmpty());
    if (!c.container) {
      // The planning program saves the profile; the chain is kept.
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrNo);
      EXPECT_EQ(PlanningSavesAndReports(), "result 102\n");
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].Text, QStringLiteral("line.dezo holds changes that are not saved: the tool chain."
                                                "\r\n\r\nRead line.dezo from disk and lose these changes?\r\n\r\n"
                                                "No keeps the changes; they are written at the next save."));
    }
    QFile before(profile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    if (!c.container) {
      ASSERT_EQ(bytes, PlainRecord(kPlanningTraces));
    }

    TDialogScript::Reset();
    if (c.byClose) {
      TDialogScript::QueueAnswer(mrYes);
      MainWindow->CloseActionExecute();
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].Text, "Save tools for the " + profile + " file before closed?");
      EXPECT_TRUE(ServeUntil([] { return MainWindow->RadargramWindows().empty(); })) << "closed once the chain was saved";
    } else {
      TMainWindowProbe::SaveMenuItem()->Click();
      EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
    }
    EXPECT_EQ(TDialogScript::Pending(), 0);
    QFile after(profile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes) << "the profile's file keeps every byte";
    const QString chain = ChangeFileExt(profile, QLatin1String(c.container ? ".btls" : ".tls"));
    const QString other = ChangeFileExt(profile, QLatin1String(c.container ? ".tls" : ".btls"));
    QFile written(chain);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << chain.toStdString();
    EXPECT_TRUE(written.readAll().contains(tool.toLatin1())) << "the chain file holds " << tool.toStdString();
    EXPECT_FALSE(QFile::exists(other));
  }
}

// The program's own saves one after another, the chain changed between them:
// nothing is asked, each writes.
TEST_F(FilesSavedUnsaved, TheProgramsOwnSavesInARowAskNothing) {
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
  TDialogScript::Reset();
  TMainWindowProbe::SaveMenuItem()->Click();
  EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
  const QString tool = AddTool(*window, false);
  ASSERT_FALSE(tool.isEmpty());
  TDialogScript::Reset();
  TMainWindowProbe::SaveMenuItem()->Click();
  EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
  const TStored stored = Stored(file);
  EXPECT_EQ(stored.traces, kOpenedTraces);
  EXPECT_EQ(stored.markers, 1);
  EXPECT_TRUE(stored.chain.contains(tool.toLatin1())) << "the chain file holds " << tool.toStdString();
}

// The planning program's reopen (102) and its batch processing (103) close
// every window first. Each window asks what a user's close of it asks, also
// after a window that had nothing to ask closed before it; Cancel keeps the
// window and what it holds. A kept window of the file the planning program
// names is the one it gets (reopen), or the file is left as it is, not
// processed (batch).
TEST_F(FilesSavedUnsaved, ReopenAndBatchAskEveryWindowAndCancelKeepsIt) {
  // Closed last to first: the window without changes at the bottom goes
  // first.
  const QString clean = data + QStringLiteral("clean.dezo");
  ASSERT_TRUE(Write(clean, PlainRecord(kOpenedTraces)));
  MainWindow->OpenFiles({clean});
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
  const QString other = data + QStringLiteral("other.dezo");
  ASSERT_TRUE(Write(other, PlainRecord(3)));
  const QString question = QStringLiteral("Save the line.dezo file before closed?");

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  EXPECT_EQ(MainWindow->WMCopyData(cdReloadFile, CopyDataTextBytes(other)), cdReloadFile);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, question);
  ASSERT_EQ(MainWindow->RadargramWindows().size(), 2u) << "the kept window and the one reopened";
  EXPECT_EQ(MainWindow->WindowOfFile(clean), nullptr);
  EXPECT_NE(MainWindow->WindowOfFile(other), nullptr);
  ASSERT_EQ(MainWindow->WindowOfFile(file), window);
  EXPECT_EQ(Markers(*window), 1);

  // The kept window's own file: no second window of it.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  EXPECT_EQ(MainWindow->WMCopyData(cdReloadFile, CopyDataTextBytes(file)), cdReloadFile);
  ASSERT_EQ(Boxes().size(), 1u);
  ASSERT_EQ(MainWindow->RadargramWindows().size(), 1u);
  EXPECT_EQ(MainWindow->RadargramWindows()[0], window);
  EXPECT_EQ(TView2DFormProbe::LastCopydataMessage(*window), 102) << "its save is reported";
  EXPECT_EQ(Markers(*window), 1);

  // Batch processing of that file: not processed, the file as it was.
  QFile before(file);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray bytes = before.readAll();
  before.close();
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  EXPECT_EQ(MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(file)), ResaveWindowKept);
  ASSERT_EQ(Boxes().size(), 1u);
  ASSERT_EQ(MainWindow->RadargramWindows().size(), 1u);
  EXPECT_EQ(Markers(*window), 1);
  QFile after(file);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), bytes);
  after.close();
}

// The planning program's batch gives a file its chain only once no window of
// the file is left to write its own there: the re-save asks for the chain
// (104) after the windows' questions, and not at all when the user kept the
// window of the file (Cancel). A chain the planning program kept (it changed
// meanwhile) leaves the file as it is; a chain given, the file is saved.
TEST_F(FilesSavedUnsaved, ABatchResaveAsksForTheChainOnlyOnceNoWindowOfTheFileIsLeft) {
  struct TAsked {
    uint64_t code = 0;
    QString text;
    bool windowLeft = true;
    size_t boxesBefore = 0;
  };
  std::vector<TAsked> asked;
  int64_t chainAnswer = 0;
  TIpcEndpoint planning(PlanningWindowClass());
  planning.OnCopyData = [&](uint64_t code, const QByteArray& bytes) -> int64_t {
    asked.push_back({code, CopyDataText(bytes), MainWindow->WindowOfFile(file) != nullptr, Boxes().size()});
    return chainAnswer;
  };
  ASSERT_TRUE(planning.Bind()) << planning.Error().toStdString();
  const struct {
    const char* what;
    int answer;  // to "Save the line.dezo file before closed?"
    int64_t chain;
    int64_t result;
  } cases[] = {{"the window kept", mrCancel, static_cast<int64_t>(cdChainForResave), ResaveWindowKept},
               {"the chain kept", mrNo, ChainForResaveKept, ResaveChainKept},
               {"the chain given", mrNo, static_cast<int64_t>(cdChainForResave), static_cast<int64_t>(cdReloadSaveClose)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The window an earlier case kept goes, its changes given up.
    TDialogScript::Reset();
    if (!MainWindow->RadargramWindows().empty()) TDialogScript::QueueAnswer(mrNo);
    MainWindow->CloseAllChilds();
    ASSERT_TRUE(MainWindow->RadargramWindows().empty());
    ASSERT_TRUE(Write(file, PlainRecord(kOpenedTraces)));
    const QByteArray bytes = PlainRecord(kOpenedTraces);
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    TView2DForm* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
    asked.clear();
    chainAnswer = c.chain;
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(c.answer);
    EXPECT_EQ(MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(file)), c.result);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Save the line.dezo file before closed?"));
    if (c.answer == mrCancel) {
      EXPECT_TRUE(asked.empty()) << "no chain asked for while the window stays";
      ASSERT_EQ(MainWindow->RadargramWindows().size(), 1u);
      EXPECT_EQ(Markers(*window), 1);
    } else {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].code, cdChainForResave);
      EXPECT_EQ(asked[0].text, file);
      EXPECT_FALSE(asked[0].windowLeft) << "asked while a window of the file was open";
      EXPECT_EQ(asked[0].boxesBefore, 1u) << "asked before the window's question";
      EXPECT_TRUE(MainWindow->RadargramWindows().empty());
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const bool written = c.result == static_cast<int64_t>(cdReloadSaveClose);
    EXPECT_EQ(QFileInfo(file).lastModified() != old, written);
    if (!written) {
      EXPECT_EQ(after.readAll(), bytes) << "not processed, as it was";
    }
  }
}

// Markers on the second channel of a container only: the reopen's close of
// the window asks about them as well.
TEST_F(FilesSavedUnsaved, AReopenAsksAboutAMarkerOnTheSecondChannelOfAContainer) {
  const QString other = data + QStringLiteral("other.dezo");
  ASSERT_TRUE(Write(other, PlainRecord(3)));
  TView2DForm* source = Open();
  ASSERT_NE(source, nullptr);
  const QString second = data + QStringLiteral("second.dezo");
  ASSERT_TRUE(Write(second, PlainRecord(kOpenedTraces)));
  ASSERT_TRUE(source->GetView2DByIndx(1)->LoadFromFile(second));
  TView2DFormProbe::CountChannalView(*source) = 2;
  const QString pair = data + QStringLiteral("pair.frn");
  ASSERT_TRUE(source->WriteToFileToFRNChannals(pair));
  MainWindow->CloseAllChilds();
  MainWindow->OpenFiles({pair});
  TView2DForm* container = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(container, nullptr);
  ASSERT_NO_FATAL_FAILURE(PutMarker(*container, 1));
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  EXPECT_EQ(MainWindow->WMCopyData(cdReloadFile, CopyDataTextBytes(other)), cdReloadFile);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Save the pair.frn file before closed?"));
  EXPECT_EQ(MainWindow->WindowOfFile(pair), container);
  EXPECT_EQ(Markers(*container, 1), 1);
}

class FilesSavedUnsavedSignalled : public FilesSavedUnsaved {
protected:
  // An application object of its own: an earlier test may have ended the
  // one before, whose signal handling this test takes over.
  void SetUp() override {
    RecreateApplication();
    FilesSavedUnsaved::SetUp();
  }
  void TearDown() override {
    FilesSavedUnsaved::TearDown();
    // The signal's handling stays with this application object: the next
    // test gets a fresh one.
    RecreateApplication();
  }
};

// The program is ending on a termination signal, its close held up by a box
// still up: the report that comes meanwhile asks nothing and leaves the work
// in the window, and the close that ends the program writes it: beside the
// file, which the planning program saved meanwhile and which keeps that save,
// the copy named on the standard error.
TEST_F(FilesSavedUnsavedSignalled, WhileTheProgramEndsOnASignalNothingIsAskedAndTheWorkIsKept) {
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
  const QString tool = AddTool(*window, false);
  ASSERT_FALSE(tool.isEmpty());
  TDialogScript::Reset();

  Application->Initialize();
  bool ending = false, closedUnderTheBox = true;
  QByteArray answer;
  size_t boxes = 0;
  int64_t traces = -1;
  int markers = -1, tools = -1;
  TDialogScript::QueueAnswer({IDOK, [&] {
                                raise(SIGTERM);
                                ending = ProcessMessagesUntil([] { return Application->EndingForSignal(); });
                                if (!ending) return;
                                answer = PlanningSavesAndReports();
                                boxes = Boxes().size();
                                traces = window->GetView2DByIndx(0)->NumTraces();
                                markers = Markers(*window);
                                tools = TView2DFormProbe::ToolsTreeView(*window)->Items()->TopCount();
                                closedUnderTheBox = Application->Terminated() || MainWindow->isClosedMain();
                              }});
  TStderrCapture stderrCapture(data + QStringLiteral("stderr"));
  ShowMessage(QStringLiteral("A box the close for the signal waits for"));
  ASSERT_TRUE(ending) << "the signal was not taken";
  EXPECT_FALSE(closedUnderTheBox) << "the program closed while the box was up";
  EXPECT_EQ(answer, "result 102\n");
  EXPECT_EQ(boxes, 1u) << "only the box that was up: nothing asked";
  EXPECT_EQ(traces, kOpenedTraces) << "the window was not read again";
  EXPECT_EQ(markers, 1);
  EXPECT_EQ(tools, 1);

  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); })) << "the program did not end";
  EXPECT_EQ(Boxes().size(), 1u);
  // The planning program's save stays as it was saved.
  QFile left(file);
  ASSERT_TRUE(left.open(QIODevice::ReadOnly));
  EXPECT_EQ(left.readAll(), PlainRecord(kPlanningTraces));
  EXPECT_FALSE(QFile::exists(ChangeFileExt(file, QStringLiteral(".tls"))));
  // The window's work, written beside it by the close that ended the program.
  const QString beside = data + QStringLiteral("line_2.dezo");
  const TStored stored = Stored(beside);
  EXPECT_EQ(stored.traces, kOpenedTraces);
  EXPECT_EQ(stored.markers, 1);
  EXPECT_TRUE(stored.chain.contains(tool.toLatin1())) << "the chain file beside it holds " << tool.toStdString();
  const QStringList told = stderrCapture.LinesWith(beside);
  ASSERT_EQ(told.size(), 1) << "the copy is not named on the standard error";
  EXPECT_TRUE(told[0].endsWith(QStringLiteral("The unsaved profile of ") + file + QStringLiteral(" was written to ") +
                               beside + u'.'))
      << told[0].toStdString();
  EXPECT_EQ(stderrCapture.LinesWith(QStringLiteral("line.dezo was changed on disk since this program read or saved "
                                                   "it (another program saved it): it is not written over."))
                .size(),
            1);
}

// At a termination signal the work of a profile whose file another program
// only touched (its status-change time moved, its bytes as read) goes to its
// own file; one whose bytes may have changed goes beside it, as ever.
class StatusChangeAtASignal : public FilesSavedUnsavedSignalled, public ::testing::WithParamInterface<size_t> {};

TEST_P(StatusChangeAtASignal, TheWorkGoesToItsOwnFileUnlessItsBytesMayHaveChanged) {
  const TTouch& t = Touches()[GetParam()];
  SCOPED_TRACE(t.what);
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
  ASSERT_NO_FATAL_FAILURE(WaitForClockPastStatusChange(file));
  ASSERT_NO_FATAL_FAILURE(t.touch(file));
  TDialogScript::Reset();
  Application->Initialize();
  TStderrCapture stderrCapture(data + QStringLiteral("stderr"));
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); })) << "the program did not end";
  stderrCapture.Restore();
  EXPECT_TRUE(Boxes().empty());
  const QString beside = data + QStringLiteral("line_2.dezo");
  EXPECT_EQ(QFile::exists(beside), t.bytesMayHaveChanged);
  EXPECT_EQ(Stored(t.bytesMayHaveChanged ? beside : file).markers, 1);
  if (t.bytesMayHaveChanged) {
    EXPECT_EQ(Stored(file).markers, 0) << "the file touched stays as it was";
  }
  EXPECT_EQ(stderrCapture.LinesWith(beside).size(), t.bytesMayHaveChanged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Touches, StatusChangeAtASignal, ::testing::Range<size_t>(0, 4));

// The standard error is a pipe whose reader has gone (a logger, or a pager,
// that ended with the session whose end sent the signal): the lines the
// unattended save writes there are lost, the save is not. The work goes
// beside the file another program changed, and the program ends as it should.
TEST_F(FilesSavedUnsavedSignalled, TheWorkIsKeptWhenNobodyReadsTheStandardErrorAnyMore) {
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
  ASSERT_TRUE(Write(file, PlainRecord(kPlanningTraces)));  // another program's save
  TDialogScript::Reset();
  Application->Initialize();
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  std::fflush(stderr);
  const int savedStderr = dup(2);
  dup2(ends[1], 2);
  close(ends[1]);
  const bool raised = raise(SIGHUP) == 0;
  const bool ended = raised && ServeUntil([] { return Application->Terminated(); });
  dup2(savedStderr, 2);
  close(savedStderr);
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Stored(data + QStringLiteral("line_2.dezo")).markers, 1) << "the work beside the file";
  EXPECT_EQ(Stored(file).traces, kPlanningTraces) << "the other program's save stays";
}

// A save past the process's file-size limit (RLIMIT_FSIZE, a shell's
// "ulimit -f") fails with the system's reason instead of ending the program:
// Ctrl+S tells it, leaves the file and no temporary file beside it, and the
// work stays in the window. At the signal that then ends the program, the
// unattended save meets the same limit in every place it tries, tells each
// failure on the standard error, and the program ends as it should.
TEST_F(FilesSavedUnsavedSignalled, ASavePastTheFileSizeLimitIsToldAndTheProgramEndsAsItShould) {
  TFallbackFoldersIn fallback(data + QStringLiteral("fallback"));
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
  const QByteArray before = PlainRecord(kOpenedTraces);
  Application->Initialize();
  rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct TRestore {
    rlimit limit;
    ~TRestore() { setrlimit(RLIMIT_FSIZE, &limit); }
  } restore{old};
  rlimit small = old;
  small.rlim_cur = static_cast<rlim_t>(before.size() / 2);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  TDialogScript::Reset();
  for (int i = 0; i < 3; ++i) TDialogScript::QueueAnswer(mrOk);
  TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('S', {ssCtrl}))->Click();
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(boxes[0].Text.startsWith("Cannot write file \"" + file + "\". " +
                                       QString::fromLocal8Bit(std::strerror(EFBIG))))
      << boxes[0].Text.toStdString();
  const auto leftovers = [&] {
    QStringList found;
    for (const QString& folder : {data, fallback.UserDataFolder(), fallback.TemporaryFolder()})
      for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.endsWith(QStringLiteral(".tmp"))) found << folder + name;
    return found;
  };
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
  QFile kept(file);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), before);
  EXPECT_EQ(Markers(*window), 1) << "the work stays in the window";

  TDialogScript::Reset();
  TStderrCapture stderrCapture(data + QStringLiteral("stderr"));
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); })) << "the program did not end";
  stderrCapture.Restore();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(stderrCapture.LinesWith(QString::fromLocal8Bit(std::strerror(EFBIG))).isEmpty());
  EXPECT_EQ(stderrCapture.LinesWith(QStringLiteral("The unsaved profile of ") + file +
                                    QStringLiteral(" could not be written anywhere: it is lost."))
                .size(),
            1);
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
  ASSERT_TRUE(kept.seek(0));
  EXPECT_EQ(kept.readAll(), before);
}

// A termination signal while the program serves the planning program's
// re-save and waits for that program's answer, which never comes: the wait
// ends within seconds, the file is left as it was, and the program ends.
TEST_F(FilesSavedUnsavedSignalled, ASignalWhileServingARequestEndsTheWaitForThePlanningProgram) {
  const QString log = data + QStringLiteral("planning.log");
  const auto said = [&log] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  QProcess planning;
  planning.setProcessEnvironment(env);
  planning.start(QStringLiteral(IPC_PEER_EXE), {QStringLiteral("silent"), PlanningWindowClass(), log});
  ASSERT_TRUE(ServeUntil([&] { return said().contains(QStringLiteral("ready")); })) << "the stand-in did not come up";
  QFile before(file);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray bytes = before.readAll();
  before.close();
  Application->Initialize();
  const TSignalsInAnswerWaits signalsInWaits;
  std::thread signaller([&] {
    for (int i = 0; i < 300 && !said().contains(QStringLiteral("got")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGTERM);
  });
  const int64_t result = MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(file));
  signaller.join();
  EXPECT_EQ(said(), QStringLiteral("ready\ngot 104\n")) << "the chain was asked for";
  EXPECT_EQ(result, ResaveEnding);
  EXPECT_EQ(planning.state(), QProcess::Running) << "the wait ended with the stand-in's end, not the signal";
  QFile after(file);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), bytes);
  after.close();
  EXPECT_TRUE(ServeUntil([] { return Application->Terminated(); })) << "the program did not end";
  planning.kill();
  planning.waitForFinished(kPatienceMs);
}

// Every signal that ends the program keeps the work: a marker put in an
// opened profile and a tool added to its chain, neither saved, are in its
// file and its chain file once the program ended, whether a shutdown, Ctrl+C,
// Ctrl+\ or a closing terminal (a dropped remote session) ended it.
class FilesKeptAtEverySignal : public FilesSavedUnsavedSignalled, public ::testing::WithParamInterface<int> {};

TEST_P(FilesKeptAtEverySignal, AnOpenedProfilesMarkerAndChainAreWrittenAndTheProgramEnds) {
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(PutMarker(*window));
  const QString tool = AddTool(*window, false);
  ASSERT_FALSE(tool.isEmpty());
  ASSERT_EQ(Stored(file).markers, 0) << "nothing saved yet";
  TDialogScript::Reset();

  Application->Initialize();
  ASSERT_EQ(raise(GetParam()), 0);
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); })) << "the program did not end";
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].Text.toStdString();
  const TStored stored = Stored(file);
  EXPECT_EQ(stored.traces, kOpenedTraces);
  EXPECT_EQ(stored.markers, 1) << "the marker is in the profile";
  EXPECT_TRUE(stored.chain.contains(tool.toLatin1())) << "the chain file holds " << tool.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, FilesKeptAtEverySignal, ::testing::Values(SIGTERM, SIGINT, SIGQUIT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace planning_link_unsaved_test
