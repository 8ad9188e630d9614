#pragma once
// What the property panels ask of the project window that shows them, split
// by the panels that ask it. The project window implements them all; a panel
// reaches the ones it needs through TPropertyPanel (property_panel.h), so no
// panel unit sees the window's class.
//
// User-interface thread only.

#include "platform/ui/control_types.h"

#include <QString>

#include <cstdint>

class TChart;
class TImageList;
class TObject;
class TPlanningContext;
class TProfile;
class TTreeView;
class TVandrelProject;

// What every panel asks: the project, the context, and the repaints and
// selection that follow an edit.
class IPanelWindow {
public:
  virtual ~IPanelWindow() = default;
  virtual TVandrelProject* Project() = 0;
  virtual TPlanningContext& Context() const = 0;
  virtual void RepaintPlan() = 0;
  virtual void RepaintCurSite() = 0;
  // The strip of profile `index` of the selected site.
  virtual void RepaintCurProfile(int32_t index) = 0;
  virtual void RepaintStrips() = 0;
  // Selects site `site` and its profile `profile` (-1: none) in the model.
  virtual void ChangeSelected(int32_t site, int32_t profile) = 0;
  virtual void ResizeAllAxis() = 0;
  // The project tree built anew.
  virtual void CreatePrjTreeView() = 0;
};

// The project panel: the project's file, its reports and 3D models, and the
// background picture under the plan.
class IProjectPanelWindow {
public:
  virtual ~IProjectPanelWindow() = default;
  // The project's file name, which the caption shows.
  virtual QString Caption() const = 0;
  virtual bool ProjectSave(bool isNameDialog, bool isExport) = 0;
  // Writes the project file alone, where the project has one on disk: a
  // report or 3D model taken out of its lists (or named anew) stops being
  // named there at once, while the data files' pending edits wait for the
  // user's save. A project never written gets no file from it and stays
  // changed. False when nothing was written.
  virtual bool SaveProjectFileAlone() = 0;
  virtual void InsertSaveReportsSubMenu() = 0;
  virtual void InsertSave3DModelsSubMenu() = 0;
  // The tree's pictures, which the panel's lists show too.
  virtual TImageList* TreeImages() const = 0;
  virtual void RunNewReportAction() = 0;
  virtual void ReportLoadName(const QString& fileName) = 0;
  virtual void New3dModel() = 0;
  virtual void D3ModelLoadName(const QString& fileName) = 0;
  // Prepares the background for the plan's scale change (0, 0: a new picture).
  virtual bool ProjectBMPprep(long double xScale, long double yScale) = 0;
  virtual void RepaintWithoutAndWithBackground() = 0;
  virtual void ZoomXYExecute(TObject* Sender) = 0;
  virtual TChart* PlanChart() const = 0;
};

// The base-line panel: the site's title in the "Move to" menu, and the plan
// taking the keys after an edit.
class ISitePanelWindow {
public:
  virtual ~ISitePanelWindow() = default;
  virtual void CreateSubMenuMoveTo() = 0;
  virtual void FocusPlanChart() = 0;
};

// The profile panels: the selected profile's file, tree node and GPS alignment.
class IProfilePanelWindow {
public:
  virtual ~IProfilePanelWindow() = default;
  virtual void SaveProfile(bool isDialog) = 0;
  // The project tree built anew with the node of `pProfileNoCollapse` open.
  virtual void CreatePrjTreeView(TProfile* pProfileNoCollapse) = 0;
  virtual void SelectTreeSelectProfile(const QString& fileName) = 0;
  virtual void SetSinhronizeGPSprofiles() = 0;
  virtual void SetVisibleSelectedProfile() = 0;
};

// The marker and depth-slice panels: the tree's nodes and pictures, and the
// plan with its background.
class ITreePanelWindow {
public:
  virtual ~ITreePanelWindow() = default;
  virtual TTreeView* ProjectTree() const = 0;
  // The tree's picture for a colour, data kind and image kind, made on first use.
  virtual int32_t GetIconsTree(TColor color, int32_t dataKind, int32_t imageKind) = 0;
  virtual void PrjTreeViewIconReChange() = 0;
  virtual void RepaintPlanWithBackground() = 0;
};
