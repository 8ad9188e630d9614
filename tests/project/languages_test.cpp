// The interface languages of the planning program: the Languages menu, the
// Language file shared with the acquisition program, the switch that re-texts
// the open forms with a module written here, and what the switch tells the
// dependent windows and the acquisition program.

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/actions.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "project/language_dependents.h"
#include "project/languages.h"
#include "project/new_project_form.h"
#include "tests/project/main_window_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace languages_test {

// These are the ids the menu items carry as tags. Russian is 25 here, not 1049, which the test of
// the stored language expects to fall back to English.
constexpr int kRussian = 25;
constexpr int kChinese = 2052;

// Writes down the calls in the order they come, so a test can check both their order and that none
// came twice.
class TFakeDependents : public ILanguageDependents {
public:
  void FreeCreate() override { log.push_back("free"); }
  void StartCreate() override { log.push_back("start"); }
  std::vector<std::string> log;
};

class Languages : public TMainWindowTest {
protected:
  // A fatal failure in the base SetUp returns only from that function, hence the check before
  // going on. The dependents are set before a test calls Start, so calls made during the start
  // reach the fake as well. The endpoint gets its handler here but hears nothing until a test
  // binds it.
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    TDialogScript::Reset();
    context.SetLanguageDependents(&dependents);
    endpoint.OnCopyData = [this](uint64_t code, const QByteArray& bytes) {
      // Each message becomes its code, a space and its text, so code 400 with the text "25" is
      // kept as "400 25".
      received.push_back(QString::number(code) + u' ' + CopyDataText(bytes));
      return int64_t{0};
    };
  }
  // The window is closed while the context is still there, and the base TearDown comes last. The
  // resource language is set back because it is not a member of the fixture, and a test that
  // switched it would otherwise hand it on to the next.
  void TearDown() override {
    CloseMainWindow();
    SetResourceLanguage(EnglishLocaleId);
    TDialogScript::Reset();
    TMainWindowTest::TearDown();
  }
  // A module of the locale beside the program with the given texts.
  static void WriteModule(int lcid, const std::vector<std::pair<QString, QString>>& texts) {
    TMemIniFile ini(LanguageModuleFileName(lcid));
    for (const auto& [name, text] : texts) ini.WriteString(QStringLiteral("Strings"), name, text);
    // The texts are held in memory until UpdateFile writes them; without that call there would be
    // no module file to load.
    ini.UpdateFile();
  }
  // Holds just the texts the switching test looks at. It must run before a switch to Russian,
  // which is refused when the module is missing.
  static void WriteRussian() {
    WriteModule(kRussian, {{QStringLiteral("SQelGroundPenetratingRadar"), QStringLiteral("Георадар")},
                           {QStringLiteral("SMainCreateProject"), QStringLiteral("Создать проект")},
                           {QStringLiteral("SMainLanguages"), QStringLiteral("Языки")},
                           {QStringLiteral("SNewProjectCreateCaption"), QStringLiteral("Новый проект")},
                           {QStringLiteral("SZoomPercent"), QStringLiteral("Масштаб %s")}});
  }
  // The index is used unchecked, so the id must be one of the menu's ten.
  static TMenuItem* Item(TViviraMainForm& main, int lcid) {
    return MainProbe(main).LanguageMenu[static_cast<size_t>(LanguageItemIndex(lcid))];
  }
  // Collects every checked item instead of stopping at the first, so comparing with a list of one
  // name also proves that no second item is checked.
  static std::vector<QString> Checked(TViviraMainForm& main) {
    std::vector<QString> checked;
    for (TMenuItem* item : MainProbe(main).LanguageMenu)
      if (item->Checked()) checked.push_back(item->Caption());
    return checked;
  }
  // Reads the file afresh, so it shows what was really saved and not what the window remembers. A
  // missing file or entry gives -1, which is no language's id.
  static int StoredLanguage() {
    const TMemIniFile ini(LanguageFileName());
    return ini.ReadInteger(QStringLiteral("General"), QStringLiteral("Language"), -1);
  }
  QString CreateProjectCaption(TViviraMainForm& main) const {
    return MainProbe(main).CommandItems[static_cast<int>(TMainCommand::CreateProject)]->Caption();
  }

  TFakeDependents dependents;
  TIpcEndpoint endpoint{QStringLiteral("TTalvorn3MainForm")};
  std::vector<QString> received;
};

TEST_F(Languages, TheMenuListsTheTenLanguagesInItsOrderAsRadioItemsTaggedWithTheirIds) {
  TViviraMainForm& main = Start();
  // An ASSERT, because the loop below fetches items by index and must not run past a shorter menu.
  ASSERT_EQ(MainProbe(main).LanguagesItem->Count(), LanguageItemCount);
  const QStringList names{"English", "Ukrainian", "Italian", "Polish", "French",
                          "German",  "Turkish",   "Spanish", "Chinese", "Russian"};
  // Names and tags are matched by position: entry 8 is Chinese with 2052, entry 9 is Russian with
  // 25.
  const std::vector<intptr_t> tags{1033, 34, 16, 21, 12, 7, 1055, 1034, 2052, 25};
  for (int i = 0; i < LanguageItemCount; ++i) {
    TMenuItem* item = MainProbe(main).LanguagesItem->Items(i);
    EXPECT_EQ(item, MainProbe(main).LanguageMenu[static_cast<size_t>(i)]);
    EXPECT_EQ(item->Caption(), names[i]);
    EXPECT_EQ(item->Tag(), tags[static_cast<size_t>(i)]);
    EXPECT_TRUE(item->RadioItem());
  }
  EXPECT_EQ(Checked(main), std::vector<QString>{"English"});
}

TEST_F(Languages, AMissingLanguageFileIsCreatedWithEnglish) {
  // Makes sure the file is really absent, or the test would only show that a stored language is
  // read.
  ASSERT_FALSE(FileExists(LanguageFileName()));
  TViviraMainForm& main = Start();
  EXPECT_EQ(MainProbe(main).Language, 1033);
  EXPECT_EQ(StoredLanguage(), 1033);
  EXPECT_EQ(main.Font()->Charset(), 1);
}

TEST_F(Languages, TheStoredLanguageIsAppliedAtStart) {
  struct TCase {
    int stored;
    bool module;
    int language;
    int charset;
    QString checked;
  };
  const TCase cases[] = {
      {kChinese, true, kChinese, 136, QStringLiteral("Chinese")},
      // Not one of the ten: English.
      {1049, false, 1033, 1, QStringLiteral("English")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.stored);
    // The file and the module must be there before Start, which is when the language is read.
    WriteLanguageFile(c.stored);
    if (c.module) WriteModule(kChinese, {{QStringLiteral("SMainCreateProject"), QStringLiteral("创建项目")}});
    TViviraMainForm& main = Start();
    EXPECT_EQ(MainProbe(main).Language, c.language);
    EXPECT_EQ(main.Font()->Charset(), c.charset);
    EXPECT_EQ(Checked(main), std::vector<QString>{c.checked});
    EXPECT_EQ(CreateProjectCaption(main), c.module ? QStringLiteral("创建项目") : QStringLiteral("Create Project"));
    // Each case needs a start of its own. Without the reset to English, the Chinese texts of the
    // first case could still be loaded when the second expects "Create Project".
    CloseMainWindow();
    SetResourceLanguage(EnglishLocaleId);
  }
}

TEST_F(Languages, SwitchingToRussianRetextsTheFormsAndTellsEveryoneOnce) {
  ASSERT_TRUE(endpoint.Bind());
  TIpcEndpoint older(QStringLiteral("DUvova3DuruZuza"));
  // Both endpoints share one handler and so one list. A single switch must therefore leave exactly
  // two entries, one for each window name.
  older.OnCopyData = endpoint.OnCopyData;
  ASSERT_TRUE(older.Bind());
  WriteRussian();
  TViviraMainForm& main = Start();
  main.UpdateReopenMenu(QStringLiteral("/p/one.mpsgpr"));
  main.UpdateReopenMenu(QStringLiteral("/p/two.mpsgpr"));
  auto* dialog = TComponent::Create<TNewProjectPropertyForm>(Application, context);
  // The bounds are set before maximizing, so they are the ones to come back when the window is
  // made normal again at the end.
  main.SetBounds(40, 30, 900, 640);
  main.SetWindowState(wsMaximized);
  main.ZoomClick(4);
  ASSERT_EQ(MainProbe(main).ZoomSpeedButton->Caption(), QStringLiteral("Zoom\r\n50%"));
  // Calls made during the start are dropped, so the log holds only what the switch causes.
  dependents.log.clear();

  main.SwitchLanguage(Item(main, kRussian));

  EXPECT_EQ(MainProbe(main).Language, kRussian);
  EXPECT_EQ(main.Caption(), QStringLiteral("Георадар :: Vandrel"));
  EXPECT_EQ(CreateProjectCaption(main), QStringLiteral("Создать проект"));
  EXPECT_EQ(MainProbe(main).LanguagesItem->Caption(), QStringLiteral("Языки"));
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Новый проект"));
  // The English text breaks the line before the percentage and the Russian one does not. The
  // caption must therefore be built again from the new text with the current 50%, not patched.
  EXPECT_EQ(MainProbe(main).ZoomSpeedButton->Caption(), QStringLiteral("Масштаб 50%")) << "the chosen zoom, in Russian";
  EXPECT_EQ(main.Font()->Charset(), 204);
  EXPECT_EQ(dialog->Font()->Charset(), 204);
  EXPECT_EQ(Checked(main), std::vector<QString>{"Russian"});
  // The file opened last comes first, and the switch must keep both the entries and their order.
  EXPECT_EQ(main.ReopenFiles(), (QStringList{"/p/two.mpsgpr", "/p/one.mpsgpr"}));
  EXPECT_EQ(dependents.log, (std::vector<std::string>{"free", "start"}));
  EXPECT_EQ(StoredLanguage(), kRussian);
  EXPECT_EQ(received, (std::vector<QString>{"400 25", "400 25"}));
  EXPECT_EQ(main.WindowState(), wsMaximized);
  main.SetWindowState(wsNormal);
  EXPECT_EQ((std::vector<int>{main.Left(), main.Top(), main.Width(), main.Height()}),
            (std::vector<int>{40, 30, 900, 640}));
  EXPECT_TRUE(TDialogScript::Shown().empty());
  // The dialog was created with Application as its owner, not the main window, so the test frees
  // it itself.
  dialog->Free();
}

TEST_F(Languages, ALanguageWithoutItsModuleIsRefusedWithAMessageAndChangesNothing) {
  // The endpoint listens here too, so an empty list at the end means that nothing was sent, not
  // that nobody was there to hear it.
  ASSERT_TRUE(endpoint.Bind());
  TViviraMainForm& main = Start();
  dependents.log.clear();
  // The answer has to be queued before the switch, because the message is shown and answered
  // within that call.
  TDialogScript::QueueAnswer(mrOk);
  main.SwitchLanguage(Item(main, kRussian));
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].Text.contains(LanguageModuleFileName(kRussian))) << shown[0].Text.toStdString();
  EXPECT_EQ(MainProbe(main).Language, 1033);
  EXPECT_EQ(Checked(main), std::vector<QString>{"English"});
  // The 1033 was written at the start, when no file existed; the refused switch must not replace
  // it with 25.
  EXPECT_EQ(StoredLanguage(), 1033);
  EXPECT_EQ(CreateProjectCaption(main), QStringLiteral("Create Project"));
  EXPECT_TRUE(dependents.log.empty());
  EXPECT_TRUE(received.empty());
}

TEST_F(Languages, TheLanguageNewsIsTakenOnlyWithoutAProjectWindow) {
  WriteRussian();
  TViviraMainForm& main = Start();
  main.ExecuteCommand(TMainCommand::CreateProject, nullptr);
  // The file already says Russian when the message comes, so the open project window is what keeps
  // the language at 1033.
  WriteLanguageFile(kRussian);
  EXPECT_EQ(main.WMCopyData(400, CopyDataTextBytes(QStringLiteral("25"))), 0);
  EXPECT_EQ(MainProbe(main).Language, 1033) << "a project window is open";
  EXPECT_EQ(CreateProjectCaption(main), QStringLiteral("Create Project"));
  factory.Last().Close();
  // The same message as before, now with the project window closed, so that window is the only
  // thing that differs between the two outcomes.
  main.WMCopyData(400, CopyDataTextBytes(QStringLiteral("25")));
  EXPECT_EQ(MainProbe(main).Language, kRussian);
  EXPECT_EQ(CreateProjectCaption(main), QStringLiteral("Создать проект"));
  EXPECT_EQ(Checked(main), std::vector<QString>{"Russian"});
}

}  // namespace languages_test
