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
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/memo.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/png_image.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/track_bar.h"
#include "profiledata/digit_edit.h"
#include "project/scan.h"
#include "project/slice_container.h"
#include "raster/bitmap32.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/interpolation_run_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/depth_slices.h"
#include "view3d/interpol_volume.h"
#include "view3d/range_selector.h"
#include "view3d/slice_property_form.h"
#include "view3d/volume_faces.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace gl3d_depth_slices_test {
namespace {

using volume_test_support::At;
using volume_test_support::FileBytes;

// A volume of 4 x 20 x 6 voxels (i, j, k) in a box 10 m (px) x 2 m deep x
// 4 m (py) around (5, -1, 2) on a cube of edge 1: k from scene x -0.375 in
// steps of 0.125, i from z -0.25 in steps of 0.125, j from y -0.5 (2 m deep)
// in steps of 0.05 (0.1 m). Column (1, 2) is missing.
constexpr int kCountX = 4, kCountY = 20, kCountZ = 6;
constexpr int kMissingI = 1, kMissingK = 2;

bool Missing(int i, int k) { return i == kMissingI && k == kMissingK; }
int VoxelOf(int i, int j, int k) { return Missing(i, k) ? 127 : 7 * j + 6 * i + k; }

// The faces' palette: entry v = (v, 255 - v, 3 v mod 256).
TPaletteEntry EntryOf(int v) { return {uint8_t(v), uint8_t(255 - v), uint8_t((3 * v) % 256), 0}; }
TColor ColorOf(int v) { return RGB(EntryOf(v).peRed, EntryOf(v).peGreen, EntryOf(v).peBlue); }

// Scene height of a depth in the box (Y0 -1, KyCube 0.5).
float SceneY(double depth) { return static_cast<float>((-depth + 1) * 0.5); }

// A PNG's or a container entry's pixels against the cut at the depth: pixel
// (x, row) shows column (CountX - 1 - row, CountZ - 1 - x) at the sample the
// top face takes for that height, see-through only where the column is missing.
void ExpectCutOf(const QByteArray& bytes, double depth) {
  SCOPED_TRACE(depth);
  TMemoryStream stream(bytes);
  TPngImage png;
  ASSERT_NO_THROW(png.LoadFromStream(stream));
  ASSERT_EQ(png.Header().ColorType, COLOR_PALETTE);
  ASSERT_EQ(png.Width(), kCountZ);
  ASSERT_EQ(png.Height(), kCountX);
  // The layer whose voxels lie nearest the cut's height: voxel j stands at
  // scene height -0.5 + 0.05 j (0.1 m a layer up from 2 m deep).
  const float y = SceneY(depth);
  int j = 0;
  for (int n = 1; n < kCountY; ++n)
    if (std::fabs(-0.5 + 0.05 * n - y) < std::fabs(-0.5 + 0.05 * j - y)) j = n;
  int wrong = 0;
  for (int row = 0; row < kCountX; ++row)
    for (int x = 0; x < kCountZ; ++x) {
      const int i = kCountX - 1 - row, k = kCountZ - 1 - x;
      const uint8_t index = png.ScanLine(row)[x];
      wrong += png.Pixels(x, row) != ColorOf(VoxelOf(i, j, k));
      wrong += png.TransparencyForEntry(index) != (Missing(i, k) ? 0 : 255);
    }
  EXPECT_EQ(wrong, 0);
}

class Gl3DDepthSlices : public TView3dWindowTest {
protected:
  void SetUp() override {
    TView3dWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(folder.isValid());
    window = StartWithProjectWindow();
    ASSERT_NE(window, nullptr);
    BindAndShow(*window, Box());
    PutVolume(*gl3DForm);
    ProgramMainWindow()->SetLastFolderScan(folder.path());
  }

  static void PutVolume(Tgl3DForm& view) {
    view.DummyCube1->SetCubeSize(1);
    view.Xmin = 0, view.Xmax = 10, view.Ymin = -2, view.Ymax = 0, view.Zmin = 0, view.Zmax = 4;
    view.X0 = 5, view.Y0 = -1, view.Z0 = 2;
    view.GetKxyz();
    view.CountX = kCountX, view.CountY = kCountY, view.CountZ = kCountZ;
    view.iXStart = -0.375f, view.iXEnd = 0.375f, view.dStepZ = 0.125f;
    view.iZStart = -0.25f, view.iZEnd = 0.25f, view.dStepX = 0.125f;
    view.iYStart = -0.5f, view.iYEnd = 0.5f, view.dStepY = 0.05f;
    view.D3Interpol = std::make_unique<T3DInterpol>();
    ASSERT_NO_FATAL_FAILURE(volume_test_support::MakeVolume(
        *view.D3Interpol, kCountX, kCountY, kCountZ, [](int i, int k) { return !Missing(i, k); },
        [](int i, int j, int k) { return static_cast<uint8_t>(VoxelOf(i, j, k)); }));
    for (int item = 6; item < 12; ++item) view.clbXYZ->SetChecked(item, true);
    view.SetVisibleInterpolyacia(true);
    ASSERT_EQ(view.CountSumPixelLayer, 1);
    TMaxLogPalette log;
    log.palNumEntries = 256;
    for (int e = 0; e < 256; ++e) log.palPalEntry[static_cast<size_t>(e)] = EntryOf(e);
    // The box controls' part of a boundaries change, as this window needs it:
    // the depth grids follow the selector and the faces are rebuilt.
    TRangeSelector& selector = *view.TBXZViewPosition;
    selector.OnChange = [&view, &selector](TObject*) {
      view.XZGridStart->YSamplingScale()->SetOrigin(static_cast<float>(selector.SelStart() / 1000));
      view.XZGridEnd->YSamplingScale()->SetOrigin(static_cast<float>(selector.SelEnd() / 1000));
      view.CreateInterpolBMP(-1);
    };
    selector.SetMin(-500);
    selector.SetMax(500);
    selector.SetSelStart(-500);
    selector.SetSelEnd(500);
    view.ChangeBMPInterpolPal(&log);
    // The depth cross section, which the top face shows in cross-section
    // mode, at the same height: the track bar counts whole thousandths, and
    // 312 lies 0.376 m deep, on the sample of 0.375 m.
    view.TBXZ3ViewPosition->SetRange(-500, 500);
    view.TBXZ3ViewPosition->SetPosition(312);
    // The horizontal plane at 0.375 m.
    selector.SetSelStart(SceneY(0.375) * 1000.0);
    selector.SetSelEnd(SceneY(0.375) * 1000.0);
    view.LayerCutInterpolToolButton->SetEnabled(true);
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
    gl3DForm->LayerCutInterpolToolButton->Click();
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

  QTemporaryDir folder;
  TProjectForm* window = nullptr;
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
    ExpectCutOf(bytes.mid(static_cast<int>(start), static_cast<int>(end - start)), 0.5 + 0.25 * c);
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
  EXPECT_FALSE(gl3DForm->Panel3->Visible());
  EXPECT_DOUBLE_EQ(gl3DForm->TBXZViewPosition->SelStart(), SceneY(0.375) * 1000.0);
  EXPECT_DOUBLE_EQ(gl3DForm->TBXZViewPosition->SelEnd(), SceneY(0.375) * 1000.0);
  EXPECT_FLOAT_EQ(gl3DForm->XZGridEnd->YSamplingScale()->Origin(), SceneY(0.375));
  // A new project's slices go where its last ones went.
  EXPECT_EQ(ProgramMainWindow()->LastFolderScan(), folder.path());
}

TEST_F(Gl3DDepthSlices, TheProgressStandsAtTheWindowsMiddleDuringASeriesAndThenGoesBack) {
  TWinControl* const home = gl3DForm->Panel3->Parent();
  const int homeLeft = gl3DForm->Panel3->Left(), homeTop = gl3DForm->Panel3->Top();
  // Seen from the series' message processing, after the dialog has closed.
  bool seen = false, onWindow = false, visible = false;
  int left = -1, top = -1;
  Save([&](TSlicePropertyForm& d) {
    Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L)(d);
    QTimer::singleShot(0, [&] {
      seen = true;
      onWindow = gl3DForm->Panel3->Parent() == gl3DForm;
      visible = gl3DForm->Panel3->Visible();
      left = gl3DForm->Panel3->Left();
      top = gl3DForm->Panel3->Top();
    });
  });
  ASSERT_TRUE(seen);
  EXPECT_TRUE(onWindow);
  EXPECT_TRUE(visible);
  EXPECT_EQ(left, gl3DForm->ClientWidth() / 2);
  EXPECT_EQ(top, gl3DForm->ClientHeight() / 2);
  EXPECT_EQ(gl3DForm->Panel3->Parent(), home);
  EXPECT_EQ(gl3DForm->Panel3->Left(), homeLeft);
  EXPECT_EQ(gl3DForm->Panel3->Top(), homeTop);
  EXPECT_FALSE(gl3DForm->Panel3->Visible());
}

TEST_F(Gl3DDepthSlices, FromToWritesAPngPerCutEachRegisteredAndNamesTheLastCut) {
  Save(Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.5L, 0.25L));
  QStringList expected;
  for (int h : kSeriesHeights) expected << CutName(h);
  expected.sort();
  ASSERT_EQ(Files(folder.path()), expected);
  for (int c = 0; c < 5; ++c) ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + CutName(kSeriesHeights[c])), 0.5 + 0.25 * c);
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
  Tgl3DForm& view = *gl3DForm;
  const auto topPixels = [&] {
    TBitmap& top = *view.FaceBitmaps[fcY1];
    QByteArray bytes;
    for (int row = 0; row < top.Height(); ++row)
      bytes.append(reinterpret_cast<const char*>(top.ScanLine(row)), top.Width());
    return bytes;
  };
  const QByteArray before = topPixels();
  Save(Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L));
  EXPECT_FALSE(view.SliceSeriesRunning);
  EXPECT_TRUE(view.GLStageViewer1->Buffer()->OnChange) << "scene changes ask for frames again";
  EXPECT_EQ(topPixels(), before);
  for (int code = 0; code < FaceCount; ++code) {
    TGLPlane* plane = view.FacePlanes[static_cast<size_t>(code)];
    ASSERT_NE(plane, nullptr) << code;
    EXPECT_TRUE(plane->Visible()) << code;
    EXPECT_EQ(plane->Material()->Texture().Image()->Width(), view.FaceBitmaps[static_cast<size_t>(code)]->Width()) << code;
  }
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
  Tgl3DForm& view = *gl3DForm;
  TGLStageViewer& viewer = *view.GLStageViewer1;
  TRangeSelector& selector = *view.TBXZViewPosition;
  const TNotifyEvent move = selector.OnChange;
  // The depth grids follow the cuts where they are shown.
  struct TCase {
    const char* name;
    bool gridsShownBefore, showsDepthGrids, drawsACut;
  };
  for (const TCase& c : {TCase{"the scene as it was", true, false, false},
                         TCase{"the depth grids switched on", false, true, false},
                         TCase{"a cut drawn meanwhile", true, false, true}}) {
    SCOPED_TRACE(c.name);
    view.HidePlaneGrids();
    if (c.gridsShownBefore) view.SetVisibleBoundaryGrids(view.XZGridStart, view.XZGridEnd);
    int moves = 0;
    selector.OnChange = [&](TObject* sender) {
      move(sender);
      if (c.showsDepthGrids) view.SetVisibleBoundaryGrids(view.XZGridStart, view.XZGridEnd);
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
      ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + CutName(-150 - 25 * c)), 1.5 + 0.25 * c);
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
  Save([](TSlicePropertyForm& d) { d.CurrentDepthButton->Click(); }, 0);
  const QString slices = folder.filePath(QStringLiteral("survey/SLICES"));
  // -0.375 m rounds to the even -38 cm.
  ASSERT_EQ(Files(slices), QStringList{CutName(-38)});
  ExpectCutOf(FileBytes(slices + QLatin1Char('/') + CutName(-38)), 0.375);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(Project().ScansCount(), 1);
  EXPECT_FLOAT_EQ(Project().GetScan(0)->Z00m, 0.38f);
  EXPECT_FLOAT_EQ(Project().GetScan(0)->Y00m, 3);
  EXPECT_TRUE(ProgramMainWindow()->LastFolderScan() == folder.path()) << "a saved project's folder is its own";
}

// A series moves the depth boundaries to each cut and back; the top face
// still shows the depth cross section, and the current cut written next is
// that one's.
TEST_F(Gl3DDepthSlices, AfterASeriesTheCurrentDepthIsTheCrossSectionsAgain) {
  TRangeSelector& boundaries = *gl3DForm->TBXZViewPosition;
  boundaries.SetSelStart(-500);
  boundaries.SetSelEnd(500);
  Save(Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.0L, 0.25L));
  EXPECT_DOUBLE_EQ(boundaries.SelStart(), -500);
  EXPECT_DOUBLE_EQ(boundaries.SelEnd(), 500);
  Save([](TSlicePropertyForm& d) { d.CurrentDepthButton->Click(); }, 0);
  ASSERT_TRUE(Files(folder.path()).contains(CutName(-38)));
  ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + CutName(-38)), 0.375);
}

TEST_F(Gl3DDepthSlices, OutsideTheCrossSectionModeTheBoundaryGridsAreTheCorners) {
  Tgl3DForm& view = *gl3DForm;
  view.Visible3plane = false;
  view.YZGridStart->XSamplingScale()->SetOrigin(-0.25f);
  view.YZGridEnd->XSamplingScale()->SetOrigin(0.25f);
  view.XYGridStart->ZSamplingScale()->SetOrigin(-0.125f);
  view.XYGridEnd->ZSamplingScale()->SetOrigin(0.125f);
  Save([](TSlicePropertyForm& d) { d.CurrentDepthButton->Click(); }, 0);
  // A at (7.5, 1.5) and B at (2.5, 2.5) on the plan.
  const QString name = QStringLiteral("SLICE_X=250_Y=-38_Z=250_W=500_H=100_.png");
  ASSERT_EQ(Files(folder.path()), QStringList{name});
  ExpectCutOf(FileBytes(folder.path() + QLatin1Char('/') + name), 0.375);
}

TEST_F(Gl3DDepthSlices, CancelOrNoTopFaceWritesNothing) {
  TDialogScript::QueueModal([](TForm& form) { static_cast<TSlicePropertyForm&>(form).CancelButton->Click(); });
  gl3DForm->LayerCutInterpolToolButton->Click();
  EXPECT_TRUE(Files(folder.path()).isEmpty());
  EXPECT_EQ(TDialogScript::Pending(), 0);
  // Without the top face's picture the button shows nothing.
  gl3DForm->FaceBitmaps[fcY1].reset();
  gl3DForm->LayerCutInterpolToolButton->Click();
  EXPECT_EQ(Project().ScansCount(), 0);
  int modals = 0;
  for (const TShownDialog& shown : TDialogScript::Shown()) modals += shown.Kind == dkModal;
  EXPECT_EQ(modals, 1);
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
  EXPECT_FALSE(gl3DForm->Panel3->Visible());
  EXPECT_DOUBLE_EQ(gl3DForm->TBXZViewPosition->SelStart(), SceneY(0.375) * 1000.0);
  EXPECT_DOUBLE_EQ(gl3DForm->TBXZViewPosition->SelEnd(), SceneY(0.375) * 1000.0);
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
  EXPECT_FALSE(gl3DForm->Panel3->Visible());
  EXPECT_DOUBLE_EQ(gl3DForm->TBXZViewPosition->SelStart(), SceneY(0.375) * 1000.0);
}

// The same dialog over volumes that a run computed from three recorded
// profiles.
class Gl3DDepthSlicesOfARun : public Gl3DDepthSlices {
protected:
  void SetUp() override {
    TView3dWindowTest::SetUp();
    if (HasFatalFailure()) return;
    window = StartWithProjectWindow();
    ASSERT_NE(window, nullptr);
    profiles.Show(*window);
  }
  // Every file of both kinds over 0.5 .. 1.5 m, written into a new folder
  // after a run with that many workers: the file names and their bytes.
  std::map<QString, QByteArray> SlicesOfARun(int32_t workers) {
    Tgl3DForm& view = *gl3DForm;
    view.NumberOfProcessors = workers;
    view.btnRunInterpol->Click();
    EXPECT_TRUE(view.VolumeHoldsData());
    auto dir = std::make_unique<QTemporaryDir>();
    EXPECT_TRUE(dir->isValid());
    ProgramMainWindow()->SetLastFolderScan(dir->path());
    Save(Range(&TSlicePropertyForm::SetButton, 0.5L, 1.5L, 0.25L));
    Save(Range(&TSlicePropertyForm::FromToButton, 0.5L, 1.5L, 0.25L));
    std::map<QString, QByteArray> files;
    for (const QString& name : Files(dir->path())) files[name] = FileBytes(dir->path() + QLatin1Char('/') + name);
    dirs.push_back(std::move(dir));
    view.isChange = false;
    return files;
  }

  interpolation_run_env::TThreeProfiles profiles;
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
