/*
 * Builds a borderless window from a panel, a computed picture and three labels, and shows it
 * either for a fixed time or modally. The product name and version come from one program record
 * shared by the process, which must be set before a form is created, because the constructor
 * copies the name into its label. The version is parsed only when the form is shown, and a
 * malformed one leaves its label empty.
 */
#include "shell/splash_form.h"

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/cursors.h"
#include "platform/ui/image.h"
#include "platform/ui/keys.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/url_service.h"

#include <QStringList>

#include <chrono>
#include <cmath>
#include <thread>

std::optional<std::array<uint16_t, 4>> ParseProgramVersion(const QString& text) {
  const QStringList parts = text.split(u'.');
  if (parts.size() != 4) return std::nullopt;
  std::array<uint16_t, 4> version{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const uint value = parts[i].toUInt(&ok);
    if (!ok || value > 0xFFFF) return std::nullopt;
    version[i] = static_cast<uint16_t>(value);
  }
  return version;
}

namespace {
// Created on first use, so it can be called at any point of start-up; until a program is set, both
// texts are empty.
TSplashProgram& RegisteredProgram() {
  static TSplashProgram program;
  return program;
}
}  // namespace

void SetSplashProgram(const TSplashProgram& program) { RegisteredProgram() = program; }

const TSplashProgram& SplashProgram() { return RegisteredProgram(); }

std::optional<std::array<uint16_t, 4>> ProgramVersion() { return ParseProgramVersion(SplashProgram().Version); }

QString VersionLabelText(const std::optional<std::array<uint16_t, 4>>& version) {
  if (!version) return {};
  const auto& v = *version;
  return LoadResString(SVersionPrefix) + QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

TSplashForm::TSplashForm(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetClientWidth(SplashClientWidth);
  SetClientHeight(SplashClientHeight);
  // The form sees Esc before the focused control does.
  SetKeyPreview(true);

  // The form owns this and the other controls and frees them; the member pointers only refer to
  // them.
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetColor(clBtnFace);
  // A raised frame: light on the top and left, dark on the bottom and right.
  Panel1->OnPaint = [this](TObject*) {
    TCanvas* canvas = Panel1->Canvas();
    const int w = Panel1->Width(), h = Panel1->Height();
    // Three nested outlines, 2 to 4 pixels inside the edge. The grey lines go on from where the
    // white ones ended, at the top right corner, so the order of the calls matters.
    for (int i = 2; i < 5; ++i) {
      canvas->Pen()->SetColor(clWhite);
      canvas->MoveTo(i, h - 1 - i);
      canvas->LineTo(i, i);
      canvas->LineTo(w - 1 - i, i);
      canvas->Pen()->SetColor(clGray);
      canvas->LineTo(w - 1 - i, h - 1 - i);
      canvas->LineTo(i, h - 1 - i);
    }
  };

  Image1 = new TImage(this);
  Image1->SetParent(Panel1);
  Image1->SetBounds(16, 16, 240, 285);
  // Takes its size from Image1, so the bounds have to be set before.
  DrawPicture();

  Label1 = new TLabel(this);
  Label1->SetParent(Panel1);
  Label1->SetLeft(280);
  Label1->SetTop(40);
  Label1->Font()->SetSize(24);
  Label1->Font()->SetStyle(TFontStyles{fsBold});
  Label1->SetCaption(SplashProgram().ProductName);

  VerLabel = new TLabel(this);
  VerLabel->SetParent(Panel1);
  VerLabel->SetLeft(282);
  VerLabel->SetTop(100);

  Label2 = new TLabel(this);
  Label2->SetParent(Panel1);
  Label2->SetLeft(282);
  Label2->SetTop(270);
  Label2->Font()->SetColor(clBlue);
  Label2->Font()->SetStyle(TFontStyles{fsUnderline});
  Label2->SetCursor(crHandPoint);
  Label2->SetCaption(QString::fromUtf16(ProductWebAddress));

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  for (TControl* control : {static_cast<TControl*>(Panel1), static_cast<TControl*>(Image1),
                            static_cast<TControl*>(Label1), static_cast<TControl*>(VerLabel)})
    control->OnClick = [this](TObject* sender) { Panel1Click(sender); };
  Label2->OnClick = [this](TObject* sender) { Label2Click(sender); };
}

void TSplashForm::FormShow(TObject*) { VerLabel->SetCaption(VersionLabelText(ProgramVersion())); }

void TSplashForm::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TSplashForm::Panel1Click(TObject*) { Close(); }

void TSplashForm::Label2Click(TObject*) { ShellOpenUrl(QString::fromUtf16(ProductWebAddress)); }

// Our own picture: reflections under a ground line, as a radargram shows them.
void TSplashForm::DrawPicture() {
  TBitmap* picture = Image1->Picture();
  const int w = Image1->Width(), h = Image1->Height();
  picture->SetSize(w, h);
  // The rows are written below as 32-bit words, which needs this format.
  picture->SetPixelFormat(pf32bit);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(picture->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      // Horizontal bands that fade with depth, to about 37 % at y = 180.
      double v = std::sin(y * 0.35) * std::exp(-y / 180.0);
      for (const auto& [cx, cy] : {std::pair{70.0, 90.0}, std::pair{170.0, 170.0}}) {
        const double d = std::hypot(x - cx, (y - cy) * 1.6);
        // The second factor keeps the ripples near a hyperbola with its top at (cx, cy): for (70,
        // 90) it passes y = 127 at x = 160, and 6 pixels off it the strength is down to about 37
        // %.
        v += 0.8 * std::sin(d * 0.45) * std::exp(-std::abs(y - std::hypot(x - cx, cy)) / 6.0);
      }
      const int level = std::clamp(static_cast<int>(128 + 100 * v), 0, 255);
      // The product repeats the grey level in all three colour bytes under a full alpha: 128 gives
      // 0xFF808080.
      row[x] = 0xFF000000u | static_cast<uint32_t>(level * 0x010101);
    }
  }
}

void ShowSplash(int milliseconds) {
  auto* splash = new TSplashForm(Application);
  splash->Show();
  // Painted directly, since a paint message would wait until after the sleep, which blocks this
  // thread.
  splash->Panel1->Repaint();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  splash->Hide();
  // Otherwise the form would live on with its owner, Application.
  splash->Free();
}

void ShowAbout() {
  auto* about = new TSplashForm(Application);
  about->ShowModal();
}
