// The 3D window's model files with the planning program's real windows
// (offscreen): saving through the dialog into the project's folder or the
// last 3D folder, the bytes written, the project's model list and menu, what
// an abort and a failed write leave, and opening: the same volume back, and
// every refused file leaving the window without a volume and its grid as it
// was.
//
// A volume of known voxels reaches the window as a model file it opens; a
// changed model is one a run of the interpolation made (without profiles:
// every column empty); what the window holds is read from its texts, from
// the question on closing and from a file it saves, read back with the
// window-free reader.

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
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"
#include "view3d/model_file.h"
#include "view3d/palette_dialog.h"
#include "profiledata/pal_maker.h"
#include "scene3d/objects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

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

const QString kChangedQuestion = QStringLiteral("3D View was changed.\r\nSave 3D View?");

// The known volume: 20 x 200 x 50 voxels at steps 0.2, 0.01 and 0.2 m over
// Box() (px 10 .. 0 as scene x runs against it, elevation -1.9994 .. 0, py
// 0 .. 4).
view3d_user::TVolumeFile KnownVolume() {
  view3d_user::TVolumeFile v;
  v.CountX = 20, v.CountY = 200, v.CountZ = 50;
  v.StepX = 0.2f, v.StepY = 0.01f, v.StepZ = 0.2f;
  v.Start = {10, -1.9994f, 0}, v.End = {0, 0, 4};
  v.Voxel = [](int i, int j, int k) { return Voxel(i, j, k); };
  v.HasColumn = [](int i, int k) { return HasColumn(i, k); };
  return v;
}

// The histogram of the known volume's voxels, counted here.
std::array<int32_t, 256> KnownHistogram() {
  std::array<int32_t, 256> counts{};
  for (int32_t i = 0; i < 20; ++i)
    for (int32_t k = 0; k < 50; ++k)
      if (HasColumn(i, k))
        for (int32_t j = 0; j < 200; ++j) ++counts[Voxel(i, j, k)];
  return counts;
}

// A model file as the window-free reader reads it; Whole when it passed
// every check and every column was read.
struct TReadModel {
  TModelHeader Header;
  T3DInterpol Volume;
  bool Whole = false;
};

std::unique_ptr<TReadModel> ReadModel(const QString& file) {
  auto model = std::make_unique<TReadModel>();
  if (!QFileInfo::exists(file)) return model;
  TFileStream stream(file, fmOpenRead);
  if (CheckModelFile(stream, model->Header) != mcOk) return model;
  const TModelHeader& h = model->Header;
  if (h.HoldsVolume()) {
    if (!model->Volume.createiMap(h.CountX, h.CountZ) || !ReadModelMap(stream, model->Volume, h.Count1map)) return model;
    if (!model->Volume.createiPnt(h.CountY, T3DInterpol::cfUnfilled)) return model;
    if (!ReadModelColumns(stream, model->Volume, [](int32_t) {})) return model;
  }
  model->Whole = true;
  return model;
}

// Every voxel of a read model is the known volume's (127 where no column).
void ExpectKnownVoxels(const TReadModel& model) {
  ASSERT_TRUE(model.Whole);
  ASSERT_EQ(model.Header.CountX, 20);
  ASSERT_EQ(model.Header.CountY, 200);
  ASSERT_EQ(model.Header.CountZ, 50);
  for (int32_t i = 0; i < 20; ++i)
    for (int32_t k = 0; k < 50; ++k) {
      ASSERT_EQ(model.Volume.MapAt(i, k), HasColumn(i, k) ? 1 : 0) << i << ", " << k;
      for (int32_t j = 0; j < 200; j += 7)
        ASSERT_EQ(model.Volume.VoxelAt(i, j, k), HasColumn(i, k) ? Voxel(i, j, k) : 127) << i << ", " << j << ", " << k;
    }
  EXPECT_EQ(model.Header.AreaCountAmp, KnownHistogram());
  EXPECT_EQ(model.Header.Count1map, 333);
  EXPECT_EQ(model.Header.Count0map, 667);
}

class Gl3DModelFile : public TView3dUserTest {
protected:
  void SetUp() override {
    TView3dUserTest::SetUp();
    ASSERT_TRUE(files.isValid());
  }
  void TearDown() override {
    if (view3d_user::Window(context)) Run().SetMemoryStatus(SystemMemoryStatus());
    if (PropertyPalMakerForm) PropertyPalMakerForm->Free();
    TView3dUserTest::TearDown();
  }

  // The window shown for a new project window over Box() with profiles
  // across it (for a run to take), the depth step typed to 0.01 m: a grid of
  // 50 * 20 * 90 (px, py, depth down to the profiles' bottom).
  TForm& Shown() {
    window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    ProgramMainWindow()->SetLastFolder3d(Folder(QStringLiteral("last3d")));
    AddProfilesAcrossTheBox(*window);
    BindAndShow(*window, Box());
    Run().SetMemoryStatus(plenty);
    view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.01"));
    return View();
  }

  IInterpolationRunWindow& Run() const { return view3d_user::RunWindow(context); }
  IVolumeColumns& Columns() const { return view3d_user::Columns(context); }
  I3DViewWindow& Interface() const { return *context.View3DWindowSlot(); }
  QString Caption(const char* label) const { return Control<TLabel>(label).Caption(); }
  QString Counts() const { return Caption("CountXYZLabel"); }

  // The user opens the known volume written to folder/name with the open
  // button; its path.
  QString OpenKnown(const QString& folder, const QString& name = QStringLiteral("known.mp3dmodel")) {
    const QString file = Folder(folder) + name;
    EXPECT_TRUE(view3d_user::OpenVolume(View(), file, KnownVolume())) << file.toStdString();
    return file;
  }

  // A run of the interpolation to its end: a changed model of the grid.
  void RunToTheEnd() {
    Control<TButton>("btnRunInterpol").Click();
    Application->ProcessMessages();
    EXPECT_FALSE(context.Window3DKeys().AbortCalculationVisible()) << "the run ended";
  }

  // The user saves with the save button, answering its dialog with file.
  void SaveAs(const QString& file) {
    Choose(file);
    Control<TToolButton>("SaveToolButton").Click();
    Application->ProcessMessages();
  }
  // The save, with the user pressing "Abort calculation" while the messages
  // are processed after the first row.
  void SaveAbortedAs(const QString& file) {
    auto* poster = new TPanel(nullptr);
    poster->SetMessageHandler(WM_USER + 900, [&](TMessage&) { Control<TButton>("AbortCalculateBtn").Click(); });
    PostMessage(poster->Handle(), WM_USER + 900, 0, 0);
    SaveAs(file);
    poster->Free();
  }

  // Whether closing the window asks the changed model's question; Cancel
  // answers it, so a window that asks stays open, one that does not closes.
  bool ClosingAsks() {
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrCancel);
    Interface().Close();
    Application->ProcessMessages();
    const auto shown = TDialogScript::Shown();
    const bool asked = !shown.empty() && shown[0].Text == kChangedQuestion;
    EXPECT_EQ(View().Visible(), asked) << "Cancel keeps the window, no question closes it";
    TDialogScript::Reset();
    return asked;
  }

  // The project window's 3D View menu entry that names file.
  TMenuItem* MenuEntry(const QString& file) {
    for (int i = 0; i < FormProbe(*window).D3ViewMenu->Count(); ++i)
      if (StripAmpersands(FormProbe(*window).D3ViewMenu->Items(i)->Caption()) == file)
        return FormProbe(*window).D3ViewMenu->Items(i);
    return nullptr;
  }

  QString Folder(const QString& name) {
    const QString path = files.filePath(name) + QStringLiteral("/");
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
  }
  static void Choose(const QString& fileName) { TDialogScript::QueueFiles({{}, std::vector<QString>{fileName}}); }

  QTemporaryDir files;
  TProjectForm* window = nullptr;
  TFixedMemory plenty{3000, 0};
};

TEST_F(Gl3DModelFile, ANewProjectsModelIsSavedInTheLast3DFolderAndListedInTheProject) {
  TForm& view = Shown();
  OpenKnown(QStringLiteral("last3d"));
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("survey.mp3dmodel");
  TDialogScript::Reset();
  SaveAs(target);

  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].Title, QStringLiteral("Save Vandrel 3d model"));
  EXPECT_EQ(shown[0].Filter, QStringLiteral("Vandrel 3d model|*.mp3dmodel|All|*.*"));
  EXPECT_EQ(shown[0].DefaultExt, QStringLiteral("mp3dmodel"));
  EXPECT_EQ(shown[0].FileName, QStringLiteral("known.mp3dmodel")) << "the opened model's name";
  EXPECT_EQ(shown[0].InitialFolder, files.filePath(QStringLiteral("last3d")) + QStringLiteral("/"));
  EXPECT_EQ(view.Caption(), target);
  EXPECT_EQ(ProgramMainWindow()->LastFolder3d(), ExtractFilePath(target));
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("Ok"));
  EXPECT_FALSE(Control<TPanel>("Panel3").Visible());
  EXPECT_FALSE(Control<TProgressBar>("ProgressBar").Visible());
  EXPECT_TRUE(Control<TToolButton>("Delete3DToolButton").Enabled());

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
  // Steps, then the box's corners in metres: px 10 .. 0 (scene x runs against
  // it), elevation -1.9994 .. 0, py 0 .. 4.
  for (float f : {0.2f, 0.01f, 0.2f, 10.0f, -1.9994f, 0.0f, 0.0f, 0.0f, 4.0f}) Put<float>(header, f);
  for (int32_t n : KnownHistogram()) Put<int32_t>(header, n);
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
  EXPECT_NE(MenuEntry(target), nullptr);

  // A model changed under that name is saved again by the close question's
  // Yes without the dialog: one entry, two rectangles, the file the run's.
  RunToTheEnd();
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  Interface().Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "the question only";
  EXPECT_EQ(TDialogScript::Shown()[0].Text, kChangedQuestion);
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(project.Save3dModel.size(), 1);
  EXPECT_EQ(project.D3ModelRect.size(), 2u);
  const std::unique_ptr<TReadModel> again = ReadModel(target);
  ASSERT_TRUE(again->Whole);
  EXPECT_EQ(again->Header.Count1map, again->Header.CountX * again->Header.CountZ)
      << "the run's model: every cell lies within the radius of a profile";
}

// The saved model, changed nothing since, closes without a question.
TEST_F(Gl3DModelFile, ASavedModelClosesWithoutTheQuestion) {
  Shown();
  RunToTheEnd();
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("run.mp3dmodel");
  SaveAs(target);
  ASSERT_TRUE(QFileInfo::exists(target));
  EXPECT_FALSE(ClosingAsks());
}

TEST_F(Gl3DModelFile, AnOpenedModelIsTheSavedVolumeWithItsGrid) {
  TForm& view = Shown();
  OpenKnown(QStringLiteral("written"));
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("back.mp3dmodel");
  SaveAs(target);
  ASSERT_EQ(view.Caption(), target);
  const char* const rows[] = {"lbx1i", "lbx2i", "lby1i", "lby2i", "lbz1i", "lbz2i"};
  QStringList rowsBefore;
  for (const char* row : rows) rowsBefore << Caption(row);

  // Another grid and no volume shown, then the file through the open button.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.5"));
  ASSERT_TRUE(Counts().startsWith(QStringLiteral("50 * 8 * "))) << Counts().toStdString();
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  const int interpolation = view3d_user::ItemOf(show, QStringLiteral("Interpolation"));
  view3d_user::CheckItem(show, interpolation, false);
  TDialogScript::Reset();
  Choose(target);
  Control<TToolButton>("OpenToolButton").Click();
  Application->ProcessMessages();
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkOpenFile);
  EXPECT_EQ(shown[0].Title, QStringLiteral("Open 3d model"));
  EXPECT_EQ(shown[0].Filter, QStringLiteral("Vandrel 3d model|*.mp3dmodel|All|*.*"));
  EXPECT_EQ(shown[0].InitialFolder, ExtractFilePath(target)) << "the last 3D folder, where it was saved";

  EXPECT_EQ(view.Caption(), target);
  EXPECT_EQ(Control<TDigitEdit>("dStepXEdit").ValueReal(), 0.2L) << "the edits show the model's steps";
  for (int r = 0; r < 6; ++r) EXPECT_EQ(Caption(rows[r]), rowsBefore[r]) << rows[r] << ": the model's box";
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("Ok"));
  EXPECT_FALSE(Control<TPanel>("Panel3").Visible());
  EXPECT_TRUE(Control<TToolButton>("SaveToolButton").Enabled());
  EXPECT_TRUE(Control<TToolButton>("Delete3DToolButton").Enabled());
  EXPECT_TRUE(Control<TToolButton>("LayerCutInterpolToolButton").Enabled());
  EXPECT_TRUE(show.Checked(interpolation));

  // The window holds the file's volume, map and histogram: saved again, they
  // read back.
  const QString copy = Folder(QStringLiteral("models")) + QStringLiteral("copy.mp3dmodel");
  SaveAs(copy);
  ExpectKnownVoxels(*ReadModel(copy));

  // Grid set-up allowed again: a typed step makes a new grid.
  view3d_user::TypeValue(Control<TDigitEdit>("dStepZEdit"), QStringLiteral("0.5"));
  EXPECT_TRUE(Counts().startsWith(QStringLiteral("20 * "))) << Counts().toStdString();
  EXPECT_FALSE(ClosingAsks()) << "an opened model is unchanged";
}

TEST_F(Gl3DModelFile, AnOpenedModelShowsItsFacesInTheDialogsPalette) {
  TForm& view = Shown();
  MakePropertyPalMakerForm();
  // The dialog's palette: black to red.
  TMemoryStream stream;
  WritePaletteStream(stream, {{0, 0}, {256, 0x000000FF}});
  stream.Seek(0, soBeginning);
  PropertyPalMakerForm->PalMaker1->LoadFromStream(stream);
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  view3d_user::CheckItem(show, view3d_user::ItemOf(show, QStringLiteral("Interpolation")), true);
  OpenKnown(QStringLiteral("models"), QStringLiteral("faces.mp3dmodel"));
  // Out of the cross-section mode the faces lie on the volume's ends.
  auto& threePlanes = Control<TCheckBox>("ch3plane");
  if (threePlanes.Checked()) threePlanes.SetChecked(false);
  Application->ProcessMessages();

  EXPECT_EQ(view3d_user::BoxChildren<TGLPlane>(view, 4).size(), 6u);
  const std::vector<TBitmap*> pictures = view3d_user::FacePictures(view);
  ASSERT_EQ(pictures.size(), 6u);
  // Face "X1": column i, row j of its slice at the volume's far end, from
  // the model's voxels.
  TBitmap& x1 = *pictures[1];
  ASSERT_EQ(x1.Width(), 20);
  ASSERT_EQ(x1.Height(), 200);
  const int32_t k = 49;
  for (int32_t i = 0; i < 20; i += 3)
    for (int32_t j = 0; j < 200; j += 11)
      EXPECT_EQ(x1.ScanLine(j)[i], HasColumn(i, k) ? Voxel(i, j, k) : 127) << i << ", " << j;
  ASSERT_NE(x1.Palette(), nullptr);
  const auto& dialogs = PropertyPalMakerForm->PalMaker1->GetLogPal()->palPalEntry;
  for (int e : {0, 100, 255}) {
    EXPECT_EQ(x1.Palette()->Entries.at(e).peRed, dialogs[e].peRed) << e;
    EXPECT_EQ(x1.Palette()->Entries.at(e).peGreen, dialogs[e].peGreen) << e;
    EXPECT_EQ(x1.Palette()->Entries.at(e).peBlue, dialogs[e].peBlue) << e;
  }
  EXPECT_GE(x1.Palette()->Entries.at(255).peRed, 250);
  EXPECT_EQ(x1.Palette()->Entries.at(255).peGreen, 0);
}

TEST_F(Gl3DModelFile, ASavedProjectsModelsGoToItsOwn3DModelsFolder) {
  Shown();
  RunToTheEnd();
  const QString project = Folder(QStringLiteral("work")) + QStringLiteral("Site.mpsgpr");
  Choose(project);
  ASSERT_TRUE(window->ProjectSave(true, false));
  ASSERT_FALSE(window->isNewPrj());
  TDialogScript::Reset();
  const QString models = files.filePath(QStringLiteral("work/Site/3DMODELS/"));
  ASSERT_FALSE(QFileInfo::exists(models));
  SaveAs(models + QStringLiteral("one.mp3dmodel"));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(QDir::cleanPath(TDialogScript::Shown()[0].InitialFolder), QDir::cleanPath(models));
  EXPECT_TRUE(QFileInfo(models).isDir()) << "made for the dialog";
  EXPECT_TRUE(QFileInfo::exists(models + QStringLiteral("one.mp3dmodel")));
  EXPECT_EQ(ProgramMainWindow()->LastFolder3d(), Folder(QStringLiteral("last3d"))) << "kept for new projects";
}

TEST_F(Gl3DModelFile, ACancelledDialogWritesNothing) {
  TForm& view = Shown();
  RunToTheEnd();
  TDialogScript::QueueFiles({{}, std::nullopt});
  Control<TToolButton>("SaveToolButton").Click();
  Application->ProcessMessages();
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));
  EXPECT_TRUE(QDir(Folder(QStringLiteral("last3d"))).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(window->Project()->Save3dModel.isEmpty());
  EXPECT_TRUE(ClosingAsks()) << "still the changed model";
}

TEST_F(Gl3DModelFile, AFailedWriteNamesTheFileKeepsTheChangeAndTheOldFile) {
  TForm& view = Shown();
  RunToTheEnd();
  const QString target = Folder(QStringLiteral("kept")) + QStringLiteral("old.mp3dmodel");
  WriteBytes(target, QByteArray("the old model"));
  Interface().SetCaption(target);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrOk);
  {
    // Files of at most 2000 bytes: the write fails in the map, as on a full
    // disk. The close question's Yes saves under the caption's name.
    TFileSizeLimit limit(2000);
    Interface().Close();
    Application->ProcessMessages();
  }
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, kChangedQuestion);
  EXPECT_EQ(TDialogScript::Shown()[1].Text, QStringLiteral("Error while writing file ") + target);
  EXPECT_TRUE(view.Visible()) << "nothing saved: the window stays";
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("errFile"));
  EXPECT_EQ(FileBytes(target), QByteArray("the old model"));
  EXPECT_EQ(QDir(ExtractFilePath(target)).entryList(QDir::Files | QDir::Hidden), QStringList{"old.mp3dmodel"})
      << "no temporary file left";
  EXPECT_TRUE(window->Project()->Save3dModel.isEmpty());
  EXPECT_TRUE(window->Project()->D3ModelRect.empty());
  EXPECT_TRUE(ClosingAsks()) << "still the changed model";

  // A folder that does not exist.
  const QString nowhere = files.filePath(QStringLiteral("missing/folder/m.mp3dmodel"));
  Interface().SetCaption(nowhere);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrOk);
  Interface().Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Text, QStringLiteral("Error while writing file ") + nowhere);
  EXPECT_TRUE(ClosingAsks()) << "still the changed model";
}

TEST_F(Gl3DModelFile, AnAbortDuringTheSaveStillWritesTheWholeFileAndSaysCancel) {
  Shown();
  OpenKnown(QStringLiteral("written"));
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("aborted.mp3dmodel");
  SaveAbortedAs(target);
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("Cancel"));
  EXPECT_EQ(FileBytes(target).size(), 1600 + 1000 + 256 + 333 * 200);
  ExpectKnownVoxels(*ReadModel(target));
  // The abort is cleared at the end: the next save ends "Ok".
  SaveAs(Folder(QStringLiteral("models")) + QStringLiteral("next.mp3dmodel"));
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("Ok"));
}

// An abort during the save of a changed model still saves it: the model is
// no longer changed.
TEST_F(Gl3DModelFile, AnAbortedSaveOfAChangedModelLeavesItSaved) {
  Shown();
  RunToTheEnd();
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("aborted.mp3dmodel");
  SaveAbortedAs(target);
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("Cancel"));
  EXPECT_TRUE(ReadModel(target)->Whole);
  EXPECT_FALSE(ClosingAsks());
}

// A refused file leaves the window as it was before the open (caption, grid,
// changed model) and keeps every byte: the close question's Yes then saves
// the model the user computed, never over the refused file.
TEST_F(Gl3DModelFile, RefusedFilesLeaveTheWindowAsItWasAndKeepEveryByte) {
  TForm& view = Shown();
  OpenKnown(QStringLiteral("written"));
  const QString good = Folder(QStringLiteral("models")) + QStringLiteral("good.mp3dmodel");
  SaveAs(good);
  const QByteArray bytes = FileBytes(good);
  ASSERT_EQ(bytes.size(), 1600 + 1000 + 256 + 333 * 200);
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
  int round = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A model of its own before each file: a new grid (4 m along py at 0.5 or
    // 0.4 m: 8 or 10 cells; the grid set-up is allowed again after each
    // refusal), computed, not saved.
    Interface().SetCaption(QStringLiteral("3DPlane1"));
    const bool even = round++ % 2 == 0;
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrNo);
    view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), even ? QStringLiteral("0.5") : QStringLiteral("0.4"));
    TDialogScript::Reset();
    const QString grid = Counts();
    ASSERT_TRUE(grid.startsWith(even ? QStringLiteral("50 * 8 * ") : QStringLiteral("50 * 10 * "))) << grid.toStdString();
    RunToTheEnd();
    const QString name = folder + QString::fromLatin1(c.name) + QStringLiteral(".mp3dmodel");
    WriteBytes(name, c.file);
    Run().SetMemoryStatus(c.lowMemory ? static_cast<IMemoryStatus&>(little) : plenty);
    // Not saved: the file is to replace it.
    TDialogScript::QueueAnswer(mrNo);
    Choose(name);
    TDialogScript::QueueAnswer(mrOk);
    Control<TToolButton>("OpenToolButton").Click();
    Application->ProcessMessages();
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Text, kChangedQuestion);
    EXPECT_EQ(shown[1].Kind, dkOpenFile);
    EXPECT_EQ(shown[2].Text, c.message.contains(QStringLiteral("%1")) ? c.message.arg(name) : c.message);
    EXPECT_EQ(Caption("lbPercent"), c.status);
    EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));
    EXPECT_EQ(Counts(), grid) << "the grid's own";
    EXPECT_EQ(Control<TDigitEdit>("dStepXEdit").ValueReal(), even ? 0.5L : 0.4L);
    EXPECT_TRUE(ClosingAsks()) << "still the unsaved model";
    EXPECT_EQ(FileBytes(name), c.file);
  }
  Run().SetMemoryStatus(plenty);

  // A missing file: told, and nothing changes.
  const QString missing = folder + QStringLiteral("missing.mp3dmodel");
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  Choose(missing);
  TDialogScript::QueueAnswer(mrOk);
  Control<TToolButton>("OpenToolButton").Click();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 3u);
  EXPECT_EQ(TDialogScript::Shown()[2].Text, QStringLiteral("File ") + missing + QStringLiteral(" was not found."));
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));
  EXPECT_TRUE(ClosingAsks());

  // The close question's Yes saves the computed model through the dialog,
  // and every refused file keeps its bytes.
  const QString kept = Folder(QStringLiteral("models")) + QStringLiteral("kept.mp3dmodel");
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  Choose(kept);
  Interface().Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Kind, dkSaveFile);
  EXPECT_FALSE(view.Visible());
  const QByteArray saved = FileBytes(kept);
  ASSERT_GE(saved.size(), 1600);
  EXPECT_EQ(At<int32_t>(saved, 520), 10) << "the computed grid";
  // Every cell lies within the radius of a profile: a column of 90 voxels
  // each.
  EXPECT_EQ(saved.size(), 1600 + 10 * 50 + 10 * 50 * 90 + 256);
  for (const TCase& c : cases)
    EXPECT_EQ(FileBytes(folder + QString::fromLatin1(c.name) + QStringLiteral(".mp3dmodel")), c.file) << c.name;
  EXPECT_EQ(FileBytes(good), bytes);
}

// "Open 3D View" over a model computed and not saved asks the save question
// before anything else: Cancel keeps the model and opens nothing, Yes saves it
// and then opens the chosen file.
TEST_F(Gl3DModelFile, OpeningOverAChangedModelAsksTheSaveQuestionFirst) {
  TForm& view = Shown();
  const QString other = OpenKnown(QStringLiteral("models"), QStringLiteral("other.mp3dmodel"));
  // A new volume of another grid, unsaved, in a new window caption.
  Interface().SetCaption(QStringLiteral("3DPlane1"));
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.5"));
  const QString grid = Counts();
  ASSERT_TRUE(grid.startsWith(QStringLiteral("50 * 8 * "))) << grid.toStdString();
  RunToTheEnd();

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  Control<TToolButton>("OpenToolButton").Click();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, kChangedQuestion);
  EXPECT_EQ(Counts(), grid);
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));
  EXPECT_TRUE(ClosingAsks()) << "still the changed model";

  const QString mine = Folder(QStringLiteral("models")) + QStringLiteral("mine.mp3dmodel");
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  Choose(mine);
  Choose(other);
  Control<TToolButton>("OpenToolButton").Click();
  Application->ProcessMessages();
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Text, kChangedQuestion);
  EXPECT_EQ(shown[1].Kind, dkSaveFile);
  EXPECT_EQ(shown[2].Kind, dkOpenFile);
  EXPECT_EQ(At<int32_t>(FileBytes(mine), 520), 8) << "the unsaved model was saved first";
  EXPECT_EQ(view.Caption(), other);
  // Then the chosen file opened: the window holds its volume.
  SaveAs(Folder(QStringLiteral("models")) + QStringLiteral("copy.mp3dmodel"));
  ExpectKnownVoxels(*ReadModel(Folder(QStringLiteral("models")) + QStringLiteral("copy.mp3dmodel")));
  EXPECT_FALSE(ClosingAsks());
}

// Whatever left the window without a volume, the close question's Yes does
// not write an empty model over the file its caption names: the save dialog
// asks first.
TEST_F(Gl3DModelFile, YesNeverWritesAnEmptyModelOverTheCaptionsFile) {
  TForm& view = Shown();
  const QString name = OpenKnown(QStringLiteral("models"), QStringLiteral("whole.mp3dmodel"));
  const QByteArray bytes = FileBytes(name);
  // A run to its end changes the model; a second one, refused by its memory
  // gate, leaves the window without a volume, the model still changed.
  RunToTheEnd();
  TFixedMemory none(0, 0);
  Run().SetMemoryStatus(none);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  Control<TButton>("btnRunInterpol").Click();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  ASSERT_TRUE(TDialogScript::Shown()[0].Text.startsWith(QStringLiteral("Insufficient memory"))) << TDialogScript::Shown()[0].Text.toStdString();
  Run().SetMemoryStatus(plenty);
  ASSERT_EQ(view.Caption(), name);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueFiles({{}, std::nullopt});
  Interface().Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Kind, dkSaveFile);
  EXPECT_TRUE(view.Visible()) << "nothing saved: the window stays";
  EXPECT_EQ(FileBytes(name), bytes);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  Interface().Close();
  Application->ProcessMessages();
}

// Two models whose names differ only in letter case are two files: "Delete
// 3D View" removes the shown one's entry and file, and the other stays.
TEST_F(Gl3DModelFile, TwoModelsNamedApartOnlyByCaseAreEachDeletedByTheirOwnEntry) {
  Shown();
  RunToTheEnd();
  // A saved project, which the deletion saves again.
  Choose(Folder(QStringLiteral("work")) + QStringLiteral("Site.mpsgpr"));
  ASSERT_TRUE(window->ProjectSave(true, false));
  TDialogScript::Reset();
  const QString folder = Folder(QStringLiteral("models"));
  const QString upper = folder + QStringLiteral("Site.mp3dmodel"), lower = folder + QStringLiteral("site.mp3dmodel");
  for (const QString& name : {upper, lower}) SaveAs(name);
  TVandrelProject& project = *window->Project();
  ASSERT_EQ(project.Save3dModel, (QStringList{upper, lower}));
  window->Project()->isChange = false;
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  Control<TToolButton>("Delete3DToolButton").Click();
  Application->ProcessMessages();
  EXPECT_EQ(project.Save3dModel, QStringList{upper});
  EXPECT_FALSE(QFileInfo::exists(lower));
  EXPECT_TRUE(QFileInfo::exists(upper));
}

TEST_F(Gl3DModelFile, AModelNeedingMoreMemoryThanAvailableIsRefusedWithBothFigures) {
  TForm& view = Shown();
  const QString shownModel = OpenKnown(QStringLiteral("written"));
  const QString name = Folder(QStringLiteral("models")) + QStringLiteral("big.mp3dmodel");
  QByteArray bytes = FileBytes(shownModel);
  const int32_t necessary = 1500;
  std::memcpy(bytes.data() + 4, &necessary, 4);
  WriteBytes(name, bytes);
  TFixedMemory memory(3000, 1000);  // min(3000, 2048 - 1400) = 648 MB
  Run().SetMemoryStatus(memory);
  TDialogScript::Reset();
  Choose(name);
  TDialogScript::QueueAnswer(mrOk);
  Control<TToolButton>("OpenToolButton").Click();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Text,
            QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: 648 MB.\r\nNecessary RAM: 1500 MB."));
  EXPECT_EQ(Caption("lbPercent"), QStringLiteral("Cancel"));
  EXPECT_FALSE(Control<TPanel>("Panel3").Visible());
  EXPECT_EQ(view.Caption(), shownModel);
  // The window's volume stays: saved, it reads back.
  Run().SetMemoryStatus(plenty);
  const QString check = Folder(QStringLiteral("models")) + QStringLiteral("check.mp3dmodel");
  SaveAs(check);
  ExpectKnownVoxels(*ReadModel(check));

  // With the memory, the same file opens.
  Choose(name);
  Control<TToolButton>("OpenToolButton").Click();
  Application->ProcessMessages();
  EXPECT_EQ(view.Caption(), name);
}

TEST_F(Gl3DModelFile, ChoosingAModelFileRunsTheOpenDialogInTheGivenFolder) {
  Shown();
  QString chosen;
  Choose(QStringLiteral("/x/y.mp3dmodel"));
  ASSERT_TRUE(The3DViewWindow(context).ChooseModelFile(QStringLiteral("/models/"), chosen));
  EXPECT_EQ(chosen, QStringLiteral("/x/y.mp3dmodel"));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Title, QStringLiteral("Open 3d model"));
  EXPECT_EQ(TDialogScript::Shown()[0].InitialFolder, QStringLiteral("/models/"));
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(Interface().ChooseModelFile(QStringLiteral("/models/"), chosen));
}

TEST_F(Gl3DModelFile, YesToTheCloseQuestionSavesTheModelAndLetsTheWindowClose) {
  TForm& view = Shown();
  RunToTheEnd();
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("closing.mp3dmodel");
  // Yes, then the dialog cancelled: nothing saved, the window stays.
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueFiles({{}, std::nullopt});
  Interface().Close();
  Application->ProcessMessages();
  EXPECT_TRUE(view.Visible());
  EXPECT_TRUE(ClosingAsks()) << "still the changed model";
  // Yes and a name: saved, closed, the volume freed.
  TDialogScript::QueueAnswer(mrYes);
  Choose(target);
  Interface().Close();
  Application->ProcessMessages();
  EXPECT_FALSE(view.Visible());
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(window->Project()->Save3dModel, QStringList{target});
  EXPECT_FALSE(Columns().MapColumns().has_value()) << "no volume left";
}

// The planning program's road: a model saved from the 3D window is an entry of
// the project window's 3D View menu, and choosing it there opens the window
// on it.
TEST_F(Gl3DModelFile, AModelChosenInTheProjectWindowsMenuOpensInTheWindow) {
  TForm& view = Shown();
  OpenKnown(QStringLiteral("written"));
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("menu.mp3dmodel");
  SaveAs(target);
  Interface().Close();
  Application->ProcessMessages();
  ASSERT_FALSE(view.Visible());

  TMenuItem* entry = MenuEntry(target);
  ASSERT_NE(entry, nullptr);
  entry->Click();
  ProcessMessagesUntil([&] { return view.Visible() && view.Caption() == target; });
  Application->ProcessMessages();
  ASSERT_TRUE(view.Visible());
  EXPECT_EQ(view.Caption(), target);
  EXPECT_EQ(Interface().Owner_UnitForm(), window);
  EXPECT_EQ(Control<TPageControl>("PageControl1").ActivePageIndex(), 1) << "the Tools page";
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  EXPECT_TRUE(show.Checked(view3d_user::ItemOf(show, QStringLiteral("Interpolation"))));
  EXPECT_FALSE(show.Checked(view3d_user::ItemOf(show, QStringLiteral("Profiles"))));
  const QString check = Folder(QStringLiteral("models")) + QStringLiteral("check.mp3dmodel");
  SaveAs(check);
  ExpectKnownVoxels(*ReadModel(check));
  EXPECT_FALSE(ClosingAsks());
  // The model was for that showing only: shown again, the window opens
  // nothing.
  TDialogScript::Reset();
  Interface().SetCaption(QStringLiteral("3DPlane1"));
  Interface().Show();
  Application->ProcessMessages();
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1"));
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// A model chosen in the project window's menu that is refused (cut short)
// leaves only its name in the window's caption: a volume computed then is
// saved through the dialog, never over the refused file.
TEST_F(Gl3DModelFile, ARefusedModelFromTheMenuIsNeverTheSaveTarget) {
  TForm& view = Shown();
  OpenKnown(QStringLiteral("written"));
  const QString target = Folder(QStringLiteral("models")) + QStringLiteral("menu.mp3dmodel");
  SaveAs(target);
  Interface().Close();
  Application->ProcessMessages();
  ASSERT_FALSE(view.Visible());
  const QByteArray cut = FileBytes(target).left(2000);
  WriteBytes(target, cut);

  TMenuItem* entry = MenuEntry(target);
  ASSERT_NE(entry, nullptr);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  entry->Click();
  ProcessMessagesUntil([&] { return view.Visible() && !TDialogScript::Shown().empty(); });
  Application->ProcessMessages();
  ASSERT_TRUE(view.Visible());
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Error while reading file ") + target);
  EXPECT_EQ(view.Caption(), QStringLiteral("menu.mp3dmodel"));

  RunToTheEnd();
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueFiles({{}, std::nullopt});
  Interface().Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Kind, dkSaveFile);
  EXPECT_EQ(FileBytes(target), cut);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  Interface().Close();
  Application->ProcessMessages();
}

}  // namespace
}  // namespace gl3d_model_file_test

// The project window asks the real 3D window to load the model it names.
class PlanWindowLater : public TView3dUserTest {};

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
  TForm& view = View();
  ProcessMessagesUntil([&] { return view.Visible() && view.Caption() == name; });
  Application->ProcessMessages();
  EXPECT_EQ(context.View3DWindowSlot()->Owner_UnitForm(), window);
  EXPECT_EQ(view.Caption(), name);
  // What the window holds, saved and read back.
  const QString copy = dir.filePath(QStringLiteral("copy.mp3dmodel"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{copy}});
  view3d_user::Control<TToolButton>(view, "SaveToolButton").Click();
  Application->ProcessMessages();
  TModelHeader header;
  T3DInterpol volume;
  TFileStream stream(copy, fmOpenRead);
  ASSERT_EQ(CheckModelFile(stream, header), mcOk);
  ASSERT_EQ(header.CountX, 2);
  ASSERT_EQ(header.CountY, 3);
  ASSERT_EQ(header.CountZ, 4);
  ASSERT_TRUE(volume.createiMap(2, 4) && ReadModelMap(stream, volume, header.Count1map));
  ASSERT_TRUE(volume.createiPnt(3, T3DInterpol::cfUnfilled));
  ASSERT_TRUE(ReadModelColumns(stream, volume, [](int32_t) {}));
  ASSERT_NE(volume.Column(1, 2), nullptr);
  EXPECT_EQ(volume.Column(1, 2)[1], 0x29);
  EXPECT_EQ(volume.VoxelAt(0, 1, 2), 127);
  EXPECT_EQ(header.AreaCountAmp[40], 3);
  // Unchanged: closing asks nothing.
  TDialogScript::Reset();
  context.View3DWindowSlot()->Close();
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_FALSE(view.Visible());
}

namespace gl3d_model_file_test {
namespace {

// The grid's counts text names the opened model's grid, not the grid the
// window had before the open.
TEST_F(Gl3DModelFile, AnOpenedModelsGridShowsInTheCountsText) {
  Shown();
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.5"));
  OpenKnown(QStringLiteral("written"));
  EXPECT_EQ(Counts(), QStringLiteral("50 * 20 * 200 = 200000"));
}

}  // namespace
}  // namespace gl3d_model_file_test
