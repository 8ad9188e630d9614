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
//   largest picture);
// - what was read, written again, reads back without a message as the same
//   shapes, field by field (each shape's number becomes its place in the list,
//   as the writer numbers them);
// - a file read whole dropped nothing: every line after "[SHAPES]" that is not
//   blank became a shape, and the shape written again holds the line's numbers,
//   each of the same value, and no more or fewer (a text's face name and text
//   are compared as read, above; nothing may follow its text).
//
// Needs a QApplication (the picture is a toolkit bitmap).

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/jpeg_image.h"
#include "report/report_file.h"
#include "tests/fuzz/fuzz_scratch_folder.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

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

namespace report_file_fuzz {

// Every field a shape read from a file has, but its number; empty when a and b
// agree, else the first that differs.
inline std::string ShapeDifference(const TReportShape& a, const TReportShape& b) {
  const TShapeRec& x = a.ShapeRec;
  const TShapeRec& y = b.ShapeRec;
  const auto same = [](const auto& p, const auto& q) { return p == q; };
  struct TField {
    const char* name;
    bool equal;
  };
  const TField fields[] = {
      {"visible", a.Visible == b.Visible},
      {"kind", x.ShapeType == y.ShapeType},
      {"attach", x.Attach == y.Attach},
      {"rectangle", x.Lm == y.Lm && x.Tm == y.Tm && x.Rm == y.Rm && x.Bm == y.Bm && x.Wm == y.Wm && x.Hm == y.Hm},
      {"pen", x.PenSize == y.PenSize && x.PenColor == y.PenColor && x.PenStyle == y.PenStyle},
      {"brush", x.BrushColor == y.BrushColor && x.BrushStyle == y.BrushStyle},
      {"nodes", x.CountPoly == y.CountPoly && x.Poly_Width == y.Poly_Width && x.Poly_Height == y.Poly_Height &&
                    same(x.PPoly.size(), y.PPoly.size()) &&
                    std::equal(x.PPoly.begin(), x.PPoly.end(), y.PPoly.begin(),
                               [](const TPoint& p, const TPoint& q) { return p.X == q.X && p.Y == q.Y; })},
      {"font", x.FontColor == y.FontColor && x.FontHeight == y.FontHeight && x.FontWidth == y.FontWidth &&
                   x.FontWeight == y.FontWeight && x.FontEscapement == y.FontEscapement && x.FontBold == y.FontBold &&
                   x.FontUnderline == y.FontUnderline && x.FontItalic == y.FontItalic &&
                   x.FontStrikeOut == y.FontStrikeOut && x.FontBKMode == y.FontBKMode &&
                   x.FontFaceName == y.FontFaceName},
      {"text", x.FontStroka == y.FontStroka && x.SizeTextInRect == y.SizeTextInRect && x.Text_W == y.Text_W &&
                   x.Text_H == y.Text_H},
  };
  for (const TField& f : fields)
    if (!f.equal) return f.name;
  return {};
}

// The report's lines as UTF-16LE text, as the layout gives them.
inline QStringList ReportLines(const QByteArray& bytes) {
  QString text;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
    text.append(QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8))));
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

// The format splits its fields on blanks: every character up to the space.
inline bool IsBlank(QChar c) { return c <= QLatin1Char(' '); }

inline bool Blank(const QString& line) { return std::all_of(line.begin(), line.end(), IsBlank); }

// The blank-separated fields of a line.
inline QStringList Fields(const QString& line) {
  QStringList fields;
  for (qsizetype i = 0; i < line.size();) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const qsizetype start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) fields << line.mid(start, i - start);
  }
  return fields;
}

// The fields of a shape line that are numbers: all of them but in a text,
// whose face name and text (by count) follow its first 20.
constexpr qsizetype TextShapeNumbers = 20;

// Empty when the shape line written holds every number of the line read, each
// of the same value (a number may be written otherwise: "+05" as "5"); the
// first, the shape's number, is its place in the list.
inline std::string NumbersLeftOut(const QString& read, const QString& written, bool text) {
  QStringList a = Fields(read), b = Fields(written);
  if (text) {
    a = a.mid(0, TextShapeNumbers);
    b = b.mid(0, TextShapeNumbers);
  }
  if (a.size() != b.size()) return "a shape line read whole holds other fields than it is written with";
  for (qsizetype k = 1; k < a.size(); ++k) {
    bool readOk = false, writtenOk = false;
    const qlonglong x = a[k].toLongLong(&readOk), y = b[k].toLongLong(&writtenOk);
    if (!readOk || !writtenOk || x != y)
      return "field " + std::to_string(k + 1) + " of a shape line read whole is written as another value (" +
             a[k].toStdString() + " as " + b[k].toStdString() + ")";
  }
  return {};
}

}  // namespace report_file_fuzz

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
  // The shape lines of a file read whole.
  std::vector<QString> shapeLines;
  if (load.Status == rlLoaded) {
    // Lines 0 to 2 are the header, the version and "[SHAPES]".
    const QStringList lines = report_file_fuzz::ReportLines(bytes);
    for (qsizetype i = 3; i < lines.size(); ++i)
      if (!report_file_fuzz::Blank(lines[i])) shapeLines.push_back(lines[i]);
    // A file that ends right after a shape's number holds no further shape.
    if (shapeLines.size() == load.Shapes.size() + 1 && bytes.size() % 2 == 0) {
      bool number = false;
      shapeLines.back().trimmed().toInt(&number);
      if (number) shapeLines.pop_back();
    }
    if (shapeLines.size() != load.Shapes.size()) return "a file read whole left lines out";
  }
  std::vector<TReportShape> shapes = load.Shapes;
  const QString text = ReportFileText(shapes);
  if (load.Status == rlLoaded) {
    const QStringList written = report_file_fuzz::ReportLines(
        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    for (size_t i = 0; i < shapeLines.size(); ++i)
      if (const std::string left = report_file_fuzz::NumbersLeftOut(
              shapeLines[i], written[static_cast<qsizetype>(i) + 3], shapes[i].ShapeRec.ShapeType == stText);
          !left.empty())
        return left;
  }
  QByteArray again(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  if (!WriteReportFuzzFile(name, again)) return "the rewritten file could not be written";
  const TReportLoad reread = LoadReportFile(name);
  if (reread.Status != rlLoaded || !reread.Message.isEmpty() || reread.Shapes.size() != load.Shapes.size())
    return "the shapes read, written again, do not read back";
  for (size_t i = 0; i < load.Shapes.size(); ++i) {
    if (reread.Shapes[i].ShapeRec.Num != static_cast<int32_t>(i)) return "a shape written again is not numbered by its place";
    if (const std::string field = report_file_fuzz::ShapeDifference(load.Shapes[i], reread.Shapes[i]); !field.empty())
      return "a shape written again reads back with another " + field;
  }
  return {};
}
