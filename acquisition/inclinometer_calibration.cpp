/*
 * Calibrates an accelerometer from a tab of check boxes, labels and two drawn pictures. The boxes
 * start and stop the radars through the host; PaintLastTrace then does the work for each trace: it
 * feeds the extremes, scales the axes, derives the tilt and passes it to ZeroStepTrace while a
 * zero step is ticked. Both steps share one counter and sum, which StartZeroStep must clear first.
 * CloseQuery refuses while a calibration box is ticked and otherwise stores the result.
 */
#include "acquisition/inclinometer_calibration.h"

#include "acquisition/calibration_host.h"
#include "acquisition/inclinometer_ops.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/std_controls.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace {

namespace incl = inclinometer;

RESOURCESTRING(SInclQuality, "Quality of calibration");
RESOURCESTRING(SInclCalibrate, "Calibrate");
RESOURCESTRING(SInclTest, "Test");
RESOURCESTRING(SInclZero, "Zero ");
RESOURCESTRING(SInclStep2, "Step 2");
RESOURCESTRING(SInclStep3, "Step 3");

const QString kLeftGray = QStringLiteral("LEFT_GRAY");
const QString kRightGray = QStringLiteral("RIGHT_GRAY");
const QString kLeftRunning = QStringLiteral("LEFT_W");
const QString kRightRunning = QStringLiteral("RIGHT_W");
const QString kLeftDone = QStringLiteral("LEFT_BR");
const QString kRightDone = QStringLiteral("RIGHT_BR");

constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 40;

// The current radar's readings of the X, Y and Z axes (entries 1, 2, 3), unsigned.
std::array<int32_t, 3> Readings(const TRadar& radar) {
  // The cast maps a negative entry into the upper half of the 16-bit range: -1 reads as 65535.
  const auto& v = radar.AccelerometerValues;
  return {static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[3])};
}

// The caller holds SectPaint, as both callers here do. The order, maximum before minimum for each
// axis, must match the fields of TExtremes, because they are filled by position.
incl::TExtremes ExtremesOf(const TRadar& radar) {
  return {radar.GXmax, radar.GXmin, radar.GYmax, radar.GYmin, radar.GZmax, radar.GZmin};
}

}  // namespace

bool DrawZeroPicture(const QString& name, TBitmap& bitmap) {
  const bool left = name.startsWith(QStringLiteral("LEFT_"));
  const QString state = name.mid(name.indexOf(u'_') + 1);
  TColor body = clGray;
  if (state == QStringLiteral("W")) {
    body = clWhite;
  } else if (state == QStringLiteral("BR")) {
    // The colour's bytes run blue, green, red from the top, so this is red 0x80, green 0x40, blue
    // 0x20.
    body = 0x204080;  // brown
  } else if (state != QStringLiteral("GRAY") || (!left && !name.startsWith(QStringLiteral("RIGHT_")))) {
    // Returns before the bitmap is touched, so an unknown name leaves the old picture in place.
    return false;
  }
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(kPictureWidth, kPictureHeight);
  TCanvas& c = *bitmap.Canvas();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clBtnFace);
  c.FillRect(Rect(0, 0, kPictureWidth, kPictureHeight));
  // The ground, and the antenna box resting on it tilted towards its side.
  c.Pen()->SetColor(0x202020);
  c.Pen()->SetWidth(1);
  c.MoveTo(2, kPictureHeight - 4);
  c.LineTo(kPictureWidth - 2, kPictureHeight - 4);
  // With a height of 40 the ground is at y 36, low is 35 and high is 23. Since y grows downwards,
  // the left picture's box has its bottom edge from (8, 35) up to (56, 23), and its top edge 12
  // pixels above.
  const int low = kPictureHeight - 5, high = kPictureHeight - 17;
  const std::vector<TPoint> points =
      left ? std::vector<TPoint>{{8, low}, {56, high}, {56, high - 12}, {8, low - 12}}
           : std::vector<TPoint>{{8, high}, {56, low}, {56, low - 12}, {8, high - 12}};
  c.Brush()->SetColor(body);
  c.Polygon(points);
  return true;
}

TInclinometerTab::TInclinometerTab(TComponent* owner, TWinControl* parent, ICalibrationHost& host) : host_(host) {
  const char* titles[6] = {"Xmax", "Xmin", "Ymax", "Ymin", "Zmax", "Zmin"};
  // Addresses of the label members, in the same order as the titles, so that one loop can create
  // both columns. Changing one list without the other would put values beside the wrong title.
  std::array<TLabel**, 6> values = {&GXmaxLabel, &GXminLabel, &GYmaxLabel, &GYminLabel, &GZmaxLabel, &GZminLabel};
  for (size_t i = 0; i < 6; ++i) {
    const int top = 8 + static_cast<int>(i) * 20;
    AxisTitles[i] = LabelAt(owner, parent, 8, top, QString::fromLatin1(titles[i]));
    *values[i] = LabelAt(owner, parent, 60, top, QString());
  }
  QualityTitle = LabelAt(owner, parent, 8, 134, LoadResString(SInclQuality));
  QuolityLabel = LabelAt(owner, parent, 160, 134, QString());
  AngleXLabel = LabelAt(owner, parent, 8, 156, QString());
  CheckBox1 = Place<TCheckBox>(owner, parent, 200, 8, 90, 26);
  CheckBox1->SetCaption(LoadResString(SInclCalibrate));
  CheckBox2 = Place<TCheckBox>(owner, parent, 300, 8, 90, 26);
  CheckBox2->SetCaption(LoadResString(SInclTest));
  ZeroGroupBox = Place<TGroupBox>(owner, parent, 200, 44, 190, 110);
  ZeroGroupBox->SetCaption(LoadResString(SInclZero));
  // The pictures and the step boxes have the group box as parent, so their coordinates count from
  // its corner and not from the tab's.
  Image1 = Place<TImage>(owner, ZeroGroupBox, 12, 22, kPictureWidth, kPictureHeight);
  Image2 = Place<TImage>(owner, ZeroGroupBox, 106, 22, kPictureWidth, kPictureHeight);
  CheckBox3 = Place<TCheckBox>(owner, ZeroGroupBox, 12, 70, 70, 26);
  CheckBox3->SetCaption(LoadResString(SInclStep2));
  CheckBox4 = Place<TCheckBox>(owner, ZeroGroupBox, 106, 70, 70, 26);
  CheckBox4->SetCaption(LoadResString(SInclStep3));
  for (TCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->SetPushLike(true);
  // The handlers capture this, so the tab object must stay at its address for as long as the boxes
  // can be clicked.
  CheckBox1->OnClick = [this](TObject*) { CheckBox1Click(); };
  CheckBox2->OnClick = [this](TObject*) { CheckBox2Click(); };
  CheckBox3->OnClick = [this](TObject*) { CheckBox3Click(); };
  CheckBox4->OnClick = [this](TObject*) { CheckBox4Click(); };
  SetPicture(Image1, Image1Picture, kLeftGray);
  SetPicture(Image2, Image2Picture, kRightGray);
}

// Keeps the name beside the image, so that Image1Picture and Image2Picture tell which state is on
// screen.
void TInclinometerTab::SetPicture(TImage* image, QString& shown, const QString& name) {
  shown = name;
  DrawZeroPicture(name, *image->Picture());
  image->Invalidate();
}

void TInclinometerTab::EnableControls(bool enabled) {
  for (TLabel* label : AxisTitles) label->SetEnabled(enabled);
  for (TLabel* label : {GXmaxLabel, GXminLabel, GYmaxLabel, GYminLabel, GZmaxLabel, GZminLabel, QualityTitle,
                        QuolityLabel, AngleXLabel})
    label->SetEnabled(enabled);
  for (TCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->SetEnabled(enabled);
}

// ---- The controls -------------------------------------------------------------------------

void TInclinometerTab::CheckBox1Click() {
  TControlRadar* set = host_.ControlRadar();
  if (!host_.CurrentRadar() || !set) return;
  if (CheckBox1->Checked()) {
    // A new calibration discards both zero positions. The radar's own ZeroAngle stays in force
    // until both steps have been run again.
    ZeroAngle1 = ZeroAngle2 = 0;
    SetPicture(Image1, Image1Picture, kLeftGray);
    SetPicture(Image2, Image2Picture, kRightGray);
    set->StartAllRadarsForInclinometr(true);
  } else {
    set->StopAllRadarsForInclinometr();
  }
}

void TInclinometerTab::CheckBox2Click() {
  TRadar* radar = host_.CurrentRadar();
  TControlRadar* set = host_.ControlRadar();
  if (!radar || !set) return;
  if (!CheckBox2->Checked()) {
    set->StopAllRadarsForInclinometr();
  } else if (radar->CurMode() == cmStop) {
    set->StartAllRadarsForInclinometr(false);
  }
}

// Clears the shared counter and sum before looking at the radar's mode. A radar that already runs
// needs no start: its traces feed the step, because PaintLastTrace goes by the ticked box. The
// picture then stays as it is until the step ends.
void TInclinometerTab::StartZeroStep(TImage* image, QString& shown, const QString& running) {
  TRadar* radar = host_.CurrentRadar();
  TControlRadar* set = host_.ControlRadar();
  if (!radar || !set) return;
  ZeroStepCount = 0;
  ZeroStepSum = 0;
  if (radar->CurMode() != cmStop) return;
  SetPicture(image, shown, running);
  set->StartAllRadarsForInclinometr(false);
}

void TInclinometerTab::CheckBox3Click() {
  // Unticking does nothing here, so ZeroStepTrace can clear the box without starting another step.
  if (CheckBox3->Checked()) StartZeroStep(Image1, Image1Picture, kLeftRunning);
}

void TInclinometerTab::CheckBox4Click() {
  if (CheckBox4->Checked()) StartZeroStep(Image2, Image2Picture, kRightRunning);
}

// ---- Each trace ------------------------------------------------------------------------------

void TInclinometerTab::PaintLastTrace() {
  TRadar* radar = host_.CurrentRadar();
  if (!radar) return;
  TControlRadar* set = host_.ControlRadar();
  double x = 1, y = 1, z = 1;
  incl::TExtremes e;
  {
    // The lock spans feeding, copying and scaling, so the three axes and their extremes belong to
    // the same moment. The labels and the stop command work on copies after it is released.
    std::lock_guard guard(radar->SectPaint);
    const std::array<int32_t, 3> r = Readings(*radar);
    if (CheckBox1->Checked()) {
      TRadar& R = *radar;
      // A reversed inclinometer reads X the other way round: its minimum follows
      // the larger means.
      const bool reversed = R.InclinometersSett() == isReverce;
      // When reversed, GXmin ends up above GXmax, and NormalisedAxis then divides by a negative
      // range, which flips the sign of X. With GXmax 100 and GXmin 300, a reading of 300 gives
      // (300 - 200) * 2 / -200 = -1, where the normal order would give 1. Each extreme keeps its
      // own window in both cases.
      incl::FeedExtreme(reversed ? R.GXmin : R.GXmax, reversed ? R.GXminArray : R.GXmaxArray, r[0], true);
      incl::FeedExtreme(reversed ? R.GXmax : R.GXmin, reversed ? R.GXmaxArray : R.GXminArray, r[0], false);
      incl::FeedExtreme(R.GYmax, R.GYmaxArray, r[1], true);
      incl::FeedExtreme(R.GYmin, R.GYminArray, r[1], false);
      incl::FeedExtreme(R.GZmax, R.GZmaxArray, r[2], true);
      incl::FeedExtreme(R.GZmin, R.GZminArray, r[2], false);
    }
    e = ExtremesOf(*radar);
    x = incl::NormalisedAxis(r[0], e.GXmax, e.GXmin);
    y = incl::NormalisedAxis(r[1], e.GYmax, e.GYmin);
    z = incl::NormalisedAxis(r[2], e.GZmax, e.GZmin);
  }
  GXmaxLabel->SetCaption(incl::ExtremeText(e.GXmax));
  GXminLabel->SetCaption(incl::ExtremeText(e.GXmin));
  GYmaxLabel->SetCaption(incl::ExtremeText(e.GYmax));
  GYminLabel->SetCaption(incl::ExtremeText(e.GYmin));
  GZmaxLabel->SetCaption(incl::ExtremeText(e.GZmax));
  GZminLabel->SetCaption(incl::ExtremeText(e.GZmin));

  // The length of the scaled vector: 0.6, 0 and 0.8 give 1. While no axis has a range yet, each
  // counts as 1 and the result is about 1.732.
  const double quality = std::sqrt(x * x + y * y + z * z);
  radar->CalibrationQuality = quality;
  const bool multiChannel = set && TControlRadar::isGPRDeviceReverseInclinometr(set->TypeGPRDevice());
  const double tilt = incl::TiltDegrees(incl::TiltSine(x, multiChannel, radar->SerNum(), radar->RadarType()));
  // The zero angle is added only for display. The zero steps get the raw tilt, so an earlier zero
  // angle does not leak into a new one.
  AngleXLabel->SetCaption(incl::TiltText(tilt + radar->ZeroAngle));

  bool stop = false;
  if (CheckBox3->Checked()) stop |= ZeroStepTrace(CheckBox3, ZeroAngle1, Image1, Image1Picture, kLeftDone, tilt, quality, e);
  if (CheckBox4->Checked()) {
    stop |= ZeroStepTrace(CheckBox4, ZeroAngle2, Image2, Image2Picture, kRightDone, tilt, quality, e);
    // Comes after ZeroStepTrace, so on the trace that ends the step the master already has its new
    // zero angle and quality.
    if (set) set->CopyAllRadarsInclinometrFromMaster();
  }
  // Reads the radar's value and not the local one, because a step that has just ended may have
  // replaced it with QualityOfFlatRanges.
  QuolityLabel->SetCaption(incl::QualityText(radar->CalibrationQuality));
  // Last: stopping waits for the radars' replies and serves messages meanwhile.
  if (stop && set) set->StopAllRadarsForInclinometr();
}

bool TInclinometerTab::ZeroStepTrace(TCheckBox* box, double& zeroAngle, TImage* image, QString& shown,
                                     const QString& done, double tilt, double quality, const incl::TExtremes& e) {
  // The first 39 traces are summed. The 40th ends the step and its own tilt is left out, so the
  // division below is by 39 and cannot be by zero.
  if (ZeroStepCount < incl::ZeroStepSamples) {
    ZeroStepSum += tilt;
    ++ZeroStepCount;
    return false;
  }
  // Not null here: PaintLastTrace returns early without a current radar.
  TRadar* radar = host_.CurrentRadar();
  box->SetChecked(false);
  // This reference is ZeroAngle1 or ZeroAngle2, so it must be set before the next line tests both.
  zeroAngle = ZeroStepSum / ZeroStepCount;
  // A mean of exactly 0 counts as not measured. Means of 3 and -1 give a zero angle of -1, which
  // turns the two positions into 2 and -2, equal tilts to either side.
  if (ZeroAngle1 != 0 && ZeroAngle2 != 0) radar->ZeroAngle = -(ZeroAngle1 + ZeroAngle2) / 2;
  SetPicture(image, shown, done);
  radar->CalibrationQuality = incl::RangesTooSmall(e) ? incl::QualityOfFlatRanges : quality;
  radar->NulingPcLoading();
  return true;
}

// ---- Closing --------------------------------------------------------------------------------

bool TInclinometerTab::CloseQuery() {
  // An unfinished calibration or zero step would store half-made values, so closing is refused
  // before anything is written.
  if (CheckBox1->Checked() || CheckBox3->Checked() || CheckBox4->Checked()) return false;
  StoreCalibration();
  if (CheckBox2->Checked()) {
    if (TRadar* radar = host_.CurrentRadar()) radar->SendCommand(bcpStop, 0, nullptr);
  }
  return true;
}

void TInclinometerTab::StoreCalibration() {
  const TRadar* radar = host_.CurrentRadar();
  TCustomIniFile* ini = host_.MainIni();
  // Without a radar or an ini nothing is stored, and CloseQuery still lets the dialog close.
  if (!radar || !ini) return;
  incl::TStoredCalibration c;
  {
    // Only the extremes need the lock; quality and zero angle are also written without it in this
    // tab.
    std::lock_guard guard(radar->SectPaint);
    c.Extremes = ExtremesOf(*radar);
  }
  c.CalibrationQuality = radar->CalibrationQuality;
  c.ZeroAngle = radar->ZeroAngle;
  incl::WriteCalibration(*ini, radar->SerNum(), c);
  host_.SaveMainIni();
}
