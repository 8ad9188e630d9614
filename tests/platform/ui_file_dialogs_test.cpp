// Open and save dialogs answered from the script: default extension, the
// overwrite question (also asked on its own), folder changes and multiple
// selection.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(UiFileDialogs, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  QTemporaryDir dir;
  const QString existing = dir.filePath("Standard.bstcl");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TSaveDialog dialog(nullptr);
  dialog.SetTitle("Save Set of Tools");
  dialog.SetFilter("Set of tools|*.bstcl");
  dialog.SetDefaultExt(".bstcl");
  dialog.SetInitialDir(dir.path());
  dialog.SetOptions(TOpenOptions{ofOverwritePrompt});

  // Typed without extension onto an existing set: "No" returns to the dialog,
  // where a new name is chosen.
  TDialogScript::QueueFiles({{}, std::vector<QString>{dir.filePath("Standard")}});
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueFiles({{}, std::vector<QString>{dir.filePath("Deep.set")}});
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), dir.filePath("Deep.set"));

  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].Title, "Save Set of Tools");
  EXPECT_EQ(shown[0].Filter, "Set of tools|*.bstcl");
  EXPECT_EQ(shown[0].InitialFolder, dir.path());
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_EQ(shown[1].Text, existing + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(shown[1].Buttons, mbYesNo);
  EXPECT_EQ(shown[2].Kind, dkSaveFile);

  // "Yes" replaces; without the option nothing is asked.
  TDialogScript::QueueFiles({{}, std::vector<QString>{existing}});
  TDialogScript::QueueAnswer(mrYes);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), existing);
  dialog.SetOptions({});
  TDialogScript::QueueFiles({{}, std::vector<QString>{existing}});
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_EQ(TDialogScript::Shown().size(), 6u);
}

// A choice the caller refuses is refused before the overwrite question: the
// handler sees the choice (with its default extension) as the dialog's file
// name, and the dialog comes again offering the name it offered first. An
// accepted choice goes on to the question as ever.
TEST(UiFileDialogs, ARefusedChoiceIsOfferedAgainBeforeAnyQuestion) {
  QTemporaryDir dir;
  const QString kept = dir.filePath("kept.frn");
  const QString other = dir.filePath("other.frn");
  for (const QString& name : {kept, other}) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TSaveDialog dialog(nullptr);
  dialog.SetDefaultExt(".frn");
  dialog.SetOptions(TOpenOptions{ofOverwritePrompt});
  dialog.SetFileName("free_2.frn");
  QStringList asked;
  dialog.OnCanClose = [&](TObject* sender, bool& canClose) {
    EXPECT_EQ(sender, &dialog);
    EXPECT_EQ(dialog.Files(), QStringList{dialog.FileName()});
    asked << dialog.FileName();
    canClose = dialog.FileName() != kept;
  };
  TDialogScript::QueueFiles({{}, std::vector<QString>{dir.filePath("kept")}});
  TDialogScript::QueueFiles({{}, std::vector<QString>{other}});
  TDialogScript::QueueAnswer(mrYes);  // replace other.frn
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), other);
  EXPECT_EQ(asked, (QStringList{kept, other}));
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[1].Kind, dkSaveFile) << "no question about the refused file";
  EXPECT_EQ(shown[1].FileName, "free_2.frn");
  EXPECT_EQ(shown[2].Text, other + " already exists.\nDo you want to replace it?");

  // Refused and then cancelled: the file name is the one offered.
  dialog.SetFileName("free_2.frn");
  TDialogScript::QueueFiles({{}, std::vector<QString>{kept}});
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "free_2.frn");
  EXPECT_EQ(TDialogScript::Pending(), 0);
  TDialogScript::Reset();
}

// A dialog as made, options untouched, asks before it returns a file that is
// there, with No the default: No (and Enter) keeps the file. Yes lets the save
// replace that file, which it would not otherwise.
TEST(UiFileDialogs, ADialogAsMadeAsksBeforeReturningAnExistingFileAndNoKeepsIt) {
  QTemporaryDir dir;
  const QString existing = dir.filePath("old.frn");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a recording of another program");
  }
  const auto save = [&] {
    WriteFileReplacing(existing, [](TStream& stream) { stream.WriteBuffer("settings", 8); });
  };
  const auto bytes = [&] {
    QFile file(existing);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  TSaveDialog dialog(nullptr);
  TDialogScript::QueueFiles({{}, std::vector<QString>{existing}});
  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(dialog.Execute());
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_EQ(shown[1].Text, existing + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(shown[1].DefaultResult, mrNo) << "Enter keeps the file";
  EXPECT_THROW(save(), EFileRefused) << "nobody chose to replace it";
  EXPECT_EQ(bytes(), "a recording of another program");

  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{existing}});
  TDialogScript::QueueAnswer(mrYes);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), existing);
  save();
  EXPECT_EQ(bytes(), "settings");
  EXPECT_EQ(TDialogScript::Pending(), 0);
  TDialogScript::Reset();
}

TEST(UiFileDialogs, AFileWrittenUnderAnotherNameIsAskedAboutAsTheDialogAsks) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("survey.kmz");
  EXPECT_TRUE(ConfirmReplaceFile(missing));
  EXPECT_TRUE(TDialogScript::Shown().empty());

  const QString existing = dir.filePath("old.kmz");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_FALSE(ConfirmReplaceFile(existing));
  TDialogScript::QueueAnswer(mrYes);
  EXPECT_TRUE(ConfirmReplaceFile(existing));
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  for (const TShownDialog& question : shown) {
    EXPECT_EQ(question.Kind, dkMessageBox);
    EXPECT_EQ(question.Text, existing + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(question.Buttons, mbYesNo);
    EXPECT_EQ(question.DefaultResult, mrNo) << "Enter keeps the file";
  }
}

// A file some window read only in part is never replaced: chosen in a save
// dialog (by any of its names), or asked about on its own, it is refused at
// once with the reason, without the question a Yes could not make good, and
// the dialog comes again; the file keeps every byte.
TEST(UiFileDialogs, AFileHeldInPartIsRefusedAtOnceWithoutTheQuestion) {
  QTemporaryDir dir;
  const QString held = dir.filePath("held.frn");
  {
    QFile file(held);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a container another window read only in part");
  }
  NoteFileHeldInPart(held);
  const QString link = dir.filePath("link.frn");
  ASSERT_TRUE(QFile::link(held, link));
  const QString refusal = "\"" + held + "\" was not replaced: this program read only a part of it, and what it did "
                                         "not read would be lost.";

  TSaveDialog dialog(nullptr);
  dialog.SetOptions(TOpenOptions{ofOverwritePrompt});
  TDialogScript::QueueFiles({{}, std::vector<QString>{held}});
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(dialog.Execute());
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(ConfirmReplaceFile(link));
  EXPECT_EQ(TDialogScript::Pending(), 0);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_EQ(shown[1].Text, refusal);
  EXPECT_EQ(shown[1].Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(shown[2].Kind, dkSaveFile) << "the dialog again";
  EXPECT_EQ(shown[3].Text, "\"" + link + "\" was not replaced: this program read only a part of it, and what it "
                                          "did not read would be lost.");
  QFile file(held);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "a container another window read only in part");
  TDialogScript::Reset();
}

TEST(UiFileDialogs, FolderChangesReachTheHandlerAndCancelKeepsTheFileName) {
  TSaveDialog dialog(nullptr);
  dialog.SetInitialDir("/work/setoftools");
  dialog.SetFileName("old.bstcl");
  std::vector<QString> folders;
  dialog.OnFolderChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &dialog);
    folders.push_back(dialog.Folder());
    dialog.SetInitialDir("/work/setoftools");
  };
  TDialogScript::QueueFiles({{"/tmp", "/home"}, std::nullopt});
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(folders, (std::vector<QString>{"/tmp", "/home"}));
  EXPECT_EQ(dialog.FileName(), "old.bstcl");
  EXPECT_EQ(dialog.InitialDir(), "/work/setoftools");
}

TEST(UiFileDialogs, OpenTakesSeveralFilesOnlyWithMultiSelect) {
  TOpenDialog dialog(nullptr);
  dialog.SetFilter("Profiles|*.gpr;*.gpr2|All files|*.*");
  dialog.SetFilterIndex(2);
  const std::vector<QString> chosen{"/d/a.gpr", "/d/b.gpr"};
  TDialogScript::QueueFiles({{}, chosen});
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Files(), QStringList{"/d/a.gpr"});
  dialog.SetOptions(TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
  TDialogScript::QueueFiles({{}, chosen});
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Files(), (QStringList{"/d/a.gpr", "/d/b.gpr"}));
  EXPECT_EQ(dialog.FileName(), "/d/a.gpr");
  EXPECT_EQ(TDialogScript::Shown().back().Kind, dkOpenFile);
  EXPECT_EQ(TDialogScript::Shown().back().FilterIndex, 2);

  TUnexpectedDialogRecorder recorder;
  EXPECT_FALSE(dialog.Execute());
  ASSERT_EQ(recorder.Descriptions().size(), 1u);
}

}  // namespace
