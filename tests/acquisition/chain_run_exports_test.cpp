// The Export menu's commands and File > Print given while a run of the active
// window's chain is on the stack (its tools serve the messages between their
// rounds, and the chain's tool has processed half of the channel): the status
// bar says at once that the command waits, nothing is asked or written while
// the run goes on, and the command comes with its dialog once the run has
// ended, writing the fully processed channel, as the same export made after
// the run writes it. An export's own write, which serves the messages between
// the traces of a text file, lets no run start under it: a run asked for
// meanwhile comes after the file is written.

#include "acquisition/main_form.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "platform/ui/printers.h"
#include "platform/ui/status_bar.h"
#include "profiledata/channel_store.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/chain_run_hold.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <memory>
#include <ostream>

namespace chain_run_exports_test {

using chain_run_hold::PassingTool;
using chain_run_hold::RunChainCalling;

constexpr int kTraces = 12;

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString StatusLine() { return TMainWindowProbe::StatusBar()->Panel(3).Text; }

// The Export menu's item of that caption.
TMenuItem* ExportItem(const char* caption) {
  TMenuItem* menu = TMainWindowProbe::ExportMenu();
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->Caption() == QLatin1String(caption)) return menu->Items(i);
  ADD_FAILURE() << "no Export > " << caption;
  return nullptr;
}

class TOpenedLine : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    out = program.path() + QStringLiteral("/out/");
    ASSERT_TRUE(QDir().mkpath(out));
    file = data + QStringLiteral("line.dezo");
    QFile line(file);
    const QByteArray record = record_fixtures::PlainRecord(kTraces);
    ASSERT_TRUE(line.open(QIODevice::WriteOnly) && line.write(record) == record.size());
  }
  void TearDown() override {
    TDialogScript::Reset();
    TMainWindowTest::TearDown();
  }
  // The file opened as File > Open opens it, drawn.
  TView2DForm* Open() {
    MainWindow->OpenFiles({file});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    if (window) {
      EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), kTraces);
    }
    return window;
  }
  // The export the menu item makes into target.
  static void Export(const char* item, const QString& target) {
    TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
    if (TMenuItem* command = ExportItem(item)) command->Click();
  }

  QString out;
  QString file;
};

struct TExportCase {
  const char* name;
  const char* item;
  const char* extension;
};

void PrintTo(const TExportCase& c, std::ostream* os) { *os << c.name; }

const TExportCase kExports[] = {
    {"Text", "to text", ".dat"},
    {"SegY", "to SEG-Y", ".seg"},
    {"Bitmap", "to bitmap", ".bmp"},
};

class ChainRunExports : public TOpenedLine, public ::testing::WithParamInterface<TExportCase> {};

TEST_P(ChainRunExports, IsToldAtOnceAndWritesTheProcessedChannelOnceTheRunHasEnded) {
  const TExportCase& c = GetParam();
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  const auto target = [&](const char* name) { return out + QLatin1String(name) + QLatin1String(c.extension); };
  // What the channel holds before its chain has a tool.
  Export(c.item, target("raw"));
  ASSERT_FALSE(ReadAll(target("raw")).isEmpty());
  TDialogScript::Reset();

  // Answered whenever the dialog comes.
  TDialogScript::QueueFiles({{}, std::vector<QString>{target("during")}});
  QString statusDuring;
  size_t askedDuring = 99;
  bool writtenDuring = true;
  RunChainCalling(
      *window,
      [&] {
        if (TMenuItem* command = ExportItem(c.item)) command->Click();
        Application->ProcessMessages();
        statusDuring = StatusLine();
        askedDuring = TDialogScript::Shown().size();
        writtenDuring = QFile::exists(target("during"));
      },
      /*negates=*/true);
  EXPECT_EQ(askedDuring, 0u) << "the dialog came during the run";
  EXPECT_FALSE(writtenDuring) << "written during the run";
  EXPECT_TRUE(statusDuring.contains(QStringLiteral("line.dezo is exported once the processing running now has ended.")))
      << statusDuring.toStdString();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return QFile::exists(target("during")); })) << "never exported";
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_FALSE(StatusLine().contains(QStringLiteral("is exported once"))) << "nothing waits any more";

  Export(c.item, target("after"));
  const QByteArray processed = ReadAll(target("after"));
  ASSERT_FALSE(processed.isEmpty());
  EXPECT_NE(processed, ReadAll(target("raw"))) << "the chain's tool changes what is exported";
  EXPECT_TRUE(ReadAll(target("during")) == processed) << "the channel as the run left it half-way";
}

INSTANTIATE_TEST_SUITE_P(Commands, ChainRunExports, ::testing::ValuesIn(kExports),
                         [](const ::testing::TestParamInfo<TExportCase>& info) { return info.param.name; });

class ChainRunPrint : public TOpenedLine {};

TEST_F(ChainRunPrint, IsToldAtOnceAndPrintsOnceTheRunHasEnded) {
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  const QString pdf = program.path() + QStringLiteral("/pdf");
  ASSERT_TRUE(QDir().mkpath(pdf));
  Printer()->SetPdfFolder(pdf);
  const qsizetype before = Printer()->PdfFiles().size();
  TDialogScript::QueuePrint(TPrintAnswer{});
  QString statusDuring;
  size_t askedDuring = 99;
  qsizetype printedDuring = 99;
  RunChainCalling(
      *window,
      [&] {
        TMainWindowProbe::PrintMenuItem()->Click();
        Application->ProcessMessages();
        statusDuring = StatusLine();
        askedDuring = TDialogScript::Shown().size();
        printedDuring = Printer()->PdfFiles().size();
      },
      /*negates=*/true);
  EXPECT_EQ(askedDuring, 0u) << "the print dialog came during the run";
  EXPECT_EQ(printedDuring, before) << "printed during the run";
  EXPECT_TRUE(statusDuring.contains(QStringLiteral("line.dezo is printed once the processing running now has ended.")))
      << statusDuring.toStdString();
  EXPECT_TRUE(ProcessMessagesUntil([&] { return Printer()->PdfFiles().size() == before + 1; })) << "never printed";
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_FALSE(StatusLine().contains(QStringLiteral("is printed once"))) << "nothing waits any more";
  Printer()->SetPdfFolder(QString());
}

// Two commands given during one run, the export of one window and the close
// of another, are told in one sentence on the status line, whole within the
// line's room at the window's size; once the run has ended both are carried
// out.
class TwoCommandsDuringARun : public TOpenedLine {};

TEST_F(TwoCommandsDuringARun, AreToldInOneSentenceThatTheStatusLineShowsWhole) {
  MainWindow->Show();
  MainWindow->SetBounds(0, 0, 1100, 800);
  const QString second = data + QStringLiteral("p.dezo");
  {
    QFile other(second);
    const QByteArray record = record_fixtures::PlainRecord(kTraces);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write(record) == record.size());
  }
  MainWindow->OpenFiles({second});
  TView2DForm* closed = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(closed, nullptr);
  const std::shared_ptr<const bool> closedAlive = closed->WindowAlive();
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window, closed);
  const QString target = out + QStringLiteral("during.dat");
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  QString statusDuring;
  RunChainCalling(*window, [&] {
    if (TMenuItem* command = ExportItem("to text")) command->Click();
    closed->CloseByUser();
    Application->ProcessMessages();
    statusDuring = StatusLine();
  });
  const QString told =
      QStringLiteral("After the processing running now: line.dezo is exported, p.dezo closes.");
  EXPECT_TRUE(statusDuring.endsWith(told)) << statusDuring.toStdString();
  TStatusBar* bar = TMainWindowProbe::StatusBar();
  TCanvas& canvas = *bar->Canvas();
  canvas.Font()->Assign(*bar->Font());
  EXPECT_LE(canvas.TextWidth(statusDuring), bar->ClientWidth() - bar->PanelRect(3).Left - 2)
      << "cut at the window's edge: " << statusDuring.toStdString();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return QFile::exists(target) && !*closedAlive; }))
      << "not both carried out";
  EXPECT_FALSE(StatusLine().contains(QStringLiteral("once"))) << "nothing waits any more";
}

// The text export serves the messages after each trace it writes. The Tools
// page's run of the chain asked for there waits for the file: every trace of
// it is the channel as it was when the export began (as the export made before
// holds it), and the run's result comes after.
class ChainRunExportWrite : public TOpenedLine {};

TEST_F(ChainRunExportWrite, ARunAskedForWhileTheTextIsWrittenComesAfterTheFile) {
  TView2DForm* window = Open();
  ASSERT_NE(window, nullptr);
  const QString raw = out + QStringLiteral("raw.dat");
  const QString written = out + QStringLiteral("written.dat");
  const QString after = out + QStringLiteral("after.dat");
  Export("to text", raw);
  ASSERT_FALSE(ReadAll(raw).isEmpty());
  // A tool in the chain that has not run yet.
  window->AppendToolNode(std::make_unique<PassingTool>(*window, nullptr, /*negates=*/true));

  bool askedWhileWriting = false;
  QTimer::singleShot(0, [&] {
    // The export's file is being written under a hidden name beside its place
    // (only raw.dat and its companion are there besides).
    askedWhileWriting = QDir(out).entryList(QDir::Files | QDir::Hidden).size() > 2;
    window->Paint2D(0);
  });
  Export("to text", written);
  ASSERT_TRUE(QFile::exists(written));
  EXPECT_TRUE(askedWhileWriting) << "the run was asked for outside the write";
  EXPECT_TRUE(ReadAll(written) == ReadAll(raw)) << "traces of the run's result in the file";
  Export("to text", after);
  EXPECT_NE(ReadAll(after), ReadAll(raw)) << "the run never came";
}

}  // namespace chain_run_exports_test
