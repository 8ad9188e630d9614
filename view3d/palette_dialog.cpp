/*
 * Builds the palette form in code and connects its editor, colour column and buttons with a
 * palette library. The constructor only creates the parts and stores the creation handler;
 * FormCreate leads to StartCreate, which names the file, loads the library and picks the start
 * palette. That order matters, as each step uses what the one before has set.
 */
#include "view3d/palette_dialog.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_group.h"
#include "platform/ui/image.h"
#include "profiledata/pal_maker.h"
#include "profiledata/palette_preview.h"
#include "view3d/palette_library.h"

RESOURCESTRING(S3DPaletteDialogCaption, "Palette 3D View");

TPropertyPalMakerForm* PropertyPalMakerForm = nullptr;

TPropertyPalMakerForm::TPropertyPalMakerForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(0, 0, 240, 440);
  PalMaker1 = new TPalMaker(this);
  PalMaker1->SetName(QStringLiteral("PalMaker1"));
  PalMaker1->SetParent(this);
  PalMaker1->SetBounds(4, 17, 200, 39);
  ColorImage = new TImage(this);
  ColorImage->SetName(QStringLiteral("ColorImage"));
  ColorImage->SetParent(this);
  ColorImage->SetBounds(197, 59, 22, 242);
  ColorImage->SetStretch(true);
  PalButtonGroup = new TButtonGroup(this);
  PalButtonGroup->SetName(QStringLiteral("PalButtonGroup"));
  PalButtonGroup->SetParent(this);
  PalButtonGroup->SetBounds(4, 306, 200, 100);
  PalButtonGroup->SetButtonWidth(190);
  // Must exist before FormCreate runs, since StartCreate uses it without a test.
  PaletteLibrary = std::make_unique<TPaletteLibrary>(this);
  palette_preview::DrawColorColumn(*ColorImage->Picture(), ColorImage->Height());
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  ReloadTexts();
}

// Defined here, where TPaletteLibrary is a complete type, because the unique_ptr member has to
// delete it.
TPropertyPalMakerForm::~TPropertyPalMakerForm() = default;

void TPropertyPalMakerForm::BeforeDestruction() {
  // Only the instance the global points to clears it, so destroying another one leaves the pointer
  // intact.
  if (PropertyPalMakerForm == this) PropertyPalMakerForm = nullptr;
  TForm::BeforeDestruction();
}

void TPropertyPalMakerForm::FormCreate(TObject*) { StartCreate(); }

void TPropertyPalMakerForm::StartCreate() {
  PalFileName = ProgramFolder() + QStringLiteral("palset");
  LoadPaletteLibrary();
  SetStartPalette();
}

void TPropertyPalMakerForm::LoadPaletteLibrary() {
  PaletteLibrary->SetFileName(PalFileName);
  // The editor is passed because a missing library file is created with its current palette as the
  // first record.
  PaletteLibrary->Load(*PalMaker1);
  // PalArray is a copy of the positions, so it is out of date after a later load of the library
  // unless it is taken again.
  PalArray = PaletteLibrary->Positions();
  PaletteLibrary->FillButtons(*PalButtonGroup);
}

void TPropertyPalMakerForm::SetStartPalette() {
  // Holds the value of the first PalArray entry, not its index; 0 stands for an empty library.
  CurrentPal = PalArray.empty() ? 0 : PalArray.front();
  PalMaker1->SetPal(ColorImage->Picture());
  ColorImage->Invalidate();
}

void TPropertyPalMakerForm::ChangeInterpolPal() {
  // Refreshes the column as SetStartPalette does but leaves CurrentPal unchanged.
  PalMaker1->SetPal(ColorImage->Picture());
  ColorImage->Invalidate();
}

void TPropertyPalMakerForm::ReloadTexts() { SetCaption(LoadResString(S3DPaletteDialogCaption)); }

void MakePropertyPalMakerForm() {
  PropertyPalMakerForm = TComponent::Create<TPropertyPalMakerForm>(Application);
}
