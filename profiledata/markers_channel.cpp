/*
 * Finds the channel store behind a marker or list and does the conversions and checks that depend
 * on it. The store is looked up from the item's owner on each call, and a missing store or missing
 * settings gives a neutral result, not an error. The conversions without shift add up in 64 bits
 * and clamp to 32 bits at the end.
 */
#include "profiledata/markers_channel.h"

#include "profiledata/setting_data.h"

#include <algorithm>
#include <limits>

namespace markers_channel {

namespace {
constexpr uint8_t FirstVersionWithGroups = 40;
}  // namespace

IChannelStore* Store(const TComponent& item) { return dynamic_cast<IChannelStore*>(item.Owner()); }

TSettingData* Settings(const TComponent& item) {
  IChannelStore* store = Store(item);
  return store ? store->Settings() : nullptr;
}

void MarkChanged(const TComponent& item) {
  if (IChannelStore* store = Store(item)) store->SetNeedForSave(true);
}

void SaveDefaults(const TComponent& item) {
  if (IChannelStore* store = Store(item)) store->SaveDefaultSettings();
}

bool GroupsStored(const TComponent& item) {
  const TSettingData* settings = Settings(item);
  return !settings || settings->GetVersion() >= FirstVersionWithGroups;
}

QString CutComment(const QString& text) {
  if (text.size() <= 255) return text;
  QString cut = text.left(255);
  // If unit 255 is the first half of a pair, the result has 254 units.
  if (cut.back().isHighSurrogate()) cut.chop(1);
  return cut;
}

int32_t TraceWithShift(const TComponent& item, long double x) {
  IChannelStore* store = Store(item);
  if (!store) return 0;
  // Asked before the settings, so a store with a profile converts even when it has no settings.
  if (IProjectProfile* profile = store->ProjectProfile()) return profile->ProfileDistToTraceWithShift(x);
  const TSettingData* settings = store->Settings();
  return settings ? settings->DistToTraceWithShift(x) : 0;
}

int32_t TraceWithoutShift(const TComponent& item, long double x, bool objectMarker) {
  IChannelStore* store = Store(item);
  const TSettingData* settings = store ? store->Settings() : nullptr;
  if (!settings) return 0;
  // Every term is within the 32-bit range, so the 64-bit sums cannot overflow.
  int64_t trace = settings->DistToTrace(x);
  // For an object marker with DistToTrace 20, MinTrace 5, MaxNumTraces 1000 and MinNumTraces 100,
  // a flipped profile recorded backwards gives 20 + 5 + 1000 - 100 = 925; a surface marker there
  // gets 1020.
  if (objectMarker && !AcquisitionShell()) trace += settings->GetMinTrace();
  if (settings->GetWasFlip()) {
    trace += SaturateToInt32(store->MaxNumTraces());
    if (objectMarker && settings->GetDirection() == back) trace -= SaturateToInt32(store->MinNumTraces());
  }
  return SaturateToInt32(trace);
}

int32_t PolylineTraceWithoutShift(const TComponent& item, long double x) {
  IChannelStore* store = Store(item);
  const IProjectProfile* profile = store ? store->ProjectProfile() : nullptr;
  const TSettingData* settings = store ? store->Settings() : nullptr;
  if (!profile || !settings) return TraceWithoutShift(item, x);
  int64_t trace = profile->ProfDistToTrace(x);
  if (settings->GetWasFlip()) trace += SaturateToInt32(store->MaxNumTraces());
  return SaturateToInt32(trace);
}

int32_t SampleAtDepth(const TComponent& item, long double depth) {
  const TSettingData* settings = Settings(item);
  return settings ? settings->DepthToSample(depth) : 0;
}

void CheckStoredCount(TStream& stream, uint32_t count, int64_t minRecordBytes) {
  // With 13-byte records a count of 100 needs 1300 bytes, so 1299 left throws. This is only a
  // lower bound: longer comments can still run out later, in the record reads.
  const int64_t remaining = stream.Size() - stream.Position();
  // count < 2^32 and minRecordBytes is a small record size: the product fits.
  if (static_cast<int64_t>(count) * minRecordBytes > remaining) throw EReadError();
}

}  // namespace markers_channel
