#pragma once

// How a text object holds its bitmap font: a registered user of it, with the
// font's removal notice asked for. Internal to the scene library.

#include "scene3d/base_scene_object.h"
#include "scene3d/bitmap_font.h"

namespace bitmap_font_user {

// Leaves the font's users and drops the removal notice; nothing without a font.
inline void LeaveFont(TGLBaseSceneObject& user, TGLCustomBitmapFont* font) {
  if (font == nullptr) return;
  font->UnRegisterUser(&user);
  font->RemoveFreeNotification(&user);
}

// Moves the user from its font to value, a structure change when it differs.
inline void ChangeFont(TGLBaseSceneObject& user, TGLCustomBitmapFont*& font, TGLCustomBitmapFont* value) {
  if (value == font) return;
  LeaveFont(user, font);
  font = value;
  if (font != nullptr) {
    font->RegisterUser(&user);
    font->FreeNotification(&user);
  }
  user.StructureChanged();
}

}  // namespace bitmap_font_user
