// The bitmap and the toolkit's pictures: assignment from and to a toolkit
// TBitmap and an image, and the pictures a stream or a file holds beside the
// 32-bit BMP. Pictures draw themselves on the device backend's image, so this
// file works with toolkit images directly.

#include "raster/bitmap32.h"

#include "raster/backends.h"
#include "raster/coordinate_helpers.h"

#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"

#include <QPainter>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Every pixel whose colour bytes equal those of Key gets alpha 0 (colour kept).
void ClearAlphaOfColor(TCustomBitmap32& Bitmap, TColor32 Key) {
  const TColor32 rgb = Key & 0x00FFFFFFu;
  PColor32 p = Bitmap.Bits();
  const int64_t n = int64_t{Bitmap.Width()} * Bitmap.Height();
  for (int64_t i = 0; i < n; ++i)
    if ((p[i] & 0x00FFFFFFu) == rgb) p[i] = rgb;
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kPngSignatureSize = 8;

bool StartsAsPng(const char* data, qsizetype size) {
  return size >= kPngSignatureSize && std::memcmp(data, kPngSignature, kPngSignatureSize) == 0;
}

uint32_t BigEndian32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

// A PNG picture's chunks are walked before a decoder sees them. Each chunk
// states its length, and the decoder takes memory for what a chunk claims
// before it finds the bytes missing: a 1 KB file claiming 2^31 - 1 bytes in one
// chunk would take gigabytes and half a minute. Every chunk up to IEND must lie
// in the bytes there are; anything else refuses the picture, naming the chunk.
void CheckPngChunks(const QByteArray& data) {
  const qsizetype size = data.size();
  qsizetype at = kPngSignatureSize;
  while (at < size) {
    // The length and the type come first, the data and a 4-byte check sum after them.
    if (size - at < 8)
      throw EInvalidGraphicOperation("The PNG picture ends inside the chunk at byte " + std::to_string(at) + ".");
    const uint32_t length = BigEndian32(data.constData() + at);
    const std::string type(data.constData() + at + 4, 4);
    const qsizetype follow = size - at - 8;
    if (uint64_t{length} + 4 > static_cast<uint64_t>(follow))
      throw EInvalidGraphicOperation("The PNG picture is damaged: the chunk at byte " + std::to_string(at) +
                                     " claims " + std::to_string(length) + " bytes and its check sum, and only " +
                                     std::to_string(follow) + " bytes follow.");
    if (type == "IEND") return;
    at += 12 + static_cast<qsizetype>(length);
  }
}

// A painting of the canvas in progress ends before another painter starts.
void FlushCanvas(TCustomBitmap32& bitmap) {
  if (auto* canvas = Supports<ICanvasSupport>(&bitmap); canvas != nullptr && canvas->CanvasAllocated())
    canvas->GetCanvas()->Flush();
}

}  // namespace

void TCustomBitmap32::Assign(TObject* Source) {
  BeginUpdate();
  try {
    if (Source == nullptr) {
      SetSize(0, 0);
    } else if (auto* bitmap = dynamic_cast<TCustomBitmap32*>(Source)) {
      bitmap->CopyPixelsInto(this);
      bitmap->CopyPropertiesInto(this);
    } else if (auto* graphic = dynamic_cast<TBitmap*>(Source)) {
      ImportBitmap(*graphic);
    } else {
      RaiseAssignError(ClassNameOf(*Source), ClassNameOf(*this));
    }
  } catch (...) {
    EndUpdate();
    Changed();
    throw;
  }
  EndUpdate();
  Changed();
}

void TCustomBitmap32::Assign(const QImage& Picture) {
  BeginUpdate();
  try {
    ImportPicture(Picture);
  } catch (...) {
    EndUpdate();
    Changed();
    throw;
  }
  EndUpdate();
  Changed();
}

void TCustomBitmap32::AssignTo(TObject* Dest) {
  if (auto* graphic = dynamic_cast<TBitmap*>(Dest)) {
    ExportBitmap(*graphic);
    return;
  }
  RaiseAssignError(ClassNameOf(*this), Dest != nullptr ? ClassNameOf(*Dest) : QStringLiteral("nil"));
}

void TCustomBitmap32::AssignTo(QImage& Picture) {
  if (Empty()) {
    Picture = QImage();
    return;
  }
  Picture = QImage(FWidth, FHeight, QImage::Format_ARGB32);
  for (int y = 0; y < FHeight; ++y) std::memcpy(Picture.scanLine(y), ScanLine(y), size_t(FWidth) * 4);
}

// Plain import with fill colour 0; the alpha is reset to 255 unless the bitmap
// has 32 bits per pixel, whose fourth bytes are copied as they are (a 32-bit
// block copy keeps them). A transparent bitmap's background pixels then get
// alpha 0.
void TCustomBitmap32::ImportBitmap(TBitmap& Graphic) {
  TCustomBackend* saved = nullptr;
  DemandBackendSupport(this, {IDeviceContextSupport::IID, ICanvasSupport::IID}, rqAny, true, saved);
  try {
    SetSize(Graphic.Width(), Graphic.Height());
    if (!Empty()) {
      Clear(0);
      auto* deviceContext = Supports<IDeviceContextSupport>(this);
      auto* canvas = Supports<ICanvasSupport>(this);
      if (deviceContext == nullptr && canvas == nullptr) throw ERasterError("Inpropriate Backend");
      if (Graphic.PixelFormat() == pf32bit) {
        if (!FMeasuringMode) {
          FlushCanvas(*this);
          for (int y = 0; y < FHeight; ++y) std::memcpy(ScanLine(y), Graphic.ScanLine(y), size_t(FWidth) * 4);
        }
      } else if (deviceContext != nullptr) {
        deviceContext->Draw(BoundsRect(), TRect{0, 0, FWidth, FHeight}, Graphic.Image());
      } else {
        canvas->GetCanvas()->StretchDraw(BoundsRect(), Graphic);
      }
      if (Graphic.PixelFormat() != pf32bit) ResetAlpha(255);
      if (Graphic.Transparent() && !FMeasuringMode) ClearAlphaOfColor(*this, ToColor32(Graphic.TransparentColor()));
    }
  } catch (...) {
    RevertBackend(this, saved);
    throw;
  }
  RevertBackend(this, saved);
  if (auto* fonts = Supports<IFontSupport>(this)) fonts->GetFont()->Assign(*Graphic.Canvas()->Font());
}

// Plain import of any other picture: drawn over white, then alpha 255.
void TCustomBitmap32::ImportPicture(const QImage& Picture) {
  TCustomBackend* saved = nullptr;
  DemandBackendSupport(this, {IDeviceContextSupport::IID, ICanvasSupport::IID}, rqAny, true, saved);
  try {
    SetSize(Picture.width(), Picture.height());
    if (!Empty()) {
      Clear(0xFFFFFFFFu);
      auto* deviceContext = Supports<IDeviceContextSupport>(this);
      if (deviceContext == nullptr) throw ERasterError("Inpropriate Backend");
      if (!FMeasuringMode) {
        FlushCanvas(*this);
        QPainter painter(deviceContext->GetHandle());
        painter.drawImage(QPoint(0, 0), Picture);
      }
      ResetAlpha(255);
    }
  } catch (...) {
    RevertBackend(this, saved);
    throw;
  }
  RevertBackend(this, saved);
}

// The target becomes pf32bit of this size with the pixels copied whole (B, G, R,
// then the alpha in the fourth byte), as a block copy between 32-bit pictures.
void TCustomBitmap32::ExportBitmap(TBitmap& Graphic) {
  Graphic.SetPixelFormat(pf32bit);
  Graphic.SetSize(FWidth, FHeight);
  if (auto* fonts = Supports<IFontSupport>(this)) Graphic.Canvas()->Font()->Assign(*fonts->GetFont());
  if (Empty()) return;
  for (int y = 0; y < FHeight; ++y) std::memcpy(Graphic.ScanLine(y), ScanLine(y), size_t(FWidth) * 4);
}

// The toolkit bitmap reads the image at the stream's position (any BMP layout it
// knows, every size checked against the stream); the bitmap changes only once
// the picture has been read.
void TCustomBitmap32::LoadPictureFromStream(TStream& Stream) {
  TBitmap bitmap;
  bitmap.LoadFromStream(Stream);
  Assign(&bitmap);
}

void TCustomBitmap32::LoadFromFile(const QString& FileName) {
  QByteArray png;
  {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    char header[54];
    const int64_t got = stream.Read(header, sizeof header);
    if (got >= 2 && header[0] == 'B' && header[1] == 'M') {
      stream.Seek(-got, soCurrent);
      LoadFromStream(stream);
      return;
    }
    // A PNG is read whole, to be checked before it is decoded.
    if (StartsAsPng(header, got)) {
      stream.SetPosition(0);
      png.resize(stream.Size());
      stream.ReadBuffer(png.data(), png.size());
    }
  }
  if (!png.isEmpty()) {
    LoadFromBytes(png);
    return;
  }
  QImage picture;
  if (!picture.load(FileName)) throw EInvalidGraphicOperation("Unknown picture format: " + FileName.toStdString());
  Assign(picture);
}

void TCustomBitmap32::LoadFromBytes(const QByteArray& Data) {
  if (Data.size() >= 2 && Data[0] == 'B' && Data[1] == 'M') {
    TMemoryStream stream(Data);
    LoadFromStream(stream);
    return;
  }
  if (StartsAsPng(Data.constData(), Data.size())) CheckPngChunks(Data);
  QImage picture;
  if (!picture.loadFromData(Data)) throw EInvalidGraphicOperation("Unknown picture format");
  Assign(picture);
}
