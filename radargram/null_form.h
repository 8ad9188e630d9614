#pragma once
// TNullForm: the "Set zero depth level" dialog of a radargram window. A vertical
// track bar over the samples of the active channel's trace sets its time zero
// (NullShift) as it moves; the label beside it shows the shift as a depth;
// "Auto" runs the automatic search. Changes apply at once; there is no cancel.
//
// The window creates the dialog for its "Set Zero Level" button, shows it
// modally and frees it. While it exists it is the unit-wide dialog (NullForm()),
// so that the automatic search moves its track bar instead of storing the zero
// itself.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/forms.h"

#include <cstdint>

class TBitBtn;
class TLabel;
class TTrackBar;
class T2Dview;

RESOURCESTRING(SSetZeroDepthLevel, "Set zero depth level");
RESOURCESTRING(SShiftM, "Shift, m");
RESOURCESTRING(SAutoZero, "Auto");
RESOURCESTRING(SOkZero, "OK");

// What the zero-level dialog asks of the radargram window whose active channel
// it edits; the window implements it. User-interface thread only.
class IZeroLevelWindow {
public:
  virtual ~IZeroLevelWindow() = default;
  // The channel the dialog edits when it is shown, and a channel's store
  // (nullptr outside the shown channels).
  virtual int ZeroLevelChannel() const = 0;
  virtual T2Dview* ZeroLevelStore(int channel) const = 0;
  // sample x SpanWidth x OverStep / 1000 of the channel's settings, ns.
  virtual long double ZeroTimeOf(int indx, int32_t sample) const = 0;
  // The zero-level line of a channel across its top axis at the zero's time.
  virtual void RepaintNull(int indx) = 0;
  // The automatic time zero of a channel.
  virtual void AutomaticNull(int iNumView) = 0;
};

class TNullForm : public TForm {
public:
  // window: the radargram window whose active channel is edited; it outlives the
  // dialog. The dialog becomes the unit-wide one until it goes.
  TNullForm(TComponent* AOwner, IZeroLevelWindow& window);
  ~TNullForm() override;

  QString WindowClassName() const override { return QStringLiteral("TNullForm"); }

  void FormShow();
  void TrackBarNullDepthChange();
  void BitBtnAutomaticClick();
  // The track bar takes the zero the window's automatic search found.
  void SetZeroPosition(int sample);

private:
  // The tests read the dialog's controls through the radargram window's probe.
  friend class TView2DFormProbe;
  TTrackBar* TrackBarNullDepth = nullptr;
  TLabel* ShiftLabel = nullptr;
  TLabel* LabelNullDepth = nullptr;
  TBitBtn* BitBtnAutomatic = nullptr;
  TBitBtn* OKBitBtn = nullptr;
  // The channel being edited.
  int NumEditView = 0;
  IZeroLevelWindow& window_;
  // Set while FormShow fills the track bar, so that filling it stores nothing.
  bool filling_ = false;
};

// The dialog while it exists; nullptr otherwise.
TNullForm* NullForm();
