// The report editor window on its own (no project window): closing with
// changes, saving a new and a loaded report, zoom steps and their limits, the
// key handler and the window it acts for, copying, the tree's reordering, a
// rectangle and a polygon drawn with the mouse, the report limit, the composed
// picture written as a bitmap and printed to PDF, and a report file that
// cannot be opened.

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/printers.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "report/property_shape_frame.h"
#include "report/report_file.h"
#include "report/report_form.h"
#include "tests/platform/fifo_release.h"
#include "tests/report/report_form_view.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace report_form_test {
namespace {

constexpr TColor kBackground = static_cast<TColor>(0x00E0E0E0);

TColor PixelOf(TBitmap& bitmap, int x, int y) { return bitmap.Canvas()->Pixels(x, y); }

// A PPM picture (P6, 8 bits a channel) as pdftoppm writes it: its size and
// its RGB bytes, row by row.
struct TPpm {
  int Width = 0, Height = 0;
  QByteArray Rgb;
  TColor At(int x, int y) const {
    const qsizetype i = (static_cast<qsizetype>(y) * Width + x) * 3;
    return static_cast<TColor>(static_cast<uint8_t>(Rgb[i]) | (static_cast<uint8_t>(Rgb[i + 1]) << 8) |
                               (static_cast<uint8_t>(Rgb[i + 2]) << 16));
  }
};

TPpm ReadPpm(const QString& fileName) {
  QFile file(fileName);
  TPpm ppm;
  if (!file.open(QIODevice::ReadOnly)) return ppm;
  const QByteArray bytes = file.readAll();
  // "P6", width, height and the largest value, each after white space.
  QList<QByteArray> fields;
  qsizetype at = 0;
  while (fields.size() < 4 && at < bytes.size()) {
    while (at < bytes.size() && QChar(bytes[at]).isSpace()) ++at;
    const qsizetype start = at;
    while (at < bytes.size() && !QChar(bytes[at]).isSpace()) ++at;
    fields << bytes.mid(start, at - start);
  }
  if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255") return ppm;
  ppm.Width = fields[1].toInt();
  ppm.Height = fields[2].toInt();
  ppm.Rgb = bytes.mid(at + 1);
  if (ppm.Rgb.size() < static_cast<qsizetype>(ppm.Width) * ppm.Height * 3) ppm = TPpm{};
  return ppm;
}

int RedOf(TColor c) { return static_cast<int>(c & 0xFF); }
int GreenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
int BlueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

class ReportEditor : public ::testing::Test {
protected:
  // The program's context the editor reaches its neighbours through: none of them.
  TPlanningContext context;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TDialogScript::Reset();
    previousHook = Application->OnKeyHook;
    Application->OnKeyHook = [this](TKeyHookMessage& m) {
      if (!m.KeyUp) programKeys.push_back(m.Key);
    };
    form = TComponent::Create<TReportForm>(nullptr, context);
    form->SetBounds(0, 0, 900, 700);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(400, 300);
    picture.Canvas()->Brush()->SetColor(kBackground);
    picture.Canvas()->FillRect(Rect(0, 0, 400, 300));
    form->SetPlanPicture(picture);
    form->SetCaption(QStringLiteral("Report3"));
    form->Show();
    ASSERT_TRUE(ProcessMessagesUntil([this] { return form->EditorActive(); }));
  }
  void TearDown() override {
    if (other) other->Free();
    View().State().isChange = false;
    form->Close();
    form->Free();
    Application->OnKeyHook = previousHook;
    TDialogScript::Reset();
  }

  // A shape of the tool at picture pixel (x, y), the button released at once.
  TShapeMod* Place(TTypeShape tool, int x, int y) {
    form->ChooseTool(tool);
    SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, x, y);
    SendMouse(*View().ImageBMP(), maRelease, mbLeft, false, false, x, y);
    return form->ShapeCount() > 0 ? form->ShapeAt(form->ShapeCount() - 1) : nullptr;
  }
  static bool Key(WORD key) {
    TKeyHookMessage message;
    message.Key = key;
    return Application->HookKey(message, false);
  }
  // Another window of the program becomes the active one.
  void ActivateOtherWindow() {
    other = TComponent::Create<TForm>(nullptr);
    other->Show();
    other->SetFocus();
    ASSERT_TRUE(ProcessMessagesUntil([this] { return !form->EditorActive(); }));
  }
  std::vector<int> OrderByLeft() const {
    std::vector<int> lefts;
    for (int i = 0; i < form->ShapeCount(); ++i)
      lefts.push_back(static_cast<int>(form->ShapeAt(i)->ShapeRec.Lm));
    return lefts;
  }
  QString File(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  TReportFormView View() const { return TReportFormView(*form); }
  TReportForm* form = nullptr;
  TForm* other = nullptr;
  std::function<void(TKeyHookMessage&)> previousHook;
  std::vector<WORD> programKeys;
};

TEST_F(ReportEditor, AChangedReportStaysOpenUnlessItsChangesAreSavedOrDropped) {
  struct Case {
    const char* name;
    int answer;
    bool saveDialogCancelled;
    bool staysOpen;
  };
  const Case cases[] = {{"Cancel", mrCancel, false, true},
                        {"Yes, save dialog cancelled", mrYes, true, true},
                        {"No", mrNo, false, false}};
  for (const Case& c : cases) {
    if (!form->Visible()) form->Show();
    Place(shpText, 50, 50);
    const int count = form->ShapeCount();
    ASSERT_TRUE(form->Changed()) << c.name;
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(c.answer);
    if (c.saveDialogCancelled) TDialogScript::QueueFiles({{}, std::nullopt});
    form->Close();
    const auto shown = TDialogScript::Shown();
    ASSERT_FALSE(shown.empty()) << c.name;
    EXPECT_EQ(shown[0].Text, QStringLiteral("Report was changed.\r\nSave report?")) << c.name;
    EXPECT_EQ(shown[0].Buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel})) << c.name;
    EXPECT_EQ(form->Visible(), c.staysOpen) << c.name;
    EXPECT_EQ(form->ShapeCount(), count) << c.name;
    EXPECT_EQ(form->Changed(), c.staysOpen) << c.name;
    EXPECT_EQ(TDialogScript::Pending(), 0) << c.name;
  }
  // Closed, the editor gave the program its key handler back.
  Key(VK_F1);
  EXPECT_EQ(programKeys, std::vector<WORD>{VK_F1});
}

TEST_F(ReportEditor, ANewReportAsksForANameALoadedOneIsWrittenInPlace) {
  Place(shpRectangle, 40, 30);
  const QString target = File(QStringLiteral("survey.mpreport"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  ASSERT_TRUE(form->SaveReport(false));
  auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].FileName, QStringLiteral("Report3"));
  EXPECT_EQ(shown[0].DefaultExt, QStringLiteral("mpreport"));
  EXPECT_EQ(shown[0].Title, QStringLiteral("Save Vandrel Report"));
  EXPECT_EQ(shown[0].Filter, QStringLiteral("Vandrel Report|*.mpreport|All|*.*"));
  EXPECT_EQ(form->Caption(), target);
  EXPECT_FALSE(form->Changed());
  ASSERT_TRUE(QFileInfo::exists(target));
  ASSERT_TRUE(QFileInfo::exists(ReportPictureName(target)));
  const qint64 before = QFileInfo(target).size();

  // Saved once, the report is written again without a question.
  TDialogScript::Reset();
  Place(shpEllipse, 200, 100);
  ASSERT_TRUE(form->SaveReport(false));
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_GT(QFileInfo(target).size(), before);
  const TReportLoad read = LoadReportFile(target);
  ASSERT_EQ(read.Status, rlLoaded);
  ASSERT_EQ(read.Shapes.size(), 2u);
  EXPECT_EQ(read.Shapes[1].ShapeRec.ShapeType, stEllipse);

  // "Save Report as" asks even for a loaded report, proposing its file name.
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(form->SaveReport(true));
  shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].FileName, QStringLiteral("survey.mpreport"));
}

// The picture goes beside the report under the report's name: one there
// that the editor did not read or write is another report's, asked about
// first, and No writes neither file. Its own picture it writes again unasked.
TEST_F(ReportEditor, AnotherReportsPictureBesideTheNameChosenIsAskedAboutFirst) {
  Place(shpRectangle, 40, 30);
  const QString target = File(QStringLiteral("survey.mpreport"));
  const QString picture = ReportPictureName(target);
  const QByteArray foreign("the picture of another report");
  {
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(foreign);
  }
  const auto pictureBytes = [&picture] {
    QFile file(picture);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  for (int answer : {mrNo, mrYes}) {
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
    TDialogScript::QueueAnswer(answer);
    EXPECT_EQ(form->SaveReport(false), answer == mrYes);
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Text, QStringLiteral("Saving survey.mpreport writes over these files, which are there already "
                                            "and which this program did not read or write:\r\nsurvey_plane.jpg"
                                            "\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves "
                                            "nothing."));
    EXPECT_EQ(shown[1].DefaultResult, mrNo);
    EXPECT_EQ(pictureBytes() == foreign, answer == mrNo);
    EXPECT_EQ(QFileInfo::exists(target), answer == mrYes);
    EXPECT_EQ(form->Changed(), answer == mrNo);
  }
  TDialogScript::Reset();
  Place(shpEllipse, 200, 100);
  ASSERT_TRUE(form->SaveReport(false));
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// A Save As that cannot write (a folder in the name is a file; a full disk)
// says so and leaves the report under the name of the file it belongs to: the
// next Save writes there, without a question.
TEST_F(ReportEditor, AFailedSaveAsKeepsTheReportsName) {
  Place(shpRectangle, 40, 30);
  const QString target = File(QStringLiteral("kept.mpreport"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  ASSERT_TRUE(form->SaveReport(false));
  const QString blocker = File(QStringLiteral("blocker"));
  {
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const struct {
    const char* name;
    QString chosen;
    rlim_t sizeLimit;  // 0: none
    QString why;       // told behind the file's name
  } cases[] = {
      {"a folder that is a file", blocker + QStringLiteral("/other.mpreport"), 0,
       QString::fromLocal8Bit(std::strerror(ENOTDIR))},
      {"a full disk", File(QStringLiteral("other.mpreport")), 256,
       "Cannot write file \"" + File(QStringLiteral("other.mpreport")) + "\". " +
           QString::fromLocal8Bit(std::strerror(EFBIG))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Place(shpEllipse, 200, 100);
    const QByteArray before = [&] {
      QFile file(target);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{c.chosen}});
    TDialogScript::QueueAnswer(mrOk);
    {
      std::optional<TFileSizeLimit> limit;
      if (c.sizeLimit > 0) limit.emplace(c.sizeLimit);
      EXPECT_FALSE(form->SaveReport(true));
    }
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Text, "Report " + c.chosen + " is not saved: " + c.why);
    EXPECT_EQ(form->Caption(), target);
    EXPECT_TRUE(form->Changed());
    EXPECT_FALSE(QFileInfo::exists(c.chosen));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
  }
  TDialogScript::Reset();
  ASSERT_TRUE(form->SaveReport(false));
  EXPECT_TRUE(TDialogScript::Shown().empty());
  const TReportLoad read = LoadReportFile(target);
  ASSERT_EQ(read.Status, rlLoaded);
  EXPECT_EQ(read.Shapes.size(), 3u);
}

TEST_F(ReportEditor, OpenReportAsksForTheFileAndACancelKeepsTheReport) {
  Place(shpEllipse, 70, 50);
  const QString target = File(QStringLiteral("opened.mpreport"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  ASSERT_TRUE(form->SaveReport(false));
  form->ClearShapesMod();
  Place(shpRectangle, 10, 10);
  Place(shpRectangle, 30, 10);

  // The changed report is asked about first; No goes on to the dialog.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueFiles({{}, std::nullopt});
  View().Button(rbOpenReport)->Click();
  EXPECT_EQ(form->ShapeCount(), 2);
  EXPECT_TRUE(form->Changed()) << "a cancelled open keeps the changes";
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  View().Button(rbOpenReport)->Click();
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[2].Kind, dkMessageBox);
  EXPECT_EQ(shown[3].Kind, dkOpenFile);
  EXPECT_EQ(shown[3].Title, QStringLiteral("Open Vivira Report"));
  EXPECT_EQ(shown[3].DefaultExt, QStringLiteral("mpreport"));
  ASSERT_EQ(form->ShapeCount(), 1);
  EXPECT_EQ(form->ShapeAt(0)->Shape(), stEllipse);
  EXPECT_EQ(form->Caption(), target);
  EXPECT_FALSE(form->Changed());
}

// A report copied from a disk that lists names in upper case ("R.MPREPORT"
// beside "R_PLANE.JPG"): its picture is found in any letter case and shown,
// nothing is told, and its save writes the picture back under that name, no
// second picture beside it.
TEST_F(ReportEditor, APictureNamedInUpperCaseIsShownAndKeptByTheSave) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(400, 300);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(Rect(0, 0, 200, 300));
  picture.Canvas()->Brush()->SetColor(clBlue);
  picture.Canvas()->FillRect(Rect(200, 0, 400, 300));
  form->SetPlanPicture(picture);
  Place(shpRectangle, 40, 30);
  const QString lower = File(QStringLiteral("r.mpreport"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{lower}});
  ASSERT_TRUE(form->SaveReport(false));
  const QString report = File(QStringLiteral("R.MPREPORT"));
  const QString upperPicture = File(QStringLiteral("R_PLANE.JPG"));
  ASSERT_TRUE(QFile::rename(lower, report));
  ASSERT_TRUE(QFile::rename(File(QStringLiteral("r_plane.jpg")), upperPicture));

  // The editor shows another report's white picture meanwhile.
  form->ClearShapesMod();
  TBitmap white;
  white.SetPixelFormat(pf24bit);
  white.SetSize(400, 300);
  white.Canvas()->Brush()->SetColor(clWhite);
  white.Canvas()->FillRect(Rect(0, 0, 400, 300));
  form->SetPlanPicture(white);
  View().State().isChange = false;
  TDialogScript::Reset();
  EXPECT_TRUE(form->LoadReport(report));
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
  EXPECT_EQ(form->Caption(), report);
  EXPECT_EQ(form->ShapeCount(), 1);
  // The picture is the one saved: red on the left, blue on the right (as
  // near as JPEG keeps them).
  TBitmap& shown = *View().ImageBMP()->Picture();
  ASSERT_EQ(shown.Width(), 400);
  const TColor left = PixelOf(shown, 100, 150), right = PixelOf(shown, 300, 150);
  EXPECT_GT(RedOf(left), 200);
  EXPECT_LT(BlueOf(left), 60);
  EXPECT_GT(BlueOf(right), 200);
  EXPECT_LT(RedOf(right), 60);

  Place(shpRectangle, 80, 30);
  TDialogScript::Reset();
  ASSERT_TRUE(form->SaveReport(false));
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"R.MPREPORT", "R_PLANE.JPG"}));
  const TReportLoad read = LoadReportFile(report);
  ASSERT_EQ(read.Status, rlLoaded) << read.Message.toStdString();
  EXPECT_EQ(read.PictureName, upperPicture);
  EXPECT_EQ(read.Shapes.size(), 2u);
  ASSERT_NE(read.Picture, nullptr);
  EXPECT_GT(RedOf(PixelOf(*read.Picture, 100, 150)), 200);
}

TEST_F(ReportEditor, ZoomStepsScaleThePictureAndItsShapesWithinTheirLimits) {
  TShapeMod* shape = Place(shpRectangle, 80, 40);
  ASSERT_NE(shape, nullptr);
  form->ZoomOut();
  form->ZoomOut();
  EXPECT_EQ(View().LabelZoom()->Caption(), QStringLiteral("Zoom: 25%"));
  EXPECT_EQ(View().ImageBMP()->Width(), 100);
  EXPECT_EQ(View().ImageBMP()->Height(), 75);
  EXPECT_EQ(shape->Left(), 20);
  EXPECT_EQ(shape->Width(), 2);  // 10 x 0.25 rounds half to even
  EXPECT_TRUE(form->ZoomIn());
  EXPECT_EQ(View().LabelZoom()->Caption(), QStringLiteral("Zoom: 50%"));
  EXPECT_EQ(shape->Left(), 40);
  form->ActualSize();
  EXPECT_EQ(View().ImageBMP()->Width(), 400);
  EXPECT_EQ(shape->Width(), 10);

  // However far out, the picture keeps a pixel.
  for (int i = 0; i < 12; ++i) form->ZoomOut();
  EXPECT_GE(View().ImageBMP()->Width(), 1);
  EXPECT_GE(View().ImageBMP()->Height(), 1);
  EXPECT_GT(form->KMashtab(), 0);

  // A 20000-pixel-wide picture cannot be doubled.
  TBitmap wide;
  wide.SetPixelFormat(pf24bit);
  wide.SetSize(20000, 10);
  form->SetPlanPicture(wide);
  form->ActualSize();
  EXPECT_FALSE(form->ZoomIn());
  EXPECT_EQ(form->KMashtab(), 1.0L);
  EXPECT_EQ(View().ImageBMP()->Width(), 20000);
  EXPECT_EQ(View().LabelZoom()->Caption(), QStringLiteral("Zoom: 100%"));
}

TEST_F(ReportEditor, FitToScreenInATinyAreaKeepsAZoomAboveZero) {
  // In the editor's own area the 400 x 300 picture fits with 8 pixels to spare.
  TShapeMod* shape = Place(shpRectangle, 100, 100);
  form->FitToScreen();
  const long double k = std::min((View().ScrollBox()->ViewportWidth() - 8) / 400.0L,
                                 (View().ScrollBox()->ViewportHeight() - 8) / 300.0L);
  EXPECT_EQ(form->KMashtab(), k);
  EXPECT_EQ(View().ImageBMP()->Width(), static_cast<int>(std::lrint(static_cast<double>(400 * k))));
  EXPECT_EQ(shape->Left(), static_cast<int>(std::lrint(static_cast<double>(100 * k))));
  EXPECT_EQ(View().LabelZoom()->Caption(), QStringLiteral("Zoom: %1%").arg(std::lrint(static_cast<double>(k * 100))));

  form->SetBounds(0, 0, 300, 200);
  View().LeftPanel()->SetWidth(298);
  Application->ProcessMessages();
  form->FitToScreen();
  EXPECT_GT(form->KMashtab(), 0);
  EXPECT_GE(View().ImageBMP()->Width(), 1);
  EXPECT_GE(View().ImageBMP()->Height(), 1);
}

TEST_F(ReportEditor, ArrowKeysMoveTheSelectionOnePictureUnitAtAnyZoom) {
  TShapeMod* shape = Place(shpRectangle, 100, 60);
  ASSERT_NE(shape, nullptr);
  form->ZoomIn();
  form->ShapesSetMoved(shape);
  View().State().isChange = false;
  const int left = shape->Left(), top = shape->Top();
  const long double lm = shape->ShapeRec.Lm, tm = shape->ShapeRec.Tm;
  struct Case {
    WORD key;
    int dx, dy;
  };
  const Case cases[] = {{VK_RIGHT, 2, 0}, {VK_DOWN, 2, 2}, {VK_LEFT, 0, 2}, {VK_UP, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(Key(c.key)) << c.key;
    EXPECT_EQ(shape->Left(), left + c.dx) << c.key;
    EXPECT_EQ(shape->Top(), top + c.dy) << c.key;
    EXPECT_EQ(shape->ShapeRec.Lm, lm + c.dx / 2) << c.key;
    EXPECT_EQ(shape->ShapeRec.Tm, tm + c.dy / 2) << c.key;
  }
  EXPECT_TRUE(form->Changed());
  EXPECT_TRUE(programKeys.empty()) << "the program's handler is not called while the editor shows";

  // Typed into another window, the keys are that window's.
  ActivateOtherWindow();
  EXPECT_FALSE(Key(VK_RIGHT));
  EXPECT_EQ(shape->Left(), left);
  EXPECT_EQ(programKeys, std::vector<WORD>{VK_RIGHT});
}

// The tree's pop-up menu has the keyboard while it is up: the arrows and
// Delete typed into it go through its items and leave the selected shape.
TEST_F(ReportEditor, KeysTypedIntoItsPopUpMenuLeaveTheSelectedShape) {
  TShapeMod* shape = Place(shpRectangle, 100, 60);
  ASSERT_NE(shape, nullptr);
  form->ShapesSetMoved(shape);
  View().State().isChange = false;
  const int left = shape->Left(), top = shape->Top();
  View().TreePopup()->Popup(120, 120);
  ASSERT_TRUE(ProcessMessagesUntil([] { return PopupMenuUp(); }));
  for (const WORD key : {VK_DOWN, VK_RIGHT}) EXPECT_FALSE(Key(key)) << key;
  EXPECT_EQ(shape->Left(), left);
  EXPECT_EQ(shape->Top(), top);
  EXPECT_FALSE(Key(VK_DELETE));
  ASSERT_EQ(form->ShapeCount(), 1) << "Delete typed into the menu deleted the shape";
  EXPECT_FALSE(form->Changed());
  ASSERT_TRUE(EscapeTopPopupMenu());
  ASSERT_TRUE(ProcessMessagesUntil([] { return !PopupMenuUp(); }));
  EXPECT_TRUE(Key(VK_RIGHT)) << "closed, the menu leaves the keys to the editor";
  EXPECT_NE(shape->Left(), left);
}

TEST_F(ReportEditor, BackspaceDeletesTheLastShapeOnlyWhileTheEditorIsActive) {
  Place(shpRectangle, 10, 10);
  Place(shpEllipse, 60, 10);
  form->DeselectShapeMod();
  View().State().isChange = false;
  ActivateOtherWindow();
  Key(VK_BACK);
  EXPECT_EQ(form->ShapeCount(), 2);
  EXPECT_FALSE(form->Changed());

  form->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([this] { return form->EditorActive(); }));
  EXPECT_FALSE(Key(VK_BACK)) << "the key is passed on";
  ASSERT_EQ(form->ShapeCount(), 1);
  EXPECT_EQ(form->ShapeAt(0)->ShapeRec.ShapeType, stRectangle);
  EXPECT_EQ(View().TreeView()->Items()->GetFirstNode()->Count(), 1);
  // A deleted shape is a change: closing asks about it.
  EXPECT_TRUE(form->Changed());
}

TEST_F(ReportEditor, DeletingAllShapesFromTheKeysIsAChange) {
  // The root as it reads in English and in another interface language.
  for (const QString& root : {QStringLiteral("Report"), QStringLiteral("Отчёт")}) {
    SCOPED_TRACE(root.toStdString());
    TDialogScript::Reset();
    Place(shpRectangle, 10, 10);
    Place(shpRectangle, 60, 10);
    form->RootNode()->SetText(root);
    form->SelectTreeNode(form->RootNode());
    View().State().isChange = false;
    TDialogScript::QueueAnswer(mrYes);
    Key(VK_DELETE);
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Delete all Shapes ?"));
    EXPECT_EQ(form->ShapeCount(), 0);
    EXPECT_TRUE(form->Changed());
  }
}

TEST_F(ReportEditor, ACopyLandsTwentyUnitsRightAndBelowAndIsSelected) {
  TShapeMod* original = Place(shpEllipse, 100, 80);
  form->ZoomIn();
  form->ShapesSetMoved(original);
  View().State().isChange = false;
  form->CopyShape();
  ASSERT_EQ(form->ShapeCount(), 2);
  TShapeMod* copy = form->ShapeAt(1);
  EXPECT_EQ(View().MoveShape(), copy);
  EXPECT_EQ(copy->ShapeRec.Num, 1);
  EXPECT_EQ(copy->ShapeRec.ShapeType, stEllipse);
  EXPECT_EQ(copy->ShapeRec.Lm, original->ShapeRec.Lm + 20);
  EXPECT_EQ(copy->ShapeRec.Tm, original->ShapeRec.Tm + 20);
  EXPECT_EQ(copy->ShapeRec.Rm, original->ShapeRec.Rm + 20);
  EXPECT_EQ(copy->Left(), original->Left() + 40);
  EXPECT_EQ(copy->Width(), original->Width());
  EXPECT_TRUE(copy->VisibleRect());
  EXPECT_FALSE(original->VisibleRect());
  EXPECT_TRUE(form->Changed());
  EXPECT_EQ(View().TreeView()->Selected(), form->NodeOfShape(1));
}

TEST_F(ReportEditor, DraggingATreeNodeOntoAnotherMovesTheShapeToItsPlace) {
  struct Case {
    int from, to;
    std::vector<int> order;
  };
  const Case cases[] = {{1, 3, {0, 2, 3, 1, 4}}, {3, 1, {0, 3, 1, 2, 4}}};
  for (const Case& c : cases) {
    form->ClearShapesMod();
    for (int i = 0; i < 5; ++i) Place(shpRectangle, i * 20, 10);
    TTreeView& tree = *View().TreeView();
    tree.SetSelected(form->NodeOfShape(c.from));
    tree.BeginDrag(true);
    const TRect target = form->NodeOfShape(c.to)->DisplayRect();
    tree.DragMove(target.Left + 10, (target.Top + target.Bottom) / 2);
    tree.EndDrag(true);
    std::vector<int> lefts;
    for (int i : c.order) lefts.push_back(i * 20);
    EXPECT_EQ(OrderByLeft(), lefts) << c.from << " onto " << c.to;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(form->ShapeAt(i)->ShapeRec.Num, i);
      EXPECT_EQ(form->ShapeAt(i)->Left(), lefts[static_cast<size_t>(i)]);
      EXPECT_EQ(form->NodeOfShape(i)->Text(), QStringLiteral("X=%1  Y=10").arg(lefts[static_cast<size_t>(i)]));
    }
  }
}

TEST_F(ReportEditor, ARectangleDrawnWithTheMouseTakesTheDraggedSizeFromASnappedCorner) {
  View().State().NewShapes.ShapeRect_Alignment = 5;
  form->ChooseTool(shpRectangle);
  TImage& picture = *View().ImageBMP();
  SendMouse(picture, maPress, mbLeft, true, false, 52, 43);
  ASSERT_EQ(form->ShapeCount(), 1);
  TShapeMod* shape = form->ShapeAt(0);
  SendMouse(picture, maMove, mbLeft, true, false, 90, 70);
  SendMouse(picture, maMove, mbLeft, true, false, 120, 92);
  SendMouse(picture, maRelease, mbLeft, false, false, 120, 92);
  EXPECT_EQ(shape->Left(), 50);
  EXPECT_EQ(shape->Top(), 45);
  // 10 x 10 at first, grown by the pointer's way with the button down.
  EXPECT_EQ(shape->Width(), 10 + 68);
  EXPECT_EQ(shape->Height(), 10 + 49);
  EXPECT_EQ(shape->ShapeRec.Rm, 50 + 78);
  EXPECT_EQ(shape->ShapeRec.Bm, 45 + 59);
  // The panel shows where the released corner ended.
  const auto* panel = dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->LeftEdit->ValueInt(), 50);
  EXPECT_EQ(panel->RightEdit->ValueInt(), 128);
  EXPECT_EQ(panel->BottomEdit->ValueInt(), 104);
  // Further moves without the button size nothing.
  SendMouse(picture, maMove, mbLeft, false, false, 200, 200);
  EXPECT_EQ(shape->Width(), 78);
  EXPECT_EQ(View().MoveShape(), shape);
  EXPECT_EQ(View().State().CurTypeShape, shpMove);
}

// A quick drag: the window system may merge every move into the release. The
// shape reaches where the button came up, as a slow drag's does; a drag of a
// few pixels grows it by those pixels.
TEST_F(ReportEditor, AQuickDragMakesTheShapeItsWayLong) {
  struct TCase {
    TTypeShape tool;
    TShapeModType kind;
    int dx, dy;
  };
  const TCase cases[] = {{shpRectangle, stRectangle, 68, 49},
                         {shpEllipse, stEllipse, 120, 30},
                         {shpRoundrect, stRoundRect, 3, 3}};
  for (const TCase& c : cases) {
    const int before = form->ShapeCount();
    form->ChooseTool(c.tool);
    TImage& picture = *View().ImageBMP();
    SendMouse(picture, maPress, mbLeft, true, false, 50, 45);
    SendMouse(picture, maRelease, mbLeft, false, false, 50 + c.dx, 45 + c.dy);
    ASSERT_EQ(form->ShapeCount(), before + 1) << c.kind;
    TShapeMod* shape = form->ShapeAt(before);
    EXPECT_EQ(shape->Shape(), c.kind);
    EXPECT_EQ(shape->Left(), 50) << c.kind;
    EXPECT_EQ(shape->Top(), 45) << c.kind;
    // 10 x 10 at the press, grown by the pointer's way.
    EXPECT_EQ(shape->Width(), 10 + c.dx) << c.kind;
    EXPECT_EQ(shape->Height(), 10 + c.dy) << c.kind;
    EXPECT_EQ(shape->ShapeRec.Rm, 50 + 10 + c.dx) << c.kind;
    // The next moves size nothing.
    SendMouse(picture, maMove, mbLeft, false, false, 300, 250);
    EXPECT_EQ(shape->Width(), 10 + c.dx) << c.kind;
    form->DeselectShapeMod();
  }
}

TEST_F(ReportEditor, APolygonOfFourClicksHasFourNodesNormalisedOnDeselection) {
  form->ChooseTool(shpPoligon);
  const TPoint clicks[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
  // Each click goes where the user's pointer is: the new shape covers the
  // picture until it hugs its nodes.
  for (const TPoint& p : clicks) {
    const int sx = p.X + View().ImageBMP()->Left(), sy = p.Y + View().ImageBMP()->Top();
    TShapeMod* shape = form->ShapeCount() > 0 ? form->ShapeAt(0) : nullptr;
    if (shape && sx >= shape->Left() && sx < shape->Left() + shape->Width() && sy >= shape->Top() &&
        sy < shape->Top() + shape->Height()) {
      const int x = sx - shape->Left(), y = sy - shape->Top();
      SendMouse(*shape, maMove, mbLeft, false, false, x, y);
      SendMouse(*shape, maPress, mbLeft, true, false, x, y);
      SendMouse(*shape, maRelease, mbLeft, false, false, x, y);
    } else {
      SendMouse(*View().ImageBMP(), maMove, mbLeft, false, false, p.X, p.Y);
      SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, p.X, p.Y);
      SendMouse(*View().ImageBMP(), maRelease, mbLeft, false, false, p.X, p.Y);
    }
  }
  ASSERT_EQ(form->ShapeCount(), 1);
  TShapeMod* shape = form->ShapeAt(0);
  EXPECT_EQ(shape->ShapeRec.CountPoly, 4);
  // While the clicks add nodes the panel shows "Add at start/end".
  const auto* panel = dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->NodeButtons[1]->Down());
  EXPECT_FALSE(panel->NodeButtons[0]->Down());
  EXPECT_TRUE(Key(VK_INSERT));
  EXPECT_EQ(View().MoveShape(), nullptr);
  EXPECT_EQ(shape->EditingPolyPoint, 0);
  EXPECT_EQ(shape->ShapeRec.PPoly, (std::vector<TPoint>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
  EXPECT_EQ(shape->Left(), 101);
  EXPECT_EQ(shape->Top(), 102);
  EXPECT_EQ(shape->Width(), 100);
  EXPECT_EQ(shape->Height(), 100);
  EXPECT_EQ(shape->Cursor(), crDefault);
}

// A polyline being drawn: its panel gives the rectangle its nodes span after
// every click, not the control that covers the picture meanwhile, and those
// are the numbers the shape keeps once it is done.
TEST_F(ReportEditor, APolylinesPanelShowsWhereItsNodesLie) {
  form->ChooseTool(shpPolyline);
  const TPoint clicks[] = {{100, 220}, {150, 200}, {260, 250}};
  TShapeMod* shape = nullptr;
  const auto panel = [this] { return dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel()); };
  for (const TPoint& p : clicks) {
    // Each click goes where the user's pointer is: on the shape's control
    // where it lies there, else on the picture.
    const int sx = p.X + View().ImageBMP()->Left(), sy = p.Y + View().ImageBMP()->Top();
    if (shape && sx >= shape->Left() && sx < shape->Left() + shape->Width() && sy >= shape->Top() &&
        sy < shape->Top() + shape->Height()) {
      SendMouse(*shape, maMove, mbLeft, false, false, sx - shape->Left(), sy - shape->Top());
      SendMouse(*shape, maPress, mbLeft, true, false, sx - shape->Left(), sy - shape->Top());
      SendMouse(*shape, maRelease, mbLeft, false, false, sx - shape->Left(), sy - shape->Top());
    } else {
      SendMouse(*View().ImageBMP(), maMove, mbLeft, false, false, p.X, p.Y);
      SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, p.X, p.Y);
      SendMouse(*View().ImageBMP(), maRelease, mbLeft, false, false, p.X, p.Y);
    }
    ASSERT_EQ(form->ShapeCount(), 1);
    shape = form->ShapeAt(0);
    ASSERT_NE(panel(), nullptr);
    const TShapeRec& r = shape->ShapeRec;

    int minX = r.PPoly[0].X, maxX = minX, minY = r.PPoly[0].Y, maxY = minY;
    for (const TPoint& n : r.PPoly) {
      minX = std::min(minX, n.X);
      maxX = std::max(maxX, n.X);
      minY = std::min(minY, n.Y);
      maxY = std::max(maxY, n.Y);
    }
    EXPECT_EQ(panel()->LeftEdit->ValueInt(), static_cast<int>(r.Lm) + minX);
    EXPECT_EQ(panel()->RightEdit->ValueInt(), static_cast<int>(r.Lm) + maxX);
    EXPECT_EQ(panel()->TopEdit->ValueInt(), static_cast<int>(r.Tm) + minY);
    EXPECT_EQ(panel()->BottomEdit->ValueInt(), static_cast<int>(r.Tm) + maxY);
  }
  ASSERT_EQ(shape->ShapeRec.CountPoly, 3);
  const int left = panel()->LeftEdit->ValueInt(), right = panel()->RightEdit->ValueInt();
  const int top = panel()->TopEdit->ValueInt(), bottom = panel()->BottomEdit->ValueInt();
  // The clicks lie 160 across and 50 down from each other.
  EXPECT_EQ(right - left, 160);
  EXPECT_EQ(bottom - top, 50);
  EXPECT_TRUE(Key(VK_INSERT));
  EXPECT_EQ(shape->ShapeRec.Lm, left);
  EXPECT_EQ(shape->ShapeRec.Tm, top);
  EXPECT_EQ(shape->ShapeRec.Rm, right);
  EXPECT_EQ(shape->ShapeRec.Bm, bottom);
}

TEST_F(ReportEditor, ShiftOverAnEdgeOfTheSelectedPolygonInsertsANodeThere) {
  TShapeMod* shape = Place(shpPoligon, 100, 100);
  ASSERT_NE(shape, nullptr);
  // Three more nodes: (200, 100) on the shape, the others on the picture.
  SendMouse(*shape, maMove, mbLeft, false, false, 169, 70);
  SendMouse(*shape, maPress, mbLeft, true, false, 169, 70);
  SendMouse(*shape, maRelease, mbLeft, false, false, 169, 70);
  for (const TPoint p : {TPoint{200, 200}, TPoint{100, 200}}) {
    SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, p.X, p.Y);
    SendMouse(*View().ImageBMP(), maRelease, mbLeft, false, false, p.X, p.Y);
  }
  form->DeselectShapeMod();
  ASSERT_EQ(shape->ShapeRec.PPoly, (std::vector<TPoint>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
  form->SelectTreeNode(form->NodeOfShape(0));
  View().State().isChange = false;
  // Shift held over the top edge, then a press there.
  SendMouseShift(*shape, maMove, mbLeft, TShiftState{ssShift}, 50, 1);
  EXPECT_EQ(shape->EditingPolyPoint, 3);
  auto* panel = dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->NodeButtons[3]->Down()) << "the panel shows Insert Node";
  SendMouseShift(*shape, maPress, mbLeft, TShiftState{ssShift}, 50, 1);
  SendMouseShift(*shape, maRelease, mbLeft, TShiftState{ssShift}, 50, 1);
  EXPECT_EQ(shape->ShapeRec.PPoly, (std::vector<TPoint>{{0, 0}, {50, 1}, {100, 0}, {100, 100}, {0, 100}}));
  EXPECT_EQ(shape->ShapeRec.CountPoly, 5);
  EXPECT_TRUE(form->Changed());
  // The node edit keeps the shape selected and does not drag it.
  EXPECT_EQ(View().MoveShape(), shape);
  EXPECT_FALSE(View().State().Drag);
  EXPECT_EQ(shape->Left(), 101);

  // Ctrl on the shape chooses Delete Node, and the panel shows it.
  SendMouseShift(*shape, maPress, mbLeft, TShiftState{ssCtrl}, 100, 100);
  SendMouseShift(*shape, maRelease, mbLeft, TShiftState{ssCtrl}, 100, 100);
  EXPECT_EQ(shape->EditingPolyPoint, 2);
  EXPECT_TRUE(panel->NodeButtons[2]->Down());

  // "Add at start/end" and a press on the picture beyond the shape: the new
  // node is a change that closing asks about.
  panel->NodeButtons[1]->Click();
  const int nodes = shape->ShapeRec.CountPoly;
  View().State().isChange = false;
  SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, 300, 250);
  SendMouse(*View().ImageBMP(), maRelease, mbLeft, false, false, 300, 250);
  EXPECT_EQ(shape->ShapeRec.CountPoly, nodes + 1);
  EXPECT_TRUE(form->Changed());
  TDialogScript::QueueAnswer(mrCancel);
  form->Close();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Report was changed.\r\nSave report?"));
  EXPECT_TRUE(form->Visible());
}

TEST_F(ReportEditor, TheShapePanelGoesWithTheSelection) {
  Place(shpRectangle, 10, 10);
  Place(shpEllipse, 60, 10);
  Place(shpRectangle, 110, 10);
  const auto shapePanelShown = [this] {
    for (int i = 0; i < View().PropertyArea()->ControlCount(); ++i)
      if (dynamic_cast<TPropertyShapeFrame*>(View().PropertyArea()->Controls(i))) return true;
    return false;
  };
  struct Case {
    const char* how;
    std::function<void()> deselect;
  };
  const Case cases[] = {
      {"a press on the picture", [this] {
         SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, 300, 250);
         SendMouse(*View().ImageBMP(), maRelease, mbLeft, false, false, 300, 250);
       }},
      {"Insert", [] { Key(VK_INSERT); }},
      {"Delete", [] { Key(VK_DELETE); }},
      {"a drawing tool", [this] { View().Button(rbEllipse)->Click(); }},
      {"the tree's root", [this] { form->SelectTreeNode(form->RootNode()); }},
  };
  for (const Case& c : cases) {
    form->SelectTreeNode(form->NodeOfShape(form->ShapeCount() - 1));
    ASSERT_TRUE(shapePanelShown()) << c.how;
    c.deselect();
    EXPECT_EQ(View().MoveShape(), nullptr) << c.how;
    EXPECT_FALSE(shapePanelShown()) << c.how;
    EXPECT_EQ(dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel()), nullptr) << c.how;
  }
  EXPECT_EQ(form->ShapeCount(), 2) << "Delete took the selected shape";
  // Nothing is left of the panel that named the deleted shape: the next
  // shape chosen gets a panel of its own.
  form->SelectTreeNode(form->NodeOfShape(0));
  auto* panel = dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->indxShape, 0);
  EXPECT_EQ(panel->TNshape, form->NodeOfShape(0));
}

// The property panel scrolls when the left column has less room for it than
// it needs; the tree keeps its share. With room, it shows whole.
TEST_F(ReportEditor, APanelTallerThanItsRoomScrollsItsLastControlIntoView) {
  ASSERT_NE(Place(shpPoligon, 100, 100), nullptr);
  auto* panel = dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel());
  ASSERT_NE(panel, nullptr);
  TScrollBox& area = *View().PropertyArea();
  const TControl& last = *panel->NodeButtons[4];
  // Where the panel's last button shows in the area's view, and its bottom.
  const auto shownTop = [&] { return last.ClientToScreen({0, 0}).Y - area.ClientToScreen({0, 0}).Y; };
  const auto inView = [&] { return shownTop() >= 0 && shownTop() + last.Height() <= area.ViewportHeight(); };
  const auto fitsColumn = [&] {
    EXPECT_EQ(area.Top() + area.Height(), View().LeftPanel()->ClientHeight());
    EXPECT_GE(View().TreeView()->Height(), 80) << "the tree keeps room for its rows";
  };

  struct Case {
    const char* window;
    int height;
    bool scrolls;
  };
  const Case cases[] = {{"tall", 700, false}, {"short", 420, true}, {"tall again", 700, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    form->SetBounds(0, 0, 900, c.height);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return (area.VertScrollMax() > 0) == c.scrolls; }));
    fitsColumn();
    area.SetVertScrollPosition(0);
    if (!c.scrolls) {
      EXPECT_EQ(area.Height(), panel->Height() + 10);
      EXPECT_TRUE(inView());
      continue;
    }
    EXPECT_LT(area.Height(), panel->Height());
    EXPECT_FALSE(inView()) << "below the view before scrolling";
    // The range reaches 10 pixels past the panel's end.
    EXPECT_EQ(area.VertScrollMax() + area.ViewportHeight(), panel->Height() + 10);
    area.SetVertScrollPosition(area.VertScrollMax());
    EXPECT_TRUE(inView()) << shownTop();
    EXPECT_EQ(panel->Width(), area.ViewportWidth()) << "nothing hides behind the scroll bar";
    EXPECT_EQ(area.HorzScrollMax(), 0);
  }
}

TEST_F(ReportEditor, KeysTypedIntoTheShapePanelEditItsInputs) {
  TShapeMod* box = Place(shpRectangle, 40, 60);
  TShapeMod* text = Place(shpText, 200, 100);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(text, nullptr);

  form->SelectTreeNode(form->NodeOfShape(0));
  auto* panel = dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel());
  ASSERT_NE(panel, nullptr);
  panel->LeftEdit->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([panel] { return panel->LeftEdit->Focused(); }));
  const int top = box->Top();
  SendKey(*panel->LeftEdit, VK_UP);
  EXPECT_EQ(box->ShapeRec.Lm, 41) << "the field counts up and the shape follows it";
  EXPECT_EQ(box->Left(), 41);
  EXPECT_EQ(box->Top(), top) << "the arrow does not move the shape up";

  form->SelectTreeNode(form->NodeOfShape(1));
  panel = dynamic_cast<TPropertyShapeFrame*>(form->PropertyPanel());
  ASSERT_NE(panel, nullptr);
  panel->TextEdit->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([panel] { return panel->TextEdit->Focused(); }));
  panel->TextEdit->SetSelStart(static_cast<int>(panel->TextEdit->Text().size()));
  SendKey(*panel->TextEdit, VK_BACK);
  EXPECT_EQ(text->ShapeRec.FontStroka, QStringLiteral("Tex"));
  SendKey(*panel->TextEdit, VK_HOME);
  SendKey(*panel->TextEdit, VK_DELETE);
  EXPECT_EQ(text->ShapeRec.FontStroka, QStringLiteral("ex"));
  EXPECT_EQ(form->ShapeCount(), 2) << "Backspace and Delete in the text deleted no shape";
  EXPECT_EQ(View().MoveShape(), text);

  // Away from the panel's inputs the keys are the editor's again.
  View().TreeView()->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([this] { return View().TreeView()->Focused(); }));
  SendKey(*View().TreeView(), VK_DELETE);
  EXPECT_EQ(form->ShapeCount(), 1);
  EXPECT_EQ(form->ShapeAt(0), box);
}

TEST_F(ReportEditor, TheReportHoldsAtMost2001Shapes) {
  // A report of one shape fewer than the most, read from its file: drawing
  // 2000 shapes one by one would build a shape panel for every one of them.
  TShapeMod* first = Place(shpRectangle, 0, 0);
  ASSERT_NE(first, nullptr);
  std::vector<TReportShape> shapes;
  for (int i = 0; i < MaxReportShapes - 1; ++i) {
    TReportShape shape{first->ShapeRec, true};
    const long double dx = i % 390, dy = (i / 390) * 12;
    shape.ShapeRec.Lm += dx;
    shape.ShapeRec.Rm += dx;
    shape.ShapeRec.Tm += dy;
    shape.ShapeRec.Bm += dy;
    shapes.push_back(shape);
  }
  const QString full = File(QStringLiteral("full.mpreport"));
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(400, 300);
  QString pictureName, message;
  ASSERT_TRUE(SaveReportFile(full, shapes, picture, pictureName, message)) << message.toStdString();
  ASSERT_TRUE(form->LoadReport(full));
  ASSERT_EQ(form->ShapeCount(), MaxReportShapes - 1);
  // The last shape there is room for is drawn with the mouse...
  TDialogScript::Reset();
  ASSERT_NE(Place(shpRectangle, 5, 280), nullptr);
  ASSERT_EQ(form->ShapeCount(), MaxReportShapes);
  EXPECT_TRUE(TDialogScript::Shown().empty());
  // ... and the next one is refused with the message.
  form->DeselectShapeMod();
  TDialogScript::QueueAnswer(mrOk);
  form->ChooseTool(shpRectangle);
  SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, 5, 290);
  SendMouse(*View().ImageBMP(), maRelease, mbLeft, false, false, 5, 290);
  EXPECT_EQ(form->ShapeCount(), MaxReportShapes);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("A report holds at most 2001 shapes: no further shape can be added."));
  // Nor by copying.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  form->ShapesSetMoved(form->ShapeAt(0));
  form->CopyShape();
  EXPECT_EQ(form->ShapeCount(), MaxReportShapes);
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
}

TEST_F(ReportEditor, CreatePictureWritesTheVisibleShapesAndRestoresThePicture) {
  TShapeMod* red = Place(shpRectangle, 40, 40);
  red->ShapeRec.BrushColor = clRed;
  red->ShapeRec.PenColor = clRed;
  red->RefreshPropertyCanvas();
  TShapeMod* blue = Place(shpRectangle, 200, 40);
  blue->ShapeRec.BrushColor = clBlue;
  blue->ShapeRec.PenColor = clBlue;
  blue->RefreshPropertyCanvas();
  form->ShapesSetMoved(blue);
  form->ToggleVisible();
  form->DeselectShapeMod();
  form->ZoomIn();

  const QString target = File(QStringLiteral("composed.bmp"));
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // An existing picture is replaced only when the user says so: No goes back
  // to the dialog, and cancelling it leaves the file as it was.
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(form->CreatePicture());
  ASSERT_EQ(TDialogScript::Shown().size(), 3u);
  EXPECT_EQ(TDialogScript::Shown().at(1).Kind, dkMessageBox);
  EXPECT_TRUE(TDialogScript::Shown().at(1).Text.contains(target));
  {
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
  }
  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  TDialogScript::QueueAnswer(mrYes);
  ASSERT_TRUE(form->CreatePicture());
  EXPECT_EQ(TDialogScript::Shown().at(0).Filter, QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
  EXPECT_EQ(TDialogScript::Shown().at(0).DefaultExt, QStringLiteral("bmp"));
  EXPECT_TRUE(TDialogScript::Shown().at(1).Text.contains(target));
  {
    QFile bmp(target);
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(bmp.read(2), QByteArray("BM")) << "a Windows bitmap file";
  }
  TBitmap written;
  {
    TFileStream stream(target, fmOpenRead);
    written.LoadFromStream(stream);
  }
  ASSERT_EQ(written.Width(), 400);
  ASSERT_EQ(written.Height(), 300);
  EXPECT_EQ(PixelOf(written, 45, 45), clRed);
  EXPECT_EQ(PixelOf(written, 205, 45), kBackground);
  EXPECT_EQ(PixelOf(written, 300, 200), kBackground);
  // The editor shows the clean picture again, the hidden shape still hidden.
  EXPECT_EQ(form->KMashtab(), 1.0L);
  EXPECT_EQ(PixelOf(*View().ImageBMP()->Picture(), 45, 45), kBackground);
  EXPECT_FALSE(blue->Visible());
  EXPECT_TRUE(form->NodeOfShape(1)->Text().startsWith(QStringLiteral("* ")));
  EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files).size() > 1) << "no file left beside it";
}

TEST_F(ReportEditor, PrintingDrawsTheVisibleShapesAcrossThePage) {
  TShapeMod* red = Place(shpRectangle, 20, 20);
  red->ShapeRec.BrushColor = clRed;
  red->ShapeRec.PenColor = clRed;
  red->RefreshPropertyCanvas();
  red->SetBounds(red->Left(), red->Top(), 150, 100);
  red->ReCalcM();
  TShapeMod* blue = Place(shpEllipse, 220, 150);
  blue->ShapeRec.BrushColor = clBlue;
  blue->ShapeRec.PenColor = clBlue;
  blue->RefreshPropertyCanvas();
  blue->SetBounds(blue->Left(), blue->Top(), 150, 100);
  blue->ReCalcM();
  form->ShapesSetMoved(blue);
  form->ToggleVisible();
  form->DeselectShapeMod();

  const QString pdfFolder = File(QStringLiteral("pdf"));
  ASSERT_TRUE(QDir().mkpath(pdfFolder));
  Printer()->SetPdfFolder(pdfFolder);
  const qsizetype before = Printer()->PdfFiles().size();
  TDialogScript::QueuePrint(std::nullopt);
  EXPECT_FALSE(form->PrintReport());
  EXPECT_EQ(Printer()->PdfFiles().size(), before);
  EXPECT_EQ(PixelOf(*View().ImageBMP()->Picture(), 30, 30), kBackground);
  // The report is one page: the dialog offers pages 1 to 1.
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Kind, dkPrint);
  EXPECT_EQ(TDialogScript::Shown()[0].MinPage, 1);
  EXPECT_EQ(TDialogScript::Shown()[0].MaxPage, 1);
  TDialogScript::QueuePrint(TPrintAnswer{});
  ASSERT_TRUE(form->PrintReport());
  Printer()->SetPdfFolder(QString());
  ASSERT_EQ(Printer()->PdfFiles().size(), before + 1);
  const QString pdf = Printer()->PdfFiles().back();

  QProcess render;
  render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-singlefile"),
                                            pdf, File(QStringLiteral("page"))});
  ASSERT_TRUE(render.waitForFinished(kPatienceMs));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  const TPpm page = ReadPpm(File(QStringLiteral("page.ppm")));
  ASSERT_GT(page.Width, 0);
  // The 400 x 300 picture fills the page's width: the red rectangle covers
  // about (5 % .. 42 %) of it across, the hidden blue ellipse is not there.
  int reds = 0, blueish = 0, grey = 0;
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      const TColor c = page.At(x, y);
      if (RedOf(c) > 200 && GreenOf(c) < 60 && BlueOf(c) < 60) ++reds;
      if (BlueOf(c) > 200 && RedOf(c) < 60 && GreenOf(c) < 60) ++blueish;
      if (std::abs(RedOf(c) - 0xE0) < 8 && std::abs(GreenOf(c) - 0xE0) < 8 && std::abs(BlueOf(c) - 0xE0) < 8) ++grey;
    }
  EXPECT_GT(reds, 100);
  EXPECT_EQ(blueish, 0);
  EXPECT_GT(grey, reds);
  const TColor redSpot = page.At(page.Width * 20 / 100, page.Width * 3 / 4 * 15 / 100);
  EXPECT_GT(RedOf(redSpot), 200);
  EXPECT_LT(GreenOf(redSpot), 60);
  // The picture ends three quarters of the width down; below it the page is white.
  EXPECT_EQ(page.At(page.Width / 2, page.Width * 3 / 4 + 10), clWhite);
  EXPECT_FALSE(blue->Visible());
}

// Printing the report into a file that is there already (the user's, which
// this program never read): the print dialog asks, with No as the default. No
// leaves the file as it was; Yes puts the whole print in its place.
TEST_F(ReportEditor, PrintingIntoAFileThatIsThereReplacesItOnlyAfterYes) {
  TShapeMod* red = Place(shpRectangle, 20, 20);
  red->ShapeRec.BrushColor = clRed;
  red->ShapeRec.PenColor = clRed;
  red->RefreshPropertyCanvas();
  red->SetBounds(red->Left(), red->Top(), 150, 100);
  red->ReCalcM();
  form->DeselectShapeMod();
  const QString chosen = File(QStringLiteral("report print.pdf"));
  const QByteArray old("%PDF-1.4 an older print of the user's");
  const auto bytes = [&chosen] {
    QFile file(chosen);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  };
  for (const int answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
    {
      QFile file(chosen);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(old), old.size());
    }
    ScriptPrintIntoFile(chosen, answer);
    EXPECT_EQ(form->PrintReport(), answer == mrYes);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u) << "the dialog and its one question, no refusal";
    EXPECT_EQ(shown[1].Text, chosen + QStringLiteral(" already exists.\nDo you want to replace it?"));
    EXPECT_EQ(shown[1].DefaultResult, mrNo) << "Enter keeps the file";
    if (answer == mrNo) {
      EXPECT_EQ(bytes(), old);
      continue;
    }
    EXPECT_TRUE(bytes().startsWith("%PDF-"));
    // The page as pdftoppm renders it holds the red rectangle.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"),
                                              QStringLiteral("-singlefile"), chosen, File(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(kPatienceMs));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const TPpm page = ReadPpm(File(QStringLiteral("page.ppm")));
    int reds = 0;
    for (int y = 0; y < page.Height; ++y)
      for (int x = 0; x < page.Width; ++x) {
        const TColor c = page.At(x, y);
        if (RedOf(c) > 200 && GreenOf(c) < 60 && BlueOf(c) < 60) ++reds;
      }
    EXPECT_GT(reds, 20);
  }
  Printer()->SetOutputFile(QString());
}

// A missing report, and a named pipe chosen as one (refused at once: its open
// would wait for a writer for ever), is named; the editor keeps its report.
TEST_F(ReportEditor, AReportThatCannotBeOpenedIsNamedAndTheEditorKeepsItsReport) {
  Place(shpRectangle, 40, 30);
  const QString pipe = File(QStringLiteral("pipe.mpreport"));
  ASSERT_TRUE(fifo_release::MakeFifo(pipe));
  for (const QString& name : {File(QStringLiteral("gone.mpreport")), pipe}) {
    SCOPED_TRACE(name.toStdString());
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    fifo_release::TFifoRelease guard(pipe, std::chrono::seconds(60));
    EXPECT_FALSE(form->LoadReport(name));
    guard.Done();
    EXPECT_FALSE(guard.Released()) << "the open waited on the pipe";
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown()[0].Text, "The report " + name + " cannot be opened.");
    EXPECT_EQ(form->ShapeCount(), 1);
    EXPECT_EQ(form->Caption(), QStringLiteral("Report3"));
  }
}

TEST_F(ReportEditor, ADamagedReportShowsTheShapesBeforeTheBadLineAndSaysWhere) {
  Place(shpRectangle, 40, 30);
  Place(shpEllipse, 120, 60);
  const QString target = File(QStringLiteral("damaged.mpreport"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  ASSERT_TRUE(form->SaveReport(false));
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::Append));
    const QString junk = QStringLiteral("not a shape\r\n");
    file.write(reinterpret_cast<const char*>(junk.utf16()), junk.size() * 2);
  }
  form->ClearShapesMod();
  form->SetCaption(QStringLiteral("Report5"));
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(form->LoadReport(target));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(TDialogScript::Shown()[0].Text.startsWith("Line 6 of the report " + target + " cannot be read"))
      << TDialogScript::Shown()[0].Text.toStdString();
  ASSERT_EQ(form->ShapeCount(), 2);
  EXPECT_EQ(form->ShapeAt(1)->Shape(), stEllipse);
  EXPECT_EQ(form->ShapeAt(1)->Left(), 120);
  // Read in part, the report is a new one: a save asks for its name.
  EXPECT_EQ(form->Caption(), QStringLiteral("Report1"));
  EXPECT_EQ(form->RootNode()->Count(), 2);
}

TEST_F(ReportEditor, ASavedReportReadsBackWithItsShapesAndTheHiddenOnesStayHidden) {
  TShapeMod* text = Place(shpText, 30, 30);
  text->ShapeRec.FontStroka = QStringLiteral("North");
  Place(shpRoundrect, 150, 60);
  TShapeMod* hidden = Place(shpEllipse, 250, 120);
  form->ShapesSetMoved(hidden);
  form->ToggleVisible();
  const QString target = File(QStringLiteral("again.mpreport"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  ASSERT_TRUE(form->SaveReport(false));
  form->ClearShapesMod();
  form->SetCaption(QStringLiteral("Report4"));
  ASSERT_TRUE(form->LoadReport(target));
  EXPECT_EQ(form->Caption(), target);
  EXPECT_FALSE(form->Changed());
  ASSERT_EQ(form->ShapeCount(), 3);
  EXPECT_EQ(form->ShapeAt(0)->ShapeRec.FontStroka, QStringLiteral("North"));
  EXPECT_EQ(form->ShapeAt(1)->Shape(), stRoundRect);
  EXPECT_EQ(form->ShapeAt(1)->Left(), 150);
  EXPECT_FALSE(form->ShapeAt(2)->Visible());
  EXPECT_EQ(form->NodeOfShape(0)->Text(), QStringLiteral("X=30  Y=30  North"));
  EXPECT_EQ(form->NodeOfShape(0)->ImageIndex(), 27);
  EXPECT_EQ(form->NodeOfShape(1)->ImageIndex(), 29);
  EXPECT_EQ(form->NodeOfShape(2)->Text(), QStringLiteral("* X=250  Y=120"));
}

TEST_F(ReportEditor, EachKindOfShapeHasItsTreeImage) {
  struct Case {
    TTypeShape tool;
    bool inRect;
    int image;
  };
  const Case cases[] = {{shpText, false, 27},  {shpText, true, 33},    {shpRectangle, false, 28}, {shpRoundrect, false, 29},
                        {shpEllipse, false, 30}, {shpPoligon, false, 31}, {shpPolyline, false, 32}};
  for (const Case& c : cases) {
    form->ChooseTool(c.tool, c.inRect);
    ASSERT_NE(form->CreateShape(300, 200), nullptr) << c.image;
    form->DeselectShapeMod();
  }
  ASSERT_EQ(form->RootNode()->Count(), 7);
  EXPECT_EQ(form->RootNode()->ImageIndex(), 1);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(form->NodeOfShape(i)->ImageIndex(), cases[i].image) << i;
    EXPECT_EQ(form->NodeOfShape(i)->SelectedIndex(), cases[i].image) << i;
  }
}

TEST_F(ReportEditor, TheTreeMenuDeletesCopiesAndHidesAndRestsWhileNodesAreEdited) {
  TShapeMod* first = Place(shpRectangle, 10, 10);
  Place(shpEllipse, 60, 10);
  // Without a selection, "Visible" hides every shape and "Delete" asks first.
  form->DeselectShapeMod();
  View().TreeVisibleItem()->Click();
  EXPECT_FALSE(form->ShapeAt(0)->Visible());
  EXPECT_FALSE(form->ShapeAt(1)->Visible());
  EXPECT_EQ(form->NodeOfShape(1)->Text(), QStringLiteral("* X=60  Y=10"));
  TDialogScript::QueueAnswer(mrNo);
  View().TreeDeleteItem()->Click();
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("Delete all Shapes?"));
  EXPECT_EQ(form->ShapeCount(), 2);

  // With one, "Visible" shows just that one, "Copy" copies it, "Delete" deletes it.
  form->SelectTreeNode(form->NodeOfShape(0));
  EXPECT_EQ(View().MoveShape(), first);
  View().TreeVisibleItem()->Click();
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(form->ShapeAt(1)->Visible());
  EXPECT_EQ(form->NodeOfShape(0)->Text(), QStringLiteral("X=10  Y=10"));
  View().TreeCopyItem()->Click();
  ASSERT_EQ(form->ShapeCount(), 3);
  EXPECT_EQ(form->ShapeAt(2)->ShapeRec.Lm, 30);
  View().State().isChange = false;
  View().TreeDeleteItem()->Click();
  EXPECT_EQ(form->ShapeCount(), 2);
  EXPECT_EQ(View().MoveShape(), nullptr);
  EXPECT_TRUE(form->Changed());

  // "Delete all Shapes?" answered Yes leaves nothing to save.
  TDialogScript::QueueAnswer(mrYes);
  View().TreeDeleteItem()->Click();
  EXPECT_EQ(form->ShapeCount(), 0);
  EXPECT_FALSE(form->Changed());
  EXPECT_EQ(form->RootNode()->Count(), 0);

  // A polygon whose nodes are being edited keeps the menu's entries disabled.
  form->ChooseTool(shpPoligon);
  SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, 100, 100);
  SendMouse(*View().ImageBMP(), maRelease, mbLeft, false, false, 100, 100);
  ASSERT_NE(View().MoveShape(), nullptr);
  ASSERT_NE(View().MoveShape()->EditingPolyPoint, 0);
  View().TreePopup()->OnPopup(View().TreePopup());
  EXPECT_FALSE(View().TreeDeleteItem()->Enabled());
  EXPECT_FALSE(View().TreeCopyItem()->Enabled());
  EXPECT_FALSE(View().TreeVisibleItem()->Enabled());
}

TEST_F(ReportEditor, FreeAndStartCreateLeaveAFreshEditor) {
  Place(shpRectangle, 10, 10);
  Place(shpText, 60, 10);
  form->ZoomIn();
  form->ChooseTool(shpEllipse);
  // What the default-properties dialog may have set goes as well.
  TNewShapeDefaults& defaults = View().State().NewShapes;
  defaults.ShapeRect_With = 30;
  defaults.ShapeRect_Alignment = 5;
  defaults.CurShapeRec.FontFaceName = QStringLiteral("Tahoma");
  defaults.CurShapeRec.BrushColor = clRed;
  form->FreeCreate();
  EXPECT_EQ(form->ShapeCount(), 0);
  EXPECT_EQ(View().TreeView()->Items()->Count(), 0);
  form->StartCreate();
  EXPECT_EQ(form->Owner_UnitForm(), nullptr);
  EXPECT_EQ(form->KMashtab(), 1.0L);
  EXPECT_EQ(View().Picture_Width(), 1000);
  EXPECT_EQ(View().State().CurTypeShape, shpMove);
  EXPECT_EQ(View().State().NewShapes.CurShapeRec.FontFaceName, QStringLiteral("Arial"));
  EXPECT_EQ(View().State().NewShapes.CurShapeRec.BrushColor, static_cast<TColor>(0xFFFFFF));
  EXPECT_EQ(View().State().NewShapes.ShapeRect_Alignment, 1);
  EXPECT_FALSE(form->Changed());
  ASSERT_EQ(View().TreeView()->Items()->Count(), 1);
  EXPECT_EQ(form->RootNode()->Text(), QStringLiteral("Report"));
  // It works as before, and a new rectangle is 10 x 10 again.
  TShapeMod* shape = Place(shpRectangle, 40, 40);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->Width(), 10);
  EXPECT_EQ(View().MoveShape(), shape);
  EXPECT_NE(View().ShapeModSizeAll()->ModSize(smsRight), nullptr);
}

TEST_F(ReportEditor, APickedShapeIsDraggedWithItsGrabPointAndSnappedOnRelease) {
  View().State().NewShapes.ShapeRect_Alignment = 4;
  TShapeMod* below = Place(shpRectangle, 100, 100);
  TShapeMod* shape = Place(shpEllipse, 200, 100);
  form->ChooseTool(shpMove);
  form->DeselectShapeMod();
  form->ZoomIn();
  View().State().isChange = false;
  // Pressed 6 pixels into the ellipse (K = 2), moved by (30, 16), released.
  const int left = shape->Left(), top = shape->Top();
  SendMouse(*shape, maPress, mbLeft, true, false, 6, 6);
  EXPECT_EQ(View().MoveShape(), shape);
  EXPECT_TRUE(View().State().Drag);
  SendMouse(*shape, maMove, mbLeft, true, false, 6 + 30, 6 + 16);
  EXPECT_TRUE(form->Changed());
  EXPECT_EQ(shape->Left(), left + 30);
  EXPECT_EQ(shape->Top(), top + 16);
  // The shape moved under the pointer, which stays 6 pixels into it.
  SendMouse(*shape, maRelease, mbLeft, false, false, 6, 6);
  EXPECT_FALSE(View().State().Drag);
  EXPECT_EQ(shape->Left() % 4, 0);
  EXPECT_EQ(shape->Top() % 4, 0);
  EXPECT_EQ(shape->Left(), left + 28);
  EXPECT_EQ(shape->Top(), top + 16);
  EXPECT_EQ(shape->ShapeRec.Lm, (left + 28) / 2);
  EXPECT_EQ(below->Left(), 200);
  // The grips went along and the tree names the new place.
  EXPECT_EQ(View().ShapeModSizeAll()->ModSize(smsRight)->Left(), shape->Left() + shape->Width() + 2);
  EXPECT_EQ(form->NodeOfShape(1)->Text(), QStringLiteral("X=%1  Y=%2").arg((left + 28) / 2).arg((top + 16) / 2));
  // The status shows where the pointer is, in picture units.
  SendMouse(*View().ImageBMP(), maMove, mbLeft, false, false, 90, 41);
  EXPECT_EQ(View().LabelX()->Caption(), QStringLiteral("X: 45"));
  EXPECT_EQ(View().LabelY()->Caption(), QStringLiteral("Y: 20"));
  EXPECT_EQ(View().LabelZoom()->Caption(), QStringLiteral("Zoom: 200%"));
  // A press on the picture drops the selection.
  SendMouse(*View().ImageBMP(), maPress, mbLeft, true, false, 5, 5);
  EXPECT_EQ(View().MoveShape(), nullptr);
  EXPECT_EQ(View().ShapeModSizeAll()->ModSize(smsRight), nullptr);
}

TEST_F(ReportEditor, ADrawingToolDropsTheSelectionAndShowsThePlusCursor) {
  TShapeMod* shape = Place(shpRectangle, 20, 20);
  ASSERT_EQ(View().MoveShape(), shape);
  struct Case {
    TReportButton button;
    TTypeShape tool;
    TCursor cursor;
  };
  const Case cases[] = {{rbEllipse, shpEllipse, 101},   {rbPoligone, shpPoligon, 101},
                        {rbPickTool, shpMove, crCross}, {rbText, shpText, 101},
                        {rbPolyline, shpPolyline, 101}, {rbRoundRectangle, shpRoundrect, 101}};
  for (const Case& c : cases) {
    View().Button(c.button)->Click();
    EXPECT_EQ(View().State().CurTypeShape, c.tool) << c.button;
    EXPECT_EQ(View().ImageBMP()->Cursor(), c.cursor) << c.button;
    EXPECT_TRUE(View().Button(c.button)->Down()) << c.button;
    if (c.tool != shpMove) {
      EXPECT_EQ(View().MoveShape(), nullptr) << c.button;
    }
  }
  EXPECT_FALSE(shape->VisibleRect());
}

// What the user sees of the picture around a shape: the ellipse's corners and
// the room between a growing polyline's nodes show the plan, only the strokes
// are the shape's.
TEST_F(ReportEditor, ShapesShowThePictureWhereTheyDrawNothing) {
  const auto shownAt = [this](TControl& control, int x, int y) {
    const TPoint at = PointIn(control, TPoint{x, y}, *form);
    return ShownColor(*form, at.X, at.Y);
  };
  form->ChooseTool(shpEllipse);
  TImage& picture = *View().ImageBMP();
  SendMouse(picture, maPress, mbLeft, true, false, 40, 40);
  SendMouse(picture, maMove, mbLeft, true, false, 150, 120);
  SendMouse(picture, maRelease, mbLeft, false, false, 150, 120);
  ASSERT_EQ(form->ShapeCount(), 1);
  TShapeMod& ellipse = *form->ShapeAt(0);
  ASSERT_GT(ellipse.Width(), 60);
  Application->ProcessMessages();
  for (const TPoint corner : {TPoint{2, 2}, TPoint{ellipse.Width() - 3, 2}, TPoint{2, ellipse.Height() - 3},
                              TPoint{ellipse.Width() - 3, ellipse.Height() - 3}})
    EXPECT_EQ(shownAt(ellipse, corner.X, corner.Y), kBackground) << corner.X << ", " << corner.Y;
  // The outline itself is drawn: the row through the middle crosses it.
  bool outline = false;
  for (int x = 0; x < 6; ++x) outline = outline || shownAt(ellipse, x, ellipse.Height() / 2) == clBlack;
  EXPECT_TRUE(outline);

  form->ChooseTool(shpPolyline);
  SendMouse(picture, maPress, mbLeft, true, false, 100, 200);
  SendMouse(picture, maRelease, mbLeft, false, false, 100, 200);
  ASSERT_EQ(form->ShapeCount(), 2);
  TShapeMod& polyline = *form->ShapeAt(1);
  // While its nodes are added the polyline's control covers the picture.
  ASSERT_GT(polyline.Width(), 300);
  Application->ProcessMessages();
  const TPoint away = PointIn(picture, TPoint{300, 260}, *form);
  const TPoint polylineAt = PointIn(polyline, TPoint{0, 0}, *form);
  ASSERT_GT(away.X, polylineAt.X);
  ASSERT_LT(away.X, polylineAt.X + polyline.Width());
  ASSERT_GT(away.Y, polylineAt.Y);
  ASSERT_LT(away.Y, polylineAt.Y + polyline.Height());
  EXPECT_EQ(ShownColor(*form, away.X, away.Y), kBackground);
}

}  // namespace
}  // namespace report_form_test
