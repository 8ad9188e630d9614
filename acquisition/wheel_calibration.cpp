/*
 * Keeps the list of wheel steps per device type in an ini section and does the arithmetic of a
 * calibration run. ReadStoredCalibrations is the base reader, and ReadCalibrations turns its
 * entries into text rows for editing. WriteCalibrations takes such rows back and replaces the
 * whole set, so it has to be given the complete list. CountAfterPulse and StepFromPulses hold no
 * state: the caller keeps the count between wheel reports.
 */
#include "acquisition/wheel_calibration.h"

#include "platform/rtl/ini_files.h"
#include "platform/rtl/sys_utils.h"
#include "profiledata/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wheel_calibration {

namespace {

const QString kCount = QStringLiteral("CountMeasur");
const QString kNamePrefix = QStringLiteral("NameMeasure_");
const QString kStepPrefix = QStringLiteral("Measure_");
QString NameKey(int i) { return kNamePrefix + QString::number(i); }
QString StepKey(int i) { return kStepPrefix + QString::number(i); }

// The entry a key of the section belongs to (its name or its step), or -1 for
// a key that is no entry's.
int EntryOfKey(const QString& key) {
  for (const QString& prefix : {kNamePrefix, kStepPrefix}) {
    if (!key.startsWith(prefix, Qt::CaseInsensitive)) continue;
    const QString digits = key.mid(prefix.size());
    bool number = false;
    const int i = digits.toInt(&number);
    // Comparing with the number's own text refuses spellings such as "03" or "+3", which NameKey
    // and StepKey would not produce and so could not read back.
    if (number && i >= 0 && digits == QString::number(i)) return i;
  }
  return -1;
}

}  // namespace

QString SectionOf(TTopoType type) { return QStringLiteral("Odometer_") + QString::number(static_cast<int>(type)); }

QString StepText(double step) { return FloatToStrF(step, ffGeneral, 5, 2); }

std::vector<TStoredCalibration> ReadStoredCalibrations(const TCustomIniFile* ini, TTopoType type) {
  std::vector<TStoredCalibration> entries;
  if (ini && type != ttGPS) {
    const QString section = SectionOf(type);
    // A negative count is taken as 0, which also keeps the -1 of foreign keys out of the list
    // below.
    const int count = std::max(0, ini->ReadInteger(section, kCount, 0));
    // Entries past the count (a count edited by hand, or written by another
    // program) are listed after the counted ones: a rewrite of the list keeps
    // them.
    std::vector<int> behind;
    for (const QString& key : ini->ReadSection(section))
      if (const int i = EntryOfKey(key); i >= count) behind.push_back(i);
    // An entry's name and step keys both yield its index, and unique drops only neighbouring
    // duplicates, hence the sort. With a count of 2 and entries 0, 1 and 5, this leaves just 5.
    std::sort(behind.begin(), behind.end());
    behind.erase(std::unique(behind.begin(), behind.end()), behind.end());
    const auto read = [&](int i) {
      entries.push_back({ini->ReadString(section, NameKey(i), QString()), ReadIniFloat(*ini, section, StepKey(i), 1)});
    };
    for (int i = 0; i < count; ++i) read(i);
    for (const int i : behind) read(i);
  }
  // Reached for GPS, without a settings file and for a section without entries, so callers get at
  // least one calibration.
  if (entries.empty()) entries.push_back({LoadResString(SWheelDefaultCalibration), TopoWheelStep(type), false});
  return entries;
}

// The rows carry the shortened step text and no Stored flag: once written back, an offered
// "Default" is an ordinary stored entry.
std::vector<TCalibrationRow> ReadCalibrations(const TCustomIniFile& ini, TTopoType type) {
  std::vector<TCalibrationRow> rows;
  for (const TStoredCalibration& entry : ReadStoredCalibrations(&ini, type))
    rows.push_back({StepText(entry.Step), entry.Name});
  return rows;
}

void WriteCalibrations(TCustomIniFile& ini, TTopoType type, const std::vector<TCalibrationRow>& rows) {
  if (type != ttGPS) {
    const QString section = SectionOf(type);
    // The list replaces the entries (every one of which it was read with);
    // the section's other keys stay.
    for (const QString& key : ini.ReadSection(section))
      if (QString::compare(key, kCount, Qt::CaseInsensitive) == 0 || EntryOfKey(key) >= 0) ini.DeleteKey(section, key);
    // Entries are renumbered from 0, so 0, 1 and 5 become 0, 1 and 2. The old keys must be gone
    // first, or a shortened list would leave some past the count, to be read again.
    ini.WriteInteger(section, kCount, static_cast<int>(rows.size()));
    for (size_t b = 0; b < rows.size(); ++b) {
      const int i = static_cast<int>(b);
      ini.WriteString(section, NameKey(i), rows[b].Name);
      ini.WriteFloat(section, StepKey(i), static_cast<double>(StrToFloatAnySep(rows[b].Step)));
    }
  }
}

// The count may go below zero; StepFromPulses drops the sign.
int CountAfterPulse(int count, uintptr_t directionByte, TDirection counting) {
  int change = directionByte == 0 ? 1 : -1;
  if (counting == back) change = -change;
  return count + change;
}

// For example, 10 m over 318 pulses is 31.446 mm, cut to 31.44; -318 pulses give the same.
double StepFromPulses(long double distanceM, int count) {
  if (count == 0) count = 1;
  const long double step = std::fabs(distanceM * 1000 / count);
  return static_cast<double>(std::trunc(step * 100) / 100);
}

QString CompletedQuestion(double step, double defaultStep) {
  return Format(LoadResString(SWheelCalibrationCompleted), {StepText(step), StepText(defaultStep)});
}

}  // namespace wheel_calibration
