// Damaged report files opened in the report editor: each opens whole, or with
// one message naming the file and its line; one read in part or refused leaves
// the editor without the file's name, so that Save asks for a name and the
// damaged file and its picture stay as they were. None takes more than a little
// memory to show, however large the shapes it claims.

#include "platform/ui/application.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image.h"
#include "platform/ui/jpeg_image.h"
#include "project/planning_context.h"
#include "report/report_file.h"
#include "report/report_form.h"
#include "tests/platform/peak_memory.h"
#include "tests/platform/sparse_file.h"
#include "tests/report/report_form_view.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace damaged_report_test {
namespace {

// QString holds UTF-16 in the machine's order, which is little-endian.
QByteArray Utf16Le(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QString Text(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

// A report of a rectangle, a text and a polygon, as the editor writes it
// (fields right-aligned in the format's widths).
const QString kHeader = QStringLiteral("[MPREPORTVERSION]");
const QString kVersion = QStringLiteral("VERSION=01");
const QString kShapes = QStringLiteral("[SHAPES]");
const QString kRectangle =
    QStringLiteral("     0   0     0 1    10000    20000   110000    70000  1           0    0    16777215    0");
const QString kText = QStringLiteral(
    "     1   6     0 1     3000     4000    93000    24000 0    12648430       33023  21   9 700 315 1 0 1 1 0"
    "  6 Tahoma   4 Pipe");
const QString kPolygon = QStringLiteral(
    "     2   7     0 1   100000    50000   160000    90000  3     1193046    2     6636321    6   60   40    3"
    "    0    0   60    0   60   40");

QStringList GoodLines() { return {kHeader, kVersion, kShapes, kRectangle, kText, kPolygon}; }

// The text shape with another escapement.
QString TextTurnedBy(const QString& degrees) {
  return QString(kText).replace(QStringLiteral(" 315 "), QLatin1Char(' ') + degrees + QLatin1Char(' '));
}

using peak_memory::PeakGrowthMb;

enum TOutcome : uint8_t { oWhole, oInPart, oRefused };

struct Case {
  const char* name;
  QByteArray bytes;
  TOutcome outcome;
  int line;  // the line the message names
  int shapes;  // the shapes the editor shows afterwards
  const char* reason = "";  // part of the message, when it says more than the line
};

std::vector<Case> Cases() {
  std::mt19937 random(0x5EED);
  QByteArray noise(600, '\0');
  for (char& b : noise) b = static_cast<char>(random());
  const QByteArray good = Utf16Le(Text(GoodLines()));

  const auto with = [](int index, const QString& line) {
    QStringList changed = GoodLines();
    changed[index] = line;
    return Utf16Le(Text(changed));
  };
  QStringList manyBlank = GoodLines();
  manyBlank << QString() << QStringLiteral("   ") << QString();
  QStringList otherSection = GoodLines();
  otherSection[2] = QStringLiteral("[FIGURES]");
  QStringList noVersion = GoodLines();
  noVersion.removeAt(1);
  QStringList noHeader = GoodLines();
  noHeader.removeAt(0);
  QByteArray bigEndian;
  for (qsizetype i = 0; i + 1 < good.size(); i += 2) bigEndian.append(good[i + 1]).append(good[i]);
  // The polygon line cut after its third node's x: a whole number of characters.
  const QByteArray cutMidShape = good.left(good.size() - Utf16Le(QStringLiteral("   40\r\n")).size());

  return {
      {"a whole report", good, oWhole, 0, 3},
      {"blank lines at the end", Utf16Le(Text(manyBlank)), oWhole, 0, 3},
      {"an escapement of 2^31 - 1", with(4, TextTurnedBy(QStringLiteral("2147483647"))), oWhole, 0, 3},
      {"an empty file", QByteArray(), oRefused, 1, 0},
      {"the first line cut", Utf16Le(QStringLiteral("[MPREPOR")), oRefused, 1, 0},
      {"the first line alone", Utf16Le(Text({kHeader})), oRefused, 2, 0},
      {"no version line", Utf16Le(Text(noVersion)), oRefused, 2, 0},
      {"no header line", Utf16Le(Text(noHeader)), oRefused, 1, 0},
      {"UTF-8 text", Text(GoodLines()).toUtf8(), oRefused, 1, 0},
      {"UTF-16 big-endian", bigEndian, oRefused, 1, 0},
      {"random bytes", noise, oRefused, 1, 0},
      {"a newer version", with(1, QStringLiteral("VERSION=02")), oRefused, 0, 0, "Incorrect file version (02 > 01)"},
      {"another section than shapes", Utf16Le(Text(otherSection)), oInPart, 3, 0, "[SHAPES]"},
      {"a shape of 30000 x 30000",
       with(4, QStringLiteral("     1   0     0 1        0        0 30000000 30000000  1           0    0    0    0")),
       oInPart, 5, 1, "30000 x 30000"},
      {"an escapement of 2^31", with(4, TextTurnedBy(QStringLiteral("2147483648"))), oInPart, 5, 1, "2147483648"},
      {"a coordinate past the fields", with(3, QString(kRectangle).replace(QStringLiteral("110000"), QStringLiteral("2000000000"))),
       oInPart, 4, 0, "2000000000"},
      {"letters in a number", with(5, QString(kPolygon).replace(QStringLiteral("1193046"), QStringLiteral("11930x6"))),
       oInPart, 6, 2, "11930x6"},
      {"a pen style of 300", with(3, QString(kRectangle).replace(QStringLiteral("0    16777215"), QStringLiteral("300    16777215"))),
       oInPart, 4, 0, "pen style of 300"},
      {"a node count of 10^9", with(5, QString(kPolygon).replace(QStringLiteral("   40    3"), QStringLiteral("   40 1000000000"))),
       oInPart, 6, 2, "node count of 1000000000"},
      {"a node past the largest picture", with(5, kPolygon.chopped(5) + QStringLiteral(" 99999")), oInPart, 6, 2,
       "node at (60, 99999)"},
      {"cut in the middle of a shape", cutMidShape, oInPart, 6, 2, "ends before its last field"},
      {"cut inside a character", good.left(good.size() - 9), oInPart, 6, 2, "inside a character"},
      {"a kind past the last", with(4, QString(kRectangle).replace(0, 10, QStringLiteral("     1  11"))), oInPart, 5, 1,
       "kind 11"},
  };
}

class DamagedReports : public ::testing::Test {
protected:
  // The program's context the editor reaches its neighbours through: none of them.
  TPlanningContext context;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    form = TComponent::Create<TReportForm>(nullptr, context);
    form->SetBounds(0, 0, 900, 700);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(400, 300);
    form->SetPlanPicture(picture);
    form->Show();
    ASSERT_TRUE(ProcessMessagesUntil([this] { return form->EditorActive(); }));
  }
  // A small JPEG, as a report's picture is kept.
  static QByteArray PictureBytes() {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(40, 30);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(Rect(0, 0, 20, 30));
    TJPEGImage jpeg;
    jpeg.Assign(bitmap);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
  }
  void TearDown() override {
    View().State().isChange = false;
    form->Close();
    form->Free();
  }
  QByteArray Read(const QString& name) const {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  // Opens the case's file (with a picture beside it) in the editor, then saves.
  void OpenAndSave(const Case& c, int index, const QByteArray& pictureBytes);

  QTemporaryDir dir;
  TReportFormView View() const { return TReportFormView(*form); }
  TReportForm* form = nullptr;
};

void DamagedReports::OpenAndSave(const Case& c, int index, const QByteArray& pictureBytes) {
  const QString file = dir.filePath(QStringLiteral("r%1.mpreport").arg(index));
  const QString picture = ReportPictureName(file);
  Write(file, c.bytes);
  Write(picture, pictureBytes);
  form->ClearShapesMod();
  form->SetCaption(QStringLiteral("Report3"));
  TDialogScript::Reset();
  if (c.outcome != oWhole) TDialogScript::QueueAnswer(mrOk);

  bool loaded = false;
  const long growth = PeakGrowthMb([&] {
    loaded = form->LoadReport(file);
    // Shown, and drawn into the picture as printing and "Create Picture" do.
    ProcessMessagesUntil([] { return false; }, std::chrono::milliseconds(50));
    form->BurnShapesIntoPicture();
    form->RestorePicture();
  });
  EXPECT_LT(growth, 200) << "megabytes to show the report";
  EXPECT_EQ(loaded, c.outcome == oWhole);
  EXPECT_EQ(form->ShapeCount(), c.shapes);
  EXPECT_FALSE(form->Changed());

  const auto shown = TDialogScript::Shown();
  if (c.outcome == oWhole) {
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form->Caption(), file);
    return;
  }
  ASSERT_EQ(shown.size(), 1u);
  const QString message = shown[0].Text;
  if (c.line > 0) {
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("\\b[Ll]ine %1\\b").arg(c.line))))
        << message.toStdString();
  }
  EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
  // Refused, the editor keeps the report it showed; read in part, the report is a new one.
  EXPECT_EQ(form->Caption(), c.outcome == oRefused ? QStringLiteral("Report3") : QStringLiteral("Report1"));

  // Save asks for a name; the readable part goes where the user says.
  const QString saved = dir.filePath(QStringLiteral("saved%1.mpreport").arg(index));
  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{saved}});
  form->SaveReport(false);
  const auto dialogs = TDialogScript::Shown();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Kind, dkSaveFile);
  EXPECT_FALSE(dialogs[0].FileName.contains(QStringLiteral("mpreport"))) << dialogs[0].FileName.toStdString();
  EXPECT_EQ(Read(file), c.bytes);
  EXPECT_EQ(Read(picture), pictureBytes);
  const TReportLoad again = LoadReportFile(saved);
  EXPECT_EQ(again.Status, rlLoaded);
  EXPECT_EQ(static_cast<int>(again.Shapes.size()), c.shapes);
}

TEST_F(DamagedReports, EachOpensWholeOrNamesItsFileAndLineAndIsNeverWrittenOver) {
  const QByteArray pictureBytes = PictureBytes();
  int index = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    OpenAndSave(c, ++index, pictureBytes);
    TDialogScript::Reset();
  }
}

// The picture beside a report that cannot be read: the editor says so, naming
// the picture and why, shows the shapes on white rather than the picture it
// held (the plan), and keeps no name, so that Save asks where and the picture
// file keeps its bytes.
TEST_F(DamagedReports, AnUnreadablePictureIsToldAndNeverWrittenOver) {
  const QByteArray jpeg = PictureBytes();
  // The same JPEG claiming 65500 x 65500 in its frame header.
  QByteArray huge = jpeg;
  const qsizetype frame = huge.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(frame, 0);
  for (const qsizetype at : {frame + 5, frame + 7}) {
    huge[at] = static_cast<char>(65500 >> 8);
    huge[at + 1] = static_cast<char>(65500 & 0xFF);
  }
  QByteArray junk("JUNK");
  std::mt19937 random(0xB0A7);
  for (int i = 0; i < 500; ++i) junk.append(static_cast<char>(random()));
  const struct {
    const char* name;
    std::optional<QByteArray> bytes;  // none: no picture file
    const char* reason;
  } cases[] = {
      {"junk", junk, "not a JPEG picture"},
      {"an empty file", QByteArray(), "no picture data"},
      // Its headers (the tables of a small picture) take more than half of it.
      {"half a JPEG", jpeg.left(jpeg.size() / 2), "ends inside its headers"},
      {"a JPEG without its end marker", jpeg.chopped(2), "ends before its end marker"},
      {"a PNG", EncodedPicture(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u), "PNG"), "not a JPEG picture"},
      {"a JPEG of 65500 x 65500", huge, "Picture too large (65500 x 65500)"},
      {"no picture", std::nullopt, "No such file or directory"},
  };
  const QByteArray report = Utf16Le(Text(GoodLines()));
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++index;
    // The editor holds the plan, red, as the project window opened it.
    TBitmap plan;
    plan.SetPixelFormat(pf24bit);
    plan.SetSize(400, 300);
    plan.Canvas()->Brush()->SetColor(clRed);
    plan.Canvas()->FillRect(Rect(0, 0, 400, 300));
    form->SetPlanPicture(plan);
    form->ClearShapesMod();
    form->SetCaption(QStringLiteral("Report3"));
    const QString file = dir.filePath(QStringLiteral("p%1.mpreport").arg(index));
    const QString picture = ReportPictureName(file);
    Write(file, report);
    if (c.bytes) Write(picture, *c.bytes);
    const QByteArray pictureBefore = Read(picture);

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    EXPECT_FALSE(form->LoadReport(file));
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].Text.contains(picture)) << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[0].Text.contains(file)) << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[0].Text.contains(QString::fromUtf8(c.reason))) << shown[0].Text.toStdString();
    EXPECT_EQ(form->ShapeCount(), 3);
    EXPECT_EQ(form->Caption(), QStringLiteral("Report1"));
    // White, at a new report's size: nothing of the plan.
    TBitmap& background = *View().ImageBMP()->Picture();
    EXPECT_EQ(background.Width(), 1000);
    EXPECT_EQ(background.Height(), 1000);
    EXPECT_EQ(background.Canvas()->Pixels(200, 150), clWhite);

    const QString saved = dir.filePath(QStringLiteral("saved_p%1.mpreport").arg(index));
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{saved}});
    EXPECT_TRUE(form->SaveReport(false));
    const auto dialogs = TDialogScript::Shown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Kind, dkSaveFile);
    EXPECT_EQ(Read(picture), pictureBefore);
    EXPECT_EQ(Read(file), report);
    // The copy carries the white picture, not the plan.
    const TReportLoad again = LoadReportFile(saved);
    EXPECT_EQ(again.Status, rlLoaded) << again.Message.toStdString();
    ASSERT_NE(again.Picture, nullptr);
    EXPECT_EQ(again.Picture->Width(), 1000);
    const TColor pixel = again.Picture->Canvas()->Pixels(200, 150);
    EXPECT_GT(GetRValue(pixel), 240);
    EXPECT_GT(GetGValue(pixel), 240);
    EXPECT_GT(GetBValue(pixel), 240);
  }
}

// A file of a gigabyte is refused by its first bytes, or by its size when it
// starts as a report, before it is read: one message naming it and why, the
// editor keeping its report, and little memory taken.
TEST_F(DamagedReports, AGigabyteFileIsRefusedBeforeItIsRead) {
  const struct {
    const char* name;
    QByteArray start;
    const char* reason;
  } cases[] = {
      {"zeros", QByteArray(), "line 1 should read \"[MPREPORTVERSION]\""},
      {"a report's first lines, then zeros", Utf16Le(Text({kHeader, kVersion, kShapes})), "more than a report"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir.filePath(QStringLiteral("big%1.mpreport").arg(++index));
    ASSERT_TRUE(sparse_file::WriteSparseFile(file, c.start, int64_t{1} << 30));
    form->ClearShapesMod();
    form->SetCaption(QStringLiteral("Report3"));
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    bool loaded = true;
    const long growth = PeakGrowthMb([&] { loaded = form->LoadReport(file); });
    EXPECT_LT(growth, 100) << "megabytes to refuse the file";
    EXPECT_FALSE(loaded);
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].Text.contains(file)) << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[0].Text.contains(QString::fromUtf8(c.reason))) << shown[0].Text.toStdString();
    EXPECT_EQ(form->Caption(), QStringLiteral("Report3"));
    QFile::remove(file);
  }
}

}  // namespace
}  // namespace damaged_report_test
