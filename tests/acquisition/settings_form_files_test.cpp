// The settings window's file to record and its File menu, as the program
// starts it (in this process, offscreen, its own program folder, the word
// `create`): the folder button and the index it proposes, the rename check when
// the window hides (both questions, which files it may delete), saving settings
// and presets without marking the profile changed, and opening settings files.

#include "acquisition/main_form.h"
#include "acquisition/program_startup.h"
#include "acquisition/settings_form.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/memo.h"
#include "platform/ui/menus.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radar/online_background_removal_form.h"
#include "radar/online_gain_form.h"
#include "radar/online_wavelet_form.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/settings_window_fixture.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace settings_form_files_test {

bool Touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("profile", 7) == 7;
}

std::vector<TShownDialog> ShownOf(std::initializer_list<TDialogKind> kinds) {
  std::vector<TShownDialog> dialogs;
  for (const TShownDialog& shown : TDialogScript::Shown())
    if (std::find(kinds.begin(), kinds.end(), shown.Kind) != kinds.end()) dialogs.push_back(shown);
  return dialogs;
}

std::vector<TShownDialog> ShownBoxes() { return ShownOf({dkMessageBox}); }

TFileAnswer Choose(const QString& file) { return TFileAnswer{{}, std::vector<QString>{file}}; }

class SettingsFiles : public settings_window_fixture::TSettingsWindowTest {
protected:
  // Three traces recorded into the window, then the recording's stop, its
  // questions answered by what the script holds (nothing by default).
  void RecordThreeTracesAndStop(const std::vector<int>& answers = {}) {
    std::vector<int32_t> samples(static_cast<size_t>(first->Settings()->GetLongTrace()), 9);
    for (int k = 0; k < 3; ++k) first->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    first->PackTraces();
    first->SetNeedForSave(true);
    TDialogScript::Reset();
    for (const int answer : answers) TDialogScript::QueueAnswer(answer);
    MainWindow->SetRunActionChecked(true);
    MainWindow->StopRecording();
  }
  void SetUp() override {
    TSettingsWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(Start());
    first = window->GetView2DByIndx(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(window->Caption(), data + QStringLiteral("set_3.dezo"));
    TDialogScript::Reset();
  }
  // The index as the operator leaves it: typed, then confirmed.
  static void SetIndex(TSettingsForm& f, int index) {
    f.FileCountDigitEdit->SetValueInt(index);
    f.FileCountDigitEdit->OnChangeFinish(f.FileCountDigitEdit);
  }

  T2Dview* first = nullptr;
};

TEST_F(SettingsFiles, AChosenFolderProposesTheIndexAfterItsProfiles) {
  const struct {
    const char* name;
    std::vector<const char*> files;
    int index;
  } cases[] = {
      {"empty", {}, 0},
      {"p_0..p_2", {"p_0.dezo", "p_1.dezo", "p_2.dezo"}, 3},
      {"only p_3", {"p_3.dezo"}, 0},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = program.path() + QStringLiteral("/site%1").arg(round++);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* file : c.files) ASSERT_TRUE(Touch(folder + u'/' + QString::fromLatin1(file)));
    const QString before = MainWindow->LastFolder();
    ShowSettings([&](TSettingsForm& f) {
      f.FilePrefixEdit->SetText(QStringLiteral("p_"));
      EXPECT_EQ(MainWindow->GlobalPrefixFiles(), QStringLiteral("p_"));
      SetIndex(f, 40);
      // A cancelled folder dialog changes nothing.
      TDialogScript::QueueFolder(std::nullopt);
      f.ChangePathSB->Click();
      EXPECT_EQ(f.FileCountDigitEdit->ValueInt(), 40);
      EXPECT_EQ(MainWindow->LastFolder(), before);
      TDialogScript::Reset();

      TDialogScript::QueueFolder(folder);
      f.ChangePathSB->Click();
      const std::vector<TShownDialog> shown = TDialogScript::Shown();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].Kind, dkFolder);
      EXPECT_EQ(shown[0].Title, QStringLiteral("Select Directory"));
      EXPECT_EQ(shown[0].InitialFolder, before);
      EXPECT_EQ(shown[0].X, f.Left() + f.ChangePathSB->Left() + 25);
      EXPECT_EQ(shown[0].Y, f.Top() + f.ChangePathSB->Top() + 45);
      EXPECT_EQ(f.FilePathMemo->Text(), folder + u'/');
      EXPECT_EQ(f.FilePathMemo->Hint(), folder + u'/');
      EXPECT_EQ(MainWindow->LastFolder(), folder + u'/');
      EXPECT_EQ(f.FileCountDigitEdit->ValueInt(), c.index);
      EXPECT_EQ(MainWindow->GlobalCountFiles(), c.index + 1);
      EXPECT_EQ(f.FileCountDigitEdit->Font()->Color(), clBlack);
      // An index whose profile exists shows red.
      if (!std::string_view(c.name).starts_with("only")) return;
      SetIndex(f, 3);
      EXPECT_EQ(f.FileCountDigitEdit->Font()->Color(), TColor{0xFF});
      EXPECT_EQ(MainWindow->GlobalCountFiles(), 4);
      SetIndex(f, 0);
    });
    EXPECT_TRUE(ShownBoxes().empty()) << "a free name asks nothing";
    EXPECT_EQ(window->Caption(), folder + QStringLiteral("/p_") + QString::number(c.index) + QStringLiteral(".dezo"));
    TDialogScript::Reset();
  }
}

TEST_F(SettingsFiles, HidingWithTheUnchangedNameAsksNothing) {
  // Even over an existing profile: the name was chosen before.
  ASSERT_TRUE(Touch(window->Caption()));
  ShowSettings([](TSettingsForm&) {});
  EXPECT_TRUE(ShownBoxes().empty());
  EXPECT_EQ(window->Caption(), data + QStringLiteral("set_3.dezo"));
  EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.dezo")));
}

// A recording of a multi-channel unit is a container: its window is named
// ".frn", while the fields name a record. Unchanged, they name the same
// recording, which stays with its chain; a new index moves both once the
// recording is written under it.
TEST_F(SettingsFiles, AContainerRecordingsWindowHiddenUnchangedAsksNothingAndKeepsItsFiles) {
  const QString frn = data + QStringLiteral("set_3.frn");
  const QString chain = data + QStringLiteral("set_3.btls");
  TView2DFormProbe::TypeGPRDevice(*window) = tdBox01;
  window->GetCaptionFromView2D_0();
  ASSERT_EQ(window->Caption(), frn);
  first->Settings()->NewFile = false;
  first->WasStarted = true;
  ASSERT_TRUE(Touch(frn));
  ASSERT_TRUE(Touch(chain));
  ShowSettings([](TSettingsForm&) {});
  EXPECT_TRUE(ShownBoxes().empty());
  EXPECT_EQ(window->Caption(), frn);
  EXPECT_TRUE(FileExists(frn));

  // As the window's own save left them: this program wrote both.
  NoteFileKnown(frn);
  NoteFileKnown(chain);
  ShowSettings([&](TSettingsForm& f) { SetIndex(f, 9); });
  EXPECT_TRUE(ShownBoxes().empty());
  EXPECT_EQ(window->Caption(), data + QStringLiteral("set_9.frn"));
  const std::vector<int32_t> samples(static_cast<size_t>(first->Settings()->GetLongTrace()), 100);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(first->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
  TDialogScript::Reset();
  EXPECT_TRUE(MainWindow->WriteToFileChannal(*window, 1, window->Caption()));
  QFile written(data + QStringLiteral("set_9.frn"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.read(5), "FRN05");
  EXPECT_FALSE(FileExists(frn));
  EXPECT_FALSE(FileExists(chain)) << "the container's chain goes with it";
}

TEST_F(SettingsFiles, ANameThatExistsIsChangedOrKeptAsTheOperatorAnswers) {
  const struct {
    const char* name;
    std::vector<int> answers;
    int fileCount;
    int globalCount;
  } cases[] = {
      {"Yes: the free number", {mrYes}, 6, 7},
      {"No, then Yes: the name is kept", {mrNo, mrYes}, 5, 6},
      {"No, then No: the free number", {mrNo, mrNo}, 6, 7},
  };
  // set_5 is taken, set_6 is free. The old name is someone's profile with its
  // tool chain: it is never deleted.
  ASSERT_TRUE(Touch(data + QStringLiteral("set_5.dezo")));
  ASSERT_TRUE(Touch(data + QStringLiteral("set_3.dezo")));
  ASSERT_TRUE(Touch(data + QStringLiteral("set_3.tls")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->SetFileCount(3);
    window->CreateNewFileName();
    window->GetCaptionFromView2D_0();
    ASSERT_EQ(window->Caption(), data + QStringLiteral("set_3.dezo"));
    for (int answer : c.answers) TDialogScript::QueueAnswer(answer);
    ShowSettings([&](TSettingsForm& f) {
      EXPECT_EQ(f.OldFileName, data + QStringLiteral("set_3.dezo"));
      SetIndex(f, 5);
    });
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const std::vector<TShownDialog> boxes = ShownBoxes();
    ASSERT_EQ(boxes.size(), c.answers.size());
    EXPECT_EQ(boxes[0].Text, QStringLiteral("File set_5.dezo already exists.\r\nChange file name from set_5.dezo to "
                                            "set_6.dezo ?"));
    EXPECT_EQ(boxes[0].Buttons, mbYesNo);
    if (boxes.size() > 1) {
      EXPECT_EQ(boxes[1].Text, QStringLiteral("Are you sure you want to delete the file\r\n") + data +
                                   QStringLiteral("set_5.dezo\r\nand replace it with a new one?"));
    }
    EXPECT_EQ(window->FileCount(), c.fileCount);
    EXPECT_EQ(MainWindow->GlobalCountFiles(), c.globalCount);
    const QString expected = data + QStringLiteral("set_") + QString::number(c.fileCount) + QStringLiteral(".dezo");
    EXPECT_EQ(window->Caption(), expected);
    EXPECT_EQ(first->Settings()->GetFileName(), expected);
    EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.dezo")));
    EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.tls")));
    EXPECT_TRUE(FileExists(data + QStringLiteral("set_5.dezo")));
    TDialogScript::Reset();
  }
}

// The index changed onto someone's profile, not taking the free number, and
// the question whether to replace it answered by Enter: its default keeps the
// file. The window takes the free number, and the recording's stop writes
// there; the other profile keeps its bytes.
TEST_F(SettingsFiles, AnIndexOntoAnotherProfileAnsweredByEnterKeepsThatProfile) {
  const QString other = data + QStringLiteral("set_5.dezo");
  const QByteArray bytes("someone else's profile");
  {
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  TDialogScript::QueueAnswer(mrNo);  // not the free number
  TDialogScript::QueueAnswer(TDialogScript::kEnter);
  ShowSettings([&](TSettingsForm& f) { SetIndex(f, 5); });
  EXPECT_EQ(TDialogScript::Pending(), 0);
  const std::vector<TShownDialog> boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Text, QStringLiteral("Are you sure you want to delete the file\r\n") + other +
                               QStringLiteral("\r\nand replace it with a new one?"));
  EXPECT_EQ(boxes[1].Buttons, mbYesNo);
  EXPECT_EQ(boxes[1].DefaultResult, mrNo) << "Enter keeps the file";
  const QString taken = data + QStringLiteral("set_6.dezo");
  EXPECT_EQ(window->Caption(), taken);

  RecordThreeTracesAndStop();
  EXPECT_TRUE(ShownBoxes().empty()) << ShownBoxes()[0].Text.toStdString();
  QFile file(other);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), bytes);
  T2Dview reread(nullptr);
  ASSERT_TRUE(reread.LoadFromFile(taken));
  EXPECT_EQ(reread.NumTraces(), first->NumTraces());
}

// The index changed onto a number only another kind's files hold (a
// container and its chain, where the window records a single profile): No to
// the free number keeps the name without a question about a file the
// recording does not write; the stop writes the record and its chain beside
// them, which keep their bytes. Where the recording's own chain holds the
// number, the question names that chain.
TEST_F(SettingsFiles, AnIndexOntoAnotherKindsFilesAsksOnlyAboutWhatTheRecordingWrites) {
  const QByteArray bytes("someone else's container");
  const QString container = data + QStringLiteral("set_5.frn");
  const QString containerChain = data + QStringLiteral("set_5.btls");
  for (const QString& file : {container, containerChain}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  TDialogScript::QueueAnswer(mrNo);  // not the free number
  ShowSettings([&](TSettingsForm& f) { SetIndex(f, 5); });
  EXPECT_EQ(TDialogScript::Pending(), 0);
  std::vector<TShownDialog> boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u) << boxes.back().Text.toStdString();
  EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("File set_5.frn already exists."))) << boxes[0].Text.toStdString();
  const QString kept = data + QStringLiteral("set_5.dezo");
  EXPECT_EQ(window->Caption(), kept);

  RecordThreeTracesAndStop();
  EXPECT_TRUE(ShownBoxes().empty()) << ShownBoxes()[0].Text.toStdString();
  for (const QString& file : {container, containerChain}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes) << file.toStdString();
  }
  T2Dview reread(nullptr);
  ASSERT_TRUE(reread.LoadFromFile(kept));
  EXPECT_EQ(reread.NumTraces(), first->NumTraces());

  // The record's own chain alone holds the next number: the question names it.
  const QString chain = data + QStringLiteral("set_7.tls");
  {
    QFile f(chain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueAnswer(mrNo);
  ShowSettings([&](TSettingsForm& f) { SetIndex(f, 7); });
  EXPECT_EQ(TDialogScript::Pending(), 0);
  boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Text, QStringLiteral("Are you sure you want to delete the file\r\n") + chain +
                               QStringLiteral("\r\nand replace it with a new one?"));
}

// The operator agreed to replace the file of the name kept: the stop's save
// writes over it without asking again, unless another file was put there
// since, which is asked about and kept at No.
TEST_F(SettingsFiles, TheFileTheOperatorAgreedToReplaceIsReplacedAndOnlyThat) {
  const QString kept = data + QStringLiteral("set_5.dezo");
  for (const bool putThereSince : {true, false}) {
    SCOPED_TRACE(putThereSince ? "another file put there since" : "the file agreed to");
    ASSERT_TRUE(Touch(kept));
    window->SetFileCount(3);
    window->CreateNewFileName();
    window->GetCaptionFromView2D_0();
    TDialogScript::QueueAnswer(mrNo);
    TDialogScript::QueueAnswer(mrYes);
    ShowSettings([&](TSettingsForm& f) { SetIndex(f, 5); });
    ASSERT_EQ(window->Caption(), kept);
    const QByteArray other("another recording");
    if (putThereSince) {
      ASSERT_TRUE(QFile::remove(kept));
      QFile file(kept);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(other), other.size());
    }
    RecordThreeTracesAndStop(putThereSince ? std::vector<int>{mrNo} : std::vector<int>{});
    const std::vector<TShownDialog> boxes = ShownBoxes();
    if (putThereSince) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("Saving set_5.dezo writes over these files")))
          << boxes[0].Text.toStdString();
      QFile file(kept);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), other);
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0].Text.toStdString();
      T2Dview reread(nullptr);
      ASSERT_TRUE(reread.LoadFromFile(kept));
      EXPECT_EQ(reread.NumTraces(), first->NumTraces());
    }
    TDialogScript::Reset();
  }
}

TEST_F(SettingsFiles, OnlyTheWindowsOwnSavedRecordingMakesWayForTheNewName) {
  ASSERT_TRUE(Touch(data + QStringLiteral("set_3.dezo")));
  ASSERT_TRUE(Touch(data + QStringLiteral("set_3.tls")));
  // Not recorded here: an opened or a foreign file stays.
  first->Settings()->NewFile = false;
  ShowSettings([&](TSettingsForm& f) { SetIndex(f, 8); });
  EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.dezo")));
  EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.tls")));
  EXPECT_EQ(window->Caption(), data + QStringLiteral("set_8.dezo"));

  // Recorded here and written: the recording moves to the new name when saved
  // again, so the old file and its chain go, once the recording is written
  // under the new name: until then they are its only copy on disk. A save
  // that fails (a folder in the new name's place) leaves them.
  window->SetFileCount(3);
  window->CreateNewFileName();
  window->GetCaptionFromView2D_0();
  first->WasStarted = true;
  // As the window's own save left them: this program wrote both.
  NoteFileKnown(data + QStringLiteral("set_3.dezo"));
  NoteFileKnown(data + QStringLiteral("set_3.tls"));
  const std::vector<int32_t> samples(static_cast<size_t>(first->Settings()->GetLongTrace()), 100);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(first->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
  ShowSettings([&](TSettingsForm& f) { SetIndex(f, 9); });
  EXPECT_TRUE(ShownBoxes().empty());
  EXPECT_EQ(window->Caption(), data + QStringLiteral("set_9.dezo"));
  EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.dezo")));
  EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.tls")));

  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("set_9.dezo")));
  TDialogScript::Reset();
  {
    // The failure's messages, whatever their number.
    const TUnexpectedDialogRecorder failure;
    EXPECT_FALSE(MainWindow->WriteToFileChannal(*window, 1, window->Caption()));
    EXPECT_FALSE(failure.Descriptions().empty());
  }
  EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.dezo")));
  EXPECT_TRUE(FileExists(data + QStringLiteral("set_3.tls")));

  ASSERT_TRUE(QDir().rmdir(data + QStringLiteral("set_9.dezo")));
  TDialogScript::Reset();
  EXPECT_TRUE(MainWindow->WriteToFileChannal(*window, 1, window->Caption()));
  EXPECT_TRUE(FileExists(data + QStringLiteral("set_9.dezo")));
  EXPECT_FALSE(FileExists(data + QStringLiteral("set_3.dezo")));
  EXPECT_FALSE(FileExists(data + QStringLiteral("set_3.tls")));
}

TEST_F(SettingsFiles, SavingSettingsOrAPresetLeavesTheProfileAsItWas) {
  TSettingData& settings = *first->Settings();
  const QString name = settings.GetFileName();
  const QString presets = ProgramFolder() + QStringLiteral("setofpresets");
  const QString saved = program.path() + QStringLiteral("/mine.bstt");
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    settings.SetNeedForSave(changed);
    first->SetNeedForSave(changed);
    const bool newFile = settings.NewFile;
    const bool wasOpen = settings.GetWasOpen();
    ShowSettings([&](TSettingsForm& f) {
      // Cancelled: nothing written.
      TDialogScript::QueueFiles(TFileAnswer{});
      f.MenuSaveSettings->Click();
      EXPECT_FALSE(QFile::exists(saved));

      TDialogScript::QueueFiles(Choose(saved));
      f.MenuSaveSettings->Click();
      EXPECT_TRUE(QFile::exists(saved));

      TDialogScript::QueueFiles(Choose(presets + QStringLiteral("/clay.bstt")));
      f.SavePreset1->Click();
      const std::vector<TShownDialog> shown = ShownOf({dkOpenFile, dkSaveFile});
      ASSERT_EQ(shown.size(), 3u);
      EXPECT_EQ(shown[1].Title, QStringLiteral("Save current settings"));
      EXPECT_EQ(shown[1].Filter, QStringLiteral("Settings|*.bstt|All|*.*"));
      EXPECT_EQ(shown[1].DefaultExt, QStringLiteral(".bstt"));
      // Without a radar the type field is "300".
      EXPECT_EQ(shown[2].Filter, QStringLiteral("Presets files (*.bstt)|300*.bstt"));
      EXPECT_EQ(shown[2].InitialFolder, presets);
      EXPECT_EQ(f.SaveSettingsDialog->Filter(), QStringLiteral("Settings|*.bstt|All|*.*")) << "the dialog as before";
      EXPECT_FALSE(f.SaveSettingsDialog->Options().Contains(ofNoChangeDir));
      TDialogScript::Reset();
    });
    // The preset's chain is the online stages: the three tools replace the chain.
    EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*window)->Items()->TopCount(), 3);
    EXPECT_TRUE(QFile::exists(presets + QStringLiteral("/300clay.bstt")));
    EXPECT_TRUE(QFile::exists(presets + QStringLiteral("/300clay.bstcl")));
    EXPECT_EQ(settings.GetFileName(), name);
    EXPECT_EQ(settings.GetNeedForSave(), changed);
    EXPECT_EQ(first->GetNeedForSave(), changed);
    EXPECT_EQ(settings.NewFile, newFile);
    EXPECT_EQ(settings.GetWasOpen(), wasOpen);
    QFile::remove(saved);
    QDir(presets).removeRecursively();
  }
}

// A preset goes to the presets folder under its type's name, its chain beside
// it: neither is the name chosen, and files of those names are another
// preset's. They are asked about; No writes neither.
TEST_F(SettingsFiles, APresetOverFilesOfAnotherPresetIsAskedAboutFirst) {
  const QString presets = ProgramFolder() + QStringLiteral("setofpresets");
  ASSERT_TRUE(QDir().mkpath(presets));
  const QString settingsFile = presets + QStringLiteral("/300clay.bstt");
  const QString chain = presets + QStringLiteral("/300clay.bstcl");
  const QByteArray foreign("the chain of another preset");
  for (int answer : {mrNo, mrYes}) {
    {
      QFile file(chain);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(foreign);
    }
    TDialogScript::Reset();
    ShowSettings([&](TSettingsForm& f) {
      TDialogScript::QueueFiles(Choose(presets + QStringLiteral("/clay.bstt")));
      TDialogScript::QueueAnswer(answer);
      f.SavePreset1->Click();
    });
    const std::vector<TShownDialog> boxes = ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Saving clay.bstt writes over these files, which are there already and "
                                            "which this program did not read or write:\r\n300clay.bstcl\r\n\r\n"
                                            "Replace them?\r\n\r\nNo replaces none of them and saves nothing."));
    QFile file(chain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll() == foreign, answer == mrNo);
    EXPECT_EQ(QFile::exists(settingsFile), answer == mrYes);
  }
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Save Settings may be pointed at any file, a recording among them: the dialog
// asks before it returns a file that is there, and No keeps it byte for byte
// and offers the dialog again (cancelled here); Yes writes the settings.
TEST_F(SettingsFiles, SaveSettingsOverAnExistingFileAsksAndNoKeepsIt) {
  const QString recording = data + QStringLiteral("old.bstt");
  const QByteArray bytes("another settings file's bytes");
  ASSERT_TRUE(WriteAll(recording, bytes));
  ShowSettings([&](TSettingsForm& f) {
    TDialogScript::QueueFiles(Choose(recording));
    TDialogScript::QueueAnswer(mrNo);
    TDialogScript::QueueFiles(TFileAnswer{});
    f.MenuSaveSettings->Click();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const std::vector<TShownDialog> boxes = ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.contains(recording)) << boxes[0].Text.toStdString();
    EXPECT_EQ(boxes[0].Buttons, mbYesNo);
    EXPECT_EQ(ReadAll(recording), bytes);
    EXPECT_EQ(ShownOf({dkSaveFile}).size(), 2u) << "No offers the dialog again";

    TDialogScript::Reset();
    TDialogScript::QueueFiles(Choose(recording));
    TDialogScript::QueueAnswer(mrYes);
    f.MenuSaveSettings->Click();
    EXPECT_EQ(TDialogScript::Pending(), 0);
  });
  // Yes wrote the window's settings file.
  const QString reference = program.path() + QStringLiteral("/reference.bstt");
  ASSERT_TRUE(window->SaveBSTT(reference));
  EXPECT_EQ(ReadAll(recording), ReadAll(reference));
}

// Settings saved under a recording's extension would make a file File > Open
// refuses: the save writes nothing there and says why; what was there stays.
TEST_F(SettingsFiles, SaveSettingsUnderARecordingsExtensionWritesNothing) {
  const QString chosen = data + QStringLiteral("s.frn");
  const QString existing = data + QStringLiteral("old.frn");
  const QByteArray bytes("a three-channel recording's bytes");
  ASSERT_TRUE(WriteAll(existing, bytes));
  std::vector<TShownDialog> boxes;
  ShowSettings([&](TSettingsForm& f) {
    for (const QString& name : {chosen, existing}) {
      TDialogScript::Reset();
      TDialogScript::QueueFiles(Choose(name));
      if (name == existing) TDialogScript::QueueAnswer(mrYes);  // replace it
      for (int i = 0; i < 2; ++i) TDialogScript::QueueAnswer(mrOk);
      f.MenuSaveSettings->Click();
      for (const TShownDialog& box : ShownBoxes())
        if (box.Buttons == TMsgDlgButtons{mbOK}) boxes.push_back(box);
    }
  });
  ASSERT_EQ(boxes.size(), 2u);
  for (size_t i = 0; i < boxes.size(); ++i)
    EXPECT_TRUE(boxes[i].Text.contains("its extension is that of another kind of file")) << boxes[i].Text.toStdString();
  EXPECT_FALSE(QFile::exists(chosen));
  EXPECT_EQ(ReadAll(existing), bytes);
}

// A preset saved under its own name (the file picked in the presets folder)
// over a file this program did not write is asked about with the file named;
// No, the default, keeps it byte for byte and writes no chain. A preset this
// window saved a moment ago, with its chain, is its own: saved again under
// the same name it is written without a question.
TEST_F(SettingsFiles, APresetUnderItsOwnNameAsksAboutAForeignFileButNotAboutItsOwn) {
  const QString presets = ProgramFolder() + QStringLiteral("setofpresets");
  ASSERT_TRUE(QDir().mkpath(presets));
  const QString foreign = presets + QStringLiteral("/300clay.bstt");
  const QByteArray bytes("a file that is no preset of this program");
  ASSERT_TRUE(WriteAll(foreign, bytes));
  ShowSettings([&](TSettingsForm& f) {
    TDialogScript::QueueFiles(Choose(foreign));
    TDialogScript::QueueAnswer(mrNo);
    f.SavePreset1->Click();
  });
  EXPECT_EQ(TDialogScript::Pending(), 0);
  std::vector<TShownDialog> boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("Saving 300clay.bstt writes over these files, which are there already and "
                                          "which this program did not read or write:\r\n300clay.bstt\r\n\r\n"
                                          "Replace them?\r\n\r\nNo replaces none of them and saves nothing."));
  EXPECT_EQ(boxes[0].DefaultResult, mrNo);
  EXPECT_EQ(ReadAll(foreign), bytes);
  EXPECT_FALSE(QFile::exists(presets + QStringLiteral("/300clay.bstcl")));

  // Typed without its type: the same files, now written by this window.
  const QString own = presets + QStringLiteral("/loam.bstt");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TDialogScript::Reset();
    ShowSettings([&](TSettingsForm& f) {
      TDialogScript::QueueFiles(Choose(round == 0 ? own : presets + QStringLiteral("/300loam.bstt")));
      f.SavePreset1->Click();
    });
    EXPECT_EQ(ShownBoxes().size(), 0u);
    EXPECT_FALSE(ReadAll(presets + QStringLiteral("/300loam.bstt")).isEmpty());
    EXPECT_FALSE(ReadAll(presets + QStringLiteral("/300loam.bstcl")).isEmpty());
  }
}

TEST_F(SettingsFiles, OpenSettingsReadsSttAndBsttFilesAndNothingElse) {
  TSettingData& settings = *first->Settings();
  const QString name = settings.GetFileName();
  const QString stt = program.path() + QStringLiteral("/slow.stt");
  const QString bstt = program.path() + QStringLiteral("/slower.bstt");
  // Settings files of wave speeds 120 (.stt) and 150 (.bstt); the window then at 300.
  settings.SetSpeedLight(120);
  ASSERT_TRUE(settings.SaveSTT(stt));
  settings.SetSpeedLight(150);
  ASSERT_TRUE(window->SaveBSTT(bstt));
  settings.SetSpeedLight(299);
  ASSERT_TRUE(QFile::copy(stt, program.path() + QStringLiteral("/SLOW.STT")));
  ASSERT_TRUE(QFile::copy(stt, program.path() + QStringLiteral("/slow.txt")));
  ASSERT_TRUE(QFile::copy(bstt, program.path() + QStringLiteral("/slower.dezo")));
  // As a FAT stick lists a preset: the settings container all the same.
  ASSERT_TRUE(QFile::copy(bstt, program.path() + QStringLiteral("/SLOWER.BSTT")));
  const struct {
    const char* file;
    int speed;
  } cases[] = {
      {"/slow.stt", 120},  {"/slower.bstt", 150},  {"/SLOW.STT", 120},
      {"/SLOWER.BSTT", 150}, {"/slow.txt", 299},   {"/slower.dezo", 299},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    settings.SetSpeedLight(299);
    settings.SetWasOpen(true);
    ShowSettings([&](TSettingsForm& f) {
      TDialogScript::QueueFiles(TFileAnswer{});
      f.MenuOpenSettings->Click();
      EXPECT_EQ(settings.GetSpeedLight(), 299) << "cancelled";
      TDialogScript::QueueFiles(Choose(program.path() + QString::fromLatin1(c.file)));
      f.MenuOpenSettings->Click();
      const TShownDialog shown = TDialogScript::Shown().back();
      EXPECT_EQ(shown.Title, QStringLiteral("Open Profile Settings"));
      EXPECT_EQ(shown.Filter, QStringLiteral("Settings for GPR|*.bstt|GPR Data Files|*.dezo|all|*.*"));
      EXPECT_EQ(shown.DefaultExt, QStringLiteral(".bstt"));
      EXPECT_EQ(settings.GetSpeedLight(), c.speed);
      EXPECT_EQ(f.SpeedDigitEdit->ValueInt(), c.speed) << "the window filled again";
      EXPECT_EQ(window->GetView2DByIndx(0)->Settings()->GetSpeedLight(), c.speed);
      EXPECT_EQ(settings.GetFileName(), name);
      EXPECT_FALSE(settings.GetWasOpen());
      EXPECT_TRUE(settings.NewFile);
      TDialogScript::Reset();
    });
    EXPECT_TRUE(ShownBoxes().empty());
  }
}

TEST_F(SettingsFiles, DefaultResetsEveryChannelAndFillsTheWindow) {
  ShowSettings([&](TSettingsForm& f) {
    ASSERT_TRUE(f.MenuDefault->Enabled());
    f.st->SetSpeedLight(120);
    f.st->SetSpanIndex(0);
    f.SetRadarSettings();
    f.MenuDefault->Click();
    for (int i = 0; i < 5; ++i) {
      const T2Dview* channel = window->GetView2DByIndx(i);
      if (!channel) continue;
      SCOPED_TRACE(i);
      EXPECT_EQ(channel->Settings()->GetSpeedLight(), 299);
      EXPECT_EQ(channel->Settings()->GetSpanIndex(), 2);
    }
    EXPECT_EQ(f.SpeedDigitEdit->ValueInt(), 299);
    EXPECT_EQ(f.NumSurveyWindowSelect, 2);
    EXPECT_EQ(first->Settings()->GetFileName(), data + QStringLiteral("set_3.dezo")) << "the file to record stays";
  });
}

}  // namespace settings_form_files_test
