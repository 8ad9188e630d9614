/*
 * Sets up the three-point correlator's defaults, runs its kernel over blocks of traces and keeps
 * its settings in records. A run reads the working BaseVer and Mode, the same members the record
 * readers fill. Writing and reading must keep one order of bytes: BaseHor, BaseVer, then Mode.
 */
#include "tools/corelator.h"

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "tools/corelator_form.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"

TCorelator::TCorelator(uint16_t w) : TToolBase<TCorelatorParam>(w) {
  SetCaption(LoadResString(SCorelatorCaption));
  // Records carry the caption's English text as the tool's name (the registry's
  // own name for it is "Adaptive Filter").
  AToolName = QString::fromUtf16(SCorelatorCaption.english);
  AToolDscr = LoadResString(SCorelatorDescription);
  AExecuting = true;
  Mode = TCorelatorMode::Mode1;
  BaseVer = 5;
  BaseHor = 0;
  // Comes after the assignments above because every channel's set is filled from these working
  // values.
  FillAllSets();
  typeOfPlugin = simple;
  NeedWndPaint = false;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("CORELATOR_ICON1"), QStringLiteral("CORELATOR_ICON2"));
}

void TCorelator::ProcessTraces(const int32_t* in, int32_t* out, int64_t first, int64_t end, int longTrace) const {
  for (int64_t t = first; t < end; ++t) {
    // The product is 64-bit because t is: with 512 samples a trace, trace 3 starts at 1536.
    const int64_t at = t * longTrace;
    CorrelateTrace(in + at, out + at, longTrace, BaseVer, Mode);
  }
}

void TCorelator::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  str.WriteValue<uint8_t>(BaseHor);
  str.WriteValue<uint8_t>(BaseVer);
  str.WriteValue<uint8_t>(static_cast<uint8_t>(Mode));
}

void TCorelator::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead& head) {
                   // The fields grew with the format: 31 and below reads none here, 32 the two
                   // bases, 33 the mode too. What is not read keeps its value.
                   if (head.Format > 31) {
                     fields.Read(BaseHor);
                     fields.Read(BaseVer);
                   }
                   uint8_t mode = 0;
                   if (head.Format > 32 && fields.Read(mode)) Mode = static_cast<TCorelatorMode>(mode);
                 });
}

void TCorelator::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead&) {
                   // This form has no mode byte, so Mode stays as it was.
                   fields.Read(BaseHor);
                   fields.Read(BaseVer);
                 });
}

TToolForm* TCorelator::CreateForm() { return TComponent::Create<TCorelatorForm>(Application); }
