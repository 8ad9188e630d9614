// "Save Depth Slices" as the user runs it in the 3D window over a volume of
// known voxels: where the files go, what they are named, which voxel each
// pixel shows in which colour, where they are see-through, the container of a
// series, what the project registers and shows, the messages, and a write that
// fails half-way.

#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_group.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/memo.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/png_image.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/track_bar.h"
#include "profiledata/digit_edit.h"
#include "profiledata/pal_maker.h"
#include "project/scan.h"
#include "project/slice_container.h"
#include "raster/bitmap32.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/main_window_probe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/depth_slices.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"
#include "view3d/slice_property_form.h"
#include "view3d/volume_faces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace gl3d_depth_slices_test {
namespace {

using volume_test_support::At;
using volume_test_support::FileBytes;

// A volume of 4 x 20 x 6 voxels (i, j, k) 10 m (px) x 2 m deep x 4 m (py)
// around (5, -1, 2), opened from a model file: k along px from
// 8.75 m down to 1.25 m in steps of 1.25 m (scene x runs against px), i along
// py from 1 m in steps of 0.5 m, j from 2 m deep up in steps of 0.1 m.
// Column (1, 2) is missing.
constexpr int kCountX = 4, kCountY = 20, kCountZ = 6;
constexpr int kMissingI = 1, kMissingK = 2;

bool Missing(int i, int k) { return i == kMissingI && k == kMissingK; }
int VoxelOf(int i, int j, int k) { return Missing(i, k) ? 127 : 7 * j + 6 * i + k; }

// The layer whose voxels lie nearest a depth (m): layer j lies 2 - 0.1 j m
// deep; a depth halfway between two layers takes the even one.
int LayerAt(double depth) {
  // To a millionth first: the steps of a depth on the halfway stay halves.
  const double steps = std::round((2 - depth) / 0.1 * 1e6) / 1e6;
  return std::clamp(static_cast<int>(std::nearbyint(steps)), 0, kCountY - 1);
}

// The colours of the faces' palette as the palette tab drew it.
using TColours = std::array<TColor, 256>;

// A PNG's or a container entry's pixels against the cut at the depth: pixel
// (x, row) shows column (CountX - 1 - row, CountZ - 1 - x) at the layer
// nearest the depth in the palette's colour, see-through only where the
// column is missing.
void ExpectCutOf(const QByteArray& bytes, double depth, const TColours& colours) {
  SCOPED_TRACE(depth);
  TMemoryStream stream(bytes);
  TPngImage png;
  ASSERT_NO_THROW(png.LoadFromStream(stream));
  ASSERT_EQ(png.Header().ColorType, COLOR_PALETTE);
  ASSERT_EQ(png.Width(), kCountZ);
  ASSERT_EQ(png.Height(), kCountX);
  const int j = LayerAt(depth);
  int wrong = 0;
  for (int row = 0; row < kCountX; ++row)
    for (int x = 0; x < kCountZ; ++x) {
      const int i = kCountX - 1 - row, k = kCountZ - 1 - x;
      const uint8_t index = png.ScanLine(row)[x];
      wrong += png.Pixels(x, row) != colours[static_cast<size_t>(VoxelOf(i, j, k))];
      wrong += png.TransparencyForEntry(index) != (Missing(i, k) ? 0 : 255);
    }
  EXPECT_EQ(wrong, 0);
}

// The six boundary grids, by their names.
constexpr const char* kBoundaryGrids[] = {"YZGridStart", "YZGridEnd", "XZGridStart",
                                          "XZGridEnd",   "XYGridStart", "XYGridEnd"};

class Gl3DDepthSlices : public TView3dUserTest {
protected:
  void SetUp() override {
    TView3dUserTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(models.isValid());
    window = StartWithProjectWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowBox());
    ASSERT_NO_FATAL_FAILURE(PutVolume());
    ProgramMainWindow()->SetLastFolderScan(folder.path());
    ASSERT_TRUE(Messages().empty()) << Messages().front().Text.toStdString();
    TDialogScript::Reset();
  }

  // The window shown over the box 10 x 4 x 4 m (a profile 3 m deep), whose
  // depth boundaries reach every layer of the volume. The palette library
  // holds the start palette and one from blue over green to red, each entry
  // with its own channels; the top face shows one layer of the volume.
  virtual void ShowBox() {
    QByteArray library;
    for (const std::vector<TPalettePoint>& points : std::vector<std::vector<TPalettePoint>>{
             {{0, 0}, {256, 0x00FFFFFF}}, {{0, 0x00FF0000}, {128, 0x0000FF00}, {256, 0x000000FF}}}) {
      volume_test_support::Put<uint32_t>(library, static_cast<uint32_t>(points.size()));
      for (const TPalettePoint& p : points) {
        volume_test_support::Put<int32_t>(library, p.X);
        volume_test_support::Put<uint32_t>(library, static_cast<uint32_t>(p.cl));
      }
    }
    volume_test_support::WriteBytes(ProgramFolder() + QStringLiteral("palset"), library);
    MainProbe(*ProgramMainWindow()).Settings.GeneralCountSumPixelLayer = 1;
    context.LanguageDependents().StartCreate();
    shown = std::make_unique<shown_profiles::TShownProject>(window->Project());
    shown->Add(shown_profiles::Deep(shown_profiles::Along(5, 1, 0, 200), 100, profileDepth, 0));
    BindAndShow(*window, Box());
    box = view3d_user::SceneFrameOf(View(), 0, 10, 0, 4);
    ASSERT_FLOAT_EQ(box.X0, 5);
    ASSERT_FLOAT_EQ(box.Y0, -boxDepth / 2) << "the box " << boxDepth << " m deep";
    ASSERT_FLOAT_EQ(box.Z0, 2);
  }

  // Scene height of a depth in the box.
  float SceneY(double depth) const { return static_cast<float>((-depth - box.Y0) * box.KyCube); }

  // The user shows "Interpolation", opens the volume, shows all its faces,
  // chooses the palette of distinct channels and, in the cross-section mode,
  // moves both depth boundaries to 0.375 m deep and the depth cross section
  // next to them (the track bar counts whole thousandths of a scene unit:
  // 1015 lies 0.376 m deep, nearest the same layer).
  virtual void PutVolume() {
    auto& show = Control<TCheckListBox>("clbShow");
    view3d_user::CheckItem(show, view3d_user::ItemOf(show, QStringLiteral("Interpolation")), true);
    view3d_user::TVolumeFile v;
    v.CountX = kCountX, v.CountY = kCountY, v.CountZ = kCountZ;
    v.StepX = 0.5f, v.StepY = 0.1f, v.StepZ = 1.25f;
    v.Start = {{{8.75f, -2, 1}}};
    v.End = {{{1.25f, 0, 3}}};
    v.Voxel = [](int i, int j, int k) { return static_cast<uint8_t>(VoxelOf(i, j, k)); };
    v.HasColumn = [](int i, int k) { return !Missing(i, k); };
    ASSERT_TRUE(view3d_user::OpenVolume(View(), models.filePath(QStringLiteral("volume.mp3dmodel")), v));
    auto& faces = Control<TCheckListBox>("clbXYZ");
    for (int item = 6; item < 12; ++item) view3d_user::CheckItem(faces, item, true);
    Control<TButtonGroup>("PalButtonGroup").ButtonClick(1, TShiftState{});
    const TMaxLogPalette& drawn = *Control<TPalMaker>("PalMaker1").GetLogPal();
    for (size_t e = 0; e < colours.size(); ++e)
      colours[e] = RGB(drawn.palPalEntry[e].peRed, drawn.palPalEntry[e].peGreen, drawn.palPalEntry[e].peBlue);
    ASSERT_NE(colours[10], colours[11]);
    ASSERT_NE(GetRValue(colours[40]), GetBValue(colours[40]));
    auto& threePlanes = Control<TCheckBox>("ch3plane");
    if (!threePlanes.Checked()) threePlanes.SetChecked(true);
    view3d_user::MoveRange(Control<TRangeSelector>("TBXZViewPosition"), SceneY(0.375) * 1000.0, SceneY(0.375) * 1000.0);
    view3d_user::MoveTrackBar(Control<TTrackBar>("TBXZ3ViewPosition"),
                              static_cast<int>(std::floor(SceneY(0.375) * 1000.0)));
    ASSERT_TRUE(Control<TToolButton>("LayerCutInterpolToolButton").Enabled()) << "a volume to cut";
  }

  // Runs the button with the dialog worked as given and Ok pressed; every
  // message box is answered.
  void Save(const std::function<void(TSlicePropertyForm&)>& work, int messages = 1) {
    TDialogScript::QueueModal([work](TForm& form) {
      auto& dialog = static_cast<TSlicePropertyForm&>(form);
      work(dialog);
      dialog.OkButton->Click();
    });
    for (int m = 0; m < messages; ++m) TDialogScript::QueueAnswer(mrOk);
    Control<TToolButton>("LayerCutInterpolToolButton").Click();
  }
  static std::function<void(TSlicePropertyForm&)> Range(TSpeedButton* TSlicePropertyForm::*kind, long double upper,
                                                       long double bottom, long double step) {
    return [=](TSlicePropertyForm& d) {
      (d.*kind)->Click();
      d.UpSliceDigitEdit->SetValueReal(upper);
      d.DownSliceDigitEdit->SetValueReal(bottom);
      d.StepSliceDigitEdit->SetValueReal(step);
      d.CountSlices();
    };
  }

  std::vector<TShownDialog> Messages() const {
    std::vector<TShownDialog> out;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) out.push_back(shown);
    return out;
  }
  QStringList Files(const QString& path) const {
    return QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  // The children of the project tree's "Depth Slices" node.
  int TreeSlices() const {
    TTreeNodes& nodes = *window->ProjectTree()->Items();
    for (int n = 0; n < nodes.Count(); ++n)
      if (nodes.Item(n)->Text() == QStringLiteral("Depth Slices")) return nodes.Item(n)->Count();
    return -1;
  }
  TVandrelProject& Project() const { return *window->Project(); }
  TRangeSelector& DepthBoundaries() const { return Control<TRangeSelector>("TBXZViewPosition"); }
  TPanel& Progress() const { return Control<TPanel>("Panel3"); }
  // The face plane of that code, by its name; the picture it shows.
  TGLPlane& FacePlane(int code) const { return SceneObject<TGLPlane>(FaceName(code).toLatin1().constData()); }
  TBitmap& Face(int code) const {
    TBitmap* picture = view3d_user::TexturePicture(FacePlane(code));
    if (!picture) throw std::logic_error("face " + FaceName(code).toStdString() + " shows no picture");
    return *picture;
  }

  // The shown profile's depth and the depth of the box the window makes
  // around it.
  double profileDepth = 3.0;
  float boxDepth = 4;
  QTemporaryDir folder, models;
  TProjectForm* window = nullptr;
  std::unique_ptr<shown_profiles::TShownProject> shown;
  T3DSceneFrame box;
  TColours colours{};
};

// The names of the cuts of 0.5 .. 1.5 m every 0.25 m: corner B at
// (1.25, height, 3), the volume 7.5 m across and 2 m along.
QString CutName(int heightCm) { return QStringLiteral("SLICE_X=125_Y=%1_Z=300_W=750_H=200_.png").arg(heightCm); }
constexpr int kSeriesHeights[] = {-50, -75, -100, -125, -150};

TEST_F(Gl3DDepthSlices, ASetOfDepthSlicesIsOneContainerThePlanReads) {
  bool shownFive = false;
  QString shownPath;
  Save([&](TSlicePropertyForm& d) {
    Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L)(d);
    shownFive = d.CountSlicesLabel->Caption() == QStringLiteral("5");
    shownPath = d.PathSliceMemo->Text();
  });
  EXPECT_TRUE(shownFive) << "the dialog shows the five cuts it writes";
  EXPECT_EQ(shownPath, folder.path());
  const QString name = folder.path() + QStringLiteral("/SLICE_X=125_Y=-50_Z=300_W=750_H=200_S=25_C=5_.spng");
  EXPECT_EQ(Files(folder.path()), QStringList{ExtractFileName(name)});
  const std::vector<TShownDialog> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, QStringLiteral("Saved ") + name);

  // Five cuts, a table of 16 entries, the first PNG right after it.
  const QByteArray bytes = FileBytes(name);
  ASSERT_GT(bytes.size(), 140);
  EXPECT_EQ(bytes.left(4), QByteArray("SPNG"));
  EXPECT_EQ(At<int64_t>(bytes, 4), 5);
  EXPECT_EQ(At<int64_t>(bytes, 12), 12 + 8 * 16);
  for (int entry = 5; entry < 16; ++entry) EXPECT_EQ(At<int64_t>(bytes, 12 + 8 * entry), 0) << entry;
  for (int c = 0; c < 5; ++c) {
    const int64_t start = At<int64_t>(bytes, 12 + 8 * c);
    const int64_t end = c < 4 ? At<int64_t>(bytes, 12 + 8 * (c + 1)) : bytes.size();
    ASSERT_LT(start, end);
    ExpectCutOf(bytes.mid(static_cast<int>(start), static_cast<int>(end - start)), 0.5 + 0.25 * c, colours);
    TBitmap32 loaded;
    EXPECT_TRUE(LoadSpngImage(loaded, name, c)) << c;
    EXPECT_EQ(loaded.Width(), kCountZ);
  }

  // Registered, read back, shown in the tree; the view as it was.
  ASSERT_EQ(Project().ScansCount(), 1);
  const TScan& scan = *Project().GetScan(0);
  EXPECT_EQ(scan.FilenameScan, name);
  EXPECT_FLOAT_EQ(scan.X00m, 1.25f);
  EXPECT_FLOAT_EQ(scan.Y00m, 3);
  EXPECT_FLOAT_EQ(scan.Z00m, 0.5f);
  EXPECT_FLOAT_EQ(scan.Stepm, 0.25f);
  EXPECT_EQ(scan.CountSlices, 5);
  EXPECT_TRUE(scan.Visible);
  EXPECT_EQ(TreeSlices(), 1);
  EXPECT_FALSE(Progress().Visible());
  EXPECT_DOUBLE_EQ(DepthBoundaries().SelStart(), SceneY(0.375) * 1000.0);
  EXPECT_DOUBLE_EQ(DepthBoundaries().SelEnd(), SceneY(0.375) * 1000.0);
  EXPECT_FLOAT_EQ(SceneObject<TGLXYZGrid>("XZGridEnd").YSamplingScale()->Origin(), SceneY(0.375));
  // A new project's slices go where its last ones went.
  EXPECT_EQ(ProgramMainWindow()->LastFolderScan(), folder.path());
}

TEST_F(Gl3DDepthSlices, TheProgressStandsAtTheWindowsMiddleDuringASeriesAndThenGoesBack) {
  TWinControl* const home = Progress().Parent();
  const int homeLeft = Progress().Left(), homeTop = Progress().Top();
  // Seen from the series' message processing, after the dialog has closed.
  bool seen = false, onWindow = false, visible = false;
  int left = -1, top = -1;
  Save([&](TSlicePropertyForm& d) {
    Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L)(d);
    QTimer::singleShot(0, [&] {
      seen = true;
      onWindow = Progress().Parent() == &View();
      visible = Progress().Visible();
      left = Progress().Left();
      top = Progress().Top();
    });
  });
  ASSERT_TRUE(seen);
  EXPECT_TRUE(onWindow);
  EXPECT_TRUE(visible);
  EXPECT_EQ(left, View().ClientWidth() / 2);
  EXPECT_EQ(top, View().ClientHeight() / 2);
  EXPECT_EQ(Progress().Parent(), home);
  EXPECT_EQ(Progress().Left(), homeLeft);
  EXPECT_EQ(Progress().Top(), homeTop);
  EXPECT_FALSE(Progress().Visible());
}

TEST_F(Gl3DDepthSlices, FromToWritesAPngPerCutEachRegisteredAndNamesTheLastCut) {
  Save(Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.5L, 0.25L));
  QStringList expected;
  for (int h : kSeriesHeights) expected << CutName(h);
  expected.sort();
  ASSERT_EQ(Files(folder.path()), expected);
  for (int c = 0; c < 5; ++c) ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + CutName(kSeriesHeights[c])), 0.5 + 0.25 * c, colours);
  ASSERT_EQ(Project().ScansCount(), 5);
  for (int c = 0; c < 5; ++c) {
    const TScan& scan = *Project().GetScan(c);
    EXPECT_EQ(ExtractFileName(scan.FilenameScan), CutName(kSeriesHeights[c]));
    EXPECT_FLOAT_EQ(scan.Y00m, 3);
    EXPECT_FLOAT_EQ(scan.Z00m, -kSeriesHeights[c] / 100.0f);
    EXPECT_FLOAT_EQ(scan.XWidthm, 7.5f);
    EXPECT_FLOAT_EQ(scan.YHeightm, 2);
    EXPECT_TRUE(scan.Visible);
  }
  EXPECT_EQ(TreeSlices(), 5);
  // "Saved", a blank and the last name cut to 60 characters.
  const QString last = folder.path() + QLatin1Char('/') + CutName(-150);
  ASSERT_GT(last.size(), 60);
  const std::vector<TShownDialog> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, QStringLiteral("Saved ") + last.left(60) + QStringLiteral(".."));
}

// The cuts of a series rebuild only the picture they are made of; once the
// series ends the view shows the user's cut again on all six faces.
TEST_F(Gl3DDepthSlices, AfterASeriesTheViewShowsTheUsersCutAgain) {
  const auto topPixels = [&] {
    TBitmap& top = Face(fcY1);
    QByteArray bytes;
    for (int row = 0; row < top.Height(); ++row)
      bytes.append(reinterpret_cast<const char*>(top.ScanLine(row)), top.Width());
    return bytes;
  };
  const QByteArray before = topPixels();
  Save(Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L));
  EXPECT_TRUE(Control<TGLStageViewer>("GLStageViewer1").Buffer()->OnChange) << "scene changes ask for frames again";
  EXPECT_EQ(topPixels(), before);
  for (int code = 0; code < 6; ++code) {
    SCOPED_TRACE(code);
    TGLPlane& plane = FacePlane(code);
    EXPECT_TRUE(plane.Visible());
    const TFaceSize size = FaceBitmapSize(code, kCountX, kCountY, kCountZ);
    EXPECT_EQ(Face(code).Width(), size.Width);
    EXPECT_EQ(Face(code).Height(), size.Height);
  }
  // The series is over: the depth cross section moved to 1 m deep fills the
  // top face with that layer again (pixel (k, i), the missing column 127).
  view3d_user::MoveTrackBar(Control<TTrackBar>("TBXZ3ViewPosition"),
                            static_cast<int>(std::lround(SceneY(1.0) * 1000.0)));
  Application->ProcessMessages();
  TBitmap& top = Face(fcY1);
  int wrong = 0;
  for (int i = 0; i < kCountX; ++i)
    for (int k = 0; k < kCountZ; ++k) wrong += top.ScanLine(i)[k] != VoxelOf(i, LayerAt(1.0), k);
  EXPECT_EQ(wrong, 0);
}

// What the viewer shows: its picture's pixels.
QByteArray Shown(TGLStageViewer& viewer) {
  std::unique_ptr<TBitmap> shot(viewer.CreateSnapShotBitmap());
  QByteArray bytes;
  if (!shot) return bytes;
  for (int row = 0; row < shot->Height(); ++row)
    bytes.append(reinterpret_cast<const char*>(shot->ScanLine(row)), shot->Width() * 3);
  return bytes;
}

// A frame of the scene as it is now, drawn and shown.
QByteArray Drawn(TGLStageViewer& viewer) {
  const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
  viewer.Invalidate();
  EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
  return Shown(viewer);
}

// Once a series is saved the viewer shows the scene as it then is: the same
// picture as before when the selector's handler left the scene as it was,
// the depth grids when the handler switched them on, and no cut drawn while
// the series ran.
TEST_F(Gl3DDepthSlices, AfterASeriesTheViewerShowsTheSceneAsItIs) {
  TGLStageViewer& viewer = Control<TGLStageViewer>("GLStageViewer1");
  TRangeSelector& selector = DepthBoundaries();
  const TNotifyEvent move = selector.OnChange;
  ASSERT_TRUE(move) << "the window's handler";
  // The boundary grids as the handler shows them: only the depth grids.
  const auto showDepthGrids = [this] {
    for (const char* name : kBoundaryGrids)
      SceneObject<TGLXYZGrid>(name).SetVisible(QByteArray(name).startsWith("XZ"));
  };
  // The depth grids follow the cuts where they are shown.
  struct TCase {
    const char* name;
    bool gridsShownBefore, showsDepthGrids, drawsACut;
  };
  for (const TCase& c : {TCase{"the scene as it was", true, false, false},
                         TCase{"the depth grids switched on", false, true, false},
                         TCase{"a cut drawn meanwhile", true, false, true}}) {
    SCOPED_TRACE(c.name);
    for (const char* name : kBoundaryGrids) SceneObject<TGLXYZGrid>(name).SetVisible(false);
    if (c.gridsShownBefore) showDepthGrids();
    int moves = 0;
    selector.OnChange = [&](TObject* sender) {
      move(sender);
      if (c.showsDepthGrids) showDepthGrids();
      if (c.drawsACut && ++moves == 2) viewer.Repaint();
    };
    const QByteArray before = Drawn(viewer);
    ASSERT_FALSE(before.isEmpty());
    Save(Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L));
    for (int turn = 0; turn < 3; ++turn) Application->ProcessMessages();
    const QByteArray shown = Shown(viewer);
    EXPECT_EQ(shown == before, !c.showsDepthGrids);
    EXPECT_TRUE(shown == Drawn(viewer)) << "the picture shown is not the scene's";
    selector.OnChange = move;
  }
}

// With "XYZ Grid" unticked and no grid shown, the grids stay hidden through
// a series of every kind and after it (the series moves the depth boundaries
// itself), and the viewer shows the picture it showed before.
TEST_F(Gl3DDepthSlices, AnUntickedXYZGridStaysHiddenThroughASeries) {
  TGLStageViewer& viewer = Control<TGLStageViewer>("GLStageViewer1");
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  ASSERT_FALSE(show.Checked(view3d_user::ItemOf(show, QStringLiteral("XYZ Grid"))));
  // The user's drag of the boundaries showed the depth grids; they went with
  // the pointer leaving the group box.
  Control<TGroupBox>("GrBoxBoundaries").OnMouseLeave(&Control<TGroupBox>("GrBoxBoundaries"));
  const auto gridsShown = [this] {
    std::string names;
    for (const char* name : kBoundaryGrids)
      if (SceneObject<TGLXYZGrid>(name).Visible()) names += std::string(names.empty() ? "" : " ") + name;
    return names;
  };
  ASSERT_EQ(gridsShown(), "");
  const QByteArray before = Drawn(viewer);
  ASSERT_FALSE(before.isEmpty());
  std::string duringSeries;
  const TNotifyEvent move = DepthBoundaries().OnChange;
  DepthBoundaries().OnChange = [&](TObject* sender) {
    move(sender);
    duringSeries += gridsShown();
  };
  for (TSpeedButton* TSlicePropertyForm::*kind :
       {&TSlicePropertyForm::SetButton, &TSlicePropertyForm::FromToButton}) {
    Save(Range(kind, 0.5L, 1.5L, 0.25L));
    for (int turn = 0; turn < 3; ++turn) Application->ProcessMessages();
    EXPECT_EQ(gridsShown(), "");
    EXPECT_TRUE(Shown(viewer) == before) << "the viewer shows grids";
  }
  DepthBoundaries().OnChange = move;
  EXPECT_EQ(duringSeries, "");
}

// The volume's layers lie from 2 m up to 0.1 m deep: a series from 1.5 m
// to 2.5 m cuts at 1.5, 1.75 and 2 m; 2.25 and 2.5 m lie more than half a
// layer below its bottom and would only repeat the bottom layer under their
// names. Saving the series again registers no file twice.
TEST_F(Gl3DDepthSlices, ASeriesPastTheVolumeWritesOnlyTheCutsInsideAndNamesTheOthers) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Save(Range(&TSlicePropertyForm::FromToButton, 1.5L, 2.5L, 0.25L), 2);
    QStringList expected{CutName(-150), CutName(-175), CutName(-200)};
    expected.sort();
    ASSERT_EQ(Files(folder.path()), expected);
    for (int c = 0; c < 3; ++c)
      ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + CutName(-150 - 25 * c)), 1.5 + 0.25 * c, colours);
    const std::vector<TShownDialog> messages = Messages();
    ASSERT_EQ(messages.size(), 2u * (round + 1));
    EXPECT_TRUE(messages[messages.size() - 2].Text.startsWith(QStringLiteral("Saved ")));
    EXPECT_EQ(messages.back().Text,
              QStringLiteral("The volume does not reach the depths 2.25, 2.50 m: no slice was written there."));
    ASSERT_EQ(Project().ScansCount(), 3);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(ExtractFileName(Project().GetScan(c)->FilenameScan), CutName(-150 - 25 * c));
      EXPECT_FLOAT_EQ(Project().GetScan(c)->Z00m, 1.5f + 0.25f * c);
    }
    EXPECT_EQ(TreeSlices(), 3);
  }
  // A container of the same range holds the three cuts inside.
  Save(Range(&TSlicePropertyForm::SetButton, 1.5L, 2.5L, 0.25L), 2);
  const QString set = folder.path() + QStringLiteral("/SLICE_X=125_Y=-150_Z=300_W=750_H=200_S=25_C=3_.spng");
  const QByteArray bytes = FileBytes(set);
  ASSERT_GT(bytes.size(), 12);
  EXPECT_EQ(At<int64_t>(bytes, 4), 3);
  EXPECT_EQ(Project().ScansCount(), 4);
}

// The volume ends at the surface, the top of the box: its layers lie from 2 m
// up to 0.1 m deep, the last a layer below the box's top. A series from
// 0.00 m down to the bottom the dialog proposes (the bottom layer's depth)
// writes a cut at each end, 0.00 m showing the top layer, the nearest it
// has; a cut past the bottom layer is still only named. As a container the
// same range holds every cut.
TEST_F(Gl3DDepthSlices, ASeriesFromTheSurfaceToTheProposedBottomWritesBothEnds) {
  const auto fromTheSurface = [](TSpeedButton* TSlicePropertyForm::*kind, std::optional<long double> to,
                                 long double* proposed) {
    return [=](TSlicePropertyForm& d) {
      if (proposed) *proposed = d.DownSliceDigitEdit->ValueReal();
      (d.*kind)->Click();
      d.UpSliceDigitEdit->SetValueReal(0);
      if (to) d.DownSliceDigitEdit->SetValueReal(*to);
      d.StepSliceDigitEdit->SetValueReal(0.5L);
      d.CountSlices();
    };
  };
  long double proposed = -1;
  Save(fromTheSurface(&TSlicePropertyForm::FromToButton, std::nullopt, &proposed));
  EXPECT_NEAR(static_cast<double>(proposed), 2.0, 1e-9) << "the bottom layer's depth";
  QStringList expected;
  for (int cm = 0; cm <= 200; cm += 50) expected << CutName(-cm);
  expected.sort();
  ASSERT_EQ(Files(folder.path()), expected);
  for (int cm = 0; cm <= 200; cm += 50)
    ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + CutName(-cm)), cm / 100.0, colours);
  std::vector<TShownDialog> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].Text.startsWith(QStringLiteral("Saved "))) << messages[0].Text.toStdString();
  EXPECT_EQ(Project().ScansCount(), 5);

  TDialogScript::Reset();
  Save(fromTheSurface(&TSlicePropertyForm::FromToButton, 2.5L, nullptr), 2);
  messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].Text, QStringLiteral("The volume does not reach the depths 2.50 m: no slice was written there."));
  EXPECT_EQ(Files(folder.path()), expected) << "the same five cuts written again";

  TDialogScript::Reset();
  Save(fromTheSurface(&TSlicePropertyForm::SetButton, std::nullopt, nullptr));
  const QByteArray bytes =
      FileBytes(folder.path() + QStringLiteral("/SLICE_X=125_Y=0_Z=300_W=750_H=200_S=50_C=5_.spng"));
  ASSERT_GT(bytes.size(), 12 + 8 * 5);
  ASSERT_EQ(At<int64_t>(bytes, 4), 5);
  for (int c = 0; c < 5; ++c) {
    const int64_t start = At<int64_t>(bytes, 12 + 8 * c);
    const int64_t end = c < 4 ? At<int64_t>(bytes, 12 + 8 * (c + 1)) : bytes.size();
    ASSERT_LT(start, end);
    ExpectCutOf(bytes.mid(static_cast<int>(start), static_cast<int>(end - start)), 0.5 * c, colours);
  }
  EXPECT_EQ(Messages().size(), 1u);
}

// A box as deep as the volume, on a cube of edge 2.5: the depth boundaries
// span the box, 1250 thousandths each way, down to the volume's bottom layer
// at 2 m (whole hundreds of thousandths, 1200 rounded half to even, would
// end 1.92 m deep). A series of 1.7 .. 2.1 m cuts down to that layer; 2.1 m
// lies past the volume and is only named.
class Gl3DDepthSlicesInABoxAsDeepAsTheVolume : public Gl3DDepthSlices {
protected:
  Gl3DDepthSlicesInABoxAsDeepAsTheVolume() { profileDepth = 1.5, boxDepth = 2; }
};

TEST_F(Gl3DDepthSlicesInABoxAsDeepAsTheVolume, TheBoundariesReachTheBottomLayerAndACutPastItIsOnlyNamed) {
  ASSERT_DOUBLE_EQ(DepthBoundaries().Min(), SceneY(2) * 1000.0) << "the box's bottom";
  ASSERT_DOUBLE_EQ(DepthBoundaries().Max(), SceneY(0) * 1000.0) << "the surface";
  Save(Range(&TSlicePropertyForm::FromToButton, 1.7L, 2.1L, 0.1L), 2);
  QStringList expected{CutName(-170), CutName(-180), CutName(-190), CutName(-200)};
  expected.sort();
  ASSERT_EQ(Files(folder.path()), expected);
  for (int c = 0; c < 4; ++c)
    ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + CutName(-170 - 10 * c)), 1.7 + 0.1 * c, colours);
  ASSERT_EQ(Project().ScansCount(), 4);
  std::vector<TShownDialog> messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].Text.startsWith(QStringLiteral("Saved "))) << messages[0].Text.toStdString();
  EXPECT_EQ(messages[1].Text, QStringLiteral("The volume does not reach the depths 2.10 m: no slice was written there."));

  // The container of the same range holds the four cuts, each at its own
  // layer.
  Save(Range(&TSlicePropertyForm::SetButton, 1.7L, 2.1L, 0.1L), 2);
  const QByteArray bytes =
      FileBytes(folder.path() + QStringLiteral("/SLICE_X=125_Y=-170_Z=300_W=750_H=200_S=10_C=4_.spng"));
  ASSERT_GT(bytes.size(), 12 + 8 * 4);
  ASSERT_EQ(At<int64_t>(bytes, 4), 4);
  for (int c = 0; c < 4; ++c) {
    const int64_t start = At<int64_t>(bytes, 12 + 8 * c);
    const int64_t end = c < 3 ? At<int64_t>(bytes, 12 + 8 * (c + 1)) : bytes.size();
    ASSERT_LT(start, end);
    ExpectCutOf(bytes.mid(static_cast<int>(start), static_cast<int>(end - start)), 1.7 + 0.1 * c, colours);
  }
  messages = Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[3].Text, messages[1].Text);
}

// A recording 20.5 m deep at 299 m/us under a plan 29 m wide: the box is
// 22 m deep on a cube of edge 7.25, where the surface's scene height comes
// out a float's last bit above the depth boundaries' end. The volume reaches
// the surface (its box's top): a series from 0.00 m cuts there as the depth
// cross section at its top does, named 0 cm, and counts only the steps down
// to its bottom.
class Gl3DDepthSlicesUnderAWidePlan : public Gl3DDepthSlices {
protected:
  void ShowBox() override {
    MainProbe(*ProgramMainWindow()).Settings.GeneralCountSumPixelLayer = 1;
    shown = std::make_unique<shown_profiles::TShownProject>(window->Project());
    shown_profiles::TProfileSpec spec = shown_profiles::Deep(shown_profiles::Along(14, 1, 0, 200), 100, 20.5, 0);
    spec.speed = 299;
    shown->Add(spec);
    T3DFrame f = Box();
    f.Xmax = f.XmaxAxis = 29, f.X0 = 14.5f;
    BindAndShow(*window, f);
    box = view3d_user::SceneFrameOf(View(), 0, 29, 0, 4);
    ASSERT_FLOAT_EQ(box.CubeSize, 7.25f);
    ASSERT_FLOAT_EQ(box.Y0, -11) << "a box 22 m deep";
  }
  // A volume of the box's depth, a layer a metre from 22 m deep up to 1 m.
  void PutVolume() override {
    auto& show = Control<TCheckListBox>("clbShow");
    view3d_user::CheckItem(show, view3d_user::ItemOf(show, QStringLiteral("Interpolation")), true);
    view3d_user::TVolumeFile v;
    v.CountX = 4, v.CountY = 22, v.CountZ = 6;
    v.StepX = 0.5f, v.StepY = 1, v.StepZ = 1.25f;
    v.Start = {{{8.75f, -22, 1}}};
    v.End = {{{1.25f, 0, 3}}};
    v.Voxel = [](int i, int j, int k) { return static_cast<uint8_t>(7 * j + 6 * i + k); };
    ASSERT_TRUE(view3d_user::OpenVolume(View(), models.filePath(QStringLiteral("deep.mp3dmodel")), v));
  }
};

TEST_F(Gl3DDepthSlicesUnderAWidePlan, FromToFromTheSurfaceCutsAtTheSurfaceAndDownToTheBottomOnly) {
  ASSERT_GT(static_cast<double>(SceneY(0)) * 1000, DepthBoundaries().Max()) << "the case this box makes";
  QString counted;
  Save([&](TSlicePropertyForm& d) {
    Range(&TSlicePropertyForm::FromToButton, 0, 2.5L, 1)(d);
    counted = d.CountSlicesLabel->Caption();
  });
  // 0, 1 and 2 m; 3 m lies past the bottom typed.
  QStringList expected;
  for (int cm : {0, -100, -200}) expected << QStringLiteral("SLICE_X=125_Y=%1_Z=300_W=750_H=200_.png").arg(cm);
  expected.sort();
  EXPECT_EQ(Files(folder.path()), expected);
  EXPECT_EQ(counted, QStringLiteral("3"));
  const std::vector<TShownDialog> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].Text.startsWith(QStringLiteral("Saved "))) << messages[0].Text.toStdString();
  EXPECT_EQ(Project().ScansCount(), 3);
}

// "Number of slices" tells the cuts the series writes: 0.1 m to 2 m by
// 0.1 m is twenty.
TEST_F(Gl3DDepthSlices, TheNumberOfSlicesShownIsTheNumberWritten) {
  QString shown;
  Save([&](TSlicePropertyForm& d) {
    Range(&TSlicePropertyForm::FromToButton, 0.1L, 2.0L, 0.1L)(d);
    shown = d.CountSlicesLabel->Caption();
  });
  EXPECT_EQ(shown, QStringLiteral("20"));
  EXPECT_EQ(Files(folder.path()).size(), 20);
  EXPECT_EQ(Project().ScansCount(), 20);
}

TEST_F(Gl3DDepthSlices, TheCurrentDepthGoesBesideASavedProjectAndIsNamedInCentimetres) {
  Project().SetFileName(folder.filePath(QStringLiteral("survey.prj")));
  Project().SetNewPrj(false);
  Save([](TSlicePropertyForm& d) { d.CurrentDepthButton->Click(); });
  const QString slices = folder.filePath(QStringLiteral("survey/SLICES"));
  // -0.375 m rounds to the even -38 cm.
  ASSERT_EQ(Files(slices), QStringList{CutName(-38)});
  ExpectCutOf(FileBytes(slices + QLatin1Char('/') + CutName(-38)), 0.375, colours);
  // Told as a series is: "Saved", a blank and the name cut to 60 characters.
  const QString written = slices + QLatin1Char('/') + CutName(-38);
  ASSERT_GT(written.size(), 60);
  const std::vector<TShownDialog> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, QStringLiteral("Saved ") + written.left(60) + QStringLiteral(".."));
  ASSERT_EQ(Project().ScansCount(), 1);
  EXPECT_FLOAT_EQ(Project().GetScan(0)->Z00m, 0.38f);
  EXPECT_FLOAT_EQ(Project().GetScan(0)->Y00m, 3);
  EXPECT_TRUE(ProgramMainWindow()->LastFolderScan() == folder.path()) << "a saved project's folder is its own";
}

// A series moves the depth boundaries to each cut and back; the top face
// still shows the depth cross section, and the current cut written next is
// that one's.
TEST_F(Gl3DDepthSlices, AfterASeriesTheCurrentDepthIsTheCrossSectionsAgain) {
  // The user drags the depth boundaries as far as they go, the lower one
  // first (the volume keeps them within itself).
  TRangeSelector& boundaries = DepthBoundaries();
  boundaries.SetSelStart(boundaries.Min());
  boundaries.SetSelEnd(boundaries.Max());
  Application->ProcessMessages();
  const double start = boundaries.SelStart(), end = boundaries.SelEnd();
  EXPECT_LT(start, SceneY(1.0) * 1000.0);
  EXPECT_GT(end, SceneY(0.5) * 1000.0);
  Save(Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.0L, 0.25L));
  EXPECT_DOUBLE_EQ(boundaries.SelStart(), start);
  EXPECT_DOUBLE_EQ(boundaries.SelEnd(), end);
  Save([](TSlicePropertyForm& d) { d.CurrentDepthButton->Click(); });
  ASSERT_TRUE(Files(folder.path()).contains(CutName(-38))) << Files(folder.path()).join(QLatin1Char(' ')).toStdString();
  ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + CutName(-38)), 0.375, colours);
}

TEST_F(Gl3DDepthSlices, OutsideTheCrossSectionModeTheBoundaryGridsAreTheCorners) {
  // The user leaves the cross-section mode and moves the boundaries: px
  // 7.5 .. 2.5 m (scene x runs against px), py 1.5 .. 2.5 m, both depth ends
  // at 0.375 m.
  Control<TCheckBox>("ch3plane").SetChecked(false);
  Application->ProcessMessages();
  const auto sceneX = [this](double px) { return (box.X0 - px) * box.KxCube * 1000.0; };
  const auto sceneZ = [this](double py) { return (py - box.Z0) * box.KzCube * 1000.0; };
  view3d_user::MoveRange(Control<TRangeSelector>("TBYZViewPosition"), sceneX(7.5), sceneX(2.5));
  view3d_user::MoveRange(Control<TRangeSelector>("TBXYViewPosition"), sceneZ(1.5), sceneZ(2.5));
  view3d_user::MoveRange(DepthBoundaries(), SceneY(0.375) * 1000.0, SceneY(0.375) * 1000.0);
  Application->ProcessMessages();
  Save([](TSlicePropertyForm& d) { d.CurrentDepthButton->Click(); });
  // A at (7.5, 1.5) and B at (2.5, 2.5) on the plan.
  const QString name = QStringLiteral("SLICE_X=250_Y=-38_Z=250_W=500_H=100_.png");
  ASSERT_EQ(Files(folder.path()), QStringList{name});
  ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + name), 0.375, colours);
}

// A file of a cut's name that this window did not write is another cut's
// (another volume's, or one the user kept): the files of a run that are
// there are asked about in one question naming the folder and them, before
// any is put in place, and No puts none in place and registers none. The
// files the window wrote itself it writes again unasked.
TEST_F(Gl3DDepthSlices, CutsOverFilesTheWindowDidNotWriteAreAskedAboutFirst) {
  const QString set = QStringLiteral("SLICE_X=125_Y=-50_Z=300_W=750_H=200_S=25_C=5_.spng");
  QStringList series;
  for (int h : kSeriesHeights) series << CutName(h);
  series.sort();
  struct TCase {
    const char* what;
    std::function<void(TSlicePropertyForm&)> work;
    // There before (by name), as the question lists them (in the run's
    // order), and what the run writes (by name).
    QStringList there, asked, written;
  };
  const TCase cases[] = {
      {"the current depth", [](TSlicePropertyForm& d) { d.CurrentDepthButton->Click(); }, {CutName(-38)},
       {CutName(-38)}, {CutName(-38)}},
      {"a series of pictures", Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.5L, 0.25L),
       {CutName(-125), CutName(-75)}, {CutName(-75), CutName(-125)}, series},
      {"a set", Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L), {set}, {set}, {set}},
  };
  const QByteArray foreign("a cut of another volume");
  const auto run = [this](const TCase& c, std::optional<int> answer) {
    TDialogScript::Reset();
    TDialogScript::QueueModal([work = c.work](TForm& form) {
      auto& dialog = static_cast<TSlicePropertyForm&>(form);
      work(dialog);
      dialog.OkButton->Click();
    });
    if (answer) TDialogScript::QueueAnswer(*answer);
    if (answer != mrNo) TDialogScript::QueueAnswer(mrOk);  // "Saved ..."
    Control<TToolButton>("LayerCutInterpolToolButton").Click();
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : Files(folder.path())) ASSERT_TRUE(QFile::remove(folder.filePath(name)));
    for (const QString& name : c.there) volume_test_support::WriteBytes(folder.filePath(name), foreign);
    const int scans = Project().ScansCount();
    const QString question =
        QStringLiteral("Saving %1/ writes over these files, which are there already and which this program did not "
                       "read or write:\r\n%2\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves "
                       "nothing.")
            .arg(folder.path(), c.asked.join(QStringLiteral("\r\n")));
    for (int answer : {mrNo, mrYes}) {
      run(c, answer);
      const std::vector<TShownDialog> messages = Messages();
      ASSERT_EQ(messages.size(), answer == mrNo ? 1u : 2u);
      EXPECT_EQ(messages[0].Text, question);
      EXPECT_EQ(messages[0].DefaultResult, mrNo);
      for (const QString& name : c.there)
        EXPECT_EQ(FileBytes(folder.filePath(name)) == foreign, answer == mrNo) << name.toStdString();
      EXPECT_EQ(Files(folder.path()), answer == mrNo ? c.there : c.written);
      EXPECT_EQ(Project().ScansCount(), answer == mrNo ? scans : scans + (c.written == series ? 5 : 1));
    }
    run(c, std::nullopt);
    ASSERT_EQ(Messages().size(), 1u) << "only \"Saved\": " << Messages()[0].Text.toStdString();
    EXPECT_TRUE(Messages()[0].Text.startsWith(QStringLiteral("Saved ")));
  }
}

// A symbolic link under a cut's name, to a file outside the slices' folder,
// is asked about by its name; Yes replaces the link by the cut, and the file
// it pointed to, which the question did not name, keeps every byte.
TEST_F(Gl3DDepthSlices, YesReplacesALinkUnderACutsNameNotTheFileItPointsTo) {
  const QString set = QStringLiteral("SLICE_X=125_Y=-50_Z=300_W=750_H=200_S=25_C=5_.spng");
  const struct {
    const char* what;
    std::function<void(TSlicePropertyForm&)> work;
    QString linked;
    QByteArray magic;
  } cases[] = {
      {"the current depth", [](TSlicePropertyForm& d) { d.CurrentDepthButton->Click(); }, CutName(-38),
       QByteArray("\x89PNG")},
      {"a series of pictures", Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.5L, 0.25L), CutName(-75),
       QByteArray("\x89PNG")},
      {"a set", Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L), set, QByteArray("SPNG")},
  };
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString outside = elsewhere.filePath(QStringLiteral("kept.png"));
  const QByteArray bytes("a picture outside the slices' folder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : Files(folder.path())) ASSERT_TRUE(QFile::remove(folder.filePath(name)));
    volume_test_support::WriteBytes(outside, bytes);
    const QString link = folder.filePath(c.linked);
    ASSERT_TRUE(QFile::link(outside, link));
    TDialogScript::Reset();
    TDialogScript::QueueModal([work = c.work](TForm& form) {
      auto& dialog = static_cast<TSlicePropertyForm&>(form);
      work(dialog);
      dialog.OkButton->Click();
    });
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueAnswer(mrOk);  // "Saved ..."
    Control<TToolButton>("LayerCutInterpolToolButton").Click();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const std::vector<TShownDialog> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].Text.contains(QStringLiteral("\r\n") + c.linked + QStringLiteral("\r\n")))
        << messages[0].Text.toStdString();
    EXPECT_EQ(FileBytes(outside), bytes);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(FileBytes(link).startsWith(c.magic)) << FileBytes(link).left(8).toHex().constData();
  }
}

TEST_F(Gl3DDepthSlices, CancelWritesNothing) {
  TDialogScript::QueueModal([](TForm& form) { static_cast<TSlicePropertyForm&>(form).CancelButton->Click(); });
  Control<TToolButton>("LayerCutInterpolToolButton").Click();
  EXPECT_TRUE(Files(folder.path()).isEmpty());
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_EQ(Project().ScansCount(), 0);
  int modals = 0;
  for (const TShownDialog& shown : TDialogScript::Shown()) modals += shown.Kind == dkModal;
  EXPECT_EQ(modals, 1);
}

// A window that never showed a volume has no top face's picture: the button
// shows nothing.
class Gl3DDepthSlicesWithoutAVolume : public Gl3DDepthSlices {
protected:
  void SetUp() override {
    TView3dUserTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(folder.isValid());
    window = StartWithProjectWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowBox());
    ProgramMainWindow()->SetLastFolderScan(folder.path());
    TDialogScript::Reset();
  }
};

TEST_F(Gl3DDepthSlicesWithoutAVolume, NoTopFaceWritesNothing) {
  Control<TToolButton>("LayerCutInterpolToolButton").Click();
  EXPECT_TRUE(Files(folder.path()).isEmpty());
  EXPECT_EQ(Project().ScansCount(), 0);
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "no dialog";
}

TEST_F(Gl3DDepthSlices, APngFailingAtTheThirdCutIsNamedAndTheFirstTwoStay) {
  // The third cut's name is taken by a folder.
  const QString third = folder.path() + QLatin1Char('/') + CutName(-100);
  ASSERT_TRUE(QDir().mkpath(third));
  Save(Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.5L, 0.25L));
  const std::vector<TShownDialog> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].Text.contains(third)) << messages[0].Text.toStdString();
  EXPECT_FALSE(messages[0].Text.contains(QStringLiteral("Saved")));
  ASSERT_EQ(Project().ScansCount(), 2);
  EXPECT_EQ(ExtractFileName(Project().GetScan(1)->FilenameScan), CutName(-75));
  EXPECT_EQ(Files(folder.path()), (QStringList{CutName(-50), CutName(-75)}));
  EXPECT_EQ(TreeSlices(), 2);
  EXPECT_FALSE(Progress().Visible());
  EXPECT_DOUBLE_EQ(DepthBoundaries().SelStart(), SceneY(0.375) * 1000.0);
  EXPECT_DOUBLE_EQ(DepthBoundaries().SelEnd(), SceneY(0.375) * 1000.0);
}

TEST_F(Gl3DDepthSlices, AContainerFailingAtTheThirdCutLeavesNoFileAndNoScan) {
  // Where the third PNG starts, from a whole container.
  QTemporaryDir first;
  ASSERT_TRUE(first.isValid());
  ProgramMainWindow()->SetLastFolderScan(first.path());
  Save(Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L));
  ASSERT_EQ(Files(first.path()).size(), 1);
  const int64_t thirdStart = At<int64_t>(FileBytes(first.path() + QLatin1Char('/') + Files(first.path()).front()), 12 + 16);
  ASSERT_EQ(Project().ScansCount(), 1);
  TDialogScript::Reset();

  ProgramMainWindow()->SetLastFolderScan(folder.path());
  {
    TFileSizeLimit limit(static_cast<rlim_t>(thirdStart + 20));
    Save(Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L));
  }
  EXPECT_TRUE(Files(folder.path()).isEmpty());
  EXPECT_EQ(Project().ScansCount(), 1);
  const std::vector<TShownDialog> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].Text.contains(folder.path() + QStringLiteral("/SLICE_X=125_Y=-50_Z=300_W=750_H=200_S=25_C=5_.spng")))
      << messages[0].Text.toStdString();
  EXPECT_FALSE(messages[0].Text.contains(QStringLiteral("Saved")));
  EXPECT_FALSE(Progress().Visible());
  EXPECT_DOUBLE_EQ(DepthBoundaries().SelStart(), SceneY(0.375) * 1000.0);
}

// The same dialog over volumes that a run computed from three recorded
// profiles: two straight ones 3 m along py at px 2 and 3, and a GPS track
// that wanders across them, on a plan of 5 x 5 m.
class Gl3DDepthSlicesOfARun : public Gl3DDepthSlices {
protected:
  void SetUp() override {
    TView3dUserTest::SetUp();
    if (HasFatalFailure()) return;
    window = StartWithProjectWindow();
    ASSERT_NE(window, nullptr);
    TVandrelProject& project = *window->Project();
    while (project.SitesCount() > 0) project.DelSite(0);
    shown = std::make_unique<shown_profiles::TShownProject>(&project);
    const auto fill = [](TProfile& profile) {
      TBitmap& picture = *profile.Settings()->Bmp;
      for (int32_t r = 0; r < picture.Height(); ++r)
        for (int32_t t = 0; t < picture.Width(); ++t)
          picture.ScanLine(r)[t] =
              static_cast<uint8_t>(127 + std::lround(110 * std::sin(r * 0.31) * std::cos(t * 0.07)));
    };
    fill(*shown->Add(shown_profiles::Along(2, 1, 0, 300)));
    fill(*shown->Add(shown_profiles::Along(3, 1, 0, 300)));
    std::vector<double> xs, ys;
    for (int t = 0; t < 300; ++t) {
      xs.push_back(1.5 + t * 0.007);
      ys.push_back(1.2 + 2.5 * std::sin(t * 0.01));
    }
    fill(*shown->AddGps(shown_profiles::Along(1.5, 1.2, 90), xs, ys));
    window->CreatePrjTreeView(nullptr);
    window->ZoomToModelRect(0, 5, 0, 5);
  }
  // Every file of both kinds over 0.5 .. 1.5 m, written into a new folder
  // after a run with that many workers (the window shown anew, its grid
  // 0.2 x 0.1 x 0.2 m, radii 0.3 and 0.15 m): the file names and their bytes.
  std::map<QString, QByteArray> SlicesOfARun(unsigned workers) {
    I3DViewWindow& view = *context.View3DWindowSlot();
    IInterpolationRunWindow& run = view3d_user::RunWindow(context);
    if (view.Showing()) {
      // The last run's model is let go.
      TDialogScript::QueueAnswer(mrNo);
      view.Close();
      Application->ProcessMessages();
    }
    run.SetProcessorCountQuery([workers] { return workers; });
    FormProbe(*window).D3ViewMenu->Items(0)->Click();
    Application->ProcessMessages();
    EXPECT_TRUE(view.Showing());
    EXPECT_EQ(run.Workers(), static_cast<int32_t>(workers));
    run.SetMemoryStatus(plenty);
    for (const auto& [edit, value] : {std::pair{"dStepXEdit", "0.2"}, std::pair{"dStepZEdit", "0.2"},
                                      std::pair{"dStepYEdit", "0.1"}, std::pair{"REdit", "0.3"},
                                      std::pair{"RvDigitEdit", "0.15"}})
      view3d_user::TypeValue(Control<TDigitEdit>(edit), QString::fromLatin1(value));
    Control<TButton>("btnRunInterpol").Click();
    // The run's end shows the time it took.
    const QString took = Control<TLabel>("lbPercent").Caption();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d$")).match(took).hasMatch())
        << took.toStdString();
    auto& show = Control<TCheckListBox>("clbShow");
    EXPECT_TRUE(show.Checked(view3d_user::ItemOf(show, QStringLiteral("Interpolation")))) << "the volume shown";
    auto dir = std::make_unique<QTemporaryDir>();
    EXPECT_TRUE(dir->isValid());
    ProgramMainWindow()->SetLastFolderScan(dir->path());
    Save(Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L));
    Save(Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.5L, 0.25L));
    std::map<QString, QByteArray> files;
    for (const QString& name : Files(dir->path())) files[name] = FileBytes(dir->path() + QLatin1Char('/') + name);
    dirs.push_back(std::move(dir));
    return files;
  }

  volume_test_support::TFixedMemory plenty{8000, 0};
  std::vector<std::unique_ptr<QTemporaryDir>> dirs;
};

TEST_F(Gl3DDepthSlicesOfARun, TheSlicesOfOneVolumeComputedWithOneAndSixteenWorkersAreTheSameFiles) {
  const std::map<QString, QByteArray> one = SlicesOfARun(1);
  ASSERT_EQ(one.size(), 6u) << "a container and five PNGs";
  EXPECT_EQ(std::count_if(one.begin(), one.end(), [](const auto& f) { return f.first.endsWith(QStringLiteral(".spng")); }), 1);
  // The cuts show the run's data, not a blank volume.
  for (const auto& [name, bytes] : one) {
    if (!name.endsWith(QStringLiteral(".png"))) continue;
    TMemoryStream stream(bytes);
    TPngImage png;
    ASSERT_NO_THROW(png.LoadFromStream(stream)) << name.toStdString();
    int data = 0;
    for (int row = 0; row < png.Height(); ++row)
      for (int x = 0; x < png.Width(); ++x) data += png.ScanLine(row)[x] != png.ScanLine(0)[0];
    EXPECT_GT(data, 0) << name.toStdString();
  }
  const std::map<QString, QByteArray> sixteen = SlicesOfARun(16);
  ASSERT_EQ(sixteen.size(), one.size());
  for (const auto& [name, bytes] : one) {
    ASSERT_TRUE(sixteen.count(name)) << name.toStdString();
    EXPECT_TRUE(sixteen.at(name) == bytes) << name.toStdString();
  }
}

}  // namespace
}  // namespace gl3d_depth_slices_test
