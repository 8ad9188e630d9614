#pragma once
// The property panels of the project window: what every panel shares (its kind
// and its window), the table of panel makers by kind, and the small interfaces
// through which the window reaches the members of a few panel kinds. A panel
// reaches its window through the interfaces of panel_windows.h, split by the
// panels that call them.
//
// Each panel unit registers its maker once (RegisterPanelMaker); a kind without
// a maker shows no panel. The window owns the panel it shows and frees it when
// another one takes its place (CloseCurFrame).
//
// User-interface thread only.

#include "plan/panel_windows.h"
#include "platform/ui/messages.h"
#include "platform/ui/scroll_box.h"
#include "project/planning_shell.h"

#include <cstdint>
#include <functional>

class TProjectForm;
class TTreeNode;

enum class TPanelKind : uint8_t {
  Project,
  BaseLine,
  Profile,        // a single-channel profile
  ProfileMaster,  // the master channel of a multichannel recording
  ProfileSlave,   // a slave channel, or a linear GPS profile
  ObjMarker,
  SurfMarker,
  PolyLineMarker,
  Scans,  // the depth-slice folder
  Scan,   // one depth slice
  Shape,
};
constexpr int kPanelKindCount = static_cast<int>(TPanelKind::Shape) + 1;

// What a panel is opened for; -1 / nullptr where it does not apply.
struct TPanelTarget {
  int32_t Site = -1;
  int32_t Profile = -1;
  int32_t Marker = -1;  // marker number within its profile
  int32_t Scan = -1;
  TTreeNode* Node = nullptr;
};

class TPropertyPanel : public TCustomFrame {
public:
  TPropertyPanel(TProjectForm* window, TPanelKind kind);
  TPanelKind Kind() const { return kind_; }
  // The window that shows the panel, as every panel reaches it.
  IPanelWindow* Window() const;
  bool IsProfilePanel() const {
    return kind_ == TPanelKind::Profile || kind_ == TPanelKind::ProfileMaster || kind_ == TPanelKind::ProfileSlave;
  }
  // Fills the panel's fields from the window's project for target.
  virtual void InitPanel(const TPanelTarget& target) { (void)target; }

protected:
  // The same window, as the panels of a few kinds reach it further.
  IProjectPanelWindow* ProjectWindow() const;
  ISitePanelWindow* SiteWindow() const;
  IProfilePanelWindow* ProfileWindow() const;
  ITreePanelWindow* TreeWindow() const;

private:
  TProjectForm* window_;
  TPanelKind kind_;
};

// The base-line panel as the window reaches it.
class IBaseLinePanel {
public:
  virtual ~IBaseLinePanel() = default;
  // The speed-of-light field (m/us x 1000 as the site keeps it).
  virtual void SetSpeedLightField(int32_t speed) = 0;
  // The count and total length of the site's profiles, shown again after
  // profiles came or went.
  virtual void RefreshProfilesSummary() = 0;
  // Moves the base point by (dx, dy) metres as its X and Y fields' changes do.
  virtual void NudgeBasePoint(long double dx, long double dy) = 0;
};

// A panel whose edit fields take keys the window would otherwise act on.
class IPanelEditFocus {
public:
  virtual ~IPanelEditFocus() = default;
  virtual bool EditFocused() const = 0;
};

// A marker panel whose marker follows the cursor while it is dragged on the strips.
class IMarkerMovePanel {
public:
  virtual ~IMarkerMovePanel() = default;
  // The marker moved to trace and sample (object markers) or trace (surface markers).
  virtual void MoveNode(int32_t trace, int32_t sample) = 0;
};

// An object or surface marker's panel: the marker it shows.
class IShownMarker {
public:
  virtual ~IShownMarker() = default;
  virtual TMarkerPanelSelection ShownMarker() const = 0;
};

// Sent to the project window by a panel's OK button: the panel closes (a
// project, profile, base-line or object-marker panel with the property box, a
// surface-marker panel leaving the box shown; other panels stay).
constexpr UINT WM_CLOSEPROPERTYPANEL = WM_USER + 422;

// Makes a panel of its kind, owned by window, not yet placed.
using TPanelMaker = std::function<TPropertyPanel*(TProjectForm* window)>;
// Registers (or with an empty maker removes) the maker of kind; the last one wins.
void RegisterPanelMaker(TPanelKind kind, TPanelMaker maker);
// A new panel of kind, or nullptr when no maker is registered.
TPropertyPanel* MakePropertyPanel(TPanelKind kind, TProjectForm* window);
