#pragma once
// One fuzz input through the 3D engine's picture importers, shared by the
// libFuzzer target and the normal suite
// (tests/engine3d/engine_pictures_fuzz_test.cpp).
//
// Input: byte 0 picks the importer (mod 6); the rest is the stream or the file.
//   0      a persistent image's stored picture (ReadData, the "Picture.Data"
//          value of a scene or library stream: class name, byte count, bytes)
//   1 2 3  a persistent image's picture file, named .bmp, .jpg or .png
//          (TGLPersistentImage::LoadFromFile)
//   4      a cube-map file (TGLCubeMapImage::LoadFromFile)
//   5      a blank-image file (TGLBlankImage::LoadFromFile)
// Every image holds a picture (or a size) of its own first. Checked for every
// input:
// - a failed import raises one of the runtime's errors (EReadError for the
//   cube-map and blank-image files) and leaves the image as it was: it writes
//   the same bytes as before;
// - an image that imported is written by its own writer, imported into another
//   image and written again to the same bytes.

#include "engine3d/texture_images.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/graphic.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/picture.h"
#include "platform/ui/png_image.h"
#include "tests/fuzz/fuzz_pictures.h"
#include "tests/fuzz/fuzz_scratch_folder.h"
#include "tests/fuzz/fuzz_seeds.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine_pictures_fuzz {

enum TPictureImporter : uint8_t { piPictureData, piBmpFile, piJpegFile, piPngFile, piCubeMapFile, piBlankFile };
constexpr int kPictureImporters = 6;

inline QString ScratchPath(const QString& name) { return FuzzScratchFolder().path() + u'/' + name; }

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::logic_error("the scratch file cannot be written");
}

// The file name a picture of this graphic class is read from.
inline QString PictureFileName(TPictureImporter importer) {
  switch (importer) {
    case piJpegFile: return QStringLiteral("picture.jpg");
    case piPngFile: return QStringLiteral("picture.png");
    default: return QStringLiteral("picture.bmp");
  }
}

inline TPictureImporter ImporterOfGraphic(const TGraphic* graphic) {
  if (dynamic_cast<const TJPEGImage*>(graphic)) return piJpegFile;
  if (dynamic_cast<const TPngImage*>(graphic)) return piPngFile;
  return piBmpFile;
}

// What each image writes of itself: the stored picture, the picture file, the
// cube-map file, the blank-image file.
inline QByteArray StoredPicture(TGLPersistentImage& image) {
  TMemoryStream stream;
  image.WriteData(stream);
  return stream.Bytes();
}

template <class Image>
QByteArray SavedFile(Image& image, const QString& name) {
  const QString path = ScratchPath(name);
  QFile::remove(path);
  image.SaveToFile(path);
  return FileBytes(path);
}

inline void MakeCubeMap(TGLCubeMapImage& cube) {
  for (int face = 0; face < 6; ++face)
    cube.Picture(static_cast<TGLCubeMapTarget>(face))->SetGraphic(SmallFuzzPicture(5, 3, 40 * face).get());
}

inline void MakeBlank(TGLBlankImage& blank) {
  blank.SetWidth(64);
  blank.SetHeight(32);
  blank.SetDepth(2);
}

// The picture of a persistent image as the file of its own class.
inline TFuzzSeeds PictureFileSeed(const TGraphic& graphic, const char* name) {
  TGLPersistentImage image(nullptr);
  image.Picture()->SetGraphic(&graphic);
  const TPictureImporter importer = ImporterOfGraphic(image.Picture()->Graphic());
  return {{QString::fromLatin1(name), SelectorSeed(importer, SavedFile(image, PictureFileName(importer)))}};
}

inline TFuzzSeeds Seeds() {
  TFuzzSeeds seeds;
  const std::unique_ptr<TBitmap> bitmap = SmallFuzzPicture(5, 3, 3);
  TJPEGImage jpeg;
  jpeg.Assign(*bitmap);
  TPngImage png;
  png.Assign(*bitmap);
  for (const TGraphic* graphic : {static_cast<const TGraphic*>(bitmap.get()), static_cast<const TGraphic*>(&jpeg),
                                  static_cast<const TGraphic*>(&png)}) {
    TGLPersistentImage image(nullptr);
    image.Picture()->SetGraphic(graphic);
    const QString kind = image.Picture()->Graphic()->ClassName().mid(1).toLower();
    seeds[QStringLiteral("picture_data_") + kind] = SelectorSeed(piPictureData, StoredPicture(image));
  }
  seeds.merge(PictureFileSeed(*bitmap, "picture_file_bitmap"));
  seeds.merge(PictureFileSeed(jpeg, "picture_file_jpeg"));
  seeds.merge(PictureFileSeed(png, "picture_file_png"));
  TGLCubeMapImage cube(nullptr);
  MakeCubeMap(cube);
  seeds[QStringLiteral("cube_map_file")] = SelectorSeed(piCubeMapFile, SavedFile(cube, QStringLiteral("seed.cube")));
  TGLBlankImage blank(nullptr);
  MakeBlank(blank);
  seeds[QStringLiteral("blank_image_file")] = SelectorSeed(piBlankFile, SavedFile(blank, QStringLiteral("seed.blank")));
  return seeds;
}

// Imports bytes into the image, and what the image writes of itself, for the
// persistent image.
struct TPersistentImport {
  static void Start(TGLPersistentImage& image) { image.Picture()->SetGraphic(SmallFuzzPicture(5, 3, 9).get()); }
  static void Import(TGLPersistentImage& image, TPictureImporter importer, const QByteArray& bytes) {
    if (importer == piPictureData) {
      TMemoryStream stream(bytes);
      image.ReadData(stream);
      return;
    }
    const QString path = ScratchPath(PictureFileName(importer));
    WriteFile(path, bytes);
    image.LoadFromFile(path);
  }
  // A picture that read is written in the form it was read from: the stored
  // form, or the file of its graphic's class.
  static TPictureImporter WrittenAs(TGLPersistentImage& image, TPictureImporter importer) {
    return importer == piPictureData ? piPictureData : ImporterOfGraphic(image.Picture()->Graphic());
  }
  static QByteArray Written(TGLPersistentImage& image, TPictureImporter importer) {
    if (importer == piPictureData) return StoredPicture(image);
    if (!image.Picture()->Graphic()) return {};
    return SavedFile(image, QStringLiteral("written_") + PictureFileName(importer));
  }
  static bool Refusal(const std::exception& e) { return dynamic_cast<const std::runtime_error*>(&e) != nullptr; }
};

template <class Image, void (*MakeStart)(Image&)>
struct TFileImport {
  static void Start(Image& image) { MakeStart(image); }
  static void Import(Image& image, TPictureImporter, const QByteArray& bytes) {
    const QString path = ScratchPath(QStringLiteral("in.image"));
    WriteFile(path, bytes);
    image.LoadFromFile(path);
  }
  static TPictureImporter WrittenAs(Image&, TPictureImporter importer) { return importer; }
  static QByteArray Written(Image& image, TPictureImporter) {
    return SavedFile(image, QStringLiteral("written.image"));
  }
  static bool Refusal(const std::exception& e) { return dynamic_cast<const EReadError*>(&e) != nullptr; }
};

template <class Image, class Import>
std::string ImportOnce(TPictureImporter importer, const QByteArray& bytes) {
  Image image(nullptr);
  Import::Start(image);
  const QByteArray before = Import::Written(image, importer);
  try {
    Import::Import(image, importer, bytes);
  } catch (const std::exception& e) {
    if (!Import::Refusal(e)) return std::string("the import failed with another error than it promises: ") + e.what();
    return Import::Written(image, importer) == before ? std::string() : "a failed import changed the image";
  }
  try {
    const TPictureImporter form = Import::WrittenAs(image, importer);
    const QByteArray written = Import::Written(image, form);
    Image again(nullptr);
    Import::Import(again, form, written);
    if (Import::Written(again, form) != written) return "an image written again imports differently";
  } catch (const std::exception& e) {
    return std::string("an image that imported does not write and import again: ") + e.what();
  }
  return {};
}

}  // namespace engine_pictures_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ImportEnginePictureOnce(const uint8_t* data, size_t size) {
  using namespace engine_pictures_fuzz;
  if (size == 0) return {};
  const auto importer = static_cast<TPictureImporter>(data[0] % kPictureImporters);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  switch (importer) {
    case piCubeMapFile:
      return ImportOnce<TGLCubeMapImage, TFileImport<TGLCubeMapImage, &MakeCubeMap>>(importer, bytes);
    case piBlankFile:
      return ImportOnce<TGLBlankImage, TFileImport<TGLBlankImage, &MakeBlank>>(importer, bytes);
    default:
      return ImportOnce<TGLPersistentImage, TPersistentImport>(importer, bytes);
  }
}
