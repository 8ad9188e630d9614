#pragma once
// The multitexture coordinator: where texture coordinates, their generation,
// coordinate arrays and texture enables go. Drawing code calls the routed
// entry points of the current context's coordinator instead of GL; the mode
// sends each call to no unit, the main unit, the second unit, both, or a list
// of units. The entries are plain function references re-pointed only when the
// mode changes, so a routed call costs one indirect call (the arbitrary mode
// loops over its list).
//
// Per mode:
//   null       nothing
//   main       the context's own GL function
//   second     coordinates: glMultiTexCoord on GL_TEXTURE1; generation and
//              enables: active unit 1, then the call (the unit stays 1);
//              arrays: client unit 1, the call, client unit 0
//   dual       the main unit's call, then the second unit's as above (the
//              active unit stays 1)
//   arbitrary  per listed unit in order: glMultiTexCoord with its constant;
//              active unit := its index, the call; client unit := it, the
//              call (the client unit stays the last)
// Active-unit changes go through the context's state cache (nothing is sent
// for an unchanged unit); client-unit changes go to glClientActiveTexture.
//
// Programming errors raise EAssertionFailed: second, dual or arbitrary mode
// without ARB_multitexture, push or pop while updating, pop of an empty stack,
// applying the undefined mode, GetBitWiseMapping in the null or undefined mode.
//
// Threads: a coordinator belongs to its context and is used on the thread
// where that context is current.

#include "engine3d/gl_context.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

enum TMapTexCoordMode : uint8_t { mtcmUndefined, mtcmNull, mtcmMain, mtcmDual, mtcmSecond, mtcmArbitrary };

class TGLMultitextureCoordinator : public TAbstractMultitextureCoordinator {
public:
  // Starts undefined, then maps to no unit.
  explicit TGLMultitextureCoordinator(TGLContext* AOwner);
  ~TGLMultitextureCoordinator() override;
  static const TMultitextureCoordinatorClass& StaticClass();
  const TMultitextureCoordinatorClass& ClassType() const override { return StaticClass(); }

  TMapTexCoordMode MapTexCoordMode() const { return FMapTexCoordMode; }
  // The mode's MapTexCoordTo... (the arbitrary mode keeps its stored list).
  void SetMapTexCoordMode(TMapTexCoordMode mode);
  bool SecondTextureUnitForbidden() const { return FSecondTextureUnitForbidden; }

  // While updating these only record the asked mode; the last request wins.
  void MapTexCoordToNull();
  void MapTexCoordToMain();
  void MapTexCoordToSecond();
  void MapTexCoordToDual();
  // units: GL unit constants (GL_TEXTURE0 + n); highIndex is the last index used.
  void MapTexCoordToArbitrary(const GLuint* units, int highIndex);
  void MapTexCoordToArbitrary(const std::vector<GLuint>& units);
  // Bit n (0..7) selects GL_TEXTURE0 + n, in increasing order.
  void MapTexCoordToArbitrary(uint32_t bitWiseUnits);
  void MapTexCoordToArbitraryAdd(uint32_t bitWiseUnits);
  // The units of the mode in effect (the recorded one while updating) as bits.
  uint32_t GetBitWiseMapping() const;
  // The unit constants of the arbitrary mode.
  std::vector<GLuint> ComplexMapping() const;

  void BeginUpdate();
  void EndUpdate();
  void PushState();
  void PopState();

  void ForbidSecondTextureUnit() { FSecondTextureUnitForbidden = true; }
  void AllowSecondTextureUnit() { FSecondTextureUnitForbidden = false; }

private:
  friend struct TMultitextureRoutes;
  void SetMode(TMapTexCoordMode mode);
  void ApplyMode(TMapTexCoordMode mode);
  void PointEntries(TMapTexCoordMode mode);
  void RequireMultitexture() const;

  TMapTexCoordMode FMapTexCoordMode = mtcmUndefined;
  bool FSecondTextureUnitForbidden = false;
  int32_t FUpdCount = 0;
  TMapTexCoordMode FUpdNewMode = mtcmUndefined;
  std::vector<TMapTexCoordMode> FStateStack;
  std::vector<GLuint> FComplexMapping;
  int32_t FComplexMappingN = -1;

public:
  // The routed entry points, each with its GL function's signature.
  void (*TexCoord2f)(GLfloat s, GLfloat t) = nullptr;
  void (*TexCoord2fv)(const GLfloat* v) = nullptr;
  void (*TexCoord3f)(GLfloat s, GLfloat t, GLfloat r) = nullptr;
  void (*TexCoord3fv)(const GLfloat* v) = nullptr;
  void (*TexCoord4f)(GLfloat s, GLfloat t, GLfloat r, GLfloat q) = nullptr;
  void (*TexCoord4fv)(const GLfloat* v) = nullptr;
  void (*TexGenf)(GLenum coord, GLenum pname, GLfloat param) = nullptr;
  void (*TexGenfv)(GLenum coord, GLenum pname, const GLfloat* params) = nullptr;
  void (*TexGeni)(GLenum coord, GLenum pname, GLint param) = nullptr;
  void (*TexGeniv)(GLenum coord, GLenum pname, const GLint* params) = nullptr;
  void (*TexCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* data) = nullptr;
  void (*EnableClientState)(GLenum array) = nullptr;
  void (*DisableClientState)(GLenum array) = nullptr;
  void (*Enable)(GLenum cap) = nullptr;
  void (*Disable)(GLenum cap) = nullptr;
};

// The coordinator of the calling thread's current context, created on first
// request from the registered class. Cached per thread and fetched again when
// the cached one belongs to another context (or any coordinator was freed since).
// EAbort when no context is current; null when the registered class is not a
// TGLMultitextureCoordinator.
TGLMultitextureCoordinator* ThreadMultitextureCoordinator();

// Start-up step 14: contexts create TGLMultitextureCoordinator.
void MultitextureUnitInitialization();
