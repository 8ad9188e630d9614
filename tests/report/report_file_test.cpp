// The report file: the exact text a save writes, what reading gives back, the
// picture beside it (also as a project's export copies it), saves that fail,
// and files that are refused or damaged.

#include "report/report_file.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/jpeg_image.h"
#include "project/project_export.h"
#include "tests/platform/fifo_release.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace report_file_test {
namespace {

// Low byte first and no byte-order mark, as the saved file has it.
QByteArray Utf16Le(const QString& text) {
  QByteArray bytes;
  for (const QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

// The last line gets its CR LF too, as in a saved report, so an empty string in the list makes a
// blank line.
QByteArray Utf16LeLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return Utf16Le(text);
}

// The spec's "·" notation for blanks, so that the expected lines stay readable.
QString Dots(const char* text) { return QString::fromUtf8(text).replace(QStringLiteral("·"), QStringLiteral(" ")); }

// A temporary folder for one test, deleted with the object. Names are given relative to it, so a
// test can compare the folder's whole contents.
class ReportEnv {
public:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    // A file that does not open gives a marker instead of empty bytes, so that a missing file is
    // not taken for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // A report file with a readable picture beside it, as a save leaves it.
  void WriteReport(const QString& name, const QByteArray& bytes) const {
    Write(name, bytes);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    // Nothing is drawn on the picture; it just has to be a JPEG that can be read.
    bitmap.SetSize(8, 8);
    TJPEGImage jpeg;
    jpeg.Assign(bitmap);
    TMemoryStream picture;
    jpeg.SaveToStream(picture);
    // ReportPictureName gives a full path here, while Write takes a name inside the folder.
    Write(ExtractFileName(ReportPictureName(Path(name))),
          QByteArray(static_cast<const char*>(picture.Memory()), static_cast<qsizetype>(picture.Size())));
  }
  // Sorted by name, so the result can be compared with a fixed list.
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
  QTemporaryDir dir;
};

// A 40 x 30 picture: red left half, blue right half.
std::unique_ptr<TBitmap> TwoColourPicture() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(40, 30);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  // The halves meet at x = 20. The test samples x = 5 and x = 35, well away from the edge where
  // JPEG mixes the colours.
  bitmap->Canvas()->FillRect(Rect(0, 0, 20, 30));
  bitmap->Canvas()->Brush()->SetColor(clBlue);
  bitmap->Canvas()->FillRect(Rect(20, 0, 40, 30));
  return bitmap;
}

// Everything but the kind and the sides keeps what ResetShapeRec sets. As the line of the plain
// rectangle below shows, that is a pen of size 1, colour 0 and style 0, and a white fill of style
// 0.
TReportShape RectangleLike(TShapeModType kind, long double l, long double t, long double r, long double b) {
  TReportShape shape;
  ResetShapeRec(shape.ShapeRec, 0);
  shape.ShapeRec.ShapeType = kind;
  shape.ShapeRec.Lm = l;
  shape.ShapeRec.Tm = t;
  shape.ShapeRec.Rm = r;
  shape.ShapeRec.Bm = b;
  return shape;
}

TReportShape TextShape(const QString& face, const QString& text) {
  TReportShape shape = RectangleLike(stText, 3, 4, 93, 24);
  TShapeRec& r = shape.ShapeRec;
  r.SizeTextInRect = true;
  r.BrushColor = 0x00C0FFEE;
  r.FontColor = 0x000080FF;
  // The file keeps one colour for a text, and reading gives it to the font and the pen alike.
  r.PenColor = r.FontColor;
  // The numbers differ from each other and the flags below are mixed, so that most fields written
  // or read in the wrong place would show.
  r.FontHeight = 21;
  r.FontWidth = 9;
  r.FontWeight = 700;
  r.FontEscapement = 315;
  r.FontBold = true;
  r.FontUnderline = false;
  r.FontItalic = true;
  r.FontStrikeOut = true;
  r.FontBKMode = false;
  r.FontFaceName = face;
  r.FontStroka = text;
  return shape;
}

TReportShape PolyShape(TShapeModType kind, std::vector<TPoint> nodes) {
  TReportShape shape = RectangleLike(kind, 100, 50, 160, 90);
  TShapeRec& r = shape.ShapeRec;
  r.PenSize = 3;
  r.PenColor = 0x00123456;
  r.PenStyle = 2;
  r.BrushColor = 0x00654321;
  r.BrushStyle = 6;
  // The node box has the size of the shape's sides: 160 - 100 = 60 and 90 - 50 = 40.
  r.Poly_Width = 60;
  r.Poly_Height = 40;
  // The count is taken before the nodes are moved away in the next line; afterwards their size
  // could not be relied on.
  r.CountPoly = static_cast<int32_t>(nodes.size());
  r.PPoly = std::move(nodes);
  return shape;
}

// Compares what the file keeps of a shape.
void ExpectSameStored(const TReportShape& a, const TReportShape& b, int index) {
  SCOPED_TRACE(testing::Message() << "shape " << index);
  const TShapeRec& x = a.ShapeRec;
  const TShapeRec& y = b.ShapeRec;
  // The first shape is the one that was written, the second the one read back. The writer numbers
  // the shapes it is given, so the first must have gone through ReportFileText or SaveReportFile
  // before it is compared here.
  EXPECT_EQ(x.Num, index);
  EXPECT_EQ(y.Num, index);
  EXPECT_EQ(x.ShapeType, y.ShapeType);
  EXPECT_EQ(a.Visible, b.Visible);
  EXPECT_EQ(x.Lm, y.Lm);
  EXPECT_EQ(x.Tm, y.Tm);
  EXPECT_EQ(x.Rm, y.Rm);
  EXPECT_EQ(x.Bm, y.Bm);
  // The width and height are not compared with the first shape, which does not set them; reading
  // must work them out from the sides.
  EXPECT_EQ(std::abs(y.Rm - y.Lm), y.Wm);
  EXPECT_EQ(std::abs(y.Bm - y.Tm), y.Hm);
  // A polyline's line in the file has no fill fields, so neither the colour here nor the style
  // below can come back.
  if (x.ShapeType != stPolyline) {
    EXPECT_EQ(x.BrushColor, y.BrushColor);
  }
  if (x.ShapeType == stText) {
    EXPECT_EQ(x.SizeTextInRect, y.SizeTextInRect);
    EXPECT_EQ(x.FontColor, y.FontColor);
    // A text has no pen fields of its own, so its pen colour must equal the font colour, and the
    // comparison ends before the pen fields.
    EXPECT_EQ(y.PenColor, y.FontColor);
    EXPECT_EQ(x.FontHeight, y.FontHeight);
    EXPECT_EQ(x.FontWidth, y.FontWidth);
    EXPECT_EQ(x.FontWeight, y.FontWeight);
    EXPECT_EQ(x.FontEscapement, y.FontEscapement);
    EXPECT_EQ(x.FontBold, y.FontBold);
    EXPECT_EQ(x.FontUnderline, y.FontUnderline);
    EXPECT_EQ(x.FontItalic, y.FontItalic);
    EXPECT_EQ(x.FontStrikeOut, y.FontStrikeOut);
    EXPECT_EQ(x.FontBKMode, y.FontBKMode);
    EXPECT_EQ(x.FontFaceName, y.FontFaceName);
    EXPECT_EQ(x.FontStroka, y.FontStroka);
    return;
  }
  EXPECT_EQ(x.PenSize, y.PenSize);
  EXPECT_EQ(x.PenColor, y.PenColor);
  EXPECT_EQ(x.PenStyle, y.PenStyle);
  if (x.ShapeType != stPolyline) {
    EXPECT_EQ(x.BrushStyle, y.BrushStyle);
  }
  if (x.ShapeType == stPoligon || x.ShapeType == stPolyline) {
    EXPECT_EQ(x.Poly_Width, y.Poly_Width);
    EXPECT_EQ(x.Poly_Height, y.Poly_Height);
    EXPECT_EQ(x.CountPoly, y.CountPoly);
    EXPECT_EQ(x.PPoly, y.PPoly);
  }
}

TEST(ReportFileText, ShapeLinesHaveTheirFixedWidths) {
  TReportShape rectangle = RectangleLike(stRectangle, 10, 20, 110, 70);
  // Sides with fractions, to be seen as thousandths in the line: 5.5 becomes 5500 and 40.125
  // becomes 40125.
  TReportShape ellipse = RectangleLike(stEllipse, 5.5, 7.25, 60, 40.125);
  ellipse.ShapeRec.PenSize = 2;
  ellipse.ShapeRec.PenColor = 255;
  ellipse.ShapeRec.PenStyle = 0;
  ellipse.ShapeRec.BrushColor = 65535;
  ellipse.ShapeRec.BrushStyle = 1;
  TReportShape text = TextShape(QStringLiteral("Times New Roman"), QStringLiteral("Pipe A"));
  TReportShape polyline = PolyShape(stPolyline, {{0, 0}, {60, 40}});
  std::vector<TReportShape> shapes{rectangle, ellipse, text, polyline};
  shapes[1].ShapeRec.Num = 17;  // the writer numbers the shapes by position

  const QStringList lines = ReportFileText(shapes).split(QStringLiteral("\r\n"));
  // Three header lines, four shapes, and the empty piece that the split leaves after the last CR
  // LF.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], "[MPREPORTVERSION]");
  EXPECT_EQ(lines[1], "VERSION=01");
  EXPECT_EQ(lines[2], "[SHAPES]");
  // The fields are right-aligned: 6 characters for the number, 4 for the kind, 6 for the next, 2
  // for the shown flag, 9 for each side, then 3, 12 and 5 for the pen and 12 and 5 for the fill.
  EXPECT_EQ(lines[3], Dots("·····0···0·····0·1····10000····20000···110000····70000··1···········0····0····16777215····0"));
  EXPECT_EQ(lines[4], Dots("·····1···4·····0·1·····5500·····7250····60000····40125··2·········255····0·······65535····1"));
  // The face and the text each follow their own length: 15 for "Times New Roman", 6 for "Pipe A".
  // This is how blanks inside them can be read back.
  EXPECT_EQ(lines[5], Dots("·····2···6·····0·1·····3000·····4000····93000····24000·1····12648430·······33023··21···9·700·315"
                           "·1·0·1·1·0·15·Times New Roman···6·Pipe A"));
  // The polyline goes from its pen straight to the node box 60 x 40, the count 2 and the nodes,
  // with no fill in between.
  EXPECT_EQ(lines[6], Dots("·····3···8·····0·1···100000····50000···160000····90000··3·····1193046····2···60···40····2"
                           "····0····0···60···40"));
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(shapes[1].ShapeRec.Num, 1);
}

TEST(ReportFileText, CoordinatesAreThousandthsRoundedHalfToEven) {
  struct Case {
    long double value;
    const char* field;
  };
  // The first two are exact halves in binary: 1062.5 goes down to the even 1062, 1187.5 up to the
  // even 1188. The fourth rounds to 0 and must not keep its minus sign. The last fills eight of
  // the nine characters.
  const Case cases[] = {{1.0625L, "     1062"}, {1.1875L, "     1188"}, {12.3456L, "    12346"},
                        {-0.0005L, "        0"}, {-9999.999L, " -9999999"}};
  for (const Case& c : cases) {
    std::vector<TReportShape> shapes{RectangleLike(stRectangle, c.value, 0, 1, 1)};
    const QString line = ReportFileText(shapes).split(QStringLiteral("\r\n"))[3];
    // The left side starts after 6 + 4 + 6 + 2 = 18 characters.
    EXPECT_EQ(line.mid(18, 9), QString::fromLatin1(c.field)) << static_cast<double>(c.value);
  }
}

TEST(ReportFileText, AValueAsWideAsItsFieldKeepsABlankBeforeIt) {
  // 123456.789 is nine digits in a field of nine, the node 123456 six in five.
  TReportShape polygon = PolyShape(stPoligon, {{123456, 0}, {0, -9999}, {5, 5}});
  polygon.ShapeRec.Lm = 123456.789L;
  polygon.ShapeRec.PenColor = -16777216;
  std::vector<TReportShape> shapes{polygon};
  const QString line = ReportFileText(shapes).split(QStringLiteral("\r\n"))[3];
  // Without the extra blank the shown flag and the side would run together as 1123456789 and be
  // read as one number.
  EXPECT_TRUE(line.contains(QStringLiteral(" 1 123456789 ")));
  // The same for nodes: -9999 fills its five characters exactly and still gets a blank before it.
  EXPECT_TRUE(line.contains(QStringLiteral(" 123456    0    0 -9999    5    5")));
}

TEST(ReportFile, AReportWithoutShapesIsTheTwoHeaderLines) {
  ReportEnv env;
  auto picture = TwoColourPicture();
  std::vector<TReportShape> none;
  QString pictureName, message;
  ASSERT_TRUE(SaveReportFile(env.Path("empty.mpreport"), none, *picture, pictureName, message)) << message.toStdString();
  // The "[SHAPES]" line is written just when there are shapes, so it is missing here.
  EXPECT_EQ(env.Read("empty.mpreport"), Utf16LeLines({"[MPREPORTVERSION]", "VERSION=01"}));
  // The save hands back the name of the picture it wrote.
  EXPECT_EQ(pictureName, env.Path("empty_plane.jpg"));

  const TReportLoad load = LoadReportFile(env.Path("empty.mpreport"));
  EXPECT_EQ(load.Status, rlLoaded);
  EXPECT_TRUE(load.Shapes.empty());
  EXPECT_TRUE(load.Message.isEmpty());
}

TEST(ReportFile, EveryKindReadsBackWithThePicture) {
  ReportEnv env;
  std::vector<TReportShape> shapes;
  for (int kind = 0; kind < ShapeModTypeCount; ++kind) {
    const auto type = static_cast<TShapeModType>(kind);
    // These three carry fields of their own and are added after the loop.
    if (type == stText || type == stPoligon || type == stPolyline) continue;
    // Quarters and halves are whole thousandths, so the sides come back exactly equal.
    TReportShape shape = RectangleLike(type, kind + 0.25L, 2 * kind + 0.5L, 100 + kind, 80 + kind);
    shape.ShapeRec.PenSize = kind;
    shape.ShapeRec.PenColor = 0x010101 * kind;
    // The remainders keep the styles in the range that reading accepts, 0 to 8 for the pen and 0
    // to 7 for the fill; beyond it the line would count as damaged.
    shape.ShapeRec.PenStyle = static_cast<uint8_t>(kind % 9);
    shape.ShapeRec.BrushColor = 0x00FFFFFF - kind;
    shape.ShapeRec.BrushStyle = static_cast<uint8_t>(kind % 8);
    shape.Visible = kind % 2 == 0;
    shapes.push_back(shape);
  }
  // Two blanks in a row and one at the end: the text is read by its length, so they must survive.
  shapes.push_back(TextShape(QStringLiteral("Times New Roman"), QStringLiteral("Pipe  at 1.6 m ")));
  shapes.push_back(TextShape(QStringLiteral("Tahoma"), QString()));
  shapes.push_back(PolyShape(stPoligon, {{0, 0}, {60, 0}, {60, 40}, {0, 12345}}));
  shapes.push_back(PolyShape(stPolyline, {{-999, 9999}, {30, 7}}));
  shapes.back().Visible = false;

  auto picture = TwoColourPicture();
  QString pictureName, message;
  ASSERT_TRUE(SaveReportFile(env.Path("plan.mpreport"), shapes, *picture, pictureName, message));
  // Exactly the two files, so nothing temporary stays behind after a good save.
  EXPECT_EQ(env.Files(), (QStringList{"plan.mpreport", "plan_plane.jpg"}));

  const QByteArray bytes = env.Read("plan.mpreport");
  EXPECT_NE(bytes.left(2), QByteArray("\xFF\xFE", 2)) << "no byte-order mark";
  EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
  // The empty text: its length 0 right-aligned in 4, one blank, nothing after.
  EXPECT_TRUE(bytes.contains(Utf16Le(QStringLiteral(" 6 Tahoma   0 \r\n"))));

  const TReportLoad load = LoadReportFile(env.Path("plan.mpreport"));
  EXPECT_EQ(load.Status, rlLoaded);
  EXPECT_TRUE(load.Message.isEmpty()) << load.Message.toStdString();
  ASSERT_EQ(load.Shapes.size(), shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) ExpectSameStored(shapes[i], load.Shapes[i], static_cast<int>(i));
  EXPECT_EQ(load.PictureName, env.Path("plan_plane.jpg"));
  ASSERT_NE(load.Picture, nullptr);
  EXPECT_EQ(load.Picture->Width(), 40);
  EXPECT_EQ(load.Picture->Height(), 30);
  // One pixel from the middle of each half. JPEG loses some colour, so the channels are compared
  // with wide limits and not with exact values.
  const TColor left = load.Picture->Canvas()->Pixels(5, 15);
  const TColor right = load.Picture->Canvas()->Pixels(35, 15);
  EXPECT_GT(GetRValue(left), 200);
  EXPECT_LT(GetBValue(left), 60);
  EXPECT_GT(GetBValue(right), 200);
  EXPECT_LT(GetRValue(right), 60);
}

TEST(ReportFile, ALineBreakAfterTheLastShapeLoadsTheSameShapes) {
  ReportEnv env;
  std::vector<TReportShape> shapes{RectangleLike(stCircle, 1, 2, 3, 4), PolyShape(stPoligon, {{1, 2}, {3, 4}})};
  const QString text = ReportFileText(shapes);
  // The four files are the text as saved, one more line break, no line break at the end (its two
  // characters cut off), and a lone shape number.
  env.WriteReport("a.mpreport", Utf16Le(text));
  env.WriteReport("b.mpreport", Utf16Le(text + QStringLiteral("\r\n")));
  env.WriteReport("c.mpreport", Utf16Le(text.chopped(2)));
  // A file that ends right after a shape's number: that shape is not there.
  env.WriteReport("d.mpreport", Utf16Le(text + QStringLiteral("     2\r\n\r\n")));
  for (const char* name : {"a.mpreport", "b.mpreport", "c.mpreport", "d.mpreport"}) {
    const TReportLoad load = LoadReportFile(env.Path(QString::fromLatin1(name)));
    EXPECT_EQ(load.Status, rlLoaded) << name;
    EXPECT_TRUE(load.Message.isEmpty()) << name;
    ASSERT_EQ(load.Shapes.size(), 2u) << name;
    ExpectSameStored(shapes[1], load.Shapes[1], 1);
    EXPECT_NE(load.Picture, nullptr) << name;
  }
}

TEST(ReportFile, PictureNameIsTheReportNameWithoutExtension) {
  // Just the last part of the path loses its extension: the dot in the folder "/r.d" stays. A name
  // that is all extension leaves nothing before "_plane.jpg".
  const std::pair<const char*, const char*> cases[] = {
      {"/r/plan.mpreport", "/r/plan_plane.jpg"},
      {"C:\\reports\\a.txt", "C:\\reports\\a_plane.jpg"},
      {"a.txt", "a_plane.jpg"},
      {"/r.d/plan", "/r.d/plan_plane.jpg"},
      {".mpreport", "_plane.jpg"},
  };
  for (const auto& [report, picture] : cases)
    EXPECT_EQ(ReportPictureName(QString::fromLatin1(report)), QString::fromLatin1(picture)) << report;
}

// A project's export copies each report with the picture its save wrote
// beside it, to where a read of the copy finds it: whether the report's name
// has an extension or not, the copy reads back whole, with the picture the
// report was saved with.
TEST(ReportFile, AnExportedReportReadsBackWithThePictureItWasSavedWith) {
  const struct {
    const char* report;   // below the source folder
    const char* picture;  // the copy's picture, below the export folder
  } cases[] = {
      {"plan.mpreport", "REPORTS/plan_plane.jpg"},
      {"plan", "REPORTS/plan_plane.jpg"},
      {"site.v2/plan", "REPORTS/plan_plane.jpg"},
      {".mpreport", "REPORTS/_plane.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    // A fresh folder for each case, since three of them export to the same picture name.
    ReportEnv env;
    const QString report = env.Path(QStringLiteral("src/") + QString::fromLatin1(c.report));
    // A save does not create folders, so the source folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(ExtractFilePath(report)));
    std::vector<TReportShape> shapes{RectangleLike(stRectangle, 1, 2, 3, 4)};
    auto picture = TwoColourPicture();
    QString pictureName, message;
    ASSERT_TRUE(SaveReportFile(report, shapes, *picture, pictureName, message)) << message.toStdString();
    QFile saved(pictureName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The bytes are kept to prove below that the export copies the picture unchanged and does not
    // encode it again.
    const QByteArray savedPicture = saved.readAll();

    TExportSources sources;
    sources.Reports = {report};
    TDialogExportHost host(nullptr);
    QStringList oldPaths, newPaths;
    ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
    ASSERT_EQ(newPaths.size(), 1);
    // The new path is relative to the folder of the exported project and written with backslashes,
    // so it is appended to that folder and turned into slashes before it is opened.
    const QString copy = env.Path("Out") + QString(newPaths[0]).replace(u'\\', u'/');
    EXPECT_EQ(env.Read(QStringLiteral("Out/Survey/") + QString::fromLatin1(c.picture)), savedPicture);
    const TReportLoad load = LoadReportFile(copy);
    EXPECT_EQ(load.Status, rlLoaded) << load.Message.toStdString();
    EXPECT_NE(load.Picture, nullptr);
    EXPECT_EQ(load.Shapes.size(), 1u);
  }
}

TEST(ReportFile, ANewerVersionIsRefusedAndNothingIsTaken) {
  ReportEnv env;
  std::vector<TReportShape> shapes{RectangleLike(stRectangle, 1, 2, 3, 4)};
  auto picture = TwoColourPicture();
  QString pictureName, message;
  ASSERT_TRUE(SaveReportFile(env.Path("r.mpreport"), shapes, *picture, pictureName, message));
  const QString text = ReportFileText(shapes);

  struct Case {
    const char* versionLine;
    bool refused;
    const char* message;
  };
  // The version is compared as text: "1" comes after "01" and is refused although the numbers are
  // equal. An older, empty or missing value is accepted.
  const Case cases[] = {
      {"VERSION=02", true, "Incorrect file version (02 > 01)"},
      {"VERSION=1", true, "Incorrect file version (1 > 01)"},
      {"VERSION=00", false, ""},
      {"VERSION=", false, ""},
      {"VERSION", false, ""},
  };
  for (const Case& c : cases) {
    QString changed = text;
    changed.replace(QStringLiteral("VERSION=01"), QString::fromLatin1(c.versionLine));
    // Only the report is written again. The picture from the save stays beside it, so the accepted
    // versions load with it.
    env.Write("r.mpreport", Utf16Le(changed));
    const TReportLoad load = LoadReportFile(env.Path("r.mpreport"));
    EXPECT_EQ(load.Status, c.refused ? rlRefused : rlLoaded) << c.versionLine;
    EXPECT_EQ(load.Message, QString::fromLatin1(c.message)) << c.versionLine;
    // A refusal gives neither shapes nor picture, although both files could be read.
    EXPECT_EQ(load.Shapes.size(), c.refused ? 0u : 1u) << c.versionLine;
    EXPECT_EQ(load.Picture == nullptr, c.refused) << c.versionLine;
  }
}

// A file that does not open reads nothing and says why; a named pipe is
// refused at once (its open would wait for a writer for ever).
TEST(ReportFile, AFileThatCannotBeOpenedIsReported) {
  ReportEnv env;
  const QString pipe = env.Path("pipe.mpreport");
  ASSERT_TRUE(fifo_release::MakeFifo(pipe));
  ASSERT_TRUE(QDir().mkdir(env.Path("folder.mpreport")));
  const struct {
    QString name;
    const char* why;
  } cases[] = {{env.Path("missing.mpreport"), "No such file or directory"},
               {env.Path("folder.mpreport"), "Is a directory"},
               {pipe, "It is not a regular file (a pipe, a socket or a device)."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // Should the open wait on the pipe after all, the guard lets it go after 60 seconds, so the
    // test fails instead of hanging.
    fifo_release::TFifoRelease guard(pipe, std::chrono::seconds(60));
    const TReportLoad load = LoadReportFile(c.name);
    // The guard is stopped before it is asked whether it had to step in.
    guard.Done();
    EXPECT_FALSE(guard.Released()) << "the open waited on the pipe";
    EXPECT_EQ(load.Status, rlNotOpened);
    EXPECT_EQ(load.Message, "Cannot open file \"" + c.name + "\". " + c.why);
    EXPECT_TRUE(load.Shapes.empty());
    EXPECT_EQ(load.Picture, nullptr);
  }
}

TEST(ReportFile, AFailedSaveKeepsBothOldFiles) {
  ReportEnv env;
  std::vector<TReportShape> shapes{RectangleLike(stRectangle, 1, 2, 3, 4)};
  auto picture = TwoColourPicture();
  QString pictureName, message;
  ASSERT_TRUE(SaveReportFile(env.Path("r.mpreport"), shapes, *picture, pictureName, message));
  const QByteArray oldReport = env.Read("r.mpreport");
  const QByteArray oldPicture = env.Read("r_plane.jpg");

  // A larger picture and more shapes: the report fits the limit, the picture does not.
  auto bigger = std::make_unique<TBitmap>();
  bigger->SetPixelFormat(pf24bit);
  bigger->SetSize(400, 300);
  // The scattered pixels compress badly, which makes the picture larger than the limit below.
  for (int x = 0; x < 400; x += 3) bigger->Canvas()->SetPixels(x, (x * 7) % 300, 0x00FF00FF);
  shapes.push_back(RectangleLike(stEllipse, 5, 6, 7, 8));
  // A value the save would not produce, to show that a failed save leaves the caller's picture
  // name alone.
  pictureName = QStringLiteral("unchanged");
  bool saved = true;
  {
    // The second shape adds a line of 93 characters with its CR LF, 186 bytes, so the report stays
    // within the 500 to spare. The inner block confines the limit to this one save.
    TFileSizeLimit limit(static_cast<rlim_t>(oldReport.size() + 500));
    saved = SaveReportFile(env.Path("r.mpreport"), shapes, *bigger, pictureName, message);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(message, "Report " + env.Path("r.mpreport") + " is not saved: Cannot write file \"" + env.Path("r.mpreport") +
                         "\". " + QString::fromLocal8Bit(std::strerror(EFBIG)));
  EXPECT_EQ(pictureName, QStringLiteral("unchanged"));
  EXPECT_EQ(env.Read("r.mpreport"), oldReport);
  // Both files must be the old ones: a new report beside an old picture, or the reverse, would not
  // belong together.
  EXPECT_EQ(env.Read("r_plane.jpg"), oldPicture);
  EXPECT_EQ(env.Files(), (QStringList{"r.mpreport", "r_plane.jpg"})) << "no temporary file is left";

  // A folder that does not exist: nothing can be created.
  EXPECT_FALSE(SaveReportFile(env.Path("none/r.mpreport"), shapes, *picture, pictureName, message));
  EXPECT_EQ(message, "Report " + env.Path("none/r.mpreport") + " is not saved: " + QString::fromLocal8Bit(std::strerror(ENOENT)));

  // The picture's name taken by a folder holding a file: no picture can go
  // there, and the report stays as it was.
  ASSERT_TRUE(QFile::remove(env.Path("r_plane.jpg")));
  ASSERT_TRUE(QDir(env.dir.path()).mkpath(QStringLiteral("r_plane.jpg")));
  // With a file inside, the folder cannot simply be removed to make room for the picture.
  env.Write("r_plane.jpg/inside", QByteArray("kept"));
  EXPECT_FALSE(SaveReportFile(env.Path("r.mpreport"), shapes, *picture, pictureName, message));
  EXPECT_EQ(message, "Report " + env.Path("r.mpreport") + " is not saved: Cannot open file \"" + env.Path("r_plane.jpg") +
                         "\". " + QString::fromLocal8Bit(std::strerror(EISDIR)));
  EXPECT_EQ(env.Read("r.mpreport"), oldReport);
  EXPECT_EQ(env.Read("r_plane.jpg/inside"), QByteArray("kept"));
  // Files() would leave out the folder and hidden names, so everything is listed here.
  EXPECT_EQ(QDir(env.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{"r.mpreport", "r_plane.jpg"}))
      << "no temporary file is left";
}

TEST(ReportFile, DamagedFilesKeepTheShapesBeforeTheBadLine) {
  std::vector<TReportShape> good{RectangleLike(stRectangle, 10, 20, 110, 70), PolyShape(stPolyline, {{0, 0}, {6, 4}})};
  // The empty piece after the last line is dropped: entries 0 to 2 are the header, 3 the rectangle
  // and 4 the polyline. The call also numbers the shapes, which the comparison below needs.
  const QStringList header = ReportFileText(good).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  const QString rect = header[3];
  const QString poly = header[4];

  struct Case {
    const char* name;
    QString badLine;
    const char* reason;  // part of the message
  };
  // Many bad lines come from the good rectangle by position: characters 0 to 9 hold the number and
  // the kind, 16 and 17 the shown flag. A cut at 30 leaves the left side and three blanks of the
  // top. Replacing 10000 also hits the 110000 of the right side, but the reason searched for is
  // part of both results. The lines written out in full change one field of a line that would
  // otherwise be accepted.
  const Case cases[] = {
      {"cut head", rect.left(30), "ends before its last field"},
      {"cut tail", rect.chopped(3), "ends before its last field"},
      {"letters in a number", QString(rect).replace(QStringLiteral("10000"), QStringLiteral("1OOOO")), "1OOOO"},
      {"a fraction", QString(rect).replace(QStringLiteral("10000"), QStringLiteral("10.5")), "10.5"},
      {"a number past 32 bits", QString(rect).replace(QStringLiteral("10000"), QStringLiteral("99999999999")),
       "99999999999"},
      {"kind 11", QString(rect).replace(0, 10, QStringLiteral("     2  11")), "kind 11"},
      {"a negative kind", QString(rect).replace(0, 10, QStringLiteral("     2  -1")), "kind -1"},
      {"a huge node count", Dots("·····2···8·····0·1·······0·······0····1000····1000··1···········0····0····5····5·2000000000"),
       "node count of 2000000000"},
      {"a negative node count", Dots("·····2···8·····0·1·······0·······0····1000····1000··1···········0····0····5····5···-1"),
       "node count of -1"},
      {"fewer nodes than counted", poly.chopped(5), "ends before its last field"},
      {"a face longer than its line",
       Dots("·····2···6·····0·1·······0·······0····1000····1000·0·0·0··12···6·300···0·0·0·0·0·1·99·Tahoma···0·"),
       "99 characters"},
      {"a text longer than its line",
       Dots("·····2···6·····0·1·······0·······0····1000····1000·0·0·0··12···6·300···0·0·0·0·0·1··6·Tahoma···9·abc"),
       "9 characters"},
      {"a negative text length",
       Dots("·····2···6·····0·1·······0·······0····1000····1000·0·0·0··12···6·300···0·0·0·0·0·1··6·Tahoma··-1·"),
       "-1 characters"},
      {"an escapement past 32 bits",
       Dots("·····2···6·····0·1·······0·······0····1000····1000·0·0·0··12···6·300·2147483648·0·0·0·0·0··6·Tahoma···0·"),
       "2147483648"},
      {"a coordinate past the format's fields", QString(rect).replace(QStringLiteral("110000"), QStringLiteral("100000000")),
       "coordinate of 100000000 thousandths"},
      {"a coordinate below the format's fields", QString(rect).replace(QStringLiteral("20000"), QStringLiteral("-10000000")),
       "coordinate of -10000000 thousandths"},
      // The largest picture: 32000 a side, 750000000 pixels.
      {"a shape of 30000 x 30000", Dots("·····2···0·····0·1·······0·······0·30000000·30000000··1···········0····0····0····0"),
       "30000 x 30000 is larger than the largest picture"},
      {"a shape wider than the largest picture", Dots("·····2···0·····0·1·······0·······0·32000001····10000··1···········0····0····0····0"),
       "32000.001 x 10 is larger"},
      {"a pen style past the last", QString(rect).replace(QStringLiteral("  1           0    0"), QStringLiteral("  1           0    9")),
       "pen style of 9"},
      {"a fill style past the last", QString(rect).left(rect.size() - 1) + QStringLiteral("8"), "fill style of 8"},
      {"a node far from its shape",
       Dots("·····2···8·····0·1·······0·······0····1000····1000··1···········0····0····5····5····2····0····0·2147483647····0"),
       "node at (2147483647, 0)"},
      // What follows a line's last field would be lost by the next save.
      {"a field behind the last", rect + QStringLiteral("    7"), "goes on after its last field: \"7\""},
      {"two shape lines run together", rect + QStringLiteral("\v") + rect, "goes on after its last field"},
      {"a field behind a text",
       Dots("·····2···6·····0·1·······0·······0····1000····1000·0·0·0··12···6·300···0·0·0·0·0·1··6·Tahoma···2·ab···9"),
       "goes on after its last field: \"9\""},
      // A flag is 1 or 0: another number would be written back as 0.
      {"a shown flag of 2", QString(rect).replace(16, 2, QStringLiteral(" 2")), "a flag of 2 (1 or 0)"},
      {"a bold flag of -1",
       Dots("·····2···6·····0·1·······0·······0····1000····1000·0·0·0··12···6·300···0·-1·0·0·0·1··6·Tahoma···0·"),
       "a flag of -1 (1 or 0)"},
      {"nodes spanning more than the largest picture",
       Dots("·····2···8·····0·1·······0·······0····1000····1000··1···········0····0····5····5····2·-30000····0·30000····0"),
       "node span of 60000 x 0"},
  };
  ReportEnv env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.WriteReport("d.mpreport", Utf16LeLines(header.mid(0, 5) + QStringList{c.badLine, rect}));
    const TReportLoad load = LoadReportFile(env.Path("d.mpreport"));
    EXPECT_EQ(load.Status, rlDamaged);
    // Two shapes and not three: reading stops at the bad line, and the good one behind it is not
    // taken.
    ASSERT_EQ(load.Shapes.size(), 2u);
    ExpectSameStored(good[1], load.Shapes[1], 1);
    EXPECT_TRUE(load.Message.startsWith("Line 6 of the report " + env.Path("d.mpreport") + " cannot be read:\r\n"))
        << load.Message.toStdString();
    EXPECT_TRUE(load.Message.contains(QString::fromLatin1(c.reason))) << load.Message.toStdString();
  }
}

TEST(ReportFile, ShapeLinesAfterTheMostAReportHoldsAreLeftOut) {
  ReportEnv env;
  // One shape more than a report may hold.
  std::vector<TReportShape> shapes(static_cast<size_t>(MaxReportShapes) + 1, RectangleLike(stRectangle, 1, 2, 3, 4));
  env.WriteReport("many.mpreport", Utf16Le(ReportFileText(shapes)));
  const TReportLoad load = LoadReportFile(env.Path("many.mpreport"));
  EXPECT_EQ(load.Status, rlDamaged);
  ASSERT_EQ(load.Shapes.size(), static_cast<size_t>(MaxReportShapes));
  // The shapes are numbered from 0, so the last one kept is one below the limit.
  EXPECT_EQ(load.Shapes.back().ShapeRec.Num, MaxReportShapes - 1);
  EXPECT_EQ(load.Message, "The report " + env.Path("many.mpreport") +
                              " holds more than 2001 shapes: line 2005 and those after it are left out.");
}

TEST(ReportFile, HeaderOnlyFilesGiveNoShapes) {
  ReportEnv env;
  // A report without shapes is complete, not damaged: blank lines, or a section with nothing in
  // it, give no message.
  const std::pair<const char*, QStringList> cases[] = {
      {"the two header lines", {"[MPREPORTVERSION]", "VERSION=01"}},
      {"blank lines after them", {"[MPREPORTVERSION]", "VERSION=01", "", "  "}},
      {"a shapes section without shapes", {"[MPREPORTVERSION]", "VERSION=01", "[SHAPES]", ""}},
  };
  for (const auto& [name, lines] : cases) {
    env.WriteReport("h.mpreport", Utf16LeLines(lines));
    const TReportLoad load = LoadReportFile(env.Path("h.mpreport"));
    EXPECT_EQ(load.Status, rlLoaded) << name;
    EXPECT_TRUE(load.Message.isEmpty()) << name;
    EXPECT_TRUE(load.Shapes.empty()) << name;
  }
}

TEST(ReportFile, ShapesUpToTheLargestPictureAndTheFormatsFieldsAreRead) {
  // Each line sits on a limit. The first shape spans 22000.001 + 9999.999 = 32000 by 23937 - 500 =
  // 23437, the second has the same size at the far end of the fields, and the third spans as much
  // with its nodes. The fourth has the largest 32-bit escapement.
  ReportEnv env;
  // 32000 x 23437 is 749984000 pixels, within the 750000000 of the largest picture.
  const QStringList lines = {
      "[MPREPORTVERSION]", "VERSION=01", "[SHAPES]",
      Dots("·····0···0·····0·1·-9999999···500000·22000001·23937000··1···········0····8····0····7"),
      Dots("·····1···4·····0·1·67999999·76562999·99999999·99999999··1···········0····0····0····0"),
      Dots("·····2···8·····0·1·······0·······0····1000····1000··1···········0····0····5····5····2·-16000·-23437·16000·0"),
      Dots("·····3···6·····0·1·······0·······0····1000····1000·0·0·0··12···6·300·2147483647·0·0·0·0·0··6·Tahoma···0·")};
  env.WriteReport("edge.mpreport", Utf16LeLines(lines));
  const TReportLoad load = LoadReportFile(env.Path("edge.mpreport"));
  EXPECT_EQ(load.Status, rlLoaded) << load.Message.toStdString();
  ASSERT_EQ(load.Shapes.size(), 4u);
  // The least side the fields allow; -10000000 thousandths, one step further, is refused as
  // damaged.
  EXPECT_EQ(load.Shapes[0].ShapeRec.Lm, -9999.999L);
  EXPECT_EQ(load.Shapes[0].ShapeRec.Bm, 23937.0L);
  // The last pen style and, below, the last fill style; 9 and 8 are refused.
  EXPECT_EQ(load.Shapes[0].ShapeRec.PenStyle, 8);
  EXPECT_EQ(load.Shapes[0].ShapeRec.BrushStyle, 7);
  // The greatest side: 99999999 thousandths leaves one blank in its nine characters, while
  // 100000000 is refused.
  EXPECT_EQ(load.Shapes[1].ShapeRec.Rm, 99999.999L);
  EXPECT_EQ(load.Shapes[2].ShapeRec.PPoly, (std::vector<TPoint>{{-16000, -23437}, {16000, 0}}));
  EXPECT_EQ(load.Shapes[3].ShapeRec.FontEscapement, 2147483647);
}

}  // namespace
}  // namespace report_file_test
