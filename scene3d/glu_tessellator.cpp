#include "scene3d/glu_tessellator.h"

#include "platform/rtl/assertions.h"

#include <GL/glu.h>

#include <new>
#include <utility>

namespace {

// GLU takes every callback as a function of no arguments.
template <class F>
_GLUfuncptr AsGLUTessCallback(F* function) {
  return reinterpret_cast<_GLUfuncptr>(function);
}

// The tessellator whose GLU call the thread is in. Callbacks find their
// wrapper here rather than in GLU's polygon data, which GLU sets to null when
// it recovers from a call out of order (a contour before the polygon).
thread_local TGLUTessellator* tActiveTessellator = nullptr;

class TGLUActiveScope {
public:
  explicit TGLUActiveScope(TGLUTessellator* tess) : FPrevious(tActiveTessellator) { tActiveTessellator = tess; }
  ~TGLUActiveScope() { tActiveTessellator = FPrevious; }
  TGLUActiveScope(const TGLUActiveScope&) = delete;
  TGLUActiveScope& operator=(const TGLUActiveScope&) = delete;

private:
  TGLUTessellator* FPrevious;
};

}  // namespace

std::string GLUErrorText(GLenum code) {
  const GLubyte* text = gluErrorString(code);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

void TTessellationOutcome::RaiseIfFailed(const char* separator, const char* unit, int line) const {
  if (Failure) std::rethrow_exception(Failure);
  if (Error != 0) RaiseAssertion(std::to_string(Error) + separator + GLUErrorText(Error), unit, line);
}

TGLUTessellator::TGLUTessellator() : FTess(gluNewTess()) {
  if (FTess == nullptr) throw std::bad_alloc();
  gluTessCallback(FTess, GLU_TESS_BEGIN_DATA, AsGLUTessCallback(&TGLUTessellator::Begin));
  gluTessCallback(FTess, GLU_TESS_VERTEX_DATA, AsGLUTessCallback(&TGLUTessellator::VertexOut));
  gluTessCallback(FTess, GLU_TESS_END_DATA, AsGLUTessCallback(&TGLUTessellator::End));
  gluTessCallback(FTess, GLU_TESS_ERROR_DATA, AsGLUTessCallback(&TGLUTessellator::Error));
  gluTessCallback(FTess, GLU_TESS_COMBINE_DATA, AsGLUTessCallback(&TGLUTessellator::Combine));
}

TGLUTessellator::~TGLUTessellator() {
  TGLUActiveScope active(this);
  gluDeleteTess(FTess);
}

void TGLUTessellator::SetWindingRule(GLenum rule) {
  TGLUActiveScope active(this);
  gluTessProperty(FTess, GLU_TESS_WINDING_RULE, rule);
}

void TGLUTessellator::SetBoundaryOnly(bool value) {
  TGLUActiveScope active(this);
  gluTessProperty(FTess, GLU_TESS_BOUNDARY_ONLY, value ? GL_TRUE : GL_FALSE);
}

void TGLUTessellator::SetNormal(const TVector3f& normal) {
  TGLUActiveScope active(this);
  gluTessNormal(FTess, normal.X, normal.Y, normal.Z);
}

void TGLUTessellator::SetTrianglesOnly(bool value) {
  TGLUActiveScope active(this);
  gluTessCallback(FTess, GLU_TESS_EDGE_FLAG_DATA, value ? AsGLUTessCallback(&TGLUTessellator::EdgeFlag) : nullptr);
}

void TGLUTessellator::BeginPolygon() {
  TGLUActiveScope active(this);
  gluTessBeginPolygon(FTess, this);
}

void TGLUTessellator::BeginContour() {
  TGLUActiveScope active(this);
  gluTessBeginContour(FTess);
}

void TGLUTessellator::Vertex(const TVector3f& position, void* data) {
  GLdouble coords[3] = {position.X, position.Y, position.Z};
  TGLUActiveScope active(this);
  gluTessVertex(FTess, coords, data);
}

void TGLUTessellator::Vertex(const double position[3], void* data) {
  // GLU takes a non-const pointer but copies the coordinates at once.
  GLdouble coords[3] = {position[0], position[1], position[2]};
  TGLUActiveScope active(this);
  gluTessVertex(FTess, coords, data);
}

void TGLUTessellator::EndContour() {
  TGLUActiveScope active(this);
  gluTessEndContour(FTess);
}

void TGLUTessellator::EndPolygon() {
  TGLUActiveScope active(this);
  gluTessEndPolygon(FTess);
}

TGLUTessellator* TGLUTessellator::Active() { return tActiveTessellator; }

template <class F>
void TGLUTessellator::Guarded(F&& step) noexcept {
  if (FOutcome.Failed()) return;
  try {
    std::forward<F>(step)();
  } catch (...) {
    FOutcome.Failure = std::current_exception();
  }
}

void TGLUTessellator::Begin(GLenum type, void* /*polygonData*/) {
  auto* tess = Active();
  tess->Guarded([&] {
    if (tess->OnBegin) tess->OnBegin(type);
    tess->FOpen = true;
  });
}

void TGLUTessellator::VertexOut(void* vertexData, void* /*polygonData*/) {
  auto* tess = Active();
  tess->Guarded([&] {
    if (tess->OnVertex) tess->OnVertex(vertexData);
  });
}

void TGLUTessellator::End(void* /*polygonData*/) {
  auto* tess = Active();
  // A primitive that began is closed even after a failure, so the GL is not
  // left between begin and end.
  if (!tess->FOpen) return;
  tess->FOpen = false;
  try {
    if (tess->OnEnd) tess->OnEnd();
  } catch (...) {
    if (!tess->FOutcome.Failure) tess->FOutcome.Failure = std::current_exception();
  }
}

void TGLUTessellator::EdgeFlag(GLboolean /*flag*/, void* /*polygonData*/) {}

void TGLUTessellator::Error(GLenum code, void* /*polygonData*/) {
  auto* tess = Active();
  if (tess->FOutcome.Error == 0) tess->FOutcome.Error = code;
}

void TGLUTessellator::Combine(const double coords[3], void* /*vertexData*/[4], const float /*weight*/[4],
                              void** outData, void* /*polygonData*/) {
  auto* tess = Active();
  // GLU needs a vertex whatever happens; after a failure it gets this one,
  // whose output is suppressed with everything else.
  static TVector3f discarded{};
  void* data = &discarded;
  tess->Guarded([&] {
    if (tess->OnCombine) {
      data = tess->OnCombine(coords);
    } else {
      TVector3f* fresh = tess->OnNewVertex ? tess->OnNewVertex() : &tess->FOwnVertices.emplace_back();
      *fresh =
          TVector3f{{{static_cast<float>(coords[0]), static_cast<float>(coords[1]), static_cast<float>(coords[2])}}};
      data = fresh;
    }
    ++tess->FCombined;
  });
  *outData = data;
}
