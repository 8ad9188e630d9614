/*
 * Lays out the plain migration's dialog, with the buttons and the window height following the
 * notice, and connects the diagram rebuild to the tool.
 */
#include "tools/imaging/migration_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "tools/imaging/migration_tool.h"

#include <algorithm>

RESOURCESTRING(SMigrationFormCaption, "Migration");

// The base class needs its options before this constructor's body runs, so a lambda called on the
// spot fills them in.
TMigrationForm::TMigrationForm(TComponent* AOwner) : TWheelToolForm(AOwner, [] {
  TToolFormOptions options;
  options.PlaceBesideChannel0 = true;
  return options;
}()) {
  SetCaption(LoadResString(SMigrationFormCaption));
  SetClientWidth(225);
  EditCaption->SetBounds(8, 8, 209, 21);
  ExecCheckBox->SetBounds(8, 36, 97, 17);
  // The notice takes the lines its text needs; the buttons follow it.
  StaticText->SetBounds(8, 58, 209, 30);
  // A notice 30 high gives 58 + 30 + 12 = 100, the minimum; a taller one pushes the buttons down.
  const int buttons = std::max(100, StaticText->Top() + StaticText->Height() + 12);
  OKBitBtn->SetBounds(62, buttons, 75, 25);
  CancelBitBtn->SetBounds(142, buttons, 75, 25);
  SetClientHeight(buttons + 33);
  RebuildDiagram = [this] {
    if (Tool) static_cast<TMigrationTool&>(*Tool).PaintDiagram();
  };
}
