#pragma once
// One fuzz input through the 3D model file reader, shared by the libFuzzer
// target and the normal suite (tests/view3d/model_file_fuzz_test.cpp).
//
// Input: the model file's bytes.
// Checked for every input:
// - nothing but a stream error leaves the reader, and a stream error only for
//   a file it could not read;
// - a file whose layout was accepted keeps the format's limits (counts all 0 or
//   1 .. 32001, Count0map + Count1map = CountX CountZ, finite positive steps,
//   exactly its layout's length), its map and columns read whole into a volume
//   whose map holds only 0 and 1 and Count1map columns;
// - written again, it gives the same bytes but for the caption's tail after a
//   zero unit and the reserved bytes (readers ignore both).

#include "platform/rtl/streams.h"
#include "tests/fuzz/fuzz_scratch_folder.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "view3d/interpol_volume.h"
#include "view3d/model_file.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace model_file_fuzz {

// A 3 x 2 x 4 volume with columns at (0, 1), (2, 0) and (2, 3).
inline QByteArray SampleModel(bool columns, bool volume) {
  T3DInterpol v;
  TModelHeader h;
  h.Caption = QStringLiteral("C:\\survey\\Site.mpsgpr");
  h.dStepXa = 0.25f, h.dStepYa = 0.01f, h.dStepZa = 0.5f;
  h.Start = {{{3.5f, -2, 1}}};
  h.End = {{{1, 0, 3}}};
  h.AreaCountAmp[127] = 6;
  if (volume) {
    v.createiMap(3, 4);
    if (columns)
      for (const auto& [i, k] : {std::pair{0, 1}, std::pair{2, 0}, std::pair{2, 3}}) v.SetMapAt(i, k, 1);
    v.createiPnt(2);
    h.CountX = 3, h.CountY = 2, h.CountZ = 4;
    h.Count1map = columns ? 3 : 0;
    h.Count0map = 12 - h.Count1map;
    h.NecessaryRamMB = 1;
  }
  TMemoryStream stream;
  WriteModelFile(stream, h, volume ? &v : nullptr, {});
  return stream.Bytes();
}

inline TFuzzSeeds Seeds() {
  return {{QStringLiteral("columns"), SampleModel(true, true)},
          {QStringLiteral("no_columns"), SampleModel(false, true)},
          {QStringLiteral("no_volume"), SampleModel(false, false)}};
}

inline std::string ReadModelFileOnce(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString name = FuzzScratchFolder().filePath(QStringLiteral("input.mp3dmodel"));
  {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
      return "the input could not be written";
  }
  TModelHeader h;
  T3DInterpol volume;
  TModelCheck check = mcDamaged;
  try {
    TFileStream in(name, fmOpenRead | fmShareDenyWrite);
    check = CheckModelFile(in, h);
    if (check != mcOk) return check == mcVersion && h.Version <= ModelFileVersion ? "a readable version refused" : "";
    const bool empty = h.CountX == 0 && h.CountY == 0 && h.CountZ == 0;
    const auto inRange = [](int32_t n) { return n >= 1 && n <= 32001; };
    if (!empty && !(inRange(h.CountX) && inRange(h.CountY) && inRange(h.CountZ))) return "counts out of range";
    if (int64_t{h.Count0map} + h.Count1map != int64_t{h.CountX} * h.CountZ) return "map counts do not add up";
    if (!(h.dStepXa > 0 && h.dStepYa > 0 && h.dStepZa > 0) || !std::isfinite(h.dStepXa) ||
        !std::isfinite(h.dStepYa) || !std::isfinite(h.dStepZa))
      return "a step that is no positive number";
    if (h.FileSize() != static_cast<int64_t>(size)) return "a file longer or shorter than its layout";
    if (h.HoldsVolume()) {
      // The map is checked as it is read: bytes 0 or 1, Count1map of them 1.
      const QByteArray map = bytes.mid(1600, static_cast<qsizetype>(h.CountX) * h.CountZ);
      const bool mapWhole = std::all_of(map.begin(), map.end(), [](char b) { return b == 0 || b == 1; }) &&
                            map.count('\1') == h.Count1map;
      if (!volume.createiMap(h.CountX, h.CountZ)) return "the map could not be made";
      if (ReadModelMap(in, volume, h.Count1map) != mapWhole)
        return mapWhole ? "a whole map refused" : "a damaged map accepted";
      if (!mapWhole) return "";
      if (!volume.createiPnt(h.CountY) || !ReadModelColumns(in, volume, {})) return "the accepted columns did not read";
      int64_t columns = 0;
      for (int32_t i = 0; i < h.CountX; ++i)
        for (int32_t k = 0; k < h.CountZ; ++k) {
          if (volume.MapAt(i, k) > 1) return "a map byte other than 0 and 1";
          columns += volume.Column(i, k) ? 1 : 0;
        }
      if (columns != h.Count1map) return "not Count1map columns";
    }
  } catch (const EStreamError&) {
    return check == mcOk ? "an accepted file could not be read" : "";
  } catch (const std::exception& e) {
    return std::string("the reader threw: ") + e.what();
  }
  TMemoryStream again;
  WriteModelFile(again, h, h.HoldsVolume() ? &volume : nullptr, {});
  QByteArray written = again.Bytes();
  QByteArray expected = bytes;
  // The caption as read ends at its first zero unit; the reserved bytes are
  // skipped and written as zeros.
  const qsizetype reserved = 1600 + static_cast<qsizetype>(h.CountX) * h.CountZ;
  for (QByteArray* b : {&written, &expected}) {
    b->replace(8, 512, QByteArray(512, '\0'));
    b->replace(reserved, 256, QByteArray(256, '\0'));
  }
  if (written != expected) return "written again, the file is not the same";
  return {};
}

}  // namespace model_file_fuzz
