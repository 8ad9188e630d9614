// Storing one trace of a recording in a channel store near the limit at which
// a recording stops by itself: the zero traces for the traces lost just before
// it and the trace's own copies each go to their own place, and only as far as
// the limit; what has no room there is not stored anywhere else.

#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/online_recording.h"
#include "radargram/online_strip.h"

#include <gtest/gtest.h>

#include <vector>

namespace online_recording_test {

namespace orec = online_recording;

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

}  // namespace online_recording_test
