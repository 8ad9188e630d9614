#pragma once
// The palette library: palette streams one after another from position 0, with
// no header and no count (the file "palset" in the program folder). A palette is
// known by the position where its stream starts in one reading of the file,
// and, across readings, by its stream's bytes: palettes have no other name.
//
// Both programs change the library while the other runs, so each change reads
// the file again just before it writes, and applies to what the file holds
// then: a palette is added behind the palettes there now, and removed where it
// is now. The new library is written beside the old one and put in its place.
// The read and the write are one step that no other change of the library
// enters, of this program or the other (TMergeLock, replacing_file.h); a
// change that cannot be made so is not made, and fails as a write.

#include "profiledata/palette_stream.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TPaletteLibraryRecord {
  int64_t Position = 0;
  // nullopt for a stream with a count of 0 or 1, which holds no palette: a reader
  // loading it keeps the palette it had.
  std::optional<std::vector<TPalettePoint>> Points;
};

// Walks the library from the start until the position reaches the file size,
// noting each palette's position and reading it. EFOpenError when the file
// cannot be opened; EReadError when a stream is cut short or its count is beyond
// what the file holds (nothing is returned then).
std::vector<TPaletteLibraryRecord> ReadPaletteLibrary(const QString& fileName);

// The bytes of each palette stream of a library's bytes, in order. EReadError
// when a stream is cut short or its count is beyond what the bytes hold.
std::vector<QByteArray> SplitPaletteStreams(const QByteArray& library);
// The same up to the first stream that does not read (damaged is then set):
// the palettes a listing of a damaged library shows.
std::vector<QByteArray> ReadablePaletteStreams(const QByteArray& library, bool& damaged);

// Appends a palette behind the palettes the library holds now (creating the
// file when it does not exist) and returns the position where its stream
// starts. EFCreateError or EFOpenError when the file cannot be made or opened
// (or the other program's change kept this one out);
// EReadError, writing nothing, when the library does not read to its end (a
// palette behind a cut one would not read either).
int64_t AppendPaletteToLibrary(const QString& fileName, const std::vector<TPalettePoint>& points);

// Where the palette a listing showed at index (listed: that listing's streams)
// is among the library's streams now. Palettes are added and removed, never
// moved, so the listing is matched with the library in order, by bytes, as
// many palettes as can be: the palette is where every best matching puts it
// (of equal neighbours, the first). -1 when it is no longer there, and when
// its place cannot be told: a best matching leaves it out (of two equal
// palettes one is gone, and an equal one left may be another's place) or puts
// it in places apart. A listing that is the library now gives index itself.
int FindListedPalette(const std::vector<QByteArray>& now, const std::vector<QByteArray>& listed, int index);

// The stream of the palette a listing showed at index, read from the library
// as it is now (FindListedPalette); nullopt when it is no longer there.
// EFOpenError when the library cannot be opened; EReadError when the palette
// is not among the streams before a damage of the library.
std::optional<QByteArray> ListedPaletteNow(const QString& fileName, const std::vector<QByteArray>& listed, int index);

// What RemovePaletteFromLibrary did.
enum TPaletteRemoval : uint8_t {
  prRemoved,
  // The index names no palette of the listing, or the palette is no longer in
  // the library; nothing changed.
  prNoSuchPalette,
  // The library could not be opened, or one of its streams does not read;
  // nothing changed.
  prUnreadable,
  // The new library could not be written; the old one stays as it was.
  prWriteFailed,
};

// Removes the palette a listing of the library showed at index (0 = the
// first): listed holds that listing's streams (SplitPaletteStreams,
// TPaletteStrips::Streams). The palette is looked for in the library as it is
// now (FindListedPalette). The other palettes keep their bytes and their order.
TPaletteRemoval RemovePaletteFromLibrary(const QString& fileName, const std::vector<QByteArray>& listed, int index);
