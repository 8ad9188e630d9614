// The main window's application-wide key hook: the keys typed into the 3D
// window drive it, and the arrow keys, Space and the editing keys typed into
// the active project window or the main window have their meaning on that
// project window's profile and base-line panels. Each window's keys are the
// ones typed into it: C, X, Y and Z typed into a field of the project window
// while the 3D window shows are the field's. While a modal window or a pop-up
// menu is up, or another window has the focus, keys are left to it.

#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "project/main_form.h"

namespace {

constexpr WORD KeyX = 'X', KeyY = 'Y', KeyZ = 'Z', KeyC = 'C';
constexpr long double BasePointStep = 0.1L;

bool IsAxisKey(WORD key) { return key == KeyX || key == KeyY || key == KeyZ; }

}  // namespace

void TViviraMainForm::ApplicationKeyHook(TKeyHookMessage& message) {
  // A key typed into a dialog (a file name with a blank, the arrows in its
  // list) is the dialog's alone.
  if (ModalWindowUp()) return;
  if (ApplicationKeyHook3D(message)) return;
  if (!message.KeyUp) ApplicationKeyHookProject(message);
}

bool TViviraMainForm::KeysReachProjectWindow(IProjectWindowCommands& window) const {
  return KeysTypedInto(this) || KeysTypedInto(window.Form());
}

// False when the 3D window is not showing or the key was typed into another
// window; the key is then left to the project window and to the control it
// was typed into.
bool TViviraMainForm::ApplicationKeyHook3D(TKeyHookMessage& message) {
  I3DWindowKeys& window = context_.Window3DKeys();
  if (!window.Showing() || !KeysTypedInto(window.KeysForm())) return false;
  if (message.KeyUp) {
    if (IsAxisKey(message.Key) && !window.GridsShown()) window.HidePlaneGrids();
    return true;
  }
  int32_t axis = 0;
  if (Application->KeyHeld(KeyX))
    axis = KeyX;
  else if (Application->KeyHeld(KeyZ))
    axis = KeyZ;
  else if (Application->KeyHeld(KeyY))
    axis = KeyY;
  if (axis != 0) {
    window.SetMovedVisibleGrid(axis);
    if (message.Key == VK_UP)
      window.MovedInterpol(axis, true);
    else if (message.Key == VK_DOWN)
      window.MovedInterpol(axis, false);
    else if (message.Key == VK_LEFT || message.Key == VK_RIGHT)
      window.SwitchBeginEndMovedInterpol(axis);
    message.Handled = true;
  }
  const bool ctrl = message.Shift.Contains(ssCtrl);
  if (message.Shift.Contains(ssShift) && Application->KeyHeld(KeyC)) window.SwitchCamera();
  if (Application->KeyHeld(KeyC)) {
    window.MovedCamera(message.Key);
    message.Handled = true;
  }
  if (ctrl && message.Key == 'M') {
    window.ClickCutGrid();
    message.Handled = true;
  } else if (ctrl && message.Key == 'V') {
    window.MovedXYZGridToProfiles();
    message.Handled = true;
  } else if (ctrl && message.Key == 'A') {
    window.AxisMovedToGrid();
    message.Handled = true;
  }
  if (message.Key == VK_ESCAPE) {
    if (window.AbortCalculationVisible()) window.AbortCalculateBtnClick();
    message.Handled = true;
  }
  return true;
}

void TViviraMainForm::ApplicationKeyHookProject(TKeyHookMessage& message) {
  switch (message.Key) {
    case VK_BACK:
    case VK_SPACE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE: break;
    default: return;
  }
  IProjectWindowCommands* active = ActiveProjectWindow();
  if (!active || !active->Project() || !KeysReachProjectWindow(*active)) return;
  IProjectWindowKeys& keys = active->Keys();
  switch (keys.PanelKind()) {
    case TPropertyPanelKind::Profile:
      if (message.Key == VK_SPACE)
        keys.SetTreeProfileVisible();
      else if ((message.Key == VK_UP || message.Key == VK_DOWN) && !keys.PanelEditFocused())
        keys.TreeStep(message.Key == VK_UP);
      return;
    case TPropertyPanelKind::BaseLine: {
      if (!message.Shift.Contains(ssCtrl)) return;
      if (!keys.PanelEditFocused()) {
        long double dx = 0, dy = 0;
        switch (message.Key) {
          case VK_LEFT: dx = -BasePointStep; break;
          case VK_RIGHT: dx = BasePointStep; break;
          case VK_UP: dy = BasePointStep; break;
          case VK_DOWN: dy = -BasePointStep; break;
          default: break;
        }
        if (dx != 0 || dy != 0) {
          keys.NudgeBasePoint(dx, dy);
          message.Handled = true;
        }
      }
      keys.RepaintPlan();
      return;
    }
    default: return;
  }
}
