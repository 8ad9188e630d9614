// The raster library's routines and resamplers, set up once for the whole
// program as the planning program does at its start (printed reports are
// resampled through them).

#include "raster/raster_library.h"

#include <gtest/gtest.h>

namespace raster_environment {
namespace {

class TRasterEnvironment : public ::testing::Environment {
public:
  void SetUp() override { RasterLibraryStartup(); }
  void TearDown() override { RasterLibraryShutdown(); }
};

[[maybe_unused]] ::testing::Environment* const kRaster = ::testing::AddGlobalTestEnvironment(new TRasterEnvironment);

}  // namespace
}  // namespace raster_environment
