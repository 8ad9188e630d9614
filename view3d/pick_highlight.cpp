// The picked object's yellow highlight and the emission it gives back.

#include "view3d/pick_highlight.h"

#include "engine3d/color.h"
#include "engine3d/material.h"
#include "scene3d/custom_scene_object.h"

// Only unlinks: an object still lit stays yellow unless Restore ran first.
TPickHighlight::~TPickHighlight() { Forget(); }

void TPickHighlight::Forget() {
  if (object_) object_->RemoveFreeNotification(this);
  object_ = nullptr;
}

void TPickHighlight::Highlight(TGLCustomSceneObject* object) {
  // Must come before the emission is read: picking the same object twice would otherwise save
  // yellow (1, 1, 0, 1) as its own colour.
  Restore();
  if (!object) return;
  TGLColor& emission = object->Material()->FrontProperties().Emission();
  saved_ = emission.Color();
  emission.SetColor(1, 1, 0, 1);
  object_ = object;
  object_->FreeNotification(this);
}

void TPickHighlight::Restore() {
  if (!object_) return;
  // Written before Forget, which clears object_.
  object_->Material()->FrontProperties().Emission().SetColor(saved_);
  Forget();
}

void TPickHighlight::Notification(TComponent* AComponent, TOperation Operation) {
  // The object is going away, so its emission is not written back.
  if (Operation == opRemove && AComponent == object_) object_ = nullptr;
  TComponent::Notification(AComponent, Operation);
}
