// Exporting a project into a new folder: what lands where, the lists for the
// project file, renaming clashes from one counter, the export folder that must
// not be destroyed, and copies that fail.

#include "project/project_export.h"

#include "platform/ui/dialog_script.h"
#include "platform/ui/forms.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/progress_panel.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <vector>

#include <sys/resource.h>
#include <optional>

namespace project_export_test {
namespace {

// Each file gets bytes of its own, so a copy of the wrong file shows.
QByteArray Content(const QString& name, int size = 0) {
  // The seed text is the relative path, so files with one base name in different folders still
  // differ: "x/P.dezo" and "y/P.dezo" never compare equal. A size asks for that many bytes,
  // reached by doubling the text and cutting it. For "src/Big.dezo" the text is 23 bytes, which
  // twelve doublings bring to 94208, cut to the 65536 the test wants.
  QByteArray bytes = ("content of " + name).toUtf8();
  while (bytes.size() < size) bytes += bytes;
  // Size 0 means the plain text at its natural length, since the loop above does not run for it.
  return size ? bytes.left(size) : bytes;
}

// A throwaway folder for one export. A test puts its source files in with Put, hands the returned
// paths to the export, and then looks at the result through Tree (which files) and Read (which
// bytes). ShownTexts is different in kind: it reads the dialog script, which is shared by the
// whole process and not held here.
class ExportEnv {
public:
  // Returns the full path for use as a source, while the bytes are made from the relative path, so
  // a test can work out the expected copy as Content(relative) without knowing where the temporary
  // folder lies.
  QString Put(const QString& relative, int size = 0) {
    const QString path = dir.filePath(relative);
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(Content(relative, size));
    return path;
  }
  QString Path(const QString& relative) const { return dir.filePath(relative); }
  // A file that cannot be opened reads as "<absent>", which differs from an empty file and from
  // anything Content makes. Two absent files read alike, so a comparison of two Read results needs
  // a Tree check beside it.
  QByteArray Read(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }
  // Every file under a folder, relative to it, sorted.
  QStringList Tree(const QString& relative) const {
    QStringList files;
    // Paths are relative to this folder, so a project exported to "Out/Survey" lists as
    // "Survey/...". A folder that does not exist gives an empty list, and a folder without files
    // does not show at all.
    const QString root = Path(relative);
    // Hidden files are listed too, so a leftover whose name starts with a dot would fail the
    // comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    // The iterator's order is unspecified. This sort compares character codes, so digits come
    // before capitals and capitals before small letters; expected lists have to be written that
    // way: "3DMODELS", "Plan_backplane.jpg", "REPORTS".
    files.sort();
    return files;
  }
  // The record grows until TDialogScript::Reset, so a test that exports twice has to reset in
  // between or it counts the first run's dialogs again.
  std::vector<QString> ShownTexts() const {
    std::vector<QString> texts;
    for (const TShownDialog& shown : TDialogScript::Shown()) texts.push_back(shown.Text);
    return texts;
  }

  // The folder is deleted with the ExportEnv, so a test that builds one per case starts each case
  // from an empty tree.
  QTemporaryDir dir;
};

// A host without a progress panel, for tests that do not look at progress. Questions and messages
// still reach the dialog script, where these tests queue their answers.
class TPanelHost : public TDialogExportHost {
public:
  TPanelHost() : TDialogExportHost(nullptr) {}
};

TEST(ProjectExport, CopiesEveryFileIntoTheNewFolder) {
  ExportEnv env;
  TExportSources sources;
  sources.BackgroundPicture = env.Put("src/Plan_backplane.jpg");
  const QString a = env.Put("src/A.dezo");
  env.Put("src/A.tls");
  const QString b = env.Put("src/B.frn");
  env.Put("src/B.btls");
  const QString c = env.Put("other/C.dezo");
  // Each inner list is one site, and its place from 1 names the folder: a and b go to Survey/1, c
  // to Survey/2. The container b is listed three times, once per channel, and must give one copy,
  // one entry in the path lists and no question about a clash.
  sources.SiteDataFiles = {{a, b, b, b}, {c}};
  sources.Reports = {env.Put("src/R.mpreport")};
  // The picture is not named in the sources, and neither are the .tls and .btls files above. The
  // export has to find them by the name of the file they belong to.
  env.Put("src/R_plane.jpg");
  sources.Models = {env.Put("models/Dome.gl3d")};
  sources.Slices = {env.Put("src/slices/Survey_Z1.spng")};

  TForm* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 800, 300);
  form->Show();
  auto* panel = new TProgressPanel(form);
  panel->SetParent(form);
  TDialogExportHost host(panel);
  // The lists start with an entry so that the comparisons below fail if the export appends to what
  // the caller passed instead of replacing it.
  QStringList oldPaths{QStringLiteral("stale")}, newPaths{QStringLiteral("stale")};
  // The export folder is the project file's path without its extension: "Out/Survey.mpsgpr" gives
  // "Out/Survey". The project file itself is not written here, as the tree below shows.
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_FALSE(panel->Visible());
  // Slices are copied last, so the text field is left with the slice's target path. The panel is
  // read before the form that was made its owner is freed.
  EXPECT_EQ(panel->ProgressText(), env.Path("Out/Survey/SLICE/survey_z1.spng"));
  form->Free();

  // Names are lowered on the way, except the background picture's, which keeps its case and lies
  // in the folder root.
  EXPECT_EQ(env.Tree("Out"), (QStringList{"Survey/1/a.dezo", "Survey/1/a.tls", "Survey/1/b.btls", "Survey/1/b.frn",
                                          "Survey/2/c.dezo", "Survey/3DMODELS/dome.gl3d", "Survey/Plan_backplane.jpg",
                                          "Survey/REPORTS/r.mpreport", "Survey/REPORTS/r_plane.jpg",
                                          "Survey/SLICE/survey_z1.spng"}));
  const struct {
    const char* copy;
    const char* source;
  } copies[] = {
      {"Out/Survey/1/a.dezo", "src/A.dezo"},         {"Out/Survey/1/a.tls", "src/A.tls"},
      {"Out/Survey/1/b.frn", "src/B.frn"},           {"Out/Survey/1/b.btls", "src/B.btls"},
      {"Out/Survey/2/c.dezo", "other/C.dezo"},       {"Out/Survey/Plan_backplane.jpg", "src/Plan_backplane.jpg"},
      {"Out/Survey/REPORTS/r.mpreport", "src/R.mpreport"}, {"Out/Survey/REPORTS/r_plane.jpg", "src/R_plane.jpg"},
      {"Out/Survey/3DMODELS/dome.gl3d", "models/Dome.gl3d"},
      {"Out/Survey/SLICE/survey_z1.spng", "src/slices/Survey_Z1.spng"},
  };
  for (const auto& c : copies) EXPECT_EQ(env.Read(c.copy), Content(c.source)) << c.copy;

  // The two lists run in parallel: newPaths[i] is where oldPaths[i] went. Their order is
  // background, sites, reports, models, slices. Files the export finds by itself, the tool chains
  // and the report picture, are in neither list.
  EXPECT_EQ(oldPaths, (QStringList{sources.BackgroundPicture, a, b, c, sources.Reports[0], sources.Models[0],
                                   sources.Slices[0]}));
  // New paths start at the folder that holds the project file and use backslashes.
  EXPECT_EQ(newPaths,
            (QStringList{"\\Survey\\Plan_backplane.jpg", "\\Survey\\1\\a.dezo", "\\Survey\\1\\b.frn",
                         "\\Survey\\2\\c.dezo", "\\Survey\\REPORTS\\r.mpreport", "\\Survey\\3DMODELS\\dome.gl3d",
                         "\\Survey\\SLICE\\survey_z1.spng"}));
  EXPECT_TRUE(env.ShownTexts().empty());
}

// A report's picture is found beside it in any letter case ("R_PLANE.JPG"
// beside "R.MPREPORT", as a FAT stick lists them) and copied with it under
// the lower-case names of the export.
TEST(ProjectExport, AReportsPictureInAnyLetterCaseIsCopied) {
  ExportEnv env;
  TExportSources sources;
  // One report has its extension in capitals and the other in small letters, so the search for the
  // picture may depend neither on the report's spelling nor on the picture's.
  sources.Reports = {env.Put("src/R.MPREPORT"), env.Put("src/q.mpreport")};
  env.Put("src/R_PLANE.JPG");
  env.Put("src/q_Plane.Jpg");
  TPanelHost host;
  QStringList oldPaths, newPaths;
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_EQ(env.Tree("Out"), (QStringList{"Survey/REPORTS/q.mpreport", "Survey/REPORTS/q_plane.jpg",
                                          "Survey/REPORTS/r.mpreport", "Survey/REPORTS/r_plane.jpg"}));
  EXPECT_EQ(env.Read("Out/Survey/REPORTS/r_plane.jpg"), Content("src/R_PLANE.JPG"));
  EXPECT_EQ(env.Read("Out/Survey/REPORTS/q_plane.jpg"), Content("src/q_Plane.Jpg"));
  EXPECT_EQ(env.Read("Out/Survey/REPORTS/r.mpreport"), Content("src/R.MPREPORT"));
  EXPECT_TRUE(env.ShownTexts().empty());
}

// This needs a file system that tells case apart; elsewhere the second Put would overwrite the
// first file.
TEST(ProjectExport, NamesThatDifferOnlyInCaseAreTwoFilesAndBothAreCopied) {
  ExportEnv env;
  const QString upper = env.Put("x/A.dezo");
  const QString lower = env.Put("x/a.dezo");
  env.Put("x/A.tls");
  env.Put("x/a.tls");
  TExportSources sources;
  // The first path comes again at the end. It is recognised as already copied, so three entries
  // give two copies and only one question.
  sources.SiteDataFiles = {{upper, lower, upper}};
  TPanelHost host;
  TDialogScript::QueueAnswer(mrYes);
  QStringList oldPaths, newPaths;
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  // Both copies take the lower-case name: the second meets the first.
  EXPECT_EQ(env.ShownTexts(), std::vector<QString>{QStringLiteral("Double Destination File present.\r\nRename file ") +
                                                   env.Path("Out/Survey/1/a.dezo") + " ?"});
  EXPECT_EQ(env.Tree("Out"), (QStringList{"Survey/1/a.dezo", "Survey/1/a.tls", "Survey/1/a_1.dezo", "Survey/1/a_1.tls"}));
  EXPECT_EQ(env.Read("Out/Survey/1/a.dezo"), Content("x/A.dezo"));
  EXPECT_EQ(env.Read("Out/Survey/1/a.tls"), Content("x/A.tls"));
  EXPECT_EQ(env.Read("Out/Survey/1/a_1.dezo"), Content("x/a.dezo"));
  EXPECT_EQ(env.Read("Out/Survey/1/a_1.tls"), Content("x/a.tls"));
  EXPECT_EQ(oldPaths, (QStringList{upper, lower}));
  EXPECT_EQ(newPaths, (QStringList{"\\Survey\\1\\a.dezo", "\\Survey\\1\\a_1.dezo"}));
}

TEST(ProjectExport, ProfilesOfTheProjectAreExportedSiteBySite) {
  ExportEnv env;
  // A and C are opened by TProfile below, so they are built as real records and not as Content
  // bytes. The size of incl matches maxTrace, 10 each.
  record_fixtures::TRecordFields f;
  f.longTrace = 4;
  f.wheelStep = 10;
  f.wheelMult = 1;
  f.maxTrace = 10;
  f.incl.resize(10);
  const auto writeProfile = [&](const QString& relative) {
    const QString path = env.Path(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record_fixtures::BuildWgpr(f, 42));
    return path;
  };
  const QString a = writeProfile("src/A.dezo");
  env.Put("src/A.tls");
  const QString b = env.Put("src/B.frn");
  env.Put("src/B.btls");
  const QString c = writeProfile("other/C.dezo");

  TVandrelProject project(nullptr);
  TSite* site1 = project.GetSite(project.AddSite());
  site1->AddProfile(new TProfile(a, site1));
  for (int channel = 0; channel < 3; ++channel) {
    // The container's channels carry the container's name, as the site reads them.
    auto* p = new TProfile(b, site1);
    p->Settings()->SetFileName(b);
    site1->AddProfile(p);
  }
  // A profile whose data file went missing keeps its marked name.
  site1->AddProfile(new TProfile(env.Path("gone/G.dezo"), site1));
  TSite* site2 = project.GetSite(project.AddSite());
  site2->AddProfile(new TProfile(c, site2));
  // The mark stands before the whole path, not before the file name: "_" and then the folder.
  const QString marked = QStringLiteral("_") + env.Path("gone/G.dezo");
  // Index 4 is the missing file: A is 0 and the three channels of B are 1 to 3.
  ASSERT_EQ(site1->Profile(4)->Settings()->GetFileName(), marked);

  TPanelHost host;
  QStringList oldPaths, newPaths;
  ASSERT_TRUE(ProjectExport(project, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_EQ(env.Tree("Out"),
            (QStringList{"Survey/1/a.dezo", "Survey/1/a.tls", "Survey/1/b.btls", "Survey/1/b.frn", "Survey/2/c.dezo"}));
  EXPECT_EQ(env.Read("Out/Survey/1/a.dezo"), env.Read("src/A.dezo"));
  // The missing file keeps its mark in the old list but gets a plain new name, g.dezo, although
  // the tree above shows no such copy. The three channels of B are one entry.
  EXPECT_EQ(oldPaths, (QStringList{a, b, marked, c}));
  EXPECT_EQ(newPaths,
            (QStringList{"\\Survey\\1\\a.dezo", "\\Survey\\1\\b.frn", "\\Survey\\1\\g.dezo", "\\Survey\\2\\c.dezo"}));
}

// The counter over both sites: x/P takes p.dezo, y/P clashes and takes p_1, z/P clashes and takes
// p_2. In site 2, w/P is free to be p.dezo, since only names within one folder clash, and v/P
// takes p_3. Five files therefore ask three questions.
TEST(ProjectExport, ClashesAreRenamedFromOneCounter) {
  ExportEnv env;
  TExportSources sources;
  sources.SiteDataFiles = {
      {env.Put("x/P.dezo"), env.Put("y/P.dezo"), env.Put("z/P.dezo")},
      {env.Put("w/P.dezo"), env.Put("v/P.dezo")},
  };
  env.Put("y/P.tls");
  TPanelHost host;
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrYes);
  QStringList oldPaths, newPaths;
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  const QString asked = QStringLiteral("Double Destination File present.\r\nRename file ");
  // The question names the wanted name that is taken, not the numbered one that will be used, so
  // the first two texts are the same.
  EXPECT_EQ(env.ShownTexts(), (std::vector<QString>{asked + env.Path("Out/Survey/1/p.dezo") + " ?",
                                                    asked + env.Path("Out/Survey/1/p.dezo") + " ?",
                                                    asked + env.Path("Out/Survey/2/p.dezo") + " ?"}));
  EXPECT_EQ(TDialogScript::Shown().at(0).Buttons, mbYesNo);
  EXPECT_EQ(env.Read("Out/Survey/1/p.dezo"), Content("x/P.dezo"));
  EXPECT_EQ(env.Read("Out/Survey/1/p_1.dezo"), Content("y/P.dezo"));
  EXPECT_EQ(env.Read("Out/Survey/1/p_1.tls"), Content("y/P.tls"));
  EXPECT_EQ(env.Read("Out/Survey/1/p_2.dezo"), Content("z/P.dezo"));
  // Site 2: the counter goes on at 3.
  EXPECT_EQ(env.Read("Out/Survey/2/p.dezo"), Content("w/P.dezo"));
  EXPECT_EQ(env.Read("Out/Survey/2/p_3.dezo"), Content("v/P.dezo"));
  EXPECT_EQ(newPaths, (QStringList{"\\Survey\\1\\p.dezo", "\\Survey\\1\\p_1.dezo", "\\Survey\\1\\p_2.dezo",
                                   "\\Survey\\2\\p.dezo", "\\Survey\\2\\p_3.dezo"}));
}

TEST(ProjectExport, NumberedNameTakenByAnotherSourceIsPassedOver) {
  ExportEnv env;
  TExportSources sources;
  // x/p_1 is copied first and occupies the first numbered name. y/P becomes p.dezo; z/P clashes,
  // finds p_1 taken and moves on to p_2. Passing over a number asks nothing more, so one answer is
  // queued.
  sources.SiteDataFiles = {{env.Put("x/p_1.dezo"), env.Put("y/P.dezo"), env.Put("z/P.dezo")}};
  TPanelHost host;
  TDialogScript::QueueAnswer(mrYes);
  QStringList oldPaths, newPaths;
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_EQ(env.Read("Out/Survey/1/p_1.dezo"), Content("x/p_1.dezo"));
  EXPECT_EQ(env.Read("Out/Survey/1/p.dezo"), Content("y/P.dezo"));
  EXPECT_EQ(env.Read("Out/Survey/1/p_2.dezo"), Content("z/P.dezo"));
  EXPECT_EQ(newPaths.back(), QStringLiteral("\\Survey\\1\\p_2.dezo"));
}

// A data file's tool chains go under its name: a name whose chain this export
// copied for another source is taken, as the data file's own would be, so
// that no copy lands on the chain of the file before it.
TEST(ProjectExport, ANameWhoseChainAnotherSourceTookIsRenamed) {
  ExportEnv env;
  TExportSources sources;
  // l.frn and l.dezo do not clash by themselves. The clash comes from their chains, which would
  // both be l.tls.
  sources.SiteDataFiles = {{env.Put("x/L.frn"), env.Put("y/L.dezo")}};
  env.Put("x/L.tls");
  env.Put("y/L.tls");
  TPanelHost host;
  TDialogScript::QueueAnswer(mrYes);
  QStringList oldPaths, newPaths;
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_EQ(env.ShownTexts(), std::vector<QString>{QStringLiteral("Double Destination File present.\r\nRename file ") +
                                                   env.Path("Out/Survey/1/l.dezo") + " ?"});
  EXPECT_EQ(env.Read("Out/Survey/1/l.frn"), Content("x/L.frn"));
  EXPECT_EQ(env.Read("Out/Survey/1/l.tls"), Content("x/L.tls")) << "the first source's chain stays";
  EXPECT_EQ(env.Read("Out/Survey/1/l_1.dezo"), Content("y/L.dezo"));
  EXPECT_EQ(env.Read("Out/Survey/1/l_1.tls"), Content("y/L.tls"));
  EXPECT_EQ(newPaths, (QStringList{"\\Survey\\1\\l.frn", "\\Survey\\1\\l_1.dezo"}));
}

TEST(ProjectExport, RefusedRenameStopsTheExport) {
  ExportEnv env;
  TExportSources sources;
  // The refusal comes at the second file. The first copy stays where it is, while Q and the report
  // are never reached.
  sources.SiteDataFiles = {{env.Put("x/P.dezo"), env.Put("y/P.dezo"), env.Put("y/Q.dezo")}};
  sources.Reports = {env.Put("r/R.mpreport")};
  TPanelHost host;
  TDialogScript::QueueAnswer(mrNo);
  QStringList oldPaths, newPaths;
  EXPECT_FALSE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_EQ(env.Tree("Out"), QStringList{"Survey/1/p.dezo"});
  EXPECT_EQ(env.ShownTexts().size(), 1U);
}

TEST(ProjectExport, ExportFolderHoldingTheProjectIsRefused) {
  // Some file of the project lies in the folder the export would replace.
  const struct {
    const char* what;
    // Puts one file of the project into the export folder. It runs after the common report is set,
    // so the case that assigns Reports replaces that report.
    void (*place)(ExportEnv& env, TExportSources& sources);
  } cases[] = {
      {"a data file",
       [](ExportEnv& env, TExportSources& s) { s.SiteDataFiles = {{env.Put("Out/Survey/1/a.dezo")}}; }},
      {"a side file",
       [](ExportEnv& env, TExportSources& s) {
         // Only the side file exists; the B.frn it belongs to does not. The check therefore has to
         // look at the names derived from a data file as well as at the data file.
         env.Put("Out/Survey/B.btls");
         s.SiteDataFiles = {{env.Put("src/A.dezo"), env.Path("Out/Survey/B.frn")}};
       }},
      {"a report picture",
       [](ExportEnv& env, TExportSources& s) {
         // As with the side file, the picture exists in the export folder but its report does not.
         env.Put("Out/Survey/R_plane.jpg");
         s.Reports = {env.Path("Out/Survey/R.mpreport")};
       }},
      {"the background picture",
       [](ExportEnv& env, TExportSources& s) { s.BackgroundPicture = env.Put("Out/Survey/sub/plan.jpg"); }},
      {"a model", [](ExportEnv& env, TExportSources& s) { s.Models = {env.Put("Out/Survey/3DMODELS/m.gl3d")}; }},
      {"a slice", [](ExportEnv& env, TExportSources& s) { s.Slices = {env.Put("Out/Survey/SLICE/z.spng")}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExportEnv env;
    TExportSources sources;
    sources.Reports = {env.Put("src/R.mpreport")};
    c.place(env, sources);
    // Compared after the refusal, to show that nothing was deleted or added.
    const QStringList before = env.Tree("Out");
    TPanelHost host;
    TDialogScript::QueueAnswer(mrOk);
    QStringList oldPaths, newPaths;
    EXPECT_FALSE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
    EXPECT_EQ(env.Tree("Out"), before);
    ASSERT_EQ(TDialogScript::Shown().size(), 1U);
    EXPECT_EQ(TDialogScript::Shown()[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(TDialogScript::Shown()[0].Text.contains(env.Path("Out/Survey")));
    // The next case expects exactly one dialog, so this one's must be forgotten.
    TDialogScript::Reset();
  }
}

TEST(ProjectExport, ExportFolderOfOtherFilesIsEmptiedOnlyAfterYes) {
  ExportEnv env;
  TExportSources sources;
  sources.SiteDataFiles = {{env.Put("src/A.dezo")}};
  env.Put("Out/Survey/old/stale.dezo");
  env.Put("Out/Survey/1/a.tls");  // a stale side file the new copy must not inherit
  TPanelHost host;
  QStringList oldPaths, newPaths;
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_FALSE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  // No leaves both old files in place, even the one in folder 1 where the new copy would go.
  EXPECT_EQ(env.Tree("Out"), (QStringList{"Survey/1/a.tls", "Survey/old/stale.dezo"}));
  ASSERT_EQ(env.ShownTexts().size(), 1U);
  EXPECT_TRUE(env.ShownTexts()[0].contains(env.Path("Out/Survey")));
  EXPECT_EQ(TDialogScript::Shown()[0].Buttons, mbYesNo);

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  // The new a.dezo has no chain of its own. Had the old a.tls survived, it would now pass for the
  // chain of the new file.
  EXPECT_EQ(env.Tree("Out"), QStringList{"Survey/1/a.dezo"});

  // An empty folder is taken as it is, without a question.
  TDialogScript::Reset();
  ASSERT_TRUE(QDir().mkpath(env.Path("Out2/Survey")));
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out2/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_EQ(env.Tree("Out2"), QStringList{"Survey/1/a.dezo"});
  EXPECT_TRUE(env.ShownTexts().empty());
}

TEST(ProjectExport, FileThatCannotBeCopiedIsNamedAndFailsTheExport) {
  ExportEnv env;
  TExportSources sources;
  const QString big = env.Put("src/Big.dezo", 64 * 1024);
  // The big file stands in the middle: A is copied before it, and the absence of C shows that the
  // export stops at the failure.
  sources.SiteDataFiles = {{env.Put("src/A.dezo"), big, env.Put("src/C.dezo")}};
  TPanelHost host;
  TDialogScript::QueueAnswer(mrOk);
  QStringList oldPaths, newPaths;
  // A file-size limit below the big file, as a full disk would stop it; it
  // holds as root too.
  std::optional<TFileSizeLimit> sizeLimit(std::in_place, 16 * 1024);
  // The result is kept and checked later, because the limit applies to the whole process and must
  // be lifted before the test writes anything else.
  const bool exported = ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host);
  sizeLimit.reset();
  EXPECT_FALSE(exported);
  EXPECT_EQ(env.Tree("Out"), QStringList{"Survey/1/a.dezo"}) << "no part of the big file is left";
  ASSERT_EQ(env.ShownTexts().size(), 1U);
  EXPECT_TRUE(env.ShownTexts()[0].contains(big));
  EXPECT_TRUE(env.ShownTexts()[0].contains(env.Path("Out/Survey/1/big.dezo")));
}

TEST(ProjectExport, MissingFilesAreListedAndSkipped) {
  ExportEnv env;
  TExportSources sources;
  const QString marked = QStringLiteral("_") + env.Path("gone/G.dezo");
  sources.BackgroundPicture = env.Path("src/absent.jpg");
  sources.SiteDataFiles = {{marked, env.Put("src/A.dezo")}};
  sources.Reports = {env.Put("src/R.mpreport")};  // no picture beside it
  TPanelHost host;
  QStringList oldPaths, newPaths;
  ASSERT_TRUE(ProjectExport(sources, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_EQ(env.Tree("Out"), (QStringList{"Survey/1/a.dezo", "Survey/REPORTS/r.mpreport"}));
  // Index 0 is the background picture, which is absent but listed all the same.
  EXPECT_EQ(oldPaths.at(1), marked);
  // A missing file still gets its place in the lists, so the two stay parallel; it is only left
  // out of the tree.
  EXPECT_EQ(newPaths, (QStringList{"\\Survey\\absent.jpg", "\\Survey\\1\\g.dezo", "\\Survey\\1\\a.dezo",
                                   "\\Survey\\REPORTS\\r.mpreport"}));
}

}  // namespace
}  // namespace project_export_test

namespace project_export_test {
namespace {

TEST(ProjectExport, BackgroundReportsModelsAndSlicesOfTheProjectAreCopied) {
  // The project names its background picture, a saved report, a 3D model and a
  // depth slice: the export copies them beside its profiles, into the folder
  // root, REPORTS (with the report's picture), 3DMODELS and SLICE.
  ExportEnv env;
  TVandrelProject project(nullptr);
  // The project has a site but no profile, so no numbered folder with files appears and the path
  // lists hold only the four files named below.
  project.GetSite(project.AddSite());
  project.BackBMPplaneFileName = env.Put("pics/Plan.jpg");
  project.SaveReports = QStringList{env.Put("rep/R.mpreport")};
  env.Put("rep/R_plane.jpg");
  project.Save3dModel = QStringList{env.Put("models/M.mp3d")};
  project.SaveScan = QStringList{env.Put("slices/S_depth=100.spng")};

  TPanelHost host;
  QStringList oldPaths, newPaths;
  ASSERT_TRUE(ProjectExport(project, env.Path("Out/Survey.mpsgpr"), oldPaths, newPaths, host));
  EXPECT_EQ(env.Tree("Out"), (QStringList{"Survey/3DMODELS/m.mp3d", "Survey/Plan.jpg", "Survey/REPORTS/r.mpreport",
                                          "Survey/REPORTS/r_plane.jpg", "Survey/SLICE/s_depth=100.spng"}));
  EXPECT_EQ(env.Read("Out/Survey/REPORTS/r.mpreport"), env.Read("rep/R.mpreport"));
  EXPECT_EQ(env.Read("Out/Survey/SLICE/s_depth=100.spng"), env.Read("slices/S_depth=100.spng"));
  EXPECT_EQ(newPaths, (QStringList{"\\Survey\\Plan.jpg", "\\Survey\\REPORTS\\r.mpreport",
                                   "\\Survey\\3DMODELS\\m.mp3d", "\\Survey\\SLICE\\s_depth=100.spng"}));
}

}  // namespace
}  // namespace project_export_test
