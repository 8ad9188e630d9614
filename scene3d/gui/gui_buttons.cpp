// TGLCheckBox, TGLButton, TGLEdit, TGLLabel, TGLAdvancedLabel and TGLForm.

#include "scene3d/gui/gui_controls.h"

#include "engine3d/color.h"
#include "engine3d/gl_context.h"
#include "engine3d/material_library.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/ui_queue.h"
#include "scene3d/bitmap_font.h"

#include <algorithm>
#include <cmath>

namespace gui_buttons_unit {

// Releases the first other member of the group below root that is pressed
// or checked, depth-first; true when one was released.
bool ReleaseGroupMember(TGLBaseSceneObject* node, const TGLBaseControl* self, int32_t group) {
  // The node itself is skipped, but its children are still searched. Buttons and check boxes share
  // one set of group numbers, so pressing a button in group 2 can uncheck a box in group 2. The
  // setters are called with false here, and with false they start no search of their own.
  if (node != self) {
    if (auto* button = dynamic_cast<TGLButton*>(node); button && button->Group() == group && button->Pressed()) {
      button->SetPressed(false);
      return true;
    }
    if (auto* box = dynamic_cast<TGLCheckBox*>(node); box && box->Group() == group && box->Checked()) {
      box->SetChecked(false);
      return true;
    }
  }
  // One call releases one member at most, which fits a group that had a single active member
  // before the call.
  for (int32_t i = 0; i < node->Count(); ++i)
    if (ReleaseGroupMember(node->Children(i), self, group)) return true;
  return false;
}

TVector4f WithAlpha(TVector4f colour, float alpha) {
  colour.W = alpha;
  return colour;
}

// The material whose texture a button picture shows: the button's own when
// its texture is on, else the library material it names.
TGLMaterial* PictureMaterial(TGLMaterial& bitBtn) {
  if (bitBtn.HasTexture() && bitBtn.Texture().Enabled()) return &bitBtn;
  auto* library = dynamic_cast<TGLMaterialLibrary*>(bitBtn.MaterialLibrary());
  // A null result tells TGLButton::InternalRender that there is no picture to draw.
  if (library == nullptr || bitBtn.LibMaterialName().isEmpty()) return nullptr;
  TGLLibMaterial* libMaterial = library->LibMaterialByName(bitBtn.LibMaterialName());
  return libMaterial ? &libMaterial->Material() : nullptr;
}

// The image stands in for a dimension the texture reports as 0. False means no texture or a
// dimension that is still not positive; InternalRender divides by both values, so it may use them
// only after true.
bool TextureSize(TGLMaterial& material, float& width, float& height) {
  if (!material.HasTexture()) return false;
  TGLTexture& texture = material.Texture();
  int32_t w = texture.TexWidth(), h = texture.TexHeight();
  if (texture.Image() != nullptr) {
    if (w == 0) w = texture.Image()->Width();
    if (h == 0) h = texture.Image()->Height();
  }
  width = static_cast<float>(w);
  height = static_cast<float>(h);
  return w > 0 && h > 0;
}

}  // namespace gui_buttons_unit

namespace gbu = gui_buttons_unit;

// ---- TGLCheckBox -----------------------------------------------------------------------

TGLCheckBox::TGLCheckBox(TComponent* AOwner) : TGLBaseControl(AOwner) {}

const TGLSceneObjectClass& TGLCheckBox::StaticClass() {
  // The record is built once, on the first call, and takes the base class's record with it, so the
  // chain of classes exists whatever the order of the calls.
  static const TGLSceneObjectClass info("TGLCheckBox", &TGLBaseControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCheckBox>);
  return info;
}

// The old member is released before this box changes. With A checked and B clicked in the same
// group, A turns false and fires its OnChange while B still reads unchecked; then B turns true,
// notifies and fires its own OnChange. A negative group means the box stands alone.
void TGLCheckBox::SetChecked(bool Value) {
  if (Value == FChecked) return;
  {
    TRenderBlock block(*this);
    if (Value && FGroup >= 0) gbu::ReleaseGroupMember(GetRootControl(), this, FGroup);
    FChecked = Value;
  }
  NotifyChange(this);
  if (OnChange) OnChange(this);
}

// A checked box that joins a group keeps its check, and the member already checked there loses it.
void TGLCheckBox::SetGroup(int32_t Value) {
  FGroup = Value;
  if (FChecked && FGroup >= 0) {
    TRenderBlock block(*this);
    gbu::ReleaseGroupMember(GetRootControl(), this, FGroup);
  }
}

void TGLCheckBox::SetGuiLayoutNameChecked(const QString& Value) {
  if (Value == FGuiLayoutNameChecked) return;
  FGuiLayoutNameChecked = Value;
  // Without a layout there is nothing to look the name up in; the name is kept and resolved when
  // SetGuiLayout brings one.
  FGuiCheckedComponent = FGuiLayout ? FGuiLayout->GuiComponents()->FindItem(Value) : nullptr;
  NotifyChange(this);
}

void TGLCheckBox::SetGuiLayout(TGLGuiLayout* NewGui) {
  // The checked skin is looked up before the inherited call, because that call announces the
  // change and a redraw must not find a pointer into the old layout.
  FGuiCheckedComponent = NewGui ? NewGui->GuiComponents()->FindItem(FGuiLayoutNameChecked) : nullptr;
  TGLBaseControl::SetGuiLayout(NewGui);
}

void TGLCheckBox::NotifyChange(TObject* Sender) {
  // A change sent by the layout may have replaced its components, so the pointer is fetched again
  // by name. Renders on other threads are held off meanwhile, since InternalRender reads that
  // pointer.
  if (Sender != nullptr && Sender == FGuiLayout) {
    TRenderBlock block(*this);
    FGuiCheckedComponent = FGuiLayout->GuiComponents()->FindItem(FGuiLayoutNameChecked);
  }
  TGLBaseControl::NotifyChange(Sender);
}

void TGLCheckBox::InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  // Any mouse button toggles the box, before the inherited handling runs. A click on the checked
  // member of a group unchecks it, so a group can end up with no member checked.
  SetChecked(!FChecked);
  TGLBaseControl::InternalMouseDown(Shift, Button, X, Y);
}

void TGLCheckBox::InternalRender(TRenderContextInfo& /*rci*/, bool /*renderSelf*/, bool /*renderChildren*/) {
  TGLGuiComponent* skin = FChecked ? FGuiCheckedComponent : FGuiComponent;
  if (skin) skin->RenderToArea(0, 0, FWidth, FHeight, FRenderStatus, FReBuildGui, 1);
}

// ---- TGLButton -------------------------------------------------------------------------

TGLButton::TGLButton(TComponent* AOwner) : TGLFocusControl(AOwner), FBitBtn(std::make_unique<TGLMaterial>(this)) {}

// Defined here, where TGLMaterial is a complete type, as the unique_ptr needs in order to delete
// FBitBtn.
TGLButton::~TGLButton() = default;

const TGLSceneObjectClass& TGLButton::StaticClass() {
  static const TGLSceneObjectClass info("TGLButton", &TGLFocusControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLButton>);
  return info;
}

// OnButtonClick fires on a press and not on a release, and only when the state really changes. The
// button is still used after the handler returns, for NotifyChange, so a handler must not delete
// it directly; TGLForm::Close queues its deletion for this reason.
void TGLButton::SetPressed(bool Value) {
  if (Value == FPressed) return;
  {
    TRenderBlock block(*this);
    if (Value && FGroup >= 0) gbu::ReleaseGroupMember(RootControl(), this, FGroup);
    FPressed = Value;
  }
  if (FPressed && OnButtonClick) OnButtonClick(this);
  NotifyChange(this);
}

void TGLButton::SetGroup(int32_t Value) {
  FGroup = Value;
  // As with the check box, the newcomer stays pressed and the group's former pressed member gives
  // way.
  if (FPressed && FGroup >= 0) {
    TRenderBlock block(*this);
    gbu::ReleaseGroupMember(RootControl(), this, FGroup);
  }
}

void TGLButton::SetBitBtn(TGLMaterial* Value) {
  // The contents are assigned into the button's own material; the button does not take over the
  // object passed in.
  FBitBtn->Assign(Value);
  NotifyChange(this);
}

void TGLButton::SetGuiLayoutNamePressed(const QString& Value) {
  if (Value == FGuiLayoutNamePressed) return;
  FGuiLayoutNamePressed = Value;
  FGuiPressedComponent = FGuiLayout ? FGuiLayout->GuiComponents()->FindItem(Value) : nullptr;
  NotifyChange(this);
}

void TGLButton::SetGuiLayout(TGLGuiLayout* NewGui) {
  // Resolved before the inherited call for the same reason as in TGLCheckBox::SetGuiLayout.
  FGuiPressedComponent = NewGui ? NewGui->GuiComponents()->FindItem(FGuiLayoutNamePressed) : nullptr;
  TGLFocusControl::SetGuiLayout(NewGui);
}

void TGLButton::NotifyChange(TObject* Sender) {
  if (Sender != nullptr && Sender == FGuiLayout) {
    TRenderBlock block(*this);
    FGuiPressedComponent = FGuiLayout->GuiComponents()->FindItem(FGuiLayoutNamePressed);
  }
  TGLFocusControl::NotifyChange(Sender);
}

void TGLButton::SetLogicWidth(float Value) {
  // The logic size is the size of the picture, not of the button: InternalRender draws a quad one
  // unit smaller than it in each direction.
  FLogicWidth = Value;
  NotifyChange(this);
}

void TGLButton::SetLogicHeight(float Value) {
  FLogicHeight = Value;
  NotifyChange(this);
}

void TGLButton::SetXOffset(float Value) {
  // The offset is subtracted from the left edge of the centre cell, so a positive value moves the
  // picture left.
  FXOffset = Value;
  NotifyChange(this);
}

void TGLButton::SetYOffset(float Value) {
  // This one is added on an axis that points up, so a positive value moves the picture up.
  FYOffset = Value;
  NotifyChange(this);
}

void TGLButton::SetFocused(bool Value) {
  TGLFocusControl::SetFocused(Value);
  // An ungrouped button that loses the focus while held down would stay pressed if the release
  // went to another control. In a group, pressed marks the selection and outlives the focus.
  if (!Value && FGroup < 0) SetPressed(false);
}

void TGLButton::DestroyHandle() {
  TGLFocusControl::DestroyHandle();
  // The picture material is the button's own, so its handles are released here in addition to the
  // inherited ones.
  FBitBtn->DestroyHandles();
}

void TGLButton::InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  SetFocus();
  TGLFocusControl::InternalMouseDown(Shift, Button, X, Y);
  // With FAllowUp each left click flips the state. Without it the click asks for true, which
  // SetPressed ignores on a button already down, so clicking the selected member of a group again
  // fires no second OnButtonClick.
  if (Button == mbLeft) SetPressed(FAllowUp ? !FPressed : true);
}

void TGLButton::InternalMouseUp(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  // Only a plain push button springs back: grouped buttons stay down until another member is
  // pressed, and FAllowUp buttons until the next click.
  if (Button == mbLeft && FGroup < 0 && !FAllowUp) SetPressed(false);
  TGLFocusControl::InternalMouseUp(Shift, Button, X, Y);
}

void TGLButton::InternalKeyDown(WORD& Key, TShiftState Shift) {
  TGLFocusControl::InternalKeyDown(Key, Shift);
  // The key is tested after the inherited call, which gets it by reference and may change it.
  // Repeated key-down events while the key is held fire one click, since SetPressed ignores an
  // unchanged state.
  if (Key == 32 || Key == 13) SetPressed(true);
}

void TGLButton::InternalKeyUp(WORD& Key, TShiftState Shift) {
  if ((Key == 32 || Key == 13) && FGroup < 0) SetPressed(false);
  TGLFocusControl::InternalKeyUp(Key, Shift);
}

void TGLButton::InternalRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool /*renderChildren*/) {
  // Drawn back to front: the skin, then the picture, then the caption, the last two placed by the
  // centre cell.
  TGLGuiComponent* skin = FPressed ? FGuiPressedComponent : FGuiComponent;
  if (skin) skin->RenderToArea(0, 0, FWidth, FHeight, FRenderStatus, FReBuildGui, 1);
  const TGUIRect& centre = FRenderStatus[GLAlCenter];

  TGLMaterial* picture = gbu::PictureMaterial(*FBitBtn);
  float textureWidth = 0, textureHeight = 0;
  // A picture without a texture size has no texture coordinates to draw.
  if (picture != nullptr && gbu::TextureSize(*picture, textureWidth, textureHeight) && FGuiLayout != nullptr) {
    // DoRender applied the layout's material and will unapply it afterwards. It is therefore taken
    // off for the picture and put back below, which keeps each Apply paired with one UnApply and
    // gives the caption the state it expects.
    TGLMaterial& layoutMaterial = *FGuiLayout->Material();
    layoutMaterial.UnApply(rci);
    FBitBtn->Apply(rci);
    // Cells measure Y downwards while drawing has Y up, hence the negated Y1. With X1 = 10, Y1 = 5
    // and offsets 2 and 0, the picture's top-left corner is at (8, -5).
    const float x = centre.X1 - FXOffset;
    const float y = FYOffset - centre.Y1;
    // The coordinates are scaled so that one unit of the quad covers one texel. A logic width of
    // 17 on a texture 32 wide gives a quad 16 wide and s = 16 / 32 = 0.5. The minus in t follows
    // the quad downwards from t = 0.
    const float s = (FLogicWidth - 1) / textureWidth;
    const float t = -(FLogicHeight - 1) / textureHeight;
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    gl.Begin(GL_QUADS);
    gl.TexCoord2f(0, 0);
    gl.Vertex2f(x, y);
    gl.TexCoord2f(0, t);
    gl.Vertex2f(x, y - FLogicHeight + 1);
    gl.TexCoord2f(s, t);
    gl.Vertex2f(x + FLogicWidth - 1, y - FLogicHeight + 1);
    gl.TexCoord2f(s, 0);
    gl.Vertex2f(x + FLogicWidth - 1, y);
    gl.End();
    FBitBtn->UnApply(rci);
    layoutMaterial.Apply(rci);
  }
  if (BitmapFont() != nullptr) {
    // The text has its own colour, so the control's alpha has to be put into it separately from
    // the material's.
    const TVector4f colour = gbu::WithAlpha(FFocused ? FFocusedColor : FDefaultColor, FAlphaChannel);
    RenderTextCentered(rci, FCaption, centre.X1, centre.Y1, centre.X2, centre.Y2, colour);
  }
}

// ---- TGLEdit ---------------------------------------------------------------------------

TGLEdit::TGLEdit(TComponent* AOwner) : TGLFocusControl(AOwner) {}

const TGLSceneObjectClass& TGLEdit::StaticClass() {
  static const TGLSceneObjectClass info("TGLEdit", &TGLFocusControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLEdit>);
  return info;
}

void TGLEdit::SetEditChar(const QString& Value) {
  // The text shown at the caret. It is only inserted into the copy that VisibleText builds, never
  // into the caption.
  FEditChar = Value;
  SetGUIRedraw(true);
}

void TGLEdit::SetSelStart(int32_t Value) {
  // The caret is 1-based: in "abc" 1 is before the a and 4 is after the c. The value is not
  // checked here, so the code that uses it clamps it or tests its range.
  FSelStart = Value;
  SetGUIRedraw(true);
}

void TGLEdit::SetFocused(bool Value) {
  // The caret jumps to the end only when the focus is gained; setting it again on a focused edit
  // keeps the caret. The test must come before the inherited call, which updates the focus.
  if (Value && !FFocused) FSelStart = static_cast<int32_t>(FCaption.size()) + 1;
  TGLFocusControl::SetFocused(Value);
}

void TGLEdit::InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  // A read-only edit does not take the focus on a click but still gets the inherited mouse
  // handling.
  if (!FReadOnly) SetFocus();
  TGLFocusControl::InternalMouseDown(Shift, Button, X, Y);
}

void TGLEdit::InternalKeyPress(QChar& Key) {
  if (FReadOnly) return;
  TGLFocusControl::InternalKeyPress(Key);
  // The length is taken after the inherited call, so it reflects a caption changed during that
  // call.
  const int32_t length = static_cast<int32_t>(FCaption.size());
  if (Key.unicode() == 8) {
    // Code 8 deletes the character before the caret: "abc" with the caret at 3 loses index 1,
    // giving "ac" and caret 2. At 1, or outside the text, nothing happens.
    if (FSelStart > 1 && FSelStart <= length + 1) {
      FCaption.remove(FSelStart - 2, 1);
      --FSelStart;
      SetGUIRedraw(true);
    }
  } else if (Key.unicode() > 31) {
    // A caret out of range is pulled to the nearest end. Typing X into "abc" with the caret at 3
    // inserts at index 2, giving "abXc" and caret 4, just after the new character. Other codes up
    // to 31 are dropped.
    const int32_t at = std::clamp(FSelStart - 1, 0, length);
    FCaption.insert(at, Key);
    FSelStart = at + 2;
    SetGUIRedraw(true);
  }
}

void TGLEdit::InternalKeyDown(WORD& Key, TShiftState Shift) {
  if (FReadOnly) return;
  TGLFocusControl::InternalKeyDown(Key, Shift);
  const int32_t length = static_cast<int32_t>(FCaption.size());
  // Set only by a key that has an effect, so that a caret already at its limit causes no redraw.
  bool changed = false;
  switch (Key) {
    case 35:
      changed = FSelStart != length + 1;
      FSelStart = length + 1;
      break;
    case 36:
      changed = FSelStart != 1;
      FSelStart = 1;
      break;
    case 37:
      if (FSelStart > 1) {
        --FSelStart;
        changed = true;
      }
      break;
    case 39:
      if (FSelStart <= length) {
        ++FSelStart;
        changed = true;
      }
      break;
    case 46:
      // Deletes the character after the caret, which itself stays put; behind the last character
      // there is nothing to delete.
      if (FSelStart >= 1 && FSelStart <= length) {
        FCaption.remove(FSelStart - 1, 1);
        changed = true;
      }
      break;
    default: break;
  }
  if (changed) SetGUIRedraw(true);
}

QString TGLEdit::VisibleText(const std::function<int32_t(const QString&)>& textWidth) const {
  QString text = FCaption;
  // From here on the length and the widths include the caret text, which sits at index FSelStart -
  // 1.
  if (FFocused) text.insert(std::clamp<qsizetype>(FSelStart - 1, 0, text.size()), FEditChar);
  const float room = FWidth - 2;
  const int32_t width = textWidth(text);
  if (static_cast<float>(width) <= room) return text;
  // Nothing fits: the cutting below would never end (or cut to a negative
  // length), so no text is shown.
  if (room <= 0 || width <= 0) return QString();
  const qsizetype length = text.size();
  // A first estimate that assumes equal character widths: 20 characters measuring 200 in a room of
  // 98 give 9.8, cut to 9. Unfocused text is then measured and shortened further, as real widths
  // differ.
  const auto n = static_cast<qsizetype>(std::trunc(static_cast<double>(length) * room / width));
  if (!FFocused) {
    text.truncate(std::max<qsizetype>(n, 0));
    while (!text.isEmpty() && static_cast<float>(textWidth(text)) > room) text.chop(1);
    return text;
  }
  // The focused case does not measure again; it keeps one character fewer than the estimate as a
  // margin.
  const qsizetype keep = n - 1;
  if (keep <= 0) return QString();
  // The window begins at the caret. With length 20 and keep 8, caret 5 shows the 8 characters from
  // index 4; caret 15 would need 14 + 8 = 22 characters, so the last 8 are shown instead.
  const qsizetype start = FSelStart - 1;
  if (start < 0 || start + keep > length || FSelStart >= length - 1) return text.right(keep);
  return text.mid(start, keep);
}

void TGLEdit::InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  TGLFocusControl::InternalRender(rci, renderSelf, renderChildren);
  TGLCustomBitmapFont* font = BitmapFont();
  if (font == nullptr) return;
  const QString text = VisibleText([font](const QString& s) { return font->CalcStringWidth(s); });
  const TGUIRect& left = FRenderStatus[GLAlLeft];
  const TGUIRect& centre = FRenderStatus[GLAlCenter];
  // The area runs from the left cell's outer edge to the right edge of the centre cell, so the
  // text is centred over both.
  RenderTextCentered(rci, text, left.X1, centre.Y1, centre.X2, centre.Y2, FFocused ? FFocusedColor : FDefaultColor);
}

// ---- TGLLabel and TGLAdvancedLabel --------------------------------------------------------

TGLLabel::TGLLabel(TComponent* AOwner) : TGLBaseTextControl(AOwner) {}

const TGLSceneObjectClass& TGLLabel::StaticClass() {
  static const TGLSceneObjectClass info("TGLLabel", &TGLBaseTextControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLLabel>);
  return info;
}

void TGLLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  NotifyChange(this);
}

void TGLLabel::SetTextLayout(TGLTextLayout Value) {
  if (Value == FTextLayout) return;
  FTextLayout = Value;
  NotifyChange(this);
}

void TGLLabel::InternalRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool /*renderChildren*/) {
  TGLCustomBitmapFont* font = BitmapFont();
  if (font == nullptr) return;
  // The anchor, with the top-left corner as origin and Y up; RenderString gets the same alignment
  // and layout to place the text around it. The middle is rounded to a whole unit: a height of 25
  // gives -12.5, which becomes -12 in the default rounding mode.
  float x = 0, y = 0;
  if (FAlignment == taRightJustify) x = FWidth;
  if (FAlignment == taCenter) x = FWidth / 2;
  if (FTextLayout == tlCenter) y = std::nearbyint(-FHeight / 2);
  if (FTextLayout == tlBottom) y = -FHeight;
  const TVector4f position{{{x, y, 0, 1}}};
  font->RenderString(rci, FCaption, false, &position, gbu::WithAlpha(FDefaultColor, FAlphaChannel), FTextLayout,
                     FAlignment);
}

const TGLSceneObjectClass& TGLAdvancedLabel::StaticClass() {
  static const TGLSceneObjectClass info("TGLAdvancedLabel", &TGLFocusControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLAdvancedLabel>);
  return info;
}

void TGLAdvancedLabel::InternalRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool /*renderChildren*/) {
  if (BitmapFont() == nullptr) return;
  // Centres one text height vertically, one unit up: height 30 and text height 16 give 1 - 7 = -6.
  // The left indent is fixed at 8.
  const float y = 1 - (FHeight - static_cast<float>(TextHeight())) / 2;
  RenderTextAt(rci, FCaption, FFocused ? FFocusedColor : FDefaultColor, 8, y);
}

// ---- TGLForm ---------------------------------------------------------------------------

TGLForm::TGLForm(TComponent* AOwner) : TGLBaseTextControl(AOwner) {}

TGLForm::~TGLForm() {
  // If something else deletes the form while its own deletion is still queued, the queued call
  // would delete it a second time.
  if (FFreePending) ui_detail::TUiQueue::Instance().RemoveQueued(this);
  // The controls inside go after the form has left its parent, when they can
  // no longer reach the root: the root forgets them now.
  TGLBaseControl* root = GetRootControl();
  if (root == this) return;
  // Walks up the parents, so it matches the form itself as well as anything nested in it; a null
  // control gives false.
  auto inside = [this](TGLBaseSceneObject* node) {
    for (; node != nullptr; node = node->Parent())
      if (node == this) return true;
    return false;
  };
  if (inside(root->ActiveControl())) root->SetActiveControl(nullptr);
  if (inside(root->FocusedControl())) root->SetFocusedControl(nullptr);
}

const TGLSceneObjectClass& TGLForm::StaticClass() {
  static const TGLSceneObjectClass info("TGLForm", &TGLBaseTextControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLForm>);
  return info;
}

TColor TGLForm::TitleColor() const { return ColorVectorToWinColor(FTitleColor); }

void TGLForm::SetTitleColor(TColor Value) {
  // The alpha of 1 is only a filler, since InternalRender replaces it with the control's alpha.
  FTitleColor = WinColorToColorVector(Value, 1);
  SetGUIRedraw(true);
}

void TGLForm::SetTitleOffset(int32_t Value) {
  if (Value == FTitleOffset) return;
  FTitleOffset = Value;
  NotifyChange(this);
}

void TGLForm::Close() {
  // Hiding is the default when no handler is set or the handler leaves the option alone.
  TGLFormCloseOptions canClose = co_Hide;
  if (OnCanClose) OnCanClose(this, canClose);
  switch (canClose) {
    case co_Hide: SetVisible(false); break;
    case co_Destroy:
      // The caller (often a button of this form) is still on the stack: the
      // form goes when the queue runs next.
      if (!FFreePending) {
        // A second Close before the queue runs must not queue a second deletion.
        FFreePending = true;
        ui_detail::TUiQueue::Instance().Queue(this, [this] { delete this; });
      }
      break;
    case co_Ignore: break;
  }
}

bool TGLForm::MouseUp(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y) {
  // During a drag the form handles the release itself, without the inherited routing, so the drag
  // also ends when the pointer is over a child or outside the form.
  if (FMoving && Button == mbLeft) {
    InternalMouseUp(Shift, Button, X, Y);
    return true;
  }
  return TGLBaseTextControl::MouseUp(Sender, Button, Shift, X, Y);
}

bool TGLForm::MouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (FMoving) {
    InternalMouseMove(Shift, X, Y);
    return true;
  }
  return TGLBaseTextControl::MouseMove(Sender, Shift, X, Y);
}

void TGLForm::InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  const float localY = static_cast<float>(Y) - Position()->Y();
  // The title bar is the top cell of the skin. Presses below it go the inherited way; in it, only
  // the left button does anything, and OnCanMove may refuse the drag.
  if (localY >= FRenderStatus[GLAlTop].Y2) {
    TGLBaseTextControl::InternalMouseDown(Shift, Button, X, Y);
    return;
  }
  if (Button != mbLeft) return;
  bool can = true;
  if (OnCanMove) OnCanMove(this, can);
  if (!can) return;
  // The pointer position of the last step; InternalMouseMove works with differences from it.
  OldX = X;
  OldY = Y;
  FMoving = true;
  if (auto* parent = dynamic_cast<TGLBaseControl*>(Parent())) parent->SetActiveControl(this);
}

void TGLForm::InternalMouseMove(TShiftState Shift, int X, int Y) {
  if (FMoving) {
    if (X == OldX && Y == OldY) return;
    // From where the form will be once the moves still pending are done.
    const float fromLeft = Position()->X() + FMoveX;
    const float fromTop = Position()->Y() + FMoveY;
    // Example: position 100, 5 still pending, pointer moved from 50 to 53. The form is headed for
    // 105, so 108 is offered to OnMoving and MoveGUI gets 3. If the handler changes 108 to 106,
    // MoveGUI gets 1.
    float left = fromLeft + static_cast<float>(X - OldX);
    float top = fromTop + static_cast<float>(Y - OldY);
    if (OnMoving) OnMoving(this, left, top);
    MoveGUI(left - fromLeft, top - fromTop);
    OldX = X;
    OldY = Y;
    return;
  }
  if (static_cast<float>(Y) - Position()->Y() >= 27) TGLBaseTextControl::InternalMouseMove(Shift, X, Y);
}

void TGLForm::InternalMouseUp(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  if (FMoving && Button == mbLeft) {
    FMoving = false;
    // Cleared only if it is still this form, so that a control made active in the meantime keeps
    // its place.
    if (auto* parent = dynamic_cast<TGLBaseControl*>(Parent()); parent && parent->ActiveControl() == this)
      parent->SetActiveControl(nullptr);
    return;
  }
  if (static_cast<float>(Y) - Position()->Y() >= 27) TGLBaseTextControl::InternalMouseUp(Shift, Button, X, Y);
}

void TGLForm::NotifyShow() {
  // Read before the inherited call changes it, so that OnShow fires on a real change from hidden
  // to shown and not on a repeated notice.
  const bool wasShown = FRecursiveVisible;
  TGLBaseTextControl::NotifyShow();
  if (!wasShown && OnShow) OnShow(this);
}

void TGLForm::NotifyHide() {
  const bool wasShown = FRecursiveVisible;
  TGLBaseTextControl::NotifyHide();
  if (wasShown && OnHide) OnHide(this);
}

void TGLForm::InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  TGLBaseTextControl::InternalRender(rci, renderSelf, renderChildren);
  TGLCustomBitmapFont* font = BitmapFont();
  if (font == nullptr) return;
  const TGUIRect& top = FRenderStatus[GLAlTop];
  const float textWidth = static_cast<float>(font->CalcStringWidth(FCaption));
  const float textHeight = static_cast<float>(TextHeight());
  // The caption is centred in the top cell: X1 = 0, X2 = 200 and a text width of 80 give x = 60. A
  // positive title offset raises the text.
  RenderTextAt(rci, FCaption, gbu::WithAlpha(FTitleColor, FAlphaChannel), (top.X1 + top.X2 - textWidth) / 2,
               static_cast<float>(FTitleOffset) - (top.Y1 + top.Y2 - textHeight) / 2);
}
