#pragma once
// Plain file passes, the yardsticks of the file benchmarks: bytes read (and
// written) through QFile in 1 MiB pieces, parsed by nobody.

#include "platform/rtl/streams.h"
#include "profiledata/frn_header.h"
#include "profiledata/setting_data.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <utility>
#include <vector>

namespace bench_plain_reads {

constexpr int64_t kPiece = 1 << 20;

// A byte range of a file: first, end.
using TRange = std::pair<int64_t, int64_t>;

// The header of every channel record of a file, from its start to its raw
// samples: what a load without the samples reads. A container's own header
// comes first. Found once, before the timing (empty when the file is no record
// or container).
inline std::vector<TRange> RecordHeaders(const QString& fileName) {
  std::vector<TRange> ranges;
  try {
    TFileStream in(fileName, fmOpenRead | fmShareDenyNone);
    char magic[sizeof frn_container::Magic] = {};
    int64_t at = 0;
    if (in.Read(magic, sizeof magic) == sizeof magic && std::equal(magic, magic + sizeof magic, frn_container::Magic)) {
      uint32_t headerEnd = 0;
      in.SetPosition(frn_container::EndOfHeaderOffset);
      in.ReadBuffer(&headerEnd, sizeof headerEnd);
      ranges.push_back({0, headerEnd});
      at = headerEnd;
    }
    for (int64_t blockStart = 0, size = 0, recordEnd = 0;
         at < in.Size() && TSettingData::FindRawValue(in, blockStart, size, recordEnd, at); at = recordEnd)
      ranges.push_back({at, blockStart});
  } catch (const EStreamError&) {
    ranges.clear();
  }
  return ranges;
}

// Opens the file and reads the ranges; false when it cannot.
inline bool ReadRanges(const QString& fileName, const std::vector<TRange>& ranges, std::vector<char>& buffer) {
  QFile in(fileName);
  if (!in.open(QIODevice::ReadOnly)) return false;
  for (const auto& [first, end] : ranges) {
    if (!in.seek(first)) return false;
    for (int64_t left = end - first; left > 0;) {
      const int64_t n = std::min(left, kPiece);
      buffer.resize(static_cast<size_t>(std::max<int64_t>(n, static_cast<int64_t>(buffer.size()))));
      if (in.read(buffer.data(), n) != n) return false;
      left -= n;
    }
  }
  return true;
}

// Reads the whole file; with a target, writes it as every replacing write
// does: into a new file beside the target, flushed to the disk, renamed over
// the target, and the folder flushed so that the rename lasts.
inline bool PlainCopy(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QString part = target + QStringLiteral(".part");
  QFile out(part);
  if (!target.isEmpty() && (QFile::remove(part), !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))) return false;
  std::vector<char> piece(kPiece);
  for (;;) {
    const qint64 n = in.read(piece.data(), kPiece);
    if (n < 0) return false;
    if (n == 0) break;
    if (!target.isEmpty() && out.write(piece.data(), n) != n) return false;
  }
  if (target.isEmpty()) return true;
  if (!out.flush() || fsync(out.handle()) != 0) return false;
  out.close();
  if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) return false;
  const int folder = open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
  if (folder < 0) return false;
  const bool synced = fsync(folder) == 0;
  close(folder);
  return synced;
}

}  // namespace bench_plain_reads
