#pragma once
// One fuzz input through the SEG-Y import (ImportSegYStream, the whole input
// being the file), shared by the libFuzzer target and the normal suite
// (tests/profiledata/segy_import_fuzz_test.cpp).
//
// Checked for every input:
// - nothing is thrown;
// - a refusal shows one error message and leaves the channel as it was: no
//   traces, no sample blocks, its settings untouched;
// - an import shows no error and at most one note; each trace it keeps took a
//   240-byte header and at least 4 samples of 2 bytes in the file (nothing is
//   allocated beyond what the file holds); LongTrace is 4 .. 1000; both sample
//   blocks hold exactly the traces kept, and the same samples.

#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/segy_import.h"
#include "profiledata/setting_data.h"
#include "tests/profiledata/fake_hooks.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

namespace segy_import_fuzz {

// The smallest file a kept trace stands for: its header and 4 16-bit samples.
constexpr int64_t kSmallestTraceBytes = 240 + 4 * 2;

struct TShownMessages {
  int errors = 0;
  int notes = 0;
};

inline TShownMessages MessagesSince(size_t shownBefore) {
  TShownMessages messages;
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  for (size_t i = shownBefore; i < shown.size(); ++i) {
    if (shown[i].Kind != dkMessageBox) continue;
    if (shown[i].Icon == MB_ICONASTERISK) {
      ++messages.notes;
    } else {
      ++messages.errors;
    }
  }
  return messages;
}

}  // namespace segy_import_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ImportSegYOnce(const uint8_t* data, size_t size) {
  using namespace segy_import_fuzz;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  FakeRadar radar;
  FakeShell shell;
  shell.radar = &radar;
  const ShellScope scope(&shell);
  T2Dview store(nullptr);
  TSettingData& settings = *store.Settings();
  const int32_t speed = settings.GetSpeedLight();
  TMemoryStream stream(bytes);
  const size_t shownBefore = TDialogScript::Shown().size();
  TSegyImportResult result;
  try {
    result = ImportSegYStream(stream, QStringLiteral("/d/in.sgy"), settings, store, nullptr);
  } catch (const std::exception& e) {
    return std::string("the import threw: ") + e.what();
  }
  const TShownMessages messages = MessagesSince(shownBefore);
  if (result.Status == siRefused) {
    if (messages.errors != 1 || messages.notes != 0) return "a refusal without exactly one error message";
    if (store.HoldsTraces() || !store.RawData.Empty() || !store.dezoData.Empty()) return "a refusal kept traces";
    if (settings.GetSpeedLight() != speed) return "a refusal changed the settings";
    return {};
  }
  if (result.Status != siImported) return "a file in memory did not import whole";
  if (messages.errors != 0 || messages.notes > 1) return "an import with an error or more than one note";
  const int64_t traces = store.NumTraces();
  const int32_t longTrace = settings.GetLongTrace();
  if (traces != result.Traces || traces < 1) return "the channel holds another number of traces than imported";
  if (traces * kSmallestTraceBytes > static_cast<int64_t>(size)) return "more traces than the file holds";
  if (longTrace < 4 || longTrace > 1000) return "a trace length outside 4 .. 1000";
  const int64_t blockBytes = traces * longTrace * 4;
  if (store.SizeDat() != blockBytes || store.RawData.Bytes() != blockBytes || store.dezoData.Bytes() != blockBytes)
    return "sample blocks of another size than the traces";
  if (std::memcmp(store.RawData.Data(), store.dezoData.Data(), static_cast<size_t>(blockBytes)) != 0)
    return "the working block differs from the samples read";
  if (settings.GetStacking() != 1) return "imported samples would be divided on screen";
  return {};
}
