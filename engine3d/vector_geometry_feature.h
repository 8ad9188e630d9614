#pragma once
// The vector geometry's processor feature flag: 1 when the processor has the
// 3DNow! packed-single instructions, else 0, set once at start-up from the
// raster library's processor query. The portable routines define every result,
// so no routine changes with it; it is kept for the callers that ask.
//
// Threads: set before other threads run, read from any.

#include "raster/cpu_features.h"

#include <cstdint>

uint8_t VectorGeometryProcessorFlag();
// The flag's value for a detected feature set.
uint8_t VectorGeometryFlagOf(TCPUFeatures features);
// Sets the flag from CPUFeatures(); the engine's start-up runs it once.
void InitializeVectorGeometry();
