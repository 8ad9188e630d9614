#pragma once
// One fuzz input through a radargram window's chain-file readers, shared by the
// libFuzzer target and the junk-input test of the normal suite.
//
// Input: byte 0 picks the reader (even: the single-channel "TOOLS"/"TLS_3"/
// "TLS3U" reader, odd: the multi-channel "BTLS5U" reader); the rest is the
// file's bytes. The harness writes them to a chain file in a scratch folder,
// empties the window's chain and opens the file into it, with an "OK" ready for
// the warning a damaged file brings. It checks that nothing was thrown, that at
// most one warning was shown, that no more tools were added than the file has
// room for records, that the chain is marked saved, and that the file reads
// whole without a window (tools/tool_chain_file_check.h) exactly when the
// window read it whole, and that the window reads as whole no file that holds
// records it shows by their names only (tools it does not have).
// A file read whole (no warning, no tool missing) is written back by the
// window's own writer and read again: whole, the same tools under the same
// captions in the same order, the same palette, and written once more to the
// same bytes. Nothing of the file is left out: each record of a channel the
// window has, taken alone into a new tool, has each of its bytes read or
// stepped over, and the tool writes the same bytes of it as of the record
// written back for that tool and channel, taken alone the same way (a record
// of an older form, or with a flag byte other than 0 or 1, is written as the
// tool writes it).

#include "platform/rtl/ansi.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/tree_view.h"
#include "profiledata/stream_strings.h"
#include "radargram/chain_tool.h"
#include "radargram/chain_tool_registry.h"
#include "radargram/view2d_form.h"
#include "tests/fuzz/fuzz_scratch_folder.h"
#include "tests/fuzz/fuzz_spy_stream.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tools/tool_chain_file_check.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace window_chain_fuzz {

// The smallest record: its end offset and the length byte of its name.
constexpr int64_t kSmallestRecord = 5;

// What a chain read shows: each tool's caption in order, then the palette.
inline QStringList ChainShown(TView2DForm& window) {
  QStringList shown;
  const TTreeNodes* items = TView2DFormProbe::ToolsTreeView(window)->Items();
  for (int i = 0; i < items->TopCount(); ++i) shown << items->Top(i)->Text();
  shown << window.GetView2DByIndx(0)->Settings()->PalName;
  return shown;
}

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the window's chain to path as its own writer does (a set of five
// channels for the multi-channel form).
inline bool SaveChain(TView2DForm& window, bool channels, const QString& path) {
  return channels ? window.SaveToolsFRN(path) : window.SaveTools(path, 0);
}

inline TChainFileRead OpenChain(TView2DForm& window, bool channels, const QString& path) {
  window.ClearSetOfTools();
  return channels ? window.OpenToolsFrn(path) : window.OpenTools(path);
}

// The records of a chain file, as its layout gives them: the form and, for
// each channel and tool, the record's bytes (end offset first).
struct TChainRecords {
  bool current = true;
  std::vector<std::vector<QByteArray>> channels;
};

inline TChainRecords ChainRecords(const QByteArray& bytes, bool multi) {
  TChainRecords chain;
  TMemoryStream stream(bytes);
  int32_t countChannels = 1, perChannel = std::numeric_limits<int32_t>::max();
  const QByteArray magic = bytes.left(multi ? 6 : 5);
  stream.SetPosition(magic.size());
  if (magic == "TOOLS") {
    stream.ReadValue<int32_t>();
    stream.ReadValue<int32_t>();
  }
  ReadShortAnsiString(stream);
  stream.ReadValue<uint8_t>();
  if (multi) {
    countChannels = stream.ReadValue<int32_t>();
    perChannel = stream.ReadValue<int32_t>();
  }
  chain.current = magic == "TLS3U" || magic == "BTLS5U";
  for (int32_t c = 0; c < std::min(countChannels, kChannelSlots); ++c) {
    std::vector<QByteArray>& records = chain.channels.emplace_back();
    for (int32_t k = 0; k < perChannel && stream.Position() < stream.Size(); ++k) {
      const int64_t start = stream.Position();
      const int64_t end = stream.ReadValue<int32_t>();
      records.push_back(bytes.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start)));
      stream.SetPosition(end);
    }
  }
  return chain;
}

// One record taken alone into a new tool as channel `channel`'s set: what the
// tool writes of it, and whether the tool's reader took each of its bytes.
struct TRecordAlone {
  QByteArray written;
  bool everyByteTaken = false;
};

inline TRecordAlone RecordAlone(TView2DForm& window, const QByteArray& record, bool current, int channel) {
  TSpyStream stream(record);
  // The record's end offset is the file's: alone, it ends at its size.
  stream.ReadValue<int32_t>();
  const int64_t end = record.size();
  const QString name = AnsiToString(ReadShortAnsiString(stream));
  const int64_t body = stream.Position();
  std::array<T2Dview*, kChannelSlots> views{};
  for (int c = 0; c < kChannelSlots; ++c) views[static_cast<size_t>(c)] = window.GetView2DByIndx(c);
  std::unique_ptr<IChainTool> tool = ToolChainLibrary()->GetTool(name, views);
  if (!tool) return {QByteArray("no tool ") + name.toUtf8(), false};
  ToolChainLibrary()->ReadToolRecord(*tool, stream, end, current, channel);
  TRecordAlone alone;
  alone.everyByteTaken = stream.FirstLeftOut(body, end) == end;
  tool->GetParam(channel);
  TMemoryStream written;
  tool->SaveToStream(written);
  alone.written = written.Bytes();
  return alone;
}

inline std::string RecordsLeftOut(TView2DForm& window, const QByteArray& read, const QByteArray& written, bool multi) {
  const TChainRecords before = ChainRecords(read, multi);
  const TChainRecords after = ChainRecords(written, multi);
  for (size_t c = 0; c < before.channels.size(); ++c) {
    if (c >= after.channels.size() || after.channels[c].size() != before.channels[c].size())
      return "a chain written back holds another number of records";
    for (size_t k = 0; k < before.channels[c].size(); ++k) {
      const std::string record = "record " + std::to_string(k + 1) + " of channel " + std::to_string(c + 1);
      const TRecordAlone in = RecordAlone(window, before.channels[c][k], before.current, static_cast<int>(c));
      if (!in.everyByteTaken) return record + " was read in part untold";
      if (in.written != RecordAlone(window, after.channels[c][k], after.current, static_cast<int>(c)).written)
        return record + " is not written back as it was read";
    }
  }
  return {};
}

inline std::string WrittenBackReadsTheSame(TView2DForm& window, bool channels, const QByteArray& read) {
  const QStringList first = ChainShown(window);
  const QString folder = FuzzScratchFolder().path();
  const QString once = folder + (channels ? QStringLiteral("/once.bstcl") : QStringLiteral("/once.tls"));
  const QString twice = folder + (channels ? QStringLiteral("/twice.bstcl") : QStringLiteral("/twice.tls"));
  if (!SaveChain(window, channels, once)) return "a chain read whole was not written back";
  if (std::string left = RecordsLeftOut(window, read, FileBytes(once), channels); !left.empty()) return left;
  const TChainFileRead again = OpenChain(window, channels, once);
  if (again != TChainFileRead::Whole || !TDialogScript::Shown().empty() || !window.MissingTools().isEmpty())
    return "a chain written back does not read whole";
  if (ChainShown(window) != first) return "a chain written back reads as other tools or another palette";
  if (!SaveChain(window, channels, twice)) return "a chain read again was not written";
  if (FileBytes(twice) != FileBytes(once)) return "a chain written back and read again writes other bytes";
  return {};
}

inline std::string OpenChainOnce(TView2DForm& window, const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const bool channels = (data[0] % 2) != 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QString path = FuzzScratchFolder().path() + (channels ? QStringLiteral("/chain.btls") : QStringLiteral("/chain.tls"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return "the scratch file cannot be written";
    if (file.write(bytes) != bytes.size()) return "the scratch file cannot be written";
  }
  window.ClearSetOfTools();
  TView2DFormProbe::ToolChain(window).TlsNeedForSave = true;
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  TChainFileRead read = TChainFileRead::NotAChain;
  try {
    read = channels ? window.OpenToolsFrn(path) : window.OpenTools(path);
  } catch (const std::exception& e) {
    TDialogScript::Reset();
    return std::string("the reader threw: ") + e.what();
  }
  const size_t shown = TDialogScript::Shown().size();
  TDialogScript::Reset();
  if (shown > 1) return "more than one warning for one file";
  const int64_t nodes = TView2DFormProbe::ToolsTreeView(window)->Items()->TopCount();
  if (nodes * kSmallestRecord > static_cast<int64_t>(bytes.size())) return "more tools than the file has records";
  if (TView2DFormProbe::ToolChain(window).TlsNeedForSave) return "the chain read is marked unsaved";
  const bool whole = read == TChainFileRead::Whole && shown == 0 && window.MissingTools().isEmpty();
  // A record no tool read (a tool this version does not have) makes the file
  // one read in part, told as such, whose rewrite is asked first.
  if ((read == TChainFileRead::Whole) != whole) return "a chain holding records no tool read reads as whole";
  // The check without a window (the planning program's, before its batch
  // processing replaces a chain) finds the same.
  try {
    if (ToolChainFileReadsWhole(path, channels) != whole)
      return whole ? "a chain a window reads whole is not whole without a window"
                   : "a chain a window reads only in part is whole without a window";
  } catch (const std::exception& e) {
    return std::string("the check without a window threw: ") + e.what();
  }
  if (!whole) return {};
  // Unexpected dialogs end the run; a written chain shows none.
  try {
    const std::string broken = WrittenBackReadsTheSame(window, channels, bytes);
    TDialogScript::Reset();
    return broken;
  } catch (const std::exception& e) {
    TDialogScript::Reset();
    return std::string("a chain read whole does not write and read again: ") + e.what();
  }
}

}  // namespace window_chain_fuzz
