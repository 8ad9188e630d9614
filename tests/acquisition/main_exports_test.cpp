// The main window's Export and Import commands on real radargram windows: the
// dialogs as each command sets them (and puts them back), the files of one and
// of one enlarged channel among three, the replace question, the bitmap
// export's names, a SEG-Y export imported again into a new window, and SEG-Y
// files of other programs (made by segyio): a 16-bit GPR line comes back from
// two round trips sample for sample as segyio reads it, the picture of an
// imported reflection shows it, and a refused import leaves no window behind.

#include "acquisition/main_form.h"

#include "acquisition/channel_export.h"
#include "acquisition/command_line.h"
#include "platform/ipc/copy_data.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/chart.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/nmea.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "raster/raster_library.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/profiledata/segyio_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace main_exports_test {

using record_fixtures::PlainRecord;
using segyio_fixtures::MakeSegyFile;
using segyio_fixtures::ReadSegyFile;
using segyio_fixtures::SegyioAvailable;
using segyio_fixtures::TSegyContent;

const QByteArray kGgaA = "$GPGGA,120000.00,5030.50000,N,03015.25000,E,1,08,0.9,100.0,M,,M,,*00";
const QByteArray kGgaB = "$GPGGA,120001.00,5030.51000,N,03015.26000,E,1,08,0.9,100.0,M,,M,,*00";

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A segyio file of the acquisition program's byte order (see segyio_fixtures.h).
QJsonObject Described(int format, int samples, int traces, int interval, const char* signal) {
  return QJsonObject{{"format", format}, {"endian", "big"},        {"samples", samples},
                     {"traces", traces}, {"interval", interval}, {"signal", signal}};
}

class MainExports : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    out = program.path() + QStringLiteral("/out/");
    ASSERT_TRUE(QDir().mkpath(out));
  }
  // Opens a record as the program link does; the new window.
  TView2DForm* Open(const QString& name, const QByteArray& bytes) {
    const QString path = data + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_EQ(MainWindow->WMCopyData(cdOpenFile, CopyDataTextBytes(path)), 100);
    return dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild());
  }
  // A container of three channels (the same record in each), opened.
  TView2DForm* OpenThreeChannels() {
    TView2DForm* single = Open(QStringLiteral("three.dezo"), PlainRecord(3, "1=" + kGgaA + "\r\n2=" + kGgaB));
    for (int i = 1; i < 3; ++i) {
      T2Dview* store = single->GetView2DByIndx(i);
      EXPECT_NE(store, nullptr);
      if (store) {
        EXPECT_TRUE(store->LoadFromFile(data + QStringLiteral("three.dezo")));
      }
    }
    EXPECT_TRUE(single->WriteToFileToFRNChannals(data + QStringLiteral("three.frn")));
    MainWindow->CloseAllChilds();
    EXPECT_EQ(MainWindow->WMCopyData(cdReloadFile, CopyDataTextBytes(data + QStringLiteral("three.frn"))), 102);
    auto* window = dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild());
    EXPECT_NE(window, nullptr);
    if (window) {
      EXPECT_EQ(TView2DFormProbe::CountChannalView(*window), 3);
    }
    return window;
  }
  static std::vector<TShownDialog> Shown(TDialogKind kind) {
    std::vector<TShownDialog> shown;
    for (const TShownDialog& d : TDialogScript::Shown())
      if (d.Kind == kind) shown.push_back(d);
    return shown;
  }
  QStringList OutFiles() const {
    QStringList names = QDir(out).entryList(QDir::Files);
    names.sort();
    return names;
  }
  // File > Import > from SEG-Y with the file chosen; `boxes` message boxes are
  // answered with OK and the trace-step question is cancelled.
  bool ImportSegY(const QString& file, int boxes = 0) {
    TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
    for (int i = 0; i < boxes; ++i) TDialogScript::QueueAnswer(IDOK);
    TDialogScript::QueueModal([](TForm&) {});
    return MainWindow->ImportSegY();
  }
  // File > Export > to SEG-Y of the active window into `file`.
  void ExportSegY(const QString& file) {
    TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
    MainWindow->ToSEGYExportViewMenuClick();
  }
  static std::vector<QString> MessageTexts() {
    std::vector<QString> texts;
    for (const TShownDialog& d : Shown(dkMessageBox)) texts.push_back(d.Text);
    return texts;
  }
  // The other file holds the same traces as segyio reads them: count, length,
  // interval and every sample.
  static void ExpectSameTraces(const TSegyContent& file, const QString& other) {
    const std::optional<TSegyContent> back = ReadSegyFile(other);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Traces, file.Traces);
    ASSERT_EQ(back->Samples, file.Samples);
    EXPECT_EQ(back->Interval, file.Interval);
    for (int64_t t = 0; t < file.Traces; ++t)
      for (int32_t k = 0; k < file.Samples; ++k)
        ASSERT_EQ(back->Data[size_t(t)][size_t(k)], file.Data[size_t(t)][size_t(k)])
            << "trace " << t << " sample " << k;
  }

  QString out;
};

TEST_F(MainExports, SegYAndTextOfOneChannelWithTheirCompanionsAndTheDialogPutBack) {
  TView2DForm* window = Open(QStringLiteral("line.dezo"), PlainRecord(4, "1=" + kGgaA + "\r\n3=" + kGgaB));
  ASSERT_NE(window, nullptr);
  T2Dview* first = window->GetView2DByIndx(0);
  TSaveDialog* dialog = MainWindow->SaveDialog();
  dialog->SetFilter(QStringLiteral("Profiles|*.dezo"));
  dialog->SetDefaultExt(QStringLiteral(".dezo"));
  dialog->SetTitle(QStringLiteral("Save"));

  struct TCase {
    void (DUvova3DuruZuza::*command)();
    QString extension, filter, title;
  };
  const TCase cases[] = {
      {&DUvova3DuruZuza::ToSEGYExportViewMenuClick, QStringLiteral(".seg"), QStringLiteral("SEG-Y files (*.seg)|*.seg"),
       QStringLiteral("Save as SEG-Y File")},
      {&DUvova3DuruZuza::ToMatExportViewMenuClick, QStringLiteral(".dat"), QStringLiteral("Text files (*.dat)|*.dat"),
       QStringLiteral("Save as Text File")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.extension.toStdString());
    TDialogScript::Reset();
    const QString target = out + QStringLiteral("x") + c.extension;
    TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
    (MainWindow->*c.command)();
    const auto shown = Shown(dkSaveFile);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Filter, c.filter);
    EXPECT_EQ(shown[0].Title, c.title);
    EXPECT_EQ(shown[0].DefaultExt, c.extension);
    EXPECT_EQ(shown[0].FileName, QStringLiteral("line") + c.extension);
    EXPECT_EQ(QDir::cleanPath(shown[0].InitialFolder), QDir::cleanPath(data));
    EXPECT_EQ(dialog->Filter(), QStringLiteral("Profiles|*.dezo"));
    EXPECT_EQ(dialog->DefaultExt(), QStringLiteral(".dezo"));
    EXPECT_EQ(dialog->Title(), QStringLiteral("Save"));
    ASSERT_TRUE(QFile::exists(target));
    const QByteArray companion = ReadAll(out + QStringLiteral("x.gps"));
    EXPECT_TRUE(companion.startsWith("Source File=" + first->Settings()->GetFileName().toLatin1() + "\r\n"));
    EXPECT_TRUE(companion.endsWith("\r\n3\t" + kGgaB + "\r\n"));
  }
  // The files hold the processed samples.
  const TExportChannel channel = ExportChannelOf(*first);
  ASSERT_EQ(channel.Traces, 4);
  ASSERT_GE(channel.SampleCount, 4 * 16);
  const QByteArray segy = ReadAll(out + QStringLiteral("x.seg"));
  ASSERT_EQ(segy.size(), 3600 + 4 * (240 + 16 * 4));
  const int64_t at = 3600 + 3 * (240 + 64) + 240 + 4 * 15;
  uint32_t last = 0;
  for (int64_t k = 0; k < 4; ++k) last = (last << 8) | static_cast<uint8_t>(segy.at(static_cast<qsizetype>(at + k)));
  EXPECT_EQ(static_cast<int32_t>(last), channel.Samples[4 * 16 - 1]);
  const QList<QByteArray> lines = ReadAll(out + QStringLiteral("x.dat")).split('\n');
  ASSERT_EQ(lines.size(), 7 + 4 * 16 + 1);
  EXPECT_EQ(lines[7 + 4 * 16 - 1], "4\t16\t" + QByteArray::number(channel.Samples[4 * 16 - 1]) + "\r");
}

// Export > to Text of a profile whose name is not in the Latin alphabet: the
// file and its GPS companion decode as UTF-8 without a single bad byte, the
// units' micro sign is C2 B5 and the source file's name reads as it is on disk.
TEST_F(MainExports, TheTextExportAndItsCompanionAreUtf8Throughout) {
  const QString name = QStringLiteral("\u043F\u0440\u043E\u0444\u0456\u043B\u044C_\u00E9.dezo");
  TView2DForm* window = Open(name, PlainRecord(2, "1=" + kGgaA));
  ASSERT_NE(window, nullptr);
  TDialogScript::QueueFiles({{}, std::vector<QString>{out + QStringLiteral("u.dat")}});
  MainWindow->ToMatExportViewMenuClick();
  EXPECT_TRUE(Shown(dkMessageBox).empty()) << Shown(dkMessageBox)[0].Text.toStdString();
  for (const QString& file : {QStringLiteral("u.dat"), QStringLiteral("u.gps")}) {
    SCOPED_TRACE(file.toStdString());
    const QByteArray bytes = ReadAll(out + file);
    ASSERT_FALSE(bytes.isEmpty());
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(bytes);
    EXPECT_FALSE(strict.hasError()) << "a byte that is no UTF-8";
    EXPECT_TRUE(text.startsWith(QStringLiteral("Source File=") + data + name + QStringLiteral("\r\n")))
        << bytes.left(80).toHex(' ').toStdString();
  }
  const QByteArray text = ReadAll(out + QStringLiteral("u.dat"));
  const QByteArray speed = "\r\nWave Speed=" + QByteArray::number(window->GetView2DByIndx(0)->Settings()->GetSpeedLight()) +
                           " m/\xC2\xB5s\r\n";
  EXPECT_TRUE(text.contains(speed)) << text.left(300).toStdString();
}

// An export named like its own GPS companion ("x.gps") is that one file: it
// holds the export, never the companion written over it. A file there is
// asked about once, as the name chosen; No keeps it.
TEST_F(MainExports, AnExportNamedLikeItsCompanionHoldsTheExport) {
  ASSERT_NE(Open(QStringLiteral("line.dezo"), PlainRecord(2, "1=" + kGgaA)), nullptr);
  const QString target = out + QStringLiteral("x.gps");
  const struct {
    const char* what;
    void (DUvova3DuruZuza::*click)();
    QByteArray head;  // how the export begins
  } cases[] = {
      {"text", &DUvova3DuruZuza::ToMatExportViewMenuClick, "Source File="},
      {"SEG-Y", &DUvova3DuruZuza::ToSEGYExportViewMenuClick, QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(target);
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
    (MainWindow->*c.click)();
    EXPECT_TRUE(Shown(dkMessageBox).empty()) << Shown(dkMessageBox)[0].Text.toStdString();
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("x.gps")});
    const QByteArray bytes = ReadAll(target);
    if (c.head.isEmpty()) {
      // The SEG-Y file: its 3600-byte header and two traces of 240 bytes and
      // 16 samples of 4 bytes.
      EXPECT_EQ(bytes.size(), 3600 + 2 * (240 + 16 * 4));
      EXPECT_FALSE(bytes.startsWith("Source File="));
    } else {
      EXPECT_TRUE(bytes.startsWith(c.head)) << bytes.left(60).toStdString();
      EXPECT_TRUE(bytes.contains("\r\nSamples= ")) << "the text export, not its companion";
    }
  }
  // There already: one question, which No answers by keeping the file.
  const QByteArray kept = ReadAll(target);
  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrNo);
  MainWindow->ToMatExportViewMenuClick();
  const auto boxes = Shown(dkMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("File %1 already exists.\r\nDo you want to replace it?").arg(target));
  EXPECT_EQ(boxes[0].DefaultResult, mrNo);
  EXPECT_EQ(ReadAll(target), kept);
}

TEST_F(MainExports, OneEnlargedChannelOfThreeIsExportedAloneUnderItsIndex) {
  TView2DForm* window = OpenThreeChannels();
  ASSERT_NE(window, nullptr);
  TDialogScript::QueueFiles({{}, std::vector<QString>{out + QStringLiteral("all.seg")}});
  MainWindow->ToSEGYExportViewMenuClick();
  EXPECT_EQ(OutFiles(), (QStringList{QStringLiteral("all_0.gps"), QStringLiteral("all_0.seg"),
                                     QStringLiteral("all_1.gps"), QStringLiteral("all_1.seg"),
                                     QStringLiteral("all_2.gps"), QStringLiteral("all_2.seg")}));
  QDir(out).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(out));
  window->ChartViewDblClick(window->GetChartByIndx(1));
  ASSERT_EQ(TView2DFormProbe::NumChartSizeToWindow(*window), 1);
  TDialogScript::QueueFiles({{}, std::vector<QString>{out + QStringLiteral("one.dat")}});
  MainWindow->ToMatExportViewMenuClick();
  EXPECT_EQ(OutFiles(), (QStringList{QStringLiteral("one_1.dat"), QStringLiteral("one_1.gps")}));
}

// An export onto a name chosen that is there asks once (the dialog does not
// ask too), with No as the default: No leaves the file as it was, Yes
// replaces it with the export.
TEST_F(MainExports, AnExistingTargetIsAskedAboutOnceAndReplacedOnlyWhenTheUserAgrees) {
  ASSERT_NE(Open(QStringLiteral("line.dezo"), PlainRecord(2, QByteArray())), nullptr);
  const struct {
    const char* name;
    void (DUvova3DuruZuza::*export_)();
    std::function<bool()> exported;  // what the export wrote is there
  } cases[] = {
      {"kept.seg", &DUvova3DuruZuza::ToSEGYExportViewMenuClick,
       [this] { return QFile::exists(out + QStringLiteral("kept.gps")); }},
      {"kept.bmp", &DUvova3DuruZuza::ToBMPExportViewMenuClick,
       [this] { return ReadAll(out + QStringLiteral("kept.bmp")).startsWith("BM"); }},
  };
  for (const auto& c : cases) {
    const QString target = out + QString::fromUtf8(c.name);
    for (int answer : {mrNo, mrYes}) {
      SCOPED_TRACE(std::string(c.name) + (answer == mrYes ? ": Yes" : ": No"));
      {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("old");
      }
      TDialogScript::Reset();
      TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
      TDialogScript::QueueAnswer(answer);
      (MainWindow->*c.export_)();
      EXPECT_EQ(TDialogScript::Pending(), 0);
      const auto boxes = Shown(dkMessageBox);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, QStringLiteral("File %1 already exists.\r\nDo you want to replace it?").arg(target));
      EXPECT_EQ(boxes[0].DefaultResult, mrNo) << "Enter keeps the file";
      EXPECT_EQ(ReadAll(target) == "old", answer == mrNo);
      EXPECT_EQ(c.exported(), answer == mrYes);
    }
  }
}

// The files an export writes besides the name chosen (each channel's file,
// each file's GPS companion) that are there already are another export's:
// asked about in one question naming them all, which No answers by writing
// none of the export's files. The dialog asked about none of them.
TEST_F(MainExports, FilesBesideTheNameChosenThatAreThereAreAskedAboutTogether) {
  struct TCase {
    const char* what;
    bool three;
    QString chosen;
    QStringList there, written;
  };
  const TCase cases[] = {
      {"the companion of one channel", false, QStringLiteral("kept.seg"), {QStringLiteral("kept.gps")},
       {QStringLiteral("kept.gps"), QStringLiteral("kept.seg")}},
      {"files of the second and third channel", true, QStringLiteral("all.seg"),
       {QStringLiteral("all_1.seg"), QStringLiteral("all_2.gps")},
       {QStringLiteral("all_0.gps"), QStringLiteral("all_0.seg"), QStringLiteral("all_1.gps"),
        QStringLiteral("all_1.seg"), QStringLiteral("all_2.gps"), QStringLiteral("all_2.seg")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow->CloseAllChilds();
    ASSERT_NE(c.three ? OpenThreeChannels() : Open(QStringLiteral("line.dezo"), PlainRecord(2, "1=" + kGgaA)), nullptr);
    for (int answer : {mrNo, mrYes}) {
      ASSERT_TRUE(QDir(out).removeRecursively() && QDir().mkpath(out));
      for (const QString& name : c.there) {
        QFile file(out + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another export's " + name.toLatin1());
      }
      TDialogScript::Reset();
      TDialogScript::QueueFiles({{}, std::vector<QString>{out + c.chosen}});
      TDialogScript::QueueAnswer(answer);
      MainWindow->ToSEGYExportViewMenuClick();
      EXPECT_EQ(MessageTexts(),
                std::vector<QString>{QStringLiteral("Saving %1 writes over these files, which are there already and "
                                                    "which this program did not read or write:\r\n%2\r\n\r\nReplace "
                                                    "them?\r\n\r\nNo replaces none of them and saves nothing.")
                                         .arg(c.chosen, c.there.join(QStringLiteral("\r\n")))});
      ASSERT_EQ(Shown(dkMessageBox).size(), 1u);
      EXPECT_EQ(Shown(dkMessageBox)[0].DefaultResult, mrNo);
      for (const QString& name : c.there)
        EXPECT_EQ(ReadAll(out + name) == "another export's " + name.toLatin1(), answer == mrNo) << name.toStdString();
      EXPECT_EQ(OutFiles(), answer == mrNo ? QStringList(c.there) : c.written) << "No writes none of them";
    }
  }
}

// After a Save As, whose dialog asks before it replaces a file, an export to a
// file that exists still asks once: the window's question about the files the
// export writes. The Save dialog keeps its own question for the next save.
TEST_F(MainExports, TheReplaceQuestionIsAskedOnceAfterASaveAs) {
  ASSERT_NE(Open(QStringLiteral("line.dezo"), PlainRecord(2, QByteArray())), nullptr);
  TDialogScript::QueueFiles({{}, std::vector<QString>{data + QStringLiteral("copy.dezo")}});
  ASSERT_TRUE(MainWindow->SaveAsActionExecute());
  const QString target = out + QStringLiteral("kept.seg");
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrYes);
  MainWindow->ToSEGYExportViewMenuClick();
  EXPECT_EQ(MessageTexts(),
            std::vector<QString>{QStringLiteral("File %1 already exists.\r\nDo you want to replace it?").arg(target)});
  EXPECT_NE(ReadAll(target), "old");
  EXPECT_TRUE(MainWindow->SaveDialog()->Options().Contains(ofOverwritePrompt));
}

// An export that cannot be written whole leaves the file it was to replace as
// it was, and no companion or part file beside it; the user is told which file
// failed.
TEST_F(MainExports, AFailedExportLeavesNothingBehind) {
  ASSERT_NE(Open(QStringLiteral("line.dezo"), PlainRecord(2, "1=" + kGgaA + "\r\n2=" + kGgaB)), nullptr);
  const QString target = out + QStringLiteral("x.seg");
  const QString companion = out + QStringLiteral("x.gps");
  struct TCase {
    const char* what;
    QString failing;
    std::function<void()> prepare, undo;
  };
  // The SEG-Y file is 3600 + 2 x (240 + 16 x 4) = 4208 bytes.
  std::optional<TFileSizeLimit> limit;
  const TCase cases[] = {
      {"the disk is full before the SEG-Y file ends", target, [&] { limit.emplace(4000); }, [&] { limit.reset(); }},
      {"the companion cannot be made", companion, [&] { ASSERT_TRUE(QDir().mkpath(companion)); },
       [&] { ASSERT_TRUE(QDir(companion).removeRecursively()); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      QFile file(target);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write("old");
    }
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
    TDialogScript::QueueAnswer(mrYes);  // replace x.seg
    TDialogScript::QueueAnswer(mrOk);   // the failure
    c.prepare();
    MainWindow->ToSEGYExportViewMenuClick();
    c.undo();
    const std::vector<QString> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[1].startsWith("The file " + c.failing + " could not be written.\n")) << texts[1].toStdString();
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.seg")});
  }
}

TEST_F(MainExports, BitmapExportNamesTheEnlargedChannelAndClearsTheDialogsName) {
  TView2DForm* window = OpenThreeChannels();
  ASSERT_NE(window, nullptr);
  // A channel is enlarged once it was drawn.
  window->Paint2D(1);
  window->ChartViewDblClick(window->GetChartByIndx(1));
  ASSERT_EQ(TView2DFormProbe::NumChartSizeToWindow(*window), 1);
  TDialogScript::QueueFiles({{}, std::vector<QString>{out + QStringLiteral("pic.bmp")}});
  MainWindow->ToBMPExportViewMenuClick();
  const auto shown = Shown(dkSaveFile);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Filter, QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
  EXPECT_EQ(shown[0].Title, QStringLiteral("Save as Bitmap File"));
  EXPECT_EQ(shown[0].FileName, QStringLiteral("three.bmp"));
  EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("pic_1.bmp")});
  EXPECT_TRUE(MainWindow->SavePictureDialog()->FileName().isEmpty());
  EXPECT_EQ(MainWindow->SavePictureDialog()->Title(), QStringLiteral("Save as Bitmap File")) << "kept";
}

TEST_F(MainExports, ImportingOurOwnExportGivesTheSamplesAndPositionsBack) {
  TView2DForm* source = Open(QStringLiteral("gps.dezo"), PlainRecord(5, "1=" + kGgaA + "\r\n4=" + kGgaB));
  ASSERT_NE(source, nullptr);
  TDialogScript::QueueFiles({{}, std::vector<QString>{out + QStringLiteral("gps.seg")}});
  MainWindow->ToSEGYExportViewMenuClick();
  const TExportChannel exported = ExportChannelOf(*source->GetView2DByIndx(0));
  const std::vector<int32_t> samples(exported.Samples, exported.Samples + 5 * 16);
  const auto positions = SegYPositions(exported);
  ASSERT_EQ(positions.size(), 5u);

  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{out + QStringLiteral("gps.seg")}});
  TDialogScript::QueueModal([](TForm&) {});  // the trace-step question, cancelled
  MainWindow->OpenDialog()->SetFilter(QStringLiteral("Profiles|*.dezo"));
  ASSERT_TRUE(MainWindow->ImportSegY());
  const auto opened = Shown(dkOpenFile);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Filter, QStringLiteral("SEG-Y files (*.*)|*.*"));
  EXPECT_EQ(opened[0].Title, QStringLiteral("Open SEG-Y File"));
  EXPECT_EQ(MainWindow->OpenDialog()->Filter(), QStringLiteral("Profiles|*.dezo"));

  auto* window = dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild());
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window, source);
  T2Dview* imported = window->GetView2DByIndx(0);
  ASSERT_EQ(imported->NumTraces(), 5);
  ASSERT_EQ(imported->Settings()->GetLongTrace(), 16);
  EXPECT_TRUE(imported->WasOpen);
  EXPECT_EQ(std::vector<int32_t>(imported->RawData.Data(), imported->RawData.Data() + 5 * 16), samples);
  // One NMEA line per change of position, at the trace where it changes.
  const QStringList& lines = imported->Settings()->NMEIStrings;
  ASSERT_GE(lines.size(), 2);
  std::map<int, std::pair<int32_t, int32_t>> byTrace;
  for (const QString& line : lines) {
    const qsizetype equals = line.indexOf(u'=');
    int32_t lat = 0, lon = 0;
    QString text;
    EXPECT_TRUE(NmeaToLatLonMs(line.mid(equals + 1), lat, lon, text)) << line.toStdString();
    byTrace[line.left(equals).toInt()] = {lat, lon};
  }
  std::pair<int32_t, int32_t> current = byTrace.begin()->second;
  for (int t = 1; t <= 5; ++t) {
    if (byTrace.count(t)) current = byTrace[t];
    EXPECT_EQ(current, positions[static_cast<size_t>(t - 1)]) << t;
  }
  EXPECT_TRUE(TView2DFormProbe::TracesMenu(*window) == nullptr || TView2DFormProbe::TracesMenu(*window)->Checked());
}

TEST_F(MainExports, A16BitGprLineComesBackSampleForSampleFromTwoRoundTrips) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  const QString file = data + QStringLiteral("line.sgy");
  // 500 samples of 100 ps, a 16-bit line with its direct wave and a reflection.
  ASSERT_TRUE(MakeSegyFile(file, Described(3, 500, 12, 100, "gpr")));
  const std::optional<TSegyContent> original = ReadSegyFile(file);
  ASSERT_TRUE(original);

  ASSERT_TRUE(ImportSegY(file));
  ExportSegY(out + QStringLiteral("once.seg"));
  ExpectSameTraces(*original, out + QStringLiteral("once.seg"));

  ASSERT_TRUE(ImportSegY(out + QStringLiteral("once.seg")));
  ExportSegY(out + QStringLiteral("twice.seg"));
  ExpectSameTraces(*original, out + QStringLiteral("twice.seg"));
  EXPECT_EQ(MessageTexts(), std::vector<QString>{});
}

TEST_F(MainExports, ThePictureOfAnImportedReflectionShowsIt) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  const QString file = data + QStringLiteral("reflection.sgy");
  // Floats below 1: silence but for a reflection at samples 120 .. 129 of 250.
  ASSERT_TRUE(MakeSegyFile(file, Described(5, 250, 40, 400, "reflection")));
  ASSERT_TRUE(ImportSegY(file, 1));
  MainWindow->Show();
  Application->ProcessMessages();
  auto* window = dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild());
  ASSERT_NE(window, nullptr);
  TChart* chart = window->GetChartByIndx(0);
  ASSERT_NE(chart, nullptr);
  TBitmap& back = *chart->BackImage();
  const auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(back.ScanLine(y))[x] & 0xFFFFFFu; };
  // The picture holds a trace per column and a sample per row (zoom 1000).
  ASSERT_GE(back.Width(), 40);
  ASSERT_GE(back.Height(), 250);
  // Samples 121 .. 124 of the file are positive, 126 .. 129 negative, the others 0.
  const auto reflected = [](int sample) {
    return (sample >= 121 && sample <= 124) || (sample >= 126 && sample <= 129);
  };
  for (int x = 0; x < 40; ++x) {
    const uint32_t silence = pixel(x, 60);
    for (int y = 0; y < 250; ++y) ASSERT_EQ(pixel(x, y) != silence, reflected(y)) << "trace " << x << " sample " << y;
    EXPECT_NE(pixel(x, 122), pixel(x, 128)) << "the two lobes of the reflection differ";
  }
}

TEST_F(MainExports, ARefusedImportLeavesNoWindowAndTouchesNoOtherWindow) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  struct TCase {
    const char* what;
    QString file;
    QString message;
  };
  const QString format8 = data + QStringLiteral("bytes.sgy");
  QJsonObject described = Described(8, 250, 3, 400, "counting");
  described[QStringLiteral("endian")] = QStringLiteral("little");
  ASSERT_TRUE(MakeSegyFile(format8, described));
  const QString noInterval = data + QStringLiteral("no_interval.sgy");
  {
    // Two traces of 8 samples of format 2, big-endian, the interval 0.
    QByteArray bytes(3600 + 2 * (240 + 32), '\0');
    bytes[3221] = 8;
    bytes[3225] = 2;
    QFile f(noInterval);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const QString textOnly = data + QStringLiteral("text_only.sgy");
  {
    QFile f(textOnly);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3200, ' '));
  }
  const TCase cases[] = {
      {"little-endian format 8", format8, QStringLiteral("Data sample format 8 of the SEG-Y file %1 cannot be read.")},
      {"no interval", noInterval, QStringLiteral("The SEG-Y file %1 gives no sample interval.")},
      {"only a textual header", textOnly,
       QStringLiteral("The file %1 has 3200 bytes: it ends before the 3600 bytes of a SEG-Y file's textual and binary "
                      "headers.")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    EXPECT_FALSE(ImportSegY(c.file, 1));
    EXPECT_EQ(MessageTexts(), std::vector<QString>{c.message.arg(c.file)});
    EXPECT_TRUE(MainWindow->RadargramWindows().empty());
    EXPECT_EQ(MainWindow->ActiveRadargramWindow(), nullptr);
  }

  // An opened profile stays as it was.
  ASSERT_NE(Open(QStringLiteral("kept.dezo"), PlainRecord(3, QByteArray())), nullptr);
  const std::vector<TView2DForm*> opened = MainWindow->RadargramWindows();
  ASSERT_EQ(opened.size(), 1u);
  const int64_t traces = opened[0]->GetView2DByIndx(0)->NumTraces();
  ASSERT_GT(traces, 0);
  TDialogScript::Reset();
  EXPECT_FALSE(ImportSegY(format8, 1));
  EXPECT_EQ(MainWindow->RadargramWindows(), opened);
  EXPECT_EQ(opened[0]->GetView2DByIndx(0)->NumTraces(), traces);
  MainWindow->CloseAllChilds();

  // A recording the user keeps unsaved stops the Create command: the file goes
  // into no window, the recording keeps its traces.
  TView2DForm* recording = Recording(4);
  ASSERT_NE(recording, nullptr);
  const QString good = data + QStringLiteral("good.sgy");
  ASSERT_TRUE(MakeSegyFile(good, Described(3, 250, 6, 400, "gpr")));
  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{good}});
  TDialogScript::QueueAnswer(mrNo);  // save the last profile?
  EXPECT_FALSE(MainWindow->ImportSegY());
  EXPECT_EQ(MainWindow->RadargramWindows(), std::vector<TView2DForm*>{recording});
  EXPECT_EQ(recording->GetView2DByIndx(0)->NumTraces(), 4);
  EXPECT_FALSE(recording->GetView2DByIndx(0)->WasOpen);
}


// At exit with an unsaved import and another window active, the import's
// question saves the import (not the active window) and each window is asked
// once; an import shows no Run it cannot act on, and starts in the data folder.
TEST_F(MainExports, AtExitEachWindowIsAskedOnceAndYesSavesTheWindowItNames) {
  TView2DForm* other = Open(QStringLiteral("line_3.dezo"), PlainRecord(4, QByteArray()));
  ASSERT_NE(other, nullptr);
  ExportSegY(out + QStringLiteral("line.seg"));
  TDialogScript::Reset();
  ASSERT_TRUE(ImportSegY(out + QStringLiteral("line.seg")));
  const auto opened = Shown(dkOpenFile);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(IncludeTrailingPathDelimiter(opened[0].InitialFolder), data) << "the data folder, not the program's";
  auto* imported = dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild());
  ASSERT_NE(imported, nullptr);
  ASSERT_NE(imported, other);
  EXPECT_FALSE(TMainWindowProbe::RunMenuItem()->Enabled()) << "an import records nothing";
  EXPECT_FALSE(TMainWindowProbe::Commands().RunEnabled);
  T2Dview* importStore = imported->GetView2DByIndx(0);
  importStore->SetNeedForSave(true);
  const QString importFile = importStore->Settings()->GetFileName();
  ASSERT_FALSE(FileExists(importFile));
  const int64_t importTraces = importStore->NumTraces();
  ASSERT_EQ(importTraces, 4);

  // The other window, changed, is the active one.
  other->Show();
  MainWindow->SetActiveRadargramWindow(other);
  ASSERT_EQ(MainWindow->ActiveRadargramWindow(), other);
  other->GetView2DByIndx(0)->SetNeedForSave(true);
  const QString otherFile = other->GetView2DByIndx(0)->Settings()->GetFileName();
  const QByteArray otherBytes = ReadAll(otherFile);
  ASSERT_FALSE(otherBytes.isEmpty());

  // Yes for the import (its new file is named in the save dialog), No for the
  // other, in whichever order the windows are asked.
  TDialogScript::Reset();
  const QString question = QStringLiteral("Save the %1 file before closed?");
  struct TAnswerer {
    static void Queue(const std::vector<TView2DForm*>& order, TView2DForm* yes, const QString& yesFile) {
      for (TView2DForm* w : order) {
        TDialogScript::QueueAnswer(w == yes ? mrYes : mrNo);
        if (w == yes) TDialogScript::QueueFiles({{}, std::vector<QString>{yesFile}});
      }
    }
  };
  std::vector<TView2DForm*> order;
  for (int i = 0; i < MainWindow->MDIChildCount(); ++i)
    order.push_back(dynamic_cast<TView2DForm*>(MainWindow->MDIChildren(i)));
  const QString savedAs = data + ExtractFileName(importFile);
  TAnswerer::Queue(order, imported, savedAs);
  MainWindow->Close();
  ProcessMessagesUntil([] { return MainWindow->MDIChildCount() == 0; });
  EXPECT_EQ(MainWindow->MDIChildCount(), 0);

  const std::vector<QString> texts = MessageTexts();
  ASSERT_EQ(texts.size(), 2u) << "one question per window";
  EXPECT_EQ(std::count(texts.begin(), texts.end(), question.arg(ExtractFileName(importFile))), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), question.arg(ExtractFileName(otherFile))), 1);
  for (size_t i = 0; i < order.size() && i < texts.size(); ++i)
    EXPECT_EQ(texts[i], question.arg(ExtractFileName(order[i] == imported ? importFile : otherFile)))
        << "asked in the frame's order";
  // The import is on disk whole; the other window's file is as it was.
  ASSERT_TRUE(FileExists(savedAs)) << savedAs.toStdString();
  T2Dview loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(savedAs));
  EXPECT_EQ(loaded.NumTraces(), importTraces);
  EXPECT_EQ(ReadAll(otherFile), otherBytes) << "No keeps the other window's file";
}

// A SEG-Y file that gives no profile takes no number of the new files.
TEST_F(MainExports, AFailedImportUsesUpNoFileNumber) {
  const QString junk = out + QStringLiteral("junk.seg");
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(100, 'x'));
  file.close();
  const int32_t before = MainWindow->Settings.CountFiles;
  for (int i = 0; i < 3; ++i) TDialogScript::QueueAnswer(IDOK);
  TDialogScript::QueueFiles({{}, std::vector<QString>{junk}});
  EXPECT_FALSE(MainWindow->ImportSegY());
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 0u);
  EXPECT_EQ(MainWindow->Settings.CountFiles, before);
  TDialogScript::Reset();
}

}  // namespace main_exports_test
