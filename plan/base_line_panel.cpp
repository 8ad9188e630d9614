/*
 * Builds the panel that edits the selected site: title, base line, colour, wave speed and display
 * flags. init copies the site's values into the controls; afterwards each control's event writes
 * its own value back to the site, which is looked up anew each time, and refreshes the fields that
 * depend on it. Lengths and angles are shown in metres and degrees but kept in the model as
 * integers of 1/100000, so ModelUnits and Metres stand at that border. The base point, end point,
 * length and azimuth describe one line, so an edit of one is followed by reading others back from
 * the model.
 */
#include "plan/base_line_panel.h"

#include "plan/gps_coordinates_dialogs.h"
#include "plan/project_panel.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/gpr_constants.h"
#include "project/base_line.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <cmath>
#include <limits>

namespace {

// Metres or degrees as the model keeps them: x 100000, halves to even, saturated.
int32_t ModelUnits(long double value) {
  // For example 12.5 becomes 1250000. The limits are compared before the cast, because converting
  // a number outside the int32_t range is undefined; the largest value that fits is 21474.83647.
  const long double scaled = std::nearbyintl(value * 100000.0L);
  if (scaled >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (scaled <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(scaled);
}

// Reverse of ModelUnits, also used for degrees: 1250000 gives 12.5. The long double divisor keeps
// the fraction that an integer division would drop.
long double Metres(int32_t units) { return units / 100000.0L; }

// A value of the site that the project file stores was changed: a close asks
// about the project, so that the change is not lost.
void MarkProjectChanged(IPanelWindow* window) {
  if (TVandrelProject* project = window ? window->Project() : nullptr) project->isChange = true;
}

// The limits are in the unit shown to the user, not in model units. With sign false the field is
// meant for quantities that start at 0 or above, such as length, azimuth and speed.
TDigitEdit* PanelEdit(TComponent* owner, TWinControl* parent, int left, int top, int width, long double min,
                      long double max, bool sign) {
  auto* e = Place<TDigitEdit>(owner, parent, left, top, width, 24);
  e->SetAvailableDecimal(true);
  e->SetAvailableSign(sign);
  e->SetDigDecimalSeparator(QLatin1Char('.'));
  e->SetMinVal(min);
  e->SetMaxVal(max);
  e->SetStep(1);
  return e;
}

TCheckBox* ShowBox(TComponent* owner, TWinControl* parent, int left, int top, const char* caption) {
  auto* box = Place<TCheckBox>(owner, parent, left, top, 200, 20);
  box->SetCaption(QString::fromLatin1(caption));
  box->SetChecked(true);
  return box;
}

}  // namespace

// Creates the controls with neutral starting values; nothing is read from the site until init. The
// change handlers of the number fields and the click handlers of the boxes are attached after
// those starting values are set, so building the panel cannot write to a site.
TPropertyBaseLineFrame::TPropertyBaseLineFrame(TProjectForm* window) : TPropertyPanel(window, TPanelKind::BaseLine) {
  SetWidth(260);
  SetHeight(520);

  LabelAt(this, this, 8, 6, QStringLiteral("Title of Site"));
  TitleSiteEdit = Place<TEdit>(this, this, 8, 24, 244, 24);
  TitleSiteEdit->OnExit = [this](TObject* Sender) { TitleSiteEditExit(Sender); };
  PropLabel = LabelAt(this, this, 8, 52, QString());
  PropLabel->SetAutoSize(false);
  PropLabel->SetBounds(8, 52, 244, 36);

  StyleGroup = Place<TGroupBox>(this, this, 4, 90, 252, 54);
  StyleGroup->SetCaption(QStringLiteral("Style of Coordinates of Base Line "));
  TypeLengthAzimuthSpeedButton = Place<TSpeedButton>(this, StyleGroup, 8, 22, 100, 24);
  TypeLengthAzimuthSpeedButton->SetCaption(QStringLiteral("Length Azimuth"));
  TypeDecartSpeedButton = Place<TSpeedButton>(this, StyleGroup, 110, 22, 100, 24);
  TypeDecartSpeedButton->SetCaption(QStringLiteral("X1;Y1   X2;Y2 "));
  // Sharing one group index makes the two buttons exclude each other. Both run the same handler,
  // which looks at which one is down.
  for (TSpeedButton* b : {TypeLengthAzimuthSpeedButton, TypeDecartSpeedButton}) {
    b->SetGroupIndex(1);
    b->OnClick = [this](TObject* Sender) { TypeLengthAzimuthSpeedButtonClick(Sender); };
  }
  TypeDecartSpeedButton->SetDown(true);
  GPScoordinatesSB = Place<TSpeedButton>(this, StyleGroup, 216, 22, 28, 24);
  GPScoordinatesSB->SetHint(QStringLiteral("Enter Absolute Coordinates"));
  SetButtonPicture(*GPScoordinatesSB, pbGeoReference);
  GPScoordinatesSB->OnClick = [this](TObject* Sender) { GPScoordinatesSBClick(Sender); };

  StartGroup = Place<TGroupBox>(this, this, 4, 148, 124, 84);
  StartGroup->SetCaption(QStringLiteral("Start Point, m"));
  LabelAt(this, StartGroup, 6, 26, QStringLiteral("X:"));
  XPointDigitEdit = PanelEdit(this, StartGroup, 26, 22, 90, -500, 500, true);
  LabelAt(this, StartGroup, 6, 54, QStringLiteral("Y:"));
  YPointDigitEdit = PanelEdit(this, StartGroup, 26, 50, 90, -500, 500, true);

  EndGroup = Place<TGroupBox>(this, this, 132, 148, 124, 84);
  EndGroup->SetCaption(QStringLiteral("End Point, m"));
  LabelAt(this, EndGroup, 6, 26, QStringLiteral("X:"));
  XEndPointDigitEdit = PanelEdit(this, EndGroup, 26, 22, 90, -500, 500, true);
  LabelAt(this, EndGroup, 6, 54, QStringLiteral("Y:"));
  YEndPointDigitEdit = PanelEdit(this, EndGroup, 26, 50, 90, -500, 500, true);

  // Placed below the end point group only for now: init moves it onto that group's position, since
  // just one of the two is visible at a time.
  LengthGroup = Place<TGroupBox>(this, this, 132, 240, 124, 84);
  LengthGroup->SetCaption(QStringLiteral("Length Azimuth"));
  LabelAt(this, LengthGroup, 6, 26, QStringLiteral("L:"));
  LengthDigitEdit = PanelEdit(this, LengthGroup, 26, 22, 70, 0, 500, false);
  LabelAt(this, LengthGroup, 100, 26, QStringLiteral("m"));
  LabelAt(this, LengthGroup, 6, 54, QStringLiteral("φ:"));
  // The upper limit stays just below a full circle, so that a direction is not entered as both 0
  // and 360.
  AzimuthDigitEdit = PanelEdit(this, LengthGroup, 26, 50, 70, 0, 359.999L, false);
  LabelAt(this, LengthGroup, 100, 54, QStringLiteral("°"));
  LengthGroup->SetVisible(false);

  LabelAt(this, this, 8, 244, QStringLiteral("Wave speed, m/μs"));
  SpeedLightDigitEdit = PanelEdit(this, this, 8, 262, 80, 20, 300, false);
  SpeedLightDigitEdit->SetValueInt(20);
  LabelAt(this, this, 8, 292, QStringLiteral("Color"));
  ColorPanel = Place<TPanel>(this, this, 60, 290, 60, 20);
  ColorPanel->SetCaption(QString());
  ColorPanel->OnClick = [this](TObject* Sender) { ColorPanelClick(Sender); };

  ShowGroup = Place<TGroupBox>(this, this, 4, 330, 252, 184);
  ShowGroup->SetCaption(QStringLiteral("Show"));
  chShowArrow = ShowBox(this, ShowGroup, 8, 20, "Profiles");
  chShowMarker = ShowBox(this, ShowGroup, 8, 42, "Marker");
  chShowMarkerComment = ShowBox(this, ShowGroup, 24, 64, "Marker Comment");
  chShowSurfaceMarker = ShowBox(this, ShowGroup, 8, 86, "Surface Marker");
  chShowSurfaceMarkerComment = ShowBox(this, ShowGroup, 24, 108, "Surface Marker Comment");
  chShowPolyLine = ShowBox(this, ShowGroup, 8, 130, "PolyLine");
  chShowPolyLineComment = ShowBox(this, ShowGroup, 24, 152, "PolyLine Comment");
  // A box added to this group also needs its line in init and its row in the table of
  // ShowCheckBoxClick, or its state is neither loaded nor stored.
  for (TCheckBox* box : {chShowArrow, chShowMarker, chShowMarkerComment, chShowSurfaceMarker,
                         chShowSurfaceMarkerComment, chShowPolyLine, chShowPolyLineComment})
    box->OnClick = [this](TObject* Sender) { ShowCheckBoxClick(Sender); };

  XPointDigitEdit->OnChangeFinish = [this](TObject* s) { XPointDigitEditChangeFinish(s); };
  YPointDigitEdit->OnChangeFinish = [this](TObject* s) { YPointDigitEditChangeFinish(s); };
  XEndPointDigitEdit->OnChangeFinish = [this](TObject* s) { XEndPointDigitEditChangeFinish(s); };
  YEndPointDigitEdit->OnChangeFinish = [this](TObject* s) { YEndPointDigitEditChangeFinish(s); };
  LengthDigitEdit->OnChangeFinish = [this](TObject* s) { LengthDigitEditChangeFinish(s); };
  AzimuthDigitEdit->OnChangeFinish = [this](TObject* s) { AzimuthDigitEditChangeFinish(s); };
  SpeedLightDigitEdit->OnChangeFinish = [this](TObject* s) { SpeedLightDigitEditChangeFinish(s); };
}

// Asked for on each use, so the panel holds no pointer to a site that may have been deselected.
// Gives nullptr without a project, and handlers test for that before they touch the base line.
TSite* TPropertyBaseLineFrame::Site() const {
  TVandrelProject* project = Window()->Project();
  return project ? project->SelectedSite() : nullptr;
}

// Loads the panel from the selected site. The tree node is kept even when there is no site,
// because a later title change writes its text. Without a site or a base line the fields keep what
// they showed.
void TPropertyBaseLineFrame::init(TTreeNode* TN) {
  TNmark = TN;
  TSite* site = Site();
  if (!site || !site->BaseLine) return;
  // Raises the lower limit of 0 given at construction to the shortest length that
  // LengthDigitEditChangeFinish stores.
  LengthDigitEdit->SetMinVal(0.1L);
  LengthGroup->SetLeft(EndGroup->Left());
  LengthGroup->SetTop(EndGroup->Top());
  const bool lengthAzimuth = site->TypeSiteCoordinates() == tscLengthAzimuth;
  (lengthAzimuth ? TypeLengthAzimuthSpeedButton : TypeDecartSpeedButton)->SetDown(true);
  ShowLengthGroup(lengthAzimuth);

  TitleSiteEdit->SetText(site->Title());
  if (site->BaseLineSeries) ColorPanel->SetColor(site->BaseLineSeries->SeriesColor());
  RefreshStartPoint();
  RefreshEndPoint();
  RefreshLengthAzimuth();
  SpeedLightDigitEdit->SetValueInt(site->SpeedLightForAll);
  RefreshProfilesSummary();

  // False marks ticks set by the program. ShowCheckBoxClick then returns before it writes a flag
  // or repaints; otherwise loading a site could repaint it once for each box whose state differs.
  isNoChangeShow = false;
  chShowArrow->SetChecked(site->ShowArrow);
  chShowMarker->SetChecked(site->ShowMarker);
  chShowMarkerComment->SetChecked(site->ShowMarkerComment);
  chShowSurfaceMarker->SetChecked(site->ShowSurfaceMarker);
  chShowSurfaceMarkerComment->SetChecked(site->ShowSurfaceMarkerComment);
  chShowPolyLine->SetChecked(site->ShowPolyLine);
  chShowPolyLineComment->SetChecked(site->ShowPolyLineComment);
  // A box set to the state it had runs no click: the comment boxes follow here.
  ShowCommentBoxes();
  isNoChangeShow = true;
}

// Needs a selected site with a base line, as do the two refresh methods below.
void TPropertyBaseLineFrame::RefreshStartPoint() {
  const TBaseLine& b = *Site()->BaseLine;
  XPointDigitEdit->SetValueReal(Metres(b.XBasePoint()));
  YPointDigitEdit->SetValueReal(Metres(b.YBasePoint()));
}

void TPropertyBaseLineFrame::RefreshEndPoint() {
  const TBaseLine& b = *Site()->BaseLine;
  XEndPointDigitEdit->SetValueReal(Metres(b.XEndPoint()));
  YEndPointDigitEdit->SetValueReal(Metres(b.YEndPoint()));
}

void TPropertyBaseLineFrame::RefreshLengthAzimuth() {
  const TBaseLine& b = *Site()->BaseLine;
  LengthDigitEdit->SetValueReal(Metres(b.Length()));
  AzimuthDigitEdit->SetValueReal(Metres(b.AzimuthBaseLine()));
}

void TPropertyBaseLineFrame::SetSpeedLightField(int32_t speed) { SpeedLightDigitEdit->SetValueInt(speed); }

// Adds up the lengths in long double and shows the sum with the number of profiles; a site without
// profiles shows a sum of 0. Has to be called again when profiles are added, removed or changed in
// length.
void TPropertyBaseLineFrame::RefreshProfilesSummary() {
  const TSite* site = Site();
  if (!site) return;
  long double length = 0;
  for (int i = 0; i < site->ProfilesCount(); ++i) length += site->Profile(i)->GetLengthProfile();
  PropLabel->SetCaption(Format(LoadResString(SNumberOfProfiles), {site->ProfilesCount()}) + QStringLiteral("\n\r") +
                        FormatFloat(LoadResString(STotalLengthOfProfiles), length));
}

// Moves the start point by a step in metres, beginning from what the fields show. The handler is
// called directly so that the new value reaches the model: 12.5 with dx 0.5 becomes 13 and is
// stored as 1300000. An axis with step 0 is skipped and causes no recalculation.
void TPropertyBaseLineFrame::NudgeBasePoint(long double dx, long double dy) {
  if (dx != 0) {
    XPointDigitEdit->SetValueReal(XPointDigitEdit->ValueReal() + dx);
    XPointDigitEditChangeFinish(XPointDigitEdit);
  }
  if (dy != 0) {
    YPointDigitEdit->SetValueReal(YPointDigitEdit->ValueReal() + dy);
    YPointDigitEditChangeFinish(YPointDigitEdit);
  }
}

// True while the user is in one of the panel's text or number fields. The casts through TControl
// give the mixed edit types one list type; the cast back to TWinControl holds because the list
// contains only window controls.
bool TPropertyBaseLineFrame::EditFocused() const {
  for (const TControl* e : {static_cast<const TControl*>(TitleSiteEdit), static_cast<const TControl*>(XPointDigitEdit),
                            static_cast<const TControl*>(YPointDigitEdit),
                            static_cast<const TControl*>(XEndPointDigitEdit),
                            static_cast<const TControl*>(YEndPointDigitEdit),
                            static_cast<const TControl*>(LengthDigitEdit),
                            static_cast<const TControl*>(AzimuthDigitEdit),
                            static_cast<const TControl*>(SpeedLightDigitEdit)})
    if (static_cast<const TWinControl*>(e)->Focused()) return true;
  return false;
}

// ---- base line -------------------------------------------------------------------------------

void TPropertyBaseLineFrame::AfterBasePointMoved(TDigitEdit* edit) {
  TSite* site = Site();
  MarkProjectChanged(Window());
  // Runs before the repaint, so that the site is drawn with the recalculated profiles.
  site->RecalculeteGPSprofiles(tpArc);
  Window()->RepaintCurSite();
  RefreshEndPoint();
  Window()->ChangeSelected(site->Index, -1);
  // Focus returns to the edited field unless Ctrl is held. Callers that want the focus elsewhere
  // pass nullptr.
  if (edit && !KeyboardShiftState().Contains(ssCtrl) && edit->CanFocus()) edit->SetFocus();
}

// Common tail of the end point edits. The start point stays put here, so what follows from a new
// end point is the length and the azimuth, and those fields are read back from the model.
void TPropertyBaseLineFrame::AfterEndPointMoved(TDigitEdit* edit) {
  TSite* site = Site();
  MarkProjectChanged(Window());
  Window()->RepaintCurSite();
  RefreshLengthAzimuth();
  site->RecalculeteGPSprofiles(tpArc);
  if (edit && !KeyboardShiftState().Contains(ssCtrl) && edit->CanFocus()) edit->SetFocus();
}

// Stores the start X first and leaves the rest to AfterBasePointMoved, which reads the model and
// not the field. The other three coordinate handlers follow the same order.
void TPropertyBaseLineFrame::XPointDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  if (!site) return;
  site->BaseLine->SetXBasePoint(ModelUnits(XPointDigitEdit->ValueReal()));
  AfterBasePointMoved(XPointDigitEdit);
}

void TPropertyBaseLineFrame::YPointDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  if (!site) return;
  site->BaseLine->SetYBasePoint(ModelUnits(YPointDigitEdit->ValueReal()));
  AfterBasePointMoved(YPointDigitEdit);
}

void TPropertyBaseLineFrame::XEndPointDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  if (!site) return;
  site->BaseLine->SetXEndPoint(ModelUnits(XEndPointDigitEdit->ValueReal()));
  AfterEndPointMoved(XEndPointDigitEdit);
}

void TPropertyBaseLineFrame::YEndPointDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  if (!site) return;
  site->BaseLine->SetYEndPoint(ModelUnits(YEndPointDigitEdit->ValueReal()));
  AfterEndPointMoved(YEndPointDigitEdit);
}

void TPropertyBaseLineFrame::LengthDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  if (!site) return;
  const long double value = LengthDigitEdit->ValueReal();
  // Values up to 0.1 m are stored as 10000, which is 0.1 m, so an entry of 0 cannot give a line
  // without a direction. Above that the value is converted as usual: 2.5 becomes 250000.
  site->BaseLine->SetLength(value <= 0.1L ? 10000 : ModelUnits(value));
  MarkProjectChanged(Window());
  Window()->RepaintCurSite();
  RefreshEndPoint();
}

void TPropertyBaseLineFrame::AzimuthDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  if (!site) return;
  // The field's limit of 359.999 degrees becomes 35999900, well inside the int32_t range. Turning
  // the line moves its end point, hence the refresh at the end.
  site->BaseLine->SetAzimuthBaseLine(ModelUnits(AzimuthDigitEdit->ValueReal()));
  MarkProjectChanged(Window());
  site->RecalculeteGPSprofiles(tpArc);
  Window()->RepaintCurSite();
  RefreshEndPoint();
}

void TPropertyBaseLineFrame::SpeedLightDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  if (!site) return;
  const int32_t speed = SpeedLightDigitEdit->ValueInt();
  // Leaving the field without a change must not mark the project as changed or run through all
  // profiles of the site.
  if (speed == site->SpeedLightForAll) return;
  site->SpeedLightForAll = speed;
  // The project file stores the site's speed beside the data files that take it.
  MarkProjectChanged(Window());
  site->ChangeSpeedLightForAllProfiles();
}

// Keeps exactly one of the two groups visible; after init they occupy the same place and would
// cover each other.
void TPropertyBaseLineFrame::ShowLengthGroup(bool lengthAzimuth) {
  LengthGroup->SetVisible(lengthAzimuth);
  EndGroup->SetVisible(!lengthAzimuth);
}

void TPropertyBaseLineFrame::TypeLengthAzimuthSpeedButtonClick(TObject*) {
  TSite* site = Site();
  if (!site) return;
  // Whichever button was clicked, the state of this one decides, since the pair is exclusive. Only
  // the way of entry changes: the base line's points are not touched.
  const bool lengthAzimuth = TypeLengthAzimuthSpeedButton->Down();
  site->SetTypeSiteCoordinates(lengthAzimuth ? tscLengthAzimuth : tscDecart);
  ShowLengthGroup(lengthAzimuth);
}

void TPropertyBaseLineFrame::ColorPanelClick(TObject*) {
  TSite* site = Site();
  if (!site) return;
  // Passed to the colour choice as the starting colour and overwritten with the result. When the
  // choice is cancelled, panel, series and project stay as they were.
  TColor color = ColorPanel->Color();
  if (!ChooseColor(color)) return;
  ColorPanel->SetColor(color);
  if (site->BaseLineSeries) site->BaseLineSeries->SetSeriesColor(color);
  MarkProjectChanged(Window());
  Window()->RepaintCurSite();
}

// A comment box is offered only while the box above it is ticked. Hiding it does not change the
// site's flag for it, so the earlier choice is there again when the parent box is ticked.
void TPropertyBaseLineFrame::ShowCommentBoxes() {
  chShowMarkerComment->SetVisible(chShowMarker->Checked());
  chShowSurfaceMarkerComment->SetVisible(chShowSurfaceMarker->Checked());
  chShowPolyLineComment->SetVisible(chShowPolyLine->Checked());
}

void TPropertyBaseLineFrame::ShowCheckBoxClick(TObject* Sender) {
  // Stands before the guard below, so the comment boxes also follow when init sets a parent box.
  if (Sender == chShowMarker || Sender == chShowSurfaceMarker || Sender == chShowPolyLine) ShowCommentBoxes();
  if (!isNoChangeShow) return;
  TSite* site = Site();
  if (!site) return;
  // Ties each box to its flag in the site through a pointer to member, so one handler serves them
  // all.
  const struct {
    TCheckBox* box;
    bool TSite::*flag;
  } boxes[] = {{chShowArrow, &TSite::ShowArrow},
               {chShowMarker, &TSite::ShowMarker},
               {chShowMarkerComment, &TSite::ShowMarkerComment},
               {chShowSurfaceMarker, &TSite::ShowSurfaceMarker},
               {chShowSurfaceMarkerComment, &TSite::ShowSurfaceMarkerComment},
               {chShowPolyLine, &TSite::ShowPolyLine},
               {chShowPolyLineComment, &TSite::ShowPolyLineComment}};
  // At most one row matches the sender, so the other flags keep their values. The member pointer
  // is taken from the row first and then applied to the site.
  for (const auto& b : boxes)
    if (Sender == b.box) site->*b.flag = b.box->Checked();
  Window()->RepaintCurSite();
  site->PaintSite();
}

void TPropertyBaseLineFrame::TitleSiteEditExit(TObject*) {
  TSite* site = Site();
  TVandrelProject* project = Window()->Project();
  if (!site || !project) return;
  const QString typed = TitleSiteEdit->Text().trimmed();
  // Blank text is no title: the site and the tree node keep the one they have.
  if (typed.isEmpty()) return;
  QString title = typed;
  // If "North" and "North_1" are both taken, the loop ends at "North_1_1". The message names the
  // typed title beside the one used instead, and the new title is stored without asking again.
  if (project->isPresentSiteTitle(site->Index, title)) {
    // Extended until no other site has it.
    while (project->isPresentSiteTitle(site->Index, title)) title += QStringLiteral("_1");
    ShowMessage(Format(LoadResString(SSiteTitleExists), {typed, title}));
    if (TitleSiteEdit->CanFocus()) TitleSiteEdit->SetFocus();
  }
  // Compared before SetTitle, after which the two would be equal. Leaving the field with the same
  // title therefore does not mark the project as changed.
  if (site->Title() != title) MarkProjectChanged(Window());
  site->SetTitle(title);
  TitleSiteEdit->SetText(title);
  if (TNmark) TNmark->SetText(title);
  SiteWindow()->CreateSubMenuMoveTo();
}

// ---- absolute coordinates ------------------------------------------------------------------

void TPropertyBaseLineFrame::GPScoordinatesSBClick(TObject*) {
  TSite* site = Site();
  TVandrelProject* project = Window()->Project();
  if (!site || !project) return;
  const bool isSite0 = project->SelectedSiteIndex() == 0;
  TBaseLineCoordinates line;
  if (!CreateGPS2CoordForm(Application, Window()->Context())->Execute(project, isSite0, line)) return;
  const long double startLat = line.StartLat;
  const long double startLon = line.StartLon;
  const long double endLat = line.StopLat;
  const long double endLon = line.StopLon;
  if (startLat + startLon + endLat + endLon == 0) return;
  // The dialog's relative points hold only for degrees that project.
  if (!GeoPointProjectable(startLat, startLon) || !GeoPointProjectable(endLat, endLon)) return;

  long double northing = 0, easting = 0;
  GaussKrugerFromGeo(startLat, startLon, northing, easting);
  // The first site sets the project's origin each time, another site only while both origin values
  // are still 0. X00GPS takes the northing and Y00GPS the easting, whereas Xgr00GPS takes the
  // longitude and Ygr00GPS the latitude, so X is not the same direction in the two pairs.
  if (isSite0 || (project->X00GPS == 0 && project->Y00GPS == 0)) {
    project->X00GPS = static_cast<double>(northing);
    project->Y00GPS = static_cast<double>(easting);
    project->Xgr00GPS = static_cast<double>(startLon);
    project->Ygr00GPS = static_cast<double>(startLat);
  }
  // Stored from the dialog's values: the panel's edits hold only +-500 m.
  TBaseLine& b = *site->BaseLine;
  XPointDigitEdit->SetValueReal(line.XPoint);
  YPointDigitEdit->SetValueReal(line.YPoint);
  XEndPointDigitEdit->SetValueReal(line.XEndPoint);
  YEndPointDigitEdit->SetValueReal(line.YEndPoint);
  // Kept in variables because they are stored twice. They come from the dialog and not from the
  // fields: an end point at 750 m is stored as 75000000, although the field stops at 500.
  const int32_t xEnd = ModelUnits(line.XEndPoint);
  const int32_t yEnd = ModelUnits(line.YEndPoint);
  // The start point goes first, since setting it shifts the end point; the end values then
  // overwrite the shifted ones.
  b.SetXBasePoint(ModelUnits(line.XPoint));
  b.SetYBasePoint(ModelUnits(line.YPoint));
  b.SetXEndPoint(xEnd);
  b.SetYEndPoint(yEnd);
  // No field is passed, here or in the later call, because the focus goes to the plan chart at the
  // end.
  AfterBasePointMoved(nullptr);
  // Moving the base point moved the end point along: put it back.
  b.SetXEndPoint(xEnd);
  b.SetYEndPoint(yEnd);
  // All three groups are read back from the model, so the fields follow what was stored, including
  // the length and azimuth that result from the two points.
  RefreshStartPoint();
  RefreshEndPoint();
  RefreshLengthAzimuth();
  // Repaints and recalculates once more, now with the final end point; the earlier pass ran before
  // that point was set again.
  AfterEndPointMoved(nullptr);
  SiteWindow()->FocusPlanChart();
}
