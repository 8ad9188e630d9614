#pragma once
// TProjectPropertyFrame: the property panel of the project node: the summary of
// sites, profiles and their length, the plan's background picture (open,
// calibrate through the "Background Properties" dialog, clear), the geographic
// reference point (typed in the "Coordinates" dialog) and two small trees of
// the project's 3D views and reports with their commands.
//
// The panel belongs to its project window and reads the window's project when
// it is filled; every command writes through at once.
//
// User-interface thread only.

#include "plan/property_panel.h"
#include "platform/rtl/resource_strings.h"

#include <QString>
#include <QStringList>

#include <memory>

class TAction;
class TActionList;
class TBitmap;
class TDigitEdit;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TPopupMenu;
class TSpeedButton;
class TTreeNode;
class TTreeView;
class TVandrelProject;

RESOURCESTRING(SNumberOfSites, "Number of sites: %d");
RESOURCESTRING(SNumberOfProfiles, "Number of profiles: %d");
RESOURCESTRING(STotalLengthOfProfiles, "Total length of profiles: 0.0 m");
RESOURCESTRING(S3dViewsRoot, "3dViews");
RESOURCESTRING(SReportsRoot, "Reports");
RESOURCESTRING(SDelete3DViewQuestion, "Delete 3D View %s");
RESOURCESTRING(SDeleteReportQuestion, "Delete Report %s?");
RESOURCESTRING(SReportFileNotDeleted, "%s could not be deleted; the project keeps the report %s.");
RESOURCESTRING(SOpenViviraReport, "Open Vivira Report");
RESOURCESTRING(SCannotReadPicture, "Cannot read the picture %s:\r\n%s");

// Icons of the two trees (indices into the project window's tree image list).
constexpr int kTreeIconRoot = 1;
constexpr int kTreeIcon3dView = 34;
constexpr int kTreeIconReport = 35;
constexpr int kTreeIconMissingFile = 33;

// The summary of the project panel: sites, profiles and their total plan length.
QString ProjectSummaryText(const TVandrelProject& project);

// The Delete Report of the project panel and of the report editor, once the
// user answered Yes to SDeleteReportQuestion: the report file and its picture
// beside it (ReportPictureName), as they are now, each through the file guard.
// A file that may not go (one read only in part), or that could not be
// deleted, is told, naming it; neither goes when either may not. True when
// no report file is left (a picture that could not be deleted after it is
// told).
bool DeleteReportFiles(const QString& report);

// The name of a background copy: beside the project file when its name has a
// folder, else in the picture's folder; the project name less its last seven
// characters followed by "_backplane.jpg".
QString BackgroundCopyName(const QString& projectFileName, const QString& pictureFileName);

class TProjectPropertyFrame : public TPropertyPanel {
public:
  explicit TProjectPropertyFrame(TProjectForm* window);

  void InitPanel(const TPanelTarget& target) override;
  // Fills the panel from the window's project (nothing without one).
  void init();

  // ---- background picture ----
  void sbOpenBMPClick(TObject* Sender);
  void sbBMPmeasurClick(TObject* Sender);
  void sbClearClick(TObject* Sender);
  // ---- reference point ----
  void sbGPSClick(TObject* Sender);

  // ---- the two trees ----
  // Enables the tree commands by the selected nodes.
  void UpdateTreeActions();
  void TreeOpen3dActionExecute(TObject* Sender);
  void TreeChangePath3dActionExecute(TObject* Sender);
  void TreeDel3dActionExecute(TObject* Sender);
  void TreeNew3dActionExecute(TObject* Sender);
  void TreeOpenReportActionExecute(TObject* Sender);
  void TreeChangePathReportActionExecute(TObject* Sender);
  void TreeDelReportActionExecute(TObject* Sender);
  void TreeNewReportActionExecute(TObject* Sender);

  TLabel* PropertyLabel = nullptr;
  TGroupBox* GroupBMP = nullptr;
  TSpeedButton* sbOpenBMP = nullptr;
  TSpeedButton* sbBMPmeasur = nullptr;
  TSpeedButton* sbClear = nullptr;
  TLabel* FileNameLabel = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TDigitEdit* YGPSDigitEdit = nullptr;  // latitude
  TDigitEdit* XGPSDigitEdit = nullptr;  // longitude
  TSpeedButton* sbGPS = nullptr;
  TTreeView* TreeView3d = nullptr;
  TTreeView* TreeViewReport = nullptr;
  TPopupMenu* Popup3d = nullptr;
  TPopupMenu* PopupReport = nullptr;
  TActionList* TreeActions = nullptr;
  TAction* TreeOpen3dAction = nullptr;
  TAction* TreeChangePath3dAction = nullptr;
  TAction* TreeDel3dAction = nullptr;
  TAction* TreeNew3dAction = nullptr;
  TAction* TreeOpenReportAction = nullptr;
  TAction* TreeChangePathReportAction = nullptr;
  TAction* TreeDelReportAction = nullptr;
  TAction* TreeNewReportAction = nullptr;
  TSpeedButton* sbNew3d = nullptr;
  TSpeedButton* sbNewReport = nullptr;
  TOpenDialog* OpenBackBMPDialog = nullptr;

private:
  void FillReferencePoint(TVandrelProject& project);
  void FillTree(TTreeView& tree, const QStringList& entries, const QString& rootText, int fileIcon);
  // The selected entry node of tree (not its root), or nullptr.
  static TTreeNode* SelectedEntry(TTreeView& tree);
  void DeleteEntry(TTreeView& tree, bool models);
  void ReloadEntry(TTreeView& tree, bool models);
  // Prepares the plan copy of the background and repaints the plan without and
  // then with it; drops the background when it cannot be prepared.
  void ShowNewBackground(TVandrelProject& project);
};

// Registers the makers of the project and base-line panels.
void RegisterProjectAndBaseLinePanels();
