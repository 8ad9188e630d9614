#pragma once
// TGLContextHandle: one GL object name kept per rendering context. The name is
// made lazily in whichever context is current when it is first asked for;
// contexts that share lists share it (a context that shares with one holding a
// name takes that name and its changed flag). Each context's record also says
// whether the object's data must be sent again there (FChanged).
//
// Kinds: TGLVirtualHandle (names from events, never shared),
// TGLVirtualHandleTransf (the same, shared), TGLListHandle (display lists),
// TGLTextureHandle, TGLBufferObjectHandle and TGLUnpackPBOHandle.
//
// While the current context's last platform activation failed, no kind
// deletes a GL name through it.
//
// Destruction: each concrete kind's destructor calls DestroyHandle while its
// own DeleteGLName is still reachable; a failure there is logged through the
// engine log, never raised.
//
// Threads: a handle is used on the thread where the context it works in is
// current; the manager's handle list has its own lock.

#include "engine3d/gl_context.h"
#include "engine3d/texture_format.h"

#include <functional>
#include <memory>
#include <vector>

struct TGLRCHandle {
  TGLContext* FRenderingContext = nullptr;
  GLuint FHandle = 0;
  bool FChanged = false;
};

class TGLContextHandle;
using TGLContextHandleClass = TClassOf<TGLContextHandle>;
using TOnPrepareHandleData = std::function<void(TGLContext* context)>;

class TGLContextHandle : public TObject {
public:
  TGLContextHandle();
  ~TGLContextHandle() override;
  TGLContextHandle(const TGLContextHandle&) = delete;
  TGLContextHandle& operator=(const TGLContextHandle&) = delete;

  static const TGLContextHandleClass& StaticClass();
  virtual const TGLContextHandleClass& ClassType() const { return StaticClass(); }
  static bool IsSupported() { return true; }

  // The GL name in the current context (0: none).
  GLuint Handle();
  GLuint AllocateHandle();
  // Deletes the name in every context that holds one, each in its own
  // context, and forgets them. The calling thread's context is active to the
  // same depth afterwards. A context that another thread holds keeps its name
  // (a warning is logged). A failure does not stop the others: the first one
  // is raised at the end.
  void DestroyHandle();
  // Releases the current context's name, deleting it unless another context
  // sharing lists with it still holds it. Called while the context dies.
  void ContextDestroying();

  bool IsAllocatedForContext(TGLContext* context = nullptr);
  TGLContext* RenderingContext() const;
  bool IsDataNeedUpdate();
  bool IsDataComplitelyUpdated() const;
  void NotifyDataUpdated();
  void NotifyChangesOfData();
  bool IsShared();

  TOnPrepareHandleData OnPrapare;

  virtual bool CanShareAcrossContexts() const { return true; }
  virtual bool IsNameValid(GLuint /*name*/) { return true; }

protected:
  // DestroyHandle for the kinds' destructors: what it raises is logged.
  void DestroyHandleOnFree() noexcept;
  virtual GLuint CreateGLName() = 0;
  virtual void DeleteGLName(GLuint& name) = 0;
  // True while deleting through the current context is not allowed.
  static bool DeletionBlocked();

private:
  // The record of context (null: the current one), or record 0.
  TGLRCHandle* FindContextRecord(TGLContext* context);
  void SelectCurrentContextRecord();
  void RemoveRecord(TGLRCHandle* record);

  std::vector<std::unique_ptr<TGLRCHandle>> FHandles;
  TGLRCHandle* FLastHandle = nullptr;

public:
  // Creates a T and allocates its name; with failIfAllocationFailed and no
  // name, EGLContext "Auto-allocation failed" (the handle is freed).
  template <class T>
  static std::unique_ptr<T> CreateAndAllocate(bool failIfAllocationFailed = true) {
    auto handle = std::make_unique<T>();
    handle->AllocateHandle();
    if (failIfAllocationFailed && handle->Handle() == 0) throw EGLContext(QStringLiteral("Auto-allocation failed"));
    return handle;
  }
};

class TGLVirtualHandle;
using TGLVirtualHandleEvent = std::function<void(TGLVirtualHandle* Sender, GLuint& handle)>;

class TGLVirtualHandle : public TGLContextHandle {
public:
  ~TGLVirtualHandle() override { DestroyHandleOnFree(); }
  static const TGLContextHandleClass& StaticClass();
  const TGLContextHandleClass& ClassType() const override { return StaticClass(); }
  bool CanShareAcrossContexts() const override { return false; }

  TGLVirtualHandleEvent OnAllocate;
  TGLVirtualHandleEvent OnDestroy;
  int32_t Tag = 0;

protected:
  GLuint CreateGLName() override;
  void DeleteGLName(GLuint& name) override;
};

class TGLVirtualHandleTransf : public TGLVirtualHandle {
public:
  ~TGLVirtualHandleTransf() override { DestroyHandleOnFree(); }
  static const TGLContextHandleClass& StaticClass();
  const TGLContextHandleClass& ClassType() const override { return StaticClass(); }
  bool CanShareAcrossContexts() const override { return true; }
};

class TGLListHandle : public TGLContextHandle {
public:
  ~TGLListHandle() override { DestroyHandleOnFree(); }
  static const TGLContextHandleClass& StaticClass();
  const TGLContextHandleClass& ClassType() const override { return StaticClass(); }
  bool IsNameValid(GLuint name) override;

  // Through the current context's state cache.
  void NewList(GLenum mode);
  void EndList();
  void CallList();

protected:
  GLuint CreateGLName() override;
  void DeleteGLName(GLuint& name) override;
};

class TGLTextureHandle : public TGLContextHandle {
public:
  ~TGLTextureHandle() override { DestroyHandleOnFree(); }
  static const TGLContextHandleClass& StaticClass();
  const TGLContextHandleClass& ClassType() const override { return StaticClass(); }
  bool IsNameValid(GLuint name) override;

  TGLTextureTarget Target() const { return FTarget; }
  // Takes effect only while Target is ttNoShape: the first one after each new name wins.
  void SetTarget(TGLTextureTarget value);

protected:
  GLuint CreateGLName() override;
  void DeleteGLName(GLuint& name) override;

private:
  TGLTextureTarget FTarget = ttNoShape;
};

class TGLBufferObjectHandle : public TGLContextHandle {
public:
  static const TGLContextHandleClass& StaticClass();
  const TGLContextHandleClass& ClassType() const override { return StaticClass(); }
  static bool IsSupported();
  bool IsNameValid(GLuint name) override;

  virtual GLenum Target() const = 0;
  virtual void Bind() = 0;
  virtual void UnBind() = 0;
  // Neither buffer kind here binds to an indexed target: the assertion
  // "BindRange only XBO and UBO".
  virtual void BindRange(GLuint index, GLintptr offset, GLsizeiptr size);
  virtual void BindBase(GLuint index);
  virtual void UnBindBase(GLuint index);

  // Create, AllocateHandle, Bind, BufferData, UnBind.
  template <class T>
  static std::unique_ptr<T> CreateFromData(const void* data, GLsizeiptr size, GLenum usage) {
    auto handle = std::make_unique<T>();
    handle->AllocateHandle();
    handle->Bind();
    handle->BufferData(data, size, usage);
    handle->UnBind();
    return handle;
  }

  int32_t BufferSize() const { return FSize; }
  void BufferData(const void* data, GLsizeiptr size, GLenum usage);
  void BindBufferData(const void* data, GLsizeiptr size, GLenum usage);
  // The assertion "Assertion failure" when offset + size passes BufferSize.
  void BufferSubData(GLintptr offset, GLsizeiptr size, const void* data);
  void* MapBuffer(GLenum access);
  void* MapBufferRange(GLintptr offset, GLsizeiptr length, GLbitfield access);
  void Flush(GLintptr offset, GLsizeiptr length);
  bool UnmapBuffer();

protected:
  GLuint CreateGLName() override;
  void DeleteGLName(GLuint& name) override;

private:
  int32_t FSize = 0;
};

class TGLUnpackPBOHandle : public TGLBufferObjectHandle {
public:
  ~TGLUnpackPBOHandle() override { DestroyHandleOnFree(); }
  static const TGLContextHandleClass& StaticClass();
  const TGLContextHandleClass& ClassType() const override { return StaticClass(); }
  static bool IsSupported();

  GLenum Target() const override { return GL_PIXEL_UNPACK_BUFFER; }
  // The current context's state-cache PixelUnpackBufferBinding := Handle / 0.
  void Bind() override;
  void UnBind() override;
};
