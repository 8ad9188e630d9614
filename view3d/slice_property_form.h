#pragma once
// TSlicePropertyForm ("Slice Property"): what "Save Depth Slices" writes, the
// current cut ("Current Depth"), PNGs from one depth to another ("From to ..")
// or one container of them ("Set of Depth Slices"), and the range: upper and
// bottom depth and the step (m, positive downwards), the number of steps
// between them and the folder the files go to.
//
// The kind is the combo's item (0 "One", 1 "Meny", 2 "Set"), which the three
// grouped buttons set. The 3D window fills the edits and the path, shows the
// dialog modally and, after "Ok" (result 1), reads the kind and the range.
// Closing makes the bottom a whole number of steps below the upper depth.
//
// Made once at start-up, owned by the application.
//
// Threads: user-interface thread only.

#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"

#include <cstdint>

class TButton;
class TComboBox;
class TDigitEdit;
class TLabel;
class TMemo;
class TPanel;
class TSpeedButton;

// The kinds of the combo, in its order.
enum TSliceRegime : uint8_t { srOne, srMany, srSet };

class TSlicePropertyForm : public TForm, public ILanguageForm {
public:
  explicit TSlicePropertyForm(TComponent* AOwner);

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The combo's kind from the pressed button.
  void OneButtonClick(TObject* Sender);
  // The panel of the kind, the dialog's height, the count for a range.
  void cbRegimeSlicesChange(TObject* Sender);
  // CountSteps = the whole steps from upper that do not pass the bottom; the
  // cuts they give shown.
  void CountSlices();
  void UpSliceDigitEditChangeFinish(TObject* Sender);
  void DownSliceDigitEditChangeFinish(TObject* Sender);
  void StepSliceDigitEditChangeFinish(TObject* Sender);

  void ReloadTexts() override;

  TSliceRegime Regime() const;

  int32_t CountSteps = 0;
  bool flRefreshDepth = false;

  TPanel* ButtonPanel = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;
  TPanel* RegimePanel = nullptr;
  TComboBox* cbRegimeSlices = nullptr;
  TSpeedButton* CurrentDepthButton = nullptr;
  TSpeedButton* FromToButton = nullptr;
  TSpeedButton* SetButton = nullptr;
  // Kind 0.
  TPanel* DepthPanel = nullptr;
  TLabel* DepthCaption = nullptr;
  TLabel* DepthLabel = nullptr;
  // Kinds 1 and 2.
  TPanel* RangePanel = nullptr;
  TLabel* UpSliceCaption = nullptr;
  TDigitEdit* UpSliceDigitEdit = nullptr;
  TLabel* DownSliceCaption = nullptr;
  TDigitEdit* DownSliceDigitEdit = nullptr;
  TLabel* StepSliceCaption = nullptr;
  TDigitEdit* StepSliceDigitEdit = nullptr;
  TLabel* CountSlicesCaption = nullptr;
  TLabel* CountSlicesLabel = nullptr;
  TLabel* PathSliceCaption = nullptr;
  TMemo* PathSliceMemo = nullptr;

protected:
  void BeforeDestruction() override;
};

// The program's dialog, made by MakeSlicePropertyForm; nullptr before and
// after.
extern TSlicePropertyForm* SlicePropertyForm;
void MakeSlicePropertyForm();
