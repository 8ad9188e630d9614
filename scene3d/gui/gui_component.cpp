// TGLBaseGuiObject and TGLBaseComponent: pixel placement, visibility, the
// layout binding, deferred moves and redraws, the drawing frame and render
// blocking.

#include "scene3d/gui/gui_controls_base.h"

#include "engine3d/cross_platform.h"
#include "engine3d/gl_context.h"
#include "engine3d/material.h"
#include "engine3d/stage_log.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "scene3d/render_helpers.h"
#include "scene3d/stage_buffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace gui_component_unit {

const QString kRenderErrorCaption = QStringLiteral("Exception in GuiComponents InternalRender function");

// Runs a step on every exit of a scope.
template <class F>
class TOnExit {
public:
  explicit TOnExit(F f) : FStep(std::move(f)) {}
  // Runs during stack unwinding too. A destructor is noexcept by default, so a step that throws
  // would end the program.
  ~TOnExit() { FStep(); }
  // A copy would run the step a second time.
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

private:
  F FStep;
};

using scene3d_render::StatesOf;
using scene3d_render::TransformationOf;

}  // namespace gui_component_unit

namespace gcu = gui_component_unit;

// ---- TGLBaseGuiObject --------------------------------------------------------------

TGLBaseGuiObject::TGLBaseGuiObject(TComponent* AOwner) : TGLBaseSceneObject(AOwner), FRecursiveVisible(FVisible) {}

const TGLSceneObjectClass& TGLBaseGuiObject::StaticClass() {
  static const TGLSceneObjectClass info("TGLBaseGuiObject", &TGLBaseSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLBaseGuiObject>);
  return info;
}

// Null without a parent or under a parent that is no GUI object; Left and Top then equal the
// absolute position.
TGLBaseGuiObject* TGLBaseGuiObject::GuiParent() const { return dynamic_cast<TGLBaseGuiObject*>(Parent()); }

void TGLBaseGuiObject::SetWidth(float Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  NotifyChange(this);
}

void TGLBaseGuiObject::SetHeight(float Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  NotifyChange(this);
}

// Position holds absolute coordinates, also for nested controls; Left and Top are derived from it.
// A child at 130 in a parent at 100 has Left 30.
float TGLBaseGuiObject::Left() const {
  const TGLBaseGuiObject* parent = GuiParent();
  return Position()->X() - (parent ? parent->Position()->X() : 0.0f);
}

float TGLBaseGuiObject::Top() const {
  const TGLBaseGuiObject* parent = GuiParent();
  return Position()->Y() - (parent ? parent->Position()->Y() : 0.0f);
}

void TGLBaseGuiObject::SetLeft(float Value) {
  const TGLBaseGuiObject* parent = GuiParent();
  const float absolute = Value + (parent ? parent->Position()->X() : 0.0f);
  const float move = absolute - Position()->X();
  if (move == 0) return;
  Position()->SetX(absolute);
  // Children hold absolute positions too, so each must be shifted by the same amount. Parent 100
  // to 110 with a child at 130: its Left now reads 20, SetLeft(30) puts it at 110 + 30 = 140, and
  // the call goes on to its own children.
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* child = dynamic_cast<TGLBaseGuiObject*>(Children(i))) child->SetLeft(child->Left() + move);
}

void TGLBaseGuiObject::SetTop(float Value) {
  const TGLBaseGuiObject* parent = GuiParent();
  const float absolute = Value + (parent ? parent->Position()->Y() : 0.0f);
  const float move = absolute - Position()->Y();
  if (move == 0) return;
  Position()->SetY(absolute);
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* child = dynamic_cast<TGLBaseGuiObject*>(Children(i))) child->SetTop(child->Top() + move);
}

void TGLBaseGuiObject::NotifyHide() {
  // A control already marked hidden stops the walk, so its subtree is not visited again.
  if (!FRecursiveVisible) return;
  FRecursiveVisible = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* child = dynamic_cast<TGLBaseGuiObject*>(Children(i))) child->NotifyHide();
}

void TGLBaseGuiObject::NotifyShow() {
  if (FRecursiveVisible) return;
  FRecursiveVisible = true;
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* child = dynamic_cast<TGLBaseGuiObject*>(Children(i))) child->NotifyShow();
}

void TGLBaseGuiObject::SetVisible(bool aValue) {
  if (aValue == FVisible) return;
  TGLBaseSceneObject::SetVisible(aValue);
  if (aValue) {
    // Shown only when everything above is shown as well.
    const TGLBaseGuiObject* guiParent = GuiParent();
    // Under a parent that is no GUI object, that parent's own Visible decides; a control without a
    // parent counts as shown.
    const bool parentShows = guiParent ? guiParent->RecursiveVisible() : (Parent() == nullptr || Parent()->Visible());
    if (parentShows) NotifyShow();
  } else if (FRecursiveVisible) {
    NotifyHide();
  }
}

void TGLBaseGuiObject::TellChildVisibility(TGLBaseSceneObject* AChild) {
  auto* child = dynamic_cast<TGLBaseGuiObject*>(AChild);
  if (child == nullptr) return;
  // A child brought in under a shown parent is shown only if its own Visible is set; under a
  // hidden parent it is marked hidden in any case.
  if (FRecursiveVisible) {
    if (child->Visible()) child->NotifyShow();
  } else {
    child->NotifyHide();
  }
}

void TGLBaseGuiObject::AddChild(TGLBaseSceneObject* AChild) {
  TGLBaseSceneObject::AddChild(AChild);
  TellChildVisibility(AChild);
}

void TGLBaseGuiObject::Insert(int32_t AIndex, TGLBaseSceneObject* AChild) {
  TGLBaseSceneObject::Insert(AIndex, AChild);
  TellChildVisibility(AChild);
}

// ---- TGLBaseComponent: binding and changes ------------------------------------------

TGLBaseComponent::TGLBaseComponent(TComponent* AOwner) : TGLBaseGuiObject(AOwner) {
  // Written straight to the fields, so construction sends no change notices.
  FWidth = 50;
  FHeight = 50;
}

TGLBaseComponent::~TGLBaseComponent() {
  {
    std::unique_lock lock(FRenderLock);
    // Set under the lock, before waiting: a render that enters from now on sees it in DoRender and
    // skips its own drawing, and SetGUIRedraw no longer reports structure changes.
    FGuiDestroying = true;
    // Renders on this thread (a component freed from inside its own drawing)
    // cannot end while it waits.
    FRenderChanged.wait(lock, [this] { return FRenderingCount == OwnThreadRenders(); });
  }
  // Unregisters from the layout while the members are still alive. In a destructor this is this
  // class's own version, not an override.
  SetGuiLayout(nullptr);
}

const TGLSceneObjectClass& TGLBaseComponent::StaticClass() {
  static const TGLSceneObjectClass info("TGLBaseComponent", &TGLBaseGuiObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLBaseComponent>);
  return info;
}

void TGLBaseComponent::SetGuiLayout(TGLGuiLayout* NewGui) {
  if (NewGui == FGuiLayout) return;
  if (FGuiLayout) FGuiLayout->RemoveGuiComponent(this);
  // The component belongs to the layout being left, so the pointer is dropped with it and looked
  // up by name in the new one.
  FGuiComponent = nullptr;
  FGuiLayout = NewGui;
  // A new look gets a fresh chance to show its drawing error in a box; see RunInternalRender.
  FRenderErrorShown = false;
  if (FGuiLayout) {
    FGuiComponent = FGuiLayout->GuiComponents()->FindItem(FGuiLayoutName);
    FGuiLayout->AddGuiComponent(this);
  }
  NotifyChange(this);
}

void TGLBaseComponent::SetGuiLayoutName(const QString& NewName) {
  if (NewName == FGuiLayoutName) return;
  FGuiComponent = nullptr;
  FGuiLayoutName = NewName;
  FRenderErrorShown = false;
  if (!FGuiLayoutName.isEmpty() && FGuiLayout) FGuiComponent = FGuiLayout->GuiComponents()->FindItem(FGuiLayoutName);
  NotifyChange(this);
}

void TGLBaseComponent::NotifyChange(TObject* Sender) {
  // The layout as sender means its components may have changed, so the skin is found again by
  // name. The control itself as sender only asks for a rebuild and redraw. Other senders are just
  // passed on.
  if (Sender != nullptr && Sender == FGuiLayout) {
    {
      // Other threads are kept from drawing only while the pointer and flags change; the block
      // ends before the redraw is requested.
      TRenderBlock block(*this);
      FGuiComponent = FGuiLayout->GuiComponents()->FindItem(FGuiLayoutName);
      FReBuildGui = true;
      FRenderErrorShown = false;
    }
    SetGUIRedraw(true);
  } else if (Sender == this) {
    FReBuildGui = true;
    SetGUIRedraw(true);
  }
  TGLBaseGuiObject::NotifyChange(Sender);
}

void TGLBaseComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // The layout is going away, so the control lets go of it before the pointer dangles.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FGuiLayout) {
    TRenderBlock block(*this);
    SetGuiLayout(nullptr);
  }
  TGLBaseGuiObject::Notification(AComponent, Operation);
}

void TGLBaseComponent::SetGUIRedraw(bool Value) {
  FGUIRedraw = Value;
  // With FRedrawAtOnce the change is reported now and the flag cleared; otherwise the flag stays
  // set until DoChanges picks it up.
  if (Value && !FGuiDestroying && FRedrawAtOnce) {
    FGUIRedraw = false;
    StructureChanged();
  }
}

// ---- Deferred moves ------------------------------------------------------------------

void TGLBaseComponent::DoChanges() {
  if (FGUIRedraw) {
    FGUIRedraw = false;
    BeginUpdate();
    // Pairs with BeginUpdate even if setting the position throws.
    gcu::TOnExit endUpdate([this] { EndUpdate(); });
    if (FMoveX != 0) Position()->SetX(Position()->X() + FMoveX);
    if (FMoveY != 0) Position()->SetY(Position()->Y() + FMoveY);
    FMoveX = 0;
    FMoveY = 0;
  }
  // Children are visited even when nothing is pending here, since a child can have changes of its
  // own.
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* child = dynamic_cast<TGLBaseComponent*>(Children(i))) child->DoChanges();
}

void TGLBaseComponent::MoveGUI(float XRel, float YRel) {
  auto step = [&] {
    FMoveX += XRel;
    FMoveY += YRel;
    // Since positions are absolute, each child component collects the same distance: a move of 5
    // takes a parent at 100 and its child at 130 to 105 and 135.
    for (int32_t i = 0; i < Count(); ++i)
      if (auto* child = dynamic_cast<TGLBaseComponent*>(Children(i))) child->MoveGUI(XRel, YRel);
    // The flag is set directly. SetGUIRedraw(true) would clear it again under FRedrawAtOnce, and
    // DoChanges would then skip the move.
    FGUIRedraw = true;
  };
  if (!FRedrawAtOnce) {
    step();
    return;
  }
  BeginUpdate();
  gcu::TOnExit endUpdate([this] { EndUpdate(); });
  step();
  DoChanges();
  StructureChanged();
}

void TGLBaseComponent::PlaceGUI(float XPos, float YPos) { MoveGUI(XPos - Position()->X(), YPos - Position()->Y()); }

void TGLBaseComponent::DoProgress(const TProgressTimes& progressTime) {
  TGLBaseGuiObject::DoProgress(progressTime);
  // Applies the collected moves once per progress step; with the option off they wait for another
  // call of DoChanges.
  if (FDoChangesOnProgress) DoChanges();
}

// ---- Look ------------------------------------------------------------------------------

void TGLBaseComponent::SetRotation(float Value) {
  if (Value == FGuiRotation) return;
  FGuiRotation = Value;
  NotifyChange(this);
}

void TGLBaseComponent::SetAlphaChannel(float Value) {
  if (Value == FAlphaChannel) return;
  // Values outside 0 to 1 are pulled to the nearest limit: 1.5 is stored as 1.
  FAlphaChannel = std::clamp(Value, 0.0f, 1.0f);
  NotifyChange(this);
}

void TGLBaseComponent::SetNoZWrite(bool Value) {
  FNoZWrite = Value;
  NotifyChange(this);
}

void TGLBaseComponent::SetAutosize(bool Value) {
  FAutosize = Value;
  if (!Value || FGuiComponent == nullptr) return;
  // The widest element of each column and the tallest of each row.
  float columns[3] = {0, 0, 0};
  float rows[3] = {0, 0, 0};
  const TGLGuiElementList& elements = *FGuiComponent->Elements();
  for (int i = 0; i < elements.Count(); ++i) {
    const TGLGuiElement& e = *elements.Items(i);
    // The border has no cell in the 3 by 3 grid. The other alignments count row by row, so value 5
    // is column 5 % 3 = 2 and row 5 / 3 = 1.
    if (e.Align() == GLAlBorder) continue;
    const int column = e.Align() % 3;
    const int row = e.Align() / 3;
    // The absolute value lets the two corners be given in either order.
    const float w = std::fabs(e.BottomRight()->X() - e.TopLeft()->X()) * e.Scale()->X();
    const float h = std::fabs(e.BottomRight()->Y() - e.TopLeft()->Y()) * e.Scale()->Y();
    columns[column] = std::max(columns[column], w);
    rows[row] = std::max(rows[row], h);
  }
  const float width = columns[0] + columns[1] + columns[2];
  const float height = rows[0] + rows[1] + rows[2];
  // A skin with no measurable extent leaves the present size alone instead of shrinking the
  // control to 0.
  if (width > 0) SetWidth(width);
  if (height > 0) SetHeight(height);
}

// ---- Drawing -------------------------------------------------------------------------

float TGLBaseComponent::DpiFactor(const TRenderContextInfo& rci) {
  // 96 DPI counts as 1, so 144 gives 1.5; a DPI of 0 or less is treated as unset.
  return rci.renderDPI > 0 ? static_cast<float>(rci.renderDPI) / 96.0f : 1.0f;
}

void TGLBaseComponent::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  EnterRender();
  // Declared first and so run last: the render counts as in progress until the children are drawn
  // too, which is what BlockRender and the destructor wait for.
  gcu::TOnExit leave([this] { LeaveRender(); });
  if (!FGuiDestroying && renderSelf && FGuiLayout != nullptr) {
    TGLMaterial& material = *FGuiLayout->Material();
    material.Apply(rci);
    gcu::TOnExit unApply([&] { material.UnApply(rci); });
    TGLStateCache& states = gcu::StatesOf(rci);
    if (FAlphaChannel != 1) {
      // The cache keeps the faces apart.
      states.SetGLMaterialAlphaChannel(GL_FRONT, FAlphaChannel);
      states.SetGLMaterialAlphaChannel(GL_BACK, FAlphaChannel);
    }

    // One unit is one pixel at f = DPI / 96, origin at the control's top-left
    // corner, Y up: scaled by 2f / size first, the translation is in pixels of
    // 96 DPI, so the control lands at f times its position.
    const float f = DpiFactor(rci);
    // At least 1, because both sizes are divisors below.
    const float w = static_cast<float>(std::max(rci.viewPortSize.cx, 1));
    const float h = static_cast<float>(std::max(rci.viewPortSize.cy, 1));
    TMatrix4f scale, translation, frame;
    // Example at f = 1 with a viewport of 800 x 600 and the control at (100, 50): the corner lands
    // at (100 - 400) * 2 / 800 = -0.75 and (300 - 50) * 2 / 600 = 0.83 in clip space. At f = 1.5 x
    // becomes -0.625, which is pixel 150.
    MakeScalingMatrix(TVector3f{{{2 * f / w, 2 * f / h, 1}}}, scale);
    MakeTranslationMatrix(TVector3f{{{Position()->X() - w / (2 * f), h / (2 * f) - Position()->Y(), 0}}},
                          translation);
    MultiplyMatrices(translation, scale, frame);
    if (FGuiRotation != 0) {
      TMatrix4f rotation, rotated;
      // The angle is in degrees. The rotation comes before the frame in the product, so the
      // control turns about its own top-left corner.
      MakeRotationMatrixZ(FGuiRotation * std::numbers::pi_v<float> / 180.0f, rotation);
      MultiplyMatrices(rotation, frame, rotated);
      frame = rotated;
    }
    // The whole mapping goes into the model matrix, with view and projection set to identity. A
    // buffer of another type leaves the base as identity.
    TMatrix4f base = IdentityHmgMatrix;
    if (auto* buffer = dynamic_cast<TGLStageBuffer*>(rci.buffer)) base = buffer->BaseProjectionMatrix();
    TMatrix4f modelView;
    MultiplyMatrices(frame, base, modelView);

    TGLTransformation& transformation = gcu::TransformationOf(rci);
    transformation.Push(nullptr);
    gcu::TOnExit pop([&] { transformation.Pop(); });
    transformation.SetViewMatrix(IdentityHmgMatrix);
    transformation.SetModelMatrix(modelView);
    transformation.SetProjectionMatrix(IdentityHmgMatrix);
    // Depth is neither tested nor written, so controls cover each other purely in drawing order.
    states.Disable(stDepthTest);
    states.SetDepthWriteMask(false);
    RunInternalRender(rci, renderSelf, renderChildren);
    // Cleared only after the drawing has used it; the next change sets it again.
    FReBuildGui = false;
  }
  // Outside the block above, so this control's matrices and material are already undone. Children
  // are drawn after it, thus over it, and also when it has no layout itself.
  if (renderChildren && Count() > 0) RenderChildren(0, Count() - 1, rci);
}

// Exceptions from InternalRender end here, so DoRender goes on to its cleanup and the children.
void TGLBaseComponent::RunInternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  QString message;
  try {
    InternalRender(rci, renderSelf, renderChildren);
    return;
  } catch (const std::exception& error) {
    message = QString::fromStdString(error.what());
  } catch (...) {
    message = QStringLiteral("Unknown exception");
  }
  // A modal box inside a paint would repaint and throw again: one box until
  // the look changes, the rest to the log.
  if (!FRenderErrorShown) {
    // Set before the box opens, because a repaint while it is up can come back here.
    FRenderErrorShown = true;
    ShowMessageWithCaption(message, gcu::kRenderErrorCaption);
  } else if (TLogSession* log = GetEngineLog()) {
    log->LogError(gcu::kRenderErrorCaption + QStringLiteral(": ") + message);
  }
}

void TGLBaseComponent::InternalRender(TRenderContextInfo& /*rci*/, bool /*renderSelf*/, bool /*renderChildren*/) {
  if (FGuiComponent) FGuiComponent->RenderToArea(0, 0, FWidth, FHeight, FRenderStatus, FReBuildGui, 1);
}

// ---- Render blocking -----------------------------------------------------------------

int32_t TGLBaseComponent::OwnThreadRenders() const {
  // The caller must hold FRenderLock. A thread appears once per nested render, so the result can
  // be more than 1.
  const std::thread::id self = std::this_thread::get_id();
  return static_cast<int32_t>(std::count(FRenderingThreads.begin(), FRenderingThreads.end(), self));
}

void TGLBaseComponent::EnterRender() {
  std::unique_lock lock(FRenderLock);
  // Counted before the check below, so FRenderingCount includes parked renders; BlockRender relies
  // on this when it compares the two counts.
  ++FRenderingCount;
  FRenderingThreads.push_back(std::this_thread::get_id());
  // A render on the blocking thread itself never parks: it would wait for
  // its own caller.
  if (FBlockRendering && FBlockingThread != std::this_thread::get_id()) {
    ++FBlockedCount;
    // Wakes a BlockRender that is waiting for this render to park.
    FRenderChanged.notify_all();
    FRenderChanged.wait(lock, [this] { return !FBlockRendering; });
    --FBlockedCount;
    // The next BlockRender may start only once the last parked render has left.
    FRenderChanged.notify_all();
  }
}

void TGLBaseComponent::LeaveRender() {
  std::lock_guard lock(FRenderLock);
  --FRenderingCount;
  // Removes one entry only, as an outer render of the same thread may still be running.
  auto it = std::find(FRenderingThreads.begin(), FRenderingThreads.end(), std::this_thread::get_id());
  if (it != FRenderingThreads.end()) FRenderingThreads.erase(it);
  FRenderChanged.notify_all();
}

void TGLBaseComponent::BlockRender() {
  std::unique_lock lock(FRenderLock);
  const std::thread::id self = std::this_thread::get_id();
  // A nested block on the same thread only counts up; waiting here would be waiting for itself.
  if (FBlockRendering && FBlockingThread == self) {
    ++FBlockDepth;
    return;
  }
  // Another thread's block must end first, and its parked renders leave.
  FRenderChanged.wait(lock, [this] { return !FBlockRendering && FBlockedCount == 0; });
  // Raised before the wait, so new renders park instead of starting. With 3 renders, 1 of them on
  // this thread, the wait ends once the other 2 - or as many as are left - are all parked.
  FBlockRendering = true;
  FBlockingThread = self;
  FBlockDepth = 1;
  // Every render in progress on another thread parks (or ends).
  FRenderChanged.wait(lock, [&] { return FRenderingCount - OwnThreadRenders() == FBlockedCount; });
}

void TGLBaseComponent::UnBlockRender() {
  std::lock_guard lock(FRenderLock);
  // A call from a thread that does not hold the block is ignored. Each BlockRender needs its own
  // UnBlockRender, and parked renders resume at the last one.
  if (!FBlockRendering || FBlockingThread != std::this_thread::get_id()) return;
  if (--FBlockDepth > 0) return;
  FBlockRendering = false;
  FBlockingThread = std::thread::id();
  FRenderChanged.notify_all();
}

int32_t TGLBaseComponent::RenderingCount() const {
  std::lock_guard lock(FRenderLock);
  return FRenderingCount;
}

int32_t TGLBaseComponent::BlockedCount() const {
  std::lock_guard lock(FRenderLock);
  return FBlockedCount;
}
