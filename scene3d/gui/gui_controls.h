#pragma once
// The concrete in-scene controls built on the control base:
//
//   TGLCheckBox       a toggle with a checked skin, optionally in a group
//   TGLButton         a push button with a pressed skin, a picture and groups
//   TGLEdit           a one-line edit with a caret character
//   TGLLabel          a caption placed by alignment and layout, no skin
//   TGLAdvancedLabel  a focusable caption, no skin
//   TGLForm           a window with a draggable title bar that can be closed
//   TGLScrollbar      a bar with a draggable knob
//   TGLStringGrid     columns of texts, scrolled by a linked bar
//   TGLPopupMenu      a list of items that hides when it loses the focus
//   TGLCustomControl  a bitmap the application draws, shown as a texture
//
// Groups: a group number >= 0 links check boxes and buttons below one root;
// pressing or checking one releases the first other pressed or checked member
// found depth-first. A negative group links nothing.
//
// Ownership: a button owns its BitBtn material, a custom control its material,
// bitmap and internal bitmap; a grid owns its rows and references its scroll
// bar (forgotten when freed).

#include "engine3d/material.h"
#include "platform/ui/bitmap.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/gui/gui_controls_base.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TGLCheckBox : public TGLBaseControl {
public:
  explicit TGLCheckBox(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  int32_t Group() const { return FGroup; }
  // A checked box joining a group releases the group's other checked member.
  void SetGroup(int32_t Value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  const QString& GuiLayoutNameChecked() const { return FGuiLayoutNameChecked; }
  void SetGuiLayoutNameChecked(const QString& Value);
  TGLGuiComponent* GuiCheckedComponent() const { return FGuiCheckedComponent; }

  void SetGuiLayout(TGLGuiLayout* NewGui) override;
  void NotifyChange(TObject* Sender) override;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

  TNotifyEvent OnChange;

protected:
  void InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;

private:
  int32_t FGroup = -1;
  bool FChecked = false;
  QString FGuiLayoutNameChecked;
  TGLGuiComponent* FGuiCheckedComponent = nullptr;
};

class TGLButton : public TGLFocusControl {
public:
  explicit TGLButton(TComponent* AOwner);
  ~TGLButton() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  int32_t Group() const { return FGroup; }
  void SetGroup(int32_t Value);
  bool Pressed() const { return FPressed; }
  void SetPressed(bool Value);
  TGLMaterial* BitBtn() const { return FBitBtn.get(); }
  void SetBitBtn(TGLMaterial* Value);
  const QString& GuiLayoutNamePressed() const { return FGuiLayoutNamePressed; }
  void SetGuiLayoutNamePressed(const QString& Value);
  TGLGuiComponent* GuiPressedComponent() const { return FGuiPressedComponent; }
  float LogicWidth() const { return FLogicWidth; }
  void SetLogicWidth(float Value);
  float LogicHeight() const { return FLogicHeight; }
  void SetLogicHeight(float Value);
  float XOffset() const { return FXOffset; }
  void SetXOffset(float Value);
  float YOffset() const { return FYOffset; }
  void SetYOffset(float Value);
  bool AllowUp() const { return FAllowUp; }
  void SetAllowUp(bool Value) { FAllowUp = Value; }

  void SetFocused(bool Value) override;
  void SetGuiLayout(TGLGuiLayout* NewGui) override;
  void NotifyChange(TObject* Sender) override;
  void DestroyHandle() override;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

  TNotifyEvent OnButtonClick;

protected:
  void InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;
  void InternalMouseUp(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;
  void InternalKeyDown(WORD& Key, TShiftState Shift) override;
  void InternalKeyUp(WORD& Key, TShiftState Shift) override;

private:
  int32_t FGroup = -1;
  bool FPressed = false;
  std::unique_ptr<TGLMaterial> FBitBtn;
  QString FGuiLayoutNamePressed;
  TGLGuiComponent* FGuiPressedComponent = nullptr;
  float FLogicWidth = 0;
  float FLogicHeight = 0;
  float FXOffset = 0;
  float FYOffset = 0;
  bool FAllowUp = false;
};

class TGLEdit : public TGLFocusControl {
public:
  explicit TGLEdit(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  const QString& EditChar() const { return FEditChar; }
  void SetEditChar(const QString& Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // 1-based: the caret stands before character SelStart.
  int32_t SelStart() const { return FSelStart; }
  void SetSelStart(int32_t Value);

  // Gaining the focus puts the caret at the end.
  void SetFocused(bool Value) override;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;
  // The text drawn for a text width function: the caption with the caret
  // character when focused, cut to fit Width - 2. Empty when nothing fits.
  QString VisibleText(const std::function<int32_t(const QString&)>& textWidth) const;

  TNotifyEvent OnChange;

protected:
  void InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;
  void InternalKeyPress(QChar& Key) override;
  void InternalKeyDown(WORD& Key, TShiftState Shift) override;

private:
  QString FEditChar = QStringLiteral("*");
  bool FReadOnly = false;
  int32_t FSelStart = 0;
};

class TGLLabel : public TGLBaseTextControl {
public:
  explicit TGLLabel(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TGLTextLayout TextLayout() const { return FTextLayout; }
  void SetTextLayout(TGLTextLayout Value);

  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

private:
  TAlignment FAlignment = taLeftJustify;
  TGLTextLayout FTextLayout = tlCenter;
};

class TGLAdvancedLabel : public TGLFocusControl {
public:
  using TGLFocusControl::TGLFocusControl;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;
};

enum TGLFormCloseOptions : uint8_t { co_Hide, co_Ignore, co_Destroy };

class TGLForm;
using TGLFormCanRequest = std::function<void(TGLForm* Sender, bool& Can)>;
using TGLFormCanClose = std::function<void(TGLForm* Sender, TGLFormCloseOptions& CanClose)>;
using TGLFormNotify = std::function<void(TGLForm* Sender)>;
using TGLFormMove = std::function<void(TGLForm* Sender, float& Left, float& Top)>;

class TGLForm : public TGLBaseTextControl {
public:
  explicit TGLForm(TComponent* AOwner);
  // Drops a pending deferred free.
  ~TGLForm() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  TColor TitleColor() const;
  void SetTitleColor(TColor Value);
  int32_t TitleOffset() const { return FTitleOffset; }
  void SetTitleOffset(int32_t Value);
  bool Moving() const { return FMoving; }

  // co_Hide hides the form; co_Destroy frees it once the user-interface
  // thread's queue runs again (after the event that called Close returned);
  // co_Ignore does nothing.
  void Close();

  // While moving, moves and left releases skip the hit test.
  bool MouseUp(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool MouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
  void NotifyShow() override;
  void NotifyHide() override;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

  TGLFormCanRequest OnCanMove;
  TGLFormCanRequest OnCanResize;
  TGLFormCanClose OnCanClose;
  TGLFormNotify OnShow;
  TGLFormNotify OnHide;
  TGLFormMove OnMoving;

protected:
  void InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;
  void InternalMouseUp(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;
  void InternalMouseMove(TShiftState Shift, int X, int Y) override;

private:
  TVector4f FTitleColor{{{0, 0, 0, 1}}};
  int32_t FTitleOffset = 2;
  bool FMoving = false;
  int32_t OldX = 0;
  int32_t OldY = 0;
  bool FFreePending = false;
};

class TGLScrollbar : public TGLFocusControl {
public:
  explicit TGLScrollbar(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  bool Horizontal() const { return FHorizontal; }
  void SetHorizontal(bool Value);
  float Pos() const { return FPos; }
  // Clamped to Min .. Max - PageSize + 1 (Min when that is below Min).
  void SetPos(float Value);
  float Min() const { return FMin; }
  void SetMin(float Value);
  float Max() const { return FMax; }
  // Not below Min.
  void SetMax(float Value);
  // The maximum as it stands, without clamping or notification (a linked
  // grid's row count).
  void SetMaxDirect(float Value) { FMax = Value; }
  float Step() const { return FStep; }
  void SetStep(float Value);
  float PageSize() const { return FPageSize; }
  void SetPageSize(float Value);
  const QString& GuiLayoutKnobName() const { return FGuiLayoutKnobName; }
  void SetGuiLayoutKnobName(const QString& Value);
  TGLGuiComponent* GuiKnobComponent() const { return FGuiKnobComponent; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }
  bool Scrolling() const { return FScrolling; }
  const TGUIDrawResult& KnobRenderStatus() const { return FKnobRenderStatus; }

  void StepUp() { SetPos(FPos - FStep); }
  void StepDown() { SetPos(FPos + FStep); }
  void PageUp() { SetPos(FPos - FPageSize); }
  void PageDown() { SetPos(FPos + FPageSize); }
  // Over the track (the centre region); Min for a range or track of no length.
  float GetScrollPosY(float Y) const;
  float GetYFromPos(float Value) const;
  float GetScrollPosX(float X) const;
  float GetXFromPos(float Value) const;

  bool MouseUp(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool MouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
  void SetGuiLayout(TGLGuiLayout* NewGui) override;
  void NotifyChange(TObject* Sender) override;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

  TNotifyEvent OnChange;

protected:
  void InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;
  void InternalMouseUp(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;
  void InternalMouseMove(TShiftState Shift, int X, int Y) override;

private:
  float ValueAt(float T1, float T2, float t) const;
  float TrackAt(float T1, float T2, float v) const;
  // The highest position the page allows, never below Min.
  float TopPos() const;

  bool FHorizontal = false;
  float FPos = 1;
  float FMin = 1;
  float FMax = 10;
  float FStep = 1;
  float FPageSize = 3;
  QString FGuiLayoutKnobName;
  TGLGuiComponent* FGuiKnobComponent = nullptr;
  TGUIDrawResult FKnobRenderStatus{};
  float FScrollOffs = 0;
  bool FScrolling = false;
  bool FLocked = false;
};

// A list of strings that tells its grid when it changes.
class TGLGridRow {
public:
  const QStringList& Strings() const { return FStrings; }
  void Assign(const QStringList& Value);
  int32_t Add(const QString& Value);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(FStrings.size()); }
  QString operator[](int32_t i) const { return FStrings.value(i); }

  std::function<void()> OnChange;

private:
  void Changed() {
    if (OnChange) OnChange();
  }
  QStringList FStrings;
};

class TGLStringGrid : public TGLFocusControl {
public:
  explicit TGLStringGrid(TComponent* AOwner);
  ~TGLStringGrid() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  struct TColumn {
    QString Title;
    int32_t Width = 0;
  };
  const std::vector<TColumn>& Columns() const { return FColumns; }
  // Every column takes ColumnSize as its width.
  void SetColumns(const QStringList& Titles);
  void SetColumnWidth(int32_t Index, int32_t Width);
  int32_t ColumnSize() const { return FColumnSize; }
  void SetColumnSize(int32_t Value);
  int32_t MarginSize() const { return FMarginSize; }
  void SetMarginSize(int32_t Value);
  int32_t RowHeight() const { return FRowHeight; }
  void SetRowHeight(int32_t Value);
  TColor HeaderColor() const;
  void SetHeaderColor(TColor Value);
  int32_t RowCount() const { return static_cast<int32_t>(FRows.size()); }
  void SetRowCount(int32_t Value);
  // Null outside 0 .. RowCount - 1.
  TGLGridRow* Row(int32_t Index) const;
  // Below 0: nothing; beyond the end grows RowCount first.
  void SetRow(int32_t Index, const QStringList& Value);
  int32_t Add(const QStringList& Data);
  // Scrolls a linked bar so that the new row shows.
  int32_t Add(const QString& Data);
  // One row per CR LF separated line.
  void SetText(const QString& Text);
  void Clear() { SetRowCount(0); }
  TGLScrollbar* Scrollbar() const { return FScrollbar; }
  void SetScrollbar(TGLScrollbar* Value);
  int32_t SelCol() const { return FSelCol; }
  void SetSelCol(int32_t Value);
  int32_t SelRow() const { return FSelRow; }
  void SetSelRow(int32_t Value);
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool ColSelect() const { return FColSelect; }
  void SetColSelect(bool Value);
  bool DrawHeader() const { return FDrawHeader; }
  void SetDrawHeader(bool Value);

  bool CellSelected(int32_t Col, int32_t Row) const;
  // The cell under a local point; false without a font, a row height, or
  // above / left of the cells.
  bool CellAt(float X, float Y, int32_t& Col, int32_t& Row);

  void SetGuiLayout(TGLGuiLayout* NewGui) override;
  void NotifyChange(TObject* Sender) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

protected:
  // The column titles as "Columns.Strings".
  void DefineProperties(TFiler& Filer) override;
  void InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;

private:
  void RowChanged();

  std::vector<TColumn> FColumns;
  int32_t FColumnSize = 0;
  int32_t FMarginSize = 0;
  int32_t FRowHeight = 0;
  TVector4f FHeaderColor{{{0, 0, 0, 1}}};
  std::vector<std::unique_ptr<TGLGridRow>> FRows;
  TGLScrollbar* FScrollbar = nullptr;
  int32_t FSelCol = 0;
  int32_t FSelRow = 0;
  bool FRowSelect = true;
  bool FColSelect = false;
  bool FDrawHeader = true;
};

class TGLPopupMenu;
using TGLPopupMenuClick = std::function<void(TGLPopupMenu* Sender, int32_t index, const QString& MenuItemText)>;

class TGLPopupMenu : public TGLFocusControl {
public:
  explicit TGLPopupMenu(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  const QStringList& MenuItems() const { return FMenuItems; }
  // With known regions and a font, Height follows the items.
  void SetMenuItems(const QStringList& Value);
  float MarginSize() const { return FMarginSize; }
  void SetMarginSize(float Value);
  int32_t SelIndex() const { return FSelIndex; }
  void SetSelIndex(int32_t Value);
  // -1: no pending height.
  float NewHeight() const { return FNewHeight; }

  // Shows the menu at (Px, Py) with the focus, capturing the root's mouse.
  void PopUp(int Px, int Py);
  // Losing the focus hides the menu.
  void SetFocused(bool Value) override;
  // A click the menu did not take, while it captures the mouse, hides it.
  bool MouseDown(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

  TGLPopupMenuClick OnClick;

protected:
  // The items as "MenuItems.Strings".
  void DefineProperties(TFiler& Filer) override;
  void InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) override;
  void InternalMouseMove(TShiftState Shift, int X, int Y) override;

private:
  // The item row under a local y, or -1 outside the centre region.
  bool ItemAt(float X, float Y, int32_t& Index);
  int32_t CharHeight();

  QStringList FMenuItems;
  float FMarginSize = 0;
  int32_t FSelIndex = 0;
  float FNewHeight = -1;
  bool FRegionsKnown = false;
};

class TGLCustomControl;
using TGLCustomRenderEvent = std::function<void(TGLCustomControl* Sender, TBitmap* Bitmap)>;

class TGLCustomControl : public TGLFocusControl {
public:
  explicit TGLCustomControl(TComponent* AOwner);
  ~TGLCustomControl() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  bool Centered() const { return FCentered; }
  void SetCentered(bool Value) { FCentered = Value; }
  TGLMaterial* Material() const { return FMaterial.get(); }
  void SetMaterial(TGLMaterial* Value);
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(TBitmap* Value);
  int32_t MaxInvalidRenderCount() const { return FMaxInvalidRenderCount; }
  void SetMaxInvalidRenderCount(int32_t Value) { FMaxInvalidRenderCount = Value; }
  bool BitmapChanged() const { return FBitmapChanged; }
  TBitmap* InternalBitmap() const { return FInternalBitmap.get(); }
  float XTexCoord() const { return FXTexCoord; }
  float YTexCoord() const { return FYTexCoord; }

  void SetGuiLayout(TGLGuiLayout* NewGui) override;
  void NotifyChange(TObject* Sender) override;
  void DestroyHandle() override;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;

  TGLCustomRenderEvent OnRender;
  void* CustomData = nullptr;
  TObject* CustomObject = nullptr;

protected:
  // The bitmap as "Bitmap.Data": a 32-bit byte count and the bitmap file
  // image; an empty bitmap is not written.
  void DefineProperties(TFiler& Filer) override;

private:
  void UploadBitmap();

  bool FCentered = false;
  std::unique_ptr<TGLMaterial> FMaterial;
  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TBitmap> FInternalBitmap;
  int32_t FMaxInvalidRenderCount = 0;
  bool FBitmapChanged = false;
  float FXTexCoord = 1;
  float FYTexCoord = 1;
  int32_t FInvalidRenderCount = 0;
  bool FSkinErrorShown = false;
};

// Registers the control base and the ten concrete controls by name (scene
// classes and the runtime's class table). Runs once; later calls do nothing.
void GuiConcreteControlsUnitInitialization();
