// The 3D window's model files: saving the volume (Save3dModel) with its
// dialog, folder convention, progress and the project's model list, and opening
// one (Open3dModel, ChooseModelFile) with its checks and memory gate.
//
// While a file is written or read the window lets messages run; a close, a
// deletion or a new binding that arrives meanwhile waits for its end, as it
// waits for the end of a build.

#include "plan/project_form.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "profiledata/unsaved_changes.h"
#include "project/vandrel_project.h"
#include "view3d/gl3d_form.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"
#include "view3d/model_file.h"
#include "view3d/view3d_registration.h"
#include "view3d/view3d_texts.h"
#include "view3d/volume_texts.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

RESOURCESTRING(S3DViewKeptOwnFile, "The changed 3D View was saved to %s.");
RESOURCESTRING(S3DViewKeptBeside, "3D View %s was written to %s.");

// Marks the window busy (as a build does) while a model file is written or
// read; what arrives meanwhile runs after it. Nested in a build it leaves the
// build's end to the build.
class Tgl3DForm::TVolumeBusyScope {
public:
  explicit TVolumeBusyScope(Tgl3DForm& form) : form_(form), owns_(!form.building_) { form_.building_ = true; }
  ~TVolumeBusyScope() {
    if (owns_) form_.EndBuild();
  }
  TVolumeBusyScope(const TVolumeBusyScope&) = delete;
  TVolumeBusyScope& operator=(const TVolumeBusyScope&) = delete;

private:
  Tgl3DForm& form_;
  bool owns_;
};

namespace {

// A caption that names a file (a saved or opened model) rather than a new one.
bool CaptionHoldsPath(const QString& caption) {
  return caption.contains(QLatin1Char('\\')) || caption.contains(QLatin1Char('/'));
}

// The models of a saved project: beside its file, in the folder named like it,
// in 3DMODELS.
QString ProjectModelsFolder(const QString& projectFileName) {
  return ChangeFileExt(projectFileName, QString()) + QStringLiteral("/3DMODELS/");
}

// Where a model without a file is saved: the last folder of models while the
// project has no file, else its own models' folder.
QString NewModelFolder(const IChildWindowOwner* owner, const I3DWindowHost& host) {
  const bool newProject = !owner || owner->isNewPrj();
  return newProject ? host.LastFolder3d() : ProjectModelsFolder(owner->ProjectFileName());
}

}  // namespace

// The status word of the progress panel after a loop that processed messages:
// "Cancel" a second after an abort, else "Ok".
void Tgl3DForm::ShowLoopEnd() {
  if (run_.isBreakInterpol) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    progress_.lbPercent->SetCaption(LoadResString(SStatusCancel));
  } else {
    progress_.lbPercent->SetCaption(LoadResString(SStatusOk));
  }
}

// Whatever ends a loop over a model file: the abort flag cleared, the abort
// button and the progress bar hidden.
class Tgl3DForm::TProgressEndScope {
public:
  explicit TProgressEndScope(Tgl3DForm& form) : form_(form) {}
  ~TProgressEndScope() {
    form_.run_.isBreakInterpol = false;
    form_.progress_.AbortCalculateBtn->SetVisible(false);
    form_.progress_.ProgressBar->SetVisible(false);
  }
  TProgressEndScope(const TProgressEndScope&) = delete;
  TProgressEndScope& operator=(const TProgressEndScope&) = delete;

private:
  Tgl3DForm& form_;
};

TModelHeader Tgl3DForm::ModelHeader() const {
  TModelHeader h;
  h.Version = ModelFileVersion;
  h.NecessaryRamMB = SaturateToInt32(NecessaryRamMB(grid_));
  h.Caption = Owner_UnitForm_ ? Owner_UnitForm_->Caption() : QString();
  // The counts of the volume itself, so the file always fits its map.
  if (model_.D3Interpol && model_.D3Interpol->HasColumns()) {
    const T3DInterpol& v = *model_.D3Interpol;
    h.CountX = v.CountX(), h.CountY = v.CountY(), h.CountZ = v.CountZ();
    for (int32_t i = 0; i < v.CountX(); ++i)
      for (int32_t k = 0; k < v.CountZ(); ++k) ++(v.MapAt(i, k) == 1 ? h.Count1map : h.Count0map);
  }
  h.dStepXa = grid_.dStepXa, h.dStepYa = grid_.dStepYa, h.dStepZa = grid_.dStepZa;
  h.Start = SceneToAbsolute(grid_.iXStart, grid_.iYStart, grid_.iZStart);
  h.End = SceneToAbsolute(grid_.iXEnd, grid_.iYEnd, grid_.iZEnd);
  h.AreaCountAmp = grid_.AreaCountAmp;
  return h;
}

// ---- saving -----------------------------------------------------------------------------------

bool Tgl3DForm::Save3dModel(bool isDialog) {
  QString fileName = Caption();
  // A window without a volume never writes its empty model over a file
  // unasked: the dialog runs, as for a model without a file.
  const bool emptyOverFile = !(model_.D3Interpol && model_.D3Interpol->HasColumns()) && FileExists(fileName);
  const bool holdsPath = CaptionHoldsPath(fileName) && !emptyOverFile;
  IChildWindowOwner* owner = Owner_UnitForm_;
  I3DWindowHost& host = View3dHost(context_);
  if (!holdsPath || isDialog) {
    const bool newProject = !owner || owner->isNewPrj();
    const QString folder = NewModelFolder(owner, host);
    if (!holdsPath && !folder.isEmpty() && !DirectoryExists(folder)) ForceDirectories(folder);
    toolBar_.Save3dModelDialog->SetFilter(LoadResString(SModelFileFilter));
    toolBar_.Save3dModelDialog->SetTitle(LoadResString(SModelSaveTitle));
    toolBar_.Save3dModelDialog->SetInitialDir(folder);
    toolBar_.Save3dModelDialog->SetFileName(CaptionHoldsPath(fileName) ? ExtractFileName(fileName) : fileName);
    if (!toolBar_.Save3dModelDialog->Execute()) return false;
    fileName = toolBar_.Save3dModelDialog->FileName();
    TForm::SetCaption(fileName);
    if (newProject) host.SetLastFolder3d(ExtractFilePath(fileName));
  }

  // Saved in place (no dialog chose the file now): a file put there since the
  // window read or wrote it is someone else's, asked about first (No keeps it
  // and leaves the model unsaved); with nobody to ask it stays, and the
  // unattended save goes beside it.
  if (holdsPath && !isDialog && model_.File.ChangedOnDisk(fileName) && !MayWriteOverChangedFile(fileName))
    return false;

  TVolumeBusyScope busy(*this);
  const TModelHeader header = ModelHeader();
  bool written = false;
  {
    TProgressEndScope end(*this);
    progress_.Panel3->SetVisible(true);
    ResetCalcProgress(int64_t{header.CountX} * header.CountZ);
    const auto afterRow = [this, &header](int32_t) {
      StepCalcProgress(header.CountZ);
      Application->ProcessMessages();
      ShowCalcProgress();
    };
    try {
      // The old file stays until the new one is whole.
      WriteFileReplacing(fileName,
                         [&](TStream& stream) { WriteModelFile(stream, header, model_.D3Interpol.get(), afterRow); });
      written = true;
    } catch (const std::exception&) {
      written = false;
    }
    if (written)
      ShowLoopEnd();
    else
      progress_.lbPercent->SetCaption(LoadResString(SStatusErrFile));
  }
  if (!written) {
    ShowMessage(Format(LoadResString(SModelWriteError), {fileName}));
    return false;
  }

  model_.isChange = false;
  model_.File.Take(fileName);
  // The project window may have gone while the file was written.
  owner = Owner_UnitForm_;
  if (owner && owner->Project()) {
    TVandrelProject& project = *owner->Project();
    const bool listed = std::any_of(project.Save3dModel.begin(), project.Save3dModel.end(),
                                    [&](const QString& entry) { return StripAmpersands(entry) == fileName; });
    if (!listed) {
      project.Save3dModel.append(fileName);
      project.isChange = true;
    }
    const TPlanRange plan = owner->PlanView();
    project.AddD3ModelRect(fileName.toUpper(), plan.Xmin, plan.Xmax, plan.Ymin, plan.Ymax);
  }
  toolBar_.Delete3DToolButton->SetEnabled(true);
  if (owner) owner->InsertSave3DModelsSubMenu();
  if (Visible() && CanFocus()) SetFocus();
  progress_.Panel3->SetVisible(false);
  return true;
}

void Tgl3DForm::KeepModelUnattended() {
  // Every message of the save goes to the standard error instead of a box.
  TUnattendedMessages unattended;
  const bool volume = model_.D3Interpol && model_.D3Interpol->HasColumns();
  // Its own file, when it has one; else the window's name, given a folder below.
  const QString own = Caption();
  if (volume && !CaptionHoldsPath(Caption())) {
    // Never saved: into the folder its save dialog would open, under the
    // window's name, beside (never over) a file of that name.
    const QString folder = NewModelFolder(Owner_UnitForm_, View3dHost(context_));
    if (!folder.isEmpty()) {
      ForceDirectories(folder);
      const QString base = IncludeTrailingPathDelimiter(folder) + ChangeFileExt(Caption(), QString());
      TForm::SetCaption(FreeFileNameBeside(base, QStringLiteral(".") + SaveExtension()));
    }
  }
  if (volume && CaptionHoldsPath(Caption())) {
    // Where its file cannot be written the model goes to a free name beside
    // it, else to a fallback folder; each refusal is told as it happens.
    const QString wanted = Caption();
    const QString written = WriteSomewhere(wanted, [this](const QString& name) {
      TForm::SetCaption(name);
      return Save3dModel(false);
    });
    if (!written.isEmpty()) {
      if (written == own)
        TellUnattended(Format(LoadResString(S3DViewKeptOwnFile), {written}));
      else
        TellUnattended(Format(LoadResString(S3DViewKeptBeside), {own, written}));
      return;
    }
    TForm::SetCaption(wanted);
  }
  // The program ends all the same: the model goes, and the standard error
  // says so.
  MessageDlg(Format(LoadResString(S3DViewDropped), {Caption()}), mtWarning, TMsgDlgButtons{mbOK}, 0);
  model_.isChange = false;
}

// ---- opening ----------------------------------------------------------------------------------

bool Tgl3DForm::ChooseModelFile(const QString& initialFolder, QString& fileName) {
  toolBar_.Open3dModelDialog->SetFilter(LoadResString(SModelFileFilter));
  toolBar_.Open3dModelDialog->SetTitle(LoadResString(SModelOpenTitle));
  toolBar_.Open3dModelDialog->SetInitialDir(initialFolder);
  toolBar_.Open3dModelDialog->SetFileName(QString());
  if (!toolBar_.Open3dModelDialog->Execute()) return false;
  fileName = toolBar_.Open3dModelDialog->FileName();
  return true;
}

void Tgl3DForm::Open3dModel(const QString& name) {
  // No grid set-up until the model is read, whatever ends the reading.
  struct TNoGridScope {
    Tgl3DForm& form;
    explicit TNoGridScope(Tgl3DForm& f) : form(f) { form.model_.NoLoad3D = false; }
    ~TNoGridScope() { form.model_.NoLoad3D = true; }
  } noGrid(*this);

  // A computed model that was never saved is not replaced unasked: Cancel, or
  // a save that did not happen, keeps it; No lets the file replace it.
  if (model_.isChange && AskBeforeReplacingModel() == mrCancel) return;

  QString fileName = name;
  I3DWindowHost& host = View3dHost(context_);
  if (fileName.isEmpty()) {
    if (!ChooseModelFile(host.LastFolder3d(), fileName)) return;
    host.SetLastFolder3d(ExtractFilePath(fileName));
  }
  // A binding names the model it opens in the caption before the open: a
  // file refused then leaves only its name there, so that no later save
  // writes to it without the dialog.
  struct TRefusedCaptionScope {
    Tgl3DForm& form;
    const QString& file;
    bool accepted = false;
    ~TRefusedCaptionScope() {
      if (!accepted && form.Caption() == file) form.TForm::SetCaption(ExtractFileName(file));
    }
  } refused{*this, fileName};
  if (!FileExists(fileName)) {
    ShowMessage(Format(LoadResString(SModelFileNotFound), {fileName}));
    return;
  }

  // The file is read into a volume of its own: the window's caption, volume,
  // grid and changed flag stay as they are until the file has passed every
  // check, so a refused file is never what a later save writes to.
  TVolumeBusyScope busy(*this);
  progress_.Panel3->SetVisible(true);
  TProgressEndScope end(*this);
  const auto damaged = [&] {
    progress_.lbPercent->SetCaption(LoadResString(SStatusErrFile));
    ShowMessage(Format(LoadResString(SModelReadError), {fileName}));
  };
  std::unique_ptr<TFileStream> stream;
  TModelHeader header;
  TModelCheck check = mcDamaged;
  try {
    stream = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
    check = CheckModelFile(*stream, header);
  } catch (const std::exception&) {
    check = mcDamaged;
  }
  if (check == mcVersion) {
    progress_.lbPercent->SetCaption(LoadResString(SStatusErrFile));
    ShowMessage(Format(LoadResString(SModelVersionNotSupported), {IntToStr(header.Version)}));
    return;
  }
  if (check != mcOk) return damaged();

  // The memory the file says it needs, and no less than its counts need.
  TVolumeGrid need;
  need.CountX = header.CountX, need.CountY = header.CountY, need.CountZ = header.CountZ;
  need.Count0map = header.Count0map, need.Count1map = header.Count1map;
  need.RamForIntepol = header.HoldsVolume() ? RamEstimateMB(need.CountX, need.CountY, need.CountZ) : 0;
  const int64_t necessary = std::max<int64_t>(header.NecessaryRamMB, NecessaryRamMB(need));
  const int64_t available = AvailableMemoryMB(*model_.MemoryStatus, MemoryLimitMB);
  if (necessary > available) {
    ShowMessage(Format(LoadResString(SVolumeInsufficientMemory), {IntToStr(available), IntToStr(necessary)}));
    progress_.lbPercent->SetCaption(LoadResString(SStatusCancel));
    progress_.Panel3->SetVisible(false);
    return;
  }

  auto read = std::make_unique<T3DInterpol>(*model_.VolumeAllocator);
  if (header.HoldsVolume()) {
    if (!read->createiMap(header.CountX, header.CountZ)) {
      progress_.lbPercent->SetCaption(LoadResString(SStatusLowRam));
      return;
    }
    bool mapRead = false;
    try {
      mapRead = ReadModelMap(*stream, *read, header.Count1map);
    } catch (const std::exception&) {
      mapRead = false;
    }
    if (!mapRead) return damaged();
    // The file fills every column.
    if (!read->createiPnt(header.CountY, T3DInterpol::cfUnfilled)) {
      progress_.lbPercent->SetCaption(LoadResString(SStatusLowRam));
      return;
    }
    ResetCalcProgress(int64_t{header.CountX} * header.CountZ);
    bool whole = false;
    try {
      whole = ReadModelColumns(*stream, *read, [this, &header](int32_t) {
        StepCalcProgress(header.CountZ);
        Application->ProcessMessages();
        ShowCalcProgress();
      });
    } catch (const std::exception&) {
      whole = false;
    }
    if (!whole) return damaged();
  }
  ShowLoopEnd();

  // The file is whole: the window takes its name, volume and grid, and the
  // file its stream read is the one it knows (not one put under its name since).
  refused.accepted = true;
  TForm::SetCaption(fileName);
  model_.File.Take(fileName, stream->Opened());
  for (auto& picture : faces_.FaceBitmaps) picture.reset();
  HideFacePlanes();
  model_.D3Interpol = std::move(read);
  if (header.HoldsVolume()) grid_.CountX = header.CountX, grid_.CountY = header.CountY, grid_.CountZ = header.CountZ;
  grid_.dStepXa = header.dStepXa, grid_.dStepYa = header.dStepYa, grid_.dStepZa = header.dStepZa;
  GetKxyz();
  const TVector3f start = AbsoluteToScene(header.Start.X, header.Start.Y, header.Start.Z);
  const TVector3f stop = AbsoluteToScene(header.End.X, header.End.Y, header.End.Z);
  grid_.iXStart = start.X, grid_.iYStart = start.Y, grid_.iZStart = start.Z;
  grid_.iXEnd = stop.X, grid_.iYEnd = stop.Y, grid_.iZEnd = stop.Z;
  grid_.dStepZ = std::fabs(grid_.iXEnd - grid_.iXStart) / static_cast<float>(grid_.CountZ);
  grid_.dStepX = std::fabs(grid_.iZEnd - grid_.iZStart) / static_cast<float>(grid_.CountX);
  grid_.dStepY = std::fabs(grid_.iYEnd - grid_.iYStart) / static_cast<float>(grid_.CountY);
  grid_.AreaCountAmp = header.AreaCountAmp;
  grid_.Count0map = header.Count0map;
  grid_.Count1map = header.Count1map;
  model_.isChange = false;

  interpolation_.dStepXEdit->SetValueReal(grid_.dStepXa);
  interpolation_.dStepYEdit->SetValueReal(grid_.dStepYa);
  interpolation_.dStepZEdit->SetValueReal(grid_.dStepZa);
  ShowGridCounts();
  // The show list's "Interpolation" follows the file, and the faces with it,
  // as when the user checks it: a volume opened over an unchecked item shows
  // its faces at once.
  showLists_.clbShow->SetChecked(siInterpolation, header.HoldsVolume());
  ApplyShowOptions();
  faces_.flRepaintInterpolBMP = true;
  progress_.lbPercent->SetCaption(LoadResString(SStatusOk));
  toolBar_.SaveToolButton->SetEnabled(true);
  toolBar_.Delete3DToolButton->SetEnabled(true);
  toolBar_.LayerCutInterpolToolButton->SetEnabled(header.HoldsVolume());
  ApplyVolumePalette();
  progress_.Panel3->SetVisible(false);
}
