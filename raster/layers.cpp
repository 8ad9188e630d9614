/*
 * Keeps an ordered list of layers over a picture, passes mouse input to one of them and reports
 * changes to whoever set the collection's handlers. A layer joins and leaves the list through
 * SetLayerCollection, which calls InsertItem and RemoveItem, so freeing a layer is also how it is
 * removed. Changes run from a layer's Changed through Update to the collection, which names the
 * layer or area and then fires OnChange. The mouse methods share FMouseListener, the layer that
 * holds the capture from a press until its last button is released. Layers that watch each other's
 * destruction are linked in both directions, and the destructor undoes both sides.
 */
#include "raster/layers.h"

#include "raster/containers.h"
#include "raster/perf_timer.h"

#include "platform/rtl/sys_utils.h"
#include "platform/ui/controls.h"

#include <algorithm>
#include <string>

namespace {

// The states that mean a held button; MouseUp ends the capture when none of them is left, and
// SetMouseListener clears them from the layer that loses it.
constexpr TLayerStates kButtonStates{lsMouseLeft, lsMouseRight, lsMouseMiddle};

// A button other than right or middle counts as left, so there is a state to set and clear for
// each press.
TLayerState StateOfButton(TMouseButton Button) {
  switch (Button) {
    case mbRight: return lsMouseRight;
    case mbMiddle: return lsMouseMiddle;
    case mbLeft: break;
  }
  return lsMouseLeft;
}

// Keeps a collection's update level balanced when a layer constructor or an
// event handler throws.
class TCollectionUpdate {
public:
  explicit TCollectionUpdate(TLayerCollection* Collection) : FCollection(Collection) {
    if (FCollection != nullptr) FCollection->BeginUpdate();
  }
  // Destructors are noexcept by default, and EndUpdate may run an OnChange handler that throws;
  // without noexcept(false) such an exception would end the program.
  ~TCollectionUpdate() noexcept(false) {
    if (FCollection != nullptr) FCollection->EndUpdate();
  }
  TCollectionUpdate(const TCollectionUpdate&) = delete;
  TCollectionUpdate& operator=(const TCollectionUpdate&) = delete;

private:
  TLayerCollection* FCollection;
};

// Removes the first match only, which is enough because RegisterFreeNotice refuses duplicates. A
// layer that is not in the list is ignored.
void EraseOne(std::vector<TCustomLayer*>& List, const TCustomLayer* Layer) {
  auto it = std::find(List.begin(), List.end(), Layer);
  if (it != List.end()) List.erase(it);
}

}  // namespace

// ---- TLayerCollection ---------------------------------------------------------------------

TLayerCollection::TLayerCollection(TObject* AOwner) : FOwner(AOwner) {}

// With the level at 1, the BeginUpdate and EndUpdate in RemoveItem go to 2 and back to 1, so
// neither reaches the 0 at which it would notify. The loop ends because each freed layer takes
// itself out of FItems.
TLayerCollection::~TLayerCollection() {
  // Nothing listens for changes of a collection that is going away.
  FUpdateCount = 1;
  while (!FItems.empty()) FItems.back()->Free();
}

// ItemClass builds the layer, whose constructor joins the collection by itself; the layer must not
// be pushed into FItems here as well.
TCustomLayer* TLayerCollection::Add(TLayerClass ItemClass) {
  TCustomLayer* layer = ItemClass(this);
  // A constructor that joined another collection (or none) leaves the layer's
  // index alone; only ours is moved to the end.
  if (layer->LayerCollection() == this) layer->SetIndex(Count() - 1);
  ListNotify(lnLayerAdded, layer, layer->Index());
  return layer;
}

TCustomLayer* TLayerCollection::Insert(int Index, TLayerClass ItemClass) {
  // Covers both the adding and the move, so the updates nested inside do not reach level 0.
  // Listeners still hear lnLayerAdded before lnLayerInserted.
  TCollectionUpdate update(this);
  TCustomLayer* layer = Add(ItemClass);
  layer->SetIndex(Index);
  // The index the layer really got: Index may lie outside the list.
  ListNotify(lnLayerInserted, layer, layer->Index());
  return layer;
}

// Items throws for an index outside the list, before anything is freed.
void TLayerCollection::Delete(int Index) { Items(Index)->Free(); }

void TLayerCollection::Clear() {
  TCollectionUpdate update(this);
  while (!FItems.empty()) FItems.back()->Free();
  // Sent after the list is empty; lnLayerDeleted has already gone out for each layer, from the
  // last to the first.
  ListNotify(lnCleared, nullptr, 0);
}

// Replaces the layers with new ones of the same classes, in the same order, each copying its
// counterpart's settings. The source keeps its own layers.
void TLayerCollection::Assign(TObject* Source) {
  auto* source = dynamic_cast<TLayerCollection*>(Source);
  if (source == nullptr) {
    // Has to throw, since source is dereferenced below.
    RaiseAssignError(Source != nullptr ? ClassNameOf(*Source) : QStringLiteral("nil"), ClassNameOf(*this));
  }
  // Without this test, assigning a collection to itself would free the layers it is about to copy.
  if (source == this) return;
  TCollectionUpdate update(this);
  while (!FItems.empty()) FItems.back()->Free();
  for (TCustomLayer* item : source->FItems) Add(item->LayerClass())->Assign(item);
}

TCustomLayer* TLayerCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

// Copies Value's settings into the layer already at Index; the list keeps its own object and does
// not take Value over.
void TLayerCollection::SetItems(int Index, TCustomLayer* Value) { Items(Index)->Assign(Value); }

int TLayerCollection::IndexOf(const TCustomLayer* Layer) const {
  auto it = std::find(FItems.begin(), FItems.end(), Layer);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TLayerCollection::BeginUpdate() {
  // Only the outermost level announces the change, and does so before the count rises.
  if (FUpdateCount == 0) Changing();
  ++FUpdateCount;
}

void TLayerCollection::EndUpdate() {
  // Checked before the decrement, so an unpaired call leaves the count unchanged.
  if (FUpdateCount <= 0)
    throw EAssertionFailed("Unpaired EndUpdate (raster/layers.cpp, line " + std::to_string(__LINE__) + ")");
  --FUpdateCount;
  if (FUpdateCount == 0) Changed();
}

// Does not look at the update level: a layer that reports a change between BeginUpdate and
// EndUpdate still reaches OnChange. GDIUpdate, by contrast, is silent during an update.
void TLayerCollection::Changed() {
  if (OnChange) OnChange(this);
}

void TLayerCollection::Changing() {
  if (OnChanging) OnChanging(this);
}

void TLayerCollection::GDIUpdate() {
  if (FUpdateCount == 0 && OnGDIUpdate) OnGDIUpdate(this);
}

void TLayerCollection::AreaRefreshed(const TRect& Area) {
  // The area goes out before OnChange, so a listener that repaints on OnChange already knows what
  // to repaint. LayerUpdated keeps the same order.
  if (OnAreaUpdated) OnAreaUpdated(this, Area, AreaKindRect);
  Changed();
}

void TLayerCollection::LayerUpdated(TCustomLayer* Layer) {
  if (OnLayerUpdated) OnLayerUpdated(this, Layer);
  Changed();
}

void TLayerCollection::ListNotify(TLayerListNotification Action, TCustomLayer* Layer, int Index) {
  if (OnListNotify) OnListNotify(this, Action, Layer, Index);
}

void TLayerCollection::GetViewportScale(float& ScaleX, float& ScaleY) {
  if (OnGetViewportScale) {
    OnGetViewportScale(this, ScaleX, ScaleY);
  } else {
    ScaleX = 1;
    ScaleY = 1;
  }
}

void TLayerCollection::GetViewportShift(float& ShiftX, float& ShiftY) {
  if (OnGetViewportShift) {
    OnGetViewportShift(this, ShiftX, ShiftY);
  } else {
    ShiftX = 0;
    ShiftY = 0;
  }
}

// Scales first, then shifts: with scale 2 and shift 10, a local 5 becomes 5 x 2 + 10 = 20, and
// ViewportToLocal returns (20 - 10) / 2 = 5. Unscaled points are already in viewport coordinates
// and pass unchanged.
TFloatPoint TLayerCollection::LocalToViewport(const TFloatPoint& APoint, bool AScaled) {
  if (!AScaled) return APoint;
  float scaleX = 1, scaleY = 1, shiftX = 0, shiftY = 0;
  GetViewportScale(scaleX, scaleY);
  GetViewportShift(shiftX, shiftY);
  return TFloatPoint{APoint.X * scaleX + shiftX, APoint.Y * scaleY + shiftY};
}

TFloatPoint TLayerCollection::ViewportToLocal(const TFloatPoint& APoint, bool AScaled) {
  if (!AScaled) return APoint;
  float scaleX = 1, scaleY = 1, shiftX = 0, shiftY = 0;
  GetViewportScale(scaleX, scaleY);
  GetViewportShift(shiftX, shiftY);
  return TFloatPoint{(APoint.X - shiftX) / scaleX, (APoint.Y - shiftY) / scaleY};
}

TCustomLayer* TLayerCollection::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A listener gets the press wherever the pointer is, so a second button pressed during a drag
  // goes to the same layer.
  TCustomLayer* target = FMouseListener != nullptr ? FMouseListener : LayerAtPoint(X, Y, LOB_MOUSE_EVENTS);
  if (target != FMouseListener && (target == nullptr || (target->FLayerOptions & LOB_NO_CAPTURE) == 0))
    SetMouseListener(target);
  // Only a listener hears a press: a layer that does not capture is still
  // returned, so the control can report it, but gets neither state nor event.
  if (FMouseListener != nullptr) {
    FMouseListener->FLayerStates.Include(StateOfButton(Button));
    FMouseListener->MouseDown(Button, Shift, X, Y);
  }
  return target;
}

TCustomLayer* TLayerCollection::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomLayer* target = FMouseListener != nullptr ? FMouseListener : LayerAtPoint(X, Y, LOB_MOUSE_EVENTS);
  if (target != nullptr) {
    target->MouseMove(Shift, X, Y);
  } else if (auto* control = dynamic_cast<TControl*>(FOwner)) {
    // No layer is there to set a cursor, so the owner's own is restored, provided that the owner
    // is a control.
    Screen->SetCursor(control->Cursor());
  }
  return target;
}

TCustomLayer* TLayerCollection::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomLayer* target = FMouseListener != nullptr ? FMouseListener : LayerAtPoint(X, Y, LOB_MOUSE_EVENTS);
  if (target != nullptr) {
    // Cleared before the event, so the handler sees only the buttons still held.
    target->FLayerStates.Exclude(StateOfButton(Button));
    target->MouseUp(Button, Shift, X, Y);
  }
  // The listener is read again because the handler may have changed it. With left and right held,
  // releasing left keeps the capture and releasing right ends it.
  if (FMouseListener != nullptr && (FMouseListener->FLayerStates & kButtonStates).Empty()) SetMouseListener(nullptr);
  return target;
}

// Searches from the end of the list, which is the front, and returns the first layer that shares
// at least one bit with OptionMask and passes HitTest.
TCustomLayer* TLayerCollection::LayerAtPoint(int X, int Y, uint32_t OptionMask) {
  for (int i = Count() - 1; i >= 0; --i) {
    TCustomLayer* layer = FItems[static_cast<size_t>(i)];
    if ((layer->FLayerOptions & OptionMask) != 0 && layer->HitTest(X, Y)) return layer;
  }
  return nullptr;
}

void TLayerCollection::SetMouseEvents(bool Value) {
  FMouseEvents = Value;
  // Switching either way drops a running capture.
  SetMouseListener(nullptr);
}

void TLayerCollection::SetMouseListener(TCustomLayer* Value) {
  if (Value == FMouseListener) return;
  // The old listener will not be sent the releases that belong to its capture, so its button
  // states are cleared here rather than left set.
  if (FMouseListener != nullptr) FMouseListener->FLayerStates = FMouseListener->FLayerStates - kButtonStates;
  FMouseListener = Value;
}

// The layer is in the list and knows its collection before the notice goes out, so a listener can
// already use its Index.
void TLayerCollection::InsertItem(TCustomLayer* Item) {
  TCollectionUpdate update(this);
  FItems.push_back(Item);
  Item->FLayerCollection = this;
  ListNotify(lnLayerAdded, Item, Count() - 1);
}

void TLayerCollection::RemoveItem(TCustomLayer* Item) {
  TCollectionUpdate update(this);
  // Taken before the erase, so the notice can tell where the layer was. By then the layer has no
  // collection, and when the call comes from its destructor the derived parts no longer exist.
  const int index = IndexOf(Item);
  if (index >= 0) FItems.erase(FItems.begin() + index);
  Item->FLayerCollection = nullptr;
  ListNotify(lnLayerDeleted, Item, index);
}

// NewIndex is the position in the finished list: moving 0 to 2 in A B C D gives B C D, then B C A
// D. Both indexes must lie in the list, which SetIndex ensures.
void TLayerCollection::MoveItem(int CurIndex, int NewIndex) {
  TCustomLayer* item = FItems[static_cast<size_t>(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
}

// ---- TCustomLayer -------------------------------------------------------------------------

TCustomLayer::TCustomLayer(TLayerCollection* ALayerCollection) {
  // Joining comes first so that becoming visible is reported to the collection.
  SetLayerCollection(ALayerCollection);
  SetLayerOptions(LOB_VISIBLE);
}

TCustomLayer::~TCustomLayer() {
  // Does nothing after Free, which has already run it; it serves layers destroyed in another way.
  RunOnDestroy();
  // A Notification may unregister other layers (a rubber band dropping its
  // child), so walk a copy and skip the layers that left meanwhile.
  const std::vector<TCustomLayer*> notifies = FFreeNotifies;
  for (auto it = notifies.rbegin(); it != notifies.rend(); ++it) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), *it) == FFreeNotifies.end()) continue;
    EraseOne((*it)->FNoticeSources, this);
    (*it)->Notification(this);
  }
  // Also covers layers registered during the notifications, which the copy does not hold.
  for (TCustomLayer* layer : FFreeNotifies) EraseOne(layer->FNoticeSources, this);
  FFreeNotifies.clear();
  // Layers this one listens to must not call it once it is gone.
  for (TCustomLayer* source : FNoticeSources) EraseOne(source->FFreeNotifies, this);
  FNoticeSources.clear();
  // Leaving comes last, so the layers notified above still find this one in its collection.
  SetLayerCollection(nullptr);
}

void TCustomLayer::RunOnDestroy() {
  if (FDestroyNotified) return;
  FDestroyNotified = true;
  if (OnDestroy) OnDestroy(this);
}

void TCustomLayer::Free() {
  // Runs OnDestroy while the object is still whole; from the destructor the handler would see only
  // the base part.
  RunOnDestroy();
  TNotifiablePersistent::Free();
}

// Copies cursor, tag and options; the collection, the event handlers and the notice links stay
// this layer's own.
void TCustomLayer::Assign(TCustomLayer* Source) {
  if (Source == nullptr || Source == this) return;
  Changing();
  FCursor = Source->FCursor;
  FTag = Source->FTag;
  // The optimizer's bookkeeping bit belongs to this layer, not to the copy.
  FLayerOptions = (Source->FLayerOptions & ~LOB_INVALID) | (FLayerOptions & LOB_INVALID);
  Changed();
}

void TCustomLayer::Changed() {
  if (FUpdateCount > 0 || FLayerCollection == nullptr || (FLayerOptions & LOB_NO_UPDATE) != 0) return;
  // Update also lets a hidden layer through while LOB_FORCE_UPDATE is set, which is how SetVisible
  // reports a layer that has just been hidden.
  Update();
  if (Visible()) {
    FLayerCollection->Changed();
  } else if ((FLayerOptions & LOB_GDI_OVERLAY) != 0) {
    FLayerCollection->GDIUpdate();
  }
  TNotifiablePersistent::Changed();
}

void TCustomLayer::Changed(const TRect& Rect) {
  if (FUpdateCount > 0 || FLayerCollection == nullptr || (FLayerOptions & LOB_NO_UPDATE) != 0) return;
  // Unlike the form without a rectangle, this reports the area even for a hidden layer.
  Update(Rect);
  if (Visible()) {
    FLayerCollection->Changed();
  } else if ((FLayerOptions & LOB_GDI_OVERLAY) != 0) {
    FLayerCollection->GDIUpdate();
  }
  TNotifiablePersistent::Changed();
}

void TCustomLayer::Changing() {
  if (FUpdateCount == 0 && Visible() && FLayerCollection != nullptr && (FLayerOptions & LOB_NO_UPDATE) == 0)
    FLayerCollection->Changing();
}

void TCustomLayer::Update() {
  if (FLayerCollection != nullptr && (FLayerOptions & (LOB_VISIBLE | LOB_FORCE_UPDATE)) != 0)
    FLayerCollection->LayerUpdated(this);
}

void TCustomLayer::Update(const TRect& Rect) {
  if (FLayerCollection != nullptr) FLayerCollection->AreaRefreshed(Rect);
}

void TCustomLayer::PaintLayer(TBitmap32* Buffer) {
  Paint(Buffer);
  if (OnPaint) OnPaint(this, Buffer);
}

bool TCustomLayer::HitTest(int X, int Y) {
  bool passed = HitTestCore(X, Y);
  // The handler receives the result of HitTestCore and can overrule it either way.
  if (OnHitTest) OnHitTest(this, X, Y, passed);
  return passed;
}

// Asks for ALayer to be told when this layer is destroyed. Each link is stored on both sides, so
// whichever layer goes first can remove itself from the other's list.
void TCustomLayer::RegisterFreeNotice(TCustomLayer* ALayer) {
  if (ALayer == nullptr || ALayer == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), ALayer) != FFreeNotifies.end()) return;
  FFreeNotifies.push_back(ALayer);
  ALayer->FNoticeSources.push_back(this);
}

void TCustomLayer::RemoveNotification(TCustomLayer* ALayer) {
  if (ALayer == nullptr) return;
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), ALayer);
  if (it == FFreeNotifies.end()) return;
  FFreeNotifies.erase(it);
  EraseOne(ALayer->FNoticeSources, this);
}

int TCustomLayer::Index() const { return FLayerCollection != nullptr ? FLayerCollection->IndexOf(this) : -1; }

void TCustomLayer::SetIndex(int Value) {
  if (FLayerCollection == nullptr) return;
  const int current = Index();
  if (Value == current) return;
  // BringToFront relies on this limit: with three layers it passes 3, which becomes 2. The second
  // comparison then stops a layer that is already in front from causing a change notice.
  Value = std::clamp(Value, 0, FLayerCollection->Count() - 1);
  if (Value == current) return;
  // Reordering a hidden layer does not alter the picture, so it is moved without a notice.
  if (Visible()) {
    TCollectionUpdate update(FLayerCollection);
    FLayerCollection->MoveItem(current, Value);
  } else {
    FLayerCollection->MoveItem(current, Value);
  }
}

void TCustomLayer::BringToFront() {
  if (FLayerCollection != nullptr) SetIndex(FLayerCollection->Count());
}

void TCustomLayer::SendToBack() { SetIndex(0); }

void TCustomLayer::SetLayerCollection(TLayerCollection* Value) {
  if (Value == FLayerCollection) return;
  if (FLayerCollection != nullptr) {
    // RemoveItem does not touch the listener, so the capture must be released here, or the
    // collection would go on sending mouse events to a layer that has left it.
    if (FLayerCollection->MouseListener() == this) FLayerCollection->SetMouseListener(nullptr);
    FLayerCollection->RemoveItem(this);
  }
  if (Value != nullptr) Value->InsertItem(this);
}

void TCustomLayer::SetLayerOptions(uint32_t Value) {
  // Holds only when LOB_INVALID is the single bit that differs; together with another bit the
  // change is reported as usual.
  if ((Value ^ FLayerOptions) == LOB_INVALID) {
    // Reporting this change would queue the layer again while the optimizer
    // is taking it off its queue.
    FLayerOptions = Value;
    return;
  }
  Changing();
  FLayerOptions = Value;
  Changed();
}

void TCustomLayer::SetVisible(bool Value) {
  if (Value) {
    SetLayerOptions(FLayerOptions | LOB_VISIBLE);
  } else {
    // The layer is still reported once, so that the area it leaves is redrawn.
    FLayerOptions |= LOB_FORCE_UPDATE;
    SetLayerOptions(FLayerOptions & ~LOB_VISIBLE);
    FLayerOptions &= ~LOB_FORCE_UPDATE;
  }
}

void TCustomLayer::SetMouseEvents(bool Value) {
  SetLayerOptions(Value ? (FLayerOptions | LOB_MOUSE_EVENTS) : (FLayerOptions & ~LOB_MOUSE_EVENTS));
}

void TCustomLayer::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  // Other layers show the new cursor at their next MouseMove.
  if (FLayerCollection != nullptr && FLayerCollection->MouseListener() == this) Screen->SetCursor(Value);
}

// Takes the capture without a press; it lasts until a release leaves no button state set, or until
// the listener is changed.
void TCustomLayer::SetAsMouseListener() {
  if (FLayerCollection != nullptr) FLayerCollection->SetMouseListener(this);
  Screen->SetCursor(FCursor);
}

// A plain layer covers the whole area, so once it takes mouse events it hides the layers behind it
// unless OnHitTest declines the point.
bool TCustomLayer::HitTestCore(int, int) { return true; }

void TCustomLayer::PaintToDeviceContext(TCanvas*) {}

void TCustomLayer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomLayer::MouseMove(TShiftState Shift, int X, int Y) {
  // Set before the event, so the handler can still choose another cursor.
  Screen->SetCursor(FCursor);
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TCustomLayer::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  Screen->SetCursor(crDefault);
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomLayer::Notification(TCustomLayer*) {}

void TCustomLayer::Paint(TBitmap32*) {}

// ---- TPositionedLayer ---------------------------------------------------------------------

TPositionedLayer::TPositionedLayer(TLayerCollection* ALayerCollection) : TCustomLayer(ALayerCollection) {
  SetLayerOptions(LOB_VISIBLE | LOB_MOUSE_EVENTS);
}

void TPositionedLayer::Assign(TCustomLayer* Source) {
  if (Source == nullptr || Source == this) return;
  // Holds back the Changed of the inherited Assign until the location is copied too, so listeners
  // do not see new options with the old place.
  BeginUpdate();
  try {
    TCustomLayer::Assign(Source);
    // A source of another kind passes on only the common settings.
    if (auto* source = dynamic_cast<TPositionedLayer*>(Source)) {
      FLocation = source->FLocation;
      FScaled = source->FScaled;
    }
  } catch (...) {
    EndUpdate();
    // The level is restored first; otherwise the layer would stay silent for good after a failed
    // copy.
    throw;
  }
  EndUpdate();
  Changed();
}

// Left and top edges belong to the layer, right and bottom do not, so two layers that share an
// edge never both claim it. A location from 10 to 20 under scale 2 and shift 5 becomes 25 to 45
// and takes X from 25 to 44.
bool TPositionedLayer::HitTestCore(int X, int Y) {
  const TFloatRect r = GetAdjustedRect(FLocation);
  const auto x = static_cast<float>(X);
  const auto y = static_cast<float>(Y);
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

TFloatRect TPositionedLayer::GetAdjustedRect(const TFloatRect& R) {
  // Without a collection there is no viewport to ask, so the location is used as it is.
  if (!FScaled || LayerCollection() == nullptr) return R;
  float scaleX = 1, scaleY = 1, shiftX = 0, shiftY = 0;
  LayerCollection()->GetViewportScale(scaleX, scaleY);
  LayerCollection()->GetViewportShift(shiftX, shiftY);
  return TFloatRect{R.Left * scaleX + shiftX, R.Top * scaleY + shiftY, R.Right * scaleX + shiftX,
                    R.Bottom * scaleY + shiftY};
}

void TPositionedLayer::SetLocation(const TFloatRect& Value) {
  Changing();
  ApplyLocation(Value);
  Changed();
}

void TPositionedLayer::SetScaled(bool Value) {
  if (Value == FScaled) return;
  Changing();
  FScaled = Value;
  Changed();
}

// Stores the location without any notice; SetLocation puts Changing and Changed around it.
void TPositionedLayer::ApplyLocation(const TFloatRect& NewLocation) { FLocation = NewLocation; }
