// The radargram window's Palettes page and simple page on a real palette
// library file: the preview, choosing, deleting and saving palettes, the
// recolouring (display bitmaps and online strips), and the simple Zoom,
// Stretch, Palettes and marker buttons.

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_group.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/pal_maker.h"
#include "profiledata/setting_data.h"
#include "profiledata/palette_preview.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace view2d_palettes_test {

// traces x longTrace raw sums: a ramp over the amplitudes, stacking 1.
void Fill(T2Dview& store, int traces, int longTrace) {
  // The trace length is restored before the store is filled, because FillRawSums below writes
  // traces of that same length.
  TSettingData& s = *store.Settings();
  s.RestoreLongTrace(longTrace);
  s.SetAdvanceStacking(false);
  s.SetStacking(1);
  // The ramp runs on from trace to trace and wraps every 97 samples, so values stay within -48 to
  // 48. With longTrace 20, trace 1 starts at 20 - 48 = -28. The product is taken in 64 bits so
  // that many long traces cannot overflow an int.
  FillRawSums(store, traces, longTrace, [longTrace](int t, int j) {
    return static_cast<int32_t>((int64_t{t} * longTrace + j) % 97) - 48;
  });
}

// Copies Width() bytes of each row from the top down, leaving out any padding at the row's end. It
// needs one byte per pixel. Entry i of the result is the pixel at x = i % width, y = i / width,
// which the recolouring test relies on.
std::vector<uint8_t> Indices(TBitmap& bitmap) {
  std::vector<uint8_t> out;
  for (int y = 0; y < bitmap.Height(); ++y) out.insert(out.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
  return out;
}

// A file that cannot be opened gives an empty array, so a missing library and an empty one look
// the same to a comparison.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The three library palettes: the default grey, red to blue, green to white.
const std::vector<std::vector<TPalettePoint>> kPalettes = {
    {{0, 0x000000}, {256, 0xFFFFFF}},
    {{0, 0x0000FF}, {256, 0xFF0000}},
    {{0, 0x00FF00}, {128, 0x000000}, {256, 0xFFFFFF}},
};

// Writes a library of three palettes and remembers where each record lies, so that tests can work
// out the expected file bytes from slices of the original. The simple mode tests inherit it.
class View2DPalettes : public ::testing::Test {
protected:
  void SetUp() override {
    library = ProgramFolder() + QStringLiteral("palset");
    // The path is set before any window exists; Window() later has the shell read the library from
    // it.
    env.shell.paletteLibrary = library;
    // The library as a palette control writes it, one palette after another.
    TPalMaker maker(nullptr);
    TFileStream file(library, fmCreate);
    for (const auto& points : kPalettes) {
      // AddPoint adds to the list the maker already holds, so without clearing, the second palette
      // would also carry the points of the first.
      maker.ArrayOfPoints.clear();
      for (const TPalettePoint& p : points) maker.AddPoint(p.X, p.cl);
      // The position is taken before the record is written, so it is the record's start.
      records.push_back(file.Position());
      maker.SaveToStream(file);
    }
    // The file size closes the list as one extra entry: three palettes give four offsets, and
    // record i runs from records[i] up to records[i + 1], the last one included.
    records.push_back(file.Size());
  }
  // Builds a window ready for the tests. The order matters: the stores are filled before Paint2D
  // draws from them, and PalReadAll comes last so that the window is already there when the
  // palette buttons are listed.
  TView2DForm* Window(int channels, int traces = 40, int longTrace = 20) {
    TView2DForm* window = env.Create(channels);
    for (int c = 0; c < channels; ++c) Fill(*window->GetView2DByIndx(c), traces, longTrace);
    window->Paint2D(0);
    env.shell.PalReadAll();
    return window;
  }
  // The library as the planning program saves it: a whole new file written
  // beside and put in the old one's place.
  void PlanningProgramWrites(const QByteArray& bytes) const {
    // The new file lies in the library's own folder, so the rename stays within one file system.
    const QString beside = library + QStringLiteral(".planning");
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The C rename replaces an existing target in one step, while QFile::rename refuses when the
    // target exists.
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(library).constData()), 0);
  }
  // Cuts palette i, 0 to 2, out of bytes laid out as SetUp wrote them. The offsets do not follow
  // later changes, so tests pass a copy read before the library was altered.
  QByteArray Record(const QByteArray& bytes, int i) const {
    return bytes.mid(static_cast<int>(records[static_cast<size_t>(i)]),
                     static_cast<int>(records[static_cast<size_t>(i) + 1] - records[static_cast<size_t>(i)]));
  }

  TRadargramEnv env;
  QString library;
  // Start offsets of the palettes as first written, followed by the file size.
  std::vector<int64_t> records;
};

// ---- Preview ---------------------------------------------------------------------------------

TEST_F(View2DPalettes, ThePreviewShowsTheSampleTraceAsIndicesAndAsALine) {
  const auto& trace = palette_preview::SampleTrace();
  EXPECT_EQ(trace[0], 60180);
  EXPECT_EQ(*std::min_element(trace.begin(), trace.end()), -249942);
  EXPECT_EQ(*std::max_element(trace.begin(), trace.end()), 244200);
  // Fixed values for the first sample: amplitude 60180 maps to colour index 158, and to x = 117 in
  // a line image 188 pixels wide. The pixel checks below look for exactly these two numbers in row
  // 0.
  EXPECT_EQ(palette_preview::PreviewIndex(60180), 158);
  EXPECT_EQ(palette_preview::PreviewLineX(60180, 188), 117);
  // The lowest amplitude is exactly half a step below 0: to even, index 0.
  EXPECT_EQ(palette_preview::PreviewIndex(-249942), 0);

  TView2DForm* w = Window(1);
  TBitmap& column = *TView2DFormProbe::ColorImage(*w)->Picture();
  ASSERT_EQ(column.Height(), 242);
  ASSERT_EQ(column.Width(), 2);
  EXPECT_EQ(column.ScanLine(0)[0], 158);
  EXPECT_EQ(column.ScanLine(0)[1], 158);
  TBitmap& line = *TView2DFormProbe::SampleImage(*w)->Picture();
  ASSERT_EQ(line.Width(), 188);
  // A TColor holds blue in its high byte and red in its low one, so this is a green with a little
  // blue. Its place, x = 117, is the one PreviewLineX gave for the first sample.
  EXPECT_EQ(ColorToRGB(line.Canvas()->Pixels(117, 0)), TColor{0x36D900});
  // A second pixel of the same row must differ, otherwise a row filled with the line colour would
  // pass as well.
  EXPECT_NE(ColorToRGB(line.Canvas()->Pixels(130, 0)), TColor{0x36D900});
}

// ---- The library -----------------------------------------------------------------------------

TEST_F(View2DPalettes, EveryLibraryPaletteHasAButton) {
  TView2DForm* w = Window(1);
  // The last entry of records is the file size and not a palette, so it is left out of the
  // comparison.
  EXPECT_EQ(env.shell.paletteOffsets, std::vector<int64_t>(records.begin(), records.end() - 1));
  ASSERT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*w)->ItemImageIndex(i), i);
}

// Two channels are used to show that the choice reaches each channel's bitmap and not just the
// first. Indices and processed samples are copied beforehand, so the test can tell a new colour
// table from redrawn data.
TEST_F(View2DPalettes, ChoosingAPaletteRecoloursEveryDisplayBitmapWithoutChangingAnIndex) {
  TView2DForm* w = Window(2);
  std::vector<std::vector<uint8_t>> before;
  std::vector<std::vector<int32_t>> dezo;
  for (int c = 0; c < 2; ++c) {
    before.push_back(Indices(*TView2DFormProbe::Bmp_(*w)[static_cast<size_t>(c)]));
    const T2Dview& store = *w->GetView2DByIndx(c);
    // SizeDat() counts bytes; divided by 4 it gives the number of 32 bit samples.
    dezo.emplace_back(store.dezoData.Data(), store.dezoData.Data() + store.SizeDat() / 4);
  }
  // The zoom bitmap holds finished 32 bit colours instead of indices, so a new palette shows there
  // only after its pixels are written again.
  const TColor32 zoomBefore = TView2DFormProbe::BmpAfterZoom_(*w)[0]->Pixel(0, 0);
  const TColor previewBefore = ColorToRGB(TView2DFormProbe::ColorImage(*w)->Picture()->Canvas()->Pixels(0, 0));

  // This goes through the button itself. Tests that need a modifier key call ButtonClick with the
  // index and the shift state instead.
  TView2DFormProbe::PalButtonGroup(*w)->Button(1)->Click();

  EXPECT_EQ(TView2DFormProbe::PalMaker1(*w)->PalettePoints(), kPalettes[1]);
  for (int c = 0; c < 2; ++c) {
    TBitmap& display = *TView2DFormProbe::Bmp_(*w)[static_cast<size_t>(c)];
    EXPECT_EQ(Indices(display), before[static_cast<size_t>(c)]) << c;
    // Index 0 is red, 255 all but blue now.
    const auto at = std::find(before[static_cast<size_t>(c)].begin(), before[static_cast<size_t>(c)].end(), 0);
    // The colour check needs some pixel of index 0; without one it would have nothing to look at,
    // so the test stops here.
    ASSERT_NE(at, before[static_cast<size_t>(c)].end());
    // The flat position is turned back into a pixel: in a bitmap 40 wide, i = 45 is x = 5, y = 1.
    const int i = static_cast<int>(at - before[static_cast<size_t>(c)].begin());
    EXPECT_EQ(ColorToRGB(display.Canvas()->Pixels(i % display.Width(), i / display.Width())), TColor{0x0000FF}) << c;
    const T2Dview& store = *w->GetView2DByIndx(c);
    EXPECT_TRUE(std::equal(dezo[static_cast<size_t>(c)].begin(), dezo[static_cast<size_t>(c)].end(), store.dezoData.Data()));
  }
  EXPECT_NE(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Pixel(0, 0), zoomBefore) << "the zoom bitmap is rebuilt";
  EXPECT_NE(ColorToRGB(TView2DFormProbe::ColorImage(*w)->Picture()->Canvas()->Pixels(0, 0)), previewBefore)
      << "the preview column too";
  // The column's colour has changed, but its index is still the 158 of the first sample.
  EXPECT_EQ(TView2DFormProbe::ColorImage(*w)->Picture()->ScanLine(0)[0], 158);
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST_F(View2DPalettes, CtrlClickDeletesThePaletteAndKeepsTheOthersByteForByte) {
  TView2DForm* w = Window(1);
  // Palette 2 is chosen first, so the palette in use is not the one deleted and must survive the
  // deletion unchanged.
  TView2DFormProbe::PalButtonGroup(*w)->ButtonClick(2, {});
  const std::vector<TPalettePoint> inUse = TView2DFormProbe::PalMaker1(*w)->PalettePoints();
  const QByteArray before = FileBytes(library);

  TView2DFormProbe::PalButtonGroup(*w)->ButtonClick(1, TShiftState{ssCtrl});

  EXPECT_EQ(FileBytes(library), Record(before, 0) + Record(before, 2));
  EXPECT_EQ(TView2DFormProbe::PalMaker1(*w)->PalettePoints(), inUse);
  // With record 1 gone, the former record 2 moves up and starts where record 1 did.
  EXPECT_EQ(env.shell.paletteOffsets, (std::vector<int64_t>{0, records[1]}));
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Count(), 2);
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Cursor(), crCross);
  // Over the buttons the cursor tells whether a click deletes.
  w->PalButtonGroupMouseMove(TView2DFormProbe::PalButtonGroup(*w), TShiftState{ssCtrl}, 3, 3);
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Cursor(), 9);
  w->PalButtonGroupMouseMove(TView2DFormProbe::PalButtonGroup(*w), TShiftState{}, 3, 3);
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Cursor(), crDefault);
}

// The planning program changes the library while the buttons show it: it
// removes the first palette and saves one (a whole new file in the old one's
// place). A button chooses and deletes the palette it shows, wherever it is
// now, and a saved palette goes behind what the file holds then: every change
// of both programs is in the file.
TEST_F(View2DPalettes, TheButtonsPalettesAreFoundWhereTheOtherProgramLeftThem) {
  TView2DForm* w = Window(1);
  const QByteArray listed = FileBytes(library);
  TMemoryStream theirs;
  WritePaletteStream(theirs, {{0, 0x00123456}, {256, 0x00654321}});
  // The window is not told of this change, so its buttons still show the old order. Former records
  // 1 and 2 are now first and second, and the offsets listed earlier no longer fit the file.
  PlanningProgramWrites(Record(listed, 1) + Record(listed, 2) + theirs.Bytes());

  // Button 1 shows red to blue, now the first palette of the file.
  TView2DFormProbe::PalButtonGroup(*w)->ButtonClick(1, {});
  EXPECT_EQ(TView2DFormProbe::PalMaker1(*w)->PalettePoints(), kPalettes[1]);
  // Button 2 shows green to white: it goes, the planning program's stays.
  TView2DFormProbe::PalButtonGroup(*w)->ButtonClick(2, TShiftState{ssCtrl});
  // Compared as hex text so that a failure prints readable bytes.
  EXPECT_EQ(FileBytes(library).toHex().toStdString(), (Record(listed, 1) + theirs.Bytes()).toHex().toStdString());
  // Three palettes were in the file and one was deleted, so two buttons show that the group was
  // listed anew. Button 1 now stands for the planning program's palette, which the cases below
  // depend on.
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Count(), 2);
  TView2DFormProbe::PalMaker1(*w)->ArrayOfPoints.clear();
  TView2DFormProbe::PalMaker1(*w)->AddPoint(0, 0x0000FF);
  TView2DFormProbe::PalMaker1(*w)->AddPoint(256, 0x00FF00);
  // Saves the points just set in PalMaker1. The expected record is written from the same maker
  // afterwards, so both hold the same points.
  TView2DFormProbe::BitBtn3(*w)->Click();
  TMemoryStream saved;
  TView2DFormProbe::PalMaker1(*w)->SaveToStream(saved);
  EXPECT_EQ(FileBytes(library), Record(listed, 1) + theirs.Bytes() + saved.Bytes());
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();

  // A palette the planning program removed meanwhile is told as not there,
  // and the buttons show the library as it is now.
  const struct {
    TShiftState shift;
    int button;
    QByteArray now;  // the library the planning program leaves
  } gone[] = {{TShiftState{ssCtrl}, 1, Record(listed, 1) + saved.Bytes()}, {TShiftState{}, 0, saved.Bytes()}};
  for (const auto& c : gone) {
    SCOPED_TRACE(c.button);
    PlanningProgramWrites(c.now);
    const std::vector<TPalettePoint> inUse = TView2DFormProbe::PalMaker1(*w)->PalettePoints();
    // Clears the dialogs shown in the round before, so that exactly one is counted for this click.
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    TView2DFormProbe::PalButtonGroup(*w)->ButtonClick(c.button, c.shift);
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown()[0].Text,
              QStringLiteral("There is no palette %1 in the palette library.").arg(c.button));
    EXPECT_EQ(FileBytes(library), c.now);
    EXPECT_EQ(TView2DFormProbe::PalMaker1(*w)->PalettePoints(), inUse);
    // The shell's list of palette records must match the file again, even though the click itself
    // was refused.
    EXPECT_EQ(env.shell.paletteStreams, SplitPaletteStreams(c.now));
  }
}

// A library of two equal palettes: [gray, green, dark, gray]. The planning
// program deletes the second gray while the buttons show all four; deleting
// the fourth button then finds no palette in its place (the gray left is the
// first button's) and is told, and nothing is removed. With buttons that show
// the library as it is, a button deletes exactly its own palette, the first
// gray or the second.
TEST_F(View2DPalettes, APaletteTheOtherProgramDeletedIsToldAndNoEqualOneIsDeletedInItsPlace) {
  const auto stream = [](const std::vector<TPalettePoint>& points) {
    TMemoryStream bytes;
    WritePaletteStream(bytes, points);
    return bytes.Bytes();
  };
  const QByteArray gray = stream({{0, 0x000000}, {256, 0xFFFFFF}});
  const QByteArray green = stream({{0, 0x00FF00}, {256, 0xFFFFFF}});
  const QByteArray dark = stream({{0, 0x000000}, {128, 0x202020}, {256, 0x404040}});
  const QByteArray four = gray + green + dark + gray;
  // Written before the window is created, so its buttons list all four palettes.
  PlanningProgramWrites(four);
  TView2DForm* w = Window(1);
  ASSERT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Count(), 4);

  // No PalReadAll follows, so button 3 still stands for the second gray, which the file no longer
  // has.
  PlanningProgramWrites(gray + green + dark);
  TDialogScript::QueueAnswer(mrOk);
  TView2DFormProbe::PalButtonGroup(*w)->ButtonClick(3, TShiftState{ssCtrl});
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("There is no palette 3 in the palette library."));
  EXPECT_EQ(FileBytes(library).toHex().toStdString(), (gray + green + dark).toHex().toStdString());
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Count(), 3) << "the buttons show the library as it is now";

  const struct {
    int button;
    // The order of what is left tells which gray went: deleting button 3 keeps gray in front,
    // deleting button 0 leaves it at the end.
    QByteArray left;
  } current[] = {{3, gray + green + dark}, {0, green + dark + gray}};
  for (const auto& c : current) {
    SCOPED_TRACE(c.button);
    PlanningProgramWrites(four);
    // Read again so that the buttons match the file; the case above covers buttons that lag behind
    // it. No answer is queued, since no dialog is expected.
    env.shell.PalReadAll();
    TDialogScript::Reset();
    TView2DFormProbe::PalButtonGroup(*w)->ButtonClick(c.button, TShiftState{ssCtrl});
    EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
    EXPECT_EQ(FileBytes(library).toHex().toStdString(), c.left.toHex().toStdString());
  }
}

TEST_F(View2DPalettes, SavePaletteAppendsAtTheEndAndTheOffsetsGainItsPosition) {
  TView2DForm* w = Window(1);
  TView2DFormProbe::PalMaker1(*w)->ArrayOfPoints.clear();
  TView2DFormProbe::PalMaker1(*w)->AddPoint(0, 0x123456);
  TView2DFormProbe::PalMaker1(*w)->AddPoint(256, 0x654321);
  const QByteArray before = FileBytes(library);

  TView2DFormProbe::BitBtn3(*w)->Click();

  const QByteArray after = FileBytes(library);
  // The old content must stand unchanged at the front; only then does the rest of the file equal
  // the new record.
  ASSERT_EQ(after.left(before.size()), before);
  TMemoryStream stream;
  TView2DFormProbe::PalMaker1(*w)->SaveToStream(stream);
  EXPECT_EQ(after.mid(before.size()), stream.Bytes());
  ASSERT_EQ(env.shell.paletteOffsets.size(), 4u);
  // The new record starts where the old file ended, so its offset is the old size.
  EXPECT_EQ(env.shell.paletteOffsets.back(), before.size());
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Count(), 4);
}

TEST_F(View2DPalettes, WhileRecordingAPaletteChangeRecoloursTheOnlineStrips) {
  TView2DForm* w = Window(1);
  auto strip = std::make_unique<TBitmap>();
  strip->SetPixelFormat(pf8bit);
  strip->SetSize(4, 3);
  // The three rows hold indices 0, 100 and 200. Row 0 shows the palette's first colour, and row 1
  // serves to check that the indices stay.
  for (int y = 0; y < 3; ++y) std::fill(strip->ScanLine(y), strip->ScanLine(y) + 4, static_cast<uint8_t>(y * 100));
  // The window takes over the strip here, so the checks below reach it through OnlineStrips again.
  TView2DFormProbe::OnlineStrips(*w).Full[0] = std::move(strip);
  // Set by hand once the window is built, so only the palette change runs as if recording.
  env.shell.radarStarted = true;

  TView2DFormProbe::PalButtonGroup(*w)->ButtonClick(1, {});

  TBitmap& full = *TView2DFormProbe::OnlineStrips(*w).Full[0];
  EXPECT_EQ(full.ScanLine(1)[2], 100) << "indices stay";
  EXPECT_EQ(ColorToRGB(full.Canvas()->Pixels(0, 0)), TColor{0x0000FF});
  env.shell.radarStarted = false;
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST_F(View2DPalettes, AnIndexOutsideTheLibraryChangesNothingAndSaysSo) {
  TView2DForm* w = Window(1);
  const QByteArray before = FileBytes(library);
  const std::vector<TPalettePoint> inUse = TView2DFormProbe::PalMaker1(*w)->PalettePoints();
  for (const TShiftState shift : {TShiftState{}, TShiftState{ssCtrl}}) {
    TDialogScript::QueueAnswer(mrOk);
    // The handler is called directly, because with three palettes the buttons end at index 2 and
    // none could pass a 3.
    w->PalButtonGroupButtonClicked(3, shift);
    ASSERT_FALSE(TDialogScript::Shown().empty());
    // The list of shown dialogs grows over both rounds, so the newest one is checked.
    EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("There is no palette 3 in the palette library."));
  }
  EXPECT_EQ(FileBytes(library), before);
  EXPECT_EQ(TView2DFormProbe::PalMaker1(*w)->PalettePoints(), inUse);
}

TEST_F(View2DPalettes, ALibraryThatDoesNotReadChangesNothingAndSaysSo) {
  TView2DForm* w = Window(1);
  // Palette 2 claims more points than the file holds.
  QByteArray bytes = FileBytes(library);
  // Only the record's first byte changes, to 112, while three points were written. The file keeps
  // its length, and palettes 0 and 1 keep their bytes.
  bytes[static_cast<int>(records[2])] = static_cast<char>(0x70);
  {
    QFile file(library);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const std::vector<TPalettePoint> inUse = TView2DFormProbe::PalMaker1(*w)->PalettePoints();
  TDialogScript::QueueAnswer(mrOk);
  w->PalButtonGroupButtonClicked(2, {});
  EXPECT_EQ(TView2DFormProbe::PalMaker1(*w)->PalettePoints(), inUse);
  TDialogScript::QueueAnswer(mrOk);
  // Palette 0 is intact itself, but deleting it means rewriting a library that does not read as a
  // whole. It is refused too, and the file stays byte for byte as it was.
  w->PalButtonGroupButtonClicked(0, TShiftState{ssCtrl});
  EXPECT_EQ(FileBytes(library), bytes);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  for (const TShownDialog& dialog : shown) EXPECT_TRUE(dialog.Text.contains(QStringLiteral("could not be read"))) << dialog.Text.toStdString();
}

// ---- Simple mode ---------------------------------------------------------------------------------

class View2DSimple : public View2DPalettes {
protected:
  void SetUp() override {
    View2DPalettes::SetUp();
    // Set after the library is written but before a test creates its window, so each window here
    // starts in simple mode.
    env.shell.simpleMode = true;
  }
};

TEST_F(View2DSimple, ZoomStepsThroughHalfThirdTheFitAndBack) {
  TView2DForm* w = Window(1, 40, 500);
  // The factor counts in thousandths: 1000 is 100%, 500 a half, and 333 a third with the fraction
  // dropped.
  ASSERT_EQ(TView2DFormProbe::ZoomFactor(*w), 1000);
  std::vector<int> factors;
  for (int i = 0; i < 4; ++i) {
    TView2DFormProbe::SimpleZoomSpeedButton(*w)->Click();
    factors.push_back(TView2DFormProbe::ZoomFactor(*w));
  }
  EXPECT_EQ(factors[0], 500);
  EXPECT_EQ(factors[1], 333);
  // The third step is the fit, for which no fixed number is given; the test asks only that it
  // differs from the third and from full size.
  EXPECT_NE(factors[2], 333);
  EXPECT_NE(factors[2], 1000);
  EXPECT_EQ(factors[3], 1000);
  EXPECT_EQ(TView2DFormProbe::SimpleZoomLabel(*w)->Caption(), QStringLiteral("100%"));
}

TEST_F(View2DSimple, StretchCyclesAndATooLongProfileFallsBackWithTheMessage) {
  TView2DForm* w = Window(1);
  std::vector<QString> labels;
  for (int i = 0; i < 3; ++i) {
    TView2DFormProbe::SimpleStretchSpeedButton(*w)->Click();
    labels.push_back(TView2DFormProbe::SimpleStretchLabel(*w)->Caption());
  }
  // The window starts at 1:1, so the third click closes the cycle.
  EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("1:3"), QStringLiteral("1:5"), QStringLiteral("1:1")}));
  EXPECT_EQ(w->Proportional(), PropInSamples11);
  EXPECT_TRUE(TDialogScript::Shown().empty());

  // 12000 traces are too many for the stretched display, while the 40 traces above pass through
  // all steps without a message.
  TView2DForm* longOne = Window(1, 12000, 8);
  TDialogScript::QueueAnswer(mrOk);
  TView2DFormProbe::SimpleStretchSpeedButton(*longOne)->Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("The GPR profile is too large to display in this mode."));
  // After the refusal the mode, the label and the stored step must all agree on 1:1, so that the
  // next click starts from what is shown.
  EXPECT_EQ(longOne->Proportional(), PropInSamples11);
  EXPECT_EQ(TView2DFormProbe::SimpleStretchLabel(*longOne)->Caption(), QStringLiteral("1:1"));
  EXPECT_EQ(TView2DFormProbe::Simple(*longOne).SimpleIndexStretch, 1);
}

TEST_F(View2DSimple, PalettesWithOnePaletteStaysAtTheFirst) {
  // A library of one palette: the first record alone.
  const QByteArray first = FileBytes(library).left(static_cast<int>(records[1]));
  {
    QFile file(library);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(first);
  }
  TView2DForm* w = Window(1);
  ASSERT_EQ(TView2DFormProbe::PalButtonGroup(*w)->Count(), 1);
  for (int i = 0; i < 2; ++i) {
    TView2DFormProbe::SimplePalettesSpeedButton(*w)->Click();
    // With a single palette the step after 0 is 0 again. Two clicks show that the index does not
    // creep past the end.
    EXPECT_EQ(TView2DFormProbe::Simple(*w).SimpleIndexPal, 0);
    EXPECT_EQ(TView2DFormProbe::SimplePaletteLabel(*w)->Caption(), QStringLiteral("0"));
  }
  EXPECT_EQ(TView2DFormProbe::PalMaker1(*w)->PalettePoints(), kPalettes[0]);
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST_F(View2DSimple, AMarkerNearThePositionIsDeletedAndAnotherAddedWithoutRecording) {
  TView2DForm* w = Window(1);
  T2Dview& master = *w->GetView2DByIndx(0);
  TSurfeMarkersData& marks = *master.Settings()->SurfaceMarkersArray;
  master.SetPosTraces(10);
  // From position 10, the marker at trace 11 is one trace away and counts as near; the one at 20
  // does not and must survive the click.
  marks.Add(0, 11, QStringLiteral("near"));
  marks.Add(0, 20, QStringLiteral("far"));

  EXPECT_TRUE(w->UpdateSimpleMarkerButtons(false));
  EXPECT_TRUE(TView2DFormProbe::SimpleDelSurfMarkerSpeedButton(*w)->Visible());
  EXPECT_FALSE(TView2DFormProbe::SimpleSurfMarkerSpeedButton(*w)->Visible());

  TView2DFormProbe::SimpleDelSurfMarkerSpeedButton(*w)->Click();
  ASSERT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.GetSurfaceMarker(0)->GetComment(), QStringLiteral("far"));
  EXPECT_TRUE(TView2DFormProbe::SimpleSurfMarkerSpeedButton(*w)->Visible());
  EXPECT_FALSE(TView2DFormProbe::SimpleDelSurfMarkerSpeedButton(*w)->Visible());

  TView2DFormProbe::SimpleSurfMarkerSpeedButton(*w)->Click();
  ASSERT_EQ(marks.Count(), 2);
  // The new marker stands at index 0, ahead of the one at trace 20, although it was added later.
  EXPECT_EQ(marks.GetSurfaceMarker(0)->GetNumTrace(), 10);
  EXPECT_EQ(marks.GetSurfaceMarker(0)->GetComment(), QStringLiteral("S1"));
  // Without recording the click adds the marker itself and leaves no request for the online
  // painter.
  EXPECT_FALSE(TView2DFormProbe::Topo(*w).ReadyTopo);
}

TEST_F(View2DSimple, TheOnlinePositionShowsTheButtonOfItsMarker) {
  TView2DForm* w = Window(1);
  T2Dview& master = *w->GetView2DByIndx(0);
  master.Settings()->SurfaceMarkersArray->Add(0, 20, QStringLiteral("S0"));
  // One trace from the marker at 20 shows the delete button; at 22, two traces away, the add
  // button is back.
  master.SetPosTraces(19);
  w->RefreshPositionSeries(0, 0, true);
  EXPECT_TRUE(TView2DFormProbe::SimpleDelSurfMarkerSpeedButton(*w)->Visible());
  master.SetPosTraces(22);
  w->RefreshPositionSeries(0, 0, true);
  EXPECT_FALSE(TView2DFormProbe::SimpleDelSurfMarkerSpeedButton(*w)->Visible());
  EXPECT_TRUE(TView2DFormProbe::SimpleSurfMarkerSpeedButton(*w)->Visible());
  EXPECT_EQ(master.Settings()->SurfaceMarkersArray->Count(), 1) << "the painter deletes nothing";
}

TEST_F(View2DSimple, WhileRecordingAClickAsksTheOnlinePainterForTheMarker) {
  TView2DForm* w = Window(1);
  T2Dview& master = *w->GetView2DByIndx(0);
  master.SetPosTraces(10);
  env.shell.radarStarted = true;
  TView2DFormProbe::SimpleSurfMarkerSpeedButton(*w)->Click();
  // While recording, the click only raises this flag. The marker count stays 0, because the
  // painter has not run since.
  EXPECT_TRUE(TView2DFormProbe::Topo(*w).ReadyTopo);
  EXPECT_EQ(master.Settings()->SurfaceMarkersArray->Count(), 0);
  env.shell.radarStarted = false;
}

}  // namespace view2d_palettes_test
