/*
 * Holds one processor flag, zero until start-up stores it; it guards no other data, so relaxed
 * atomic loads are enough for readers.
 */
#include "engine3d/vector_geometry_feature.h"

#include <atomic>

namespace {
std::atomic<uint8_t> gVectorGeometryFlag{0};
}  // namespace

uint8_t VectorGeometryProcessorFlag() { return gVectorGeometryFlag.load(std::memory_order_relaxed); }

uint8_t VectorGeometryFlagOf(TCPUFeatures features) { return features.Contains(ci3DNow) ? 1 : 0; }

void InitializeVectorGeometry() { gVectorGeometryFlag.store(VectorGeometryFlagOf(CPUFeatures())); }
