#include "report/report_file.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/rtl/writing_file.h"
#include "platform/ui/bitmap_stream.h"
#include "platform/ui/canvas.h"
#include "platform/ui/jpeg_image.h"
#include "project/project_file.h"
#include "project/project_routines.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>

namespace {

const QString ReportHeader = QStringLiteral("[MPREPORTVERSION]");
const QString ReportVersion = QStringLiteral("01");
const QString VersionKey = QStringLiteral("VERSION");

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
  // A flag is written as 1 or 0; any other number is no flag.
  bool Bool() {
    const int32_t value = Int();
    if (value != 0 && value != 1) throw TLineError{QStringLiteral("a flag of %1 (1 or 0)").arg(value)};
    return value == 1;
  }
  // A length, exactly one skipped character, then that many characters.
  QString CountedString() {
    const int32_t count = Int();
    if (count < 0 || count > line_.size() - pos_ - 1)
      throw TLineError{QStringLiteral("a text of %1 characters does not fit its line").arg(count)};
    const QString text = line_.mid(pos_ + 1, count);
    pos_ += 1 + count;
    return text;
  }

  // Nothing but blanks after the last field: what follows it would be lost by
  // the next save.
  void End() {
    qsizetype at = pos_;
    while (at < line_.size() && line_[at] <= QLatin1Char(' ')) ++at;
    if (at < line_.size())
      throw TLineError{QStringLiteral("the line goes on after its last field: \"%1\"").arg(line_.mid(at, 40))};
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
// Coordinates in thousandths of a picture unit: what the fields of the format
// keep apart (-9999.999 to 99999.999).
constexpr int32_t MinCoordinate = -9999999;
constexpr int32_t MaxCoordinate = 99999999;

int32_t Thousandths(TShapeLineReader& in) {
  const int32_t thousandths = in.Int();
  if (thousandths < MinCoordinate || thousandths > MaxCoordinate)
    throw TLineError{QStringLiteral("a coordinate of %1 thousandths lies outside %2 to %3")
                         .arg(thousandths)
                         .arg(MinCoordinate)
                         .arg(MaxCoordinate)};
  return thousandths;
}

// A pen or fill style of the toolkit (0 to last).
uint8_t Style(TShapeLineReader& in, int last, const char* what) {
  const int32_t style = in.Int();
  if (style < 0 || style > last) throw TLineError{QStringLiteral("a %1 style of %2").arg(QLatin1String(what)).arg(style)};
  return static_cast<uint8_t>(style);
}

// width x height in 1/scale picture units.
void CheckSize(int64_t width, int64_t height, int64_t scale, const char* what) {
  if (!FitsLargestReportPicture(width, height, scale))
    throw TLineError{QStringLiteral("%1 of %2 x %3 is larger than the largest picture (%4 x %4, %5 pixels)")
                         .arg(QLatin1String(what))
                         .arg(FloatToStr(static_cast<long double>(width) / scale))
                         .arg(FloatToStr(static_cast<long double>(height) / scale))
                         .arg(MaxReportPictureSide)
                         .arg(MaxReportPictureArea)};
}

// The nodes lie within the largest picture's side of the shape's corner and
// span no more than that picture: leaving node editing sizes the shape to them.
void CheckNodes(const std::vector<TPoint>& nodes) {
  if (nodes.empty()) return;
  int64_t minX = nodes[0].X, maxX = minX, minY = nodes[0].Y, maxY = minY;
  for (const TPoint& p : nodes) {
    if (std::abs(int64_t{p.X}) > MaxReportPictureSide || std::abs(int64_t{p.Y}) > MaxReportPictureSide)
      throw TLineError{QStringLiteral("a node at (%1, %2) lies more than %3 units from its shape's corner")
                           .arg(p.X)
                           .arg(p.Y)
                           .arg(MaxReportPictureSide)};
    minX = std::min<int64_t>(minX, p.X);
    maxX = std::max<int64_t>(maxX, p.X);
    minY = std::min<int64_t>(minY, p.Y);
    maxY = std::max<int64_t>(maxY, p.Y);
  }
  CheckSize(maxX - minX, maxY - minY, 1, "a node span");
}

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
  const int32_t l = Thousandths(in), t = Thousandths(in), rr = Thousandths(in), b = Thousandths(in);
  // Checked in thousandths, exactly: the editor draws the shape at this size.
  CheckSize(std::abs(int64_t{rr} - l), std::abs(int64_t{b} - t), 1000, "a shape");
  r.Lm = l / 1000.0L;
  r.Tm = t / 1000.0L;
  r.Rm = rr / 1000.0L;
  r.Bm = b / 1000.0L;
  r.Wm = std::abs(r.Rm - r.Lm);
  r.Hm = std::abs(r.Bm - r.Tm);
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
      r.PenStyle = Style(in, psAlternate, "pen");
      if (r.ShapeType == stPoligon) {
        r.BrushColor = in.Int();
        r.BrushStyle = Style(in, bsDiagCross, "fill");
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
      CheckNodes(r.PPoly);
      break;
    }
    default:
      r.PenSize = in.Int();
      r.PenColor = in.Int();
      r.PenStyle = Style(in, psAlternate, "pen");
      r.BrushColor = in.Int();
      r.BrushStyle = Style(in, bsDiagCross, "fill");
      break;
  }
  in.End();
  return shape;
}

// Up to count bytes from the stream's start.
QByteArray ReadStart(TStream& stream, qsizetype count) {
  QByteArray bytes(count, Qt::Uninitialized);
  stream.SetPosition(0);
  bytes.resize(static_cast<qsizetype>(std::max<int64_t>(stream.Read(bytes.data(), count), 0)));
  return bytes;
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

// The picture beside the report, or why it cannot be read (the reason names
// the picture's file).
struct TPictureRead {
  std::unique_ptr<TBitmap> Bitmap;
  QString Reason;
  TDiskStamp File;  // the file read, as its open file showed it
};

TPictureRead ReadPicture(const QString& name) {
  TPictureRead read;
  try {
    auto bitmap = std::make_unique<TBitmap>();
    if (name.endsWith(QStringLiteral(".BMP"), Qt::CaseInsensitive)) {
      bitmap->LoadFromFile(name);
      read.File = bitmap->LoadedFrom();
    } else {
      TJPEGImage jpeg;
      jpeg.LoadFromFile(name);
      jpeg.AssignTo(*bitmap);
      read.File = jpeg.LoadedFrom();
    }
    read.Bitmap = std::move(bitmap);
  } catch (const std::exception& e) {
    read.Reason = QString::fromStdString(e.what());
  }
  return read;
}

// The longest line a shape of the editor takes: a polygon of the most nodes,
// each coordinate (at most 32000 from its corner) with its blank in 7
// characters, after fewer than 32 fields of 12 characters. A text shape's line
// is shorter: its text comes from an edit field, which holds 32767 characters.
constexpr int64_t LongestShapeLine = 32 * 12 + int64_t{MaxNodeCount} * 2 * 7;
// The most bytes a report takes: its header lines and the most shapes at the
// longest line, two bytes a character.
constexpr int64_t MaxReportFileBytes = 2 * (64 + int64_t{MaxReportShapes} * (LongestShapeLine + 2));

}  // namespace

std::unique_ptr<TBitmap> BlankReportPicture() {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(FirstReportPictureSide, FirstReportPictureSide);
  picture->Canvas()->Brush()->SetColor(clWhite);
  picture->Canvas()->FillRect(Rect(0, 0, FirstReportPictureSide, FirstReportPictureSide));
  return picture;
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

bool FitsLargestReportPicture(int64_t width, int64_t height, int64_t scale) {
  return width <= MaxReportPictureSide * scale && height <= MaxReportPictureSide * scale &&
         width * height <= MaxReportPictureArea * scale * scale;
}

bool SaveReportFile(const QString& reportName, std::vector<TReportShape>& shapes, TBitmap& picture,
                    QString& pictureName, QString& message) {
  message.clear();
  const QString pictureFile = ReportPictureName(reportName);
  try {
    TJPEGImage jpeg;
    jpeg.Assign(picture);
    TMemoryStream encoded;
    jpeg.SaveToStream(encoded);
    const QString text = ReportFileText(shapes);
    // The report is put in place last: a save that fails before it leaves the
    // old report with its old picture.
    WritingFile(reportName, [&] {
      WriteFilesReplacing({{pictureFile, QByteArray(static_cast<const char*>(encoded.Memory()),
                                                    static_cast<qsizetype>(encoded.Size()))},
                           // QString holds UTF-16 in the machine's order, which is little-endian.
                           {reportName, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)}});
    });
  } catch (const std::exception& e) {
    message = Format(LoadResString(SNoSaveReport), {reportName, FailureReason(e)});
    return false;
  }
  pictureName = pictureFile;
  return true;
}

TReportLoad LoadReportFile(const QString& reportName) {
  TReportLoad result;
  const auto refuse = [&result](const QString& message) {
    result.Status = rlRefused;
    result.Message = message;
  };
  QByteArray bytes;
  try {
    // Regular files only: a named pipe would hold the open until a writer came.
    TFileStream file(reportName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.Size();
    // The first line before the rest: a file that does not start as a report
    // is refused before it is read, however large it is.
    const QByteArray start = ReadStart(file, 2 + 2 * (ReportHeader.size() + 2));
    const QStringList first = ProjectFileLines(start);
    if (first.isEmpty() || first[0] != ReportHeader) {
      refuse(Format(LoadResString(SReportNotAReport), {reportName, 1, ReportHeader}));
      return result;
    }
    if (size > MaxReportFileBytes) {
      refuse(Format(LoadResString(SReportTooLarge), {reportName, QString::number(size), QString::number(MaxReportFileBytes)}));
      return result;
    }
    file.SetPosition(0);
    try {
      bytes.resize(static_cast<qsizetype>(size));
    } catch (const std::bad_alloc& e) {
      // A report as large as a report can be, on a machine without the memory
      // for it: refused, told with why, and the program goes on.
      refuse(Format(LoadResString(SReportNotRead), {reportName, FailureReason(e)}));
      return result;
    }
    file.ReadBuffer(bytes.data(), size);
  } catch (const EStreamError& e) {
    result.Status = rlNotOpened;
    result.Message = QString::fromStdString(e.what());
    return result;
  }
  const QStringList lines = ProjectFileLines(bytes);

  // The header and the version first: a refused file takes nothing, not even the picture.
  QString key, version;
  if (lines.size() >= 2) SplitKeyValue(lines[1], key, version);
  if (lines.isEmpty() || lines[0] != ReportHeader) {
    refuse(Format(LoadResString(SReportNotAReport), {reportName, 1, ReportHeader}));
  } else if (key != VersionKey) {
    refuse(Format(LoadResString(SReportNotAReport), {reportName, 2, VersionKey + QLatin1Char('=') + ReportVersion}));
  } else if (version.compare(ReportVersion) > 0) {
    refuse(Format(LoadResString(SIncorrectFileVersion), {version, ReportVersion}));
  }
  if (result.Status == rlRefused) return result;

  result.Status = rlLoaded;
  result.PictureName = ReportPictureName(reportName);
  TPictureRead picture = ReadPicture(result.PictureName);
  result.Picture = std::move(picture.Bitmap);
  result.PictureFile = picture.File;
  QString pictureMessage;
  if (!picture.Reason.isEmpty()) {
    result.Status = rlDamaged;
    pictureMessage = Format(LoadResString(SReportPictureNotRead), {reportName, picture.Reason});
    result.Message = pictureMessage;
  }
  // What is wrong with the lines follows what is wrong with the picture.
  const auto tell = [&](const QString& message) {
    result.Status = rlDamaged;
    result.Message = pictureMessage.isEmpty() ? message : pictureMessage + QStringLiteral("\r\n\r\n") + message;
  };
  const auto damaged = [&](qsizetype index, const QString& reason) {
    tell(Format(LoadResString(SReportLineNotValid), {static_cast<int>(index + 1), reportName, reason}));
  };
  // An odd byte at the end is half a character: the line it ends is cut.
  qsizetype end = lines.size();
  if (bytes.size() % 2 != 0) {
    const bool afterLineEnd = bytes.size() >= 3 && bytes[bytes.size() - 3] == '\n' && bytes[bytes.size() - 2] == '\0';
    if (!afterLineEnd) --end;
    damaged(end, QStringLiteral("the file ends inside a character"));
  }
  if (end <= 2) return result;
  if (lines[2] != QStringLiteral("[SHAPES]")) {
    // Lines that are not shapes would be lost by the next save.
    if (std::any_of(lines.begin() + 2, lines.begin() + end, [](const QString& line) { return !IsBlankLine(line); }))
      damaged(2, QStringLiteral("it is not \"[SHAPES]\""));
    return result;
  }
  qsizetype lastLine = end - 1;
  while (lastLine >= 3 && IsBlankLine(lines[lastLine])) --lastLine;
  for (qsizetype i = 3; i <= lastLine; ++i) {
    if (IsBlankLine(lines[i])) continue;
    // A file that ends right after a shape's number holds no further shape.
    if (i == lastLine && end == lines.size() && IsSingleNumber(lines[i])) break;
    if (result.Shapes.size() >= static_cast<size_t>(MaxReportShapes)) {
      tell(Format(LoadResString(SReportTooManyShapes), {reportName, MaxReportShapes, static_cast<int>(i + 1)}));
      return result;
    }
    try {
      result.Shapes.push_back(ReadShapeLine(lines[i]));
    } catch (const TLineError& error) {
      damaged(i, error.reason);
      return result;
    }
  }
  return result;
}
