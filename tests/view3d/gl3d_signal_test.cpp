// A termination signal (a logout, `kill`) while the 3D window holds a changed
// model and its project window a changed project: the program ends without a
// question, the model is kept under a name it can be found by (listed in the
// project), and the project is saved as its unattended save saves it.

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/forms.h"
#include "profiledata/markers_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "report/report_file.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/profile_fields.h"
#include "tests/report/report_form_view.h"
#include "tests/support/fallback_folders_in.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/model_file.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace gl3d_signal_test {
namespace {

// The text of a project file (UTF-16 after its byte order mark).
QString ProjectText(const QString& path) {
  const QByteArray bytes = volume_test_support::FileBytes(path);
  if (bytes.size() < 2) return {};
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// The sections [SITE] and the entries 3DMODEL= of a project file.
int SitesIn(const QString& text) { return static_cast<int>(text.count(QStringLiteral("[SITE]\r\n"))); }
QStringList ModelsIn(const QString& text) {
  QStringList models;
  static const QRegularExpression entry(QStringLiteral("^3DMODEL=(.*)$"), QRegularExpression::MultilineOption);
  for (QRegularExpressionMatchIterator it = entry.globalMatch(text); it.hasNext();)
    models << it.next().captured(1).trimmed();
  return models;
}

// The file is a model file whose volume holds data.
bool HoldsAVolume(const QString& path) {
  if (!QFile::exists(path)) return false;
  TFileStream stream(path, fmOpenRead);
  TModelHeader header;
  return CheckModelFile(stream, header) == mcOk && header.HoldsVolume() && header.Count1map > 0;
}

const QString kChangedQuestion = QStringLiteral("3D View was changed.\r\nSave 3D View?");

class Gl3DSignal : public TView3dUserTest {
protected:
  void SetUp() override {
    TView3dUserTest::SetUp();
    ASSERT_TRUE(files.isValid());
  }
  void TearDown() override {
    if (view3d_user::Window(context)) view3d_user::RunWindow(context).SetMemoryStatus(SystemMemoryStatus());
    TView3dUserTest::TearDown();
    // The signal ended this application object's loop: the next test gets a
    // fresh one (and the previous signal handlers back).
    RecreateApplication();
  }

  QString Folder(const QString& name) {
    const QString path = files.filePath(name) + QStringLiteral("/");
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
  }

  // A project window whose project shows a profile in the 3D window over
  // Box(), and a run of the interpolation to its end: a changed model that
  // was never saved ("3DPlane1").
  TProjectForm& ChangedModel() {
    TProjectForm* window = StartWithProjectWindow();
    if (!window) throw std::logic_error("no project window");
    ProgramMainWindow()->SetLastFolder3d(Folder(QStringLiteral("last3d")));
    ProgramMainWindow()->SetLastFolderPrj(Folder(QStringLiteral("projects")));
    shown = std::make_unique<shown_profiles::TShownProject>(window->Project());
    view3d_user::FillPicture(*shown->Add(shown_profiles::Deep(shown_profiles::Along(5, 1, 0, 200), 100, 1.5, 0)));
    BindAndShow(*window, Box());
    view3d_user::RunWindow(context).SetMemoryStatus(plenty);
    Control<TButton>("btnRunInterpol").Click();
    Application->ProcessMessages();
    EXPECT_TRUE(view3d_user::Columns(context).VolumeHasColumns()) << "the run made a volume";
    return *window;
  }

  // The model saved into the models folder (its bytes then into saved), and
  // changed again by a run over a finer grid; the model's file.
  QString SaveModelAndRunAgain(QByteArray* saved = nullptr) {
    const QString model = Folder(QStringLiteral("models")) + QStringLiteral("survey.mp3dmodel");
    TDialogScript::QueueFiles({{}, std::vector<QString>{model}});
    Control<TToolButton>("SaveToolButton").Click();
    Application->ProcessMessages();
    EXPECT_EQ(View().Caption(), model) << "the model was not saved";
    if (saved) *saved = volume_test_support::FileBytes(model);
    view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.05"));
    Control<TButton>("btnRunInterpol").Click();
    Application->ProcessMessages();
    return model;
  }

  // SIGTERM to this process; true when the program ended (its loop was
  // told to end) before the shared deadline.
  static bool Signal() {
    Application->Initialize();
    EXPECT_EQ(raise(SIGTERM), 0);
    return ProcessMessagesUntil([] { return Application->Terminated(); });
  }

  QTemporaryDir files;
  std::unique_ptr<shown_profiles::TShownProject> shown;
  volume_test_support::TFixedMemory plenty{3000, 0};
};

// Where a model that was never saved goes, as its save dialog would open:
// the last folder of models while the project has no file, the project's own
// 3DMODELS folder once it has one. A file of the window's name already there
// stays as it was; the model goes beside it.
struct TSignalCase {
  const char* name;
  bool savedProject;
  bool olderModel;
};

class Gl3DSignalCases : public Gl3DSignal, public ::testing::WithParamInterface<TSignalCase> {};

TEST_P(Gl3DSignalCases, TheChangedModelIsKeptAndTheProjectSavedWithoutAQuestion) {
  const TSignalCase& c = GetParam();
  TProjectForm& window = ChangedModel();
  QString project, models;
  if (c.savedProject) {
    project = Folder(QStringLiteral("work")) + QStringLiteral("Site.mpsgpr");
    TDialogScript::QueueFiles({{}, std::vector<QString>{project}});
    ASSERT_TRUE(window.ProjectSave(true, false));
    ASSERT_FALSE(window.isNewPrj());
    models = files.filePath(QStringLiteral("work/Site/3DMODELS/"));
  } else {
    project = Folder(QStringLiteral("projects")) + ChangeFileExt(window.Caption(), QString()) +
              QStringLiteral(".mpsgpr");
    models = Folder(QStringLiteral("last3d"));
  }
  ASSERT_EQ(View().Caption(), QStringLiteral("3DPlane1"));
  QString model = models + QStringLiteral("3DPlane1.mp3dmodel");
  if (c.olderModel) {
    ASSERT_TRUE(QDir().mkpath(models));
    volume_test_support::WriteBytes(model, "older");
    model = models + QStringLiteral("3DPlane1_2.mp3dmodel");
  }
  // The project changed too: a site added.
  const int sites = window.Project()->SitesCount() + 1;
  window.AddSite();
  TDialogScript::Reset();

  ASSERT_TRUE(Signal()) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_TRUE(HoldsAVolume(model)) << model.toStdString();
  if (c.olderModel) {
    EXPECT_EQ(volume_test_support::FileBytes(models + QStringLiteral("3DPlane1.mp3dmodel")), QByteArray("older"));
  }
  const QString text = ProjectText(project);
  EXPECT_EQ(SitesIn(text), sites) << project.toStdString();
  EXPECT_EQ(ModelsIn(text), QStringList{model});
}

INSTANTIATE_TEST_SUITE_P(Cases, Gl3DSignalCases,
                         ::testing::Values(TSignalCase{"NewProject", false, false},
                                           TSignalCase{"SavedProject", true, false},
                                           TSignalCase{"SavedProjectBesideAnOlderModel", true, true}),
                         [](const ::testing::TestParamInfo<TSignalCase>& info) { return info.param.name; });

// A model opened from its file and changed by a run goes back into that file
// (what Yes to the question would do): the file then holds the run's volume.
TEST_F(Gl3DSignal, AChangedModelFromAFileIsWrittenBackToIt) {
  TProjectForm& window = ChangedModel();
  QByteArray saved;
  const QString model = SaveModelAndRunAgain(&saved);
  window.AddSite();
  TDialogScript::Reset();

  ASSERT_TRUE(Signal()) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_TRUE(HoldsAVolume(model));
  EXPECT_NE(volume_test_support::FileBytes(model), saved) << "the second run's volume";
  const QStringList inFolder = QDir(Folder(QStringLiteral("models"))).entryList(QDir::Files);
  EXPECT_EQ(inFolder, QStringList{QStringLiteral("survey.mp3dmodel")}) << "no copy beside it";
}

// The model's file name is taken by a folder when the signal comes: the model
// goes to a free name beside it, which the standard error names.
TEST_F(Gl3DSignal, AChangedModelWhoseFileNameAFolderTookGoesBesideIt) {
  const TFallbackFoldersIn fallback(files.filePath(QStringLiteral("fallback")));
  ChangedModel();
  const QString model = SaveModelAndRunAgain();
  ASSERT_TRUE(QFile::remove(model));
  ASSERT_TRUE(QDir().mkpath(model));
  TDialogScript::Reset();
  const TStderrCapture stderrCapture(files.filePath(QStringLiteral("stderr")));

  ASSERT_TRUE(Signal()) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  const QString beside = Folder(QStringLiteral("models")) + QStringLiteral("survey_2.mp3dmodel");
  EXPECT_TRUE(HoldsAVolume(beside));
  EXPECT_FALSE(stderrCapture.LinesWith(beside).isEmpty())
      << "the standard error does not name " << beside.toStdString();
}

// Another file put in the place of the model's file after the window saved it
// is not the window's to write over: Yes to the close's question asks about
// it, and No, the default, keeps it (the window stays open, its model
// unsaved); at a termination signal the model goes to a free name beside it,
// which the standard error names.
TEST_F(Gl3DSignal, AModelFileReplacedOnDiskIsAskedAboutAndTheSignalKeepsTheModelBeside) {
  const TFallbackFoldersIn fallback(files.filePath(QStringLiteral("fallback")));
  ChangedModel();
  const QString model = SaveModelAndRunAgain();
  const QByteArray other("a file another program put there");
  ASSERT_TRUE(QFile::remove(model));
  volume_test_support::WriteBytes(model, other);
  TDialogScript::Reset();

  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrNo);
  View().Close();
  Application->ProcessMessages();
  EXPECT_EQ(TDialogScript::Pending(), 0);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, kChangedQuestion);
  EXPECT_TRUE(shown[1].Text.startsWith(QStringLiteral("survey.mp3dmodel was changed on disk")))
      << shown[1].Text.toStdString();
  EXPECT_EQ(shown[1].Buttons, mbYesNo);
  EXPECT_EQ(shown[1].DefaultResult, mrNo);
  EXPECT_EQ(volume_test_support::FileBytes(model), other);
  EXPECT_TRUE(View().Visible()) << "the model is not saved: the window stays";

  TDialogScript::Reset();
  const TStderrCapture stderrCapture(files.filePath(QStringLiteral("stderr")));
  ASSERT_TRUE(Signal()) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(volume_test_support::FileBytes(model), other);
  const QString beside = Folder(QStringLiteral("models")) + QStringLiteral("survey_2.mp3dmodel");
  EXPECT_TRUE(HoldsAVolume(beside));
  EXPECT_EQ(stderrCapture.LinesWith(QStringLiteral("3D View ") + model + QStringLiteral(" was written to ") + beside)
                .size(),
            1)
      << stderrCapture.LinesWith(QStringLiteral("Vandrel")).join(u'\n').toStdString();
}

// The changed work of a project that is not in front when the signal comes,
// each piece written to its own file: the model and the profile back into
// theirs, the report (never saved) into the project's report folder with its
// picture, the project into its file. The standard error names every file
// written, each line under the name of the project it belongs to, never the
// one in front.
TEST_F(Gl3DSignal, EveryFileWrittenIsNamedOnTheStandardErrorUnderItsOwnProject) {
  TProjectForm& window = ChangedModel();
  TViviraMainForm& main = *ProgramMainWindow();
  const QString project = Folder(QStringLiteral("work")) + QStringLiteral("Site.mpsgpr");
  TDialogScript::QueueFiles({{}, std::vector<QString>{project}});
  ASSERT_TRUE(window.ProjectSave(true, false));
  const QString model = SaveModelAndRunAgain();
  // A site added, with a profile read from its file and a marker put on it.
  window.AddSite();
  TSite* site = window.Project()->GetSite(window.Project()->SitesCount() - 1);
  const QString line = profile_fields::WriteProfileFile(QDir(Folder(QStringLiteral("data"))), QStringLiteral("line.dezo"),
                                                        profile_fields::PlacedProfileFields(16));
  site->AddProfiles(QStringList{line}, nullptr, false);
  ASSERT_EQ(site->ProfilesCount(), 1);
  TProfile* p = site->Profile(0);
  p->Settings()->SurfaceMarkersArray->Add(0, 7, QStringLiteral("pipe"));
  p->D2view->SetNeedForSave(true);
  p->Settings()->SetNeedForSave(true);
  // A new report with a rectangle on it.
  window.NewReportActionExecute(nullptr);
  TReportForm& report = *ReportEditorOf(context);
  const TReportFormView reportView(report);
  report.ChooseTool(shpRectangle);
  SendMouse(*reportView.ImageBMP(), maPress, mbLeft, true, false, 60, 40);
  SendMouse(*reportView.ImageBMP(), maMove, mbLeft, true, false, 100, 70);
  SendMouse(*reportView.ImageBMP(), maRelease, mbLeft, false, false, 100, 70);
  ASSERT_TRUE(report.Changed());
  ASSERT_EQ(report.Caption(), QStringLiteral("Report1"));
  const QString reportFile = files.filePath(QStringLiteral("work/Site/REPORTS/Report1.mpreport"));
  // Another project, saved under its own name, in front.
  main.CreateActionExecute(nullptr);
  auto* other = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
  ASSERT_TRUE(other && other != &window);
  TDialogScript::QueueFiles({{}, std::vector<QString>{Folder(QStringLiteral("work")) + QStringLiteral("Other.mpsgpr")}});
  ASSERT_TRUE(other->ProjectSave(true, false));
  main.Updatemenu();
  ASSERT_EQ(Application->Title(), QStringLiteral("Vandrel Other.mpsgpr"));
  ASSERT_TRUE(window.Project()->isChange);
  TDialogScript::Reset();
  const TStderrCapture stderrCapture(files.filePath(QStringLiteral("stderr")));

  ASSERT_TRUE(Signal()) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  const QString site1 = QStringLiteral("Vandrel Site.mpsgpr: ");
  const struct {
    const char* what;
    bool written;
    QString said;
  } written[] = {
      {"the model", HoldsAVolume(model), site1 + QStringLiteral("The changed 3D View was saved to ") + model + u'.'},
      {"the report", QFileInfo::exists(reportFile),
       site1 + QStringLiteral("The changed report Report1 was written to ") + reportFile + u'.'},
      {"the report's picture", QFileInfo::exists(ReportPictureName(reportFile)),
       site1 + QStringLiteral("The picture of the report ") + reportFile + QStringLiteral(" was written to ") +
           ReportPictureName(reportFile) + u'.'},
      {"the profile", record_fixtures::ParseWgpr42(volume_test_support::FileBytes(line), 0).fields.surface.size() == 1,
       site1 + QStringLiteral("The unsaved changes were saved to ") + line + u'.'},
      {"the project", ProjectText(project).contains(QStringLiteral("Report1.mpreport")),
       site1 + QStringLiteral("The changed project was saved to ") + project + u'.'},
  };
  const QStringList lines = stderrCapture.LinesWith(QStringLiteral("Vandrel"));
  for (const auto& w : written) {
    SCOPED_TRACE(w.what);
    EXPECT_TRUE(w.written);
    EXPECT_EQ(lines.count(w.said), 1) << lines.join(u'\n').toStdString();
  }
  EXPECT_TRUE(stderrCapture.LinesWith(QStringLiteral("Vandrel Other.mpsgpr")).isEmpty())
      << "a line names the project in front";
}

// ---- a question up when the signal comes --------------------------------------------------------

// The user closes the project window, and the 3D window's question is up when
// the signal comes: the scripted question, whose Yes comes after the signal,
// or the real box, which nobody answers. The question returns its Cancel (the
// windows stay), and only then does the program's close keep the model and
// save the project: no box is left, and no late answer writes a second model.
struct TQuestionUpCase {
  const char* name;
  bool realBox;
};

void PrintTo(const TQuestionUpCase& c, std::ostream* os) { *os << c.name; }

class Gl3DSignalQuestionUp : public Gl3DSignal, public ::testing::WithParamInterface<TQuestionUpCase> {
protected:
  void TearDown() override {
    TDialogScript::Enable(true);
    Gl3DSignal::TearDown();
  }
};

TEST_P(Gl3DSignalQuestionUp, TheQuestionReturnsItsCancelThenTheModelIsKeptAndTheProgramEnds) {
  const TQuestionUpCase& c = GetParam();
  TProjectForm& window = ChangedModel();
  const QString project =
      Folder(QStringLiteral("projects")) + ChangeFileExt(window.Caption(), QString()) + QStringLiteral(".mpsgpr");
  const QString models = Folder(QStringLiteral("last3d"));
  const int sites = window.Project()->SitesCount() + 1;
  window.AddSite();
  TDialogScript::Reset();
  Application->Initialize();

  bool tookTheSignal = false;
  bool endedUnderTheBox = true;
  std::optional<TSignalAtShownBox> realBox;
  if (c.realBox) {
    TDialogScript::Enable(false);
    realBox.emplace();
  } else {
    TDialogScript::QueueAnswer({mrYes, [&] {
                                  raise(SIGTERM);
                                  tookTheSignal = ProcessMessagesUntil([] { return Application->EndingForSignal(); });
                                  endedUnderTheBox = Application->Terminated() || !View().Visible();
                                }});
  }
  window.Close();
  EXPECT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";
  if (realBox) {
    EXPECT_EQ(realBox->BoxText(), kChangedQuestion);
    EXPECT_FALSE(realBox->GaveUp()) << (realBox->ClosedUnderTheBox() ? "the program closed under the open box"
                                                                      : "the box stayed up");
    realBox.reset();
    TDialogScript::Enable(true);
  } else {
    EXPECT_TRUE(tookTheSignal);
    EXPECT_FALSE(endedUnderTheBox) << "the windows closed while the question was up";
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u) << shown.back().Text.toStdString();
    EXPECT_EQ(shown[0].Text, kChangedQuestion);
  }
  EXPECT_FALSE(ModalWindowUp()) << "a box outlived the program";
  const QString model = models + QStringLiteral("3DPlane1.mp3dmodel");
  EXPECT_TRUE(HoldsAVolume(model)) << model.toStdString();
  EXPECT_EQ(QDir(models).entryList(QDir::Files), QStringList{QStringLiteral("3DPlane1.mp3dmodel")})
      << "no second model";
  const QString text = ProjectText(project);
  EXPECT_EQ(SitesIn(text), sites) << project.toStdString();
  EXPECT_EQ(ModelsIn(text), QStringList{model});
}

INSTANTIATE_TEST_SUITE_P(Boxes, Gl3DSignalQuestionUp,
                         ::testing::Values(TQuestionUpCase{"Scripted", false}, TQuestionUpCase{"Real", true}),
                         [](const ::testing::TestParamInfo<TQuestionUpCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gl3d_signal_test
