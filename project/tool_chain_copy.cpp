#include "project/tool_chain_copy.h"

#include "platform/ipc/held_in_part_share.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "profiledata/stream_strings.h"
#include "profiledata/tool_chain_format.h"
#include "project/data_file_names.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace {

// How much longer the multichannel header is: the magic's extra byte, the
// version byte and two 32-bit fields, less the single-channel format byte.
constexpr int32_t MultiHeaderExtra = 9;

bool ReadMagic(TStream& in, const char* magic) {
  const size_t length = std::strlen(magic);
  QByteArray read(static_cast<qsizetype>(length), '\0');
  in.ReadBuffer(read.data(), static_cast<int64_t>(length));
  return read == QByteArray(magic);
}

// Copies the record that starts at in's position to out with its end offset
// moved by shift. False for a damaged record (the end not beyond the offset
// field, past the end of the file, or moved out of the 32-bit range).
bool CopyRecord(TMemoryStream& in, TMemoryStream& out, int32_t shift) {
  const int64_t start = in.Position();
  const int64_t size = in.Size();
  if (size - start < static_cast<int64_t>(sizeof(int32_t))) return false;
  const int64_t end = in.ReadValue<int32_t>();
  if (end < start + static_cast<int64_t>(sizeof(int32_t)) || end > size) return false;
  const int64_t moved = end + shift;
  if (moved < 0 || moved > std::numeric_limits<int32_t>::max()) return false;
  out.WriteValue(static_cast<int32_t>(moved));
  const int64_t body = end - in.Position();
  out.WriteBuffer(in.Memory() + in.Position(), body);
  in.SetPosition(end);
  return true;
}

// Regular files only: a named pipe in a side file's place would hold the open
// until a writer came.
std::optional<QByteArray> ReadWholeFile(const QString& fileName) {
  try {
    return ReadRegularFile(fileName);
  } catch (const EStreamError&) {
    return std::nullopt;
  }
}

// What the command may do under the target's chain name now: write a new
// chain where there is nothing (not even a link to nothing), replace a chain
// of that data file, or nothing at all. checked: the file there, as the
// checks found it.
enum TTargetChain : uint8_t { tcNone, tcReplaceable, tcKept };

TTargetChain TargetChain(const QString& fileName, bool multi, IToolChainReader& reader, TDiskStamp& checked) {
  struct stat entry {};
  if (lstat(QFile::encodeName(fileName).constData(), &entry) != 0) return errno == ENOENT ? tcNone : tcKept;
  // A link leads to a file the command does not name, the project's or the
  // reference's own chain as well as any other; a folder or a pipe is no chain.
  if (!S_ISREG(entry.st_mode)) return tcKept;
  checked = TDiskStamp::Of(fileName);
  if (!checked.Exists || FileHeldInPart(fileName) || HeldInPartByARunningProgram(fileName)) return tcKept;
  if (!reader.ReadsWhole(fileName, multi)) return tcKept;
  // Read whole, and as it was when checked.
  return TDiskStamp::Of(fileName) == checked ? tcReplaceable : tcKept;
}

// Writes bytes under fileName in one step, in place of what the checks found
// there: the chain checked, or nothing. A link put there meanwhile is not
// written through: the rename replaces the name's own entry.
bool WriteChain(const QString& fileName, const QByteArray& bytes, const TDiskStamp& checked) {
  // The command is the user's leave to replace that very chain, as it is now.
  if (checked.Exists) NoteReplaceConfirmed(fileName);
  try {
    TReplacingFile file(fileName);
    if (!file.Allowed()) GuardReplace(fileName);
    {
      TFileStream stream(file.TempName(), fmOpenReadWrite);
      stream.WriteBuffer(bytes.constData(), bytes.size());
    }
    if (QFileInfo(fileName).isSymLink() || TDiskStamp::Of(fileName) != checked) return false;
    file.Commit();
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

}  // namespace

std::optional<QByteArray> SingleToMultiToolChain(const QByteArray& single) {
  try {
    TMemoryStream in(single);
    if (!ReadMagic(in, ToolChainMagic)) return std::nullopt;
    const QByteArray name = ReadShortAnsiString(in);
    if (in.ReadValue<uint8_t>() != ToolChainFormat) return std::nullopt;
    TMemoryStream out;
    out.WriteBuffer(ToolChainFrnMagic, static_cast<int64_t>(std::strlen(ToolChainFrnMagic)));
    WriteShortAnsiString(out, name);
    out.WriteValue(ToolChainFrnFormat);
    out.WriteValue(int32_t{1});
    const int64_t countAt = out.Position();
    out.WriteValue(int32_t{0});
    int32_t count = 0;
    while (in.Position() < in.Size()) {
      if (!CopyRecord(in, out, MultiHeaderExtra)) return std::nullopt;
      ++count;  // each record takes at least 4 bytes of a file under 2 GiB
    }
    out.SetPosition(countAt);
    out.WriteValue(count);
    return out.Bytes();
  } catch (const EReadError&) {
    return std::nullopt;
  }
}

std::optional<QByteArray> MultiToSingleToolChain(const QByteArray& multi) {
  try {
    TMemoryStream in(multi);
    if (!ReadMagic(in, ToolChainFrnMagic)) return std::nullopt;
    const QByteArray name = ReadShortAnsiString(in);
    // Later versions may lay the header out differently.
    if (in.ReadValue<uint8_t>() > ToolChainFrnFormat) return std::nullopt;
    in.ReadValue<int32_t>();
    const int32_t count = in.ReadValue<int32_t>();
    if (count < 0) return std::nullopt;
    TMemoryStream out;
    out.WriteBuffer(ToolChainMagic, static_cast<int64_t>(std::strlen(ToolChainMagic)));
    WriteShortAnsiString(out, name);
    out.WriteValue(ToolChainFormat);
    for (int32_t k = 0; k < count; ++k)
      if (!CopyRecord(in, out, -MultiHeaderExtra)) return std::nullopt;
    return out.Bytes();
  } catch (const EReadError&) {
    return std::nullopt;
  }
}

bool ConvertToolsFile(const QString& source, const QString& target, IToolChainReader& reader) {
  const bool sourceMulti = IsFrnFileName(source);
  const bool targetMulti = IsFrnFileName(target);
  const QString from = sourceMulti ? GetMultiToolsFileName(source) : GetToolsFileName(source);
  const QString to = targetMulti ? GetMultiToolsFileName(target) : GetToolsFileName(target);
  if (from.isEmpty() || to.isEmpty()) return false;
  if (sourceMulti != targetMulti && !FileExists(source)) return false;
  const std::optional<QByteArray> chain = ReadWholeFile(from);
  if (!chain) return false;
  std::optional<QByteArray> written = chain;
  if (sourceMulti != targetMulti)
    written = sourceMulti ? MultiToSingleToolChain(*chain) : SingleToMultiToolChain(*chain);
  if (!written) return false;
  TDiskStamp checked;
  if (TargetChain(to, targetMulti, reader, checked) == tcKept) return false;
  return WriteChain(to, *written, checked);
}
