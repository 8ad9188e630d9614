/*
 * Writes and reads the container header around channel records that the caller handles. A writer
 * puts down zero offsets first and patches them once the positions are known: the header end at
 * once, the file end in FinishFrnDataContainer after the last record. Reading goes in two steps,
 * the stored fields into TStoredHeader and then, by kind, into the window's fields, so a bad
 * header leaves those untouched. FrnBytesBehind checks what follows once the caller has read the
 * counted records.
 */
#include "profiledata/frn_header.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "profiledata/record_format.h"
#include "profiledata/record_messages.h"
#include "profiledata/stream_strings.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fc = frn_container;

namespace {

// Position is both the value written and the place the stream returns to, so writing can go on
// from there. The range is checked before anything moves: 4294967295 still fits the field,
// 4294967296 throws with the field as it was.
void PatchPosition(TStream& stream, int64_t fieldAt, int64_t position) {
  if (position < 0 || position > std::numeric_limits<uint32_t>::max()) throw EWriteError();
  stream.SetPosition(fieldAt);
  stream.WriteValue<uint32_t>(static_cast<uint32_t>(position));
  stream.SetPosition(position);
}

// Magic, both offsets (end of file 0), version, count, master, comment, device
// offsets: what both container kinds start with. Returns the container's start.
int64_t WriteCommonFields(TStream& stream, const TFrnWindowFields& fields, int32_t count, const QString& comment) {
  // The container need not begin at byte 0 of the stream, so the callers need this start to find
  // the offset fields again.
  const int64_t start = stream.Position();
  stream.WriteBuffer(fc::Magic, sizeof fc::Magic);
  stream.WriteValue<uint32_t>(0);
  stream.WriteValue<uint32_t>(0);
  stream.WriteValue<uint8_t>(fc::WrittenVersion);
  stream.WriteValue<int32_t>(count);
  stream.WriteValue<int32_t>(fields.MasterChannal);
  WriteShortWideString(stream, comment);
  stream.WriteValue<int32_t>(fields.DeviceX);
  stream.WriteValue<int32_t>(fields.DeviceY);
  stream.WriteValue<int32_t>(fields.DeviceZ);
  return start;
}

// The two bare names must match in letter case, the extension need not: "BSTT" is a data
// container, "x.BSTT" a settings container.
bool IsSettingsName(const QString& fileName) {
  const QString name = ExtractFileName(fileName);
  return name == u"bstt" || name == u"dstt" || SameFileExt(fileName, QStringLiteral(".bstt"));
}

// The header's fields as stored, before any kind's rules.
struct TStoredHeader {
  uint8_t Version = 0;
  int32_t Count = 0;
  int32_t Master = 0;
  QString Comment;
  bool HasDevice = false;
  int32_t DeviceX = 0, DeviceY = 0, DeviceZ = 0;
  bool HasDeviceBox = false;
  uint32_t TypeGPRDevice = 0;
  int32_t SerNumDevice = 0;
  bool HasTypeProfiles = false;
  int32_t TypeProfiles = 0;
};

// Throws EReadError when the stream ends inside the header.
TStoredHeader ReadStoredHeader(TStream& stream) {
  TStoredHeader h;
  stream.Seek(8, soCurrent);  // the two offsets: records are read one after the other
  // The seek reads nothing, so a stream that ends within the offsets is caught here.
  if (stream.Position() > stream.Size()) throw EReadError();
  h.Version = stream.ReadValue<uint8_t>();
  h.Count = stream.ReadValue<int32_t>();
  h.Master = stream.ReadValue<int32_t>();
  h.Comment = ReadShortWideString(stream);
  // Each version keeps the fields of the one before and adds its own behind them, so the tests
  // build on one another. With an empty comment the header ends at byte 23 for version 1, 35 for
  // version 2, 43 for version 3 and 47 from version 4. Fields that are not stored keep their zero
  // defaults.
  if (h.Version > 1) {
    h.HasDevice = true;
    h.DeviceX = stream.ReadValue<int32_t>();
    h.DeviceY = stream.ReadValue<int32_t>();
    h.DeviceZ = stream.ReadValue<int32_t>();
  }
  if (h.Version > 2) {
    h.HasDeviceBox = true;
    h.TypeGPRDevice = stream.ReadValue<uint32_t>();
    h.SerNumDevice = stream.ReadValue<int32_t>();
  }
  if (h.Version > 3) {
    h.HasTypeProfiles = true;
    h.TypeProfiles = stream.ReadValue<int32_t>();
  }
  return h;
}

bool ValidSlot(int32_t index) { return index >= 0 && index < fc::SlotCount; }

}  // namespace

TFrnKind FrnKindOf(const QString& fileName) {
  if (IsSettingsName(fileName)) return fkSettings;
  if (SameFileExt(fileName, QStringLiteral(".trc"))) return fkBackup;
  return fkData;
}

// ---- Writing ---------------------------------------------------------------------------

void WriteFrnDataHeader(TStream& stream, const TFrnWindowFields& fields, int32_t count, const QString& comment) {
  const int64_t start = WriteCommonFields(stream, fields, count, count == 0 ? QStringLiteral(" ") : comment);
  stream.WriteValue<int32_t>(fields.TypeGPRDevice);
  stream.WriteValue<int32_t>(fields.SerNumDevice);
  stream.WriteValue<int32_t>(fields.TypeProfiles);
  // This must follow the last header field, as the position is the value stored. A container at 0
  // with count 0 has the comment " ", 2 bytes more than an empty one, and so gets 49 here.
  PatchPosition(stream, start + fc::EndOfHeaderOffset, stream.Position());
}

// Call this after the last record, with the stream still at its end and the start noted before the
// header was written.
void FinishFrnDataContainer(TStream& stream, int64_t containerStart) {
  PatchPosition(stream, containerStart + fc::EndOfFileOffset, stream.Position());
}

void WriteFrnSettingsHeader(TStream& stream, TFrnWindowFields& fields, const QString& comment) {
  const int64_t start = WriteCommonFields(stream, fields, fc::SlotCount, comment);
  if (fields.TypeGPRDevice >= GPRDeviceCount) fields.TypeGPRDevice = tdUnknown;
  stream.WriteValue<int32_t>(fields.TypeGPRDevice);
  stream.WriteValue<int32_t>(fields.SerNumDevice);
  if (fields.TypeGPRDevice == tdUnknown) fields.SerNumDevice = 0;
  stream.WriteValue<int32_t>(0);  // the profile kind belongs to data, not to settings
  PatchPosition(stream, start + fc::EndOfHeaderOffset, stream.Position());
}

// Call this before WriteFrnDataHeader, which writes the device offsets from fields. A single line
// of 20 characters or more is kept, and the offsets with it.
void PrepareFrnNmea(QStringList* masterNmea, TFrnWindowFields& fields) {
  if (fields.MasterChannal < 0 || !masterNmea || masterNmea->isEmpty()) return;
  if (masterNmea->size() == 1) {
    if (masterNmea->front().size() < fc::ShortestUsableNmeaLine) masterNmea->clear();
    return;
  }
  // A track of positions places the profile; the device offsets would move it again.
  fields.DeviceX = 0;
  fields.DeviceY = 0;
  fields.DeviceZ = 0;
}

// Count is a number of channels, but LeftOut takes it as the first slot the writer does not reach.
// Traces of {100, none, 50, 0, 30} give Count 2: the gap is passed over and the walk stops at slot
// 3. LeftOut is then {2, 4}, since both hold traces and are not below 2.
TFrnDataChannels CountFrnDataChannels(const std::array<std::optional<int64_t>, fc::SlotCount>& traces) {
  TFrnDataChannels result;
  for (const std::optional<int64_t>& slot : traces) {
    if (!slot) continue;
    if (*slot <= 0) break;
    ++result.Count;
  }
  for (int slot = result.Count; slot < fc::SlotCount; ++slot)
    if (traces[static_cast<size_t>(slot)].value_or(0) > 0) result.LeftOut.push_back(slot);
  return result;
}

// ---- Reading ---------------------------------------------------------------------------

TFrnHeaderRead ReadFrnHeader(TStream& stream, TFrnKind kind, TFrnWindowFields& fields) {
  TFrnHeaderRead result;
  const int64_t start = stream.Position();
  TStoredHeader h;
  try {
    if (kind == fkBackup) {
      stream.Seek(fc::BackupPrefixBytes, soCurrent);
      if (stream.Position() > stream.Size()) throw EReadError();
      // This is a stream position, not the prefix length: 2 for a backup that starts at byte 0.
      result.RecordShift = stream.Position();
    }
    char magic[sizeof fc::Magic] = {};
    stream.ReadBuffer(magic, sizeof magic);
    if (std::memcmp(magic, fc::Magic, sizeof magic) != 0) {
      stream.SetPosition(start);
      result.Status = fhNoMagic;
      // A backup has set the shift by now; a failed read must report 0.
      result.RecordShift = 0;
      return result;
    }
    h = ReadStoredHeader(stream);
  } catch (const EReadError&) {
    stream.SetPosition(start);
    // A fresh result drops the shift that a backup may have set before the stream ended.
    TFrnHeaderRead early;
    early.Status = fhEndsEarly;
    return early;
  }

  result.Status = fhOk;
  result.Version = h.Version;
  result.Comment = h.Comment;
  result.StoredCount = h.Count;
  result.StoredMaster = h.Master;
  result.StoredTypeGPRDevice = static_cast<int32_t>(h.TypeGPRDevice);
  result.StoredSerNumDevice = h.SerNumDevice;
  // A stored count of 7 gives 5 channels and -1 gives none, while StoredCount keeps the number
  // itself for warnings.
  result.Channels = std::clamp(h.Count, 0, fc::SlotCount);
  if (kind == fkData) {
    fields.CountChannalView = result.Channels;
    fields.MasterChannal = h.Master;
  }
  // This comes after the data container's master is taken over, so it checks the stored value
  // there and the window's own value for the other kinds. A stored 6 becomes 0 in fields and stays
  // 6 in StoredMaster.
  if (!ValidSlot(fields.MasterChannal)) fields.MasterChannal = 0;
  fields.DeviceX = h.DeviceX;
  fields.DeviceY = h.DeviceY;
  fields.DeviceZ = h.DeviceZ;
  if (kind == fkData && h.HasDeviceBox) {
    // The stored type is compared unsigned, so a negative one such as -1 reads as 4294967295 and
    // becomes tdUnknown. The serial number below depends on the type just set, so the order
    // matters.
    fields.TypeGPRDevice = h.TypeGPRDevice < GPRDeviceCount ? static_cast<TTypeGPRDevice>(h.TypeGPRDevice) : tdUnknown;
    fields.SerNumDevice = fields.TypeGPRDevice == tdUnknown ? 0 : h.SerNumDevice;
  }
  // A stored 258 gives 2, as the higher bytes are dropped.
  if (kind == fkData && h.HasTypeProfiles) fields.TypeProfiles = static_cast<TTypeProfiles>(h.TypeProfiles & 0xFF);
  return result;
}

int32_t FrnChannelCountOfFile(const QString& fileName) {
  const QString name = ExtractFileName(fileName);
  // "dstt" is not among the names answered without opening the file, so its stored count is read
  // like a data container's.
  if (name == u"bstt" || SameFileExt(fileName, QStringLiteral(".bstt")) || !FileExists(fileName)) return fc::SlotCount;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    char magic[sizeof fc::Magic] = {};
    file.ReadBuffer(magic, sizeof magic);
    if (std::memcmp(magic, fc::Magic, sizeof magic) != 0) return 0;
    // The container is taken to start at byte 0. A ".trc" backup has its prefix there, fails the
    // magic test above and gives 0.
    file.SetPosition(fc::CountOffset);
    return std::clamp(file.ReadValue<int32_t>(), 0, fc::SlotCount);
  } catch (const EStreamError&) {
    return 0;
  }
}

// The walk trusts no count, just the chain of stored ends. With 1000 bytes in the stream and
// countedEnd 400, records ending at 700 and 1000 give Bytes 600, Records 2 and OnlyRecords true.
// If the second claimed to end at 1200, Records would be 1 and OnlyRecords false.
TFrnBytesBehind FrnBytesBehind(TStream& stream, int64_t countedEnd) {
  TFrnBytesBehind behind;
  const int64_t size = stream.Size();
  if (countedEnd >= size) return behind;
  behind.Bytes = size - countedEnd;
  const int64_t was = stream.Position();
  // Records one after the other, each starting with a record magic and ending
  // (its stored end, an absolute position) behind its fixed fields and inside
  // the stream.
  int64_t at = countedEnd;
  while (at < size) {
    char magic[4] = {};
    uint32_t end = 0;
    stream.SetPosition(at);
    if (stream.Read(magic, 4) != 4 || stream.Read(&end, 4) != 4) break;
    const bool record = std::memcmp(magic, channel_record::MagicWgpr, 4) == 0 ||
                        std::memcmp(magic, channel_record::MagicDezo, 4) == 0;
    // The lower bound also moves the walk forward on every pass, so a stored end that points
    // backwards cannot make it loop.
    if (!record || end < at + channel_record::FixedPrefixBytes || end > size) break;
    ++behind.Records;
    at = end;
  }
  behind.OnlyRecords = behind.Records > 0 && at == size;
  // The early return above moves nothing, so this is the one place that has to restore the
  // position.
  stream.SetPosition(was);
  return behind;
}

QString FrnBytesBehindText(const QString& fileName, const TFrnBytesBehind& behind, int64_t countedEnd,
                           int32_t counted) {
  // No container is written with a count below zero: its header is damaged,
  // and a number such as -1 tells the user nothing.
  if (counted < 0)
    return RecordDestroyedText(Format(LoadResString(SContainerCountBelowZero), {fileName, QString::number(behind.Bytes)}));
  if (behind.OnlyRecords)
    return Format(LoadResString(SContainerFollowedByRecords),
                  {fileName, counted, behind.Records, QString::number(behind.Bytes), QString::number(countedEnd)});
  return Format(LoadResString(SContainerFollowedByBytes),
                {fileName, QString::number(behind.Bytes), QString::number(countedEnd), counted});
}

QString FrnNewerVersionText(const QString& fileName, const TFrnHeaderRead& header) {
  const int newest = fc::WrittenVersion;
  // The arguments follow the order of the message's placeholders, with this program's version
  // given twice.
  return Format(LoadResString(SContainerNewerVersion), {fileName, static_cast<int>(header.Version), newest, newest});
}
