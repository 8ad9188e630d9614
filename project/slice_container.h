#pragma once
// Pictures of the depth slices: single PNG files and the slice container ".spng"
// that the 3D view writes.
//
// Container layout (little-endian): bytes 0..3 "SPNG"; bytes 4..11 the image count
// n (64-bit); from byte 12 a table of n + 11 64-bit file offsets; entry i is where
// image i's PNG data starts (0: not stored) and the image ends where entry i + 1
// says, or at the end of the file when that entry is 0; the images follow the
// table.
//
// A container is trusted no further than it checks out: a regular file, n >= 1
// with its whole table inside the file, 0 <= i < n, a start at or past the table's
// end, an end past the start and inside the file, and bytes that decode as a PNG
// picture (whose chunks, each checked against the bytes there are before the
// decoder sees them, claim no more than the image holds). Otherwise nothing
// changes and the routine returns false. A picture's bytes are read only once
// its first ones show the PNG signature.
//
// User-interface thread (the bitmaps draw through the toolkit's codecs).

#include <QString>

#include <cstdint>
#include <optional>

class TCustomBitmap32;

// Image `index` of the container into the bitmap; true when it was loaded, else
// why not in *refusal (when given): the file's open refused, the container's
// damage, or the picture's.
bool LoadSpngImage(TCustomBitmap32& bitmap, const QString& fileName, int index, QString* refusal = nullptr);

// Image `index` of the container saved as the PNG file pngFileName (its bytes as
// stored, once they have decoded). The file is written beside the target under a
// temporary name and put in its place only when complete: a failure leaves any old
// file as it was. True when the file was written.
bool ExtractSpngImage(const QString& fileName, int index, const QString& pngFileName);

// The number of pictures the container says it holds, once its header and
// table check out; nothing for a file that is no container or cannot be read.
std::optional<int64_t> SpngImageCount(const QString& fileName);

// A PNG file into the bitmap; true when it was loaded. Anything else (a missing
// file, no regular file, another picture format, a damaged PNG, checked as in a
// container) leaves the bitmap unchanged and says why in *refusal (when given).
bool LoadPngImage(TCustomBitmap32& bitmap, const QString& fileName, QString* refusal = nullptr);
