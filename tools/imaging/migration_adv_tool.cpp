/*
 * Migrates wheel-mode profiles by summing along diffraction hyperbolas, and stores the tool's
 * parameters in sets and stream records. PrepareRun takes the antenna spacing from the channel's
 * unit; ProcessChannel then derives the geometry in samples, builds the row terms from the diagram
 * and hands them to RunMigration. Profiles it cannot migrate go through the base class's
 * ProcessChannel instead.
 */
#include "tools/imaging/migration_adv_tool.h"

#include "platform/rtl/extended.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/migration_adv_form.h"
#include "tools/imaging/migration_run.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"

#include <cmath>

namespace {
constexpr long double DefaultXYProportional = 5.0L;
constexpr int32_t DefaultMinAmpSect = 20;
constexpr int32_t DefaultSizeHyperbola = 20;
}  // namespace

TMigrationAdvTool::TMigrationAdvTool(uint16_t w) : TToolBase<TMigrationAdvParam>(w) {
  SetCaption(LoadResString(SMigrationAdvCaption));
  // The registry name is the English text whatever the language: chain records
  // carry it, and the factory and the window find tools by it.
  AToolName = QString::fromUtf16(SMigrationAdvToolName.english);
  AToolDscr = LoadResString(SMigrationAdvDescription);
  AExecuting = true;
  typeOfPlugin = advanced;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("MigrationAdv_ICON1"), QStringLiteral("MigrationAdv_ICON2"));
  XYProportional = DefaultXYProportional;
  MinAmpSect = DefaultMinAmpSect;
  SizeHyperbola = DefaultSizeHyperbola;
  // The sets start with Apply on and nothing else.
  Param.fill(TMigrationAdvParam{});
}

// The order of the two legs does not matter: 3 and 4 give 5 either way.
long double TMigrationAdvTool::GetXYhipotenuza(long double Y, long double X) { return std::sqrt(X * X + Y * Y); }

void TMigrationAdvTool::SaveParamsAll() {
  SaveParamPlugin(0);
  SetAllParamAs(0);
}

void TMigrationAdvTool::ToolInit() {
  for (int32_t channel = 0; channel < ToolChannels; ++channel) {
    // Reset for each channel; otherwise the trace step of a wheel-mode channel would carry over
    // into the set of the next channel that has none.
    XYProportional = DefaultXYProportional;
    MinAmpSect = DefaultMinAmpSect;
    SizeHyperbola = DefaultSizeHyperbola;
    const T2Dview* view = GetViewByIndx(channel);
    if (IsWheelProfile(view)) XYProportional = view->GetProportionalCoefic();
    SaveParamPlugin(channel);
  }
}

int64_t TMigrationAdvTool::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                          TRunYield& yield) {
  const T2Dview& view = *RunView();
  if (!IsWheelProfile(&view)) {
    AExecuting = false;
    return TToolBase<TMigrationAdvParam>::ProcessChannel(in, out, traces, longTrace, yield);
  }
  XYProportional = view.GetProportionalCoefic();
  const long double dz = view.SampleToDepth(1) - view.SampleToDepth(0);
  // Without a depth step (no time window or wave speed) there is no hyperbola to
  // sum along: the input passes.
  if (!(dz > 0) || !std::isfinite(dz)) {
    return TToolBase<TMigrationAdvParam>::ProcessChannel(in, out, traces, longTrace, yield);
  }

  // Half the spacing in samples: 0.2 m at 0.01 m per sample gives 0.2 / 0.01 / 2 = 10.
  const double e = static_cast<double>(DistanceRecept / dz / 2);
  const int32_t z = view.Settings()->GetNullShift();
  const TDiffractionRowTerms terms = AdvancedMigrationTerms(Diagram, e, z, XYProportional, longTrace);
  // The trace count is reported only when the migration succeeds; otherwise the result is 0
  // traces.
  if (RunMigration(in, out, traces, longTrace, view, z, terms, Host(), RunChannel(), yield)) return traces;
  return 0;
}

// The fields after the header must keep the order and widths ReadBody expects: extended, two
// 32-bit integers, extended. A change to one side needs the same change in the other.
void TMigrationAdvTool::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  WriteExtended(str, XYProportional);
  str.WriteValue<int32_t>(MinAmpSect);
  str.WriteValue<int32_t>(SizeHyperbola);
  WriteExtended(str, DistanceRecept);
}

namespace {
void ReadBody(TToolRecordFields& fields, TMigrationAdvTool& tool) {
  fields.ReadExtended(tool.XYProportional);
  fields.Read(tool.MinAmpSect);
  fields.Read(tool.SizeHyperbola);
  fields.ReadExtended(tool.DistanceRecept);
}
}  // namespace

// Both readers share ReadBody and differ only in the record form they pass on.
void TMigrationAdvTool::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this](TToolRecordFields& fields) { ReadBody(fields, *this); });
}

void TMigrationAdvTool::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this](TToolRecordFields& fields) { ReadBody(fields, *this); });
}

TToolForm* TMigrationAdvTool::CreateForm() { return TComponent::Create<TMigrationAdvForm>(Application); }

void TMigrationAdvTool::PrepareRun() {
  // Without settings or a valid channel index the previous spacing stays in force.
  if (!RunView()->Settings() || !Valid(RunChannel())) return;
  DistanceRecept = UnitParams(RunView()->Settings()->GetTypeGPR()).AntenSpace;
  // Stored in the channel's set as well as the working field, so loading that set again does not
  // bring back an older spacing.
  Param[static_cast<size_t>(RunChannel())].DistanceRecept = DistanceRecept;
}
