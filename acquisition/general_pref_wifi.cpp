// The Wi-Fi tab of the general preferences dialog: the radar's module settings
// read, edited and stored.

#include "acquisition/general_pref_form.h"

#include "acquisition/main_form.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radar/radar_usb.h"

#include <mutex>

namespace {

const QString kWifiSection = QStringLiteral("WIFI");
// The module's mode byte for its own access point.
constexpr uint8_t kAccessPointJoin = 7;

}  // namespace

// Only sends the request, and sends nothing for firmware below FirstFirmware. The edits are filled
// separately, by WiFiSettings, from what the radar object holds.
void TGeneralPreferensesForm::RequestWiFiSettings() {
  TRadar* radar = CurrentRadar();
  if (!radar || radar->FirmwareVer() < wifi_settings::FirstFirmware) return;
  const std::array<uint8_t, 4> params = wifi_settings::RequestParams();
  radar->SendCommand(bcpGetWifiSettings, static_cast<uint8_t>(params.size()), params.data());
}

void TGeneralPreferensesForm::ShowWiFiMode(bool accessPoint) {
  ChannelDigitEdit->SetVisible(accessPoint);
  ChannelLabel->SetVisible(accessPoint);
}

void TGeneralPreferensesForm::EnableWiFiTab(TRadar* radar) {
  const bool usable =
      radar && wifi_settings::IsWiFiCapableModel(radar->RadarType()) && dynamic_cast<TRadarUsb*>(radar) != nullptr;
  // "Save" waits for an edit even on a usable tab.
  const bool edited = usable && saveWanted_;
  // This loop goes first so that the button states set after it win, should those buttons be among
  // the sheet's controls.
  for (int i = 0; i < WiFiTabSheet->ControlCount(); ++i) WiFiTabSheet->Controls(i)->SetEnabled(usable);
  for (TToolButton* button : {SoftAPToolButton, InfraToolButton}) button->SetEnabled(usable);
  SaveWiFiSettButton->SetEnabled(edited);
  DUvova3DuruZuza* main = Main();
  // The values come from the main form's Settings, which WiFiSettings updates, so an address
  // learned there reaches the ini object the next time a usable tab is enabled.
  if (usable && main) {
    if (TCustomIniFile* ini = main->MainIni()) {
      ini->WriteString(kWifiSection, QStringLiteral("IP address"), main->Settings.WiFiAddress);
      ini->WriteString(kWifiSection, QStringLiteral("port"), main->Settings.WiFiPort);
    }
  }
  // Without a radar the mode buttons and the channel edit keep the state they had.
  if (!radar) return;
  bool accessPoint = false;
  {
    // The lock covers only the copy of the mode; the controls are changed after it is released.
    const std::lock_guard lock(radar->SectPaint);
    accessPoint = radar->netJoin == kAccessPointJoin;
  }
  ShowWiFiMode(accessPoint);
  (accessPoint ? SoftAPToolButton : InfraToolButton)->SetDown(true);
}

void TGeneralPreferensesForm::WiFiSettings() {
  TRadar* radar = CurrentRadar();
  if (!radar) return;
  const std::lock_guard lock(radar->SectPaint);
  // While this flag is set, IPDigitEdit1ChangeFinish ignores changes, so filling the edits from
  // the radar does not count as a user's edit and does not enable the save button.
  loading_ = true;
  SsidEdit->SetText(radar->ssidStr);
  PassEdit->SetText(radar->passStr);
  const std::array<int, 4> mask = {radar->netMask.b1, radar->netMask.b2, radar->netMask.b3, radar->netMask.b4};
  const std::array<int, 4> ip = {radar->netIP.b1, radar->netIP.b2, radar->netIP.b3, radar->netIP.b4};
  for (size_t i = 0; i < 4; ++i) {
    NetMaskDigitEdit[i]->SetValueInt(mask[i]);
    IPDigitEdit[i]->SetValueInt(ip[i]);
  }
  PortDigitEdit->SetValueInt(radar->netPort);
  ChannelDigitEdit->SetValueInt(radar->netChannel);
  loading_ = false;
  // A module that listens on every interface, or has no address yet, reports
  // 0.0.0.0: taking that as the radar's address would lose the radar at the
  // next start, so only an address one can connect to replaces the known one.
  const QString address = radar->strNetIP();
  // Address and port are replaced together or not at all, so the pair kept in Settings belongs to
  // one report of the radar.
  if (DUvova3DuruZuza* main = Main(); main && wifi_settings::IsConnectableAddress(address)) {
    main->Settings.WiFiAddress = address;
    main->Settings.WiFiPort = QString::number(radar->netPort);
  }
}

void TGeneralPreferensesForm::WiFiSettingsStored() {
  RequestWiFiSettings();
  // The flag must be cleared along with the button: EnableWiFiTab derives the button's state from
  // it and would otherwise enable it again.
  saveWanted_ = false;
  SaveWiFiSettButton->SetEnabled(false);
}

void TGeneralPreferensesForm::IPDigitEdit1ChangeFinish() {
  if (loading_) return;
  saveWanted_ = true;
  SaveWiFiSettButton->SetEnabled(true);
}

void TGeneralPreferensesForm::InfraToolButtonClick(TToolButton* Sender) {
  saveWanted_ = true;
  SaveWiFiSettButton->SetEnabled(true);
  const bool accessPoint = Sender == SoftAPToolButton;
  ShowWiFiMode(accessPoint);
  // Each click on the access point button puts the default channel back, even over a number typed
  // before.
  if (accessPoint) ChannelDigitEdit->SetValueInt(wifi_settings::DefaultChannel);
}

// Collects the edits into one block and sends it. The save button and saveWanted_ are left as they
// are; WiFiSettingsStored clears them, so until then the same settings can be sent again.
void TGeneralPreferensesForm::SaveWiFiSettButtonClick() {
  TRadar* radar = CurrentRadar();
  if (!radar) return;
  wifi_settings::TWifiEdits edits;
  edits.Ssid = SsidEdit->Text();
  edits.Password = PassEdit->Text();
  for (size_t i = 0; i < 4; ++i) {
    edits.Ip[i] = IPDigitEdit[i]->ValueInt();
    edits.Mask[i] = NetMaskDigitEdit[i]->ValueInt();
  }
  edits.Port = PortDigitEdit->ValueInt();
  edits.WithoutRouter = SoftAPToolButton->Down();
  edits.Channel = ChannelDigitEdit->ValueInt();
  const std::optional<std::vector<uint8_t>> payload = wifi_settings::StorePayload(edits);
  if (!payload) {
    // The parameter block's length is one byte: a longer one would be cut.
    MessageDlg(Format(LoadResString(SWifiSettingsTooLong), {wifi_settings::MaxTextLength}), mtError,
               TMsgDlgButtons{mbOK}, 0);
    return;
  }
  radar->SendCommand(bcpStorewifiSettings, static_cast<uint8_t>(payload->size()), payload->data());
}
