// Closing the 3D window (its save question, emptying the scene, unbinding),
// the question before a model's parameters change, deleting the shown model
// and handing a picture of the view to the report editor.

#include "plan/project_form.h"
#include "plan/project_panel.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/cursors.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "profiledata/digit_edit.h"
#include "project/vandrel_project.h"
#include "scene3d/objects.h"
#include "scene3d/stage_viewer.h"
#include "view3d/gl3d_form.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"
#include "view3d/view3d_texts.h"

#include <QFile>

#include <cmath>

namespace {

// The cursor shown while a step runs, and the previous one back whatever
// ends it.
class TCursorScope {
public:
  explicit TCursorScope(TCursor cursor) : previous_(Screen->Cursor()) { Screen->SetCursor(cursor); }
  ~TCursorScope() { Screen->SetCursor(previous_); }
  TCursorScope(const TCursorScope&) = delete;
  TCursorScope& operator=(const TCursorScope&) = delete;

private:
  TCursor previous_;
};

}  // namespace

// The save question of a changed model: Yes saves (the model stays changed
// when the save did not happen), No or no choice forgets the change, Cancel
// keeps it.
void Tgl3DForm::AskToSaveModel() {
  if (AskBeforeReplacingModel() == mrNo) model_.isChange = false;
}

int Tgl3DForm::AskBeforeReplacingModel() {
  const int answer = MessageDlg(LoadResString(S3DViewWasChanged), mtConfirmation, mbYesNoCancel, 0);
  if (answer == mrYes) return Save3dModel(false) ? mrYes : mrCancel;
  return answer == mrCancel ? mrCancel : mrNo;
}

// ---- closing ----------------------------------------------------------------------------------

void Tgl3DForm::FormCloseQuery(TObject*, bool& CanClose) {
  if (building_) {
    // The build runs to its end first (a run stops first); then the window is
    // asked again.
    if (interpolRunning_) run_.isBreakInterpol = true;
    CanClose = false;
    DeferWhileBuilding([this] { Close(); }, false);
    return;
  }
  if (model_.isChange) {
    // Nobody is there to answer while the program ends on a signal.
    if (Application && Application->ClosingForSignal())
      KeepModelUnattended();
    else
      AskToSaveModel();
  }
  CanClose = !model_.isChange;
}

void Tgl3DForm::FormClose(TObject*, TCloseAction&) {
  // A flight's steps would move a camera over an emptied scene.
  StopCameraFlight();
  model_.Name3dModelStart.clear();
  FreeProfilePoints();
  FreeInterpolVolume();
  ClearSceneObjects();
  FreeAxisObject();
  FreeFaceBitmaps();
  ResetShowList();
  while (!model_.arProfile.empty()) model_.arProfile.pop_back();
  SetOwnerMenuEntry(LoadResString(S3DMenuNew));
  faces_.FacePlanes.fill(nullptr);
  Owner_UnitForm_ = nullptr;
}

void Tgl3DForm::FreeProfilePoints() {
  for (const auto& profile : model_.arProfile) profile->FreePoints();
}

void Tgl3DForm::ClearSceneObjects() {
  TCursorScope hourglass(crHourGlass);
  for (int i = scene_.DummyCube1->Count() - 1; i >= view_.DummyCube_ChuldNumStart; --i) {
    scene_.DummyCube1->Children(i)->Free();
  }
}

void Tgl3DForm::FreeFaceBitmaps() {
  for (auto& picture : faces_.FaceBitmaps) picture.reset();
  for (auto& picture : faces_.FaceBitmapCopies) picture.reset();
}

void Tgl3DForm::FormDestroy(TObject*) {
  run_.FnArray.clear();
  run_.FnArray.shrink_to_fit();
  for (auto& picture : faces_.FaceBitmapsMirrored) picture.reset();
}

// ---- the question before a change -----------------------------------------------------------------

void Tgl3DForm::QuerySaveChanged3DModel(TControl* Control) {
  if (!model_.isChange) return;
  // A control being dragged ends its drag before the question appears.
  auto* windowed = dynamic_cast<TWinControl*>(Control);
  if (windowed && windowed->Focused() &&
      (dynamic_cast<TRangeSelector*>(Control) || dynamic_cast<TDigitEdit*>(Control)))
    windowed->Perform(WM_LBUTTONUP, 0, 0);
  if (pages_.Panel8->CanFocus()) pages_.Panel8->SetFocus();
  AskToSaveModel();
  ResetShowList();
  ApplyShowOptions();
}

// ---- deleting the shown model -----------------------------------------------------------------

void Tgl3DForm::Delete3DModel() {
  if (DeferWhileBuilding([this] { Delete3DModel(); }, false)) return;
  const QString fileName = Caption();
  if (MessageDlg(Format(LoadResString(SDelete3DViewQuestion), {fileName}), mtConfirmation, mbYesNo, 0, mbNo) !=
      mrYes)
    return;
  // The Yes is for that very file as it is now.
  NoteReplaceConfirmed(fileName);
  IChildWindowOwner* owner = Owner_UnitForm_;
  TVandrelProject* project = owner ? owner->Project() : nullptr;
  if (project) {
    QStringList& models = project->Save3dModel;
    // The file system tells letter case apart: two models named apart only by
    // case are two files, each with its own entry.
    for (int i = 0; i < models.size(); ++i) {
      if (StripAmpersands(models[i]) != fileName) continue;
      // A file that stays would be lost to the project: list and window stay.
      if (QFile::exists(fileName) && !DeleteFile(fileName)) {
        MessageDlg(Format(LoadResString(S3DViewNotDeleted), {fileName}), mtError, TMsgDlgButtons{mbOK}, 0);
        return;
      }
      models.removeAt(i);
      project->isChange = true;
      // The project file stops naming the model at once; a project never
      // saved has no file yet, and its save asks where.
      owner->SaveProjectFileAlone();
      break;
    }
  }
  if (owner) owner->InsertSave3DModelsSubMenu();
  Close();
}

// ---- the report picture ---------------------------------------------------------------------------

void Tgl3DForm::RenderViewToReport(double Scale) {
  IReportWindow& report = View3dReportWindow(context_);
  // The editor may hold a report of its own: it closes with its question
  // first, and a Cancel keeps that report in it.
  if (!report.CloseNow()) return;
  const int width = static_cast<int>(std::lrint(scene_.GLStageViewer1->Width() * Scale));
  const int height = static_cast<int>(std::lrint(scene_.GLStageViewer1->Height() * Scale));
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(width, height);
  // The frame the viewer rendered, not the screen: right also when the window
  // is covered or off the screen.
  scene_.GLStageViewer1->Repaint();
  const std::unique_ptr<TBitmap> frame(scene_.GLStageViewer1->CreateSnapShotBitmap());
  const TRect all = Rect(0, 0, frame->Width(), frame->Height());
  picture->Canvas()->CopyRect(all, *frame->Canvas(), all);

  report.SetOwner_UnitForm(Owner_UnitForm_);
  report.SetPlanPicture(*picture);
  report.ClearShapes();
  report.SetCaption(LoadResString(S3DReportCaption));
  report.Show();
}
