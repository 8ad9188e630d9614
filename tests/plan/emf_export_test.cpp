// The project window's plan saved as an enhanced metafile: through the window's
// tool button and save dialog, which asks before it replaces a file; read back
// by the file's framing and by an independent converter; the file replaced only
// when the new one is complete, nothing written anywhere else, and pictures too
// large for a bitmap left out.

#include "plan/project_form.h"
#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/metafile.h"
#include "platform/ui/modal_results.h"
#include "profiledata/channel_hooks.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/profile_fields.h"
#include "tests/support/emf_checks.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace emf_export_test {

using emf_checks::ConvertToSvg;
using emf_checks::ExpectWellFormed;
using emf_checks::OfType;
using emf_checks::SvgColor;

QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A project window in an MDI frame, the working folder an empty folder of its
// own (the export must leave it empty), the files in another.
struct TExportWindow {
  QTemporaryDir work;
  QTemporaryDir files;
  QString oldCurrent = QDir::currentPath();
  TMdiFrameForm* frame = nullptr;
  TPlanningContext context;
  TProjectForm* window = nullptr;

  TExportWindow() {
    SetAcquisitionShell(nullptr);
    EXPECT_TRUE(work.isValid() && files.isValid());
    QDir::setCurrent(work.path());
    Application->CreateForm(frame);
    frame->SetBounds(0, 0, 1200, 800);
    frame->Show();
    window = TComponent::Create<TProjectForm>(frame, context);
    window->Show();
  }
  ~TExportWindow() {
    frame->Free();
    QDir::setCurrent(oldCurrent);
  }

  TSite* Site() const { return window->Project()->GetSite(0); }

  // A site and two profiles on it, the plan fitted to them.
  void AddSiteAndProfiles() {
    window->AddSite();
    const QDir dir(files.path());
    const QString a = profile_fields::WriteProfileFile(dir, QStringLiteral("a.dezo"),
                                                       profile_fields::PlacedProfileFields(512));
    record_fixtures::TRecordFields second = profile_fields::PlacedProfileFields(512);
    second.x = 500000;
    const QString b = profile_fields::WriteProfileFile(dir, QStringLiteral("b.dezo"), second);
    Site()->AddProfiles({a, b}, nullptr, false);
    window->ZoomXYExecute(nullptr);
  }

  // Clicks the tool button with the file the dialog is to answer (nullopt: Cancel).
  void ClickExport(std::optional<QString> fileName) {
    TFileAnswer answer;
    if (fileName) answer.Files = std::vector<QString>{*fileName};
    TDialogScript::QueueFiles(answer);
    FormProbe(*window).ExportToEMFButton->Click();
  }
};

TEST(PlanEmfExport, TheButtonFollowsTheSitesOfTheProject) {
  TExportWindow env;
  EXPECT_FALSE(FormProbe(*env.window).ExportToEMFButton->Enabled());
  EXPECT_EQ(FormProbe(*env.window).ExportToEMFButton->Hint(), QStringLiteral("Export To EMF"));
  env.window->AddSite();
  EXPECT_TRUE(FormProbe(*env.window).ExportToEMFButton->Enabled());
}

TEST(PlanEmfExport, ThePlanIsWrittenAsAMetafileReplacingTheChosenFileAndNothingElse) {
  TExportWindow env;
  env.AddSiteAndProfiles();
  ASSERT_EQ(env.Site()->ProfilesCount(), 2);
  const QString name = env.files.filePath(QStringLiteral("plan.emf"));
  {
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100, 'x'));
  }

  // The file there is replaced only when the user agrees: No returns to the
  // dialog and leaves the file as it was.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{name}});
  TDialogScript::QueueAnswer(mrNo);
  env.ClickExport(std::nullopt);
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].Title, QStringLiteral("Export to EMF"));
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_EQ(shown[1].Text, name + QStringLiteral(" already exists.\nDo you want to replace it?"));
  EXPECT_EQ(shown[1].Buttons, mbYesNo);
  EXPECT_EQ(shown[2].Kind, dkSaveFile);
  EXPECT_EQ(ReadAll(name), QByteArray(100, 'x'));

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  env.ClickExport(name);
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
  const QByteArray first = ReadAll(name);
  ExpectWellFormed(first, QStringLiteral("VIVIRA"));
  // The chart's own drawing, recorded as it paints now.
  EXPECT_EQ(first, env.window->PaintChartToMetafile()->Bytes());
  const std::string svg = ConvertToSvg(first).toStdString();
  ASSERT_FALSE(svg.empty());
  const TColor baseLine = env.Site()->BaseLineSeries->SeriesColor();
  EXPECT_NE(svg.find("stroke=\"" + SvgColor(baseLine) + "\""), std::string::npos) << SvgColor(baseLine);

  EXPECT_EQ(FilesIn(env.work.path()), QStringList()) << "the working folder";
  EXPECT_EQ(FilesIn(env.files.path()),
            (QStringList{QStringLiteral("a.dezo"), QStringLiteral("b.dezo"), QStringLiteral("plan.emf")}));

  // A second export to the same name, of another view, replaces the file.
  env.window->ZoomPlusExecute(FormProbe(*env.window).ZoomPlusButton);
  TDialogScript::QueueAnswer(mrYes);
  env.ClickExport(name);
  const QByteArray second = ReadAll(name);
  ExpectWellFormed(second, QStringLiteral("VIVIRA"));
  EXPECT_NE(second, first);
  EXPECT_EQ(second, env.window->PaintChartToMetafile()->Bytes());
  EXPECT_EQ(FilesIn(env.work.path()), QStringList());
  EXPECT_EQ(FilesIn(env.files.path()).size(), 3);
}

TEST(PlanEmfExport, CancelWritesNothing) {
  TExportWindow env;
  env.AddSiteAndProfiles();
  env.ClickExport(std::nullopt);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(FilesIn(env.work.path()), QStringList());
  EXPECT_EQ(FilesIn(env.files.path()), (QStringList{QStringLiteral("a.dezo"), QStringLiteral("b.dezo")}));
}

TEST(PlanEmfExport, AFailedWriteNamesTheFileAndKeepsTheOldOne) {
  TExportWindow env;
  env.AddSiteAndProfiles();
  const QString name = env.files.filePath(QStringLiteral("plan.emf"));
  const QByteArray old(64, 'o');
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(IDOK);
  {
    // The new file cannot grow past the old one's size, as on a full disc.
    TFileSizeLimit limit(static_cast<rlim_t>(old.size()));
    env.ClickExport(name);
  }
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].Kind, dkMessageBox);
  EXPECT_TRUE(shown[2].Text.contains(name)) << shown[2].Text.toStdString();
  EXPECT_EQ(shown[2].Icon, UINT{MB_ICONHAND});
  EXPECT_EQ(ReadAll(name), old);
  EXPECT_EQ(FilesIn(env.files.path()),
            (QStringList{QStringLiteral("a.dezo"), QStringLiteral("b.dezo"), QStringLiteral("plan.emf")}));
  EXPECT_EQ(FilesIn(env.work.path()), QStringList());
}

TEST(PlanEmfExport, PicturesTooLargeForABitmapAreLeftOut) {
  struct TCase {
    int Width;
    int Height;
    size_t Pictures;
  };
  // Bitmaps of more than 32000 pixels a side are not made by the program.
  for (const TCase c : {TCase{64, 32, 1}, TCase{32001, 2, 0}, TCase{2, 32001, 0}}) {
    TExportWindow env;
    env.window->AddSite();
    TBitmap* back = FormProbe(*env.window).Chart->BackImage();
    back->SetPixelFormat(pf32bit);
    back->SetSize(c.Width, c.Height);
    back->Canvas()->Brush()->SetColor(clYellow);
    back->Canvas()->FillRect(Rect(0, 0, c.Width, c.Height));
    const QByteArray bytes = env.window->PaintChartToMetafile()->Bytes();
    ExpectWellFormed(bytes, QStringLiteral("VIVIRA"));
    EXPECT_EQ(OfType(bytes, EMR_STRETCHDIBITS).size(), c.Pictures) << c.Width << " x " << c.Height;
    // The rest of the plan is there all the same.
    EXPECT_FALSE(OfType(bytes, EMR_POLYLINE16).empty() && OfType(bytes, EMR_POLYLINE).empty());
  }
}

TEST(PlanEmfExport, TheBackgroundPictureAndTheBaseLineAreInTheExportedPlan) {
  TExportWindow env;
  env.AddSiteAndProfiles();
  // A green picture 400 x 300 m, 1 m per pixel, the plan origin at its middle.
  TVandrelProject& project = *env.window->Project();
  const auto greenPicture = [](int w, int h) {
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(w, h);
    picture->Canvas()->Brush()->SetColor(clGreen);
    picture->Canvas()->FillRect(Rect(0, 0, w, h));
    return picture;
  };
  project.BackBMPplane = greenPicture(400, 300);
  project.BackBMPplaneLow = greenPicture(200, 150);
  project.MashtabBMPplane = 1;
  project.XReper = 200;
  project.YReper = 150;
  env.window->ZoomXYExecute(nullptr);

  const QString name = env.files.filePath(QStringLiteral("plan.emf"));
  env.ClickExport(name);
  const QByteArray bytes = ReadAll(name);
  ExpectWellFormed(bytes, QStringLiteral("VIVIRA"));
  EXPECT_FALSE(OfType(bytes, EMR_STRETCHDIBITS).empty()) << "the picture is recorded";
  const std::string svg = ConvertToSvg(bytes).toStdString();
  ASSERT_FALSE(svg.empty());
  const TColor baseLine = env.Site()->BaseLineSeries->SeriesColor();
  EXPECT_NE(svg.find("stroke=\"" + SvgColor(baseLine) + "\""), std::string::npos) << SvgColor(baseLine);
  EXPECT_NE(svg.find("<image"), std::string::npos) << "the picture";
  EXPECT_EQ(FilesIn(env.work.path()), QStringList());
}

}  // namespace emf_export_test
