#pragma once
// The "Background Properties" dialog: the user calibrates the plan's
// background picture. Two measuring markers and a typed distance give the
// scale in metres per picture pixel, a third marker the reference point (the
// picture pixel at the plan's origin), and an angle turns the picture. The
// markers are report shapes; this dialog is their host.
//
// Made once at start-up; it takes its place in the program's context as the
// project panel's background dialog while it exists. While it is shown it holds the
// application's key hook (arrow keys nudge the picked marker) and gives it
// back however it closes. Its controls and state are its own: the project
// panel reaches it through IBackgroundPropertiesDialog, a language switch
// through ILanguageDependents (StartCreate and FreeCreate), the test programs through a view
// (tests/report/measure_back_bmp_form_view.h).
//
// User-interface thread only.

#include "plan/background_properties.h"
#include "project/language_dependents.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"
#include "report/shape_mod.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBitmap;
class TButton;
class TDigitEdit;
class TImage;
class TLabel;
class TPanel;
class TPlanningContext;
class TScrollBox;
class TSpeedButton;

RESOURCESTRING(SBackgroundPropertiesCaption, "Background Properties");
RESOURCESTRING(SMeasureZoomOut, "Zoom Out");
RESOURCESTRING(SMeasureZoomIn, "Zoom In");
RESOURCESTRING(SMeasureZoomAtScreen, "Zoom at screen");
RESOURCESTRING(SMeasureZoom100, "Zoom 100%");
RESOURCESTRING(SMeasureResetPoints, "Reset measure points");
RESOURCESTRING(SMeasureDistance, "Distance, m");
RESOURCESTRING(SMeasureAngle, "Angle, \u00B0");
RESOURCESTRING(SMeasureZoomCaption, "Zoom: ");
RESOURCESTRING(SMeasureMarkersTogether,
               "The two measuring markers lie on one point: move one of them to measure a distance.");
RESOURCESTRING(SMeasureCannotRotate, "The picture %s cannot be turned: it cannot be read or is too large.");

// One step of the rotation's transformation list.
struct TTransformStep {
  enum TKind : uint8_t { None, Translate, Scale, Rotate, Skew };
  TKind Kind = None;
  long double Dx = 0, Dy = 0;
  long double Sx = 1, Sy = 1;
  long double Cx = 0, Cy = 0, Alpha = 0;
  long double Fx = 0, Fy = 0;
};

class TMeasureBackBMPForm : public TForm,
                            public IShapeHost,
                            public IBackgroundPropertiesDialog,
                            public ILanguageDependents,
                            public ILanguageForm {
public:
  // The dialog takes its places in context, as the project panel's
  // IBackgroundPropertiesDialog and as the measuring dialog a language switch
  // reaches (ILanguageDependents), and leaves them when it goes.
  TMeasureBackBMPForm(TComponent* AOwner, TPlanningContext& context);
  ~TMeasureBackBMPForm() override;
  QString WindowClassName() const override { return QStringLiteral("TMeasureBackBMPForm"); }
  // The caption, hints, labels and buttons in the current language.
  void ReloadTexts() override;

  // Makes the three markers and resets the values (also after a language switch).
  void StartCreate() override;
  // Frees the three markers.
  void FreeCreate() override;
  // Places the markers from their picture points at the zoom; shows the zoom.
  void PlaceMarkers();

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void OkButtonClick(TObject* Sender);

  void ZoomOut();
  // Refused (false) when twice the picture control's size is not allowed.
  bool ZoomIn();
  void ZoomAtScreen();
  void Zoom100();
  void ResetMeasurePoints();
  // Turns the picture of FileNameSrc (always the unturned file) by angle
  // degrees into the shown picture. False, with a message and the picture
  // unchanged, when the file cannot be read or the turned size is refused.
  bool RotatePicture(long double angle);

  // The key hook's handler while the dialog shows.
  void ApplicationKeyDown(TKeyHookMessage& message);

  // IBackgroundPropertiesDialog
  std::unique_ptr<TBackgroundAnswer> Execute(const TBackgroundRequest& request) override;

  // IShapeHost: the markers are placed in surface coordinates of the scroll
  // box, so the scroll positions do not enter their arithmetic.
  long double KMashtab() const override { return FKMashtab; }
  int HorzScrollPosition() const override { return 0; }
  int VertScrollPosition() const override { return 0; }
  void GripsFollow(TShapeMod&) override {}

private:
  // The test programs' view into the controls and the state
  // (tests/report/measure_back_bmp_form_view.h).
  friend class TMeasureBackBMPFormView;

  // Controls.
  TPanel* ToolPanel = nullptr;
  TSpeedButton* MagMinusButtonn = nullptr;
  TSpeedButton* MagPlusButton = nullptr;
  TSpeedButton* MagXYButton = nullptr;
  TSpeedButton* Scale11btn = nullptr;
  TSpeedButton* ResetPointMeasurButton = nullptr;
  TDigitEdit* DistanceDigitEdit = nullptr;
  TDigitEdit* AngleDigitEdit = nullptr;
  TLabel* XLabel = nullptr;
  TLabel* YLabel = nullptr;
  TLabel* ZoomLabel = nullptr;
  TScrollBox* BMPScrollBox = nullptr;
  TImage* ImageBMP = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

  TShapeMod* StartShape = nullptr;
  TShapeMod* StopShape = nullptr;
  TShapeMod* ReperShape = nullptr;

  // Picture points of the markers' centres.
  TPoint newStartXY, newStopXY, Coord00;
  int MeasurePoint1_X = 0, MeasurePoint1_Y = 0, MeasurePoint2_X = 0, MeasurePoint2_Y = 0;
  int Coord00_X = 0, Coord00_Y = 0;
  long double MashtabBMP = 0.1L;  // metres per picture pixel
  long double AngleBMP = 0;  // degrees
  QString FileNameSrc;
  // The picture as last shown (after a rotation the turned one).
  std::unique_ptr<TBitmap> oldBackBMPplane;
  int Picture_Width = 0, Picture_Height = 0;
  TShapeMod* PS = nullptr;  // the marker the arrow keys move
  bool Drag = false;
  int XOffset = 0, YOffset = 0;
  TPoint MouseMoveXY;
  bool ShowRun = false;
  std::function<void(TKeyHookMessage&)> OldWndApplicationKeyDown;
  TTransformStep Operation[8];

  // A text the dialog shows on a control (its caption, or its hint), set
  // again by ReloadTexts.
  struct TShownText {
    TControl* Control;
    const TResourceString* Text;
    bool Hint;
  };
  void Texted(TControl* control, const TResourceString& text, bool hint = false);
  void ShowZoom();
  void CreateControls();
  TShapeMod* MakeMarker(const QString& name, TShapeModType kind, int side, TColor color);
  void PlaceMarker(TShapeMod* marker, const TPoint& centre);
  // The picture point of a marker's centre from where it lies now.
  TPoint MarkerCentre(const TShapeMod& marker) const;
  void StoreMarkerCentre(TShapeMod& marker);
  void SizePictureControl();
  void ResetOperations(int width, int height);
  void MarkerMouseDown(TShapeMod& marker, TMouseButton Button, int X, int Y);
  void MarkerMouseMove(TShapeMod& marker, TShiftState Shift, int X, int Y);
  void MarkerMouseUp(TShapeMod& marker, int X, int Y);
  void HideSelections();
  void PictureMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void PictureMouseMove(TShiftState Shift, int X, int Y);
  void PictureMouseUp();
  void InstallKeyHook();
  void RestoreKeyHook();

  TPlanningContext& context_;
  long double FKMashtab = 1.0L;
  bool hookInstalled_ = false;
  bool rotated_ = false;
  std::vector<TShownText> texts_;
};

// The start-up maker of the dialog, for context (registered by
// RegisterMeasureBackBMPForm).
TMeasureBackBMPForm* MakeMeasureBackBMPForm(TPlanningContext& context);
void RegisterMeasureBackBMPForm(TPlanningContext& context);
