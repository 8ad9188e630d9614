/*
 * Builds the modal dialog that collects the DXF export's options and turns its controls into a
 * TDxfExportOptions. A run goes through Execute: Prefill loads the project's coordinates into the
 * edits, the user changes what is wanted, and Options reads the controls back after OK. The
 * coordinates come from DxfSiteCoordinates, and whether they came from GPS is remembered beside
 * the edits, because no control holds it. The dialog sits in a slot of the planning context, which
 * the factory fills and the destructor empties.
 */
#include "plan/property_export_dxf_form.h"

#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "project/vandrel_project.h"

namespace {

// Bound on either side of zero for the four coordinate edits, in the metres their labels give.
constexpr long double kDxfCoordinateLimit = 10000000;

// The form owns the box while parent displays it, so top counts from the parent's edge, not the
// form's.
TCheckBox* DxfCheckBoxAt(TComponent* owner, TWinControl* parent, int top, const char* caption, bool checked) {
  auto* box = Place<TCheckBox>(owner, parent, 10, top, 180, 20);
  box->SetCaption(QString::fromLatin1(caption));
  box->SetChecked(checked);
  return box;
}

// Makes a signed decimal edit limited to -10000000 .. 10000000 that steps by 0.1 and starts at 0.
TDigitEdit* DxfCoordinateEdit(TComponent* owner, TWinControl* parent, int left, int top) {
  auto* edit = Place<TDigitEdit>(owner, parent, left, top, 120, 24);
  edit->SetAvailableDecimal(true);
  edit->SetAvailableSign(true);
  edit->SetMinVal(-kDxfCoordinateLimit);
  edit->SetMaxVal(kDxfCoordinateLimit);
  edit->SetStep(0.1L);
  edit->SetValueReal(0);
  return edit;
}

}  // namespace

// An instance already in the slot is returned as it is, and owner is then ignored. The new form is
// given the context so that its destructor can empty the slot again.
IDxfOptionsDialog* CreatePropertyExportDXFForm(TComponent* owner, TPlanningContext& context) {
  if (!context.ExportDxfDialog()) context.SetExportDxfDialog(new TPropertyExportDXFForm(owner, &context));
  return context.ExportDxfDialog();
}

TPropertyExportDXFForm::TPropertyExportDXFForm(TComponent* AOwner, TPlanningContext* context)
    : TForm(AOwner), context_(context) {
  SetName(QStringLiteral("PropertyExportDXFForm"));
  SetCaption(LoadResString(SExportToDxfCaption));
  SetBorderStyle(bsToolWindow);
  SetPosition(poMainFormCenter);
  SetClientWidth(ClientW);
  SetClientHeight(ClientH);

  SaveObjectsGroup = Place<TGroupBox>(this, this, 8, 8, 200, 212);
  SaveObjectsGroup->SetCaption(QStringLiteral("Save objects"));
  // The boxes are 23 pixels apart; the last one ends at 183 + 20 = 203, inside the group's height
  // of 212.
  chBaseLine = DxfCheckBoxAt(this, SaveObjectsGroup, 22, "Base Lines", true);
  chProfiles = DxfCheckBoxAt(this, SaveObjectsGroup, 45, "Profiles", true);
  chSurfaceMarkers = DxfCheckBoxAt(this, SaveObjectsGroup, 68, "Surface Markers", true);
  chSurfaceMarkersComment = DxfCheckBoxAt(this, SaveObjectsGroup, 91, "Surface Marker Comment", false);
  chMarkers = DxfCheckBoxAt(this, SaveObjectsGroup, 114, "Markers", true);
  chMarkersComment = DxfCheckBoxAt(this, SaveObjectsGroup, 137, "Markers Comments", false);
  chPolyLine = DxfCheckBoxAt(this, SaveObjectsGroup, 160, "PolyLine", true);
  chPolyLineComments = DxfCheckBoxAt(this, SaveObjectsGroup, 183, "PolyLine Comments", false);

  GroupItemsLabel = LabelAt(this, this, 220, 14, QStringLiteral("Group by :"));
  cbGroupItems = Place<TComboBox>(this, this, 220, 34, 190, 24);
  cbGroupItems->SetStyle(csDropDownList);
  // The item order must match the dgSites, dgProfiles and dgNotGrouped values, since both the
  // preselection here and Options use them as item indices.
  cbGroupItems->SetItems({QStringLiteral("Sites"), QStringLiteral("Profiles"), QStringLiteral("Not grouped")});
  cbGroupItems->SetItemIndex(dgSites);
  chLayerByColorMarkers = Place<TCheckBox>(this, this, 220, 70, 190, 20);
  chLayerByColorMarkers->SetCaption(QStringLiteral("Layer by Markers color"));
  chLayerByColorMarkers->SetChecked(false);

  AbsoluteGroup = Place<TGroupBox>(this, this, 8, 228, 404, 122);
  AbsoluteGroup->SetCaption(QStringLiteral("Absolute coordinates for Site1"));
  XAbsoluteLabel = LabelAt(this, AbsoluteGroup, 10, 24, QStringLiteral("X start, m"));
  XAbsoluteDigitEdit = DxfCoordinateEdit(this, AbsoluteGroup, 80, 20);
  YAbsoluteLabel = LabelAt(this, AbsoluteGroup, 212, 24, QStringLiteral("Y start, m"));
  YAbsoluteDigitEdit = DxfCoordinateEdit(this, AbsoluteGroup, 278, 20);
  X2AbsoluteLabel = LabelAt(this, AbsoluteGroup, 10, 56, QStringLiteral("X end, m"));
  X2AbsoluteDigitEdit = DxfCoordinateEdit(this, AbsoluteGroup, 80, 52);
  Y2AbsoluteLabel = LabelAt(this, AbsoluteGroup, 212, 56, QStringLiteral("Y end, m"));
  Y2AbsoluteDigitEdit = DxfCoordinateEdit(this, AbsoluteGroup, 278, 52);
  Label5 = LabelAt(this, AbsoluteGroup, 10, 92, QStringLiteral("WGS-84  UTM"));
  Label5->SetVisible(false);
  ZoneLabel = LabelAt(this, AbsoluteGroup, 212, 92, QStringLiteral("Zone"));
  ZoneDigitEdit = Place<TDigitEdit>(this, AbsoluteGroup, 278, 88, 60, 24);
  ZoneDigitEdit->SetAvailableDecimal(false);
  ZoneDigitEdit->SetMinVal(0);
  ZoneDigitEdit->SetMaxVal(61);
  ZoneDigitEdit->SetValueInt(0);
  ZoneLabel->SetVisible(false);
  ZoneDigitEdit->SetVisible(false);

  // The buttons are placed from the client size: with 420 x 396 their tops are at 358, 8 pixels
  // under the coordinates group, which ends at 228 + 122 = 350.
  OkButton = Place<TButton>(this, this, ClientW - 200, ClientH - 38, 90, 28);
  OkButton->SetCaption(QStringLiteral("Ok"));
  OkButton->SetModalResult(mrOk);
  OkButton->SetDefault(true);
  CancelButton = Place<TButton>(this, this, ClientW - 100, ClientH - 38, 90, 28);
  CancelButton->SetCaption(QStringLiteral("Cancel"));
  CancelButton->SetModalResult(mrCancel);

  // Below the client area: out of the user's sight, so "UTM" applies.
  CoordinatesGroup = Place<TRadioGroup>(this, this, 8, ClientH + 8, 200, 64);
  CoordinatesGroup->SetCaption(QStringLiteral("Coordinates"));
  // The order must follow kCK42 and kUTM, because FillCoordinates compares the item index with
  // kUTM.
  CoordinatesGroup->SetItems({QStringLiteral("CK-42"), QStringLiteral("UTM")});
  CoordinatesGroup->SetItemIndex(kUTM);
  CoordinatesGroup->OnClick = [this](TObject* Sender) { CoordinatesGroupClick(Sender); };
}

// Empties the slot only if it holds this very form, so destroying another instance leaves the
// registered one in place. The context, when given, must outlive the form.
TPropertyExportDXFForm::~TPropertyExportDXFForm() {
  if (context_ && context_->ExportDxfDialog() == this) context_->SetExportDxfDialog(nullptr);
}

// One call to DxfSiteCoordinates supplies all the values, so the edits, the zone and the GPS flag
// belong together. The project itself is only read.
void TPropertyExportDXFForm::FillCoordinates(const TVandrelProject& project, bool rounded) {
  const bool utm = CoordinatesGroup->ItemIndex() == kUTM;
  const TDxfSiteCoordinates c = DxfSiteCoordinates(project, utm, rounded);
  fromGps_ = c.FromGps;
  Label5->SetVisible(c.FromGps);
  ZoneLabel->SetVisible(utm);
  ZoneDigitEdit->SetVisible(utm);
  // Without UTM or GPS the zone edit keeps its previous value.
  if (utm && c.FromGps) ZoneDigitEdit->SetValueInt(c.Zone);
  XAbsoluteDigitEdit->SetValueReal(c.XStart);
  YAbsoluteDigitEdit->SetValueReal(c.YStart);
  X2AbsoluteDigitEdit->SetValueReal(c.XEnd);
  Y2AbsoluteDigitEdit->SetValueReal(c.YEnd);
}

// The zone is hidden after the fill because FillCoordinates shows it for UTM. Check boxes,
// grouping and coordinate system are not reset, so a reused dialog opens with those of its last
// run, even a cancelled one.
void TPropertyExportDXFForm::Prefill(TVandrelProject& project) {
  FillCoordinates(project, true);
  ZoneLabel->SetVisible(false);
  ZoneDigitEdit->SetVisible(false);
  VandrelProject = &project;
}

// Does nothing until Prefill has set a project. Each later click overwrites coordinates typed by
// hand.
void TPropertyExportDXFForm::CoordinatesGroupClick(TObject*) {
  if (VandrelProject) FillCoordinates(*VandrelProject, false);
}

TDxfExportOptions TPropertyExportDXFForm::Options() const {
  TDxfExportOptions o;
  o.BaseLines = chBaseLine->Checked();
  o.Profiles = chProfiles->Checked();
  o.SurfaceMarkers = chSurfaceMarkers->Checked();
  o.SurfaceMarkerComments = chSurfaceMarkersComment->Checked();
  o.Markers = chMarkers->Checked();
  o.MarkerComments = chMarkersComment->Checked();
  o.PolyLines = chPolyLine->Checked();
  o.PolyLineComments = chPolyLineComments->Checked();
  const int group = cbGroupItems->ItemIndex();
  // Any index other than the two named ones, including -1 for no selection, falls back to grouping
  // by sites.
  o.Grouping = group == dgProfiles ? dgProfiles : group == dgNotGrouped ? dgNotGrouped : dgSites;
  o.LayerByMarkerColor = chLayerByColorMarkers->Checked();
  o.XStart = XAbsoluteDigitEdit->ValueReal();
  o.YStart = YAbsoluteDigitEdit->ValueReal();
  o.XEnd = X2AbsoluteDigitEdit->ValueReal();
  o.YEnd = Y2AbsoluteDigitEdit->ValueReal();
  // Tells where the prefilled values came from; editing a coordinate by hand does not change it.
  o.FromGps = fromGps_;
  return o;
}

// When the dialog closes with anything but OK, options is left untouched.
bool TPropertyExportDXFForm::Execute(TVandrelProject& project, TDxfExportOptions& options) {
  Prefill(project);
  if (ShowModal() != mrOk) return false;
  options = Options();
  return true;
}
