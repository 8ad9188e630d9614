/*
 * Keeps one output type in step across the working parameters, the channels' sets and the chain
 * record. Reading accepts two body layouts, an older one that is passed over and the current one
 * that ends in the type byte. Dialog refreshes and the start of a run also pass through here.
 */
#include "tools/instantaneous_tool.h"

#include "platform/rtl/streams.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tools/tool_form.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"

#include <array>

namespace {
// The body of the records before format 33: 40 bytes, an i32 count and that many
// 10-byte values, none of which this tool keeps.
void SkipFormat32Body(TToolRecordFields& fields) {
  // Each step depends on the one before, so a short record ends the skipping early. With n = 3 the
  // body takes 40 + 4 + 30 = 74 bytes.
  if (!fields.Skip(40)) return;
  int32_t n = 0;
  if (!fields.Read(n)) return;
  // A negative count skips nothing (it would step back into the record).
  if (n > 0) fields.Skip(int64_t{n} * 10);
}
}  // namespace

TInstantaneousTool::TInstantaneousTool(uint16_t w) : TToolBase<TInstantaneousParam>(w) {
  AExecuting = true;
  OutputType = otAmplitude;
  FreqInPos = 0;
  locDisplay = true;
  NeedWndPaint = false;
  // PackParams reads AExecuting and OutputType, so both get their defaults before the sets are
  // filled.
  FillAllSets();
  typeOfPlugin = advanced;
  CurrentNumberView = 0;
}

void TInstantaneousTool::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  const std::array<uint8_t, 10> zero{};
  str.WriteBuffer(zero.data(), static_cast<int64_t>(zero.size()));
  str.WriteValue<uint8_t>(static_cast<uint8_t>(OutputType));
}

void TInstantaneousTool::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead& head) {
                   if (!head.HasApply) return;
                   if (head.Format == ToolRecordCaptionFormat) {
                     SkipFormat32Body(fields);
                   } else {
                     uint8_t type = 0;
                     // If the record ends early, OutputType keeps its value. A stored 0 gives the
                     // envelope, while 1 or 2 gives the frequency.
                     if (fields.Skip(10) && fields.Read(type)) OutputType = OutputTypeFromByte(type);
                   }
                 });
}

void TInstantaneousTool::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView, SkipFormat32Body);
}

void TInstantaneousTool::SetAllOutputType(TOutputType b) {
  // Only the type is written, so each channel keeps its own Apply.
  for (TInstantaneousParam& set : Param) set.OutputType = b;
}

void TInstantaneousTool::AfterChangeNumTrace(int32_t, int32_t) {
  if (Form()) Form()->DisplayParam();
}

void TInstantaneousTool::RefreshPropertyes() {
  if (!DialogLive()) return;
  Form()->DisplayParam();
  PaintPreview(Form()->adding, AExecuting);
}

void TInstantaneousTool::PrepareRun() {
  // Read once before the kernels start, so the workers need not touch the view's settings. A
  // channel without settings gives 0.
  runSpanWidth_ = RunView()->Settings() ? RunView()->Settings()->GetSpanWidth() : 0;
}
