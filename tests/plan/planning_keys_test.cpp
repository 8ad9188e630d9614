// The planning program's key hook beside dialogs, with the real main window and
// project windows (offscreen): Space and the arrows typed into the DXF export's
// file dialog stay the dialog's, whether the dialog script answers it or it
// runs in the message loop as on a desktop. No profile is hidden, the tree's
// selection stays, and the DXF written after holds the track of every profile
// shown. Typed while the project window has the focus, the same keys work the
// tree.

#include "plan/profile_panels.h"
#include "plan/project_form.h"
#include "plan/property_panel.h"
#include "plan/property_export_dxf_form.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/tree_view.h"
#include "project/main_form.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/dxf_fixture.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace planning_keys_test {
namespace {

class PlanningKeys : public TRealProjectWindowsTest {
protected:
  // A shown main window with a project window of one site of three profiles
  // (each 10 m long, crossing the base line 2 m from its base point), the
  // first profile's node selected with its panel.
  void SetUp() override {
    // The profile panels, as the program registers them at start.
    RegisterProfilePanels();
    TRealProjectWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    main = &Start();
    main->Show();
    window = NewWindow(*main);
    ASSERT_NE(window, nullptr);
    const QDir data(root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    std::vector<QString> files;
    for (int i = 0; i < 3; ++i)
      files.push_back(profile_fields::WriteProfileFile(data, QStringLiteral("line%1.dezo").arg(i),
                                                       profile_fields::PlacedProfileFields(16)));
    TDialogScript::QueueFiles(TFileAnswer{{}, files});
    main->ExecuteCommand(TMainCommand::OpenProfile, main);
    site = window->Project()->SelectedSite();
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(site->ProfilesCount(), 3);
    // The tree's first profile node: the site's last profile.
    window->SelectProfileNode(site->Index, site->ProfilesCount() - 1);
    ASSERT_EQ(window->Keys().PanelKind(), TPropertyPanelKind::Profile);
    ASSERT_NE(Tree()->Selected(), nullptr);
    TDialogScript::Reset();
  }

  void TearDown() override {
    TRealProjectWindowsTest::TearDown();
    for (const TPanelKind kind : {TPanelKind::Profile, TPanelKind::ProfileMaster, TPanelKind::ProfileSlave})
      RegisterPanelMaker(kind, nullptr);
  }

  TTreeView* Tree() { return FormProbe(*window).PrjTreeView; }
  QString SelectedText() { return Tree()->Selected() ? Tree()->Selected()->Text() : QStringLiteral("<none>"); }
  std::vector<bool> Visibility() const {
    std::vector<bool> shown;
    for (int i = 0; i < site->ProfilesCount(); ++i) shown.push_back(site->Profile(i)->Visible);
    return shown;
  }
  // Key presses as the application's hook sees them.
  static void HookKeys(std::initializer_list<WORD> keys) {
    for (const WORD key : keys) {
      TKeyHookMessage down;
      down.Key = key;
      Application->HookKey(down, false);
      TKeyHookMessage up;
      up.KeyUp = true;
      up.Key = key;
      Application->HookKey(up, false);
    }
  }
  // The options dialog of the export, as the user leaves it: OK.
  static void ConfirmDxfOptions(TForm& form) {
    auto* options = dynamic_cast<TPropertyExportDXFForm*>(&form);
    ASSERT_NE(options, nullptr);
    options->OkButton->Click();
  }
  // The DXF holds one track line per shown profile on the profiles' layer "1"
  // (in the site's block), beside the base line on layer "0".
  static void ExpectTracks(const QString& path, int tracks) {
    const dxf_fixture::TDxfRead read = dxf_fixture::ReadWithEzdxf(path);
    ASSERT_EQ(read.ExitCode, 0) << read.Errors.toStdString();
    int onLayer1 = 0;
    for (const QString& count : read.Counts())
      if (count.contains(QStringLiteral(" LINE 1 "))) onLayer1 += count.section(u' ', -1).toInt();
    EXPECT_EQ(onLayer1, tracks) << read.Counts().join(QStringLiteral("; ")).toStdString();
  }

  TViviraMainForm* main = nullptr;
  TProjectForm* window = nullptr;
  TSite* site = nullptr;
};

TEST_F(PlanningKeys, KeysTypedIntoAScriptedFileDialogLeaveTheProfilesAndTheTree) {
  const std::vector<bool> allShown{true, true, true};
  ASSERT_EQ(Visibility(), allShown);
  const QString selected = SelectedText();

  // In the project window Space hides the selected profile and shows it again,
  // and Down moves the selection to the next profile and Up back.
  HookKeys({VK_SPACE});
  const std::vector<bool> oneHidden = Visibility();
  EXPECT_EQ(std::count(oneHidden.begin(), oneHidden.end(), false), 1);
  HookKeys({VK_SPACE});
  EXPECT_EQ(Visibility(), allShown);
  HookKeys({VK_DOWN});
  EXPECT_NE(SelectedText(), selected);
  HookKeys({VK_UP});
  EXPECT_EQ(SelectedText(), selected);

  // The same keys while the export's file dialog is up: a file name with a
  // blank, and the arrows in its list.
  const QString path = root.filePath(QStringLiteral("Bridge survey.dxf"));
  QString selectedInDialog;
  std::vector<bool> shownInDialog;
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}, [&] {
                                          EXPECT_TRUE(ModalWindowUp());
                                          HookKeys({VK_SPACE, VK_DOWN, VK_DOWN, VK_SPACE, VK_UP});
                                          selectedInDialog = SelectedText();
                                          shownInDialog = Visibility();
                                        }});
  TDialogScript::QueueModal(&ConfirmDxfOptions);
  main->ExecuteCommand(TMainCommand::ToDXF, main);
  ASSERT_EQ(TDialogScript::Pending(), 0);
  EXPECT_EQ(selectedInDialog, selected);
  EXPECT_EQ(shownInDialog, allShown);
  EXPECT_FALSE(ModalWindowUp()) << "the dialog is gone";
  EXPECT_EQ(Visibility(), allShown);
  EXPECT_EQ(SelectedText(), selected);
  ExpectTracks(path, 3);
}

// Another window of the program with the focus (a tool window with an edit)
// takes its keys; back in the project window, they work the tree again.
TEST_F(PlanningKeys, KeysTypedInAnotherWindowLeaveTheProfilesAndTheTree) {
  const std::vector<bool> allShown{true, true, true};
  const QString selected = SelectedText();
  auto* other = TComponent::Create<TForm>(nullptr);
  struct TFree {
    TForm* form;
    ~TFree() { form->Free(); }
  } freeOther{other};
  auto* edit = new TEdit(other);
  edit->SetParent(other);
  other->SetBounds(900, 100, 200, 80);
  other->Show();
  edit->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return KeyboardFocusForm() == other; }));
  HookKeys({VK_SPACE, VK_DOWN, VK_SPACE});
  EXPECT_EQ(Visibility(), allShown);
  EXPECT_EQ(SelectedText(), selected);

  other->Hide();
  Tree()->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return KeyboardFocusForm() != other && ProgramHasKeyboardFocus(); }));
  HookKeys({VK_SPACE});
  const std::vector<bool> oneHidden = Visibility();
  EXPECT_EQ(std::count(oneHidden.begin(), oneHidden.end(), false), 1);
  HookKeys({VK_SPACE});
  EXPECT_EQ(Visibility(), allShown);
}

// The arrows and Space typed into a drop-down list opened in the project
// window choose in the list: the profiles and the tree stay as they were.
TEST_F(PlanningKeys, KeysTypedIntoAnOpenDropDownListLeaveTheProfilesAndTheTree) {
  const std::vector<bool> allShown{true, true, true};
  const QString selected = SelectedText();
  auto* combo = new TComboBox(window);
  combo->SetParent(window);
  combo->SetItems({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
  combo->Show();
  combo->SetFocus();
  ASSERT_TRUE(DropDownList(*combo, true));
  HookKeys({VK_SPACE, VK_DOWN, VK_SPACE});
  EXPECT_EQ(Visibility(), allShown);
  EXPECT_EQ(SelectedText(), selected);
  ASSERT_TRUE(DropDownList(*combo, false));
  // Closed, the project window's keys work the tree again.
  Tree()->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return KeyboardFocusForm() != nullptr; }));
  HookKeys({VK_SPACE});
  const std::vector<bool> oneHidden = Visibility();
  EXPECT_EQ(std::count(oneHidden.begin(), oneHidden.end(), false), 1);
  HookKeys({VK_SPACE});
  combo->Free();
}

TEST_F(PlanningKeys, KeysTypedIntoAFileDialogInTheMessageLoopLeaveTheProfilesAndTheTree) {
  const std::vector<bool> allShown{true, true, true};
  const QString selected = SelectedText();
  const QString path = root.filePath(QStringLiteral("Bridge survey.dxf"));
  // The dialogs show and wait as they do for a user.
  TDialogScript::Enable(false);
  struct TScriptBack {
    ~TScriptBack() { TDialogScript::Enable(true); }
  } scriptBack;

  bool typed = false, confirmed = false;
  QString typedName;
  std::vector<bool> shownInDialog;
  QString selectedInDialog;
  // The user, a look every 20 ms: in the file dialog a name with a blank and
  // the arrows, then the file; OK in the options.
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!typed) {
      const std::optional<QString> name =
          TypeIntoShownFileDialog(QStringLiteral("Bridge survey"), {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down});
      if (!name) return;
      typed = true;
      typedName = *name;
      shownInDialog = Visibility();
      selectedInDialog = SelectedText();
      EXPECT_TRUE(AcceptShownFileDialog(path));
      return;
    }
    if (auto* options = dynamic_cast<TPropertyExportDXFForm*>(ShownModalForm()); options && !confirmed) {
      confirmed = true;
      options->OkButton->Click();
    }
  });
  user.start();
  main->ExecuteCommand(TMainCommand::ToDXF, main);
  user.stop();
  ASSERT_TRUE(typed);
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(typedName, QStringLiteral("Bridge survey")) << "the keys reached the dialog";
  EXPECT_EQ(shownInDialog, allShown);
  EXPECT_EQ(selectedInDialog, selected);
  EXPECT_EQ(Visibility(), allShown);
  EXPECT_EQ(SelectedText(), selected);
  ExpectTracks(path, 3);
}

}  // namespace
}  // namespace planning_keys_test
