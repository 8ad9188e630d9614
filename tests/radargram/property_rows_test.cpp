// The property list's rows: their order and conditions, the number formats,
// the distance-device names, the caption that follows the file kind, and the
// names of new and exported files.

#include "platform/rtl/sys_utils.h"
#include "profiledata/setting_data.h"
#include "radargram/profile_names.h"
#include "radargram/property_rows.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace property_rows_test {

// Repeated captions are kept, so a position in this list is also the position in the rows.
QStringList Keys(const std::vector<TPropertyRow>& rows) {
  QStringList keys;
  for (const TPropertyRow& row : rows) keys << row.Key;
  return keys;
}

// The first row with the key; "(none)" when there is none.
QString ValueOf(const std::vector<TPropertyRow>& rows, const QString& key) {
  // The shift captions can occur twice, and this finds the device's row first; tests of the
  // channel's own shifts address rows by index instead.
  for (const TPropertyRow& row : rows)
    if (row.Key == key) return row.Value;
  return QStringLiteral("(none)");
}

// Gives each test fresh channel and active settings and a source that points at them. A test
// changes the settings or the source and then calls Rows(), which builds the list anew, so rows
// fetched earlier do not follow later changes.
class PropertyList : public ::testing::Test {
protected:
  void SetUp() override {
    channel = std::make_unique<TSettingData>(nullptr);
    active = std::make_unique<TSettingData>(nullptr);
    // The source only borrows these pointers; the fixture owns the settings, so replacing either
    // object means setting its pointer again.
    source.Channel = channel.get();
    source.Active = active.get();
  }
  std::vector<TPropertyRow> Rows() const { return PropertyRows(source); }

  std::unique_ptr<TSettingData> channel;
  std::unique_ptr<TSettingData> active;
  TPropertySource source;
};

TEST_F(PropertyList, AWheelChannelShowsEveryRowInOrderWithItsFormat) {
  channel->SetRunMode(rmWheel);
  channel->SetTopoType(ttWheel);
  // The multiplier and step combine: 2 x 25.5 = 51 mm between traces, and 300 traces x 51 mm =
  // 15.30 m of profile length.
  channel->SetWheelMult(2);
  channel->SetWheelStep(25.5);
  channel->RestoreSpanWidth(133.25);
  channel->RestoreSpeedLight(100);
  channel->SetAdvanceStacking(false);
  channel->SetStacking(12);
  source.NumTraces = 300;
  // Offsets are whole numbers of 1/100000 m: 150000 shows as 1.50, -2500 is -0.025 and shows as
  // -0.03, and 7 vanishes into 0.00. The angle below uses the same factor for degrees, 4500000
  // being 45.
  source.DeviceX = 150000;
  source.DeviceY = -2500;
  source.DeviceZ = 7;
  active->SetStartXShift(250000);
  active->SetStartYShift(-100000);
  active->SetStartZShift(1);
  active->SetAngle(4500000);

  const std::vector<TPropertyRow> rows = Rows();
  // The row order is part of the contract, and the index checks below rely on it: 2..4 are the
  // device offsets, 5 is the separator and 19..22 are the channel's shifts and angle.
  EXPECT_EQ(Keys(rows), (QStringList{"GPR Model", "s/n", "Shift by Course", "Shift Aside", "Shift by Height", " ",
                                     "Channel Model", "Channel s/n", "Format Version", "Window Depth",
                                     "Window Width", "Samples", "Stacking", "Trigger Mode", "Shift of Zero",
                                     "Topo Device", "Step of Measuring", "Trace Numbers", "Profile length",
                                     "Shift by Course", "Shift Aside", "Shift by Height", "Angle"}));
  EXPECT_EQ(rows[2].Value, "1.50, m") << "the device offsets";
  EXPECT_EQ(rows[3].Value, "-0.03, m");
  EXPECT_EQ(rows[4].Value, "0.00, m");
  EXPECT_EQ(rows[5].Value, "  ");
  // The expected depth is taken from the channel itself, so this checks the unit and the source of
  // the value, not the depth calculation.
  EXPECT_EQ(ValueOf(rows, "Window Depth"), channel->GetSpanDepth() + ", m");
  EXPECT_EQ(ValueOf(rows, "Window Width"), "133.25, ns");
  EXPECT_EQ(ValueOf(rows, "Stacking"), "12");
  EXPECT_EQ(ValueOf(rows, "Trigger Mode"), "Ext");
  EXPECT_EQ(ValueOf(rows, "Topo Device"), "Measuring wheel");
  EXPECT_EQ(ValueOf(rows, "Step of Measuring"), "51 mm");
  EXPECT_EQ(ValueOf(rows, "Trace Numbers"), "300");
  EXPECT_EQ(ValueOf(rows, "Profile length"), "15.30, m");
  EXPECT_EQ(rows[19].Value, "2.50, m") << "the active channel's own shifts";
  EXPECT_EQ(rows[20].Value, "-1.00, m");
  EXPECT_EQ(rows[21].Value, "0.00, m");
  EXPECT_EQ(rows[22].Value, "45.00 \u00B0");
}

// Unlike the lengths, which have two fixed decimals, the width drops trailing zeros: 240 stays
// 240, and 12.3456789 rounds to 12.346.
TEST_F(PropertyList, TheWindowWidthHasFiveSignificantDigits) {
  const struct {
    double width;
    const char* text;
  } cases[] = {{106.6, "106.6, ns"}, {66.63, "66.63, ns"}, {12.3456789, "12.346, ns"}, {240, "240, ns"}};
  for (const auto& c : cases) {
    channel->RestoreSpanWidth(c.width);
    EXPECT_EQ(ValueOf(Rows(), "Window Width"), c.text) << c.width;
  }
}

TEST_F(PropertyList, TheTriggerModeAndTheWheelRowsFollowTheRunMode) {
  const struct {
    TRunMode mode;
    const char* text;
    bool wheelRows;
  } cases[] = {{rmStep, "Single", false}, {rmCont, "Int", false}, {rmWheel, "Ext", true}};
  // A device that has a measuring step is chosen so that the run mode alone decides whether the
  // step row appears; GPS or an unused device would hide it even in wheel mode.
  channel->SetTopoType(ttOdometerB);
  for (const auto& c : cases) {
    channel->SetRunMode(c.mode);
    const std::vector<TPropertyRow> rows = Rows();
    EXPECT_EQ(ValueOf(rows, "Trigger Mode"), c.text);
    for (const char* key : {"Topo Device", "Step of Measuring", "Profile length"})
      EXPECT_EQ(Keys(rows).contains(key), c.wheelRows) << c.text << " " << key;
  }
}

TEST_F(PropertyList, AGpsWheelChannelNamesGpsAndHasNoStep) {
  // The device row exists only in wheel mode, so the mode is set once and just the device varies.
  // GPS and an unused device lose the step row but keep their name row.
  channel->SetRunMode(rmWheel);
  const struct {
    TTopoType topo;
    const char* name;
    bool step;
  } cases[] = {{ttGPS, "GPS", false}, {ttNil, "Not used", false}, {ttCustom, "Custom", true},
               {ttTrolleyA, "Cart A", true}, {ttUnitWheelB, "Built-in odometer B", true}};
  for (const auto& c : cases) {
    channel->SetTopoType(c.topo);
    const std::vector<TPropertyRow> rows = Rows();
    EXPECT_EQ(ValueOf(rows, "Topo Device"), c.name);
    EXPECT_EQ(Keys(rows).contains("Step of Measuring"), c.step) << c.name;
  }
  // Numbers above or below the known devices get the same name as ttNil instead of indexing past
  // the names.
  EXPECT_EQ(TopoDeviceName(200), "Not used") << "a value from a damaged file";
  EXPECT_EQ(TopoDeviceName(-1), "Not used");
}

TEST_F(PropertyList, WithoutDeviceOffsetsOnlyTheChannelOffsetsStay) {
  source.ShowDeviceOffsets = false;
  const QStringList keys = Keys(Rows());
  // The separator stays and now directly follows the serial number, so dropping the device offsets
  // shifts every later row up by three.
  EXPECT_EQ(keys.mid(0, 3), (QStringList{"GPR Model", "s/n", " "}));
  EXPECT_EQ(keys.count("Shift by Course"), 1);
  EXPECT_EQ(keys.mid(keys.size() - 4), (QStringList{"Shift by Course", "Shift Aside", "Shift by Height", "Angle"}));
}

TEST(PropertyRowsOffsets, DeviceOffsetsNeedAMasterWithoutGps) {
  // The last three cases each break one condition alone: a device reporting GPS, GPS as the
  // distance device, and two NMEA lines. A single line is still tolerated, as the second case
  // shows.
  const struct {
    bool reportsGps;
    TTopoType topo;
    int64_t nmeaLines;
    bool shown;
  } cases[] = {{false, ttWheel, 0, true}, {false, ttNil, 1, true},   {true, ttWheel, 0, false},
               {false, ttGPS, 0, false},  {false, ttWheel, 2, false}};
  for (const auto& c : cases)
    EXPECT_EQ(DeviceOffsetRowsShown(c.reportsGps, c.topo, c.nmeaLines), c.shown)
        << c.reportsGps << " " << int{c.topo} << " " << c.nmeaLines;
}

TEST_F(PropertyList, TheModelRowsComeFromTheDeviceBoxWhenTheWindowHasOne) {
  // Different serial numbers for channel and box, 321 and 77, reveal which one each row takes. The
  // box replaces only the first two rows; the channel's own serial row keeps 321.
  channel->SetSerNum(321);
  source.TypeGPRDevice = tdBox03;
  source.SerNumDevice = 77;
  std::vector<TPropertyRow> rows = Rows();
  EXPECT_EQ(rows[0], (TPropertyRow{"GPR Model", "Box03"}));
  EXPECT_EQ(rows[1], (TPropertyRow{"s/n", "77"}));
  EXPECT_EQ(ValueOf(rows, "Channel s/n"), "321");
  source.TypeGPRDevice = 255;  // no box
  // SerNumDevice still holds 77 here, so 321 in the second row proves that without a box its
  // serial number is ignored too.
  rows = Rows();
  EXPECT_EQ(rows[0], (TPropertyRow{"GPR Model", channel->GetRadarTypeStr()}));
  EXPECT_EQ(rows[1], (TPropertyRow{"s/n", "321"}));
}

TEST_F(PropertyList, AdvancedStackingShowsTheAverageStack) {
  // The plain and the average stacking rows exclude each other; this flag selects which one is
  // listed.
  channel->SetAdvanceStacking(true);
  const std::vector<TPropertyRow> rows = Rows();
  EXPECT_FALSE(Keys(rows).contains("Stacking"));
  // The expected text is formatted from the channel's current average with two fixed decimals, so
  // it follows the channel's default settings.
  EXPECT_EQ(ValueOf(rows, "Average Stacking"), FloatToStrF(channel->GetAverageStecking(), ffFixed, 15, 2));
}

TEST_F(PropertyList, TheZeroShiftUsesTheChannelsTimingWithoutAnActiveWindow) {
  // These values are picked so that the channel's own timing and the active window's give
  // different texts, 0.50 and 0.53, which tells the two sources apart.
  channel->SetNullShift(50);
  channel->RestoreSpanWidth(100);
  channel->SetOverStep(2);
  channel->RestoreSpeedLight(100);
  source.HasActiveWindow = false;
  // 50 x 100 x 2 / 1000 = 10 ns; 10 x 100 / 2000 = 0.5 m.
  EXPECT_EQ(ValueOf(Rows(), "Shift of Zero"), "0.50, m");
  // With an active window the time comes from its channel 0; with none
  // registered that is the unknown unit's window of 106.6 ns at step 2.
  source.HasActiveWindow = true;
  // The same formula with the other window: 50 x 106.6 x 2 / 1000 = 10.66 ns, and 10.66 x 100 /
  // 2000 = 0.533 m.
  EXPECT_EQ(ValueOf(Rows(), "Shift of Zero"), "0.53, m");
}

TEST(PropertyRowsGps, TheGpsListStartsWithoutAPosition) {
  // The whole list is compared, so both the order of the rows and their placeholder texts are
  // fixed.
  EXPECT_EQ(EmptyGpsRows(), (std::vector<TPropertyRow>{{"Latitude", "0.00, m"},
                                                      {"Longitude", "0.00, m"},
                                                      {"Quality Indicator", "not available"},
                                                      {"Satellites", "0"},
                                                      {"Precision", "0"}}));
}

// The two kinds' extensions count in any letter case; the one written instead
// is lower case.
TEST(PropertyRowsCaption, OnlyTheEndingsOfTheTwoKindsChange) {
  // With single set, a .frn ending becomes .dezo; without it, .dezo becomes .frn. A caption
  // already of the wanted kind keeps its own letter case, so .DEZO stays as it is, and the whole
  // ending must match, which leaves .frnx alone.
  const struct {
    const char* caption;
    bool single;
    const char* result;
  } cases[] = {
      {"data/GPR_7.dezo", false, "data/GPR_7.frn"}, {"data/GPR_7.frn", true, "data/GPR_7.dezo"},
      {"data/GPR_7.dezo", true, "data/GPR_7.dezo"}, {"data/GPR_7.frn", false, "data/GPR_7.frn"},
      {"data/GPR_7.FRN", true, "data/GPR_7.dezo"},  {"data/GPR_7.FRN", false, "data/GPR_7.FRN"},
      {"data/GPR_7.Dezo", false, "data/GPR_7.frn"}, {"data/GPR_7.DEZO", true, "data/GPR_7.DEZO"},
      {"notes.txt", false, "notes.txt"},            {"data/GPR_7.frnx", true, "data/GPR_7.frnx"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionForFileKind(c.caption, c.single), c.result) << c.caption;
}

TEST(ProfileNames, NewFilesAndCaptions) {
  // The parts are simply joined, so the folder has to bring its own trailing slash.
  EXPECT_EQ(NewRecordFileName("data/", "GPR_", 7), "data/GPR_7.dezo");
  // The flag works the opposite way to CaptionForFileKind's: here true asks for .frn and false for
  // .dezo.
  EXPECT_EQ(CaptionFromFileName("data/GPR_7.dezo", true), "data/GPR_7.frn");
  EXPECT_EQ(CaptionFromFileName("data/GPR_7.frn", false), "data/GPR_7.dezo");
  // A name of the kind in another letter case is the file's own name.
  EXPECT_EQ(CaptionFromFileName("data/GPR_7.FRN", true), "data/GPR_7.FRN");
  EXPECT_EQ(CaptionFromFileName("data/GPR_7.DEZO", false), "data/GPR_7.DEZO");
  // The ending to be replaced is recognised in capitals too, but the new one is written in lower
  // case.
  EXPECT_EQ(CaptionFromFileName("data/GPR_7.FRN", false), "data/GPR_7.dezo");
}

TEST(ProfileNames, AnExportNamesOneFilePerExportedChannel) {
  // An alone value of -1 exports every channel. Two channels get _0 and _1 before the extension, a
  // single one gets no number, and channel 1 picked out of three keeps its _1 although only one
  // file is written. No channels give no names.
  const struct {
    int count;
    int alone;
    std::vector<QString> names;
  } cases[] = {
      {2, -1, {"out/a_0.bmp", "out/a_1.bmp"}},
      {1, -1, {"out/a.bmp"}},
      {3, 1, {"out/a_1.bmp"}},
      {0, -1, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExportFileNames("out/a.bmp", c.count, c.alone), c.names) << c.count << " " << c.alone;
  // The dot in the folder v1.2 must not be taken for an extension; the file name has none, so the
  // number goes at its very end.
  EXPECT_EQ(ExportFileNames("out/v1.2/a", 2, -1), (std::vector<QString>{"out/v1.2/a_0", "out/v1.2/a_1"}));
}

}  // namespace property_rows_test
