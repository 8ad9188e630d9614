/*
 * Maps file extensions and class names to graphic classes through one locked list. Each look-up,
 * and the filter text, works on a copy from RegisteredFileFormats, so the lock is held only while
 * the list is copied or extended.
 */
#include "platform/ui/picture_formats.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/graphic.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/png_image.h"

#include <mutex>

namespace {

struct TFormatRegistry {
  std::mutex lock;
  std::vector<TPictureFileFormat> formats;
};

TFormatRegistry& Registry() {
  // Built once, on first use, even when threads race for it, and never deleted, so it can still be
  // used while the program exits. The built-in formats come first and win over later ones with the
  // same extension.
  static TFormatRegistry* registry = [] {
    auto* made = new TFormatRegistry;
    made->formats = {
        {QStringLiteral("bmp"), QStringLiteral("Bitmaps"), &TBitmap::StaticClass()},
        {QStringLiteral("jpg"), QStringLiteral("JPEG Image File"), &TJPEGImage::StaticClass()},
        {QStringLiteral("jpeg"), QStringLiteral("JPEG Image File"), &TJPEGImage::StaticClass()},
        {QStringLiteral("png"), QStringLiteral("Portable Network Graphics"), &TPngImage::StaticClass()},
    };
    return made;
  }();
  return *registry;
}

}  // namespace

void RegisterFileFormat(const QString& extension, const QString& description, const TGraphicClass& graphicClass) {
  TFormatRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  // Only the address is kept: graphicClass must live as long as the registry is used.
  registry.formats.push_back({extension, description, &graphicClass});
}

std::vector<TPictureFileFormat> RegisteredFileFormats() {
  TFormatRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  return registry.formats;
}

const TGraphicClass* GraphicClassForFileExtension(const QString& extension) {
  for (const TPictureFileFormat& format : RegisteredFileFormats())
    if (format.Extension.compare(extension, Qt::CaseInsensitive) == 0) return format.GraphicClass;
  return nullptr;
}

const TGraphicClass* GraphicClassByName(const QString& className) {
  for (const TPictureFileFormat& format : RegisteredFileFormats())
    if (format.GraphicClass->Name == className) return format.GraphicClass;
  return nullptr;
}

QString GraphicFilter() {
  const std::vector<TPictureFileFormat> formats = RegisteredFileFormats();
  QStringList patterns;
  for (const TPictureFileFormat& format : formats) patterns << "*." + format.Extension;
  const QString all = patterns.join(u';');
  // With just bmp and png this gives "All (*.bmp;*.png)|*.bmp;*.png", and the loop adds "|Bitmaps
  // (*.bmp)|*.bmp" and the png pair.
  QString filter = "All (" + all + ")|" + all;
  for (const TPictureFileFormat& format : formats)
    filter += "|" + format.Description + " (*." + format.Extension + ")|*." + format.Extension;
  return filter;
}
