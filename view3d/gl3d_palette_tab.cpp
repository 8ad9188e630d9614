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
  // The rows are registered only when the lookup by name finds nothing, so a cursor already known
  // under this name is kept and a further call does not register it again.
  const QString name = QStringLiteral("PALETTE3DDELETE");
  if (!LoadCursor(name)) {
    const QStringList rows{
        QStringLiteral("......#........."), QStringLiteral("......#........."), QStringLiteral("......#........."),
        QStringLiteral("......#........."), QStringLiteral("......#........."), QStringLiteral("......#........."),
        QStringLiteral("#############..."), QStringLiteral("......#........."), QStringLiteral("......#..#######"),
        QStringLiteral("......#..#.....#"), QStringLiteral("......#..#######"), QStringLiteral("......#........."),
        QStringLiteral("......#........."), QStringLiteral("................"), QStringLiteral("................"),
        QStringLiteral("................")};
    // The two sixes are the crossing of the strokes, counted from 0: column 6 is the vertical
    // stroke and row 6 the horizontal one. Redrawing the rows means moving these numbers along.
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
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    grey.palPalEntry[static_cast<size_t>(i)] = TPaletteEntry{v, v, v, PC_RESERVED};
  }
  return grey;
}

}  // namespace
}  // namespace gl3d_palette_tab

void Tgl3DForm::CreateGrayLogPalette() {
  palette_.Pal = std::make_unique<TMaxLogPalette>(gl3d_palette_tab::GreyLogPalette());
}

// Works before CreateGrayLogPalette has run: without a stored palette the same grey entries are
// built on the spot. The handle is not kept here.
HPALETTE Tgl3DForm::GetGrayPalette() const {
  return CreatePalette(palette_.Pal ? *palette_.Pal : gl3d_palette_tab::GreyLogPalette());
}

// ---- the tab ------------------------------------------------------------------------------------------

void Tgl3DForm::InitPaletteTab() {
  // PalMaker1 stands for the whole group: once it exists, the controls, the library object and the
  // cursor are not made again. A later call repeats the layout, the preview and the loading of the
  // library.
  if (!palTab_.PalMaker1) {
    palTab_.PalMaker1 = new TPalMaker(this);
    palTab_.PalMaker1->SetName(QStringLiteral("PalMaker1"));
    palTab_.PalMaker1->SetParent(palTab_.PalPanel);
    // The handler draws into ColorImage, so nothing may change PalMaker1 until that image has been
    // created below.
    palTab_.PalMaker1->OnChange = [this](TObject* sender) { PalMaker1Change(sender); };
    palTab_.SampleImage = new TImage(this);
    palTab_.SampleImage->SetName(QStringLiteral("SampleImage"));
    palTab_.SampleImage->SetParent(palTab_.PalPanel);
    palTab_.ColorImage = new TImage(this);
    palTab_.ColorImage->SetName(QStringLiteral("ColorImage"));
    palTab_.ColorImage->SetParent(palTab_.PalPanel);
    palTab_.ColorImage->SetStretch(true);
    palTab_.PalButtonGroup = new TButtonGroup(this);
    palTab_.PalButtonGroup->SetName(QStringLiteral("PalButtonGroup"));
    palTab_.PalButtonGroup->SetParent(pages_.PalTabSheet);
    // The parent is the tab sheet, not PalPanel, so these coordinates count from the sheet. The
    // other controls placed here sit in the panel and count from its corner.
    palTab_.PalButtonGroup->SetBounds(4, 366, 200, 240);
    palTab_.PalButtonGroup->SetButtonWidth(190);
    palTab_.PalButtonGroup->OnButtonClicked = [this](int index, TShiftState shift) {
      PalButtonGroupButtonClicked(index, shift);
    };
    palTab_.PalButtonGroup->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
      PalButtonGroupMouseMove(sender, shift, x, y);
    };
    palTab_.SavePaletteButton->OnClick = [this](TObject*) { AddPaletteToLibrary(); };
    palette_.PaletteLibrary = std::make_unique<TPaletteLibrary>(this);
    gl3d_palette_tab::RegisterDeleteCursor();
  }
  // 1: the layout.
  palTab_.PalMaker1->SetBounds(4, 17, 200, 39);
  // Both images start at 59 and are 242 high, so the colour column stands level with the sample.
  // Across, the sample ends at 4 + 188 = 192 and the column starts at 197; below, both end at 301
  // and the button starts at 302.
  palTab_.SampleImage->SetBounds(4, 59, 188, 242);
  palTab_.ColorImage->SetBounds(197, 59, 22, 242);
  palTab_.SavePaletteButton->SetBounds(70, 302, palTab_.SavePaletteButton->Width(),
                                       palTab_.SavePaletteButton->Height());
  palTab_.PalPanel->SetHeight(332);
  // 2-4: the colour column and the sample line.
  palette_preview::DrawColorColumn(*palTab_.ColorImage->Picture(), palTab_.SampleImage->Height());
  // The drawing goes straight into the image's own bitmap, sized from the control, so SetBounds
  // has to come first. The Invalidate calls after it bring both pictures to the screen.
  TBitmap& line = *palTab_.SampleImage->Picture();
  line.SetPixelFormat(pf24bit);
  line.SetSize(palTab_.SampleImage->Width(), palTab_.SampleImage->Height());
  palette_preview::DrawSampleLine(*line.Canvas(), line.Width(), line.Height());
  palTab_.SampleImage->Invalidate();
  palTab_.ColorImage->Invalidate();
  // 5: the library.
  palette_.PalFileName = ProgramFolder() + QStringLiteral("palset");
  LoadPaletteLibrary();
  SelectFirstPalette();
}

// The one way the list is refreshed: at the start, after an append, after a delete and after a
// failed read. Positions are fetched after Load and the buttons filled last, so that a button's
// index and the same index in PalArray mean the same palette.
void Tgl3DForm::LoadPaletteLibrary() {
  palette_.PaletteLibrary->SetFileName(palette_.PalFileName);
  palette_.PaletteLibrary->Load(*palTab_.PalMaker1);
  palette_.PalArray = palette_.PaletteLibrary->Positions();
  FillPaletteButtons();
}

void Tgl3DForm::FillPaletteButtons() { palette_.PaletteLibrary->FillButtons(*palTab_.PalButtonGroup); }

// An empty library leaves CurrentPal and the preview as they are. Otherwise the preview is
// coloured, but the volume's palette is not changed here, unlike in ApplyCurrentPalette.
void Tgl3DForm::SelectFirstPalette() {
  if (palette_.PalArray.empty()) return;
  palette_.CurrentPal = palette_.PalArray.front();
  palTab_.PalMaker1->SetPal(palTab_.ColorImage->Picture());
  palTab_.ColorImage->Invalidate();
}

// The reload after the append brings the new palette into PalArray and gives it a button.
void Tgl3DForm::AddPaletteToLibrary() {
  palette_.PaletteLibrary->Append(*palTab_.PalMaker1);
  LoadPaletteLibrary();
}

// With Ctrl a click deletes the palette, without it the click loads the palette into the editor
// and applies it. The Ctrl branch returns early, so a deletion never changes CurrentPal.
void Tgl3DForm::PalButtonGroupButtonClicked(int Index, TShiftState Shift) {
  if (Shift.Contains(ssCtrl)) {
    palTab_.PalButtonGroup->SetCursor(crCross);
    // The first palette is the start palette and stays.
    if (Index < 1) return;
    // Removed or not, the buttons then show the library as it is now: the
    // acquisition program may have changed it since the listing.
    palette_.PaletteLibrary->Remove(Index);
    LoadPaletteLibrary();
    return;
  }
  palTab_.PalButtonGroup->SetCursor(crDefault);
  // When the read fails, CurrentPal stays. An index the library should have means the buttons may
  // be out of date, so the list is loaded again; an index outside the library, such as -1, is
  // ignored.
  if (!palette_.PaletteLibrary->ReadRecord(Index, *palTab_.PalMaker1)) {
    if (Index >= 0 && Index < palette_.PaletteLibrary->Count()) LoadPaletteLibrary();
    return;
  }
  // PalArray is indexed without a check of its own: the line relies on the successful read above
  // and on PalArray being as long as the library.
  palette_.CurrentPal = palette_.PalArray[static_cast<size_t>(Index)];
  ApplyCurrentPalette();
}

// Runs on mouse movement, so the cursor follows a press or release of Ctrl at the next move over
// the buttons.
void Tgl3DForm::PalButtonGroupMouseMove(TObject*, TShiftState Shift, int, int) {
  palTab_.PalButtonGroup->SetCursor(Shift.Contains(ssCtrl) ? gl3d_palette_tab::kDeletePaletteCursor : crDefault);
}

void Tgl3DForm::PalMaker1Change(TObject*) { ApplyCurrentPalette(); }

// Shared by edits in PalMaker1 and clicks on a palette button. The editor's palette goes first to
// the colour column and then, as a log palette, to the volume's bitmaps.
void Tgl3DForm::ApplyCurrentPalette() {
  palTab_.PalMaker1->SetPal(palTab_.ColorImage->Picture());
  palTab_.ColorImage->Invalidate();
  ChangeBMPInterpolPal(palTab_.PalMaker1->GetLogPal());
}

// ---- the palette dialog's side ---------------------------------------------------------------------

void Tgl3DForm::TakeStartPalette() {
  // Without the dialog the current palette stays as it was.
  if (PropertyPalMakerForm) palette_.CurrentPal = PropertyPalMakerForm->CurrentPal;
}

// Takes the palette from the dialog's own PalMaker1, not from the editor on this tab. The dialog
// updates itself first, then its log palette is handed on.
void Tgl3DForm::ApplyVolumePalette() {
  if (!PropertyPalMakerForm) return;
  PropertyPalMakerForm->ChangeInterpolPal();
  ChangeBMPInterpolPal(PropertyPalMakerForm->PalMaker1->GetLogPal());
}
