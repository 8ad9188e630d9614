#pragma once
// TRadarParamReserving: what the program knew about a Wi-Fi radar when its
// connection was lost. A single-board-computer radar keeps recording on its own;
// when it comes back with the same recording, its new radar object takes these
// values instead of asking the unit again.
//
// User-interface thread (the main window saves on WM_WIFIERROR; the radar set
// restores while it creates the radar).

#include "profiledata/gpr_constants.h"
#include "radar/radar.h"
#include "radar/trace_numbering.h"

#include <QString>

#include <cstdint>

class IRecordingWindow;
class TControlRadar;
class TRadar;

class TRadarParamReserving {
public:
  // Copies slot 0's radar of the set, the set's device box and the recording
  // window; nothing when slot 0 is empty, or holds a radar whose serial number
  // is unknown while an earlier unit's values are kept.
  void SaveParam(const TControlRadar& ActiveRadar);
  // The saved values back into a new radar object (the set's device box is the
  // caller's to restore).
  void RestoreParam(TRadar& radar) const;
  // A link lost while its radar was set up, after its numbering went on from
  // the lost link's (the same unit): what it leaves - the numbers it saw, the
  // traces it set aside - takes the place of what the lost link left, for the
  // next link to go on from. Once the radar's reader has ended.
  void KeepNumberingOf(TRadar& radar);
  // The GPS state the lost link's radar showed, and the texts it held on for,
  // into the same unit's radar of a new link that has not told one yet: a
  // trace that comes before the unit's first GPS text on the new link goes as
  // it would have on the lost one (a GPS-placed recording runs forward).
  void ContinueGpsState(TRadar& radar) const;

  uint16_t ReservSerNum = 0;
  double ReservGXmax = 0, ReservGXmin = 0, ReservGYmax = 0, ReservGYmin = 0, ReservGZmax = 0, ReservGZmin = 0;
  TTypeGPR ReservRadarType = unknown;
  bool ReservValid = false;
  double ReservPower = 0;
  double ReservRadarLoading = 0;
  // The time stamp of the load-data command the program last gave the unit
  // (the recording's parameters it must still hold to resume as it is).
  double ReservPcLoading = PcLoadingNotLoaded;
  // That load went out after the unit's last start: the unit was not started
  // with it (TRadar::LoadNotStarted).
  bool ReservLoadNotStarted = false;
  QString ReservLastNMEA;
  TtypeGPSstate ReservGPSstate = gpsNone;
  int32_t ReservGpsHoldOff = 0;
  uint16_t ReservFirmwareVer = 0;
  uint16_t ReservShiftSlowRamp = 0;
  uint8_t ReservCountRadarInArray = 0;
  int32_t ReservZeroOffset = 0, ReservXshift = 0, ReservYshift = 0;
  uint8_t ReservNumChannalRadar = 0;
  bool ReservWithoutAck = false;
  uint8_t ReservMaxPerfomanceDelay = 0;
  TInclinometersSett ReservInclinometersSett = isUnknown;
  TTypeGPRDevice ReservTypeGPRDevice = tdUnknown;
  int32_t ReservSerNumDevice = 0;
  IRecordingWindow* ReservRunChild = nullptr;  // not owned
  // The last trace number the link saw, when it came and the unit's interval.
  TTraceNumbering::TLinkEnd ReservNumTraceWiFi;
  int32_t ReservLastPaint = 0;
  int32_t ReservLastRecived = 0;
};
