#pragma once
// TGLFlatText: a text drawn in the scene with a bitmap font, in the object's
// local x-y plane (one font pixel = one local unit), modulated by a colour.
// It draws directly, without a display list, and is never culled.
//
// Ownership: the font is not owned; the text registers with it as a user and
// lets go of it when the font is destroyed.
//
// Threads: user-interface thread only.

#include "engine3d/color.h"
#include "platform/ui/enum_set.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/custom_scene_object.h"

#include <QString>

#include <memory>

enum TGLFlatTextOption : uint8_t { ftoTwoSided };
using TGLFlatTextOptions = TEnumSet<TGLFlatTextOption>;

class TGLFlatText : public TGLImmaterialSceneObject {
public:
  explicit TGLFlatText(TComponent* AOwner);
  // Unregisters from the font.
  ~TGLFlatText() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  TGLCustomBitmapFont* BitmapFont() const { return FBitmapFont; }
  // Leaves the old font's users and joins the new one's, asking it for its
  // removal notice.
  void SetBitmapFont(TGLCustomBitmapFont* Value);
  const QString& Text() const { return FText; }
  void SetText(const QString& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TGLTextLayout Layout() const { return FLayout; }
  void SetLayout(TGLTextLayout Value);
  // White (1, 1, 1, 1) at first.
  TGLColor* ModulateColor() const { return FModulateColor.get(); }
  void SetModulateColor(TGLColor* Value);
  TGLFlatTextOptions Options() const { return FOptions; }
  void SetOptions(TGLFlatTextOptions Value);

  // From a flat text: font, text, alignment, layout, colour and options; then
  // the scene object's assignment.
  void Assign(TObject* Source) override;
  // The font's removal notice: the text drops it.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Draws the text (when it has a font and a text) directly, then the children.
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

private:
  TGLCustomBitmapFont* FBitmapFont = nullptr;
  QString FText;
  TAlignment FAlignment = taLeftJustify;
  TGLTextLayout FLayout = tlTop;
  std::unique_ptr<TGLColor> FModulateColor;
  TGLFlatTextOptions FOptions;
};

// The bitmap-font classes and the flat text, registered by name for stored
// scenes.
void BitmapFontUnitInitialization();
