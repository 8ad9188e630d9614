// The 3D view's palettes with the program's real windows (offscreen): the
// library file "palset" as the palette tab and the palette dialog make, read,
// extend and shorten it, what a damaged or unwritable library does, the
// preview column, and the palette the faces take.

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_group.h"
#include "platform/ui/buttons.h"
#include "platform/ui/cursors.h"
#include "platform/ui/image.h"
#include "platform/ui/image_list.h"
#include "profiledata/pal_maker.h"
#include "profiledata/palette_preview.h"
#include "tests/platform/fifo_release.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/palette_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace gl3d_palettes_test {
namespace {

using volume_test_support::FileBytes;
using volume_test_support::Put;
using volume_test_support::WriteBytes;

// A palette record: the count, then position and colour per point.
QByteArray Record(const std::vector<TPalettePoint>& points) {
  QByteArray bytes;
  Put<uint32_t>(bytes, static_cast<uint32_t>(points.size()));
  for (const TPalettePoint& p : points) {
    Put<int32_t>(bytes, p.X);
    Put<uint32_t>(bytes, static_cast<uint32_t>(p.cl));
  }
  return bytes;
}

// Palettes of 2 + n points, each of its own colours.
std::vector<TPalettePoint> Palette(int n) {
  std::vector<TPalettePoint> points{{0, static_cast<TColor>(0x10 * (n + 1))}};
  for (int i = 1; i <= n; ++i) points.push_back({i * 256 / (n + 1), static_cast<TColor>(0x00FF0000 >> i)});
  points.push_back({256, 0x00FFFFFF});
  return points;
}

class Gl3DPalettes : public TView3dUserTest {
protected:
  void TearDown() override {
    if (PropertyPalMakerForm) PropertyPalMakerForm->Free();
    TView3dUserTest::TearDown();
  }
  static QString Library() { return ProgramFolder() + QStringLiteral("palset"); }
  // The program's windows with the palette dialog made where the start-up
  // makes it (before the 3D window's second set-up).
  TForm& Started() {
    TViviraMainForm& main = Start();
    MakeReportForm(context);
    MakeGl3DForm(context);
    MakePropertyPalMakerForm();
    context.LanguageDependents().StartCreate();
    main.Show();
    return View();
  }
  // The library of these records, written before the windows start.
  static QByteArray WriteLibrary(std::initializer_list<int> sizes) {
    QByteArray bytes;
    for (int n : sizes) bytes += Record(Palette(n));
    WriteBytes(Library(), bytes);
    return bytes;
  }
  TPalMaker& Editor() { return Control<TPalMaker>("PalMaker1"); }
  TButtonGroup& Buttons() { return Control<TButtonGroup>("PalButtonGroup"); }
  // The user draws a palette of these points in the editor.
  void Draw(const std::vector<TPalettePoint>& points) {
    TMemoryStream stream;
    WritePaletteStream(stream, points);
    stream.Seek(0, soBeginning);
    Editor().LoadFromStream(stream);
  }
  // The palette each button chooses, button by button (the editor keeps the
  // last).
  std::vector<std::vector<TPalettePoint>> Chosen() {
    std::vector<std::vector<TPalettePoint>> palettes;
    for (int i = 0; i < Buttons().Count(); ++i) {
      Buttons().ButtonClick(i, TShiftState{});
      palettes.push_back(Editor().PalettePoints());
    }
    return palettes;
  }
  // A project window showing the window with a volume of 2 x 3 x 2 voxels
  // opened from a model file: the faces are made.
  void ShownWithVolume() {
    TProjectForm* window = NewWindow(*ProgramMainWindow());
    ASSERT_NE(window, nullptr);
    BindAndShow(*window, Box());
    // "Interpolation" shown (nothing shows yet), then the volume opened.
    view3d_user::CheckItem(Control<TCheckListBox>("clbShow"), 1, true);
    ASSERT_TRUE(files.isValid());
    ASSERT_TRUE(view3d_user::OpenVolume(View(), files.filePath(QStringLiteral("v.mp3dmodel")), SmallVolume()));
    ASSERT_FALSE(view3d_user::FacePictures(View()).empty());
  }
  static view3d_user::TVolumeFile SmallVolume() {
    view3d_user::TVolumeFile v;
    v.CountX = 2, v.CountY = 3, v.CountZ = 2;
    v.StepX = v.StepY = v.StepZ = 0.5f;
    v.Start = {{{4, -1.5f, 1.5f}}};
    v.End = {{{5, 0, 2.5f}}};
    v.Voxel = [](int i, int j, int k) { return static_cast<uint8_t>(100 + i + 2 * j + 10 * k); };
    return v;
  }
  // Every face picture has these palette entries.
  static void ExpectFacesIn(TForm& view, const TMaxLogPalette& palette) {
    const std::vector<TBitmap*> faces = view3d_user::FacePictures(view);
    ASSERT_EQ(faces.size(), 6u);
    for (TBitmap* face : faces) {
      ASSERT_NE(face->Palette(), nullptr);
      for (int i : {0, 100, 127, 255}) {
        const TPaletteEntry& e = palette.palPalEntry[static_cast<size_t>(i)];
        const TPaletteEntry& shown = face->Palette()->Entries.at(static_cast<size_t>(i));
        EXPECT_EQ(std::make_tuple(shown.peRed, shown.peGreen, shown.peBlue), std::make_tuple(e.peRed, e.peGreen, e.peBlue))
            << "entry " << i;
      }
    }
  }

  QTemporaryDir files;
};

TEST_F(Gl3DPalettes, AFirstStartMakesTheLibraryOfTheEditorsPalette) {
  ASSERT_FALSE(QFile::exists(Library()));
  Started();
  const QByteArray bytes = FileBytes(Library());
  // Exactly the editor's palette, once: the default black to white.
  EXPECT_EQ(bytes, Record({{0, 0}, {256, 0x00FFFFFF}}));
  EXPECT_EQ(bytes, Record(Editor().PalettePoints()));
  EXPECT_EQ(Buttons().Count(), 1);
  EXPECT_EQ(Buttons().Images()->Count(), 1);
  // The dialog lists the same palette once, at offset 0.
  ASSERT_NE(PropertyPalMakerForm, nullptr);
  EXPECT_EQ(PropertyPalMakerForm->Caption(), QStringLiteral("Palette 3D View"));
  EXPECT_EQ(PropertyPalMakerForm->PalArray, std::vector<int32_t>{0});
  EXPECT_EQ(PropertyPalMakerForm->CurrentPal, 0);
  EXPECT_EQ(PropertyPalMakerForm->PalButtonGroup->Count(), 1);

  // Choosing it selects it, whatever the editor held.
  Draw(Palette(2));
  Buttons().ButtonClick(0, TShiftState{});
  EXPECT_EQ(Editor().PalettePoints(), (std::vector<TPalettePoint>{{0, 0}, {256, 0x00FFFFFF}}));
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST_F(Gl3DPalettes, RecordsAreKnownByTheirOffsetsAndChosenByTheirButtons) {
  WriteLibrary({0, 1, 2});
  TForm& view = Started();
  // Records of 20, 28 and 36 bytes, each chosen by its button.
  const std::vector<int32_t> offsets{0, 20, 48};
  EXPECT_EQ(PropertyPalMakerForm->PalArray, offsets);
  EXPECT_EQ(Buttons().Count(), 3);
  EXPECT_EQ(Chosen(), (std::vector<std::vector<TPalettePoint>>{Palette(0), Palette(1), Palette(2)}));

  ShownWithVolume();
  Buttons().ButtonClick(1, TShiftState{});
  Buttons().ButtonClick(2, TShiftState{});
  EXPECT_EQ(Editor().PalettePoints(), Palette(2));
  // The colour column and the faces take the editor's palette.
  const TPaletteObject* column = Control<TImage>("ColorImage").Picture()->Palette();
  ASSERT_NE(column, nullptr);
  const TMaxLogPalette& chosen = *Editor().GetLogPal();
  for (int i : {0, 100, 255}) {
    const TPaletteEntry& e = chosen.palPalEntry[static_cast<size_t>(i)];
    EXPECT_EQ(column->Entries.at(static_cast<size_t>(i)).peRed, e.peRed) << i;
    EXPECT_EQ(column->Entries.at(static_cast<size_t>(i)).peGreen, e.peGreen) << i;
  }
  ExpectFacesIn(view, chosen);
  EXPECT_EQ(FileBytes(Library()).size(), 20 + 28 + 36) << "choosing writes nothing";
}

TEST_F(Gl3DPalettes, CtrlClickDeletesARecordButNeverTheFirst) {
  const QByteArray bytes = WriteLibrary({0, 1, 2, 3, 4});
  Started();
  ASSERT_EQ(Buttons().Count(), 5);
  const std::vector<TPalettePoint> editor = Editor().PalettePoints();

  Buttons().ButtonClick(0, TShiftState{ssCtrl});
  EXPECT_EQ(FileBytes(Library()), bytes);
  EXPECT_EQ(Buttons().Count(), 5);

  // The third record: bytes 48 .. 84.
  Buttons().ButtonClick(2, TShiftState{ssCtrl});
  EXPECT_EQ(FileBytes(Library()), bytes.left(48) + bytes.mid(84));
  EXPECT_EQ(Buttons().Count(), 4);
  EXPECT_EQ(Editor().PalettePoints(), editor) << "the editor keeps its palette";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "no question is asked";

  // Ctrl over the buttons shows the deletion cursor, a picture of its own.
  TToolButton& button = *Buttons().Button(0);
  SendMouse(button, maMove, mbLeft, false, true, 10, 10);
  EXPECT_EQ(Buttons().Cursor(), 103);
  EXPECT_NE(Screen->Cursors(103), Screen->Cursors(crDefault));
  SendMouse(button, maMove, mbLeft, false, false, 10, 10);
  EXPECT_EQ(Buttons().Cursor(), crDefault);

  // The records left are at 0, 20, 48 and 92: each button reads its own.
  EXPECT_EQ(Chosen(), (std::vector<std::vector<TPalettePoint>>{Palette(0), Palette(1), Palette(3), Palette(4)}));
}

// The acquisition program changes the library while this window lists it: it
// removes a palette and saves one (a whole new file in the old one's place).
// A palette deleted here is the one its button shows, wherever it is now; a
// button chooses its own palette; a palette saved here goes behind what the
// file holds then. Every change of both programs is in the file.
TEST_F(Gl3DPalettes, ThePalettesOfTheListAreChangedWhereTheOtherProgramLeftThem) {
  const QByteArray listed = WriteLibrary({0, 1, 2, 3, 4});
  Started();
  ASSERT_EQ(Buttons().Count(), 5);
  const QByteArray theirs = Record({{0, 0x00123456}, {256, 0x00654321}});
  const QByteArray changed = Record(Palette(0)) + Record(Palette(2)) + Record(Palette(3)) + Record(Palette(4)) + theirs;
  {
    // Beside, then in place: the other program's save.
    const QString beside = Library() + QStringLiteral(".acquisition");
    WriteBytes(beside, changed);
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(Library()).constData()), 0);
  }
  ASSERT_NE(FileBytes(Library()), listed);

  // Button 3 shows Palette(3), now the fourth record but at another offset.
  Buttons().ButtonClick(3, TShiftState{});
  EXPECT_EQ(Editor().PalettePoints(), Palette(3));
  Buttons().ButtonClick(3, TShiftState{ssCtrl});
  EXPECT_EQ(FileBytes(Library()).toHex().toStdString(),
            (Record(Palette(0)) + Record(Palette(2)) + Record(Palette(4)) + theirs).toHex().toStdString());
  // The buttons show the library as it is now.
  EXPECT_EQ(Buttons().Count(), 4);
  Draw(Palette(5));
  Control<TButton>("SavePaletteButton").Click();
  EXPECT_EQ(FileBytes(Library()).toHex().toStdString(),
            (Record(Palette(0)) + Record(Palette(2)) + Record(Palette(4)) + theirs + Record(Palette(5))).toHex().toStdString());
  EXPECT_EQ(Chosen(), (std::vector<std::vector<TPalettePoint>>{Palette(0), Palette(2), Palette(4),
                                                                {{0, 0x00123456}, {256, 0x00654321}}, Palette(5)}));

  // A palette the other program removed meanwhile: its button does nothing but
  // show the library again.
  const QByteArray without = Record(Palette(0)) + Record(Palette(4)) + theirs + Record(Palette(5));
  const QString beside = Library() + QStringLiteral(".acquisition");
  WriteBytes(beside, without);
  ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(Library()).constData()), 0);
  Buttons().ButtonClick(1, TShiftState{ssCtrl});
  EXPECT_EQ(FileBytes(Library()), without);
  EXPECT_EQ(Buttons().Count(), 4);
  Buttons().ButtonClick(1, TShiftState{});
  EXPECT_EQ(Editor().PalettePoints(), Palette(4)) << "the second button of the list read again";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
}

// Two equal palettes listed, [0, 1, 2, 1]; the acquisition program deletes the
// second 1. Its button (the fourth) finds no palette in its place: the 1 left
// is the second button's. Neither deleting nor choosing takes that one in its
// stead; the buttons show the library again.
TEST_F(Gl3DPalettes, APaletteTheOtherProgramDeletedIsNotTakenForAnEqualOne) {
  WriteLibrary({0, 1, 2, 1});
  Started();
  ASSERT_EQ(Buttons().Count(), 4);
  const QByteArray left = Record(Palette(0)) + Record(Palette(1)) + Record(Palette(2));
  const auto otherProgramDeletesTheSecondOne = [&] {
    // Beside, then in place: the other program's save.
    const QString beside = Library() + QStringLiteral(".acquisition");
    WriteBytes(beside, left);
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(Library()).constData()), 0);
  };

  otherProgramDeletesTheSecondOne();
  Buttons().ButtonClick(3, TShiftState{ssCtrl});
  EXPECT_EQ(FileBytes(Library()).toHex().toStdString(), left.toHex().toStdString());
  EXPECT_EQ(Buttons().Count(), 3);

  // Listed again with the second 1 (saved here), then deleted there.
  Draw(Palette(1));
  Control<TButton>("SavePaletteButton").Click();
  ASSERT_EQ(Buttons().Count(), 4);
  otherProgramDeletesTheSecondOne();
  Draw(Palette(5));
  Buttons().ButtonClick(3, TShiftState{});
  EXPECT_EQ(Editor().PalettePoints(), Palette(5)) << "the editor keeps its palette";
  EXPECT_EQ(FileBytes(Library()).toHex().toStdString(), left.toHex().toStdString());
  EXPECT_EQ(Buttons().Count(), 3);
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
}

TEST_F(Gl3DPalettes, SavePaletteAppendsTheEditorsPaletteAndAFailedAppendChangesNothing) {
  const QByteArray bytes = WriteLibrary({1});
  Started();
  auto& save = Control<TButton>("SavePaletteButton");
  EXPECT_EQ(save.Caption(), QStringLiteral("Save Palette"));
  EXPECT_EQ(save.Hint(), QStringLiteral("Save the current palette in the Palettes library"));
  const std::vector<TPalettePoint> drawn = Editor().PalettePoints();
  save.Click();
  save.Click();
  const QByteArray record = Record(drawn);
  EXPECT_EQ(FileBytes(Library()), bytes + record + record);
  EXPECT_EQ(Buttons().Count(), 3);
  // The records at 0, 28 and 28 + the record's size.
  EXPECT_EQ(Chosen(), (std::vector<std::vector<TPalettePoint>>{Palette(1), drawn, drawn}));

  // The file system takes only a few bytes more: the new library is cut
  // short beside the old one, which stays.
  const QByteArray three = FileBytes(Library());
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = static_cast<rlim_t>(three.size() + 6);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TDialogScript::QueueAnswer(mrOk);
  save.Click();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(FileBytes(Library()), three);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(TDialogScript::Shown().front().Text.contains(Library())) << TDialogScript::Shown().front().Text.toStdString();
  EXPECT_EQ(Buttons().Count(), 3);
}

// A named pipe put in the library's place while the window is open is refused
// at once when a palette is saved (its open would wait for a writer for ever):
// the save is told as not written, the reading again as damaged, and the pipe
// stays, nothing written over it.
TEST_F(Gl3DPalettes, SavingIntoALibraryThatBecameANamedPipeIsRefusedAtOnce) {
  WriteLibrary({1});
  Started();
  ASSERT_EQ(Buttons().Count(), 1);
  ASSERT_TRUE(QFile::remove(Library()));
  ASSERT_TRUE(fifo_release::MakeFifo(Library()));
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  fifo_release::TFifoRelease guard(Library(), std::chrono::seconds(60));
  Control<TButton>("SavePaletteButton").Click();
  guard.Done();
  EXPECT_FALSE(guard.Released()) << "the save waited on the pipe";
  QStringList told;
  for (const TShownDialog& shown : TDialogScript::Shown()) told << shown.Text;
  EXPECT_EQ(told, (QStringList{"The palette library \"" + Library() + "\" could not be written; it stays as it was.",
                               "The palette library \"" + Library() + "\" could not be read to its end; it was not changed."}));
  EXPECT_EQ(QFileInfo(Library()).isFile(), false) << "the pipe stays";
  EXPECT_TRUE(QFileInfo::exists(Library()));
}

TEST_F(Gl3DPalettes, ADamagedLibraryListsTheRecordsBeforeTheDamageAndStaysAsItWas) {
  QByteArray bytes = WriteLibrary({0, 1});
  // A third record announcing five points, holding one.
  Put<uint32_t>(bytes, 5);
  Put<int32_t>(bytes, 0);
  Put<uint32_t>(bytes, 0x00FF00FF);
  WriteBytes(Library(), bytes);
  // The window and the dialog each tell it once, however often they read it.
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  Started();
  EXPECT_EQ(Buttons().Count(), 2);
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
  for (const TShownDialog& shown : TDialogScript::Shown()) EXPECT_TRUE(shown.Text.contains(Library())) << shown.Text.toStdString();
  EXPECT_EQ(FileBytes(Library()), bytes);

  // Nothing is appended behind the damage.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  Control<TButton>("SavePaletteButton").Click();
  EXPECT_EQ(FileBytes(Library()), bytes);
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
  // The records before it (at 0 and 20) are still chosen as usual.
  EXPECT_EQ(Chosen(), (std::vector<std::vector<TPalettePoint>>{Palette(0), Palette(1)}));
}

TEST_F(Gl3DPalettes, ALibraryThatCannotBeMadeStaysEmptyAndChoosingDoesNothing) {
  // The name leads into a folder that is not there.
  ASSERT_TRUE(QFile::link(ProgramFolder() + QStringLiteral("none/palset"), Library()));
  Started();
  EXPECT_EQ(Buttons().Count(), 0);
  EXPECT_TRUE(PropertyPalMakerForm->PalArray.empty());
  EXPECT_EQ(PropertyPalMakerForm->CurrentPal, 0);
  const std::vector<TPalettePoint> editor = Editor().PalettePoints();
  Buttons().ButtonClick(0, TShiftState{});
  Buttons().ButtonClick(1, TShiftState{ssCtrl});
  EXPECT_EQ(Editor().PalettePoints(), editor);
  EXPECT_FALSE(QFileInfo::exists(Library()));
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "the start is not held by a box";
}

TEST_F(Gl3DPalettes, TheColourColumnShowsTheSampleTraceThroughThePalette) {
  Started();
  EXPECT_EQ(palette_preview::PreviewIndex(-249942), 0);
  EXPECT_EQ(palette_preview::PreviewIndex(249942), 254);
  EXPECT_EQ(palette_preview::PreviewIndex(0), 127);
  auto& colourImage = Control<TImage>("ColorImage");
  TBitmap& column = *colourImage.Picture();
  ASSERT_EQ(column.PixelFormat(), pf8bit);
  EXPECT_EQ(column.Width(), 2);
  EXPECT_EQ(column.Height(), 242);
  const auto& trace = palette_preview::SampleTrace();
  const auto lowest = std::find(trace.begin(), trace.end(), -249942);
  ASSERT_NE(lowest, trace.end());
  const int row = static_cast<int>(lowest - trace.begin());
  EXPECT_EQ(column.ScanLine(row)[0], 0);
  EXPECT_EQ(column.ScanLine(row)[1], 0);
  // The line starts in the middle of the top row, in its green.
  TBitmap& line = *Control<TImage>("SampleImage").Picture();
  EXPECT_EQ(line.Width(), 188);
  EXPECT_EQ(ColorToRGB(line.Canvas()->Pixels(94, 0)), TColor{3594496});
  EXPECT_EQ(Editor().Left(), 4);
  EXPECT_EQ(Editor().Top(), 17);
  EXPECT_EQ(colourImage.Left(), 197);
}

TEST_F(Gl3DPalettes, TheWindowTakesTheDialogsPaletteForAnOpenedVolume) {
  WriteLibrary({0, 1});
  TForm& view = Started();
  // The dialog's palette goes to the faces of the volume opened.
  TMemoryStream stream;
  WritePaletteStream(stream, Palette(3));
  stream.Seek(0, soBeginning);
  PropertyPalMakerForm->PalMaker1->LoadFromStream(stream);
  ShownWithVolume();
  ExpectFacesIn(view, *PropertyPalMakerForm->PalMaker1->GetLogPal());
  EXPECT_NE(Editor().PalettePoints(), Palette(3)) << "the tab's editor is not the dialog's";
}

// Opening a volume checks "Interpolation" in the show list and shows its
// faces with it, also when the item was unchecked before.
TEST_F(Gl3DPalettes, AnOpenedVolumeShowsItsFacesAtOnce) {
  Started();
  TProjectForm* window = NewWindow(*ProgramMainWindow());
  ASSERT_NE(window, nullptr);
  BindAndShow(*window, Box());
  ASSERT_TRUE(view3d_user::OpenVolume(View(), files.filePath(QStringLiteral("v.mp3dmodel")), SmallVolume()));
  EXPECT_TRUE(Control<TCheckListBox>("clbShow").Checked(1));
  EXPECT_EQ(view3d_user::FacePictures(View()).size(), 6u);
  const std::vector<TGLPlane*> faces = view3d_user::FacePlanes(View());
  EXPECT_EQ(faces.size(), 6u);
  for (TGLPlane* face : faces) EXPECT_TRUE(face->Visible()) << face->Name().toStdString();
}

}  // namespace
}  // namespace gl3d_palettes_test
