// The engine's start-up and shut-down: the units' order, the floating-point
// control they leave, running once, and the finalisations in reverse.

#include "engine3d/class_registry.h"
#include "engine3d/engine_units.h"
#include "engine3d/fpu_control.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/texture_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <xmmintrin.h>

namespace engine_units_test {

// The texts must match the trace entries exactly, number included, as the tests compare whole
// strings.
const QStringList kStartOrder = {"1 declarations", "2 declarations", "3 vector geometry", "4 cross-platform",
                                 "5 log",          "6 GL entry points", "7 persistence",   "8 colours",
                                 "9 contexts",     "10 XCollection",   "11 vector lists",  "12 images",
                                 "13 coordinates", "14 multitexture", "15 textures",       "16 materials",
                                 "17 platform context"};

// Builds the trace expected of a shut-down: the last step comes first, each marked with a tilde,
// so the list begins with "~17 platform context" and ends with "~1 declarations".
QStringList Reversed(const QStringList& start) {
  QStringList reversed;
  for (auto step = start.crbegin(); step != start.crend(); ++step) reversed << u'~' + *step;
  return reversed;
}

TEST(EngineUnits, StartupRunsTheUnitsInOrderOnceAndShutdownReverses) {
  // The engine may already be running, and a start-up would then do nothing.
  EngineShutdown();
  // Unmasked division by zero and x87 at 24-bit precision, rounding down: what
  // the steps must replace.
  const uint32_t savedCsr = _mm_getcsr();
  _mm_setcsr((savedCsr & ~SseControlMask) | (0x1F80u & ~0x0200u) | 0x2000u);
  // Bit 2 is clear, which unmasks division by zero; precision bits 8-9 are 0 for 24 bits, and
  // rounding bits 10-11 are 1 for down.
  const uint16_t unusual = 0x043B;
  asm volatile("fldcw %0" : : "m"(unusual));

  // The trace keeps growing over the whole process, so later checks look only at entries past this
  // size.
  const qsizetype before = EngineStartupTrace().size();
  EngineStartup();
  EXPECT_TRUE(EngineStarted());
  EXPECT_EQ(CurrentSseControlStatus() & SseControlMask, EngineSseControl);
  // The mask leaves out the reserved bits and compares the exception masks, precision, rounding
  // and infinity control.
  EXPECT_EQ(CurrentX87ControlWord() & 0x1F3F, EngineX87ControlWord & 0x1F3F);
  // Volatile keeps the compiler from working out the quotient itself. The division has to run
  // under the new control, where a still unmasked exception would end the process.
  volatile float zero = 0.0f;
  const float quotient = 1.0f / zero;
  EXPECT_TRUE(std::isinf(quotient) && quotient > 0);
  // The same check for the x87 unit, which long double arithmetic uses, while the float division
  // above goes through SSE.
  volatile long double extendedZero = 0.0L;
  const long double extendedQuotient = 1.0L / extendedZero;
  EXPECT_EQ(extendedQuotient, std::numeric_limits<long double>::infinity());
  EXPECT_NE(GLContextManager(), nullptr);
  EXPECT_NE(GetClass(QStringLiteral("TPersistentObjectList")), nullptr);
  EXPECT_EQ(EngineStartupTrace().mid(before), kStartOrder);

  EngineStartup();
  EXPECT_EQ(EngineStartupTrace().size(), before + kStartOrder.size()) << "a second start-up runs nothing";

  EngineShutdown();
  EXPECT_FALSE(EngineStarted());
  EXPECT_EQ(GLContextManager(), nullptr);
  EXPECT_EQ(EngineStartupTrace().mid(before + kStartOrder.size()), Reversed(kStartOrder));
  EngineShutdown();
  EXPECT_EQ(EngineStartupTrace().size(), before + 2 * kStartOrder.size()) << "a second shut-down runs nothing";

  // The tests below read the trace and the class registry without starting the engine, so it is
  // left running. The saved SSE control goes back last, because the start-up sets its own.
  EngineStartup();
  _mm_setcsr(savedCsr);
}

TEST(EngineUnits, StartupRegistersTheCoordinatesAfterTheImages) {
  const QStringList trace = EngineStartupTrace();
  // The last occurrence belongs to the latest start-up, as the trace may hold several. Were it
  // missing, the index of -1 would make the next check read entry 0, hence the assertion.
  const qsizetype images = trace.lastIndexOf(QStringLiteral("12 images"));
  ASSERT_GE(images, 0);
  EXPECT_EQ(trace.value(images + 1), QStringLiteral("13 coordinates"));
  for (const char* name : {"TGLCoordinates2", "TGLCoordinates3", "TGLCoordinates4"})
    EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
}

TEST(EngineUnits, StartupRegistersTheTextureImagesAfterTheMultitextureUnit) {
  // Step 15 follows the multitexture unit (14): the texture-image classes are
  // registered by name, and a ".bmp" file reads as a bitmap.
  const QStringList trace = EngineStartupTrace();
  const qsizetype multitexture = trace.lastIndexOf(QStringLiteral("14 multitexture"));
  ASSERT_GE(multitexture, 0);
  // value() gives an empty string past the end, so a trace that stops early fails the comparison
  // without an invalid access.
  EXPECT_EQ(trace.value(multitexture + 1), QStringLiteral("15 textures"));
  for (const char* name : {"TGLBlankImage", "TGLPersistentImage", "TGLPicFileImage", "TGLCubeMapImage"}) {
    EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
    // The texture images have a lookup of their own besides the general class registry, and each
    // name must be found in both.
    EXPECT_NE(FindTextureImageClass(QString::fromLatin1(name)), nullptr) << name;
  }
}

TEST(EngineUnits, StartupRunsTheMaterialUnit) {
  // Step 16 runs between the textures (15) and the platform context (17):
  // materials register TGLMaterialLibrary, TGLMaterial and TGLShader.
  const QStringList trace = EngineStartupTrace();
  const qsizetype textures = trace.lastIndexOf(QStringLiteral("15 textures"));
  ASSERT_GE(textures, 0);
  // mid() returns fewer entries when the trace ends early, so a missing step also shows up as a
  // difference.
  EXPECT_EQ(trace.mid(textures + 1, 2), (QStringList{"16 materials", "17 platform context"}));
  for (const char* name : {"TGLMaterialLibrary", "TGLMaterial", "TGLShader"})
    EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
}

}  // namespace engine_units_test
