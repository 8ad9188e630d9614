#pragma once
// One fuzz input through TSettingData::ReadSetValue, shared by the libFuzzer
// target and the mutation test of the normal suite (so the harness cannot rot).
//
// Input: byte 0 picks the setting (acquisition program with a radargram window,
// without one, planning program) and the file name (data file, settings file,
// multi-channel container); the rest is the stream, the record at position 0.
// Besides "does not crash", the result is checked against what the channel store
// relies on after a successful read.
// A header read whole (without a message, and not marked as read in part: of a
// newer version than the reader knows, or holding bytes unknown to its
// version) had each of its bytes read or stepped over: none is left out
// untold. Written back as the program writes it after such a read (a data
// record's header as its file's, a container's record without the window's
// device offsets, a settings file as the defaults file "stt" is written) and
// read in the same setting, it is read whole again, and written once more to
// the same bytes.

#include "tests/fuzz/fuzz_seeds.h"
#include "tests/fuzz/fuzz_spy_stream.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/profiledata/record_test_env.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

struct TFuzzReadResult {
  bool ok = false;
  int messages = 0;
  std::string broken;  // the first guarantee that did not hold; empty when all did
};

namespace read_set_value_fuzz {

inline bool IsSettingsFile(const QString& name) { return name.endsWith(QStringLiteral("stt")); }

// The header the program writes from these settings under that name.
inline QByteArray WrittenHeader(TSettingData& settings, const QString& name) {
  TMemoryStream stream;
  settings.WriteSetValue(stream, /*defaultMode=*/IsSettingsFile(name),
                         /*saveAsDezo=*/!name.endsWith(QStringLiteral(".frn")), 0);
  return stream.Bytes();
}

// Empty when the header of the settings read from `stream` (the env's read)
// took each of its bytes, else what it left out.
inline std::string HeaderLeftOut(const TSpyStream& stream, const TRecordEnv& env) {
  const int64_t leftOut = stream.FirstLeftOut(0, env.positionAfter);
  if (leftOut == env.positionAfter) return {};
  return "a header read whole left byte " + std::to_string(leftOut) + " of it unread";
}

inline std::string WrittenBackReadsTheSame(TRecordEnvMode mode, const QString& name, TRecordEnv& env) {
  const QByteArray once = WrittenHeader(*env.settings, name);
  TRecordEnv again(mode);
  TSpyStream stream(once);
  const size_t shownBefore = TDialogScript::Shown().size();
  if (!again.Read(stream, name)) return "a header written back is not read";
  if (TDialogScript::Shown().size() != shownBefore || again.settings->GetHeaderReadInPart())
    return "a header written back does not read whole";
  if (std::string leftOut = HeaderLeftOut(stream, again); !leftOut.empty()) return "written back, " + leftOut;
  if (WrittenHeader(*again.settings, name) != once) return "a header written back and read again writes other bytes";
  return {};
}

enum TRecordName : uint8_t { rnData, rnSettings, rnContainer };

inline uint8_t Selector(TRecordEnvMode mode, TRecordName name) { return static_cast<uint8_t>(mode + 3 * name); }

// Records built from the layouts (not by the writer), each in a setting whose
// reading and writing back it takes through what a plain current record does
// not: a picture coloured by the record's palette without a window, the
// oldest format's Z offset without a window, a settings file of a version
// that keeps its flip, and older versions as data and settings.
inline TFuzzSeeds Seeds() {
  using namespace record_fixtures;
  // Traces of 4 samples: the records stay small, and so does the junk the
  // normal suite makes of every byte.
  const TRecordFields pictured = PicturedRecordFields(4);
  TRecordFields plain = PlainRecordFields(3, 4);
  TRecordFields oldest;
  oldest.longTrace = 4;
  oldest.FillRaw(2);
  return {
      {QStringLiteral("wgpr42_picture_planning"), SelectorSeed(Selector(rePlanning, rnData), BuildWgpr(pictured, 42))},
      {QStringLiteral("wgpr37_window_container"), SelectorSeed(Selector(reWindow, rnContainer), BuildWgpr(plain, 37))},
      {QStringLiteral("wgpr32_settings_flipped"), SelectorSeed(Selector(reWindow, rnSettings), BuildWgpr(plain, 32))},
      {QStringLiteral("dezo17_settings"),
       SelectorSeed(Selector(reNoWindow, rnSettings), BuildDezo16(plain, 17, false))},
      {QStringLiteral("dezo9_with_z_no_window"),
       SelectorSeed(Selector(reNoWindow, rnData), BuildDezo2(oldest, TOldDezoFields{}, 9, /*withZ=*/true))},
  };
}

}  // namespace read_set_value_fuzz

inline TFuzzReadResult ReadRecordOnce(const uint8_t* data, size_t size) {
  TFuzzReadResult result;
  if (size == 0) return result;
  static const TRecordEnvMode kModes[] = {reWindow, reNoWindow, rePlanning};
  static const char* const kNames[] = {"/d/line.dezo", "/p/stt", "/d/set.frn"};
  const TRecordEnvMode mode = kModes[data[0] % 3];
  const QString name = QString::fromLatin1(kNames[(data[0] / 3) % 3]);
  const bool dataFile = !read_set_value_fuzz::IsSettingsFile(name);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  const size_t shownBefore = TDialogScript::Shown().size();
  TRecordEnv env(mode);
  TSpyStream stream(bytes);
  result.ok = env.Read(stream, name);
  result.messages = static_cast<int>(TDialogScript::Shown().size() - shownBefore);
  if (result.messages > 1) result.broken = "more than one message for one read";
  if (!result.ok || !result.broken.empty()) return result;

  const TSettingData& s = *env.settings;
  const int64_t headerEnd = env.positionAfter;
  if (env.recordEnd > bytes.size()) result.broken = "record end beyond the stream";
  if (headerEnd > env.recordEnd) result.broken = "header end beyond the record end";
  if (dataFile) {
    const int64_t first = s.GetMinTrace();
    const int64_t end = s.GetMaxTrace();
    if (first < -500000 || end > 500001 || first > end) result.broken = "trace range outside the trace tables";
    const int64_t raw = env.recordEnd - headerEnd;
    const int64_t sampleBytes = s.GetVersion() <= 15 ? 2 : 4;  // the oldest records hold 16-bit samples
    if (raw > 4 && end > first && (s.GetLongTrace() < 1 || (end - first) * s.GetLongTrace() * sampleBytes > raw))
      result.broken = "traces beyond the raw block";
    if (s.IndexIncl.RecordCount() > end - first) result.broken = "inclinometer records outside the trace range";
  }
  if (!result.broken.empty() || result.messages != 0 || s.GetHeaderReadInPart()) return result;
  result.broken = read_set_value_fuzz::HeaderLeftOut(stream, env);
  if (result.broken.empty()) result.broken = read_set_value_fuzz::WrittenBackReadsTheSame(mode, name, env);
  return result;
}
