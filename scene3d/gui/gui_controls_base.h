#pragma once
// The base classes of the in-scene controls: scene objects that draw flat
// controls over the 3D image in window pixels, skinned by a GUI layout, and
// take the mouse and key events a host window forwards to the root control.
//
//   TGLBaseGuiObject     Position X/Y in absolute window pixels (Y downwards),
//                        Left/Top relative to a GUI parent (moving the whole
//                        subtree), Width/Height, recursive visibility
//   TGLBaseComponent     layout binding by name, the drawing frame (DoRender),
//                        deferred moves and redraws (MoveGUI, DoChanges),
//                        render blocking while the look changes
//   TGLBaseControl       mouse hit test and routing (capture through
//                        ActiveControl, children last to first), enter and
//                        leave, keys to the focused control
//   TGLBaseFontControl   a bitmap font (own, or adopted from the layout) and a
//                        default colour
//   TGLBaseTextControl   a caption and text drawing in the frame
//   TGLFocusControl      focus, Tab order, key events
//   TGLPanel             a plain control
//
// The drawing frame: model-view = the buffer's base projection, scaled by
// (2f/w, 2f/h, 1) and moved so that one unit is one pixel at f = DPI / 96 with
// the origin at the control's top-left corner (Y up: area points are drawn at
// (x, -y)); projection identity; depth test and depth writing off. Everything
// pushed is popped and the layout's material unapplied on every exit.
//
// Ownership: a component references its layout and font (both forgotten when
// freed); a control's ActiveControl, EnteredControl and FocusedControl are
// descendants, forgotten when they are freed.
//
// Threads: everything runs on the user-interface thread, except that a scene
// may be rendered on another thread: BlockRender / UnBlockRender and the
// render counters are shared with rendering threads through a mutex and a
// condition variable. A render of a component on the thread that blocks it
// never waits for that block (nor does the block wait for it).

#include "engine3d/render_context_info.h"
#include "platform/ui/control_types.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/gui/gui_layout.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TGLBaseControl;
class TGLCustomBitmapFont;
class TGLFocusControl;

using TGLMouseButton = TMouseButton;
enum TGLMouseAction : uint8_t { ma_mouseup, ma_mousedown, ma_mousemove };

using TGLMouseEvent = std::function<void(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y)>;
// (Sender, Shift, Action, Button, X, Y, Accept): Accept holds the hit test's
// verdict and may be changed.
using TGLAcceptMouseQuery = std::function<void(TGLBaseControl* Sender, TShiftState Shift, TGLMouseAction Action,
                                               TGLMouseButton Button, int X, int Y, bool& Accept)>;

constexpr WORD kGuiTabKey = 9;

class TGLBaseGuiObject : public TGLBaseSceneObject {
public:
  explicit TGLBaseGuiObject(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // Visible, and every GUI ancestor visible.
  bool RecursiveVisible() const { return FRecursiveVisible; }
  float Width() const { return FWidth; }
  void SetWidth(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  // Position relative to a GUI parent (absolute without one). Setting moves
  // every GUI child by the same amount.
  float Left() const;
  void SetLeft(float Value);
  float Top() const;
  void SetTop(float Value);

  virtual void NotifyHide();
  virtual void NotifyShow();
  void SetVisible(bool aValue) override;
  void AddChild(TGLBaseSceneObject* AChild) override;
  void Insert(int32_t AIndex, TGLBaseSceneObject* AChild) override;

protected:
  TGLBaseGuiObject* GuiParent() const;

  bool FRecursiveVisible;
  float FWidth = 0;
  float FHeight = 0;

private:
  void TellChildVisibility(TGLBaseSceneObject* AChild);
};

class TGLBaseComponent : public TGLBaseGuiObject {
public:
  explicit TGLBaseComponent(TComponent* AOwner);
  // Waits for renders of this component on other threads to end, then leaves
  // the layout.
  ~TGLBaseComponent() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // ---- Layout binding ----
  TGLGuiLayout* GuiLayout() const { return FGuiLayout; }
  // Leaves the old layout, finds the component of GuiLayoutName in the new one
  // and registers with it, then NotifyChange(this).
  virtual void SetGuiLayout(TGLGuiLayout* NewGui);
  const QString& GuiLayoutName() const { return FGuiLayoutName; }
  void SetGuiLayoutName(const QString& NewName);
  // The layout component of GuiLayoutName, or null.
  TGLGuiComponent* GuiComponent() const { return FGuiComponent; }

  // ---- Redraws and moves ----
  bool GUIRedraw() const { return FGUIRedraw; }
  // True with RedrawAtOnce (and not while destroying): the structure change
  // is sent at once and the mark cleared.
  void SetGUIRedraw(bool Value);
  bool ReBuildGui() const { return FReBuildGui; }
  void SetReBuildGui(bool Value) { FReBuildGui = Value; }
  bool RedrawAtOnce() const { return FRedrawAtOnce; }
  void SetRedrawAtOnce(bool Value) { FRedrawAtOnce = Value; }
  bool DoChangesOnProgress() const { return FDoChangesOnProgress; }
  void SetDoChangesOnProgress(bool Value) { FDoChangesOnProgress = Value; }
  // With a pending redraw: applies the accumulated move to Position; then the
  // child components' DoChanges.
  virtual void DoChanges();
  // Adds to the pending move (of this component and its child components) and
  // marks a redraw; with RedrawAtOnce the move is applied before returning.
  void MoveGUI(float XRel, float YRel);
  void PlaceGUI(float XPos, float YPos);
  float MoveX() const { return FMoveX; }
  float MoveY() const { return FMoveY; }
  void DoProgress(const TProgressTimes& progressTime) override;

  // ---- Look ----
  // Degrees about the screen's Z axis (hides the scene object's rotation
  // coordinates, which a flat control does not use).
  float Rotation() const { return FGuiRotation; }
  void SetRotation(float Value);
  float AlphaChannel() const { return FAlphaChannel; }
  // Clamped to 0 .. 1.
  void SetAlphaChannel(float Value);
  bool NoZWrite() const { return FNoZWrite; }
  void SetNoZWrite(bool Value);
  bool Autosize() const { return FAutosize; }
  // Turning it on with a component sizes the control from its elements.
  void SetAutosize(bool Value);
  const TGUIDrawResult& RenderStatus() const { return FRenderStatus; }

  // ---- Changes ----
  // From the layout: the component is looked up again (under BlockRender) and
  // the regions rebuilt; from this component: rebuilt. Then the scene
  // object's handling.
  void NotifyChange(TObject* Sender) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // ---- Drawing ----
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override;
  // Draws the bound component over (0, 0) .. (Width, Height) of the frame.
  virtual void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren);

  // ---- Render blocking ----
  // Waits until no render is parked, then parks every new render and waits
  // until the renders in progress on other threads have parked. Nested calls
  // on the blocking thread only count.
  void BlockRender();
  void UnBlockRender();
  int32_t RenderingCount() const;
  int32_t BlockedCount() const;

protected:
  // Releases the block on every exit.
  class TRenderBlock {
  public:
    explicit TRenderBlock(TGLBaseComponent& c) : FComponent(c) { FComponent.BlockRender(); }
    ~TRenderBlock() { FComponent.UnBlockRender(); }
    TRenderBlock(const TRenderBlock&) = delete;
    TRenderBlock& operator=(const TRenderBlock&) = delete;

  private:
    TGLBaseComponent& FComponent;
  };
  bool GuiDestroying() const { return FGuiDestroying; }
  // The f of the drawing frame: render DPI / 96 (1 without a DPI).
  static float DpiFactor(const TRenderContextInfo& rci);

  bool FGUIRedraw = false;
  TGLGuiLayout* FGuiLayout = nullptr;
  QString FGuiLayoutName;
  TGLGuiComponent* FGuiComponent = nullptr;
  bool FReBuildGui = true;
  bool FRedrawAtOnce = false;
  float FMoveX = 0;
  float FMoveY = 0;
  TGUIDrawResult FRenderStatus{};
  float FAlphaChannel = 1;
  float FGuiRotation = 0;
  bool FNoZWrite = false;
  bool FDoChangesOnProgress = false;
  bool FAutosize = false;

private:
  friend class TRenderBlock;
  void EnterRender();
  void LeaveRender();
  // The renders of this component running on the calling thread.
  int32_t OwnThreadRenders() const;
  void RunInternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren);

  mutable std::mutex FRenderLock;
  std::condition_variable FRenderChanged;
  bool FBlockRendering = false;
  std::thread::id FBlockingThread;
  int32_t FBlockDepth = 0;
  int32_t FRenderingCount = 0;
  int32_t FBlockedCount = 0;
  std::vector<std::thread::id> FRenderingThreads;
  std::atomic<bool> FGuiDestroying = false;
  // A drawing exception's box is shown once until the look changes; later
  // ones go to the engine log.
  bool FRenderErrorShown = false;
};

class TGLBaseControl : public TGLBaseComponent {
public:
  explicit TGLBaseControl(TComponent* AOwner);
  // Forgets itself in the controls above that capture, enter or focus it.
  ~TGLBaseControl() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // ---- Mouse ----
  // Handled when the point is inside (Position .. Position + size, recursively
  // visible) or OnAcceptMouseQuery says so; offered first to ActiveControl,
  // then to the child controls last to first, else fired here.
  virtual bool MouseDown(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool MouseUp(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y);
  // The same routing; a child that takes a move becomes the entered control.
  virtual bool MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

  // ---- Keys: to FocusedControl ----
  virtual void KeyPress(TObject* Sender, QChar& Key);
  virtual void KeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  virtual void KeyUp(TObject* Sender, WORD& Key, TShiftState Shift);

  TGLBaseControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TGLBaseControl* Value) { FActiveControl = Value; }
  TGLFocusControl* FocusedControl() const { return FFocusedControl; }
  // The old control loses the focus, the new one gets it.
  void SetFocusedControl(TGLFocusControl* Value);
  TGLBaseControl* EnteredControl() const { return FEnteredControl; }
  bool KeepMouseEvents() const { return FKeepMouseEvents; }
  void SetKeepMouseEvents(bool Value) { FKeepMouseEvents = Value; }
  // The topmost control above through component parents (this one when none).
  TGLBaseControl* GetRootControl();

  void Notification(TComponent* AComponent, TOperation Operation) override;

  TGLMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TGLMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TGLAcceptMouseQuery OnAcceptMouseQuery;

protected:
  virtual void InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y);
  virtual void InternalMouseUp(TShiftState Shift, TGLMouseButton Button, int X, int Y);
  virtual void InternalMouseMove(TShiftState Shift, int X, int Y);
  // The control's own entered control leaves first, then its OnMouseLeave.
  static void LeaveStep(TGLBaseControl* Control);

  TGLBaseControl* FActiveControl = nullptr;
  TGLFocusControl* FFocusedControl = nullptr;
  TGLBaseControl* FEnteredControl = nullptr;
  bool FKeepMouseEvents = false;

private:
  bool Accepts(TShiftState Shift, TGLMouseAction Action, TGLMouseButton Button, int X, int Y);
  // Offers an event to ActiveControl, then to the child controls last to
  // first; the control that took it, or null.
  TGLBaseControl* RouteToChildren(const std::function<bool(TGLBaseControl*)>& offer, bool& byActive);
};

class TGLBaseFontControl : public TGLBaseControl {
public:
  explicit TGLBaseFontControl(TComponent* AOwner);
  ~TGLBaseFontControl() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // The own font; without one, the layout's font is adopted (not while the
  // control is being destroyed).
  TGLCustomBitmapFont* BitmapFont();
  // Registers the control as the font's user.
  void SetBitmapFont(TGLCustomBitmapFont* NewFont);
  // The own font only (what a scene file stores).
  TGLCustomBitmapFont* OwnBitmapFont() const { return FBitmapFont; }
  TColor DefaultColor() const;
  void SetDefaultColor(TColor Value);
  const TVector4f& DefaultColorVector() const { return FDefaultColor; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
  TGLCustomBitmapFont* FBitmapFont = nullptr;
  TVector4f FDefaultColor{{{0, 0, 0, 1}}};
};

class TGLBaseTextControl : public TGLBaseFontControl {
public:
  using TGLBaseFontControl::TGLBaseFontControl;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& NewCaption);
  // The text at (round(X), round(Y)) of the frame, left aligned, top layout;
  // nothing without a font.
  void RenderTextAt(TRenderContextInfo& rci, const QString& Text, const TVector4f& Color, float X, float Y);
  // The text centred in (X1, Y1) .. (X2, Y2).
  void RenderTextCentered(TRenderContextInfo& rci, const QString& Text, float X1, float Y1, float X2, float Y2,
                          const TVector4f& Color);
  // -1 without a font.
  int32_t TextHeight();

protected:
  QString FCaption;
};

class TGLFocusControl : public TGLBaseTextControl {
public:
  explicit TGLFocusControl(TComponent* AOwner);
  // A focused control leaves the root's focus.
  ~TGLFocusControl() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  TGLBaseControl* RootControl();
  void ReGetRootControl();
  bool Focused() const { return FFocused; }
  virtual void SetFocused(bool Value);
  // Makes this control the root's FocusedControl.
  void SetFocus();
  // Tab order: the previous focus control in the tree (wrapping once).
  void NextControl();
  // The next focus control (wrapping once); none: the root loses its focus.
  void PrevControl();
  TColor FocusedColor() const;
  void SetFocusedColor(TColor Value);
  const TVector4f& FocusedColorVector() const { return FFocusedColor; }
  TShiftState ShiftState() const { return FShiftState; }

  void KeyPress(TObject* Sender, QChar& Key) override;
  void KeyDown(TObject* Sender, WORD& Key, TShiftState Shift) override;
  void KeyUp(TObject* Sender, WORD& Key, TShiftState Shift) override;
  void NotifyHide() override;
  void MoveTo(TGLBaseSceneObject* newParent) override;

  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

protected:
  virtual void InternalKeyPress(QChar& Key);
  virtual void InternalKeyDown(WORD& Key, TShiftState Shift);
  virtual void InternalKeyUp(WORD& Key, TShiftState Shift);

  TGLBaseControl* FRootControl = nullptr;
  bool FFocused = false;
  TShiftState FShiftState;
  TVector4f FFocusedColor{};

private:
  // Forwards through the tree (backwards = false) or backwards.
  void TabSearch(bool backwards);
  void TabStep(bool shiftHeld);
};

class TGLPanel : public TGLBaseControl {
public:
  using TGLBaseControl::TGLBaseControl;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

// Registers the control base and the panel by name (scene classes and the
// runtime's class table) and the layout class, and declares what scene files
// store of the controls. Runs once; later calls do nothing.
void GuiControlsUnitInitialization();
