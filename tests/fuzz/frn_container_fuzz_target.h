#pragma once
// One fuzz input through a radargram window's multi-channel container readers
// (from a stream: ReadFrnDataChannels, as File > Open reads a data container,
// and ReadFromStreamToFRNChannals for the others; ReadFromFileToFRNChannals),
// shared by the libFuzzer target and the normal suite
// (tests/radargram/frn_container_fuzz_test.cpp).
//
// Input: byte 0 picks the container's kind by its name (mod 3: a data container
// ".frn", a settings container ".bstt", a radar backup ".trc", whose container
// follows a 2-byte prefix) and the reader (the next choice, mod 2: from a memory
// stream, or from a file in a scratch folder); the rest is the container.
// Checked for every input:
// - the file reader throws nothing; the stream reader throws EReadError only,
//   and then has changed no field and left the stream where it was;
// - at most one message is shown (the first damaged record ends the read),
//   and a data container the window holds only part of is told;
// - the header fields stay in their ranges: the shown channels 0..5, the master
//   0..4, a known device type or tdUnknown with serial number 0;
// - every channel's trace range and blocks are safe to use (as the channel
//   store's own harness checks them);
// - a container read whole (without a message, and no channel's header marked
//   as read in part; a data container read as File > Open reads it, with
//   every channel its header counts and nothing behind them) had each of its
//   bytes read or stepped over, as far as the reader went, and a data
//   container every byte of its file;
// - such a data or settings container, written by the window as it writes
//   its files and read into a second window, is read whole again and written
//   once more to the same bytes (a backup's container is written by the
//   radar, not by the window).
// Both windows start each input with new channels (new settings, no traces,
// zero-level points or file they know) and the known header fields, as a
// window made for a file does.

#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/frn_header.h"
#include "radargram/view2d_form.h"
#include "tests/fuzz/fuzz_scratch_folder.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "tests/fuzz/fuzz_spy_stream.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/fuzz/trace_block_fuzz_target.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace frn_container_fuzz {

enum TContainerName : uint8_t { cnData, cnSettings, cnBackup };

inline QString ContainerName(TContainerName kind) {
  switch (kind) {
    case cnData: return QStringLiteral("/profile.frn");
    case cnSettings: return QStringLiteral("/preset.bstt");
    default: return QStringLiteral("/trace1.trc");
  }
}

// The fields every input starts from: none of them what a file gives by chance.
inline TFrnWindowFields StartFields() {
  TFrnWindowFields fields;
  fields.CountChannalView = 2;
  fields.MasterChannal = 1;
  fields.DeviceX = 11;
  fields.DeviceY = -22;
  fields.DeviceZ = 33;
  fields.TypeGPRDevice = static_cast<TTypeGPRDevice>(4);
  fields.SerNumDevice = 321;
  fields.TypeProfiles = tpArc;
  return fields;
}

// Gives every channel new settings and no traces, zero level or file it knew,
// so that what an input gives depends on that input alone.
inline void EmptyChannels(TView2DForm& window) {
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    T2Dview* view = window.GetView2DByIndx(slot);
    if (!view) continue;
    view->Clear();
    view->FileStamp = TFileStamp();
    window.ClearZeroLevel(slot);
  }
}

// Reads the container into the window as the stream reader for its kind (a
// data container as File > Open reads it); true when it was read whole. The
// stream reader throws EReadError for a header it cannot read.
inline bool ReadFromStream(TView2DForm& window, TContainerName kind, const QString& name, TStream& stream) {
  if (kind == cnData) return window.ReadFrnDataChannels(name, stream);
  return window.ReadFromStreamToFRNChannals(name, stream);
}

// The file the window writes of what it holds, under name.
inline QByteArray WrittenContainer(TView2DForm& window, TContainerName kind, const QString& name) {
  const bool written = kind == cnData ? window.WriteToFileToFRNChannals(name) : window.SaveBSTT(name);
  QFile file(name);
  return written && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty when the bytes of `stream` up to `end` were all taken, else the first
// that was not.
inline std::string LeftOut(const TSpyStream& stream, int64_t end) {
  const int64_t leftOut = stream.FirstLeftOut(0, end);
  if (leftOut == end) return {};
  return "a container read whole left byte " + std::to_string(leftOut) + " of it unread";
}

// The container the window read whole, written, read into `again` and
// written once more.
inline std::string WrittenBackReadsTheSame(TView2DForm& window, TView2DForm& again, TContainerName kind) {
  const QString suffix = kind == cnData ? QStringLiteral(".frn") : QStringLiteral(".bstt");
  const QString onceName = FuzzScratchFolder().path() + QStringLiteral("/once") + suffix;
  const QString twiceName = FuzzScratchFolder().path() + QStringLiteral("/twice") + suffix;
  const size_t shownBefore = TDialogScript::Shown().size();
  const QByteArray once = WrittenContainer(window, kind, onceName);
  if (once.isEmpty() || TDialogScript::Shown().size() != shownBefore) return "a container read whole is not written";
  EmptyChannels(again);
  again.SetFrnFields(StartFields());
  TSpyStream stream(once);
  bool whole = false;
  try {
    whole = ReadFromStream(again, kind, onceName, stream);
  } catch (const EReadError&) {
  }
  if (!whole || TDialogScript::Shown().size() != shownBefore) return "a container written back does not read whole";
  if (std::string leftOut = LeftOut(stream, kind == cnData ? stream.Size() : stream.Position()); !leftOut.empty())
    return "written back, " + leftOut;
  if (WrittenContainer(again, kind, twiceName) != once)
    return "a container written back and read again writes other bytes";
  return {};
}

inline std::string CheckFields(const TFrnWindowFields& fields) {
  if (fields.CountChannalView < 0 || fields.CountChannalView > kChannelSlots) return "shown channels outside 0..5";
  if (fields.MasterChannal < 0 || fields.MasterChannal >= kChannelSlots) return "a master outside 0..4";
  if (fields.TypeGPRDevice > 17 && fields.TypeGPRDevice != tdUnknown) return "an unknown device type kept";
  if (fields.TypeGPRDevice == tdUnknown && fields.SerNumDevice != 0) return "a serial number for an unknown device";
  return {};
}

// Empty when every guarantee held, else the first that did not.
inline std::string ReadContainerOnce(TView2DForm& window, TView2DForm& again, const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const auto kind = static_cast<TContainerName>(data[0] % 3);
  const bool fromFile = (data[0] / 3) % 2 != 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QString name = FuzzScratchFolder().path() + ContainerName(kind);

  EmptyChannels(window);
  window.SetFrnFields(StartFields());
  const size_t shownBefore = TDialogScript::Shown().size();
  // What the reader took of the stream, up to where it went; -1 for the file reader.
  TSpyStream stream(bytes);
  int64_t readTo = -1;
  bool whole = true;
  try {
    if (fromFile) {
      QFile file(name);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return "the scratch file cannot be written";
      file.close();
      window.ReadFromFileToFRNChannals(name);
    } else {
      try {
        whole = ReadFromStream(window, kind, name, stream);
        readTo = kind == cnData ? stream.Size() : stream.Position();
      } catch (const EReadError&) {
        if (!(window.FrnFields() == StartFields())) return "a refused header changed the window's fields";
        if (stream.Position() != 0) return "a refused header moved the stream";
        whole = false;
      }
    }
  } catch (const std::exception& e) {
    return std::string("the reader threw: ") + e.what();
  }
  const size_t shown = TDialogScript::Shown().size() - shownBefore;
  if (shown > 1) return "more than one message for one container";
  if (std::string broken = CheckFields(window.FrnFields()); !broken.empty()) return broken;
  for (int slot = 0; slot < kChannelSlots; ++slot)
    if (const T2Dview* view = window.GetView2DByIndx(slot))
      if (std::string broken = trace_block_fuzz::CheckBlocks(*view, true); !broken.empty())
        return "channel " + std::to_string(slot) + ": " + broken;
  // A data container the window holds only part of is told.
  if (kind == cnData && !whole && shown == 0) return "a container held in part without a message";
  if (!whole || shown != 0) return {};
  // Settings are read as far as known without a word: a record holding more
  // is only marked.
  for (int slot = 0; slot < kChannelSlots; ++slot)
    if (const T2Dview* view = window.GetView2DByIndx(slot); view && view->Settings()->GetHeaderReadInPart()) return {};
  if (readTo >= 0)
    if (std::string leftOut = LeftOut(stream, readTo); !leftOut.empty()) return leftOut;
  if (kind == cnBackup) return {};
  return WrittenBackReadsTheSame(window, again, kind);
}

// A seed built from the layout (not by the window), beside the ones the
// window wrote: a data container of two channels of a device, read from a
// stream.
inline TFuzzSeeds LayoutSeeds() {
  frn_fixture::TContainerFields container;
  container.records = {frn_fixture::ChannelFields(0, 0, 9000000, 3, 4),
                       frn_fixture::ChannelFields(0, 50000, 9000000, 3, 4)};
  return {{QStringLiteral("layout_two_channels"), SelectorSeed(cnData, container.Build())}};
}

}  // namespace frn_container_fuzz
