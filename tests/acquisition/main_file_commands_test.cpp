// The File commands: the recent-files list, the preset names, Save with its
// questions and what a cancelled save leaves, Open's window limit, a missing
// recent file, the presets menu and Print into a PDF file (a page per channel).

#include "acquisition/file_commands.h"
#include "acquisition/main_form.h"

#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/printers.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "raster/raster_library.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/platform/fifo_release.h"
#include "tests/support/patience.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace main_file_commands_test {

TEST(RecentFiles, NewestFirstAtMostNineAndAPathInOtherCaseMovesUp) {
  QStringList list;
  // Twelve different paths, 0 to 11, go in one after the other, each at the front. With room for
  // nine, paths 0, 1 and 2 fall off the end, which leaves 11 first and 3 last.
  for (int i = 0; i < 12; ++i) PutOnTopOfRecentFiles(list, QStringLiteral("/f/%1.frn").arg(i));
  ASSERT_EQ(list.size(), RecentFilesCount);
  EXPECT_EQ(list.front(), QStringLiteral("/f/11.frn"));
  EXPECT_EQ(list.back(), QStringLiteral("/f/3.frn"));
  // The list takes two spellings that differ only in letter case for one file: the old entry
  // leaves its place and the new spelling goes to the front. If case counted, this would be a
  // tenth path and "/f/3.frn" would be pushed out.
  PutOnTopOfRecentFiles(list, QStringLiteral("/F/5.FRN"));
  ASSERT_EQ(list.size(), RecentFilesCount) << "no duplicate, nothing pushed out";
  EXPECT_EQ(list.front(), QStringLiteral("/F/5.FRN"));
  for (const QString& path : list) EXPECT_NE(path, QStringLiteral("/f/5.frn"));
  EXPECT_EQ(list.back(), QStringLiteral("/f/3.frn"));
  // The menu hands back only a caption, so the path must come out of it whole: just the ampersand,
  // the number and the one space after it are cut, and the space inside "/a b" survives.
  EXPECT_EQ(RecentFilePath(RecentFileCaption(4, QStringLiteral("/a b/c.dezo"))), QStringLiteral("/a b/c.dezo"));
  EXPECT_EQ(RecentFileCaption(4, QStringLiteral("/x")), QStringLiteral("&4 /x"));
}

TEST(Presets, TrailingNumberAndNamesOfPresetFiles) {
  // The number is looked for from the end of the text: "OKO-2 1700" gives 1700 and not 2. Spaces
  // or letters behind the digits are passed over, and a minus directly before them belongs to the
  // number, so "A-12" gives "-12". A text without digits gives an empty one.
  const std::pair<QString, QString> numbers[] = {
      {QStringLiteral("Unit 300   "), QStringLiteral("300")}, {QStringLiteral("OKO-2 1700"), QStringLiteral("1700")},
      {QStringLiteral("A-12"), QStringLiteral("A-12").mid(1)}, {QStringLiteral("none"), QString()},
      {QString(), QString()}, {QStringLiteral("x150MHz"), QStringLiteral("150")}};
  for (const auto& [text, number] : numbers) EXPECT_EQ(TrailingNumber(text), number) << text.toStdString();

  // A preset's file name starts with the radar type in a field of fixed width, filled up with
  // spaces, and the title follows without a separator. The type must come back without the
  // filling, and the title without its extension.
  const QString type = QStringLiteral("Unit 300").leftJustified(PresetTypeLength, u' ');
  const TPresetsProperty full = PresetFromFileName(type + QStringLiteral("Sand.bstt"));
  EXPECT_EQ(full.RadarTypeStr, QStringLiteral("Unit 300"));
  EXPECT_EQ(full.Title, QStringLiteral("Sand"));
  // Shorter than 16 characters of type and the extension: no title, no negative cut.
  for (const QString& name : {QStringLiteral("short.bstt"), QStringLiteral("x"), type + QStringLiteral(".bst")}) {
    // The third name is the boundary case: 16 characters of type and 4 of ".bst" make 20, one less
    // than the type and ".bstt" need, so a title length worked out by subtraction would be -1.
    const TPresetsProperty p = PresetFromFileName(name);
    EXPECT_TRUE(p.Title.isEmpty()) << name.toStdString();
  }
  // With false the given type is ignored and the bare "300" comes back. With true the type is
  // filled up to the width it has in a preset's file name, so the result can be compared with the
  // start of such a name.
  EXPECT_EQ(PresetTypePrefix(false, QStringLiteral("anything")), QStringLiteral("300"));
  EXPECT_EQ(PresetTypePrefix(true, QStringLiteral("Unit 300")), type);

  const std::vector<TPresetsProperty> presets = {{QStringLiteral("Sand"), QStringLiteral("Unit 300")},
                                                 {QStringLiteral("Clay"), QStringLiteral("Unit 1700")},
                                                 {QStringLiteral("Ice"), QStringLiteral("Other 300")}};
  // Presets are picked by the number at the end of their type, whatever words stand before it:
  // "Unit 300" and "Other 300" both match, "Unit 1700" does not. The titles keep the order of the
  // presets.
  EXPECT_EQ(PresetTitlesFor(presets, QStringLiteral("300")), (QStringList{QStringLiteral("Sand"), QStringLiteral("Ice")}));
}

// Adds to the main window fixture what these tests share: a count of the radargram windows, and a
// way to get a profile file on disk that can be opened as a second window beside the recording it
// came from.
class FileCommands : public TMainWindowTest {
protected:
  size_t Windows() const { return MainWindow->RadargramWindows().size(); }
  // The recording window's profile saved, and a copy of the file under
  // another name: a file no window shows yet (the saved file's own window is
  // the recording's).
  QString SavedCopy(TView2DForm& recording) {
    // A profile still marked as new is asked for a name first. With the mark cleared, the save
    // goes straight to the path in the caption and needs no scripted file dialog.
    recording.GetView2DByIndx(0)->Settings()->NewFile = false;
    EXPECT_TRUE(MainWindow->SaveActionExecute());
    // The caption holds the full path, so cutting its extension and adding the ending gives a
    // neighbour in the same folder: "x.dezo" becomes "x_copy.dezo". QFile::copy refuses to
    // overwrite, so a second call for the same recording would fail here.
    const QString copy = ChangeFileExt(recording.Caption(), QString()) + QStringLiteral("_copy.dezo");
    EXPECT_TRUE(QFile::copy(recording.Caption(), copy));
    return copy;
  }
};

TEST_F(FileCommands, AnOlderVersionIsAskedOnceAndCancelWritesNothing) {
  TView2DForm* window = Recording(3);
  T2Dview* first = window->GetView2DByIndx(0);
  // Version 41 is what brings up the question, since the save would store version 42. Clearing
  // NewFile keeps the file dialog away, so the version question is the only box to expect.
  first->Settings()->SetVersion(41);
  first->Settings()->NewFile = false;
  // Answers are queued before the command runs, because the dialog opens and is answered inside
  // the call. Each box takes one answer from the queue.
  TDialogScript::QueueAnswer(mrCancel);
  EXPECT_FALSE(MainWindow->SaveActionExecute(MainWindow));
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, QStringLiteral("Current version is 41, to be stored in version 42, click OK. \r\nOr click Cancel"));
  // After Cancel there must be no file, and the channel must still count as unsaved, or the
  // recording could be lost later without a question.
  EXPECT_FALSE(FileExists(window->Caption()));
  EXPECT_TRUE(first->GetNeedForSave());

  // Reset clears the boxes recorded by the cancelled attempt. The second attempt starts from the
  // state the first one left, which shows that a cancelled save can simply be repeated.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_TRUE(MainWindow->SaveActionExecute(MainWindow));
  EXPECT_TRUE(FileExists(window->Caption()));
  EXPECT_FALSE(first->GetNeedForSave());
}

TEST_F(FileCommands, AnEmptyChannelIsNotSaved) {
  TView2DForm* window = Recording(0);
  // One answer for each of the two attempts. Exactly two boxes with the same text also show that
  // neither Save nor Save As got as far as its file dialog: the check for traces comes before the
  // question for a name.
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_FALSE(MainWindow->SaveActionExecute(MainWindow));
  EXPECT_FALSE(MainWindow->SaveAsActionExecute());
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  for (const TShownDialog& box : shown) EXPECT_EQ(box.Text, QStringLiteral("Empty file can not been saved"));
  EXPECT_FALSE(FileExists(window->Caption()));
}

TEST_F(FileCommands, AWindowForThePlanningProgramClosesOnlyAfterItWasSaved) {
  TView2DForm* window = Recording(3);
  // With this value set, a save that has the main window as its sender closes the window after
  // writing. AWindowsOwnSaveKeepsItOpen sets the same value but passes no sender, and there the
  // window stays.
  TView2DFormProbe::LastCopydataMessage(*window) = 200;
  ASSERT_TRUE(window->GetView2DByIndx(0)->Settings()->NewFile) << "a new recording is named first";
  // Cancelled: nothing written, the window stays and still needs saving.
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(MainWindow->SaveActionExecute(MainWindow));
  ASSERT_EQ(Windows(), 1u);
  EXPECT_TRUE(window->GetView2DByIndx(0)->GetNeedForSave());

  const QString chosen = data + QStringLiteral("planned.dezo");
  TDialogScript::QueueFiles({{}, std::vector<QString>{chosen}});
  EXPECT_TRUE(MainWindow->SaveActionExecute(MainWindow));
  EXPECT_TRUE(FileExists(chosen));
  // The save writes a second file next to the profile, with the same base name and the extension
  // ".tls".
  EXPECT_TRUE(FileExists(ChangeFileExt(chosen, QStringLiteral(".tls"))));
  EXPECT_EQ(Windows(), 0u);
  // The window is destroyed by the save, so the main window must drop its pointer to it as well.
  // The local variable window must not be used from here on either.
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), nullptr);
  // The two settings keep different forms of the name: the recent-files list holds the full path,
  // LastFile only the name without its folder.
  EXPECT_EQ(MainWindow->Settings.History.front(), chosen);
  EXPECT_EQ(MainWindow->Settings.LastFile, QStringLiteral("planned.dezo"));
}

TEST_F(FileCommands, AWindowsOwnSaveKeepsItOpen) {
  TView2DForm* window = Recording(3);
  TView2DFormProbe::LastCopydataMessage(*window) = 200;
  window->GetView2DByIndx(0)->Settings()->NewFile = false;
  // Called without a sender, unlike the save in the test before. That is the only difference that
  // matters here: the file is written and the window remains.
  EXPECT_TRUE(MainWindow->SaveActionExecute());
  EXPECT_TRUE(FileExists(window->Caption()));
  EXPECT_EQ(Windows(), 1u);
}

TEST_F(FileCommands, OpeningManyFilesStopsPastTwentyFourWindows) {
  TView2DForm* window = Recording(3);
  window->GetView2DByIndx(0)->Settings()->NewFile = false;
  ASSERT_TRUE(MainWindow->SaveActionExecute());
  // The path is copied out of the caption now, because the form is freed on the next line. The
  // recording's own window goes so that the count below starts at zero and covers opened files
  // only.
  const QString saved = window->Caption();
  window->Free();
  MainWindow->SetActiveRadargramWindow(nullptr);
  ASSERT_EQ(Windows(), 0u);
  QStringList files;
  // Two files more than get a window. The limit lets the 25th window open and stops at the 26th
  // file; with 27 files the test also sees that the loop ends there, since a box for each refused
  // file would make two messages instead of one.
  const int kFiles = 27;
  for (int i = 0; i < kFiles; ++i) {
    const QString copy = data + QStringLiteral("copy_%1.dezo").arg(i);
    ASSERT_TRUE(QFile::copy(saved, copy));
    files.push_back(copy);
  }
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueFiles({{}, std::vector<QString>(files.begin(), files.end())});
  ASSERT_TRUE(MainWindow->OpenActionExecute());
  EXPECT_EQ(Windows(), 25u);
  const auto shown = TDialogScript::Shown();
  // The first entry is the Open dialog itself, as file dialogs are recorded along with message
  // boxes; the second is the one refusal.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Kind, dkOpenFile);
  EXPECT_EQ(shown[0].Title, QStringLiteral("Open FERUN Files"));
  EXPECT_EQ(shown[0].InitialFolder, data);
  EXPECT_EQ(shown[1].Text,
            QStringLiteral("Insufficient resources to display the profile.\r\nClose the profiles windows  and try again"));
  EXPECT_EQ(MainWindow->Settings.LastFolder, data);
}

// A window freed while it is the current one (as a failed open frees its new
// window): the window activated in its place already finds itself current when
// its activation reaches the main window, and the Direction button shows its
// direction, not one read through the window being destroyed.
TEST_F(FileCommands, TheWindowActivatedWhileAnotherIsDestroyedIsTheCurrentOne) {
  // The two windows get opposite directions so that the button's hint tells which of them was
  // read: "Backward" can only come from this one.
  TView2DForm* backward = MainWindow->NewView2DForm();
  backward->GetView2DByIndx(0)->Settings()->SetDirection(back);
  TView2DForm* forward = MainWindow->NewView2DForm();
  forward->GetView2DByIndx(0)->Settings()->SetDirection(forth);
  ASSERT_EQ(MainWindow->ActiveRadargramWindow(), forward);
  TView2DForm* currentOnActivate = nullptr;
  QString hintOnActivate;
  // The handler already on the form is kept and called first, so the main window reacts as usual.
  // Only then are the current window and the hint noted, at the moment the activation has been
  // handled.
  const auto activate = backward->OnActivate;
  backward->OnActivate = [&](TObject* sender) {
    activate(sender);
    currentOnActivate = MainWindow->ActiveRadargramWindow();
    hintOnActivate = TMainWindowProbe::Commands().DirectionHint;
  };
  // Free activates the other window before it returns, so the values checked next were taken while
  // this window was still being destroyed. The last check looks once more after the destruction is
  // over.
  forward->Free();
  EXPECT_EQ(currentOnActivate, backward);
  EXPECT_EQ(hintOnActivate, QStringLiteral("Backward"));
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), backward);
}

// A file that gives no channel with traces is reported, and its window goes
// again: nothing half-built stays behind, and a window already open stays current.
TEST_F(FileCommands, AFileThatCannotBeReadLeavesNoWindowBehind) {
  TView2DForm* kept = Recording(3);
  kept->GetView2DByIndx(0)->Settings()->NewFile = false;
  ASSERT_TRUE(MainWindow->SaveActionExecute());
  struct TCase {
    const char* name;
    QByteArray bytes;
    QStringList shown;
    std::vector<int> answers;  // the only button of each box
  };
  // The reader's word, naming the file and why, is all: "File error" would
  // tell nothing more.
  const TCase cases[] = {
      {"junk.dezo", QByteArray(300, 'x'),
       {"Format is not correct: the record of file \"" + data + "junk.dezo\" does not start with a profile header."},
       {mrCancel}},
      {"empty.frn",
       QByteArray(),
       {"File is destroyed or format is not correct: the container header of file \"" + data +
        "empty.frn\" ends before its fields do."},
       {mrCancel}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = data + QString::fromLatin1(c.name);
    {
      // The block around this QFile closes it, and so puts its bytes on disk, before OpenFiles
      // reads the same path.
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.bytes);
    }
    // Each case starts with an empty record, so the comparison of the whole list below finds
    // missing boxes as well as additional ones.
    TDialogScript::Reset();
    for (int answer : c.answers) TDialogScript::QueueAnswer(answer);
    MainWindow->OpenFiles({file});
    QStringList texts;
    for (const TShownDialog& shown : TDialogScript::Shown()) texts << shown.Text;
    EXPECT_EQ(texts, c.shown);
    // This has to be an ASSERT: with no window left, front() on the next line would read from an
    // empty container.
    ASSERT_EQ(Windows(), 1u) << "only the window that was open";
    EXPECT_EQ(MainWindow->RadargramWindows().front(), kept);
    EXPECT_EQ(MainWindow->ActiveRadargramWindow(), kept);
  }
}

// A named pipe or a device given to Open, as a profile or as a container, is
// refused at once: a pipe's open would wait for a writer for ever. The user is
// told which file could not be opened and why, in one message, and no window
// stays.
TEST_F(FileCommands, ANamedPipeIsRefusedAtOnce) {
  const QString device = data + QStringLiteral("device.dezo");
  // The device is reached through a link with a profile's extension, so neither the name nor the
  // link itself gives it away; what counts is the kind of the file the link leads to.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
  for (const char* name : {"pipe.dezo", "pipe.frn", "device.dezo"}) {
    SCOPED_TRACE(name);
    const QString file = data + QString::fromLatin1(name);
    // The link to the device is there already, so only the two pipe names get a pipe made for
    // them.
    if (!QFileInfo::exists(file)) {
      ASSERT_TRUE(fifo_release::MakeFifo(file));
    }
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    // An open that waits on the pipe would hang the whole test run. The guard ends such a wait
    // after 60 seconds, and Released() then turns it into an ordinary failure. It has to exist
    // before the open starts.
    fifo_release::TFifoRelease guard(file, std::chrono::seconds(60));
    const auto start = std::chrono::steady_clock::now();
    MainWindow->OpenFiles({file});
    guard.Done();
    EXPECT_FALSE(guard.Released()) << "the open waited on the pipe";
    // The limit of 30 seconds lies well below the guard's 60, so a slow machine passes while a
    // wait that only the guard ended does not. The steady clock does not jump when the system time
    // is set.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    QStringList texts;
    for (const TShownDialog& shown : TDialogScript::Shown()) texts << shown.Text;
    EXPECT_EQ(texts, (QStringList{"Cannot open file \"" + file +
                                  "\". It is not a regular file (a pipe, a socket or a device)."}));
    EXPECT_EQ(Windows(), 0u);
  }
}

TEST_F(FileCommands, AMissingRecentFileIsReportedAndOpensNoWindow) {
  const QString gone = data + QStringLiteral("gone.dezo");
  TDialogScript::QueueAnswer(mrOk);
  // The handler gets the caption of the menu item and takes the path out of it. The path need not
  // be in the recent-files list for that, and here it is not.
  MainWindow->ReopenMenu1Click(RecentFileCaption(1, gone));
  EXPECT_EQ(Windows(), 0u);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, QStringLiteral("File %1 is not present!").arg(gone));
}

TEST_F(FileCommands, ARecentFileOpensAndKeepsItsPlace) {
  TView2DForm* window = Recording(3);
  const QString saved = SavedCopy(*window);
  MainWindow->ApdateReopenMenu(saved);
  // The second path goes on top and moves the saved copy to place 2, hence the 2 in the caption
  // below. An open that put its file on top again would change the order, and the comparison of
  // the lists would fail.
  MainWindow->ApdateReopenMenu(data + QStringLiteral("other.dezo"));
  const QStringList before = MainWindow->Settings.History;
  MainWindow->ReopenMenu1Click(RecentFileCaption(2, saved));
  ASSERT_EQ(Windows(), 2u);
  EXPECT_EQ(MainWindow->RadargramWindows().back()->GetView2DByIndx(0)->SizeDat(),
            window->GetView2DByIndx(0)->SizeDat());
  EXPECT_EQ(MainWindow->Settings.History, before);
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST_F(FileCommands, PresetsOfTheTypeWithoutARadarAreNotListed) {
  const QString folder = program.path() + QStringLiteral("/setofpresets/");
  ASSERT_TRUE(QDir().mkpath(folder));
  // The names follow the layout that PresetFromFileName cuts: type filled up to 16 characters,
  // title, extension. The files stay empty, as type and title both come from the name.
  for (const QString& name : {QStringLiteral("300").leftJustified(16, u' ') + QStringLiteral("Sand.bstt"),
                              QStringLiteral("1700").leftJustified(16, u' ') + QStringLiteral("Clay.bstt")}) {
    QFile file(folder + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(MainWindow->GetRadarTypeStrForPresets(), QStringLiteral("300"));
  EXPECT_TRUE(MainWindow->BuildPresetsMenu().isEmpty()) << "the menu lists only for a current radar";
  ASSERT_EQ(TMainWindowProbe::ListOfPresets().size(), 2u);
  // The presets are in the order of their names as text, where "1700" stands before "300" because
  // "1" sorts before "3". By number it would be the other way round.
  EXPECT_EQ(TMainWindowProbe::ListOfPresets()[0].RadarTypeStr, QStringLiteral("1700"));
  EXPECT_EQ(TMainWindowProbe::ListOfPresets()[1].Title, QStringLiteral("Sand"));
  // "Sand" is in the list, yet choosing it is refused, just as the menu above stays empty.
  EXPECT_FALSE(MainWindow->PresetsItemsClick(QStringLiteral("Sand")));
}

TEST_F(FileCommands, PrintWritesThePdfAfterTheDialogAndNothingWhenCancelled) {
  // A profile read from a file is drawn, and so has something to print.
  TView2DForm* recording = Recording(3);
  MainWindow->OpenFiles({SavedCopy(*recording)});
  ASSERT_EQ(Windows(), 2u);
  const QString pdf = program.path() + QStringLiteral("/pdf");
  ASSERT_TRUE(QDir().mkpath(pdf));
  Printer()->SetPdfFolder(pdf);
  // The printer object is shared by the whole program and may already have written files, so the
  // test compares with the count at its start and not with zero.
  const auto before = Printer()->PdfFiles().size();
  // Here std::nullopt is a cancelled print dialog; a default TPrintAnswer further down is one
  // confirmed without changes.
  TDialogScript::QueuePrint(std::nullopt);
  EXPECT_FALSE(MainWindow->PrintActionExecute());
  EXPECT_EQ(Printer()->PdfFiles().size(), before);
  TDialogScript::QueuePrint(TPrintAnswer{});
  EXPECT_TRUE(MainWindow->PrintActionExecute());
  ASSERT_EQ(Printer()->PdfFiles().size(), before + 1);
  EXPECT_GT(QFileInfo(Printer()->PdfFiles().back()).size(), 0);
  // The printer outlives this test, so the folder set above is taken back; otherwise a later print
  // would go into a folder that belongs to this test.
  Printer()->SetPdfFolder(QString());
}

// File > Print into a file that is there already (the user's, which this
// program never read): the print dialog asks, with No as the default. No
// leaves the file as it was; Yes puts the whole print in its place.
TEST_F(FileCommands, PrintIntoAFileThatIsThereReplacesItOnlyAfterYes) {
  TView2DForm* recording = Recording(3);
  MainWindow->OpenFiles({SavedCopy(*recording)});
  ASSERT_EQ(Windows(), 2u);
  const QString printed = ExtractFileName(MainWindow->ActiveRadargramWindow()->Caption());
  const QString chosen = program.path() + QStringLiteral("/printed.pdf");
  const QByteArray old("%PDF-1.4 an older print of the user's");
  for (const int answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
    {
      // The old content is written anew for each answer, so the run with Yes does not depend on
      // what the run with No left behind.
      QFile file(chosen);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(old), old.size());
    }
    ScriptPrintIntoFile(chosen, answer);
    EXPECT_EQ(MainWindow->PrintActionExecute(), answer == mrYes);
    // Nothing pending means that the scripted replies were all used, so the question about
    // replacing the file was really put.
    EXPECT_EQ(TDialogScript::Pending(), 0);
    // The print dialog is recorded too, so only message boxes are counted here.
    std::vector<TShownDialog> boxes;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) boxes.push_back(shown);
    ASSERT_EQ(boxes.size(), 1u) << "one question, and no refusal";
    EXPECT_EQ(boxes[0].Text, chosen + QStringLiteral(" already exists.\nDo you want to replace it?"));
    EXPECT_EQ(boxes[0].DefaultResult, mrNo) << "Enter keeps the file";
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    if (answer == mrNo) {
      EXPECT_EQ(now, old);
      // The checks that follow read a real print, and after No the file still holds the old bytes.
      continue;
    }
    // The old content begins with "%PDF-" as well, so this line alone does not prove a new print.
    // The proof is the profile's name found in the text that pdftotext extracts.
    EXPECT_TRUE(now.startsWith("%PDF-")) << now.left(16).toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {chosen, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(kPatienceMs));
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(printed)) << "the profile's footer";
  }
  Printer()->SetOutputFile(QString());
}

// File > Print of a window of two channels into a file, a new one and one
// that is there (answered Yes once): one PDF of a page per channel, in
// channel order, each with its channel's footer; no other question.
TEST_F(FileCommands, PrintOfTwoChannelsIntoAFileIsOnePdfOfAPagePerChannel) {
  QStringList records;
  for (int c = 0; c < 2; ++c) {
    T2Dview store(nullptr);
    // A trace must have exactly as many samples as the settings of the store say, so the buffer
    // takes its length from there.
    std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()));
    for (int t = 0; t < 300; ++t) {
      // The samples run from -200 to 199. For trace 1, sample 2 of channel 0 the sum is 31 + 14 +
      // 0 = 45, and 45 - 200 gives -155. The channel number shifts the pattern by one, so the two
      // records differ.
      for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>((t * 31 + static_cast<int>(i) * 7 + c) % 400) - 200;
      ASSERT_TRUE(store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
    }
    store.PackTraces();
    records << data + QStringLiteral("channel_%1.dezo").arg(c);
    ASSERT_TRUE(store.WriteToFile(records.back()));
  }
  MainWindow->OpenFiles({records[0]});
  TView2DForm* source = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->GetView2DByIndx(1), nullptr);
  ASSERT_TRUE(source->GetView2DByIndx(1)->LoadFromFile(records[1]));
  // Loading a record directly into channel 1 does not pass through the window's own open, so the
  // number of channels is set by hand before the container is written.
  TView2DFormProbe::CountChannalView(*source) = 2;
  const QString frn = data + QStringLiteral("two.frn");
  ASSERT_TRUE(source->WriteToFileToFRNChannals(frn));
  // The window that was put together by hand goes, so that the one printed below has both channels
  // from the container alone.
  MainWindow->CloseAllChilds();
  MainWindow->OpenFiles({frn});
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(TView2DFormProbe::CountChannalView(*window), 2);
  // The records carry no pictures of their own (the window that wrote them
  // never drew channel 1): every channel drawn from its data.
  window->Paint2D(0);

  const QString existing = program.path() + QStringLiteral("/printed.pdf");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write("%PDF-1.4 an older print of the user's"), 0);
  }
  // EXPECT is used inside because an ASSERT returns without a value and does not compile in a
  // function that returns one. The caller gets the program's whole standard output as text.
  const auto run = [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(kPatienceMs)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  };
  for (const QString& chosen : {program.path() + QStringLiteral("/new print.pdf"), existing}) {
    SCOPED_TRACE(chosen.toStdString());
    const bool asks = chosen == existing;
    // For the new name no answer is queued. If the question came up all the same, the count of
    // boxes below would show it.
    ScriptPrintIntoFile(chosen, asks ? std::optional<int>(mrYes) : std::nullopt);
    EXPECT_TRUE(MainWindow->PrintActionExecute());
    EXPECT_EQ(TDialogScript::Pending(), 0);
    int boxes = 0;
    for (const TShownDialog& shown : TDialogScript::Shown()) boxes += shown.Kind == dkMessageBox ? 1 : 0;
    EXPECT_EQ(boxes, asks ? 1 : 0) << "the one question, and no refusal";

    const QString info = run(QStringLiteral("pdfinfo"), {chosen});
    // The line break in the pattern makes the number exact: 2 matches, 20 does not.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    for (int c = 0; c < 2; ++c) {
      const QString page = QString::number(c + 1);
      // First and last page are the same, so the text is of this one page. simplified() turns line
      // breaks and runs of spaces into single spaces, so a footer that pdftotext broke up can
      // still be found as one piece.
      const QString text =
          run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), page, QStringLiteral("-l"), page, chosen,
                                            QStringLiteral("-")})
              .simplified();
      const QString footer =
          QStringLiteral("File: ") + window->GetView2DByIndx(c)->Settings()->GetFileName() + u' ' + QString::number(c);
      EXPECT_TRUE(text.contains(footer)) << text.toStdString() << "\n" << footer.toStdString();
      // One footer on the page means that no second channel was printed onto it; with the page
      // count above, each channel has its own page.
      EXPECT_EQ(text.count(QStringLiteral("File: ")), 1) << text.toStdString();
    }
  }
  Printer()->SetOutputFile(QString());
}

}  // namespace main_file_commands_test

namespace main_file_commands_test {

TEST_F(FileCommands, CommandStatesFollowTheOpenWindows) {
  MainWindow->Updatemenu();
  // A reference, not a copy: the checks after the second Updatemenu read the new states through
  // it.
  const TMainCommands& c = TMainWindowProbe::Commands();
  EXPECT_FALSE(c.SaveEnabled || c.SaveAsEnabled || c.PrintEnabled || c.ExportEnabled || c.ZoomEnabled ||
               c.DirectionEnabled);
  EXPECT_TRUE(c.LanguageVisible);

  TView2DForm* recording = Recording(3);
  MainWindow->OpenFiles({SavedCopy(*recording)});
  ASSERT_EQ(Windows(), 2u);
  // The active child is asked for through the general MDI call, so the cast also checks that it is
  // a radargram window. WasOpen then confirms that it is the one read from the file and not the
  // recording.
  auto* opened = dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild());
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->GetView2DByIndx(0)->WasOpen);
  MainWindow->Updatemenu();
  EXPECT_TRUE(c.SaveEnabled && c.SaveAsEnabled && c.PrintEnabled && c.ExportEnabled && c.ZoomEnabled);
  EXPECT_FALSE(c.LanguageVisible);
  EXPECT_FALSE(c.GprSettingsEnabled);
  EXPECT_FALSE(c.GprPresetsEnabled);
  EXPECT_FALSE(TMainWindowProbe::BindingActionEnabled());
  EXPECT_FALSE(c.DirectionEnabled) << "the profile holds traces";
}

}  // namespace main_file_commands_test

namespace main_file_commands_test {

TEST_F(FileCommands, ALanguageSwitchRetextsTheFormsAndRewritesTheLanguageFile) {
  {
    // The module for language 25 is made here with a single string, the one that becomes the main
    // window's caption. TMemIniFile keeps changes in memory, so without UpdateFile the switch
    // would find no file.
    TMemIniFile module(LanguageModuleFileName(25));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SQelGroundPenetratingRadar"), QString::fromUtf8("Георадар"));
    module.UpdateFile();
  }
  ASSERT_EQ(MainWindow->Language(), EnglishLocaleId);
  // The address is kept, not the content: a refused switch must leave the very same object in
  // place, not build an equal one.
  const TListOfTools* before = TMainWindowProbe::ListOfTools();
  // No module for German: language, texts and file stay.
  EXPECT_FALSE(MainWindow->SwitchLanguage(7));
  EXPECT_EQ(MainWindow->Language(), EnglishLocaleId);
  EXPECT_EQ(ReadLanguageFile(), std::optional<int>(EnglishLocaleId));
  EXPECT_EQ(TMainWindowProbe::ListOfTools(), before);

  EXPECT_TRUE(MainWindow->SwitchLanguage(25));
  EXPECT_EQ(MainWindow->Language(), 25);
  EXPECT_EQ(MainWindow->Caption(), QString::fromUtf8("Георадар"));
  EXPECT_EQ(ReadLanguageFile(), std::optional<int>(25));
  EXPECT_NE(TMainWindowProbe::ListOfTools(), nullptr);

  // A locale the program does not offer is English.
  EXPECT_TRUE(MainWindow->SwitchLanguage(9999));
  EXPECT_EQ(MainWindow->Language(), EnglishLocaleId);
  EXPECT_EQ(MainWindow->Caption(), QStringLiteral("Qel Ground Penetrating Radar"));
  EXPECT_EQ(ReadLanguageFile(), std::optional<int>(EnglishLocaleId));
}

}  // namespace main_file_commands_test

namespace main_file_commands_test {

TEST_F(FileCommands, TheSaveForThePlanningProgramPlacesTheChannelsAndRestoresTheWheel) {
  TView2DForm* window = Recording(3);
  TSettingData& s = *window->GetView2DByIndx(0)->Settings();
  // Any value other than 0 would do; it makes the save's placing of the channel visible, which
  // sets the offset to 0 and leaves it there.
  s.SetStartYShift(777);
  // Run mode and topo type are noted before the save, because it must hand them back as it found
  // them, while the offset is meant to stay changed.
  const TRunMode runMode = s.GetRunMode();
  const TTopoType topo = s.GetTopoType();
  const QString chosen = data + QStringLiteral("planning.dezo");
  TDialogScript::QueueFiles({{}, std::vector<QString>{chosen}});
  MainWindow->SaveToVandrelExecute();
  EXPECT_TRUE(FileExists(chosen));
  EXPECT_EQ(s.GetStartYShift(), 0) << "channel 0 lies on the line; the offsets are not restored";
  EXPECT_EQ(s.GetRunMode(), runMode);
  EXPECT_EQ(s.GetTopoType(), topo);
  EXPECT_TRUE(s.GetWasOpen());
}

}  // namespace main_file_commands_test

namespace main_file_commands_test {

TEST_F(FileCommands, TheFileMenuShowsTheRecentFilesAndTakesItsKeys) {
  TMenuItem* recent = TMainWindowProbe::OpenRecentMenu();
  ASSERT_NE(recent, nullptr);
  // The entries exist from the start and are only hidden. ApdateReopenMenu fills in their captions
  // and shows as many as there are paths.
  ASSERT_EQ(recent->Count(), RecentFilesCount);
  for (int i = 0; i < recent->Count(); ++i) EXPECT_FALSE(recent->Items(i)->Visible());
  const QString a = data + QStringLiteral("a.dezo"), b = data + QStringLiteral("b.dezo");
  MainWindow->ApdateReopenMenu(a);
  MainWindow->ApdateReopenMenu(b);
  // The path added last is on top, so b has number 1 and a number 2.
  EXPECT_EQ(recent->Items(0)->Caption(), QStringLiteral("&1 ") + b);
  EXPECT_EQ(recent->Items(1)->Caption(), QStringLiteral("&2 ") + a);
  EXPECT_TRUE(recent->Items(1)->Visible());
  EXPECT_FALSE(recent->Items(2)->Visible());
  // The item opens its own path (missing here).
  TDialogScript::QueueAnswer(mrOk);
  recent->Items(1)->Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("File %1 is not present!").arg(a));

  TMainMenu* menu = TMainWindowProbe::MainMenu();
  // The codes of the function keys follow each other, so VK_F1 + 9 is F10 and VK_F1 + 1 further
  // down is F2.
  for (TShortCut key : {ShortCut('N', {ssCtrl}), ShortCut('O', {ssCtrl}), ShortCut(VK_F1 + 9, {ssShift})})
    EXPECT_NE(menu->FindItemByShortCut(key), nullptr) << key;
  // Save needs a window and Start a radar: their keys do nothing meanwhile.
  EXPECT_EQ(TMainWindowProbe::SaveMenuItem()->ShortCut(), ShortCut('S', {ssCtrl}));
  EXPECT_EQ(TMainWindowProbe::RunMenuItem()->ShortCut(), ShortCut(VK_F1 + 1, {}));
  // The items have their keys, but the search returns no item for them while the command is not
  // available. Once a window exists, the last line of this test finds Save by the same key.
  EXPECT_EQ(menu->FindItemByShortCut(ShortCut('S', {ssCtrl})), nullptr);
  EXPECT_EQ(menu->FindItemByShortCut(ShortCut(VK_F1 + 1, {})), nullptr);
  // Shift+F10 creates a recording window without questions.
  menu->FindItemByShortCut(ShortCut(VK_F1 + 9, {ssShift}))->Click();
  EXPECT_NE(MainWindow->ActiveRadargramWindow(), nullptr);
  EXPECT_EQ(Windows(), 1u);
  EXPECT_EQ(menu->FindItemByShortCut(ShortCut('S', {ssCtrl})), TMainWindowProbe::SaveMenuItem());
}

}  // namespace main_file_commands_test
