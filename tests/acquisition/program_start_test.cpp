// The acquisition program's command line, the second instance's hand-over to
// the running one, and the splash / About window.

#include "acquisition/command_line.h"
#include "acquisition/instance_handover.h"
#include "acquisition/program_startup.h"
#include "shell/splash_form.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/program_link.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image.h"
#include "platform/ui/keys.h"
#include "platform/ui/kept_recordings.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/termination_signals.h"
#include "platform/ui/url_service.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace program_start_test {

// The first argument counts as a mark only when it matches exactly, letter case included. "Reopen"
// is therefore read as the file name itself with mark 0, and the path after it is ignored. A mark
// with no file after it is still reported, with an empty file name, so callers must check both
// fields.
TEST(CommandLine, FileAndMarkByTheFirstWord) {
  struct TCase {
    QStringList arguments;
    QString file;
    int mark;
  };
  const std::vector<TCase> cases{
      {{}, {}, 0},
      {{"/d/a.dezo"}, "/d/a.dezo", 0},
      {{"reopen", "/d/a.dezo"}, "/d/a.dezo", MarkReopen},
      {{"reopensaveclose", "/d/a.frn"}, "/d/a.frn", MarkReopenSaveClose},
      {{"reopen"}, {}, MarkReopen},
      {{"Reopen", "/d/a.dezo"}, "Reopen", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const TCommandLineFile file = CommandLineFile(c.arguments);
    EXPECT_EQ(file.FileName, c.file);
    EXPECT_EQ(file.Mark, c.mark);
  }
}

// A plain name opens only with the exact lower-case extension; what the
// planning program hands over (with a mark) in any letter case.
TEST(CommandLine, ProfileExtensionsByHowTheFileIsNamed) {
  // Only the last suffix of the last path component counts: "/d/line.dezo.bak" fails although it
  // contains the extension, and "/d.dezo/line" fails because the extension belongs to a folder. An
  // empty name is no profile either way.
  const struct {
    const char* name;
    bool plain, handedOver;
  } cases[] = {
      {"/d/line.dezo", true, true},       {"/d/two.frn", true, true},
      {"/d/profile.DEZO", false, true},   {"/d/two.Frn", false, true},
      {"/d/line.dezo.bak", false, false}, {"/d.dezo/line", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsCommandLineProfile(QString::fromLatin1(c.name)), c.plain);
    EXPECT_EQ(IsCommandLineProfile(QString::fromLatin1(c.name), MarkReopen), c.handedOver);
    EXPECT_EQ(IsCommandLineProfile(QString::fromLatin1(c.name), MarkReopenSaveClose), c.handedOver);
  }
}

// The runtime folder has to be set before an endpoint is bound or a hand-over tried, since both
// meet there. With a new folder for each test, an endpoint under the main window's name cannot
// collide with one outside the test. The path is reset in TearDown, before the member's destructor
// removes the directory.
class SecondInstance : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    SetIpcRuntimeFolder(folder.path());
  }
  void TearDown() override { SetIpcRuntimeFolder({}); }
  QTemporaryDir folder;
};

// A running instance is this process's own endpoint: a send from the
// user-interface thread is served while it waits.
TEST_F(SecondInstance, HandsTheFileOverOnlyForFileArgumentsAndAlwaysActivates) {
  TIpcEndpoint running(QString::fromUtf16(MainWindowClassName));
  ASSERT_TRUE(running.Bind()) << running.Error().toStdString();
  std::vector<std::pair<uint64_t, QString>> received;
  int activations = 0;
  // The 100 returned here is what the hand-over is expected to give back, so the check on the
  // result shows that the receiver's answer travels to the sender and not merely that something
  // was sent.
  running.OnCopyData = [&](uint64_t code, const QByteArray& bytes) {
    received.emplace_back(code, CopyDataText(bytes));
    return int64_t{100};
  };
  running.OnActivate = [&] { ++activations; };

  struct TCase {
    QStringList arguments;
    std::optional<QString> delivered;
  };
  // Only the path is delivered, never the mark word: "reopen" with "/d/f.dezo" arrives as
  // "/d/f.dezo" alone. The last case has a space and a non-ASCII letter, to show that the name
  // survives being turned into bytes and read back by CopyDataText.
  const std::vector<TCase> cases{
      {{"/d/f.dezo"}, "/d/f.dezo"},
      {{"reopen", "/d/f.dezo"}, "/d/f.dezo"},
      {{"reopensaveclose", "/d/f.dezo"}, "/d/f.dezo"},
      {{"create"}, std::nullopt},
      {{"open", ""}, std::nullopt},
      {{"reopen"}, std::nullopt},
      {{}, std::nullopt},
      {{"/d/line 3 \u00E9.frn"}, "/d/line 3 \u00E9.frn"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // One endpoint serves all the cases, so what it recorded is cleared before each; otherwise the
    // counts of one below would add up over the loop.
    received.clear();
    activations = 0;
    const std::optional<int64_t> result = HandOverToRunningInstance(c.arguments);
    EXPECT_EQ(activations, 1);
    if (c.delivered) {
      EXPECT_EQ(result, 100);
      ASSERT_EQ(received.size(), 1u);
      EXPECT_EQ(received[0].first, cdOpenFile);
      EXPECT_EQ(received[0].second, *c.delivered);
    } else {
      EXPECT_EQ(result, std::nullopt);
      EXPECT_TRUE(received.empty());
    }
  }
}

// The result is the same nullopt as when a running instance was activated but got no file, so it
// does not by itself tell a caller whether another instance exists.
TEST_F(SecondInstance, WithoutARunningMainWindowNothingIsSent) {
  EXPECT_EQ(HandOverToRunningInstance({"/d/f.dezo"}), std::nullopt);
}

// The accepted text has 65535, the largest 16-bit value, in its last field, while 65536 is
// refused. Too few or too many fields, a letter and an empty field ("3..1.1") are refused as well,
// and a refused version gives an empty label rather than a partial one.
TEST(ProgramVersion, FourSixteenBitFieldsOrNothing) {
  RegisterAcquisitionSplash();
  EXPECT_EQ(VersionLabelText(ParseProgramVersion("3.0.12.65535")), QStringLiteral("ver.: 3.0.12.65535"));
  for (const char* bad : {"", "3.0.1", "3.0.1.2.5", "3.0.x.1", "3.0.65536.1", "3..1.1"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseProgramVersion(bad), std::nullopt);
    EXPECT_EQ(VersionLabelText(ParseProgramVersion(bad)), QString());
  }
  ASSERT_TRUE(ProgramVersion().has_value()) << "the build embeds the program's version";
}

TEST(Splash, SizeVersionAndClosing) {
  RegisterAcquisitionSplash();
  auto* splash = new TSplashForm(Application);
  EXPECT_EQ(splash->ClientWidth(), TSplashForm::SplashClientWidth);
  EXPECT_EQ(splash->ClientHeight(), TSplashForm::SplashClientHeight);
  EXPECT_EQ(splash->BorderStyle(), bsNone);
  EXPECT_EQ(splash->FormStyle(), fsStayOnTop);
  EXPECT_EQ(splash->Position(), poScreenCenter);
  EXPECT_EQ(splash->Label1->Caption(), QStringLiteral("Talvorn 3"));
  splash->Show();
  EXPECT_EQ(splash->VerLabel->Caption(), VersionLabelText(ProgramVersion()));
  // A missing version would give an empty text on both sides of the comparison above, which would
  // then pass; the prefix shows that a version is really there.
  EXPECT_TRUE(splash->VerLabel->Caption().startsWith(QStringLiteral("ver.: ")));

  // The link opens the web page and leaves the splash up; a click elsewhere
  // closes it.
  std::vector<QString> opened;
  SetUrlOpener([&opened](const QString& url) {
    opened.push_back(url);
    return true;
  });
  splash->Label2->OnClick(splash->Label2);
  SetUrlOpener({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QString::fromUtf16(ProductWebAddress));
  EXPECT_TRUE(splash->Visible());
  splash->Image1->OnClick(splash->Image1);
  EXPECT_FALSE(splash->Visible());

  // Closing only hides the form, so the same object can be shown again for the keyboard checks.
  // Return is tried before Escape because it must leave the window up, which could not be seen
  // once Escape had hidden it.
  splash->Show();
  WORD key = VK_RETURN;
  splash->OnKeyDown(splash, key, {});
  EXPECT_TRUE(splash->Visible());
  key = VK_ESCAPE;
  splash->OnKeyDown(splash, key, {});
  EXPECT_FALSE(splash->Visible());
  splash->Free();
}

TEST(Splash, AboutShowsANewSplashModallyEachTime) {
  RegisterAcquisitionSplash();
  std::vector<QString> versions;
  for (int i = 0; i < 2; ++i) {
    // Both handlers are queued before the first ShowAbout, because each call runs its form
    // modally. A failed ASSERT_NE leaves only the lambda, not the test; the missing entry then
    // shows up in the size check on versions below.
    TDialogScript::QueueModal([&versions](TForm& form) {
      auto* splash = dynamic_cast<TSplashForm*>(&form);
      ASSERT_NE(splash, nullptr);
      versions.push_back(splash->VerLabel->Caption());
    });
  }
  // The count is compared with its value before the calls, since the application may already own
  // other components.
  const int before = Application->ComponentCount();
  ShowAbout();
  ShowAbout();
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0], VersionLabelText(ProgramVersion()));
  EXPECT_EQ(Application->ComponentCount(), before + 2) << "each About window lives with the application";
  // Only the last entry is looked at, so the check does not depend on what the list held before
  // this test.
  const auto shown = TDialogScript::Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().FormClass, QStringLiteral("TSplashForm"));
}

// What a start tells of the notes an earlier end on a signal left, in a box
// (and on the standard error): its own lines, and each recording the planning
// program asked for that no request of the planning program's waits for (one
// lies in a folder it did not ask to record into); a recording a request
// waits for is left for that project's next open in the planning program.
class TellWhatASignalKeptAtStart : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    SetProgramFolder(folder.path() + u'/');
    KeepSignalNotes(QStringLiteral("Talvorn3"));
    TDialogScript::Reset();
  }
  void TearDown() override {
    KeepSignalNotes(QString());
    SetProgramFolder(QString());
    TDialogScript::Reset();
  }
  QTemporaryDir folder;
};

TEST_F(TellWhatASignalKeptAtStart, ARecordingIsInNoProjectUnlessARequestWaitsForItsFolder) {
  // The folder names keep their trailing slash because the file names are appended to them
  // directly.
  const QString asked = folder.filePath(QStringLiteral("a/")), other = folder.filePath(QStringLiteral("b/"));
  for (const QString& f : {asked, other}) ASSERT_TRUE(QDir().mkpath(f));
  const QString stray = other + QStringLiteral("line_2.dezo"), awaited = asked + QStringLiteral("line_1.dezo");
  // The start lies a minute back so that all the notes, at 0, 1, 1, 2 and 2 seconds after it, are
  // in the past. A told line and the recording it speaks of share one time.
  const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-60);
  const TKeptNote request{QStringLiteral("Vandrel"), knRecordingAwaited, t0, QStringLiteral("/p/a.mpsgpr"),
                          RecordingRequestText(TRecordingRequest{0, asked})};
  const auto said = [](const QString& file) { return QStringLiteral("The unsaved profile was saved to ") + file + u'.'; };
  // Notes 1, 2 and 3 are to be told and removed. Note 2 lies in "b/", which no request names, so
  // it gets the sentence about being in no project. Note 4 lies in "a/", the folder request 0
  // waits for, so it adds no such sentence and both stay stored.
  const std::vector<TKeptNote> notes{
      request,
      {QStringLiteral("Talvorn3"), knToldAtSignal, t0.addSecs(1), QString(), said(stray)},
      {QStringLiteral("Talvorn3"), knRecordingNotTaken, t0.addSecs(1), stray, QString()},
      {QStringLiteral("Talvorn3"), knToldAtSignal, t0.addSecs(2), QString(), said(awaited)},
      {QStringLiteral("Talvorn3"), knRecordingNotTaken, t0.addSecs(2), awaited, QString()},
  };
  ASSERT_TRUE(AppendKeptNotes(notes));
  // The answer has to be queued before the call, which shows its box and needs a reply to return.
  TDialogScript::QueueAnswer(mrOk);
  TellWhatASignalKept();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Kept at a termination signal"));
  EXPECT_EQ(shown[0].Text, QStringLiteral("When Talvorn3 last ended on a termination signal, it kept its work:\n\n") +
                               said(stray) + u'\n' + QStringLiteral("The recording ") + stray +
                               QStringLiteral(" was asked for by Vandrel, which did not take it back: it is in no "
                                              "project.\n") +
                               said(awaited));
  // Told once; the planning program's request and the recording it waits
  // for stay for its next open of the project.
  EXPECT_EQ(ReadKeptNotes(), (std::vector<TKeptNote>{notes[0], notes[4]}));
}

}  // namespace program_start_test
