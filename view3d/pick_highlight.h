#pragma once
// The object picked in the 3D view, lit yellow, and the front emission it had
// before, to give back when the highlight goes.
//
// The object is held through a weak link: when it is freed (the scene emptied
// on closing, a profile rebuilt) the highlight forgets it, so no later click
// writes a colour into a freed object.
//
// Threads: user-interface thread only.

#include "engine3d/vector_types.h"
#include "platform/ui/component.h"

class TGLCustomSceneObject;

class TPickHighlight : public TComponent {
public:
  explicit TPickHighlight(TComponent* AOwner) : TComponent(AOwner) {}
  ~TPickHighlight() override;

  // The highlighted object, or none.
  TGLCustomSceneObject* Object() const { return object_; }
  // Its front emission before the highlight.
  const TVector4f& SavedEmission() const { return saved_; }
  // Gives the previous object its emission back, then lights this one.
  void Highlight(TGLCustomSceneObject* object);
  // Gives the object its emission back and forgets it.
  void Restore();

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void Forget();
  TGLCustomSceneObject* object_ = nullptr;
  TVector4f saved_{};
};
