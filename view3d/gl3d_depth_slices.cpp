// "Save Depth Slices": horizontal cuts through the shown volume as pictures
// the plan lays over its map (depth_slices.h says how a cut is named and
// written), registered in the project as depth-slice scans.

#include "view3d/gl3d_form.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/memo.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "profiledata/digit_edit.h"
#include "profiledata/files_not_named.h"
#include "project/bitmap_turns.h"
#include "project/vandrel_project.h"
#include "scene3d/graph.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "view3d/depth_slices.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"
#include "view3d/slice_property_form.h"
#include "view3d/view3d_registration.h"
#include "view3d/volume_faces.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <vector>

RESOURCESTRING(S3DSliceSaved, "Saved");
RESOURCESTRING(S3DSliceNotWritten, "The depth slice %s cannot be written.");
RESOURCESTRING(S3DSliceOutsideVolume, "The volume does not reach the depths %s m: no slice was written there.");

namespace gl3d_depth_slices {
namespace {

// Longer names are shown cut, with "..".
constexpr int kShownNameLength = 60;

QString ShownName(const QString& fileName) {
  return fileName.size() > kShownNameLength ? fileName.left(kShownNameLength) + QStringLiteral("..") : fileName;
}

// "Saved" and what was written: a container's whole name, a picture's as
// ShownName gives it (the last one of a series).
void ShowSaved(const QString& fileName, bool container) {
  ShowMessage(LoadResString(S3DSliceSaved) + QStringLiteral(" ") + (container ? fileName : ShownName(fileName)));
}

// The folder with one delimiter at its end (none added to an empty one, which
// is the working folder).
QString FolderWithDelimiter(QString folder) {
  if (folder.isEmpty()) return folder;
  while (folder.size() > 1 && IsPathDelimiter(folder.back()) && IsPathDelimiter(folder.at(folder.size() - 2)))
    folder.chop(1);
  return IncludeTrailingPathDelimiter(folder);
}

// Sets the selector's ends with its change event held back, then fires it once
// (the box controls' change handler when the event is not bound), so the
// faces are rebuilt once for both ends.
void SelectAndApply(TRangeSelector& selector, const std::function<void()>& set,
                    const std::function<void(TObject*)>& handler) {
  TNotifyEvent change = std::move(selector.OnChange);
  selector.OnChange = nullptr;
  set();
  selector.OnChange = change;
  if (change)
    change(&selector);
  else
    handler(&selector);
}

// Both ends at one value (thousandths of a scene unit).
void SelectOne(TRangeSelector& selector, double value) {
  selector.SetSelStart(value);
  selector.SetSelEnd(value);
}

// The selection as it was: the end first, so that neither setter is refused
// for lying past the other end.
void Reselect(TRangeSelector& selector, double start, double end) {
  selector.SetSelEnd(end);
  selector.SetSelStart(start);
}

// The frames the viewer has shown so far.
int PresentedFrames(const TGLStageViewer& viewer) { return viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0; }

// What the boundary grids show: each one's visibility and its origins. The
// selector's handler moves them with each cut and may switch which axis's
// grids are visible; putting the selection back returns them to their places
// but not their visibility.
std::vector<float> BoundaryGridsState(const std::array<TGLXYZGrid*, FaceCount>& grids) {
  std::vector<float> state;
  for (const TGLXYZGrid* grid : grids)
    state.insert(state.end(), {grid->Visible() ? 1.0f : 0.0f, grid->XSamplingScale()->Origin(),
                               grid->YSamplingScale()->Origin(), grid->ZSamplingScale()->Origin()});
  return state;
}

// The progress and the message loop get a turn after a cut once a frame of the
// screen has passed since the last one, and after the last cut: the steps of a
// fast series painted one by one would show nothing more, while a slow series
// still yields after every cut.
class TScreenTurns {
public:
  bool Due(bool last) {
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - last_ < kFrame) return false;
    last_ = now;
    return true;
  }

private:
  static constexpr std::chrono::milliseconds kFrame{16};
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace
}  // namespace gl3d_depth_slices

// While a series of cuts is written the view stands still: each cut is made
// from the volume, the faces and their planes keep the user's cut, and the
// scene's changes (the grids that follow the cuts) ask the viewer for no
// frame. Before its end the selection is put back through the selector
// (grids, captions and shown range as they were). The viewer then draws a
// frame only if what it shows is no longer the scene: it drew a cut meanwhile,
// or the boundary grids are not as they were. The faces are not rebuilt, so
// such a frame uploads no picture.
//
// The boundaries selector, moved twice a cut, is drawn only when the screen
// gets a turn (Turn) and at the end, as it then stands: the screen shows the
// same, without drawing every step in between.
class Tgl3DForm::TSliceSeriesScope {
public:
  explicit TSliceSeriesScope(Tgl3DForm& form)
      : form_(form),
        owns_(!form.building_),
        buffer_(*form.scene_.GLStageViewer1->Buffer()),
        repaint_(std::move(buffer_.OnChange)),
        presented_(gl3d_depth_slices::PresentedFrames(*form.scene_.GLStageViewer1)),
        grids_(gl3d_depth_slices::BoundaryGridsState(form.BoundaryGrids())),
        ranges_(form.faces_.FaceRanges) {
    buffer_.OnChange = nullptr;
    form_.slices_.SliceSeriesRunning = true;
    // Busy as while a model file is written: a close or a binding that
    // arrives waits for the series' end.
    form_.building_ = true;
    form_.boundaries_.TBXZViewPosition->HoldDrawing();
  }
  // The message loop's turn, with the selector drawn as it stands.
  void Turn() {
    form_.boundaries_.TBXZViewPosition->ReleaseDrawing();
    Application->ProcessMessages();
    form_.boundaries_.TBXZViewPosition->HoldDrawing();
  }
  ~TSliceSeriesScope() {
    form_.boundaries_.TBXZViewPosition->ReleaseDrawing();
    form_.slices_.SliceSeriesRunning = false;
    // The pictures still show the user's cut.
    form_.faces_.FaceRanges = ranges_;
    buffer_.OnChange = std::move(repaint_);
    TGLStageViewer& viewer = *form_.scene_.GLStageViewer1;
    if (gl3d_depth_slices::PresentedFrames(viewer) != presented_ ||
        gl3d_depth_slices::BoundaryGridsState(form_.BoundaryGrids()) != grids_)
      viewer.Invalidate();
    if (owns_) form_.EndBuild();
  }
  TSliceSeriesScope(const TSliceSeriesScope&) = delete;
  TSliceSeriesScope& operator=(const TSliceSeriesScope&) = delete;

private:
  Tgl3DForm& form_;
  bool owns_;
  TGLStageBuffer& buffer_;
  TNotifyEvent repaint_;
  int presented_;
  std::vector<float> grids_;
  std::array<TFaceAxisRange, 3> ranges_;
};

float Tgl3DForm::DepthCrossSection() const {
  return static_cast<float>(crossSections_.TBXZ3ViewPosition->Position() / 1000.0);
}

std::optional<double> Tgl3DForm::DepthSliceSelectorValue(long double height) const {
  const TRangeSelector& selector = *boundaries_.TBXZViewPosition;
  const int32_t centimetres = Centimetres(height);
  double value = static_cast<double>(AbsoluteToScene(frame_.X0, static_cast<float>(height), frame_.Z0).Y) * 1000;
  if (value < selector.Min() || value > selector.Max()) {
    const double end = value < selector.Min() ? selector.Min() : selector.Max();
    if (Centimetres(SceneYToAbsolute(static_cast<float>(end / 1000))) != centimetres) return std::nullopt;
    value = end;
  }
  if (!VolumeHoldsData()) return value;
  // The heights of the bottom and the top layer, and half a layer.
  const long double bottom = SceneYToAbsolute(grid_.iYStart);
  const long double top = SceneYToAbsolute(grid_.iYStart + static_cast<float>(grid_.CountY - 1) * grid_.dStepY);
  const long double half = std::fabs(SceneYToAbsolute(grid_.iYStart + grid_.dStepY / 2) - bottom);
  // The volume's box runs from its bottom layer to a layer above its top
  // one, where the top face shows the top layer: a cut at either end of the
  // box, in whole centimetres, is inside wherever the layers lie and however
  // the centimetres round.
  const int32_t boxBottom = Centimetres(bottom), boxTop = Centimetres(SceneYToAbsolute(grid_.iYEnd));
  if ((height >= bottom - half && height <= top + half) || (centimetres >= boxBottom && centimetres <= boxTop))
    return value;
  return std::nullopt;
}

void Tgl3DForm::WriteDepthSlice(int32_t index) {
  FlushViewUpdates();
  TBitmap* top = faces_.FaceBitmaps[fcY1].get();
  if (!top) return;
  // Corners A and B: the volume's box across in cross-section mode, else
  // the boundary grids; the height is the horizontal view plane's (the depth
  // cross section's, but in a series, which moves the grids).
  const bool crossSection = view_.Visible3plane && !slices_.SliceSeriesRunning;
  const float yStart = crossSection ? DepthCrossSection() : scene_.XZGridStart->YSamplingScale()->Origin();
  const float yEnd = crossSection ? DepthCrossSection() : scene_.XZGridEnd->YSamplingScale()->Origin();
  const TVector3f a = view_.Visible3plane ? SceneToAbsolute(grid_.iXStart, yStart, grid_.iZStart)
                                          : SceneToAbsolute(scene_.YZGridStart->XSamplingScale()->Origin(), yStart,
                                                            scene_.XYGridStart->ZSamplingScale()->Origin());
  const TVector3f b = view_.Visible3plane ? SceneToAbsolute(grid_.iXEnd, yEnd, grid_.iZEnd)
                                          : SceneToAbsolute(scene_.YZGridEnd->XSamplingScale()->Origin(), yEnd,
                                                            scene_.XYGridEnd->ZSamplingScale()->Origin());
  const bool set = slices_.RegimeSlices == srSet;
  const QString folder = gl3d_depth_slices::FolderWithDelimiter(slices_.PathSlice);
  if (!set)
    slices_.FileNameSlice = folder + SliceFileName(a, b);
  else if (index == 0)
    slices_.FileNameSlice = folder + SliceSetFileName(a, b, slices_.StepSlice, slices_.CountSlicesSet);

  // A series made its cuts' PNGs ahead; a cut that lands elsewhere is made
  // here.
  const bool fromVolume = VolumeHoldsData() && VisibleInterpolyacia();
  const QByteArray* ready =
      fromVolume && slices_.SliceCuts ? slices_.SliceCuts->Png(faces_.FaceRanges[2].End, *top) : nullptr;
  const QByteArray png = ready ? *ready : EncodeDepthSlicePicture(*top);

  if (set) {
    if (index == 0)
      slices_.SliceContainer = std::make_unique<TSliceContainerWriter>(slices_.FileNameSlice, slices_.CountSlicesSet);
    if (slices_.SliceContainer) slices_.SliceContainer->Add(index, png);
    return;
  }
  if (slices_.SlicePngs) {
    slices_.SlicePngs->Add(slices_.FileNameSlice, png);
    return;
  }
  // A file of the cut's name that this window did not write is another cut's
  // (another volume's, or one the user kept): asked about first; No writes
  // nothing and tells nothing saved.
  if (!MaySliceFilesReplace({slices_.FileNameSlice})) {
    slices_.FileNameSlice.clear();
    return;
  }
  WriteSliceFile(slices_.FileNameSlice, png);
  slices_.Written.Take(slices_.FileNameSlice);
  TVandrelProject* project = Owner_UnitForm_ ? Owner_UnitForm_->Project() : model_.VandrelProject;
  if (project) project->AddScan(slices_.FileNameSlice);
}

bool Tgl3DForm::MaySliceFilesReplace(const QStringList& names) {
  return MayReplaceFilesNotNamed(gl3d_depth_slices::FolderWithDelimiter(slices_.PathSlice),
                                 FilesInTheWay(names, [this](const QString& f) { return slices_.Written.Knows(f); }));
}

QByteArray Tgl3DForm::EncodeDepthSlicePicture(const TBitmap& top) {
  // The top face turned half round: pixel (x, row) is column
  // (CountX - 1 - row, CountZ - 1 - x). While the faces follow the volume the
  // cut is made from it at the shown depth (a series leaves the face's picture
  // alone); else it is the face's picture as it stands.
  TBitmap picture;
  picture.Assign(top);
  std::vector<uint8_t> exists;
  if (VolumeHoldsData() && VisibleInterpolyacia()) {
    const int32_t j = faces_.FaceRanges[2].End;
    if (!slices_.SliceCuts || !slices_.SliceCuts->Take(j, picture, exists))
      FillSlicePicture(picture, exists, *model_.D3Interpol, j, run_.CountSumPixelLayer);
  } else {
    RotateBitmap(180, picture);
    if (VolumeHoldsData() && picture.Width() == grid_.CountZ && picture.Height() == grid_.CountX) {
      exists.resize(static_cast<size_t>(grid_.CountX) * grid_.CountZ);
      for (int32_t row = 0; row < grid_.CountX; ++row)
        for (int32_t x = 0; x < grid_.CountZ; ++x)
          exists[static_cast<size_t>(row) * grid_.CountZ + x] =
              model_.D3Interpol->Column(grid_.CountX - 1 - row, grid_.CountZ - 1 - x) != nullptr;
    }
  }
  return EncodeSlicePng(picture, exists);
}

void Tgl3DForm::MakeSliceCutsAhead(const std::function<float(int32_t)>& sceneHeight) {
  slices_.SliceCuts.reset();
  if (!VolumeHoldsData() || !VisibleInterpolyacia()) return;
  // The depth index each cut is expected to take, as the face rebuild finds
  // it for the grids at the cut's height (thousandths on the selector); a cut
  // that lands elsewhere is made on its own.
  // Without the memory for them every cut is made on its own.
  try {
    std::vector<int32_t> depths;
    for (int32_t i = 0; i < slices_.CountSlicesSet; ++i) {
      const float y = static_cast<float>(static_cast<double>(sceneHeight(i)) * 1000 / 1000);
      depths.push_back(DepthFaceRange(grid_.iYStart, grid_.iYEnd, grid_.dStepY, grid_.CountY, y, y).End);
    }
    slices_.SliceCuts = std::make_unique<TSliceCuts>(*model_.D3Interpol, std::move(depths), run_.CountSumPixelLayer);
    if (const TBitmap* top = faces_.FaceBitmaps[fcY1].get()) slices_.SliceCuts->EncodeAll(*top);
  } catch (const std::bad_alloc&) {
    slices_.SliceCuts.reset();
  }
}

void Tgl3DForm::LayerCutInterpolToolButtonClick(TObject*) {
  using namespace gl3d_depth_slices;
  FlushViewUpdates();
  const TBitmap* top = faces_.FaceBitmaps[fcY1].get();
  if (!top || top->Empty()) return;
  IChildWindowOwner* owner = Owner_UnitForm_;
  I3DWindowHost& host = View3dHost(context_);

  // 1: beside a saved project in its own folder's SLICES, else where the last
  // slices of a new one went.
  const bool newProject = !owner || owner->isNewPrj();
  QString path = newProject ? host.LastFolderScan()
                            : ChangeFileExt(owner->ProjectFileName(), QString()) + QStringLiteral("/SLICES/");
  if (!path.isEmpty() && !DirectoryExists(path)) ForceDirectories(path);

  // 2: the dialog, from the horizontal view plane down to the volume's bottom.
  if (!SlicePropertyForm) MakeSlicePropertyForm();
  TSlicePropertyForm& dialog = *SlicePropertyForm;
  const float plane =
      view_.Visible3plane ? DepthCrossSection() : static_cast<float>(boundaries_.TBXZViewPosition->SelStart() / 1000);
  const long double upper = -Centimetres(SceneYToAbsolute(plane)) / 100.0L;
  const long double bottom = std::fabs(Centimetres(SceneYToAbsolute(grid_.iYStart)) / 100.0L);
  dialog.UpSliceDigitEdit->SetValueReal(upper);
  dialog.DownSliceDigitEdit->SetValueReal(bottom);
  dialog.StepSliceDigitEdit->SetValueReal(0.1L);
  dialog.PathSliceMemo->SetText(path);
  if (dialog.ShowModal() != mrOk) return;

  // 3-4: the run's settings; the current cut alone is written as it is.
  if (newProject) host.SetLastFolderScan(path);
  slices_.PathSlice = FolderWithDelimiter(path);
  slices_.RegimeSlices = dialog.Regime();
  slices_.StepSlice = dialog.StepSliceDigitEdit->ValueReal();
  QString failed;
  if (slices_.RegimeSlices == srOne) {
    try {
      // Told as a series is, once the picture is on the disk.
      slices_.FileNameSlice.clear();
      WriteDepthSlice(0);
      if (!slices_.FileNameSlice.isEmpty()) ShowSaved(slices_.FileNameSlice, false);
    } catch (const std::exception&) {
      failed = slices_.FileNameSlice;
    }
  } else {
    // 5: C cuts from the upper depth down, each at its own depth (no sum of
    // steps), the plane moved there through the boundaries selector. A cut
    // whose depth the volume does not reach (outside the volume's box and
    // farther than half a layer from its top or bottom layer) would copy the
    // edge layer under another depth's name: such cuts are left out, and
    // named afterwards.
    //
    // The selector takes only values within its range (thousandths of a
    // scene unit), which may end short of the box and so of the volume's
    // edge layers. A cut past an end would be refused and leave the plane at
    // the cut before, whose picture would go out under this cut's name: it
    // is left out and named too, unless it rounds to the end's centimetre
    // (DepthSliceSelectorValue), where it is cut.
    const long double asked = dialog.UpSliceDigitEdit->ValueReal(), to = dialog.DownSliceDigitEdit->ValueReal();
    const int32_t askedCount = SliceCount(asked, to, slices_.StepSlice);
    TRangeSelector& depthBoundaries = *boundaries_.TBXZViewPosition;
    std::vector<std::optional<double>> reached;
    reached.reserve(static_cast<size_t>(std::max(askedCount, 0)));
    for (int32_t i = 0; i < askedCount; ++i)
      reached.push_back(DepthSliceSelectorValue(-SliceDepth(asked, slices_.StepSlice, i)));
    const auto inside = [&](int32_t i) { return reached[static_cast<size_t>(i)].has_value(); };
    int32_t firstInside = 0, lastInside = askedCount - 1;
    while (firstInside < askedCount && !inside(firstInside)) ++firstInside;
    while (lastInside >= firstInside && !inside(lastInside)) --lastInside;
    QStringList outside;
    for (int32_t i = 0; i < askedCount; ++i)
      if (i < firstInside || i > lastInside)
        outside << FloatToStrF(SliceDepth(asked, slices_.StepSlice, i), ffFixed, 15, 2);
    slices_.CountSlicesSet = std::max(lastInside - firstInside + 1, 0);
    const double savedStart = boundaries_.TBXZViewPosition->SelStart(),
                 savedEnd = boundaries_.TBXZViewPosition->SelEnd();
    const auto apply = [this](TObject* Sender) { TBXZViewPositionChange(Sender); };
    // While the series runs the progress stands with its top-left corner at
    // the middle of the window, over whatever page is shown; it goes back to
    // its place on the side page afterwards.
    TWinControl* const progressHome = progress_.Panel3->Parent();
    const int progressLeft = progress_.Panel3->Left(), progressTop = progress_.Panel3->Top();
    progress_.Panel3->SetParent(this);
    progress_.Panel3->SetBounds(ClientWidth() / 2, ClientHeight() / 2, progress_.Panel3->Width(),
                                progress_.Panel3->Height());
    progress_.Panel3->SetVisible(true);
    progress_.ProgressBar->SetMin(0);
    progress_.ProgressBar->SetMax(slices_.CountSlicesSet);
    progress_.ProgressBar->SetPosition(1);
    progress_.ProgressBar->SetVisible(true);
    bool declined = false;
    {
      TSliceSeriesScope still(*this);
      gl3d_depth_slices::TScreenTurns turns;
      // Cut i of the series is the asked cut firstInside + i, where the
      // selector reaches it.
      const auto selectorValue = [&](int32_t i) { return *reached[static_cast<size_t>(firstInside + i)]; };
      const auto sceneHeight = [&](int32_t i) { return static_cast<float>(selectorValue(i) / 1000); };
      MakeSliceCutsAhead(sceneHeight);
      if (slices_.RegimeSlices != srSet) slices_.SlicePngs = std::make_unique<TSlicePngSeries>();
      // The project window may go while the series lets messages run.
      const auto project = [this] { return Owner_UnitForm_ ? Owner_UnitForm_->Project() : model_.VandrelProject; };
      try {
        for (int32_t i = 0; i < slices_.CountSlicesSet; ++i) {
          const double value = selectorValue(i);
          SelectAndApply(depthBoundaries, [&] { SelectOne(depthBoundaries, value); }, apply);
          WriteDepthSlice(i);
          if (turns.Due(i + 1 == slices_.CountSlicesSet)) {
            progress_.ProgressBar->SetPosition(i + 1);
            still.Turn();
          }
        }
        if (slices_.SliceContainer) {
          // The series is made before anything is put in place: files of its
          // names that this window did not write are asked about once, and No
          // puts none of it in place.
          if (MaySliceFilesReplace({slices_.SliceContainer->FileName()})) {
            slices_.SliceContainer->Commit();
            slices_.Written.Take(slices_.SliceContainer->FileName());
            if (TVandrelProject* p = project()) p->AddScan(slices_.FileNameSlice);
          } else {
            declined = true;
          }
          slices_.SliceContainer.reset();
        }
      } catch (const std::exception&) {
        failed = slices_.FileNameSlice;
      }
      if (slices_.SlicePngs && failed.isEmpty()) {
        QStringList names;
        for (size_t n = 0; n < slices_.SlicePngs->Count(); ++n) names << slices_.SlicePngs->FileName(n);
        declined = !MaySliceFilesReplace(names);
      }
      // The PNGs written, in place and registered in their order up to the
      // first that fails: what writing each at once would have left.
      if (slices_.SlicePngs && !declined) {
        try {
          for (size_t n = 0; n < slices_.SlicePngs->Count(); ++n) {
            slices_.FileNameSlice = slices_.SlicePngs->FileName(n);
            slices_.SlicePngs->Place(n);
            slices_.Written.Take(slices_.FileNameSlice);
            if (TVandrelProject* p = project()) p->AddScan(slices_.FileNameSlice);
            if (turns.Due(false)) still.Turn();
          }
        } catch (const std::exception&) {
          failed = slices_.FileNameSlice;
        }
        if (!failed.isEmpty()) slices_.FileNameSlice = failed;
      }
      // 6: whatever happened; an unfinished container or PNG leaves no file.
      slices_.SlicePngs.reset();
      slices_.SliceContainer.reset();
      slices_.SliceCuts.reset();
      SelectAndApply(
          *boundaries_.TBXZViewPosition, [&] { Reselect(*boundaries_.TBXZViewPosition, savedStart, savedEnd); }, apply);
      progress_.Panel3->SetParent(progressHome);
      progress_.Panel3->SetBounds(progressLeft, progressTop, progress_.Panel3->Width(), progress_.Panel3->Height());
    }
    progress_.ProgressBar->SetVisible(false);
    progress_.Panel3->SetVisible(false);
    if (failed.isEmpty() && !declined && slices_.CountSlicesSet > 0)
      ShowSaved(slices_.FileNameSlice, slices_.RegimeSlices == srSet);
    if (!outside.isEmpty()) ShowMessage(Format(LoadResString(S3DSliceOutsideVolume), {outside.join(QStringLiteral(", "))}));
  }
  if (!failed.isEmpty()) ShowMessage(Format(LoadResString(S3DSliceNotWritten), {failed}));
  // 7: the project window that is there now.
  if (Owner_UnitForm_) {
    Owner_UnitForm_->CreatePrjTreeView();
    Owner_UnitForm_->RepaintPlan();
  }
}
