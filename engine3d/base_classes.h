#pragma once
// The engine's change-notification base classes. A changed object tells its
// owner, up the ownership chain, unless it is between BeginUpdate and
// EndUpdate; the last EndUpdate sends one notification for the whole batch.
//
//   IGLNotifyAble             NotifyChange(Sender)
//   IGLProgessAble            DoProgress(progress times)
//   TGLInterfacedPersistent   interface queries without reference counting
//   TGLUpdateAbleObject       an owned object with an update counter
//   TGLComponent              the engine's component base
//   TGLCadenceAbleComponent   a component that takes progress steps
//   TGLUpdateAbleComponent    a component that passes changes to its owner
//   TNotifyCollection         a collection whose changes reach its owner
//
// Threads: user-interface thread only.

#include "engine3d/runtime_classes.h"
#include "raster/persistent.h"

#include <cstdint>

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

class IGLNotifyAble {
public:
  static constexpr TGUID IID{0x00079A6C, 0xD46E, 0x4126, {0x86, 0xEE, 0xF9, 0xE2, 0x95, 0x1B, 0x45, 0x93}};
  virtual void NotifyChange(TObject* Sender) = 0;

protected:
  ~IGLNotifyAble() = default;
};

struct TProgressTimes {
  double deltaTime = 0;  // seconds since the previous progress step
  double newTime = 0;    // the current time
};

class IGLProgessAble {
public:
  static constexpr TGUID IID{0x95E44548, 0xB0FE, 0x4607, {0x98, 0xD0, 0xCA, 0x51, 0x16, 0x9A, 0xF8, 0xB5}};
  virtual void DoProgress(const TProgressTimes& progressTime) = 0;

protected:
  ~IGLProgessAble() = default;
};

// The notification interface of any object, or nullptr.
IGLNotifyAble* NotifyAbleOf(TObject* Object);

class TGLInterfacedPersistent : public TPersistent {
public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // S_OK with Obj set to the interface of IID (cast back to that interface
  // only), else E_NOINTERFACE with Obj null.
  virtual HRESULT QueryInterface(const TGUID& IID, void*& Obj);
  // No reference counting: the owner frees the object.
  int32_t _AddRef() { return -1; }
  int32_t _Release() { return -1; }
};

class TGLUpdateAbleObject : public TGLInterfacedPersistent, public IGLNotifyAble {
public:
  explicit TGLUpdateAbleObject(TObject* AOwner) : owner_(AOwner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TObject* Owner() const { return owner_; }
  TObject* GetOwner() const override { return owner_; }
  int32_t Updating() const { return updating_; }

  // Nothing while updating; else the owner's NotifyChange(this) when the owner
  // is an updatable object or component, then OnNotifyChange(this).
  void NotifyChange(TObject* Sender) override;
  virtual void Notification(TObject* /*Sender*/, TOperation /*Operation*/) {}

  void BeginUpdate() { ++updating_; }
  // The last one calls NotifyChange(this); one too many raises EAssertionFailed
  // "Assertion failure" and leaves the counter at 0.
  void EndUpdate();

  TNotifyEvent OnNotifyChange;

private:
  TObject* owner_;
  int32_t updating_ = 0;
};

class TGLComponent : public TComponent {
public:
  using TComponent::TComponent;
};

class TGLCadenceAbleComponent : public TGLComponent, public IGLProgessAble {
public:
  using TGLComponent::TGLComponent;
  void DoProgress(const TProgressTimes& /*progressTime*/) override {}
};

class TGLUpdateAbleComponent : public TGLCadenceAbleComponent, public IGLNotifyAble {
public:
  using TGLCadenceAbleComponent::TGLCadenceAbleComponent;
  // Passes NotifyChange(this) to an owner that is an updatable component.
  void NotifyChange(TObject* Sender) override;
};

class TNotifyCollection : public TOwnedCollection {
public:
  // An owner that is an updatable component gets every change through its
  // NotifyChange.
  TNotifyCollection(TObject* AOwner, const TCollectionItemClass& ItemClass);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TNotifyEvent OnNotifyChange;

protected:
  void Update(TCollectionItem* Item) override;
};
