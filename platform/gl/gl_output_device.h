#pragma once
// What a rendering context draws for: a window (a toolkit control that paints
// the frames presented to it) or a bitmap. The context renders off-screen
// into a pbuffer of the device's pixel size and hands each finished frame to
// Present.
//
// Threads: Present is called on the thread that renders with the context; a
// window device passes the frame on to the user-interface thread itself.
//
// Lifetime: a device may go before the contexts that render for it. Each
// device has a token that ends with it (Lifetime); a context keeps a weak
// reference to it and calls the device only while the token lives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum TGLOutputKind : uint8_t { okWindow, okBitmap };
// The byte order of a presented frame's pixels. BGRA is the order most
// pictures use (a 32-bit 0xAARRGGBB in little-endian memory), and the order
// in which Mesa copies a surface with an alpha channel out unchanged; other
// orders, and surfaces without alpha, are converted pixel by pixel.
enum TGLFramePixels : uint8_t { fpRGBA, fpBGRA };

class IGLOutputDevice {
public:
  IGLOutputDevice() = default;
  // A copy is a device of its own, with its own lifetime.
  IGLOutputDevice(const IGLOutputDevice&) {}
  IGLOutputDevice& operator=(const IGLOutputDevice&) { return *this; }
  virtual ~IGLOutputDevice() = default;
  // Expires when this device is destroyed.
  std::weak_ptr<const void> Lifetime() const { return FLifetime; }
  virtual TGLOutputKind Kind() const = 0;
  virtual int PixelWidth() const = 0;
  virtual int PixelHeight() const = 0;
  // The toolkit window's handle; 0 for a bitmap.
  virtual uintptr_t WindowHandle() const = 0;
  // The order Present's pixels come in.
  virtual TGLFramePixels FramePixels() const { return fpRGBA; }
  // A frame of width x height pixels in FramePixels order, 8 bits a channel,
  // rows top first, width * 4 bytes a row.
  virtual void Present(const uint8_t* rgbaRows, int width, int height) = 0;
  // The memory the device shows, when a frame of width x height can be read
  // straight into it: rows top first, width * 4 bytes a row, FramePixels
  // order, alpha ignored as in Present. nullptr when the device has none of
  // that size; the frame then goes through Present.
  virtual uint8_t* FrameTarget(int /*width*/, int /*height*/) { return nullptr; }
  // A frame was read into FrameTarget(width, height).
  virtual void PresentTarget(int /*width*/, int /*height*/) {}

private:
  std::shared_ptr<const char> FLifetime = std::make_shared<const char>('\0');
};

// A device of a fixed size that keeps the last frame presented (a memory
// viewer's target, and the tests' window stand-in).
class TGLOffscreenDevice : public IGLOutputDevice {
public:
  TGLOffscreenDevice(int width, int height, TGLOutputKind kind = okBitmap)
      : Width(width), Height(height), FKind(kind) {}
  TGLOutputKind Kind() const override { return FKind; }
  int PixelWidth() const override { return Width; }
  int PixelHeight() const override { return Height; }
  uintptr_t WindowHandle() const override { return 0; }
  void Present(const uint8_t* rgbaRows, int width, int height) override {
    Frame.assign(rgbaRows, rgbaRows + std::size_t(width) * std::size_t(height) * 4);
    FrameWidth = width;
    FrameHeight = height;
    ++Presented;
  }

  int Width;
  int Height;
  std::vector<uint8_t> Frame;
  int FrameWidth = 0;
  int FrameHeight = 0;
  int Presented = 0;

private:
  TGLOutputKind FKind;
};
