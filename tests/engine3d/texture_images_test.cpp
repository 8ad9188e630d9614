// Texture images: sizes and targets of blank images, their text file, the
// picture-file rule, update batches, the cube-map file, missing files and the
// class registries.

#include "engine3d/application_file_io.h"
#include "engine3d/component_streams.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_image.h"
#include "engine3d/texture_images.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/picture.h"
#include "tests/support/expect_assertion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace texture_images_test {

// Stands for the owning texture: counts what its image tells it.
class TCountingOwner : public TGLUpdateAbleObject, public IGLTextureImageOwner {
public:
  TCountingOwner() : TGLUpdateAbleObject(nullptr) {}
  void MarkImageHandlesChanged() override { ++marks; }
  // A blank image asks for this when it chooses its target, so tests steer that choice through the
  // format field.
  TGLInternalFormat ImageOwnerFormat() const override { return format; }
  void NotifyChange(TObject* Sender) override {
    ++changes;
    // Kept only to compare addresses; the owner does not own the sender.
    lastSender = Sender;
  }
  int marks = 0;
  int changes = 0;
  TObject* lastSender = nullptr;
  TGLInternalFormat format = tfRGBA8;
};

// A 24-bit picture whose every pixel has the colour (blue, green, red).
std::unique_ptr<TBitmap> Solid(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
  auto bitmap = std::make_unique<TBitmap>();
  // The loop below writes three bytes per pixel, so the format has to be 24-bit.
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    // The address is asked for again on each row, so nothing is assumed about padding between rows
    // or their order in memory.
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Pixel x starts at byte 3x: pixel 2 fills bytes 6, 7 and 8 with blue, green and red.
      line[x * 3] = blue;
      line[x * 3 + 1] = green;
      line[x * 3 + 2] = red;
    }
  }
  return bitmap;
}

// Replaces a file that is already there. The file closes when the function returns, so the bytes
// can be read at once. ASSERT_TRUE leaves only this helper: the test is marked as failed but goes
// on.
void WriteBytes(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened reads as empty, so the caller's comparison fails in the ordinary
// way.
QByteArray ReadBytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The framework builds a new fixture for each test, so each one gets its own folder, which
// QTemporaryDir removes afterwards.
class TextureImages : public ::testing::Test {
protected:
  void SetUp() override {
    // Runs before each test, so it is called repeatedly when one process runs several of them.
    EngineStartup();
    // QTemporaryDir gives an empty path when it could not be created, and every path built from it
    // would then be useless.
    ASSERT_TRUE(folder.isValid());
  }
  QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
  QTemporaryDir folder;
};

TEST_F(TextureImages, BlankImageSizesFollowTheSetterRuleAndChooseTheTarget) {
  TGLBlankImage image(nullptr);
  EXPECT_EQ(image.Width(), 256);
  EXPECT_EQ(image.Height(), 256);
  EXPECT_EQ(image.Depth(), 0);
  EXPECT_EQ(image.ColorFormat(), static_cast<GLenum>(GL_RGBA));
  // Width and height have a lower limit of 1, depth a limit of 0. Values below are raised to it
  // without an error, so -5 becomes 1.
  image.SetWidth(0);
  EXPECT_EQ(image.Width(), 1);
  image.SetWidth(-5);
  EXPECT_EQ(image.Width(), 1);
  image.SetHeight(-1);
  EXPECT_EQ(image.Height(), 1);
  image.SetDepth(-1);
  EXPECT_EQ(image.Depth(), 0);

  struct TCase {
    int height, depth;
    bool cube, array;
    TGLTextureTarget target;
  };
  // Without flags, depth above 0 gives 3D, and otherwise height 1 gives 1D and a larger height 2D.
  // With the array flag, depth 3 gives a 2D array but depth 1 a 1D array. Cube and array together
  // give a cube array, also at depth 1.
  const TCase cases[] = {
      {1, 0, false, false, ttTexture1D},     {8, 0, false, false, ttTexture2D},
      {8, 2, false, false, ttTexture3D},     {8, 0, true, false, ttTextureCube},
      {8, 3, false, true, ttTexture2DArray}, {8, 1, false, true, ttTexture1DArray},
      {8, 1, true, true, ttTextureCubeArray},
  };
  for (const TCase& c : cases) {
    // A new image per case, so no flag or size is left over from the case before.
    TGLBlankImage blank(nullptr);
    blank.SetHeight(c.height);
    blank.SetDepth(c.depth);
    blank.SetCubeMap(c.cube);
    blank.SetTextureArray(c.array);
    EXPECT_EQ(blank.NativeTextureTarget(), c.target) << c.height << " " << c.depth << " " << c.cube << c.array;
  }

  // The owner's floating-point formats make a rectangle.
  TCountingOwner owner;
  owner.format = tfFLOAT_RGBA16;
  TGLBlankImage floating(&owner);
  EXPECT_EQ(floating.NativeTextureTarget(), ttTextureRect);
  // The format is read on each call, not kept from construction: the same image changes its target
  // as soon as the owner's format changes. The two names are close, but only the tfFLOAT_ format
  // gives a rectangle; this one falls back to the rule for sizes, here 256 x 256 x 0.
  owner.format = tfRGBA_FLOAT16;
  EXPECT_EQ(floating.NativeTextureTarget(), ttTexture2D);
}

TEST_F(TextureImages, BlankImageChangesTellTheOwnerAndItsWorkingImageIsBlank) {
  TCountingOwner owner;
  TGLBlankImage image(&owner);
  image.SetWidth(32);
  // One changed value gives exactly one mark and one change notice, with the image itself as the
  // sender.
  EXPECT_EQ(owner.marks, 1);
  EXPECT_EQ(owner.changes, 1);
  EXPECT_EQ(owner.lastSender, &image);
  image.SetWidth(32);
  EXPECT_EQ(owner.changes, 1) << "an unchanged value tells nothing";

  image.SetHeight(16);
  image.SetDepth(2);
  // The working image is made on this first request, from the sizes as they stand now, so the
  // sizes have to be set before it.
  TGLImage* working = image.GetBitmap32();
  ASSERT_NE(working, nullptr);
  EXPECT_EQ(working->Width(), 32);
  EXPECT_EQ(working->Height(), 16);
  EXPECT_EQ(working->Depth(), 2);
  EXPECT_TRUE(working->Blank());
  EXPECT_EQ(image.GetBitmap32(), working) << "made once";
}

TEST_F(TextureImages, BlankImageFileRoundTripsAndBadFilesChangeNothing) {
  TGLBlankImage image(nullptr);
  image.SetWidth(64);
  image.SetHeight(32);
  image.SetDepth(4);
  const QString saved = Path("blank.txt");
  image.SaveToFile(saved);
  // The bytes are compared exactly: lines are separated by CR LF, with none after the last.
  EXPECT_EQ(ReadBytes(saved), QByteArray("[BlankImage]\r\nWidth=64\r\nHeight=32\r\nDepth=4"));

  TGLBlankImage loaded(nullptr);
  loaded.LoadFromFile(saved);
  EXPECT_EQ(loaded.Width(), 64);
  EXPECT_EQ(loaded.Height(), 32);
  EXPECT_EQ(loaded.Depth(), 4);

  const QString noDepth = Path("nodepth.txt");
  // The zero height is raised to 1 as in SetHeight. The missing depth is read as 1, not as the 0
  // of a new image, and a depth above 0 makes the target 3D.
  WriteBytes(noDepth, "[BlankImage]\r\nWidth=8\r\nHeight=0\r\n");
  loaded.LoadFromFile(noDepth);
  EXPECT_EQ(loaded.Width(), 8);
  EXPECT_EQ(loaded.Height(), 1) << "sizes from a file follow the setters' rule";
  EXPECT_EQ(loaded.Depth(), 1);
  EXPECT_EQ(loaded.NativeTextureTarget(), ttTexture3D);

  struct TBad {
    const char* name;
    const char* text;
  };
  // A missing or unreadable width and an empty height are errors. Depth may be left out, as above,
  // but not be unreadable.
  const TBad bad[] = {{"nowidth.txt", "[BlankImage]\r\nHeight=8\r\n"},
                      {"wordwidth.txt", "[BlankImage]\r\nWidth=wide\r\nHeight=8\r\n"},
                      {"wordheight.txt", "[BlankImage]\r\nWidth=8\r\nHeight=\r\n"},
                      {"worddepth.txt", "[BlankImage]\r\nWidth=8\r\nHeight=8\r\nDepth=x\r\n"}};
  for (const TBad& b : bad) {
    const QString file = Path(b.name);
    WriteBytes(file, b.text);
    try {
      loaded.LoadFromFile(file);
      // Records the failure without ending the test, so the remaining files are still tried.
      ADD_FAILURE() << b.name << " was read";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(file.toStdString()), std::string::npos) << e.what();
    }
    EXPECT_EQ(loaded.Width(), 8) << b.name;
    // This check catches a partial load. In worddepth.txt width and height are readable: the width
    // equals the current 8 and would hide a change, but height 8 would replace the 1. All values
    // must be read before the first is set.
    EXPECT_EQ(loaded.Height(), 1) << b.name;
    EXPECT_EQ(loaded.Depth(), 1) << b.name;
  }

  const QString missing = Path("missing.txt");
  try {
    // A missing file raises ETexture, while a file with bad contents raises EReadError.
    loaded.LoadFromFile(missing);
    ADD_FAILURE() << "a missing file was read";
  } catch (const ETexture& e) {
    EXPECT_EQ(QString::fromStdString(e.what()), "Could not open file: " + missing);
  }
}

TEST_F(TextureImages, PictureFileNamesAShortTextFileOrIsThePicture) {
  const QString named = Path("named.txt");
  QByteArray text(100, 'a');
  // Replaces 12 characters with 12, so the text stays 100 bytes long: the name, a space and 88
  // letters. The whole text is expected back as the name, not only the part up to the space.
  text.replace(0, 12, "picture.bmp ");
  text = text.left(100);
  WriteBytes(named, text);
  TGLPicFileImage image(nullptr);
  image.LoadFromFile(named);
  EXPECT_EQ(image.PictureFileName(), QString::fromLatin1(text));
  EXPECT_EQ(image.ResourceName(), QString::fromLatin1(text));

  QByteArray withZero(100, 'b');
  // The length is the same as before, so only the zero byte tells this file from a name. The file
  // then counts as the picture itself, and its own path becomes the name.
  withZero[50] = '\0';
  const QString binary = Path("zero.bmp");
  WriteBytes(binary, withZero);
  image.LoadFromFile(binary);
  EXPECT_EQ(image.PictureFileName(), binary);

  const QString large = Path("large.bmp");
  // No zero byte here, so the size alone decides: 600 bytes are too many for a name, while 100
  // were accepted.
  WriteBytes(large, QByteArray(600, 'c'));
  image.LoadFromFile(large);
  EXPECT_EQ(image.PictureFileName(), large);

  // Saving writes the name as 8-bit text, which reads back as the name.
  image.SetPictureFileName(QStringLiteral("faces/left.bmp"));
  const QString saved = Path("saved.pic");
  // Only the name is written, so the picture it points to need not exist. Reading it back leaves
  // the name relative, without joining it to the folder of the saved file.
  image.SaveToFile(saved);
  EXPECT_EQ(ReadBytes(saved), QByteArray("faces/left.bmp"));
  TGLPicFileImage again(nullptr);
  again.LoadFromFile(saved);
  EXPECT_EQ(again.PictureFileName(), QStringLiteral("faces/left.bmp"));
}

TEST_F(TextureImages, BatchedPictureChangesInvalidateOnceAndUnbalancedEndUpdateFails) {
  TCountingOwner owner;
  TGLPersistentImage image(&owner);
  // The bitmap dies at the end of this statement, so the image must not keep a pointer to it.
  image.Assign(Solid(4, 4, 1, 2, 3).get());
  EXPECT_EQ(owner.changes, 1) << "a new picture is heard";
  EXPECT_EQ(image.Width(), 4);

  // Two levels are open, so the inner EndUpdate below tells nothing. Both changes inside, one
  // through Assign and one made directly on the picture, become a single notice at the outer one:
  // changes goes from 1 to 2.
  image.BeginUpdate();
  image.BeginUpdate();
  image.Assign(Solid(8, 8, 1, 2, 3).get());
  image.Picture()->SetGraphic(Solid(8, 2, 1, 2, 3).get());
  image.EndUpdate();
  EXPECT_EQ(owner.changes, 1);
  image.EndUpdate();
  EXPECT_EQ(owner.changes, 2) << "once, at the last EndUpdate";
  EXPECT_EQ(owner.marks, 2);
  // All levels are closed by now, so one more EndUpdate asserts. The message carries the class
  // name, and the cube map below has its own.
  test_support::ExpectAssertion([&] { image.EndUpdate(); }, "TGLPersistentImage: Unbalanced Begin/EndUpdate");

  TGLCubeMapImage cube(&owner);
  test_support::ExpectAssertion([&] { cube.EndUpdate(); }, "TGLCubeMapImage: Unbalanced Begin/EndUpdate");
}

TEST_F(TextureImages, PictureImageWorkingImageComesFromThePictureOrIsTheErrorPicture) {
  TGLPersistentImage image(nullptr);
  // With no picture the result is never null but a 64 x 64 error picture, so the size is what
  // tells a failure from a real image.
  TGLImage* empty = image.GetBitmap32();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Width(), 64) << "the error picture";
  EXPECT_EQ(empty->Height(), 64);
  image.ReleaseBitmap32();

  image.Assign(Solid(4, 2, 10, 20, 30).get());
  TGLImage* working = image.GetBitmap32();
  ASSERT_EQ(working->Width(), 4);
  ASSERT_EQ(working->Height(), 2);
  working->Narrow();
  // The bitmap stores blue, green, red as 10, 20, 30, while the working image has red first and so
  // reads 30, 20, 10.
  EXPECT_EQ(working->Data()[0], 30);
  EXPECT_EQ(working->Data()[1], 20);
  EXPECT_EQ(working->Data()[2], 10);

  std::unique_ptr<TBitmap> bitmap = image.AsBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 4);
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  // AsBitmap swaps the channels back: red is the third byte of a pixel again.
  EXPECT_EQ(bitmap->ScanLine(1)[2], 30);

  // A TGLImage source becomes a bitmap of it, with its resource name.
  TGLImage source;
  source.Assign(Solid(8, 4, 0, 0, 200).get());
  source.SetResourceName(QStringLiteral("red"));
  TGLPersistentImage copy(nullptr);
  copy.Assign(&source);
  EXPECT_EQ(copy.Width(), 8);
  EXPECT_EQ(copy.ResourceName(), QStringLiteral("red"));
  // The cast gives the null a type, so that the right overload is chosen. A null source and a
  // source of an unsuitable class both raise EConvertError.
  EXPECT_THROW(copy.Assign(static_cast<TPersistent*>(nullptr)), EConvertError);
  TGLBlankImage blank(nullptr);
  EXPECT_THROW(copy.Assign(&blank), EConvertError);
}

TEST_F(TextureImages, PersistentImageFilesAndTheirStoredForm) {
  TGLPersistentImage image(nullptr);
  image.Assign(Solid(4, 4, 9, 8, 7).get());
  const QString file = Path("saved.bmp");
  image.SaveToFile(file);
  // Saving also makes the file name the image's resource name.
  EXPECT_EQ(image.ResourceName(), file);
  EXPECT_EQ(ReadBytes(file).left(2), QByteArray("BM"));

  TGLPersistentImage loaded(nullptr);
  QString asked;
  // The handler gets the name by reference. Here it only notes the name, which shows that it is
  // asked even when the file exists.
  loaded.OnTextureNeeded = [&](TObject*, QString& name) { asked = name; };
  loaded.LoadFromFile(file);
  EXPECT_EQ(asked, file);
  EXPECT_EQ(loaded.Width(), 4);

  TMemoryStream data;
  loaded.WriteData(data);
  // Writing leaves the position at the end, so without this ReadData would find nothing.
  data.SetPosition(0);
  TGLPersistentImage restored(nullptr);
  restored.ReadData(data);
  ASSERT_NE(restored.Picture()->Graphic(), nullptr);
  // The stored form says which graphic class to create, so the new image gets its TBitmap without
  // being told.
  EXPECT_EQ(restored.Picture()->Graphic()->ClassName(), QStringLiteral("TBitmap"));
  EXPECT_EQ(restored.Height(), 4);

  // In a component stream: the property "Picture.Data" holding that form.
  TMemoryStream component;
  TWriter writer(component);
  writer.WriteDefinedProperties(loaded);
  const QByteArray written(static_cast<const char*>(component.Memory()), static_cast<qsizetype>(component.Size()));
  EXPECT_TRUE(written.contains("Picture.Data"));
  EXPECT_TRUE(written.contains("TBitmap"));
  component.SetPosition(0);
  TGLPersistentImage streamed(nullptr);
  TReader reader(component);
  // Reads just the one property written above, which needs the reader at the start of the stream.
  reader.ReadProperty(streamed);
  EXPECT_EQ(streamed.Width(), 4);
  TMemoryStream nothing;
  TWriter emptyWriter(nothing);
  TGLPersistentImage empty(nullptr);
  emptyWriter.WriteDefinedProperties(empty);
  EXPECT_EQ(nothing.Size(), 0) << "an empty picture is not stored";

  const QString missing = Path("missing.bmp");
  try {
    loaded.LoadFromFile(missing);
    ADD_FAILURE() << "a missing file was read";
  } catch (const ETexture& e) {
    EXPECT_EQ(QString::fromStdString(e.what()), "Could not open file: " + missing);
  }
  // Unlike blank images and cube maps, which keep their state when a load fails, this image loses
  // its earlier picture.
  EXPECT_EQ(loaded.Picture()->Graphic(), nullptr) << "the picture is cleared";
}

TEST_F(TextureImages, CubeMapFileRoundTripsWithEachFaceAtItsAddress) {
  TGLCubeMapImage cube(nullptr);
  // Each face gets its own colour, so swapped faces are noticed: face 3 has blue 30 and red 197.
  for (int face = 0; face < 6; ++face)
    cube.Picture(static_cast<TGLCubeMapTarget>(face))
        ->SetGraphic(Solid(4, 4, static_cast<uint8_t>(10 * face), 1, static_cast<uint8_t>(200 - face)).get());
  EXPECT_EQ(cube.Width(), 4);
  const QString file = Path("sky.cube");
  cube.SaveToFile(file);
  const QByteArray bytes = ReadBytes(file);
  ASSERT_GE(bytes.size(), 2);
  // A two-byte word comes first, then the first face's bitmap. The literal is split because B is a
  // hex digit and would otherwise join the \x01 escape. The length is given because the text
  // starts with a zero byte.
  EXPECT_EQ(bytes.left(4), QByteArray("\x00\x01" "BM", 4));

  TGLCubeMapImage loaded(nullptr);
  loaded.LoadFromFile(file);
  TGLImage* image = loaded.GetBitmap32();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->CubeMap());
  EXPECT_EQ(image->Width(), 4);
  // Level 0 holds all six faces, so a sixth of it is one face.
  const uint64_t faceBytes = image->GetLevelSizeInByte(0) / 6;
  for (int face = 0; face < 6; ++face) {
    const uint8_t* pixel = image->GetLevelAddress(0, face);
    const size_t pixelSize = static_cast<size_t>(image->ElementSize());
    // The bound needs room for a whole pixel, so the loop cannot run over into the next face.
    for (uint64_t at = 0; at + pixelSize <= faceBytes; at += pixelSize) {
      // ASSERT stops at the first wrong pixel instead of reporting each one. The face number in
      // the message tells which address was wrong.
      ASSERT_EQ(pixel[at], 200 - face) << "face " << face;  // red first in the image
      ASSERT_EQ(pixel[at + 2], 10 * face) << "face " << face;
    }
  }
  EXPECT_EQ(loaded.NativeTextureTarget(), ttTextureCube);
}

TEST_F(TextureImages, BadCubeMapFilesChangeNothingAndMismatchedFacesGiveTheErrorPicture) {
  TGLCubeMapImage cube(nullptr);
  for (int face = 0; face < 6; ++face)
    cube.Picture(static_cast<TGLCubeMapTarget>(face))->SetGraphic(Solid(4, 4, 1, 2, 3).get());
  const QString good = Path("good.cube");
  cube.SaveToFile(good);
  const QByteArray bytes = ReadBytes(good);

  TGLCubeMapImage target(nullptr);
  // Only one face is filled, and with another size than in the files. A width still at 8 and an
  // empty NZ face then show that no face was taken over.
  target.PicturePX()->SetGraphic(Solid(8, 8, 0, 0, 0).get());
  const QString wrongWord = Path("word.cube");
  // Only the leading word differs; the faces behind it are intact, so the word alone must cause
  // the error.
  WriteBytes(wrongWord, QByteArray("\x00\x02", 2) + bytes.mid(2));
  const QString cut = Path("cut.cube");
  // The cut is at the end, so the earlier faces can still be read before the error comes. They
  // must be held back until the last one is complete, or PX would already be 4 wide.
  WriteBytes(cut, bytes.left(bytes.size() - 10));
  for (const QString& file : {wrongWord, cut}) {
    try {
      target.LoadFromFile(file);
      ADD_FAILURE() << file.toStdString() << " was read";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(file.toStdString()), std::string::npos) << e.what();
    }
    EXPECT_EQ(target.Width(), 8) << "faces are unchanged";
    EXPECT_EQ(target.PictureNZ()->Graphic(), nullptr);
  }

  // A face of another size than the first: the error picture, not a copy of
  // the wrong number of bytes.
  cube.PictureNY()->SetGraphic(Solid(8, 4, 1, 2, 3).get());
  TGLImage* image = cube.GetBitmap32();
  // The error picture is an ordinary 64 x 64 image, so callers cannot count on a cube map coming
  // back from a cube-map image.
  EXPECT_FALSE(image->CubeMap());
  EXPECT_EQ(image->Width(), 64);
  // And an empty face.
  cube.PictureNY()->SetGraphic(nullptr);
  EXPECT_EQ(cube.GetBitmap32()->Width(), 64);
}

TEST_F(TextureImages, PictureFileIsFoundInTheProgramFolderAndAMissingOneWarnsOnce) {
  // The program folder is shared by the whole process, so it is put back at the end; the temporary
  // folder is gone after the test.
  const QString savedFolder = ProgramFolder();
  const QString savedCurrent = QDir::currentPath();
  SetProgramFolder(folder.path());
  Solid(4, 2, 5, 6, 7)->SaveToFile(Path("pic.bmp"));

  TCountingOwner owner;
  TGLPicFileImage image(&owner);
  image.SetPictureFileName(QStringLiteral("pic.bmp"));
  EXPECT_EQ(owner.changes, 1);
  TGLImage* found = image.GetBitmap32();
  EXPECT_EQ(found->Width(), 4);
  EXPECT_EQ(found->Height(), 2);
  EXPECT_EQ(image.Width(), 4);
  // The lookup joins the program folder to the name and must not change directory to do it.
  EXPECT_EQ(QDir::currentPath(), savedCurrent) << "the current directory is the process's, for every thread";
  image.ReleaseBitmap32();
  EXPECT_EQ(image.GetBitmap32()->Width(), 4) << "a released image is read again, not the error picture";

  TDialogScript::Reset();
  // One answer is queued, for the one warning expected below.
  TDialogScript::QueueAnswer(IDOK);
  image.SetPictureFileName(QStringLiteral("absent.bmp"));
  EXPECT_EQ(image.GetBitmap32()->Width(), 64);
  // Drops the working image, so the next request fails to find the file again, but it must not
  // bring up a second warning for it.
  image.Invalidate();
  EXPECT_EQ(image.GetBitmap32()->Width(), 64);
  const auto shown = TDialogScript::Shown();
  // ASSERT, because the lines below index the first entry.
  ASSERT_EQ(shown.size(), 1u) << "warned once";
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Error!"));
  EXPECT_EQ(shown[0].Text, "Could not open file: absent.bmp\r\n(Current directory is " +
                               QDir::toNativeSeparators(QDir::cleanPath(folder.path())) + ")");
  TDialogScript::Reset();
  SetProgramFolder(savedFolder);
}

TEST_F(TextureImages, RegistriesFindClassesByExactNameAndGraphicsByExtension) {
  EXPECT_EQ(FindTextureImageClass(QStringLiteral("TGLBlankImage")), &TGLBlankImage::StaticClass());
  EXPECT_EQ(FindTextureImageClass(QStringLiteral("TGLCubeMapImage")), &TGLCubeMapImage::StaticClass());
  // Class names are matched with case, so this spelling finds nothing and gives null instead of an
  // error.
  EXPECT_EQ(FindTextureImageClass(QStringLiteral("tglblankimage")), nullptr);
  EXPECT_EQ(FindTextureImageClass(QStringLiteral("TGLPictureImage")), nullptr);
  const std::vector<const TGLTextureImageClass*> classes = TextureImageClasses();
  // Further classes may be registered, so this is only a lower limit. It has to hold before the
  // indexes up to 3 are used.
  ASSERT_GE(classes.size(), 4u);
  EXPECT_EQ(classes[0]->ClassName(), QStringLiteral("TGLBlankImage"));
  EXPECT_EQ(classes[3]->ClassName(), QStringLiteral("TGLCubeMapImage"));

  // The registry creates through the class object and hands over a plain pointer, which the caller
  // owns.
  std::unique_ptr<TGLTextureImage> made(classes[2]->Create(nullptr));
  EXPECT_EQ(made->FriendlyName(), QStringLiteral("PicFile Image"));
  EXPECT_EQ(made->FriendlyDescription(), QStringLiteral("Image data is retrieved from a file."));
  EXPECT_EQ(TGLBlankImage(nullptr).FriendlyDescription(), QStringLiteral("Blank Image (Width x Height x Depth)"));

  // The extension is in capitals, and the loader must still find the bitmap class for it.
  Solid(4, 4, 1, 1, 1)->SaveToFile(Path("upper.BMP"));
  std::unique_ptr<TGraphic> graphic = LoadGraphicFromFile(Path("upper.BMP"));
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(graphic->ClassName(), QStringLiteral("TBitmap"));
  EXPECT_EQ(graphic->Width(), 4);
  WriteBytes(Path("notes.xyz"), "text");
  // An extension without a graphic class gives null, and so does a missing file on the next line.
  // A known extension with broken contents throws instead, so callers have to handle both null and
  // an exception.
  EXPECT_EQ(LoadGraphicFromFile(Path("notes.xyz")), nullptr);
  EXPECT_EQ(LoadGraphicFromFile(Path("none.bmp")), nullptr);
  WriteBytes(Path("broken.bmp"), "BM not a bitmap");
  EXPECT_ANY_THROW(LoadGraphicFromFile(Path("broken.bmp")));
}

}  // namespace texture_images_test
