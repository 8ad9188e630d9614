#pragma once
// Helpers for tests of toolkit code, provided by the UI test main.

#include "platform/ui/control_types.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "tests/support/patience.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Forms with the MDI frame or child style from their creation, as
// Application->CreateForm makes them.
class TMdiFrameForm : public TForm {
public:
  explicit TMdiFrameForm(TComponent* owner) : TForm(owner) { SetFormStyle(fsMDIForm); }
};

class TMdiChildForm : public TForm {
public:
  explicit TMdiChildForm(TComponent* owner) : TForm(owner) { SetFormStyle(fsMDIChild); }
};

// Runs Application->ProcessMessages until condition holds or the limit passes;
// returns the condition's last value. The condition is looked at whenever the
// queue ran empty, and at least every tenth of a second while it never does. A wait for what should come keeps the
// default; a short limit is for a check that nothing comes.
bool ProcessMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience);

// The acquisition tests' message pump: ProcessMessagesUntil, then one more
// round for what the condition's change queued.
bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

// Serves the message loop as a program's loop does (Application->HandleMessage,
// which sleeps until a message comes) until condition holds or the limit
// passes; returns the condition's last value.
bool HandleMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience);

class TComboBox;
class TControl;
class TForm;

// For its lifetime, windows of the offscreen platform learn their frame only
// once shown, as under a window manager (SetWindowFramesKnownOnlyOnceShown).
class TFramesKnownOnlyOnceShown {
public:
  TFramesKnownOnlyOnceShown();
  ~TFramesKnownOnlyOnceShown();
  TFramesKnownOnlyOnceShown(const TFramesKnownOnlyOnceShown&) = delete;
  TFramesKnownOnlyOnceShown& operator=(const TFramesKnownOnlyOnceShown&) = delete;
};

// The colour the screen shows at client point (x, y) of the control.
TColor ShownColor(TControl& control, int x, int y);
// The alpha the screen shows there: 255 where the control is opaque.
int ShownAlpha(TControl& control, int x, int y);

// The whole control as the screen shows it: 32-bit pixels row by row and the
// number of distinct colours among them.
struct TShownPixels {
  int Width = 0, Height = 0;
  QByteArray Pixels;
  int Colours = 0;
};
TShownPixels ShownPixels(TControl& control);
// The window the control sits in as the screen holds it now: what was painted
// there last, stale parts included (ShownPixels paints afresh). Only the window's
// client area; the offscreen platform keeps it for every window.
TShownPixels ScreenPixels(TControl& control);

// While it lives, dialogs that find no scripted answer are collected instead of
// failing the test.
class TUnexpectedDialogRecorder {
public:
  TUnexpectedDialogRecorder();
  ~TUnexpectedDialogRecorder();
  TUnexpectedDialogRecorder(const TUnexpectedDialogRecorder&) = delete;
  TUnexpectedDialogRecorder& operator=(const TUnexpectedDialogRecorder&) = delete;

  const std::vector<QString>& Descriptions() const { return descriptions_; }

private:
  std::vector<QString> descriptions_;
};

// Replaces the application object by a fresh one (its forms go with the old
// one). Terminate cannot be undone, so tests that end Application->Run call this
// afterwards.
void RecreateApplication();

// The handler the test main installs: an unexpected dialog fails the test.
void InstallFailingDialogHandler();

// The toolkit's own mouse input at client point (x, y) of the control, as a user
// gives it: a press or release of button, or a move with button held (a move
// with held false holds nothing). ctrl holds the Ctrl key.
enum TTestMouseAction : uint8_t { maPress, maMove, maRelease };
void SendMouse(TControl& control, TTestMouseAction action, TMouseButton button, bool held, bool ctrl, int x, int y);
// The same with the whole shift state the user holds: ssShift, ssAlt and ssCtrl
// are the keys, ssLeft, ssRight and ssMiddle the buttons held down during the
// event. A press adds `button` to them, a release takes it out; a move holds
// just them.
void SendMouseShift(TControl& control, TTestMouseAction action, TMouseButton button, TShiftState shift, int x,
                    int y);
class TTreeView;
// The toolkit's mouse input on a tree's rows, where a user clicks its nodes,
// at (x, y) in the coordinates of the nodes' DisplayRect: a press or release
// of button, or a move holding nothing.
void SendTreeMouse(TTreeView& tree, TTestMouseAction action, TMouseButton button, int x, int y);
// The user's double click with the left button at client point (x, y) of the
// control, as the window system delivers it: press, release, the double
// click, release.
void SendMouseDoubleClick(TControl& control, int x, int y);
// The wheel turned by delta (120 a notch; positive away from the user) over
// client point (x, y) of the control, with the keys and buttons of shift.
void SendMouseWheel(TControl& control, int delta, TShiftState shift, int x, int y);
// The mouse leaves the control.
void SendMouseLeave(TControl& control);
// The mouse enters the control at client point (x, y).
void SendMouseEnter(TControl& control, int x, int y);

// One contact of a touch frame at client point (x, y) of the control: put
// down, moved or lifted in this frame.
enum TTestTouchState : uint8_t { tsDown, tsMove, tsUp };
struct TTestTouchPoint {
  int ID = 0;
  TTestTouchState State = tsDown;
  int X = 0;
  int Y = 0;
};
// One touch frame from a touch screen, as the window system delivers it to the
// control's widget (Qt gives such a screen's contacts no size).
void SendTouch(TControl& control, const std::vector<TTestTouchPoint>& points);

// A key pressed while the control has the focus, as Qt delivers it when a menu
// short cut might be bound to it: the control is asked first; the key comes as
// a key press only when the control takes it (the result), else the short cut
// would have it.
bool SendKeyBeforeShortCuts(TControl& control, WORD key);

// A key with the Shift, Ctrl and Alt keys of shift pressed and released while
// form's window is the active one, as the window system delivers it: the
// window's short cuts first, then the control with the focus.
void SendWindowKey(TForm& form, WORD key, TShiftState shift);

// A key pressed and released while the control has the focus, with the
// character it types (if any), as the window system delivers a key that no
// short cut is bound to.
void SendKey(TControl& control, WORD key, const QString& text = {});

// Characters typed while the control has the focus: one key press with its
// text per character.
void SendText(TControl& control, const QString& text);

// A key pressed down (or let go, SendKeyUp) with the Shift, Ctrl and Alt keys
// of shift and the character it types (if any), as the window system
// delivers it to the control with the focus: the program's key hook sees it
// first, and whichever window has the keyboard is the one it was typed into.
void SendKeyDown(TControl& control, WORD key, TShiftState shift = {}, const QString& text = {});
void SendKeyUp(TControl& control, WORD key, TShiftState shift = {}, const QString& text = {});
// Letters, digits, '-' and '_' typed into the control, each by its key pressed
// and let go (Shift held for a capital and '_'), as SendKeyDown gives them.
void TypeKeys(TControl& control, const QString& text);

// Whether a pop-up menu is up (it has the keyboard while it is).
bool PopupMenuUp();
// The combo box's drop-down list opened (as a click on its arrow opens it) or
// closed; true once it is up, or gone.
bool DropDownList(TComboBox& combo, bool open);

// The user presses Escape in the popup menu shown on top (a context menu, a
// menu dropped from a button): it closes. False when no popup menu is shown.
bool EscapeTopPopupMenu();

// The file dialog the toolkit shows in the message loop (the dialog script
// off), while it is up: the user types text into its file-name box, as key
// presses the window system delivers there (a blank as the Space key), then
// the keys given (Qt key codes). The box's text after them; nullopt while no
// file dialog is up.
std::optional<QString> TypeIntoShownFileDialog(const QString& text, const std::vector<int>& keys);
// Chooses file in the file dialog that is up and accepts it; false when none is up.
bool AcceptShownFileDialog(const QString& file);
// The form shown modally in the message loop, or nullptr.
TForm* ShownModalForm();
// The message boxes the dialog script recorded, in their order (the other
// dialogs left out).
std::vector<TShownDialog> ShownMessageBoxes();

// While it lives, a termination signal (SIGTERM to this process) comes as
// soon as a message box is up in the message loop (the dialog script off),
// once. Nobody answers the box. A box still up when the program has ended
// (Application->Terminated()), or after the tests' patience, is rejected by
// the watch, and so is every box after it, so that the test goes on to fail
// instead of hanging.
class TSignalAtShownBox {
public:
  TSignalAtShownBox();
  ~TSignalAtShownBox();
  TSignalAtShownBox(const TSignalAtShownBox&) = delete;
  TSignalAtShownBox& operator=(const TSignalAtShownBox&) = delete;

  // The text of the box the signal came under; empty before.
  const QString& BoxText() const { return boxText_; }
  // The watch had to reject the box; ClosedUnderTheBox: because the program
  // had ended while it was up.
  bool GaveUp() const { return gaveUp_; }
  bool ClosedUnderTheBox() const { return closedUnderTheBox_; }

private:
  UINT_PTR timer_ = 0;
  bool signalled_ = false;
  QString boxText_;
  bool gaveUp_ = false;
  bool closedUnderTheBox_ = false;
};

// The user's double click on the title of the form's window (an MDI child's
// frame window): a normal window maximizes, another one is restored.
void UserTitleDoubleClick(TForm& form);
// The user's close of the form's window: an MDI child's frame's close button
// (the frame closes and asks the form), or the window manager's close of a
// window of its own.
void UserCloseWindow(TForm& form);

// A click of the left button on the close button of an MDI child's title bar,
// as the window system delivers it: with moved, the pointer moves onto the
// button first; without, it rests there since the click before (nothing
// between told the frame where it is).
void ClickChildCloseButton(TForm& form, bool moved);

// While it lives, every message box the toolkit shows itself (the dialog
// script disabled meanwhile) is answered by Escape as soon as it is up, and
// its text kept.
class TEscapedBoxes {
public:
  TEscapedBoxes();
  ~TEscapedBoxes();
  TEscapedBoxes(const TEscapedBoxes&) = delete;
  TEscapedBoxes& operator=(const TEscapedBoxes&) = delete;
  const std::vector<QString>& Texts() const { return texts_; }

private:
  std::vector<QString> texts_;
  struct TWatch;
  std::unique_ptr<TWatch> watch_;
};

// The user picks Move (SC_MOVE) or Size (SC_SIZE) in an MDI child's window
// menu, moves the mouse by (dx, dy) and presses Enter. False when the menu
// shows no such item.
bool UserWindowMenuMoveOrSize(TForm& form, WPARAM command, int dx, int dy);

// The user drags an MDI child's title bar (SC_MOVE) or the bottom right corner
// of its frame (SC_SIZE) by (dx, dy).
void UserFrameDrag(TForm& form, WPARAM command, int dx, int dy);

class TPageControl;

// A page control's tab as the user sees it: its tool tip, whether it is shown
// on a strip at the left, its icon at `iconSize` (32-bit pixels, row by row) and
// the tab as drawn on the strip.
struct TShownTab {
  QString ToolTip;
  bool Visible = false;
  bool LeftStrip = false;
  QByteArray Icon;
  bool IconDrawn = false;  // more than one colour: a picture, not an empty tile
  int Width = 0, Height = 0;
  QByteArray Drawn;
};
std::vector<TShownTab> ShownTabs(TPageControl& pages, int iconSize);

// A picture of width x height 0xAARRGGBB pixels (rows top first) as the toolkit
// encodes it in the given format ("PNG", "JPG", ...): picture files for tests whose
// code decodes them through the toolkit. Empty when the toolkit cannot encode it.
QByteArray EncodedPicture(int width, int height, const std::vector<uint32_t>& argb, const char* format);

// What keeps a user from reading or reaching the controls shown under root, one
// line per fault naming the control by its path of component names:
// - a label, button, check box, radio button, group box, panel caption, edit or
//   combo box whose text needs more room than the control gives it, measured
//   with the control's own font and the style's own text area;
// - a control reaching outside its parent's client area.
// Controls the user cannot see are passed over: hidden ones, and everything on
// a control collapsed to a line (width or height of 1 or less).
std::vector<std::string> LayoutFaults(TControl& root);

// An MDI frame's area shows its horizontal (or vertical) scroll bar, with
// which the user reaches the parts of children that lie beyond it.
bool MdiScrollBarShown(TForm& frame, bool horizontal);

// The screen shows the control: it and every window it sits in are shown,
// whatever its Visible flag says.
bool ShownOnScreen(const TControl& control);

// The screen shows some part of the control: it is shown, and neither its
// size nor its parents' edges leave nothing of it to see.
bool ShowsAnyPart(const TControl& control);

// The command buttons shown under root that do not say what they do, one
// line per fault naming the control by its path: a tool button (other than a
// separator), or a speed or picture button without a caption, that shows no
// picture of more than one colour over its face, or has no hint; and a tool
// button that shows a caption beside its picture.
std::vector<std::string> ButtonFaults(TControl& root);

// Makes form's window the active one, as the window system does when the
// user clicks it; false when it did not become active.
bool ActivateWindow(TForm& form);

// Runs open, which shows a colour dialog, with the real dialog (the dialog
// script off for its time); the dialog is cancelled as soon as it shows.
// Answers whether one showed and whether it belongs to owner's window, above
// which the window system then keeps it.
struct TRealColourDialog {
  bool Shown = false;
  bool OwnedByForm = false;
};
TRealColourDialog RunRealColourDialog(const std::function<void()>& open, TForm& owner);

// The part of control that shows inside ancestor's client area, in ancestor's
// client coordinates: the control's bounds clipped by every control between
// them. Empty when nothing of it shows.
TRect VisibleRectIn(TControl& control, TControl& ancestor);
// A client point of control in ancestor's client coordinates.
TPoint PointIn(TControl& control, TPoint point, TControl& ancestor);

// A fresh dialog script whose print dialog answers OK with a print into file,
// and whose question about replacing that file, where one is to come, gets
// answer.
void ScriptPrintIntoFile(const QString& file, std::optional<int> answer = std::nullopt);

// Whether a click at the centre of the control reaches it (or a part of it):
// no sibling or other control of its window lies over it there.
bool TakesClickAtItsCentre(TControl& control);
