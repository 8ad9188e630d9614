// Storing one trace of a recording in a channel store near the limit at which
// a recording stops by itself: the zero traces for the traces lost just before
// it and the trace's own copies each go to their own place, and only as far as
// the limit; what has no room there is not stored anywhere else.

#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/online_recording.h"
#include "radargram/online_strip.h"
#include "tests/radargram/wheel_position_rule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace online_recording_test {

namespace orec = online_recording;
using wheel_position_rule::TWheelRule;
using wheel_position_rule::TWheelStep;

TEST(OnlineRecording, ABlockAndItsTraceTakeTheirPlacesUpToTheLimitAndNoFurther) {
  constexpr int64_t kLimit = online_strip::AutoStopTraces;
  struct TCase {
    const char* what;
    int64_t room;     // traces the profile may still take
    int32_t lost;     // traces lost just before this one
    int32_t copies;   // positions the trace stands for
    int64_t blank;    // zero traces stored
    int64_t stored;   // copies of the trace stored
    bool fills;       // the block leaves no room past the trace's own copies
  };
  const TCase cases[] = {
      {"room for the block and the trace exactly", 6, 5, 1, 5, 1, true},
      {"room one short: the trace has no place", 5, 5, 1, 5, 0, true},
      {"room one short of the last copy", 7, 5, 3, 5, 2, true},
      {"a short gap in a profile with room", 100, 5, 3, 5, 3, false},
      {"a block longer than the room", 10, 50, 1, 10, 0, true},
      {"no room", 0, 5, 1, 0, 0, false},
      {"no room and no gap", 0, 0, 1, 0, 0, false},
      {"room for the one trace of no gap", 1, 0, 1, 0, 1, false},
  };
  for (const bool forward : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (forward ? ", forward" : ", backward"));
      T2Dview store(nullptr);
      TSettingData& settings = *store.Settings();
      settings.SetOverStep(5);  // 200 samples
      settings.SetRunMode(rmWheel);
      // The traces recorded so far (their buffers do not matter here); the
      // position at the end the profile grows at.
      const int64_t end = forward ? 1000 : -1000;
      if (forward) {
        store.SetMinNumTraces(end - (kLimit - c.room));
        store.SetMaxNumTraces(end);
      } else {
        store.SetMinNumTraces(end);
        store.SetMaxNumTraces(end + (kLimit - c.room));
      }
      store.SetPosTraces(end);

      const std::vector<int32_t> samples(200, 7);
      orec::TTraceIn in;
      in.Samples = samples;
      in.NumCollision = c.copies;
      in.Direction = forward ? dForward : dBackward;
      in.NumCollisionWiFi = c.lost;
      const orec::TTraceOut out = orec::StoreTrace(store, in);

      EXPECT_EQ(store.NumTraces(), kLimit - c.room + c.blank + c.stored);
      EXPECT_LE(store.NumTraces(), kLimit);
      EXPECT_EQ(out.Blank, c.blank);
      EXPECT_EQ(out.Stored, c.blank + c.stored);
      EXPECT_EQ(out.TraceStored, c.stored > 0);
      EXPECT_EQ(out.BlankFilledProfile, c.fills);
      // Whatever had no room stops the recording; a trace without a copy
      // stored took no place (the traces missing before it stay missing).
      EXPECT_EQ(out.LimitReached, c.blank < c.lost || c.stored < c.copies);
      EXPECT_EQ(out.TracePlaced, c.stored > 0);
      EXPECT_EQ(out.TraceNewPlace, c.stored > 0);
      EXPECT_FALSE(out.RangeEnded);
      // The k-th trace from the end the profile grows at.
      auto at = [&](int64_t k) { return forward ? end + k : end - 1 - k; };
      for (int64_t k = 0; k < c.blank; ++k) {
        const int32_t* trace = store.IndexTraces.Trace(at(k));
        ASSERT_NE(trace, nullptr) << "zero trace " << k;
        EXPECT_EQ(trace[0], 0) << "zero trace " << k;
      }
      // A copy stands after every lost trace, never in a lost trace's place.
      for (int64_t k = 0; k < c.stored; ++k) {
        const int32_t* trace = store.IndexTraces.Trace(at(c.lost + k));
        ASSERT_NE(trace, nullptr) << "copy " << k;
        EXPECT_EQ(trace[0], 7) << "copy " << k;
        EXPECT_EQ(trace[199], 7) << "copy " << k;
      }
      EXPECT_EQ(store.IndexTraces.Trace(at(c.blank + c.stored)), nullptr) << "nothing past what was stored";
      EXPECT_EQ(store.PosTraces(), forward ? store.MaxNumTraces() : store.MinNumTraces());
    }
  }
}

// A wheel that steps back over the profile (or forward over a profile that
// grew backward) places its trace over ground already recorded: the trace
// takes its position, and no new one, so that the zero traces for the traces
// lost before it are not stored there, nor does the profile change: they
// stay missing before the next trace that takes a new place.
TEST(OnlineRecording, ATraceOverGroundAlreadyRecordedTakesItsPositionButNoNewPlace) {
  for (const bool grewForward : {true, false}) {
    SCOPED_TRACE(grewForward ? "stepping back" : "stepping forward over a profile grown backward");
    T2Dview store(nullptr);
    TSettingData& settings = *store.Settings();
    settings.SetOverStep(5);  // 200 samples
    settings.SetRunMode(rmWheel);
    const std::vector<int32_t> recorded(200, 3);
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(grewForward ? store.AppendTrace(recorded.data(), 200, {})
                              : store.PrependTrace(recorded.data(), 200, {}));
    }
    const int64_t end = grewForward ? store.MaxNumTraces() : store.MinNumTraces();
    store.SetPosTraces(end);

    const std::vector<int32_t> samples(200, 7);
    orec::TTraceIn in;
    in.Samples = samples;
    in.Direction = grewForward ? dBackward : dForward;
    in.NumCollisionWiFi = 500;
    const orec::TTraceOut out = orec::StoreTrace(store, in);

    EXPECT_TRUE(out.TracePlaced);
    EXPECT_FALSE(out.TraceNewPlace);
    EXPECT_FALSE(out.TraceStored);
    EXPECT_EQ(out.Blank, 0);
    EXPECT_EQ(out.Stored, 0);
    EXPECT_EQ(store.NumTraces(), 20);
    EXPECT_EQ(store.PosTraces(), grewForward ? end - 1 : end + 1);
    for (int64_t k = store.MinNumTraces(); k < store.MaxNumTraces(); ++k)
      EXPECT_EQ(store.IndexTraces.Trace(k)[0], 3) << "recorded trace " << k;
  }
}

// A trace acknowledged as it was read (or sent without acknowledgements) is
// nowhere else once the window has it: at the limit it is stored at its own
// place all the same, behind every zero trace of the gap before it, and the
// recording's stop follows. Zero traces and a trace's further copies for the
// wheel's positions are the program's own and never pass the limit: the
// trace alone does. Behind a block cut there the trace has no place, and
// nothing of it is stored.
TEST(OnlineRecording, ATraceItsUnitNoLongerHoldsIsStoredAtItsPlacePastTheLimitButNoZeroTrace) {
  constexpr int64_t kLimit = online_strip::AutoStopTraces;
  struct TCase {
    const char* what;
    int64_t room;
    int32_t lost;
    int32_t copies;
    int64_t blank;   // zero traces stored
    int64_t stored;  // copies of the trace stored
    bool fills;
    bool stops;  // the hand-over itself stops the recording
  };
  const TCase cases[] = {
      {"no room and no gap", 0, 0, 1, 0, 1, false, false},
      {"no room for three copies", 0, 0, 3, 0, 1, false, true},
      {"no room for its last copy", 2, 0, 3, 0, 2, false, true},
      {"room for the block and the trace exactly", 6, 5, 1, 5, 1, true, false},
      {"room for the block alone", 5, 5, 1, 5, 1, true, false},
      {"room for the block and one of three copies", 6, 5, 3, 5, 1, true, true},
      {"room for the block alone, three copies", 5, 5, 3, 5, 1, true, true},
      {"a block longer than the room", 10, 50, 1, 10, 0, true, true},
      {"a gap past the limit", 0, 3, 1, 0, 0, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    T2Dview store(nullptr);
    TSettingData& settings = *store.Settings();
    settings.SetOverStep(5);
    settings.SetRunMode(rmWheel);
    constexpr int64_t end = 1000;
    store.SetMinNumTraces(end - (kLimit - c.room));
    store.SetMaxNumTraces(end);
    store.SetPosTraces(end);

    const std::vector<int32_t> samples(200, 7);
    orec::TTraceIn in;
    in.Samples = samples;
    in.NumCollision = c.copies;
    in.NumCollisionWiFi = c.lost;
    in.UnitKeepsRefused = false;
    const orec::TTraceOut out = orec::StoreTrace(store, in);

    EXPECT_EQ(store.NumTraces(), kLimit - c.room + c.blank + c.stored);
    EXPECT_LE(kLimit - c.room + c.blank, kLimit) << "no zero trace past the limit";
    EXPECT_LE(store.NumTraces(), std::max(kLimit, kLimit - c.room + c.blank + 1)) << "no copy past the limit";
    EXPECT_EQ(out.Blank, c.blank);
    EXPECT_EQ(out.TraceStored, c.stored > 0);
    EXPECT_EQ(out.TracePlaced, c.stored > 0);
    // A trace without its place, or with copies left out, stops the recording
    // from here; one past the limit at its place leaves the stop to the
    // painter.
    EXPECT_EQ(out.LimitReached, c.stops);
    EXPECT_EQ(out.BlankFilledProfile, c.fills);
    for (int64_t k = 0; k < c.blank; ++k) {
      const int32_t* trace = store.IndexTraces.Trace(end + k);
      ASSERT_NE(trace, nullptr) << "zero trace " << k;
      EXPECT_EQ(trace[0], 0) << "zero trace " << k;
    }
    for (int64_t k = 0; k < c.stored; ++k) {
      const int32_t* trace = store.IndexTraces.Trace(end + c.lost + k);
      ASSERT_NE(trace, nullptr) << "copy " << k;
      EXPECT_EQ(trace[0], 7) << "copy " << k;
    }
    EXPECT_EQ(store.IndexTraces.Trace(end + c.blank + c.stored), nullptr) << "nothing past what was stored";
    EXPECT_EQ(store.PosTraces(), store.MaxNumTraces());
  }
}

// Hands the steps to a store as a reader does (trace k's samples all k + 1;
// the traces lost before a trace that took no new place stay lost before the
// next) and checks each place against the rule.
void ExpectPlacesByTheRule(const std::vector<TWheelStep>& steps) {
  T2Dview store(nullptr);
  TSettingData& settings = *store.Settings();
  settings.SetOverStep(5);  // 200 samples
  settings.SetRunMode(rmWheel);
  store.FirstTrace = true;
  TWheelRule rule;
  int32_t lost = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const int32_t number = static_cast<int32_t>(k) + 1;
    const std::vector<int32_t> samples(200, number);
    lost += steps[k].lost;
    orec::TTraceIn in;
    in.Samples = samples;
    in.NumCollision = steps[k].n;
    in.Direction = steps[k].back ? dBackward : dForward;
    in.NumCollisionWiFi = lost;
    const orec::TTraceOut out = orec::StoreTrace(store, in);
    if (out.TraceNewPlace || k == 0) lost = 0;
    ASSERT_FALSE(out.LimitReached) << "trace " << number;
    rule.Hand(number, steps[k]);
    ASSERT_EQ(store.PosTraces(), rule.At()) << "after trace " << number;
  }
  EXPECT_EQ(store.MinNumTraces(), rule.Begin());
  EXPECT_EQ(store.MaxNumTraces(), rule.End());
  int wrong = 0;
  for (const auto& [place, number] : rule.Places()) {
    const int32_t* trace = store.IndexTraces.Trace(place);
    const int32_t held = trace ? trace[0] : -1;
    if (held != number && ++wrong <= 5)
      ADD_FAILURE() << "place " << place << " holds " << held << ", the rule gives " << number;
  }
  EXPECT_EQ(wrong, 0) << "of " << rule.Places().size() << " places";
}

// Every place a two-way wheel's traces cover holds the trace the position
// rule gives: a step back followed by a trace standing for several positions
// comes over recorded ground first and takes only the places past it, one
// copy each, and the next trace takes the place after them; the same where
// the profile grows backward, after lost traces, and for a long walk of the
// wheel both ways.
TEST(OnlineRecording, EveryPlaceOfATwoWayWheelHoldsTheTraceThePositionRuleGives) {
  const TWheelStep f1{false, 1}, f2{false, 2}, f3{false, 3}, b1{true, 1}, b2{true, 2}, b3{true, 3};
  struct TWalk {
    const char* what;
    std::vector<TWheelStep> steps;
  };
  std::vector<TWalk> walks = {
      {"a step back, then a trace for two positions", {f1, f1, f1, f1, b1, f2, f1, f1}},
      {"growing backward: a step forward, then a trace for two positions back", {b1, b1, b1, b1, f1, b2, b1, b1}},
      {"two steps back, then a trace for three positions", {f1, f1, f1, f1, b1, b1, f3, f1}},
      {"back by two at once, then forward by three", {f1, f1, f1, f1, b2, f3, f1}},
      {"back by three, forward by two and two", {f1, f1, f1, f1, f1, b3, f2, f2, f1}},
      {"traces lost before a step back and a trace for two positions",
       {f1, f1, f1, f1, {false, 1, 4}, b1, f2, f1}},
      {"traces lost before the step back itself", {f1, f1, f1, f1, {true, 1, 3}, f2, f1}},
      {"traces lost before the trace for two positions", {f1, f1, f1, f1, b1, {false, 2, 3}, f1}},
      {"back past the profile's start, then forward by two", {f1, f1, b1, b1, b1, b2, f2, f2, f1}},
      {"a trace for two positions as the first", {f2, f2, b1, f2, f1}},
  };
  // A long walk both ways: the wheel stands for one to three positions a
  // trace, goes back one trace in six, and now and then the link loses some.
  std::mt19937 random(225);
  TWalk walk{"a long walk both ways", {}};
  for (int k = 0; k < 2000; ++k) {
    const bool back = random() % 6 == 0;
    const int32_t n = 1 + static_cast<int32_t>(random() % 3);
    const int32_t lost = random() % 50 == 0 ? static_cast<int32_t>(random() % 7) : 0;
    walk.steps.push_back({back, n, lost});
  }
  walks.push_back(walk);
  for (const TWalk& w : walks) {
    SCOPED_TRACE(w.what);
    ExpectPlacesByTheRule(w.steps);
  }
}

// Near the limit a trace that comes over recorded ground first needs room
// only for its new places: the recording does not stop while there is room
// for them.
TEST(OnlineRecording, ATraceOverRecordedGroundFirstNeedsRoomForItsNewPlacesOnly) {
  constexpr int64_t kLimit = online_strip::AutoStopTraces;
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    T2Dview store(nullptr);
    TSettingData& settings = *store.Settings();
    settings.SetOverStep(5);
    settings.SetRunMode(rmWheel);
    // One place of room left; the wheel stands one place back from the end.
    const int64_t end = forward ? 1000 : -1000;
    if (forward) {
      store.SetMinNumTraces(end - (kLimit - 1));
      store.SetMaxNumTraces(end);
    } else {
      store.SetMinNumTraces(end);
      store.SetMaxNumTraces(end + (kLimit - 1));
    }
    store.SetPosTraces(forward ? end - 1 : end + 1);

    const std::vector<int32_t> samples(200, 7);
    orec::TTraceIn in;
    in.Samples = samples;
    in.NumCollision = 2;
    in.Direction = forward ? dForward : dBackward;
    const orec::TTraceOut out = orec::StoreTrace(store, in);
    EXPECT_FALSE(out.LimitReached);
    EXPECT_TRUE(out.TraceStored);
    EXPECT_EQ(out.Stored, 1);
    EXPECT_EQ(store.NumTraces(), kLimit);
    const int64_t place = forward ? end : end - 1;
    ASSERT_NE(store.IndexTraces.Trace(place), nullptr);
    EXPECT_EQ(store.IndexTraces.Trace(place)[0], 7);
    EXPECT_EQ(store.PosTraces(), forward ? store.MaxNumTraces() : store.MinNumTraces());
  }
}

}  // namespace online_recording_test
