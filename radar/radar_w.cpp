/*
 * Ties a radar object to the TWiFiThread that carries its TCP link: the constructor sets the
 * shared fields and starts the thread, the destructor stops and frees it, and the getters read its
 * counters.
 */
#include "radar/radar_w.h"

#include "radar/wifi_thread.h"

TRadarW::TRadarW(TComponent* AOwner, const QString& ip, uint16_t port) : TRadar(AOwner) {
  f = 0;
  FWindowHandle = AllocateHWnd([this](TMessage& message) { NilProc(message); });
  OpenLog(WiFiLogSuffix);
  WriteStrToLog(RadarLogStartWiFi);
  ready = true;
  WiFiThread = new TWiFiThread(ip, port, this);
  ready = false;
  curCmd = 0;
  ResetTimerId();
  SetShiftSlowRamp(32000);
  NulingPcLoading();
  NotBlocked = true;
  strComNumber = QStringLiteral("WiFi");
  // Started last, so the reader finds the command state, slow-ramp shift and NotBlocked already
  // set.
  WiFiThread->Start();
}

TRadarW::~TRadarW() {
  if (FWindowHandle) DeallocateHWnd(FWindowHandle);
  FWindowHandle = nullptr;
  NeedBreak = true;
  if (WiFiThread) {
    // A late stop is only logged; Free follows either way, and the pointer is then nulled.
    if (!StopReaderThread(*WiFiThread, ReaderStopLimit))
      WriteStrToLog(QStringLiteral("WiFi:: the reader did not stop in time, waiting for it"));
    WiFiThread->Free();
    WiFiThread = nullptr;
  }
  WriteStrToLog(RadarLogCloseWiFi);
}

int32_t TRadarW::GetNumCollision() { return WiFiThread ? WiFiThread->NumCollision.load() : 0; }
int32_t TRadarW::GetSumCollision() { return WiFiThread ? WiFiThread->SumCollision.load() : 0; }
void TRadarW::ClearSumCollision() {
  if (WiFiThread) WiFiThread->SumCollision = 0;
}
TParentThread* TRadarW::GetCommThread() { return WiFiThread; }
bool TRadarW::LinkDead() const { return WiFiThread && WiFiThread->LinkDead(); }
