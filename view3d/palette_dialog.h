#pragma once
// TPropertyPalMakerForm ("Palette 3D View"): the start palette of the 3D view.
// Its editor's palette colours the volume's faces after a model was opened,
// and its current library record is what the 3D window takes when it is
// shown. The program never shows it; the user picks palettes on the 3D
// window's own palette tab, from the same library (palette_library.h).
//
// Made once at start-up (its set-up runs on creation and once more from the
// start-up, before the 3D window's second set-up), and set up again by a
// language switch before the 3D window.
//
// Threads: user-interface thread only.

#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TButtonGroup;
class TImage;
class TPalMaker;
class TPaletteLibrary;

class TPropertyPalMakerForm : public TForm, public ILanguageForm {
public:
  explicit TPropertyPalMakerForm(TComponent* AOwner);
  ~TPropertyPalMakerForm() override;

  void FormCreate(TObject* Sender);
  // The library file, its records, the first one current; a second run leaves
  // the same state.
  void StartCreate();
  // (Re)reads the library into PalArray, the thumbnails and the buttons.
  void LoadPaletteLibrary();
  // The first record current (not loaded); the editor's palette on the colour
  // column.
  void SetStartPalette();
  // The editor's palette on the colour column (the 3D window then takes it for
  // its faces).
  void ChangeInterpolPal();

  void ReloadTexts() override;

  TPalMaker* PalMaker1 = nullptr;
  TImage* ColorImage = nullptr;
  TButtonGroup* PalButtonGroup = nullptr;
  std::unique_ptr<TPaletteLibrary> PaletteLibrary;
  std::vector<int32_t> PalArray;
  QString PalFileName;
  int32_t CurrentPal = 0;

protected:
  void BeforeDestruction() override;
};

// The program's palette dialog, made by MakePropertyPalMakerForm; nullptr
// before and after.
extern TPropertyPalMakerForm* PropertyPalMakerForm;
void MakePropertyPalMakerForm();
