// The wheel calibrations without a window: the step of a run (cut to two
// decimals, no pulse taken as one, the sign dropped), the pulse count by the
// report's direction byte, and the list per topo device in the settings file.

#include "acquisition/settings_arithmetic.h"
#include "acquisition/wheel_calibration.h"

#include "platform/rtl/ini_files.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace wheel_calibration_test {

namespace wc = wheel_calibration;

// The step is the distance in millimetres divided by the pulses, with both signs dropped: 10 m
// over 318 pulses is 10000 / 318 = 31.446..., cut to 31.44. The signs go because a wheel may be
// rolled either way, and a run without pulses divides by one, so 2 m gives 2000.
TEST(WheelCalibration, TheStepIsCutToTwoDecimalsWithAtLeastOnePulse) {
  const struct {
    long double metres;
    int pulses;
    double step;
  } cases[] = {
      {10, 318, 31.44},    // 31.446...: cut, not rounded
      {10, -318, 31.44},   // counted backward
      {-10, 318, 31.44},
      {2, 0, 2000},        // no pulse counts as one
      {1, 3, 333.33},
      {0.5L, 7, 71.42},    // 71.428...
      {200, 1, 200000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<double>(c.metres) << " m / " << c.pulses);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, since values such as 31.44 have no
    // exact binary form. A step rounded instead of cut would be off by 0.01 and still fail.
    EXPECT_DOUBLE_EQ(wc::StepFromPulses(c.metres, c.pulses), c.step);
  }
  // The question gets the measured step first and the device's own step second. The whole text is
  // compared, so line breaks, spacing and the two decimals are fixed too.
  EXPECT_EQ(wc::CompletedQuestion(wc::StepFromPulses(10, 318), TopoWheelStep(ttWheel)),
            QStringLiteral("Calibration completed\r\nStep of wheel= 31.44 mm (Default= 31.47 mm)\r\nTo save the result?"));
}

// Each call takes the count so far and returns the new one, so the counter lives with the caller.
// Counting forth, a zero direction byte adds one and any other byte takes one away; counting back
// swaps the two.
TEST(WheelCalibration, PulsesCountByTheirDirectionAndTheWayOfCounting) {
  int count = 0;
  for (int i = 0; i < 5; ++i) count = wc::CountAfterPulse(count, 0, forth);
  count = wc::CountAfterPulse(count, 1, forth);
  // 0x80 has its lowest bit clear, so a test of that bit alone would count it forward. Five up and
  // two down leave 3.
  count = wc::CountAfterPulse(count, 0x80, forth);
  EXPECT_EQ(count, 3) << "any non-zero direction byte is backward";
  count = wc::CountAfterPulse(count, 0, back);
  EXPECT_EQ(count, 2);
  count = wc::CountAfterPulse(count, 1, back);
  EXPECT_EQ(count, 3);
  // The count may go below zero and isn't held at it. A run rolled wholly backward thus keeps its
  // length, and StepFromPulses drops the sign later.
  int down = 0;
  for (int i = 0; i < 4; ++i) down = wc::CountAfterPulse(down, 1, forth);
  EXPECT_EQ(down, -4);
}

TEST(WheelCalibration, TheListRoundTripsThroughItsSectionOnDisk) {
  QTemporaryDir dir;
  const QString file = dir.path() + QStringLiteral("/main.ini");
  {
    TMemIniFile ini(file);
    // Index 7 lies beyond the three rows written next, so overwriting entries 0 to 2 wouldn't
    // touch this key. It goes only if the write clears the old entries first.
    ini.WriteString(QStringLiteral("Odometer_1"), QStringLiteral("NameMeasure_7"), QStringLiteral("stale"));
    wc::WriteCalibrations(ini, ttWheel,
                          {{QStringLiteral("31.47"), QStringLiteral("Default")},
                           {QStringLiteral("30,5"), QStringLiteral("Field")},
                           {QStringLiteral("abc"), QStringLiteral("Broken")}});
    // The tab's host writes the file once the list is in it.
    ini.UpdateFile();
  }
  // A second object opened on the same path sees only what reached the disk, not the values held
  // in memory by the first.
  const TMemIniFile disk(file);
  EXPECT_EQ(disk.ReadInteger(QStringLiteral("Odometer_1"), QStringLiteral("CountMeasur"), -1), 3);
  EXPECT_EQ(disk.ReadString(QStringLiteral("Odometer_1"), QStringLiteral("NameMeasure_1"), {}), QStringLiteral("Field"));
  EXPECT_EQ(disk.ReadFloat(QStringLiteral("Odometer_1"), QStringLiteral("Measure_1"), -1), 30.5) << "either separator";
  // The fallback is -1, so reading 0 shows that the key was written with a zero for "abc" and not
  // left out.
  EXPECT_EQ(disk.ReadFloat(QStringLiteral("Odometer_1"), QStringLiteral("Measure_2"), -1), 0) << "not a number";
  EXPECT_FALSE(disk.ValueExists(QStringLiteral("Odometer_1"), QStringLiteral("NameMeasure_7"))) << "section replaced";

  const std::vector<wc::TCalibrationRow> rows = wc::ReadCalibrations(disk, ttWheel);
  // An ASSERT, because the lines below index the rows and must not run on a shorter list.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Step, QStringLiteral("31.47"));
  EXPECT_EQ(rows[0].Name, QStringLiteral("Default"));
  // The decimal comma was turned into a point when the row was written, so "30,5" comes back as
  // "30.5".
  EXPECT_EQ(rows[1].Step, QStringLiteral("30.5"));
  EXPECT_EQ(rows[2].Step, QStringLiteral("0"));
  // The settings window's calibration menu reads the same list.
  const auto menu = settings_window::WheelCalibrations(&disk, ttWheel);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[1].Step, 30.5);
  // A menu text is the step, a space and the entry's name, while Step keeps the number itself.
  EXPECT_EQ(menu[1].Text, QStringLiteral("30.5 Field"));
}

TEST(WheelCalibration, TheListAndTheSettingsMenuReadOneSectionTheMenuAtFullPrecision) {
  QTemporaryDir dir;
  // This file is never updated to disk: both readers take the same in-memory object, so they see
  // the entries at once.
  TMemIniFile ini(dir.path() + QStringLiteral("/main.ini"));
  // Written by hand, with a decimal comma and more digits than the list shows.
  ini.WriteInteger(QStringLiteral("Odometer_4"), QStringLiteral("CountMeasur"), 2);
  ini.WriteString(QStringLiteral("Odometer_4"), QStringLiteral("NameMeasure_0"), QStringLiteral("grass"));
  ini.WriteString(QStringLiteral("Odometer_4"), QStringLiteral("Measure_0"), QStringLiteral("11,12549"));
  ini.WriteString(QStringLiteral("Odometer_4"), QStringLiteral("NameMeasure_1"), QStringLiteral("road"));
  const auto menu = settings_window::WheelCalibrations(&ini, ttOdometerA);
  const auto rows = wc::ReadCalibrations(ini, ttOdometerA);
  ASSERT_EQ(menu.size(), 2u);
  ASSERT_EQ(rows.size(), 2u);
  // Step carries 11.12549 for calculation, while the menu text and the list's row both show three
  // decimals, 11.125.
  EXPECT_DOUBLE_EQ(menu[0].Step, 11.12549) << "the comma is read, every digit kept";
  EXPECT_EQ(menu[0].Text, QStringLiteral("11.125 grass"));
  EXPECT_EQ(rows[0].Step, QStringLiteral("11.125"));
  // Entry 1 has a name but no Measure_1 key, and such an entry reads as step 1. That differs from
  // unreadable text, which the list writes as 0.
  EXPECT_DOUBLE_EQ(menu[1].Step, 1) << "a missing step";
  EXPECT_EQ(rows[1].Step, QStringLiteral("1"));
  // Without a settings file both offer the device's own step.
  const auto none = settings_window::WheelCalibrations(nullptr, ttOdometerA);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].Text, QStringLiteral("Default"));
  EXPECT_DOUBLE_EQ(none[0].Step, 11.18);
  const auto stored = wc::ReadStoredCalibrations(nullptr, ttOdometerA);
  ASSERT_EQ(stored.size(), 1u);
  // Stored tells a row read from the settings from the default offered in its place, which the
  // name "Default" alone could not, as an operator may save an entry so named.
  EXPECT_FALSE(stored[0].Stored);
}

TEST(WheelCalibration, ATypeWithoutEntriesOffersItsDefaultAndGpsKeepsNoList) {
  QTemporaryDir dir;
  TMemIniFile ini(dir.path() + QStringLiteral("/main.ini"));
  // The file is still empty here, so both types fall back to one row with their own step.
  for (const TTopoType type : {ttOdometerA, ttGPS}) {
    const std::vector<wc::TCalibrationRow> rows = wc::ReadCalibrations(ini, type);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Step, wc::StepText(TopoWheelStep(type)));
    EXPECT_EQ(rows[0].Name, QStringLiteral("Default"));
  }
  EXPECT_EQ(wc::ReadCalibrations(ini, ttOdometerA)[0].Step, QStringLiteral("11.18"));
  ini.WriteInteger(QStringLiteral("Odometer_2"), QStringLiteral("CountMeasur"), 1);
  EXPECT_EQ(wc::ReadCalibrations(ini, ttGPS).size(), 1u) << "GPS has no list even when a section exists";
  // Two rows are passed while the section's count is 1, so a write that went through would show as
  // a count of 2 and as added entry keys. Both are checked below.
  wc::WriteCalibrations(ini, ttGPS, {{QStringLiteral("5"), QStringLiteral("x")}, {QStringLiteral("6"), QStringLiteral("y")}});
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Odometer_2"), QStringLiteral("CountMeasur"), -1), 1) << "left alone";
  EXPECT_EQ(ini.ReadSection(QStringLiteral("Odometer_2")), QStringList{QStringLiteral("CountMeasur")});
}

// Entries a hand or another program left behind the stored count, and keys of
// the section that are no entry, survive the list's rewrite: the list shows
// every entry, and writing it back replaces the entries only.
TEST(WheelCalibration, ARewriteOfTheListKeepsEveryEntryAndTheSectionsOtherKeys) {
  const QString section = QStringLiteral("Odometer_1");
  struct TEntry {
    int index;
    const char* name;
    const char* step;
  };
  const struct {
    const char* what;
    // The stored count, which the cases set apart from the real number of entries or, with the
    // gap, from the highest index. Reading must go by the entries present and not stop at this
    // count.
    int count;
    std::vector<TEntry> entries;
    std::vector<std::pair<QString, QString>> rows;  // what the list shows, in order
  } cases[] = {
      {"two entries behind a count of one", 1,
       {{0, "grass", "31.5"}, {1, "road", "30.25"}, {2, "sand", "29"}},
       {{"31.5", "grass"}, {"30.25", "road"}, {"29", "sand"}}},
      {"a count of zero before two entries", 0,
       {{0, "grass", "31.5"}, {1, "road", "30.25"}},
       {{"31.5", "grass"}, {"30.25", "road"}}},
      {"an entry after a gap", 2,
       {{0, "grass", "31.5"}, {1, "road", "30.25"}, {4, "ice", "33"}},
       {{"31.5", "grass"}, {"30.25", "road"}, {"33", "ice"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/main.ini");
    {
      TMemIniFile ini(file);
      ini.WriteInteger(section, QStringLiteral("CountMeasur"), c.count);
      for (const TEntry& e : c.entries) {
        ini.WriteString(section, QStringLiteral("NameMeasure_%1").arg(e.index), QString::fromUtf8(e.name));
        ini.WriteString(section, QStringLiteral("Measure_%1").arg(e.index), QString::fromUtf8(e.step));
      }
      // A key that matches neither the count nor an entry's pattern, so the rewrite has to leave
      // it in place.
      ini.WriteString(section, QStringLiteral("Operator"), QStringLiteral("J. Field"));
      ini.UpdateFile();
    }
    // The list is read from a fresh object and written back through the same one, as a window
    // would do on opening and saving.
    TMemIniFile ini(file);
    const std::vector<wc::TCalibrationRow> rows = wc::ReadCalibrations(ini, ttWheel);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].Step, c.rows[i].first) << i;
      EXPECT_EQ(rows[i].Name, c.rows[i].second) << i;
    }
    // The list written back as it was read: every entry is on the disk, in the
    // list's order, and the section's other key is still there.
    wc::WriteCalibrations(ini, ttWheel, rows);
    ini.UpdateFile();
    const TMemIniFile disk(file);
    // The rewrite numbers entries from 0 without gaps and corrects the count: in the last case
    // "ice" moves from index 4 to 2 and the count goes from 2 to 3.
    EXPECT_EQ(disk.ReadInteger(section, QStringLiteral("CountMeasur"), -1), static_cast<int>(c.rows.size()));
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(disk.ReadString(section, QStringLiteral("NameMeasure_%1").arg(i), {}), c.rows[i].second) << i;
      EXPECT_EQ(disk.ReadString(section, QStringLiteral("Measure_%1").arg(i), {}), c.rows[i].first) << i;
    }
    EXPECT_EQ(disk.ReadString(section, QStringLiteral("Operator"), {}), QStringLiteral("J. Field"));
    // Each entry has two keys, plus the count and "Operator": three entries make 2 * 3 + 2 = 8.
    // Old keys left at index 4 would make it 10, which the reads above would not notice.
    EXPECT_EQ(disk.ReadSection(section).size(), 2 * static_cast<qsizetype>(c.rows.size()) + 2)
        << disk.ReadSectionValues(section).join(QStringLiteral("; ")).toStdString();
  }
}

}  // namespace wheel_calibration_test
