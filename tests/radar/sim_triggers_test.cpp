// The simulated slave of a device box, which measures one trace for each trace
// its master puts out: a slave that holds its traces back still measures them,
// so that what it sends once it lets them go stands with the master's traces
// of the same moment.

#include "tests/support/radarsim/sim_engine.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sim_triggers_test {

// Traces among what the unit put out (each trace is one chunk of its own here:
// no garbage, no splitting, no replies owed).
size_t Traces(const std::vector<radarsim::TOutChunk>& out) { return out.size(); }

TEST(SimTriggers, ASlaveHoldingItsTracesBackSpendsItsMastersTriggersAndGoesOnWithTheNextOnes) {
  radarsim::TSimConfig config;
  config.TraceIntervalMs = 1;
  radarsim::TRadarSimEngine master(config);
  radarsim::TRadarSimEngine slave(config);
  slave.FollowTriggersOf(&master);
  master.StartStreaming();
  slave.StartStreaming();
  slave.HoldBackTraces(true);

  auto now = radarsim::TSimClock::now();
  now += std::chrono::milliseconds(40);
  const size_t held = Traces(master.TakeOutput(now));
  ASSERT_GT(held, 0u);
  EXPECT_EQ(Traces(slave.TakeOutput(now)), 0u) << "a held trace went out";
  EXPECT_EQ(slave.TracesNeverDelivered(), held) << "one trace measured, and kept, per master trace";

  slave.HoldBackTraces(false);
  now += std::chrono::milliseconds(20);
  const size_t after = Traces(master.TakeOutput(now));
  ASSERT_GT(after, 0u);
  EXPECT_EQ(Traces(slave.TakeOutput(now)), after) << "one trace per master trace after the hold";
  const std::vector<radarsim::TRadarSimEngine::TTriggeredTrace> triggered = slave.TriggeredTraces();
  ASSERT_EQ(triggered.size(), after);
  // The first trace sent was measured with the master's first trace after the
  // ones it held back (counted from 1).
  EXPECT_EQ(triggered.front().MasterTrace, held + 1);
  slave.FollowTriggersOf(nullptr);
}

}  // namespace sim_triggers_test
