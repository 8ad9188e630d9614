#pragma once
// TGLUTessellator: GLU's polygon tessellator behind a class that keeps C++
// exceptions out of GLU's C code.
//
// The output goes to the std::function members (begin, vertex, end), which
// draw through the GL function table or collect loops or triangles as their
// owner wants.
// Nothing thrown crosses GLU: a GLU error reported to the error callback and
// an exception raised by one of the output functions are both recorded, the
// first one stops the output that follows (a primitive that began still
// ends), and the caller raises it through
// TTessellationOutcome once the tessellator is deleted and its buffers are
// freed:
//
//   TTessellationOutcome outcome;
//   {
//     TGLUTessellator tess;  // with the vertex buffers in the same scope
//     ... BeginPolygon, contours, EndPolygon ...
//     outcome = tess.Outcome();
//   }
//   outcome.RaiseIfFailed(": ", "nodes", __LINE__);
//
// Vertices where edges cross (the combine callback) are new TVector3f points:
// from OnNewVertex when it is set, else from the tessellator's own storage,
// which grows for as many as the polygon needs and keeps every address until
// the tessellator is deleted. Their vertex data is the point itself, so the
// output of a polygon whose vertex data are TVector3f points is always a
// TVector3f point. An owner whose vertex data are something else (points in
// double precision) makes its own with OnCombine.
//
// Threads: one thread; a tessellator draws on the thread whose GL table its
// output functions use.

#include "engine3d/vector_types.h"

#include <GL/gl.h>

#include <deque>
#include <exception>
#include <functional>
#include <string>

struct GLUtesselator;

// What a tessellation ended with: a GLU error code (0 for none) and the first
// exception of an output function.
struct TTessellationOutcome {
  GLenum Error = 0;
  std::exception_ptr Failure;

  bool Failed() const { return Error != 0 || Failure != nullptr; }
  // Rethrows the output function's exception; else, for a GLU error, raises
  // EAssertionFailed with "<code in decimal><separator><GLU's error text>"
  // followed by unit and line; else nothing.
  void RaiseIfFailed(const char* separator, const char* unit, int line) const;
};

// GLU's text for an error code.
std::string GLUErrorText(GLenum code);

class TGLUTessellator {
public:
  // std::bad_alloc when GLU cannot make a tessellator.
  TGLUTessellator();
  ~TGLUTessellator();
  TGLUTessellator(const TGLUTessellator&) = delete;
  TGLUTessellator& operator=(const TGLUTessellator&) = delete;

  // A primitive begins (GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP, or
  // GL_LINE_LOOP for a boundary-only tessellator).
  std::function<void(GLenum type)> OnBegin;
  // One vertex of the current primitive: the data given with it to Vertex, or
  // a combined point.
  std::function<void(void* vertexData)> OnVertex;
  std::function<void()> OnEnd;
  // Storage for one combined point; empty: the tessellator's own storage.
  std::function<TVector3f*()> OnNewVertex;
  // The vertex data of a combined point, made from GLU's coordinates as they
  // are (double precision); it must stay valid until EndPolygon returns. When
  // set, it replaces the TVector3f point of OnNewVertex or the own storage.
  std::function<void*(const double coords[3])> OnCombine;

  // GLU_TESS_WINDING_ODD (GLU's default), _NONZERO, _POSITIVE, _NEGATIVE or
  // _ABS_GEQ_TWO.
  void SetWindingRule(GLenum rule);
  // Only the boundaries of the filled region, as line loops.
  void SetBoundaryOnly(bool value);
  void SetNormal(const TVector3f& normal);
  // Separate triangles only (every primitive GL_TRIANGLES, no fans or
  // strips), as GLU gives them while an edge-flag callback is registered; the
  // flags themselves are dropped. Off by default.
  void SetTrianglesOnly(bool value);

  void BeginPolygon();
  void BeginContour();
  // The coordinates are copied (in double precision); data must stay valid
  // until EndPolygon returns.
  void Vertex(const TVector3f& position, void* data);
  // The same with coordinates in double precision, passed on unrounded.
  void Vertex(const double position[3], void* data);
  void EndContour();
  // Runs the tessellation: the output functions are called from here.
  void EndPolygon();

  TTessellationOutcome Outcome() const { return FOutcome; }
  // How many combined points the polygon made.
  size_t CombinedVertices() const { return FCombined; }

private:
  static void Begin(GLenum type, void* polygonData);
  static void VertexOut(void* vertexData, void* polygonData);
  static void End(void* polygonData);
  static void EdgeFlag(GLboolean flag, void* polygonData);
  static void Error(GLenum code, void* polygonData);
  static void Combine(const double coords[3], void* vertexData[4], const float weight[4], void** outData,
                      void* polygonData);

  // The wrapper a callback belongs to.
  static TGLUTessellator* Active();
  // Runs an output step unless an earlier one failed; records its exception.
  template <class F>
  void Guarded(F&& step) noexcept;

  GLUtesselator* FTess;
  TTessellationOutcome FOutcome;
  std::deque<TVector3f> FOwnVertices;
  size_t FCombined = 0;
  bool FOpen = false;  // a primitive began and has not ended
};
