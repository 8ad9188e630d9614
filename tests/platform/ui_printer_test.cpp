// The toolkit's printer printing into PDF files: page sizes by orientation,
// one file per job with its title and pages, text at the printer's
// resolution, and an aborted job that leaves nothing. The files are read back with poppler.

#include "platform/ui/canvas.h"
#include "platform/ui/printers.h"
#include "tests/support/patience.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ui_printer_test {

// Runs a poppler tool and returns what it writes to standard output. A tool that can't start, runs
// past kPatienceMs or exits with a nonzero code gives an empty string, on which the callers'
// contains and equality checks fail.
QString Poppler(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(kPatienceMs) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(UiPrinter, LandscapeTurnsThePageAndEachJobIsAFileWithItsTitleAndText) {
  QTemporaryDir dir;
  TPrinter printer;
  printer.SetPdfFolder(dir.path());
  // Taken before the orientation is set, so that landscape can be checked as the exact swap of
  // these two numbers.
  const int portraitWidth = printer.PageWidth(), portraitHeight = printer.PageHeight();
  EXPECT_GT(portraitHeight, portraitWidth);
  printer.SetOrientation(poLandscape);
  EXPECT_EQ(printer.PageWidth(), portraitHeight);
  EXPECT_EQ(printer.PageHeight(), portraitWidth);
  // A long side of 11 inches is 3300 pixels at 300 dots per inch but 792 points, so 3000 tells the
  // two units apart.
  EXPECT_GT(printer.PageWidth(), 3000) << "device pixels, not points";
  // There is a canvas only while a job runs; before BeginDoc it is null.
  EXPECT_EQ(printer.Canvas(), nullptr);

  // Both jobs run on one printer, and each title is set before its BeginDoc. The checks below read
  // the second file, so a title kept over from the first job would fail them.
  for (const QString& title : {QStringLiteral("first job"), QStringLiteral("second job")}) {
    printer.SetTitle(title);
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    TCanvas& canvas = *printer.Canvas();
    EXPECT_EQ(printer.PageWidth(), portraitHeight) << "the running job's page";
    canvas.Font()->SetName(QStringLiteral("Arial"));
    canvas.Font()->SetSize(10);
    // 10 points at 300 dots per inch are about 42 pixels.
    const int height = canvas.TextHeight(QStringLiteral("S"));
    // Text sized for a screen fails the lower bound: 10 points at 96 dots per inch are about 13
    // pixels. The upper bound leaves room for the ascent and descent of the font in use.
    EXPECT_GT(height, 35);
    EXPECT_LT(height, 70);
    canvas.TextOut(printer.PageWidth() / 15, 50, QStringLiteral("Samples= 512 on ") + title);
    // One measured text height below the first line, so the two lines don't overlap. The micro
    // sign checks a character outside ASCII on its way through the PDF and back.
    canvas.TextOut(printer.PageWidth() / 15, 50 + height, QStringLiteral("Wave Speed=100 m/\u00B5s"));
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
  }

  // The extra parentheses keep the macro from splitting the braced list at its comma.
  ASSERT_EQ(printer.PdfFiles(), (QStringList{QDir(dir.path()).filePath(QStringLiteral("job1.pdf")),
                                             QDir(dir.path()).filePath(QStringLiteral("job2.pdf"))}));
  const QString info = Poppler(QStringLiteral("pdfinfo"), {printer.PdfFiles()[1]});
  // The newline in the pattern ends the title, so a longer one that merely starts with these words
  // fails.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+second job\\n")))) << info.toStdString();
  // The document names the program that printed it (this test program here).
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // The name is escaped because a program's file name can hold characters with a meaning in a
  // pattern, such as a dot.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+") + QRegularExpression::escape(program) +
                                               QStringLiteral("\\n"))))
      << info.toStdString();
  // The dash makes pdftotext write to standard output, where Poppler reads it, instead of into a
  // text file.
  const QString text = Poppler(QStringLiteral("pdftotext"), {printer.PdfFiles()[1], QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Samples= 512 on second job"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Wave Speed=100 m/\u00B5s"))) << text.toStdString();
}

// A job of several pages is one file, its pages in the order drawn, each with
// what was drawn on it alone; a new page outside a job is an error.
TEST(UiPrinter, NewPageAddsAPageToTheSameJob) {
  QTemporaryDir dir;
  TPrinter printer;
  printer.SetPdfFolder(dir.path());
  printer.SetOrientation(poLandscape);
  printer.SetTitle(QStringLiteral("three pages"));
  EXPECT_THROW(printer.NewPage(), EPrinter);
  printer.BeginDoc();
  for (int k = 1; k <= 3; ++k) {
    // BeginDoc has already opened the first page, so only pages 2 and 3 need the call. With a call
    // for page 1 as well the file would have four pages and fail the page count below.
    if (k > 1) printer.NewPage();
    ASSERT_TRUE(printer.Printing());
    ASSERT_NE(printer.Canvas(), nullptr);
    EXPECT_GT(printer.PageWidth(), printer.PageHeight()) << "every page landscape";
    // The font is set again on each page, so the test doesn't depend on whether it carries over
    // from the page before.
    printer.Canvas()->Font()->SetName(QStringLiteral("Arial"));
    printer.Canvas()->Font()->SetSize(10);
    printer.Canvas()->TextOut(printer.PageWidth() / 15, 50, QStringLiteral("drawn on page %1").arg(k));
  }
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());
  // EndDoc closes the job for new pages too: the call throws as it did before BeginDoc.
  EXPECT_THROW(printer.NewPage(), EPrinter);

  const QString file = QDir(dir.path()).filePath(QStringLiteral("job1.pdf"));
  ASSERT_EQ(printer.PdfFiles(), QStringList{file});
  // Hidden files are listed as well, so a temporary file left behind by the job would show up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("job1.pdf")});
  const QString info = Poppler(QStringLiteral("pdfinfo"), {file});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+three pages\\n")))) << info.toStdString();
  for (int k = 1; k <= 3; ++k) {
    const QString page = QString::number(k);
    // The same number as first and last page limits the text to that page; simplified drops the
    // line end and form feed after it. As the whole text is compared, words from another page
    // would fail.
    const QString text = Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-f"), page, QStringLiteral("-l"), page,
                                                              file, QStringLiteral("-")})
                             .simplified();
    EXPECT_EQ(text, QStringLiteral("drawn on page %1").arg(k)) << "page " << k;
  }
}

TEST(UiPrinter, AnAbortedJobLeavesNoFileAndAPrinterThatCannotOpenThrows) {
  QTemporaryDir dir;
  TPrinter printer;
  printer.SetPdfFolder(dir.path());
  printer.BeginDoc();
  printer.Canvas()->TextOut(10, 10, QStringLiteral("dropped"));
  printer.Abort();
  // Aborted still tells how the job ended after Printing has gone back to false.
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(printer.PdfFiles().isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  // The folder doesn't exist and BeginDoc throws for it. The failed start must leave no half-open
  // job: the printer isn't printing and has no canvas.
  printer.SetPdfFolder(dir.filePath(QStringLiteral("no/such/folder")));
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(printer.Canvas(), nullptr);
}

}  // namespace ui_printer_test
