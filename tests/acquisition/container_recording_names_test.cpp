// Recordings that are saved as the container: a recording of two channels,
// and an arc profile, whose window is titled after the record ("line_1.dezo")
// while the save writes "line_1.frn". Another recording under that ".frn"
// name is asked about, naming it, at the stop, at Ctrl+S with the name
// proposed, and at Save As of a ".dezo" name; the default answer keeps it to
// the byte and writes nothing. With nobody to ask (a termination signal) it is
// kept and the work goes under a free name beside, told on the standard
// error. New recordings are numbered past a survey of containers, and a file
// copied under a new recording's name after the window was made is another's.
// With the profile's folder gone, the other place takes the save's kind's
// extension whatever the name typed ends with.

#include "acquisition/main_form.h"

#include "acquisition/radar_discovery.h"
#include "acquisition/record_file_naming.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>
#include <vector>

namespace container_recording_names_test {

using frn_fixture::ReadFile;
using frn_fixture::WriteFile;

// An earlier recording of three channels, built from the layout.
QByteArray ThreeChannelRecording() {
  frn_fixture::TContainerFields c;
  c.comment = QStringLiteral("an earlier survey line");
  for (int ch = 0; ch < 3; ++ch) c.records.push_back(frn_fixture::ChannelFields(0, 30000 * ch, 0, 20 + ch));
  return c.Build();
}

QByteArray Head(const QString& path) { return ReadFile(path).left(5); }

QString ReplaceQuestion(const QString& named, const QString& file) {
  return QStringLiteral("Saving %1 writes over these files, which are there already and which this program did not "
                        "read or write:\r\n%2\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves nothing.")
      .arg(named, file);
}

class ContainerRecordingNames : public TMainWindowTest {
protected:
  enum TKind { kTwoChannels, kArcProfile };

  // A new recording of the kind, with traces, named "line_1" in the data
  // folder as Create names it.
  TView2DForm* NewRecording(TKind kind) {
    TView2DForm* window = nullptr;
    if (kind == kTwoChannels) {
      SetNewViewChannalCount(2);
      MainWindow->SetflNewCreate(true);
      window = MainWindow->NewView2DForm();
      MainWindow->SetActiveRadargramWindow(window);
      for (int ch = 0; ch < 2; ++ch) Record(*window->GetView2DByIndx(ch), ch + 1);
    } else {
      window = Recording(0);
      if (!window) return nullptr;
      TView2DFormProbe::TypeProfiles(*window) = tpArc;
      Record(*window->GetView2DByIndx(0), 1);
    }
    window->SetFilePrefix(QStringLiteral("line_"));
    window->SetFileCount(1);
    window->CreateNewFileName();
    window->GetCaptionFromView2D_0();
    window->GetView2DByIndx(0)->SetNeedForSave(true);
    TDialogScript::Reset();
    return window;
  }
  static void Record(T2Dview& store, int value) {
    std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()), value);
    for (int k = 0; k < 4; ++k) store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    store.PackTraces();
  }
  // The windows of the cases before go without a question about their
  // unsaved recordings.
  static void DropWindows() {
    MainWindow->SetActiveRadargramWindow(nullptr);
    for (TView2DForm* window : MainWindow->RadargramWindows()) window->Free();
  }
  // F2 while the window records: the stop, and its save under the window's name.
  static void StopWithF2() {
    MainWindow->SetRunActionChecked(true);
    MainWindow->StopRecording();
  }
  static std::vector<TShownDialog> Boxes() {
    std::vector<TShownDialog> boxes;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) boxes.push_back(shown);
    return boxes;
  }
  QStringList DataFiles() const {
    return QDir(data).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  // The ways a recording is saved with somebody to answer: the name the
  // question names the save by, and the file it writes.
  struct TSave {
    const char* what;
    std::function<QString(TView2DForm&)> named;  // the save's name, from the window's caption
    QString written;                              // in the data folder
    std::function<void()> run;
  };
  std::vector<TSave> Saves() {
    return {
        {"the stop", [](TView2DForm& w) { return ExtractFileName(w.Caption()); }, QStringLiteral("line_1.frn"),
         [] { StopWithF2(); }},
        {"Ctrl+S with the name proposed", [](TView2DForm&) { return QStringLiteral("line_1.dezo"); },
         QStringLiteral("line_1.frn"),
         [this] {
           TDialogScript::QueueFiles({{}, std::vector<QString>{data + QStringLiteral("line_1.dezo")}});
           MainWindow->SaveActionExecute();
         }},
        {"Save As x.dezo", [](TView2DForm&) { return QStringLiteral("x.dezo"); }, QStringLiteral("x.frn"),
         [this] {
           TDialogScript::QueueFiles({{}, std::vector<QString>{data + QStringLiteral("x.dezo")}});
           MainWindow->SaveAsActionExecute();
         }},
    };
  }
};

TEST_F(ContainerRecordingNames, AnotherRecordingUnderTheContainersNameIsAskedAboutAndTheDefaultKeepsIt) {
  const QByteArray earlier = ThreeChannelRecording();
  for (const TKind kind : {kTwoChannels, kArcProfile}) {
    for (const TSave& save : Saves()) {
      SCOPED_TRACE(std::string(kind == kTwoChannels ? "two channels, " : "an arc profile, ") + save.what);
      DropWindows();
      for (const QString& f : DataFiles()) QFile::remove(data + f);
      const QString other = data + save.written;
      ASSERT_TRUE(WriteFile(other, earlier));
      TView2DForm* window = NewRecording(kind);
      ASSERT_NE(window, nullptr);
      const QString named = save.named(*window);
      const QStringList before = DataFiles();

      TDialogScript::QueueAnswer(mrNo);
      save.run();
      const std::vector<TShownDialog> boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u) << "one question, and no word after the No";
      EXPECT_EQ(boxes[0].Text, ReplaceQuestion(named, save.written));
      EXPECT_EQ(boxes[0].DefaultResult, mrNo) << "Enter keeps the other recording";
      EXPECT_EQ(ReadFile(other), earlier) << "kept to the byte";
      EXPECT_EQ(DataFiles(), before) << "nothing of the save written";
      EXPECT_TRUE(window->GetView2DByIndx(0)->GetNeedForSave()) << "the recording stays unsaved";
      for (const TShownDialog& shown : TDialogScript::Shown())
        if (shown.Kind == dkSaveFile) {
          EXPECT_EQ(shown.FileName, QStringLiteral("line_1.dezo")) << "the name proposed";
        }
    }
  }
  // Yes replaces it with the recording, as a container.
  DropWindows();
  ASSERT_TRUE(WriteFile(data + QStringLiteral("line_1.frn"), earlier));
  TView2DForm* window = NewRecording(kArcProfile);
  ASSERT_NE(window, nullptr);
  TDialogScript::QueueAnswer(mrYes);
  StopWithF2();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Head(data + QStringLiteral("line_1.frn")), QByteArray("FRN05"));
  EXPECT_NE(ReadFile(data + QStringLiteral("line_1.frn")), earlier);
  EXPECT_FALSE(window->GetView2DByIndx(0)->GetNeedForSave());
}

// A termination signal: nobody to ask. The other recording stays, the
// container goes under the first free name beside, and the standard error
// says where.
TEST_F(ContainerRecordingNames, WithNobodyToAskTheContainerGoesBesideTheOtherRecording) {
  const QByteArray earlier = ThreeChannelRecording();
  for (const TKind kind : {kTwoChannels, kArcProfile}) {
    SCOPED_TRACE(kind == kTwoChannels ? "two channels" : "an arc profile");
    DropWindows();
    for (const QString& f : DataFiles()) QFile::remove(data + f);
    const QString other = data + QStringLiteral("line_1.frn");
    ASSERT_TRUE(WriteFile(other, earlier));
    TView2DForm* window = NewRecording(kind);
    ASSERT_NE(window, nullptr);
    const QString caption = window->Caption();

    TStderrCapture capture(program.path() + QStringLiteral("/stderr.txt"));
    ASSERT_TRUE(MainWindow->KeepWindowUnattended(*window));
    const QStringList kept = capture.LinesWith(QStringLiteral("was written to"));
    capture.Restore();

    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadFile(other), earlier);
    const QString beside = data + QStringLiteral("line_1_2.frn");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral("The unsaved profile of %1 was written to %2.").arg(caption, beside)))
        << kept[0].toStdString();
    EXPECT_EQ(Head(beside), QByteArray("FRN05"));
    EXPECT_EQ(MainWindow->GetCountChannalInFile(beside), kind == kTwoChannels ? 2 : 1);
  }
}

TEST_F(ContainerRecordingNames, NewRecordingsAreNumberedPastASurveyOfContainers) {
  for (int n = 0; n < 4; ++n)
    ASSERT_TRUE(WriteFile(data + QStringLiteral("line_%1.frn").arg(n), ThreeChannelRecording()));
  namespace rfn = record_file_naming;
  EXPECT_EQ(rfn::CountProfileFiles(data), 4);
  EXPECT_EQ(rfn::IndexForFolder(data, QStringLiteral("line_"), rfn::CountProfileFiles(data)), 4);
  EXPECT_TRUE(rfn::ApplyIndex(data, QStringLiteral("line_"), 3).Taken);
  EXPECT_FALSE(rfn::ApplyIndex(data, QStringLiteral("line_"), 4).Taken);

  // Create with the counter at 0 proposes the free number.
  MainWindow->Settings.PrefixFiles = QStringLiteral("line_");
  MainWindow->Settings.CountFiles = 0;
  TDialogScript::QueueAnswer(mrYes);
  MainWindow->CreateActionExecute();
  const std::vector<TShownDialog> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("File %1line_0.frn already exists.\r\nChange file name from %1line_0.dezo to "
                                          "line_4.dezo ?")
                               .arg(data));
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Caption(), data + QStringLiteral("line_4.dezo"));
}

// A copy, or the other program's save, under a new recording's name after
// Create: the recording did not write it and does not write over it unasked.
TEST_F(ContainerRecordingNames, AFileThatAppearsUnderANewRecordingsNameIsAnothers) {
  const QByteArray copied = record_fixtures::PlainRecord(6);
  // The stop asks; No keeps the copy and the recording unsaved.
  TView2DForm* window = Recording(3);
  ASSERT_NE(window, nullptr);
  const QString name = window->Caption();
  ASSERT_FALSE(FileExists(name));
  ASSERT_TRUE(WriteFile(name, copied));
  TDialogScript::QueueAnswer(mrNo);
  StopWithF2();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, ReplaceQuestion(ExtractFileName(name), ExtractFileName(name)));
  EXPECT_EQ(ReadFile(name), copied);
  EXPECT_TRUE(window->GetView2DByIndx(0)->GetNeedForSave());

  // With nobody to ask, the copy stays and the recording goes beside it.
  TDialogScript::Reset();
  TStderrCapture capture(program.path() + QStringLiteral("/stderr.txt"));
  ASSERT_TRUE(MainWindow->KeepWindowUnattended(*window));
  capture.Restore();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(name), copied);
  const QString beside = ChangeFileExt(name, QString()) + QStringLiteral("_2.dezo");
  T2Dview reread(nullptr);
  ASSERT_TRUE(reread.LoadFromFile(beside));
  EXPECT_EQ(reread.NumTraces(), 3);
}

// The profile's folder went: the place the user names instead takes the
// save's kind's extension, so that the file opens as what it is.
TEST_F(ContainerRecordingNames, AnotherPlaceForAGoneFolderTakesTheKindsExtension) {
  const QString gone = program.path() + QStringLiteral("/gone/");
  struct TCase {
    const char* what;
    bool container;
    QString typed, written;
  };
  const TCase cases[] = {
      {"a record under a .frn name", false, QStringLiteral("rec.frn"), QStringLiteral("rec.dezo")},
      {"a container under a .dezo name", true, QStringLiteral("both.dezo"), QStringLiteral("both.frn")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    DropWindows();
    TView2DForm* window = c.container ? NewRecording(kTwoChannels) : Recording(3);
    ASSERT_NE(window, nullptr);
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{data + c.typed}});
    ASSERT_TRUE(MainWindow->WriteToFileChannal(*window, 1, gone + QStringLiteral("x.dezo")));
    EXPECT_FALSE(QFileInfo::exists(data + c.typed)) << "nothing under the name typed";
    const QString written = data + c.written;
    EXPECT_EQ(Head(written) == QByteArray("FRN05"), c.container);
    EXPECT_EQ(window->Caption(), written);
    MainWindow->CloseAllChilds();
    MainWindow->OpenFiles({written});
    const TView2DForm* reopened = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetCountChannalWithData(), c.container ? 2 : 1) << "it opens as what it is";
  }
}

}  // namespace container_recording_names_test
