/*
 * Writes and reads the calling thread's SSE and x87 control registers directly.
 */
#include "engine3d/fpu_control.h"

#if !defined(__x86_64__)
#error "the floating-point control is written for x86-64"
#endif

#include <xmmintrin.h>

void SetEngineFloatingPointControl() {
  // Keep the status flags already raised; replace masks and rounding.
  _mm_setcsr((_mm_getcsr() & ~SseControlMask) | EngineSseControl);
  // fldcw loads from memory only, so the constant needs a variable with an address.
  const uint16_t word = EngineX87ControlWord;
  asm volatile("fclex\n\tfldcw %0" : : "m"(word));
}

uint16_t CurrentX87ControlWord() {
  uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

uint32_t CurrentSseControlStatus() { return _mm_getcsr(); }
