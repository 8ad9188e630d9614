// The radargram window's printing (one landscape PDF job per channel with data,
// or one PDF of a page per channel printed into a file, read back with
// poppler's pdfinfo and pdftotext) and bitmap export, with the
// window's layout, zoom and scroll positions restored afterwards.

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/printers.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/patience.h"
#include "tests/support/ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace view2d_print_test {

// Besides the samples, this sets the values that the printed footer is compared with: a window
// width of 100 ns, the number of samples, a stacking of 1, the wave speed, the file name and the
// comment.
void Fill(T2Dview& store, int traces, int longTrace, const QString& fileName) {
  TSettingData& s = *store.Settings();
  s.SetOverStep(2);
  s.RestoreSpanWidth(100);
  s.RestoreLongTrace(longTrace);
  s.SetSpeedLight(100);
  s.SetAdvanceStacking(false);
  s.SetStacking(1);
  s.SetFileName(fileName);
  s.SetComments(QStringLiteral("north side"));
  // The samples run through -48 to 48 with a period of 97. With longTrace 100, t = 1 and j = 3
  // give 103 % 97 - 48 = -42. The period does not divide the trace length, so neighbouring traces
  // differ and the picture has many colours.
  FillRawSums(store, traces, longTrace, [longTrace](int t, int j) {
    return static_cast<int32_t>((int64_t{t} * longTrace + j) % 97) - 48;
  });
}

// A poppler tool's output for a file; empty when it fails.
QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A tool that cannot be started also ends up here, since the wait then returns false. Callers
  // have to treat an empty result as a failure.
  if (!process.waitForFinished(kPatienceMs) || process.exitCode() != 0) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Extracted PDF text has line breaks wherever the page wrapped a line. Reducing all white space to
// single spaces lets a footer be found as one string, however it was wrapped.
QString Simplified(const QString& text) { return text.simplified(); }

class View2DPrint : public ::testing::Test {
protected:
  // channels with data (the others stay empty), 1500 traces of 100 samples.
  TView2DForm* Window(int count, std::initializer_list<int> withData) {
    TView2DForm* window = env.Create(count);
    // All filled channels share one file name, so in a title or footer only the channel number
    // after the name tells them apart.
    for (int c : withData) Fill(*window->GetView2DByIndx(c), 1500, 100, env.dir.filePath(QStringLiteral("line.dezo")));
    window->Paint2D(0);
    return window;
  }
  // Pass -1 for alone when all channels are shown, or the channel number when one chart fills the
  // window. Chart slots without a channel may be null and are skipped.
  static void ExpectLayoutBack(TView2DForm& w, int alone) {
    EXPECT_EQ(TView2DFormProbe::NumChartSizeToWindow(w), alone);
    for (TChart* chart : TView2DFormProbe::Chart_(w))
      if (chart) { EXPECT_EQ(chart->Align(), alClient) << chart->Name().toStdString(); }
  }

  TRadargramEnv env;
};

TEST_F(View2DPrint, EachChannelWithDataIsALandscapeJobWithTheSettingsFooter) {
  TView2DForm* w = Window(3, {0, 2});
  ASSERT_GT(TView2DFormProbe::Bmp_(*w)[0]->Width(), 0);
  // A picture of width 0 is how an empty channel looks here; it is the one that must not get a
  // print job.
  ASSERT_EQ(TView2DFormProbe::Bmp_(*w)[1]->Width(), 0);
  // A known zoom is set so that the test can tell afterwards that printing put it back.
  TView2DFormProbe::ZoomFactor(*w) = 800;
  TPrinter printer;
  printer.SetPdfFolder(env.dir.filePath(QStringLiteral("pdf")));
  // The folder has to exist before printing starts, because a printer whose folder is missing
  // throws.
  ASSERT_TRUE(QDir().mkpath(printer.PdfFolder()));
  w->PrintView2D(printer);

  ASSERT_EQ(printer.PdfFiles().size(), 2);
  // Channel 0's settings serve for both jobs, since Fill gave the two channels the same values.
  const TSettingData& s = *w->GetView2DByIndx(0)->Settings();
  const QString file = s.GetFileName();
  // Jobs are numbered without gaps but titles carry the channel number, so the second job, k = 1,
  // must name channel 2.
  const int channels[] = {0, 2};
  for (int k = 0; k < 2; ++k) {
    const QString pdf = printer.PdfFiles()[k];
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_FALSE(info.isEmpty()) << pdf.toStdString();
    // The file name is escaped because its dots would otherwise match any character, and the
    // newline at the end makes the channel number match as a whole: 2 does not accept 20.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Title:\\s+") + QRegularExpression::escape(file) + u' ' +
                                   QString::number(channels[k]) + u'\n')
                    .match(info)
                    .hasMatch())
        << info.toStdString();
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

    const QString text = Simplified(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("File: ") + file + u' ' + QString::number(channels[k])))
        << text.toStdString();
    // The model and the depth are taken from the settings, while the other values are written out
    // as Fill set them, which also pins down their format, such as the two decimals of 100.00 ns.
    const QString settings = QStringLiteral("GPR Model=%1, Window Depth=%2 m, Window Width=100.00 ns, Samples= 100, "
                                            "Stacking=1, Wave Speed=100 m/\u00B5s")
                                 .arg(s.GetRadarTypeStr(), s.GetSpanDepth());
    EXPECT_TRUE(text.contains(Simplified(settings))) << text.toStdString() << "\n" << settings.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Comments: north side"))) << text.toStdString();
  }
  ExpectLayoutBack(*w, -1);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 800);
}

TEST_F(View2DPrint, APrinterThatCannotStartLeavesTheWindowAsItWasAndPassesTheErrorOn) {
  TView2DForm* w = Window(2, {0, 1});
  TView2DFormProbe::ZoomFactor(*w) = 800;
  TPrinter printer;
  // The folder is deliberately not created, so the print fails as it starts.
  printer.SetPdfFolder(env.dir.filePath(QStringLiteral("missing/folder")));
  EXPECT_THROW(w->PrintView2D(printer), EPrinter);
  // The exception must not leave a job open, and no file may be listed as printed.
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(printer.PdfFiles().isEmpty());
  ExpectLayoutBack(*w, -1);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 800);
}

// The files in folder, hidden ones (a print's temporary file) included.
QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray Bytes(const QString& file) {
  QFile f(file);
  // A file that cannot be opened reads as empty, so a comparison with known content fails if the
  // file has disappeared.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  // A failed ASSERT leaves only this helper; the test that called it goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The print dialog answered with OK on file, and Yes when it asks about
// replacing it; true when it was confirmed. Every box shown is in Shown().
bool ChooseFile(TPrinter& printer, const QString& file) {
  // The Yes is queued only when the file exists, because only then is the question asked. An
  // answer queued without need would stay pending, which the test checks for.
  ScriptPrintIntoFile(file, QFileInfo::exists(file) ? std::optional<int>(mrYes) : std::nullopt);
  return ChoosePrint(printer);
}

// Printed into a file (the print dialog's), the window's channels are the
// pages of one PDF in channel order, each page the one channel's picture and
// footer as a job of its own prints it; a file that is there is replaced after
// the dialog's one Yes, with no other question or refusal.
TEST_F(View2DPrint, IntoAFileEveryChannelIsAPageOfOnePdf) {
  TView2DForm* w = Window(3, {0, 1, 2});
  TView2DFormProbe::ZoomFactor(*w) = 800;
  // Each channel gets a different comment, so the text of a page proves which channel was printed
  // on it.
  const QStringList comments{QStringLiteral("north side"), QStringLiteral("middle strip"),
                             QStringLiteral("south fence")};
  for (int c = 0; c < 3; ++c) w->GetView2DByIndx(c)->Settings()->SetComments(comments[c]);
  const QString file = w->GetView2DByIndx(0)->Settings()->GetFileName();
  const QString out = env.dir.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  const QString existing = QDir(out).filePath(QStringLiteral("old print.pdf"));
  // This is only a PDF header and some text, not a readable document, so pdfinfo finding three
  // pages in it later shows that the file was really replaced.
  WriteBytes(existing, QByteArray("%PDF-1.4 the user's older print"));

  for (const QString& target : {QDir(out).filePath(QStringLiteral("new print.pdf")), existing}) {
    SCOPED_TRACE(target.toStdString());
    // A new printer for each target keeps its list of files to the one printed in this pass.
    TPrinter printer;
    ASSERT_TRUE(ChooseFile(printer, target));
    w->PrintView2D(printer);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    const auto boxes =
        std::count_if(shown.begin(), shown.end(), [](const TShownDialog& d) { return d.Kind == dkMessageBox; });
    EXPECT_EQ(boxes, target == existing ? 1 : 0) << "the one question, no refusal";
    EXPECT_EQ(printer.PdfFiles(), QStringList{target});
    EXPECT_FALSE(printer.Printing());

    // Given a page range, pdfinfo prints a size line for every page, which the expression below
    // counts and measures. Without the range it would print a single size.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                            QStringLiteral("-l"), QStringLiteral("3"), target});
    ASSERT_FALSE(info.isEmpty()) << Bytes(target).left(40).toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    QRegularExpressionMatchIterator sizes =
        QRegularExpression(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+)")).globalMatch(info);
    int pages = 0;
    for (; sizes.hasNext(); ++pages) {
      const QRegularExpressionMatch size = sizes.next();
      EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape, page " << pages + 1;
    }
    EXPECT_EQ(pages, 3);
    for (int c = 0; c < 3; ++c) {
      const QString page = QString::number(c + 1);
      // The range from page to page extracts just that page, and the dash sends the text to
      // standard output. Pages count from 1 and channels from 0, so channel c is on page c + 1.
      const QString text = Simplified(RunTool(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-f"), page, QStringLiteral("-l"), page, target,
                                               QStringLiteral("-")}));
      EXPECT_TRUE(text.contains(QStringLiteral("File: ") + file + u' ' + QString::number(c))) << text.toStdString();
      // More than one footer would mean that another channel was printed onto the same page.
      EXPECT_EQ(text.count(QStringLiteral("File: ")), 1) << "one footer on page " << c + 1;
      EXPECT_TRUE(text.contains(QStringLiteral("Samples= 100, Stacking=1, Wave Speed=100 m/\u00B5s")))
          << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("Comments: ") + comments[c])) << text.toStdString();
    }
    // The older print was written before the loop, so both passes end with the same two files. A
    // temporary file left behind would make it three.
    EXPECT_EQ(FilesIn(out).size(), 2) << FilesIn(out).join(u' ').toStdString() << ": nothing left beside";
    ExpectLayoutBack(*w, -1);
    EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 800);
  }
}

// A failure on the second channel's page aborts the whole print: the file the
// user chose keeps its bytes, nothing is left beside it, no job stays open, and
// the window comes back as it was.
TEST_F(View2DPrint, AFailureOnTheSecondChannelLeavesTheFileThatWasThere) {
  TView2DForm* w = Window(3, {0, 1, 2});
  TView2DFormProbe::ZoomFactor(*w) = 800;
  const QString out = env.dir.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  const QString target = QDir(out).filePath(QStringLiteral("plan.pdf"));
  const QByteArray old("%PDF-1.4 the user's older print");
  WriteBytes(target, old);
  TPrinter printer;
  ASSERT_TRUE(ChooseFile(printer, target));

  // Channel 1's chart fails while it is drawn for its page (into a picture,
  // not on the screen).
  bool armed = true;
  TChart* second = TView2DFormProbe::Chart_(*w)[1];
  second->OnAfterDraw = [&armed, second](TObject*) {
    // Painting on the screen uses the chart's own canvas and is let through. Only drawing into a
    // picture throws, so the failure comes during the print, after channel 0 has had its turn.
    if (!armed || second->DrawCanvas() == second->Canvas()) return;
    throw EPrinter("the second channel could not be drawn");
  };
  EXPECT_THROW(w->PrintView2D(printer), EPrinter);
  armed = false;
  // The handler refers to a local variable of this test, so it has to be removed before the chart
  // can be drawn again after the test has ended.
  second->OnAfterDraw = nullptr;

  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(printer.PdfFiles().isEmpty());
  // The bytes are compared, not just the presence of the file, so a target that was truncated or
  // partly overwritten would be noticed.
  EXPECT_EQ(Bytes(target), old);
  EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("plan.pdf")}) << "no temporary file left";
  ExpectLayoutBack(*w, -1);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 800);
}

TEST_F(View2DPrint, ExportWritesEveryChannelWithItsAxesAndKeepsTheScrollPositions) {
  TView2DForm* w = Window(3, {0, 1, 2});
  w->SetScrollBars();
  ASSERT_GT(TView2DFormProbe::HorScrollBar(*w)->Max(), 0) << "a profile wider than the window";
  // The middle is used because a bar that was reset to its start or moved to its end would then
  // show a different position.
  TView2DFormProbe::HorScrollBar(*w)->SetPosition(TView2DFormProbe::HorScrollBar(*w)->Max() / 2);
  const int position = TView2DFormProbe::HorScrollBar(*w)->Position();
  const QString name = env.dir.filePath(QStringLiteral("a.bmp"));
  ASSERT_TRUE(w->isPresentFileIndex(name));
  EXPECT_TRUE(w->SaveToBmp(name));
  for (int i = 0; i < 3; ++i) {
    // The channel number goes between the name and the extension: a.bmp becomes a_0.bmp, a_1.bmp
    // and a_2.bmp. The plain name itself is not written.
    const QString path = env.dir.filePath(QStringLiteral("a_%1.bmp").arg(i));
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    TBitmap bmp;
    TFileStream stream(path, fmOpenRead);
    bmp.LoadFromStream(stream);
    // The whole profile at 1:1 and the axes around it, the radargram drawn.
    EXPECT_GT(bmp.Width(), 1500) << i;
    EXPECT_GT(bmp.Height(), 100) << i;
    std::set<TColor> colours;
    // Looks along the middle row, but only at the middle half of the width, to stay clear of the
    // axes at the sides. A blank chart would give very few colours there, far from the more than
    // ten required.
    for (int x = bmp.Width() / 4; x < bmp.Width() * 3 / 4; ++x) colours.insert(bmp.Canvas()->Pixels(x, bmp.Height() / 2));
    EXPECT_GT(colours.size(), 10u) << i;
  }
  EXPECT_FALSE(QFileInfo::exists(name));
  ExpectLayoutBack(*w, -1);
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Position(), position);
}

TEST_F(View2DPrint, AChannelShownAloneIsExportedAloneAndStaysAlone) {
  TView2DForm* w = Window(3, {0, 1, 2});
  // A double click on a chart makes it fill the window; the handler is called directly with
  // channel 1's chart as the sender.
  w->ChartViewDblClick(TView2DFormProbe::Chart_(*w)[1]);
  ASSERT_EQ(TView2DFormProbe::NumChartSizeToWindow(*w), 1);
  const QString name = env.dir.filePath(QStringLiteral("a.bmp"));
  EXPECT_TRUE(w->SaveToBmp(name));
  // The file carries the channel's own number even when it is the only one exported, so it is
  // a_1.bmp and not a_0.bmp.
  EXPECT_TRUE(QFileInfo::exists(env.dir.filePath(QStringLiteral("a_1.bmp"))));
  EXPECT_FALSE(QFileInfo::exists(env.dir.filePath(QStringLiteral("a_0.bmp"))));
  EXPECT_FALSE(QFileInfo::exists(env.dir.filePath(QStringLiteral("a_2.bmp"))));
  EXPECT_EQ(TView2DFormProbe::NumChartSizeToWindow(*w), 1);
}

TEST_F(View2DPrint, AFileThatCannotBeWrittenIsReportedAndTheWindowComesBack) {
  TView2DForm* w = Window(2, {0, 1});
  // With channel 0 shown alone just one file is attempted, so one queued answer is enough.
  w->ChartViewDblClick(TView2DFormProbe::Chart_(*w)[0]);
  w->SetScrollBars();
  TView2DFormProbe::HorScrollBar(*w)->SetPosition(TView2DFormProbe::HorScrollBar(*w)->Max() / 3);
  const int position = TView2DFormProbe::HorScrollBar(*w)->Position();
  // The answer has to be queued before the export, because the error box appears while SaveToBmp
  // is still running.
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(w->SaveToBmp(env.dir.filePath(QStringLiteral("missing/a.bmp"))));
  const auto shown = TDialogScript::Shown();
  ASSERT_FALSE(shown.empty());
  // The message must name the numbered file that could not be written, not the name that was
  // passed in.
  EXPECT_TRUE(shown.back().Text.contains(QStringLiteral("missing/a_0.bmp"))) << shown.back().Text.toStdString();
  // Channel 0 must still be the one shown alone: a failed export restores the same state as a
  // successful one.
  ExpectLayoutBack(*w, 0);
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Position(), position);
}

}  // namespace view2d_print_test
