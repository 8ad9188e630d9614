// The main window's copy-data codes in one process: reopening (and the size
// that switches to samples at 1:1), reopen-save-close on a single record and a
// container, creating profiles, reloading a saved file by its name in another
// letter case, the language code, unknown codes, and the reports of saves and
// language switches to a planning window bound in this process.

#include "acquisition/main_form.h"

#include "acquisition/command_line.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/program_link.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/panels.h"
#include "profiledata/digit_edit.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "raster/raster_library.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/qstring_print.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace main_copydata_test {

using record_fixtures::PlainRecord;

struct TReceived {
  uint64_t code;
  QString text;
};

class MainCopyData : public TMainWindowTest {
protected:
  // The endpoint goes first because its handlers capture the fixture. Left to the destructor it
  // would outlive received, which is declared after it and so destroyed before it.
  void TearDown() override {
    planning.reset();
    TMainWindowTest::TearDown();
  }
  // Opening for writing truncates, so a second call with the same name replaces the file; the
  // reload test relies on this. The bytes are flushed when the QFile goes out of scope, before the
  // caller uses the path.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = data + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // Packs the text as a sender would but calls the handler directly, so no endpoint is needed and
  // the result is the handler's own answer.
  static int64_t Send(uint64_t code, const QString& text = {}) {
    return MainWindow->WMCopyData(code, CopyDataTextBytes(text));
  }
  static size_t Windows() { return MainWindow->RadargramWindows().size(); }
  // Gives nullptr for two or more windows as well as for none, so a non-null result also proves
  // that exactly one window is open.
  static TView2DForm* Only() {
    const auto windows = MainWindow->RadargramWindows();
    return windows.size() == 1 ? windows[0] : nullptr;
  }
  // The planning program's window, bound in this process; it records what it gets.
  void BindPlanning() {
    // The name comes from the main window's class, so what it sends to the planning program
    // arrives here.
    planning = std::make_unique<TIpcEndpoint>(DUvova3DuruZuza::PlanningWindowClass());
    planning->OnCopyData = [this](uint64_t code, const QByteArray& bytes) -> int64_t {
      received.push_back({code, CopyDataText(bytes)});
      return 1;
    };
    // Counted apart from the messages, so a test can tell that a report also brought the planning
    // window forward.
    planning->OnActivate = [this] { ++activations; };
    ASSERT_TRUE(planning->Bind()) << planning->Error().toStdString();
  }
  // Texts of the message boxes in the order shown since the last TDialogScript::Reset; file
  // dialogs are left out. Without a Reset, boxes of earlier steps in the same test are still in
  // the list.
  static std::vector<QString> Boxes() {
    std::vector<QString> texts;
    for (const TShownDialog& d : TDialogScript::Shown())
      if (d.Kind == dkMessageBox) texts.push_back(d.Text);
    return texts;
  }

  // Null until BindPlanning, so a test can first check what happens while no planning window
  // exists.
  std::unique_ptr<TIpcEndpoint> planning;
  std::vector<TReceived> received;
  int activations = 0;
};

TEST_F(MainCopyData, ReopenClosesEveryWindowAndSwitchesLargeFilesToSamples) {
  struct TCase {
    int64_t size;
    TProportional expected;
  };
  // Padding behind the record: only the file's size counts. (The padding is
  // told as bytes behind the record, once a file.)
  const TCase cases[] = {{10'000'001, PropInSamples11}, {10'000'000, PropInM21}};
  std::vector<QString> padded;
  // The two sizes sit on either side of the limit: 10,000,001 bytes switch to samples at 1:1,
  // exactly 10,000,000 do not.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.size);
    QByteArray bytes = PlainRecord(5);
    // Taken before the padding is added, because the expected text needs both the byte where the
    // record ends and the number of bytes behind it, c.size - record.
    const int64_t record = bytes.size();
    bytes.append(QByteArray(static_cast<qsizetype>(c.size) - bytes.size(), '\0'));
    const QString file = Write(QStringLiteral("big_%1.dezo").arg(c.size), bytes);
    ASSERT_EQ(QFileInfo(file).size(), c.size);
    padded.push_back("File \"" + file + "\" holds " + QString::number(c.size - record) +
                     " more bytes behind the end of its profile record (byte " + QString::number(record) +
                     "). Only the record is read; the file is not saved over, so that the bytes behind it are kept.");
    // A different file is opened first, so that finding a single window after the reload shows
    // that the earlier one was closed.
    ASSERT_EQ(Send(cdOpenFile, Write(QStringLiteral("other.dezo"), PlainRecord(3))), 100);
    ASSERT_EQ(Windows(), 1u);
    // The first pass leaves PropInSamples11 in the main window. Starting again from PropInM21 lets
    // the second pass show that its size causes no switch.
    MainWindow->SetGlobalProportional(PropInM21);
    TDialogScript::QueueAnswer(mrOk);
    EXPECT_EQ(Send(cdReloadFile, file), 102);
    EXPECT_EQ(MainWindow->GlobalProportional(), c.expected);
    TView2DForm* window = Only();
    ASSERT_NE(window, nullptr) << "the window opened before went";
    EXPECT_EQ(TView2DFormProbe::LastCopydataMessage(*window), 102);
    EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), 5);
    MainWindow->CloseAllChilds();
    EXPECT_EQ(Windows(), 0u);
  }
  // Nothing resets the dialog script between the passes, so this also proves that opening
  // other.dezo showed no box and that each padded file was told about once.
  EXPECT_EQ(Boxes(), padded);
}

TEST_F(MainCopyData, OpenWithOffsetsShowsThePanelWithOnlyThePlaneOffsetsEditable) {
  const QString file = Write(QStringLiteral("a.dezo"), PlainRecord(3));
  EXPECT_EQ(Send(cdOpenFileWithOffsets, file), 101);
  TView2DForm* window = Only();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), 3);
  ASSERT_NE(TView2DFormProbe::OffsetPanel(*window), nullptr);
  EXPECT_TRUE(TView2DFormProbe::OffsetPanel(*window)->Visible());
  EXPECT_TRUE(TView2DFormProbe::XOffsetDigitEdit(*window)->Enabled());
  EXPECT_TRUE(TView2DFormProbe::YOffsetDigitEdit(*window)->Enabled());
  EXPECT_FALSE(TView2DFormProbe::ZOffsetDigitEdit(*window)->Enabled());
  EXPECT_FALSE(TView2DFormProbe::AngleDigitEdit(*window)->Enabled());
  // Code 100 leaves the panel as the window has it.
  MainWindow->CloseAllChilds();
  EXPECT_EQ(Send(cdOpenFile, file), 100);
  ASSERT_NE(Only(), nullptr);
  EXPECT_FALSE(TView2DFormProbe::OffsetPanel(*Only())->Visible());
}

TEST_F(MainCopyData, OpeningAContainerLaysTheWindowOutForItsChannels) {
  // A container of three channels, written by a window laid out for five.
  const QString dezo = Write(QStringLiteral("line.dezo"), PlainRecord(4));
  ASSERT_EQ(Send(cdReloadFile, dezo), 102);
  // Opening filled channel 0; the same record now goes into channels 1 and 2. The container
  // therefore holds three channels, a count that matches neither the window that writes it nor the
  // one-chart setting made below.
  for (int i = 1; i < 3; ++i) ASSERT_TRUE(Only()->GetView2DByIndx(i)->LoadFromFile(dezo));
  const QString frn = data + QStringLiteral("three.frn");
  ASSERT_TRUE(Only()->WriteToFileToFRNChannals(frn));
  MainWindow->CloseAllChilds();
  // The next window would have one chart; the container decides.
  SetNewViewChannalCount(1);
  for (uint64_t code : {cdOpenFile, cdOpenFileWithOffsets}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(Send(code, frn), static_cast<int64_t>(code));
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(TView2DFormProbe::CountChannalView(*Only()), 3);
    EXPECT_EQ(Only()->GetCountChannalWithData(), 3);
    // Closed within the loop so that Only() in the next pass finds just the window made by the
    // other code.
    MainWindow->CloseAllChilds();
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainCopyData, ReopeningAMissingFileSaysSoAndClosesNothing) {
  ASSERT_EQ(Send(cdOpenFile, Write(QStringLiteral("a.dezo"), PlainRecord(3))), 100);
  TDialogScript::QueueAnswer(mrOk);
  const QString missing = data + QStringLiteral("gone.dezo");
  // A successful reload closes the open windows, so the file has to be found missing before that
  // happens: the answer is 0 and a.dezo stays open.
  EXPECT_EQ(Send(cdReloadFile, missing), 0);
  EXPECT_EQ(Windows(), 1u);
  EXPECT_EQ(Boxes(), std::vector<QString>{QStringLiteral("File %1 is not present!").arg(missing)});
}

TEST_F(MainCopyData, ReopenSaveCloseWritesTheRecordOrTheContainerBackAndLeavesNoWindow) {
  // The container is made by the window's own writer from a record.
  const QString dezo = Write(QStringLiteral("line.dezo"), PlainRecord(4));
  ASSERT_EQ(Send(cdOpenFile, dezo), 100);
  const QString frn = data + QStringLiteral("pack.frn");
  ASSERT_TRUE(Only()->WriteToFileToFRNChannals(frn));
  MainWindow->CloseAllChilds();

  for (const QString& file : {dezo, frn}) {
    SCOPED_TRACE(file.toStdString());
    // A time far in the past makes a rewrite visible even if the save follows within the file
    // system's time resolution.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(946684800);
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      // QFile sets a file time only on an open file, hence the ReadWrite open. The block closes
      // the file again before the main window reads and rewrites it.
      ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // An unrelated window is open during the resave, so the count of 0 below covers it as well as
    // the window made for the resave.
    ASSERT_EQ(Send(cdOpenFile, Write(QStringLiteral("other.dezo"), PlainRecord(2))), 100);
    EXPECT_EQ(Send(cdReloadSaveClose, file), 103);
    EXPECT_EQ(Windows(), 0u);
    EXPECT_NE(QFileInfo(file).lastModified(), old) << "written again";
    // Read back: the same traces and samples.
    ASSERT_EQ(Send(cdOpenFile, file), 100);
    T2Dview* first = Only()->GetView2DByIndx(0);
    ASSERT_EQ(first->NumTraces(), 4);
    const int32_t* raw = first->RawData.Data();
    // Four traces of 16 samples make 64 values, running from -300 at i = 0 to 63 x 7 - 300 = 141,
    // so a shifted or cut record would show.
    for (int i = 0; i < 4 * 16; ++i) ASSERT_EQ(raw[i], i * 7 - 300) << i;
    MainWindow->CloseAllChilds();
  }
  EXPECT_TRUE(Boxes().empty());
}

// A container of three channels named as a FAT stick lists it, "C.FRN": File >
// Open shows each channel as it was written, and the planning program's
// reopen-save-close writes the same container back under that very name.
TEST_F(MainCopyData, AContainerNamedInUpperCaseOpensWithEveryChannelAndIsWrittenBackWhole) {
  constexpr int kTraces = 40, kSamples = 16;
  // Three records whose every sample differs, packed by the window's writer.
  std::vector<std::vector<int32_t>> written;
  std::vector<QString> records;
  for (int c = 0; c < 3; ++c) {
    record_fixtures::TRecordFields f = record_fixtures::PlainRecordFields(kTraces, kSamples);
    std::vector<int32_t> samples;
    // With 640 samples a channel, channel 0 runs from -300 to 639 x 7 - 300 = 4173 and channel 1
    // from 99700 to 104173. The ranges do not overlap, so swapped or repeated channels cannot pass
    // as equal.
    for (int i = 0; i < kTraces * kSamples; ++i) samples.push_back(c * 100000 + i * 7 - 300);
    // QByteArray copies the bytes here, 640 x 4 = 2560 of them, so samples may be stored or
    // dropped afterwards.
    f.raw = QByteArray(reinterpret_cast<const char*>(samples.data()), static_cast<qsizetype>(samples.size() * 4));
    records.push_back(Write(QStringLiteral("channel%1.dezo").arg(c), record_fixtures::BuildWgpr(f, 42)));
    written.push_back(samples);
  }
  ASSERT_EQ(Send(cdOpenFile, records[0]), 100);
  for (int c = 1; c < 3; ++c) ASSERT_TRUE(Only()->GetView2DByIndx(c)->LoadFromFile(records[c]));
  const QString made = data + QStringLiteral("made.frn");
  ASSERT_TRUE(Only()->WriteToFileToFRNChannals(made));
  MainWindow->CloseAllChilds();
  const QString file = data + QStringLiteral("C.FRN");
  ASSERT_TRUE(QFile::rename(made, file));
  const auto bytesOf = [](const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, which then fails the comparison with the
    // container's mark.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const auto channels = [](const TView2DForm& window) {
    std::vector<std::vector<int32_t>> held;
    for (int c = 0; c < window.GetCountChannalWithData(); ++c) {
      const T2Dview& store = *window.GetView2DByIndx(c);
      const int32_t* raw = store.RawData.Data();
      // Copies traces x samples per trace out of the store, so the result can still be compared
      // after the window is closed.
      held.emplace_back(raw, raw + store.NumTraces() * store.Settings()->GetLongTrace());
    }
    return held;
  };
  // What is beside the file under its name, in any letter case.
  const auto profileFiles = [&] {
    // QDir name filters ignore letter case unless told otherwise, so this finds C.FRN and would
    // also find a stray c.frn or C.dezo written next to it.
    return QDir(data).entryList({QStringLiteral("C.frn"), QStringLiteral("C.dezo")}, QDir::Files);
  };

  MainWindow->OpenFiles({file});
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(Only()->Caption(), file);
  EXPECT_EQ(TView2DFormProbe::CountChannalView(*Only()), 3);
  EXPECT_EQ(channels(*Only()), written);
  MainWindow->CloseAllChilds();

  EXPECT_EQ(Send(cdReloadSaveClose, file), 103);
  EXPECT_EQ(Windows(), 0u);
  EXPECT_EQ(profileFiles(), QStringList{QStringLiteral("C.FRN")}) << "written under its own name, nothing beside";
  EXPECT_EQ(bytesOf(file).left(5), QByteArray("FRN05")) << "still a container";
  ASSERT_EQ(Send(cdOpenFile, file), 100);
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(TView2DFormProbe::CountChannalView(*Only()), 3);
  EXPECT_EQ(channels(*Only()), written) << "every trace of every channel read back";
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainCopyData, ReopenSaveCloseOfAFileThatCannotBeReadLeavesItAlone) {
  // A record whose header ends early, and a file that is not there.
  const QByteArray damaged = PlainRecord(3).left(40);
  const QString file = Write(QStringLiteral("damaged.dezo"), damaged);
  const QString missing = data + QStringLiteral("gone.dezo");
  struct TCase {
    QString name;
    std::vector<int> answers;  // the boxes of the failed read
  };
  for (const TCase& c : {TCase{file, {mrCancel}}, TCase{missing, {mrOk}}}) {
    SCOPED_TRACE(c.name.toStdString());
    for (int answer : c.answers) TDialogScript::QueueAnswer(answer);
    // A failed read has its own answer, different from the 103 of a finished resave, so the sender
    // can tell that nothing was written.
    EXPECT_EQ(Send(cdReloadSaveClose, c.name), ResaveNotReadWhole);
    EXPECT_EQ(Windows(), 0u);
    // Fatal on a wrong count, because the next line reads the first box.
    ASSERT_EQ(Boxes().size(), c.answers.size()) << "the failed read is reported";
    EXPECT_TRUE(Boxes()[0].contains(c.name)) << "naming the file";
    // Clears the boxes shown, so the next pass counts its own.
    TDialogScript::Reset();
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), damaged);
  EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(MainCopyData, CreateCodesMakeALinearOrArcProfileMarkedCreated) {
  struct TCase {
    uint64_t code;
    TTypeProfiles kind;
  };
  for (const TCase c : {TCase{cdCreateProfile, tpLinear}, TCase{cdCreateArcProfile, tpArc}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Send(c.code), 200);
    // The test does not close the window of the first pass, so the new one is taken as the active
    // window and not through Only().
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    // Both create codes leave 200 in the window; the kind of profile is what tells them apart. The
    // stored number later decides how a save is reported.
    EXPECT_EQ(TView2DFormProbe::LastCopydataMessage(*window), 200);
    EXPECT_EQ(TView2DFormProbe::TypeProfiles(*window), c.kind);
  }
}

TEST_F(MainCopyData, FilesSavedReloadsTheWindowOfThatFileInAnyLetterCase) {
  const QString file = Write(QStringLiteral("Line.dezo"), PlainRecord(3));
  ASSERT_EQ(Send(cdOpenFile, Write(QStringLiteral("other.dezo"), PlainRecord(2))), 100);
  ASSERT_EQ(Send(cdOpenFile, file), 100);
  const auto windows = MainWindow->RadargramWindows();
  ASSERT_EQ(windows.size(), 2u);
  // The windows are told apart by caption, so the test does not depend on the order in which the
  // main window lists them.
  const bool secondIsLine = windows[1]->Caption() == file;
  TView2DForm* window = windows[secondIsLine ? 1 : 0];
  TView2DForm* other = windows[secondIsLine ? 0 : 1];
  ASSERT_EQ(window->GetView2DByIndx(0)->NumTraces(), 3);
  // The planning program saved the file with more traces.
  Write(QStringLiteral("Line.dezo"), PlainRecord(6));
  // The answer is 102 even when no window has that name, so the sender cannot learn from it
  // whether anything was reloaded; the unchanged trace count shows that nothing was.
  EXPECT_EQ(Send(cdFilesSaved, data + QStringLiteral("nothing.dezo")), 102);
  EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), 3) << "no window of that name";
  // The whole path is upper-cased, folders included. On a case-sensitive file system it names no
  // file, so it serves to find the window, while the six traces come from the file under its own
  // name.
  EXPECT_EQ(Send(cdFilesSaved, file.toUpper()), 102);
  EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), 6);
  EXPECT_EQ(TView2DFormProbe::LastCopydataMessage(*window), 102);
  EXPECT_TRUE(window->GetView2DByIndx(0)->WasOpen);
  EXPECT_EQ(other->GetView2DByIndx(0)->NumTraces(), 2);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainCopyData, LanguageCodeReadsTheLanguageOnlyWithoutWindowsAndOtherCodesAnswerZero) {
  ASSERT_EQ(MainWindow->Language(), 1033);
  WriteLanguageFile(25);
  ASSERT_EQ(Send(cdOpenFile, Write(QStringLiteral("a.dezo"), PlainRecord(2))), 100);
  // The answer is 0 whether or not the language is read, so Language() has to be checked after
  // both sends.
  EXPECT_EQ(Send(cdLanguageChanged, QStringLiteral("25")), 0);
  EXPECT_EQ(MainWindow->Language(), 1033) << "a window is open";
  MainWindow->CloseAllChilds();
  EXPECT_EQ(Send(cdLanguageChanged, QStringLiteral("25")), 0);
  EXPECT_EQ(MainWindow->Language(), 25);
  for (uint64_t code : {0ull, 99ull, 104ull, 202ull, 301ull, 401ull, 777ull}) EXPECT_EQ(Send(code, data), 0) << code;
  EXPECT_EQ(Windows(), 0u);
}

TEST_F(MainCopyData, ASaveReportsTheFileOrTheCaptionByHowTheWindowCameToBe) {
  // No planning program: nothing is sent, nothing waits.
  const QString file = Write(QStringLiteral("a.dezo"), PlainRecord(2));
  ASSERT_EQ(Send(cdReloadFile, file), 102);
  // Sent while nothing is bound. The single message and single activation counted below show that
  // this report was dropped and not kept for later.
  MainWindow->SendSaveMessToVandrel();
  BindPlanning();
  MainWindow->SendSaveMessToVandrel();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].code, 102u);
  EXPECT_EQ(received[0].text, file);
  EXPECT_EQ(activations, 1);

  received.clear();
  ASSERT_EQ(Send(cdCreateArcProfile), 200);
  TView2DForm* created = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild()), created);
  MainWindow->SendSaveMessToVandrel();
  ASSERT_EQ(received.size(), 1u);
  // A window made by a create code is reported as 300 with its caption, whereas one opened by 102
  // was reported as 102 with its file name.
  EXPECT_EQ(received[0].code, 300u);
  EXPECT_EQ(received[0].text, created->Caption());

  // A window opened by the other codes reports nothing (another file: the
  // window of one already open would come to the front instead).
  received.clear();
  ASSERT_EQ(Send(cdOpenFile, Write(QStringLiteral("b.dezo"), PlainRecord(2))), 100);
  MainWindow->SendSaveMessToVandrel();
  EXPECT_TRUE(received.empty());

  // The language goes out although the active window, opened by code 100, has no save to report.
  // The text is the language number in decimal.
  MainWindow->SendLanguageToVandrel(400);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].code, 400u);
  EXPECT_EQ(received[0].text, QStringLiteral("1033"));
}

}  // namespace main_copydata_test
