// The main window's menus, tool bar and display choices, and the commands they
// run.

#include "project/display_choices.h"
#include "project/main_form.h"
#include "project/main_form_pictures.h"
#include "project/program_title.h"
#include "platform/rtl/paths.h"
#include "platform/ui/actions.h"
#include "platform/ui/buttons.h"
#include "platform/ui/image.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "project/vandrel_project.h"
#include "project/site.h"
#include "shell/splash_form.h"

#include <algorithm>
#include <utility>

namespace {

// Caption texts are kept as resource strings because ReloadTexts loads them again after a change
// of language. An ampersand marks the letter that opens the entry from the keyboard.
RESOURCESTRING(SMainCreateProject, "Create Project");
RESOURCESTRING(SMainOpenProject, "Open Project");
RESOURCESTRING(SMainSaveProject, "Save Project");
RESOURCESTRING(SMainSaveProjectAs, "Save Project As");
RESOURCESTRING(SMainCopyProject, "Copy Project");
RESOURCESTRING(SMainCloseProject, "Close Project");
RESOURCESTRING(SMainOpenProfile, "Open Profile");
RESOURCESTRING(SMainAddSite, "Add Site");
RESOURCESTRING(SMainCreateProfile, "Create Profile");
RESOURCESTRING(SMainCreateCircleProfile, "Create Circle Profile");
RESOURCESTRING(SMainSaveProfile, "Save Profile");
RESOURCESTRING(SMainSaveProfileAs, "Save Profile as");
RESOURCESTRING(SMainToDXF, "to DXF");
RESOURCESTRING(SMainToKMZ, "to KMZ");
RESOURCESTRING(SMainMarkersToCSV, "List of Markers to CSV");
RESOURCESTRING(SMainNew3dView, "New 3d View");
RESOURCESTRING(SMainCascade, "&Cascade");
RESOURCESTRING(SMainArrangeIcons, "&Arrange Icons");
RESOURCESTRING(SMainMinimizeAll, "&Minimize All");
RESOURCESTRING(SMainTileVertically, "Tiled &Vertically");
RESOURCESTRING(SMainTileHorizontally, "Tiled &Horizontally");
RESOURCESTRING(SMainAbout, "About Programm");
RESOURCESTRING(SMainProjectMenu, "&Project");
RESOURCESTRING(SMainOpenRecent, "Open Recent");
RESOURCESTRING(SMainExport, "Export");
RESOURCESTRING(SMainPreferences, "Preferences");
RESOURCESTRING(SMainLanguages, "Languages");
RESOURCESTRING(SMainWindowMenu, "&Window");
RESOURCESTRING(SMainHelp, "Help");

// Holds a pointer to the resource string rather than its loaded text, so that each LoadResString
// through it gives the text of the language in force at that moment.
struct TCommandText {
  const TResourceString* Caption;
  TShortCut ShortCut;
};

// Captions and short cuts, in the order of TMainCommand.
const TCommandText CommandTexts[MainCommandCount] = {
    {&SMainCreateProject, static_cast<TShortCut>(scCtrl | 'N')},
    {&SMainOpenProject, static_cast<TShortCut>(scCtrl | 'O')},
    {&SMainSaveProject, static_cast<TShortCut>(scCtrl | 'S')},
    {&SMainSaveProjectAs, scNone},
    {&SMainCopyProject, scNone},
    {&SMainCloseProject, scNone},
    {&SMainOpenProfile, scNone},
    {&SMainAddSite, scNone},
    {&SMainCreateProfile, scNone},
    {&SMainCreateCircleProfile, scNone},
    {&SMainSaveProfile, scNone},
    {&SMainSaveProfileAs, scNone},
    {&SMainToDXF, scNone},
    {&SMainToKMZ, scNone},
    {&SMainMarkersToCSV, scNone},
    {&SMainNew3dView, scNone},
    {&SMainCascade, scNone},
    {&SMainArrangeIcons, scNone},
    {&SMainMinimizeAll, scNone},
    {&SMainTileVertically, scNone},
    {&SMainTileHorizontally, scNone},
    {&SMainAbout, scNone},
};

// The commands that need a project window to be enabled.
constexpr TMainCommand WindowCommands[] = {
    TMainCommand::OpenProfile, TMainCommand::CreateProfile, TMainCommand::CreateCircleProfile,
    TMainCommand::SaveProject, TMainCommand::SaveProjectAs, TMainCommand::CloseProject,
    TMainCommand::CopyProject, TMainCommand::ToDXF,        TMainCommand::ToKMZ,
    TMainCommand::MarkersToCSV, TMainCommand::New3dView,
};

// One number serves for CommandTexts, Actions, CommandItems, CommandButtons and the picture list.
// A command put in the middle of TMainCommand therefore shifts them all, and its row in
// CommandTexts and its picture must go in at the same place.
int CommandIndex(TMainCommand command) { return static_cast<int>(command); }

}  // namespace

// Makes one action per command, which the menu item and the tool button of that command then
// share, so a caption or enabled state is set in one place. It has to run before CreateMenus and
// CreateToolBar: both take their entries from Actions, and the tool bar also takes menuImages_.
// The form is passed as owner and frees these objects with itself.
void TViviraMainForm::CreateActions() {
  menuImages_ = new TImageList(this);
  FillMenuImages(*menuImages_);
  ActionList1 = new TActionList(this);
  for (int i = 0; i < MainCommandCount; ++i) {
    const auto c = static_cast<TMainCommand>(i);
    auto* action = new TAction(this);
    // CommandTexts is read by position: i = 2 takes the third row, "Save Project" with Ctrl+S, and
    // the handler below is bound to the command of the same number.
    action->SetCaption(LoadResString(*CommandTexts[i].Caption));
    // The tool bar's buttons show pictures: their hints name the command.
    action->SetHint(action->Caption());
    action->SetShortCut(CommandTexts[i].ShortCut);
    // The picture number is the command number, so FillMenuImages has to add the pictures in the
    // order of TMainCommand.
    action->SetImageIndex(i);
    action->SetActionList(ActionList1);
    // The clicked menu item or button is the sender; a short cut's is the action.
    action->OnExecute = [this, c](TObject* sender) { ExecuteCommand(c, sender); };
    Actions[i] = action;
  }
}

// Builds the menu bar from top to bottom and left to right: entries appear in the order they are
// added here. Entries that run a command borrow everything from its action, while submenus, recent
// files and languages are plain items with their own captions and handlers.
void TViviraMainForm::CreateMenus() {
  MainMenu1 = new TMainMenu(this);
  auto item = [this](TMenuItem* parent, const QString& caption) {
    auto* created = new TMenuItem(this);
    created->SetCaption(caption);
    parent->Add(created);
    return created;
  };
  // The item is made without a caption because the action supplies caption, short cut, picture and
  // enabled state. Recording it in CommandItems lets CommandEnabled ask the item later; commands
  // placed in no menu, such as AddSite, leave their slot unfilled.
  auto command = [&](TMenuItem* parent, TMainCommand c) {
    TMenuItem* created = item(parent, QString());
    created->SetAction(Actions[CommandIndex(c)]);
    CommandItems[CommandIndex(c)] = created;
    return created;
  };
  // A menu item whose caption is a single dash is drawn as a separator line.
  const QString line = QStringLiteral("-");

  ProjectMenu = item(MainMenu1->Items(), LoadResString(SMainProjectMenu));
  // Group indexes rank the top menus when a child window's menu is merged into the bar. The gap
  // between 100 here and 200 for the later menus leaves room for a child's menus to stand between
  // Project and Preferences.
  ProjectMenu->SetGroupIndex(100);
  command(ProjectMenu, TMainCommand::CreateProject);
  command(ProjectMenu, TMainCommand::OpenProject);
  OpenRecentItem = item(ProjectMenu, LoadResString(SMainOpenRecent));
  // A fixed set of slots is made once and hidden, each with only its number as caption: i = 0
  // gives "&1 ", so the digit is the access key. SetLanguage hides the slots again before it
  // refills the list through UpdateReopenMenu.
  for (int i = 0; i < ReopenCount; ++i) {
    ReopenMenu[i] = item(OpenRecentItem, QStringLiteral("&%1 ").arg(i + 1));
    ReopenMenu[i]->SetVisible(false);
    ReopenMenu[i]->OnClick = [this](TObject* sender) { ReopenMenu1Click(sender); };
  }
  item(ProjectMenu, line);
  command(ProjectMenu, TMainCommand::SaveProject);
  command(ProjectMenu, TMainCommand::SaveProjectAs);
  item(ProjectMenu, line);
  command(ProjectMenu, TMainCommand::CopyProject);
  item(ProjectMenu, line);
  ExportItem = item(ProjectMenu, LoadResString(SMainExport));
  command(ExportItem, TMainCommand::ToDXF);
  command(ExportItem, TMainCommand::ToKMZ);
  command(ExportItem, TMainCommand::MarkersToCSV);
  item(ProjectMenu, line);
  command(ProjectMenu, TMainCommand::CloseProject);

  PreferencesMenu = item(MainMenu1->Items(), LoadResString(SMainPreferences));
  PreferencesMenu->SetGroupIndex(200);
  LanguagesItem = item(PreferencesMenu, LoadResString(SMainLanguages));
  // Language names come from the LanguageItems table and not from resource strings, so they read
  // the same in whatever language is set. The items get their locale ids later, in
  // ApplyLanguageMenuTags, which relies on LanguageMenu[i] and LanguageItems[i] being the same
  // language.
  for (int i = 0; i < LanguageItemCount; ++i) {
    TMenuItem* language = item(LanguagesItem, QString::fromUtf16(LanguageItems[static_cast<size_t>(i)].Name));
    language->SetRadioItem(true);
    // A sender that is not a menu item becomes null in the cast, and SwitchLanguage ignores null.
    language->OnClick = [this](TObject* sender) { SwitchLanguage(dynamic_cast<TMenuItem*>(sender)); };
    LanguageMenu[static_cast<size_t>(i)] = language;
  }

  WindowMenu = item(MainMenu1->Items(), LoadResString(SMainWindowMenu));
  WindowMenu->SetGroupIndex(200);
  for (TMainCommand c : {TMainCommand::Cascade, TMainCommand::ArrangeIcons, TMainCommand::MinimizeAll,
                         TMainCommand::TileVertically, TMainCommand::TileHorizontally})
    command(WindowMenu, c);

  HelpMenu = item(MainMenu1->Items(), LoadResString(SMainHelp));
  HelpMenu->SetGroupIndex(200);
  command(HelpMenu, TMainCommand::About);
  SetMenu(MainMenu1);
}

// Lays out the bar as command buttons, a separator, the panel of display choices, the logo and the
// status corner. It needs the actions and pictures of CreateActions, and calls PlaceToolBarPanels
// last, since that does nothing until all these parts exist.
void TViviraMainForm::CreateToolBar() {
  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetHeight(44);
  // The buttons show the commands' pictures, as the menus do.
  ToolBar1->SetButtonSize(40, 40);
  ToolBar1->SetImages(menuImages_);
  // These buttons are a selection of the commands. CreateProfile, CreateCircleProfile, OpenProfile
  // and New3dView have no menu item, so their CommandButtons entry is what CommandEnabled falls
  // back on.
  for (TMainCommand c : {TMainCommand::CreateProject, TMainCommand::OpenProject, TMainCommand::SaveProject,
                         TMainCommand::CreateProfile, TMainCommand::CreateCircleProfile, TMainCommand::OpenProfile,
                         TMainCommand::New3dView}) {
    auto* button = new TToolButton(this);
    button->SetParent(ToolBar1);
    button->SetAction(Actions[CommandIndex(c)]);
    CommandButtons[CommandIndex(c)] = button;
  }
  // Hiding the action hides its button as well. ShellAction hands this action out, so it can be
  // shown later, and RepaintToolBar then lays the bar out afresh.
  Actions[CommandIndex(TMainCommand::New3dView)]->SetVisible(false);
  // Made after the command buttons, because PlaceToolBarPanels takes its right edge as the end of
  // the buttons.
  SeparatorButton = new TToolButton(this);
  SeparatorButton->SetStyle(tbsSeparator);
  SeparatorButton->SetParent(ToolBar1);

  ButtonPanel = new TPanel(this);
  ButtonPanel->SetParent(ToolBar1);
  // The width is that of the three choice buttons below, 3 x 110 = 330; a fourth choice needs a
  // wider panel.
  ButtonPanel->SetBounds(0, 0, 330, 40);
  // Describes one drop-down choice. Button and Popup are references to the form's own pointers, so
  // filling them in the loop below sets the form's fields; Click is the form's method that takes
  // the index of the chosen entry.
  struct TChoice {
    TSpeedButton*& Button;
    TPopupMenu*& Popup;
    QString Caption, Hint;
    QStringList Items;
    void (TViviraMainForm::*Click)(int32_t);
  };
  QStringList zooms;
  // Gives "10%" to "100%", so an index i stands for (i + 1) * 10 percent: index 4 is "50%".
  for (int i = 1; i <= 10; ++i) zooms << QStringLiteral("%1%").arg(i * 10);
  // An entry's position in its list is the number passed to the click method and kept in Settings:
  // "Five" is 2. Inserting or reordering entries changes the meaning of stored settings, and the
  // caption functions have to change along with them.
  TChoice choices[] = {
      {ProfileNumberSpeedButton, ProfileNumberPopup, QStringLiteral("Display up to"),
       QStringLiteral("Maximum number of profiles displayed"),
       {QStringLiteral("One"), QStringLiteral("Three"), QStringLiteral("Five"), QStringLiteral("Seven")},
       &TViviraMainForm::ProfileNumberClick},
      {ProportionalSpeedButton, ProportionalPopup, QStringLiteral("Proportional X/Y "),
       QStringLiteral("Proportional X:Y"),
       {QStringLiteral("Distance 4:1"), QStringLiteral("Distance 3:1"), QStringLiteral("Distance 2:1"),
        QStringLiteral("Distance 1:1"), QStringLiteral("Distance 1:2")},
       &TViviraMainForm::ProportionalClick},
      {ZoomSpeedButton, ZoomPopup, QString(), QStringLiteral("Zoom profiles"), zooms, &TViviraMainForm::ZoomClick},
  };
  int left = 0;
  for (TChoice& choice : choices) {
    choice.Popup = new TPopupMenu(this);
    for (qsizetype i = 0; i < choice.Items.size(); ++i) {
      auto* entry = new TMenuItem(this);
      entry->SetCaption(choice.Items[i]);
      entry->SetRadioItem(true);
      // The method and index are copied because choice refers to an array local to this function,
      // which is gone by the time the user clicks an entry.
      const auto click = choice.Click;
      const auto index = static_cast<int32_t>(i);
      entry->OnClick = [this, click, index](TObject*) { (this->*click)(index); };
      choice.Popup->Items()->Add(entry);
    }
    choice.Button = new TSpeedButton(this);
    choice.Button->SetParent(ButtonPanel);
    choice.Button->SetBounds(left, 0, 110, 40);
    choice.Button->SetCaption(choice.Caption);
    choice.Button->SetHint(choice.Hint);
    TSpeedButton* button = choice.Button;
    TPopupMenu* popup = choice.Popup;
    // Opens the menu directly under the button, with its corner at the button's lower left in
    // screen coordinates. Button and popup are captured as plain pointers for the same reason as
    // above: choice does not outlive this function.
    button->OnClick = [button, popup](TObject*) {
      popup->SetPopupComponent(button);
      const TPoint corner = button->ClientToScreen(TPoint{0, button->Height()});
      popup->Popup(corner.X, corner.Y);
    };
    left += 110;
  }
  // The logo fills the room the separator leaves beside the button panel.
  LogoImage = new TImage(this);
  LogoImage->SetName(QStringLiteral("LogoImage"));
  LogoImage->SetParent(ToolBar1);
  LogoImage->SetBounds(0, 0, PlanningLogoWidth, PlanningLogoHeight);
  ToolBarCorner = new TDrawPanel(this);
  ToolBarCorner->SetName(QStringLiteral("ToolBarCorner"));
  ToolBarCorner->SetParent(ToolBar1);
  ToolBarCorner->SetWidth(kToolBarCornerWidth);
  ToolBarCorner->SetAlign(alRight);
  PlaceToolBarPanels();
}

// Places the choice panel, the logo and so the free space of the bar from the current widths. It
// may be called before the bar is complete and then returns at once; it must be called again
// whenever a width or the set of visible buttons changes.
void TViviraMainForm::PlaceToolBarPanels() {
  if (!ToolBar1 || !SeparatorButton || !ButtonPanel || !LogoImage || !ToolBarCorner) return;
  // The display choices stand at the bar's right, before the status corner
  // (never over the buttons), and the logo in the gap the buttons leave.
  ToolBar1->ArrangeButtons();
  // Read only after ArrangeButtons, which moves the separator when buttons are shown or hidden.
  const int start = SeparatorButton->Left() + SeparatorButton->Width();
  // With start 300, a bar of 1200, a corner of 200 and the panel of 330, the panel goes to 670.
  // With a bar of 700 the sum gives 170, which would cover the buttons, so the panel stays at 300
  // and reaches under the corner instead.
  const int panel = std::max(start, ToolBar1->ClientWidth() - ToolBarCorner->Width() - ButtonPanel->Width());
  ButtonPanel->SetBounds(panel, 0, ButtonPanel->Width(), ButtonPanel->Height());
  // Continuing the example, the room is 370, and a logo 150 wide is centred at 300 + 110 = 410. In
  // the narrow bar the room is 0 and the logo is hidden rather than clipped.
  const int room = panel - start;
  LogoImage->SetBounds(start + std::max(0, (room - PlanningLogoWidth) / 2), 0, PlanningLogoWidth, PlanningLogoHeight);
  LogoImage->SetVisible(room >= PlanningLogoWidth);
}

// Loads the texts anew from the current language. Setting an action's caption also changes its
// menu item, and the hint is copied again because it does not follow the caption by itself.
void TViviraMainForm::ReloadTexts() {
  SetCaption(LoadResString(SQelGroundPenetratingRadar) + QStringLiteral(" :: Vandrel"));
  for (int i = 0; i < MainCommandCount; ++i) {
    Actions[i]->SetCaption(LoadResString(*CommandTexts[i].Caption));
    Actions[i]->SetHint(Actions[i]->Caption());
  }
  // Menus without an action must be listed here by hand; one left out would keep the text it was
  // created with.
  const std::pair<TMenuItem*, const TResourceString*> menus[] = {
      {ProjectMenu, &SMainProjectMenu},     {OpenRecentItem, &SMainOpenRecent}, {ExportItem, &SMainExport},
      {PreferencesMenu, &SMainPreferences}, {LanguagesItem, &SMainLanguages},   {WindowMenu, &SMainWindowMenu},
      {HelpMenu, &SMainHelp},
  };
  for (const auto& [menu, text] : menus) menu->SetCaption(LoadResString(*text));
}

// ---- display choices ---------------------------------------------------------------------

void TViviraMainForm::CheckPopupItem(TPopupMenu* popup, int32_t index) {
  // The entries are radio items, so checking one clears the others. An index outside the list,
  // such as 10 for the ten zoom entries, leaves the present check mark alone.
  TMenuItem* items = popup->Items();
  if (index >= 0 && index < items->Count()) items->Items(index)->SetChecked(true);
}

// Brings the button and its menu in line with an index without touching Settings or the project
// windows, which is why SwitchLanguage can call it to refresh the bar. Where no caption exists for
// the index, the old one stays.
void TViviraMainForm::SetProfilesOnViviraCaption(int32_t index) {
  CheckPopupItem(ProfileNumberPopup, index);
  if (const std::optional<QString> caption = ProfilesOnViviraCaption(index))
    ProfileNumberSpeedButton->SetCaption(*caption);
}

void TViviraMainForm::ChangeProportional(int32_t index) {
  CheckPopupItem(ProportionalPopup, index);
  ProportionalSpeedButton->SetCaption(ProportionalCaption(index));
}

void TViviraMainForm::ChangeZoom(int32_t index) {
  CheckPopupItem(ZoomPopup, index);
  ZoomSpeedButton->SetCaption(ZoomCaption(index));
}

// The three click methods follow one pattern: store the index in Settings, show it on the bar,
// then tell every open project window and not just the active one.
void TViviraMainForm::ProfileNumberClick(int32_t index) {
  Settings.iniNumProfilesOnVivira = index;
  SetProfilesOnViviraCaption(index);
  for (IProjectWindowCommands* window : ProjectWindows()) window->Display().AfterChangeNumberProfiles(index);
}

void TViviraMainForm::ProportionalClick(int32_t index) {
  Settings.iniProportional = index;
  ChangeProportional(index);
  for (IProjectWindowCommands* window : ProjectWindows()) window->Display().AfterChangeProportional(index);
}

void TViviraMainForm::ZoomClick(int32_t index) {
  Settings.iniZoom = index;
  ChangeZoom(index);
  for (IProjectWindowCommands* window : ProjectWindows()) window->Display().AfterChangeZoom(index);
}

// ---- commands --------------------------------------------------------------------------------

void TViviraMainForm::SetCommandEnabled(TMainCommand command, bool enabled) {
  // Works on the action, so the menu item, the tool button and the short cut are switched
  // together.
  Actions[CommandIndex(command)]->SetEnabled(enabled);
}

// Asks the menu item first and the button second. A command that has neither counts as enabled.
bool TViviraMainForm::CommandEnabled(TMainCommand command) const {
  if (const TMenuItem* item = CommandItems[CommandIndex(command)]) return item->Enabled();
  if (const TToolButton* button = CommandButtons[CommandIndex(command)]) return button->Enabled();
  return true;
}

// Maps the actions offered to other windows onto this form's commands. The action returned still
// belongs to this form, so the caller may change its state but must not free it.
TAction* TViviraMainForm::ShellAction(TShellAction action) {
  switch (action) {
    case TShellAction::AddSite: return Actions[CommandIndex(TMainCommand::AddSite)];
    case TShellAction::CreateProfile: return Actions[CommandIndex(TMainCommand::CreateProfile)];
    case TShellAction::CreateCircleProfile: return Actions[CommandIndex(TMainCommand::CreateCircleProfile)];
    case TShellAction::OpenProfile: return Actions[CommandIndex(TMainCommand::OpenProfile)];
    case TShellAction::SaveProfile: return Actions[CommandIndex(TMainCommand::SaveProfile)];
    case TShellAction::SaveProfileAs: return Actions[CommandIndex(TMainCommand::SaveProfileAs)];
    case TShellAction::New3dModel: return Actions[CommandIndex(TMainCommand::New3dView)];
  }
  // Reached only with a value outside the cases above.
  return nullptr;
}

// The buttons paint their own state; what a project window changes on the bar
// is which buttons show, so the bar lays them out again.
void TViviraMainForm::RepaintToolBar() {
  PlaceToolBarPanels();
  ToolBarCorner->Repaint();
}

TCanvas* TViviraMainForm::ToolBarCornerCanvas() { return ToolBarCorner->Canvas(); }

int32_t TViviraMainForm::ToolBarCornerHeight() const { return ToolBarCorner->Height(); }

int32_t TViviraMainForm::ToolBarCornerWidth() const { return ToolBarCorner->Width(); }

// The choice panel and the logo are placed relative to the corner, so a new width has to move them
// too.
void TViviraMainForm::SetToolBarCornerWidth(int32_t width) {
  ToolBarCorner->SetWidth(width);
  PlaceToolBarPanels();
}

void TViviraMainForm::Updatemenu(TObject*) { Updatemenu(); }

void TViviraMainForm::ShowActiveProjectInTitle() {
  // A window whose project has no file yet (made, or waiting for one to be
  // read into it) names none.
  IProjectWindowCommands* active = ActiveProjectWindow();
  Application->SetTitle(ProgramTitleNaming(active && !active->isNewPrj() ? active->Caption() : QString()));
}

// Recomputes what is enabled, from the general to the particular: open windows first, then sites,
// then the selected profile. Call it after any of these change, as AddSite does. The order
// matters, because later steps take back what earlier ones allowed.
void TViviraMainForm::Updatemenu() {
  // The language can be chosen only while no project window is open.
  LanguagesItem->SetEnabled(ProjectWindows().empty());
  for (TMainCommand c : WindowCommands) SetCommandEnabled(c, !ProjectWindows().empty());
  // Message boxes are captioned with the title: it names the project in
  // front, never one that was closed.
  ShowActiveProjectInTitle();
  // Without an active window the states set so far stand, and the remaining steps, which look into
  // its project, are skipped.
  IProjectWindowCommands* active = ActiveProjectWindow();
  if (!active) return;
  const TVandrelProject* project = active->Project();
  const bool hasSites = project && project->SitesCount() > 0;
  // Narrows the result of the loop over WindowCommands: with a project that has no site yet, Save
  // Project stays enabled while these three are turned off again.
  for (TMainCommand c : {TMainCommand::OpenProfile, TMainCommand::CreateProfile, TMainCommand::CreateCircleProfile})
    SetCommandEnabled(c, hasSites);
  // These actions belong to the active project window, not to Actions, and are therefore set
  // through its display interface.
  for (TProjectWindowAction a : {TProjectWindowAction::ZoomOut, TProjectWindowAction::ZoomIn,
                                 TProjectWindowAction::ZoomAtWidth, TProjectWindowAction::ZoomAtHeight,
                                 TProjectWindowAction::ZoomAtScreen, TProjectWindowAction::ChartAxisResize})
    active->Display().SetActionEnabled(a, hasSites);
  // Turned off first, so that a missing project, site or profile needs no branch of its own; the
  // block below turns on what a selected profile allows.
  for (TProjectWindowAction a : {TProjectWindowAction::ZoomAtSelected, TProjectWindowAction::AddObjectMarker,
                                 TProjectWindowAction::AddSurfaceMarker, TProjectWindowAction::DeleteMarker})
    active->Display().SetActionEnabled(a, false);
  const TSite* site = project ? project->SelectedSite() : nullptr;
  if (site && site->SelectedProfile()) {
    for (TProjectWindowAction a : {TProjectWindowAction::ZoomAtSelected, TProjectWindowAction::AddObjectMarker,
                                   TProjectWindowAction::DeleteMarker})
      active->Display().SetActionEnabled(a, true);
  }
  // Runs last, once the window's actions have the states set above.
  active->Display().UpdateAction();
}

// Carries out a command from a menu, button or short cut in two stages. Commands in the first
// switch work without a project; the rest fall through its default to the second, which needs an
// active project window and does nothing without one. A new command must go into the switch that
// fits its need.
void TViviraMainForm::ExecuteCommand(TMainCommand command, TObject* Sender) {
  switch (command) {
    case TMainCommand::CreateProject: CreateActionExecute(Sender); return;
    case TMainCommand::OpenProject: OpenPoject(QString()); return;
    case TMainCommand::Cascade: Cascade(); return;
    case TMainCommand::ArrangeIcons: ArrangeIcons(); return;
    case TMainCommand::TileVertically: Tile(tbVertical); return;
    case TMainCommand::TileHorizontally: Tile(tbHorizontal); return;
    case TMainCommand::MinimizeAll: {
      // Minimising one activates another, which reorders the children: take
      // the list first.
      std::vector<TForm*> children;
      for (int i = 0; i < MDIChildCount(); ++i) children.push_back(MDIChildren(i));
      // Goes through the copied list backwards, so the child that was at index 0 is minimised
      // last.
      for (auto child = children.rbegin(); child != children.rend(); ++child) (*child)->SetWindowState(wsMinimized);
      return;
    }
    case TMainCommand::About: ShowAbout(); return;
    default: break;
  }
  IProjectWindowCommands* active = ActiveProjectWindow();
  if (!active) return;
  switch (command) {
    // The first argument is true for a project without a file, just as Save Project As passes it,
    // so the first save of a new project takes the same path. The second is true only for Copy
    // Project.
    case TMainCommand::SaveProject: active->FileCommands().ProjectSave(active->isNewPrj(), false); return;
    case TMainCommand::SaveProjectAs: active->FileCommands().ProjectSave(true, false); return;
    case TMainCommand::CopyProject: active->FileCommands().ProjectSave(true, true); return;
    case TMainCommand::CloseProject: active->Close(); return;
    case TMainCommand::OpenProfile: {
      const TVandrelProject* project = active->Project();
      // The sites are checked again here, so the command does not rely on Updatemenu having
      // disabled it in time.
      if (!project || project->SitesCount() == 0 || !project->SelectedSite()) return;
      active->FileCommands().AddProfile();
      active->Display().RepaintSelectedSite();
      return;
    }
    case TMainCommand::AddSite:
      active->FileCommands().AddSite();
      // The first site added to a project is what enables the profile commands, so the states are
      // refreshed before the focus moves to the plan.
      Updatemenu();
      active->Display().FocusPlanChart();
      return;
    // Recording needs a project to take the new profile.
    case TMainCommand::CreateProfile: CreateProfileActionExecute(Sender); return;
    case TMainCommand::CreateCircleProfile: StartArcProfile(); return;
    // The flag tells the two save commands apart: false for Save Profile, true for Save Profile
    // as.
    case TMainCommand::SaveProfile: active->FileCommands().SaveProfile(false); return;
    case TMainCommand::SaveProfileAs: active->FileCommands().SaveProfile(true); return;
    case TMainCommand::ToDXF: active->FileCommands().ExportToDXF(); return;
    case TMainCommand::ToKMZ: active->FileCommands().ExportToKML(); return;
    case TMainCommand::MarkersToCSV: active->FileCommands().ExportMarkersToCSV(); return;
    case TMainCommand::New3dView: active->FileCommands().New3dModel(); return;
    default: return;
  }
}
