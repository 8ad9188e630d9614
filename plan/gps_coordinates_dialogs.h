#pragma once
// The two coordinate dialogs of the property panels:
//
// - TPropertyGPSForm ("Coordinates"): the project's reference point and the
//   reference point used for Google Earth, in decimal degrees. The project
//   panel runs it through IGpsReferenceDialog: it fills it and reads it back.
// - TGPS2CoordForm ("Absolute Coordinates of Base Line"): latitude and longitude
//   of the two ends of a site's base line, turned ("Transform") into plan metres
//   relative to the project's reference point. The base-line panel runs it
//   through IBaseLineCoordDialog.
//
// Each is made once for the program run (the start-up's list of forms, or the
// first use) and reused, so what was typed stays between uses.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"

#include <QString>

class TBitBtn;
class TButton;
class TDigitEdit;
class TGroupBox;
class TLabel;
class TRadioGroup;
class TPlanningContext;
class TVandrelProject;

RESOURCESTRING(SCoordinatesCaption, "Coordinates");
RESOURCESTRING(SBaseLineCoordinatesCaption, "Absolute Coordinates of Base Line");
// Latitude, longitude.
RESOURCESTRING(SCoordinatesNotProjected,
               "The coordinates cannot be used: latitude %s, longitude %s (latitude must lie between -90 and 90 "
               "degrees).");

// Whether a point can be projected: latitude within +-90 degrees, both values
// finite and their projection finite.
bool GeoPointProjectable(long double latitude, long double longitude);

// A base line given by the degrees of its ends, in plan metres relative to a
// reference point (northing, easting in Gauss-Krueger metres).
struct TBaseLineGeoInput {
  long double StartLat = 0, StartLon = 0, EndLat = 0, EndLon = 0;
  long double RefNorthing = 0, RefEasting = 0;
  // The start point is the reference (the project's first site, or a project
  // without a reference yet).
  bool StartIsReference = false;
};
struct TBaseLineRelative {
  long double XStart = 0, YStart = 0, XEnd = 0, YEnd = 0;  // plan X is east, Y north
  long double Length = 0;
};
// The start is placed by its own projection minus the reference; the end by the
// degree differences over the degrees per metre measured at the start point
// itself (0.1 degree steps north and east), so a site far from the reference is
// not distorted. False when a point cannot be projected or the scale is zero.
bool BaseLineFromGeo(const TBaseLineGeoInput& in, TBaseLineRelative& out);

// The reference points as the project panel hands them to the GPS dialog and
// takes them back: the project's and the one used for Google Earth, in
// decimal degrees, and whether the latter is kept in metres.
struct TGpsReference {
  long double Lat = 0, Lon = 0;
  long double GoogleEarthLat = 0, GoogleEarthLon = 0;
  bool GoogleEarthInMetres = false;
};

// The "Coordinates" dialog as the project panel runs it.
class IGpsReferenceDialog {
public:
  virtual ~IGpsReferenceDialog() = default;
  // Shows reference modally; true on OK, reference then holds what the dialog
  // shows.
  virtual bool Execute(TGpsReference& reference) = 0;
};

// A base line's ends as the base-line dialog gives them back: their degrees
// and the plan metres it turned them into.
struct TBaseLineCoordinates {
  long double StartLat = 0, StartLon = 0, StopLat = 0, StopLon = 0;
  long double XPoint = 0, YPoint = 0, XEndPoint = 0, YEndPoint = 0;
};

// The "Absolute Coordinates of Base Line" dialog as the base-line panel runs
// it.
class IBaseLineCoordDialog {
public:
  virtual ~IBaseLineCoordDialog() = default;
  // Shows the dialog modally for project's selected site (isSite0: the
  // project's first site), its degree edits in steps of a millionth; true on
  // OK, line then holds what the dialog shows.
  virtual bool Execute(TVandrelProject* project, bool isSite0, TBaseLineCoordinates& line) = 0;
};

class TPropertyGPSForm : public TForm, public ILanguageForm, public IGpsReferenceDialog {
public:
  // context: where the dialog takes its place (and leaves it when it goes);
  // nullptr: nowhere.
  explicit TPropertyGPSForm(TComponent* AOwner, TPlanningContext* context = nullptr);
  ~TPropertyGPSForm() override;
  void ReloadTexts() override { SetCaption(LoadResString(SCoordinatesCaption)); }
  bool Execute(TGpsReference& reference) override;

  TGroupBox* GroupBox1 = nullptr;
  TDigitEdit* YGPSDigitEdit = nullptr;  // latitude
  TDigitEdit* XGPSDigitEdit = nullptr;  // longitude
  TGroupBox* GroupBox2 = nullptr;
  TDigitEdit* YGPS_GoogleEarthDigitEdit = nullptr;
  TDigitEdit* XGPS_GoogleEarthDigitEdit = nullptr;
  // Hidden: carries the project's MetrToGps_GoogleEarth through the dialog.
  TRadioGroup* GpsOrMetr = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

private:
  TPlanningContext* context_;
};

class TGPS2CoordForm : public TForm, public ILanguageForm, public IBaseLineCoordDialog {
public:
  // context: where the dialog takes its place (and leaves it when it goes);
  // nullptr: nowhere.
  explicit TGPS2CoordForm(TComponent* AOwner, TPlanningContext* context = nullptr);
  ~TGPS2CoordForm() override;
  void ReloadTexts() override { SetCaption(LoadResString(SBaseLineCoordinatesCaption)); }
  bool Execute(TVandrelProject* project, bool site0, TBaseLineCoordinates& line) override;

  // "Transform": fills the relative edits and the length from the degrees;
  // false (with a message, the relative edits as they were) when the degrees
  // cannot be projected.
  bool CheckBitBtnClick(TObject* Sender);
  // Runs the transform and closes the dialog with mrOk; the dialog stays open
  // when the transform failed.
  void OkButtonClick(TObject* Sender);

  // Set by the caller before the dialog is shown: the project (its reference
  // point and selected site's base line) and whether that site is the first.
  TVandrelProject* VandrelProject = nullptr;
  bool isSite0 = false;

  TGroupBox* StartGroup = nullptr;
  TDigitEdit* StartLatDigitEdit = nullptr;
  TDigitEdit* StartLonDigitEdit = nullptr;
  TGroupBox* StopGroup = nullptr;
  TDigitEdit* StopLatDigitEdit = nullptr;
  TDigitEdit* StopLonDigitEdit = nullptr;
  TGroupBox* RelativeGroup = nullptr;
  TDigitEdit* XPointDigitEdit = nullptr;
  TDigitEdit* YPointDigitEdit = nullptr;
  TDigitEdit* XEndPointDigitEdit = nullptr;
  TDigitEdit* YEndPointDigitEdit = nullptr;
  TDigitEdit* LenDigitEdit = nullptr;
  TLabel* NoteLabel = nullptr;
  TBitBtn* CheckBitBtn = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

private:
  TPlanningContext* context_;
};

// The dialogs of the program's run: each is made once, owned by owner, and
// takes its place in context (GpsDialog, BaseLineCoordDialog) unless one is
// there already; returns the one in its place.
IGpsReferenceDialog* CreatePropertyGPSForm(TComponent* owner, TPlanningContext& context);
IBaseLineCoordDialog* CreateGPS2CoordForm(TComponent* owner, TPlanningContext& context);
