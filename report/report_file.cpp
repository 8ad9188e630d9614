#include "report/report_file.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap_stream.h"
#include "platform/ui/jpeg_image.h"
#include "project/project_file.h"
#include "project/project_routines.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

const QString ReportVersion = QStringLiteral("01");

// ---- Writing ---------------------------------------------------------------------------------

// A right-aligned field. A value as wide as the field or wider still gets one
// blank in front, so that the reader can tell it from the field before it.
void AddField(QString& line, int64_t value, int width) {
  const QString digits = QString::number(value);
  line += digits.size() < width ? digits.rightJustified(width, QLatin1Char(' ')) : QLatin1Char(' ') + digits;
}

void AddBool(QString& line, bool value) { AddField(line, value ? 1 : 0, 2); }

// A string by count: its length, one blank, the string unchanged.
void AddCountedString(QString& line, const QString& text, int width) {
  AddField(line, text.size(), width);
  line += QLatin1Char(' ');
  line += text;
}

QString ShapeLine(const TReportShape& shape) {
  const TShapeRec& r = shape.ShapeRec;
  QString line;
  AddField(line, r.Num, 6);
  AddField(line, r.ShapeType, 4);
  AddField(line, r.Attach, 6);
  AddBool(line, shape.Visible);
  AddField(line, Round(r.Lm * 1000), 9);
  AddField(line, Round(r.Tm * 1000), 9);
  AddField(line, Round(r.Rm * 1000), 9);
  AddField(line, Round(r.Bm * 1000), 9);
  switch (r.ShapeType) {
    case stText:
      AddBool(line, r.SizeTextInRect);
      AddField(line, r.BrushColor, 12);
      AddField(line, r.FontColor, 12);
      AddField(line, r.FontHeight, 4);
      AddField(line, r.FontWidth, 4);
      AddField(line, r.FontWeight, 4);
      AddField(line, r.FontEscapement, 4);
      AddBool(line, r.FontBold);
      AddBool(line, r.FontUnderline);
      AddBool(line, r.FontItalic);
      AddBool(line, r.FontStrikeOut);
      AddBool(line, r.FontBKMode);
      AddCountedString(line, r.FontFaceName, 3);
      AddCountedString(line, r.FontStroka, 4);
      break;
    case stPoligon:
    case stPolyline: {
      AddField(line, r.PenSize, 3);
      AddField(line, r.PenColor, 12);
      AddField(line, r.PenStyle, 5);
      if (r.ShapeType == stPoligon) {
        AddField(line, r.BrushColor, 12);
        AddField(line, r.BrushStyle, 5);
      }
      AddField(line, r.Poly_Width, 5);
      AddField(line, r.Poly_Height, 5);
      // The count written is the count of nodes that follow.
      const int count = std::clamp<int>(r.CountPoly, 0, static_cast<int>(r.PPoly.size()));
      AddField(line, count, 5);
      for (int i = 0; i < count; ++i) {
        AddField(line, r.PPoly[static_cast<size_t>(i)].X, 5);
        AddField(line, r.PPoly[static_cast<size_t>(i)].Y, 5);
      }
      break;
    }
    default:
      AddField(line, r.PenSize, 3);
      AddField(line, r.PenColor, 12);
      AddField(line, r.PenStyle, 5);
      AddField(line, r.BrushColor, 12);
      AddField(line, r.BrushStyle, 5);
      break;
  }
  return line;
}

// ---- Reading ---------------------------------------------------------------------------------

// Why a shape line cannot be read.
struct TLineError {
  QString reason;
};

// The fields of one shape line, read left to right: blank-separated numbers
// and strings by count, none of them past the line's end.
class TShapeLineReader {
public:
  explicit TShapeLineReader(const QString& line) : line_(line) {}

  int32_t Int() {
    const QString token = Token();
    try {
      return StrToDecimalInt32(token);
    } catch (const EConvertError& e) {
      throw TLineError{QString::fromUtf8(e.what())};
    }
  }
  bool Bool() { return Int() == 1; }
  // A length, exactly one skipped character, then that many characters.
  QString CountedString() {
    const int32_t count = Int();
    if (count < 0 || count > line_.size() - pos_ - 1)
      throw TLineError{QStringLiteral("a text of %1 characters does not fit its line").arg(count)};
    const QString text = line_.mid(pos_ + 1, count);
    pos_ += 1 + count;
    return text;
  }

private:
  QString Token() {
    while (pos_ < line_.size() && line_[pos_] <= QLatin1Char(' ')) ++pos_;
    if (pos_ >= line_.size()) throw TLineError{QStringLiteral("the line ends before its last field")};
    const qsizetype start = pos_;
    while (pos_ < line_.size() && line_[pos_] > QLatin1Char(' ')) ++pos_;
    return line_.mid(start, pos_ - start);
  }

  const QString& line_;
  qsizetype pos_ = 0;
};

// Node coordinates, sizes and counts the format keeps apart.
constexpr int32_t MaxNodeCount = 9999;

TReportShape ReadShapeLine(const QString& line) {
  TShapeLineReader in(line);
  TReportShape shape;
  TShapeRec& r = shape.ShapeRec;
  const int32_t num = in.Int();
  ResetShapeRec(r, num);
  const int32_t kind = in.Int();
  if (kind < 0 || kind >= ShapeModTypeCount) throw TLineError{QStringLiteral("unknown shape kind %1").arg(kind)};
  r.ShapeType = static_cast<TShapeModType>(kind);
  r.Attach = in.Int();
  shape.Visible = in.Bool();
  r.Lm = in.Int() / 1000.0L;
  r.Tm = in.Int() / 1000.0L;
  r.Rm = in.Int() / 1000.0L;
  r.Bm = in.Int() / 1000.0L;
  switch (r.ShapeType) {
    case stText:
      r.SizeTextInRect = in.Bool();
      r.BrushColor = in.Int();
      r.FontColor = in.Int();
      r.PenColor = r.FontColor;
      r.FontHeight = in.Int();
      r.FontWidth = in.Int();
      r.FontWeight = in.Int();
      r.FontEscapement = in.Int();
      r.FontBold = in.Bool();
      r.FontUnderline = in.Bool();
      r.FontItalic = in.Bool();
      r.FontStrikeOut = in.Bool();
      r.FontBKMode = in.Bool();
      r.FontFaceName = in.CountedString();
      r.FontStroka = in.CountedString();
      break;
    case stPoligon:
    case stPolyline: {
      r.PenSize = in.Int();
      r.PenColor = in.Int();
      r.PenStyle = static_cast<uint8_t>(in.Int());
      if (r.ShapeType == stPoligon) {
        r.BrushColor = in.Int();
        r.BrushStyle = static_cast<uint8_t>(in.Int());
      }
      r.Poly_Width = in.Int();
      r.Poly_Height = in.Int();
      const int32_t count = in.Int();
      if (count < 0 || count > MaxNodeCount) throw TLineError{QStringLiteral("a node count of %1").arg(count)};
      r.CountPoly = count;
      r.PPoly.resize(static_cast<size_t>(count));
      for (TPoint& p : r.PPoly) {
        p.X = in.Int();
        p.Y = in.Int();
      }
      break;
    }
    default:
      r.PenSize = in.Int();
      r.PenColor = in.Int();
      r.PenStyle = static_cast<uint8_t>(in.Int());
      r.BrushColor = in.Int();
      r.BrushStyle = static_cast<uint8_t>(in.Int());
      break;
  }
  r.Wm = std::abs(r.Rm - r.Lm);
  r.Hm = std::abs(r.Bm - r.Tm);
  return shape;
}

bool IsBlankLine(const QString& line) {
  for (const QChar c : line)
    if (c > QLatin1Char(' ')) return false;
  return true;
}

bool IsSingleNumber(const QString& line) {
  const QString token = line.trimmed();
  bool ok = false;
  token.toInt(&ok);
  return ok;
}

// The picture beside the report: null when it cannot be opened or decoded.
std::unique_ptr<TBitmap> ReadPicture(const QString& name) {
  if (!QFile::exists(name)) return nullptr;
  try {
    auto bitmap = std::make_unique<TBitmap>();
    if (name.endsWith(QStringLiteral(".BMP"), Qt::CaseInsensitive)) {
      bitmap->LoadFromFile(name);
      return bitmap;
    }
    if (name.endsWith(QStringLiteral(".JPG"), Qt::CaseInsensitive) ||
        name.endsWith(QStringLiteral(".JPEG"), Qt::CaseInsensitive)) {
      TJPEGImage jpeg;
      jpeg.LoadFromFile(name);
      jpeg.AssignTo(*bitmap);
      return bitmap;
    }
  } catch (const std::exception&) {
  }
  return nullptr;
}

}  // namespace

QString ReportPictureName(const QString& reportName) {
  return ChangeFileExt(reportName, QString()) + QStringLiteral("_plane.jpg");
}

QString ReportFileText(std::vector<TReportShape>& shapes) {
  QString text;
  const auto line = [&text](const QString& s) {
    text += s;
    text += QStringLiteral("\r\n");
  };
  line(QStringLiteral("[MPREPORTVERSION]"));
  line(QStringLiteral("VERSION=") + ReportVersion);
  if (!shapes.empty()) line(QStringLiteral("[SHAPES]"));
  for (size_t i = 0; i < shapes.size(); ++i) {
    shapes[i].ShapeRec.Num = static_cast<int32_t>(i);
    line(ShapeLine(shapes[i]));
  }
  return text;
}

bool SaveReportFile(const QString& reportName, std::vector<TReportShape>& shapes, TBitmap& picture,
                    QString& pictureName, QString& message) {
  message.clear();
  const QString pictureFile = ReportPictureName(reportName);
  try {
    const QString text = ReportFileText(shapes);
    TReplacingFile report(reportName);
    {
      TFileStream stream(report.TempName(), fmOpenReadWrite);
      // QString holds UTF-16 in the machine's order, which is little-endian.
      stream.WriteBuffer(text.utf16(), static_cast<int64_t>(text.size()) * 2);
    }
    TReplacingFile jpegFile(pictureFile);
    {
      TJPEGImage jpeg;
      jpeg.Assign(picture);
      TFileStream stream(jpegFile.TempName(), fmOpenReadWrite);
      jpeg.SaveToStream(stream);
    }
    report.Commit();
    jpegFile.Commit();
  } catch (const std::exception&) {
    message = Format(LoadResString(SNoSaveReport), {reportName});
    return false;
  }
  pictureName = pictureFile;
  return true;
}

TReportLoad LoadReportFile(const QString& reportName) {
  TReportLoad result;
  QFile file(reportName);
  if (!file.open(QIODevice::ReadOnly)) {
    result.Status = rlNotOpened;
    result.Message = file.errorString();
    return result;
  }
  const QStringList lines = ProjectFileLines(file.readAll());
  file.close();

  // The version first: a refused file takes nothing, not even the picture.
  if (lines.size() >= 2) {
    QString key, version;
    SplitKeyValue(lines[1], key, version);
    if (version.compare(ReportVersion) > 0) {
      result.Status = rlVersionRefused;
      result.Message = Format(LoadResString(SIncorrectFileVersion), {version, ReportVersion});
      return result;
    }
  }

  result.Status = rlLoaded;
  result.PictureName = ReportPictureName(reportName);
  result.Picture = ReadPicture(result.PictureName);
  if (lines.size() < 3 || lines[2] != QStringLiteral("[SHAPES]")) return result;
  qsizetype lastLine = lines.size() - 1;
  while (lastLine >= 3 && IsBlankLine(lines[lastLine])) --lastLine;
  for (qsizetype i = 3; i <= lastLine; ++i) {
    if (IsBlankLine(lines[i])) continue;
    // A file that ends right after a shape's number holds no further shape.
    if (i == lastLine && IsSingleNumber(lines[i])) break;
    const int lineNumber = static_cast<int>(i + 1);
    if (result.Shapes.size() >= static_cast<size_t>(MaxReportShapes)) {
      result.Message = Format(LoadResString(SReportTooManyShapes), {MaxReportShapes, lineNumber});
      break;
    }
    try {
      result.Shapes.push_back(ReadShapeLine(lines[i]));
    } catch (const TLineError& error) {
      result.Status = rlDamaged;
      result.Message = Format(LoadResString(SReportLineNotValid), {lineNumber, error.reason});
      break;
    }
  }
  return result;
}
