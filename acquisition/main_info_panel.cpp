/*
 * Shows the cursor readout in a tool bar, in a large box with separate unit labels or a small
 * single-row one, and feeds it from the main window. Readout texts pass through the main window,
 * which keeps a copy and hands them to the visible box. New numbers in the large box change its
 * column positions and perhaps its width, after which the boxes are set against the right edge
 * again. A change of active window clears the old numbers first, then the active window's settings
 * choose units, device picture and box width.
 */
#include "acquisition/main_info_panel.h"

#include "acquisition/main_form.h"
#include "acquisition/topo_pictures.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/cursors.h"
#include "platform/ui/graphics.h"
#include "platform/ui/image.h"
#include "platform/ui/std_controls.h"

#include <algorithm>

namespace {

constexpr int kLargeHeight = 64;
constexpr int kSmallHeight = 40;
// Left edges of the large box's columns: X, Y, cursor distance, picture.
constexpr int kLargeX = 8;
// From here on these are the leftmost positions; PlaceUnits pushes a column right when the one
// before it needs the room.
constexpr int kLargeY = 86;
constexpr int kLargeCursor = 164;
constexpr int kLargePicture = 264;
// Left edges of the small box's row.
constexpr int kSmallCursor = 262;

// Space between a number and its unit, and between two columns.
constexpr int kUnitGap = 3;
constexpr int kColumnGap = 8;

TLabel* NewLabel(TWinControl* parent, int left, int top, bool bold) {
  auto* label = TComponent::Create<TLabel>(parent);
  label->SetParent(parent);
  label->SetBounds(left, top, 10, 20);
  if (bold) {
    label->Font()->SetHeight(-16);
    label->Font()->SetStyle(TFontStyles{fsBold});
  }
  return label;
}

// The large label wins when both boxes show. With both hidden the text reaches neither label.
void SetTextIfVisible(TLabel* large, TLabel* small, bool largeShown, bool smallShown, const QString& text) {
  if (largeShown)
    large->SetText(text);
  else if (smallShown)
    small->SetText(text);
}

}  // namespace

TInfoPanel::TInfoPanel(TWinControl* parent) : Parent(parent) {
  InfoGroupBoxLarge = TComponent::Create<TGroupBox>(parent);
  InfoGroupBoxLarge->SetParent(parent);
  InfoGroupBoxLarge->SetText(QStringLiteral("X/Y"));
  InfoGroupBoxLarge->SetBounds(0, -2, LargeWidth, kLargeHeight);
  LabelX_mLarge = NewLabel(InfoGroupBoxLarge, kLargeX, 16, true);
  LabelX_trLarge = NewLabel(InfoGroupBoxLarge, kLargeX, 38, true);
  LabelY_mLarge = NewLabel(InfoGroupBoxLarge, kLargeY, 16, true);
  LabelY_nsLarge = NewLabel(InfoGroupBoxLarge, kLargeY, 38, true);
  LabelcmCursor_mLarge = NewLabel(InfoGroupBoxLarge, kLargeCursor, 16, true);
  Label_m_tr = NewLabel(InfoGroupBoxLarge, kLargeCursor, 38, false);
  // Each unit starts at its number's left edge; PlaceUnits moves it behind the number once there
  // is one.
  UnitX_mLarge = NewLabel(InfoGroupBoxLarge, kLargeX, 16, false);
  UnitX_trLarge = NewLabel(InfoGroupBoxLarge, kLargeX, 38, false);
  UnitY_mLarge = NewLabel(InfoGroupBoxLarge, kLargeY, 16, false);
  UnitY_nsLarge = NewLabel(InfoGroupBoxLarge, kLargeY, 38, false);
  TopoDeviceImage = TComponent::Create<TImage>(InfoGroupBoxLarge);
  TopoDeviceImage->SetParent(InfoGroupBoxLarge);
  TopoDeviceImage->SetBounds(kLargePicture, 20, TopoPictureSize, TopoPictureSize);
  // Has to follow the creation of the large box's labels and picture, since it moves all of them.
  PlaceUnits();

  InfoGroupBoxSmall = TComponent::Create<TGroupBox>(parent);
  InfoGroupBoxSmall->SetParent(parent);
  InfoGroupBoxSmall->SetBounds(0, -2, SmallWidth, kSmallHeight);
  LabelX_mSmall = NewLabel(InfoGroupBoxSmall, 8, 14, false);
  LabelX_trSmall = NewLabel(InfoGroupBoxSmall, 72, 14, false);
  LabelY_mSmall = NewLabel(InfoGroupBoxSmall, 136, 14, false);
  LabelY_nsSmall = NewLabel(InfoGroupBoxSmall, 200, 14, false);
  LabelcmCursor_mSmall = NewLabel(InfoGroupBoxSmall, kSmallCursor, 14, false);
  LabelSmall_m_tr = NewLabel(InfoGroupBoxSmall, 326, 14, false);
  // Both boxes start hidden, so DispInfo writes nothing until UpdateInfoPanel shows the large one.
  InfoGroupBoxSmall->SetVisible(false);
  InfoGroupBoxLarge->SetVisible(false);
  // The parent's width follows the window only after the window's own resize
  // event: the boxes follow the parent's.
  parentResize_ = parent->OnResize;
  // The handler captures this panel, so it must not stay on the parent after the panel is gone;
  // the destructor puts the earlier one back.
  parent->OnResize = [this](TObject* sender) {
    if (parentResize_) parentResize_(sender);
    Place();
  };
}

TInfoPanel::~TInfoPanel() {
  // The parent (the window's tool bar) outlives the panel.
  Parent->OnResize = parentResize_;
}

// Sets the widths first and calls Place last, because the boxes' left edges are worked out from
// their widths.
void TInfoPanel::Check(const TInfoPanelSource& source) {
  hasWindow_ = source.HasWindow;
  if (source.HasWindow) {
    // The width last worked out by PlaceUnits, which exceeds LargeWidth when long numbers have
    // pushed the columns apart.
    InfoGroupBoxLarge->SetWidth(largeWidth_);
    InfoGroupBoxSmall->SetWidth(SmallWidth);
    // Only a wheel-triggered channel shows its device; anything else the blank picture.
    const TTopoType shown = source.RunMode == rmWheel && source.TopoType >= ttWheel && source.TopoType <= ttUnitWheelB
                                ? source.TopoType
                                : ttNil;
    DrawTopoPicture(shown, *TopoDeviceImage->Picture());
    TopoDeviceImage->Invalidate();
    const QString unit = LoadResString(source.DistanceInMetres ? SInfoUnitMetres : SInfoUnitTrace);
    Label_m_tr->SetText(unit);
    LabelSmall_m_tr->SetText(unit);
  } else {
    // Without a window the cursor column and the picture are cut off.
    InfoGroupBoxLarge->SetWidth(LabelcmCursor_mLarge->Left());
    // With its label at 262, the small box shrinks to 262. The large box's cut follows the cursor
    // column to wherever PlaceUnits last put it.
    InfoGroupBoxSmall->SetWidth(LabelcmCursor_mSmall->Left());
  }
  Place();
}

// Right edge of the rightmost visible control in the parent, or 0 if there is none.
int TInfoPanel::ControlsEnd() const {
  int taken = 0;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    const TControl* control = Parent->Controls(i);
    // The panel's own boxes must not count: Place would otherwise put them beyond their own right
    // edge and shift them further on each call.
    if (control == InfoGroupBoxLarge || control == InfoGroupBoxSmall || !control->Visible()) continue;
    taken = std::max(taken, control->Left() + control->Width());
  }
  return taken;
}

// Right-aligns both boxes without covering the other controls. With a client width of 1000, a box
// of 340 and controls ending at 500, the left edge is 660; at a client width of 700 it is 500
// rather than 360, and the box runs past the edge.
void TInfoPanel::Place() {
  const int clientWidth = Parent->ClientWidth();
  const int taken = ControlsEnd();
  for (TGroupBox* box : {InfoGroupBoxLarge, InfoGroupBoxSmall})
    box->SetBounds(std::max(clientWidth - box->Width(), taken), -2, box->Width(), box->Height());
}

// Uses the stored full width, not the box's current one, which may be cut off while no window is
// open.
int TInfoPanel::WholeBoxClientWidth() const { return ControlsEnd() + largeWidth_; }

// Lays out the large box from left to right, each column starting at its usual place or 8 pixels
// after the previous one ends. An X number 70 wide puts its unit at 8 + 70 + 3 = 81; if that unit
// is 12 wide, the column ends at 93 and Y moves from 86 to 101.
void TInfoPanel::PlaceUnits() {
  struct TUnit {
    TLabel* number;
    TLabel* unit;
    const TResourceString& text;
  };
  // The X column, then the Y column: each row's number and its unit.
  const TUnit columns[2][2] = {{{LabelX_mLarge, UnitX_mLarge, SReadoutUnitMetres},
                                {LabelX_trLarge, UnitX_trLarge, SReadoutUnitTrace}},
                               {{LabelY_mLarge, UnitY_mLarge, SReadoutUnitMetres},
                                {LabelY_nsLarge, UnitY_nsLarge, SReadoutUnitNs}}};
  const int defaultLefts[2] = {kLargeX, kLargeY};
  int end = 0;  // where the column on the left ends
  for (int c = 0; c < 2; ++c) {
    const int left = c == 0 ? defaultLefts[0] : std::max(defaultLefts[c], end + kColumnGap);
    end = left;
    for (const TUnit& u : columns[c]) {
      u.number->SetLeft(left);
      // A blank number hides its unit and takes no width, so an empty column lets the next one
      // return to its usual place.
      const bool shown = !u.number->Text().trimmed().isEmpty();
      u.unit->SetVisible(shown);
      end = std::max(end, shown ? left + u.number->Width() : left);
      if (!shown) continue;
      // In the language the program speaks now.
      u.unit->SetText(LoadResString(u.text));
      // On the number's baseline: both bottoms level.
      u.unit->SetLeft(left + u.number->Width() + kUnitGap);
      u.unit->SetTop(u.number->Top() + u.number->Height() - u.unit->Height());
      end = std::max(end, u.unit->Left() + u.unit->Width());
    }
  }
  const int cursor = std::max(kLargeCursor, end + kColumnGap);
  LabelcmCursor_mLarge->SetLeft(cursor);
  Label_m_tr->SetLeft(cursor);
  const int cursorEnd = std::max({cursor + LabelcmCursor_mLarge->Width(), cursor + Label_m_tr->Width()});
  const int picture = std::max(kLargePicture, cursorEnd + kColumnGap);
  TopoDeviceImage->SetLeft(picture);
  const int width = std::max(LargeWidth, picture + TopoPictureSize + kColumnGap);
  // The width can shrink as well as grow; only a change needs the box resized and placed again.
  if (width == largeWidth_) return;
  largeWidth_ = width;
  // Without a window the box stays cut off, and the stored width is applied by the next Check that
  // has one.
  if (hasWindow_) {
    InfoGroupBoxLarge->SetWidth(largeWidth_);
    Place();
  }
}

void TInfoPanel::DispInfo(const QString& strY_ns, const QString& strY_m, const QString& strX_tr,
                          const QString& strX_m) {
  const bool large = InfoGroupBoxLarge->Visible();
  const bool small = InfoGroupBoxSmall->Visible();
  SetTextIfVisible(LabelY_nsLarge, LabelY_nsSmall, large, small, strY_ns);
  SetTextIfVisible(LabelY_mLarge, LabelY_mSmall, large, small, strY_m);
  SetTextIfVisible(LabelX_trLarge, LabelX_trSmall, large, small, strX_tr);
  SetTextIfVisible(LabelX_mLarge, LabelX_mSmall, large, small, strX_m);
  // Column positions depend on the widths of the new texts; the small box has fixed positions.
  if (large) PlaceUnits();
}

// Empties both boxes whether visible or not, so a hidden one keeps no old numbers. The metre or
// trace caption under the cursor distance stays.
void TInfoPanel::Clear() {
  for (TLabel* label : {LabelX_mLarge, LabelX_trLarge, LabelY_mLarge, LabelY_nsLarge, LabelcmCursor_mLarge,
                        LabelX_mSmall, LabelX_trSmall, LabelY_mSmall, LabelY_nsSmall, LabelcmCursor_mSmall})
    label->SetText(QString());
  PlaceUnits();
}

// An empty text leaves the large box's last distance standing, but does blank the small box when
// that one is visible.
void TInfoPanel::DispCmCursor(const QString& cmCursor_m) {
  if (InfoGroupBoxLarge->Visible() && !cmCursor_m.isEmpty())
    LabelcmCursor_mLarge->SetText(cmCursor_m);
  else if (InfoGroupBoxSmall->Visible())
    LabelcmCursor_mSmall->SetText(cmCursor_m);
}

// ---- The main window's info panel ---------------------------------------------------------

void DUvova3DuruZuza::DispInfo(const QString& time, const QString& depth, const QString& trace,
                               const QString& distance) {
  // Kept even when there is no panel or no visible box to take the texts.
  CursorInfo = {time, depth, trace, distance};
  if (InfoPanel) InfoPanel->DispInfo(time, depth, trace, distance);
}

void DUvova3DuruZuza::DispCmCursor(const QString& text) {
  CmCursorText = text;
  if (InfoPanel) InfoPanel->DispCmCursor(text);
}

// Holds until the next Check with a window, which sets both captions again from that window's
// distance setting.
void DUvova3DuruZuza::SetUnitLabels(const QString& text) {
  if (!InfoPanel) return;
  InfoPanel->Label_m_tr->SetText(text);
  InfoPanel->LabelSmall_m_tr->SetText(text);
}

void DUvova3DuruZuza::CheckInfoPanel() {
  if (!InfoPanel) return;
  TInfoPanelSource source;
  TView2DForm* active = ActiveRadargramWindow();
  T2Dview* first = active ? active->GetView2DByIndx(0) : nullptr;
  // A window whose first channel is absent or has no settings counts as no window.
  if (first && first->Settings()) {
    source.HasWindow = true;
    T2Dview* master = active->GetView2DByIndx(active->MasterChannelIndex());
    // The master channel decides the run mode and device; the first channel stands in when the
    // master is missing or has no settings.
    const TSettingData* settings = master && master->Settings() ? master->Settings() : first->Settings();
    source.RunMode = settings->GetRunMode();
    source.TopoType = settings->GetTopoType();
    source.DistanceInMetres = active->DistanceChosen();
  }
  InfoPanel->Check(source);
}

void DUvova3DuruZuza::UpdateInfoPanel() {
  if (!InfoPanel) return;
  // Visibility is set before anything else, since DispInfo and DispCmCursor choose their box by
  // it.
  InfoPanel->InfoGroupBoxLarge->SetVisible(!RadargramWindows().empty());
  InfoPanel->InfoGroupBoxSmall->SetVisible(false);
  // The numbers are the active window's: another window's stay no longer.
  if (TForm* active = ActiveMDIChild(); active != readoutWindow_) {
    readoutWindow_ = active;
    // The kept copies go together with the labels, so neither holds numbers from the previous
    // window.
    CursorInfo = {};
    CmCursorText.clear();
    InfoPanel->Clear();
  }
  // Runs even when the active window is unchanged, as its settings may have changed.
  CheckInfoPanel();
}

void DUvova3DuruZuza::FormResize() {
  if (InfoPanel) InfoPanel->Place();
}

// Only ever widens the window, and leaves a maximized or minimized one alone. At width 800 with a
// client width of 780, the surround is 20; a readout needing 860 then asks for 880, limited to the
// work area's width.
void DUvova3DuruZuza::OpenWideEnoughForTheReadout() {
  if (!InfoPanel || WindowState() != wsNormal) return;
  // The frame and the borders around the tool bar's client area.
  const int around = Width() - InfoPanel->Parent->ClientWidth();
  int needed = around + InfoPanel->WholeBoxClientWidth();
  const TRect work = Screen->WorkAreaRect();
  if (work.Right > work.Left) needed = std::min(needed, work.Right - work.Left);
  if (Width() >= needed) return;
  // With a work area from 0 to 1280 and the window at 600, a width of 880 would end at 1480, so
  // the window moves left to 400, but never past the work area's left edge.
  SetWidth(needed);
  // Still on the screen where it fits.
  if (work.Right > work.Left && Left() + needed > work.Right) SetLeft(std::max<int>(work.Left, work.Right - needed));
}
