/*
 * Keeps a string with its alignment, layout, colour and a borrowed bitmap font, and passes them
 * all to the font's RenderString each time the object is rendered. The setters for text,
 * alignment, layout and options report a structure change, while font changes go through the
 * bitmap_font_user helpers, which the destructor also uses to leave the font.
 */
#include "scene3d/flat_text.h"

#include "engine3d/class_registry.h"
#include "engine3d/state_cache.h"
#include "scene3d/bitmap_font_user.h"
#include "scene3d/windows_bitmap_font.h"

TGLFlatText::TGLFlatText(TComponent* AOwner)
    : TGLImmaterialSceneObject(AOwner),
      FModulateColor(TGLColor::CreateInitialized(this, TVector4f{{{1, 1, 1, 1}}})) {
  TGLObjectStyles style = ObjectStyle();
  style.Include(osDirectDraw);
  style.Include(osNoVisibilityCulling);
  SetObjectStyle(style);
}

TGLFlatText::~TGLFlatText() {
  bitmap_font_user::LeaveFont(*this, FBitmapFont);
}

const TGLSceneObjectClass& TGLFlatText::StaticClass() {
  static const TGLSceneObjectClass info("TGLFlatText", &TGLImmaterialSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLFlatText>);
  return info;
}

void TGLFlatText::SetBitmapFont(TGLCustomBitmapFont* Value) {
  bitmap_font_user::ChangeFont(*this, FBitmapFont, Value);
}

void TGLFlatText::Notification(TComponent* AComponent, TOperation Operation) {
  // Going through the setter makes a destroyed font leave by the same path as a replaced one.
  if (Operation == opRemove && AComponent == FBitmapFont) SetBitmapFont(nullptr);
  TGLImmaterialSceneObject::Notification(AComponent, Operation);
}

void TGLFlatText::SetText(const QString& Value) {
  FText = Value;
  StructureChanged();
}

void TGLFlatText::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  StructureChanged();
}

void TGLFlatText::SetLayout(TGLTextLayout Value) {
  FLayout = Value;
  StructureChanged();
}

void TGLFlatText::SetModulateColor(TGLColor* Value) { FModulateColor->Assign(Value); }

void TGLFlatText::SetOptions(TGLFlatTextOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  StructureChanged();
}

// The copy shares the source's font instead of cloning it. A source of another type goes straight
// to the base class.
void TGLFlatText::Assign(TObject* Source) {
  if (auto* text = dynamic_cast<TGLFlatText*>(Source)) {
    SetBitmapFont(text->FBitmapFont);
    SetText(text->FText);
    SetAlignment(text->FAlignment);
    SetLayout(text->FLayout);
    SetModulateColor(text->FModulateColor.get());
    SetOptions(text->FOptions);
  }
  TGLImmaterialSceneObject::Assign(Source);
}

void TGLFlatText::DoRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool renderChildren) {
  if (FBitmapFont && !FText.isEmpty()) {
    TGLStateCache& states = *rci.GLStates;
    states.SetPolygonMode(pmFill);
    // An alpha of exactly 1 leaves the blend state as it was; 0.5, for example, turns on
    // source-alpha blending.
    if (FModulateColor->Alpha() != 1.0f) {
      states.Enable(stBlend);
      states.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
    }
    // Without culling, the text also shows from behind its plane.
    if (FOptions.Contains(ftoTwoSided)) states.Disable(stCullFace);
    FBitmapFont->RenderString(rci, FText, false, nullptr, FModulateColor->Color(), FLayout, FAlignment);
  }
  // Children are drawn even when the text has no font or is empty.
  if (renderChildren && Count() > 0) RenderChildren(0, Count() - 1, rci);
}

void BitmapFontUnitInitialization() {
  RegisterClass(TGLBitmapFont::StaticClass());
  RegisterClass(TGLWindowsBitmapFont::StaticClass());
  RegisterClass(TGLFlatText::StaticClass());
}
