// The general preferences dialog as the program shows it (in this process,
// offscreen, its own program folder): opened from the main window's
// Preferences menu with simulated radars on pseudo-terminals whose received
// commands are checked on the wire; the GPS grid, the NMEA configuration and
// its exception hook, the radar list of a set of two, and the Wi-Fi settings.

#include "acquisition/general_pref_form.h"
#include "acquisition/general_pref_ops.h"
#include "acquisition/main_form.h"
#include "acquisition/program_startup.h"
#include "acquisition/settings_form.h"
#include "acquisition/topo_pictures.h"
#include "acquisition/wifi_settings.h"
#include "platform/devices/device_events.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/adv_popup_menu.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/mask_edit.h"
#include "platform/ui/memo.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"
#include "profiledata/digit_edit.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radar/radar_messages.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/program_tools.h"
#include "tests/acquisition/settings_window_fixture.h"
#include "tests/support/qstring_print.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace general_pref_form_test {

// A Wi-Fi capable antenna model.
constexpr uint8_t kWiFiModel = 10;

// A user's click on a button of the dialog.
void UserClick(TControl& control) {
  // Press and release land on the same point inside the control, so the pair counts as one click
  // on it. The tests use this where a tool button's own Down state has to change, as with
  // GetLastNMEIButton or InfraToolButton.
  SendMouse(control, maPress, mbLeft, true, false, 3, 3);
  SendMouse(control, maRelease, mbLeft, false, false, 3, 3);
}

// The codes of `wanted`, in the order the unit received them from `mark` on.
std::vector<uint8_t> CodesSince(const radarsim::TRadarSimEngine& sim, size_t mark, std::vector<uint8_t> wanted) {
  // The result follows the order of arrival, not the order of `wanted`, and repeated codes stay in
  // it. A `mark` is the size of sim.Received() noted earlier, so commands received before that
  // moment are left out.
  std::vector<uint8_t> codes;
  // A copy is taken once, so the loop runs over a fixed list even if the unit receives more
  // commands meanwhile.
  const auto received = sim.Received();
  for (size_t i = mark; i < received.size(); ++i)
    if (std::find(wanted.begin(), wanted.end(), received[i].Code) != wanted.end()) codes.push_back(received[i].Code);
  return codes;
}

// The text of the last message box shown.
QString LastMessage() {
  // Walks the record from its end and steps over other kinds of dialog, such as the folder dialog.
  // The result is an empty string when no message box has been shown.
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (it->Kind == dkMessageBox) return it->Text;
  return {};
}

// Taken before and after an action, two equal counts show that the action raised no message box,
// which LastMessage cannot tell because it would still return the older text.
size_t MessageCount() {
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  return static_cast<size_t>(std::count_if(shown.begin(), shown.end(), [](const TShownDialog& d) {
    return d.Kind == dkMessageBox;
  }));
}

// One entry for each command of this code received from `mark` on, oldest first. An empty result
// means that the command did not arrive; a command that arrived without parameters still gives an
// entry, an empty one.
std::vector<radarsim::TBytes> ParamsSince(const radarsim::TRadarSimEngine& sim, size_t mark, uint8_t code) {
  std::vector<radarsim::TBytes> params;
  const auto received = sim.Received();
  for (size_t i = mark; i < received.size(); ++i)
    if (received[i].Code == code) params.push_back(received[i].Params);
  return params;
}

// A test plugs its simulated units first, then calls Start, then ShowDialog, because Start waits
// for a radar only if one is already plugged. The fake device tree and the program folder come
// from TProgramFolders; the simulators live in `sims` until TearDown and have to outlast the main
// window that talks to them.
class GeneralPreferences : public testing::Test, protected TProgramFolders {
protected:
  void SetUp() override {
    ASSERT_TRUE(EnterProgramFolders());
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), program.path() + u'/');
    // The values have to be in the file before Start creates the main window, so they are written
    // out here and not left in the ini object.
    ini.UpdateFile();
    TDialogScript::Enable(true);
  }
  void TearDown() override {
    // The window goes first, while the simulators it is connected to still exist; the simulators
    // follow, and the program folder is left last. The pointer is checked because a test can end
    // before Start has made a window or after freeing it itself.
    if (MainWindow) MainWindow->Free();
    settings_window_fixture::FreeStartupForms();
    TDialogScript::Reset();
    sims.clear();
    LeaveProgramFolders();
  }
  // The configuration is passed by value, so the short trace interval set here applies to this
  // unit alone and the caller's copy stays as it was.
  radarsim::TRadarSimEngine& Plug(radarsim::TSimConfig config) {
    config.TraceIntervalMs = 2;
    // Each simulator is held by pointer, so the engine reference returned to the test stays valid
    // when a later Plug makes the vector grow.
    sims.push_back(std::make_unique<radarsim::TPtyRadarSim>(config));
    radarsim::TPtyRadarSim& sim = *sims.back();
    EXPECT_TRUE(sim.Ok());
    // Read after the simulator was added, so units count from 1 while their ports count from 0:
    // the first is unit 1 on ttyACM0, the second unit 2 on ttyACM1.
    const int unit = static_cast<int>(sims.size());
    devices.push_back(tree.AddUsbSerial(unit, QStringLiteral("ttyACM%1").arg(unit - 1), 0xc251, 0x9705,
                                        QStringLiteral("Radar"), QString::fromStdString(sim.SlavePath())));
    return sim.Engine();
  }
  // One radar of this firmware and model, a single-channel box.
  radarsim::TRadarSimEngine& PlugOne(uint16_t firmware, uint8_t model = kWiFiModel) {
    radarsim::TSimConfig config;
    config.Firmware = firmware;
    config.RadarType = model;
    config.DeviceType = 8;
    return Plug(config);
  }
  // The ASSERTs here leave only this method, not the test, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE. Waiting for the current radar to be ready covers one unit only; tests
  // with a set of radars wait for the others themselves.
  void Start() {
    program_tools::StartAsMain({QStringLiteral("create")}, 0);
    ASSERT_NE(MainWindow, nullptr);
    if (!sims.empty()) {
      ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() && MainWindow->CurrentRadar()->ready; }));
    }
  }
  // Preferences > General Preferences; `work` runs while the dialog is shown.
  void ShowDialog(const std::function<void(TGeneralPreferensesForm&)>& work) {
    bool ran = false;
    // The handler is queued before the menu click because the click returns only after the modal
    // dialog has closed. A failed ASSERT inside `work` ends just that callback, so the dialog
    // still gets its mrOk and closes. `ran` catches the case that the click opened no dialog at
    // all.
    TDialogScript::QueueModal([&](TForm& shown) {
      ran = true;
      auto* dialog = dynamic_cast<TGeneralPreferensesForm*>(&shown);
      ASSERT_NE(dialog, nullptr);
      ASSERT_EQ(dialog, GeneralPreferensesForm.load());
      EXPECT_TRUE(dialog->Shown());
      work(*dialog);
      dialog->SetModalResult(mrOk);
    });
    ASSERT_TRUE(TMainWindowProbe::GeneralPreferencesMenuItem()->Enabled());
    TMainWindowProbe::GeneralPreferencesMenuItem()->Click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(GeneralPreferensesForm.load(), nullptr) << "freed after it closed";
  }

  // Owns the simulated units in the order they were plugged. An empty list tells Start that there
  // is no radar to wait for.
  std::vector<std::unique_ptr<radarsim::TPtyRadarSim>> sims;
  // The USB device of each plugged unit, in the order of sims.
  std::vector<QString> devices;
};

// ---- Showing the dialog --------------------------------------------------------------------------

TEST_F(GeneralPreferences, ShowingAsksWiFiFromFirmwareSixThenNmeaSerialAndPingAndLeavesDepthSlicesOff) {
  // Firmware 5 and 6 stand on the two sides of the limit: 6 is asked for its Wi-Fi settings first,
  // 5 is not asked for them at all, and the rest of the order is the same.
  struct TCase {
    uint16_t Firmware;
    std::vector<uint8_t> Expected;
  };
  for (const TCase& c : {TCase{6, {bcpGetWifiSettings, bcpGetNMEICfg, bcpReadSerNum}},
                         TCase{5, {bcpGetNMEICfg, bcpReadSerNum}}}) {
    SCOPED_TRACE(c.Firmware);
    radarsim::TRadarSimEngine& sim = PlugOne(c.Firmware);
    ASSERT_NO_FATAL_FAILURE(Start());
    // Switched on beforehand, so that finding it off in the dialog shows that opening the dialog
    // cleared it.
    MainWindow->Settings.ViewSectOfDeep = true;
    // Taken after Start, so the requests the program sends while it connects are not mistaken for
    // those of the dialog.
    const size_t mark = sim.Received().size();
    ShowDialog([&](TGeneralPreferensesForm& f) {
      // The reader's own pings may come between: the order of the rest, and a
      // ping after the serial number request.
      ASSERT_TRUE(ServeUntil([&] { return !CodesSince(sim, mark, {bcpReadSerNum}).empty(); }));
      // All three codes are filtered for both firmwares, so an unexpected Wi-Fi request to
      // firmware 5 would come first in the list and break the comparison. Only the first entries
      // are compared, which allows further requests to follow.
      const std::vector<uint8_t> shown = CodesSince(sim, mark, {bcpGetWifiSettings, bcpGetNMEICfg, bcpReadSerNum});
      ASSERT_GE(shown.size(), c.Expected.size());
      EXPECT_EQ(std::vector<uint8_t>(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(c.Expected.size())),
                c.Expected);
      // Looks for a ping only from the serial number request onwards, so the reader's earlier
      // pings do not count. If the request has not arrived, both searches stop at the end of the
      // list and the result is false.
      const auto pingAfterSerial = [&] {
        const std::vector<uint8_t> withPing = CodesSince(sim, mark, {bcpReadSerNum, bcpPing2});
        const auto serial = std::find(withPing.begin(), withPing.end(), bcpReadSerNum);
        return std::find(serial, withPing.end(), bcpPing2) != withPing.end();
      };
      EXPECT_TRUE(ServeUntil(pingAfterSerial)) << "the ping after the serial number";
      if (c.Firmware >= 6) {
        EXPECT_EQ(ParamsSince(sim, mark, bcpGetWifiSettings).front(), (radarsim::TBytes{0x07, 0x92, 0x01, 0x00}));
      } else {
        EXPECT_TRUE(ParamsSince(sim, mark, bcpGetWifiSettings).empty());
      }
      EXPECT_FALSE(MainWindow->Settings.ViewSectOfDeep) << "the hidden box switches depth slices off";
      EXPECT_FALSE(f.cbGlobalViewSectOfDeep->Checked());
      // One radar: its row, the Wi-Fi tab and the GPS topo item.
      EXPECT_EQ(f.ChannelStringGrid->RowCount(), 2);
      EXPECT_EQ(f.ChannelStringGrid->Cells(2, 1), QString::number(c.Firmware));
      EXPECT_EQ(f.ChannelStringGrid->Cells(3, 1), QStringLiteral("4242"));
      EXPECT_EQ(f.CountChannalEd->ValueInt(), 1);
      EXPECT_TRUE(f.WiFiTabSheet->TabVisible());
      EXPECT_TRUE(f.TopoTab->TopoItems[ttGPS]->Enabled());
      EXPECT_FALSE(f.GPRDeviceLabel->Visible());
      EXPECT_TRUE(f.SsidEdit->Enabled()) << "a Wi-Fi model on USB";
      EXPECT_FALSE(f.SaveWiFiSettButton->Enabled()) << "nothing edited yet";
      EXPECT_TRUE(f.InclinometerTab->CheckBox1->PushLike());
      EXPECT_TRUE(f.SimpleModeCheckBox->PushLike());
    });
    // Each turn of the loop is a whole program run. Window and simulator go here, so that the next
    // turn plugs its unit into an empty list and starts a new main window.
    MainWindow->Free();
    sims.clear();
  }
}

TEST_F(GeneralPreferences, WithoutARadarTheListIsUnknownAndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowDialog([&](TGeneralPreferensesForm& f) {
    // The list keeps one data row below its headings even with nothing connected, the same row
    // count as with one radar. Only the cell texts tell the two apart, so columns 1 to 3 are
    // checked one by one.
    EXPECT_EQ(f.ChannelStringGrid->RowCount(), 2);
    for (int col = 1; col < 4; ++col) EXPECT_EQ(f.ChannelStringGrid->Cells(col, 1), QStringLiteral("Unknown"));
    EXPECT_EQ(f.ChannelStringGrid->Cells(0, 0), QStringLiteral("Channel"));
    EXPECT_EQ(f.ChannelStringGrid->ColWidths(4), 0);
    EXPECT_EQ(f.NMEIMaskEdit->Text(), QStringLiteral("$GPGGA"));
    EXPECT_EQ(f.SpeedNMEIComboBox->Text(), QStringLiteral("unknown"));
    EXPECT_FALSE(f.SsidEdit->Enabled());
    f.SetHeaderGPSButtonClick();  // nothing to send it to, and no message
  });
}

// The unit pulled out while the dialog is shown: the radar list falls back to
// its "Unknown" row and the channel count to one.
TEST_F(GeneralPreferences, AUsbRemovalWhileShownEmptiesTheRadarList) {
  PlugOne(6);
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowDialog([&](TGeneralPreferensesForm& f) {
    ASSERT_EQ(f.ChannelStringGrid->Cells(3, 1), QStringLiteral("4242"));
    // The device leaves the tree and its link drops before the removal event is sent, so the
    // program already finds it gone when it handles the event.
    tree.Remove(devices.front());
    sims.front()->Drop();
    MainWindow->DeviceEvents()->InjectUevent(TFakeDeviceTree::Uevent("remove", devices.front()));
    ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
    // Waited for separately from the radar's removal, because the list may be refreshed only by a
    // later message.
    EXPECT_TRUE(ServeUntil([&] { return f.ChannelStringGrid->Cells(3, 1) == QStringLiteral("Unknown"); }));
    EXPECT_EQ(f.ChannelStringGrid->RowCount(), 2);
    for (int col = 1; col < 4; ++col) EXPECT_EQ(f.ChannelStringGrid->Cells(col, 1), QStringLiteral("Unknown"));
    EXPECT_FALSE(f.SsidEdit->Enabled()) << "no Wi-Fi settings without a radar";
  });
}

// The tab strip as the user sees it: each tab's tool tip and, drawn on the
// strip, a picture of its own.
TEST_F(GeneralPreferences, EveryTabShowsItsHintAndAPictureOfItsOwnOnTheStrip) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowDialog([&](TGeneralPreferensesForm& f) {
    const QStringList hints = {QStringLiteral("Topo Device"), QStringLiteral("NMEI device"),
                               QStringLiteral("Inclinometers"), QStringLiteral("Wi-Fi"), QStringLiteral("Options")};
    const std::vector<TShownTab> tabs = ShownTabs(*f.GeneralPrefPageControl, TopoPictureSize);
    // Has to hold before the loop, which uses the index of a tab to look up its hint.
    ASSERT_EQ(tabs.size(), static_cast<size_t>(hints.size()));
    for (size_t i = 0; i < tabs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tabs[i].ToolTip, hints[static_cast<qsizetype>(i)]);
      EXPECT_TRUE(tabs[i].Visible);
      EXPECT_TRUE(tabs[i].LeftStrip);
      EXPECT_FALSE(tabs[i].Icon.isEmpty());
      EXPECT_TRUE(tabs[i].IconDrawn);
      EXPECT_GE(tabs[i].Width, TopoPictureSize);
      EXPECT_GE(tabs[i].Height, TopoPictureSize);
    }
    // `b` starts after `a`, so each pair of tabs is compared once: five tabs make ten comparisons.
    for (size_t a = 0; a < tabs.size(); ++a)
      for (size_t b = a + 1; b < tabs.size(); ++b) {
        SCOPED_TRACE(testing::Message() << "tabs " << a << " and " << b);
        EXPECT_NE(tabs[a].Icon, tabs[b].Icon);
        // The tabs have no text: what tells two tabs that are not the current
        // one apart on the strip is their picture.
        EXPECT_NE(tabs[a].Drawn, tabs[b].Drawn);
      }
  });
}

// ---- NMEA configuration and the exception hook --------------------------------------------------------

TEST_F(GeneralPreferences, SaveNmeaSendsSpeedAndTypeAndAnInvalidTypeBlocksItUntilTheNextOpening) {
  radarsim::TRadarSimEngine& sim = PlugOne(6);
  ASSERT_NO_FATAL_FAILURE(Start());
  // Kept to compare after the dialog has closed. That comparison tells only whether a handler is
  // set, not which one it is.
  const auto before = Application->OnException;
  size_t mark = 0;
  ShowDialog([&](TGeneralPreferensesForm& f) {
    // The unit's own configuration has to arrive first; a reply coming later could replace the
    // speed and type that the test enters next.
    ASSERT_TRUE(ServeUntil([&] { return f.SpeedNMEIComboBox->ItemIndex() == 3; })) << "the radar's 4800";
    f.SpeedNMEIComboBox->SetItemIndex(3);
    f.NMEIMaskEdit->SetText(QStringLiteral("$GPGGA"));
    mark = sim.Received().size();
    // The answer is queued before the click because the message box is modal and is shown while
    // Click is still running.
    TDialogScript::QueueAnswer(mrOk);
    f.SetHeaderGPSButton->Click();
    ASSERT_TRUE(ServeUntil([&] { return !ParamsSince(sim, mark, bcpLoadNMEICfg).empty(); }));
    // The first byte is the index of the chosen speed, here 3. The five letters follow without
    // their "$", and a zero ends them.
    EXPECT_EQ(ParamsSince(sim, mark, bcpLoadNMEICfg),
              (std::vector<radarsim::TBytes>{{0x03, 'G', 'P', 'G', 'G', 'A', 0x00}}));
    EXPECT_EQ(LastMessage(),
              QStringLiteral("Unplug Data connector and plug it back\r\nto restart antenna unit."));

    // The edit refuses a type that is not "$" and five letters; the hook warns.
    f.NMEIMaskEdit->SetText(QStringLiteral("$GP1GA"));
    TDialogScript::QueueAnswer(mrOk);
    f.NMEIMaskEdit->ValidateOnExit();
    EXPECT_TRUE(f.HasError);
    EXPECT_EQ(LastMessage(),
              QStringLiteral("Invalid NMEI string.\r\nThe string should begins with $ sign and contains five Latin "
                             "letters"));
    f.NMEIMaskEdit->SetText(QStringLiteral("$GPRMC"));
    mark = sim.Received().size();
    const size_t shownBefore = MessageCount();
    f.SetHeaderGPSButton->Click();
    // A ping goes out after whatever would have been sent before it.
    const size_t pings = sim.CountReceived(bcpPing2);
    MainWindow->CurrentRadar()->SendCommand(bcpPing2, 0, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return sim.CountReceived(bcpPing2) > pings; }));
    EXPECT_TRUE(ParamsSince(sim, mark, bcpLoadNMEICfg).empty()) << "blocked until the dialog opens again";
    EXPECT_EQ(MessageCount(), shownBefore);
  });
  // Gone with the dialog: the previous exception handler is back.
  EXPECT_EQ(static_cast<bool>(Application->OnException), static_cast<bool>(before));
  // A new dialog starts without the error, so the same Save works again. Speed index 7 becomes the
  // first byte of the command, and the type goes out in the upper case the edit shows.
  ShowDialog([&](TGeneralPreferensesForm& f) {
    EXPECT_FALSE(f.HasError);
    f.SpeedNMEIComboBox->SetItemIndex(7);
    f.NMEIMaskEdit->SetText(QStringLiteral("$gprmc"));
    EXPECT_EQ(f.NMEIMaskEdit->Text(), QStringLiteral("$GPRMC")) << "shown in upper case";
    mark = sim.Received().size();
    TDialogScript::QueueAnswer(mrOk);
    f.SetHeaderGPSButton->Click();
    ASSERT_TRUE(ServeUntil([&] { return !ParamsSince(sim, mark, bcpLoadNMEICfg).empty(); }));
    EXPECT_EQ(ParamsSince(sim, mark, bcpLoadNMEICfg),
              (std::vector<radarsim::TBytes>{{0x07, 'G', 'P', 'R', 'M', 'C', 0x00}}));
  });
}

// ---- GPS data ------------------------------------------------------------------------------------------------

TEST_F(GeneralPreferences, TheGpsGridKeepsTwoHundredRowsDroppingTheOldest) {
  radarsim::TRadarSimEngine& sim = PlugOne(6);
  ASSERT_NO_FATAL_FAILURE(Start());
  TRadar* radar = MainWindow->CurrentRadar();
  ShowDialog([&](TGeneralPreferensesForm& f) {
    EXPECT_EQ(f.NMEIListBox->Cells(3, 0), QStringLiteral("Quality Indicator"));
    // Up: nothing is added.
    radar->SetLastNMEA(QStringLiteral("$GPGGA,000001,4807.038,N,01131.000,E,1,08,0.9,545.4,M"));
    f.GpsData();
    EXPECT_EQ(f.NMEIListBox->Cells(0, 1), QString());
    // Clears the sentence left from the check above, so that the next row in the grid can only
    // come from the unit.
    radar->SetLastNMEA(QString());
    // From here on the button is down, and GpsData adds rows.
    UserClick(*f.GetLastNMEIButton);
    ASSERT_TRUE(f.GetLastNMEIButton->Down());
    EXPECT_TRUE(f.GroupBoxLocationGPR->Visible());
    // The unit's sentence in its ping reply reaches the grid through the radar link.
    const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
    // The simulator puts this sentence into its ping replies, so the ping sent next brings it
    // through the whole path from the wire to the grid.
    sim.Configure([&](radarsim::TSimConfig& c) { c.Nmea = gga; });
    radar->SendCommand(bcpPing2, 0, nullptr);
    // Looks up the last row anew at each call, so it can be polled while rows are being added.
    const auto last = [&](int col) { return f.NMEIListBox->Cells(col, f.NMEIListBox->RowCount() - 1); };
    ASSERT_TRUE(ServeUntil([&] { return last(0) == QStringLiteral("12:35:19"); }));
    EXPECT_EQ(f.NMEI_GPS_Edit->Text(), QString::fromStdString(gga));
    EXPECT_EQ(last(3), QStringLiteral("GPS fix"));
    sim.Configure([](radarsim::TSimConfig& c) { c.Nmea.clear(); });
    // The condition is never true, so this only keeps handling messages for the given time and
    // lets replies already on their way arrive before the grid is emptied.
    ServeUntil([] { return false; }, std::chrono::milliseconds(100));
    // Back to the headings and one blank row, the state in which the first sentence fills row 1.
    f.NMEIListBox->SetRowCount(2);
    for (int col = 0; col < general_pref::GpsColumnCount; ++col) f.NMEIListBox->SetCells(col, 1, QString());
    // The unit keeps still meanwhile: its ping replies would replace the sentence.
    sim.SetSilent(true);
    ServeUntil([] { return false; }, std::chrono::milliseconds(200));
    // The counter padded to six digits is the time: 6 gives "000006", shown as 00:00:06, and 205
    // gives 00:02:05. With 200 of the 205 kept, row r holds sentence r + 5, so row 1 holds 6 and
    // row 199 holds 204. The quality is i % 3, which gives 0 for 204, 2 for 203 and 1 for 202;
    // those are rows 199, 198 and 197.
    for (int i = 1; i <= 205; ++i) {
      const QString time = QStringLiteral("%1").arg(i, 6, 10, QChar(u'0'));
      radar->SetLastNMEA(QStringLiteral("$GPGGA,") + time + QStringLiteral(",4807.038,N,01131.000,W,") +
                         (i == 205 ? QStringLiteral("4") : QString::number(i % 3)) + QStringLiteral(",08,0.9"));
      f.GpsData();
    }
    sim.SetSilent(false);
    EXPECT_EQ(f.NMEIListBox->RowCount(), 201) << "200 data rows";
    EXPECT_EQ(f.NMEIListBox->Cells(0, 1), QStringLiteral("00:00:06")) << "the five oldest dropped";
    EXPECT_EQ(f.NMEIListBox->Cells(0, 199), QStringLiteral("00:02:04"));
    EXPECT_EQ(f.NMEIListBox->Cells(0, 200), QStringLiteral("00:02:05"));
    EXPECT_EQ(f.NMEIListBox->Cells(3, 200), QString()) << "fix quality 4 has no text";
    EXPECT_EQ(f.NMEIListBox->Cells(3, 199), QStringLiteral("Not fix"));
    EXPECT_EQ(f.NMEIListBox->Cells(3, 198), QStringLiteral("DGPS fix"));
    EXPECT_EQ(f.NMEIListBox->Cells(3, 197), QStringLiteral("GPS fix"));
    // 01131.000 means 11 degrees and 31 minutes: 11 + 31 / 60 = 11.51666667. West makes it
    // negative, and the letter is still shown behind it.
    EXPECT_EQ(f.NMEIListBox->Cells(2, 200), QStringLiteral("-11.51666667 W"));
    EXPECT_GT(f.NMEIListBox->TopRow(), 150) << "scrolled to the last row";
    // A handler already running ignores the next message.
    f.GpsDataRunning = true;
    radar->SetLastNMEA(QStringLiteral("$GPGGA,999999,4807.038,N,01131.000,E,1,08,0.9,545.4"));
    f.GpsData();
    EXPECT_EQ(f.NMEIListBox->Cells(0, 200), QStringLiteral("00:02:05"));
    f.GpsDataRunning = false;
  });
}

TEST(GeneralPreferencesGps, RowsFromSentencesWithMissingFieldsFillEmptyCells) {
  using general_pref::GpsRowOf;
  // The latitude 4807.038 is 48 degrees and 7.038 minutes, and 48 + 7.038 / 60 = 48.1173. The
  // fraction of the seconds is kept in the time.
  const general_pref::TGpsRow full = GpsRowOf(QStringLiteral("$GPGGA,123519.25,4807.038,N,01131.000,E,2,08,0.9"));
  EXPECT_EQ(full[0], QStringLiteral("12:35:19.25"));
  EXPECT_EQ(full[1], QStringLiteral("48.11730000 N"));
  EXPECT_EQ(full[2], QStringLiteral("11.51666667 E"));
  EXPECT_EQ(full[3], QStringLiteral("DGPS fix"));
  EXPECT_EQ(full[4], QStringLiteral("08"));
  EXPECT_EQ(full[5], QStringLiteral("0.9"));
  // The sentence ends in the middle of the time. The hours and minutes still get their colons, the
  // missing seconds stay blank, and every field that is absent gives an empty cell.
  const general_pref::TGpsRow cut = GpsRowOf(QStringLiteral("$GPGGA,1235"));
  EXPECT_EQ(cut[0], QStringLiteral("12:35:"));
  EXPECT_EQ(cut[1], QString()) << "no position without a fix";
  EXPECT_EQ(cut[2], QString());
  // A receiver without a fix: quality 0, no coordinates; no position shown.
  const general_pref::TGpsRow none = GpsRowOf(QStringLiteral("$GPGGA,120000.000,,,,,0,00,99.99,,M,,M,,*48"));
  EXPECT_EQ(none[1], QString());
  EXPECT_EQ(none[2], QString());
  EXPECT_EQ(none[3], QStringLiteral("Not fix"));
  EXPECT_EQ(cut[3], QString());
  EXPECT_EQ(cut[5], QString());
  // An RMC holds its status in field 2 and its coordinates in fields 3 to 6:
  // the position shown is that of its own fields, and one of status V none.
  const general_pref::TGpsRow rmc =
      GpsRowOf(QStringLiteral("$GPRMC,123519.25,A,4807.038,N,01131.000,E,0.0,0.0,010120,,,A*00"));
  EXPECT_EQ(rmc[1], QStringLiteral("48.11730000 N"));
  EXPECT_EQ(rmc[2], QStringLiteral("11.51666667 E"));
  const general_pref::TGpsRow voidRmc =
      GpsRowOf(QStringLiteral("$GPRMC,123519.25,V,4807.038,N,01131.000,E,0.0,0.0,010120,,,N*00"));
  EXPECT_EQ(voidRmc[1], QString());
  EXPECT_EQ(voidRmc[2], QString());
  EXPECT_EQ(general_pref::FixQualityText(QStringLiteral("0")), QStringLiteral("Not fix"));
  EXPECT_EQ(general_pref::FixQualityText(QStringLiteral("1")), QStringLiteral("GPS fix"));
}

// ---- A set of two radars ---------------------------------------------------------------------------------------

TEST_F(GeneralPreferences, TwoRadarsHideTheWiFiTabAndGpsAndShowTheDeviceLabel) {
  // Both units get a Wi-Fi capable model, so a hidden Wi-Fi tab comes from their number and not
  // from the model.
  auto unit = [](uint8_t mode, uint8_t channel, uint16_t serial) {
    radarsim::TSimConfig c;
    c.MasterSlaveMode = mode;
    c.Channel = channel;
    c.RadarCount = 2;
    c.SerialNumber = serial;
    c.RadarType = kWiFiModel;
    c.Firmware = 19;
    return c;
  };
  Plug(unit(1, 0, 201));
  Plug(unit(2, 1, 202));
  ASSERT_NO_FATAL_FAILURE(Start());
  // Start has waited for the current radar only. Both slots have to be filled before the dialog
  // opens, or it could still show a set of one.
  ASSERT_TRUE(ServeUntil([] {
    const TControlRadar* set = MainWindow->ControlRadar();
    return set && set->SlotRadar(0) && set->SlotRadar(1);
  }));
  // GPS is chosen before the dialog opens, so the dialog has to move the menu's mark off an item
  // it disables while the stored setting keeps its value.
  MainWindow->Settings.TopoType = ttGPS;
  ShowDialog([&](TGeneralPreferensesForm& f) {
    EXPECT_EQ(f.ChannelStringGrid->RowCount(), 3);
    EXPECT_EQ(f.CountChannalEd->ValueInt(), 2);
    EXPECT_EQ(f.ChannelStringGrid->Cells(0, 1), QStringLiteral("0"));
    EXPECT_EQ(f.ChannelStringGrid->Cells(0, 2), QStringLiteral("1"));
    EXPECT_FALSE(f.WiFiTabSheet->TabVisible());
    EXPECT_FALSE(f.TopoTab->TopoItems[ttGPS]->Enabled());
    EXPECT_TRUE(f.TopoTab->TopoItems[ttTrolleyA]->Checked()) << "the mark moves off GPS";
    EXPECT_EQ(MainWindow->Settings.TopoType, ttGPS) << "the chosen device itself stays";
    EXPECT_TRUE(f.GPRDeviceLabel->Visible());
    EXPECT_TRUE(f.GPRDeviceLabel->Caption().startsWith(QStringLiteral("GPR Model: ")));
    EXPECT_TRUE(f.GPRDeviceLabel->Caption().contains(QStringLiteral(" ,s/n: ")));
  });
}

// A device box of five units: every channel's row of the radar list shows whole
// in the dialog, above the tabs, with its channel number drawn in it.
TEST_F(GeneralPreferences, FiveRadarsShowEveryChannelInTheList) {
  for (uint8_t k = 0; k < 5; ++k) {
    radarsim::TSimConfig c;
    // The first unit gets mode 1 and the others mode 2, as in the set of two above; the channels
    // run from 0 to 4.
    c.MasterSlaveMode = k == 0 ? 1 : 2;
    c.Channel = k;
    c.RadarCount = 5;
    c.SerialNumber = static_cast<uint16_t>(300 + k);
    c.DeviceType = 8;
    Plug(c);
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(ServeUntil(
      [] {
        const TControlRadar* set = MainWindow->ControlRadar();
        // All five have to be present, since each one adds a row. Bringing up that many units
        // takes longer, hence a time limit of its own.
        return set && set->GetCountPluginRadars() == 5;
      },
      std::chrono::seconds(60)));
  ShowDialog([&](TGeneralPreferensesForm& f) {
    Application->ProcessMessages();
    ASSERT_EQ(f.ChannelStringGrid->RowCount(), 6);
    EXPECT_EQ(f.CountChannalEd->ValueInt(), 5);
    TStringGrid& grid = *f.ChannelStringGrid;
    // Where the grid shows on the dialog: its client area, cut by the panel
    // it sits in and by the tabs below it.
    const TPoint origin{grid.ClientOrigin().X - f.ClientOrigin().X, grid.ClientOrigin().Y - f.ClientOrigin().Y};
    const int pageTop = f.GeneralPrefPageControl->Top();
    const TShownPixels shown = ShownPixels(f);
    // Each pixel is read as one 32-bit value and the rows follow each other without gaps, so pixel
    // (x, y) is at y * Width + x.
    const auto* pixels = reinterpret_cast<const uint32_t*>(shown.Pixels.constData());
    for (int row = 1; row <= 5; ++row) {
      SCOPED_TRACE(testing::Message() << "channel " << row - 1);
      EXPECT_EQ(grid.Cells(0, row), QString::number(row - 1));
      const TRect cell = grid.CellRect(0, row);
      ASSERT_GT(cell.Height(), 0) << "the row is drawn";
      EXPECT_LE(cell.Bottom, grid.ClientHeight()) << "the row lies in the grid";
      EXPECT_LE(origin.Y + cell.Bottom, f.MiddlePanel->Top() + f.MiddlePanel->Height()) << "in the list's panel";
      EXPECT_LE(origin.Y + cell.Bottom, pageTop) << "above the tabs";
      // The channel number is drawn in its cell: dark text pixels on the row.
      int dark = 0;
      for (int y = origin.Y + cell.Top; y < origin.Y + cell.Bottom && y < shown.Height; ++y)
        for (int x = origin.X + cell.Left; x < origin.X + cell.Right && x < shown.Width; ++x)
          if ((pixels[static_cast<size_t>(y) * static_cast<size_t>(shown.Width) + static_cast<size_t>(x)] & 0xFFu) < 0x60u)
            ++dark;
      EXPECT_GT(dark, 5) << "the channel number shows";
    }
  });
}

// ---- Who opens the dialog, and whom it answers ------------------------------------------------------------------

TEST_F(GeneralPreferences, TheRadarLinkFindsTheDialogAndTheSettingsWindowOpensIt) {
  PlugOne(6);
  ASSERT_NO_FATAL_FAILURE(Start());
  const TRadarShell shell = RadarShell();
  ASSERT_NE(shell.Windows, nullptr);
  // All channels start visible, so the message sent below has something to switch off.
  GlobalChannalVisible().fill(true);
  ShowDialog([&](TGeneralPreferensesForm& f) {
    EXPECT_EQ(shell.Windows->PreferencesDialogHandle(), f.Handle());
    EXPECT_TRUE(shell.Flags->PreferencesDialogExists());
    EXPECT_TRUE(shell.Flags->PreferencesDialogVisible());
    // The set answered: the channels of the list are visible, the others not.
    ASSERT_EQ(NewViewChannalCount(), 1);
    // The message is only queued here and is handled in ProcessMessages. With a count of one,
    // channel 0 stays visible and the other four are switched off.
    PostMessage(f.Handle(), WM_RADARSLOADED, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(GlobalChannalVisible(), (std::array<bool, kChannelSlots>{true, false, false, false, false}));
  });
  // Once the dialog has closed, the radar link must no longer get a handle for it, because the
  // form has been freed.
  EXPECT_EQ(shell.Windows->PreferencesDialogHandle(), nullptr);
  EXPECT_FALSE(shell.Flags->PreferencesDialogExists());

  // The settings window's topo menu and its menu bar open the same dialog.
  TSettingsForm* settings = SettingsForm;
  ASSERT_NE(settings, nullptr);
  for (TMenuItem* item : {settings->GeneralPreferencesMenu, settings->MenuGeneralPreferences}) {
    bool opened = false;
    // The result is set whatever form came up, so a wrong one also closes and the test fails at
    // the check below instead of waiting.
    TDialogScript::QueueModal([&](TForm& shown) {
      opened = dynamic_cast<TGeneralPreferensesForm*>(&shown) != nullptr;
      shown.SetModalResult(mrOk);
    });
    ASSERT_TRUE(item->Enabled());
    item->Click();
    EXPECT_TRUE(opened) << item->Caption().toStdString();
    EXPECT_EQ(GeneralPreferensesForm.load(), nullptr);
  }
}

TEST_F(GeneralPreferences, TheActiveWindowsChannelVisibilityGoesToTheDialogAndComesBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  // The count in use before the dialog opens. It has to be back after closing, so that the three
  // channels of this one window do not remain as the count for new ones.
  const int remembered = NewViewChannalCount();
  TView2DFormProbe::CountChannalView(*window) = 3;
  TView2DFormProbe::arChannalVisible(*window) = {true, true, true, false, false};
  ShowDialog([&](TGeneralPreferensesForm&) {
    EXPECT_EQ(NewViewChannalCount(), 3);
    EXPECT_EQ(GlobalChannalVisible(), TView2DFormProbe::arChannalVisible(*window));
    // Stands for the user's choice in the dialog. It differs from what the window handed in, so
    // finding it in the window afterwards shows that it was copied back on closing.
    GlobalChannalVisible() = {false, false, true, false, false};
  });
  EXPECT_EQ(TView2DFormProbe::arChannalVisible(*window),
            (std::array<bool, kChannelSlots>{false, false, true, false, false}));
  EXPECT_EQ(TView2DFormProbe::NumActiveView(*window), 2) << "the first visible channel becomes active";
  EXPECT_EQ(NewViewChannalCount(), remembered);
}

// ---- Folder, prefix and index ------------------------------------------------------------------------------------

TEST_F(GeneralPreferences, AChosenFolderProposesTheFreeIndexAfterThePrefixesProfilesAndATakenIndexShowsRed) {
  const QString folder = program.path() + QStringLiteral("/site");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/day2")));
  // The prefix's first two numbers are taken; the one in the sub-folder is counted too.
  for (const char* name : {"/run_0.dezo", "/run_1.dezo", "/day2/other_7.dezo"}) {
    // Opening for writing creates an empty file, which is enough because the test depends on the
    // names only.
    QFile file(folder + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString before = MainWindow->LastFolder();
  ShowDialog([&](TGeneralPreferensesForm& f) {
    f.FilePrefixEdit->SetText(QStringLiteral("run_"));
    EXPECT_EQ(MainWindow->GlobalPrefixFiles(), QStringLiteral("run_")) << "every change of the prefix";
    f.FileCountDigitEdit->SetValueInt(40);
    // No folder stands for Cancel. The 40 entered just before must survive it, whereas a chosen
    // folder replaces it with a proposed index.
    TDialogScript::QueueFolder(std::nullopt);
    f.ChangePathSB->Click();
    EXPECT_EQ(MainWindow->LastFolder(), before) << "Cancel changes nothing";
    EXPECT_EQ(f.FileCountDigitEdit->ValueInt(), 40);

    TDialogScript::QueueFolder(folder);
    f.ChangePathSB->Click();
    EXPECT_EQ(f.FilePathMemo->Text(), folder + u'/');
    EXPECT_EQ(MainWindow->LastFolder(), folder + u'/');
    // run_0 and run_1 are taken, so 2 is the first free index. The main window's counter stands
    // one higher than the number in the edit: 3 for 2 here, and 2 for 1 further down.
    EXPECT_EQ(f.FileCountDigitEdit->ValueInt(), 2);
    EXPECT_EQ(MainWindow->GlobalCountFiles(), 3);
    EXPECT_EQ(f.FileCountDigitEdit->Font()->Color(), clBlack);

    // The operator goes back to a taken number.
    f.FileCountDigitEdit->SetValueInt(1);
    // Setting the value from code is followed by an explicit call of the handler that runs when an
    // entry is finished; it checks the number and sets the colour.
    f.FileCountDigitEdit->OnChangeFinish(f.FileCountDigitEdit);
    EXPECT_EQ(f.FileCountDigitEdit->Font()->Color(), TColor{0xFF});
    EXPECT_EQ(MainWindow->GlobalCountFiles(), 2);
    f.FileCountDigitEdit->SetValueInt(5);
    f.FileCountDigitEdit->OnChangeFinish(f.FileCountDigitEdit);
    EXPECT_EQ(f.FileCountDigitEdit->Font()->Color(), clBlack);
  });
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  const auto folderDialogs = std::count_if(shown.begin(), shown.end(), [](const TShownDialog& d) {
    return d.Kind == dkFolder && d.Title == QStringLiteral("Select Directory");
  });
  // The cancelled dialog is recorded too, so both clicks count.
  EXPECT_EQ(folderDialogs, 2);
}

// ---- Closing -------------------------------------------------------------------------------------------------------

TEST_F(GeneralPreferences, ClosingIsRefusedWhileAnInclinometerStepIsTicked) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowDialog([&](TGeneralPreferensesForm& f) {
    for (TCheckBox* box : {f.InclinometerTab->CheckBox1, f.InclinometerTab->CheckBox3, f.InclinometerTab->CheckBox4}) {
      box->SetChecked(true);
      // Starts as the opposite of the expected answer, here and in the check of CheckBox2 below,
      // so the handler must really write its result for the test to pass.
      bool canClose = true;
      f.FormCloseQuery(canClose);
      EXPECT_FALSE(canClose);
      box->SetChecked(false);
    }
    f.InclinometerTab->CheckBox2->SetChecked(true);
    bool canClose = false;
    f.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose) << "Test does not hold it";
    // No box is left ticked, so the dialog can close when ShowDialog sets its result.
    f.InclinometerTab->CheckBox2->SetChecked(false);
    // OK takes the options into the main window.
    f.FilePrefixEdit->SetText(QStringLiteral("line_"));
    f.FileCountDigitEdit->SetValueInt(42);
    f.BitBtn1Click();
    EXPECT_EQ(MainWindow->Settings.PrefixFiles, QStringLiteral("line_"));
    EXPECT_EQ(MainWindow->Settings.CountFiles, 42);
  });
}

// ---- Wi-Fi settings --------------------------------------------------------------------------------------------------

TEST(GeneralPreferencesWiFi, ThePayloadCarriesTheTagsInOrderAndRefusesTooLongTexts) {
  // After four leading bytes, each setting is a tag, a length and its value: 1 the SSID, 2 the
  // password, 13 the address, 17 the mask, 16 the port, 10 the mode and 3 the channel. The port
  // goes high byte first, so 2000 is 0x07, 0xD0. An empty password still has its tag, with length
  // 0.
  wifi_settings::TWifiEdits edits;
  edits.Ssid = QStringLiteral("gpr");
  edits.Password = QString();
  edits.Ip = {192, 168, 4, 1};
  edits.Mask = {255, 255, 255, 0};
  edits.Port = 2000;
  edits.WithoutRouter = true;
  edits.Channel = 11;
  const auto accessPoint = wifi_settings::StorePayload(edits);
  ASSERT_TRUE(accessPoint);
  const std::vector<uint8_t> expected = {0x47, 0x92, 0x01, 0x00, 1,    3,    'g',  'p',  'r',  2,   0,
                                         13,   4,    192,  168,  4,    1,    17,   4,    255,  255, 255,
                                         0,    16,   2,    0x07, 0xD0, 10,   1,    7,    3,    1,   11,
                                         7,    1,    12};
  EXPECT_EQ(*accessPoint, expected);
  // Router mode changes only the end of the payload: the value of tag 10 goes from 7 to 1, and the
  // channel is sent as 0 although the edits still hold 11.
  edits.WithoutRouter = false;
  const auto router = wifi_settings::StorePayload(edits);
  ASSERT_TRUE(router);
  const std::vector<uint8_t> tail = {10, 1, 1, 3, 1, 0, 7, 1, 12};
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), router->end() - static_cast<std::ptrdiff_t>(tail.size())));

  // Without the two texts the payload takes 33 bytes: 4 leading ones, 4 for the tags and lengths
  // of the texts, and 25 for the other settings. That leaves 222 characters for both texts
  // together, so 111 + 111 gives exactly 255 and one more is refused.
  edits.Ssid = QString(111, u's');
  edits.Password = QString(111, u'p');
  const auto longest = wifi_settings::StorePayload(edits);
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->size(), 255u);
  edits.Password = QString(112, u'p');
  EXPECT_FALSE(wifi_settings::StorePayload(edits)) << "223 characters pass 255 bytes";

  EXPECT_TRUE(wifi_settings::IsWiFiCapableModel(static_cast<TTypeGPR>(52)));
  EXPECT_FALSE(wifi_settings::IsWiFiCapableModel(static_cast<TTypeGPR>(16)));
}

TEST_F(GeneralPreferences, WiFiReplyFillsTheTabAndSaveStoresTheEditedSettings) {
  radarsim::TSimConfig config;
  config.Firmware = 6;
  config.RadarType = kWiFiModel;
  config.DeviceType = 8;
  // Uses the same tags as the payload that is stored, but in another order: the mode and channel
  // come before the address, and the port before the mask. The port bytes 0x0B, 0xB8 are 3000.
  config.WifiSettings = {1, 5, 'f', 'i', 'e', 'l', 'd', 2, 3, 'k', 'e', 'y', 3, 1, 6, 10, 1, 7,
                         13, 4, 127, 0, 0, 9, 16, 2, 0x0B, 0xB8, 17, 4, 255, 255, 0, 0};
  radarsim::TRadarSimEngine& sim = Plug(config);
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowDialog([&](TGeneralPreferensesForm& f) {
    ASSERT_TRUE(ServeUntil([&] { return f.SsidEdit->Text() == QStringLiteral("field"); }));
    EXPECT_EQ(f.PassEdit->Text(), QStringLiteral("key"));
    EXPECT_EQ(f.IPDigitEdit[0]->ValueInt(), 127);
    EXPECT_EQ(f.IPDigitEdit[3]->ValueInt(), 9);
    EXPECT_EQ(f.NetMaskDigitEdit[1]->ValueInt(), 255);
    EXPECT_EQ(f.NetMaskDigitEdit[2]->ValueInt(), 0);
    EXPECT_EQ(f.PortDigitEdit->ValueInt(), 3000);
    EXPECT_EQ(f.ChannelDigitEdit->ValueInt(), 6);
    EXPECT_EQ(MainWindow->Settings.WiFiAddress, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(MainWindow->Settings.WiFiPort, QStringLiteral("3000"));
    EXPECT_FALSE(f.SaveWiFiSettButton->Enabled());
    // The tab of a Wi-Fi model on USB writes the address the radar reported.
    f.RefreshRadarState();
    EXPECT_EQ(MainWindow->MainIni()->ReadString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString()),
              QStringLiteral("127.0.0.9"));
    EXPECT_EQ(MainWindow->MainIni()->ReadString(QStringLiteral("WIFI"), QStringLiteral("port"), QString()),
              QStringLiteral("3000"));

    // Router mode: tag 10 with 1 and tag 3 with 0; the port edit enables Save.
    UserClick(*f.InfraToolButton);
    EXPECT_TRUE(f.InfraToolButton->Down());
    EXPECT_FALSE(f.ChannelDigitEdit->Visible());
    EXPECT_TRUE(f.SaveWiFiSettButton->Enabled());
    f.PortDigitEdit->SetValueInt(2000);
    f.PassEdit->SetText(QString());
    size_t mark = sim.Received().size();
    f.SaveWiFiSettButton->Click();
    ASSERT_TRUE(ServeUntil([&] { return !f.SaveWiFiSettButton->Enabled(); })) << "stored: Save off";
    std::vector<radarsim::TBytes> stored = ParamsSince(sim, mark, bcpStorewifiSettings);
    ASSERT_EQ(stored.size(), 1u);
    // Fields the test left alone go back as the unit reported them: the SSID "field", the address
    // and the mask. The cleared password has length 0, the port is the new 2000, and the channel
    // is 0 in router mode.
    const radarsim::TBytes router = {0x47, 0x92, 0x01, 0x00, 1,  5,    'f',  'i',  'e', 'l', 'd', 2, 0,
                                     13,   4,    127,  0,    0,  9,    17,   4,    255, 255, 0,   0, 16,
                                     2,    0x07, 0xD0, 10,   1,  1,    3,    1,    0,   7,   1,   12};
    EXPECT_EQ(stored[0], router);
    ASSERT_TRUE(ServeUntil([&] { return CodesSince(sim, mark, {bcpStorewifiSettings, bcpGetWifiSettings}).size() >= 2; }));
    EXPECT_EQ(CodesSince(sim, mark, {bcpStorewifiSettings, bcpGetWifiSettings}),
              (std::vector<uint8_t>{bcpStorewifiSettings, bcpGetWifiSettings}))
        << "the settings are asked again";
    // The simulator answers with its configured settings whatever was stored, so the port going
    // from 2000 back to 3000 shows that the edits were filled from the second reply.
    ASSERT_TRUE(ServeUntil([&] { return f.PortDigitEdit->ValueInt() == 3000; })) << "and shown again";

    // Access point on channel 11.
    UserClick(*f.SoftAPToolButton);
    EXPECT_TRUE(f.ChannelDigitEdit->Visible());
    // The edit stands at 5 here, not at the 6 of the unit's reply.
    EXPECT_EQ(f.ChannelDigitEdit->ValueInt(), 5);
    f.ChannelDigitEdit->SetValueInt(11);
    mark = sim.Received().size();
    f.SaveWiFiSettButton->Click();
    ASSERT_TRUE(ServeUntil([&] { return !ParamsSince(sim, mark, bcpStorewifiSettings).empty(); }));
    stored = ParamsSince(sim, mark, bcpStorewifiSettings);
    ASSERT_EQ(stored.size(), 1u);
    const radarsim::TBytes tail = {10, 1, 7, 3, 1, 0x0B, 7, 1, 12};
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stored[0].end() - static_cast<std::ptrdiff_t>(tail.size())));

    // SSID and password of 223 characters together: refused, nothing sent.
    f.SsidEdit->SetText(QString(200, u's'));
    f.PassEdit->SetText(QString(23, u'p'));
    mark = sim.Received().size();
    TDialogScript::QueueAnswer(mrOk);
    f.SaveWiFiSettButton->Click();
    const size_t pings = sim.CountReceived(bcpPing2);
    MainWindow->CurrentRadar()->SendCommand(bcpPing2, 0, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return sim.CountReceived(bcpPing2) > pings; }));
    EXPECT_TRUE(ParamsSince(sim, mark, bcpStorewifiSettings).empty());
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("222")));
  });
}

TEST_F(GeneralPreferences, AReplyOfTheAnyAddressKeepsTheKnownOne) {
  // A module listening on every interface reports 0.0.0.0: storing it would
  // lose the radar at the next start.
  radarsim::TSimConfig config;
  config.Firmware = 6;
  config.RadarType = kWiFiModel;
  config.DeviceType = 8;
  config.WifiSettings = {1, 5, 'f', 'i', 'e', 'l', 'd', 13, 4, 0, 0, 0, 0, 16, 2, 0x0B, 0xB8};
  Plug(config);
  ASSERT_NO_FATAL_FAILURE(Start());
  // Set after Start, so these are the values in use when the reply of the unit arrives.
  MainWindow->Settings.WiFiAddress = QStringLiteral("127.0.0.5");
  MainWindow->Settings.WiFiPort = QStringLiteral("4000");
  ShowDialog([&](TGeneralPreferensesForm& f) {
    ASSERT_TRUE(ServeUntil([&] { return f.SsidEdit->Text() == QStringLiteral("field"); }));
    // The edits show what the unit reported, while the settings keep the known address and port as
    // a pair: the reported 3000 does not replace 4000 on its own.
    EXPECT_EQ(f.PortDigitEdit->ValueInt(), 3000) << "the reply is shown";
    f.RefreshRadarState();
    EXPECT_EQ(MainWindow->Settings.WiFiAddress, QStringLiteral("127.0.0.5"));
    EXPECT_EQ(MainWindow->Settings.WiFiPort, QStringLiteral("4000"));
    EXPECT_EQ(MainWindow->MainIni()->ReadString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString()),
              QStringLiteral("127.0.0.5"));
  });
}

TEST(WifiSettingsAddress, OnlyAddressesOneCanConnectToCount) {
  // Blanks around an address do not matter, but a text of blanks alone counts as empty. The any
  // address and the broadcast address are well formed and are still refused.
  for (const auto& [text, connectable] : std::vector<std::pair<QString, bool>>{{QStringLiteral("127.0.0.7"), true},
                                                                               {QStringLiteral(" 127.0.0.1 "), true},
                                                                               {QStringLiteral("0.0.0.0"), false},
                                                                               {QStringLiteral("255.255.255.255"), false},
                                                                               {QString(), false},
                                                                               {QStringLiteral("  "), false}})
    EXPECT_EQ(wifi_settings::IsConnectableAddress(text), connectable) << text.toStdString();
}

// ---- The topo menu's items ----------------------------------------------------------------------------------------------

TEST_F(GeneralPreferences, TopoItemsAreSizedAndDrawnWithTheirPictures) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowDialog([&](TGeneralPreferensesForm& f) {
    TAdvPopupMenu& menu = *f.TopoTab->TopoTypePopupMenu;
    ASSERT_EQ(menu.Items()->Count(), 12);
    EXPECT_EQ(menu.Items()->Items(0), f.TopoTab->TopoItems[ttGPS]);
    EXPECT_EQ(menu.Items()->Items(11), f.TopoTab->TopoItems[ttCustom]);
    TBitmap scratch;
    // The bitmap is never drawn on; it only provides a canvas with a font for measuring the texts.
    scratch.SetSize(1, 1);
    TCanvas& canvas = *scratch.Canvas();
    int width = 0, height = 0;
    TMenuItem* wheel = f.TopoTab->TopoItems[ttWheel];
    menu.MeasureItem(wheel, canvas, width, height);
    // The item is measured with three spaces after its caption. The picture and 10 more pixels are
    // added to the width, and the height is that of the text or the picture, whichever is larger.
    const int textWidth = canvas.TextWidth(wheel->Caption() + QStringLiteral("   "));
    const int textHeight = canvas.TextHeight(wheel->Caption() + QStringLiteral("   "));
    EXPECT_EQ(width, textWidth + TopoPictureSize + 10);
    EXPECT_EQ(height, std::max(textHeight, TopoPictureSize));
    // Without a picture: text + 10 wide, text + 4 high.
    wheel->SetImageIndex(-1);
    menu.MeasureItem(wheel, canvas, width, height);
    EXPECT_EQ(width, textWidth + 10);
    EXPECT_EQ(height, textHeight + 4);
  });
}

}  // namespace general_pref_form_test
