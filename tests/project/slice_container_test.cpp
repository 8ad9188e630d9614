// The slice container and PNG pictures: images come out of a container written in
// the 3D view's layout, and a container that does not check out changes nothing.

#include "platform/rtl/file_guard.h"
#include "project/slice_container.h"

#include "raster/raster_library.h"
#include "tests/project/slice_files_support.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace slice_container_test {

using slice_files::Container;
using slice_files::EntryAt;
using slice_files::Int64At;
using slice_files::PixelsOf;
using slice_files::Png;
using slice_files::PutInt64;
using slice_files::ReadFile;
using slice_files::WriteFile;

// Pixels are opaque 0xAARRGGBB, rows top first. The three images hold 4, 3 and 2 pixels in
// different shapes, so loading the wrong one can't pass a pixel comparison.
const std::vector<uint32_t> kImage0 = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF123456u};  // 2 x 2
const std::vector<uint32_t> kImage1 = {0xFF808080u, 0xFF010203u, 0xFFFFFFFFu};                // 3 x 1
const std::vector<uint32_t> kImage2 = {0xFFABCDEFu, 0xFF000000u};                              // 1 x 2
// This colour occurs in none of the images above, so finding it alone in a bitmap shows that
// nothing was loaded.
const std::vector<uint32_t> kUnchanged = {0xFF445566u};

class SliceContainer : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running. An empty png0 has to stop the test
  // because Container treats an empty image as a missing one.
  void SetUp() override {
    RasterLibraryStartup();
    ASSERT_TRUE(dir.isValid());
    png0 = Png(2, 2, kImage0);
    png1 = Png(3, 1, kImage1);
    png2 = Png(1, 2, kImage2);
    ASSERT_FALSE(png0.isEmpty());
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  // Gives the bitmap a known 1 x 1 state before a load that must fail. A later PixelsOf then
  // reveals a changed size as well as a changed colour.
  void Mark(TBitmap32& bitmap) const {
    bitmap.SetSize(1, 1);
    bitmap.SetPixel(0, 0, kUnchanged[0]);
  }

  // Each test gets its own directory, removed with its files when the fixture is destroyed.
  QTemporaryDir dir;
  QByteArray png0, png1, png2;
};

// Three images with entry 1 left 0: images 0 and 2 load (2 runs to the file's end),
// image 1 leaves the bitmap as it was.
TEST_F(SliceContainer, StoredImagesLoadAndAMissingOneChangesNothing) {
  const QString name = Path("slices.spng");
  // Entry 1 stays 0 here, so the end of image 0 can't be read from the entry right after it.
  ASSERT_TRUE(WriteFile(name, Container({png0, QByteArray(), png2})));
  TBitmap32 bitmap;
  ASSERT_TRUE(LoadSpngImage(bitmap, name, 0));
  EXPECT_EQ(PixelsOf(bitmap), kImage0);
  ASSERT_TRUE(LoadSpngImage(bitmap, name, 2));
  // PixelsOf returns a flat list without dimensions; two pixels at width 1 rule out a 2 x 1
  // result.
  EXPECT_EQ(bitmap.Width(), 1);
  EXPECT_EQ(PixelsOf(bitmap), kImage2);
  // Without this the bitmap would still hold image 2, and the check below could not compare
  // against the marker.
  Mark(bitmap);
  EXPECT_FALSE(LoadSpngImage(bitmap, name, 1));
  EXPECT_EQ(PixelsOf(bitmap), kUnchanged);

  const QString all = Path("all.spng");
  ASSERT_TRUE(WriteFile(all, Container({png0, png1, png2})));
  ASSERT_TRUE(LoadSpngImage(bitmap, all, 1));  // ends where image 2 starts
  EXPECT_EQ(PixelsOf(bitmap), kImage1);
}

// Each damage, applied to a sound container of three images, leaves the bitmap and
// any earlier extraction untouched.
TEST_F(SliceContainer, DamagedContainersChangeNothing) {
  const QByteArray sound = Container({png0, png1, png2});
  // Three images give 3 + 11 = 14 entries, so the table ends at 12 + 8 * 14 = 124, where image 0
  // starts. Cutting at 120 halves the last entry while entry 0 stays whole.
  const int64_t tableEnd = EntryAt(3 + 11);
  const struct {
    const char* what;
    // The image asked for. Entry i holds its start and entry i + 1 its end, so the last case,
    // which moves entry 2, asks for image 1.
    int index;
    std::function<void(QByteArray&)> damage;
  } cases[] = {
      {"table cut short", 0, [&](QByteArray& b) { b.truncate(tableEnd - 4); }},
      {"only the header", 0, [](QByteArray& b) { b.truncate(20); }},
      {"another magic", 0, [](QByteArray& b) { b[0] = 'X'; }},
      {"count 0", 0, [](QByteArray& b) { PutInt64(b, 4, 0); }},
      {"negative count", 0, [](QByteArray& b) { PutInt64(b, 4, -1); }},
      {"count past the file", 0, [](QByteArray& b) { PutInt64(b, 4, int64_t{1} << 60); }},
      {"index past the count", 3, [](QByteArray&) {}},
      {"negative index", -1, [](QByteArray&) {}},
      {"offset past the end", 0, [](QByteArray& b) { PutInt64(b, EntryAt(0), b.size() + 10); }},
      {"end past the end", 0, [](QByteArray& b) { PutInt64(b, EntryAt(1), b.size() + 1); }},
      {"start inside the table", 0, [](QByteArray& b) { PutInt64(b, EntryAt(0), 12); }},
      {"negative start", 0, [](QByteArray& b) { PutInt64(b, EntryAt(0), -5); }},
      {"reversed offsets", 0,
       [](QByteArray& b) {
         // Both offsets are read before either is written; otherwise the second write would copy
         // the first. Image 0 then ends at 124, before it starts.
         const int64_t first = Int64At(b, EntryAt(0)), second = Int64At(b, EntryAt(1));
         PutInt64(b, EntryAt(0), second);
         PutInt64(b, EntryAt(1), first);
       }},
      {"empty image", 0, [](QByteArray& b) { PutInt64(b, EntryAt(1), Int64At(b, EntryAt(0))); }},
      {"payload no PNG", 0,
       [](QByteArray& b) {
         // Only bytes from 124 up to image 1 are overwritten, so the table stays sound and the
         // loop can reread its end from entry 1. Only the payload is wrong.
         const int64_t start = Int64At(b, EntryAt(0));
         for (int64_t i = start; i < Int64At(b, EntryAt(1)); ++i) b[qsizetype(i)] = 'j';
       }},
      {"PNG cut short", 1,
       [](QByteArray& b) { PutInt64(b, EntryAt(2), Int64At(b, EntryAt(1)) + 30); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The damage goes into a copy, so each case starts from the sound container.
    QByteArray bytes = sound;
    c.damage(bytes);
    const QString name = Path("damaged.spng");
    ASSERT_TRUE(WriteFile(name, bytes));
    TBitmap32 bitmap;
    Mark(bitmap);
    EXPECT_FALSE(LoadSpngImage(bitmap, name, c.index));
    EXPECT_EQ(PixelsOf(bitmap), kUnchanged);
    const QString extracted = Path("extracted.png");
    ASSERT_TRUE(WriteFile(extracted, "earlier"));
    EXPECT_FALSE(ExtractSpngImage(name, c.index, extracted));
    EXPECT_EQ(ReadFile(extracted), QByteArray("earlier"));
  }
  TBitmap32 bitmap;
  Mark(bitmap);
  EXPECT_FALSE(LoadSpngImage(bitmap, Path("missing.spng"), 0));
  EXPECT_EQ(PixelsOf(bitmap), kUnchanged);
  // No temporary file is left behind by the refused extractions.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(SliceContainer, ExtractedImagesPassPngcheck) {
  const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
  ASSERT_FALSE(pngcheck.isEmpty()) << "pngcheck not found: scripts/setup.sh installs it (Debian package pngcheck)";
  const QString name = Path("slices.spng");
  ASSERT_TRUE(WriteFile(name, Container({png0, png1, png2})));
  // Image 1 ends where image 2 starts and image 2 at the end of the file, so both kinds of end are
  // extracted.
  for (int index : {1, 2}) {
    const QString out = dir.filePath(QStringLiteral("image%1.png").arg(index));
    ASSERT_TRUE(ExtractSpngImage(name, index, out)) << index;
    QProcess check;
    check.start(pngcheck, {out});
    // This is also false when the program could not start; the exit code means something only
    // after a finished run.
    ASSERT_TRUE(check.waitForFinished(kPatienceMs)) << index;
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    TBitmap32 bitmap;
    ASSERT_TRUE(LoadPngImage(bitmap, out));
    EXPECT_EQ(PixelsOf(bitmap), index == 1 ? kImage1 : kImage2);
  }
  const QString over = Path("over.png");
  ASSERT_TRUE(WriteFile(over, "old content"));
  NoteReplaceConfirmed(over);  // chosen in the save dialog, which asked
  ASSERT_TRUE(ExtractSpngImage(name, 0, over));
  // The extracted file equals the stored bytes exactly, so the picture is copied and not encoded
  // again.
  EXPECT_EQ(ReadFile(over), png0);
}

TEST_F(SliceContainer, PngFilesLoadAndAnythingElseChangesNothing) {
  const QString good = Path("good.png");
  ASSERT_TRUE(WriteFile(good, png1));
  TBitmap32 bitmap;
  ASSERT_TRUE(LoadPngImage(bitmap, good));
  EXPECT_EQ(PixelsOf(bitmap), kImage1);

  TBitmap32 bmpSource;
  bmpSource.SetSize(1, 1);
  bmpSource.SetPixel(0, 0, 0xFF0000FFu);
  const QString bmp = Path("picture.bmp");
  bmpSource.SaveToFile(bmp);
  // The name says PNG but the content is JPEG, so the extension alone must not get it accepted.
  const QString jpeg = Path("photo.png");
  ASSERT_TRUE(WriteFile(jpeg, EncodedPicture(2, 2, kImage0, "JPG")));
  const QString cut = Path("cut.png");
  // The first half keeps the PNG signature, so this file begins like a good one and fails further
  // in.
  ASSERT_TRUE(WriteFile(cut, png0.left(png0.size() / 2)));
  const QString empty = Path("empty.png");
  ASSERT_TRUE(WriteFile(empty, QByteArray()));
  for (const QString& name : {bmp, jpeg, cut, empty, Path("missing.png")}) {
    // Marked on each pass, since the bitmap holds image 1 from the load above when the loop
    // begins.
    Mark(bitmap);
    EXPECT_FALSE(LoadPngImage(bitmap, name)) << name.toStdString();
    EXPECT_EQ(PixelsOf(bitmap), kUnchanged) << name.toStdString();
  }
}

}  // namespace slice_container_test
