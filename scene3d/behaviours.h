#pragma once
// What hangs on a scene object besides its children: behaviours, which act on
// the object when time advances, and effects, hooks around its drawing. Both
// are item collections (engine3d/xcollection.h) owned by the object and stored
// with it as the binary properties "BehavioursData" and "EffectsData".
//
// Item data inside the collection archive: the item header (integer 0, Name),
// then integer 0 for the behaviour level; an effect adds one more integer 0.
// Archives of version 0 carry no item header. A version integer other than 0
// raises EAssertionFailed "Assertion failure".
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/xcollection.h"

#include <QString>

#include <cstdint>

class TGLBaseSceneObject;

class TGLBaseBehaviour : public TXCollectionItem {
public:
  explicit TGLBaseBehaviour(TXCollection* aOwner) : TGLBaseBehaviour(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass();
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }

  void WriteToFiler(TWriter& writer) override;
  void ReadFromFiler(TReader& reader) override;
  // The scene object the item is attached to; nil outside a collection.
  TGLBaseSceneObject* OwnerBaseSceneObject() const;
  virtual void DoProgress(const TProgressTimes& /*progressTime*/) {}

protected:
  TGLBaseBehaviour(TXCollection* aOwner, const TXCollectionItemClass& ownClass) : TXCollectionItem(aOwner, ownClass) {}
};

class TGLBehaviour : public TGLBaseBehaviour {
public:
  explicit TGLBehaviour(TXCollection* aOwner) : TGLBehaviour(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass();
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }

protected:
  TGLBehaviour(TXCollection* aOwner, const TXCollectionItemClass& ownClass) : TGLBaseBehaviour(aOwner, ownClass) {}
};

class TGLObjectEffect : public TGLBaseBehaviour {
public:
  explicit TGLObjectEffect(TXCollection* aOwner) : TGLObjectEffect(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass();
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }

  void WriteToFiler(TWriter& writer) override;
  void ReadFromFiler(TReader& reader) override;
  virtual void Render(TRenderContextInfo& /*rci*/) {}

protected:
  TGLObjectEffect(TXCollection* aOwner, const TXCollectionItemClass& ownClass) : TGLBaseBehaviour(aOwner, ownClass) {}
};

// The behaviours of one scene object. Its owner must be a scene object
// (EAssertionFailed "Assertion failure" otherwise); effect classes are refused.
class TGLBehaviours : public TXCollection {
public:
  explicit TGLBehaviours(TObject* aOwner);
  static const TXCollectionClass& StaticClass();
  const TXCollectionClass& ClassType() const override { return StaticClass(); }

  TGLBaseSceneObject* OwnerObject() const { return FOwnerObject; }
  TObject* GetOwner() const override;
  const TXCollectionItemClass& ItemsClass() const override { return TGLBehaviour::StaticClass(); }
  bool CanAdd(const TXCollectionItemClass& aClass) const override;
  // The class name when the owner has no name path, else "<path>.Behaviours".
  QString GetNamePath() const override;
  // Copies hold back the inertia an acceleration brings along: the source's
  // items arrive as they are.
  void Assign(TPersistent* Source) override;
  // True while the collection is filled from a copy: items then add nothing
  // of their own accord.
  bool IsAssigning() const { return FAssigning; }

  TGLBehaviour* GetBehaviour(int32_t index) const;
  // Every item's DoProgress, in index order.
  void DoProgress(const TProgressTimes& progressTime);

private:
  TGLBaseSceneObject* FOwnerObject;
  bool FAssigning = false;
};

// The effects of one scene object: only effect classes are accepted.
class TGLObjectEffects : public TXCollection {
public:
  explicit TGLObjectEffects(TObject* aOwner);
  static const TXCollectionClass& StaticClass();
  const TXCollectionClass& ClassType() const override { return StaticClass(); }

  TGLBaseSceneObject* OwnerObject() const { return FOwnerObject; }
  TObject* GetOwner() const override;
  const TXCollectionItemClass& ItemsClass() const override { return TGLObjectEffect::StaticClass(); }
  bool CanAdd(const TXCollectionItemClass& aClass) const override;
  // The class name when the owner has no name path, else "<path>.Effects".
  QString GetNamePath() const override;

  TGLObjectEffect* GetEffect(int32_t index) const;
  void DoProgress(const TProgressTimes& progressTime);
  // The hooks drawn around an object that has effects. No effect class of
  // this system draws or registers anything there.
  void RenderPreEffects(TRenderContextInfo& rci);
  void RenderPostEffects(TRenderContextInfo& rci);

private:
  TGLBaseSceneObject* FOwnerObject;
};
