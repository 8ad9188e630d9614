/*
 * Keeps the tree of layout, named components and elements that skins the controls, and moves it to
 * and from files. Reading goes in two stages: ReadLayout parses a stream into plain structs, and
 * only a complete result is turned into live collection items by AppendComponents. Saving walks
 * the live tree in the same field order, so SaveToStream and ReadLayout must change together.
 * Copying runs through the Assign and AssignTo pairs. Changes made through the layout's own
 * methods end in NotifyChange, which passes them on to the registered controls, while free
 * notifications keep the font and control pointers from outliving their objects.
 */
#include "scene3d/gui/gui_layout.h"

#include "engine3d/class_registry.h"
#include "engine3d/material.h"
#include "engine3d/virtual_filers.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "scene3d/bitmap_font.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <string>

namespace gui_layout_unit {

constexpr int32_t kStreamVersion = 1;
// The fewest bytes a value can take in the binary filer: a string is a tag and
// a one-byte length, an integer a tag and one byte, a float a tag and ten.
constexpr int64_t kMinStringBytes = 2;
constexpr int64_t kMinIntegerBytes = 2;
constexpr int64_t kFloatBytes = 11;
// 2 + 9 * 11 + 2 = 103 bytes: an empty name, nine floats and the alignment count. The alignments
// themselves are not counted, because a count of zero is accepted.
constexpr int64_t kMinElementBytes = kMinStringBytes + 9 * kFloatBytes + kMinIntegerBytes;
// 4 bytes: an empty name and an element count of zero.
constexpr int64_t kMinComponentBytes = kMinStringBytes + kMinIntegerBytes;

// One element as read, before any live object exists. Values holds TopLeft X Y Z at 0 to 2,
// BottomRight at 3 to 5 and Scale at 6 to 8. Align keeps its default when the stream lists no
// alignment.
struct TStreamedElement {
  QString Name;
  std::array<float, 9> Values{};
  TGUIAlignments Align = GLAlTopLeft;
};

// A plain value, so a read that raises halfway discards it without having touched the layout.
struct TStreamedComponent {
  QString Name;
  std::vector<TStreamedElement> Elements;
};

[[noreturn]] void RaiseLayoutReadError(const char* what) {
  throw EReadError(std::string("GUI layout stream: ") + what);
}

int64_t Remaining(TStream& stream) { return stream.Size() - stream.Position(); }

// A count read from the stream: refused when negative or when the rest of the
// stream cannot hold that many items of at least minBytes each.
int32_t ReadCount(TBinaryReader& reader, int64_t minBytes) {
  const int32_t count = reader.ReadInteger();
  // The product is taken in 64 bits, since a large 32-bit count times 103 would overflow. With 300
  // bytes left, two elements (206 bytes) pass and three (309) are refused. This also bounds the
  // reserve calls made with the count, so a corrupt count cannot ask for a huge allocation.
  if (count < 0 || static_cast<int64_t>(count) * minBytes > Remaining(reader.Stream()))
    RaiseLayoutReadError("count larger than the stream");
  return count;
}

// Reads a whole layout stream; nothing for a stream of another version.
// Raises EReadError for a malformed one.
std::optional<std::vector<TStreamedComponent>> ReadLayout(TStream& Stream) {
  TBinaryReader reader(Stream);
  // The version comes first, and nothing after it is interpreted when it differs. Callers tell
  // this empty result from a valid layout with no components, which is an empty vector.
  if (reader.ReadInteger() != kStreamVersion) return std::nullopt;
  std::vector<TStreamedComponent> read;
  const int32_t componentCount = ReadCount(reader, kMinComponentBytes);
  read.reserve(static_cast<size_t>(componentCount));
  for (int32_t c = 0; c < componentCount; ++c) {
    TStreamedComponent component;
    component.Name = reader.ReadString();
    const int32_t elementCount = ReadCount(reader, kMinElementBytes);
    component.Elements.reserve(static_cast<size_t>(elementCount));
    for (int32_t e = 0; e < elementCount; ++e) {
      TStreamedElement element;
      element.Name = reader.ReadString();
      for (float& value : element.Values) value = static_cast<float>(reader.ReadFloat());
      // Each alignment is range-checked but only the last one is kept: a list of 3, 8 gives
      // GLAlBottomRight.
      const int32_t alignCount = ReadCount(reader, kMinIntegerBytes);
      for (int32_t a = 0; a < alignCount; ++a) {
        const int32_t ordinal = reader.ReadInteger();
        // Checked before the cast, because the value later serves as an index into arrays of
        // kGuiAlignmentCount entries.
        if (ordinal < 0 || ordinal >= kGuiAlignmentCount) RaiseLayoutReadError("alignment out of range");
        element.Align = static_cast<TGUIAlignments>(ordinal);
      }
      component.Elements.push_back(std::move(element));
    }
    read.push_back(std::move(component));
  }
  return read;
}

// Adds after whatever the list already holds and sends no change notification to the controls; the
// calling methods do that once the whole batch is in.
void AppendComponents(TGLGuiComponentList& list, const std::vector<TStreamedComponent>& read) {
  for (const TStreamedComponent& source : read) {
    TGLGuiComponent* component = list.Add();
    component->SetName(source.Name);
    for (const TStreamedElement& from : source.Elements) {
      TGLGuiElement* element = component->Elements()->Add();
      element->SetName(from.Name);
      const auto& v = from.Values;
      element->TopLeft()->SetPoint2D(TVector4f{{{v[0], v[1], v[2], 0}}});
      element->BottomRight()->SetPoint2D(TVector4f{{{v[3], v[4], v[5], 0}}});
      element->Scale()->SetPoint2D(TVector4f{{{v[6], v[7], v[8], 0}}});
      element->SetAlign(from.Align);
    }
  }
}

}  // namespace gui_layout_unit

namespace glu = gui_layout_unit;

// ---- TGLGuiElement ---------------------------------------------------------------

TGLGuiElement::TGLGuiElement(TCollection* Collection)
    : TCollectionItem(Collection),
      FTopLeft(TGLCoordinates2::CreateInitialized(this, TVector4f{}, CsPoint2D)),
      FBottomRight(TGLCoordinates2::CreateInitialized(this, TVector4f{}, CsPoint2D)),
      FScale(TGLCoordinates2::CreateInitialized(this, TVector4f{{{1, 1, 0, 0}}}, CsPoint2D)) {}

TGLGuiElement::~TGLGuiElement() = default;

// The local static is built on first use, so the base class info it points to is ready whatever
// the order of static initialisation. TGLGuiElementList hands this info to its base as the item
// class, which the static_casts in its Add and Items rely on.
const TCollectionItemClass& TGLGuiElement::StaticClass() {
  static const TCollectionItemClass info("TGLGuiElement", &TCollectionItem::StaticClass(),
                                         &TCollectionItemClass::Construct<TGLGuiElement>);
  return info;
}

// Hands the work to the source's AssignTo, so the list of copied fields lives in one place. Any
// other source takes the inherited route.
void TGLGuiElement::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLGuiElement*>(Source)) {
    source->AssignTo(this);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TGLGuiElement::AssignTo(TPersistent* Dest) {
  auto* dest = dynamic_cast<TGLGuiElement*>(Dest);
  if (dest == nullptr) {
    TCollectionItem::AssignTo(Dest);
    return;
  }
  // Values are copied into the coordinate objects the destination already owns; the objects are
  // not shared or replaced, so pointers obtained from TopLeft() and the like stay valid.
  dest->FTopLeft->SetPoint2D(FTopLeft->AsVector());
  dest->FBottomRight->SetPoint2D(FBottomRight->AsVector());
  dest->FScale->SetPoint2D(FScale->AsVector());
  dest->FAlign = FAlign;
  dest->FName = FName;
}

// ---- TGLGuiElementList -----------------------------------------------------------

TGLGuiElementList::TGLGuiElementList(TGLGuiComponent* AOwner)
    : TOwnedCollection(AOwner, TGLGuiElement::StaticClass()), FGuiComponent(AOwner) {}

const TClassInfo& TGLGuiElementList::StaticClass() {
  static const TClassInfo info("TGLGuiElementList", &TOwnedCollection::StaticClass());
  return info;
}

// Compares addresses, not contents: an equal copy of an element is not found.
int TGLGuiElementList::IndexOf(const TGLGuiElement* Element) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i) == Element) return i;
  return -1;
}

void TGLGuiElementList::AssignTo(TPersistent* Dest) {
  auto* dest = dynamic_cast<TGLGuiElementList*>(Dest);
  if (dest == nullptr) {
    TOwnedCollection::AssignTo(Dest);
    return;
  }
  // Counted first: assigning a list to itself appends each element once.
  const int count = Count();
  for (int i = 0; i < count; ++i) dest->Add()->Assign(Items(i));
}

// ---- TGLGuiComponent -------------------------------------------------------------

TGLGuiComponent::TGLGuiComponent(TCollection* Collection)
    : TCollectionItem(Collection), FElements(std::make_unique<TGLGuiElementList>(this)) {}

TGLGuiComponent::~TGLGuiComponent() = default;

const TCollectionItemClass& TGLGuiComponent::StaticClass() {
  static const TCollectionItemClass info("TGLGuiComponent", &TCollectionItem::StaticClass(),
                                         &TCollectionItemClass::Construct<TGLGuiComponent>);
  return info;
}

// Looked up through the owning collection at each call, so it gives null for a component created
// outside a TGLGuiComponentList.
TGLGuiLayout* TGLGuiComponent::Layout() const {
  auto* list = dynamic_cast<TGLGuiComponentList*>(Collection());
  return list ? list->Layout() : nullptr;
}

void TGLGuiComponent::AssignTo(TPersistent* Dest) {
  auto* dest = dynamic_cast<TGLGuiComponent*>(Dest);
  if (dest == nullptr) {
    TCollectionItem::AssignTo(Dest);
    return;
  }
  // Without this, assigning a component to itself would clear its elements and then find none to
  // copy.
  if (dest == this) return;
  // Cleared here because the copy is meant to replace; the element list's own AssignTo only
  // appends.
  dest->FElements->Clear();
  for (int i = 0; i < FElements->Count(); ++i) dest->FElements->Add()->Assign(FElements->Items(i));
}

// ---- TGLGuiComponentList ---------------------------------------------------------

TGLGuiComponentList::TGLGuiComponentList(TGLGuiLayout* AOwner)
    : TOwnedCollection(AOwner, TGLGuiComponent::StaticClass()), FLayout(AOwner) {}

const TClassInfo& TGLGuiComponentList::StaticClass() {
  static const TClassInfo info("TGLGuiComponentList", &TOwnedCollection::StaticClass());
  return info;
}

// Loading appends and names need not be unique: after the same stream is loaded twice, the copy
// from the first load is the one found.
TGLGuiComponent* TGLGuiComponentList::FindItem(const QString& AName) const {
  if (AName.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name() == AName) return Items(i);
  return nullptr;
}

// ---- TGLGuiLayout ----------------------------------------------------------------

TGLGuiLayout::TGLGuiLayout(TComponent* AOwner)
    : TGLUpdateAbleComponent(AOwner),
      FMaterial(std::make_unique<TGLMaterial>(this)),
      FGuiComponents(std::make_unique<TGLGuiComponentList>(this)) {}

TGLGuiLayout::~TGLGuiLayout() {
  // The controls hear of the layout's end while its lists still exist: each
  // drops its binding (which unregisters it) before the members go.
  while (!FGuiComponentList.empty()) {
    TComponent* control = FGuiComponentList.back();
    // Taken off the list before the control is told, so a RemoveGuiComponent call made in response
    // finds nothing and the loop still advances.
    FGuiComponentList.pop_back();
    RemoveFreeNotification(control);
    control->Notification(this, opRemove);
  }
  FGuiComponents->Clear();
  if (FBitmapFont) RemoveFreeNotification(FBitmapFont);
  FBitmapFont = nullptr;
}

const TGLGuiLayoutClass& TGLGuiLayout::StaticClass() {
  static const TGLGuiLayoutClass info("TGLGuiLayout", nullptr,
                                      &TGLGuiLayoutClass::Construct<TGLGuiLayout>);
  return info;
}

void TGLGuiLayout::SetBitmapFont(TGLCustomBitmapFont* Value) {
  if (Value == FBitmapFont) return;
  if (FBitmapFont) RemoveFreeNotification(FBitmapFont);
  FBitmapFont = Value;
  // This link is what brings the opRemove that lets Notification reset the pointer when the font
  // is freed first.
  if (FBitmapFont) FBitmapFont->FreeNotification(this);
  NotifyChange(this);
}

void TGLGuiLayout::SetMaterial(TGLMaterial* Value) {
  FMaterial->Assign(Value);
  NotifyChange(this);
}

void TGLGuiLayout::SetFileName(const QString& Value) {
  if (Value == FFileName) return;
  // An empty name or a missing file ends here: the name is kept, the components stay and no
  // control is notified.
  if (Value.isEmpty() || !QFileInfo(Value).isFile()) {
    FFileName = Value;
    return;
  }
  // The file is read whole before the layout is cleared: a file that cannot
  // be read or parsed leaves the layout and its name as they were.
  TMemoryStream stream;
  stream.LoadFromFile(Value);
  stream.SetPosition(0);
  const std::optional<std::vector<glu::TStreamedComponent>> read = glu::ReadLayout(stream);
  FFileName = Value;
  Clear();
  // A stream of another version still takes the new name and leaves the layout empty. Clear has
  // already notified the controls by then.
  if (!read) return;
  glu::AppendComponents(*FGuiComponents, *read);
  NotifyChange(this);
}

// Unlike SetFileName, this does not clear first, so the file's components join the existing ones.
// The name is stored only if reading did not raise, but also when the version was not recognised.
void TGLGuiLayout::LoadFromFile(const QString& FN) {
  TMemoryStream stream;
  stream.LoadFromFile(FN);
  stream.SetPosition(0);
  LoadFromStream(stream);
  FFileName = FN;
}

void TGLGuiLayout::SaveToFile(const QString& FN) {
  TMemoryStream stream;
  // Serialised in memory first, so an error while writing out the layout comes before the target
  // file is touched.
  SaveToStream(stream);
  WriteFileReplacing(FN, [&stream](TStream& file) {
    const QByteArray& bytes = stream.Bytes();
    file.Write(bytes.constData(), bytes.size());
  });
  FFileName = FN;
}

void TGLGuiLayout::LoadFromStream(TStream& Stream) {
  const std::optional<std::vector<glu::TStreamedComponent>> read = glu::ReadLayout(Stream);
  // Another version leaves the layout as it is and sends no notification.
  if (!read) return;
  glu::AppendComponents(*FGuiComponents, *read);
  NotifyChange(this);
}

void TGLGuiLayout::SaveToStream(TStream& Stream) {
  TBinaryWriter writer(Stream);
  writer.WriteInteger(glu::kStreamVersion);
  writer.WriteInteger(FGuiComponents->Count());
  for (int c = 0; c < FGuiComponents->Count(); ++c) {
    TGLGuiComponent* component = FGuiComponents->Items(c);
    writer.WriteString(component->Name());
    TGLGuiElementList* elements = component->Elements();
    writer.WriteInteger(elements->Count());
    for (int e = 0; e < elements->Count(); ++e) {
      TGLGuiElement* element = elements->Items(e);
      writer.WriteString(element->Name());
      for (const TGLCoordinates2* corner : {element->TopLeft(), element->BottomRight(), element->Scale()}) {
        writer.WriteFloat(corner->X());
        writer.WriteFloat(corner->Y());
        writer.WriteFloat(corner->Z());
      }
      // The alignment is written as a list of one: a border element ends with the integers 1 and
      // 9.
      writer.WriteInteger(1);
      writer.WriteInteger(element->Align());
    }
  }
}

void TGLGuiLayout::Clear() {
  // Going downwards keeps the remaining indices valid. Going upwards, deleting index 0 would move
  // the next component into its place and the loop would step over it.
  for (int i = FGuiComponents->Count() - 1; i >= 0; --i) FGuiComponents->Delete(i);
  NotifyChange(this);
}

void TGLGuiLayout::AddGuiComponent(TComponent* Component) {
  if (Component == nullptr) return;
  // A second registration is ignored, so a control hears each change once and a single removal is
  // enough.
  if (std::find(FGuiComponentList.begin(), FGuiComponentList.end(), Component) != FGuiComponentList.end()) return;
  FreeNotification(Component);
  FGuiComponentList.push_back(Component);
}

void TGLGuiLayout::RemoveGuiComponent(TComponent* Component) {
  auto it = std::find(FGuiComponentList.begin(), FGuiComponentList.end(), Component);
  // Harmless for a component that is not registered, such as one the layout has already dropped.
  if (it == FGuiComponentList.end()) return;
  FGuiComponentList.erase(it);
  // The font may be the control too (never in practice); keep its link then.
  if (Component != FBitmapFont) RemoveFreeNotification(Component);
}

void TGLGuiLayout::NotifyChange(TObject* Sender) {
  TGLUpdateAbleComponent::NotifyChange(Sender);
  // A control may unregister while it hears the change: walk a copy, and skip
  // what left meanwhile.
  const std::vector<TComponent*> users = FGuiComponentList;
  for (auto it = users.rbegin(); it != users.rend(); ++it) {
    // With A, B and C registered, C hears first; if it unregisters A, A is skipped. Only the
    // pointer value is compared before this test passes, so a control that was freed and
    // unregistered meanwhile is not dereferenced.
    if (std::find(FGuiComponentList.begin(), FGuiComponentList.end(), *it) == FGuiComponentList.end()) continue;
    if (IGLNotifyAble* notifyAble = NotifyAbleOf(*it)) notifyAble->NotifyChange(this);
  }
}

void TGLGuiLayout::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    if (AComponent == FBitmapFont) {
      FBitmapFont = nullptr;
    } else {
      auto it = std::find(FGuiComponentList.begin(), FGuiComponentList.end(), AComponent);
      if (it != FGuiComponentList.end()) FGuiComponentList.erase(it);
    }
  }
  // Held back during destruction, when the controls must not be sent to a layout that is being
  // taken apart.
  if (!IsDestroying()) NotifyChange(this);
  TGLUpdateAbleComponent::Notification(AComponent, Operation);
}

void TGLGuiLayout::Assign(TObject* Source) {
  auto* source = dynamic_cast<TGLGuiLayout*>(Source);
  if (source == nullptr) {
    // Has to raise rather than return, since the lines below dereference source.
    RaiseAssignError(Source ? QStringLiteral("TObject") : QStringLiteral("nil"), ClassName());
  }
  // Going on with itself as source would clear the very components about to be copied.
  if (source == this) return;
  SetBitmapFont(source->FBitmapFont);
  // Set directly rather than through SetFileName, which could load the file and replace what is
  // copied below.
  FFileName = source->FFileName;
  FMaterial->Assign(source->FMaterial.get());
  Clear();
  for (int c = 0; c < source->FGuiComponents->Count(); ++c) {
    TGLGuiComponent* from = source->FGuiComponents->Items(c);
    TGLGuiComponent* to = FGuiComponents->Add();
    for (int e = 0; e < from->Elements()->Count(); ++e) to->Elements()->Add()->Assign(from->Elements()->Items(e));
    // The name is copied separately because the elements are added one by one and carry only their
    // own names.
    to->SetName(from->Name());
  }
  for (TComponent* user : FGuiComponentList)
    if (user != FBitmapFont) RemoveFreeNotification(user);
  FGuiComponentList.clear();
  // Goes through AddGuiComponent so that each control gets its free notification link to this
  // layout as well. The closing NotifyChange then reaches the copied registry, not the old one.
  for (TComponent* user : source->FGuiComponentList) AddGuiComponent(user);
  NotifyChange(this);
}

void GuiLayoutUnitInitialization() { RegisterClass(TGLGuiLayout::StaticClass()); }
