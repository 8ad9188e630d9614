#pragma once
// The registry of picture file formats: each has a file extension (without the
// dot), a description and its graphic class, in registration order. The
// toolkit registers "bmp" (TBitmap), "jpg" and "jpeg" (TJPEGImage) and "png"
// (TPngImage) before the first look-up.
//
// Threads: any; the registry is locked.

#include <QString>

#include <vector>

struct TGraphicClass;

struct TPictureFileFormat {
  QString Extension;
  QString Description;
  const TGraphicClass* GraphicClass = nullptr;
};

// Appends a format (an extension already registered is registered once more
// behind the others; look-ups find the first).
void RegisterFileFormat(const QString& extension, const QString& description, const TGraphicClass& graphicClass);
std::vector<TPictureFileFormat> RegisteredFileFormats();
// The class of the first format whose extension (without its dot) equals
// extension regardless of letter case; nullptr when none.
const TGraphicClass* GraphicClassForFileExtension(const QString& extension);
// The registered class of that name (exact); nullptr when none.
const TGraphicClass* GraphicClassByName(const QString& className);
// A file-dialog filter of the formats: "All (*.a;*.b)|*.a;*.b|" then one
// "Description (*.ext)|*.ext" pair per format.
QString GraphicFilter();
