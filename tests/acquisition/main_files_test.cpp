// The main window's file commands a recording needs: the next free file number
// (also after a name whose number cannot be read), Create proposing a free name
// when its own exists, and Writing: what is written under which name, and that a
// failed or cancelled write leaves the recording unsaved and says so. Also the
// rules that pick the writer, the command states of a run and Direction.

#include "acquisition/main_form.h"

#include "acquisition/radar_discovery.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/inclinometer_table.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <vector>

namespace main_files_test {

void Touch(const QString& path) {
  // An ASSERT leaves only the function it stands in, so a failure here is recorded but the calling
  // test goes on. Opening for writing creates the file empty.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(FreeFileNumber, TheNumberAfterThePrefixThenPastEveryExistingFile) {
  QTemporaryDir dir;
  const QString f = dir.path() + u'/';
  for (int n : {7, 8, 9}) Touch(f + QStringLiteral("p_%1.dezo").arg(n));
  Touch(f + QStringLiteral("p_1.dezo"));
  // Every file a recording of the number writes takes it: the container and
  // the chain beside either kind.
  Touch(f + QStringLiteral("p_21.frn"));
  Touch(f + QStringLiteral("p_22.btls"));
  Touch(f + QStringLiteral("p_23.tls"));
  Touch(f + QStringLiteral("p_24.dezo.bak"));  // not a file of recording 24
  struct TCase {
    QString name;
    int32_t expected;
  };
  // The search starts one past the number in the name: from p_7 numbers 8 and 9 are taken, which
  // gives 10. From p_20 a ".frn", a ".btls" and a ".tls" take 21 to 23, and 24 is free because a
  // ".bak" does not count. Reading 0 leads to 1, which is taken, and so to 2. A number too large
  // stays at the int32_t maximum instead of wrapping round to a negative one.
  const TCase cases[] = {
      {f + QStringLiteral("p_7.dezo"), 10},
      {f + QStringLiteral("p_6.frn"), 10},
      {f + QStringLiteral("p_20.dezo"), 24},
      {f + QStringLiteral("p_20.frn"), 24},
      {f + QStringLiteral("p_.dezo"), 2},     // nothing after the prefix: 0
      {f + QStringLiteral("p_abc.dezo"), 2},  // no number after the prefix: 0
      {f + QStringLiteral("p_99999999999.dezo"), std::numeric_limits<int32_t>::max()},
      {f + QStringLiteral("sub/p_3.dezo"), 4},  // the name's own folder
  };
  for (const TCase& c : cases) EXPECT_EQ(FreeFileNumber(c.name, QStringLiteral("p_")), c.expected) << c.name.toStdString();
}

TEST(WriteKind, SingleFilesOrTheContainer) {
  struct TCase {
    TWriteKindInput input;
    bool single;
  };
  const QString dezo = QStringLiteral("/d/a.dezo"), frn = QStringLiteral("/d/a.frn");
  // For a profile read from a file only the name decides; the first row has all other conditions
  // against single files and still gets them. A recording needs everything at once: a name other
  // than ".frn", one channel, no multi-channel unit and no arc profile. Each of the rows expecting
  // false breaks one of these.
  const TCase cases[] = {
      {{true, dezo, false, true, tpArc}, true},  // read from a file: by the name alone
      {{true, frn, true, false, tpLinear}, false},
      {{false, dezo, true, false, tpLinear}, true},
      {{false, dezo, false, false, tpLinear}, false},  // several channels
      {{false, dezo, true, true, tpLinear}, false},    // a multi-channel unit
      {{false, dezo, true, false, tpArc}, false},      // an arc profile
      // A ".frn" name in any letter case takes the container, also for a
      // recording that could be a single record.
      {{false, frn, true, false, tpLinear}, false},
      {{false, QStringLiteral("/d/a.FRN"), true, false, tpLinear}, false},
      {{true, QStringLiteral("/d/a.Frn"), true, false, tpLinear}, false},
      {{true, QStringLiteral("/d/a.frn.dezo"), true, false, tpLinear}, true},
  };
  // The row's index is printed with a failure, as the rows have no names.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(WritesSingleFiles(cases[i].input), cases[i].single) << i;
}

TEST(DeviceNames, TheIdTextInAnyCaseAndThePortInTheLastParentheses) {
  const QString id = QStringLiteral("VID_c251&PID_9705");
  // The two texts differ in "c251" and "C251", so letter case is ignored; the next line changes
  // one digit of the product number and must not match.
  EXPECT_TRUE(DeviceNameMatches(QStringLiteral("USB\\VID_C251&PID_9705\\ttyACM0"), id));
  EXPECT_FALSE(DeviceNameMatches(QStringLiteral("USB\\VID_C251&PID_9706\\ttyACM0"), id));
  // An empty id has to be refused explicitly, since an empty text is contained in every string and
  // would match any device.
  EXPECT_FALSE(DeviceNameMatches(QStringLiteral("anything"), QString()));
  EXPECT_EQ(PortOfFriendlyName(QStringLiteral("Ground Penetrating Radar (x) (/dev/ttyACM0)")),
            QStringLiteral("/dev/ttyACM0"));
}

// Boxes counts every dialog the script recorded, file dialogs included, so zero means that the
// user was asked and told nothing at all.
class MainFiles : public TMainWindowTest {
protected:
  size_t Boxes() const { return TDialogScript::Shown().size(); }
};

TEST_F(MainFiles, CreateProposesTheNextFreeNumberWhenItsNameExists) {
  // p_7 is the name Create would use by itself, so taking 7 to 9 forces the question and makes 10
  // the first free number.
  for (int n : {7, 8, 9}) Touch(data + QStringLiteral("p_%1.dezo").arg(n));
  EXPECT_EQ(MainWindow->GetFreeNumCount(data + QStringLiteral("p_7.dezo")), 10);
  TDialogScript::QueueAnswer(mrYes);
  MainWindow->CreateActionExecute();
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  const QString existing = data + QStringLiteral("p_7.dezo");
  EXPECT_EQ(shown[0].Text, QStringLiteral("File %1 already exists.\r\nChange file name from %1 to p_10.dezo ?").arg(existing));
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Caption(), data + QStringLiteral("p_10.dezo"));
  EXPECT_EQ(window->GetView2DByIndx(0)->Settings()->GetFileName(), data + QStringLiteral("p_10.dezo"));
  // The window keeps the number it was given, while the main window's counter already stands on
  // the next one.
  EXPECT_EQ(MainWindow->GlobalCountFiles(), 11);
  EXPECT_EQ(window->FileCount(), 10);
  EXPECT_EQ(window->FilePrefix(), QStringLiteral("p_"));
}

TEST_F(MainFiles, CreateWithAFreeNameAsksNothingAndReplacesTheWindowOfTheLastRecording) {
  MainWindow->CreateActionExecute();
  TView2DForm* first = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Caption(), data + QStringLiteral("p_7.dezo"));
  EXPECT_EQ(MainWindow->GlobalCountFiles(), 8);
  // No file p_7 has been written, so the 8 comes from the counter that the first Create moved on,
  // not from what lies in the folder. The first window is destroyed by this call, and the pointer
  // to it must not be used again.
  MainWindow->CreateActionExecute();
  ASSERT_EQ(MainWindow->RadargramWindows().size(), 1u) << "the window that was not opened from a file went";
  EXPECT_EQ(MainWindow->ActiveRadargramWindow()->Caption(), data + QStringLiteral("p_8.dezo"));
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(MainFiles, CreateWhileTheLastRecordingIsUnsavedAsksAndStops) {
  Recording(3);
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  // With No, Create stops before it touches anything: the current window must still be the same
  // object with its unsaved traces.
  TDialogScript::QueueAnswer(mrNo);
  MainWindow->CreateActionExecute();
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("To continue, you must save the last profile!"));
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), window) << "the recording stays";
  EXPECT_FALSE(TView2DFormProbe::WheelHandlerEnabled(*window));
}

TEST_F(MainFiles, WritingARecordingMarksItSavedOnlyOnceItIsWritten) {
  TView2DForm* window = Recording(3);
  T2Dview* first = window->GetView2DByIndx(0);
  ASSERT_TRUE(first->GetNeedForSave());
  const QString target = window->Caption();
  // With no name given, the recording goes to the path in the window's caption.
  ASSERT_TRUE(MainWindow->WriteToFileChannal(1, QString()));
  EXPECT_TRUE(FileExists(target));
  // Three traces of GetLongTrace() samples at four bytes each are the least the file must hold;
  // the header comes on top, hence greater and not equal.
  EXPECT_GT(QFileInfo(target).size(), 3 * first->Settings()->GetLongTrace() * 4);
  EXPECT_FALSE(first->GetNeedForSave());
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(MainFiles, AWriteThatFailsLeavesTheRecordingUnsavedAndSaysSo) {
  TView2DForm* window = Recording(3);
  T2Dview* first = window->GetView2DByIndx(0);
  // The target is taken by a folder: the channel cannot be written there.
  ASSERT_TRUE(QDir().mkpath(window->Caption()));
  // One answer for the channel's own report and one for the message that the profile has not been
  // saved. The second is checked as the last box, so further reports before it would not matter.
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(MainWindow->WriteToFileChannal(1, QString()));
  const auto shown = TDialogScript::Shown();
  ASSERT_GE(shown.size(), 2u) << "the channel's own report, then the save's";
  EXPECT_EQ(shown.back().Text, QStringLiteral("The profile has not been saved."));
  EXPECT_TRUE(first->GetNeedForSave());
}

TEST_F(MainFiles, ACancelledSaveDialogLeavesTheRecordingUnsavedAndSaysSo) {
  TView2DForm* window = Recording(3);
  T2Dview* first = window->GetView2DByIndx(0);
  // The folder in this path does not exist, so the name cannot be used and the save dialog comes
  // up. It starts in the data folder, not in the missing one.
  const QString gone = program.path() + QStringLiteral("/gone/x.dezo");
  TDialogScript::QueueFiles({{}, std::nullopt});
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(MainWindow->WriteToFileChannal(1, gone));
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].InitialFolder, data);
  EXPECT_EQ(shown[1].Text, QStringLiteral("The profile has not been saved."));
  EXPECT_TRUE(first->GetNeedForSave());
  EXPECT_FALSE(FileExists(gone));

  // Chosen in the dialog: written there, and LastFolder follows.
  const QString chosen = data + QStringLiteral("chosen.dezo");
  // The same unusable name is passed again. The file chosen in the dialog takes its place, and the
  // window's caption follows to the new path.
  TDialogScript::QueueFiles({{}, std::vector<QString>{chosen}});
  EXPECT_TRUE(MainWindow->WriteToFileChannal(1, gone));
  EXPECT_TRUE(FileExists(chosen));
  EXPECT_EQ(window->Caption(), chosen);
  EXPECT_EQ(MainWindow->Settings.LastFolder, data);
  EXPECT_FALSE(first->GetNeedForSave());
}

// A window of three channels; traces in the channels given.
TView2DForm* ThreeChannels(std::initializer_list<int> withTraces) {
  // The number of channels must be set before the form is made, because the new form is built with
  // that many.
  SetNewViewChannalCount(3);
  MainWindow->SetflNewCreate(true);
  TView2DForm* window = MainWindow->NewView2DForm();
  MainWindow->SetActiveRadargramWindow(window);
  for (int i : withTraces) {
    T2Dview* store = window->GetView2DByIndx(i);
    // Each channel gets its own constant value, channel number plus one, so none of them holds
    // only zeros and no two are alike.
    std::vector<int32_t> samples(static_cast<size_t>(store->Settings()->GetLongTrace()), i + 1);
    for (int k = 0; k < 2; ++k) store->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    store->PackTraces();
  }
  // The traces went straight into the stores and not through a recording, so the mark is set by
  // hand; the tests then watch whether a save clears it.
  window->GetView2DByIndx(0)->SetNeedForSave(true);
  return window;
}

TEST_F(MainFiles, AProfileReadFromAFileWithSeveralChannelsIsWrittenOneFilePerChannelWithTraces) {
  TView2DForm* window = ThreeChannels({0, 2});
  ASSERT_EQ(TView2DFormProbe::CountChannalView(*window), 3);
  // This makes the window count as read from a file. By the rule tested in WriteKind the ".dezo"
  // name then decides alone, and three channels are written as single files instead of a
  // container.
  window->GetView2DByIndx(0)->WasOpen = true;
  const QString base = data + QStringLiteral("line");
  ASSERT_TRUE(MainWindow->WriteToFileChannal(3, base + QStringLiteral(".dezo")));
  // The number in a file name is the channel's index, not a running count: channel 1 is left out
  // for want of traces, and channel 2 still gets "_2".
  EXPECT_TRUE(FileExists(base + QStringLiteral("_0.dezo")));
  EXPECT_FALSE(FileExists(base + QStringLiteral("_1.dezo"))) << "no traces";
  EXPECT_TRUE(FileExists(base + QStringLiteral("_2.dezo")));
  EXPECT_FALSE(window->GetView2DByIndx(0)->GetNeedForSave());

  // One channel that cannot be written: nothing is marked saved.
  window->GetView2DByIndx(0)->SetNeedForSave(true);
  ASSERT_TRUE(QFile::remove(base + QStringLiteral("_2.dezo")));
  // A folder with the file's name blocks channel 2 only. Channel 0 can be written, but a save that
  // is complete for just some channels must count as failed.
  ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("_2.dezo")));
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(MainWindow->WriteToFileChannal(3, base + QStringLiteral(".dezo")));
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("The profile has not been saved."));
  EXPECT_TRUE(window->GetView2DByIndx(0)->GetNeedForSave());
}

TEST_F(MainFiles, ARecordingOfSeveralChannelsIsWrittenAsTheContainer) {
  TView2DForm* window = ThreeChannels({0, 1});
  ASSERT_FALSE(MainWindow->isActiveMDIChild_OneChannal());
  // WasOpen is not set here, so the same three channels go into one ".frn" file. Its name comes
  // from the first channel's file name, and the window's caption changes to it.
  ASSERT_TRUE(MainWindow->WriteToFileChannal(3, QString()));
  const QString container =
      ChangeFileExt(window->GetView2DByIndx(0)->Settings()->GetFileName(), QString()) + QStringLiteral(".frn");
  EXPECT_TRUE(FileExists(container)) << container.toStdString();
  EXPECT_EQ(window->Caption(), container);
  EXPECT_FALSE(window->GetView2DByIndx(0)->GetNeedForSave());
}

TEST_F(MainFiles, AnEmptyRecordingWritesNothing) {
  TView2DForm* window = Recording(0);
  EXPECT_FALSE(MainWindow->WriteToFileChannal(1, QString()));
  EXPECT_FALSE(FileExists(window->Caption()));
  // At this level an empty recording is refused without a word; the message about an empty file
  // belongs to the Save command.
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(MainFiles, TheDefaultOffsetOfTheNextProfileContinuesTheStepOfTheLastTwo) {
  TView2DForm* window = Recording(2);
  ASSERT_TRUE(MainWindow->WriteToFileChannal(1, QString()));
  EXPECT_EQ(TMainWindowProbe::LastCreateSaveStartYShift(), 0);
  window->SetDeviceOffsets(0, 50, 0);
  // The first write cleared the mark, so it is set again before the second profile is saved with
  // its offset of 50 after the first one's 0.
  window->GetView2DByIndx(0)->SetNeedForSave(true);
  ASSERT_TRUE(MainWindow->WriteToFileChannal(1, QString()));
  EXPECT_EQ(TMainWindowProbe::LastCreateSaveStartYShift(), 50);
  EXPECT_EQ(TMainWindowProbe::predLastCreateSaveStartYShift(), 50);
  EXPECT_EQ(window->DeviceY(), 50) << "the window keeps its own offset";
}

TEST_F(MainFiles, RunStateAndDirection) {
  // This first call runs with no window at all and has to cope with that, leaving Save disabled.
  MainWindow->SetButtonInRunMode(false);
  EXPECT_FALSE(TMainWindowProbe::Commands().SaveEnabled) << "no window";
  TView2DForm* window = Recording(0);
  MainWindow->SetButtonInRunMode(false);
  EXPECT_TRUE(TMainWindowProbe::Commands().SaveEnabled);
  EXPECT_TRUE(TMainWindowProbe::Commands().DirectionEnabled);
  MainWindow->SetButtonInRunMode(true);
  EXPECT_FALSE(TMainWindowProbe::Commands().SaveAsEnabled);
  EXPECT_FALSE(TMainWindowProbe::Commands().GprSettingsEnabled);

  const TDirection before = window->GetView2DByIndx(0)->Settings()->GetDirection();
  // The direction is read before and after instead of being assumed, so the test holds whichever
  // one a new window starts with. Picture and hint must both follow the new value.
  MainWindow->ActionDirectExecute();
  const TDirection after = window->GetView2DByIndx(0)->Settings()->GetDirection();
  EXPECT_NE(after, before);
  EXPECT_EQ(TMainWindowProbe::Commands().DirectionPicture, after == back ? DirectionPictureBackward : DirectionPictureForward);
  EXPECT_EQ(TMainWindowProbe::Commands().DirectionHint, after == back ? QStringLiteral("Backward") : QStringLiteral("Forward"));

  // A window with traces keeps its direction.
  std::vector<int32_t> samples(static_cast<size_t>(window->GetView2DByIndx(0)->Settings()->GetLongTrace()), 1);
  // A single trace is enough to fix the direction: the command that turned it round above now
  // leaves it as it is.
  window->GetView2DByIndx(0)->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
  MainWindow->ActionDirectExecute();
  EXPECT_EQ(window->GetView2DByIndx(0)->Settings()->GetDirection(), after);
}

}  // namespace main_files_test
