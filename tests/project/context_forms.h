#pragma once
// The program's context holds its shared dialogs as the interfaces their
// callers use; a test that looks at one as a window (its controls, its place
// on the screen, its freeing) asks for the form behind the interface.

#include "platform/ui/forms.h"

// The form of class TDialogForm behind a dialog's place in the context;
// nullptr when the place is empty or holds another class.
template <class TDialogForm = TForm, class TPlace>
TDialogForm* FormOf(TPlace* place) {
  return dynamic_cast<TDialogForm*>(place);
}
