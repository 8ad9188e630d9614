/*
 * Runs a modal dialog that measures a background picture with draggable markers and hands back its
 * scale, reference point and angle. Execute copies the request into fields, and FormShow turns
 * those into the working points newStartXY, newStopXY and Coord00, which are held in picture
 * pixels. FKMashtab converts these points to screen positions in PlaceMarker, while drags and
 * arrow keys come back through StoreMarkerCentre. Each zoom change sets FKMashtab first, then
 * resizes the picture control and places the markers again. OkButtonClick writes the results into
 * the fields, and Execute builds the answer from them only when the dialog ends with mrOk.
 */
#include "report/measure_back_bmp_form.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/cursors.h"
#include "platform/ui/image.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "project/program_startup.h"
#include "report/report_texts.h"
#include "report/zoom_steps.h"
#include "project/project_routines.h"
#include "raster/bitmap32.h"
#include "raster/layers.h"
#include "raster/rubberband_layer.h"
#include "raster/transforms.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

namespace {

// Marker sides are in screen pixels and stay the same at every zoom; only the marker positions
// scale.
constexpr int kMeasureMarkerSide = 25;
constexpr int kReperMarkerSide = 50;
// TColor keeps red in its low byte and blue in its third, so 0x0000FF is red here, whereas
// TColor32 below has alpha in the top byte.
constexpr TColor kMeasureRed = static_cast<TColor>(0x0000FF);
constexpr TColor kReperBlue = static_cast<TColor>(0xFF0000);
constexpr TColor32 kMeasureWhite = 0xFFFFFFFFu;
// A pan scrolls only after the pointer moved this far from the last pan point.
constexpr int kPanThreshold = 8;

struct TPointF {
  double X = 0, Y = 0;
};

// Twice the signed area of (a, b, p): the side of line a-b that p lies on.
double Side(const TPointF& a, const TPointF& b, const TPointF& p) {
  // For a = (0, 0) and b = (4, 0), the point (1, 1) gives 4 and (1, -1) gives -4; a point on the
  // line gives 0.
  return (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
}

// Paints white every pixel of the bitmap whose centre lies in the triangle.
void FillTriangleWhite(TBitmap32& bitmap, const TPointF& a, const TPointF& b, const TPointF& c) {
  // The triangle's bounding box is cut to the bitmap, so SetPixel gets only existing pixels. A
  // triangle wholly outside leaves a start above its end, and the loops do nothing.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.X, b.X, c.X}))));
  const int x1 = std::min(bitmap.Width() - 1, static_cast<int>(std::ceil(std::max({a.X, b.X, c.X}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.Y, b.Y, c.Y}))));
  const int y1 = std::min(bitmap.Height() - 1, static_cast<int>(std::ceil(std::max({a.Y, b.Y, c.Y}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const TPointF p{x + 0.5, y + 0.5};
      const double s1 = Side(a, b, p), s2 = Side(b, c, p), s3 = Side(c, a, p);
      // A point is outside only if it has a strictly positive side and a strictly negative one.
      // That makes the test work for corners given in either winding order, and a zero, a centre
      // exactly on an edge, counts as inside.
      const bool hasNeg = s1 < 0 || s2 < 0 || s3 < 0, hasPos = s1 > 0 || s2 > 0 || s3 > 0;
      if (!(hasNeg && hasPos)) bitmap.SetPixel(x, y, kMeasureWhite);
    }
}

// Whether the picture turned by angle leaves corner triangles of its
// bounding box uncovered: not at 0, +-90 and 180 degrees.
bool LeavesCorners(long double a) {
  // Expects degrees from -180 to 180, the range set on AngleDigitEdit; anything beyond gives
  // false. 30 gives true, 90 gives false.
  return (a > 0 && a < 90) || (a > 90 && a < 180) || (a > -90 && a < 0) || (a > -180 && a < -90);
}

}  // namespace

// The order matters: CreateControls makes the scroll box that StartCreate parents the markers to,
// and the zoom label that ReloadTexts fills. The context learns of the dialog last, when controls
// and markers exist.
TMeasureBackBMPForm::TMeasureBackBMPForm(TComponent* AOwner, TPlanningContext& context)
    : TForm(AOwner), context_(context) {
  SetName(QStringLiteral("MeasureBackBMPForm"));
  SetBounds(0, 0, 760, 560);
  SetPosition(poMainFormCenter);
  SetKeyPreview(true);
  oldBackBMPplane = std::make_unique<TBitmap>();
  CreateControls();
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  ReloadTexts();
  StartCreate();
  context_.SetBackgroundDialog(this);
  context_.SetMeasureBackBMPDialog(this);
}

// The installed key hook captures this, so it has to go before the object does. The context's
// places are cleared only if they still hold this dialog, which leaves a successor's registration
// alone.
TMeasureBackBMPForm::~TMeasureBackBMPForm() {
  RestoreKeyHook();
  FreeCreate();
  if (context_.BackgroundDialog() == this) context_.SetBackgroundDialog(nullptr);
  if (context_.MeasureBackBMPDialog() == this) context_.SetMeasureBackBMPDialog(nullptr);
}

// Keeps a pointer to the text, not its translation, so ReloadTexts can load it again in another
// language. The resource string must therefore outlive the form.
void TMeasureBackBMPForm::Texted(TControl* control, const TResourceString& text, bool hint) {
  texts_.push_back({control, &text, hint});
}

void TMeasureBackBMPForm::ReloadTexts() {
  TForm::SetCaption(LoadResString(SBackgroundPropertiesCaption));
  for (const TShownText& t : texts_) {
    if (t.Hint) t.Control->SetHint(LoadResString(*t.Text));
    else t.Control->SetCaption(LoadResString(*t.Text));
  }
  // The zoom label is not in texts_ because its caption joins a translated prefix with the current
  // zoom; it has to be rebuilt separately.
  ShowZoom();
}

void TMeasureBackBMPForm::CreateControls() {
  ToolPanel = Place<TPanel>(this, this, 0, 0, 760, 40);
  ToolPanel->SetCaption(QString());
  ToolPanel->SetAlign(alTop);
  // One row per tool button: the member that receives the button, its hint, its picture and its
  // action. A new tool needs only a new row, and the controls to the right shift with it.
  struct TTool {
    TSpeedButton** Button;
    const TResourceString& Hint;
    TButtonPicture Picture;
    std::function<void()> Run;
  };
  const TTool tools[] = {
      {&MagMinusButtonn, SMeasureZoomOut, pbZoomOut, [this] { ZoomOut(); }},
      {&MagPlusButton, SMeasureZoomIn, pbZoomIn, [this] { ZoomIn(); }},
      {&MagXYButton, SMeasureZoomAtScreen, pbZoomAll, [this] { ZoomAtScreen(); }},
      {&Scale11btn, SMeasureZoom100, pbActualSize, [this] { Zoom100(); }},
      {&ResetPointMeasurButton, SMeasureResetPoints, pbResetMarkers, [this] { ResetMeasurePoints(); }},
  };
  int left = 4;
  for (const TTool& tool : tools) {
    auto* button = Place<TSpeedButton>(this, ToolPanel, left, 4, 32, 32);
    Texted(button, tool.Hint, true);
    button->SetCaption(QString());
    SetButtonPicture(*button, tool.Picture);
    // The action is copied into the handler because the tools table is gone when this method
    // returns.
    button->OnClick = [run = tool.Run](TObject*) { run(); };
    *tool.Button = button;
    // Five buttons 34 apart, starting at 4, leave left at 174, so the distance label starts at 182
    // and its edit at 254.
    left += 34;
  }
  auto* distanceLabel = Place<TLabel>(this, ToolPanel, left + 8, 12, 70, 16);
  Texted(distanceLabel, SMeasureDistance);
  DistanceDigitEdit = Place<TDigitEdit>(this, ToolPanel, left + 80, 8, 90, 24);
  DistanceDigitEdit->SetAvailableDecimal(true);
  DistanceDigitEdit->SetDigDecimalSeparator(QLatin1Char('.'));
  DistanceDigitEdit->SetMinVal(0.01L);
  DistanceDigitEdit->SetMaxVal(2000000);
  DistanceDigitEdit->SetStep(0.1L);
  DistanceDigitEdit->SetValueReal(1);
  auto* angleLabel = Place<TLabel>(this, ToolPanel, left + 178, 12, 60, 16);
  Texted(angleLabel, SMeasureAngle);
  AngleDigitEdit = Place<TDigitEdit>(this, ToolPanel, left + 240, 8, 70, 24);
  AngleDigitEdit->SetAvailableDecimal(true);
  AngleDigitEdit->SetAvailableSign(true);
  AngleDigitEdit->SetDigDecimalSeparator(QLatin1Char('.'));
  AngleDigitEdit->SetMinVal(-180);
  AngleDigitEdit->SetMaxVal(180);
  AngleDigitEdit->SetStep(0.1L);
  AngleDigitEdit->SetValueReal(0);
  // The picture is turned when an edit is finished, not on OK, so the user sees the turned picture
  // before placing the markers on it.
  AngleDigitEdit->OnChangeFinish = [this](TObject*) { RotatePicture(AngleDigitEdit->ValueReal()); };

  auto* bottom = Place<TPanel>(this, this, 0, 520, 760, 40);
  bottom->SetCaption(QString());
  bottom->SetAlign(alBottom);
  XLabel = Place<TLabel>(this, bottom, 8, 12, 80, 16);
  XLabel->SetCaption(QStringLiteral("X: "));
  YLabel = Place<TLabel>(this, bottom, 96, 12, 80, 16);
  YLabel->SetCaption(QStringLiteral("Y: "));
  ZoomLabel = Place<TLabel>(this, bottom, 184, 12, 100, 16);
  OkButton = Place<TButton>(this, bottom, 560, 6, 90, 28);
  Texted(OkButton, SReportOk);
  // OK closes only when the markers give a scale.
  OkButton->OnClick = [this](TObject* Sender) { OkButtonClick(Sender); };
  CancelButton = Place<TButton>(this, bottom, 660, 6, 90, 28);
  Texted(CancelButton, SReportCancel);
  // Cancel needs no handler: Execute returns nullptr for every result but mrOk, so changed fields
  // never reach the caller.
  CancelButton->SetModalResult(mrCancel);

  BMPScrollBox = Place<TScrollBox>(this, this, 0, 40, 760, 480);
  BMPScrollBox->SetAlign(alClient);
  ImageBMP = Place<TImage>(this, BMPScrollBox, 0, 0, 1, 1);
  // Zooming only changes the control's bounds and lets it stretch the bitmap; the bitmap itself
  // keeps its full resolution.
  ImageBMP->SetStretch(true);
  ImageBMP->SetProportional(true);
  ImageBMP->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { PictureMouseDown(b, s, x, y); };
  ImageBMP->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { PictureMouseMove(s, x, y); };
  ImageBMP->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { PictureMouseUp(); };
}

// ---- markers ------------------------------------------------------------------------------

TShapeMod* TMeasureBackBMPForm::MakeMarker(const QString& name, TShapeModType kind, int side, TColor color) {
  // The form is the marker's host, and FreeCreate frees the marker. The handlers below capture the
  // raw pointer, which is sound because they belong to the marker itself.
  auto* marker = new TShapeMod(this, this);
  marker->SetName(name);
  marker->ShapeRec.ShapeType = kind;
  marker->SetShape(kind);
  TPen pen = *marker->Pen();
  pen.SetColor(color);
  pen.SetWidth(1);
  marker->SetPen(pen);
  TBrush brush = *marker->Brush();
  brush.SetStyle(bsClear);
  marker->SetBrush(brush);
  marker->SetCursor(crDrag);
  // ShapeRec carries its own copy of the look, so kind, pen and brush are written both there and
  // on the control; change them together.
  marker->ShapeRec.PenColor = color;
  marker->ShapeRec.PenSize = 1;
  marker->ShapeRec.BrushStyle = static_cast<uint8_t>(bsClear);
  marker->SetBounds(0, 0, side, side);
  marker->OnMouseDown = [this, marker](TObject*, TMouseButton b, TShiftState, int x, int y) {
    MarkerMouseDown(*marker, b, x, y);
  };
  marker->OnMouseMove = [this, marker](TObject*, TShiftState s, int x, int y) { MarkerMouseMove(*marker, s, x, y); };
  marker->OnMouseUp = [this, marker](TObject*, TMouseButton, TShiftState, int x, int y) {
    MarkerMouseUp(*marker, x, y);
  };
  marker->SetParent(BMPScrollBox);
  return marker;
}

void TMeasureBackBMPForm::StartCreate() {
  // Frees any earlier markers first, so a repeated call, as after a language switch, does not
  // leave a second set behind.
  FreeCreate();
  StartShape = MakeMarker(QStringLiteral("StartShape"), stCircleCross, kMeasureMarkerSide, kMeasureRed);
  StartShape->SetLeft(50);
  StartShape->SetTop(100);
  StopShape = MakeMarker(QStringLiteral("StopShape"), stCircleCross, kMeasureMarkerSide, kMeasureRed);
  StopShape->SetLeft(150);
  StopShape->SetTop(100);
  ReperShape = MakeMarker(QStringLiteral("ReperShape"), stRectangleCross, kReperMarkerSide, kReperBlue);
  FKMashtab = 1.0L;
  Coord00 = TPoint{0, 0};
  Coord00_X = Coord00_Y = 0;
  newStartXY = TPoint{StartShape->Left(), StartShape->Top()};
  newStopXY = TPoint{StopShape->Left(), StopShape->Top()};
  MashtabBMP = 0.1L;
  if (!oldBackBMPplane) oldBackBMPplane = std::make_unique<TBitmap>();
  // Makes the next FormShow load the picture and values instead of returning early.
  ShowRun = true;
}

void TMeasureBackBMPForm::FreeCreate() {
  // The picked marker is forgotten before it is freed, so an arrow key cannot reach a dead marker
  // through PS. Nulling each pointer makes a second call harmless and tells FormShow to make the
  // markers again.
  PS = nullptr;
  Drag = false;
  for (TShapeMod** marker : {&StartShape, &StopShape, &ReperShape}) {
    if (*marker) (*marker)->Free();
    *marker = nullptr;
  }
}

// Puts the marker's centre over a picture point while keeping its screen size. At zoom 2 with side
// 25 and centre (100, 40), half is 6 picture pixels, so left is 200 - 12 = 188 and top is 80 - 12
// = 68. The half side is rounded in picture pixels and then scaled back exactly as in
// MarkerCentre; the two must stay matched, or a marker would shift when its position is read back.
void TMeasureBackBMPForm::PlaceMarker(TShapeMod* marker, const TPoint& centre) {
  if (!marker) return;
  const long double k = FKMashtab;
  const int side = marker->Width();
  const int half = RoundToInt32(side / k / 2);
  const int left = RoundToInt32(centre.X * k) - RoundToInt32(k * half);
  const int top = RoundToInt32(centre.Y * k) - RoundToInt32(k * half);
  marker->SetBounds(left, top, side, side);
  marker->ReCalcM();
}

void TMeasureBackBMPForm::ShowZoom() {
  ZoomLabel->SetCaption(ZoomCaption(LoadResString(SMeasureZoomCaption), FKMashtab));
}

void TMeasureBackBMPForm::PlaceMarkers() {
  ShowZoom();
  // The batch lives to the end of the method and so spans all three moves. The stored points are
  // only read here: below zoom 1 a screen position cannot hold every picture pixel, and reading it
  // back on each zoom would let the points drift.
  const TScrollBoxBatch batch(*BMPScrollBox);
  PlaceMarker(StartShape, newStartXY);
  PlaceMarker(StopShape, newStopXY);
  PlaceMarker(ReperShape, Coord00);
}

// The inverse of PlaceMarker. With side 50 at zoom 0.5, half is 50 and grip is 25, so Left = 30
// gives (25 + 30) / 0.5 = 110. One screen pixel more gives 112, which is why small zooms place
// markers more coarsely.
TPoint TMeasureBackBMPForm::MarkerCentre(const TShapeMod& marker) const {
  const long double k = FKMashtab;
  const int half = RoundToInt32(marker.Width() / k / 2);
  const long double grip = RoundToInt32(k * half);
  return TPoint{RoundToInt32((grip + marker.Left()) / k), RoundToInt32((grip + marker.Top()) / k)};
}

void TMeasureBackBMPForm::StoreMarkerCentre(TShapeMod& marker) {
  const TPoint centre = MarkerCentre(marker);
  // The marker is recognised by its address, and only its own working point changes. The results
  // Execute returns are untouched until OK.
  if (&marker == StartShape) newStartXY = centre;
  if (&marker == StopShape) newStopXY = centre;
  if (&marker == ReperShape) Coord00 = centre;
}

void TMeasureBackBMPForm::HideSelections() {
  // Null markers are skipped because this also runs from FormClose, where FreeCreate may already
  // have emptied the pointers.
  for (TShapeMod* marker : {StartShape, StopShape, ReperShape})
    if (marker) marker->SetVisibleRect(false);
}

// Picks the marker for both dragging and the arrow keys, whichever button is pressed. The other
// outlines are hidden first, so one marker at most shows as picked. PS outlasts the drag, which
// lets the keys fine-tune the position afterwards.
void TMeasureBackBMPForm::MarkerMouseDown(TShapeMod& marker, TMouseButton, int X, int Y) {
  PS = &marker;
  HideSelections();
  Drag = true;
  XOffset = X;
  YOffset = Y;
  marker.SetVisibleRect(true);
}

void TMeasureBackBMPForm::MarkerMouseMove(TShapeMod& marker, TShiftState, int X, int Y) {
  // Plain hovering also sends moves; only the marker that took the button press may follow the
  // pointer.
  if (!Drag || PS != &marker) return;
  // X and Y are relative to the marker, which moves along, so the offset stays fixed for the whole
  // drag. Grabbed at 10 and now reported at 13, a marker at 188 goes to 191, and the pointer is
  // over its point 10 again.
  marker.SetBounds(marker.Left() + X - XOffset, marker.Top() + Y - YOffset, marker.Width(), marker.Height());
  marker.ReCalcM();
  StoreMarkerCentre(marker);
}

void TMeasureBackBMPForm::MarkerMouseUp(TShapeMod& marker, int X, int Y) {
  // Applies the final pointer position before Drag is cleared, since MarkerMouseMove ignores calls
  // once it is false.
  MarkerMouseMove(marker, TShiftState(), X, Y);
  Drag = false;
}

// ---- the picture --------------------------------------------------------------------------

void TMeasureBackBMPForm::PictureMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A plain left click on the picture drops the picked marker, after which arrow keys go to the
  // previous hook again. The shift state must match exactly, so a click with Ctrl or Shift held
  // does nothing here.
  if (Button == mbLeft && Shift == TShiftState{ssLeft}) {
    if (PS) PS->SetVisibleRect(false);
    PS = nullptr;
  }
  if (Button == mbRight && Shift == TShiftState{ssRight}) {
    ImageBMP->SetCursor(crHandPoint);
    MouseMoveXY = TPoint{X, Y};
  }
}

void TMeasureBackBMPForm::PictureMouseMove(TShiftState Shift, int X, int Y) {
  // The coordinates are shown in picture pixels and updated before the pan check, so they follow
  // the pointer with or without a button held.
  XLabel->SetCaption(QStringLiteral("X: ") + QString::number(PictureCoordinate(X, FKMashtab)));
  YLabel->SetCaption(QStringLiteral("Y: ") + QString::number(PictureCoordinate(Y, FKMashtab)));
  if (Shift != TShiftState{ssRight}) return;
  const int dx = X - MouseMoveXY.X, dy = Y - MouseMoveXY.Y;
  // Movement of 8 pixels or less on both axes is ignored; 9 on either axis scrolls by the full
  // distance on both.
  if (std::abs(dx) <= kPanThreshold && std::abs(dy) <= kPanThreshold) return;
  // Dragging the picture left shows more of its right side.
  BMPScrollBox->SetHorzScrollPosition(std::max(0, BMPScrollBox->HorzScrollPosition() - dx));
  BMPScrollBox->SetVertScrollPosition(std::max(0, BMPScrollBox->VertScrollPosition() - dy));
  // This gives the anchor its old value: with the anchor at 100 and X at 88, dx is -12 and 88 + 12
  // is 100. Coordinates are relative to the picture, which has scrolled 12 to the left under the
  // pointer, so the same picture point remains the one to hold on to.
  MouseMoveXY = TPoint{X - dx, Y - dy};
}

void TMeasureBackBMPForm::PictureMouseUp() { ImageBMP->SetCursor(crDefault); }

// Reads Picture_Width, Picture_Height and FKMashtab, so set these first. The scroll box's surface
// is updated after the control has its new bounds.
void TMeasureBackBMPForm::SizePictureControl() {
  const TZoomedSize size = ZoomedPictureSize(Picture_Width, Picture_Height, FKMashtab);
  ImageBMP->SetBounds(0, 0, size.Width, size.Height);
  BMPScrollBox->UpdateSurface();
}

// ---- zoom ---------------------------------------------------------------------------------

void TMeasureBackBMPForm::ZoomOut() {
  // The scroll positions are read before the picture control is resized, because ScrollAfterStep
  // needs those that belonged to the old zoom.
  const int sh = BMPScrollBox->HorzScrollPosition(), sv = BMPScrollBox->VertScrollPosition();
  FKMashtab = ZoomAfterStep(FKMashtab, MeasureZoomOut);
  SizePictureControl();
  BMPScrollBox->SetVertScrollPosition(ScrollAfterStep(sv, BMPScrollBox->Height(), MeasureZoomOut));
  BMPScrollBox->SetHorzScrollPosition(ScrollAfterStep(sh, BMPScrollBox->Width(), MeasureZoomOut));
  PlaceMarkers();
}

bool TMeasureBackBMPForm::ZoomIn() {
  // Checked before anything changes, so a refusal leaves zoom, scrolling and markers as they were.
  // A control of 5000 by 4000 asks for 10000 by 8000; the sizes are widened to 64 bits first, so
  // doubling cannot overflow an int.
  if (!IsBitmapSizeAllowed(int64_t{ImageBMP->Width()} * 2, int64_t{ImageBMP->Height()} * 2)) return false;
  const int sh = BMPScrollBox->HorzScrollPosition(), sv = BMPScrollBox->VertScrollPosition();
  FKMashtab = ZoomAfterStep(FKMashtab, MeasureZoomIn);
  SizePictureControl();
  PlaceMarkers();
  BMPScrollBox->SetVertScrollPosition(ScrollAfterStep(sv, BMPScrollBox->Height(), MeasureZoomIn));
  BMPScrollBox->SetHorzScrollPosition(ScrollAfterStep(sh, BMPScrollBox->Width(), MeasureZoomIn));
  return true;
}

void TMeasureBackBMPForm::ZoomAtScreen() {
  // Fits the whole picture into the scroll box, starting from its top left corner. RotatePicture
  // ends with this because a turn changes the picture's size.
  BMPScrollBox->SetHorzScrollPosition(0);
  BMPScrollBox->SetVertScrollPosition(0);
  FKMashtab = FitZoom(BMPScrollBox->Width(), BMPScrollBox->Height(), Picture_Width, Picture_Height);
  SizePictureControl();
  PlaceMarkers();
}

void TMeasureBackBMPForm::Zoom100() {
  FKMashtab = 1.0L;
  SizePictureControl();
  PlaceMarkers();
}

void TMeasureBackBMPForm::ResetMeasurePoints() {
  // These are picture pixels, not screen positions: at zoom 0.5 the start marker's centre appears
  // at (25, 50).
  Coord00 = TPoint{25, 25};
  newStartXY = TPoint{50, 100};
  newStopXY = TPoint{150, 100};
  PlaceMarkers();
}

// ---- rotation -----------------------------------------------------------------------------

void TMeasureBackBMPForm::ResetOperations(int width, int height) {
  // Every slot goes back to None, so steps left from an earlier turn cannot enter the next one.
  // The centre defaults to the middle of the unturned picture.
  for (TTransformStep& step : Operation) {
    step = TTransformStep{};
    step.Cx = width * 0.5L;
    step.Cy = height * 0.5L;
  }
}

// Loading the file afresh means turns do not add up: 20 and then 30 degrees gives 30, with no
// quality lost to repeated resampling. All refusals come before the shown picture or any size
// field is changed.
bool TMeasureBackBMPForm::RotatePicture(long double angle) {
  auto refuse = [this] {
    ShowMessage(Format(LoadResString(SMeasureCannotRotate), {FileNameSrc}));
    return false;
  };
  TBitmap32 Src;
  try {
    Src.LoadFromFile(FileNameSrc);
  } catch (const std::exception&) {
    return refuse();
  }
  const int W = Src.Width(), H = Src.Height();
  if (W <= 0 || H <= 0) return refuse();
  const long double a = angle * std::numbers::pi_v<long double> / 180;
  // Size of the box around the turned picture. For 400 by 300 at 30 degrees the width is 346.4 +
  // 150, rounded to 496, and the height 200 + 259.8, rounded to 460; at 90 degrees it becomes 300
  // by 400.
  const int d = RoundToInt32(std::fabs(W * std::cos(a)) + std::fabs(H * std::sin(a)));
  const int s = RoundToInt32(std::fabs(W * std::sin(a)) + std::fabs(H * std::cos(a)));
  if (d <= 0 || s <= 0 || !IsBitmapSizeAllowed(d, s)) return refuse();

  ResetOperations(W, H);
  TLayerCollection layers(nullptr);
  auto* SrcRubberBandLayer = layers.Add<TRubberbandLayer>();
  // The layer is never displayed; it only carries the source rectangle, whose far edges are the
  // last pixel's indexes, W - 1 and H - 1.
  SrcRubberBandLayer->SetLocation(TFloatRect{0, 0, static_cast<float>(W - 1), static_cast<float>(H - 1)});

  Operation[1].Kind = TTransformStep::Translate;
  // First moves the picture's middle to the middle of the target, then turns it about that point.
  // In the 400 by 300 example at 30 degrees the shift is 248 - 200 = 48 and 230 - 150 = 80, and
  // the turn is about (248, 230). Swapping the steps would swing the picture off the target.
  Operation[1].Dx = d / 2 - W / 2;
  Operation[1].Dy = s / 2 - H / 2;
  Operation[2].Kind = TTransformStep::Rotate;
  Operation[2].Cx = d / 2.0L;
  Operation[2].Cy = s / 2.0L;
  // Rotate takes degrees, so it gets angle itself; the radians in a are only for the std::cos and
  // std::sin calls above.
  Operation[2].Alpha = angle;
  TAffineTransformation AffineTransformation;
  AffineTransformation.Clear();
  for (const TTransformStep& step : Operation) {
    switch (step.Kind) {
      case TTransformStep::Translate:
        AffineTransformation.Translate(static_cast<float>(step.Dx), static_cast<float>(step.Dy));
        break;
      case TTransformStep::Scale:
        AffineTransformation.Scale(static_cast<float>(step.Sx), static_cast<float>(step.Sy));
        break;
      case TTransformStep::Rotate:
        AffineTransformation.Rotate(static_cast<float>(step.Cx), static_cast<float>(step.Cy),
                                    static_cast<float>(step.Alpha));
        break;
      case TTransformStep::Skew:
        AffineTransformation.Skew(static_cast<float>(step.Fx), static_cast<float>(step.Fy));
        break;
      case TTransformStep::None: break;
    }
  }
  AffineTransformation.SetSrcRect(SrcRubberBandLayer->Location());
  TBitmap32 Dst;
  Dst.SetSize(d, s);
  // The target starts white, so whatever the turned picture does not cover has a defined colour.
  Dst.Clear(kMeasureWhite);
  TransformBitmap(&Dst, &Src, &AffineTransformation);

  if (LeavesCorners(angle)) {
    // Where the turned picture's corners touch the target's sides.
    float px[4], py[4];
    const float cx[4] = {0, static_cast<float>(W), static_cast<float>(W), 0};
    const float cy[4] = {0, 0, static_cast<float>(H), static_cast<float>(H)};
    for (int i = 0; i < 4; ++i) AffineTransformation.TransformFloat(cx[i], cy[i], px[i], py[i]);
    // Returns the transformed corner that wins the comparison; on a tie the lower index stays.
    auto extreme = [&](auto better) {
      int best = 0;
      for (int i = 1; i < 4; ++i)
        if (better(i, best)) best = i;
      return TPointF{px[best], py[best]};
    };
    const TPointF top = extreme([&](int i, int b) { return py[i] < py[b]; });
    const TPointF bottom = extreme([&](int i, int b) { return py[i] > py[b]; });
    const TPointF leftmost = extreme([&](int i, int b) { return px[i] < px[b]; });
    const TPointF rightmost = extreme([&](int i, int b) { return px[i] > px[b]; });
    const double dw = d, sh = s;
    // Each corner of the target forms a triangle with the two picture corners touching its
    // adjacent sides. Painting these after the transformation whitens anything it left outside the
    // turned outline.
    FillTriangleWhite(Dst, TPointF{0, 0}, top, leftmost);
    FillTriangleWhite(Dst, TPointF{dw, 0}, top, rightmost);
    FillTriangleWhite(Dst, TPointF{dw, sh}, bottom, rightmost);
    FillTriangleWhite(Dst, TPointF{0, sh}, bottom, leftmost);
  }

  Dst.AssignTo(static_cast<TObject*>(ImageBMP->Picture()));
  // Keeps a copy of the turned picture; Execute hands this one out, not the control's.
  oldBackBMPplane->Assign(*ImageBMP->Picture());
  Picture_Width = d;
  Picture_Height = s;
  // Set by every successful turn, including one back to 0 degrees, so the answer then carries a
  // picture too. The size fields above must be current before ZoomAtScreen, which fits the zoom to
  // them.
  rotated_ = true;
  ZoomAtScreen();
  return true;
}

// ---- showing and closing ------------------------------------------------------------------

void TMeasureBackBMPForm::InstallKeyHook() {
  // A second install would save this dialog's own handler as the previous one, and
  // ApplicationKeyDown would then call itself without end.
  if (hookInstalled_ || !Application) return;
  OldWndApplicationKeyDown = Application->OnKeyHook;
  Application->OnKeyHook = [this](TKeyHookMessage& message) { ApplicationKeyDown(message); };
  hookInstalled_ = true;
}

void TMeasureBackBMPForm::RestoreKeyHook() {
  // FormClose, Execute and the destructor all call this; the flag lets only the first call after
  // an install act. It puts back the handler saved at install time, so a hook set later must be
  // removed before this one.
  if (!hookInstalled_) return;
  if (Application) Application->OnKeyHook = OldWndApplicationKeyDown;
  OldWndApplicationKeyDown = nullptr;
  hookInstalled_ = false;
}

void TMeasureBackBMPForm::FormShow(TObject*) {
  // Centred on the main window the first time it shows; afterwards it opens
  // where the user left it.
  SetPosition(poDesigned);
  InstallKeyHook();
  // A false ShowRun skips the loading for a single show and keeps the present state; the key hook
  // is installed in either case.
  if (!ShowRun) {
    ShowRun = true;
    return;
  }
  if (!StartShape) StartCreate();
  Picture_Width = ImageBMP->Picture()->Width();
  Picture_Height = ImageBMP->Picture()->Height();
  oldBackBMPplane->Assign(*ImageBMP->Picture());
  FKMashtab = 1.0L;
  StartShape->SetBounds(StartShape->Left(), StartShape->Top(), kMeasureMarkerSide, kMeasureMarkerSide);
  StopShape->SetBounds(StopShape->Left(), StopShape->Top(), kMeasureMarkerSide, kMeasureMarkerSide);
  ReperShape->SetBounds(ReperShape->Left(), ReperShape->Top(), kReperMarkerSide, kReperMarkerSide);
  SizePictureControl();
  newStartXY = TPoint{MeasurePoint1_X, MeasurePoint1_Y};
  newStopXY = TPoint{MeasurePoint2_X, MeasurePoint2_Y};
  // The distance is rebuilt from the stored points and scale: (50, 100) and (150, 100) at 0.1
  // metres per pixel show 10. This reverses the division in OkButtonClick, so confirming unchanged
  // values keeps the scale, apart from any rounding in the edit.
  DistanceDigitEdit->SetValueReal(std::hypot(static_cast<long double>(newStartXY.X - newStopXY.X),
                                             static_cast<long double>(newStartXY.Y - newStopXY.Y)) *
                                  MashtabBMP);
  Coord00 = TPoint{Coord00_X, Coord00_Y};
  AngleDigitEdit->SetValueReal(AngleBMP);
  PlaceMarkers();
  PS = nullptr;
  Drag = false;
}

void TMeasureBackBMPForm::FormClose(TObject*, TCloseAction& Action) {
  // Hiding instead of freeing keeps the dialog in the context for the next Execute.
  Action = caHide;
  HideSelections();
  RestoreKeyHook();
}

void TMeasureBackBMPForm::ApplicationKeyDown(TKeyHookMessage& message) {
  int dx = 0, dy = 0;
  // The arrows typed into a box over the dialog (its message that the
  // markers lie on one point) are the box's.
  if (!message.KeyUp && PS && KeysTypedInto(this)) {
    switch (message.Key) {
      case VK_LEFT: dx = -1; break;
      case VK_RIGHT: dx = 1; break;
      case VK_UP: dy = -1; break;
      case VK_DOWN: dy = 1; break;
      default: break;
    }
  }
  if (dx == 0 && dy == 0) {
    // Whatever does not move a marker goes on to the previous hook: other keys, key releases, and
    // arrows while no marker is picked.
    if (OldWndApplicationKeyDown) OldWndApplicationKeyDown(message);
    return;
  }
  // A one-step drag of the picked marker.
  PS->SetBounds(PS->Left() + dx, PS->Top() + dy, PS->Width(), PS->Height());
  PS->ReCalcM();
  // A step is one screen pixel, not one picture pixel: at zoom 0.5 it moves the point by two,
  // while at zoom 2 it takes two steps to move it by one.
  StoreMarkerCentre(*PS);
  PS->Invalidate();
  message.Handled = true;
}

void TMeasureBackBMPForm::OkButtonClick(TObject*) {
  const long double length = std::hypot(static_cast<long double>(newStartXY.X - newStopXY.X),
                                        static_cast<long double>(newStartXY.Y - newStopXY.Y));
  // Markers on one point measure no distance; the scale would be a division
  // by zero.
  if (length == 0) {
    // No modal result is set, so the dialog stays open for the user to move a marker.
    ShowMessage(LoadResString(SMeasureMarkersTogether));
    return;
  }
  // Metres per picture pixel: markers at (10, 20) and (40, 60) lie 50 pixels apart, so a typed 5
  // gives 0.1. The points are picture pixels, which makes the result independent of the zoom.
  MashtabBMP = DistanceDigitEdit->ValueReal() / length;
  Coord00_X = 0;
  Coord00_Y = 0;
  if (Coord00.X != 0 || Coord00.Y != 0) {
    Coord00_X = Coord00.X;
    Coord00_Y = Coord00.Y;
    MeasurePoint1_X = newStartXY.X;
    MeasurePoint1_Y = newStartXY.Y;
    MeasurePoint2_X = newStopXY.X;
    MeasurePoint2_Y = newStopXY.Y;
  }
  AngleBMP = AngleDigitEdit->ValueReal();
  SetModalResult(mrOk);
}

// Runs one calibration and blocks until the dialog closes. The fields must be filled before
// ShowModal, because FormShow reads them. A request without a picture empties the control, so the
// previous one does not show again.
std::unique_ptr<TBackgroundAnswer> TMeasureBackBMPForm::Execute(const TBackgroundRequest& request) {
  if (request.Picture)
    ImageBMP->Picture()->Assign(*request.Picture);
  else
    ImageBMP->Picture()->SetSize(0, 0);
  FileNameSrc = request.SourceFileName;
  const TBackgroundValues& in = request.Values;
  Coord00_X = in.XReper;
  Coord00_Y = in.YReper;
  MashtabBMP = in.MashtabBMPplane;
  MeasurePoint1_X = in.MeasurePoint1_X;
  MeasurePoint1_Y = in.MeasurePoint1_Y;
  MeasurePoint2_X = in.MeasurePoint2_X;
  MeasurePoint2_Y = in.MeasurePoint2_Y;
  AngleBMP = in.AngleBackBMP;
  // The form is reused between calls; without this a turn from an earlier run would add a picture
  // to this answer.
  rotated_ = false;
  const TModalResult result = ShowModal();
  // However the dialog went, the key hook goes back.
  RestoreKeyHook();
  if (result != mrOk) return nullptr;
  auto answer = std::make_unique<TBackgroundAnswer>();
  TBackgroundValues& out = answer->Values;
  out.XReper = Coord00_X;
  out.YReper = Coord00_Y;
  out.MashtabBMPplane = MashtabBMP;
  out.MeasurePoint1_X = MeasurePoint1_X;
  out.MeasurePoint1_Y = MeasurePoint1_Y;
  out.MeasurePoint2_X = MeasurePoint2_X;
  out.MeasurePoint2_Y = MeasurePoint2_Y;
  out.AngleBackBMP = AngleBMP;
  // The picture is returned only after a turn; a null one tells the caller that the bitmap was not
  // changed. The answer gets a bitmap object of its own, since the form goes on using
  // oldBackBMPplane.
  if (rotated_) {
    answer->Picture = std::make_unique<TBitmap>();
    answer->Picture->Assign(*oldBackBMPplane);
  }
  return answer;
}

// ---- start-up -----------------------------------------------------------------------------

TMeasureBackBMPForm* MakeMeasureBackBMPForm(TPlanningContext& context) {
  // The form is created with Application as its owner, so the returned pointer is not for the
  // caller to delete.
  return TComponent::Create<TMeasureBackBMPForm>(Application, context);
}

void RegisterMeasureBackBMPForm(TPlanningContext& context) {
  // The maker holds context by reference and may run later, so context must outlive the
  // registration.
  RegisterStartupForm(TStartupForm::BackgroundMeasuring, [&context] { MakeMeasureBackBMPForm(context); });
}
