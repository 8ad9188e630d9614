#include "tools/tool_chain_file_check.h"

#include "platform/rtl/ansi.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "profiledata/stream_strings.h"
#include "profiledata/tool_chain_format.h"
#include "radargram/channel_layout.h"
#include "tools/common_tool.h"
#include "tools/list_of_tools.h"
#include "tools/tool_record.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A record's end offset and its name's length byte.
constexpr int64_t kSmallestRecord = 5;

class TChainFileCheck {
public:
  explicit TChainFileCheck(const QString& fileName) : stream_(fileName, fmOpenRead | fmShareDenyNone) {
    registry_.RegisterStartUpTools(ResourceLanguage());
  }

  bool SingleReadsWhole() {
    char magic[5] = {};
    if (stream_.Read(magic, sizeof magic) != sizeof magic) return false;
    TToolRecordForm form = TToolRecordForm::Current;
    if (std::memcmp(magic, ToolChainOldestMagic, sizeof magic) == 0) {
      stream_.ReadValue<int32_t>();
      stream_.ReadValue<int32_t>();
      ReadShortAnsiString(stream_);
      stream_.ReadValue<uint8_t>();
      form = TToolRecordForm::Older;
    } else if (std::memcmp(magic, ToolChainOlderMagic, sizeof magic) == 0 ||
               std::memcmp(magic, ToolChainMagic, sizeof magic) == 0) {
      ReadShortAnsiString(stream_);
      if (stream_.ReadValue<uint8_t>() != ToolChainFormat) return false;
      if (std::memcmp(magic, ToolChainOlderMagic, sizeof magic) == 0) form = TToolRecordForm::Older;
    } else {
      return false;
    }
    while (stream_.Position() < stream_.Size()) {
      std::unique_ptr<TCommonTool> tool;
      if (!ReadRecord(form, 0, tool)) return false;
    }
    return true;
  }

  bool MultiReadsWhole() {
    char magic[6] = {};
    if (stream_.Read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, ToolChainFrnMagic, sizeof magic) != 0)
      return false;
    ReadShortAnsiString(stream_);
    if (stream_.ReadValue<uint8_t>() > ToolChainFrnFormat) return false;
    // The channels past a window's are not read: their records are bytes
    // behind the last record read.
    const int32_t channels = std::clamp<int32_t>(stream_.ReadValue<int32_t>(), 0, kChannelSlots);
    // A count the file has no room for is read as far as records could fit
    // (as a window reads it): what lies behind is told by its bytes.
    const int32_t count = stream_.ReadValue<int32_t>();
    const int64_t room = (stream_.Size() - stream_.Position()) / kSmallestRecord;
    const auto perChannel = static_cast<int32_t>(std::clamp<int64_t>(count, 0, room));
    // The first channel's tools read every later channel's records.
    std::vector<std::unique_ptr<TCommonTool>> tools;
    for (int32_t c = 0; c < channels; ++c)
      for (int32_t k = 0; k < perChannel; ++k) {
        if (c == 0) tools.emplace_back();
        if (!ReadRecord(TToolRecordForm::Current, c, tools[static_cast<size_t>(k)])) return false;
      }
    return stream_.Position() == stream_.Size();
  }

private:
  // One record at the stream's position, into tool as set channel: created
  // for the record's name when empty, else the same tool's (its name begins
  // with the record's) under the same caption. False for a record that is
  // cut, of a tool this version does not have, or not taken whole.
  bool ReadRecord(TToolRecordForm form, int32_t channel, std::unique_ptr<TCommonTool>& tool) {
    const int64_t start = stream_.Position();
    const int64_t size = stream_.Size();
    if (size - start < kSmallestRecord) return false;
    const int64_t end = stream_.ReadValue<int32_t>();
    if (end <= start || end > size) return false;
    const QString name = AnsiToString(ReadShortAnsiString(stream_));
    if (!tool) {
      tool = registry_.GetTool(name, std::array<T2Dview*, 5>{});
      if (!tool) return false;
    } else if (name.isEmpty() || !tool->GetToolName().startsWith(name)) {
      return false;
    }
    const QString caption = tool->GetCaption();
    if (!ReadToolRecordBody(*tool, stream_, end, form, channel)) return false;
    if (channel > 0 && tool->GetCaption() != caption) return false;
    stream_.SetPosition(end);
    return true;
  }

  TFileStream stream_;
  TListOfTools registry_{nullptr};
};

}  // namespace

bool ToolChainFileReadsWhole(const QString& fileName, bool multi) {
  try {
    TChainFileCheck check(fileName);
    return multi ? check.MultiReadsWhole() : check.SingleReadsWhole();
  } catch (const EStreamError&) {
    // Not a file that opens, or one that ends inside a field.
    return false;
  }
}
