/*
 * Turns the radar's supply voltage, GPS state and link into small bitmaps and paints them into the
 * main window's status bar, beside a text panel of status and reports. The choice of what to show
 * is kept in functions that take plain values, while the drawing functions only fill a bitmap. On
 * a repaint, StatusBarDrawPanel reads the radar, has the picture chosen and drawn, and copies it
 * to the bar. The text takes another path: report methods store their string in a field and
 * RefreshStatusBar joins the fields into the last panel.
 */
#include "acquisition/main_status_bar.h"

#include "acquisition/main_form.h"
#include "acquisition/main_info_panel.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/buttons.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/status_bar.h"
#include "radar/control_radar.h"
#include "radar/radar.h"
#include "radar/radar_set.h"
#include "radar/radar_usb.h"
#include "radar/radar_w.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

// The three values belong together: 10.8 + 2.3 = 13.1. If one changes alone, the full voltage no
// longer ends the bar exactly at the panel's width.
constexpr long double kEmptyVolts = 10.8L;
constexpr long double kRangeVolts = 2.3L;
constexpr long double kFullVolts = 13.1L;

}  // namespace

// For ordinals 41 and 45 both power and powerStr are ignored. The 13.1 V returned for them serves
// only to fill the bar, since the text beside it says 5.0.
TVoltageShown VoltageShown(int typeGprOrdinal, long double power, const QString& powerStr) {
  if (typeGprOrdinal == 41 || typeGprOrdinal == 45)
    return {kFullVolts, QStringLiteral("5.0") + LoadResString(SVoltUnit)};
  return {power, powerStr + LoadResString(SVoltUnit)};
}

int VoltageBarEnd(int width, long double power) {
  // With a width of 300, 12.0 V gives 300 x 1.2 / 2.3 = 156.5, so the bar ends at 157; 10.0 V
  // gives -104, which becomes 0. The upper bound below is kept from going negative because
  // std::clamp needs its bounds in order.
  const int64_t x = Round(static_cast<long double>(width) * (power - kEmptyVolts) / kRangeVolts);
  // A voltage outside the range gives an empty or a full bar.
  return static_cast<int>(std::clamp<int64_t>(x, 0, std::max(width, 0)));
}

void DrawVoltagePanel(TBitmap& bitmap, int width, int height, const TVoltageShown& shown) {
  bitmap.SetSize(width, height);
  TCanvas& canvas = *bitmap.Canvas();
  const int end = VoltageBarEnd(width, shown.Power);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Pen()->SetColor(static_cast<TColor>(VoltageFullColor));
  canvas.Brush()->SetColor(static_cast<TColor>(VoltageFullColor));
  // The two fills meet at end without overlapping, and an empty one is skipped at either extreme.
  if (end > 0) canvas.FillRect({0, 0, end, height});
  canvas.Pen()->SetColor(static_cast<TColor>(VoltageEmptyColor));
  canvas.Brush()->SetColor(static_cast<TColor>(VoltageEmptyColor));
  if (end < width) canvas.FillRect({end, 0, width, height});
  // The font has to be set before the text is measured for centring further down.
  canvas.Font()->SetName(QStringLiteral("Arial"));
  canvas.Font()->SetSize(14);
  canvas.Font()->SetStyle(TFontStyles{fsBold});
  // A clear brush lets the text be written without a filled box hiding the colours behind it.
  canvas.Brush()->SetStyle(bsClear);
  const int left = RoundToInt32((width - canvas.TextWidth(shown.Text)) / 2.0);
  const int top = RoundToInt32((height - canvas.TextHeight(shown.Text)) / 2.0);
  canvas.TextOut(left, top, shown.Text);
}

// The order of the tests matters: a running check hides the picture even when the master has a
// position, and a master outside the set shows as not connected whatever its GPS state says.
TStatusPicture GpsPanelPicture(const TGpsPanelState& state) {
  if (state.CheckRunning || !state.HasMaster || !state.HasControl) return TStatusPicture::None;
  if (!state.MasterInSlot) return TStatusPicture::NotConnected;
  switch (state.Gps) {
    case gpsOn:
      return TStatusPicture::GpsLost;
    case gpsPos:
      return TStatusPicture::GpsConnect;
    case gpsNone:
    default:
      return TStatusPicture::NotConnected;
  }
}

// The connected flag counts for Wi-Fi only; a serial link shows USB whatever its value.
TStatusPicture LinkPanelPicture(TRadarLinkKind kind, bool connected) {
  switch (kind) {
    case TRadarLinkKind::Serial:
      return TStatusPicture::Usb;
    case TRadarLinkKind::WiFi:
      return connected ? TStatusPicture::WifiGreen : TStatusPicture::WifiRed;
    case TRadarLinkKind::None:
    default:
      return TStatusPicture::NotConnected;
  }
}

namespace {

// TColor holds blue in the high byte and red in the low one, so 0x002020D0 is a red.
constexpr TColor kPictureBack = 0x00F0F0F0;
constexpr TColor kDarkGrey = 0x00505050;
constexpr TColor kRed = 0x002020D0;
constexpr TColor kGreen = 0x0030A030;
constexpr TColor kAmber = 0x0000A0F0;
constexpr TColor kBlue = 0x00C06020;

// The pen takes the brush's colour too, so that ellipses get no outline of another colour.
void Solid(TCanvas& canvas, TColor color) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(color);
  canvas.Pen()->SetColor(color);
}

// A thick line made of filled squares along the segment.
void ThickLine(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color) {
  // One 2 x 2 square is set per pixel of the longer axis, which leaves no gaps. From (10, 9) to
  // (15, 6) there are 5 steps and y runs 9, 9, 8, 8, 7, 6. Equal end points give 0 steps and a
  // single square, the tests below avoiding a division by zero.
  Solid(canvas, color);
  const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  for (int i = 0; i <= steps; ++i) {
    const int x = x1 + (steps ? (x2 - x1) * i / steps : 0);
    const int y = y1 + (steps ? (y2 - y1) * i / steps : 0);
    canvas.FillRect({x - 1, y - 1, x + 1, y + 1});
  }
}

// A satellite: a body with two solar wings, in the state's colour.
void Satellite(TCanvas& canvas, TColor color) {
  // Columns 6 and 13 stay unpainted and separate the wings from the body, so the background must
  // already be there.
  Solid(canvas, color);
  canvas.FillRect({7, 7, 13, 13});
  canvas.FillRect({1, 8, 6, 12});
  canvas.FillRect({14, 8, 19, 12});
  Solid(canvas, kDarkGrey);
  canvas.FillRect({9, 13, 11, 17});
}

// Three arcs over a dot, drawn as rings cut by the background.
void WiFiFan(TCanvas& canvas, TColor color) {
  // The rings go from the outside in, because each disc covers what lies within it. The second
  // ellipse has a radius smaller by 2 around the same centre (10, 17), leaving a ring 2 pixels
  // thick.
  for (int r = 9; r >= 3; r -= 3) {
    Solid(canvas, color);
    canvas.Ellipse(10 - r, 17 - r, 10 + r, 17 + r);
    Solid(canvas, kPictureBack);
    canvas.Ellipse(12 - r, 19 - r, 8 + r, 15 + r);
  }
  // Wiping everything from row 16 down turns the rings into arcs; the dot comes last or it would
  // be wiped too.
  Solid(canvas, kPictureBack);
  canvas.FillRect({0, 16, StatusPictureSize, StatusPictureSize});
  Solid(canvas, color);
  canvas.FillRect({8, 15, 12, 19});
}

}  // namespace

// None leaves a bitmap of size 0 x 0, which StatusBarDrawPanel takes as nothing to draw.
void DrawStatusPicture(TBitmap& bitmap, TStatusPicture picture) {
  if (picture == TStatusPicture::None) {
    bitmap.SetSize(0, 0);
    return;
  }
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(StatusPictureSize, StatusPictureSize);
  TCanvas& canvas = *bitmap.Canvas();
  Solid(canvas, kPictureBack);
  canvas.FillRect({0, 0, StatusPictureSize, StatusPictureSize});
  switch (picture) {
    case TStatusPicture::NotConnected:
      // A plug with a red cross over it.
      Solid(canvas, kDarkGrey);
      canvas.FillRect({6, 4, 14, 12});
      canvas.FillRect({7, 1, 9, 4});
      canvas.FillRect({11, 1, 13, 4});
      canvas.FillRect({9, 12, 11, 19});
      ThickLine(canvas, 3, 3, 16, 16, kRed);
      ThickLine(canvas, 16, 3, 3, 16, kRed);
      break;
    case TStatusPicture::GpsLost:
      Satellite(canvas, kAmber);
      ThickLine(canvas, 3, 16, 16, 3, kRed);
      break;
    case TStatusPicture::GpsConnect:
      Satellite(canvas, kGreen);
      break;
    case TStatusPicture::Usb:
      // The trident of a USB plug.
      ThickLine(canvas, 10, 2, 10, 17, kBlue);
      ThickLine(canvas, 10, 12, 5, 7, kBlue);
      ThickLine(canvas, 10, 9, 15, 6, kBlue);
      Solid(canvas, kBlue);
      canvas.Ellipse(7, 15, 13, 20);
      canvas.FillRect({3, 4, 7, 8});
      canvas.Ellipse(13, 3, 18, 8);
      break;
    case TStatusPicture::WifiGreen:
      WiFiFan(canvas, kGreen);
      break;
    case TStatusPicture::WifiRed:
      WiFiFan(canvas, kRed);
      break;
    case TStatusPicture::None:
      break;
  }
  canvas.Flush();
}

// ---- The main window's status bar ------------------------------------------------------

void DUvova3DuruZuza::CreateStatusBarAndInfoPanel() {
  StatusBar = TComponent::Create<TStatusBar>(this);
  StatusBar->SetParent(this);
  StatusBar->Font()->SetName(QStringLiteral("Arial"));
  StatusBar->Font()->SetHeight(-19);
  // The order of these calls fixes the indexes used elsewhere: 0 voltage, 1 GPS, 2 link, and 3 the
  // text that RefreshStatusBar writes.
  StatusBar->AddPanel(300, psOwnerDraw);
  StatusBar->AddPanel(45, psOwnerDraw);
  StatusBar->AddPanel(45, psOwnerDraw);
  StatusBar->AddPanel(50, psText);
  StatusBar->OnDrawPanel = [this](TStatusBar& bar, int index, const TRect& rect) {
    StatusBarDrawPanel(bar, index, rect);
  };
  // The tool bar is the strip under the menu bar the boxes sit at the right end of.
  InfoPanel = std::make_unique<TInfoPanel>(ToolBar ? static_cast<TWinControl*>(ToolBar->Bar) : this);
  OnResize = [this](TObject*) { FormResize(); };
}

void DUvova3DuruZuza::RefreshStatusBar() {
  if (!StatusBar) return;
  // The last panel runs to the bar's end: what waits for a window's work, why
  // a recording stopped by itself and the save report follow the radar status.
  QString text = StatusGprText_;
  // Empty reports are skipped together with their four-space gap, so the others close up.
  for (const QString* part : {&WaitReport_, &StopReport_, &SaveReport_})
    if (!part->isEmpty()) text += QStringLiteral("    ") + *part;
  StatusBar->SetPanelText(3, text);
  StatusBar->Invalidate();
}

// The reason reaches the status line and the log before the box opens, since the box waits for the
// user. Once isClosedMain_ is set, no box is shown but the other two still get the reason.
void DUvova3DuruZuza::ReportRecordingStopped(const QString& reason) {
  LogPendingResume();
  StopReport_ = reason;
  RefreshStatusBar();
  // The radar's log tells the gaps of the recording; what the profile holds at
  // its stop belongs beside them.
  if (TRadar* current = radar_) current->WriteStrToLog(reason);
  if (!isClosedMain_) MessageDlg(reason, mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// Each save replaces the report of the one before; ActionsInStart clears it when a new recording
// begins.
void DUvova3DuruZuza::ReportSaved(const QStringList& files) {
  SaveReport_ = Format(LoadResString(SSavedFiles), {files.join(QStringLiteral(", "))});
  RefreshStatusBar();
}

void DUvova3DuruZuza::StatusBarDrawPanel(TStatusBar& bar, int index, const TRect& rect) {
  TCanvas& canvas = *bar.Canvas();
  TRadar* master = radar_;
  TBitmap picture;
  switch (index) {
    case 0: {
      if (!master) return;
      long double power = 0;
      QString powerStr;
      {
        // Number and text are copied under one lock so that they belong to the same reading, and
        // the lock is released before the drawing.
        std::lock_guard paint(master->SectPaint);
        power = master->Power();
        powerStr = master->PowerStr();
      }
      // Written as a negation so that a NaN is turned away as well as zero and negative values.
      if (!(power > 0)) return;
      // The types whose supply is not measured show a full bar; the radar's
      // own power stays as the radar reported it.
      const TVoltageShown shown = VoltageShown(static_cast<int>(master->RadarType()), power, powerStr);
      DrawVoltagePanel(picture, rect.Right - rect.Left, rect.Bottom - rect.Top, shown);
      break;
    }
    case 1: {
      TGpsPanelState state;
      state.CheckRunning = isCheckDeviceRunned_;
      state.HasMaster = master != nullptr;
      state.HasControl = radarSet_ != nullptr;
      // Both pointers are needed below; without either, the state keeps its defaults and
      // GpsPanelPicture gives None.
      if (state.HasMaster && state.HasControl) {
        state.MasterInSlot = radarSet_->ControlRadar.isPresentRadar(master);
        std::lock_guard paint(master->SectPaint);
        state.Gps = master->GPSstate();
      }
      DrawStatusPicture(picture, GpsPanelPicture(state));
      break;
    }
    case 2: {
      TRadarLinkKind kind = TRadarLinkKind::None;
      bool connected = false;
      // A dynamic_cast of a null pointer gives null, so without a radar both tests fail and the
      // kind stays None.
      if (dynamic_cast<TRadarUsb*>(master)) {
        kind = TRadarLinkKind::Serial;
      } else if (dynamic_cast<TRadarW*>(master)) {
        kind = TRadarLinkKind::WiFi;
        connected = master->isConnected;
      }
      DrawStatusPicture(picture, LinkPanelPicture(kind, connected));
      break;
    }
    default:
      return;
  }
  if (picture.Width() > 0 && picture.Height() > 0) canvas.Draw(rect.Left, rect.Top, picture);
}
