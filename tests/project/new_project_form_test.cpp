// The new-project dialog as the user works it: the proposed name, folder,
// prefix and number; the folder dialog and the next free number; OK writing the
// shared keys of "talvorn3.ini" and Cancel leaving it alone; the names and
// folders refused.

#include "project/new_project_form.h"

#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/memo.h"
#include "platform/ui/graphics.h"
#include "platform/ui/keys.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "project/project_file_host.h"
#include "project/project_windows.h"
#include "tests/project/project_naming_fake.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace new_project_form_test {
namespace {

// A temporary program folder "prog/" with its own "talvorn3.ini", a project
// folder "prj/", the fake main window registered and the dialog.
class NewProjectEnv {
public:
  // The script is reset first so that no answer queued by an earlier test is left over. The
  // program folder, the last project folder and the context's host are all in place before the
  // dialog is created, so it never sees the settings of an earlier test.
  NewProjectEnv() {
    TDialogScript::Reset();
    QDir().mkpath(Path("prog"));
    QDir().mkpath(Path("prj"));
    SetProgramFolder(Path("prog/"));
    host.shell.SetLastFolderPrj(Path("prj/"));
    context.SetHost(&host);
    form = TComponent::Create<TNewProjectPropertyForm>(nullptr, context);
  }
  // The form has no owner (nullptr above), so it is freed here. This body runs before the members
  // are destroyed, so the form goes while the context it was given still exists.
  ~NewProjectEnv() {
    form->Free();
    SetProgramFolder(QString());
    TDialogScript::Reset();
  }
  QString Path(const QString& relative) const { return dir.filePath(relative); }
  QString IniName() const { return Path("prog/talvorn3.ini"); }
  // Makes the parent folders first, so a test can name a file in a folder that does not exist yet.
  // An existing file is replaced, which lets a test rewrite the settings while the dialog is open.
  void Put(const QString& relative, const QByteArray& bytes = "x") const {
    QDir().mkpath(QFileInfo(Path(relative)).path());
    QFile file(Path(relative));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A UTF-16 settings file of the given lines (CRLF added).
  void PutIni(const QStringList& lines) const {
    // FF FE is the little-endian byte order mark and utf16() gives units in the machine's own
    // order, so the two agree on a little-endian machine. Each unit takes two bytes: "[General]"
    // with its line end is 11 units, 22 bytes after the 2 of the mark.
    QByteArray bytes("\xFF\xFE", 2);
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    Put(QStringLiteral("prog/talvorn3.ini"), bytes);
  }
  QByteArray IniBytes() const {
    QFile file(IniName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString General(const QString& key) const {
    return TMemIniFile(IniName()).ReadString(QStringLiteral("General"), key, QStringLiteral("<none>"));
  }
  // Shows the dialog modally, working it with `work`.
  TModalResult Show(const std::function<void(TNewProjectPropertyForm&)>& work) {
    // The work is queued before ShowModal because that call returns only when the dialog has
    // ended. Work that leaves no modal result ends as mrCancel, which the first test below relies
    // on. The cast to a reference throws if another kind of form is shown.
    TDialogScript::QueueModal([&](TForm& shown) { work(dynamic_cast<TNewProjectPropertyForm&>(shown)); });
    return form->ShowModal();
  }
  // The script's record also holds folder dialogs, so it is filtered by kind. Texts gather over
  // the whole life of the environment, not per show.
  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const TShownDialog& d : TDialogScript::Shown())
      if (d.Kind == dkMessageBox) texts.push_back(d.Text);
    return texts;
  }

  // Members are destroyed in reverse order: the context goes before the host it points to, and the
  // temporary folder goes last.
  QTemporaryDir dir;
  TFakeProjectNaming host;
  TPlanningContext context;
  TNewProjectPropertyForm* form = nullptr;
};

// Plain copies of the texts, so that a test can compare them after the modal dialog has ended.
struct TShownBoxes {
  QString caption, name, folder, prefix, number;
};

TShownBoxes Boxes(TNewProjectPropertyForm& f) {
  return {f.Caption(), f.ProjectNameEdit->Text(), f.FilePathMemo->Text(), f.FilePrefixEdit->Text(),
          f.FileCountDigitEdit->Text()};
}

// The proposed name follows the host's window counter and not the files on disk: nothing is
// created between the two shows, yet the proposal moves from project1 to project2. Prefix and
// number come from the settings file.
TEST(NewProjectForm, CreateModeProposesProject1ThenProject2WithTheSharedPrefixAndNumber) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=7", "PrefixFiles=site_"});
  TShownBoxes first, second;
  EXPECT_EQ(env.Show([&](TNewProjectPropertyForm& f) { first = Boxes(f); }), mrCancel);
  // The project window made from the first proposal counts itself.
  env.host.NextProjectWindowNumber();
  EXPECT_EQ(env.Show([&](TNewProjectPropertyForm& f) { second = Boxes(f); }), mrCancel);

  EXPECT_EQ(first.caption, QStringLiteral("Create Project"));
  EXPECT_EQ(first.name, QStringLiteral("project1"));
  EXPECT_EQ(first.folder, env.Path("prj/"));
  EXPECT_EQ(first.prefix, QStringLiteral("site_"));
  EXPECT_EQ(first.number, QStringLiteral("7"));
  EXPECT_EQ(second.name, QStringLiteral("project2"));
  EXPECT_EQ(env.host.counter, 2);
}

// The caller picks this mode by setting isPrjOpen and PrjOpenName before the dialog is shown. The
// name box then takes the open project's name in place of a numbered proposal.
TEST(NewProjectForm, AddToProjectModeShowsTheOpenProjectsName) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=3", "PrefixFiles=a_"});
  env.form->isPrjOpen = true;
  env.form->PrjOpenName = QStringLiteral("Bridge");
  TShownBoxes shown;
  env.Show([&](TNewProjectPropertyForm& f) { shown = Boxes(f); });
  EXPECT_EQ(shown.caption, QStringLiteral("Add to project"));
  EXPECT_EQ(shown.name, QStringLiteral("Bridge"));
  EXPECT_EQ(shown.prefix, QStringLiteral("a_"));
  EXPECT_EQ(shown.number, QStringLiteral("3"));
  EXPECT_EQ(env.host.counter, 0) << "add-to-project mode leaves the window counter alone";
}

TEST(NewProjectForm, WithoutSettingsTheDefaultsShowAndARelativeFolderIsTheProgramFolders) {
  NewProjectEnv env;
  // Backslashes and ".." are both resolved against the program folder: from "prog/" the path
  // "..\data\" leads to "data/" beside it.
  env.host.shell.SetLastFolderPrj(QStringLiteral("..\\data\\"));
  TShownBoxes shown;
  env.Show([&](TNewProjectPropertyForm& f) { shown = Boxes(f); });
  const QDate today = QDate::currentDate();
  // Month and day are not padded with zeros: the third day of May ends the prefix in "_5_3_". The
  // closing underscore separates it from the file number.
  EXPECT_EQ(shown.prefix, QStringLiteral("%1_%2_%3_").arg(today.year()).arg(today.month()).arg(today.day()));
  EXPECT_EQ(shown.number, QStringLiteral("0"));
  EXPECT_EQ(shown.folder, env.Path("data/")) << "beside the program folder, whatever the working folder";
  EXPECT_FALSE(QFile::exists(env.IniName())) << "showing writes nothing";
}

// The search starts at 0 and stops at the first number whose file is missing in the chosen folder
// itself. With d_0, d_1 and d_3 present, 0 and 1 are taken, so 2 is proposed and
// Ferun3_GlobalCountFiles becomes 3. Files in sub-folders, with another prefix or another
// extension do not count.
TEST(NewProjectForm, ChosenFolderProposesTheNumberAfterTheFirstRunOfFiles) {
  struct TCase {
    const char* what;
    QStringList files;  // relative to the chosen folder
    QString number;
    TColor colour;
  };
  const std::vector<TCase> cases = {
      {"numbers 0 and 1 present", {"d_0.dezo", "d_1.dezo"}, "2", clBlack},
      {"only 5 and 6: number 0 is free", {"d_5.dezo", "d_6.dezo"}, "0", clBlack},
      {"0, 1 and 3: the first gap", {"d_0.dezo", "d_1.dezo", "d_3.dezo"}, "2", clBlack},
      {"data files only in a sub-folder", {"old/d_0.dezo"}, "0", clBlack},
      {"another prefix", {"e_0.dezo"}, "0", clBlack},
      {"no data files", {"d_0.txt"}, "0", clBlack},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewProjectEnv env;
    // CountFiles=9 matches none of the expected numbers, so a box left at the stored value would
    // show up as a failure.
    env.PutIni({"[General]", "CountFiles=9", "PrefixFiles=d_"});
    for (const QString& file : c.files) env.Put("chosen/" + file);
    TShownBoxes shown;
    TColor colour = 0;
    QString dataFolder;
    int count = 0;
    env.Show([&](TNewProjectPropertyForm& f) {
      // The folder answer must be queued before the click, since the click opens the folder dialog
      // and takes the answer at once. It has no closing slash; the dialog adds it, as the checks
      // below expect.
      TDialogScript::QueueFolder(env.Path("chosen"));
      f.ChangePathSB->Click();
      shown = Boxes(f);
      colour = f.FileCountDigitEdit->Font()->Color();
      dataFolder = f.Ferun3_LastFolder;
      count = f.Ferun3_GlobalCountFiles;
    });
    EXPECT_EQ(shown.folder, env.Path("chosen/"));
    EXPECT_EQ(dataFolder, env.Path("chosen/"));
    EXPECT_EQ(shown.number, c.number);
    EXPECT_EQ(count, c.number.toInt() + 1) << "the number the acquisition program takes after this one";
    EXPECT_EQ(colour, c.colour);
    std::vector<TShownDialog> folders;
    for (const TShownDialog& d : TDialogScript::Shown())
      if (d.Kind == dkFolder) folders.push_back(d);
    // Stops the test here unless exactly one folder dialog was shown, because the next lines index
    // the first entry.
    ASSERT_EQ(folders.size(), 1U);
    EXPECT_EQ(folders[0].Title, QStringLiteral("Select Directory"));
    EXPECT_EQ(folders[0].InitialFolder, env.Path("prj/"));
  }
}

// An empty optional stands for a cancelled folder dialog. The number must stay at the stored 4:
// the project folder holds no data files, so a new search would have proposed 0.
TEST(NewProjectForm, CancelledFolderDialogChangesNothing) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=4", "PrefixFiles=d_"});
  TShownBoxes before, after;
  env.Show([&](TNewProjectPropertyForm& f) {
    before = Boxes(f);
    TDialogScript::QueueFolder(std::nullopt);
    f.ChangePathSB->Click();
    after = Boxes(f);
  });
  EXPECT_EQ(after.folder, before.folder);
  EXPECT_EQ(after.number, QStringLiteral("4"));
}

TEST(NewProjectForm, NumberOfAnExistingDataFileIsRed) {
  NewProjectEnv env;
  env.PutIni({"[General]", "PrefixFiles=d_"});
  env.Put("prj/d_0.dezo");
  env.Put("prj/d_1.dezo");
  std::vector<TColor> colours;
  env.Show([&](TNewProjectPropertyForm& f) {
    // Files 0 and 1 exist and 2 does not, so the colours run red, black, red: the handler has to
    // set black again as well as red. Ending at 0 makes the Up key below step to 1, which is taken
    // too.
    for (int number : {1, 2, 0}) {
      f.FileCountDigitEdit->SetValueInt(number);
      f.FileCountDigitEditChangeFinish();
      colours.push_back(f.FileCountDigitEdit->Font()->Color());
    }
    // A step of the box confirms its value as Enter does.
    SendKeyBeforeShortCuts(*f.FileCountDigitEdit, VK_UP);
    colours.push_back(f.FileCountDigitEdit->Font()->Color());
  });
  EXPECT_EQ(colours, (std::vector<TColor>{clRed, clBlack, clRed, clRed}));
}

// The project file goes into the project folder as "Bridge.mpsgpr", while the data files get a
// folder of their own, "Bridge/", which OK creates. LastFolder in the shared settings names that
// data folder, and CountFiles takes the number in the box, 12, unchanged.
TEST(NewProjectForm, OkWritesTheSharedKeysAndKeepsEveryOtherKey) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=3", "PrefixFiles=old_", "Language=1033", "[WIFI]", "Address=127.0.0.1",
              "Port=23"});
  const TModalResult result = env.Show([&](TNewProjectPropertyForm& f) {
    f.ProjectNameEdit->SetText(QStringLiteral("Bridge"));
    f.FilePrefixEdit->SetText(QStringLiteral("north_"));
    f.FileCountDigitEdit->SetValueInt(12);
    f.OkButton->Click();
  });
  ASSERT_EQ(result, mrOk);
  EXPECT_TRUE(env.Messages().empty());
  EXPECT_EQ(env.form->Project_LastFolder, env.Path("prj/"));
  EXPECT_EQ(env.form->ProjectName(), QStringLiteral("Bridge"));
  EXPECT_EQ(env.form->ProjectFileName(), env.Path("prj/Bridge.mpsgpr"));
  EXPECT_EQ(env.form->Ferun3_LastFolder, env.Path("prj/Bridge/"));
  EXPECT_TRUE(QFileInfo(env.Path("prj/Bridge")).isDir());
  EXPECT_EQ(env.General("LastFolder"), env.Path("prj/Bridge/"));
  EXPECT_EQ(env.General("CountFiles"), QStringLiteral("12"));
  EXPECT_EQ(env.General("PrefixFiles"), QStringLiteral("north_"));
  EXPECT_EQ(env.General("Language"), QStringLiteral("1033"));
  const TMemIniFile ini(env.IniName());
  // Compares the whole section, so a lost, added or reordered line would show, not just a changed
  // value.
  EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("WIFI")), (QStringList{"Address=127.0.0.1", "Port=23"}));
  EXPECT_TRUE(env.IniBytes().startsWith(QByteArray("\xFF\xFE", 2)));
}

// The keyboard road: Return in the name field takes the proposal, as Ok does.
TEST(NewProjectForm, ReturnInTheNameFieldIsOk) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=1", "PrefixFiles=line_"});
  const TModalResult result = env.Show([&](TNewProjectPropertyForm& f) {
    SendKey(*f.ProjectNameEdit, VK_RETURN, QStringLiteral("\r"));
    // If Return did nothing, this makes the result mrCancel and the check for mrOk below fails.
    if (f.ModalResult() == mrNone) f.CancelButton->Click();
  });
  ASSERT_EQ(result, mrOk);
  EXPECT_EQ(env.form->ProjectFileName(), env.Path("prj/project1.mpsgpr"));
  EXPECT_TRUE(QFileInfo(env.Path("prj/project1")).isDir());
  EXPECT_EQ(env.General("LastFolder"), env.Path("prj/project1/"));
}

TEST(NewProjectForm, EscapeInAnyFieldIsCancel) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=1", "PrefixFiles=line_"});
  const QByteArray before = env.IniBytes();
  // The same form is shown three times, so a cancelled show must leave it ready to be shown again.
  for (int field = 0; field < 3; ++field) {
    const TModalResult result = env.Show([&](TNewProjectPropertyForm& f) {
      TControl* fields[] = {f.ProjectNameEdit, f.FilePrefixEdit, f.FileCountDigitEdit};
      SendKey(*fields[field], VK_ESCAPE, QStringLiteral("\x1b"));
      // A show that ends without a result also gives mrCancel, which would look like a working
      // Escape. Setting mrAbort here keeps the two apart.
      if (f.ModalResult() == mrNone) f.SetModalResult(mrAbort);
    });
    EXPECT_EQ(result, mrCancel) << field;
  }
  EXPECT_EQ(env.IniBytes(), before);
  EXPECT_FALSE(QFile::exists(env.Path("prj/project1")));
}

TEST(NewProjectForm, OkKeepsKeysTheAcquisitionProgramWroteWhileTheDialogWasOpen) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=3"});
  env.Show([&](TNewProjectPropertyForm& f) {
    // Another writer adds LastLength after the dialog has read its settings. OK must therefore
    // change its keys in the file as it is now; writing back what was loaded at the showing would
    // lose the new key.
    env.PutIni({"[General]", "CountFiles=3", "LastLength=250"});
    f.OkButton->Click();
  });
  EXPECT_EQ(env.General("LastLength"), QStringLiteral("250"));
  EXPECT_EQ(env.General("CountFiles"), QStringLiteral("3"));
}

// The script changes the name, the prefix and the folder before it cancels, so none of these steps
// may write to the settings on the way. The data folder is not made either, since that belongs to
// OK.
TEST(NewProjectForm, CancelLeavesTheSettingsFileByteForByte) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=3", "PrefixFiles=old_", "[WIFI]", "Address=127.0.0.1"});
  const QByteArray before = env.IniBytes();
  const TModalResult result = env.Show([&](TNewProjectPropertyForm& f) {
    f.ProjectNameEdit->SetText(QStringLiteral("Other"));
    f.FilePrefixEdit->SetText(QStringLiteral("new_"));
    TDialogScript::QueueFolder(env.Path("prj"));
    f.ChangePathSB->Click();
    f.CancelButton->Click();
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(env.IniBytes(), before);
  EXPECT_FALSE(QFile::exists(env.Path("prj/Other")));
}

// In create mode a project file of the same name must not be taken over, so OK is refused until
// the name changes. In add mode the file is the open project's own and its presence is expected.
TEST(NewProjectForm, ExistingProjectFileBlocksOkInCreateModeOnly) {
  for (const bool addMode : {false, true}) {
    SCOPED_TRACE(addMode ? "add to project" : "create");
    NewProjectEnv env;
    env.PutIni({"[General]", "CountFiles=3"});
    env.Put("prj/Bridge.mpsgpr");
    env.form->isPrjOpen = addMode;
    env.form->PrjOpenName = QStringLiteral("Bridge");
    // Only create mode shows a message box, so only there is an answer queued.
    if (!addMode) TDialogScript::QueueAnswer(mrOk);
    bool firstOk = false;
    std::vector<QString> messagesAtFirstOk;
    const TModalResult result = env.Show([&](TNewProjectPropertyForm& f) {
      f.ProjectNameEdit->SetText(QStringLiteral("Bridge"));
      f.OkButton->Click();
      // The script calls CloseQuery itself because the outcome has to be seen while the dialog is
      // still open: false with one message in create mode, true with no message in add mode.
      firstOk = f.CloseQuery();
      messagesAtFirstOk = env.Messages();
      if (!firstOk) {
        f.ProjectNameEdit->SetText(QStringLiteral("Bridge2"));
        f.OkButton->Click();
      }
    });
    EXPECT_EQ(result, mrOk);
    if (addMode) {
      EXPECT_TRUE(firstOk);
      EXPECT_TRUE(messagesAtFirstOk.empty());
      EXPECT_EQ(env.General("LastFolder"), env.Path("prj/Bridge/"));
    } else {
      EXPECT_FALSE(firstOk);
      EXPECT_EQ(messagesAtFirstOk, std::vector<QString>{QStringLiteral("Project name is present !")});
      EXPECT_FALSE(QFile::exists(env.Path("prj/Bridge"))) << "the refused name made no folder";
      EXPECT_EQ(env.General("LastFolder"), env.Path("prj/Bridge2/"));
    }
  }
}

// The name becomes both a file name and a folder name inside the project folder, so a separator in
// it would point somewhere else. The backslash is refused as well as the slash. A refusal must
// come before anything is written: the settings keep their bytes and the project folder stays
// empty.
TEST(NewProjectForm, NameThatIsNoSingleFileNameIsRefused) {
  for (const QString& name : {QString(), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("/")}) {
    SCOPED_TRACE(name.toStdString());
    NewProjectEnv env;
    env.PutIni({"[General]", "CountFiles=3"});
    const QByteArray before = env.IniBytes();
    TDialogScript::QueueAnswer(mrOk);
    const TModalResult result = env.Show([&](TNewProjectPropertyForm& f) {
      f.ProjectNameEdit->SetText(name);
      f.OkButton->Click();
    });
    EXPECT_NE(result, mrOk);
    EXPECT_EQ(env.Messages(),
              std::vector<QString>{QStringLiteral("Project name must not be empty or hold \"/\" or \"\\\" !")});
    EXPECT_EQ(env.IniBytes(), before);
    EXPECT_EQ(QDir(env.Path("prj")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }
}

// The data folder has to be made before the settings are written; in the other order a failure
// would leave LastFolder naming a folder that does not exist. The caller's result fields are
// filled only after that step too, so Project_LastFolder is still empty here.
TEST(NewProjectForm, DataFolderThatCannotBeMadeIsReportedAndTheDialogStaysOpen) {
  NewProjectEnv env;
  env.PutIni({"[General]", "CountFiles=3"});
  const QByteArray before = env.IniBytes();
  env.Put("prj/Bridge");  // a file where the data folder would go
  TDialogScript::QueueAnswer(mrOk);
  const TModalResult result = env.Show([&](TNewProjectPropertyForm& f) {
    f.ProjectNameEdit->SetText(QStringLiteral("Bridge"));
    f.OkButton->Click();
  });
  // The refusal takes back the OK: a user's dialog stays open.
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(env.Messages(), std::vector<QString>{"Cannot create folder " + env.Path("prj/Bridge/")});
  EXPECT_EQ(env.IniBytes(), before);
  EXPECT_TRUE(env.form->Project_LastFolder.isEmpty()) << "no result for the caller";
}

// The number is what follows the prefix in the given file name, and the search starts one above
// it. From d_0 with d_1 and d_2 present, 1 and 2 are taken and 3 is returned. Text that is not
// plain digits counts as 0, so d_x7 starts at 1, finds d_1 and returns 2. The result never passes
// MaxDataFileNumber: the name with twenty digits, too large for a 64-bit integer, gives that
// maximum and not 0.
TEST(NewProjectForm, NextFreeNumberCountsFromTheNumberInTheName) {
  struct TCase {
    const char* what;
    QString name;
    QStringList present;
    int expected;
  };
  const std::vector<TCase> cases = {
      {"after 0 with 1 and 2 present", "d_0", {"d_1", "d_2"}, 3},
      {"after 4, nothing present", "d_4", {}, 5},
      {"no number after the prefix", "d_", {}, 1},
      {"letters after the prefix count as 0", "d_x7", {"d_1"}, 2},
      {"a sign counts as 0", "d_-5", {}, 1},
      {"at the box's maximum", "d_999999", {"d_1000000"}, MaxDataFileNumber},
      {"a number past the box's maximum", "d_99999999999999999999", {}, MaxDataFileNumber},
  };
  NewProjectEnv env;
  env.Show([&](TNewProjectPropertyForm& f) {
    // The function finds the number by the prefix in this box, so the box must hold the prefix
    // that the names below use.
    f.FilePrefixEdit->SetText(QStringLiteral("d_"));
    for (size_t i = 0; i < cases.size(); ++i) {
      const TCase& c = cases[i];
      SCOPED_TRACE(c.what);
      // Each case has its own numbered folder, so files made for one case cannot take a number in
      // another. The folder is created even when the case lists no files.
      const QString relative = QStringLiteral("n/%1/").arg(i);
      QDir().mkpath(env.Path(relative));
      for (const QString& p : c.present) env.Put(relative + p + ".dezo");
      EXPECT_EQ(f.NextFreeFileNumber(env.Path(relative + c.name + ".dezo")), c.expected);
    }
  });
}

// Five files count: a.dezo, b.DEZO (case is ignored), .hidden.dezo (hidden files are included),
// and d.dezo and e.dezo in the sub-folders. The .bak file and the folder named folder.dezo do not.
// Following the link "elsewhere" would add f.dezo and give 6.
TEST(NewProjectForm, DataFilesAreCountedThroughSubFoldersWithoutFollowingLinks) {
  QTemporaryDir dir;
  const auto put = [&](const QString& relative) {
    QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
    QFile file(dir.filePath(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  put("tree/a.dezo");
  put("tree/b.DEZO");
  put("tree/c.dezo.bak");
  put("tree/.hidden.dezo");
  put("tree/one/d.dezo");
  put("tree/one/two/e.dezo");
  put("other/f.dezo");
  QDir().mkpath(dir.filePath("tree/folder.dezo"));
  // A link back up would never end; a link elsewhere is not the tree.
  ASSERT_TRUE(QFile::link(dir.filePath("tree"), dir.filePath("tree/one/loop")));
  ASSERT_TRUE(QFile::link(dir.filePath("other"), dir.filePath("tree/elsewhere")));
  EXPECT_EQ(CountDataFilesInTree(dir.filePath("tree")), 5);
  EXPECT_EQ(CountDataFilesInTree(dir.filePath("tree/")), 5);
  // A folder that does not exist counts as empty and is not an error.
  EXPECT_EQ(CountDataFilesInTree(dir.filePath("missing")), 0);
}

// SetFerun3_ini_ARC works without the dialog being shown. It sets TypeProfiles from 0 to 1 and
// saves the file again as UTF-16 with its mark. The ß takes two bytes in the UTF-8 source, so
// reading the folder back intact shows that the old file was decoded as UTF-8 and not byte by
// byte.
TEST(NewProjectForm, CircleProfileMarkKeepsEveryKeyAndWritesUtf16) {
  NewProjectEnv env;
  // An old 8-bit file with a non-ASCII folder.
  env.Put("prog/talvorn3.ini", QStringLiteral("[General]\r\nLastFolder=/data/Straße/\r\nTypeProfiles=0\r\n"
                                              "[WIFI]\r\nAddress=127.0.0.1\r\n")
                                   .toUtf8());
  env.form->SetFerun3_ini_ARC();
  EXPECT_TRUE(env.IniBytes().startsWith(QByteArray("\xFF\xFE", 2)));
  EXPECT_EQ(env.General("TypeProfiles"), QStringLiteral("1"));
  EXPECT_EQ(env.General("LastFolder"), QStringLiteral("/data/Straße/"));
  EXPECT_EQ(TMemIniFile(env.IniName()).ReadString("WIFI", "Address", ""), QStringLiteral("127.0.0.1"));
}

}  // namespace
}  // namespace new_project_form_test
