#pragma once
// One fuzz input through the channel store's record reader (T2Dview::
// LoadFromFileStream: the header, then the block of traces behind it, or the
// whole stream as 16-bit samples when it has no known magic), shared by the
// libFuzzer target and the normal suite (tests/profiledata/trace_block_fuzz_test.cpp).
//
// Input: byte 0 picks the program (bit 0: the acquisition program, which keeps
// the samples, or the planning program, which keeps only their size and range),
// the file name (bit 1: a single profile ".dezo" or a container ".frn") and where
// the record starts (bits 2..7: that many bytes of the stream lie ahead of it, as
// a container's earlier records do; kept inside the stream); the rest is the
// stream.
// Checked for every input:
// - nothing is thrown, and at most one message is shown;
// - the trace range lies inside the trace numbers, and the traces it promises
//   lie inside the data size read (so every per-trace loop stays in its block);
//   in the acquisition program both sample blocks hold exactly that size;
// - a record read with traces leaves the stream at its end, where a container's
//   next record starts;
// - a record read whole (without a message, and not marked as read in part:
//   ReadPartOfFile, which keeps every save from writing over its file) had
//   each of its bytes read or stepped over, and, as a file of one record, has
//   no byte behind it;
// - such a record, written as the program writes it (the acquisition program
//   its samples, the planning program its header in front of the raw block
//   the record holds) and read again, is read whole, with the same trace
//   range and samples, and written once more to the same bytes.

#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "tests/fuzz/fuzz_spy_stream.h"
#include "tests/profiledata/fake_hooks.h"
#include "tests/profiledata/record_fixture_builders.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace trace_block_fuzz {

// Trace numbers a channel can hold: -500000 .. 500000, the range's end exclusive.
constexpr int64_t kFirstTrace = -500000;
constexpr int64_t kTraceEnd = 500001;

// The acquisition program's main window (or none: the planning program) for
// the lifetime of one read.
struct TTraceBlockEnv {
  explicit TTraceBlockEnv(bool acquisition) {
    radar.type = Unit02;
    radar.serNum = 777;
    shell.radar = &radar;
    if (acquisition) scope.emplace(&shell);
  }
  FakeRadar radar;
  FakeShell shell;
  std::optional<ShellScope> scope;
};

inline int64_t TraceBytes(const T2Dview& store) {
  const int64_t traces = store.NumTraces();
  const int64_t longTrace = store.Settings()->GetLongTrace();
  return traces > 0 ? traces * longTrace * 4 : 0;
}

inline QByteArray TraceSamples(const T2Dview& store) {
  return QByteArray(reinterpret_cast<const char*>(store.RawData.Data()), static_cast<qsizetype>(TraceBytes(store)));
}

// Empty when the store's range and blocks are safe to use, else what is not.
inline std::string CheckBlocks(const T2Dview& store, bool acquisition) {
  const int64_t first = store.MinNumTraces();
  const int64_t end = store.MaxNumTraces();
  if (first < kFirstTrace || end > kTraceEnd || first > end) return "a trace range outside the trace numbers";
  if (end > first && store.Settings()->GetLongTrace() < 1) return "traces of no samples";
  if (TraceBytes(store) > store.SizeDat()) return "traces beyond the data read";
  if (!acquisition) {
    if (!store.RawData.Empty() || !store.dezoData.Empty()) return "the planning program kept samples";
    return {};
  }
  if (store.RawData.Bytes() != store.SizeDat() || store.dezoData.Bytes() != store.SizeDat())
    return "sample blocks of another size than the data read";
  return {};
}

// The record the program writes from the store read from `source` at `begin`:
// the acquisition program from its samples, the planning program in front of
// the raw block of the record it read.
inline QByteArray WrittenRecord(T2Dview& store, const QString& name, bool acquisition, const QByteArray& source,
                                int64_t begin) {
  TMemoryStream written;
  if (acquisition) {
    store.WriteToFileToStream(name, written, 0);
    return written.Bytes();
  }
  TMemoryStream read(source);
  int64_t size = 0;
  int64_t recordEnd = 0;
  QByteArray block;
  if (!store.Settings()->ReadRawValue(name, read, size, block, recordEnd, begin)) return {};
  store.WriteToFileToStream(name, written, 0, block);
  return written.Bytes();
}

// The store took its record as all of it: no message since shownBefore, and
// not marked as read in part.
inline bool TakenWhole(const T2Dview& store, size_t shownBefore) {
  return TDialogScript::Shown().size() == shownBefore && !store.ReadPartOfFile;
}

// Empty when every byte of the record at `begin` of `stream` was taken and,
// for a file of one record, none lies behind it; else what was left out.
inline std::string LeftOut(const TSpyStream& stream, int64_t begin, int64_t recordEnd) {
  const int64_t leftOut = stream.FirstLeftOut(begin, recordEnd);
  if (leftOut != recordEnd) return "a record read whole left byte " + std::to_string(leftOut) + " of it unread";
  if (begin == 0 && recordEnd != static_cast<int64_t>(stream.Bytes().size()))
    return "a file of one record read whole has bytes behind it";
  return {};
}

// The record read whole, written, read again and written once more.
inline std::string WrittenBackReadsTheSame(T2Dview& store, const QString& name, bool acquisition,
                                           const QByteArray& source, int64_t begin) {
  const QString savedName = name.endsWith(QStringLiteral(".frn")) ? QStringLiteral("/d/saved.frn")
                                                                    : QStringLiteral("/d/saved.dezo");
  QByteArray once;
  try {
    once = WrittenRecord(store, savedName, acquisition, source, begin);
  } catch (const std::exception& e) {
    return std::string("what was read cannot be written: ") + e.what();
  }
  if (once.isEmpty()) return "what was read cannot be written";
  const size_t shownBefore = TDialogScript::Shown().size();
  T2Dview again(nullptr);
  TSpyStream saved(once);
  if (!again.LoadFromFileStream(savedName, saved, 0)) return "what was written cannot be read back";
  if (!TakenWhole(again, shownBefore)) return "what was written does not read back whole";
  if (std::string leftOut = LeftOut(saved, 0, once.size()); !leftOut.empty()) return "written back, " + leftOut;
  if (again.MinNumTraces() != store.MinNumTraces() || again.MaxNumTraces() != store.MaxNumTraces())
    return "a write and a reload changed the trace range";
  if (again.Settings()->GetLongTrace() != store.Settings()->GetLongTrace())
    return "a write and a reload changed the samples per trace";
  if (TraceSamples(again) != TraceSamples(store)) return "a write and a reload changed the samples";
  QByteArray twice;
  try {
    twice = WrittenRecord(again, savedName, acquisition, once, 0);
  } catch (const std::exception& e) {
    return std::string("what was read back cannot be written: ") + e.what();
  }
  if (twice != once) return "what was written and read back writes other bytes";
  return {};
}

// Seeds built from the layouts (not by the writer), beside the ones the
// channel store wrote: a current record with a picture, inclinometer readings
// and markers for the planning program's write in front of its raw block, and
// a record of 32-bit samples without a trace range for the acquisition
// program.
inline TFuzzSeeds LayoutSeeds() {
  using namespace record_fixtures;
  // Traces of 4 samples: the records stay small, and so does the junk the
  // normal suite makes of every byte.
  const TRecordFields pictured = PicturedRecordFields(4);
  TRecordFields plain = PlainRecordFields(3, 4);
  return {
      {QStringLiteral("layout_wgpr42_planning"), SelectorSeed(1, BuildWgpr(pictured, 42))},
      {QStringLiteral("layout_dezo16"), SelectorSeed(0, BuildDezo16(plain, 16, true))},
  };
}

}  // namespace trace_block_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string LoadTraceBlockOnce(const uint8_t* data, size_t size) {
  using namespace trace_block_fuzz;
  if (size == 0) return {};
  const bool acquisition = (data[0] & 1) == 0;
  const QString name = (data[0] & 2) == 0 ? QStringLiteral("/d/line.dezo") : QStringLiteral("/d/line.frn");
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const int64_t begin = std::min<int64_t>(data[0] >> 2, bytes.size());

  TTraceBlockEnv env(acquisition);
  T2Dview store(nullptr);
  TSpyStream stream(bytes);
  stream.SetPosition(begin);
  const size_t shownBefore = TDialogScript::Shown().size();
  bool read = false;
  try {
    read = store.LoadFromFileStream(name, stream, begin);
  } catch (const std::exception& e) {
    return std::string("the reader threw: ") + e.what();
  }
  if (TDialogScript::Shown().size() - shownBefore > 1) return "more than one message for one record";
  if (std::string broken = CheckBlocks(store, acquisition); !broken.empty()) return broken;
  if (store.GetNeedForSave()) return "a record read is marked unsaved";
  if (!read) return {};

  // A container reads its next record where this one left the stream.
  uint32_t recordEnd = 0;
  std::memcpy(&recordEnd, bytes.constData() + begin + 4, 4);
  if (store.NumTraces() > 0 && stream.Position() != static_cast<int64_t>(recordEnd))
    return "the stream is not left at the record's end";
  if (!TakenWhole(store, shownBefore)) return {};
  if (std::string leftOut = LeftOut(stream, begin, recordEnd); !leftOut.empty()) return leftOut;
  return WrittenBackReadsTheSame(store, name, acquisition, bytes, begin);
}
