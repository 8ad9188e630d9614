#pragma once
// Head-up display objects: drawn over the 3D picture at pixel positions from
// the viewport's top-left corner, scaled by the pass's DPI / 96.
//
//   TGLHUDSprite                     a textured screen-aligned quad of
//                                    Width x Height pixels (16 x 16 at first)
//   TGLHUDText                       a bitmap-font text at Position (pixels)
//   TGLResolutionIndependantHUDText  the same at Position x viewport size, so
//                                    (0.5, 0.5) is the centre whatever the size
//   TGLAbsoluteHUDText               the text where the object's absolute
//                                    position lands on the screen
//
// They draw directly (no display list), are never culled, and put the matrix
// stack back on every exit.
//
// Ownership: a text does not own its font; it registers with the font as a
// user and lets go of it when the font is destroyed (it then draws nothing but
// its children).
//
// Threads: user-interface thread only, inside the render pass.

#include "engine3d/color.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/objects.h"

#include <QString>

#include <cstdint>
#include <memory>

class TGLHUDSprite : public TGLSprite {
public:
  explicit TGLHUDSprite(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // How often the texture repeats across and up the quad.
  int32_t XTiles() const { return FXTiles; }
  void SetXTiles(int32_t Value);
  int32_t YTiles() const { return FYTiles; }
  void SetYTiles(int32_t Value);

  // The quad in screen space with its material (nothing in a pass that
  // ignores materials), then the children.
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

private:
  int32_t FXTiles = 1, FYTiles = 1;
};

class TGLHUDText : public TGLImmaterialSceneObject {
public:
  explicit TGLHUDText(TComponent* AOwner);
  // Unregisters from the font.
  ~TGLHUDText() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  TGLCustomBitmapFont* BitmapFont() const { return FBitmapFont; }
  // Leaves the old font's users and joins the new one's, asking it for its
  // removal notice.
  void SetBitmapFont(TGLCustomBitmapFont* Value);
  const QString& Text() const { return FText; }
  void SetText(const QString& Value);
  // Degrees about the screen normal (hides the scene object's rotation
  // coordinates, which a HUD text does not use).
  float Rotation() const { return FRotation; }
  void SetRotation(float Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TGLTextLayout Layout() const { return FLayout; }
  void SetLayout(TGLTextLayout Value);
  // White (1, 1, 1, 1) at first.
  TGLColor* ModulateColor() const { return FModulateColor.get(); }
  void SetModulateColor(TGLColor* Value);

  // The font's removal notice: the text drops it.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The text at Position in pixels, then the children.
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

protected:
  // Draws the text at (X, Y) pixels from the top-left corner and depth Z;
  // nothing without a font or a text.
  void RenderTextAtPosition(float X, float Y, float Z, TRenderContextInfo& rci);

private:
  TGLCustomBitmapFont* FBitmapFont = nullptr;
  QString FText;
  float FRotation = 0;
  TAlignment FAlignment = taLeftJustify;
  TGLTextLayout FLayout = tlTop;
  std::unique_ptr<TGLColor> FModulateColor;
};

class TGLResolutionIndependantHUDText : public TGLHUDText {
public:
  using TGLHUDText::TGLHUDText;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // Position.X and Y are fractions of the viewport's width and height.
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;
};

class TGLAbsoluteHUDText : public TGLHUDText {
public:
  using TGLHUDText::TGLHUDText;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // At the screen point of the absolute position, by the buffer's
  // world-to-screen conversion of the pass.
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;
};

// The four HUD classes, registered by name for stored scenes, with what scene
// files store of them. Runs once; later calls do nothing.
void HUDObjectsUnitInitialization();
