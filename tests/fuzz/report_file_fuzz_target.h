#pragma once
// One fuzz input through the report file reader, shared by the libFuzzer
// target and the normal suite (tests/report/report_file_fuzz_test.cpp).
//
// Input: the report file's bytes (a small readable picture beside it).
// Checked for every input:
// - no exception leaves LoadReportFile;
// - a damaged or refused file says why, a file read whole says nothing;
// - what was read keeps the format's limits (at most 2001 shapes, kinds 0 to
//   10, node counts 0 to 9999 matching the nodes, no shape larger than the
//   largest picture), and written again it reads back as the same number of
//   shapes without a message.
//
// Needs a QApplication (the picture is a toolkit bitmap).

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/jpeg_image.h"
#include "report/report_file.h"
#include "tests/fuzz/fuzz_scratch_folder.h"

#include <QByteArray>
#include <QFile>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

inline bool WriteReportFuzzFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A small JPEG, made once: the picture is not what is fuzzed here.
inline const QByteArray& ReportFuzzPicture() {
  static const QByteArray bytes = [] {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(8, 8);
    TJPEGImage jpeg;
    jpeg.Assign(bitmap);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
  }();
  return bytes;
}

inline std::string ReadReportFileOnce(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString name = FuzzScratchFolder().filePath(QStringLiteral("input.mpreport"));
  if (!WriteReportFuzzFile(name, bytes)) return "the input could not be written";
  if (!WriteReportFuzzFile(ReportPictureName(name), ReportFuzzPicture())) return "the picture could not be written";
  TReportLoad load;
  try {
    load = LoadReportFile(name);
  } catch (const std::exception& e) {
    return std::string("the reader threw: ") + e.what();
  }
  if (load.Status == rlNotOpened) return "a written file could not be opened";
  if ((load.Status == rlDamaged || load.Status == rlRefused) && load.Message.isEmpty())
    return "a damaged or refused file gave no message";
  if (load.Status == rlLoaded && !load.Message.isEmpty()) return "a file read whole gave a message";
  if (load.Status == rlRefused && !load.Shapes.empty()) return "a refused file gave shapes";
  if (load.Shapes.size() > static_cast<size_t>(MaxReportShapes)) return "more shapes than a report holds";
  for (const TReportShape& shape : load.Shapes) {
    const TShapeRec& r = shape.ShapeRec;
    if (r.ShapeType >= ShapeModTypeCount) return "a shape of an unknown kind";
    if (r.CountPoly < 0 || r.CountPoly > 9999 || static_cast<size_t>(r.CountPoly) != r.PPoly.size())
      return "a node count that does not match the nodes";
    if (std::abs(r.Rm - r.Lm) > MaxReportPictureSide || std::abs(r.Bm - r.Tm) > MaxReportPictureSide)
      return "a shape larger than the largest picture";
  }
  if (load.Status == rlRefused) return {};
  std::vector<TReportShape> shapes = load.Shapes;
  const QString text = ReportFileText(shapes);
  QByteArray again(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  if (!WriteReportFuzzFile(name, again)) return "the rewritten file could not be written";
  const TReportLoad reread = LoadReportFile(name);
  if (reread.Status != rlLoaded || !reread.Message.isEmpty() || reread.Shapes.size() != shapes.size())
    return "the shapes read, written again, do not read back";
  return {};
}
