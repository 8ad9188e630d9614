// The radargram window's property list with a fake main window: the caption
// that follows the file kind, the rows a GPS master hides, the offset and speed
// edits, the comment memo, the refresh while recording and the owner-drawn
// rows; the names of new and exported files and the packing of a recording.

#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/memo.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/value_list_editor.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radargram/view2d_form.h"
#include "tests/radar/radar_test_support.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <limits>

namespace view2d_properties_test {

// Collects the property names in list order, duplicates included. The loop starts at row 1 because
// row 0 holds the column titles, so a list without properties gives an empty result.
QStringList Keys(const TView2DForm& window) {
  QStringList keys;
  for (int row = 1; row < TView2DFormProbe::ValueListEditor(window)->RowCount(); ++row)
    keys << TView2DFormProbe::ValueListEditor(window)->Keys(row);
  return keys;
}

// Looks a value up by its key. A key the list holds twice, as "Shift by Course" can be, still
// gives a single value, so a test that must tell such rows apart has to go by position in Keys
// instead.
QString Value(const TView2DForm& window, const char* key) {
  return TView2DFormProbe::ValueListEditor(window)->Values(key);
}

// Puts the number in the box and then runs the window's finish handler by hand with the box as
// sender, so that no focus change or key press is needed.
void FinishEdit(TDigitEdit* edit, long double value) {
  edit->SetValueReal(value);
  edit->OnChangeFinish(edit);
}

class View2DProperties : public ::testing::Test {
protected:
  // The dialog script is static and outlives the fixture. Without the reset, answers still queued
  // and dialogs already shown in one test would count in the next, where the tests compare exact
  // numbers of dialogs.
  void TearDown() override { TDialogScript::Reset(); }
  TRadargramEnv env;
};

// ---- Property list -----------------------------------------------------------------------

// The wave speed box of the Properties page is named, with its unit, beside it.
TEST_F(View2DProperties, TheWaveSpeedBoxHasItsNameAndUnitBesideIt) {
  TView2DForm* window = env.Create(1);
  TDigitEdit* edit = TView2DFormProbe::SpeedDigitEdit(*window);
  ASSERT_NE(edit, nullptr);
  TWinControl* page = edit->Parent();
  ASSERT_NE(page, nullptr);
  TLabel* named = nullptr;
  // The label is looked for by its caption among the direct children of the box's own parent, so a
  // label with the right text on another page does not count.
  for (int i = 0; i < page->ControlCount(); ++i)
    if (auto* label = dynamic_cast<TLabel*>(page->Controls(i));
        label && label->Caption() == QStringLiteral("Wave speed, m/\u00B5s"))
      named = label;
  ASSERT_NE(named, nullptr) << "no label names the box";
  EXPECT_TRUE(named->Visible());
  EXPECT_GE(named->Left(), edit->Left() + edit->Width()) << "beside the box, not over it";
  // This check and the next together require that the vertical spans overlap. For a box from 10 to
  // 30, a label from 14 to 27 passes, while one starting at 30 or ending at 10 fails.
  EXPECT_LT(named->Top(), edit->Top() + edit->Height());
  EXPECT_GT(named->Top() + named->Height(), edit->Top());
  const TValueListEditor* list = TView2DFormProbe::ValueListEditor(*window);
  EXPECT_LE(named->Left() + named->Width(), list->Left() + list->Width()) << "within the page's column";
  const std::vector<std::string> faults = LayoutFaults(*named);
  // The streamed message is evaluated only when the expectation fails, and then the vector has an
  // element, so front() is never called on an empty vector.
  EXPECT_TRUE(faults.empty()) << faults.front();
  window->Free();
}

TEST_F(View2DProperties, TheCaptionFollowsTheFileKindUnlessTheChannelWasOpened) {
  TView2DForm* window = env.Create(2);
  T2Dview* first = window->GetView2DByIndx(0);
  // The caption is set by hand to show that a fill replaces only the extension and keeps the
  // folder and the stem.
  window->SetCaption("data/GPR_7.dezo");
  env.shell.oneChannel = false;  // the main window counts two channels
  window->FilValueList(0);
  EXPECT_EQ(window->Caption(), "data/GPR_7.frn");

  env.shell.oneChannel = true;
  window->FilValueList(0);
  EXPECT_EQ(window->Caption(), "data/GPR_7.dezo");
  // The shell still reports one channel here, so the change to .frn comes from the box type alone.
  TView2DFormProbe::TypeGPRDevice(*window) = tdBox01;  // a multi-channel box
  window->FilValueList(0);
  EXPECT_EQ(window->Caption(), "data/GPR_7.frn");

  TView2DFormProbe::TypeGPRDevice(*window) = tdUnknown;
  // With an unknown box and one channel the caption would go back to .dezo, as it did above. That
  // it stays .frn shows that WasOpen stops the renaming.
  first->WasOpen = true;
  window->FilValueList(0);
  EXPECT_EQ(window->Caption(), "data/GPR_7.frn") << "a file's own name stays";
  EXPECT_FALSE(TView2DFormProbe::GetLocationDataButton(*window)->Enabled());
  window->Free();
}

TEST_F(View2DProperties, AMasterReportingGpsDropsOnlyTheDeviceOffsetRows) {
  TControlRadar set;
  TFakeRadar master;
  set.AddRadarToChanal(0, &master);
  env.shell.controlRadar = &set;
  TView2DForm* window = env.Create(1);
  window->FilValueList(0);
  const QStringList all = Keys(*window);
  // The key stands once among the device offsets and once in the closing group that ends with
  // "Angle". Only the first of these goes away when the master reports GPS.
  EXPECT_EQ(all.count("Shift by Course"), 2);
  EXPECT_TRUE(TView2DFormProbe::GetLocationDataButton(*window)->Enabled()) << "a radar and no file";

  master.SetGPSstate(gpsPos);
  window->FilValueList(0);
  const QStringList keys = Keys(*window);
  EXPECT_EQ(keys.mid(0, 3), (QStringList{"GPR Model", "s/n", " "}));
  EXPECT_EQ(keys.mid(keys.size() - 4), (QStringList{"Shift by Course", "Shift Aside", "Shift by Height", "Angle"}));
  // The three missing rows are the device's offsets. Together with the checks of the first three
  // and last four keys, this shows that the closing group, which has the same key names, was kept.
  EXPECT_EQ(keys.size(), all.size() - 3);
  window->Free();
  // The shell's pointer is cleared after the window is gone and before the local set is destroyed.
  // RadarNil then runs while master still exists: master is declared after set, so it is destroyed
  // first.
  env.shell.controlRadar = nullptr;
  set.RadarNil();
}

TEST_F(View2DProperties, TheRowsShowTheChannelsTriggerModeDeviceAndWindow) {
  TView2DForm* window = env.Create(1);
  TSettingData& settings = *window->GetView2DByIndx(0)->Settings();
  const std::pair<TRunMode, const char*> modes[] = {{rmStep, "Single"}, {rmCont, "Int"}, {rmWheel, "Ext"}};
  for (const auto& [mode, text] : modes) {
    settings.SetRunMode(mode);
    window->FilValueList(0);
    EXPECT_EQ(Value(*window, "Trigger Mode"), text);
  }
  // The loop above leaves the channel in wheel mode. Even so, with GPS as the topo device the list
  // has no "Step of Measuring" row.
  settings.SetTopoType(ttGPS);
  // The width has more digits than the list shows: 12.3456789 is rounded to three decimals,
  // 12.346.
  settings.RestoreSpanWidth(12.3456789);
  window->FilValueList(0);
  EXPECT_EQ(Value(*window, "Topo Device"), "GPS");
  int row = 0;
  EXPECT_FALSE(TView2DFormProbe::ValueListEditor(*window)->FindRow("Step of Measuring", row));
  EXPECT_EQ(Value(*window, "Window Width"), "12.346, ns");
  EXPECT_EQ(TView2DFormProbe::GPSValueListEditor(*window)->Strings(),
            (QStringList{"Latitude=0.00, m", "Longitude=0.00, m", "Quality Indicator=not available", "Satellites=0",
                         "Precision=0"}));
  window->Free();
}

TEST_F(View2DProperties, AFillShowsTheFlipTheSpeedAndTheOffsetsAndBoldensTheMasterAxes) {
  TView2DForm* window = env.Create(2);
  // The master is channel 1, the active channel is 0 and the fill below is for channel 1.
  // Different speeds and angles in the two channels then reveal which one each box reads.
  TView2DFormProbe::MasterChannal(*window) = 1;
  TView2DFormProbe::NumActiveView(*window) = 0;
  TSettingData& zero = *window->ChannelSettings(0);
  TSettingData& one = *window->ChannelSettings(1);
  one.SetWasFlip(true);
  zero.SetSpeedLight(150);
  one.SetSpeedLight(90);
  zero.SetAngle(-1250000);
  one.SetAngle(700000);
  // Offsets and angles are whole numbers in units of 1/100000: 10000 is shown as 0.1, and the
  // angle -1250000 as -12.5.
  window->SetDeviceOffsets(10000, 20000, -30000);
  window->FilValueList(1);
  EXPECT_TRUE(TView2DFormProbe::FlipSpeedButton(*window)->Down());
  EXPECT_EQ(TView2DFormProbe::SpeedDigitEdit(*window)->ValueInt(), 150) << "channel 0's speed";
  EXPECT_EQ(TView2DFormProbe::SimpleSpeedDigitEdit(*window)->ValueInt(), 150);
  EXPECT_EQ(TView2DFormProbe::AngleDigitEdit(*window)->ValueReal(), -12.5L) << "the active channel's angle";
  // The offsets are compared with a tolerance because 0.1, 0.2 and 0.3 have no exact binary form.
  // The angle -12.5 has one, so it is compared exactly.
  EXPECT_NEAR(static_cast<double>(TView2DFormProbe::XOffsetDigitEdit(*window)->ValueReal()), 0.1, 1e-9);
  EXPECT_NEAR(static_cast<double>(TView2DFormProbe::YOffsetDigitEdit(*window)->ValueReal()), 0.2, 1e-9);
  EXPECT_NEAR(static_cast<double>(TView2DFormProbe::ZOffsetDigitEdit(*window)->ValueReal()), -0.3, 1e-9);
  TChart* master = window->GetChartByIndx(1);
  EXPECT_TRUE(master->LeftAxis()->LabelsFont()->Style().Contains(fsBold));
  EXPECT_TRUE(master->RightAxis()->LabelsFont()->Style().Contains(fsBold));
  // A second fill must also release the button, not only press it.
  one.SetWasFlip(false);
  window->FilValueList(1);
  EXPECT_FALSE(TView2DFormProbe::FlipSpeedButton(*window)->Down());
  window->Free();
}

TEST_F(View2DProperties, FinishingTheYEditRefillsTheListAndTheXEditDoesNot) {
  TView2DForm* window = env.Create(1);
  window->FilValueList(0);
  // The X edit stores 1.5 x 100000 = 150000 in the window but leaves the old text in the list
  // until something else refills it.
  FinishEdit(TView2DFormProbe::XOffsetDigitEdit(*window), 1.5L);
  EXPECT_EQ(window->DeviceX(), 150000);
  EXPECT_EQ(Value(*window, "Shift by Course"), "0.00, m") << "not refilled";

  FinishEdit(TView2DFormProbe::YOffsetDigitEdit(*window), 2.5L);
  EXPECT_EQ(window->DeviceY(), 250000);
  EXPECT_EQ(Value(*window, "Shift Aside"), "2.50, m");
  EXPECT_EQ(Value(*window, "Shift by Course"), "1.50, m") << "refilled with both";
  // 0.000004 x 100000 is 0.4, less than one stored unit, so the offset becomes 0 and replaces the
  // earlier 250000.
  FinishEdit(TView2DFormProbe::YOffsetDigitEdit(*window), 0.000004L);
  EXPECT_EQ(window->DeviceY(), 0);
  window->Free();
}

// Showing another channel's comment must not write it into the active channel.
TEST_F(View2DProperties, TheMemoWritesOnlyWhatIsTypedIntoTheActiveChannel) {
  TView2DForm* window = env.Create(2);
  TSettingData& zero = *window->GetView2DByIndx(0)->Settings();
  TSettingData& one = *window->GetView2DByIndx(1)->Settings();
  zero.SetComments("zero");
  one.SetComments("one");
  // The flag is cleared after the comments are set, so that if it is found set later, the fill
  // must have done it.
  zero.SetNeedForSave(false);
  TView2DFormProbe::NumActiveView(*window) = 0;
  // The fill loads channel 1's comment into the memo while channel 0 is active. If the memo's
  // change were taken for typing, "one" would overwrite "zero" and mark channel 0 for saving.
  window->FilValueList(1);
  EXPECT_EQ(TView2DFormProbe::MemoComments(*window)->Text(), "one");
  EXPECT_EQ(zero.GetComments(), "zero");
  EXPECT_FALSE(zero.GetNeedForSave());

  TView2DFormProbe::MemoComments(*window)->SetText("typed");
  EXPECT_EQ(zero.GetComments(), "typed");
  EXPECT_EQ(one.GetComments(), "one");
  // Index 7 lies outside the window's two channels, so the typed text has no channel to go to and
  // must be dropped without touching channel 0.
  TView2DFormProbe::NumActiveView(*window) = 7;  // no valid active channel
  TView2DFormProbe::MemoComments(*window)->SetText("lost");
  EXPECT_EQ(zero.GetComments(), "typed");
  window->Free();
}

TEST_F(View2DProperties, TheSpeedEditsSetEveryChannelAndTheWindowDepth) {
  TView2DForm* window = env.Create(3);
  window->FilValueList(0);
  const QString defaults = ProgramFolder() + "bstt";
  // An old file is removed first, so the file found below can only come from this edit.
  QFile::remove(defaults);
  FinishEdit(TView2DFormProbe::SpeedDigitEdit(*window), 120);
  EXPECT_TRUE(FileExists(defaults)) << "the defaults are saved";
  // The speed goes to every channel slot, not just to the three channels this window was created
  // with.
  for (int i = 0; i < kChannelSlots; ++i) EXPECT_EQ(window->ChannelSettings(i)->GetSpeedLight(), 120) << i;
  EXPECT_EQ(Value(*window, "Window Depth"), window->ChannelSettings(0)->GetSpanDepth() + ", m");
  EXPECT_EQ(TView2DFormProbe::SimpleSpeedDigitEdit(*window)->ValueInt(), 120)
      << "the list shows channel 0's speed in both";

  // The second speed box is edited with its own page in front, and the assertion ends the test if
  // the page did not change. The edit must then reach the first box and all the slots too.
  TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::SimpleTabSheet(*window));
  ASSERT_EQ(TView2DFormProbe::LeftPageControl(*window)->ActivePage(), TView2DFormProbe::SimpleTabSheet(*window));
  FinishEdit(TView2DFormProbe::SimpleSpeedDigitEdit(*window), 80);
  EXPECT_EQ(TView2DFormProbe::SpeedDigitEdit(*window)->ValueInt(), 80);
  for (int i = 0; i < kChannelSlots; ++i) EXPECT_EQ(window->ChannelSettings(i)->GetSpeedLight(), 80) << i;
  window->Free();
}

TEST_F(View2DProperties, WhileRecordingOnlyTheChangingValuesAreRefreshed) {
  TView2DForm* window = env.Create(1);
  T2Dview* store = window->GetView2DByIndx(0);
  window->FilValueList(0);
  const int rows = TView2DFormProbe::ValueListEditor(*window)->RowCount();
  // Each trace has as many samples as the channel's settings give for its length.
  const std::vector<int32_t> samples(static_cast<size_t>(store->Settings()->GetLongTrace()), 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
  TView2DFormProbe::NumActiveView(*window) = -1;  // taken as channel 0
  // Unlike a fill, this refresh changes values in the rows already there, so the row count taken
  // before recording must still hold.
  window->EditValueList();
  EXPECT_EQ(Value(*window, "Trace Numbers"), "3");
  EXPECT_EQ(TView2DFormProbe::ValueListEditor(*window)->RowCount(), rows) << "no row for the wheel's length";
  window->Free();
}

TEST_F(View2DProperties, TheTitleAndChannelModelRowsAreDrawnOnAFilledBackground) {
  TView2DForm* window = env.Create(1);
  // The window's draw handler is attached to a separate list with two known rows, an ordinary one
  // and a channel model row, so their backgrounds can be compared.
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 300, 200);
  auto* list = new TValueListEditor(form);
  list->SetParent(form);
  list->SetBounds(0, 0, 240, 120);
  list->SetColWidths(0, 120);
  list->SetColWidths(1, 100);
  list->InsertRow("Samples", "512", true);
  list->InsertRow("Channel Model", "Unit02", true);
  list->OnDrawCell = [window](TObject* sender, int col, int row, const TRect& rect, TGridDrawState state) {
    window->ValueListEditorDrawCell(sender, col, row, rect, state);
  };
  // The form is shown and its messages are processed before any pixel is read, since the cells
  // must have been painted by then.
  form->Show();
  Application->ProcessMessages();
  const TRect model = list->CellRect(1, 2);
  const TRect samples = list->CellRect(1, 1);
  // The pixel lies two in from the cell's lower right corner, clear of the short text and the grid
  // line. ColorToRGB turns the system colour into the real one for the comparison.
  EXPECT_EQ(ShownColor(*list, model.Right - 2, model.Bottom - 2), ColorToRGB(clBtnFace));
  EXPECT_EQ(ShownColor(*list, samples.Right - 2, samples.Bottom - 2), ColorToRGB(clWindow));
  // The form goes first because its list's draw handler still refers to the window.
  form->Free();
  window->Free();
}

// ---- Names ---------------------------------------------------------------------------------

TEST_F(View2DProperties, ANewRecordingIsNamedFromTheFolderPrefixAndCounter) {
  env.shell.lastFolder = "data/";
  env.shell.prefix = "GPR_";
  env.shell.count = 7;
  TView2DForm* window = env.Create(2);
  window->CreateNewFileName();
  // The name is folder, prefix, counter and extension joined: "data/" + "GPR_" + "7" + ".dezo".
  // Slots without a channel of this window get it too, while the shell's last file leaves the
  // folder out.
  for (int i = 0; i < kChannelSlots; ++i) EXPECT_EQ(window->ChannelSettings(i)->GetFileName(), "data/GPR_7.dezo") << i;
  EXPECT_EQ(env.shell.lastFile, "GPR_7.dezo");
  window->Free();
}

TEST_F(View2DProperties, TheCaptionEndsInFrnForSeveralShownChannelsOrAMultiChannelBox) {
  TView2DForm* window = env.Create(1);
  EXPECT_EQ(window->Caption(), env.acquisition.lastFolder + "Prof7.dezo") << "set at creation";
  window->ChannelSettings(0)->SetFileName("data/GPR_7.dezo");
  // Either two visible channels or a multi-channel box is enough for .frn. The last case shows
  // that a known box alone is not: tdBox10 with one channel keeps .dezo.
  const struct {
    int visible;
    TTypeGPRDevice box;
    const char* caption;
  } cases[] = {{2, tdUnknown, "data/GPR_7.frn"}, {1, tdUnknown, "data/GPR_7.dezo"}, {1, tdBox01, "data/GPR_7.frn"},
               {1, tdBox10, "data/GPR_7.dezo"}};
  for (const auto& c : cases) {
    TView2DFormProbe::CountChannalVisible(*window) = c.visible;
    TView2DFormProbe::TypeGPRDevice(*window) = c.box;
    window->GetCaptionFromView2D_0();
    EXPECT_EQ(window->Caption(), c.caption) << c.visible << " " << int{c.box};
  }
  window->Free();
}

// The channels' files are not the name chosen: those there are asked about in
// the question of files a save writes beside the name, No by default.
TEST_F(View2DProperties, AnExportAsksBeforeReplacingTheChannelFilesThatAreThere) {
  const QString folder = env.dir.path() + "/out/";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString target = folder + "a.bmp";
  TView2DForm* window = env.Create(2);
  TView2DFormProbe::CountChannalView(*window) = 2;
  EXPECT_TRUE(window->isPresentFileIndex(target));
  EXPECT_TRUE(TDialogScript::Shown().empty());

  // An empty file is enough, because the question depends on the file being there and not on its
  // content. Its name is the chosen one with "_1", for channel 1.
  QFile existing(folder + "a_1.bmp");
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_FALSE(window->isPresentFileIndex(target));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown().back().Text,
            QStringLiteral("Saving a.bmp writes over these files, which are there already and which this program did "
                           "not read or write:\r\na_1.bmp\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and "
                           "saves nothing."));
  EXPECT_EQ(TDialogScript::Shown().back().Buttons, mbYesNo);
  EXPECT_EQ(TDialogScript::Shown().back().DefaultResult, mrNo);
  TDialogScript::QueueAnswer(mrYes);
  EXPECT_TRUE(window->isPresentFileIndex(target));

  // a_1.bmp is still there, but channel 0 alone would not write it, so no question is asked and
  // the number of dialogs stays at two.
  TView2DFormProbe::NumChartSizeToWindow(*window) = 0;  // channel 0 alone writes only a_0.bmp
  EXPECT_TRUE(window->isPresentFileIndex(target));
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
  window->Free();
}

// ---- Packing -------------------------------------------------------------------------------

TEST_F(View2DProperties, PackingStoresEveryChannelAndLeavesOneThatFailsAsRecorded) {
  TView2DForm* window = env.Create(4);
  T2Dview& first = *window->GetView2DByIndx(0);
  first.Settings()->RestoreLongTrace(512);
  // Numbering starts at trace 40, so packing must put trace 40 at the start of the block and not
  // leave room for 40 absent traces.
  first.SetMinNumTraces(40);
  first.SetMaxNumTraces(40);
  std::vector<int32_t> samples(512);
  for (int t = 40; t < 1040; ++t) {
    // As s stays below 1000, each value identifies its trace and sample: packed trace 517 is
    // recorded trace 557, and its sample 511 must read 557511.
    for (int s = 0; s < 512; ++s) samples[static_cast<size_t>(s)] = t * 1000 + s;
    ASSERT_TRUE(first.AppendTrace(samples.data(), 512, {}));
  }
  // A channel whose block cannot be had: two recorded traces, then a trace
  // length no memory holds.
  T2Dview& second = *window->GetView2DByIndx(1);
  second.Settings()->RestoreLongTrace(4);
  ASSERT_TRUE(second.AppendTrace(samples.data(), 4, {}));
  ASSERT_TRUE(second.AppendTrace(samples.data(), 4, {}));
  // The length is raised only after two real traces of four samples are stored. The block would
  // then need about 2147483647 x 100000 x 4 bytes, some 859 terabytes, so its allocation fails.
  second.Settings()->RestoreLongTrace(std::numeric_limits<int32_t>::max());
  second.SetMaxNumTraces(100000);
  const int64_t secondSize = second.SizeDat();
  T2Dview& third = *window->GetView2DByIndx(2);
  third.Settings()->RestoreLongTrace(2);
  // The buffer still holds the last trace of the loop, number 1039, so this trace is 1039005,
  // 1039006.
  ASSERT_TRUE(third.AppendTrace(samples.data() + 5, 2, {}));
  // A channel read from a file: its traces are in its blocks, without buffers.
  T2Dview& opened = *window->GetView2DByIndx(3);
  opened.Settings()->RestoreLongTrace(2);
  opened.SetMaxNumTraces(2);
  // Two traces of two samples at four bytes each make 16 bytes.
  opened.SetSizeDat(16);
  opened.RawData.Allocate(16);
  for (int i = 0; i < 4; ++i) opened.RawData.Data()[i] = 9 - i;

  TDialogScript::QueueAnswer(mrOk);
  // The result lists the channels that could not be packed. Channels 2 and 3 are checked below to
  // show that the failure of channel 1 does not stop the work on those after it.
  EXPECT_EQ(window->PackRecordedTraces(), std::vector<int>{1});
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown().back().Text,
            "Not enough memory to pack the traces of channel 1; they stay as recorded.");

  // 1000 traces x 512 samples x 4 bytes = 2048000, and the processed data gets a block of the same
  // size.
  EXPECT_EQ(first.SizeDat(), 2048000);
  ASSERT_EQ(first.RawData.Bytes(), 2048000);
  EXPECT_EQ(first.dezoData.Bytes(), 2048000);
  const int32_t* raw = first.RawData.Data();
  for (int j : {0, 1, 517, 999})
    for (int s : {0, 1, 511}) EXPECT_EQ(raw[j * 512 + s], (40 + j) * 1000 + s) << j << " " << s;

  // A failed channel keeps its size, gets no block and still has its separate trace buffers, so
  // the recording is not lost.
  EXPECT_EQ(second.SizeDat(), secondSize);
  EXPECT_TRUE(second.RawData.Empty());
  ASSERT_NE(second.IndexTraces.Trace(1), nullptr) << "the recorded traces stay";
  EXPECT_EQ(second.IndexTraces.Trace(1)[3], samples[3]);

  EXPECT_EQ(third.SizeDat(), 8);
  ASSERT_EQ(third.RawData.Bytes(), 8);
  EXPECT_EQ(third.RawData.Data()[1], samples[6]);

  ASSERT_EQ(opened.RawData.Bytes(), 16);
  // The block must come through unchanged: with no trace buffers to copy from, rebuilding it would
  // lose the values read from the file.
  EXPECT_EQ(std::vector<int32_t>(opened.RawData.Data(), opened.RawData.Data() + 4), (std::vector<int32_t>{9, 8, 7, 6}));
  window->Free();
}

}  // namespace view2d_properties_test
