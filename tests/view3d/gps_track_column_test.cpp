// A Turbo column beside a GPS track laid out like a walked survey: traces
// 0.5 m apart along a straight track, a horizontal radius of 1 m. The middle
// of the column comes from the points of its reference voxel only, and the
// wanted point count N follows the first profile's pixels per metre; a
// count above what the ellipsoid holds of the track leaves the samples as
// they are.

#include "view3d/calc_thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace gps_track_column_test {
namespace {

constexpr int32_t kTraces = 200, kRows = 500;
constexpr float kTraceStep = 0.5f;

// Samples change slowly with depth, so that a voxel's value is close to the
// sample at its own height.
uint8_t SampleAt(int32_t row) { return static_cast<uint8_t>(std::lround(127 + 80 * std::sin(row * 0.01))); }

struct TTrack {
  std::vector<std::unique_ptr<T3DProfilePoint[]>> rows;
  std::vector<TInterpolProfile> profiles{1};
  std::vector<float> table = std::vector<float>(32001, 0.0f);
  TInterpolShared shared;
  TInterpolJob job;

  // The track runs along Za at Xa = 0; rows `depthStep` apart from 0 m down.
  TTrack(float depthStep, float Rv) {
    for (int32_t r = 0; r < kRows; ++r) {
      auto row = std::make_unique<T3DProfilePoint[]>(kTraces);
      for (int32_t t = 0; t < kTraces; ++t) row[static_cast<size_t>(t)] = {0.0f, -r * depthStep, t * kTraceStep, SampleAt(r)};
      rows.push_back(std::move(row));
    }
    TInterpolProfile& p = profiles[0];
    p.isGPS = true;
    p.Rows = kRows;
    p.Width = kTraces;
    p.Points = rows.data();
    p.Ya1 = -(kRows - 1) * depthStep;
    p.DepthBetweenTwoSamples = depthStep;
    BuildWeightTable(table.data());
    job.FnArray = table.data();
    job.Profiles = &profiles;
    job.Shared = &shared;
    job.R = 1;
    job.Rv = Rv;
    // R x pixels per metre along the track x Rv x pixels per metre of depth,
    // at least 40.
    const double pxX = kTraces / ((kTraces - 1) * kTraceStep), pxY = 1 / depthStep;
    job.N = std::max(40, static_cast<int32_t>(std::lround(job.R * pxX * Rv * pxY)));
    job.CountX = 1, job.CountZ = 1, job.CountY = kRows;
    job.dStepYa = depthStep;
    job.a2s = -(kRows - 1) * depthStep;
  }
};

TEST(GpsTrackColumn, BesideTheTrackTheMiddleFollowsTheSamplesWhateverTheNeighbourCount) {
  struct TCase {
    float depthStep, Rv;
    int32_t N;
  };
  // 0.0398 m a row is 500 samples over 19.9 m (air's wave speed); 0.0133 m
  // over 6.7 m (100 m/us). With Rv 0.04 N is clamped to 40 while the
  // ellipsoid holds about 6 (or 19) points of the track (pi R Rv x 2 traces
  // a metre x rows a metre): the voxels are measured against what it holds,
  // and the middle of the column still follows the samples, as it does with
  // Rv 0.3 and N 45.
  for (const TCase c : {TCase{0.0398f, 0.04f, 40}, TCase{0.0133f, 0.04f, 40}, TCase{0.0398f, 0.3f, 40},
                        TCase{0.0133f, 0.3f, 45}}) {
    TTrack track(c.depthStep, c.Rv);
    ASSERT_EQ(track.job.N, c.N);
    for (const float aside : {0.0f, 0.5f}) {
      SCOPED_TRACE(testing::Message() << "row step " << c.depthStep << ", Rv " << c.Rv << ", " << aside << " m aside");
      // Between two traces, 0.5 m or not at all beside the track.
      track.job.a3s = aside, track.job.a1s = 50.1f;
      TVoxelKernels kernels(track.job);
      kernels.SetNearList({0});
      std::vector<uint8_t> column(kRows);
      const int32_t reference = kernels.ComputeColumn(0, 0, column.data());
      ASSERT_GT(reference, 0);
      // The middle stretch ends 2 Rv below the top.
      int32_t middle = 0;
      for (int32_t j = reference + 1; track.job.HeightAt(j) < -2 * c.Rv; ++j, ++middle) {
        const int32_t row = static_cast<int32_t>(std::lround(-track.job.HeightAt(j) / c.depthStep));
        ASSERT_NEAR(column[static_cast<size_t>(j)], SampleAt(row), 6) << "voxel " << j;
      }
      EXPECT_GT(middle, 100);
    }
  }
}

}  // namespace
}  // namespace gps_track_column_test
