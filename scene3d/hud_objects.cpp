/*
 * Draws textured quads and bitmap-font text in pixel units on top of a render pass. Each DoRender
 * works out an anchor point, and a TScreenSpace replaces the pass's matrices while the object
 * draws. That scope has ended by the time the children are rendered, so they see the pass's own
 * matrices again. The text classes differ in how they compute the anchor and share
 * RenderTextAtPosition for the drawing. The functions at the end register the classes and declare
 * which of their properties scene files store.
 */
#include "scene3d/hud_objects.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/gl_context.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "scene3d/bitmap_font_user.h"
#include "scene3d/render_helpers.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/streamed_limits.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

namespace hud_objects_unit {

// Shared by the sprite's constructor and the stored-size test. The two must agree, because a size
// left out of a scene file is the one the constructor gives.
constexpr float kDefaultSpriteSize = 16;

using scene3d_render::StatesOf;
using scene3d_render::TransformationOf;
using scene3d_render::TexCoord2f;
using scene3d_render::TStackScope;

// A DPI of 0 or less counts as 96, so the factor is never 0; 144 DPI gives 1.5.
float DpiFactor(const TRenderContextInfo& rci) {
  return rci.renderDPI > 0 ? static_cast<float>(rci.renderDPI) / 96.0f : 1.0f;
}

// Pixel space for the lifetime of the scope: one unit is one pixel at 96 DPI
// (f pixels at the pass's DPI), (X, Y) measured from the top-left corner with
// y down, drawn y up from there. With column vectors the model-view is
//   base projection . scale(2/W, 2/H, 1) . translate(X f - W/2, H/2 - Y f, Z)
//   . rotate(rotation about z) . scale(sx, sy, 1)
// and the projection the identity; the stack is popped on every exit, which
// restores both.
class TScreenSpace {
public:
  // Only the position is multiplied by the DPI factor here. Callers bring the factor into their
  // sizes themselves, the sprite through its corner coordinates and the text through sx and sy.
  TScreenSpace(TRenderContextInfo& rci, float X, float Y, float Z, float rotation, float sx = 1, float sy = 1)
      : FTransformation(TransformationOf(rci)), FStack(FTransformation) {
    const float f = DpiFactor(rci);
    // At least 1, so that the divisions by w and h below stay finite for an empty viewport.
    const float w = static_cast<float>(std::max(rci.viewPortSize.cx, 1));
    const float h = static_cast<float>(std::max(rci.viewPortSize.cy, 1));
    // Row vectors: the matrices multiply in the reverse order.
    TMatrix4f frame;
    // Scaling comes before the rotation, so sx and sy act along the object's own axes and a turned
    // text is not sheared.
    MakeScalingMatrix(TVector3f{{{sx, sy, 1}}}, frame);
    if (rotation != 0) {
      TMatrix4f turn, turned;
      MakeRotationMatrixZ(rotation * std::numbers::pi_v<float> / 180.0f, turn);
      MultiplyMatrices(frame, turn, turned);
      frame = turned;
    }
    TMatrix4f translation, toPixels, scale, toClip;
    // In an 800 x 600 viewport at 96 DPI, position (0, 0) becomes (-400, 300); the scaling by 2/w
    // and 2/h then takes it to (-1, 1), the top-left corner of clip space. Z is not scaled.
    MakeTranslationMatrix(TVector3f{{{X * f - w / 2, h / 2 - Y * f, Z}}}, translation);
    MultiplyMatrices(frame, translation, toPixels);
    MakeScalingMatrix(TVector3f{{{2 / w, 2 / h, 1}}}, scale);
    MultiplyMatrices(toPixels, scale, toClip);
    TMatrix4f base = IdentityHmgMatrix;
    // With a null buffer or one of another class the base stays the identity, and toClip alone
    // decides the place on the screen.
    if (auto* buffer = dynamic_cast<TGLStageBuffer*>(rci.buffer)) base = buffer->BaseProjectionMatrix();
    TMatrix4f modelView;
    MultiplyMatrices(toClip, base, modelView);

    // The whole chain sits in the model matrix, so view and projection must both be the identity
    // or the camera would move the object. FStack is already constructed at this point, which is
    // what lets the old matrices come back.
    FTransformation.SetViewMatrix(IdentityHmgMatrix);
    FTransformation.SetModelMatrix(modelView);
    FTransformation.SetProjectionMatrix(IdentityHmgMatrix);
  }

private:
  // Must stay declared before FStack, whose initialiser reads it: members are initialised in
  // declaration order.
  TGLTransformation& FTransformation;
  TStackScope FStack;
};

// The depth test off for the scope, back as it was on every exit.
class TNoDepthTest {
public:
  // The old state is read in the initialiser list, before the body switches the test off.
  explicit TNoDepthTest(TGLStateCache& states) : FStates(states), FWasOn(states.EnableDepthTest()) {
    FStates.Disable(stDepthTest);
  }
  ~TNoDepthTest() {
    // A test that was already off stays off, so these scopes can be nested.
    if (FWasOn) FStates.Enable(stDepthTest);
  }
  // A copy would restore the state a second time, at the end of its own life.
  TNoDepthTest(const TNoDepthTest&) = delete;
  TNoDepthTest& operator=(const TNoDepthTest&) = delete;

private:
  TGLStateCache& FStates;
  bool FWasOn;
};

// The tolerance absorbs small rounding: 16.0005 counts as the default, 16.01 does not.
bool IsDefaultSpriteSize(float value) { return std::fabs(value - kDefaultSpriteSize) <= 0.001f; }

}  // namespace hud_objects_unit

namespace hou = hud_objects_unit;

// ---- TGLHUDSprite -------------------------------------------------------------------

TGLHUDSprite::TGLHUDSprite(TComponent* AOwner) : TGLSprite(AOwner) {
  // Position holds pixels here, so culling it as a point in the scene would hide sprites that are
  // on the screen.
  SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw).Include(osNoVisibilityCulling));
  SetSize(hou::kDefaultSpriteSize, hou::kDefaultSpriteSize);
}

const TGLSceneObjectClass& TGLHUDSprite::StaticClass() {
  // Built on the first call and the same object from then on; the parent's descriptor is built
  // first because its address is an argument.
  static const TGLSceneObjectClass info("TGLHUDSprite", &TGLSprite::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLHUDSprite>);
  return info;
}

void TGLHUDSprite::SetXTiles(int32_t Value) {
  // An unchanged count causes no structure change. Zero and negative counts are accepted: with 0
  // both ends of the texture range are 0, so the quad shows one texture column stretched over its
  // width.
  if (Value == FXTiles) return;
  FXTiles = Value;
  StructureChanged();
}

void TGLHUDSprite::SetYTiles(int32_t Value) {
  if (Value == FYTiles) return;
  FYTiles = Value;
  StructureChanged();
}

void TGLHUDSprite::DoRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool renderChildren) {
  // Returns before the children as well, so the sprite's whole subtree is absent from such a pass.
  if (rci.ignoreMaterials) return;
  TGLStateCache& states = hou::StatesOf(rci);
  TGLMaterial& material = *Material();
  const float f = hou::DpiFactor(rci);
  // Half extents, since the quad is centred on Position. A width of 16 at 144 DPI gives hw = 12.
  const float hw = Width() * 0.5f * f;
  const float hh = Height() * 0.5f * f;
  float sLeft = 0, sRight = static_cast<float>(FXTiles);
  float tBottom = 0, tTop = static_cast<float>(FYTiles);
  // Mirroring swaps the ends of the range and keeps the tile count: with three tiles, s runs from
  // 3 to 0 instead of 0 to 3.
  if (MirrorU()) std::swap(sLeft, sRight);
  if (MirrorV()) std::swap(tBottom, tTop);

  material.Apply(rci);
  // One round per material pass; UnApply returns true while another is due. The screen scope
  // closes at the end of the body, so UnApply already runs with the pass's own matrices.
  do {
    if (AlphaChannel() != 1) {
      // With lighting on, GL takes the alpha from the material's faces, so both are changed.
      if (states.States().Contains(stLighting)) {
        // The cache keeps the faces apart.
        states.SetGLMaterialAlphaChannel(GL_FRONT, AlphaChannel());
        states.SetGLMaterialAlphaChannel(GL_BACK, AlphaChannel());
      } else {
        // Without lighting the current colour counts, so the diffuse colour is sent with its alpha
        // replaced.
        const TVector4f diffuse = material.GetActualPrimaryMaterial()->FrontProperties().Diffuse().Color();
        ThreadGLFunctions().Color4f(diffuse.X, diffuse.Y, diffuse.Z, AlphaChannel());
      }
    }
    hou::TScreenSpace screen(rci, Position()->X(), Position()->Y(), Position()->Z(), TGLSprite::Rotation());
    // The quad covers what is already in the frame and writes no depth that could hide later
    // drawing.
    states.Disable(stDepthTest);
    states.SetDepthWriteMask(false);
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
    gl.Begin(GL_QUADS);
    gl.Normal3f(0, 1, 0);
    // Corners run counter-clockwise from the bottom left, with y up as TScreenSpace sets it; t
    // grows upwards with them.
    hou::TexCoord2f(coordinator, gl, sLeft, tBottom);
    gl.Vertex2f(-hw, -hh);
    hou::TexCoord2f(coordinator, gl, sRight, tBottom);
    gl.Vertex2f(hw, -hh);
    hou::TexCoord2f(coordinator, gl, sRight, tTop);
    gl.Vertex2f(hw, hh);
    hou::TexCoord2f(coordinator, gl, sLeft, tTop);
    gl.Vertex2f(-hw, hh);
    gl.End();
  } while (material.UnApply(rci));
  // The index range includes its last element, hence the test for an empty list.
  if (renderChildren && Count() > 0) RenderChildren(0, Count() - 1, rci);
}

// ---- TGLHUDText ---------------------------------------------------------------------

TGLHUDText::TGLHUDText(TComponent* AOwner)
    : TGLImmaterialSceneObject(AOwner),
      FModulateColor(TGLColor::CreateInitialized(this, TVector4f{{{1, 1, 1, 1}}})) {
  SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw).Include(osNoVisibilityCulling));
}

TGLHUDText::~TGLHUDText() {
  // Done while this is still a complete text object, before the base destructors run.
  bitmap_font_user::LeaveFont(*this, FBitmapFont);
  FBitmapFont = nullptr;
}

const TGLSceneObjectClass& TGLHUDText::StaticClass() {
  static const TGLSceneObjectClass info("TGLHUDText", &TGLImmaterialSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLHUDText>);
  return info;
}

void TGLHUDText::SetBitmapFont(TGLCustomBitmapFont* Value) {
  bitmap_font_user::ChangeFont(*this, FBitmapFont, Value);
}

void TGLHUDText::Notification(TComponent* AComponent, TOperation Operation) {
  // The null test matters for a text without a font, where a null AComponent would otherwise equal
  // FBitmapFont.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FBitmapFont) SetBitmapFont(nullptr);
  TGLImmaterialSceneObject::Notification(AComponent, Operation);
}

void TGLHUDText::SetText(const QString& Value) {
  // Unlike the sprite's tile setters, this and the three setters below report a structure change
  // even for an equal value.
  FText = Value;
  StructureChanged();
}

void TGLHUDText::SetRotation(float Value) {
  FRotation = Value;
  StructureChanged();
}

void TGLHUDText::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  StructureChanged();
}

void TGLHUDText::SetLayout(TGLTextLayout Value) {
  FLayout = Value;
  StructureChanged();
}

// Copies into the colour object the text owns, so a pointer obtained from ModulateColor() stays
// valid.
void TGLHUDText::SetModulateColor(TGLColor* Value) { FModulateColor->Assign(Value); }

void TGLHUDText::RenderTextAtPosition(float X, float Y, float Z, TRenderContextInfo& rci) {
  // Tested before any state or matrix is touched.
  if (FBitmapFont == nullptr || FText.isEmpty()) return;
  TGLStateCache& states = hou::StatesOf(rci);
  // In a wireframe pass the glyphs would otherwise come out as outlines.
  states.SetPolygonMode(pmFill);
  const float f = hou::DpiFactor(rci);
  // The DPI factor joins the scale here: a scale of 2 at 144 DPI gives 3. The anchor is the origin
  // of this space, so the text turns about it.
  hou::TScreenSpace screen(rci, X, Y, Z, FRotation, Scale()->X() * f, Scale()->Y() * f);
  // Destroyed before the screen scope, so the depth test returns first and the matrices after it.
  hou::TNoDepthTest noDepth(states);
  FBitmapFont->RenderString(rci, FText, false, nullptr, FModulateColor->Color(), FLayout, FAlignment);
}

void TGLHUDText::DoRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool renderChildren) {
  RenderTextAtPosition(Position()->X(), Position()->Y(), Position()->Z(), rci);
  if (renderChildren && Count() > 0) RenderChildren(0, Count() - 1, rci);
}

// ---- TGLResolutionIndependantHUDText --------------------------------------------------

const TGLSceneObjectClass& TGLResolutionIndependantHUDText::StaticClass() {
  static const TGLSceneObjectClass info("TGLResolutionIndependantHUDText", &TGLHUDText::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLResolutionIndependantHUDText>);
  return info;
}

void TGLResolutionIndependantHUDText::DoRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool renderChildren) {
  // Computed at each draw, so the text follows a resized viewport: (0.25, 0.5) in 800 x 600 passes
  // on (200, 300). Z is not a fraction and goes through unchanged.
  RenderTextAtPosition(Position()->X() * static_cast<float>(rci.viewPortSize.cx),
                       Position()->Y() * static_cast<float>(rci.viewPortSize.cy), Position()->Z(), rci);
  if (renderChildren && Count() > 0) RenderChildren(0, Count() - 1, rci);
}

// ---- TGLAbsoluteHUDText ------------------------------------------------------------

const TGLSceneObjectClass& TGLAbsoluteHUDText::StaticClass() {
  static const TGLSceneObjectClass info("TGLAbsoluteHUDText", &TGLHUDText::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLAbsoluteHUDText>);
  return info;
}

void TGLAbsoluteHUDText::DoRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool renderChildren) {
  // The pass's own matrices, not a fresh camera set-up: this runs inside it.
  if (auto* buffer = dynamic_cast<TGLStageBuffer*>(rci.buffer)) {
    // A local copy, because the conversion overwrites its argument. With another kind of buffer
    // the text is skipped but the children are still rendered.
    TVector4f screen = AbsolutePosition();
    buffer->WorldToScreen(&screen, 1);
    // Screen y counts from the bottom and the text position from the top: in a viewport 600 high,
    // 450 becomes 150.
    RenderTextAtPosition(screen.X, static_cast<float>(rci.viewPortSize.cy) - screen.Y, screen.Z, rci);
  }
  if (renderChildren && Count() > 0) RenderChildren(0, Count() - 1, rci);
}

// ---- Registration ------------------------------------------------------------------

namespace hud_objects_unit {

void DeclareHUDPublishedProperties() {
  using TSprite = TGLHUDSprite;
  // A HUD sprite's size is in pixels: 16 is its own default, which the
  // sprite's declarations of the same names give way to.
  auto sized = [](TPublishedProperty p) {
    // Expects only "Width" or "Height"; another name would be judged by the height. The flag is
    // captured by value because the lambda outlives this call.
    const bool width = p.Name == QLatin1String("Width");
    // Each dimension is judged alone: a 16 x 32 sprite stores its height and not its width.
    p.Stored = [width](TObject& o) {
      const TSprite& sprite = published::As<TSprite>(o);
      return !IsDefaultSpriteSize(width ? sprite.Width() : sprite.Height());
    };
    return p;
  };
  DeclarePublishedProperties(
      TSprite::StaticClass(),
      {sized(published::Single<TGLSprite>("Width", &TGLSprite::Width, &TGLSprite::SetWidth, std::nullopt)),
       sized(published::Single<TGLSprite>("Height", &TGLSprite::Height, &TGLSprite::SetHeight, std::nullopt)),
       StreamedCount(published::Integer<TSprite, int32_t>("XTiles", &TSprite::XTiles, &TSprite::SetXTiles, 1)),
       StreamedCount(published::Integer<TSprite, int32_t>("YTiles", &TSprite::YTiles, &TSprite::SetYTiles, 1))});

  using TText = TGLHUDText;
  TPublishedProperty font;
  font.Name = QStringLiteral("BitmapFont");
  font.Kind = pkReference;
  font.GetReference = [](TObject& o) -> TComponent* { return published::As<TText>(o).BitmapFont(); };
  // A target of another class casts to null and so clears the font; AcceptsReference lets the
  // caller ask beforehand.
  font.SetReference = [](TObject& o, TComponent* target) {
    published::As<TText>(o).SetBitmapFont(dynamic_cast<TGLCustomBitmapFont*>(target));
  };
  font.AcceptsReference = [](TComponent* target) { return dynamic_cast<TGLCustomBitmapFont*>(target) != nullptr; };
  // The defaults given here repeat the member initialisers in the class. If the two drifted apart,
  // a value left out of a file would load as something else.
  DeclarePublishedProperties(
      TText::StaticClass(),
      {font, published::String<TText>("Text", &TText::Text, &TText::SetText),
       published::Single<TText>("Rotation", &TText::Rotation, &TText::SetRotation, 0.0f),
       published::Enum<TText, TAlignment>("Alignment", {"taLeftJustify", "taRightJustify", "taCenter"},
                                          &TText::Alignment, &TText::SetAlignment, taLeftJustify),
       published::Enum<TText, TGLTextLayout>("Layout", {"tlTop", "tlCenter", "tlBottom"}, &TText::Layout,
                                             &TText::SetLayout, tlTop),
       published::Object<TText>("ModulateColor", [](TText& t) { return t.ModulateColor(); })});
}

}  // namespace hud_objects_unit

void HUDObjectsUnitInitialization() {
  // Concurrent callers wait for the first one to finish. If the body throws, the flag stays unset
  // and the next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    // The base unit goes first, so its classes are set up before those derived from them.
    ObjectsUnitInitialization();
    for (const TGLSceneObjectClass* c :
         {&TGLHUDSprite::StaticClass(), &TGLHUDText::StaticClass(),
          &TGLResolutionIndependantHUDText::StaticClass(), &TGLAbsoluteHUDText::StaticClass()})
      RegisterSceneClass(*c);
    hou::DeclareHUDPublishedProperties();
  });
}
