/*
 * Supplies textures with their pixels from a blank image, a stored picture, a picture file or six
 * cube faces. GetBitmap32 builds the working TGLImage on request, ReleaseBitmap32 drops it, and
 * Invalidate drops it and then tells the owning texture through NotifyChange. The picture-based
 * classes hang Invalidate on each TPicture's OnChange, so code here that only reads or loads a
 * picture detaches that handler first and attaches it again afterwards. Two lists behind one lock
 * map class names to image classes and file extensions to graphic classes;
 * TextureUnitInitialization fills them and TextureUnitFinalization empties them.
 */
#include "engine3d/texture_images.h"

#include "engine3d/application_file_io.h"
#include "engine3d/class_registry.h"
#include "engine3d/component_streams.h"
#include "engine3d/cross_platform.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_image.h"
#include "engine3d/gl_utils.h"
#include "engine3d/stage_log.h"
#include "platform/rtl/ansi.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/graphic.h"
#include "platform/ui/picture.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <mutex>
#include <utility>

namespace {

// One lock guards both lists. They hold plain pointers to class descriptions, which must outlive
// their entries. Look-ups scan from the front, so of two entries with the same key the earlier
// registration wins.
struct TTextureRegistries {
  std::mutex lock;
  std::vector<const TGLTextureImageClass*> classes;
  std::vector<std::pair<QString, const TGraphicClass*>> extensions;
};

// The static local is built on the first call, so registration works however early it happens.
TTextureRegistries& Registries() {
  static TTextureRegistries registries;
  return registries;
}

QString CouldNotOpen(const QString& fileName) { return QStringLiteral("Could not open file: %1").arg(fileName); }

// "<class>: can't read picture[ <file>] (<reason>)", for the engine log.
void LogUnreadablePicture(const QString& className, const QString& fileName, const std::exception& error) {
  GetEngineLog()->LogError(className + QStringLiteral(": can't read picture") +
                           (fileName.isEmpty() ? QString() : QStringLiteral(" ") + fileName) + QStringLiteral(" (") +
                           QString::fromUtf8(error.what()) + QStringLiteral(")"));
}

// Whether text is a whole decimal integer; its value in value.
bool ReadBlankImageNumber(const QString& text, int& value) {
  bool ok = false;
  // On failure toInt yields 0, so value is overwritten even then; callers must look at the result.
  // An empty text counts as a failure.
  value = text.trimmed().toInt(&ok);
  return ok;
}

}  // namespace

// ---- TGLTextureImage ----------------------------------------------------------

TGLTextureImage::TGLTextureImage(TObject* AOwner)
    : TGLUpdateAbleObject(AOwner), FOwnerTexture(dynamic_cast<IGLTextureImageOwner*>(AOwner)) {}

TGLTextureImage::~TGLTextureImage() = default;

const TGLTextureImageClass& TGLTextureImage::StaticClass() {
  // No construct function is given here, unlike for the concrete classes below, because this class
  // serves only as a base.
  static const TGLTextureImageClass info("TGLTextureImage", &TGLUpdateAbleObject::StaticClass(), nullptr);
  return info;
}

// Does nothing unless the owner given to the constructor is a texture image owner. The handles are
// marked as changed before the owner is notified, so an owner that reacts at once already sees
// them as outdated.
void TGLTextureImage::NotifyChange(TObject* /*Sender*/) {
  if (!FOwnerTexture) return;
  FOwnerTexture->MarkImageHandlesChanged();
  // Called for its side effect, not its result: TGLBlankImage copies the size and shape of its
  // working image into its own fields here.
  GetNativeTextureTarget();
  if (IGLNotifyAble* owner = NotifyAbleOf(Owner())) owner->NotifyChange(this);
}

// The handler gets a copy of the name by reference and may replace it. Callers here go on to open
// the returned name but keep the requested one for their "could not open" errors or their own
// fields.
QString TGLTextureImage::NeededFileName(const QString& fileName) {
  QString name = fileName;
  if (OnTextureNeeded) OnTextureNeeded(this, name);
  return name;
}

// Only raises OnTextureNeeded; reading anything is left to the derived classes.
void TGLTextureImage::LoadFromFile(const QString& fileName) { NeededFileName(fileName); }

// The release must come first: the notification may ask for the image again, and would otherwise
// be given the old pixels.
void TGLTextureImage::Invalidate() {
  ReleaseBitmap32();
  NotifyChange(this);
}

void TGLTextureImage::AssignError(const QString& sourceClass) const { RaiseAssignError(sourceClass, ClassName()); }

void TGLTextureImage::Assign(TGraphic* Source) {
  AssignError(Source ? Source->ClassName() : QStringLiteral("nil"));
}

void TGLTextureImage::Assign(TPicture* Source) {
  AssignError(Source ? QStringLiteral("TPicture") : QStringLiteral("nil"));
}

// The caller owns the bitmap; null means there was no working image to convert.
std::unique_ptr<TBitmap> TGLTextureImage::AsBitmap() {
  TGLImage* image = GetBitmap32();
  return image ? image->Create32BitsBitmap() : nullptr;
}

void TGLTextureImage::AssignToBitmap(TBitmap& bitmap) {
  if (TGLImage* image = GetBitmap32()) image->AssignToBitmap(bitmap);
}

// ---- TGLBlankImage ------------------------------------------------------------

TGLBlankImage::TGLBlankImage(TObject* AOwner) : TGLTextureImage(AOwner) {}
TGLBlankImage::~TGLBlankImage() = default;

const TGLTextureImageClass& TGLBlankImage::StaticClass() {
  static const TGLTextureImageClass info("TGLBlankImage", &TGLTextureImage::StaticClass(),
                                         &TGLTextureImageClass::Construct<TGLBlankImage>);
  return info;
}

void TGLBlankImage::SetWidth(int value) {
  // The value is clamped before it is compared, so setting 0 on an image of width 1 changes
  // nothing and sends no notification.
  if (value <= 0) value = 1;
  if (value == fWidth) return;
  fWidth = value;
  // Dropping the working image is what makes the new value stick: GetNativeTextureTarget would
  // otherwise copy the old width back from it.
  Invalidate();
}

void TGLBlankImage::SetHeight(int value) {
  if (value <= 0) value = 1;
  if (value == fHeight) return;
  fHeight = value;
  Invalidate();
}

void TGLBlankImage::SetDepth(int value) {
  // Unlike width and height, depth may be 0, which means a flat image. A depth of 1 is already a
  // 3D texture with one slice.
  if (value < 0) value = 0;
  if (value == fDepth) return;
  fDepth = value;
  Invalidate();
}

void TGLBlankImage::SetCubeMap(bool value) {
  if (value == fCubeMap) return;
  fCubeMap = value;
  Invalidate();
}

void TGLBlankImage::SetTextureArray(bool value) {
  if (value == fArray) return;
  fArray = value;
  Invalidate();
}

// Once a working image exists it is the authority, and the fields are refreshed from it, so this
// call can change what the size properties report.
TGLTextureTarget TGLBlankImage::GetNativeTextureTarget() {
  if (fBitmap) {
    fWidth = fBitmap->Width();
    fHeight = fBitmap->Height();
    fDepth = fBitmap->Depth();
    fCubeMap = fBitmap->CubeMap();
    fArray = fBitmap->TextureArray();
  }
  // The order of the tests decides. An array of depth 4 gives ttTexture2DArray and one of depth 1
  // gives ttTexture1DArray. Without the array flag, depth 1 gives ttTexture3D, while depth 0 with
  // height 1 gives ttTexture1D and with height 64 gives ttTexture2D.
  TGLTextureTarget target;
  if (fArray)
    target = fCubeMap ? ttTextureCubeArray : fDepth > 1 ? ttTexture2DArray : ttTexture1DArray;
  else if (fDepth > 0)
    target = ttTexture3D;
  else if (fCubeMap)
    target = ttTextureCube;
  else if (fHeight == 1)
    target = ttTexture1D;
  else
    target = ttTexture2D;
  if (FOwnerTexture) {
    const TGLInternalFormat format = FOwnerTexture->ImageOwnerFormat();
    // Overrides whatever was chosen above. The range test relies on the order of
    // TGLInternalFormat: it covers tfFLOAT_R16 up to tfFLOAT_RGBA32 and excludes the next value,
    // tfRGBA_FLOAT32, as well as later ones such as tfR16F.
    if (format >= tfFLOAT_R16 && format <= tfFLOAT_RGBA32) target = ttTextureRect;
  }
  return target;
}

QString TGLBlankImage::FriendlyName() const { return QStringLiteral("Blank Image"); }

QString TGLBlankImage::FriendlyDescription() const {
  return QStringLiteral("Blank Image (Width x Height x Depth)");
}

TGLImage* TGLBlankImage::GetBitmap32() {
  // Built from the fields on first use and kept until ReleaseBitmap32, so a changed field shows
  // only after an Invalidate.
  if (!fBitmap) {
    auto image = std::make_unique<TGLImage>();
    image->SetWidth(fWidth);
    image->SetHeight(fHeight);
    image->SetDepth(fDepth);
    image->SetCubeMap(fCubeMap);
    image->SetTextureArray(fArray);
    image->SetColorFormatDataType(fColorFormat, GL_UNSIGNED_BYTE);
    fBitmap = std::move(image);
  }
  return fBitmap.get();
}

void TGLBlankImage::ReleaseBitmap32() { fBitmap.reset(); }

// A blank source hands over its settings and this image's pixels are dropped. Other sources are
// loaded into the working image, which therefore must not be released afterwards.
void TGLBlankImage::Assign(TPersistent* Source) {
  if (!Source) {
    TGLTextureImage::Assign(Source);
    return;
  }
  if (auto* blank = dynamic_cast<TGLBlankImage*>(Source)) {
    fWidth = blank->GetWidth();
    fHeight = blank->GetHeight();
    fDepth = blank->GetDepth();
    fCubeMap = blank->fCubeMap;
    fArray = blank->fArray;
    fColorFormat = blank->fColorFormat;
    FResourceFile = blank->FResourceFile;
    Invalidate();
  } else {
    GetBitmap32()->Assign(Source);
  }
  // For a source loaded into the working image this brings the fields up to date, since
  // NotifyChange calls GetNativeTextureTarget when there is an owner texture.
  NotifyChange(this);
}

// Writes an INI-like text, for example "[BlankImage]", "Width=256", "Height=128" and "Depth=0" on
// separate lines, which LoadFromFile reads back.
void TGLBlankImage::SaveToFile(const QString& fileName) {
  const QString text = QStringLiteral("[BlankImage]\r\nWidth=%1\r\nHeight=%2\r\nDepth=%3")
                           .arg(GetWidth())
                           .arg(GetHeight())
                           .arg(GetDepth());
  const QByteArray bytes = StringToAnsi(text);
  WriteFileReplacing(fileName, [&](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
}

void TGLBlankImage::LoadFromFile(const QString& fileName) {
  const QString name = NeededFileName(fileName);
  if (!FileStreamExists(name)) throw ETexture(CouldNotOpen(fileName));
  // The file is read under the name the OnTextureNeeded handler settled on, while the errors quote
  // the name the caller asked for.
  const QByteArray bytes = LoadBytesFromFile(name);
  QString width, height, depth;
  bool hasWidth = false, hasHeight = false, hasDepth = false;
  for (const QByteArray& rawLine : bytes.split('\n')) {
    // Splitting at the line feed leaves a carriage return at the end of each line; trimming
    // removes it.
    const QString line = QString::fromLatin1(rawLine).trimmed();
    const qsizetype equals = line.indexOf(u'=');
    // Skips lines without an equals sign, such as the section heading, and lines with nothing
    // before it. For "Width=64" the sign is at index 5, giving the key "Width" and the value "64".
    if (equals <= 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1);
    // The first of repeated keys counts, as a name=value look-up finds it.
    if (key.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0 && !hasWidth) {
      width = value;
      hasWidth = true;
    } else if (key.compare(QLatin1String("Height"), Qt::CaseInsensitive) == 0 && !hasHeight) {
      height = value;
      hasHeight = true;
    } else if (key.compare(QLatin1String("Depth"), Qt::CaseInsensitive) == 0 && !hasDepth) {
      depth = value;
      hasDepth = true;
    }
  }
  // Width and Height must be present, because an empty text fails the number check. A missing or
  // empty Depth keeps the default of 1.
  int w = 0, h = 0, d = 1;
  if (!ReadBlankImageNumber(width, w) || !ReadBlankImageNumber(height, h) ||
      (!depth.trimmed().isEmpty() && !ReadBlankImageNumber(depth, d)))
    throw EReadError(QStringLiteral("%1: not a blank-image file (Width, Height and Depth must be integers)")
                         .arg(fileName)
                         .toStdString());
  // The fields are set only after all the numbers have been read, so a malformed file leaves the
  // image as it was. The limits are those of the setters: a width of -5 becomes 1 and a depth of
  // -5 becomes 0.
  fWidth = w <= 0 ? 1 : w;
  fHeight = h <= 0 ? 1 : h;
  fDepth = d < 0 ? 0 : d;
}

// ---- TGLPictureImage ----------------------------------------------------------

TGLPictureImage::TGLPictureImage(TObject* AOwner) : TGLTextureImage(AOwner) {}
TGLPictureImage::~TGLPictureImage() = default;

const TGLTextureImageClass& TGLPictureImage::StaticClass() {
  static const TGLTextureImageClass info("TGLPictureImage", &TGLTextureImage::StaticClass(), nullptr);
  return info;
}

// Creates the picture on first use with the change handler attached. Later calls leave the handler
// alone, so a detached picture stays detached.
TPicture* TGLPictureImage::Picture() {
  if (!FGLPicture) {
    FGLPicture = std::make_unique<TPicture>();
    AttachPicture();
  }
  return FGLPicture.get();
}

// Goes through Picture(), so after this call FGLPicture is not null and may be used directly.
void TGLPictureImage::DetachPicture() { Picture()->OnChange = nullptr; }

void TGLPictureImage::AttachPicture() {
  // FGLPicture must already exist here. The handler holds a bare this pointer, which is sound
  // because the image owns the picture.
  FGLPicture->OnChange = [this](TObject*) { Invalidate(); };
}

// Calls may be nested; changes made to the picture while it is detached are reported together by
// the final EndUpdate.
void TGLPictureImage::BeginUpdate() {
  ++FUpdateCounter;
  DetachPicture();
}

void TGLPictureImage::EndUpdate() {
  // An EndUpdate without its BeginUpdate fails the assertion, before the counter could drop below
  // zero.
  if (FUpdateCounter < 1)
    RaiseAssertion(ClassName().toStdString() + ": Unbalanced Begin/EndUpdate", "texture", __LINE__);
  --FUpdateCounter;
  Picture();
  AttachPicture();
  // Only the outermost call reports the change: after two BeginUpdate calls the first EndUpdate
  // takes the counter from 2 to 1 and stays silent, the second reaches 0 and invalidates.
  if (FUpdateCounter == 0) Invalidate();
}

int TGLPictureImage::GetWidth() { return Picture()->Width(); }
int TGLPictureImage::GetHeight() { return Picture()->Height(); }

TGLImage* TGLPictureImage::GetBitmap32() {
  if (!FBitmap) {
    auto image = std::make_unique<TGLImage>();
    if (TGraphic* graphic = Picture()->Graphic()) {
      // Reading the graphic must not count as a change of it.
      const bool attached = static_cast<bool>(FGLPicture->OnChange);
      DetachPicture();
      try {
        image->Assign(graphic);
      } catch (const std::exception& error) {
        // A picture that cannot be converted shows the error picture; the
        // next change of the picture makes a new working image.
        LogUnreadablePicture(ClassName(), FResourceFile, error);
        image->SetErrorImage();
      } catch (...) {
        // Anything not derived from std::exception is passed on. FBitmap is still empty then, so
        // the next call tries again.
        if (attached) AttachPicture();
        throw;
      }
      if (attached) AttachPicture();
    } else {
      image->SetErrorImage();
    }
    FBitmap = std::move(image);
  }
  return FBitmap.get();
}

void TGLPictureImage::ReleaseBitmap32() { FBitmap.reset(); }

// Takes over the picture of a persistent image, or a 32-bit bitmap made from a TGLImage together
// with its resource name. Everything else, null included, goes to the base class.
void TGLPictureImage::Assign(TPersistent* Source) {
  if (auto* persistent = dynamic_cast<TGLPersistentImage*>(Source)) {
    Picture()->Assign(*persistent->Picture());
  } else if (auto* image = dynamic_cast<TGLImage*>(Source)) {
    std::unique_ptr<TBitmap> bitmap = image->Create32BitsBitmap();
    // The bitmap still belongs to the local pointer and is deleted at the end of this block.
    Picture()->SetGraphic(bitmap.get());
    FResourceFile = image->ResourceName();
  } else {
    TGLTextureImage::Assign(Source);
  }
}

void TGLPictureImage::Assign(TGraphic* Source) {
  if (!Source) {
    TGLTextureImage::Assign(Source);
    return;
  }
  Picture()->SetGraphic(Source);
}

void TGLPictureImage::Assign(TPicture* Source) {
  if (!Source) {
    TGLTextureImage::Assign(Source);
    return;
  }
  Picture()->Assign(*Source);
}

// ---- TGLPersistentImage -------------------------------------------------------

const TGLTextureImageClass& TGLPersistentImage::StaticClass() {
  static const TGLTextureImageClass info("TGLPersistentImage", &TGLPictureImage::StaticClass(),
                                         &TGLTextureImageClass::Construct<TGLPersistentImage>);
  return info;
}

QString TGLPersistentImage::FriendlyName() const { return QStringLiteral("Persistent Image"); }

QString TGLPersistentImage::FriendlyDescription() const {
  return QStringLiteral(
      "Image data is stored in its original format with other form resources,ie. in the DFM at design-time, "
      "and embedded in the EXE at run-time.");
}

void TGLPersistentImage::SaveToFile(const QString& fileName) {
  TGraphic* graphic = Picture()->Graphic();
  // An empty picture writes no file, yet FResourceFile takes the new name either way.
  if (graphic) WriteFileReplacing(fileName, [&](TStream& stream) { graphic->SaveToStream(stream); });
  FResourceFile = fileName;
}

void TGLPersistentImage::LoadFromFile(const QString& fileName) {
  FResourceFile = fileName;
  const QString name = NeededFileName(fileName);
  // With application file access defined, the graphic class is chosen by extension, and null means
  // a missing file or an unknown extension. Otherwise the picture loads the file itself.
  if (ApplicationFileIODefined()) {
    if (std::unique_ptr<TGraphic> graphic = LoadGraphicFromFile(name)) {
      Picture()->SetGraphic(graphic.get());
      return;
    }
  } else if (FileExists(name)) {
    Picture()->LoadFromFile(name);
    return;
  }
  // Reached when nothing could be loaded: the old picture is cleared before the exception, so it
  // cannot pass for the requested file.
  Picture()->SetGraphic(nullptr);
  throw ETexture(CouldNotOpen(fileName));
}

void TGLPersistentImage::WriteData(TStream& stream) { Picture()->WriteData(stream); }
void TGLPersistentImage::ReadData(TStream& stream) { Picture()->ReadData(stream); }

void TGLPersistentImage::DefineProperties(TFiler& Filer) {
  // The last argument says whether there is anything to store, so an image without a graphic
  // writes no Picture.Data.
  Filer.DefineBinaryProperty(
      QStringLiteral("Picture.Data"), [this](TStream& stream) { ReadData(stream); },
      [this](TStream& stream) { WriteData(stream); }, Picture()->Graphic() != nullptr);
}

// ---- TGLPicFileImage ----------------------------------------------------------

const TGLTextureImageClass& TGLPicFileImage::StaticClass() {
  static const TGLTextureImageClass info("TGLPicFileImage", &TGLPictureImage::StaticClass(),
                                         &TGLTextureImageClass::Construct<TGLPicFileImage>);
  return info;
}

QString TGLPicFileImage::FriendlyName() const { return QStringLiteral("PicFile Image"); }
QString TGLPicFileImage::FriendlyDescription() const { return QStringLiteral("Image data is retrieved from a file."); }

void TGLPicFileImage::SetPictureFileName(const QString& value) {
  if (value == FPictureFileName) return;
  FPictureFileName = value;
  FResourceFile = value;
  // A new name earns a new warning. The flag is reset before Invalidate because the notification
  // may read the file straight away.
  FAlreadyWarnedAboutMissingFile = false;
  Invalidate();
}

void TGLPicFileImage::Invalidate() {
  // Clearing the picture with the handler attached would call Invalidate again from inside itself.
  DetachPicture();
  Picture()->SetGraphic(nullptr);
  FBitmap.reset();
  AttachPicture();
  TGLPictureImage::Invalidate();
}

TGLImage* TGLPicFileImage::GetBitmap32() {
  // The file is read whenever a working image has to be made, so a released
  // image or a new name never falls back to the error picture.
  if (FBitmap || FPictureFileName.isEmpty()) return TGLPictureImage::GetBitmap32();
  // Loading sets the picture's graphic, which must not count as a change and discard the image
  // being made. The call also makes sure FGLPicture exists for the lines below.
  DetachPicture();
  // Its destructor attaches the handler on every way out, exceptions included.
  struct TReattach {
    TGLPicFileImage* image;
    ~TReattach() { image->AttachPicture(); }
  } reattach{this};
  QString name = NeededFileName(FPictureFileName);
  const QString folder = QDir::cleanPath(ProgramFolder());
  // A relative name is taken from the program folder, without touching the
  // process's current directory (which every thread shares).
  const QString path = QDir::isRelativePath(name) ? QDir(folder).filePath(name) : name;
  if (FileStreamExists(path)) {
    // A damaged file shows the error picture (the picture stays empty); it is
    // read again with the next working image, after a change of the image.
    try {
      std::unique_ptr<TGraphic> graphic = LoadGraphicFromFile(path);
      // The graphic is null for an unknown extension; the picture is then empty and the base class
      // makes the error picture.
      FGLPicture->SetGraphic(graphic.get());
    } catch (const std::exception& error) {
      FGLPicture->SetGraphic(nullptr);
      LogUnreadablePicture(ClassName(), name, error);
    }
  } else {
    FGLPicture->SetGraphic(nullptr);
    if (!FAlreadyWarnedAboutMissingFile) {
      // Set before the message appears, so a further request for the image while it is open does
      // not bring up a second one.
      FAlreadyWarnedAboutMissingFile = true;
      ShowMessageWithCaption(
          QStringLiteral("Could not open file: %1\r\n(Current directory is %2)").arg(name, QDir::toNativeSeparators(folder)),
          QStringLiteral("Error!"));
    }
  }
  // The base class converts the picture just loaded and keeps the result in FBitmap. It finds the
  // handler detached and leaves it so.
  TGLImage* image = TGLPictureImage::GetBitmap32();
  // The size is noted now because the picture, emptied next, can no longer supply it. The pixels
  // stay in FBitmap, so the source graphic need not be held as well.
  FWidth = image->Width();
  FHeight = image->Height();
  FGLPicture->SetGraphic(nullptr);
  return image;
}

void TGLPicFileImage::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLPicFileImage*>(Source)) {
    FPictureFileName = source->FPictureFileName;
    FResourceFile = source->FResourceFile;
    return;
  }
  TGLPictureImage::Assign(Source);
}

// Stores the name of the picture file, not its pixels; LoadFromFile recognises such a file by its
// small size and lack of zero bytes.
void TGLPicFileImage::SaveToFile(const QString& fileName) {
  FResourceFile = fileName;
  const QByteArray bytes = StringToAnsi(FPictureFileName);
  WriteFileReplacing(fileName, [&](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
}

void TGLPicFileImage::LoadFromFile(const QString& fileName) {
  TGLTextureImage::LoadFromFile(fileName);
  std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  const int64_t size = stream->Size();
  QString pictureName = fileName;
  // A file under 512 bytes without a zero byte is taken as text naming the picture: 17 bytes
  // reading "textures/wall.bmp" select that file. A file of 600 bytes, or a short one containing a
  // zero byte, is taken to be the picture itself. An empty file gives an empty name.
  if (size < 512) {
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    stream->ReadBuffer(bytes.data(), bytes.size());
    if (!bytes.contains('\0')) pictureName = AnsiToString(bytes);
  }
  // Closed first, because setting the name can lead to the same file being opened again.
  stream.reset();
  SetPictureFileName(pictureName);
  // SetPictureFileName returns early when the name is unchanged, so the resource name is set here
  // for that case too.
  FResourceFile = FPictureFileName;
}

// ---- TGLCubeMapImage ----------------------------------------------------------

TGLCubeMapImage::TGLCubeMapImage(TObject* AOwner) : TGLTextureImage(AOwner) {
  // All six pictures exist from construction on, which is why the other methods use them without a
  // null check.
  for (auto& picture : FPicture) picture = std::make_unique<TPicture>();
  AttachPictures();
}

TGLCubeMapImage::~TGLCubeMapImage() = default;

const TGLTextureImageClass& TGLCubeMapImage::StaticClass() {
  static const TGLTextureImageClass info("TGLCubeMapImage", &TGLTextureImage::StaticClass(),
                                         &TGLTextureImageClass::Construct<TGLCubeMapImage>);
  return info;
}

void TGLCubeMapImage::DetachPictures() {
  for (auto& picture : FPicture) picture->OnChange = nullptr;
}

void TGLCubeMapImage::AttachPictures() {
  // A change to any one face invalidates the whole cube map.
  for (auto& picture : FPicture) picture->OnChange = [this](TObject*) { Invalidate(); };
}

void TGLCubeMapImage::BeginUpdate() {
  ++FUpdateCounter;
  DetachPictures();
}

void TGLCubeMapImage::EndUpdate() {
  if (FUpdateCounter < 1)
    RaiseAssertion(ClassName().toStdString() + ": Unbalanced Begin/EndUpdate", "texture", __LINE__);
  --FUpdateCounter;
  AttachPictures();
  if (FUpdateCounter == 0) Invalidate();
}

// The first face speaks for all six; BuildCubeMap accepts only faces of equal size.
int TGLCubeMapImage::GetWidth() { return FPicture[0]->Width(); }
int TGLCubeMapImage::GetHeight() { return FPicture[0]->Height(); }

QString TGLCubeMapImage::FriendlyName() const { return QStringLiteral("CubeMap Image"); }
QString TGLCubeMapImage::FriendlyDescription() const {
  return QStringLiteral("Image data is contain 6 pictures of cubemap faces.");
}

void TGLCubeMapImage::BuildCubeMap() {
  FImage = std::make_unique<TGLImage>();
  for (int face = 0; face < 6; ++face) {
    TGraphic* graphic = FPicture[static_cast<size_t>(face)]->Graphic();
    // One missing or empty face is enough to turn the whole image into the error picture.
    if (!graphic || graphic->Empty()) {
      FImage->SetErrorImage();
      return;
    }
    TGLImage temporary;
    // Must be set before Assign, since it affects how the bitmap's rows are taken over.
    temporary.SetVerticalReverseOnAssignFromBitmap(true);
    temporary.Assign(graphic);
    // The first face fixes the size and format of the cube map; the sizes and addresses used below
    // depend on this having been done.
    if (face == 0) {
      FImage->SetWidth(temporary.Width());
      FImage->SetHeight(temporary.Height());
      FImage->SetColorFormatDataType(temporary.ColorFormat(), temporary.DataType());
      FImage->SetInternalFormat(temporary.InternalFormat());
      FImage->SetCubeMap(true);
      FImage->SetBlank(false);
    }
    // Level 0 of a cube map holds all six faces. With 256 x 256 faces at 4 bytes per pixel it has
    // 1572864 bytes, of which one face takes 262144.
    const uint64_t faceBytes = FImage->GetLevelSizeInByte(0) / 6;
    // Every face must match the first: copying a face of another size or
    // format would read past it or leave the cube map garbled.
    if (temporary.Width() != FImage->Width() || temporary.Height() != FImage->Height() ||
        temporary.ColorFormat() != FImage->ColorFormat() || temporary.DataType() != FImage->DataType() ||
        temporary.GetLevelSizeInByte(0) != faceBytes) {
      // Starts from a fresh image, so the error picture does not inherit the cube-map settings
      // already made.
      FImage = std::make_unique<TGLImage>();
      FImage->SetErrorImage();
      return;
    }
    std::memcpy(FImage->GetLevelAddress(0, face), temporary.GetLevelAddress(0), faceBytes);
  }
}

TGLImage* TGLCubeMapImage::GetBitmap32() {
  // The cube map is rebuilt on every call, so a pointer returned by an earlier call is dead from
  // here on.
  FImage.reset();
  DetachPictures();
  try {
    BuildCubeMap();
  } catch (...) {
    AttachPictures();
    throw;
  }
  // Inside a BeginUpdate block the handlers stay off until EndUpdate.
  if (FUpdateCounter == 0) AttachPictures();
  return FImage.get();
}

void TGLCubeMapImage::ReleaseBitmap32() { FImage.reset(); }

void TGLCubeMapImage::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLCubeMapImage*>(Source)) {
    // Detached so that copying six faces causes the single Invalidate below rather than one per
    // face.
    DetachPictures();
    for (size_t face = 0; face < 6; ++face) FPicture[face]->Assign(*source->FPicture[face]);
    if (FUpdateCounter == 0) AttachPictures();
    Invalidate();
    return;
  }
  TGLTextureImage::Assign(Source);
}

void TGLCubeMapImage::SaveToFile(const QString& fileName) {
  WriteFileReplacing(fileName, [&](TStream& stream) {
    const uint8_t version[2] = {0x00, 0x01};  // the word 256, little-endian
    stream.WriteBuffer(version, 2);
    for (const auto& picture : FPicture) {
      // A face without a graphic is written as an empty bitmap, keeping the count at the six that
      // LoadFromFile expects.
      TBitmap bitmap;
      if (TGraphic* graphic = picture->Graphic()) bitmap.Assign(*graphic);
      bitmap.SaveToStream(stream);
    }
  });
}

void TGLCubeMapImage::LoadFromFile(const QString& fileName) {
  std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  // All faces are read into local bitmaps first, so a damaged file throws before any of the
  // image's own pictures is touched.
  std::array<TBitmap, 6> faces;
  try {
    uint8_t version[2] = {};
    stream->ReadBuffer(version, 2);
    if (version[0] != 0x00 || version[1] != 0x01) throw EReadError("not a cube-map file");
    for (TBitmap& face : faces) face.LoadFromStream(*stream);
  } catch (const std::exception& e) {
    // Adds the file name, and turns whatever standard exception the reading raised into an
    // EReadError.
    throw EReadError(fileName.toStdString() + ": " + e.what());
  }
  stream.reset();
  // The update block turns six picture changes into one notification.
  BeginUpdate();
  for (size_t face = 0; face < 6; ++face) FPicture[face]->SetGraphic(&faces[face]);
  EndUpdate();
}

// ---- Registries ---------------------------------------------------------------

void RegisterTextureImageClass(const TGLTextureImageClass& imageClass) {
  TTextureRegistries& registries = Registries();
  std::lock_guard guard(registries.lock);
  registries.classes.push_back(&imageClass);
}

const TGLTextureImageClass* FindTextureImageClass(const QString& className) {
  TTextureRegistries& registries = Registries();
  std::lock_guard guard(registries.lock);
  for (const TGLTextureImageClass* imageClass : registries.classes)
    if (imageClass->ClassName() == className) return imageClass;
  return nullptr;
}

std::vector<const TGLTextureImageClass*> TextureImageClasses() {
  TTextureRegistries& registries = Registries();
  std::lock_guard guard(registries.lock);
  // Returns a copy made under the lock, so callers can walk it while other threads register
  // classes.
  return registries.classes;
}

void RegisterTextureFileExtension(const QString& extension, const TGraphicClass& graphicClass) {
  TTextureRegistries& registries = Registries();
  std::lock_guard guard(registries.lock);
  const QString lower = extension.toLower();
  // Extensions are stored in lower case with a leading dot, the form LoadGraphicFromFile looks up:
  // "BMP" becomes ".bmp". The address of graphicClass is kept, so it must outlive the entry.
  registries.extensions.emplace_back(lower.startsWith(u'.') ? lower : u'.' + lower, &graphicClass);
}

// Null means the file is missing or no graphic class is known for its extension; a file that
// exists but cannot be read throws from the stream or the graphic instead.
std::unique_ptr<TGraphic> LoadGraphicFromFile(const QString& fileName) {
  if (!FileStreamExists(fileName)) return nullptr;
  // Only the part after the last dot counts, so "wall.old.BMP" is looked up as ".bmp".
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
  const TGraphicClass* graphicClass = nullptr;
  {
    TTextureRegistries& registries = Registries();
    // The lock covers just the search, so slow file reading does not hold up other threads.
    std::lock_guard guard(registries.lock);
    for (const auto& [known, cls] : registries.extensions)
      if (known == extension) {
        graphicClass = cls;
        break;
      }
  }
  // Extensions registered here take precedence; the platform's own list is asked only when none
  // matches.
  if (!graphicClass) graphicClass = PictureClassForExtension(extension);
  if (!graphicClass) return nullptr;
  std::unique_ptr<TGraphic> graphic = graphicClass->Create();
  std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  graphic->LoadFromStream(*stream);
  return graphic;
}

void TextureUnitInitialization() {
  // Each class goes into the list of image classes above and also into the general class registry.
  // The lists do not check for duplicates, so a second call without TextureUnitFinalization in
  // between would add every entry again.
  for (const TGLTextureImageClass* imageClass :
       {&TGLBlankImage::StaticClass(), &TGLPersistentImage::StaticClass(), &TGLPicFileImage::StaticClass(),
        &TGLCubeMapImage::StaticClass()}) {
    RegisterTextureImageClass(*imageClass);
    RegisterClass(*imageClass);
  }
  RegisterTextureFileExtension(QStringLiteral(".bmp"), TBitmap::StaticClass());
}

// Afterwards FindTextureImageClass returns null for every name, and LoadGraphicFromFile has only
// the platform's list to go by.
void TextureUnitFinalization() {
  TTextureRegistries& registries = Registries();
  std::lock_guard guard(registries.lock);
  registries.classes.clear();
  registries.extensions.clear();
}
