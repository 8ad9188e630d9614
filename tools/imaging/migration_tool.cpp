/*
 * Runs the plain migration as a tool whose one setting is Apply. ProcessChannel takes the time
 * scale from the profile's settings, builds the metric row terms and hands them to RunMigration; a
 * channel it cannot migrate goes to the base class instead. AExecuting is the working copy of
 * Apply: SetParameters sets it, records save it, and a run may clear it.
 */
#include "tools/imaging/migration_tool.h"

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/migration_form.h"
#include "tools/imaging/migration_run.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"

#include <cmath>

TMigrationTool::TMigrationTool(uint16_t w) : TToolBase<TMigrationParam>(w) {
  SetCaption(LoadResString(SMigrationCaption));
  // The registry name is the English text whatever the language: chain records
  // carry it, and the factory and the window find tools by it.
  AToolName = QString::fromUtf16(SMigrationToolName.english);
  AToolDscr = LoadResString(SMigrationDescription);
  AExecuting = true;
  typeOfPlugin = advanced;
  CurrentNumberView = 0;
  FillAllSets();
  LoadIcons(QStringLiteral("MIGRATION_ICON1"), QStringLiteral("MIGRATION_ICON2"));
}

// Reads one byte, nonzero meaning on. A null P leaves Apply as it was, and the name is ignored.
void TMigrationTool::SetParameters(const QByteArray&, const void* P) {
  if (P) AExecuting = *static_cast<const uint8_t*>(P) != 0;
}

// Changes the stored set of one channel and leaves AExecuting alone; an invalid number or a null P
// does nothing.
void TMigrationTool::SetParam(int32_t NumberView, const void* P) {
  if (Valid(NumberView) && P) Param[static_cast<size_t>(NumberView)].Apply = *static_cast<const uint8_t*>(P) != 0;
}

long double TMigrationTool::SamplesToNs(long double x) const {
  const TSettingData* settings = RunView() ? RunView()->Settings() : nullptr;
  if (!settings) return 0;
  // The leading :: is needed because the member of the same name hides the free function.
  return ::SamplesToNs(x, settings->GetSpanWidth(), settings->GetOverStep());
}

int64_t TMigrationTool::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                       TRunYield& yield) {
  const T2Dview& view = *RunView();
  if (!IsWheelProfile(&view)) {
    AExecuting = false;
    return TToolBase<TMigrationParam>::ProcessChannel(in, out, traces, longTrace, yield);
  }
  const TSettingData& settings = *view.Settings();
  const long double speed = settings.GetSpeedLight();
  // The same product that MetricMigrationTerms divides by, so it has to be checked before the
  // terms are built.
  const long double timeStep = speed * settings.GetSpanWidth() * settings.GetOverStep();
  // Without a wave speed, time window or sample step no arrival can be placed:
  // the input passes.
  if (timeStep == 0 || !std::isfinite(timeStep)) {
    return TToolBase<TMigrationParam>::ProcessChannel(in, out, traces, longTrace, yield);
  }
  // Time zero serves both as the origin of the arrivals and as the first row to be summed.
  const int32_t z0 = settings.GetNullShift();
  const TDiffractionRowTerms terms =
      MetricMigrationTerms(Diagram, speed, settings.GetSpanWidth(), settings.GetOverStep(), settings.GetMeasureStep(),
                           z0, longTrace);
  if (RunMigration(in, out, traces, longTrace, view, z0, terms, Host(), RunChannel(), yield)) return traces;
  // A stop at the program's end is not the user's: the tool stays as set.
  if (!Host().Ending()) AExecuting = false;
  // A stopped run reports 0 traces, a finished one reports them all.
  return 0;
}

void TMigrationTool::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
}

// Differs from ReadFromStream only in the record form it asks ReadToolRecord to expect.
void TMigrationTool::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView);
}

void TMigrationTool::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView);
}

TToolForm* TMigrationTool::CreateForm() { return TComponent::Create<TMigrationForm>(Application); }
