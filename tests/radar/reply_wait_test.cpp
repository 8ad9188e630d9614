// One reply owed at a time when two threads send: the user-interface thread's
// commands and the reader's pings on a silent line never leave the unit owing two
// replies. A command's wait for the previous reply ends when that reply came, also
// while a window keeps receiving faster than it is served.

#include "platform/ui/messages.h"
#include "radar/packet_codes.h"
#include "tests/radar/radar_test_support.h"
#include "tests/support/patience.h"
#include "tests/support/radarsim/sim_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace reply_wait_test {

constexpr auto kBound = kPatience;

// A reader on an in-memory link to a simulated unit: what the radar queues reaches
// the unit at once, and the reader parses what the unit puts out. After every second
// reply the line counts as silent at once, so the reader pings the moment the wait
// is free, just when the user-interface thread's next command is due; after the
// other replies it keeps quiet, so that thread gets its turn.
class TSilentLineReader : public TParentThread {
public:
  TSilentLineReader(TFakeRadar& radar, radarsim::TRadarSimEngine& unit) : TParentThread(&radar), unit_(unit) {
    radar.thread = this;
    radar.onQueued = [&unit](const TBytes& packet) { unit.OnReceived(packet); };
  }
  std::atomic<bool> pinging{true};

protected:
  void Execute() override {
    TRadar& radar = *Owner();
    bool silent = false;
    while (!Terminated()) {
      for (const radarsim::TOutChunk& chunk : unit_.TakeOutput(radarsim::TSimClock::now())) {
        radar.AppendReceived(chunk.Bytes);
        silent = !silent;
      }
      ParseHeldPackets();
      radar.noDataCounter = silent ? -1 : 0;
      SilenceStep(pinging);
      std::this_thread::yield();
    }
  }

private:
  radarsim::TRadarSimEngine& unit_;
};

class RadarReplyWait : public ::testing::Test {
protected:
  void SetUp() override {
    radar.OpenLog(QStringLiteral("W"));
    set.slotRadars[0] = &radar;
  }

  TProgramFolderScope folder;
  TFakeRadarShell shell;
  TFakeRadarSet set;
  THooksScope hooks{&shell, &set};
  TFakeRadar radar;
};

TEST_F(RadarReplyWait, CommandsOfTheUserInterfaceAndPingsOfTheReaderNeverOweTwoReplies) {
  radarsim::TSimConfig config;
  config.ReplyDelayMs = 1;  // a reply stays owed long enough for a second command to overtake it
  radarsim::TRadarSimEngine unit(config);
  TSilentLineReader reader(radar, unit);
  reader.Start();

  constexpr size_t kCommands = 200;
  for (size_t k = 0; k < kCommands; ++k) radar.SendCommand(bcpGetVersion, 0, nullptr);
  reader.pinging = false;
  EXPECT_TRUE(ProcessMessagesUntil([&] { return radar.TimerId == 0; }, kBound));
  ASSERT_TRUE(StopReaderThread(reader, ReaderStopLimit));

  EXPECT_EQ(unit.CountReceived(bcpGetVersion), kCommands);
  EXPECT_GT(unit.CountReceived(bcpPing2), 0u) << "the reader pinged between the commands";
  EXPECT_EQ(unit.MostOwedReplies(), 1) << "a command went out while the reply to another was still owed";
  EXPECT_FALSE(LogContains(radar.Log().FileName(), QStringLiteral("Not received"))) << "every reply came";
}

// A window whose every message brings the next, as the settings window's
// preview gets a unit's traces when they come faster than it shows them: the
// queue never runs empty while it receives. It stops receiving by itself only
// after the patience, so that a wait that needs an empty queue ends at all.
class TEndlessReceiver {
public:
  static constexpr UINT kMessage = WM_USER + 1;
  TEndlessReceiver() {
    window_ = AllocateHWnd([this](TMessage&) {
      ++received;
      if (std::chrono::steady_clock::now() < givesUpAt_ && !stop) {
        PostMessage(window_, kMessage, 0, 0);
      } else {
        receiving = false;
      }
    });
  }
  ~TEndlessReceiver() { DeallocateHWnd(window_); }
  TEndlessReceiver(const TEndlessReceiver&) = delete;
  TEndlessReceiver& operator=(const TEndlessReceiver&) = delete;

  void Start() {
    receiving = true;
    givesUpAt_ = std::chrono::steady_clock::now() + kPatience;
    PostMessage(window_, kMessage, 0, 0);
  }

  bool receiving = false;
  bool stop = false;
  int received = 0;

private:
  HWND window_ = nullptr;
  std::chrono::steady_clock::time_point givesUpAt_;
};

TEST_F(RadarReplyWait, TheNextCommandGoesOutWhenTheReplyCameWhileAWindowKeepsReceiving) {
  radarsim::TSimConfig config;
  config.ReplyDelayMs = 100;  // the second command finds the first's reply still owed
  radarsim::TRadarSimEngine unit(config);
  TSilentLineReader reader(radar, unit);
  reader.pinging = false;
  reader.Start();
  TEndlessReceiver window;
  window.Start();

  radar.SendCommand(bcpGetVersion, 0, nullptr);
  // Waits for the first reply before it goes out.
  radar.SendCommand(bcpGetVersion, 0, nullptr);
  const bool stillReceiving = window.receiving;
  const int receivedMeanwhile = window.received;
  window.stop = true;
  EXPECT_TRUE(ProcessMessagesUntil([&] { return radar.TimerId == 0 && !window.receiving; }, kBound));
  ASSERT_TRUE(StopReaderThread(reader, ReaderStopLimit));

  EXPECT_TRUE(stillReceiving) << "the command waited until the window stopped receiving, after "
                              << receivedMeanwhile << " messages";
  EXPECT_EQ(unit.CountReceived(bcpGetVersion), 2u);
  EXPECT_EQ(unit.MostOwedReplies(), 1);
  EXPECT_FALSE(LogContains(radar.Log().FileName(), QStringLiteral("Not received"))) << "both replies came";
}

}  // namespace reply_wait_test
