// TGLBaseControl, TGLBaseFontControl, TGLBaseTextControl, TGLFocusControl and
// TGLPanel: mouse and key routing, fonts and captions, focus and Tab order.

#include "scene3d/gui/gui_controls_base.h"

#include "engine3d/class_registry.h"
#include "engine3d/color.h"
#include "engine3d/published_properties.h"
#include "platform/ui/graphics.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/gui/gui_published.h"
#include "scene3d/scene_classes.h"
#include "scene3d/windows_bitmap_font.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

// ---- TGLBaseControl ------------------------------------------------------------------

TGLBaseControl::TGLBaseControl(TComponent* AOwner) : TGLBaseComponent(AOwner) {}

// The links to this control sit at different levels: the entered link in the control that routes
// the mouse, the focus in the root control. So the walk covers every ancestor up to the top and
// steps over those that are not controls. The pointers are only compared and cleared here; no
// event is raised and no SetFocused call is made for a control that is half destroyed.
TGLBaseControl::~TGLBaseControl() {
  for (TGLBaseSceneObject* p = Parent(); p != nullptr; p = p->Parent()) {
    auto* control = dynamic_cast<TGLBaseControl*>(p);
    if (control == nullptr) continue;
    if (control->FActiveControl == this) control->FActiveControl = nullptr;
    if (control->FEnteredControl == this) control->FEnteredControl = nullptr;
    if (static_cast<TGLBaseControl*>(control->FFocusedControl) == this) control->FFocusedControl = nullptr;
  }
}

// The class record is built on the first call and shared from then on. Its parent record is an
// argument, so it is built first, whatever order the classes are asked for.
const TGLSceneObjectClass& TGLBaseControl::StaticClass() {
  static const TGLSceneObjectClass info("TGLBaseControl", &TGLBaseComponent::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLBaseControl>);
  return info;
}

// Mouse position and control position are compared directly, with no offset for the parent, so
// both must be in the same coordinates. The rectangle is half open: with left 10 and width 20, x
// from 10 to 29 is inside and 30 is not, so two controls side by side never both claim the shared
// edge.
bool TGLBaseControl::Accepts(TShiftState Shift, TGLMouseAction Action, TGLMouseButton Button, int X, int Y) {
  const float x = static_cast<float>(X), y = static_cast<float>(Y);
  const float left = Position()->X(), top = Position()->Y();
  bool accept = FRecursiveVisible && left <= x && x < left + FWidth && top <= y && y < top + FHeight;
  // The query handler runs even when the rectangle test has failed or the control is hidden. It
  // gets that result as its starting value and has the last word, so it can give a control another
  // shape.
  if (OnAcceptMouseQuery) OnAcceptMouseQuery(this, Shift, Action, Button, X, Y, accept);
  return accept;
}

// Offers one mouse event to the direct child controls and returns the one that took it, or null
// when the caller must handle it itself. byActive tells MouseMove that the active control took the
// event ahead of the normal order.
TGLBaseControl* TGLBaseControl::RouteToChildren(const std::function<bool(TGLBaseControl*)>& offer, bool& byActive) {
  byActive = false;
  // With FKeepMouseEvents set no child is asked, not even the active control, so the event stays
  // here.
  if (FKeepMouseEvents) return nullptr;
  // The active control is asked before its siblings, even those with a higher index. It can still
  // refuse, and then the others get their turn.
  if (FActiveControl != nullptr && offer(FActiveControl)) {
    byActive = true;
    return FActiveControl;
  }
  // Children are asked from the last to the first, so where two overlap the one with the higher
  // index wins. The active control has already refused by now and is skipped, so it never sees the
  // same event twice.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TGLBaseControl*>(Children(i));
    if (child == nullptr || child == FActiveControl) continue;
    if (offer(child)) return child;
  }
  return nullptr;
}

// The event goes down the tree first, and the internal handler runs only in the control where no
// child took it. Because Accepts comes first, a child is not offered a point that its parent
// refuses, even if the child reaches beyond the parent's rectangle. The result is true once the
// point is accepted, whether or not a handler is assigned.
bool TGLBaseControl::MouseDown(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Accepts(Shift, ma_mousedown, Button, X, Y)) return false;
  bool byActive;
  if (RouteToChildren([&](TGLBaseControl* c) { return c->MouseDown(Sender, Button, Shift, X, Y); }, byActive))
    return true;
  InternalMouseDown(Shift, Button, X, Y);
  return true;
}

bool TGLBaseControl::MouseUp(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Accepts(Shift, ma_mouseup, Button, X, Y)) return false;
  bool byActive;
  if (RouteToChildren([&](TGLBaseControl* c) { return c->MouseUp(Sender, Button, Shift, X, Y); }, byActive))
    return true;
  InternalMouseUp(Shift, Button, X, Y);
  return true;
}

bool TGLBaseControl::MouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  // A move has no button of its own, but Accepts needs one for its query handler, so mbMiddle is
  // passed for every move.
  if (!Accepts(Shift, ma_mousemove, mbMiddle, X, Y)) return false;
  bool byActive;
  TGLBaseControl* taker =
      RouteToChildren([&](TGLBaseControl* c) { return c->MouseMove(Sender, Shift, X, Y); }, byActive);
  if (taker != nullptr) {
    // Enter and leave events fire only when the taker changes, not on each move. A move taken by
    // the active control leaves FEnteredControl as it was.
    if (!byActive && taker != FEnteredControl) {
      if (FEnteredControl) LeaveStep(FEnteredControl);
      FEnteredControl = taker;
      if (taker->OnMouseEnter) taker->OnMouseEnter(taker);
    }
    return true;
  }
  // No child took the move, so the pointer is over this control itself and the child entered
  // before has been left. The link is cleared before the leave events run, so a handler that looks
  // at this control finds no entered child.
  if (FEnteredControl) {
    TGLBaseControl* left = FEnteredControl;
    FEnteredControl = nullptr;
    LeaveStep(left);
  }
  InternalMouseMove(Shift, X, Y);
  return true;
}

// Leaves a whole chain, innermost control first. If this control had entered A and A had entered
// B, then B gets OnMouseLeave before A. Each link is cleared on the way down, so a later enter
// starts afresh.
void TGLBaseControl::LeaveStep(TGLBaseControl* Control) {
  if (TGLBaseControl* inner = Control->FEnteredControl) {
    Control->FEnteredControl = nullptr;
    LeaveStep(inner);
  }
  if (Control->OnMouseLeave) Control->OnMouseLeave(Control);
}

void TGLBaseControl::InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TGLBaseControl::InternalMouseUp(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TGLBaseControl::InternalMouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

// A plain control does not use keys itself; it hands them to the focused control. SetFocus stores
// the focus in the root control, so keys have to be fed in there to arrive.
void TGLBaseControl::KeyPress(TObject* Sender, QChar& Key) {
  if (FFocusedControl) FFocusedControl->KeyPress(Sender, Key);
}

void TGLBaseControl::KeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  if (FFocusedControl) FFocusedControl->KeyDown(Sender, Key, Shift);
}

void TGLBaseControl::KeyUp(TObject* Sender, WORD& Key, TShiftState Shift) {
  if (FFocusedControl) FFocusedControl->KeyUp(Sender, Key, Shift);
}

// The old control loses its flag before the new one gets it, so the two are not both marked as
// focused during the change. Null is allowed and just drops the focus. Setting the same control
// again does nothing.
void TGLBaseControl::SetFocusedControl(TGLFocusControl* Value) {
  if (Value == FFocusedControl) return;
  if (FFocusedControl) FFocusedControl->SetFocused(false);
  FFocusedControl = Value;
  if (FFocusedControl) FFocusedControl->SetFocused(true);
}

// Climbs while the parents are GUI components and returns the outermost TGLBaseControl met.
// Components that are not controls are passed over, while any other scene object ends the climb.
// The result is this control itself when nothing is above it, so it is never null.
TGLBaseControl* TGLBaseControl::GetRootControl() {
  TGLBaseControl* root = this;
  for (TGLBaseSceneObject* p = Parent(); p != nullptr; p = p->Parent()) {
    if (dynamic_cast<TGLBaseComponent*>(p) == nullptr) break;
    if (auto* control = dynamic_cast<TGLBaseControl*>(p)) root = control;
  }
  return root;
}

void TGLBaseControl::Notification(TComponent* AComponent, TOperation Operation) {
  // Every removal notice drops the entered link, whichever component it names. The next mouse move
  // taken by a child sets it again and raises OnMouseEnter anew.
  if (Operation == opRemove && FEnteredControl != nullptr) {
    TGLBaseControl* left = FEnteredControl;
    FEnteredControl = nullptr;
    // A control that is going hears nothing more.
    if (static_cast<TComponent*>(left) != AComponent) LeaveStep(left);
  }
  TGLBaseComponent::Notification(AComponent, Operation);
}

// ---- TGLBaseFontControl ----------------------------------------------------------------

TGLBaseFontControl::TGLBaseFontControl(TComponent* AOwner) : TGLBaseControl(AOwner) {}

// The font keeps a list of users and a free notification for this control. Both must be undone
// while the pointer is still known, or the font would later call a control that is gone.
TGLBaseFontControl::~TGLBaseFontControl() {
  if (FBitmapFont) {
    FBitmapFont->UnRegisterUser(this);
    RemoveFreeNotification(FBitmapFont);
    FBitmapFont = nullptr;
  }
}

const TGLSceneObjectClass& TGLBaseFontControl::StaticClass() {
  static const TGLSceneObjectClass info("TGLBaseFontControl", &TGLBaseControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLBaseFontControl>);
  return info;
}

// Reading the font can change the control: with none of its own it takes over the layout's font
// through SetBitmapFont, which registers it as a user and asks for a redraw. From then on that
// font counts as its own. During destruction nothing is taken over, as that would register a
// control that is about to vanish. Callers must expect null.
TGLCustomBitmapFont* TGLBaseFontControl::BitmapFont() {
  if (FBitmapFont != nullptr) return FBitmapFont;
  if (GuiDestroying() || FGuiLayout == nullptr || FGuiLayout->BitmapFont() == nullptr) return nullptr;
  SetBitmapFont(FGuiLayout->BitmapFont());
  return FBitmapFont;
}

// The old font is released in full before the new one is linked, so the control is registered with
// one font at a time. Null is allowed and leaves the control without a font until BitmapFont()
// next finds one in the layout.
void TGLBaseFontControl::SetBitmapFont(TGLCustomBitmapFont* NewFont) {
  if (NewFont == FBitmapFont) return;
  if (FBitmapFont) {
    // The layout may hold the same font: its own link is the layout's.
    RemoveFreeNotification(FBitmapFont);
    FBitmapFont->UnRegisterUser(this);
  }
  FBitmapFont = NewFont;
  if (FBitmapFont) {
    FBitmapFont->RegisterUser(this);
    FBitmapFont->FreeNotification(this);
  }
  SetGUIRedraw(true);
}

TColor TGLBaseFontControl::DefaultColor() const { return ColorVectorToWinColor(FDefaultColor); }

// A TColor carries no opacity, so the stored vector is given 1 for it.
void TGLBaseFontControl::SetDefaultColor(TColor Value) {
  FDefaultColor = WinColorToColorVector(Value, 1);
  SetGUIRedraw(true);
  NotifyChange(this);
}

void TGLBaseFontControl::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr && AComponent == FBitmapFont) {
    // The block lasts to the closing brace, so it covers both the cleared pointer and the redraw
    // request.
    TRenderBlock block(*this);
    // The font is going: it forgets its users itself.
    FBitmapFont = nullptr;
    SetGUIRedraw(true);
  }
  TGLBaseControl::Notification(AComponent, Operation);
}

// ---- TGLBaseTextControl ----------------------------------------------------------------

const TGLSceneObjectClass& TGLBaseTextControl::StaticClass() {
  static const TGLSceneObjectClass info("TGLBaseTextControl", &TGLBaseFontControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLBaseTextControl>);
  return info;
}

void TGLBaseTextControl::SetCaption(const QString& NewCaption) {
  FCaption = NewCaption;
  SetGUIRedraw(true);
}

void TGLBaseTextControl::RenderTextAt(TRenderContextInfo& rci, const QString& Text, const TVector4f& Color, float X,
                                      float Y) {
  TGLCustomBitmapFont* font = BitmapFont();
  if (font == nullptr) return;
  // Both coordinates are rounded to whole numbers, so glyphs are not placed between pixels. With
  // the default rounding mode a half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  const TVector4f position{{{std::nearbyint(X), std::nearbyint(Y), 0, 1}}};
  font->RenderString(rci, Text, false, &position, Color, tlTop, taLeftJustify);
}

// Centres the text in the box and flips the sign of Y for RenderTextAt. For a box from 0,0 to
// 100,30 and text 40 wide and 20 high, X is (100 - 40) / 2 = 30 and Y is -(30 - 20) / 2 + 2 = -3.
// Text larger than the box sticks out on both sides; nothing is clipped here.
void TGLBaseTextControl::RenderTextCentered(TRenderContextInfo& rci, const QString& Text, float X1, float Y1,
                                            float X2, float Y2, const TVector4f& Color) {
  TGLCustomBitmapFont* font = BitmapFont();
  if (font == nullptr) return;
  const float textWidth = static_cast<float>(font->CalcStringWidth(Text));
  const float textHeight = static_cast<float>(TextHeight());
  RenderTextAt(rci, Text, Color, std::nearbyint((X1 + X2 - textWidth) / 2),
               std::nearbyint(-((Y1 + Y2 - textHeight) / 2)) + 2);
}

// Gives -1 when there is no font, so a caller must check for that before using the result in a
// sum. The height of a Windows font may be negative, which is a way of stating character height,
// hence the absolute value.
int32_t TGLBaseTextControl::TextHeight() {
  TGLCustomBitmapFont* font = BitmapFont();
  if (font == nullptr) return -1;
  if (auto* windowsFont = dynamic_cast<TGLWindowsBitmapFont*>(font)) return std::abs(windowsFont->Font()->Height());
  return font->CharHeight();
}

// ---- TGLFocusControl -------------------------------------------------------------------

TGLFocusControl::TGLFocusControl(TComponent* AOwner) : TGLBaseTextControl(AOwner) {}

// This must happen here and not in the base destructor: SetFocusedControl calls SetFocused on this
// object, which is still a whole TGLFocusControl at this point. When the control is its own root
// there is no outer link to clear.
TGLFocusControl::~TGLFocusControl() {
  if (!FFocused) return;
  TGLBaseControl* root = GetRootControl();
  if (root != this && root->FocusedControl() == this) root->SetFocusedControl(nullptr);
}

const TGLSceneObjectClass& TGLFocusControl::StaticClass() {
  static const TGLSceneObjectClass info("TGLFocusControl", &TGLBaseTextControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLFocusControl>);
  return info;
}

TGLBaseControl* TGLFocusControl::RootControl() {
  // Looked up again on every read: a cached pointer would outlive a root that
  // was freed or a parent that changed.
  FRootControl = GetRootControl();
  return FRootControl;
}

void TGLFocusControl::ReGetRootControl() { FRootControl = GetRootControl(); }

void TGLFocusControl::MoveTo(TGLBaseSceneObject* newParent) {
  // The base class moves the control first, because the root is found by climbing from the new
  // parent.
  TGLBaseTextControl::MoveTo(newParent);
  ReGetRootControl();
}

// Changes only this control's own flag and asks for a redraw. The root's link is not touched;
// SetFocus() is the call that moves the focus, and it comes back here through SetFocusedControl.
void TGLFocusControl::SetFocused(bool Value) {
  if (Value == FFocused) return;
  FFocused = Value;
  SetGUIRedraw(true);
}

void TGLFocusControl::SetFocus() { RootControl()->SetFocusedControl(this); }

TColor TGLFocusControl::FocusedColor() const { return ColorVectorToWinColor(FFocusedColor); }

void TGLFocusControl::SetFocusedColor(TColor Value) {
  FFocusedColor = WinColorToColorVector(Value, 1);
  SetGUIRedraw(true);
}

void TGLFocusControl::InternalKeyPress(QChar& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TGLFocusControl::InternalKeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TGLFocusControl::InternalKeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TGLFocusControl::TabStep(bool shiftHeld) {
  if (shiftHeld)
    PrevControl();
  else
    NextControl();
}

void TGLFocusControl::KeyDown(TObject* /*Sender*/, WORD& Key, TShiftState Shift) {
  // The shift state is kept because KeyPress is not given one and needs it to choose the direction
  // of a Tab step.
  FShiftState = Shift;
  InternalKeyDown(Key, Shift);
  // Key is passed on by reference and compared only after the handler has run, so the value the
  // handler leaves behind decides whether a Tab step follows.
  if (Key == kGuiTabKey) TabStep(Shift.Contains(ssShift));
}

void TGLFocusControl::KeyUp(TObject* /*Sender*/, WORD& Key, TShiftState Shift) {
  FShiftState = Shift;
  InternalKeyUp(Key, Shift);
  if (Key == kGuiTabKey) TabStep(Shift.Contains(ssShift));
}

void TGLFocusControl::KeyPress(TObject* /*Sender*/, QChar& Key) {
  InternalKeyPress(Key);
  if (Key == QChar(kGuiTabKey)) TabStep(FShiftState.Contains(ssShift));
}

// A control that is hidden while it has the focus passes it on, so that keys do not keep going to
// something unseen. The root's link and the own flag must both agree before it does so.
void TGLFocusControl::NotifyHide() {
  TGLBaseTextControl::NotifyHide();
  TGLBaseControl* root = RootControl();
  if (root->FocusedControl() == this && FFocused) PrevControl();
}

void TGLFocusControl::NextControl() { TabSearch(true); }

void TGLFocusControl::PrevControl() { TabSearch(false); }

// Walks the tree depth first from this control and focuses the first visible focus control it
// meets. With children A, a panel holding B and C, then D, the forward order is A, B, C, D and
// then A again; backwards it is the reverse.
void TGLFocusControl::TabSearch(bool backwards) {
  TGLBaseControl* root = RootControl();
  auto containerOf = [](TGLBaseSceneObject* node) { return dynamic_cast<TGLBaseComponent*>(node->Parent()); };
  // The search starts at the nearest shown container.
  TGLBaseSceneObject* from = this;
  TGLBaseComponent* container = containerOf(this);
  // Inside a hidden container no sibling can be shown, so the search climbs out of it. "from" ends
  // as the outermost hidden container passed, and the search goes on from its place among its
  // siblings.
  while (container != nullptr && !container->RecursiveVisible()) {
    from = container;
    container = containerOf(container);
  }
  // No shown container is left. If hidden ones were passed, the focus is dropped; if the control
  // had no GUI parent at all, there is nowhere to go and the focus stays.
  if (container == nullptr) {
    if (from != this) root->SetFocusedControl(nullptr);
    return;
  }
  const int32_t step = backwards ? -1 : 1;
  auto firstIndex = [backwards](TGLBaseComponent* c) { return backwards ? c->Count() - 1 : 0; };
  // Starting one step past "from" makes the control itself the last candidate, reached only after
  // a wrap.
  int32_t index = container->IndexOfChild(from) + step;
  int wraps = 0;
  for (;;) {
    if (index >= 0 && index < container->Count()) {
      TGLBaseSceneObject* candidate = container->Children(index);
      // This test comes before the container test, so a focus control met on the way is focused or
      // skipped as a whole, and its children are not searched.
      if (auto* focusable = dynamic_cast<TGLFocusControl*>(candidate)) {
        if (focusable->RecursiveVisible()) {
          focusable->SetFocus();
          return;
        }
      } else if (auto* component = dynamic_cast<TGLBaseComponent*>(candidate);
                 component != nullptr && component->RecursiveVisible() && component->Count() > 0) {
        // A shown container is entered at its near end: the first child going forward, the last
        // going backwards. Empty ones are skipped like any other child.
        container = component;
        index = firstIndex(component);
        continue;
      }
      index += step;
      continue;
    }
    TGLBaseComponent* outer = containerOf(container);
    if (outer != nullptr) {
      // The index is worked out while "container" still names the inner one. Leaving the panel at
      // index 1 in the example gives 2 going forward, which is D.
      index = outer->IndexOfChild(container) + step;
      container = outer;
      continue;
    }
    // The top container: one wrap, then the search gives up.
    if (++wraps > 1) {
      // A fruitless forward search drops the focus, while a backward one leaves it where it was.
      if (!backwards) root->SetFocusedControl(nullptr);
      return;
    }
    index = firstIndex(container);
  }
}

// ---- TGLPanel --------------------------------------------------------------------------

const TGLSceneObjectClass& TGLPanel::StaticClass() {
  static const TGLSceneObjectClass info("TGLPanel", &TGLBaseControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLPanel>);
  return info;
}

namespace gui_controls_unit {

using gui_published::ComponentReference;

// Each property is tied to the class whose record it is declared on, so derived controls need to
// add only what is new to them.
void DeclareGuiPublishedProperties() {
  using TBase = TGLBaseComponent;
  TPublishedProperty alpha =
      published::Single<TBase>("AlphaChannel", &TBase::AlphaChannel, &TBase::SetAlphaChannel, 1.0f);
  // Visible, Width, Height and Position come from ancestor classes but are declared here, at the
  // GUI component level. Width and Height are given no default value, unlike Rotation with 0 or
  // AlphaChannel with 1.
  DeclarePublishedProperties(
      TBase::StaticClass(),
      {published::Boolean<TBase>("Autosize", &TBase::Autosize, &TBase::SetAutosize, false),
       published::Boolean<TBase>("RedrawAtOnce", &TBase::RedrawAtOnce, &TBase::SetRedrawAtOnce, false),
       ComponentReference<TBase, TGLGuiLayout>(
           "GuiLayout", [](TBase& c) { return c.GuiLayout(); },
           [](TBase& c, TGLGuiLayout* layout) { c.SetGuiLayout(layout); }),
       published::String<TBase>("GuiLayoutName", &TBase::GuiLayoutName, &TBase::SetGuiLayoutName),
       published::Single<TBase>("Rotation", &TBase::Rotation, &TBase::SetRotation, 0.0f), alpha,
       published::Boolean<TBase>("NoZWrite", &TBase::NoZWrite, &TBase::SetNoZWrite, false),
       published::Boolean<TBase>("DoChangesOnProgress", &TBase::DoChangesOnProgress, &TBase::SetDoChangesOnProgress,
                                 false),
       published::Boolean<TGLBaseSceneObject>("Visible", &TGLBaseSceneObject::GetVisible,
                                              &TGLBaseSceneObject::SetVisible, true),
       published::Single<TGLBaseGuiObject>("Width", &TGLBaseGuiObject::Width, &TGLBaseGuiObject::SetWidth,
                                           std::nullopt),
       published::Single<TGLBaseGuiObject>("Height", &TGLBaseGuiObject::Height, &TGLBaseGuiObject::SetHeight,
                                           std::nullopt),
       published::Object<TGLBaseSceneObject>("Position", [](TGLBaseSceneObject& o) { return o.Position(); })});

  // Writing this property goes through SetFocusedControl, so the flags of the old and the new
  // control follow the link.
  DeclarePublishedProperties(TGLBaseControl::StaticClass(),
                             {ComponentReference<TGLBaseControl, TGLFocusControl>(
                                 "FocusedControl", [](TGLBaseControl& c) { return c.FocusedControl(); },
                                 [](TGLBaseControl& c, TGLFocusControl* f) { c.SetFocusedControl(f); })});

  using TFontControl = TGLBaseFontControl;
  // BitmapFont is read through OwnBitmapFont and not BitmapFont(), since the latter could take
  // over the layout's font merely because somebody looked at the property.
  DeclarePublishedProperties(
      TFontControl::StaticClass(),
      {ComponentReference<TFontControl, TGLCustomBitmapFont>(
           "BitmapFont", [](TFontControl& c) { return c.OwnBitmapFont(); },
           [](TFontControl& c, TGLCustomBitmapFont* font) { c.SetBitmapFont(font); }),
       gui_published::Colour<TFontControl>("DefaultColor", &TFontControl::DefaultColor, &TFontControl::SetDefaultColor,
                                           0)});

  DeclarePublishedProperties(TGLBaseTextControl::StaticClass(),
                             {published::String<TGLBaseTextControl>("Caption", &TGLBaseTextControl::Caption,
                                                                    &TGLBaseTextControl::SetCaption)});

  using TFocus = TGLFocusControl;
  DeclarePublishedProperties(
      TFocus::StaticClass(),
      {published::Boolean<TFocus>("Focused", &TFocus::Focused, &TFocus::SetFocused, false),
       gui_published::Colour<TFocus>("FocusedColor", &TFocus::FocusedColor, &TFocus::SetFocusedColor, 0)});
}

}  // namespace gui_controls_unit

// May be called repeatedly and from several threads: the body runs once, and a caller that arrives
// meanwhile waits until it has finished.
void GuiControlsUnitInitialization() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Only these two classes are entered in the registries here, each in both the scene registry
    // and the general one.
    for (const TClassInfo* guiClass : {static_cast<const TClassInfo*>(&TGLBaseControl::StaticClass()),
                                       static_cast<const TClassInfo*>(&TGLPanel::StaticClass())}) {
      RegisterSceneClass(*guiClass);
      RegisterClass(*guiClass);
    }
    GuiLayoutUnitInitialization();
    gui_controls_unit::DeclareGuiPublishedProperties();
  });
}
