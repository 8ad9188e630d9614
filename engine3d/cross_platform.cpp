/*
 * Wraps the platform's clock, screen, error and text services, and converts floats to and from
 * half precision by moving bits. The helpers are largely independent, except for the elapsed-time
 * group, which shares one mutex-guarded TElapsedState. There StartElapsedMilliseconds sets the
 * zero point, ElapsedMilliseconds counts from it, and SetElapsedClock swaps the time source and
 * puts the zero point back to 0.
 */
#include "engine3d/cross_platform.h"

#include "platform/rtl/ansi.h"
#include "platform/rtl/paths.h"
#include "platform/ui/cursors.h"
#include "platform/ui/message_boxes.h"

#include <QByteArray>
#include <QDir>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// The seconds are widened before the multiplication, which would overflow 32 bits after about two
// seconds.
int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The state of ElapsedMilliseconds: several threads ask for it.
struct TElapsedState {
  std::mutex lock;
  std::function<int64_t()> clock;
  int64_t startMs = 0;
  // False means that lastMs and lastResult hold nothing to compare with, so the next result may be
  // lower than earlier ones.
  bool anyResult = false;
  int64_t lastMs = 0;
  double lastResult = 0;
  // What the next call within the same millisecond adds.
  double step = 0.1;
};

TElapsedState& Elapsed() {
  static TElapsedState state;
  return state;
}

// The caller must hold the lock, because SetElapsedClock may replace the function. An injected
// clock runs under that lock too and must not call the elapsed-time functions: std::mutex is not
// recursive. The division drops the fraction, so 1999999 ns count as 1 ms.
int64_t ClockMsLocked(TElapsedState& state) {
  const int64_t ns = state.clock ? state.clock() : MonotonicNanoseconds();
  return ns / 1000000;
}

uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

bool HasSubComponentStyle(const TComponent* component) {
  return component != nullptr && component->HasComponentStyle(csSubComponent);
}

void ShowMessageWithCaption(const QString& text, const QString& caption) { MessageBox(text, caption, MB_OK); }

uint64_t GetTickCountMs() { return static_cast<uint64_t>(MonotonicNanoseconds() / 1000000); }

void RaiseLastOSErrorWithText() {
  // Taken first, because the calls below may change errno.
  const int code = errno;
  char buffer[256] = {};
  // The GNU form answers a pointer that may or may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  throw EOSError("OS Error : " + QString::fromLocal8Bit(text), code);
}

TGLDeviceCapabilities GetScreenDeviceCaps() {
  TGLDeviceCapabilities caps;
  caps.Xdpi = Screen->PixelsPerInch();
  caps.Ydpi = caps.Xdpi;
  caps.Depth = Screen->ColorDepth();
  // A depth of 8 gives 1 << 8 = 256 colours, a depth of 24 gives -1.
  caps.NumColors = caps.Depth <= 8 ? (1 << caps.Depth) : -1;
  return caps;
}

int GetScreenPixelsPerInch() { return GetScreenDeviceCaps().Xdpi; }

int GetScreenBitsPerPixel() { return GetScreenDeviceCaps().Depth; }

int PixelFormatToBitCount(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
      return 15;
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    case pfDevice:
    case pfCustom:
      break;
  }
  return GetScreenBitsPerPixel();
}

uint8_t* BitmapScanLine(TBitmap& bitmap, int row) { return bitmap.ScanLine(row); }

void ReadPerformanceCounter(int64_t& counter) { counter = MonotonicNanoseconds(); }

bool ReadPerformanceFrequency(int64_t& frequency) {
  // Matches the nanoseconds of ReadPerformanceCounter: a difference of 2500000 divided by this is
  // 0.0025 seconds.
  frequency = 1000000000;
  return true;
}

double ElapsedMilliseconds() {
  TElapsedState& state = Elapsed();
  std::lock_guard guard(state.lock);
  const int64_t ms = ClockMsLocked(state);
  double result = 0;
  // With a start of 1000, three calls at 1005 ms give 5, 5.1 and 5.2: the first resets the step,
  // the others add it and let it grow.
  if (!state.anyResult || ms != state.lastMs) {
    state.lastMs = ms;
    state.step = 0.1;
    result = double(ms - state.startMs);
  } else {
    result = double(ms - state.startMs) + state.step;
    state.step += 0.1;
  }
  // More than ten calls in one millisecond reach the next one's value; the
  // results still keep increasing.
  if (state.anyResult && result <= state.lastResult) result = state.lastResult + 0.1;
  state.anyResult = true;
  state.lastResult = result;
  return result;
}

void StartElapsedMilliseconds() {
  TElapsedState& state = Elapsed();
  std::lock_guard guard(state.lock);
  state.startMs = ClockMsLocked(state);
  // Lets the count return to 0; otherwise the last result would hold new ones above it. The next
  // call resets the step.
  state.anyResult = false;
}

void SetElapsedClock(std::function<int64_t()> nanoseconds) {
  TElapsedState& state = Elapsed();
  std::lock_guard guard(state.lock);
  state.clock = std::move(nanoseconds);
  // Until StartElapsedMilliseconds runs, results are the clock's own milliseconds: 7000000 ns
  // gives 7.
  state.startMs = 0;
  state.anyResult = false;
}

void SetExeFolderAsCurrentDir() { QDir::setCurrent(ProgramFolder()); }

float HalfToFloat(uint16_t half) {
  const uint32_t sign = uint32_t(half & 0x8000u) << 16;
  int32_t exponent = (half >> 10) & 0x1F;
  uint32_t mantissa = half & 0x3FFu;
  if (exponent == 0) {
    if (mantissa == 0) return BitsFloat(sign);
    // A subnormal half is a normal single: shift the leading one into place.
    exponent = 1;
    // For 0x0001 this shifts ten times and leaves exponent -9, which the last line turns into 103,
    // that is 2^-24.
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --exponent;
    }
    mantissa &= 0x3FFu;
  } else if (exponent == 31) {
    return BitsFloat(sign | 0x7F800000u | (mantissa << 13));
  }
  // 112 is the difference of the two exponent biases, 127 - 15. 0x3C00 has exponent 15, becomes
  // 127 and gives 1.0.
  return BitsFloat(sign | (uint32_t(exponent + 112) << 23) | (mantissa << 13));
}

uint16_t FloatToHalf(float value) {
  const uint32_t bits = FloatBits(value);
  const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const int32_t biased = int32_t((bits >> 23) & 0xFFu);
  uint32_t mantissa = bits & 0x7FFFFFu;
  int32_t exponent = biased - 112;
  // A zero or a value below half the smallest subnormal keeps only its sign.
  if ((bits & 0x7FFFFFFFu) == 0) return sign;
  if (exponent <= 0) {
    if (biased <= 101) return sign;
    // Restores the implicit leading one and shifts by 1 to 11 places. 2^-25 has biased exponent
    // 102, so 0x800000 >> 11 = 0x1000; that is the rounding bit, and the result is 0x0001. A carry
    // out of the largest subnormal correctly yields 0x0400, the smallest normal half.
    uint32_t m = (mantissa | 0x800000u) >> (1 - exponent);
    if ((m & 0x1000u) != 0) m += 0x2000u;
    return static_cast<uint16_t>(sign | (m >> 13));
  }
  if (biased == 255) {
    if (mantissa == 0) return static_cast<uint16_t>(sign | 0x7C00u);
    // A NaN whose payload lies below the half's bits stays a (quiet) NaN.
    uint32_t payload = mantissa >> 13;
    if (payload == 0) payload = 0x200u;
    return static_cast<uint16_t>(sign | 0x7C00u | payload);
  }
  // Bit 12 is the highest dropped bit, and 0x2000 is one unit of the last kept one. For 65520 the
  // mantissa 0x7FF000 carries into bit 23, the exponent goes from 30 to 31 and the result is
  // infinity, which is why the range check follows the rounding.
  if ((mantissa & 0x1000u) != 0) {
    mantissa += 0x2000u;
    if ((mantissa & 0x800000u) != 0) {
      mantissa = 0;
      ++exponent;
    }
  }
  if (exponent > 30) return static_cast<uint16_t>(sign | 0x7C00u);
  return static_cast<uint16_t>(sign | (uint32_t(exponent) << 10) | (mantissa >> 13));
}

// Converts a one-byte string and takes its first UTF-16 unit; an empty conversion gives the null
// character.
QChar AnsiCharToWideChar(char c) {
  const QString text = AnsiToString(QByteArray(1, c));
  return text.isEmpty() ? QChar() : text.at(0);
}
