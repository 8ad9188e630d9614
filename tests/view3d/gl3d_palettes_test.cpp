// The 3D view's palettes with the program's real windows (offscreen): the
// library file "palset" as the palette tab and the palette dialog make, read,
// extend and shorten it, what a damaged or unwritable library does, the
// preview column, and the palette the faces take.

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_group.h"
#include "platform/ui/buttons.h"
#include "platform/ui/image.h"
#include "platform/ui/image_list.h"
#include "profiledata/pal_maker.h"
#include "profiledata/palette_preview.h"
#include "tests/view3d/view3d_window_env.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/palette_dialog.h"

#include <QFile>

#include <csignal>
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

class Gl3DPalettes : public TView3dWindowTest {
protected:
  void TearDown() override {
    if (PropertyPalMakerForm) PropertyPalMakerForm->Free();
    TView3dWindowTest::TearDown();
  }
  static QString Library() { return ProgramFolder() + QStringLiteral("palset"); }
  // The program's windows with the palette dialog made where the start-up
  // makes it (before the 3D window's second set-up).
  Tgl3DForm& Started() {
    TViviraMainForm& main = Start();
    MakeReportForm(context);
    MakeGl3DForm(context);
    MakePropertyPalMakerForm();
    gl3DForm->StartCreate();
    main.Show();
    return *gl3DForm;
  }
  // The library of these records, written before the windows start.
  static QByteArray WriteLibrary(std::initializer_list<int> sizes) {
    QByteArray bytes;
    for (int n : sizes) bytes += Record(Palette(n));
    WriteBytes(Library(), bytes);
    return bytes;
  }
};

TEST_F(Gl3DPalettes, AFirstStartMakesTheLibraryOfTheEditorsPalette) {
  ASSERT_FALSE(QFile::exists(Library()));
  Tgl3DForm& view = Started();
  const QByteArray bytes = FileBytes(Library());
  // Exactly the editor's palette, once: the default black to white.
  EXPECT_EQ(bytes, Record({{0, 0}, {256, 0x00FFFFFF}}));
  EXPECT_EQ(bytes, Record(view.PalMaker1->PalettePoints()));
  EXPECT_EQ(view.PalArray, std::vector<int32_t>{0});
  EXPECT_EQ(view.PalButtonGroup->Count(), 1);
  EXPECT_EQ(view.PalButtonGroup->Images()->Count(), 1);
  // The dialog lists the same palette once, at offset 0.
  ASSERT_NE(PropertyPalMakerForm, nullptr);
  EXPECT_EQ(PropertyPalMakerForm->Caption(), QStringLiteral("Palette 3D View"));
  EXPECT_EQ(PropertyPalMakerForm->PalArray, std::vector<int32_t>{0});
  EXPECT_EQ(PropertyPalMakerForm->CurrentPal, 0);
  EXPECT_EQ(PropertyPalMakerForm->PalButtonGroup->Count(), 1);

  // Choosing it selects it.
  view.CurrentPal = 77;
  view.PalButtonGroup->ButtonClick(0, TShiftState{});
  EXPECT_EQ(view.CurrentPal, 0);
  EXPECT_EQ(view.PalMaker1->PalettePoints(), (std::vector<TPalettePoint>{{0, 0}, {256, 0x00FFFFFF}}));
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST_F(Gl3DPalettes, RecordsAreKnownByTheirOffsetsAndChosenByTheirButtons) {
  WriteLibrary({0, 1, 2});
  Tgl3DForm& view = Started();
  // Records of 20, 28 and 36 bytes.
  const std::vector<int32_t> offsets{0, 20, 48};
  EXPECT_EQ(view.PalArray, offsets);
  EXPECT_EQ(PropertyPalMakerForm->PalArray, offsets);
  EXPECT_EQ(view.PalButtonGroup->Count(), 3);

  view.PalButtonGroup->ButtonClick(2, TShiftState{});
  EXPECT_EQ(view.CurrentPal, 48);
  EXPECT_EQ(view.PalMaker1->PalettePoints(), Palette(2));
  // The colour column and the faces take the editor's palette.
  const TPaletteObject* column = view.ColorImage->Picture()->Palette();
  ASSERT_NE(column, nullptr);
  const TMaxLogPalette& chosen = *view.PalMaker1->GetLogPal();
  for (int i : {0, 100, 255}) {
    const TPaletteEntry& e = chosen.palPalEntry[static_cast<size_t>(i)];
    EXPECT_EQ(column->Entries.at(static_cast<size_t>(i)).peRed, e.peRed) << i;
    EXPECT_EQ(column->Entries.at(static_cast<size_t>(i)).peGreen, e.peGreen) << i;
  }
  ASSERT_NE(view.FacePal, nullptr);
  EXPECT_EQ(view.FacePal->palPalEntry, chosen.palPalEntry);
  EXPECT_EQ(FileBytes(Library()).size(), 20 + 28 + 36) << "choosing writes nothing";
}

TEST_F(Gl3DPalettes, CtrlClickDeletesARecordButNeverTheFirst) {
  const QByteArray bytes = WriteLibrary({0, 1, 2, 3, 4});
  Tgl3DForm& view = Started();
  ASSERT_EQ(view.PalButtonGroup->Count(), 5);

  view.PalButtonGroup->ButtonClick(0, TShiftState{ssCtrl});
  EXPECT_EQ(FileBytes(Library()), bytes);
  EXPECT_EQ(view.PalButtonGroup->Count(), 5);

  // The third record: bytes 48 .. 84.
  view.PalButtonGroup->ButtonClick(2, TShiftState{ssCtrl});
  EXPECT_EQ(FileBytes(Library()), bytes.left(48) + bytes.mid(84));
  EXPECT_EQ(view.PalButtonGroup->Count(), 4);
  EXPECT_EQ(view.PalArray, (std::vector<int32_t>{0, 20, 48, 92}));
  EXPECT_EQ(view.PalMaker1->PalettePoints(), Palette(0)) << "the editor keeps its palette";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "no question is asked";
}

TEST_F(Gl3DPalettes, SavePaletteAppendsTheEditorsPaletteAndAFailedAppendChangesNothing) {
  const QByteArray bytes = WriteLibrary({1});
  Tgl3DForm& view = Started();
  EXPECT_EQ(view.SavePaletteButton->Caption(), QStringLiteral("Save Palette"));
  EXPECT_EQ(view.SavePaletteButton->Hint(), QStringLiteral("Save the current palette in the Palettes library"));
  view.SavePaletteButton->Click();
  view.SavePaletteButton->Click();
  const QByteArray record = Record(view.PalMaker1->PalettePoints());
  EXPECT_EQ(FileBytes(Library()), bytes + record + record);
  EXPECT_EQ(view.PalButtonGroup->Count(), 3);
  EXPECT_EQ(view.PalArray, (std::vector<int32_t>{0, 28, 28 + static_cast<int32_t>(record.size())}));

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
  view.SavePaletteButton->Click();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(FileBytes(Library()), three);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(TDialogScript::Shown().front().Text.contains(Library())) << TDialogScript::Shown().front().Text.toStdString();
  EXPECT_EQ(view.PalButtonGroup->Count(), 3);
}

TEST_F(Gl3DPalettes, ADamagedLibraryListsTheRecordsBeforeTheDamageAndStaysAsItWas) {
  QByteArray bytes = WriteLibrary({0, 1});
  // A third record announcing five points, holding one.
  Put<uint32_t>(bytes, 5);
  Put<int32_t>(bytes, 0);
  Put<uint32_t>(bytes, 0x00FF00FF);
  WriteBytes(Library(), bytes);
  // The dialog and the window each tell it once.
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  Tgl3DForm& view = Started();
  EXPECT_EQ(view.PalArray, (std::vector<int32_t>{0, 20}));
  EXPECT_EQ(view.PalButtonGroup->Count(), 2);
  ASSERT_FALSE(TDialogScript::Shown().empty());
  for (const TShownDialog& shown : TDialogScript::Shown()) EXPECT_TRUE(shown.Text.contains(Library())) << shown.Text.toStdString();
  EXPECT_EQ(FileBytes(Library()), bytes);

  // Nothing is appended behind the damage.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  view.SavePaletteButton->Click();
  EXPECT_EQ(FileBytes(Library()), bytes);
  EXPECT_FALSE(TDialogScript::Shown().empty());
  // The records before it are still chosen as usual.
  view.PalButtonGroup->ButtonClick(1, TShiftState{});
  EXPECT_EQ(view.PalMaker1->PalettePoints(), Palette(1));
}

TEST_F(Gl3DPalettes, TheColourColumnShowsTheSampleTraceThroughThePalette) {
  Tgl3DForm& view = Started();
  EXPECT_EQ(palette_preview::PreviewIndex(-249942), 0);
  EXPECT_EQ(palette_preview::PreviewIndex(249942), 254);
  EXPECT_EQ(palette_preview::PreviewIndex(0), 127);
  TBitmap& column = *view.ColorImage->Picture();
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
  TBitmap& line = *view.SampleImage->Picture();
  EXPECT_EQ(line.Width(), 188);
  EXPECT_EQ(ColorToRGB(line.Canvas()->Pixels(94, 0)), TColor{3594496});
  EXPECT_EQ(view.PalMaker1->Left(), 4);
  EXPECT_EQ(view.PalMaker1->Top(), 17);
  EXPECT_EQ(view.ColorImage->Left(), 197);
}

TEST_F(Gl3DPalettes, TheWindowTakesTheDialogsPaletteAtStartAndForAnOpenedVolume) {
  WriteLibrary({0, 1});
  Tgl3DForm& view = Started();
  PropertyPalMakerForm->CurrentPal = 20;
  view.TakeStartPalette();
  EXPECT_EQ(view.CurrentPal, 20);

  // The dialog's palette goes to the faces.
  TMemoryStream stream;
  WritePaletteStream(stream, Palette(3));
  stream.Seek(0, soBeginning);
  PropertyPalMakerForm->PalMaker1->LoadFromStream(stream);
  view.ApplyVolumePalette();
  ASSERT_NE(view.FacePal, nullptr);
  EXPECT_EQ(view.FacePal->palPalEntry, PropertyPalMakerForm->PalMaker1->GetLogPal()->palPalEntry);
}

}  // namespace
}  // namespace gl3d_palettes_test
