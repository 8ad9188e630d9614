// The print dialog answered from the script: OK prints, a cancel does not; the
// printer, file and settings chosen there are where and how the printer's next
// jobs print, also when the system's dialog chose them; the page range the
// caller offers bounds the pages the user gives.

#include "platform/ui/canvas.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/printers.h"
#include "tests/support/ui_test_support.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ui_print_dialog_test {

// One job with a line of text on it.
void PrintJob(TPrinter& printer, const QString& text) {
  printer.BeginDoc();
  printer.Canvas()->TextOut(100, 100, text);
  printer.EndDoc();
}

// "W x H" of a PDF's first page in points, as pdfinfo reports it.
QString PdfPageSize(const QString& file) {
  QProcess process;
  process.start(QStringLiteral("pdfinfo"), {file});
  if (!process.waitForFinished(kPatienceMs) || process.exitCode() != 0) return QString();
  const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
                                           .match(QString::fromUtf8(process.readAllStandardOutput()));
  if (!size.hasMatch()) return QString();
  return QStringLiteral("%1 x %2").arg(qRound(size.captured(1).toDouble())).arg(qRound(size.captured(2).toDouble()));
}

class UiPrintDialog : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TDialogScript::Reset();
    folder = dir.filePath(QStringLiteral("jobs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    printer.SetPdfFolder(folder);
  }
  void TearDown() override {
    EXPECT_EQ(TDialogScript::Pending(), 0);
    TDialogScript::Reset();
  }
  QTemporaryDir dir;
  QString folder;
  TPrinter printer;
};

TEST_F(UiPrintDialog, OnlyOkPrintsAndTheDialogIsRecorded) {
  const std::pair<std::optional<TPrintAnswer>, bool> cases[] = {{TPrintAnswer{}, true}, {std::nullopt, false}};
  for (const auto& [answer, prints] : cases) {
    TDialogScript::Reset();
    TDialogScript::QueuePrint(answer);
    EXPECT_EQ(ChoosePrint(printer), prints);
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, dkPrint);
    EXPECT_EQ(shown[0].Caption, QStringLiteral("Print"));
    EXPECT_EQ(shown[0].MaxPage, 0) << "no page range offered";
  }
}

// The file chosen in the dialog takes the next jobs, before the PDF folder, in
// the orientation chosen there; choosing a printer afterwards ends it.
TEST_F(UiPrintDialog, TheChosenFileAndOrientationAreWhereAndHowTheJobsPrint) {
  PrintJob(printer, QStringLiteral("before"));
  ASSERT_EQ(printer.PdfFiles(), QStringList{QDir(folder).filePath(QStringLiteral("job1.pdf"))});
  const QString portrait = PdfPageSize(printer.PdfFiles().back());
  ASSERT_FALSE(portrait.isEmpty());

  const QString chosen = dir.filePath(QStringLiteral("chosen plan.pdf"));
  TPrintAnswer toFile;
  toFile.OutputFile = chosen;
  toFile.Orientation = poLandscape;
  TDialogScript::QueuePrint(toFile);
  ASSERT_TRUE(ChoosePrint(printer));
  EXPECT_GT(printer.PageWidth(), printer.PageHeight());
  PrintJob(printer, QStringLiteral("into the chosen file"));
  ASSERT_TRUE(QFileInfo(chosen).size() > 0);
  EXPECT_EQ(printer.PdfFiles().back(), chosen);
  EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("job2.pdf"))));
  const QStringList sides = portrait.split(QStringLiteral(" x "));
  ASSERT_EQ(sides.size(), 2);
  EXPECT_EQ(PdfPageSize(chosen), sides[1] + QStringLiteral(" x ") + sides[0]) << "the page is turned";

  // The dialog opens again with the file chosen; a printer chosen now ends
  // printing into it (here the PDF folder takes the job instead).
  TPrintAnswer toPrinter;
  toPrinter.PrinterName = QStringLiteral("Office printer");
  TDialogScript::QueuePrint(toPrinter);
  ASSERT_TRUE(ChoosePrint(printer));
  EXPECT_EQ(TDialogScript::Shown().back().FileName, chosen);
  EXPECT_TRUE(printer.OutputFile().isEmpty());
  const qint64 written = QFileInfo(chosen).size();
  PrintJob(printer, QStringLiteral("after"));
  EXPECT_EQ(QFileInfo(chosen).size(), written);
  EXPECT_TRUE(printer.PdfFiles().back().endsWith(QStringLiteral("job3.pdf"))) << printer.PdfFiles().back().toStdString();
}

// The system's dialog works on a device that shows the printer's settings and
// leaves the user's choices on it: the printer keeps them for its jobs and
// shows them again the next time.
TEST_F(UiPrintDialog, WhatTheSystemDialogLeavesIsKeptAndShownAgain) {
  const QString file = dir.filePath(QStringLiteral("from the dialog.pdf"));
  QPrinter chosen(QPrinter::HighResolution);
  printer.LoadSettings(chosen);
  EXPECT_TRUE(chosen.outputFileName().isEmpty());
  EXPECT_EQ(chosen.pageLayout().orientation(), QPageLayout::Portrait);
  // The user's choices.
  chosen.setOutputFileName(file);
  chosen.setPageSize(QPageSize(QPageSize::A5));
  chosen.setPageOrientation(QPageLayout::Landscape);
  chosen.setCopyCount(3);
  chosen.setColorMode(QPrinter::GrayScale);
  chosen.setPrintRange(QPrinter::PageRange);
  chosen.setFromTo(1, 1);
  printer.TakeSettings(chosen);
  EXPECT_EQ(printer.OutputFile(), file);
  EXPECT_EQ(printer.Orientation(), poLandscape);
  EXPECT_EQ(printer.Copies(), 3);
  EXPECT_EQ(printer.FromPage(), 1);
  EXPECT_EQ(printer.ToPage(), 1);

  QPrinter again(QPrinter::HighResolution);
  printer.LoadSettings(again);
  EXPECT_EQ(again.outputFileName(), file);
  EXPECT_EQ(again.pageLayout().pageSize().id(), QPageSize::A5);
  EXPECT_EQ(again.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(again.copyCount(), 3);
  EXPECT_EQ(again.colorMode(), QPrinter::GrayScale);
  EXPECT_EQ(again.fromPage(), 1);

  // The job goes into the file, on a landscape A5 page (595 x 420 points).
  PrintJob(printer, QStringLiteral("A5"));
  EXPECT_EQ(printer.PdfFiles().back(), file);
  EXPECT_EQ(PdfPageSize(file), QStringLiteral("595 x 420"));
}

TEST_F(UiPrintDialog, AnAbortedJobLeavesNoChosenFile) {
  const QString chosen = dir.filePath(QStringLiteral("dropped.pdf"));
  TPrintAnswer toFile;
  toFile.OutputFile = chosen;
  TDialogScript::QueuePrint(toFile);
  ASSERT_TRUE(ChoosePrint(printer));
  printer.BeginDoc();
  printer.Abort();
  EXPECT_FALSE(QFileInfo::exists(chosen));
  EXPECT_TRUE(printer.PdfFiles().isEmpty());
}

// The text pdftotext reads from a PDF, or from its page given (counted from
// 1); empty when it reads none.
QString PdfText(const QString& file, int page = 0) {
  QStringList arguments;
  if (page > 0)
    arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
  arguments << file << QStringLiteral("-");
  QProcess process;
  process.start(QStringLiteral("pdftotext"), arguments);
  if (!process.waitForFinished(kPatienceMs) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The pages of a PDF as pdfinfo counts them; 0 when it reads none.
int PdfPages(const QString& file) {
  QProcess process;
  process.start(QStringLiteral("pdfinfo"), {file});
  if (!process.waitForFinished(kPatienceMs) || process.exitCode() != 0) return 0;
  const QRegularExpressionMatch pages =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(process.readAllStandardOutput()));
  return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// The files in folder, hidden ones (a job's own temporary file) included.
QStringList AllFiles(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Printing into a file that is there already (the user's, which this program
// never read) asks first, as the save dialogs do, with No as the default. No
// prints nothing and leaves the printer as it was; Yes has the job replace
// that file with the whole print when it ends, every page of it, and an
// aborted job leaves it as it was, whichever page it stopped on. A file nobody
// answered for stays refused.
TEST_F(UiPrintDialog, AFileThatIsThereIsReplacedByThePrintOnlyAfterYes) {
  const QByteArray old("%PDF-1.4 the user's own plan");
  const QString chosen = dir.filePath(QStringLiteral("plan.pdf"));
  const struct {
    const char* what;
    int answer;
    bool aborted;
    int pages;  // drawn before the job ends or is aborted
  } cases[] = {{"No", mrNo, false, 1},
               {"Yes", mrYes, false, 1},
               {"Yes, three pages", mrYes, false, 3},
               {"Yes, the job aborted", mrYes, true, 1},
               {"Yes, the job aborted on its second page", mrYes, true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    printer.SetOutputFile(QString());
    {
      QFile file(chosen);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(old), old.size());
    }
    TPrintAnswer toFile;
    toFile.OutputFile = chosen;
    TDialogScript::QueuePrint(toFile);
    TDialogScript::QueueAnswer(c.answer);
    EXPECT_EQ(ChoosePrint(printer), c.answer == mrYes);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Kind, dkMessageBox);
    EXPECT_EQ(shown[1].Text, chosen + QStringLiteral(" already exists.\nDo you want to replace it?"));
    EXPECT_EQ(shown[1].Buttons, mbYesNo);
    EXPECT_EQ(shown[1].DefaultResult, mrNo) << "Enter keeps the file";
    if (c.answer == mrNo) {
      EXPECT_TRUE(printer.OutputFile().isEmpty()) << "nothing chosen";
    } else {
      printer.BeginDoc();
      for (int page = 1; page <= c.pages; ++page) {
        if (page > 1) printer.NewPage();
        printer.Canvas()->TextOut(100, 100, QStringLiteral("the new plan, page %1").arg(page));
      }
      if (c.aborted) printer.Abort();
      else printer.EndDoc();
    }
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    if (c.answer == mrYes && !c.aborted) {
      EXPECT_TRUE(now.startsWith("%PDF-")) << now.left(16).toStdString();
      EXPECT_EQ(PdfPages(chosen), c.pages);
      for (int page = 1; page <= c.pages; ++page) {
        EXPECT_EQ(PdfText(chosen, page).simplified(), QStringLiteral("the new plan, page %1").arg(page));
      }
    } else {
      EXPECT_EQ(now, old);
    }
    EXPECT_EQ(AllFiles(dir.path()), QStringList{QStringLiteral("plan.pdf")}) << "no temporary file left";
  }
}

// Only the answer counts: a file named to print into without the dialog's
// Yes (this program never read or wrote it) is refused before the job starts,
// naming it, and stays as it was.
TEST_F(UiPrintDialog, AFileThatIsThereIsNotReplacedUnasked) {
  const QByteArray old("someone's print");
  const QString other = dir.filePath(QStringLiteral("other.pdf"));
  {
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(old), old.size());
  }
  printer.SetOutputFile(other);
  try {
    printer.BeginDoc();
    ADD_FAILURE() << "the job started";
  } catch (const EPrinter& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(other)) << e.what();
  }
  EXPECT_FALSE(printer.Printing());
  QFile file(other);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), old);
  printer.SetOutputFile(QString());
}

// The caller's range bounds the pages; the pages given are the printer's.
TEST_F(UiPrintDialog, ThePagesGivenLieInTheOfferedRange) {
  struct TCase {
    const char* what;
    int min, max;
    std::optional<std::pair<int, int>> pages;
    bool accepted;
    int from, to;
  };
  const TCase cases[] = {
      {"all pages", 1, 1, std::nullopt, true, 0, 0},
      {"page 1 of 1", 1, 1, std::pair{1, 1}, true, 1, 1},
      {"pages 2 to 3 of 5", 1, 5, std::pair{2, 3}, true, 2, 3},
      {"page 2 of 1", 1, 1, std::pair{2, 2}, false, 0, 0},
      {"pages without a range offered", 0, 0, std::pair{1, 1}, false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    printer.SetPageRange(0, 0);
    TPrintAnswer answer;
    answer.Pages = c.pages;
    TDialogScript::QueuePrint(answer);
    {
      const TUnexpectedDialogRecorder unexpected;
      EXPECT_EQ(ChoosePrint(printer, c.min, c.max), c.accepted);
      EXPECT_EQ(unexpected.Descriptions().empty(), c.accepted);
    }
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown()[0].MinPage, c.max > 0 ? c.min : 0);
    EXPECT_EQ(TDialogScript::Shown()[0].MaxPage, c.max);
    EXPECT_EQ(printer.FromPage(), c.from);
    EXPECT_EQ(printer.ToPage(), c.to);
  }
}

}  // namespace ui_print_dialog_test
