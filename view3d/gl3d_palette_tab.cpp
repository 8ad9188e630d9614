// The 3D window's palette tab: the grey palette of its faces, the palette
// editor with its preview (the sample trace as a line and through the palette),
// and the palette library (palette_library.h) as one button per palette.

#include "view3d/gl3d_form.h"

#include "platform/rtl/paths.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_group.h"
#include "platform/ui/buttons.h"
#include "platform/ui/cursors.h"
#include "platform/ui/image.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "profiledata/pal_maker.h"
#include "profiledata/palette_preview.h"
#include "view3d/palette_dialog.h"
#include "view3d/palette_library.h"

namespace gl3d_palette_tab {
namespace {

// The cursor slot shown over the palette buttons while Ctrl is held.
constexpr TCursor kDeletePaletteCursor = 103;

// A cross with a minus sign beside it: a click deletes.
void RegisterDeleteCursor() {
  const QString name = QStringLiteral("PALETTE3DDELETE");
  if (!LoadCursor(name)) {
    const QStringList rows{
        QStringLiteral("......#........."), QStringLiteral("......#........."), QStringLiteral("......#........."),
        QStringLiteral("......#........."), QStringLiteral("......#........."), QStringLiteral("......#........."),
        QStringLiteral("#############..."), QStringLiteral("......#........."), QStringLiteral("......#..#######"),
        QStringLiteral("......#..#.....#"), QStringLiteral("......#..#######"), QStringLiteral("......#........."),
        QStringLiteral("......#........."), QStringLiteral("................"), QStringLiteral("................"),
        QStringLiteral("................")};
    RegisterCursorResource(name, TCursorImage{rows, 6, 6});
  }
  Screen->SetCursors(kDeletePaletteCursor, LoadCursor(name));
}

}  // namespace
}  // namespace gl3d_palette_tab

// ---- the grey palette ------------------------------------------------------------------------------

namespace gl3d_palette_tab {
namespace {

// Entry i = (i, i, i), flag 1; version 0x300.
TMaxLogPalette GreyLogPalette() {
  TMaxLogPalette grey;
  grey.palVersion = 0x300;
  grey.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    grey.palPalEntry[static_cast<size_t>(i)] = TPaletteEntry{v, v, v, PC_RESERVED};
  }
  return grey;
}

}  // namespace
}  // namespace gl3d_palette_tab

void Tgl3DForm::CreateGrayLogPalette() { Pal = std::make_unique<TMaxLogPalette>(gl3d_palette_tab::GreyLogPalette()); }

HPALETTE Tgl3DForm::GetGrayPalette() const { return CreatePalette(Pal ? *Pal : gl3d_palette_tab::GreyLogPalette()); }

// ---- the tab ------------------------------------------------------------------------------------------

void Tgl3DForm::InitPaletteTab() {
  if (!PalMaker1) {
    PalMaker1 = new TPalMaker(this);
    PalMaker1->SetName(QStringLiteral("PalMaker1"));
    PalMaker1->SetParent(PalPanel);
    PalMaker1->OnChange = [this](TObject* sender) { PalMaker1Change(sender); };
    SampleImage = new TImage(this);
    SampleImage->SetName(QStringLiteral("SampleImage"));
    SampleImage->SetParent(PalPanel);
    ColorImage = new TImage(this);
    ColorImage->SetName(QStringLiteral("ColorImage"));
    ColorImage->SetParent(PalPanel);
    ColorImage->SetStretch(true);
    PalButtonGroup = new TButtonGroup(this);
    PalButtonGroup->SetName(QStringLiteral("PalButtonGroup"));
    PalButtonGroup->SetParent(PalTabSheet);
    PalButtonGroup->SetBounds(4, 366, 200, 240);
    PalButtonGroup->SetButtonWidth(190);
    PalButtonGroup->OnButtonClicked = [this](int index, TShiftState shift) { PalButtonGroupButtonClicked(index, shift); };
    PalButtonGroup->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
      PalButtonGroupMouseMove(sender, shift, x, y);
    };
    SavePaletteButton->OnClick = [this](TObject*) { AddPaletteToLibrary(); };
    PaletteLibrary = std::make_unique<TPaletteLibrary>(this);
    gl3d_palette_tab::RegisterDeleteCursor();
  }
  // 1: the layout.
  PalMaker1->SetBounds(4, 17, 200, 39);
  SampleImage->SetBounds(4, 59, 188, 242);
  ColorImage->SetBounds(197, 59, 22, 242);
  SavePaletteButton->SetBounds(70, 302, SavePaletteButton->Width(), SavePaletteButton->Height());
  PalPanel->SetHeight(332);
  // 2-4: the colour column and the sample line.
  palette_preview::DrawColorColumn(*ColorImage->Picture(), SampleImage->Height());
  TBitmap& line = *SampleImage->Picture();
  line.SetPixelFormat(pf24bit);
  line.SetSize(SampleImage->Width(), SampleImage->Height());
  palette_preview::DrawSampleLine(*line.Canvas(), line.Width(), line.Height());
  SampleImage->Invalidate();
  ColorImage->Invalidate();
  // 5: the library.
  PalFileName = ProgramFolder() + QStringLiteral("palset");
  LoadPaletteLibrary();
  SelectFirstPalette();
}

void Tgl3DForm::LoadPaletteLibrary() {
  PaletteLibrary->SetFileName(PalFileName);
  PaletteLibrary->Load(*PalMaker1);
  PalArray = PaletteLibrary->Positions();
  FillPaletteButtons();
}

void Tgl3DForm::FillPaletteButtons() { PaletteLibrary->FillButtons(*PalButtonGroup); }

void Tgl3DForm::SelectFirstPalette() {
  if (PalArray.empty()) return;
  CurrentPal = PalArray.front();
  PalMaker1->SetPal(ColorImage->Picture());
  ColorImage->Invalidate();
}

void Tgl3DForm::AddPaletteToLibrary() {
  PaletteLibrary->Append(*PalMaker1);
  LoadPaletteLibrary();
}

void Tgl3DForm::PalButtonGroupButtonClicked(int Index, TShiftState Shift) {
  if (Shift.Contains(ssCtrl)) {
    PalButtonGroup->SetCursor(crCross);
    // The first palette is the start palette and stays.
    if (Index < 1) return;
    if (PaletteLibrary->Remove(Index)) LoadPaletteLibrary();
    return;
  }
  PalButtonGroup->SetCursor(crDefault);
  if (!PaletteLibrary->ReadRecord(Index, *PalMaker1)) return;
  CurrentPal = PalArray[static_cast<size_t>(Index)];
  ApplyCurrentPalette();
}

void Tgl3DForm::PalButtonGroupMouseMove(TObject*, TShiftState Shift, int, int) {
  PalButtonGroup->SetCursor(Shift.Contains(ssCtrl) ? gl3d_palette_tab::kDeletePaletteCursor : crDefault);
}

void Tgl3DForm::PalMaker1Change(TObject*) { ApplyCurrentPalette(); }

void Tgl3DForm::ApplyCurrentPalette() {
  PalMaker1->SetPal(ColorImage->Picture());
  ColorImage->Invalidate();
  ChangeBMPInterpolPal(PalMaker1->GetLogPal());
}

// ---- the palette dialog's side ---------------------------------------------------------------------

void Tgl3DForm::TakeStartPalette() {
  if (PropertyPalMakerForm) CurrentPal = PropertyPalMakerForm->CurrentPal;
}

void Tgl3DForm::ApplyVolumePalette() {
  if (!PropertyPalMakerForm) return;
  PropertyPalMakerForm->ChangeInterpolPal();
  ChangeBMPInterpolPal(PropertyPalMakerForm->PalMaker1->GetLogPal());
}
