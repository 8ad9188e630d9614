#pragma once
// Texture images: where a texture's pixels come from. A texture owns exactly
// one; when it uploads it asks the image for a working TGLImage (GetBitmap32),
// uploads that, and lets the image drop it again (ReleaseBitmap32).
//
//   TGLTextureImage      the base: no pixels, no target
//   TGLBlankImage        a size and a colour format, no pixels
//   TGLPictureImage      a toolkit picture (TPicture)
//   TGLPersistentImage   a picture stored with the form data (Picture.Data)
//   TGLPicFileImage      a picture read from a named file when it is needed
//   TGLCubeMapImage      six face pictures of a cube map
//
// Change notification: every change of an image (a picture changed, a size
// set, Invalidate) marks the owner texture's handles changed in every context
// and tells the texture, so the next render uploads again. The owner is the
// texture (or nothing); images never consult their own update counter.
//
// Class registry: start-up registers the four concrete classes (in this order)
// and the ".bmp" extension; a texture finds its ImageClassName here.
//
// Files (every save goes through a replacing file: a failed save keeps the
// old file):
//   blank image   8-bit text "[BlankImage]\r\nWidth=W\r\nHeight=H\r\nDepth=D"
//   picture file  under 512 bytes without a 0 byte: the name of the picture
//                 file; otherwise the file is the picture itself
//   cube map      the little-endian word 256, then six complete BMP files in
//                 the order PX, NX, PY, NY, PZ, NZ
// A file that cannot be read as its form raises EReadError naming the file
// and leaves the image as it was.
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/texture_format.h"
#include "platform/rtl/streams.h"

#include <GL/gl.h>

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TBitmap;
class TGLImage;
class TGLTexture;
class TGraphic;
class TPicture;
struct TGraphicClass;

class ETexture : public std::runtime_error {
public:
  explicit ETexture(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// May rewrite the name of a file before it is opened.
using TTextureNeededEvent = std::function<void(TObject* Sender, QString& textureFileName)>;

// What an image asks of the texture that owns it.
class IGLTextureImageOwner {
public:
  // The texture handle and the sampler marker marked changed in every context.
  virtual void MarkImageHandlesChanged() = 0;
  // The texture's internal format.
  virtual TGLInternalFormat ImageOwnerFormat() const = 0;

protected:
  ~IGLTextureImageOwner() = default;
};

class TGLTextureImage;
using TGLTextureImageClass = TClassOf<TGLTextureImage, TObject*>;

class TGLTextureImage : public TGLUpdateAbleObject {
public:
  // AOwner is the texture that owns the image, or null.
  explicit TGLTextureImage(TObject* AOwner);
  ~TGLTextureImage() override;
  static const TGLTextureImageClass& StaticClass();
  const TGLTextureImageClass& ClassType() const override { return StaticClass(); }

  // The owner when it is a texture, else null.
  TGLTexture* OwnerTexture() const;
  const QString& ResourceName() const { return FResourceFile; }

  int Width() { return GetWidth(); }
  int Height() { return GetHeight(); }
  int Depth() { return GetDepth(); }
  TGLTextureTarget NativeTextureTarget() { return GetNativeTextureTarget(); }

  // The owner texture's handles marked changed, GetNativeTextureTarget, then the
  // texture's NotifyChange(this).
  void NotifyChange(TObject* Sender) override;

  // Whether the class uploads itself (none here does).
  virtual bool LoadsItself() const { return false; }
  virtual void LoadIntoTexture(TGLInternalFormat /*internalFormat*/) {}
  virtual TGLTextureTarget GetNativeTextureTarget() { return ttNoShape; }
  virtual int GetHeight() { return 0; }
  virtual int GetWidth() { return 0; }
  virtual int GetDepth() { return 0; }
  virtual QString FriendlyName() const { return {}; }
  virtual QString FriendlyDescription() const { return FriendlyName(); }
  // The working image (owned by the image), or null.
  virtual TGLImage* GetBitmap32() { return nullptr; }
  virtual void ReleaseBitmap32() {}

  // The base writes nothing.
  virtual void SaveToFile(const QString& /*fileName*/) {}
  // The base only passes a copy of the name to OnTextureNeeded.
  virtual void LoadFromFile(const QString& fileName);
  // ReleaseBitmap32, then NotifyChange.
  virtual void Invalidate();

  using TGLUpdateAbleObject::Assign;
  // A toolkit graphic or picture; the base refuses (EConvertError).
  virtual void Assign(TGraphic* Source);
  virtual void Assign(TPicture* Source);

  // A new 32-bit bitmap of the working image (null when there is none).
  std::unique_ptr<TBitmap> AsBitmap();
  // The working image copied into bitmap.
  void AssignToBitmap(TBitmap& bitmap);

  TTextureNeededEvent OnTextureNeeded;

protected:
  // OnTextureNeeded's version of the name.
  QString NeededFileName(const QString& fileName);
  [[noreturn]] void AssignError(const QString& sourceClass) const;

  IGLTextureImageOwner* FOwnerTexture;
  QString FResourceFile;
};

class TGLBlankImage : public TGLTextureImage {
public:
  // 256 x 256, depth 0, GL_RGBA, no cube map, no array.
  explicit TGLBlankImage(TObject* AOwner);
  ~TGLBlankImage() override;
  static const TGLTextureImageClass& StaticClass();
  const TGLTextureImageClass& ClassType() const override { return StaticClass(); }

  // 0 or less gives 1.
  void SetWidth(int value);
  void SetHeight(int value);
  // Negative gives 0.
  void SetDepth(int value);
  bool CubeMap() const { return fCubeMap; }
  void SetCubeMap(bool value);
  bool TextureArray() const { return fArray; }
  void SetTextureArray(bool value);
  GLenum ColorFormat() const { return fColorFormat; }
  void SetColorFormat(GLenum value) { fColorFormat = value; }

  int GetWidth() override { return fWidth; }
  int GetHeight() override { return fHeight; }
  int GetDepth() override { return fDepth; }
  // With the array flag: a cube-map array for a cube map, else a 2D array when
  // depth > 1, else a 1D array; without it: 3D when depth > 0, else a cube map,
  // else 1D for a height of 1, else 2D. A rectangle for the owner's
  // floating-point formats tfFLOAT_R16 .. tfFLOAT_RGBA32. A working image's
  // size and flags are copied into the fields first.
  TGLTextureTarget GetNativeTextureTarget() override;
  QString FriendlyName() const override;
  QString FriendlyDescription() const override;
  // A blank image of the recorded size and format, GL_UNSIGNED_BYTE.
  TGLImage* GetBitmap32() override;
  void ReleaseBitmap32() override;

  // From a blank image: size, flags, colour format, resource name, then
  // Invalidate; from another non-null source the working image takes it; then
  // NotifyChange. Null is refused.
  using TGLTextureImage::Assign;
  void Assign(TPersistent* Source) override;

  void SaveToFile(const QString& fileName) override;
  // The fields are set without Invalidate. A missing file raises ETexture
  // "Could not open file: <name>"; a missing or non-numeric Width or Height
  // (or a non-numeric Depth) raises EReadError.
  void LoadFromFile(const QString& fileName) override;

private:
  std::unique_ptr<TGLImage> fBitmap;
  int fWidth = 256;
  int fHeight = 256;
  int fDepth = 0;
  GLenum fColorFormat = GL_RGBA;
  bool fCubeMap = false;
  bool fArray = false;
};

class TGLPictureImage : public TGLTextureImage {
public:
  explicit TGLPictureImage(TObject* AOwner);
  ~TGLPictureImage() override;
  static const TGLTextureImageClass& StaticClass();
  const TGLTextureImageClass& ClassType() const override { return StaticClass(); }

  // Created on first use; every change of it runs Invalidate.
  TPicture* Picture();

  // While updating, changes of the picture are not heard; the last EndUpdate
  // runs Invalidate. One EndUpdate too many raises EAssertionFailed
  // "<class>: Unbalanced Begin/EndUpdate".
  void BeginUpdate();
  void EndUpdate();

  int GetWidth() override;
  int GetHeight() override;
  int GetDepth() override { return 0; }
  TGLTextureTarget GetNativeTextureTarget() override { return ttTexture2D; }
  // Made from the picture when there is none; the error picture for an empty one.
  TGLImage* GetBitmap32() override;
  void ReleaseBitmap32() override;

  // From a persistent image, a graphic or a picture: the picture takes it;
  // from a TGLImage: a 32-bit bitmap of it, and its resource name.
  using TGLTextureImage::Assign;
  void Assign(TPersistent* Source) override;
  void Assign(TGraphic* Source) override;
  void Assign(TPicture* Source) override;

protected:
  void DetachPicture();
  void AttachPicture();

  std::unique_ptr<TGLImage> FBitmap;
  std::unique_ptr<TPicture> FGLPicture;
  int FUpdateCounter = 0;
};

class TGLPersistentImage : public TGLPictureImage {
public:
  using TGLPictureImage::TGLPictureImage;
  static const TGLTextureImageClass& StaticClass();
  const TGLTextureImageClass& ClassType() const override { return StaticClass(); }

  QString FriendlyName() const override;
  QString FriendlyDescription() const override;
  // The picture's file; an empty picture writes nothing.
  void SaveToFile(const QString& fileName) override;
  // Through OnTextureNeeded; with the engine's file hooks installed the graphic
  // comes from LoadGraphicFromFile. A file that cannot be had clears the
  // picture and raises ETexture "Could not open file: <name>".
  void LoadFromFile(const QString& fileName) override;

  // The picture in its stored form (class name, byte count, file bytes).
  void WriteData(TStream& stream);
  void ReadData(TStream& stream);

protected:
  // The binary property "Picture.Data" (the stored form), while there is a picture.
  void DefineProperties(TFiler& Filer) override;
};

class TGLPicFileImage : public TGLPictureImage {
public:
  using TGLPictureImage::TGLPictureImage;
  static const TGLTextureImageClass& StaticClass();
  const TGLTextureImageClass& ClassType() const override { return StaticClass(); }

  const QString& PictureFileName() const { return FPictureFileName; }
  // A different name becomes the resource name and is read at the next upload.
  void SetPictureFileName(const QString& value);

  int GetWidth() override { return FWidth; }
  int GetHeight() override { return FHeight; }
  QString FriendlyName() const override;
  QString FriendlyDescription() const override;
  // Reads the file when there is no working image: a relative name is looked
  // up in the program folder (the process's current directory is never
  // changed). A missing file shows, once per name, "Could not open file:
  // <name>\r\n(Current directory is <program folder>)" under "Error!" and
  // gives the error picture.
  TGLImage* GetBitmap32() override;
  void Invalidate() override;

  using TGLPictureImage::Assign;
  void Assign(TPersistent* Source) override;
  void SaveToFile(const QString& fileName) override;
  void LoadFromFile(const QString& fileName) override;

private:
  QString FPictureFileName;
  bool FAlreadyWarnedAboutMissingFile = false;
  int FWidth = 0;
  int FHeight = 0;
};

enum TGLCubeMapTarget : uint8_t { cmtPX, cmtNX, cmtPY, cmtNY, cmtPZ, cmtNZ };

class TGLCubeMapImage : public TGLTextureImage {
public:
  explicit TGLCubeMapImage(TObject* AOwner);
  ~TGLCubeMapImage() override;
  static const TGLTextureImageClass& StaticClass();
  const TGLTextureImageClass& ClassType() const override { return StaticClass(); }

  // Faces PX, NX, PY, NY, PZ, NZ; every change of one runs Invalidate.
  TPicture* Picture(TGLCubeMapTarget face) const { return FPicture[face].get(); }
  TPicture* PicturePX() const { return Picture(cmtPX); }
  TPicture* PictureNX() const { return Picture(cmtNX); }
  TPicture* PicturePY() const { return Picture(cmtPY); }
  TPicture* PictureNY() const { return Picture(cmtNY); }
  TPicture* PicturePZ() const { return Picture(cmtPZ); }
  TPicture* PictureNZ() const { return Picture(cmtNZ); }

  void BeginUpdate();
  void EndUpdate();

  int GetWidth() override;
  int GetHeight() override;
  int GetDepth() override { return 0; }
  TGLTextureTarget GetNativeTextureTarget() override { return ttTextureCube; }
  QString FriendlyName() const override;
  QString FriendlyDescription() const override;
  // A new cube map of the six faces (each bitmap read bottom line first). A
  // face that is empty or differs from the first in size or pixel format gives
  // the error picture instead.
  TGLImage* GetBitmap32() override;
  void ReleaseBitmap32() override;

  using TGLTextureImage::Assign;
  void Assign(TPersistent* Source) override;
  void SaveToFile(const QString& fileName) override;
  void LoadFromFile(const QString& fileName) override;

private:
  void DetachPictures();
  void AttachPictures();
  void BuildCubeMap();

  std::unique_ptr<TGLImage> FImage;
  int FUpdateCounter = 0;
  std::array<std::unique_ptr<TPicture>, 6> FPicture;
};

// ---- Registries (start-up step 15 fills them; shut-down empties them) ----
void RegisterTextureImageClass(const TGLTextureImageClass& imageClass);
// The first registered class of exactly that name, or null.
const TGLTextureImageClass* FindTextureImageClass(const QString& className);
// The registered classes in registration order.
std::vector<const TGLTextureImageClass*> TextureImageClasses();
// The extension ("bmp" or ".bmp", any case) maps to graphicClass.
void RegisterTextureFileExtension(const QString& extension, const TGraphicClass& graphicClass);
// A graphic read from the file: null when the file does not exist (through the
// engine's file access) or no class is known for its extension (the table
// above, then the toolkit's picture formats). A graphic that cannot read
// itself raises its error.
std::unique_ptr<TGraphic> LoadGraphicFromFile(const QString& fileName);

// Start-up step 15 and its finalisation.
void TextureUnitInitialization();
void TextureUnitFinalization();
