/*
 * Lays out the advanced migration's dialog and shows the antenna offset as a text line. The
 * constructor places the controls downwards from the notice, whose height decides the rest, and
 * hooks up the diagram rebuild and the show handler. DisplayToolParam then writes the tool's
 * current spacing into the label.
 */
#include "tools/imaging/migration_adv_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "tools/imaging/migration_adv_tool.h"

#include <algorithm>

RESOURCESTRING(SMigrationAdvFormCaption, "Migration");
RESOURCESTRING(SAntennasOffset, "Antennas offset %s m");

TMigrationAdvForm::TMigrationAdvForm(TComponent* AOwner) : TWheelToolForm(AOwner, TToolFormOptions{}) {
  SetCaption(LoadResString(SMigrationAdvFormCaption));
  SetClientWidth(225);
  EditCaption->SetBounds(8, 8, 209, 21);
  ExecCheckBox->SetBounds(8, 36, 97, 17);
  // The notice takes the lines its text needs; what is below follows it.
  StaticText->SetBounds(8, 58, 209, 30);
  // A notice 30 high gives 58 + 30 + 8 = 96, the minimum, with buttons at 128 and a client height
  // of 161; one 60 high moves these to 126, 158 and 191.
  const int offset = std::max(96, StaticText->Top() + StaticText->Height() + 8);
  DistanceReceptDigitEdit = new TLabel(this);
  DistanceReceptDigitEdit->SetParent(this);
  DistanceReceptDigitEdit->Font()->SetStyle(TFontStyles{fsBold});
  DistanceReceptDigitEdit->SetBounds(8, offset, 209, 13);
  const int buttons = offset + 32;
  OKBitBtn->SetBounds(62, buttons, 75, 25);
  CancelBitBtn->SetBounds(142, buttons, 75, 25);
  SetClientHeight(buttons + 33);

  RebuildDiagram = [this] {
    if (Tool) MigrationTool().PaintDiagram();
  };
  // The set must be loaded before WheelFormShow runs, so that the handler works on this channel's
  // values.
  OnShow = [this](TObject* sender) {
    if (Tool) Tool->GetParam(Tool->CurrentNumberView);
    WheelFormShow(sender);
  };
}

TMigrationAdvTool& TMigrationAdvForm::MigrationTool() const { return static_cast<TMigrationAdvTool&>(*Tool); }

void TMigrationAdvForm::DisplayToolParam() {
  const QString offset = FloatToStrF(MigrationTool().DistanceRecept, ffFixed, 5, 2);
  DistanceReceptDigitEdit->SetCaption(Format(LoadResString(SAntennasOffset), {offset}));
}
