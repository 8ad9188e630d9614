#pragma once
// The engine's platform helpers: component style, message box, millisecond and
// high-resolution timing, screen capabilities, packed colours, operating-system
// errors, half-precision floats and the code page.
//
// Timing: GetTickCountMs and the performance counter read the monotonic clock
// (nanoseconds), so neither jumps with the time of day nor wraps.
// ElapsedMilliseconds counts from the engine's start-up on the same clock; tests
// inject a clock with SetElapsedClock.
//
// Threads: ElapsedMilliseconds, the timing and the conversions may be called
// from any thread; the screen, message-box and bitmap helpers on the
// user-interface thread only.

#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"
#include "platform/ui/control_types.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

bool HasSubComponentStyle(const TComponent* component);

// A modal message box with the text, the caption and an OK button.
void ShowMessageWithCaption(const QString& text, const QString& caption);

// Milliseconds of the monotonic clock, 64 bits wide.
uint64_t GetTickCountMs();

constexpr TColor PackRGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16));
}
constexpr uint8_t RedByteOf(TColor colour) { return static_cast<uint8_t>(uint32_t(colour) & 0xFFu); }
constexpr uint8_t GreenByteOf(TColor colour) { return static_cast<uint8_t>((uint32_t(colour) >> 8) & 0xFFu); }
constexpr uint8_t BlueByteOf(TColor colour) { return static_cast<uint8_t>((uint32_t(colour) >> 16) & 0xFFu); }

class EOSError : public std::runtime_error {
public:
  EOSError(const QString& message, int errorCode)
      : std::runtime_error(message.toStdString()), message_(message), error_code_(errorCode) {}
  const QString& Message() const { return message_; }
  int ErrorCode() const { return error_code_; }

private:
  QString message_;
  int error_code_;
};

// EOSError "OS Error : " followed by the system's text for errno.
[[noreturn]] void RaiseLastOSErrorWithText();

struct TGLDeviceCapabilities {
  int Xdpi = 0;       // horizontal pixels per inch
  int Ydpi = 0;       // vertical pixels per inch
  int Depth = 0;      // bits per pixel
  int NumColors = 0;  // colours of a palette screen (8 bits or fewer); -1 above
};
TGLDeviceCapabilities GetScreenDeviceCaps();
int GetScreenPixelsPerInch();
int GetScreenBitsPerPixel();

// Device and custom formats give the screen's bits per pixel.
int PixelFormatToBitCount(TPixelFormat format);
uint8_t* BitmapScanLine(TBitmap& bitmap, int row);

// The monotonic clock in nanoseconds; its frequency is 10^9 per second.
void ReadPerformanceCounter(int64_t& counter);
bool ReadPerformanceFrequency(int64_t& frequency);

// Milliseconds since the engine's start-up; successive results increase
// strictly: calls within one millisecond add steps of 0.1 (0.1, 0.2, ...), and
// a result never falls below one already given.
double ElapsedMilliseconds();
// Takes the start value: the engine's start-up runs it once.
void StartElapsedMilliseconds();
// Replaces the clock that ElapsedMilliseconds reads (nanoseconds); an empty
// function restores the monotonic clock. The last value and step are reset.
void SetElapsedClock(std::function<int64_t()> nanoseconds);

// Makes the program folder (the executable's, unless redirected) current.
void SetExeFolderAsCurrentDir();

// IEEE 754 binary16 <-> binary32. FloatToHalf rounds half up at the last kept
// bit, keeps the sign of values too small for a half, and keeps a NaN a NaN.
float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);

// One character of the system's ANSI code page.
QChar AnsiCharToWideChar(char c);
