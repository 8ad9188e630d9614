/*
 * Carries a radar's state over a lost link. SaveParam copies it from the radar in slot 0 and from
 * its set, and RestoreParam writes most of it into the radar that takes over, so a save has to
 * come first. The trace numbering is passed on through its own LinkLost and LinkBack calls, and
 * KeepNumberingOf can renew that part alone.
 */
#include "radar/radar_set_param_reserving.h"

#include "radar/control_radar.h"
#include "radar/radar.h"
#include "radar/radar_hooks.h"

#include <algorithm>
#include <limits>

namespace {
// Limits the value instead of letting it wrap: 3,000,000,000 becomes 2,147,483,647, not a negative
// count.
int32_t Narrow(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

// Saves slot 0 alone; the other radars of the set are not looked at. If the slot is empty, the
// earlier copy stays whole.
void TRadarParamReserving::SaveParam(const TControlRadar& ActiveRadar) {
  TRadar* radar = ActiveRadar.SlotRadar(0);
  if (!radar) return;
  // A radar that never told its serial number (its link died while it was
  // being set up) knows nothing of the unit: what the link before it left
  // stays, or the traces that link left missing would be lost.
  if (radar->SerNum() == 0 && ReservSerNum != 0) return;
  ReservSerNum = radar->SerNum();
  ReservGXmax = radar->GXmax;
  ReservGXmin = radar->GXmin;
  ReservGYmax = radar->GYmax;
  ReservGYmin = radar->GYmin;
  ReservGZmax = radar->GZmax;
  ReservGZmin = radar->GZmin;
  ReservRadarType = radar->RadarType();
  ReservValid = radar->Valid();
  ReservPower = radar->Power();
  ReservRadarLoading = radar->RadarLoading();
  ReservPcLoading = radar->PcLoading();
  ReservLoadNotStarted = radar->LoadNotStarted;
  ReservLastNMEA = radar->LastNMEA();
  ReservGPSstate = radar->GPSstate();
  ReservGpsHoldOff = radar->GpsHoldOff();
  ReservFirmwareVer = radar->FirmwareVer();
  ReservShiftSlowRamp = radar->ShiftSlowRamp();
  ReservCountRadarInArray = radar->CountRadarInArray();
  ReservZeroOffset = radar->ZeroOffset();
  ReservXshift = radar->Xshift();
  ReservYshift = radar->Yshift();
  ReservNumChannalRadar = radar->NumChannalRadar();
  ReservWithoutAck = radar->WithoutAck();
  ReservMaxPerfomanceDelay = radar->MaxPerfomanceDelay();
  ReservInclinometersSett = radar->InclinometersSett();
  ReservNumTraceWiFi = radar->TraceNumbering.LinkLost();
  // The recording window's trace counters are 64-bit; the saved copy is 32-bit.
  ReservLastPaint = 0;
  ReservLastRecived = Narrow(radar->LastRecived);
  ReservTypeGPRDevice = ActiveRadar.TypeGPRDevice();
  ReservSerNumDevice = ActiveRadar.SerNumDevice();
  const IRadarWindows* windows = RadarShell().Windows;
  ReservRunChild = windows ? windows->RunChild() : nullptr;
}

// Leaves the saved copy unchanged. The PC's load stamp, the device box data and the run window are
// saved but not written to the radar here.
void TRadarParamReserving::RestoreParam(TRadar& radar) const {
  radar.SetSerNum(ReservSerNum);
  radar.GXmax = ReservGXmax;
  radar.GXmin = ReservGXmin;
  radar.GYmax = ReservGYmax;
  radar.GYmin = ReservGYmin;
  radar.GZmax = ReservGZmax;
  radar.GZmin = ReservGZmin;
  radar.SetRadarType(ReservRadarType);
  radar.SetValid(ReservValid);
  radar.SetPower(ReservPower);
  radar.SetRadarLoading(ReservRadarLoading);
  radar.LoadNotStarted = ReservLoadNotStarted;
  radar.SetLastNMEA(ReservLastNMEA);
  ContinueGpsState(radar);
  radar.SetFirmwareVer(ReservFirmwareVer);
  radar.SetShiftSlowRamp(ReservShiftSlowRamp);
  radar.SetCountRadarInArray(ReservCountRadarInArray);
  radar.SetZeroOffset(ReservZeroOffset);
  radar.SetXshift(ReservXshift);
  radar.SetYshift(ReservYshift);
  radar.SetNumChannalRadar(ReservNumChannalRadar);
  radar.SetWithoutAck(ReservWithoutAck);
  radar.SetMaxPerfomanceDelay(ReservMaxPerfomanceDelay);
  radar.SetInclinometersSett(ReservInclinometersSett);
  radar.TraceNumbering.LinkBack(ReservNumTraceWiFi);
  // LinkBack comes first, so that whatever it ruled out is in the log.
  for (const TTraceNumbering::TRuledOut& ruledOut : radar.TraceNumbering.TakeRuledOut())
    radar.WriteStrToLog(RuledOutSentence(ruledOut));
  // SaveParam stores 0 for this counter, so painting starts over while LastRecived goes on from
  // its saved value.
  radar.LastPaint = ReservLastPaint;
  radar.LastRecived = ReservLastRecived;
}

// Renews just the saved numbering, and only from a radar that continued the earlier one. Otherwise
// the older numbering stays for the next restore.
void TRadarParamReserving::KeepNumberingOf(TRadar& radar) {
  if (radar.TraceNumbering.Continued()) ReservNumTraceWiFi = radar.TraceNumbering.LinkLost();
}

// State and hold-off are taken over together or not at all: a radar with either one already set
// keeps both of its own values.
void TRadarParamReserving::ContinueGpsState(TRadar& radar) const {
  // What the new link told already stands.
  if (radar.GPSstate() != gpsNone || radar.GpsHoldOff() != 0) return;
  radar.SetGpsHoldOff(ReservGpsHoldOff);
  radar.SetGPSstate(ReservGPSstate);
}
