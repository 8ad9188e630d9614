/*
 * Frames a tool's settings inside a chain stream and reads them back without crossing into the
 * next record. The writer leaves room for an end offset, writes the head, and fills the offset in
 * when it is destroyed, so it must outlive the writing of the tool's own fields. On reading,
 * ReadToolRecordBody wraps the stream with its record end, the tool's reader passes that wrapper
 * to ReadToolRecord, and field reads are then checked against the end. Head and body share one
 * TToolRecordFields, so a record that ends in the head also stops the body's reads.
 */
#include "tools/tool_record.h"

#include "platform/rtl/ansi.h"
#include "platform/rtl/extended.h"
#include "profiledata/stream_strings.h"
#include "tools/common_tool.h"

#include <cmath>
#include <limits>

TToolRecordWriter::TToolRecordWriter(TStream& stream, const QString& toolName, uint8_t format, const QString& caption,
                                     bool apply)
    : stream_(stream), start_(stream.Position()) {
  // Holds the place of the end offset, which is known only once the tool's fields are written.
  stream_.WriteValue<int32_t>(0);
  WriteShortAnsiString(stream_, StringToAnsi(toolName));
  stream_.WriteValue<uint8_t>(format);
  WriteShortWideString(stream_, caption);
  stream_.WriteValue<uint8_t>(apply ? 1 : 0);
}

TToolRecordWriter::~TToolRecordWriter() {
  // A record started at 100 and ended at 140 gets 140 written at 100; the position then returns to
  // 140 so that the next record follows on. Nothing may leave a destructor that can run while
  // another exception unwinds.
  try {
    const int64_t end = stream_.Position();
    stream_.SetPosition(start_);
    // The files hold i32 offsets; a stream past that range cannot be described.
    stream_.WriteValue<int32_t>(end > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(end));
    stream_.SetPosition(end);
  } catch (...) {
    // A stream that cannot be written to any more has already reported it.
  }
}

// ---- Reading ---------------------------------------------------------------------

TToolRecordFields::TToolRecordFields(TStream& stream) : stream_(stream) {
  // A plain stream gives nullptr here, and end_ keeps its maximum, which Fits takes as no limit.
  record_ = dynamic_cast<TToolRecordStream*>(&stream);
  if (record_) end_ = record_->RecordEnd();
}

bool TToolRecordFields::Fits(int64_t bytes) {
  if (ended_) return false;
  // With the end at 140, four bytes at 136 still fit, but at 138 they do not (138 > 136). Once
  // set, ended_ stays set, so a smaller later field cannot be read out of its place.
  if (end_ != std::numeric_limits<int64_t>::max() && stream_.Position() > end_ - bytes) ended_ = true;
  return !ended_;
}

bool TToolRecordFields::ReadBool(bool& field) {
  uint8_t byte = 0;
  if (!Read(byte)) return false;
  field = byte != 0;
  return true;
}

bool TToolRecordFields::ReadExtended(long double& field) {
  if (!Fits(ExtendedSize)) return false;
  const long double value = ::ReadExtended(stream_);
  // The ten bytes are already consumed, so the next field still starts at the right position.
  if (!std::isfinite(value)) {
    if (record_) record_->NotePassedOver();
    return false;
  }
  field = value;
  return true;
}

bool TToolRecordFields::ReadUniString(QString& field) {
  uint8_t length = 0;
  if (!Fits(1)) return false;
  const int64_t at = stream_.Position();
  length = stream_.ReadValue<uint8_t>();
  // The length counts two-byte characters: 5 needs 10 more bytes. Only when they fit does the
  // stream go back to the length byte, which ReadShortWideString reads again.
  if (!Fits(int64_t{length} * 2)) return false;
  stream_.SetPosition(at);
  field = ReadShortWideString(stream_);
  return true;
}

bool TToolRecordFields::ReadShortString(QByteArray& field) {
  uint8_t length = 0;
  if (!Fits(1)) return false;
  const int64_t at = stream_.Position();
  length = stream_.ReadValue<uint8_t>();
  if (!Fits(length)) return false;
  stream_.SetPosition(at);
  field = ReadShortAnsiString(stream_);
  return true;
}

bool TToolRecordFields::Skip(int64_t bytes) {
  if (bytes < 0 || !Fits(bytes)) return false;
  stream_.Seek(bytes, soCurrent);
  return true;
}

TToolRecordHead ReadToolRecordHead(TToolRecordFields& fields, uint8_t captionFormat) {
  TToolRecordHead head;
  if (!fields.Read(head.Format)) return head;
  // With the default of 32, a format 31 record leaves both flags false, and its next bytes remain
  // unread for the body.
  if (head.Format >= captionFormat) {
    head.HasCaption = fields.ReadUniString(head.Caption);
    head.HasApply = fields.ReadBool(head.Apply);
  }
  return head;
}

TToolRecordHead ReadToolRecordHead(TStream& stream) {
  TToolRecordFields fields(stream);
  return ReadToolRecordHead(fields);
}

TToolRecordHead ReadOldToolRecordHead(TToolRecordFields& fields) {
  TToolRecordHead head;
  QByteArray caption;
  if (fields.ReadShortString(caption)) {
    head.HasCaption = true;
    head.Caption = AnsiToString(caption);
  }
  head.HasApply = fields.ReadBool(head.Apply);
  return head;
}

TToolRecordHead ReadOldToolRecordHead(TStream& stream) {
  TToolRecordFields fields(stream);
  return ReadOldToolRecordHead(fields);
}

void ReadToolRecord(TCommonTool& tool, TStream& stream, TToolRecordForm form, int32_t NumberView,
                    const std::function<void(TToolRecordFields&)>& readBody, uint8_t captionFormat) {
  TToolRecordFields fields(stream);
  const TToolRecordHead head = form == TToolRecordForm::Current ? ReadToolRecordHead(fields, captionFormat)
                                                                 : ReadOldToolRecordHead(fields);
  if (head.HasCaption) tool.SetCaption(head.Caption);
  if (head.HasApply) {
    tool.AExecuting = head.Apply;
    if (readBody) readBody(fields);
  }
  tool.SaveParamPlugin(NumberView);
}

void ReadToolRecord(TCommonTool& tool, TStream& stream, TToolRecordForm form, int32_t NumberView,
                    const TToolRecordBodyReader& readBody, uint8_t captionFormat, uint8_t firstFormat) {
  TToolRecordFields fields(stream);
  const bool current = form == TToolRecordForm::Current;
  const TToolRecordHead head = current ? ReadToolRecordHead(fields, captionFormat) : ReadOldToolRecordHead(fields);
  // The older head has no format byte and reports 0, so only the current form is tested.
  if (current && head.Format < firstFormat) return;
  if (head.HasCaption) tool.SetCaption(head.Caption);
  if (head.HasApply) tool.AExecuting = head.Apply;
  if (readBody) readBody(fields, head);
  tool.SaveParamPlugin(NumberView);
}

bool ReadToolRecordBody(TCommonTool& tool, TStream& stream, int64_t recordEnd, TToolRecordForm form,
                        int32_t NumberView) {
  // The wrapper moves the file's own position, which is why the check below can ask `stream` how
  // far the tool read.
  TToolRecordStream record(stream, recordEnd);
  if (form == TToolRecordForm::Current) {
    tool.ReadFromUniStream(record, NumberView);
  } else {
    tool.ReadFromStream(record, NumberView);
  }
  return stream.Position() == recordEnd && !record.PassedOver();
}
