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

// Whether what lies under the target's chain name may be replaced: nothing
// there (not even a link to nothing), or a chain of that data file read
// whole, held in part by no window. checked: the file there as the checks
// found it; before, when given, its bytes.
TChainNotGiven CheckTargetChain(const QString& fileName, bool multi, IToolChainReader* reader, TDiskStamp& checked,
                                QByteArray* before, QString* heldWhy) {
  struct stat entry {};
  if (lstat(QFile::encodeName(fileName).constData(), &entry) != 0) {
    checked = TDiskStamp{};
    return errno == ENOENT ? cngNone : cngNotAFile;
  }
  // A link leads to a file the command does not name, the project's or the
  // reference's own chain as well as any other; a folder or a pipe is no chain.
  if (S_ISLNK(entry.st_mode)) return cngLink;
  if (!S_ISREG(entry.st_mode)) return cngNotAFile;
  const TDiskStamp now = TDiskStamp::Of(fileName);
  if (!now.Exists) return cngChanged;
  if (FileHeldInPart(fileName)) return cngHeldInPart;
  switch (LookHeldInPart(fileName, heldWhy)) {
    case thpHeld: return cngHeldInPart;
    case thpUnknown: return cngHeldUnknown;
    case thpNotHeld: break;
  }
  if (reader) {
    if (checked.Exists && now != checked) return cngChanged;
    checked = now;
    if (!reader->ReadsWhole(fileName, multi)) return cngNotReadWhole;
    if (before) {
      const std::optional<QByteArray> bytes = ReadWholeFile(fileName);
      if (!bytes) return cngNotReadWhole;
      *before = *bytes;
    }
  }
  // Read whole, and as it was when checked.
  return TDiskStamp::Of(fileName) == checked ? cngNone : cngChanged;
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

TChainGift PrepareToolsFile(const QString& source, const QString& target, IToolChainReader& reader) {
  TChainGift gift;
  const bool sourceMulti = IsFrnFileName(source);
  const bool targetMulti = IsFrnFileName(target);
  const QString from = sourceMulti ? GetMultiToolsFileName(source) : GetToolsFileName(source);
  gift.ChainFile = targetMulti ? GetMultiToolsFileName(target) : GetToolsFileName(target);
  gift.Why = cngNoChain;
  if (from.isEmpty() || gift.ChainFile.isEmpty()) return gift;
  if (sourceMulti != targetMulti && !FileExists(source)) return gift;
  const std::optional<QByteArray> chain = ReadWholeFile(from);
  if (!chain) return gift;
  std::optional<QByteArray> written = chain;
  if (sourceMulti != targetMulti)
    written = sourceMulti ? MultiToSingleToolChain(*chain) : SingleToMultiToolChain(*chain);
  if (!written) return gift;
  gift.Bytes = *written;
  gift.Why = CheckTargetChain(gift.ChainFile, targetMulti, &reader, gift.Checked, &gift.Before, &gift.HeldWhy);
  return gift;
}

bool GiveToolsFile(TChainGift& gift) {
  if (gift.Why != cngNone) return false;
  // What lies there now, checked as before: the stamp tells it is the chain
  // read whole then (or still nothing); a window may have come to hold it.
  TDiskStamp now = gift.Checked;
  gift.Why = CheckTargetChain(gift.ChainFile, IsFrnFileName(gift.ChainFile), nullptr, now, nullptr, &gift.HeldWhy);
  if (gift.Why == cngNone && now != gift.Checked) gift.Why = cngChanged;
  if (gift.Why != cngNone) return false;
  if (!WriteChain(gift.ChainFile, gift.Bytes, gift.Checked)) {
    gift.Why = TDiskStamp::Of(gift.ChainFile) == gift.Checked ? cngNotWritten : cngChanged;
    return false;
  }
  gift.Written = TDiskStamp::Of(gift.ChainFile);
  return true;
}

bool TakeBackToolsFile(const TChainGift& gift) {
  if (!gift.Written.Exists || QFileInfo(gift.ChainFile).isSymLink() || TDiskStamp::Of(gift.ChainFile) != gift.Written)
    return false;
  if (!gift.Checked.Exists) return DeleteFile(gift.ChainFile);
  return WriteChain(gift.ChainFile, gift.Before, gift.Written);
}

bool ConvertToolsFile(const QString& source, const QString& target, IToolChainReader& reader) {
  TChainGift gift = PrepareToolsFile(source, target, reader);
  return GiveToolsFile(gift);
}
