// The radargram window's Palettes page (the palette control, the preview, the
// library buttons) and its simple page (palettes, zoom, stretch, surface
// markers). The preview is palette_preview.h, the simple steps simple_mode.h,
// the library file profiledata/palette_stream_library.h.

#include "radargram/view2d_form.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_group.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/image.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/pal_maker.h"
#include "profiledata/palette_stream_library.h"
#include "profiledata/setting_data.h"
#include "profiledata/palette_preview.h"
#include "radargram/simple_mode.h"

RESOURCESTRING(SSavePalette, "Save Palette");
RESOURCESTRING(SSavePaletteHint, "Save the current palette in the Palettes library");
RESOURCESTRING(SSimplePalettes, "Palettes");
RESOURCESTRING(SSimpleZoom, "Zoom");
RESOURCESTRING(SSimpleStretch, "Stretch");
RESOURCESTRING(SPaletteNotInLibrary, "There is no palette %d in the palette library.");
RESOURCESTRING(SPaletteLibraryNotRead, "The palette library \"%s\" could not be read; nothing was changed.");
RESOURCESTRING(SPaletteLibraryNotWritten, "The palette library \"%s\" could not be written; it stays as it was.");

namespace {

// The cursor shown over the palette buttons while Ctrl is held (deleting).
constexpr TCursor kDeletePaletteCursor = 9;

// The name is appended directly, with no separator added here, so the result depends on how
// ProgramFolder() ends its path.
QString PaletteLibraryPath() { return ProgramFolder() + QStringLiteral("palset"); }

// The sign of number picks the argument: zero or more fills a %d text with the number, and the
// default of -1 fills a %s text with the library path. The text passed in must match that choice,
// so SPaletteNotInLibrary goes with an index and the two file messages go without one.
void ReportLibrary(TResourceString text, int number = -1) {
  const QString message = number >= 0 ? Format(LoadResString(text), {number})
                                      : Format(LoadResString(text), {PaletteLibraryPath()});
  MessageDlg(message, mtError, {mbOK}, 0);
}

TLabel* NewSimpleLabel(TComponent* owner, TWinControl* parent, const char* name, int left, int top) {
  auto* label = new TLabel(owner);
  label->SetName(QString::fromLatin1(name));
  label->SetParent(parent);
  label->SetBounds(left, top + 4, 60, 16);
  return label;
}

}  // namespace

// ---- Controls ---------------------------------------------------------------------------------

void TView2DForm::BuildPaletteControls() {
  // The two events have separate jobs: OnPaint recolours the window's bitmaps, OnChange stores the
  // defaults. OnPaint is connected before ColorImage is created further down, which is why
  // PalMaker1Paint tests that pointer.
  PalMaker1->OnPaint = [this](TObject* sender) { PalMaker1Paint(sender); };
  PalMaker1->OnChange = [this](TObject* sender) { PalMaker1Change(sender); };
  PalMaker2 = new TPalMaker(this);
  PalMaker2->SetName(QStringLiteral("PalMaker2"));

  SampleImage = new TImage(this);
  SampleImage->SetName(QStringLiteral("SampleImage"));
  SampleImage->SetParent(PalTabSheet);
  SampleImage->SetBounds(4, 59, 188, 242);
  ColorImage = new TImage(this);
  ColorImage->SetName(QStringLiteral("ColorImage"));
  ColorImage->SetParent(PalTabSheet);
  // Same top and height as SampleImage, so the colour column lines up row for row with the sample
  // beside it; DrawPalettePreview also takes the column's height from SampleImage.
  ColorImage->SetBounds(197, 59, 22, 242);
  ColorImage->SetStretch(true);
  BitBtn3 = new TBitBtn(this);
  BitBtn3->SetName(QStringLiteral("BitBtn3"));
  BitBtn3->SetParent(PalTabSheet);
  BitBtn3->SetBounds(70, 302, 100, 26);
  BitBtn3->SetCaption(LoadResString(SSavePalette));
  BitBtn3->SetHint(LoadResString(SSavePaletteHint));
  BitBtn3->OnClick = [this](TObject* sender) { BitBtn3Click(sender); };
  PalButtonGroup = new TButtonGroup(this);
  PalButtonGroup->SetName(QStringLiteral("PalButtonGroup"));
  PalButtonGroup->SetParent(PalTabSheet);
  PalButtonGroup->SetBounds(4, 346, 200, 400);
  PalButtonGroup->SetButtonWidth(190);
  PalButtonGroup->OnButtonClicked = [this](int index, TShiftState shift) { PalButtonGroupButtonClicked(index, shift); };
  // The click event carries the Ctrl state itself; this handler is only needed for the cursor.
  PalButtonGroup->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
    PalButtonGroupMouseMove(sender, shift, x, y);
  };

  // The simple page: three of its large buttons step through palettes, zoom
  // and stretch, each with its value beside it.
  const struct {
    TSpeedButton* button;
    TResourceString caption;
    // The address of the form's own label field, so that the loop below can store each new label
    // in it.
    TLabel** label;
    const char* name;
  } stepButtons[] = {
      {SimplePalettesSpeedButton, SSimplePalettes, &SimplePaletteLabel, "SimplePaletteLabel"},
      {SimpleZoomSpeedButton, SSimpleZoom, &SimpleZoomLabel, "SimpleZoomLabel"},
      {SimpleStretchSpeedButton, SSimpleStretch, &SimpleStretchLabel, "SimpleStretchLabel"},
  };
  for (const auto& step : stepButtons) {
    step.button->SetCaption(LoadResString(step.caption));
    // A width of 150 goes with the labels' left edge at 164, which puts each value to the right of
    // its button.
    step.button->SetWidth(150);
    *step.label = NewSimpleLabel(this, SimpleTabSheet, step.name, 164, step.button->Top());
  }
  // The gain button only gets a value label here; its caption and click handler are not set in
  // this method.
  MultGainLabel = NewSimpleLabel(this, SimpleTabSheet, "MultGainLabel", 164, SimpleGainSpeedButton->Top());
  SimplePaletteLabel->SetCaption(QStringLiteral("0"));
  MultGainLabel->SetCaption(QStringLiteral("0"));
  SimplePaletteImage = new TImage(this);
  SimplePaletteImage->SetName(QStringLiteral("SimplePaletteImage"));
  SimplePaletteImage->SetParent(SimpleTabSheet);
  // Placed 8 pixels below the speed panel, so it follows the panel's position and height at the
  // time of this call. It stays without a picture until a palette is loaded from the library.
  SimplePaletteImage->SetBounds(8, SimpleSpeedPanel->Top() + SimpleSpeedPanel->Height() + 8, 200, 16);
  SimplePaletteImage->SetStretch(true);
  SimplePalettesSpeedButton->OnClick = [this](TObject* sender) { SimplePalettesSpeedButtonClick(sender); };
  SimpleZoomSpeedButton->OnClick = [this](TObject* sender) { SimpleZoomSpeedButtonClick(sender); };
  SimpleStretchSpeedButton->OnClick = [this](TObject* sender) { SimpleStretchSpeedButtonClick(sender); };
  // Both marker buttons share one handler. It looks for a marker near the current position instead
  // of checking which button was pressed, so the sender does not matter.
  for (TSpeedButton* button : {SimpleSurfMarkerSpeedButton, SimpleDelSurfMarkerSpeedButton})
    button->OnClick = [this](TObject* sender) { SimpleSurfMarkerSpeedButtonClick(sender); };

  // Has to come last, because it dereferences both preview images and draws with their sizes.
  DrawPalettePreview();
}

void TView2DForm::DrawPalettePreview() {
  TBitmap& column = *ColorImage->Picture();
  // The column is drawn before SetPal puts the current palette into it. Later palette changes
  // reach it through PalMaker1Paint, which swaps the colours without drawing the column again.
  palette_preview::DrawColorColumn(column, SampleImage->Height());
  PalMaker1->SetPal(&column);
  TBitmap& line = *SampleImage->Picture();
  // The sample is a 24-bit picture and holds its colours directly, so a palette change does not
  // recolour it.
  line.SetPixelFormat(pf24bit);
  line.SetSize(SampleImage->Width(), SampleImage->Height());
  palette_preview::DrawSampleLine(*line.Canvas(), line.Width(), line.Height());
  SampleImage->Invalidate();
  ColorImage->Invalidate();
}

// ---- The library ----------------------------------------------------------------------------

void TView2DForm::PalReadAll() {
  // Clearing comes first, so the group ends up empty when there is no palette store. This method
  // only rebuilds the buttons from what the store already holds; reading the library again is the
  // job of the store's own PalReadAll.
  PalButtonGroup->ClearItems();
  if (!shell_.Palettes) return;
  PalButtonGroup->SetImages(shell_.Palettes->PalettePreviews());
  const size_t count = shell_.Palettes->PaletteOffsets().size();
  // The item number is both the image index and the palette's place in the list.
  // PalButtonGroupButtonClicked relies on that when it uses the button index to look up the
  // palette's bytes.
  for (size_t i = 0; i < count; ++i) PalButtonGroup->AddItem(static_cast<int>(i));
  PalButtonGroup->Invalidate();
}

void TView2DForm::PalButtonGroupButtonClicked(int Index, TShiftState Shift) {
  // The palettes as the buttons show them: the other program may have changed
  // the file since, so a palette is taken by its bytes, not by its place.
  const std::vector<QByteArray> listed = shell_.Palettes ? shell_.Palettes->PaletteStreams() : std::vector<QByteArray>{};
  // Without a palette store the list is empty and this is false for every index, so the later uses
  // of shell_.Palettes are reached only when it exists. With three palettes listed, indices 0 to 2
  // pass and 3 is refused.
  const bool inLibrary = Index >= 0 && Index < static_cast<int>(listed.size());
  if (Shift.Contains(ssCtrl)) {
    PalButtonGroup->SetCursor(crCross);
    if (!inLibrary) return ReportLibrary(SPaletteNotInLibrary, Index);
    // The store is read again only when the file is known to differ from the buttons: after a
    // removal, or when the palette was already gone. After a read or write failure the buttons
    // stay as they are.
    switch (RemovePaletteFromLibrary(PaletteLibraryPath(), listed, Index)) {
      case prRemoved: shell_.Palettes->PalReadAll(); break;
      case prNoSuchPalette:
        // Removed by the other program meanwhile: the buttons show the library as it is now.
        ReportLibrary(SPaletteNotInLibrary, Index);
        shell_.Palettes->PalReadAll();
        break;
      case prUnreadable: ReportLibrary(SPaletteLibraryNotRead); break;
      case prWriteFailed: ReportLibrary(SPaletteLibraryNotWritten); break;
    }
    return;
  }
  PalButtonGroup->SetCursor(crDefault);
  if (!inLibrary) return ReportLibrary(SPaletteNotInLibrary, Index);
  // Covers both fetching the palette from the file and parsing it. An EStreamError from either
  // step ends in the same message and skips the strip, the saved defaults and the repaint below.
  try {
    // An empty result means the library no longer holds these bytes, which is handled apart from a
    // file that cannot be read.
    const std::optional<QByteArray> stream = ListedPaletteNow(PaletteLibraryPath(), listed, Index);
    if (!stream) {
      // Removed by the other program meanwhile: the buttons show the library as it is now.
      ReportLibrary(SPaletteNotInLibrary, Index);
      return shell_.Palettes->PalReadAll();
    }
    TMemoryStream palette(*stream);
    // A palette that does not read leaves the control as it was; a good one
    // redraws it, which recolours the window (PalMaker1Paint).
    PalMaker1->LoadFromStream(palette);
  } catch (const EStreamError&) {
    return ReportLibrary(SPaletteLibraryNotRead);
  }
  // Reached only after a successful load, so the simple page's strip shows the palette now in
  // force.
  SimplePaletteImage->Picture()->Assign(*PalMaker1->GetBmp());
  SimplePaletteImage->Invalidate();
  SaveDefault();
  PaintAllScreen();
}

void TView2DForm::PalButtonGroupMouseMove(TObject* /*Sender*/, TShiftState Shift, int /*X*/, int /*Y*/) {
  // The cursor is chosen on mouse movement, so pressing or releasing Ctrl over a still mouse shows
  // only at the next move.
  PalButtonGroup->SetCursor(Shift.Contains(ssCtrl) ? kDeletePaletteCursor : crDefault);
}

// Returns false when the append raises EStreamError; the store is then not read again and the
// defaults are not saved. On success the store is read again so that it includes the new palette.
bool TView2DForm::SavePaletteToLibrary() {
  try {
    AppendPaletteToLibrary(PaletteLibraryPath(), PalMaker1->PalettePoints());
  } catch (const EStreamError&) {
    ReportLibrary(SPaletteLibraryNotWritten);
    return false;
  }
  if (shell_.Palettes) shell_.Palettes->PalReadAll();
  SaveDefault();
  return true;
}

void TView2DForm::BitBtn3Click(TObject* /*Sender*/) { SavePaletteToLibrary(); }

// ---- Applying the palette ---------------------------------------------------------------------

void TView2DForm::PalMaker1Paint(TObject* /*Sender*/) {
  // While the layout reports one of these states nothing is touched, not even the preview column
  // at the end.
  const IRadargramLayoutShell& layout = *shell_.Layout;
  if (layout.isActivatedClosed() || layout.isCloseChild() || layout.StartResize()) return;
  // Only the colour tables change: an 8-bit picture keeps its indices. A
  // display bitmap holding the composed overlays (32 bits) has no indices to
  // recolour and keeps its pixels.
  const auto recolour = [this](TBitmap* bitmap) {
    // The null test belongs here because the strips and display bitmaps below are passed without a
    // check of their own.
    if (bitmap && !bitmap->Empty() && bitmap->PixelFormat() == pf8bit) PalMaker1->SetPal(bitmap);
  };
  for (int i = 0; i < kChannelSlots; ++i) {
    TBitmap* display = Bmp_[static_cast<size_t>(i)].get();
    if (!display || display->Empty()) continue;
    // Recolouring comes before ClearBackImage and MakeZoomBmp, so that whatever they derive from
    // this picture starts from the new colours.
    recolour(display);
    ClearBackImage(i);
    MakeZoomBmp(i);
  }
  if (shell_.Recording->RadarStarted()) {
    for (int i = 0; i < kChannelSlots; ++i) {
      TBitmap* strip = OnlineStrips.Full[static_cast<size_t>(i)].get();
      // The full strip decides for the whole slot: without it the visible strip is skipped too.
      // For a slot already handled above, recolouring the display bitmap again just sets the same
      // colours.
      if (!strip || strip->Empty()) continue;
      recolour(strip);
      recolour(OnlineStrips.Visible[static_cast<size_t>(i)].get());
      recolour(Bmp_[static_cast<size_t>(i)].get());
      // The online painter draws the channel again.
      ClearBackImage(i);
    }
  }
  if (ColorImage) {
    recolour(ColorImage->Picture());
    ColorImage->Invalidate();
  }
}

// Loading a palette from the library does not depend on this event, since
// PalButtonGroupButtonClicked calls SaveDefault itself.
void TView2DForm::PalMaker1Change(TObject* /*Sender*/) { SaveDefault(); }

// ---- Simple page ----------------------------------------------------------------------------------

void TView2DForm::SimplePalettesSpeedButtonClick(TObject* /*Sender*/) {
  // No palette store counts as an empty library: the index and label are still updated, but no
  // palette is applied. Otherwise the step acts as a click on that library button with the current
  // keyboard state, so holding Ctrl takes the delete branch there.
  const int count = shell_.Palettes ? static_cast<int>(shell_.Palettes->PaletteOffsets().size()) : 0;
  simpleState_.SimpleIndexPal = simple_mode::NextPaletteIndex(simpleState_.SimpleIndexPal, count);
  SimplePaletteLabel->SetCaption(QString::number(simpleState_.SimpleIndexPal));
  // An empty library has nothing to choose.
  if (count > 0) PalButtonGroupButtonClicked(simpleState_.SimpleIndexPal, KeyboardShiftState());
}

void TView2DForm::SimpleZoomSpeedButtonClick(TObject* /*Sender*/) {
  const simple_mode::TSimpleZoomStep step = simple_mode::NextSimpleZoom(display_.ZoomFactor);
  if (step.FitHeight)
    ZoomToWH(ZoomToHeight);
  else
    display_.ZoomFactor = step.Factor;
  // Must follow the new zoom factor, because in simple mode this call writes the zoom label from
  // display_.ZoomFactor.
  ApplySimpleStretch();
  Zoom();
  ShowInfo();
  FormResize(nullptr);
  SetScrollBars();
}

void TView2DForm::SimpleStretchSpeedButtonClick(TObject* /*Sender*/) {
  simpleState_.SimpleIndexStretch = simple_mode::NextStretchIndex(simpleState_.SimpleIndexStretch);
  ApplySimpleStretch();
  // ApplySimpleStretch has already called this with false and settled which stretch is in force;
  // this second call passes true for the mode that resulted.
  ApplyProportional(true);
}

void TView2DForm::ApplySimpleStretch() {
  // Outside simple mode the stretch mode and both labels are left alone, although the zoom and
  // stretch steps call this every time.
  if (!shell_.Layout->SimpleMode()) return;
  proportional_ = simple_mode::StretchMode(simpleState_.SimpleIndexStretch);
  SimpleZoomLabel->SetCaption(simple_mode::ZoomLabel(display_.ZoomFactor));
  ApplyProportional(false);
  // A profile too long for the stretch falls back to 1:1 (with the message):
  // the index and its label follow what was applied.
  simpleState_.SimpleIndexStretch = simple_mode::StretchIndexOf(proportional_);
  SimpleStretchLabel->SetCaption(simple_mode::StretchLabel(simpleState_.SimpleIndexStretch));
}

// Shows either the add or the delete button, and with Delete set first removes the marker found.
// The result tells whether a marker was found, not whether one remains: if marker 2 is found and
// Delete is true, it is removed, the add button appears and the method still returns true.
bool TView2DForm::UpdateSimpleMarkerButtons(bool Delete) {
  T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  TSurfeMarkersData* marks = master ? master->Settings()->SurfaceMarkersArray : nullptr;
  // A marker array exists only if master does, so PosTraces() is not called on a null view. -1
  // stands for no marker nearby.
  const int found = marks ? simple_mode::FindNearSurfaceMarker(*marks, master->PosTraces()) : -1;
  const bool removed = found >= 0 && Delete;
  if (removed) marks->DeleteMark(found);
  const bool showDelete = found >= 0 && !removed;
  SimpleSurfMarkerSpeedButton->SetVisible(!showDelete);
  SimpleDelSurfMarkerSpeedButton->SetVisible(showDelete);
  return found >= 0;
}

void TView2DForm::SimpleSurfMarkerSpeedButtonClick(TObject* /*Sender*/) {
  // Any deletion happens inside this call. What follows either adds a marker, when none was found,
  // or just refreshes after the removal.
  const bool found = UpdateSimpleMarkerButtons(true);
  const bool recording = shell_.Recording->RadarStarted();
  if (recording && !found) {
    // The online painter adds the marker at the next trace it paints.
    topoState_.ReadyTopo = true;
    return;
  }
  T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  TSurfeMarkersData* marks = master ? master->Settings()->SurfaceMarkersArray : nullptr;
  if (!marks) return;
  if (!found) {
    // Add takes a 32-bit position, so the 64-bit trace number is limited to that range first:
    // 3000000000 would be stored as 2147483647 instead of wrapping to a negative value. The name
    // uses the count before adding, so with three markers present the new one is S3.
    const int64_t position = std::clamp<int64_t>(master->PosTraces(), INT32_MIN, INT32_MAX);
    marks->Add(0, static_cast<int32_t>(position), QStringLiteral("S") + QString::number(marks->Count()));
  }
  // Runs after an addition and after a removal alike. The markers are put in order before the
  // coordinates, the object tree and the master channel's picture are brought up to date.
  marks->Sort();
  GPSarrayToMetres();
  PrepareObjectsTreeAll();
  PaintToScreen(channels_.MasterChannal);
}
