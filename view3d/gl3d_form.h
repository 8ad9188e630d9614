#pragma once
// The 3D view library: the planning program's single 3D window.
// - It owns the window (Tgl3DForm, this header) with its fixed scene (the
//   stage, viewer, camera, light, containers, boundary grids, axis arrows and
//   texts made with the window), its controls, the profiles it shows
//   (profile_3d.h), the box arithmetic (view_box.h) and the stand-in of the
//   range control (range_selector.h).
// - It asks of the project window it serves only IChildWindowOwner
//   (plan/plan_windows.h); of the main window its 3D settings and folders
//   (I3DWindowHost); of the report editor IReportWindow. It reaches them,
//   and registers itself, only through view3d_registration.h.
// - It is called by the program's main (RegisterView3dForms), by the project
//   windows through I3DViewWindow, by the main window's key hook through
//   I3DWindowKeys, by the bound project through IProfileWatcher (before a
//   shown profile goes), by a language switch through ILanguageDependents
//   (which reaches it, as the start-up's second set-up does, in the planning
//   context's 3D slot: StartCreate) and by an interpolation run's tests
//   through IInterpolationRunWindow and IVolumeColumns. Nothing else of it is public: its state
//   lies in private groups (the frame, the volume's grid, the box, the model,
//   the fixed scene, the camera, the view, the faces, the run, the slices,
//   the palettes, and the controls by area), which its own files and the
//   scopes nested in it reach; the axes object (axis_obj.h) gets the fixed
//   objects and the frame it needs (TAxisScene), the box controls one axis's
//   controls and fields at a time (box_axes.h).
//
// The window's life: made once at start (FormCreate, StartCreate; hidden,
// unbound); bound by a project window (owner, project, plan picture, box,
// caption, perhaps a model file) and shown, which builds the scene
// (FormShow, FormStart); closed, which empties the scene down to the fixed
// objects and unbinds it (FormCloseQuery, FormClose). Its project window asks
// it to close before its own question (CloseNow) and stays open when it does
// not; bound by another project window while shown, it closes first. A
// project window that goes without closing it (freed) leaves it shown
// without its project's profiles, unbound.
//
// While FormStart builds it lets pending messages run. A close, "Delete 3D
// View" or a new binding that arrives meanwhile waits until the build has
// ended; only an owner that goes is dropped at once (and what waited for it
// with it), so the window never calls into a departed project window.
//
// Coordinates: plan (px, py) metres; box X = px, Z = py, Y = elevation
// (0 at the surface, negative below); scene = local coordinates of DummyCube1,
// ((X0 - X) KxCube, (Y - Y0) KyCube, (Z - Z0) KzCube).
//
// Files: gl3d_form.cpp (controls, texts, creation, the I3DViewWindow side),
// gl3d_pictures.cpp (its tool bar's own pictures), gl3d_scene.cpp (the fixed
// scene), gl3d_form_start.cpp (showing and building), gl3d_form_close.cpp
// (closing, deleting, the report picture), profile_selection.cpp (the choice
// of profiles, the filling of the scene and the profiles the project deletes,
// replaces or reads anew), gl3d_volume.cpp (the volume's grid, map, progress
// and memory gate, the IInterpolationRunWindow and IVolumeColumns sides),
// gl3d_model_files.cpp (saving and opening model files), gl3d_camera.cpp (the
// camera, picking, the view buttons and the axes, with axis_obj.h and
// pick_highlight.h),
// gl3d_box_controls.cpp (the selectors, up-downs, grids and keys of the box,
// one axis at a time through box_axes.h), gl3d_show_lists.cpp (the show lists
// and size bars), gl3d_clipping.cpp (the cut to the boundaries),
// gl3d_faces.cpp (the volume's faces and the cross sections, volume_faces.h),
// gl3d_palette_tab.cpp (the palette tab; palette_library.h, and the palette
// dialog of palette_dialog.h), gl3d_depth_slices.cpp (the depth slices),
// gl3d_interpolation.cpp (the interpolation run and the handlers of its
// parameters, with the workers of calc_thread.h), gl3d_run_report.cpp (what a
// finished run tells).
//
// Threads: user-interface thread only; an interpolation run's workers read
// what the run hands them (calc_thread.h), never the window.

#include "plan/plan_windows.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"
#include "profiledata/disk_stamp.h"
#include "project/profile_watcher.h"
#include "project/project_windows.h"
#include "view3d/coalesced_work.h"
#include "view3d/interpolation_mode.h"
#include "view3d/interpolation_run_window.h"
#include "view3d/profile_near.h"
#include "view3d/volume_faces.h"
#include "view3d/volume_grid.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class IMemoryStatus;
class T3DInterpol;
class TPlanningContext;
class T3DProfile;
struct T3DProfileScene;
class TBitmap;
class TButton;
class TButtonGroup;
class TCalcThread;
struct TInterpolShared;
class TCheckBox;
class TCheckListBox;
class TAxisObj;
struct TAxisScene;
struct TBoxAxis;
class TDigitEdit;
class TGLArrowLine;
class TGLBaseSceneObject;
class TGLCamera;
class TGLCoordinates3;
class TGLDirectOpenGL;
class TGLDummyCube;
class TGLLightSource;
class TGLLines;
class TGLPlane;
class TGLSpaceText;
class TGLSphere;
class TGLStage;
class TGLStageViewer;
class TGLXYZGrid;
class TGroupBox;
class TLabel;
class TMenuItem;
struct TModelHeader;
class TOpenDialog;
class TPaletteLibrary;
class TPaletteObject;
struct TMaxLogPalette;
class TPalMaker;
class TImage;
class TPageControl;
class TPanel;
class TPickHighlight;
class TPopupMenu;
class TProfileBuckets;
class TProgressBar;
class TRangeSelector;
class TSaveDialog;
class TSliceContainerWriter;
class TSliceCuts;
class TSlicePngSeries;
class TSpeedButton;
class TStatusBar;
class TTabSheet;
class TTimer;
class TToolBar;
class TToolButton;
class TTrackBar;
class TUpDown;
struct TRenderContextInfo;
class TVandrelProject;
class TVolumeAllocator;

// The show list's items, in their order.
enum TShowItem : uint8_t { siProfiles, siInterpolation, siXYZGrid, siAxis, siPlane };
constexpr int ShowItemCount = siPlane + 1;

// The six faces of the volume, in the order of their codes: "X0", "X1",
// "Z0", "Z1", "Y0", "Y1".
constexpr int FaceCount = 6;

class Tgl3DForm : public TForm,
                  public I3DViewWindow,
                  public I3DWindowKeys,
                  public ILanguageForm,
                  public IProfileWatcher,
                  public IInterpolationRunWindow,
                  public IVolumeColumns {
public:
  // Makes the controls and the fixed scene, then FormCreate. The window
  // reaches its neighbours and registers itself through context, which
  // outlives it.
  Tgl3DForm(TComponent* AOwner, TPlanningContext& context);
  ~Tgl3DForm() override;
  TPlanningContext& Context() const { return context_; }

  // The one-time set-up; a repeated call sets the defaults again (the
  // start-up's second set-up and a language switch, view3d_registration.cpp).
  void StartCreate();

  // ---- ILanguageForm
  void ReloadTexts() override;

  // ---- I3DViewWindow
  IChildWindowOwner* Owner_UnitForm() const override { return Owner_UnitForm_; }
  bool SetOwner_UnitForm(IChildWindowOwner* owner) override;
  void SetProject(TVandrelProject* project) override;
  TVandrelProject* Project() const override { return model_.VandrelProject; }
  void SetPlanPicture(const TBitmap& picture) override;
  void SetFrame(const T3DFrame& frame) override;
  void SetStartModel(const QString& fileName) override;
  QString SaveExtension() const override { return QStringLiteral("mp3dmodel"); }
  QString Caption() const override { return TForm::Caption(); }
  void SetCaption(const QString& caption) override;
  bool Showing() const override { return Visible(); }
  void Maximize() override;
  void Show() override;
  void Close() override;
  bool CloseNow() override;
  bool CallWhenIdle(IChildWindowOwner* owner, std::function<void()> call) override;
  bool ChooseModelFile(const QString& initialFolder, QString& fileName) override;

  // ---- I3DWindowKeys
  const TForm* KeysForm() const override { return this; }
  bool GridsShown() const override;
  void HidePlaneGrids() override;
  void SetMovedVisibleGrid(int32_t axisKey) override;
  void MovedInterpol(int32_t axisKey, bool up) override;
  void SwitchBeginEndMovedInterpol(int32_t axisKey) override;
  void SwitchCamera() override;
  void MovedCamera(int32_t keyCode) override;
  void ClickCutGrid() override;
  void MovedXYZGridToProfiles() override;
  void AxisMovedToGrid() override;
  bool AbortCalculationVisible() const override;
  void AbortCalculateBtnClick() override;

  // ---- IProfileWatcher (profile_selection.cpp)
  // A shown profile goes, is replaced or is read anew: a run stops first,
  // then the profile leaves the scene, its points and the lists at once (an
  // entry of arProfile that a build or a run walks stays, emptied, until it
  // ends). The window registers with the project it is bound to; the
  // project going (ProjectGoing), being unbound or replaced, it forgets all
  // its profiles so.
  void ProfileGoing(const TProfile& profile) override;
  void ProjectGoing(const TVandrelProject& project) override;

  // ---- IInterpolationRunWindow (gl3d_volume.cpp, gl3d_interpolation.cpp)
  // The gate before a run makes the map: false after the memory message when
  // the map would not fit.
  bool MapFitsMemory() override;
  // Progress of a long loop over cells: CalcPercent from 0 by dPercent =
  // 100 / cells a step. StepCalcProgress may come from any thread;
  // ShowCalcProgress from another thread is shown by the user-interface thread
  // soon after.
  void ResetCalcProgress(int64_t cells) override;
  void StepCalcProgress(int64_t cells = 1) override;
  double CalcPercent() const override { return calcPercent_.load(std::memory_order_relaxed); }
  void ShowCalcProgress() override;
  void SetMemoryStatus(IMemoryStatus& status) override { model_.MemoryStatus = &status; }
  void SetProcessorCountQuery(std::function<unsigned()> query) override { run_.ProcessorCountQuery = std::move(query); }
  int32_t Workers() const override { return run_.NumberOfProcessors; }
  void SetWorkerCount(int32_t workers) override { run_.NumberOfProcessors = workers; }
  bool InterpolationRunning() const override { return interpolRunning_; }

  // ---- IVolumeColumns (gl3d_volume.cpp)
  std::optional<T3DInterpol::TMapCounts> MapColumns() override;
  bool ColumnNearProfile(int32_t i, int32_t k) const override;
  std::vector<TProfileNearShape> TakeNearShapes() override;
  // Profile p of ProfileShapes lies within r of the plan point (Xa, Za).
  bool IsProfileNear(int32_t p, float r, float Xa, float Za) const override;
  bool VolumeHasColumns() const override { return model_.D3Interpol && model_.D3Interpol->HasColumns(); }
  int32_t NearPointCount() const override { return run_.CountNearPnt; }
  std::vector<uint8_t> ColumnVoxels() const override;

  // The status line's last panel: the run's time and the profiles it took,
  // kept until the next run starts (which clears it).
  static constexpr int RunStatusPanel = 3;
  // The entries of the interpolation's weight table.
  static constexpr size_t FnArraySize = 32001;

protected:
  void BeforeDestruction() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // ---- life cycle
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  // Builds the scene for the bound project window.
  void FormStart();
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
  void FormResize(TObject*) {}
  // FormStart is running (and lets messages run).
  bool Building() const { return building_; }

  // ---- questions and commands
  // Before a box, step or radius control changes the model's parameters: the
  // save question for a changed model, then the show list reset.
  void QuerySaveChanged3DModel(TControl* Control);
  // The save question before a changed model is replaced by another: Yes
  // saves it, No lets it go; mrCancel when it is to stay (Cancel, or a save
  // that did not happen). The changed flag is left to what replaces it.
  int AskBeforeReplacingModel();
  // The save question of a changed model: Yes saves (the model stays changed
  // when the save did not happen), No or no choice forgets the change, Cancel
  // keeps it.
  void AskToSaveModel();
  // The save question's unattended form, while the program ends on a signal:
  // the changed model is saved where Yes would save it; a model never saved
  // goes into the folder its save dialog would open under the window's name,
  // beside (never over) a file of that name, and is listed in the project.
  // One that cannot be written is dropped with a line on the standard error.
  // Either way the model is no longer changed.
  void KeepModelUnattended();
  // The status word of the progress panel after a loop that processed
  // messages: "Cancel" a second after an abort, else "Ok".
  void ShowLoopEnd();
  // "Delete 3D View".
  void Delete3DModel();
  // "Create Report": a picture of the view, Scale times its size, for the
  // report editor.
  void RenderViewToReport(double Scale);
  // The viewer's background (a Windows colour).
  void SetBackgroundColor(TColor NewColor);
  // X0, Y0, Z0 from DummyCube1's position; the camera box 0.1 around them.
  void StoreSceneCentre();
  // Moves camera and target together in the camera's frame: right B x 0.01,
  // up -A x 0.01.
  void PanCamera(float A, float B);
  // Start grids on whole metres of the box.
  void AlignStartGrids();
  // Every child of DummyCube1 from index DummyCube_ChuldNumStart on.
  void ClearSceneObjects();
  void FreeProfilePoints();
  void FreeFaceBitmaps();
  // All items checked, then "Interpolation" and "XYZ Grid" not.
  void ResetShowList();
  // The circling camera (true) or the box marker's (false).
  void SwitchCameraOn(bool around);
  // KxCube, KyCube, KzCube from the box.
  void GetKxyz();
  // The depth step edit and the vertical radius from MinDepthBetweenTwoSaples.
  void ApplyDepthStep();

  bool VisibleInterpolyacia() const { return view_.FVisibleInterpolyacia; }
  void SetVisibleInterpolyacia(bool value) { view_.FVisibleInterpolyacia = value; }
  bool VisibleAllXYZGrid() const { return view_.FVisibleAllXYZGrid; }
  void SetVisibleAllXYZGrid(bool value) { view_.FVisibleAllXYZGrid = value; }

  // ---- what the profile, volume, palette, box-control and camera units do
  void SelectProfiles();
  void FillScene();
  // Plan distance from the middle of chosen profile i to the nearest other
  // middle (1000 when none), and its signed neighbour gap (profile_3d.h).
  float NearestProfileDistance(int i) const;
  float SignedNeighbourGap(int i) const;
  // After a box change: the viewer repaints (the profiles stay as built).
  void RefreshProfilePlanes();
  // What the profiles take from the window while they build.
  T3DProfileScene ProfileScene() const;
  void CreateInterpolVolume();
  void FreeInterpolVolume();
  // Opens a model file (empty: asks for one), after the save question when
  // the window's model is changed. The caption, volume, grid and changed flag
  // stay as they are until the file has passed every check.
  void Open3dModel(const QString& fileName);
  // Saves the model under the caption's file (isDialog, or a caption without
  // one: the dialog first). A window without a volume asks through the
  // dialog before it writes over an existing file.
  bool Save3dModel(bool isDialog);
  void TakeStartPalette();
  void CreateGrayLogPalette();
  void InitPaletteTab();
  void ForgetPickedObject();
  void SyncShowXYZChecks();
  void ResetInterpolUpDowns();
  void ApplyShowOptions();
  void ClampSelectorsToVolume();
  void ApplyIsometricView();
  void REditChangeFinish(TObject* Sender);
  void CountPointsFromRadius();
  // One line per shown profile whose traces or samples the radii are too
  // small for (Turbo only): a column between its traces, a voxel between its
  // rows, would find none, or the ellipsoid holds under a tenth of the
  // wanted points. Names the profile, its spacings and the radii that do.
  QStringList RadiiTooSmall() const;
  // Raises the radii (their edits and the points wanted) to the least that
  // every shown profile passes RadiiTooSmall with, whatever the mode, on the
  // edits' steps and within their ranges: the window's proposal passes its
  // own check.
  void RaiseRadiiToTheirCheck();
  void ch3planeClick(TObject* Sender);
  void DummyCubeInterpolAreaRefresh();
  void FreeAxisObject();

  // ---- the amplitude volume (gl3d_volume.cpp)
  // The grid from the interpolation box's selectors (thousandths of a scene
  // unit) and the step edits; releases the volume and shows the counts and the
  // points. Nothing while NoLoad3D is false. False when a count exceeds 32001.
  bool SetupInterpolationGrid();
  // The grid's counts and its points as the interpolation's group shows them.
  void ShowGridCounts();
  // Tells "Grid too large" and answers true when a count exceeds 32001.
  bool RefuseTooLargeGrid();
  // The column map of the volume (which holds a map of the grid's counts) from
  // the shown profiles, and the hint of the memory it needs.
  void CalculateiMap();
  // The shown profiles as the nearness test sees them (ProfileShapes).
  void TakeProfileShapes();
  TSceneFrame SceneFrame() const { return frame_; }
  TVector3f SceneToAbsolute(float sx, float sy, float sz) const;
  TVector3f AbsoluteToScene(float a1, float a2, float a3) const;
  TVector3f SceneLengthToAbsolute(float lx, float ly, float lz) const;
  TVector3f AbsoluteLengthToScene(float l1, float l2, float l3) const;
  float SceneYToAbsolute(float sy) const;
  // Shift is held.
  bool IsShiftDown() const;
  // The background colour of the palette tab.
  void ColorPanelClick(TObject* Sender);
  // A step edit's change: the save question, then a new grid.
  void dStepXEditChangeFinish(TObject* Sender);
  void dStepYEditChangeFinish(TObject* Sender);
  void dStepZEditChangeFinish(TObject* Sender);
  // Hides the six face planes (the volume they showed went).
  void HideFacePlanes();
  // ---- the interpolation run (gl3d_interpolation.cpp)
  // The whole run on the user-interface thread: point arrays, map, memory
  // gate, the workers, the smoothing pass, the contrast stretch and the
  // finish. While it runs (InterpolationRunning), to its last step, messages
  // are processed but the controls that would start another run, change the
  // grid, box, steps or radii, open, save, delete or cut the model, or
  // rebuild the faces from the columns (boundaries, cross sections, show
  // list, palettes) are disabled, a face rebuild asked for otherwise waits for
  // the end, a second call returns at once, and a close waits for its end (and
  // aborts it). A finished run marks the model changed before it lets
  // messages run, and hides "Abort calculation".
  void RunInterpolation();
  // Aborts a run and waits for its workers (the window or its project goes).
  void StopInterpolationWorkers();
  void btnRunInterpolClick(TObject* Sender);
  // ---- what a finished run tells (gl3d_run_report.cpp)
  void ShowRunFinished(std::chrono::steady_clock::duration elapsed);
  void ClearRunStatus();
  // The shown profiles that give a run points (a picture with rows).
  int32_t ProfilesWithTraces() const;
  // The boundaries on the volume's extent, with their rows and grids; the
  // volume's rows from its box.
  void ShowVolumeExtentInBoundaries();
  void RvDigitEditChangeFinish(TObject* Sender);
  void lbPercentClick(TObject* Sender);
  // The handlers of the interpolation's controls.
  void CreateInterpolationControls();
  // R and the local radii from the edits; estimate: CountPointsFromRadius.
  void TakeRadii(bool estimate);
  // The faces of the volume from its voxels, and the volume's palette (after a
  // model was opened).
  void RebuildVolumeFaces();
  void ApplyVolumePalette();

  // ---- the camera and the axes (gl3d_camera.cpp, axis_obj.h, pick_highlight.h)
  // A click picks and highlights, a drag turns or moves the camera.
  void GLStageViewer1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void GLStageViewer1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void GLStageViewer1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Flies the camera to (x, y, z) in 50 steps of 10 ms, then runs landed (the
  // exact position and what follows). A new flight replaces a running one,
  // whose landing is dropped.
  void FlyCameraTo(float x, float y, float z, std::function<void()> landed = {});
  bool CameraFlying() const;
  // Ends a running flight where it is, without its landing.
  void StopCameraFlight();
  // The view buttons: back to circling the whole scene, a flight to the
  // button's place, then the axes rebuilt.
  void XStartToolButtonClick(TObject* Sender);
  void XEndToolButtonClick(TObject* Sender);
  void YStartToolButtonClick(TObject* Sender);
  void YEndToolButtonClick(TObject* Sender);
  void ZStartToolButtonClick(TObject* Sender);
  void ZEndToolButtonClick(TObject* Sender);
  void XYZViewToolButtonClick(TObject* Sender);
  // The camera's scene scale = the zoom track bar / 100.
  void TrackBarScaleChange(TObject* Sender);
  // "Rotate" and "Move": what a plain drag does.
  void ToolButton4Click(TObject* Sender);
  void ToolButton5Click(TObject* Sender);
  // A page shown: the viewer takes the keys; the palette page shows the
  // background colour.
  void InterpolationsTabSheetShow(TObject* Sender);
  void VizualizationTabSheetShow(TObject* Sender);
  void PalTabSheetShow(TObject* Sender);
  // ---- the box controls, the show lists and the clipping (gl3d_box_controls.cpp,
  // gl3d_show_lists.cpp, gl3d_clipping.cpp)
  // The up-downs, their handlers and the buffer's clipping hook.
  void CreateBoxControls();
  // A selector of the interpolation box moved: the save question, the clamp to
  // a volume with data, the grids, the grid of a volume without data, captions,
  // the box marker and the grids shown.
  void TBYZPositionChange(TObject* Sender);
  void TBXYPositionChange(TObject* Sender);
  void TBXZPositionChange(TObject* Sender);
  // A boundaries selector moved: the clamp, the grids, the faces, captions,
  // the box marker and the grids shown.
  void TBYZViewPositionChange(TObject* Sender);
  void TBXYViewPositionChange(TObject* Sender);
  void TBXZViewPositionChange(TObject* Sender);
  // Each start kept at or above the volume's start, each end at or below its
  // end (thousandths of a scene unit), while a volume holds data.
  void ClampInterpolSelectorsToVolume();
  void ClampViewSelectorsToVolume();
  // The boundaries labels and the displayed range in metres (XArea0 ..
  // ZArea1) for an axis letter ('X', 'Y', 'Z') and two selector values;
  // answers the hint text.
  QString ShowViewRangeCaptions(QChar axis, double start, double end);
  // The interpolation labels of an axis from the volume box; answers the hint.
  QString ShowInterpolRangeCaptions(QChar axis);
  // The axis of a letter or key code ('X', 'Y', 'Z'; any other is 'X').
  TBoxAxis BoxAxis(int32_t axisKey);
  // A run is working on the box: keys and up-downs wait for its end, also in
  // its last steps after the abort button went; so do they while a model
  // file is read or written (the abort button shown).
  bool BoxControlsBusy() const;
  // With "XYZ Grid" all six grids; else, when the two grids of the axis are
  // both shown or both hidden, only those two.
  void SetVisibleBoundaryGrids(TGLXYZGrid* start, TGLXYZGrid* end);
  // The selector handlers of an axis letter ('X', 'Y', 'Z').
  void InterpolSelectorChanged(char axis);
  void ViewSelectorChanged(char axis);
  // The show lists' and the track bars' handlers and the popup menu's items.
  void CreateShowListHandlers();
  // A click of one of the fifteen up-downs (the table of up-down, selector
  // or track bar, end and axis step).
  void UpDownClick(TUpDown* upDown, bool up, bool shift);
  // The grids while the pointer is over an up-down or a group box.
  void UpDownMouseEnter(TUpDown* upDown);
  void UpDownMouseLeave(TUpDown* upDown);
  void GrBoxXYZGridMouseMove(TObject* Sender);
  void GrBoxXYZGridMouseLeave(TObject* Sender);
  // The show lists, their popup menu and the size track bars.
  void clbShowClick(TObject* Sender);
  void clbXYZClick(TObject* Sender);
  void CheckAllFacePlanes();
  void PopupMenu1Popup(TObject* Sender);
  void ShowGridItemClick(int grid);
  void TrackBarSizeMarkersChange(TObject* Sender);
  void TrackBarSizePolyLinesChange(TObject* Sender);
  // "Cut to boundaries".
  void btnCutXYZGridClick(TObject* Sender);
  // The six clip planes of the boundaries in every frame while isClipping,
  // else all six off (the buffer's InitiateRendering).
  void SetBoundaryClipPlanes(TRenderContextInfo& rci);
  // The plane through three points with normal (P1 - P3) x (P2 - P3), not
  // normalised: (A, B, C) = N, D = -N . P1.
  static void PlaneFromPoints(const TVector3f& P1, const TVector3f& P2, const TVector3f& P3, double& A, double& B,
                              double& C, double& D);
  // The six boundary grids in the order of the face list ("#X1" .. "#Z2").
  std::array<TGLXYZGrid*, FaceCount> BoundaryGrids() const;
  // What the axes object is built on: the fixed objects it places and the
  // frame.
  TAxisScene AxisScene() const;
  // The axes object shown or hidden with "Axis" (gl3d_camera.cpp).
  void SetAxisObjectVisible(bool visible);
  // ---- palettes, faces and cross sections (gl3d_palette_tab.cpp, gl3d_faces.cpp)
  // The grey logical palette Pal (entry i = (i, i, i), flag 1), and a palette
  // made from it (the faces' palette until another is chosen).
  std::unique_ptr<TPaletteObject> GetGrayPalette() const;
  // The library of the palette tab: (re)read, the first record made current,
  // the editor's palette appended ("Save Palette"), a button's click (Ctrl
  // deletes, never the first), the cursor over the buttons.
  void LoadPaletteLibrary();
  void SelectFirstPalette();
  void AddPaletteToLibrary();
  void PalButtonGroupButtonClicked(int Index, TShiftState Shift);
  void PalButtonGroupMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FillPaletteButtons();
  // The editor's palette to the colour column and the faces.
  void PalMaker1Change(TObject* Sender);
  void ApplyCurrentPalette();
  // Rebuilds the six face pictures and their planes; every caller's rebuild
  // refills all six (unchangedFace is -1 or the code of an unchanged face).
  void CreateInterpolBMP(int32_t unchangedFace);
  // The slices of the axes in axes (vuFacesX, vuFacesY, vuFacesDepth) to where
  // they are asked now: only an axis whose slice moved gets new pictures,
  // places and textures; anything else that changed rebuilds all.
  void UpdateFaces(uint32_t axes);
  // The shown range of an axis (0 X, 1 Y, 2 depth) as the faces take it:
  // both ends on the cross section's track bar in cross-section mode (the
  // grids, while a depth series moves them), else the boundary grids.
  TFaceAxisRange FaceAxisRange(int axis) const;
  // The two pictures of an axis from FaceRanges; a plane placed on it and
  // textured with its picture.
  void FillAxisFaces(int axis);
  void PlaceFacePlane(int code);
  void TextureFacePlane(int code);
  // The planes and pictures exist for the volume as it is: only slices can
  // have moved.
  bool FacesUpToDateButSlices() const;
  // Input of the sliders and up-downs is applied once a turn of the message
  // loop, with the latest positions (coalesced_work.h): what it changes.
  enum TViewUpdate : uint32_t {
    vuFacesX = 1,
    vuFacesY = 2,
    vuFacesDepth = 4,
    vuFaces = vuFacesX | vuFacesY | vuFacesDepth,
    vuMarkers = 8,
    vuZoom = 16
  };
  void RequestViewUpdate(uint32_t what);
  // Applies what is pending now (callers that read the faces).
  void FlushViewUpdates();
  void ApplyViewUpdates(uint32_t what);
  void PostViewUpdate();
  TCoalescedWork ViewUpdates{[this] { PostViewUpdate(); }, [this](uint32_t what) { ApplyViewUpdates(what); }};
  // Fills the picture of the named face for these index bounds.
  void FillFaceBitmap(const QString& name, int32_t iStart, int32_t iEnd, int32_t jStart, int32_t jEnd, int32_t kStart,
                      int32_t kEnd);
  // The byte the top face shows for column (i, k) at depth j, over a layer
  // width samples thick.
  uint8_t LayerPeakSample(int32_t i, int32_t k, int32_t width, int32_t j) const;
  void SetVisibleInterpolPlanes(bool visible);
  // The six pictures take palette (nullptr: the grey one), keeping their
  // bytes; then a rebuild.
  void ChangeBMPInterpolPal(const TMaxLogPalette* palette);
  // The planes' visibility from items 6 to 11 of clbXYZ.
  void ApplyFacePlaneChecks();
  // The volume's columns are there and made for the window's counts.
  bool VolumeHoldsData() const;
  // Cross sections: the mode, the track bars (thousandths of a scene unit)
  // and the slice check boxes.
  void SwitchThreePlaneMode(bool on);
  void ClampCrossSectionTrackBars();
  // Each cross section's track bar inside its boundaries (a boundary moved
  // past it takes it along).
  void KeepCrossSectionsInBoundaries();
  // A track bar moved: the slices of the axis follow it, the boundaries stay.
  void CrossSectionMoved(int axis);
  void TBYZ3ViewPositionChange(TObject* Sender);
  void TBXY3ViewPositionChange(TObject* Sender);
  void TBXZ3ViewPositionChange(TObject* Sender);
  void chYZ3visibleClick(TObject* Sender);
  void chXY3visibleClick(TObject* Sender);
  void chXZ3visibleClick(TObject* Sender);
  // The cross-section controls' events to their handlers (once, with the
  // controls).
  void ConnectCrossSections();

  // ---- depth slices (gl3d_depth_slices.cpp)
  // "Save Depth Slices": the dialog, then the current cut, a series of PNGs
  // or one container of them, each registered in the project; then the
  // project's tree and plan are redrawn. Nothing without a top face picture.
  void LayerCutInterpolToolButtonClick(TObject* Sender);
  // Writes the cut at the current height of the horizontal view plane (the
  // top face's picture) as cut index of the run the button started: a PNG
  // registered in the project (in a series, handed to SlicePngs, which the
  // series places and registers at its end), or the container's entry index
  // (index 0 makes the container). Throws EStreamError or EInvalidGraphic when the file
  // cannot be written; FileNameSlice then names it. A single cut whose file
  // the user would not have replaced (MaySliceFilesReplace) is not written,
  // and FileNameSlice is emptied.
  void WriteDepthSlice(int32_t index);
  // Whether the run may put files of these names in place: those there that
  // this window did not write are asked about in one question
  // (MayReplaceFilesNotNamed), naming the run's folder.
  bool MaySliceFilesReplace(const QStringList& names);
  // The scene height of the depth cross section's track bar.
  float DepthCrossSection() const;
  // Where the depth boundaries selector (thousandths of a scene unit) puts
  // a cut at height (m), or nothing when the selector or the volume does not
  // reach it. Both are judged in the whole centimetres the dialog offers
  // depths in: a height that rounds to the centimetre of a selector's end is
  // cut at that end (the surface's scene height may come out a float's last
  // bit past it, where the depth cross section at its top still cuts).
  std::optional<double> DepthSliceSelectorValue(long double height) const;
  // The PNG of the cut WriteDepthSlice writes, made now: from the volume at
  // the shown depth while the faces follow it, else top turned half round.
  QByteArray EncodeDepthSlicePicture(const TBitmap& top);
  // SliceCuts for the series' cuts at the scene heights given by index.
  void MakeSliceCutsAhead(const std::function<float(int32_t)>& sceneHeight);

  // ---- making the window; its bindings (gl3d_form.cpp, gl3d_scene.cpp, gl3d_form_start.cpp)
  void CreateControls();
  void NameControls();
  // The camera's events, the highlight and the flight's timer.
  void CreateCameraControls();
  // A view button's flight: around the whole scene, to place(target position,
  // cube size, x scale); then after, and the axes rebuilt. fly false lands at
  // once.
  void ViewFrom(TVector3f (*place)(const TVector3f& t, float c, float s), std::function<void()> after, bool fly);
  void FlightStep();
  void CreateToolBar();
  void CreateViewPage();
  void CreateToolsPage();
  void CreatePalettesPage();
  void CreateFixedScene();
  // The project window's 3D View entry: caption and "<caption> 3D model"
  // without its leading character.
  void SetOwnerMenuEntry(const QString& caption);
  // FormStart's steps after the profiles: camera, grids, selectors, arrows,
  // texts.
  void PlaceFixedScene();
  // The owner goes: forget it and its project, and what waited for it.
  void DropOwner(IChildWindowOwner* owner);
  // The window stops showing its project's profiles (the project, or its
  // window, goes or another takes its place): a run stops first, then every
  // shown profile leaves the scene, its points and the lists
  // (ForgetShownProfile), and the project is no longer watched.
  void ForgetProject();
  // While FormStart runs, keeps the call for its end and answers true. A
  // binding's call goes when its owner goes; a command's stays.
  bool DeferWhileBuilding(std::function<void()> call, bool binding = true);
  // The build ended: what waited runs once the showing has returned.
  void EndBuild();
  void RunDeferred();
  void Watch(IChildWindowOwner* owner);
  // The volume's dialogs, edits, buttons and colour panel.
  void CreateVolumeControls();
  // The model's header as the window holds it.
  TModelHeader ModelHeader() const;
  // Hears of the profiles of project (nullptr: of none).
  void WatchProject(TVandrelProject* project);
  // Frees the scene objects and the points of a shown profile whose project
  // profile went and forgets everything it held of it.
  void ForgetShownProfile(T3DProfile& shown);
  // Removes the entries ForgetShownProfile emptied.
  void EraseForgottenProfiles();

  TPlanningContext& context_;
  IChildWindowOwner* Owner_UnitForm_ = nullptr;
  bool building_ = false;
  // The calls that arrived while FormStart ran, with the owner each belongs
  // to (the one a waiting binding named, else the bound one).
  struct TDeferredCall {
    IChildWindowOwner* Owner = nullptr;
    bool Binding = true;
    std::function<void()> Call;
  };
  std::vector<TDeferredCall> deferred_;
  IChildWindowOwner* deferredOwner_ = nullptr;
  // A waiting binding that the window refused when it came (its close
  // question kept the view shown): the rest of that owner's calls go.
  IChildWindowOwner* refusedOwner_ = nullptr;
  std::atomic<double> calcPercent_{0};
  // A progress to show was asked for by another thread and is not shown yet.
  std::atomic<bool> progressPosted_{false};
  HWND handle_ = nullptr;
  // The project the window hears of.
  TVandrelProject* watchedProject_ = nullptr;
  // The camera's flight: its timer, steps done, step vector and landing.
  TTimer* flyTimer_ = nullptr;
  int32_t flySteps_ = 0;
  TVector3f flyStep_{};
  std::function<void()> flyLanded_;
  // A run is active, and what its workers share (abort flag, results).
  bool interpolRunning_ = false;
  // The box selectors are being clamped onto the volume: the volume does not
  // change, so there is nothing to ask about saving it.
  bool clampingSelectors_ = false;
  TInterpolShared* runShared_ = nullptr;
  // A run writes the columns (its workers, its contrast stretch); a face
  // rebuild asked for meanwhile waits for the run's end.
  bool columnsBusy_ = false;
  bool facesDeferred_ = false;

  // ---- the window's state, in groups ---------------------------------------------------------
  // The frame: the box centre and the scene units per metre (the scene is
  // ((X0 - X) KxCube, (Y - Y0) KyCube, (Z - Z0) KzCube)).
  TSceneFrame frame_;
  // The volume's grid (counts, steps, box in scene units, memory estimate,
  // map counts, histogram).
  TVolumeGrid grid_;
  // The box (metres) and the binding's other frame values.
  struct TBoxState {
    float Xmin = -2, Xmax = 2, Ymin = -2, Ymax = 2, Zmin = -2, Zmax = 2;
    float Xstep = 0, Ystep = 0, Zstep = 0;
    float dXeye = 0, dYeye = 0, dZeye = 0, centerx = 0, centery = 0, centerz = 0;
    // The plan rectangle the profiles are chosen from.
    float XminAxis = 0, XmaxAxis = 0, ZminAxis = 0, ZmaxAxis = 0;
  } box_;
  // The bound project, its profiles and the model the window holds.
  struct TModelState {
    TVandrelProject* VandrelProject = nullptr;
    // The plan chart's picture handed over at binding: the base plane's texture.
    std::unique_ptr<TBitmap> BMchart;
    // The shown profiles, owned.
    std::vector<std::unique_ptr<T3DProfile>> arProfile;
    bool isChange = false;
    // The model file the window last read or wrote, as it was then: a save in
    // place does not write over what another program or a copy put there since.
    TFileStamp File;
    QString Name3dModelStart;
    bool NoLoad3D = true, flSaveProfileCoord = false;
    float MinDepthBetweenTwoSaples = 0;
    float MaxDepth = 0, MaxNullShift = 0, CorrectScaleCubeY = 1;
    // The profiles get their pictures without the neighbour test.
    bool LoadTextureProfiles = true;
    // The volume (created by FormStart, freed by FormClose), where its blocks
    // come from, and the memory figures its gates use (tests answer their own).
    std::unique_ptr<T3DInterpol> D3Interpol;
    TVolumeAllocator* VolumeAllocator = nullptr;
    IMemoryStatus* MemoryStatus = nullptr;
  } model_;
  // The fixed scene (owned by the form).
  struct TFixedScene {
    TGLStage* GLStage1 = nullptr;
    TGLStageViewer* GLStageViewer1 = nullptr;
    TGLCamera* GLCamera1 = nullptr;
    TGLLightSource* GLLightSource1 = nullptr;
    TGLDummyCube* DummyCubeInterpolArea = nullptr;
    TGLDummyCube* DummyCube1 = nullptr;
    TGLDirectOpenGL* GLDirectOpenGL1 = nullptr;
    TGLSpaceText* TxtZ = nullptr;
    TGLSpaceText* TxtY = nullptr;
    TGLSpaceText* TxtX = nullptr;
    TGLArrowLine* ZArrow = nullptr;
    TGLArrowLine* YArrow = nullptr;
    TGLArrowLine* XArrow = nullptr;
    TGLSphere* GLSphere1 = nullptr;
    TGLPlane* GLPlane1 = nullptr;
    TGLXYZGrid* YZGridEnd = nullptr;
    TGLXYZGrid* XZGridEnd = nullptr;
    TGLXYZGrid* XYGridEnd = nullptr;
    TGLXYZGrid* YZGridStart = nullptr;
    TGLXYZGrid* XZGridStart = nullptr;
    TGLXYZGrid* XYGridStart = nullptr;
    TGLLines* XGLLines1 = nullptr;
    TGLLines* ZGLLines1 = nullptr;
    TGLLines* YGLLines1 = nullptr;
  } scene_;
  // The camera, the pointer, the picked object and the axes.
  struct TCameraState {
    bool CameraArroundObj = true, RotateView = true;
    // The stored camera box.
    float XCamera0 = 0, XCamera1 = 0, YCamera0 = 0, YCamera1 = 0, ZCamera0 = 0, ZCamera1 = 0;
    // The pointer's last place in the viewer.
    int32_t mx = 0, my = 0;
    // The last displayed range in metres, which sizes the box marker.
    float XArea0 = 0, XArea1 = 0, YArea0 = 0, YArea1 = 0, ZArea0 = 0, ZArea1 = 0;
    // The highlighted object and the emission it had (oldPick, oldColorPick).
    TPickHighlight* PickHighlight = nullptr;
    // The axes object of the current box, or none.
    std::unique_ptr<TAxisObj> AxisObj;
    // Size unit of the axis arrows and texts: largest box extent x 0.008.
    float KGlScale = 0;
    std::unique_ptr<TGLCoordinates3> nGlScale;
  } camera_;
  // What the view shows and how: the options, the boundaries kept for the
  // keys and the up-downs, the cut.
  struct TViewState {
    bool ViewOutside = true, Visible3plane = true;
    bool p6_ViewOutside = false;
    double p6_TBYZViewPosition_SelStart = 0, p6_TBYZViewPosition_SelEnd = 0;
    double p6_TBXYViewPosition_SelStart = 0, p6_TBXYViewPosition_SelEnd = 0;
    double p6_TBXZViewPosition_SelStart = 0, p6_TBXZViewPosition_SelEnd = 0;
    bool isClipping = false, CutXYZGrid = false;
    bool FVisibleInterpolyacia = false;
    bool FVisibleAllXYZGrid = false;
    // The last start and end taken from each axis's selectors.
    double YZGridStart_old = 0, YZGridEnd_old = 0, XZGridStart_old = 0, XZGridEnd_old = 0, XYGridStart_old = 0,
           XYGridEnd_old = 0;
    // The keyboard moves the start face of an axis (true) or its end face.
    bool iXMovedStart = false, iYMovedStart = false, iZMovedStart = false;
    // The cross sections' track bars are being set by the program: their
    // events wait for the explicit handler calls.
    bool CrossSectionsSetting = false;
    // The first child of DummyCube1 that is not a fixed object.
    int32_t DummyCube_ChuldNumStart = 0;
  } view_;
  // The volume's faces: the pictures, their copies and their mirrored
  // pictures, and the planes that carry them, in the order of the face codes;
  // the shown range of the last rebuild on X, Y and depth (volume indices and
  // scene positions).
  struct TFaceState {
    std::array<std::unique_ptr<TBitmap>, FaceCount> FaceBitmaps;
    std::array<std::unique_ptr<TBitmap>, FaceCount> FaceBitmapCopies;
    std::array<std::unique_ptr<TBitmap>, FaceCount> FaceBitmapsMirrored;
    std::array<TGLPlane*, FaceCount> FacePlanes{};
    std::array<TFaceAxisRange, 3> FaceRanges{};
    bool flRepaintInterpolBMP = false;
  } faces_;
  // The interpolation: its parameters, the run's workers and what they
  // leave.
  struct TRunState {
    bool FastInterpolation = true;
    TModeInterpolation ModeInterpolation = miTurboInterpolation;
    float Rfn = 0.4f, Rvfn = 0.04f;
    int32_t iFnInterpol = 3, CountSumPixelLayer = 1, CountNearPnt = 50, MethodRG = 1, RGSmooth = 0;
    int32_t d_XSmooth = 3, d_YSmooth = 3, d_ZSmooth = 0;
    bool isBreakInterpol = false;
    // The radii in scene units, and the run's workers, last rows per profile
    // of the migration, and the extremes of samples used and voxels made.
    float RfnLocalX = 0, RfnVertLocal = 0, RfnLocalZ = 0, RfnLocal = 0;
    std::array<std::unique_ptr<TCalcThread>, 16> ProcTread;
    std::vector<int32_t> arDownStopMigration;
    float MaxInColor = 0, MinInColor = 255, MaxOutColor = 0, MinOutColor = 255;
    // The interpolation's weight table.
    std::vector<float> FnArray;
    int32_t NumberOfProcessors = 1;
    // Where the worker count comes from (std::thread::hardware_concurrency).
    std::function<unsigned()> ProcessorCountQuery;
    long double dPercent = 0;
    // The shown profiles for the nearness test, and their index over the
    // plan (made with each column map, for the map and the workers).
    std::vector<TProfileNearShape> ProfileShapes;
    std::unique_ptr<TProfileBuckets> ProfileIndex;
  } run_;
  // The depth slices: the run's folder (ending in a delimiter), kind
  // (TSliceRegime), count and step (m) of a series, its container while it is
  // written, and the file written last.
  struct TSliceState {
    QString PathSlice;
    int32_t RegimeSlices = 0;
    int32_t CountSlicesSet = 0;
    long double StepSlice = 0.1L;
    std::unique_ptr<TSliceContainerWriter> SliceContainer;
    QString FileNameSlice;
    // While a series of cuts is written: a face rebuild takes the shown range
    // alone (each cut is made from the volume at its depth) and leaves the
    // pictures and planes with the user's cut.
    bool SliceSeriesRunning = false;
    // The cuts of the running series made ahead in one walk over the volume.
    std::unique_ptr<TSliceCuts> SliceCuts;
    // The PNGs of the running series, put in place when it ends.
    std::unique_ptr<TSlicePngSeries> SlicePngs;
    // The slice files this window wrote, as it left them: a later cut of the
    // same name writes over them unasked (files_not_named.h).
    TKnownFiles Written;
  } slices_;
  // The palettes: the grey logical palette, the palette the faces have
  // (nullptr: grey), the library file of the palette tab, its records'
  // positions and the current one.
  struct TPaletteState {
    std::unique_ptr<TMaxLogPalette> Pal;
    std::unique_ptr<TMaxLogPalette> FacePal;
    QString PalFileName;
    std::vector<int32_t> PalArray;
    std::unique_ptr<TPaletteLibrary> PaletteLibrary;
    int32_t CurrentPal = 0;
  } palette_;

  // ---- the controls, by area ------------------------------------------------------------------
  // The tool bar, and the model files' dialogs its buttons open.
  struct TToolBarControls {
    TToolBar* ToolBar1 = nullptr;
    TToolButton* OpenToolButton = nullptr;
    TToolButton* SaveToolButton = nullptr;
    TToolButton* Delete3DToolButton = nullptr;
    TToolButton* ReportToolButton = nullptr;
    TToolButton* LayerCutInterpolToolButton = nullptr;
    TToolButton* ToolButton4 = nullptr;  // "Rotate"
    TToolButton* ToolButton5 = nullptr;  // "Move"
    TToolButton* XStartToolButton = nullptr;
    TToolButton* XEndToolButton = nullptr;
    TToolButton* YStartToolButton = nullptr;
    TToolButton* YEndToolButton = nullptr;
    TToolButton* ZStartToolButton = nullptr;
    TToolButton* ZEndToolButton = nullptr;
    TToolButton* XYZViewToolButton = nullptr;
    TTrackBar* TrackBarScale = nullptr;
    TOpenDialog* Open3dModelDialog = nullptr;
    TSaveDialog* Save3dModelDialog = nullptr;
  } toolBar_;
  // The left panel and its pages.
  struct TPages {
    TPanel* LeftPanel = nullptr;
    TPanel* Panel8 = nullptr;
    TPageControl* PageControl1 = nullptr;
    TTabSheet* InterpolationsTabSheet = nullptr;  // "View"
    TTabSheet* VizualizationTabSheet = nullptr;   // "Tools "
    TTabSheet* PalTabSheet = nullptr;             // "Palettes"
  } pages_;
  // "Interpolation area range": the rows X, Y and Z, their labels and
  // up-downs.
  struct TInterpolBoxControls {
    TGroupBox* GrBoxInterpolArea = nullptr;
    TRangeSelector* TBYZPosition = nullptr;
    TRangeSelector* TBXYPosition = nullptr;
    TRangeSelector* TBXZPosition = nullptr;
    TLabel* lbx1i = nullptr;
    TLabel* lbx2i = nullptr;
    TLabel* lby1i = nullptr;
    TLabel* lby2i = nullptr;
    TLabel* lbz1i = nullptr;
    TLabel* lbz2i = nullptr;
    TUpDown* iXStartUpDown = nullptr;
    TUpDown* iXEndUpDown = nullptr;
    TUpDown* iZStartUpDown = nullptr;
    TUpDown* iZEndUpDown = nullptr;
    TUpDown* iYStartUpDown = nullptr;
    TUpDown* iYEndUpDown = nullptr;
  } interpolBox_;
  // "Interpolation": steps, radii, mode and the run.
  struct TInterpolationControls {
    TGroupBox* GrBoxInterpolation = nullptr;
    TDigitEdit* dStepXEdit = nullptr;
    TDigitEdit* dStepYEdit = nullptr;
    TDigitEdit* dStepZEdit = nullptr;
    TLabel* CountXYZLabel = nullptr;
    TDigitEdit* REdit = nullptr;
    TDigitEdit* RvDigitEdit = nullptr;
    TCheckBox* ch3DMigration = nullptr;
    TButton* btnRunInterpol = nullptr;
  } interpolation_;
  // The progress of a run or a file, and the status line.
  struct TProgressControls {
    TPanel* Panel3 = nullptr;
    TProgressBar* ProgressBar = nullptr;
    TLabel* lbPercent = nullptr;
    TButton* AbortCalculateBtn = nullptr;
    TStatusBar* StatusBar1 = nullptr;
  } progress_;
  // "Boundaries": the rows, their labels and up-downs, and "Cut to
  // boundaries" (reached through the keyboard).
  struct TBoundaryControls {
    TGroupBox* GrBoxBoundaries = nullptr;
    TRangeSelector* TBYZViewPosition = nullptr;
    TRangeSelector* TBXYViewPosition = nullptr;
    TRangeSelector* TBXZViewPosition = nullptr;
    TLabel* lbX1 = nullptr;
    TLabel* lbX2 = nullptr;
    TLabel* lbY1 = nullptr;
    TLabel* lbY2 = nullptr;
    TLabel* lbZ1 = nullptr;
    TLabel* lbZ2 = nullptr;
    TUpDown* iXStartViewUpDown = nullptr;
    TUpDown* iXEndViewUpDown = nullptr;
    TUpDown* iZStartViewUpDown = nullptr;
    TUpDown* iZEndViewUpDown = nullptr;
    TUpDown* iYStartViewUpDown = nullptr;
    TUpDown* iYEndViewUpDown = nullptr;
    TSpeedButton* btnCutXYZGrid = nullptr;
  } boundaries_;
  // "Cross sections".
  struct TCrossSectionControls {
    TGroupBox* GrBoxCrossSections = nullptr;
    TCheckBox* ch3plane = nullptr;
    TTrackBar* TBYZ3ViewPosition = nullptr;
    TTrackBar* TBXY3ViewPosition = nullptr;
    TTrackBar* TBXZ3ViewPosition = nullptr;
    TCheckBox* chYZ3visible = nullptr;
    TCheckBox* chXY3visible = nullptr;
    TCheckBox* chXZ3visible = nullptr;
    TUpDown* iXStart3ViewUpDown = nullptr;
    TUpDown* iZStart3ViewUpDown = nullptr;
    TUpDown* iYStart3ViewUpDown = nullptr;
  } crossSections_;
  // What is shown, and (hidden) which grids and faces; the size bars.
  struct TShowListControls {
    TCheckListBox* clbShow = nullptr;
    TGroupBox* GrBoxXYZGrid = nullptr;
    TCheckListBox* clbXYZ = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    std::array<TMenuItem*, FaceCount> ShowGridItems{};
    TLabel* LabelSizeMarkers = nullptr;
    TTrackBar* TrackBarSizeMarkers = nullptr;
    TLabel* LabelSizePolyLines = nullptr;
    TTrackBar* TrackBarSizePolyLines = nullptr;
  } showLists_;
  // The palette tab: the editor, the thumbnails' buttons, the preview and the
  // background colour.
  struct TPaletteTabControls {
    TPanel* PalPanel = nullptr;
    TButton* SavePaletteButton = nullptr;
    TPanel* ColorPanel = nullptr;
    TPalMaker* PalMaker1 = nullptr;
    TImage* SampleImage = nullptr;
    TImage* ColorImage = nullptr;
    TButtonGroup* PalButtonGroup = nullptr;
  } palTab_;
  // The picked marker's coordinates and name.
  struct TMarkerPanel {
    TPanel* PanelMarkerCoord = nullptr;
    TLabel* LabelNameMarker = nullptr;
    TLabel* lbX1marker = nullptr;
    TLabel* lbY1marker = nullptr;
    TLabel* lbZ1marker = nullptr;
  } marker_;

  // What waits while a model file is written or read (the build's deferral),
  // what ends its progress (gl3d_model_files.cpp); what guards a run
  // (gl3d_interpolation.cpp); what keeps the view while a series of depth
  // slices is written (gl3d_depth_slices.cpp).
  class TVolumeBusyScope;
  class TProgressEndScope;
  class TInterpolationRunScope;
  class TSliceSeriesScope;
};
