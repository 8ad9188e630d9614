// The simulator program as the run script starts it: its options on the command
// line, its unit on loopback TCP, and the report lines the script waits on. The
// unit's bytes are read back by the program's own decoders.

#include "platform/net/tcp_client.h"
#include "profiledata/nmea.h"
#include "radar/packet.h"
#include "radar/replies.h"
#include "radar/trace_layouts.h"
#include "tests/support/radarsim/sim_engine.h"
#include "tests/support/radarsim/sim_frames.h"
#include "tests/support/radarsim/sim_gps.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <array>
#include <chrono>
#include <memory>
#include <numbers>
#include <vector>

namespace sim_program_test {

constexpr double kMetresPerDegree = 6378137.0 * std::numbers::pi / 180.0;

class SimProgram : public testing::Test {
protected:
  void TearDown() override {
    if (sim.state() == QProcess::Running) {
      sim.closeWriteChannel();  // the program ends when its input closes
      if (!sim.waitForFinished(kPatienceMs)) sim.kill();
      sim.waitForFinished(5000);
    }
  }
  void Start(const QStringList& arguments) {
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(RADARSIM_EXE), arguments);
  }
  // The program's next line on its standard output, without its end; empty
  // when none came within the limit.
  QByteArray NextLine(std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!said.contains('\n')) {
      if (std::chrono::steady_clock::now() > deadline || sim.state() == QProcess::NotRunning) {
        said += sim.readAllStandardOutput();
        break;
      }
      sim.waitForReadyRead(20);
      said += sim.readAllStandardOutput();
    }
    const qsizetype end = said.indexOf('\n');
    if (end < 0) return {};
    const QByteArray line = said.left(end);
    said.remove(0, end + 1);
    return line;
  }
  bool Send(uint8_t code, std::vector<uint8_t> params = {}) {
    const radarsim::TBytes frame = radarsim::EncodeFrame(code, params);
    return client->Send(frame.data(), frame.size(), 2000).Count == frame.size();
  }
  // The unit's next valid frame's code and bytes (from its magic); code 0 when
  // nothing whole came within the limit.
  std::pair<uint8_t, std::vector<uint8_t>> NextFrame() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      if (const auto magic = FindPacketMagic(held)) {
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(*magic));
        const TFrameCheck check = CheckFrame(held);
        if (check.Status == fsValid) {
          // The frame points into held: taken out before held changes.
          const uint8_t code = check.Frame.Code();
          const auto end = held.begin() + static_cast<std::ptrdiff_t>(check.Frame.Size());
          std::vector<uint8_t> bytes(held.begin(), end);
          held.erase(held.begin(), end);
          return {code, bytes};
        }
        if (check.Status != fsIncomplete) return {0, {}};
      }
      if (std::chrono::steady_clock::now() > deadline) return {0, {}};
      std::array<uint8_t, 4096> buffer{};
      const TNetTransfer got = client->Receive(buffer.data(), buffer.size(), 100);
      if (got.Status == nsClosed || got.Status == nsError) return {0, {}};
      held.insert(held.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.Count));
    }
  }

  QProcess sim;
  QByteArray said;
  std::unique_ptr<TTcpClient> client;
  std::vector<uint8_t> held;
};

// --gps-walk on the command line: the pong holds the start, trace k the point
// (k - 1) steps north. --report: connected, streaming, stopped with the traces
// sent, and acknowledged only once the client acknowledged every one of them.
TEST_F(SimProgram, TheWalkReachesTheTracesAndTheReportWaitsForEveryAcknowledgement) {
  const radarsim::TGpsWalk walk{48.1173, 11.5167, 10};
  Start({QStringLiteral("tcp"), QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--limit"),
         QStringLiteral("3"), QStringLiteral("--report"), QStringLiteral("--gps-walk"),
         QStringLiteral("48.1173,11.5167,10")});
  ASSERT_TRUE(sim.waitForStarted(kPatienceMs)) << sim.errorString().toStdString();
  const QList<QByteArray> address = NextLine().split(' ');
  ASSERT_EQ(address.size(), 2);
  EXPECT_EQ(address[0], QByteArray("127.0.0.1"));
  int error = 0;
  client = ConnectTcpClient(QStringLiteral("127.0.0.1"), static_cast<uint16_t>(address[1].toUInt()), 5000, &error);
  ASSERT_TRUE(client) << NetErrorText(error).toStdString();
  EXPECT_EQ(NextLine(), QByteArray("connected"));
  // The unit's modem greets a new connection before any packet.
  const radarsim::TBytes greeting = radarsim::ModemGreeting();
  held.resize(greeting.size());
  ASSERT_EQ(client->ReceiveAll(held.data(), held.size(), 5000).Status, nsOk);
  ASSERT_EQ(held, greeting);
  held.clear();

  ASSERT_TRUE(Send(0x64));
  ASSERT_TRUE(Send(0x54));
  QString pongNmea;
  std::vector<double> latitudes;
  std::array<int32_t, LastArrayLength> samples{};
  while (latitudes.size() < 3) {
    const auto [code, bytes] = NextFrame();
    ASSERT_NE(code, 0) << "the unit stopped after " << latitudes.size() << " traces";
    const TFrame frame = CheckFrame(bytes).Frame;
    if (code == 0x65) {
      const auto pong = DecodePong(frame);
      ASSERT_TRUE(pong);
      pongNmea = pong->Nmea;
    } else if (code == 0x66) {
      const auto trace = DecodeTrace66(frame, radarsim::TSimConfig{}.Firmware, std::nullopt, samples);
      ASSERT_TRUE(trace);
      const std::optional<TNmeaFix> fix = NmeaFix(trace->Header.Nmea);
      ASSERT_TRUE(fix) << trace->Header.Nmea.toStdString();
      const long double lat = fix->Lat, lon = fix->Lon;
      EXPECT_NEAR(static_cast<double>(lon), walk.LongitudeDeg, 1e-7);
      latitudes.push_back(static_cast<double>(lat));
    }
  }
  EXPECT_EQ(pongNmea.toStdString(), radarsim::GpsWalkSentence(walk, 1));
  for (size_t k = 0; k < latitudes.size(); ++k)
    EXPECT_NEAR(latitudes[k], walk.LatitudeDeg + walk.StepM * static_cast<double>(k) / kMetresPerDegree, 1e-7)
        << "trace " << k + 1;

  EXPECT_EQ(NextLine(), QByteArray("streaming"));
  EXPECT_EQ(NextLine(), QByteArray("stopped 3"));
  ASSERT_TRUE(Send(0x91, {1}));
  ASSERT_TRUE(Send(0x91, {2}));
  EXPECT_EQ(NextLine(std::chrono::milliseconds(500)), QByteArray()) << "two of three traces acknowledged";
  ASSERT_TRUE(Send(0x91, {3}));
  EXPECT_EQ(NextLine(), QByteArray("acknowledged 3"));
}

TEST_F(SimProgram, AWalkThatIsNotThreeNumbersOnTheGlobeIsRefused) {
  for (const char* value : {"91,11.5,0.5", "48.1,11.5", "48.1,north,0.5"}) {
    SCOPED_TRACE(value);
    QProcess refused;
    refused.start(QStringLiteral(RADARSIM_EXE),
                  {QStringLiteral("tcp"), QStringLiteral("--gps-walk"), QString::fromLatin1(value)});
    ASSERT_TRUE(refused.waitForFinished(kPatienceMs));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(refused.readAllStandardError().contains(QByteArray("bad value for --gps-walk: ") + value));
    EXPECT_TRUE(refused.readAllStandardOutput().isEmpty()) << "no unit was offered";
  }
}

}  // namespace sim_program_test
