#include "tools/imaging/reconstruction_params.h"

#include "platform/rtl/extended.h"
#include "platform/rtl/streams.h"
#include "profiledata/channel_store.h"
#include "tools/imaging/migration_run.h"
#include "tools/tool_record.h"

void InitReconstructionFields(TReconstructionFields& fields, const TReconstructionFields& defaults,
                              const T2Dview* view) {
  fields.XYProportional = defaults.XYProportional;
  fields.MinAmpSect = defaults.MinAmpSect;
  fields.SizeHyperbola = defaults.SizeHyperbola;
  fields.dH = defaults.dH;
  if (IsWheelProfile(view)) fields.XYProportional = view->GetProportionalCoefic();
}

void WriteReconstructionBody(TStream& str, const TReconstructionFields& fields, const long double* stepRecept) {
  WriteExtended(str, fields.XYProportional);
  str.WriteValue<int32_t>(fields.MinAmpSect);
  str.WriteValue<int32_t>(fields.SizeHyperbola);
  WriteExtended(str, fields.DistanceRecept);
  if (stepRecept) WriteExtended(str, *stepRecept);
  str.WriteValue<int32_t>(fields.dH);
}

void ReadReconstructionBody(TToolRecordFields& record, TReconstructionFields& fields, long double* stepRecept) {
  // A value that is not finite is passed over (the field keeps its value) and
  // the reading goes on; past the record's end nothing more is read.
  record.ReadExtended(fields.XYProportional);
  record.Read(fields.MinAmpSect);
  record.Read(fields.SizeHyperbola);
  record.ReadExtended(fields.DistanceRecept);
  if (stepRecept) record.ReadExtended(*stepRecept);
  record.Read(fields.dH);
}
