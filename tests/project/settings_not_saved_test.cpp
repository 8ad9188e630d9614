// Settings files the planning program cannot write: the program starts and
// ends all the same, tells the user once in a run which file could not be
// written, and goes on with its settings in memory. A name taken by a folder
// stands for the file that cannot be written: no write gets through it, root's
// included, where a read-only mode would not stop root.

#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "tests/project/main_window_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace settings_not_saved_test {

class SettingsNotSaved : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    context.SetNewProjectDialog(&dialog);
  }
  // No file can be written in the place of a folder.
  static void Block(const QString& fileName) { ASSERT_TRUE(QDir().mkpath(fileName)); }
  // Create Project, confirmed with a project under folder.
  void CreateProject(TViviraMainForm& main, const QString& folder) {
    dialog.projectFolder = folder;
    dialog.projectName = QStringLiteral("bridge");
    dialog.dataFolder = folder + QStringLiteral("bridge/");
    MainProbe(main).CommandItems[static_cast<int>(TMainCommand::CreateProject)]->Click();
  }
  // The texts of the message boxes shown so far.
  static std::vector<QString> Told() {
    std::vector<QString> texts;
    for (const TShownDialog& shown : TDialogScript::Shown()) texts.push_back(shown.Caption + u'|' + shown.Text);
    return texts;
  }
  static QString NotSaved(const QString& fileName) {
    return QStringLiteral("Error|The settings could not be saved to \"") + fileName + QStringLiteral("\".\n");
  }

  TFakeNewProjectDialog dialog;
};

TEST_F(SettingsNotSaved, AProgramFolderThatTakesNoSettingsIsToldOnceAtTheStartAndTheRunGoesOn) {
  const QString language = programFolder + QStringLiteral("Language");
  Block(language);
  Block(IniFile());
  // The language file is written at the start, when there is none.
  TDialogScript::QueueAnswer(mrOk);
  TViviraMainForm& main = Start();
  std::vector<QString> told = Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith(NotSaved(language))) << told[0].toStdString();
  EXPECT_EQ(MainProbe(main).Language, EnglishLocaleId);

  // Create Project writes the folders at once, which fails again without a word,
  // and the new folders are what the run goes on with.
  CreateProject(main, QStringLiteral("/surveys/2024/"));
  EXPECT_EQ(factory.windows.size(), 1u);
  EXPECT_EQ(MainProbe(main).Settings.LastFolderPrj, QStringLiteral("/surveys/2024/"));
  EXPECT_EQ(main.LastFolderReport(), QStringLiteral("/surveys/2024/bridge/REPORTS/"));
  CloseMainWindow();
  EXPECT_EQ(Told().size(), 1u) << "nothing more at the end of the run";
  EXPECT_TRUE(QFileInfo(IniFile()).isDir());
  EXPECT_TRUE(QFileInfo(language).isDir());
}

TEST_F(SettingsNotSaved, ASettingsFileThatCannotBeWrittenIsNamedAtItsFirstSaveOnly) {
  WriteLanguageFile(EnglishLocaleId);
  Block(IniFile());
  TViviraMainForm& main = Start();
  EXPECT_TRUE(Told().empty()) << "nothing written at the start";

  TDialogScript::QueueAnswer(mrOk);
  CreateProject(main, QStringLiteral("/surveys/2024/"));
  std::vector<QString> told = Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith(NotSaved(IniFile()))) << told[0].toStdString();

  CreateProject(main, QStringLiteral("/surveys/2025/"));
  EXPECT_EQ(MainProbe(main).Settings.LastFolderPrj, QStringLiteral("/surveys/2025/"));
  EXPECT_EQ(factory.windows.size(), 2u);
  CloseMainWindow();
  EXPECT_EQ(Told().size(), 1u);
}

}  // namespace settings_not_saved_test
