/*
 * Builds two modal dialogs, one for a reference point and one for a base line entered in degrees,
 * and converts the base line's end points to metres from a reference. The Create functions keep
 * one instance of each dialog in the planning context, and the destructors take it out again. A
 * caller then runs Execute, which shows the dialog and hands values back only after OK. In the
 * base line dialog Transform and OK both go through CheckBitBtnClick, which gathers the degrees,
 * calls BaseLineFromGeo and fills the read-only metre edits that Execute reads afterwards.
 */
#include "plan/gps_coordinates_dialogs.h"

#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "profiledata/gauss_kruger.h"
#include "project/base_line.h"
#include "project/map_projections.h"
#include "project/planning_context.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <cmath>

namespace {

// An edit for decimal degrees or metres as the coordinate dialogs show them.
TDigitEdit* CoordinateEdit(TComponent* owner, TWinControl* parent, int left, int top, long double limit,
                           long double step, bool sign) {
  auto* edit = Place<TDigitEdit>(owner, parent, left, top, 130, 24);
  edit->SetAvailableDecimal(true);
  edit->SetAvailableSign(sign);
  edit->SetDigDecimalSeparator(QLatin1Char('.'));
  // A signed edit runs from -limit to limit, an unsigned one from 0: 180 with sign gives -180 to
  // 180, 100000 without sign gives 0 to 100000.
  edit->SetMinVal(sign ? -limit : 0);
  edit->SetMaxVal(limit);
  edit->SetStep(step);
  edit->SetValueReal(0);
  return edit;
}

// The latitude and longitude pair of a group, with the notes every group carries.
void DegreeNotes(TComponent* owner, TWinControl* parent, int top) {
  LabelAt(owner, parent, 10, top, QStringLiteral("Decimal Degrees:"));
  LabelAt(owner, parent, 10, top + 18, QStringLiteral("such as 51.22992333° or -6.77924000°"));
}

bool IsFiniteValue(long double v) { return std::isfinite(v); }

}  // namespace

// True when the projection yields a finite northing and easting. BaseLineFromGeo uses it as the
// gate before it computes; CheckBitBtnClick uses it again to find which point its message has to
// name.
bool GeoPointProjectable(long double latitude, long double longitude) {
  // NaN needs its own test, because the comparison with 90 is false for it and would let it
  // through. Exactly 90 or -90 still goes on to the projection. Longitude has no range here; the
  // projected result decides.
  if (!IsFiniteValue(latitude) || !IsFiniteValue(longitude) || std::fabs(latitude) > 90) return false;
  long double northing = 0, easting = 0;
  GaussKrugerFromGeo(latitude, longitude, northing, easting);
  return IsFiniteValue(northing) && IsFiniteValue(easting);
}

// Takes only the start point's position from the projection; the end point follows from the degree
// differences and the scale at the start, so one scale serves the whole line. out is written only
// on success and keeps its old contents when the result is false.
bool BaseLineFromGeo(const TBaseLineGeoInput& in, TBaseLineRelative& out) {
  if (!GeoPointProjectable(in.StartLat, in.StartLon) || !GeoPointProjectable(in.EndLat, in.EndLon)) return false;
  long double startNorthing = 0, startEasting = 0;
  GaussKrugerFromGeo(in.StartLat, in.StartLon, startNorthing, startEasting);
  long double refNorthing = in.RefNorthing, refEasting = in.RefEasting;
  // A reference of (0, 0) counts as none, while a single zero coordinate is still a reference.
  // When the start point takes its place, XStart and YStart come out as 0.
  if (in.StartIsReference || (refNorthing == 0 && refEasting == 0)) {
    refNorthing = startNorthing;
    refEasting = startEasting;
  }
  // Degrees per metre at the start point: the scale differs from place to
  // place, so it is measured where the base line lies.
  long double lonPerMetre = 0, latPerMetre = 0;
  GaussKrugerScaleFactors(in.StartLon, in.StartLat, startNorthing, startEasting, lonPerMetre, latPerMetre);
  // Both factors are divisors below, so zero or a value that is not finite ends the conversion
  // here.
  if (lonPerMetre == 0 || latPerMetre == 0 || !IsFiniteValue(lonPerMetre) || !IsFiniteValue(latPerMetre)) return false;
  const long double north0 = startNorthing - refNorthing;
  const long double east0 = startEasting - refEasting;
  // Degrees divided by degrees per metre give metres, counted from the start point's own offset.
  // With latPerMetre 0.000009 a latitude difference of 0.0009 is 100 m; with north0 at 20, north1
  // becomes 120.
  const long double north1 = (in.EndLat - in.StartLat) / latPerMetre + north0;
  const long double east1 = (in.EndLon - in.StartLon) / lonPerMetre + east0;
  TBaseLineRelative r;
  // X is the easting and Y the northing in the result, the reverse of the project's X00GPS and
  // Y00GPS, which arrive here as RefNorthing and RefEasting.
  r.XStart = east0;
  r.YStart = north0;
  r.XEnd = east1;
  r.YEnd = north1;
  r.Length = std::sqrt((north0 - north1) * (north0 - north1) + (east0 - east1) * (east0 - east1));
  if (!IsFiniteValue(r.XStart) || !IsFiniteValue(r.YStart) || !IsFiniteValue(r.XEnd) || !IsFiniteValue(r.YEnd)) return false;
  out = r;
  return true;
}

// ---- "Coordinates" ------------------------------------------------------------------------------

TPropertyGPSForm::TPropertyGPSForm(TComponent* AOwner, TPlanningContext* context)
    : TForm(AOwner), context_(context) {
  SetName(QStringLiteral("PropertyGPSForm"));
  SetCaption(LoadResString(SCoordinatesCaption));
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(330);
  SetClientHeight(300);
  constexpr long double kLimit = 200000000;

  GroupBox1 = Place<TGroupBox>(this, this, 8, 8, 314, 120);
  GroupBox1->SetCaption(QStringLiteral("Coordinates of Reference Point "));
  LabelAt(this, GroupBox1, 10, 28, QStringLiteral("Latitude"));
  // The Y edits of this form hold latitudes and the X edits longitudes; Execute relies on the same
  // pairing in both directions.
  YGPSDigitEdit = CoordinateEdit(this, GroupBox1, 100, 24, kLimit, 0.01L, true);
  LabelAt(this, GroupBox1, 10, 56, QStringLiteral("Longitude"));
  XGPSDigitEdit = CoordinateEdit(this, GroupBox1, 100, 52, kLimit, 0.01L, true);
  DegreeNotes(this, GroupBox1, 82);

  GroupBox2 = Place<TGroupBox>(this, this, 8, 136, 314, 120);
  GroupBox2->SetCaption(QStringLiteral("Coordinates of Reference Point in Google Earth"));
  LabelAt(this, GroupBox2, 10, 28, QStringLiteral("Latitude"));
  YGPS_GoogleEarthDigitEdit = CoordinateEdit(this, GroupBox2, 100, 24, kLimit, 0.01L, true);
  LabelAt(this, GroupBox2, 10, 56, QStringLiteral("Longitude"));
  XGPS_GoogleEarthDigitEdit = CoordinateEdit(this, GroupBox2, 100, 52, kLimit, 0.01L, true);
  DegreeNotes(this, GroupBox2, 82);

  // The group is hidden and placed below the 300-pixel client height, yet Execute still passes
  // GoogleEarthInMetres through its item index (1 for metres), so the flag returns as it was
  // given.
  GpsOrMetr = Place<TRadioGroup>(this, this, 8, 310, 314, 64);
  GpsOrMetr->SetCaption(QStringLiteral("Transform coordinates to Google Earth"));
  GpsOrMetr->SetItems({QStringLiteral("GPS to GPS of Google Earth"), QStringLiteral("Metr to GPS of Google Earth")});
  GpsOrMetr->SetItemIndex(0);
  GpsOrMetr->SetVisible(false);

  OkButton = Place<TButton>(this, this, 130, 264, 90, 28);
  OkButton->SetCaption(QStringLiteral("Ok"));
  OkButton->SetModalResult(mrOk);
  CancelButton = Place<TButton>(this, this, 230, 264, 90, 28);
  CancelButton->SetCaption(QStringLiteral("Cancel"));
  CancelButton->SetModalResult(mrCancel);
}

TPropertyGPSForm::~TPropertyGPSForm() {
  // The context is cleared only if it still points at this form, so destroying another instance
  // leaves the registered one in place. Afterwards CreatePropertyGPSForm builds a new form instead
  // of returning a dangling pointer.
  if (context_ && context_->GpsDialog() == this) context_->SetGpsDialog(nullptr);
}

// ---- "Absolute Coordinates of Base Line" -----------------------------------------------------

TGPS2CoordForm::TGPS2CoordForm(TComponent* AOwner, TPlanningContext* context)
    : TForm(AOwner), context_(context) {
  SetName(QStringLiteral("GPS2CoordForm"));
  SetCaption(LoadResString(SBaseLineCoordinatesCaption));
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(460);
  SetClientHeight(330);
  constexpr long double kDegrees = 180;
  constexpr long double kMetres = 50000;

  StartGroup = Place<TGroupBox>(this, this, 8, 8, 218, 90);
  StartGroup->SetCaption(QStringLiteral("Start Point"));
  LabelAt(this, StartGroup, 10, 28, QStringLiteral("Latitude"));
  StartLatDigitEdit = CoordinateEdit(this, StartGroup, 80, 24, kDegrees, 1, true);
  LabelAt(this, StartGroup, 10, 58, QStringLiteral("Longitude"));
  StartLonDigitEdit = CoordinateEdit(this, StartGroup, 80, 54, kDegrees, 1, true);

  StopGroup = Place<TGroupBox>(this, this, 234, 8, 218, 90);
  StopGroup->SetCaption(QStringLiteral("End Point"));
  LabelAt(this, StopGroup, 10, 28, QStringLiteral("Latitude"));
  StopLatDigitEdit = CoordinateEdit(this, StopGroup, 80, 24, kDegrees, 1, true);
  LabelAt(this, StopGroup, 10, 58, QStringLiteral("Longitude"));
  StopLonDigitEdit = CoordinateEdit(this, StopGroup, 80, 54, kDegrees, 1, true);

  NoteLabel = LabelAt(this, this, 10, 104, QStringLiteral("Decimal Degrees: such as 51.22992333° or -6.77924000°"));

  RelativeGroup = Place<TGroupBox>(this, this, 8, 126, 444, 150);
  RelativeGroup->SetCaption(QStringLiteral("Relative Coordinates"));
  LabelAt(this, RelativeGroup, 10, 24, QStringLiteral("Start Point, m"));
  LabelAt(this, RelativeGroup, 10, 50, QStringLiteral("X:"));
  XPointDigitEdit = CoordinateEdit(this, RelativeGroup, 30, 46, kMetres, 1, true);
  LabelAt(this, RelativeGroup, 10, 80, QStringLiteral("Y:"));
  YPointDigitEdit = CoordinateEdit(this, RelativeGroup, 30, 76, kMetres, 1, true);
  LabelAt(this, RelativeGroup, 230, 24, QStringLiteral("End Point, m"));
  LabelAt(this, RelativeGroup, 230, 50, QStringLiteral("X:"));
  XEndPointDigitEdit = CoordinateEdit(this, RelativeGroup, 250, 46, kMetres, 1, true);
  LabelAt(this, RelativeGroup, 230, 80, QStringLiteral("Y:"));
  YEndPointDigitEdit = CoordinateEdit(this, RelativeGroup, 250, 76, kMetres, 1, true);
  LabelAt(this, RelativeGroup, 10, 116, QStringLiteral("Length, m"));
  LenDigitEdit = CoordinateEdit(this, RelativeGroup, 90, 112, 100000, 1, false);
  // These five are results: CheckBitBtnClick fills them from the degrees, and typing into them
  // would break their agreement with the four edits above.
  for (TDigitEdit* e : {XPointDigitEdit, YPointDigitEdit, XEndPointDigitEdit, YEndPointDigitEdit, LenDigitEdit})
    e->SetReadOnly(true);

  CheckBitBtn = Place<TBitBtn>(this, this, 8, 290, 100, 30);
  CheckBitBtn->SetCaption(QStringLiteral("Transform"));
  // The result is dropped here: Transform only refreshes the figures and leaves the dialog open.
  CheckBitBtn->OnClick = [this](TObject* Sender) { CheckBitBtnClick(Sender); };
  OkButton = Place<TButton>(this, this, 262, 290, 90, 30);
  OkButton->SetCaption(QStringLiteral("Ok"));
  // OK has no modal result of its own, unlike Cancel, because the dialog may close only after a
  // successful conversion.
  OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
  CancelButton = Place<TButton>(this, this, 362, 290, 90, 30);
  CancelButton->SetCaption(QStringLiteral("Cancel"));
  CancelButton->SetModalResult(mrCancel);
}

TGPS2CoordForm::~TGPS2CoordForm() {
  if (context_ && context_->BaseLineCoordDialog() == this) context_->SetBaseLineCoordDialog(nullptr);
}

// Reads the four degree edits, converts them and shows the metres. Returns false after a message
// when the conversion fails; the result edits then keep their previous values.
bool TGPS2CoordForm::CheckBitBtnClick(TObject*) {
  TBaseLineGeoInput in;
  in.StartLat = StartLatDigitEdit->ValueReal();
  in.StartLon = StartLonDigitEdit->ValueReal();
  in.EndLat = StopLatDigitEdit->ValueReal();
  in.EndLon = StopLonDigitEdit->ValueReal();
  // The length of the selected site's base line in metres, from stored units of 1/100000 m:
  // 12345000 becomes 123.45. It stays 0 without a project, a selected site or a base line.
  long double expected = 0;
  if (VandrelProject) {
    in.RefNorthing = VandrelProject->X00GPS;
    in.RefEasting = VandrelProject->Y00GPS;
    if (const TSite* site = VandrelProject->SelectedSite(); site && site->BaseLine)
      expected = site->BaseLine->Length() / 100000.0L;
  }
  // With isSite0 set, the start point is its own origin whatever reference the project holds.
  in.StartIsReference = isSite0;
  TBaseLineRelative r;
  if (!BaseLineFromGeo(in, r)) {
    // The message has room for one point: the start point if it fails the test, otherwise the end
    // point.
    const bool startBad = !GeoPointProjectable(in.StartLat, in.StartLon);
    ShowMessage(Format(LoadResString(SCoordinatesNotProjected),
                       {FloatToStr(startBad ? in.StartLat : in.EndLat), FloatToStr(startBad ? in.StartLon : in.EndLon)}));
    return false;
  }
  XPointDigitEdit->SetValueReal(r.XStart);
  YPointDigitEdit->SetValueReal(r.YStart);
  XEndPointDigitEdit->SetValueReal(r.XEnd);
  YEndPointDigitEdit->SetValueReal(r.YEnd);
  LenDigitEdit->SetValueReal(r.Length);
  // Red marks a length more than 2 m off the expected one: against 123.45, a result of 125 stays
  // black and 126 turns red. It is only a hint and does not stop OK.
  LenDigitEdit->Font()->SetColor(std::fabs(r.Length - expected) > 2 ? clRed : clBlack);
  return true;
}

// Converts again even after Transform, so that degrees edited since then cannot be returned with
// outdated metres. On failure the dialog stays open for correction.
void TGPS2CoordForm::OkButtonClick(TObject* Sender) {
  if (CheckBitBtnClick(Sender)) SetModalResult(mrOk);
}

// Loads the edits from reference on every call, so a reused form shows no leftovers. Anything but
// mrOk returns before the first assignment and leaves reference untouched.
bool TPropertyGPSForm::Execute(TGpsReference& reference) {
  YGPSDigitEdit->SetValueReal(reference.Lat);
  XGPSDigitEdit->SetValueReal(reference.Lon);
  YGPS_GoogleEarthDigitEdit->SetValueReal(reference.GoogleEarthLat);
  XGPS_GoogleEarthDigitEdit->SetValueReal(reference.GoogleEarthLon);
  GpsOrMetr->SetItemIndex(reference.GoogleEarthInMetres ? 1 : 0);
  if (ShowModal() != mrOk) return false;
  reference.Lat = YGPSDigitEdit->ValueReal();
  reference.Lon = XGPSDigitEdit->ValueReal();
  reference.GoogleEarthLat = YGPS_GoogleEarthDigitEdit->ValueReal();
  reference.GoogleEarthLon = XGPS_GoogleEarthDigitEdit->ValueReal();
  reference.GoogleEarthInMetres = GpsOrMetr->ItemIndex() == 1;
  return true;
}

// line is output only: the degree edits are not loaded from it, and a reused form shows what they
// last held. It is filled only after mrOk, which OkButtonClick sets once the metre edits match the
// degrees.
bool TGPS2CoordForm::Execute(TVandrelProject* project, bool site0, TBaseLineCoordinates& line) {
  // Replaces the step of 1 given in the constructor with a millionth of a degree, roughly 0.1 m in
  // latitude.
  for (TDigitEdit* e : {StartLatDigitEdit, StartLonDigitEdit, StopLatDigitEdit, StopLonDigitEdit}) e->SetStep(0.000001L);
  // Both members must be set before ShowModal, since the button handlers read them while the
  // dialog is open.
  VandrelProject = project;
  isSite0 = site0;
  if (ShowModal() != mrOk) return false;
  line.StartLat = StartLatDigitEdit->ValueReal();
  line.StartLon = StartLonDigitEdit->ValueReal();
  line.StopLat = StopLatDigitEdit->ValueReal();
  line.StopLon = StopLonDigitEdit->ValueReal();
  line.XPoint = XPointDigitEdit->ValueReal();
  line.YPoint = YPointDigitEdit->ValueReal();
  line.XEndPoint = XEndPointDigitEdit->ValueReal();
  line.YEndPoint = YEndPointDigitEdit->ValueReal();
  return true;
}

// Creates the form on the first call and returns the registered one afterwards; owner matters only
// when a form is created.
IGpsReferenceDialog* CreatePropertyGPSForm(TComponent* owner, TPlanningContext& context) {
  if (!context.GpsDialog()) context.SetGpsDialog(new TPropertyGPSForm(owner, &context));
  return context.GpsDialog();
}

// Works like CreatePropertyGPSForm, with the context's separate slot for the base line dialog.
// Reusing the form is what keeps the entered degrees between calls.
IBaseLineCoordDialog* CreateGPS2CoordForm(TComponent* owner, TPlanningContext& context) {
  if (!context.BaseLineCoordDialog()) context.SetBaseLineCoordDialog(new TGPS2CoordForm(owner, &context));
  return context.BaseLineCoordDialog();
}
