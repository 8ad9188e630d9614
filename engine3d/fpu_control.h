#pragma once
// The floating-point control the engine runs under: every floating-point
// exception masked and rounding to nearest, for SSE (MXCSR 0x1F80) and for the
// x87 unit (control word 0x133F: 64-bit precision), so that a division by zero
// in the 3D code gives an infinity instead of a signal.
//
// Threads: each call sets the calling thread's control registers only.

#include <cstdint>

inline constexpr uint16_t EngineX87ControlWord = 0x133F;
// The MXCSR control bits (exception masks and rounding); the status flags are
// left out.
inline constexpr uint32_t EngineSseControl = 0x1F80;
inline constexpr uint32_t SseControlMask = 0xFFC0;

// Sets both explicitly on the calling thread.
void SetEngineFloatingPointControl();
uint16_t CurrentX87ControlWord();
uint32_t CurrentSseControlStatus();
