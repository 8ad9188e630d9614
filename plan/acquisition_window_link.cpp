// The project window's side of the link to the acquisition program: Open In
// Talvorn for the selected profile, what the main window does through the
// window when a saved data file comes back, and the window's texts after a
// language switch.

#include "plan/project_form.h"

#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/panels.h"
#include "platform/ui/tree_view.h"
#include "profiledata/setting_data.h"
#include "project/acquisition_link.h"
#include "project/profile.h"
#include "project/progress_panel.h"
#include "project/vandrel_project.h"

#include <chrono>
#include <thread>
#include <utility>

namespace acquisition_window_link {

RESOURCESTRING(SProjectZoomOutHint, "Zoom Out");
RESOURCESTRING(SProjectZoomInHint, "Zoom In");
RESOURCESTRING(SProjectZoomWidthHint, "Zoom at Width");
RESOURCESTRING(SProjectZoomHeightHint, "Zoom at Height");
RESOURCESTRING(SProjectZoomScreenHint, "Zoom at Screen");
RESOURCESTRING(SProjectZoomSelectedHint, "Zoom at Selected");
RESOURCESTRING(SProjectAxisResizeHint, "Chart Axis Resize");
RESOURCESTRING(SProjectExportToEMF, "Export To EMF");
RESOURCESTRING(SProjectExportToDXF, "Export To DXF");
RESOURCESTRING(SProjectNewReport, "New");
RESOURCESTRING(SProjectNewReportHint, "New report");
RESOURCESTRING(SProjectTreeDelete, "Delete");
RESOURCESTRING(SProjectSetAsEtalon, "Set as Etalon");
RESOURCESTRING(SProjectReload, "Reload");
RESOURCESTRING(SProjectBatchProcessing, "Batch processing, all as selected");
RESOURCESTRING(SProjectShowHide, "Show/Hide");
RESOURCESTRING(SProjectOpenInExplorer, "Open in Explorer");

}  // namespace acquisition_window_link

void TProjectForm::OpenInTalvornActionExecute(TObject*) {
  TTreeNode* node = PrjTreeView->Selected();
  if (!node) return;
  // The acquisition program reads the file as it is on disk.
  SaveChangedDataFiles();
  // Its questions let a termination signal in: the program ends, and sends
  // nothing to the acquisition program (nor starts it).
  if (Application && Application->TakePendingTerminationSignal()) return;
  const TPrjNodeData* d = NodeData(node);
  if (!d || d->Kind != nkProfile || !d->Object || !VandrelProject) return;
  const auto* profile = static_cast<const TProfile*>(d->Object);
  if (!profile->Settings()) return;
  // A channel of a multichannel container goes as its container.
  QString file = profile->GroupRadar() > 0 ? VandrelProject->GetFileNameFRN(profile->GroupRadar()) : QString();
  if (file.isEmpty()) file = profile->Settings()->GetFileName();
  OpenInAcquisition(file);
}

TControl* TProjectForm::LinkStripBox() { return PB; }

void TProjectForm::LinkShowProgress(const QString& text) {
  LeftPanel->Hide();
  MainPanel->Hide();
  FProgressPanel->ShowProgress();
  FProgressPanel->FillProgress();
  FProgressPanel->SetProgressText(text);
  // The panel is painted before the file is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (Application) Application->ProcessMessages();
}

void TProjectForm::LinkHideProgress() {
  FProgressPanel->HideProgress();
  LeftPanel->Show();
  MainPanel->Show();
}

void TProjectForm::LinkRepaintWindow() {
  RepaintCurSite();
  RepaintPlan();
}

void TProjectForm::TakeInterfaceLanguage() {
  ReloadTexts();
  Font()->SetCharset(CharsetForLanguage(ResourceLanguage()));
}

void TProjectForm::ReloadTexts() {
  using namespace acquisition_window_link;
  const std::pair<TAction*, const TResourceString*> hints[] = {
      {ZoomMinus, &SProjectZoomOutHint},          {ZoomPlus, &SProjectZoomInHint},
      {ZoomX, &SProjectZoomWidthHint},            {ZoomY, &SProjectZoomHeightHint},
      {ZoomXY, &SProjectZoomScreenHint},          {ZoomCenter, &SProjectZoomSelectedHint},
      {AxisSeriesResize, &SProjectAxisResizeHint},
  };
  for (const auto& [action, text] : hints) action->SetHint(LoadResString(*text));
  struct TActionTexts {
    TAction* Action;
    const TResourceString* Caption;
    const TResourceString* Hint;
  };
  const TActionTexts texts[] = {
      {ExportToEMFaction, &SProjectExportToEMF, &SProjectExportToEMF},
      {ExportToDXFAction, &SProjectExportToDXF, &SProjectExportToDXF},
      {NewReportAction, &SProjectNewReport, &SProjectNewReportHint},
      {TreeDelAction, &SProjectTreeDelete, &SProjectTreeDelete},
      {TreeSetEtalonAction, &SProjectSetAsEtalon, &SProjectSetAsEtalon},
      {TreeReloadProfileAction, &SProjectReload, &SProjectReload},
      {OpenInTalvornAction, &SOpenInTalvorn, &SOpenInTalvorn},
      {ChangeallToolsasEtalonAction, &SProjectBatchProcessing, &SProjectBatchProcessing},
      {TreeVisibleAction, &SProjectShowHide, &SProjectShowHide},
      {OpenInExplorerAction, &SProjectOpenInExplorer, &SProjectOpenInExplorer},
  };
  for (const TActionTexts& t : texts) {
    t.Action->SetCaption(LoadResString(*t.Caption));
    t.Action->SetHint(LoadResString(*t.Hint));
  }
}
