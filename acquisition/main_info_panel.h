#pragma once
// The main window's X/Y info panel: the cursor's position in the active
// radargram window (Y in ns and m, X in traces and m), the cursor distance and
// the picture of the window's distance-measuring device. Two boxes: the large
// one (caption "X/Y", two rows, the picture) and a one-row small one, which
// the window keeps hidden. Both sit at the right edge of the parent's client
// area, two pixels above its top; the main window gives them its tool bar as
// the parent, the strip right under its menu bar, so nothing covers their top
// row. A box never covers the parent's buttons: in a window too narrow for
// both it starts where the last button ends and is cut at the right.
//
// The window hands over bare numbers; the large box writes each one's unit
// beside it (X: m and trace, Y: m and ns), and none beside a blank.
//
// Threads: user-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "profiledata/gpr_constants.h"

#include <QString>

#include <functional>

class TGroupBox;
class TObject;
class TImage;
class TLabel;
class TWinControl;

RESOURCESTRING(SInfoUnitMetres, ", m");
RESOURCESTRING(SInfoUnitTrace, " trace");
RESOURCESTRING(SReadoutUnitMetres, "m");
RESOURCESTRING(SReadoutUnitNs, "ns");
RESOURCESTRING(SReadoutUnitTrace, "trace");

// What the info panel shows of the active window.
struct TInfoPanelSource {
  // A window is current and its channel 0 has settings.
  bool HasWindow = false;
  // The master channel's run mode and measuring device.
  TRunMode RunMode = rmStep;
  TTopoType TopoType = ttNil;
  // The window's Distance item is checked: distances in metres.
  bool DistanceInMetres = false;
};

class TInfoPanel {
public:
  // The boxes and labels are owned by parent.
  explicit TInfoPanel(TWinControl* parent);
  ~TInfoPanel();
  TInfoPanel(const TInfoPanel&) = delete;
  TInfoPanel& operator=(const TInfoPanel&) = delete;

  static constexpr int LargeWidth = 304;
  static constexpr int SmallWidth = 371;

  // Widths, picture and unit labels for the source, then Place.
  void Check(const TInfoPanelSource& source);
  // Each box at the right edge of the parent's client area, top -2, but not
  // left of the end of the parent's other visible controls.
  void Place();
  // The parent's client width that shows the parent's other visible controls
  // and, beside them, the whole large box as a current window's readout needs it.
  int WholeBoxClientWidth() const;
  // The four texts into the large box when it is visible, else into the
  // small one when that is.
  void DispInfo(const QString& strY_ns, const QString& strY_m, const QString& strX_tr, const QString& strX_m);
  // The cursor distance, likewise; an empty text leaves the large box as it is.
  void DispCmCursor(const QString& cmCursor_m);
  // Every number blank, the cursor distance too: another window became active.
  void Clear();

  TWinControl* Parent = nullptr;
  TGroupBox* InfoGroupBoxLarge = nullptr;
  TLabel* LabelX_mLarge = nullptr;
  TLabel* LabelX_trLarge = nullptr;
  TLabel* LabelY_mLarge = nullptr;
  TLabel* LabelY_nsLarge = nullptr;
  TLabel* LabelcmCursor_mLarge = nullptr;
  TLabel* Label_m_tr = nullptr;
  // The units beside LabelX_mLarge, LabelX_trLarge, LabelY_mLarge, LabelY_nsLarge.
  TLabel* UnitX_mLarge = nullptr;
  TLabel* UnitX_trLarge = nullptr;
  TLabel* UnitY_mLarge = nullptr;
  TLabel* UnitY_nsLarge = nullptr;
  TImage* TopoDeviceImage = nullptr;
  TGroupBox* InfoGroupBoxSmall = nullptr;
  TLabel* LabelX_mSmall = nullptr;
  TLabel* LabelX_trSmall = nullptr;
  TLabel* LabelY_mSmall = nullptr;
  TLabel* LabelY_nsSmall = nullptr;
  TLabel* LabelcmCursor_mSmall = nullptr;
  TLabel* LabelSmall_m_tr = nullptr;

private:
  // Where the parent's own visible controls (the tool bar's buttons) end.
  int ControlsEnd() const;
  // Each unit right after its number, hidden while the number is blank; each
  // column after the one on its left by a gap, and the large box as wide as
  // its columns and the picture need (LargeWidth at least).
  void PlaceUnits();
  // The large box's width while a window is current.
  int largeWidth_ = LargeWidth;
  bool hasWindow_ = false;
  // What the parent did on a resize before the panel joined in.
  std::function<void(TObject*)> parentResize_;
};
