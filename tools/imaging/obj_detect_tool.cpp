/*
 * Connects the detector's computations to the tool framework. Settings live in the tool's fields
 * and travel to and from the parameter sets and the stream. For a run, PrepareRun takes the scale
 * of the section from the view into run_, and ProcessChannel then adds the channel's size, hands
 * everything to DetectObjects and keeps the extremes it returns. PrepareRun therefore has to come
 * before ProcessChannel.
 */
#include "tools/imaging/obj_detect_tool.h"

#include "platform/rtl/extended.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/gen_test_kernel.h"
#include "tools/imaging/obj_detect_form.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"

TObjDetectTool::TObjDetectTool(uint16_t w) : TToolBase<TObjDetectParam>(w) {
  SetCaption(LoadResString(SObjDetectCaption));
  // The registry name is the English text whatever the language: chain records
  // carry it, and the factory and the window find tools by it.
  AToolName = QString::fromUtf16(SObjDetectToolName.english);
  AToolDscr = LoadResString(SObjDetectDescription);
  // PackParams stores this flag as Apply, so it gets its value before the sets are filled.
  AExecuting = true;
  typeOfPlugin = simple;
  FillAllSets();
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("OBJDETECT_ICON1"), QStringLiteral("OBJDETECT_ICON2"));
}

int TObjDetectTool::SetPropertyes(bool adding) {
  if (adding && !Form()) {
    if (const T2Dview* view = GetViewByIndx(0); view && view->Settings()) {
      WaveSpeed = view->Settings()->GetSpeedLight();
      // The field and the sets change together, because PackParams builds a set from the field and
      // an old speed there could come back.
      for (TObjDetectParam& set : Param) set.WaveSpeed = WaveSpeed;
    }
  }
  return TToolBase<TObjDetectParam>::SetPropertyes(adding);
}

void TObjDetectTool::PrepareRun() {
  // Without settings the steps stay 0, and DetectObjects then passes the input through in modes 2
  // to 5.
  run_ = {};
  const TSettingData* s = RunView()->Settings();
  if (!s) return;
  const TSectionGridSteps steps = SectionGridSteps(*s);
  GridStepSectX = steps.X;
  GridStepSectY = steps.Y;
  run_.GridStepSectX = steps.X;
  run_.GridStepSectY = steps.Y;
  run_.SpanWidth = s->GetSpanWidth();
  run_.NullShift = s->GetNullShift();
}

int64_t TObjDetectTool::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                       TRunYield& /*yield*/) {
  // A copy, so the size of one channel never stays behind in run_.
  TObjDetectGeometry g = run_;
  g.Traces = traces;
  g.LongTrace = longTrace;
  // WorkerCountersBudget is not set here and keeps its default of 256 MiB.
  TObjDetectParams p;
  p.DistanceTR = DistanceTR;
  p.WaveSpeed = WaveSpeed;
  p.WaveSpeedAir = WaveSpeedAir;
  p.CountVisibleCrossSignal = CountVisibleCrossSignal;
  p.UseAmpl = UseAmpl;
  p.PntVisual = PntVisual;
  p.XElipse = XElipse;
  p.YElipse = YElipse;
  p.X2Elipse = X2Elipse;
  p.Y2Elipse = Y2Elipse;
  p.MultGrid = MultGrid;
  const TObjDetectResult r = DetectObjects(in, out, g, p);
  nMin = r.nMin;
  nMax = r.nMax;
  return traces;
}

void TObjDetectTool::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  // ReadObjDetectBody reads these four values in this same order, so both must change together.
  WriteExtended(str, DistanceTR);
  str.WriteValue<int32_t>(WaveSpeed);
  str.WriteValue<int32_t>(WaveSpeedAir);
  str.WriteValue<int32_t>(CountVisibleCrossSignal);
}

namespace {
// The body; a speed that is not positive keeps the tool's (the run divides by
// the air speed, and no wave stands still).
void ReadObjDetectBody(TToolRecordFields& fields, TObjDetectTool& t) {
  fields.ReadExtended(t.DistanceTR);
  for (int32_t* speed : {&t.WaveSpeed, &t.WaveSpeedAir}) {
    int32_t v = 0;
    // The value is read before it is judged, so a stored 0 leaves a speed of 290 as it was and the
    // next field is still read from its own place.
    if (fields.Read(v) && v > 0) *speed = v;
  }
  fields.Read(t.CountVisibleCrossSignal);
}
}  // namespace

void TObjDetectTool::ReadFromUniStream(TStream& str, int32_t NumberView) {
  // Every format byte is followed by the caption and Apply.
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this](TToolRecordFields& fields) { ReadObjDetectBody(fields, *this); }, 0);
}

void TObjDetectTool::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this](TToolRecordFields& fields) { ReadObjDetectBody(fields, *this); });
}

TToolForm* TObjDetectTool::CreateForm() { return TComponent::Create<TObjDetectForm>(Application); }
