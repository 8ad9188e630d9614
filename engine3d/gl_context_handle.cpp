/*
 * Keeps one OpenGL object name per rendering context behind a single handle object. Record 0 of
 * FHandles is a placeholder with no context and no name, which lookups return when the wanted
 * context has no record; FLastHandle caches the record selected last. AllocateHandle comes first
 * in a context: it takes over the name of a context sharing lists, or calls the kind's
 * CreateGLName. Handle then gives that name, the changed flags tell where data must be sent again,
 * and DestroyHandle or ContextDestroying removes the records, deleting names through the kind's
 * DeleteGLName.
 */
#include "engine3d/gl_context_handle.h"

#include "engine3d/gl_context_manager.h"
#include "engine3d/stage_log.h"
#include "platform/rtl/assertions.h"

#include <algorithm>

namespace {

const char* const kUnit = "gl_context";

}  // namespace

// ---- TGLContextHandle ----

const TGLContextHandleClass& TGLContextHandle::StaticClass() {
  static const TGLContextHandleClass info("TGLContextHandle", nullptr, nullptr);
  return info;
}

TGLContextHandle::TGLContextHandle() {
  // Record 0 is never removed, so FHandles.front() needs no empty check. The records are held by
  // unique_ptr, so pointers to them survive growth of the vector.
  FHandles.push_back(std::make_unique<TGLRCHandle>());
  FLastHandle = FHandles.front().get();
  if (TGLContextManager* manager = GLContextManager()) manager->AddHandle(this);
}

TGLContextHandle::~TGLContextHandle() {
  // The concrete kind's destructor has released the names already.
  if (TGLContextManager* manager = GLContextManager()) manager->RemoveHandle(this);
}

bool TGLContextHandle::DeletionBlocked() {
  const TGLContext* current = ThreadCurrentContext();
  return current && current->ActivationFailed();
}

// A miss returns record 0 and not null, so callers compare FRenderingContext or test against the
// front record before they use the result. The search starts at 1 because record 0 belongs to no
// context.
TGLRCHandle* TGLContextHandle::FindContextRecord(TGLContext* context) {
  if (!context) context = ThreadCurrentContext();
  if (FLastHandle->FRenderingContext == context) return FLastHandle;
  for (size_t i = 1; i < FHandles.size(); ++i)
    if (FHandles[i]->FRenderingContext == context) return FHandles[i].get();
  return FHandles.front().get();
}

// The cached record goes stale when the thread switches contexts. If the new context has no
// record, the cache falls back to record 0 and Handle returns 0.
void TGLContextHandle::SelectCurrentContextRecord() {
  TGLContext* current = ThreadCurrentContext();
  if (current != FLastHandle->FRenderingContext) FLastHandle = FindContextRecord(current);
}

GLuint TGLContextHandle::Handle() {
  SelectCurrentContextRecord();
  return FLastHandle->FHandle;
}

// The cache is moved off the record before the erase frees it. Starting at begin() + 1 keeps
// record 0 out of reach.
void TGLContextHandle::RemoveRecord(TGLRCHandle* record) {
  if (FLastHandle == record) FLastHandle = FHandles.front().get();
  FHandles.erase(std::remove_if(FHandles.begin() + 1, FHandles.end(),
                                [record](const std::unique_ptr<TGLRCHandle>& r) { return r.get() == record; }),
                 FHandles.end());
}

// Calling it again in a context that has a name returns that name and leaves the owned count
// alone. A result of 0 means failure, which is logged here; CreateAndAllocate can turn it into an
// exception.
GLuint TGLContextHandle::AllocateHandle() {
  if (const GLuint name = Handle()) return name;
  TGLContext* current = ThreadCurrentContext();
  if (!current) {
    GetEngineLog()->LogError(QStringLiteral("Failed to allocate OpenGL identifier - no active rendering context!"));
    return 0;
  }
  // A record left without a name by a failed allocation is used again.
  TGLRCHandle* record = FindContextRecord(current);
  if (record == FHandles.front().get()) {
    FHandles.push_back(std::make_unique<TGLRCHandle>());
    record = FHandles.back().get();
    record->FRenderingContext = current;
  }
  FLastHandle = record;

  bool shared = false;
  // If context A holds name 7 with its changed flag set and B shares lists with A, B's record
  // becomes 7 and changed too, and B also counts it as owned. The lock covers only this walk and
  // is released before CreateGLName runs.
  if (CanShareAcrossContexts()) {
    std::lock_guard guard(TGLContext::SharedContextsLock());
    const std::vector<TGLContext*>& list = current->SharedContexts();
    for (size_t i = list.size(); i-- > 0;) {
      if (list[i] == current) continue;
      const TGLRCHandle* theirs = FindContextRecord(list[i]);
      if (theirs->FRenderingContext == list[i] && theirs->FHandle != 0) {
        record->FHandle = theirs->FHandle;
        record->FChanged = theirs->FChanged;
        current->ChangeOwnedHandlesCount(1);
        shared = true;
        break;
      }
    }
  }
  if (!shared) {
    const GLuint name = CreateGLName();
    record->FHandle = name;
    // A new object has no data yet, so it starts as changed.
    record->FChanged = name != 0;
    if (name != 0) current->ChangeOwnedHandlesCount(1);
  }

  if (record->FHandle == 0) {
    GetEngineLog()->LogError(QStringLiteral("No active rendering context"));
  } else if (OnPrapare) {
    if (TGLContextManager* manager = GLContextManager()) manager->NotifyPreparationNeed();
  }
  return record->FHandle;
}

// With the caller two activations deep and a name in another context, the thread deactivates
// twice, visits that context and activates twice at the end. If the names all belong to the
// caller's context, its activation is not touched.
void TGLContextHandle::DestroyHandle() {
  // The calling thread's context is held as deeply as the caller holds it.
  // A name of that context is deleted in place; reaching another context
  // needs this thread to let go of it wholly (a context another one was made
  // current over could not be activated again), and at the end it is held
  // exactly as deeply again.
  TGLContext* const previous = ThreadCurrentContext();
  const int32_t depth = previous ? previous->ActivationCount() : 0;
  bool left = false;
  std::exception_ptr failure;
  const auto keep = [&failure] {
    if (!failure) failure = std::current_exception();
  };
  // The flag is set before the first Deactivate, so even if one fails, later names of this context
  // go through TryActivate and the restoring loop at the end still runs.
  const auto leavePrevious = [&] {
    left = true;
    for (int32_t i = 0; i < depth; ++i) {
      try {
        previous->Deactivate();
      } catch (...) {
        keep();
      }
    }
  };
  while (FHandles.size() > 1) {
    TGLRCHandle& record = *FHandles.back();
    if (record.FHandle != 0 && record.FRenderingContext) {
      TGLContext* const context = record.FRenderingContext;
      try {
        if (context == previous && !left) {
          // A name deleted already through a context sharing lists is no longer valid.
          if (IsNameValid(record.FHandle)) DeleteGLName(record.FHandle);
        } else {
          if (previous && !left) leavePrevious();
          if (context->TryActivate()) {
            // Caught here and not by the outer handler, so that the Deactivate below still
            // balances the TryActivate.
            try {
              if (IsNameValid(record.FHandle)) DeleteGLName(record.FHandle);
            } catch (...) {
              keep();
            }
            context->Deactivate();
          } else {
            // Its thread would have to let go of it first, which may never
            // happen (the service thread holds its context for good): the name
            // goes with its context instead.
            GetEngineLog()->LogWarning(
                QStringLiteral("GL name %1 is left to its context: the context is in use on another thread")
                    .arg(record.FHandle));
          }
        }
      } catch (...) {
        keep();
      }
      // The count drops whether the name was deleted, failed to be deleted or was left to its
      // context, because the record goes in each case.
      context->ChangeOwnedHandlesCount(-1);
    }
    // The record must outlive the deletion: the texture kind's DeleteGLName finds its context
    // through RenderingContext, which reads FHandles.
    FHandles.pop_back();
  }
  FLastHandle = FHandles.front().get();
  if (left) {
    for (int32_t i = 0; i < depth; ++i) {
      try {
        previous->Activate();
      } catch (...) {
        keep();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// For TGLVirtualHandleTransf this runs twice, from its own destructor and then from
// TGLVirtualHandle's; the second run finds only record 0 and has nothing to delete.
void TGLContextHandle::DestroyHandleOnFree() noexcept {
  RunLoggingExceptions("TGLContextHandle.DestroyHandle", [this] { DestroyHandle(); });
}

// The dying context must be current, since only the current context's record is handled. With name
// 7 held by sharing contexts A and B, ending A drops just A's record; ending B later finds no
// other holder and deletes the object.
void TGLContextHandle::ContextDestroying() {
  TGLContext* current = ThreadCurrentContext();
  if (!current) return;
  bool heldElsewhere = false;
  if (CanShareAcrossContexts()) {
    std::lock_guard guard(TGLContext::SharedContextsLock());
    for (TGLContext* context : current->SharedContexts()) {
      if (context == current) continue;
      const TGLRCHandle* theirs = FindContextRecord(context);
      if (theirs->FRenderingContext == context && theirs->FHandle != 0) {
        heldElsewhere = true;
        break;
      }
    }
  }
  for (size_t i = 1; i < FHandles.size(); ++i) {
    TGLRCHandle* record = FHandles[i].get();
    if (record->FRenderingContext != current || record->FHandle == 0) continue;
    if (!heldElsewhere && IsNameValid(record->FHandle)) DeleteGLName(record->FHandle);
    current->ChangeOwnedHandlesCount(-1);
    // This frees the record. A context has at most one, as AllocateHandle adds one only after the
    // search found none, so the loop can stop here.
    RemoveRecord(record);
    return;
  }
}

bool TGLContextHandle::IsAllocatedForContext(TGLContext* context) {
  const TGLRCHandle* record = FindContextRecord(context);
  return record != FHandles.front().get() && record->FHandle != 0;
}

// The current context wins if it holds a name; otherwise the holder whose record was added first
// is returned, or null if there is none.
TGLContext* TGLContextHandle::RenderingContext() const {
  TGLContext* current = ThreadCurrentContext();
  TGLContext* first = nullptr;
  for (size_t i = 1; i < FHandles.size(); ++i) {
    const TGLRCHandle& record = *FHandles[i];
    if (!record.FRenderingContext || record.FHandle == 0) continue;
    if (record.FRenderingContext == current) return current;
    if (!first) first = record.FRenderingContext;
  }
  return first;
}

// Handle moves FLastHandle to the current context's record, which the return line then reads. A
// context without a name counts as needing data.
bool TGLContextHandle::IsDataNeedUpdate() {
  if (Handle() == 0) SelectCurrentContextRecord();
  return FLastHandle->FHandle == 0 || FLastHandle->FChanged;
}

// Only contexts that hold a name are asked, so a handle with no names counts as updated here
// although IsDataNeedUpdate returns true for it.
bool TGLContextHandle::IsDataComplitelyUpdated() const {
  for (size_t i = 1; i < FHandles.size(); ++i) {
    const TGLRCHandle& record = *FHandles[i];
    if (record.FRenderingContext && record.FHandle != 0 && record.FChanged) return false;
  }
  return true;
}

void TGLContextHandle::NotifyDataUpdated() {
  TGLContext* current = ThreadCurrentContext();
  if (!current) {
    GetEngineLog()->LogError(QStringLiteral("No active rendering context"));
    return;
  }
  // Sharing contexts use the same GL object, so one upload serves them and their flags are cleared
  // together. For a kind that does not share, the other contexts have objects of their own and
  // keep their flags.
  if (CanShareAcrossContexts()) {
    std::lock_guard guard(TGLContext::SharedContextsLock());
    for (TGLContext* context : current->SharedContexts()) {
      TGLRCHandle* record = FindContextRecord(context);
      if (record->FRenderingContext == context && record->FHandle != 0) record->FChanged = false;
    }
  } else {
    TGLRCHandle* record = FindContextRecord(current);
    if (record->FRenderingContext == current && record->FHandle != 0) record->FChanged = false;
  }
}

void TGLContextHandle::NotifyChangesOfData() {
  for (size_t i = 1; i < FHandles.size(); ++i) FHandles[i]->FChanged = true;
  if (OnPrapare)
    if (TGLContextManager* manager = GLContextManager()) manager->NotifyPreparationNeed();
}

// Only the other sharing contexts are looked at; whether the current one holds a name makes no
// difference.
bool TGLContextHandle::IsShared() {
  if (!CanShareAcrossContexts()) return false;
  TGLContext* current = ThreadCurrentContext();
  if (!current) return false;
  std::lock_guard guard(TGLContext::SharedContextsLock());
  for (TGLContext* context : current->SharedContexts()) {
    if (context == current) continue;
    const TGLRCHandle* record = FindContextRecord(context);
    if (record->FRenderingContext == context && record->FHandle != 0) return true;
  }
  return false;
}

// ---- TGLVirtualHandle ----

const TGLContextHandleClass& TGLVirtualHandle::StaticClass() {
  static const TGLContextHandleClass info("TGLVirtualHandle", &TGLContextHandle::StaticClass(),
                                          &TGLContextHandleClass::Construct<TGLVirtualHandle>);
  return info;
}

// Without an OnAllocate handler the name stays 0, which AllocateHandle treats as a failed
// allocation.
GLuint TGLVirtualHandle::CreateGLName() {
  GLuint name = 0;
  if (OnAllocate) OnAllocate(this, name);
  return name;
}

void TGLVirtualHandle::DeleteGLName(GLuint& name) {
  if (DeletionBlocked()) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Errors left by earlier GL calls are cleared first, so that CheckError concerns this deletion
  // alone.
  gl.ClearError();
  if (OnDestroy) OnDestroy(this, name);
  gl.CheckError();
}

const TGLContextHandleClass& TGLVirtualHandleTransf::StaticClass() {
  static const TGLContextHandleClass info("TGLVirtualHandleTransf", &TGLVirtualHandle::StaticClass(),
                                          &TGLContextHandleClass::Construct<TGLVirtualHandleTransf>);
  return info;
}

// ---- TGLListHandle ----

const TGLContextHandleClass& TGLListHandle::StaticClass() {
  static const TGLContextHandleClass info("TGLListHandle", &TGLContextHandle::StaticClass(),
                                          &TGLContextHandleClass::Construct<TGLListHandle>);
  return info;
}

bool TGLListHandle::IsNameValid(GLuint name) { return ThreadGLFunctions().IsList(name) != GL_FALSE; }

GLuint TGLListHandle::CreateGLName() { return ThreadGLFunctions().GenLists(1); }

void TGLListHandle::DeleteGLName(GLuint& name) {
  if (DeletionBlocked()) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.ClearError();
  gl.DeleteLists(name, 1);
  gl.CheckError();
}

// Handle does not allocate, so AllocateHandle must have succeeded in this context first; otherwise
// list name 0 is passed on.
void TGLListHandle::NewList(GLenum mode) { RequireCurrentContext()->GLStates().NewList(Handle(), mode); }
void TGLListHandle::EndList() { RequireCurrentContext()->GLStates().EndList(); }
void TGLListHandle::CallList() { RequireCurrentContext()->GLStates().CallList(Handle()); }

// ---- TGLTextureHandle ----

const TGLContextHandleClass& TGLTextureHandle::StaticClass() {
  static const TGLContextHandleClass info("TGLTextureHandle", &TGLContextHandle::StaticClass(),
                                          &TGLContextHandleClass::Construct<TGLTextureHandle>);
  return info;
}

bool TGLTextureHandle::IsNameValid(GLuint name) { return ThreadGLFunctions().IsTexture(name) != GL_FALSE; }

GLuint TGLTextureHandle::CreateGLName() {
  GLuint name = 0;
  ThreadGLFunctions().GenTextures(1, &name);
  // A new name has no target yet, so SetTarget is opened again. A name taken over from a sharing
  // context does not come through here and keeps FTarget, as it is the same texture.
  FTarget = ttNoShape;
  return name;
}

void TGLTextureHandle::DeleteGLName(GLuint& name) {
  if (DeletionBlocked()) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.ClearError();
  // The state cache must not keep the name bound: a later bind of a new
  // texture that reuses the name would be skipped as unchanged.
  if (TGLContext* context = RenderingContext()) {
    TGLStateCache& states = context->GLStates();
    // Without ARB_multitexture only unit 0 is searched. With a context limit of 4 and a larger
    // cMaxTextureUnits, units 0 to 3 are.
    const int units = gl.ARB_multitexture ? int(std::min<uint32_t>(states.MaxTextureImageUnits(), cMaxTextureUnits)) : 1;
    for (int unit = 0; unit < units; ++unit)
      for (int target = 0; target < cTextureTargetCount; ++target)
        if (states.GetTextureBinding(unit, TGLTextureTarget(target)) == name)
          states.SetTextureBinding(unit, TGLTextureTarget(target), 0);
  }
  gl.DeleteTextures(1, &name);
  gl.CheckError();
}

void TGLTextureHandle::SetTarget(TGLTextureTarget value) {
  if (FTarget == ttNoShape) FTarget = value;
}

// ---- TGLBufferObjectHandle ----

const TGLContextHandleClass& TGLBufferObjectHandle::StaticClass() {
  static const TGLContextHandleClass info("TGLBufferObjectHandle", &TGLContextHandle::StaticClass(), nullptr);
  return info;
}

bool TGLBufferObjectHandle::IsSupported() { return ThreadGLFunctions().ARB_vertex_buffer_object; }

bool TGLBufferObjectHandle::IsNameValid(GLuint name) { return ThreadGLFunctions().IsBuffer(name) != GL_FALSE; }

GLuint TGLBufferObjectHandle::CreateGLName() {
  GLuint name = 0;
  ThreadGLFunctions().GenBuffers(1, &name);
  return name;
}

void TGLBufferObjectHandle::DeleteGLName(GLuint& name) {
  if (DeletionBlocked()) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.ClearError();
  // This call reaches the concrete kind's UnBind, so deletion has to happen before that kind's
  // destructor has finished.
  UnBind();
  gl.DeleteBuffers(1, &name);
  gl.CheckError();
}

void TGLBufferObjectHandle::BindRange(GLuint, GLintptr, GLsizeiptr) {
  RaiseAssertion("BindRange only XBO and UBO", kUnit, 0);
}
void TGLBufferObjectHandle::BindBase(GLuint) { RaiseAssertion("BindRange only XBO and UBO", kUnit, 0); }
void TGLBufferObjectHandle::UnBindBase(GLuint) { RaiseAssertion("BindRange only XBO and UBO", kUnit, 0); }

// Acts on whatever buffer is bound to Target(), so Bind must come first; BindBufferData does both.
// FSize is one value for the handle, not one per context.
void TGLBufferObjectHandle::BufferData(const void* data, GLsizeiptr size, GLenum usage) {
  FSize = int32_t(size);
  ThreadGLFunctions().BufferData(Target(), size, data, usage);
}

void TGLBufferObjectHandle::BindBufferData(const void* data, GLsizeiptr size, GLenum usage) {
  Bind();
  BufferData(data, size, usage);
}

void TGLBufferObjectHandle::BufferSubData(GLintptr offset, GLsizeiptr size, const void* data) {
  // With FSize 100, offset 60 and size 40 pass, while size 41 raises. Before the first BufferData
  // FSize is 0, so only an empty range at offset 0 passes.
  if (offset < 0 || size < 0 || offset + size > FSize) RaiseAssertion("Assertion failure", kUnit, 0);
  ThreadGLFunctions().BufferSubData(Target(), offset, size, data);
}

void* TGLBufferObjectHandle::MapBuffer(GLenum access) { return ThreadGLFunctions().MapBuffer(Target(), access); }

void* TGLBufferObjectHandle::MapBufferRange(GLintptr offset, GLsizeiptr length, GLbitfield access) {
  return ThreadGLFunctions().MapBufferRange(Target(), offset, length, access);
}

void TGLBufferObjectHandle::Flush(GLintptr offset, GLsizeiptr length) {
  ThreadGLFunctions().FlushMappedBufferRange(Target(), offset, length);
}

// False means the contents were lost while mapped and must be sent again.
bool TGLBufferObjectHandle::UnmapBuffer() { return ThreadGLFunctions().UnmapBuffer(Target()) != GL_FALSE; }

// ---- TGLUnpackPBOHandle ----

const TGLContextHandleClass& TGLUnpackPBOHandle::StaticClass() {
  static const TGLContextHandleClass info("TGLUnpackPBOHandle", &TGLBufferObjectHandle::StaticClass(),
                                          &TGLContextHandleClass::Construct<TGLUnpackPBOHandle>);
  return info;
}

bool TGLUnpackPBOHandle::IsSupported() { return ThreadGLFunctions().ARB_pixel_buffer_object; }

// In a context where no name was allocated Handle is 0, so this has the same effect as UnBind.
void TGLUnpackPBOHandle::Bind() { RequireCurrentContext()->GLStates().SetPixelUnpackBufferBinding(Handle()); }
void TGLUnpackPBOHandle::UnBind() { RequireCurrentContext()->GLStates().SetPixelUnpackBufferBinding(0); }
