// The simulated unit's GPS walk, read back the way the program reads it: the
// pong and the traces decoded from the unit's own bytes, their sentences turned
// into degrees by the program's NMEA reader.

#include "profiledata/nmea.h"
#include "radar/packet.h"
#include "radar/replies.h"
#include "radar/trace_layouts.h"
#include "tests/support/radarsim/sim_engine.h"
#include "tests/support/radarsim/sim_frames.h"
#include "tests/support/radarsim/sim_gps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace sim_gps_test {

// A meridian degree on the sphere of the WGS84 equatorial radius.
constexpr double kMetresPerDegree = 6378137.0 * std::numbers::pi / 180.0;

// The sum covers what stands before the star, so a body gives the same "*47" with its tail or
// without it. The walk test below relies on this when it passes whole sentences.
TEST(SimGps, ChecksumsMatchThoseOfPublishedSentences) {
  EXPECT_EQ(radarsim::NmeaChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"), "*47");
  EXPECT_EQ(radarsim::NmeaChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"), "*6A");
  EXPECT_EQ(radarsim::NmeaChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), "*47")
      << "a sentence without its checksum yet";
}

struct TWalkCase {
  const char* name;
  radarsim::TGpsWalk walk;
};
// The signs cover all hemisphere letters. The third walk starts about 1.1 m south of the equator,
// and by trace 101 its 100 steps of 0.03147 m (3.147 m) have carried it north, so the letter must
// change on the way. The fourth has minutes just under a whole one: 7.99999999 degrees is
// 59.9999994 minutes, which rounded to five decimals would read 60 unless carried into the
// degrees.
const TWalkCase kWalks[] = {
    {"north-east", {48.1173, 11.5167, 0.5}},
    {"south-west", {-33.9249, -18.4241, 2.0}},
    {"by the equator and the meridian", {-0.00001, 0.0, 0.03147}},
    {"near a whole minute", {50.0166666, 7.99999999, 1.0}},
};

TEST(SimGps, EachTraceCarriesAValidFixOfItsPointOnTheWalkNorth) {
  for (const TWalkCase& c : kWalks) {
    SCOPED_TRACE(c.name);
    for (uint32_t k : {1u, 2u, 101u, 200u}) {
      const std::string sentence = radarsim::GpsWalkSentence(c.walk, k);
      SCOPED_TRACE(sentence);
      const QString text = QString::fromStdString(sentence);
      const QStringList fields = text.split(u',');
      // Stops here if the sentence is too short, since the fields are indexed below.
      ASSERT_GE(fields.size(), 15);
      EXPECT_EQ(fields[0], QStringLiteral("$GPGGA"));
      EXPECT_EQ(fields[6], QStringLiteral("1")) << "fix quality";
      const qsizetype star = text.indexOf(u'*');
      // The star is third from the end: two digits follow it and no line ending.
      ASSERT_EQ(star, text.size() - 3);
      EXPECT_EQ(sentence.substr(static_cast<size_t>(star)), radarsim::NmeaChecksum(sentence));
      const std::optional<TNmeaFix> fix = NmeaFix(text);
      ASSERT_TRUE(fix);
      const long double lat = fix->Lat, lon = fix->Lon;
      // Trace 1 stands on the start, so k - 1 steps are added: with 0.5 m steps, trace 101 lies 50
      // m or about 0.00045 degrees north. The tolerance of 1e-7 degrees is about a centimetre. The
      // longitude stays as given.
      const double expected = c.walk.LatitudeDeg + c.walk.StepM * (k - 1) / kMetresPerDegree;
      EXPECT_NEAR(static_cast<double>(lat), expected, 1e-7);
      EXPECT_NEAR(static_cast<double>(lon), c.walk.LongitudeDeg, 1e-7);
    }
  }
}

TEST(SimGps, TheWalkIsTakenOnlyAsThreeNumbersWithinTheGlobe) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"48.1,11.5,0.5", true}, {"-90,180,1", true},  {"48.1,11.5", false}, {"48.1,11.5,0.5,1", false},
               {"91,11.5,0.5", false},  {"48,-181,1", false}, {"a,b,c", false},     {"48.1,,0.5", false},
               {"", false}};
  for (const auto& c : cases) {
    // Values that no case holds together, so that a partly written latitude would show after a
    // refusal.
    radarsim::TGpsWalk walk{1, 2, 3};
    EXPECT_EQ(radarsim::ParseGpsWalk(c.text, walk), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(walk.LatitudeDeg, 1) << c.text << ": a refused walk leaves the old one";
    }
  }
  radarsim::TGpsWalk walk;
  ASSERT_TRUE(radarsim::ParseGpsWalk("-12.5,130.25,0.75", walk));
  EXPECT_EQ(walk.LatitudeDeg, -12.5);
  EXPECT_EQ(walk.LongitudeDeg, 130.25);
  EXPECT_EQ(walk.StepM, 0.75);
}

// The unit's bytes, decoded by the program's readers: the ping answer holds the
// start, trace k its own point (k - 1) steps north.
TEST(SimGps, TheWalkingUnitsPongHoldsTheStartAndItsTracesTheirPoints) {
  radarsim::TSimConfig config;
  config.TraceLimit = 3;
  config.TraceIntervalMs = 0;
  const radarsim::TGpsWalk walk{48.1173, 11.5167, 10};
  radarsim::ApplyGpsWalk(config, walk);
  radarsim::TRadarSimEngine unit(config);
  unit.OnReceived(radarsim::EncodeFrame(0x64, {}));
  unit.OnReceived(radarsim::EncodeFrame(0x54, {}));
  std::vector<uint8_t> out;
  // The unit's clock, driven on by hand: a trace is due each step.
  radarsim::TSimClock::time_point at = radarsim::TSimClock::now();
  // The unit's clock is passed in, so the 20 turns cover 190 ms without sleeping. They outnumber
  // the three traces, and the trace limit ends the stream.
  for (int i = 0; i < 20; ++i, at += std::chrono::milliseconds(10))
    for (const radarsim::TOutChunk& chunk : unit.TakeOutput(at))
      out.insert(out.end(), chunk.Bytes.begin(), chunk.Bytes.end());

  std::vector<double> traceLatitudes;
  QString pongNmea;
  std::array<int32_t, LastArrayLength> samples{};
  // A view into out, which must not grow while frames are read from it.
  std::span<const uint8_t> rest(out);
  while (!rest.empty()) {
    const TFrameCheck check = CheckFrame(rest);
    // There is no search for the next magic: frames must follow each other without a gap, and a
    // stray byte fails the test.
    ASSERT_EQ(check.Status, fsValid);
    const uint8_t code = check.Frame.Code();
    if (code == 0x65) {
      const auto pong = DecodePong(check.Frame);
      ASSERT_TRUE(pong);
      pongNmea = pong->Nmea;
    } else if (code == 0x66) {
      // The firmware must be the unit's own, as the sample layout depends on it. The samples are
      // decoded but not checked here.
      const auto trace = DecodeTrace66(check.Frame, config.Firmware, std::nullopt, samples);
      ASSERT_TRUE(trace);
      const std::optional<TNmeaFix> fix = NmeaFix(trace->Header.Nmea);
      ASSERT_TRUE(fix) << trace->Header.Nmea.toStdString();
      const long double lat = fix->Lat, lon = fix->Lon;
      EXPECT_NEAR(static_cast<double>(lon), walk.LongitudeDeg, 1e-7);
      traceLatitudes.push_back(static_cast<double>(lat));
    }
    rest = rest.subspan(check.Frame.Size());
  }
  EXPECT_EQ(pongNmea.toStdString(), radarsim::GpsWalkSentence(walk, 1));
  // A missing or extra trace ends the test before the positions are compared: 0, 10 and 20 m
  // north, the last about 0.00018 degrees.
  ASSERT_EQ(traceLatitudes.size(), 3u);
  for (size_t k = 0; k < traceLatitudes.size(); ++k)
    EXPECT_NEAR(traceLatitudes[k], walk.LatitudeDeg + 10.0 * static_cast<double>(k) / kMetresPerDegree, 1e-7)
        << "trace " << k + 1;
}

}  // namespace sim_gps_test
