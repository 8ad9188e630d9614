#include "profiledata/palette_stream_library.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace {

// How often a change is made again when a writer that takes no merge lock
// replaced the library between this one's read and its write (the guard
// refuses that write).
constexpr int kChangeAttempts = 5;

enum class TChangeEnd : uint8_t { Written, NothingToWrite, ReadFailed, WriteFailed };

// Reads the library and writes what change makes of its streams (nullopt:
// nothing to write), as one step no other merge of the library enters (a
// failure to take it is a write failure); again when a writer that takes no
// merge lock replaced the file meanwhile.
// A failure leaves its exception in error. With missingIsEmpty a library
// that is not there has no palettes; otherwise it is a read failure.
TChangeEnd ChangeLibrary(const QString& fileName, bool missingIsEmpty,
                         const std::function<std::optional<QByteArray>(std::vector<QByteArray>)>& change,
                         std::exception_ptr& error) {
  // The other program's change cannot come between this read and this write.
  std::optional<TMergeLock> lock;
  try {
    lock.emplace(fileName);
  } catch (const EStreamError&) {
    error = std::current_exception();
    return TChangeEnd::WriteFailed;
  }
  for (int attempt = 1;; ++attempt) {
    std::vector<QByteArray> streams;
    try {
      // A named pipe in the library's place is refused, not waited on.
      const bool none = missingIsEmpty && !QFileInfo::exists(fileName);
      streams = SplitPaletteStreams(none ? QByteArray() : ReadRegularFile(fileName));
    } catch (const EStreamError&) {
      error = std::current_exception();
      return TChangeEnd::ReadFailed;
    }
    const std::optional<QByteArray> after = change(std::move(streams));
    if (!after) return TChangeEnd::NothingToWrite;
    try {
      WriteFileReplacing(fileName, [&](TStream& out) { out.WriteBuffer(after->constData(), after->size()); });
      return TChangeEnd::Written;
    } catch (const EFileRefused&) {
      if (attempt < kChangeAttempts && FileChangedSinceKnown(fileName)) continue;
      error = std::current_exception();
    } catch (const EStreamError&) {
      error = std::current_exception();
    }
    return TChangeEnd::WriteFailed;
  }
}

QByteArray Joined(const std::vector<QByteArray>& streams) {
  QByteArray bytes;
  for (const QByteArray& stream : streams) bytes += stream;
  return bytes;
}

}  // namespace

std::vector<TPaletteLibraryRecord> ReadPaletteLibrary(const QString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  std::vector<TPaletteLibraryRecord> records;
  const int64_t size = file.Size();
  while (file.Position() < size) {
    TPaletteLibraryRecord record;
    record.Position = file.Position();
    record.Points = ReadPaletteStream(file);
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<QByteArray> ReadablePaletteStreams(const QByteArray& library, bool& damaged) {
  TMemoryStream stream(library);
  std::vector<QByteArray> streams;
  damaged = false;
  while (stream.Position() < stream.Size()) {
    const int64_t start = stream.Position();
    try {
      ReadPaletteStream(stream);
    } catch (const EReadError&) {
      damaged = true;
      break;
    }
    streams.push_back(library.sliced(static_cast<qsizetype>(start), static_cast<qsizetype>(stream.Position() - start)));
  }
  return streams;
}

std::vector<QByteArray> SplitPaletteStreams(const QByteArray& library) {
  bool damaged = false;
  std::vector<QByteArray> streams = ReadablePaletteStreams(library, damaged);
  if (damaged) throw EReadError();
  return streams;
}

int64_t AppendPaletteToLibrary(const QString& fileName, const std::vector<TPalettePoint>& points) {
  TMemoryStream added;
  WritePaletteStream(added, points);
  int64_t position = 0;
  std::exception_ptr error;
  const auto append = [&](const std::vector<QByteArray>& streams) -> std::optional<QByteArray> {
    const QByteArray before = Joined(streams);
    position = before.size();
    return before + added.Bytes();
  };
  if (ChangeLibrary(fileName, true, append, error) != TChangeEnd::Written) std::rethrow_exception(error);
  return position;
}

namespace {

// The most cells the matching of a listing against the library weighs (a
// listing and a library of 4096 palettes each): far more palettes than a
// program lists, and a few tens of milliseconds.
constexpr size_t kMaxMatchedCells = size_t{1} << 24;

}  // namespace

int FindListedPalette(const std::vector<QByteArray>& now, const std::vector<QByteArray>& listed, int index) {
  if (index < 0 || index >= static_cast<int>(listed.size())) return -1;
  if (now == listed) return index;
  const size_t n = listed.size();
  const size_t m = now.size();
  if (n * (m + 1) > kMaxMatchedCells) return -1;
  // Streams as numbers, equal bytes the same number.
  QHash<QByteArray, int> numbers;
  const auto numbered = [&numbers](const std::vector<QByteArray>& streams) {
    std::vector<int> out;
    out.reserve(streams.size());
    for (const QByteArray& stream : streams) {
      auto number = numbers.constFind(stream);
      if (number == numbers.cend()) number = numbers.insert(stream, static_cast<int>(numbers.size()));
      out.push_back(*number);
    }
    return out;
  };
  const std::vector<int> was = numbered(listed);
  const std::vector<int> is = numbered(now);
  const auto at = static_cast<size_t>(index);
  // The listing's palettes are matched with the library's in order, as many
  // as can be (the other program added and removed palettes, it never moved
  // one): before[j] matches the listing before the palette with the first j
  // of the library, after[j] the listing behind it with the library from j on.
  std::vector<int> before(m + 1, 0), after(m + 1, 0), row(m + 1, 0);
  for (size_t i = 0; i < at; ++i) {
    for (size_t j = 1; j <= m; ++j)
      row[j] = was[i] == is[j - 1] ? before[j - 1] + 1 : std::max(before[j], row[j - 1]);
    std::swap(before, row);
  }
  std::fill(row.begin(), row.end(), 0);
  for (size_t i = n; i-- > at + 1;) {
    for (size_t j = m; j-- > 0;) row[j] = was[i] == is[j] ? after[j + 1] + 1 : std::max(after[j], row[j + 1]);
    std::swap(after, row);
  }
  // The most matched with the palette left out, and with it matched at j.
  int without = 0;
  for (size_t j = 0; j <= m; ++j) without = std::max(without, before[j] + after[j]);
  int with = -1;
  for (size_t j = 0; j < m; ++j)
    if (is[j] == was[at]) with = std::max(with, before[j] + 1 + after[j + 1]);
  // A best matching that leaves it out: it may be the one gone, an equal
  // one left elsewhere being another.
  if (with <= without) return -1;
  // Its places in the best matchings: one, or equal neighbours, whichever
  // of which is the same to remove or to read.
  int first = -1;
  for (size_t j = 0; j < m; ++j) {
    if (is[j] != was[at] || before[j] + 1 + after[j + 1] != with) continue;
    if (first < 0) {
      first = static_cast<int>(j);
      continue;
    }
    for (size_t k = static_cast<size_t>(first); k < j; ++k)
      if (is[k] != was[at]) return -1;
  }
  return first;
}

std::optional<QByteArray> ListedPaletteNow(const QString& fileName, const std::vector<QByteArray>& listed, int index) {
  bool damaged = false;
  std::vector<QByteArray> now = ReadablePaletteStreams(ReadRegularFile(fileName), damaged);
  const int at = FindListedPalette(now, listed, index);
  if (at >= 0) return std::move(now[static_cast<size_t>(at)]);
  // It may be the damaged one.
  if (damaged) throw EReadError();
  return std::nullopt;
}

TPaletteRemoval RemovePaletteFromLibrary(const QString& fileName, const std::vector<QByteArray>& listed, int index) {
  if (index < 0 || index >= static_cast<int>(listed.size())) return prNoSuchPalette;
  std::exception_ptr error;
  const TChangeEnd end = ChangeLibrary(
      fileName, false,
      [&](std::vector<QByteArray> streams) -> std::optional<QByteArray> {
        const int at = FindListedPalette(streams, listed, index);
        if (at < 0) return std::nullopt;
        streams.erase(streams.begin() + at);
        return Joined(streams);
      },
      error);
  switch (end) {
    case TChangeEnd::Written: return prRemoved;
    case TChangeEnd::NothingToWrite: return prNoSuchPalette;
    case TChangeEnd::ReadFailed: return prUnreadable;
    case TChangeEnd::WriteFailed: return prWriteFailed;
  }
  return prWriteFailed;
}
