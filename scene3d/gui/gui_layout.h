#pragma once
// The skin of the in-scene controls: a GUI layout owns one material (normally
// one texture holding every skin picture) and a list of named GUI components.
// Each component is a list of elements; an element cuts a rectangle out of the
// texture (TopLeft .. BottomRight, texture pixels) and says where it goes in a
// control's area: one of nine regions (corners, edges, centre), or a border
// that frames the whole area in nine slices.
//
// RenderToArea computes a control's regions for its area (Y growing downwards)
// and draws the elements as quads, tiling a picture over a region larger than
// the picture; vertices are (x, -y) of area pixels, so the caller's frame has
// its origin at the area's top-left corner and Y up.
//
// Layout stream (the engine's binary filer, little-endian, version 1):
//   integer 1; integer component count; per component: string Name, integer
//   element count; per element: string Name, nine floats (TopLeft X Y Z,
//   BottomRight X Y Z, Scale X Y Z), integer alignment count n, n integers
//   (the last is the alignment, 0 .. 9).
// A stream of another version is ignored. A stream is read whole before any
// component is appended: a malformed one raises EReadError and leaves the
// layout as it was.
//
// Ownership: the layout owns its material and components; its bitmap font is
// a reference (forgotten when the font is freed). Controls register themselves
// (AddGuiComponent) and are told of every change, last registered first.
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/coordinates.h"
#include "engine3d/render_context_info.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TGLCustomBitmapFont;
class TGLGuiComponent;
class TGLGuiLayout;
class TGLMaterial;
class TStream;

enum TGUIAlignments : uint8_t {
  GLAlTopLeft,
  GLAlTop,
  GLAlTopRight,
  GLAlLeft,
  GLAlCenter,
  GLAlRight,
  GLAlBottomLeft,
  GLAlBottom,
  GLAlBottomRight,
  GLAlBorder
};
constexpr int kGuiAlignmentCount = 10;

// A region of a control's area in pixels (Y downwards) and how many times an
// element's picture repeats across and down it.
struct TGUIRect {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  float XTiles = 0, YTiles = 0;
};

// Indexed by TGUIAlignments; the GLAlBorder entry is never filled.
using TGUIDrawResult = std::array<TGUIRect, kGuiAlignmentCount>;

class TGLGuiElement : public TCollectionItem {
public:
  explicit TGLGuiElement(TCollection* Collection);
  ~TGLGuiElement() override;
  static const TCollectionItemClass& StaticClass();
  const TCollectionItemClass& ClassType() const override { return StaticClass(); }

  // Texture pixels.
  TGLCoordinates2* TopLeft() const { return FTopLeft.get(); }
  void SetTopLeft(TGLCoordinates2* Value) { FTopLeft->Assign(Value); }
  TGLCoordinates2* BottomRight() const { return FBottomRight.get(); }
  void SetBottomRight(TGLCoordinates2* Value) { FBottomRight->Assign(Value); }
  // Screen factor of the picture; for a border X and Y are the border's sizes
  // in texture pixels and Z (stored in the layout file only) its screen factor.
  TGLCoordinates2* Scale() const { return FScale.get(); }
  void SetScale(TGLCoordinates2* Value) { FScale->Assign(Value); }
  TGUIAlignments Align() const { return FAlign; }
  void SetAlign(TGUIAlignments Value) { FAlign = Value; }
  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }

  QString DisplayName() const override { return FName; }
  // From an element: corners, scale (Z included), alignment and name.
  void Assign(TPersistent* Source) override;

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  std::unique_ptr<TGLCoordinates2> FTopLeft;
  std::unique_ptr<TGLCoordinates2> FBottomRight;
  std::unique_ptr<TGLCoordinates2> FScale;
  TGUIAlignments FAlign = GLAlTopLeft;
  QString FName;
};

class TGLGuiElementList : public TOwnedCollection {
public:
  explicit TGLGuiElementList(TGLGuiComponent* AOwner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLGuiElement* Add() { return static_cast<TGLGuiElement*>(TCollection::Add()); }
  TGLGuiElement* Items(int Index) const { return static_cast<TGLGuiElement*>(TCollection::Items(Index)); }
  void SetItems(int Index, TGLGuiElement* Value) { Items(Index)->Assign(Value); }
  // Position of the element, -1 when it is not in the list.
  int IndexOf(const TGLGuiElement* Element) const;
  TGLGuiComponent* GuiComponent() const { return FGuiComponent; }

protected:
  // Onto another element list: appends a copy of each element (no clearing).
  void AssignTo(TPersistent* Dest) override;

private:
  TGLGuiComponent* FGuiComponent;
};

class TGLGuiComponent : public TCollectionItem {
public:
  explicit TGLGuiComponent(TCollection* Collection);
  ~TGLGuiComponent() override;
  static const TCollectionItemClass& StaticClass();
  const TCollectionItemClass& ClassType() const override { return StaticClass(); }

  TGLGuiElementList* Elements() const { return FElements.get(); }
  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  QString DisplayName() const override { return FName; }
  // The layout the component belongs to, or null.
  TGLGuiLayout* Layout() const;

  // Draws the component into (X1, Y1) .. (X2, Y2), pixels of the current GUI
  // drawing frame, recomputing the regions in Res first when Refresh; Scale
  // multiplies the elements' sizes. Draws nothing without a layout.
  void RenderToArea(float X1, float Y1, float X2, float Y2, TGUIDrawResult& Res, bool Refresh = true,
                    float Scale = 1);

protected:
  // Onto another component: its elements become copies of these (the name
  // stays); anything else is refused.
  void AssignTo(TPersistent* Dest) override;

private:
  std::unique_ptr<TGLGuiElementList> FElements;
  QString FName;
};

class TGLGuiComponentList : public TOwnedCollection {
public:
  explicit TGLGuiComponentList(TGLGuiLayout* AOwner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLGuiComponent* Add() { return static_cast<TGLGuiComponent*>(TCollection::Add()); }
  TGLGuiComponent* Items(int Index) const { return static_cast<TGLGuiComponent*>(TCollection::Items(Index)); }
  // The first component of exactly that name (case-sensitive); null for an
  // empty name or none.
  TGLGuiComponent* FindItem(const QString& AName) const;
  TGLGuiLayout* Layout() const { return FLayout; }

private:
  TGLGuiLayout* FLayout;
};

using TGLGuiLayoutClass = TClassOf<TGLGuiLayout, TComponent*>;

class TGLGuiLayout : public TGLUpdateAbleComponent {
public:
  explicit TGLGuiLayout(TComponent* AOwner);
  ~TGLGuiLayout() override;
  static const TGLGuiLayoutClass& StaticClass();
  virtual const TGLGuiLayoutClass& ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType().ClassName(); }

  TGLCustomBitmapFont* BitmapFont() const { return FBitmapFont; }
  void SetBitmapFont(TGLCustomBitmapFont* Value);
  TGLMaterial* Material() const { return FMaterial.get(); }
  // Assigns into the own material.
  void SetMaterial(TGLMaterial* Value);
  TGLGuiComponentList* GuiComponents() const { return FGuiComponents.get(); }
  const QString& FileName() const { return FFileName; }
  // A changed name is stored; when that file exists the layout is cleared and
  // loaded from it. A missing file's name is only stored. A file that cannot
  // be read, or holds a malformed stream, raises and changes nothing (name
  // included).
  void SetFileName(const QString& Value);

  // Reads the whole file, then LoadFromStream; stores the name (no reload).
  void LoadFromFile(const QString& FN);
  // Writes the file through a replacing write; stores the name.
  void SaveToFile(const QString& FN);
  // Appends what a version-1 stream holds, then NotifyChange(this). See the
  // file comment for what is refused.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  // Deletes every component, last first, then NotifyChange(this).
  void Clear();

  // Controls that use the layout: registered with mutual free notification.
  void AddGuiComponent(TComponent* Component);
  void RemoveGuiComponent(TComponent* Component);
  const std::vector<TComponent*>& GuiComponentUsers() const { return FGuiComponentList; }

  // The inherited notification, then NotifyChange(this layout) on every
  // registered control that can hear it, last to first.
  void NotifyChange(TObject* Sender) override;
  // A freed font is forgotten, any other freed component unregistered; every
  // notification then sends NotifyChange(this).
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // From a layout: font and file name as they are, the material assigned,
  // the components copied (names and elements), the registry copied. Any
  // other source raises the runtime's assignment error.
  void Assign(TObject* Source);

private:
  TGLCustomBitmapFont* FBitmapFont = nullptr;
  std::unique_ptr<TGLMaterial> FMaterial;
  std::unique_ptr<TGLGuiComponentList> FGuiComponents;
  QString FFileName;
  std::vector<TComponent*> FGuiComponentList;
};

// Registers the layout class by name.
void GuiLayoutUnitInitialization();
