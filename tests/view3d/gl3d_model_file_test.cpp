// The 3D window's model files with the planning program's real windows
// (offscreen): saving through the dialog into the project's folder or the
// last 3D folder, the bytes written, the project's model list and menu, what
// an abort and a failed write leave, and opening: the same volume back, and
// every refused file leaving the window without a volume and its grid as it
// was.

#include "platform/rtl/paths.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"
#include "tests/view3d/view3d_window_env.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"
#include "view3d/palette_dialog.h"
#include "profiledata/pal_maker.h"
#include "scene3d/objects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

namespace gl3d_model_file_test {
namespace {

using volume_test_support::At;
using volume_test_support::FileBytes;
using volume_test_support::Put;
using volume_test_support::TFixedMemory;
using volume_test_support::WriteBytes;

// The voxel a test volume holds at (i, j, k).
uint8_t Voxel(int32_t i, int32_t j, int32_t k) { return static_cast<uint8_t>((7 * i + 3 * j + k) % 256); }
bool HasColumn(int32_t i, int32_t k) { return (i + k) % 3 == 0; }

class Gl3DModelFile : public TView3dWindowTest {
protected:
  void SetUp() override {
    TView3dWindowTest::SetUp();
    ASSERT_TRUE(files.isValid());
  }
  void TearDown() override {
    if (gl3DForm) gl3DForm->MemoryStatus = &SystemMemoryStatus();
    if (PropertyPalMakerForm) PropertyPalMakerForm->Free();
    TView3dWindowTest::TearDown();
  }

  // The window shown for a new project window over Box(), its box made known:
  // a grid of 20 x 200 x 50.
  Tgl3DForm& Shown() {
    window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    ProgramMainWindow()->SetLastFolder3d(Folder(QStringLiteral("last3d")));
    BindAndShow(*window, Box());
    volume_test_support::SelectKnownBox(*gl3DForm);
    return *gl3DForm;
  }

  // A computed volume: columns where HasColumn, voxels Voxel, a histogram.
  static void Compute(Tgl3DForm& view) {
    T3DInterpol& v = *view.D3Interpol;
    ASSERT_TRUE(v.createiMap(view.CountX, view.CountZ));
    view.Count0map = view.Count1map = 0;
    for (int32_t i = 0; i < view.CountX; ++i)
      for (int32_t k = 0; k < view.CountZ; ++k) {
        v.SetMapAt(i, k, HasColumn(i, k) ? 1 : 0);
        ++(HasColumn(i, k) ? view.Count1map : view.Count0map);
      }
    ASSERT_TRUE(v.createiPnt(view.CountY));
    view.AreaCountAmp.fill(0);
    for (int32_t i = 0; i < view.CountX; ++i)
      for (int32_t k = 0; k < view.CountZ; ++k)
        if (uint8_t* column = v.Column(i, k))
          for (int32_t j = 0; j < view.CountY; ++j) ++view.AreaCountAmp[column[j] = Voxel(i, j, k)];
    view.isChange = true;
  }

  QString Folder(const QString& name) {
    const QString path = files.filePath(name) + QStringLiteral("/");
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
  }
  static void Choose(const QString& fileName) { TDialogScript::QueueFiles({{}, std::vector<QString>{fileName}}); }

  QTemporaryDir files;
  TProjectForm* window = nullptr;
};

TEST_F(Gl3DModelFile, ANewProjectsModelIsSavedInTheLast3DFolderAndListedInTheProject) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("survey.mp3dmodel");
  Choose(target);
  view.SaveToolButton->Click();

  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].Title, QStringLiteral("Save Vandrel 3d model"));
  EXPECT_EQ(shown[0].Filter, QStringLiteral("Vandrel 3d model|*.mp3dmodel|All|*.*"));
  EXPECT_EQ(shown[0].DefaultExt, QStringLiteral("mp3dmodel"));
  EXPECT_EQ(shown[0].FileName, QStringLiteral("3DPlane1"));
  EXPECT_EQ(shown[0].InitialFolder, files.filePath(QStringLiteral("last3d")) + QStringLiteral("/"));
  EXPECT_EQ(view.Caption(), target);
  EXPECT_EQ(ProgramMainWindow()->LastFolder3d(), ExtractFilePath(target));
  EXPECT_FALSE(view.isChange);
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Ok"));
  EXPECT_FALSE(view.Panel3->Visible());
  EXPECT_FALSE(view.ProgressBar->Visible());
  EXPECT_TRUE(view.Delete3DToolButton->Enabled());

  // The header as the format's table lays it out.
  const QByteArray file = FileBytes(target);
  QByteArray header;
  Put<int32_t>(header, 1);
  // 1000 cells: 0.19 MB of columns and 0.004 MB of references, at least 1 MB;
  // the 667 empty cells give back 667 x 200 / 2^20 = 0.13 MB.
  Put<int32_t>(header, 1);
  const QString caption = window->Caption();
  for (int u = 0; u < 256; ++u) Put<uint16_t>(header, u < caption.size() ? caption[u].unicode() : 0);
  for (int32_t n : {20, 200, 50}) Put<int32_t>(header, n);
  // Steps, then the box's corners in metres around the scene's centre: px
  // +5 .. -5 (scene x runs against it), elevation -0.9994 .. +1, py -2 .. +2.
  for (float f : {0.2f, 0.01f, 0.2f, view.X0 + 5, view.Y0 - 0.9994f, view.Z0 - 2, view.X0 - 5, view.Y0 + 1,
                  view.Z0 + 2})
    Put<float>(header, f);
  for (int32_t n : view.AreaCountAmp) Put<int32_t>(header, n);
  Put<int32_t>(header, 667);
  Put<int32_t>(header, 333);
  ASSERT_GE(file.size(), 1600);
  for (int offset = 0; offset < 1600; offset += 4) {
    if (offset >= 544 && offset < 568) {
      EXPECT_NEAR(At<float>(file, offset), At<float>(header, offset), 2e-5) << offset;
      continue;
    }
    ASSERT_EQ(file.mid(offset, 4).toHex(), header.mid(offset, 4).toHex()) << "offset " << offset;
  }
  EXPECT_EQ(file.size(), 1600 + 1000 + 256 + 333 * 200);
  EXPECT_EQ(static_cast<uint8_t>(file[1600 + 3]), 1) << "map row 0, cell 3";
  EXPECT_EQ(static_cast<uint8_t>(file[1600 + 1]), 0);
  EXPECT_EQ(file.mid(2600, 256), QByteArray(256, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(file[2856 + 200 + 5]), Voxel(0, 5, 3)) << "the second column, (0, 3)";

  // The project lists it, records the plan's view with it and shows it in its menu.
  TVandrelProject& project = *window->Project();
  EXPECT_EQ(project.Save3dModel, QStringList{target});
  EXPECT_TRUE(project.isChange);
  ASSERT_EQ(project.D3ModelRect.size(), 1u);
  EXPECT_EQ(project.D3ModelRect[0].NameFile3dModel, target.toUpper());
  const TPlanRange plan = window->PlanView();
  EXPECT_EQ(project.D3ModelRect[0].Xmin, plan.Xmin);
  EXPECT_EQ(project.D3ModelRect[0].Ymax, plan.Ymax);
  EXPECT_NE(plan.Xmin, plan.Xmax);
  bool inMenu = false;
  for (int i = 0; i < FormProbe(*window).D3ViewMenu->Count(); ++i)
    inMenu = inMenu || StripAmpersands(FormProbe(*window).D3ViewMenu->Items(i)->Caption()) == target;
  EXPECT_TRUE(inMenu);

  // Saved again without a question under its name: one entry, two rectangles.
  TDialogScript::Reset();
  view.isChange = true;
  ASSERT_TRUE(view.Save3dModel(false));
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(project.Save3dModel.size(), 1);
  EXPECT_EQ(project.D3ModelRect.size(), 2u);
  EXPECT_EQ(FileBytes(target), file);
}

TEST_F(Gl3DModelFile, AnOpenedModelIsTheSavedVolumeWithItsGrid) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("back.mp3dmodel");
  Choose(target);
  ASSERT_TRUE(view.Save3dModel(true));
  const auto histogram = view.AreaCountAmp;
  const float iYStart = view.iYStart, iZEnd = view.iZEnd;

  // Another grid and no volume, then the file through the open button.
  view.dStepXEdit->SetValueReal(0.5L);
  view.dStepXEdit->OnChangeFinish(view.dStepXEdit);
  ASSERT_EQ(view.CountX, 8);
  view.AreaCountAmp.fill(0);
  view.Delete3DToolButton->SetEnabled(false);
  view.clbShow->SetChecked(siInterpolation, false);
  TDialogScript::Reset();
  Choose(target);
  view.OpenToolButton->Click();
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkOpenFile);
  EXPECT_EQ(shown[0].Title, QStringLiteral("Open 3d model"));
  EXPECT_EQ(shown[0].Filter, QStringLiteral("Vandrel 3d model|*.mp3dmodel|All|*.*"));
  EXPECT_EQ(shown[0].InitialFolder, ExtractFilePath(target)) << "the last 3D folder, where it was saved";

  EXPECT_EQ(view.Caption(), target);
  EXPECT_EQ(view.CountX, 20);
  EXPECT_EQ(view.CountY, 200);
  EXPECT_EQ(view.CountZ, 50);
  EXPECT_FLOAT_EQ(view.dStepXa, 0.2f);
  EXPECT_EQ(view.dStepXEdit->ValueReal(), 0.2L) << "the edits show the model's steps";
  EXPECT_NEAR(view.iYStart, iYStart, 1e-6);
  EXPECT_NEAR(view.iZEnd, iZEnd, 1e-6);
  EXPECT_FLOAT_EQ(view.dStepX, 1.0f / 20);
  EXPECT_EQ(view.Count1map, 333);
  EXPECT_EQ(view.Count0map, 667);
  EXPECT_EQ(view.AreaCountAmp, histogram);
  const T3DInterpol& v = *view.D3Interpol;
  for (int32_t i = 0; i < 20; ++i)
    for (int32_t k = 0; k < 50; ++k) {
      ASSERT_EQ(v.MapAt(i, k), HasColumn(i, k) ? 1 : 0);
      for (int32_t j = 0; j < 200; j += 7) ASSERT_EQ(v.VoxelAt(i, j, k), HasColumn(i, k) ? Voxel(i, j, k) : 127);
    }
  EXPECT_FALSE(view.isChange);
  EXPECT_TRUE(view.NoLoad3D) << "grid set-up allowed again";
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Ok"));
  EXPECT_FALSE(view.Panel3->Visible());
  EXPECT_TRUE(view.SaveToolButton->Enabled());
  EXPECT_TRUE(view.Delete3DToolButton->Enabled());
  EXPECT_TRUE(view.LayerCutInterpolToolButton->Enabled());
  EXPECT_TRUE(view.clbShow->Checked(siInterpolation));
}

TEST_F(Gl3DModelFile, AnOpenedModelShowsItsFacesInTheDialogsPalette) {
  Tgl3DForm& view = Shown();
  MakePropertyPalMakerForm();
  Compute(view);
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("faces.mp3dmodel");
  Choose(target);
  ASSERT_TRUE(view.Save3dModel(true));
  // The dialog's palette: black to red.
  TMemoryStream stream;
  WritePaletteStream(stream, {{0, 0}, {256, 0x000000FF}});
  stream.Seek(0, soBeginning);
  PropertyPalMakerForm->PalMaker1->LoadFromStream(stream);
  view.D3Interpol->FreePnt();
  view.SetVisibleInterpolyacia(true);
  view.Open3dModel(target);

  int planes = 0;
  for (int i = 0; i < view.DummyCube1->Count(); ++i) planes += view.DummyCube1->Children(i)->Tag() == 4;
  EXPECT_EQ(planes, 6);
  ASSERT_NE(view.FacePal, nullptr);
  EXPECT_EQ(view.FacePal->palPalEntry, PropertyPalMakerForm->PalMaker1->GetLogPal()->palPalEntry);
  // Face "X1": column i, row j of its slice, from the model's voxels.
  TBitmap& x1 = *view.FaceBitmaps[1];
  ASSERT_EQ(x1.Width(), 20);
  ASSERT_EQ(x1.Height(), 200);
  const int32_t k = view.FaceRanges[0].End;
  for (int32_t i = 0; i < 20; i += 3)
    for (int32_t j = 0; j < 200; j += 11)
      EXPECT_EQ(x1.ScanLine(j)[i], HasColumn(i, k) ? Voxel(i, j, k) : 127) << i << ", " << j;
  ASSERT_NE(x1.Palette(), nullptr);
  EXPECT_GE(x1.Palette()->Entries.at(255).peRed, 250);
  EXPECT_EQ(x1.Palette()->Entries.at(255).peGreen, 0);
}

TEST_F(Gl3DModelFile, ASavedProjectsModelsGoToItsOwn3DModelsFolder) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString project = Folder(QStringLiteral("work")) + QStringLiteral("Site.mpsgpr");
  Choose(project);
  ASSERT_TRUE(window->ProjectSave(true, false));
  ASSERT_FALSE(window->isNewPrj());
  TDialogScript::Reset();
  const QString models = files.filePath(QStringLiteral("work/Site/3DMODELS/"));
  ASSERT_FALSE(QFileInfo::exists(models));
  Choose(models + QStringLiteral("one.mp3dmodel"));
  ASSERT_TRUE(view.Save3dModel(false));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(QDir::cleanPath(TDialogScript::Shown()[0].InitialFolder), QDir::cleanPath(models));
  EXPECT_TRUE(QFileInfo(models).isDir()) << "made for the dialog";
  EXPECT_TRUE(QFileInfo::exists(models + QStringLiteral("one.mp3dmodel")));
  EXPECT_EQ(ProgramMainWindow()->LastFolder3d(), Folder(QStringLiteral("last3d"))) << "kept for new projects";
}

TEST_F(Gl3DModelFile, ACancelledDialogWritesNothing) {
  Tgl3DForm& view = Shown();
  Compute(view);
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(view.Save3dModel(true));
  EXPECT_TRUE(view.isChange);
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));
  EXPECT_TRUE(QDir(Folder(QStringLiteral("last3d"))).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(window->Project()->Save3dModel.isEmpty());
}

TEST_F(Gl3DModelFile, AFailedWriteNamesTheFileKeepsTheChangeAndTheOldFile) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString target = Folder(QStringLiteral("kept")) + QStringLiteral("old.mp3dmodel");
  WriteBytes(target, QByteArray("the old model"));
  view.SetCaption(target);
  TDialogScript::QueueAnswer(mrOk);
  {
    // Files of at most 2000 bytes: the write fails in the map, as on a full disk.
    TFileSizeLimit limit(2000);
    EXPECT_FALSE(view.Save3dModel(false));
  }
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Error while writing file ") + target);
  EXPECT_TRUE(view.isChange);
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("errFile"));
  EXPECT_EQ(FileBytes(target), QByteArray("the old model"));
  EXPECT_EQ(QDir(ExtractFilePath(target)).entryList(QDir::Files | QDir::Hidden), QStringList{"old.mp3dmodel"})
      << "no temporary file left";
  EXPECT_TRUE(window->Project()->Save3dModel.isEmpty());
  EXPECT_TRUE(window->Project()->D3ModelRect.empty());

  // A folder that does not exist.
  const QString nowhere = files.filePath(QStringLiteral("missing/folder/m.mp3dmodel"));
  view.SetCaption(nowhere);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(view.Save3dModel(false));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Error while writing file ") + nowhere);
  EXPECT_TRUE(view.isChange);
}

TEST_F(Gl3DModelFile, AnAbortDuringTheSaveStillWritesTheWholeFileAndSaysCancel) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("aborted.mp3dmodel");
  view.SetCaption(target);
  // The abort arrives with the messages processed after the first row.
  auto* poster = new TPanel(nullptr);
  poster->SetMessageHandler(WM_USER + 900, [&](TMessage&) { view.AbortCalculateBtnClick(); });
  PostMessage(poster->Handle(), WM_USER + 900, 0, 0);
  ASSERT_TRUE(view.Save3dModel(false));
  poster->Free();
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Cancel"));
  EXPECT_FALSE(view.isBreakInterpol) << "cleared at the end";
  EXPECT_EQ(FileBytes(target).size(), 1600 + 1000 + 256 + 333 * 200);
  EXPECT_FALSE(view.isChange);
}

// A refused file leaves the window as it was before the open (caption,
// volume, grid, changed flag) and keeps every byte: the close question's Yes
// then saves the model the user computed, never over the refused file.
TEST_F(Gl3DModelFile, RefusedFilesLeaveTheWindowAsItWasAndKeepEveryByte) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString good = Folder(QStringLiteral("models")) + QStringLiteral("good.mp3dmodel");
  view.SetCaption(good);
  ASSERT_TRUE(view.Save3dModel(false));
  const QByteArray bytes = FileBytes(good);
  const auto patched = [&](int offset, int32_t value) {
    QByteArray b = bytes;
    std::memcpy(b.data() + offset, &value, sizeof(value));
    return b;
  };
  QByteArray mapByte2 = bytes;
  mapByte2[1600 + 3] = 2;
  const QString damagedText = QStringLiteral("Error while reading file %1");
  const QString memoryText =
      QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: 648 MB.\r\nNecessary RAM: 1500 MB.");
  struct TCase {
    const char* name;
    QByteArray file;
    QString message;  // %1: the file's name
    QString status;
    bool lowMemory = false;
  };
  const QString errFile = QStringLiteral("errFile");
  const TCase cases[] = {
      {"cut_header", bytes.left(1000), damagedText, errFile},
      {"cut_map", bytes.left(2000), damagedText, errFile},
      {"cut_columns", bytes.left(bytes.size() - 10), damagedText, errFile},
      {"map_byte_2", mapByte2, damagedText, errFile},
      {"count_40000", patched(520, 40000), damagedText, errFile},
      {"count1map", patched(1596, 332), damagedText, errFile},
      {"newer", patched(0, 2), QStringLiteral("Version of the file 2 is not supported!"), errFile},
      {"big", patched(4, 1500), memoryText, QStringLiteral("Cancel"), true},
  };
  const QString folder = Folder(QStringLiteral("refused"));
  TFixedMemory little(3000, 1000);  // min(3000, 2048 - 1400) = 648 MB
  TFixedMemory plenty(3000, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A model of its own before each file: a new grid, computed, not saved.
    view.isChange = false;
    view.SetCaption(QStringLiteral("3DPlane1"));
    view.dStepXEdit->SetValueReal(0.5L);
    view.dStepXEdit->OnChangeFinish(view.dStepXEdit);
    Compute(view);
    const QString name = folder + QString::fromLatin1(c.name) + QStringLiteral(".mp3dmodel");
    WriteBytes(name, c.file);
    view.MemoryStatus = c.lowMemory ? &little : &plenty;
    TDialogScript::Reset();
    // Not saved: the file is to replace it.
    TDialogScript::QueueAnswer(mrNo);
    TDialogScript::QueueAnswer(mrOk);
    view.Open3dModel(name);
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
    EXPECT_EQ(shown[1].Text, c.message.contains(QStringLiteral("%1")) ? c.message.arg(name) : c.message);
    EXPECT_EQ(view.lbPercent->Caption(), c.status);
    EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));
    EXPECT_TRUE(view.isChange) << "still the unsaved model";
    ASSERT_TRUE(view.D3Interpol->HasColumns()) << "the volume stays";
    EXPECT_EQ(view.D3Interpol->VoxelAt(6, 11, 9), Voxel(6, 11, 9));
    EXPECT_EQ(view.CountX, 8);
    EXPECT_FLOAT_EQ(view.dStepXa, 0.5f);
    EXPECT_EQ(view.Count1map, 133) << "the grid's own";
    EXPECT_TRUE(view.NoLoad3D);
    EXPECT_EQ(FileBytes(name), c.file);
  }
  view.MemoryStatus = &plenty;

  // A missing file: told, and nothing changes.
  const QString missing = folder + QStringLiteral("missing.mp3dmodel");
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueAnswer(mrOk);
  view.Open3dModel(missing);
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Text, QStringLiteral("File ") + missing + QStringLiteral(" was not found."));
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));
  EXPECT_TRUE(view.D3Interpol->HasColumns());

  // The close question's Yes saves the computed model through the dialog,
  // and every refused file keeps its bytes.
  const QString kept = Folder(QStringLiteral("models")) + QStringLiteral("kept.mp3dmodel");
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  Choose(kept);
  view.Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Kind, dkSaveFile);
  EXPECT_FALSE(view.Visible());
  const QByteArray saved = FileBytes(kept);
  ASSERT_GE(saved.size(), 1600);
  EXPECT_EQ(At<int32_t>(saved, 520), 8) << "the computed grid";
  EXPECT_EQ(saved.size(), 1600 + 8 * 50 + 256 + 133 * 200);
  for (const TCase& c : cases)
    EXPECT_EQ(FileBytes(folder + QString::fromLatin1(c.name) + QStringLiteral(".mp3dmodel")), c.file) << c.name;
  EXPECT_EQ(FileBytes(good), bytes);
}

// "Open 3D View" over a model computed and not saved asks the save question
// before anything else: Cancel keeps the model and opens nothing, Yes saves it
// and then opens the chosen file.
TEST_F(Gl3DModelFile, OpeningOverAChangedModelAsksTheSaveQuestionFirst) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString other = Folder(QStringLiteral("models")) + QStringLiteral("other.mp3dmodel");
  view.SetCaption(other);
  ASSERT_TRUE(view.Save3dModel(false));
  // A new volume of another grid, unsaved, in a new window caption.
  view.SetCaption(QStringLiteral("3DPlane1"));
  view.dStepXEdit->SetValueReal(0.5L);
  view.dStepXEdit->OnChangeFinish(view.dStepXEdit);
  Compute(view);

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  view.OpenToolButton->Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_TRUE(view.isChange);
  EXPECT_EQ(view.CountX, 8);
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));

  const QString mine = Folder(QStringLiteral("models")) + QStringLiteral("mine.mp3dmodel");
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  Choose(mine);
  Choose(other);
  view.OpenToolButton->Click();
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_EQ(shown[1].Kind, dkSaveFile);
  EXPECT_EQ(shown[2].Kind, dkOpenFile);
  EXPECT_EQ(At<int32_t>(FileBytes(mine), 520), 8) << "the unsaved model was saved first";
  EXPECT_EQ(view.Caption(), other);
  EXPECT_EQ(view.CountX, 20) << "then the chosen file opened";
  EXPECT_FALSE(view.isChange);
}

// Whatever left the window without a volume, the close question's Yes does
// not write an empty model over the file its caption names: the save dialog
// asks first.
TEST_F(Gl3DModelFile, YesNeverWritesAnEmptyModelOverTheCaptionsFile) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString name = Folder(QStringLiteral("models")) + QStringLiteral("whole.mp3dmodel");
  view.SetCaption(name);
  ASSERT_TRUE(view.Save3dModel(false));
  const QByteArray bytes = FileBytes(name);
  view.D3Interpol->FreePnt();
  view.isChange = true;
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueFiles({{}, std::nullopt});
  view.Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Kind, dkSaveFile);
  EXPECT_TRUE(view.Visible()) << "nothing saved: the window stays";
  EXPECT_EQ(FileBytes(name), bytes);
  view.isChange = false;
}

// Two models whose names differ only in letter case are two files: "Delete
// 3D View" removes the shown one's entry and file, and the other stays.
TEST_F(Gl3DModelFile, TwoModelsNamedApartOnlyByCaseAreEachDeletedByTheirOwnEntry) {
  Tgl3DForm& view = Shown();
  Compute(view);
  // A saved project, which the deletion saves again.
  Choose(Folder(QStringLiteral("work")) + QStringLiteral("Site.mpsgpr"));
  ASSERT_TRUE(window->ProjectSave(true, false));
  TDialogScript::Reset();
  const QString folder = Folder(QStringLiteral("models"));
  const QString upper = folder + QStringLiteral("Site.mp3dmodel"), lower = folder + QStringLiteral("site.mp3dmodel");
  for (const QString& name : {upper, lower}) {
    view.SetCaption(name);
    view.isChange = true;
    ASSERT_TRUE(view.Save3dModel(false));
  }
  TVandrelProject& project = *window->Project();
  ASSERT_EQ(project.Save3dModel, (QStringList{upper, lower}));
  window->Project()->isChange = false;
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  view.Delete3DModel();
  Application->ProcessMessages();
  EXPECT_EQ(project.Save3dModel, QStringList{upper});
  EXPECT_FALSE(QFileInfo::exists(lower));
  EXPECT_TRUE(QFileInfo::exists(upper));
}

TEST_F(Gl3DModelFile, AModelNeedingMoreMemoryThanAvailableIsRefusedWithBothFigures) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString name = Folder(QStringLiteral("models")) + QStringLiteral("big.mp3dmodel");
  view.SetCaption(name);
  ASSERT_TRUE(view.Save3dModel(false));
  QByteArray bytes = FileBytes(name);
  const int32_t necessary = 1500;
  std::memcpy(bytes.data() + 4, &necessary, 4);
  WriteBytes(name, bytes);
  TFixedMemory memory(3000, 1000);  // min(3000, 2048 - 1400) = 648 MB
  view.MemoryStatus = &memory;
  TDialogScript::QueueAnswer(mrOk);
  view.Open3dModel(name);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: 648 MB.\r\nNecessary RAM: 1500 MB."));
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Cancel"));
  EXPECT_FALSE(view.Panel3->Visible());
  EXPECT_TRUE(view.D3Interpol->HasColumns()) << "the window's volume stays";

  // With the memory, the same file opens.
  TFixedMemory plenty(3000, 0);
  view.MemoryStatus = &plenty;
  view.Open3dModel(name);
  EXPECT_TRUE(view.D3Interpol->HasColumns());
}

TEST_F(Gl3DModelFile, ChoosingAModelFileRunsTheOpenDialogInTheGivenFolder) {
  Tgl3DForm& view = Shown();
  QString chosen;
  Choose(QStringLiteral("/x/y.mp3dmodel"));
  ASSERT_TRUE(The3DViewWindow(context).ChooseModelFile(QStringLiteral("/models/"), chosen));
  EXPECT_EQ(chosen, QStringLiteral("/x/y.mp3dmodel"));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Title, QStringLiteral("Open 3d model"));
  EXPECT_EQ(TDialogScript::Shown()[0].InitialFolder, QStringLiteral("/models/"));
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(view.ChooseModelFile(QStringLiteral("/models/"), chosen));
}

TEST_F(Gl3DModelFile, YesToTheCloseQuestionSavesTheModelAndLetsTheWindowClose) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("closing.mp3dmodel");
  // Yes, then the dialog cancelled: nothing saved, the window stays.
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueFiles({{}, std::nullopt});
  view.Close();
  Application->ProcessMessages();
  EXPECT_TRUE(view.Visible());
  EXPECT_TRUE(view.isChange);
  // Yes and a name: saved, closed, the volume freed.
  TDialogScript::QueueAnswer(mrYes);
  Choose(target);
  view.Close();
  Application->ProcessMessages();
  EXPECT_FALSE(view.Visible());
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(window->Project()->Save3dModel, QStringList{target});
  EXPECT_EQ(view.D3Interpol, nullptr);
}

// The planning program's road: a model saved from the 3D window is an entry of
// the project window's 3D View menu, and choosing it there opens the window
// on it.
TEST_F(Gl3DModelFile, AModelChosenInTheProjectWindowsMenuOpensInTheWindow) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("menu.mp3dmodel");
  Choose(target);
  ASSERT_TRUE(view.Save3dModel(true));
  view.Close();
  Application->ProcessMessages();
  ASSERT_FALSE(view.Visible());

  TMenuItem* entry = nullptr;
  for (int i = 0; i < FormProbe(*window).D3ViewMenu->Count(); ++i)
    if (StripAmpersands(FormProbe(*window).D3ViewMenu->Items(i)->Caption()) == target) entry = FormProbe(*window).D3ViewMenu->Items(i);
  ASSERT_NE(entry, nullptr);
  entry->Click();
  ProcessMessagesUntil([&] { return view.Visible() && !view.Building(); });
  ASSERT_TRUE(view.Visible());
  EXPECT_EQ(view.Caption(), target);
  EXPECT_EQ(view.Owner_UnitForm(), window);
  ASSERT_NE(view.D3Interpol, nullptr);
  ASSERT_TRUE(view.D3Interpol->HasColumns());
  EXPECT_EQ(view.D3Interpol->VoxelAt(3, 11, 6), Voxel(3, 11, 6));
  EXPECT_FALSE(view.isChange);
  EXPECT_EQ(view.PageControl1->ActivePageIndex(), 1) << "the Tools page";
  EXPECT_TRUE(view.clbShow->Checked(siInterpolation));
  EXPECT_FALSE(view.clbShow->Checked(siProfiles));
  EXPECT_TRUE(view.Name3dModelStart.isEmpty());
}

// A model chosen in the project window's menu that is refused (cut short)
// leaves only its name in the window's caption: a volume computed then is
// saved through the dialog, never over the refused file.
TEST_F(Gl3DModelFile, ARefusedModelFromTheMenuIsNeverTheSaveTarget) {
  Tgl3DForm& view = Shown();
  Compute(view);
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("menu.mp3dmodel");
  Choose(target);
  ASSERT_TRUE(view.Save3dModel(true));
  view.Close();
  Application->ProcessMessages();
  ASSERT_FALSE(view.Visible());
  const QByteArray cut = FileBytes(target).left(2000);
  WriteBytes(target, cut);

  TMenuItem* entry = nullptr;
  for (int i = 0; i < FormProbe(*window).D3ViewMenu->Count(); ++i)
    if (StripAmpersands(FormProbe(*window).D3ViewMenu->Items(i)->Caption()) == target) entry = FormProbe(*window).D3ViewMenu->Items(i);
  ASSERT_NE(entry, nullptr);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  entry->Click();
  ProcessMessagesUntil([&] { return view.Visible() && !view.Building(); });
  ASSERT_TRUE(view.Visible());
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Error while reading file ") + target);
  EXPECT_EQ(view.Caption(), QStringLiteral("menu.mp3dmodel"));

  volume_test_support::SelectKnownBox(view);
  Compute(view);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueFiles({{}, std::nullopt});
  view.Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Kind, dkSaveFile);
  EXPECT_EQ(FileBytes(target), cut);
  view.isChange = false;
}

}  // namespace
}  // namespace gl3d_model_file_test

// The project window asks the real 3D window to load the model it names.
class PlanWindowLater : public TView3dWindowTest {};

TEST_F(PlanWindowLater, TheReal3DWindowServesTheProjectWindow) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A model of a 2 x 3 x 4 grid with one column, written field by field.
  QByteArray file;
  const auto put32 = [&](int32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
  const auto putF = [&](float v) { file.append(reinterpret_cast<const char*>(&v), 4); };
  put32(1);
  put32(1);
  file.append(QByteArray(512, '\0'));
  for (int32_t n : {2, 3, 4}) put32(n);
  for (float f : {0.5f, 0.25f, 1.0f, 6.0f, -1.0f, 1.0f, 2.0f, -0.25f, 2.0f}) putF(f);
  for (int v = 0; v < 256; ++v) put32(v == 40 ? 3 : 0);
  put32(7);
  put32(1);
  file.append(QByteArray("\0\0\0\0\0\0\x01\0", 8));
  file.append(QByteArray(256, '\0'));
  file.append(QByteArray("\x28\x29\x2a", 3));
  const QString name = dir.filePath(QStringLiteral("named.mp3dmodel"));
  {
    QFile out(name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(file), file.size());
  }
  window->D3ModelLoadName(name);
  ProcessMessagesUntil([&] { return gl3DForm->Visible() && !gl3DForm->Building(); });
  Tgl3DForm& view = *gl3DForm;
  EXPECT_EQ(view.Owner_UnitForm(), window);
  EXPECT_EQ(view.Caption(), name);
  ASSERT_NE(view.D3Interpol, nullptr);
  ASSERT_TRUE(view.D3Interpol->HasColumns());
  EXPECT_EQ(view.CountX, 2);
  EXPECT_EQ(view.CountY, 3);
  EXPECT_EQ(view.CountZ, 4);
  EXPECT_EQ(view.D3Interpol->Column(1, 2)[1], 0x29);
  EXPECT_EQ(view.D3Interpol->VoxelAt(0, 1, 2), 127);
  EXPECT_EQ(view.AreaCountAmp[40], 3);
  EXPECT_FALSE(view.isChange);
}
