#pragma once
// Raw pixel blocks (described by a GL client format, a GL data type, a width
// and a height; rows follow one another without padding) converted between
// formats and types, resized with a separable filter, and reduced to a chain
// of mipmap levels. Nothing here touches a GL context: the callers are the
// engine's image classes, which convert to RGBA bytes, resize before an upload
// (Lanczos3Filter) and build mipmaps (TriangleFilter).
//
// Every operation goes through the working pixel of image_codecs.h (four
// singles, 255 = full). Failures raise EGLImageUtils; the working arrays are
// freed first and the destination may be partly written.
//
// Threads: every routine works only on the memory it is given and may run on
// any thread.

#include <GL/gl.h>

#include <QString>

#include <span>
#include <stdexcept>

class EGLImageUtils : public std::runtime_error {
public:
  explicit EGLImageUtils(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

private:
  QString message_;
};

// Distance in source pixels -> weight. Every filter is sampled over a window
// of kImageFilterSupport source pixels on each side of the centre (scaled
// when reducing).
using TImageFilter = float (*)(float x);
inline constexpr float kImageFilterSupport = 5.0f;

// 1 - |x| for |x| < 1, else 0.
float TriangleFilter(float x);
// 1 at 0; 0 for |x| >= 3; else 3 sin(pi x) sin(pi x / 3) / (pi x)^2.
float Lanczos3Filter(float x);

// Converts width x height pixels. Nothing happens for a width below 1; a
// height below 1 counts as 1.
void ConvertPixels(const void* source, void* destination, GLenum sourceFormat, GLenum destinationFormat,
                   GLenum sourceType, GLenum destinationType, int width, int height);

// Resizes an image of one format and type. Nothing happens when either width
// is below 1; heights below 1 count as 1. The filter's weights are used as
// they come (not normalised).
void ResampleImage(const void* source, void* destination, GLenum format, GLenum type, TImageFilter filter,
                   int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// Writes one level per entry of levels, each half the size of the one before
// (at least 1 x 1), starting from the width x height source. Each entry must
// hold its level's pixels in the given format and type. Nothing happens for a
// width below 1; a height below 1 counts as 1.
void BuildMipmapChain(const void* source, std::span<void* const> levels, GLenum format, GLenum type,
                      TImageFilter filter, int width, int height);
