#include "scene3d/picking.h"

#include "engine3d/gl_context.h"
#include "scene3d/base_scene_object.h"

#include <algorithm>
#include <cstdint>

namespace picking_unit {

// -1, 0, +1 by the record keys of the list's sort type; computed in single
// precision as the depths are stored.
int CompareRecords(TPickSortType sortType, const TPickRecord& a, const TPickRecord& b) {
  switch (sortType) {
    case psName: {
      const QString nameA = a.AObject ? a.AObject->Name() : QString();
      const QString nameB = b.AObject ? b.AObject->Name() : QString();
      const int c = QString::compare(nameA, nameB, Qt::CaseInsensitive);
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case psMinDepth: {
      const float d = a.ZMin - b.ZMin;
      return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    case psMaxDepth: {
      const float d = a.ZMax - b.ZMax;
      return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    case psDefault:
      break;
  }
  return 0;
}

// A raw selection depth (0 .. 2^32 - 1) as 0 .. 1.
float NormalisedDepth(GLuint raw) { return static_cast<float>(static_cast<double>(raw >> 1) / 2147483647.0); }

}  // namespace picking_unit

// ---- TGLPickList -------------------------------------------------------------------------

TGLPickList::TGLPickList(TPickSortType aSortType) : FSortType(aSortType) {}

TGLPickList::~TGLPickList() { Clear(); }

void TGLPickList::AddHit(TGLBaseSceneObject* obj, const TPickSubObjects& subObj, float zMin, float zMax) {
  auto* record = new TPickRecord;
  record->AObject = obj;
  record->SubObjects = subObj;
  record->ZMin = zMin;
  record->ZMax = zMax;
  // The list is kept sorted, so placing the new record after every record
  // that does not sort behind it is the same as sorting the whole list again,
  // and keeps equal keys in the order they came.
  int32_t at = Count();
  if (FSortType != psDefault) {
    while (at > 0 && picking_unit::CompareRecords(FSortType, *Record(at - 1), *record) > 0) --at;
  }
  Insert(at, record);
}

void TGLPickList::Clear() {
  for (int32_t i = 0; i < Count(); ++i) delete Record(i);
  TPersistentObjectList::Clear();
}

int32_t TGLPickList::FindObject(const TGLBaseSceneObject* AObject) const {
  if (AObject == nullptr) return -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (Record(i)->AObject == AObject) return i;
  return -1;
}

// ---- TGLSelectRenderModeTechnique --------------------------------------------------------

TGLBaseSceneObject* TGLSelectRenderModeTechnique::CurrentObject() const {
  // The object of the name loaded last: a proxy that draws its master hands
  // the current name back to itself afterwards.
  if (FCurrentName == 0 || FCurrentName > FObjectStack.size()) return nullptr;
  return FObjectStack[FCurrentName - 1];
}

void TGLSelectRenderModeTechnique::SetCurrentObject(TGLBaseSceneObject* obj) {
  if (FObjectStack.empty()) FObjectStack.resize(kObjectTableStart);
  if (FCurrentName >= FObjectStack.size()) FObjectStack.resize(FObjectStack.size() * 2);
  FObjectStack[FCurrentName] = obj;
  ThreadGLFunctions().LoadName(FCurrentName);
  ++FCurrentName;
}

void TGLSelectRenderModeTechnique::SetObjectCountGuess(int32_t value) { FObjectCountGuess = std::max(value, 8); }

bool TGLSelectRenderModeTechnique::IsSupported() {
  TGLContext* context = ThreadCurrentContext();
  return context != nullptr && context->GL().VERSION_1_1;
}

void TGLSelectRenderModeTechnique::Start() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  const size_t usable = static_cast<size_t>(FObjectCountGuess) * 4;
  FBuffer.assign(usable + 32, 0);
  gl.SelectBuffer(static_cast<GLsizei>(usable), FBuffer.data());
  gl.RenderMode(GL_SELECT);
  gl.InitNames();
  FCurrentName = 0;
  FObjectStack.assign(kObjectTableStart, nullptr);
  FStackPosition = 0;
  gl.PushName(0);
}

bool TGLSelectRenderModeTechnique::Stop() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Flush();
  const GLint hits = gl.RenderMode(GL_RENDER);
  FHits = hits;
  if (hits < 0) {
    // Twice the room for the next pass: a pick over many objects needs a few
    // passes, not one per missing object.
    FObjectCountGuess = FObjectCountGuess > INT32_MAX / 8 ? INT32_MAX / 4 : FObjectCountGuess * 2;
    return false;
  }
  return true;
}

void TGLSelectRenderModeTechnique::FillPickingList(TGLPickList*& AList) {
  if (AList != nullptr) AList->Clear();
  else AList = new TGLPickList(psDefault);
  if (FHits >= 0) {
    const size_t usable = std::min(FBuffer.size(), static_cast<size_t>(FObjectCountGuess) * 4);
    size_t i = 0;
    for (int32_t hit = 0; hit < FHits; ++hit) {
      if (i + 3 > usable) break;
      const GLuint n = FBuffer[i];
      if (n > usable - i - 3) break;
      const size_t names = i + 3;
      const GLuint zMin = FBuffer[i + 1];
      const GLuint zMax = FBuffer[i + 2];
      i = names + n;
      if (n == 0 || FBuffer[names] >= FCurrentName || FBuffer[names] >= FObjectStack.size()) continue;
      TGLBaseSceneObject* object = FObjectStack[FBuffer[names]];
      if (object == nullptr) continue;
      TPickSubObjects subObjects;
      for (GLuint k = 1; k < n; ++k) subObjects.push_back(static_cast<int32_t>(FBuffer[names + k]));
      AList->AddHit(object, subObjects, picking_unit::NormalisedDepth(zMin), picking_unit::NormalisedDepth(zMax));
    }
  }
  FObjectStack.assign(kObjectTableStart, nullptr);
}
