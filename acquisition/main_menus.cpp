// The main window's command states: which commands may run for the open
// windows, the active one and the current radar.

#include "acquisition/main_form.h"

#include "acquisition/command_states.h"

#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/radar_set.h"
#include "acquisition/settings_form.h"
#include "shell/splash_form.h"
#include "radargram/online_strip.h"
#include "radargram/view2d_form.h"

#include <functional>
#include <iterator>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

// Brings the menus, tool bar and info panel in line with the open windows and the radar. The order
// matters: the radar and the active window are settled first, because the command states are
// computed from them. CreateMainMenus hooks it to the change of the active child window, and code
// that opens or drops a window calls it too.
void DUvova3DuruZuza::Updatemenu() {
  // 1. The current radar is the master radar of the set (none once it left it).
  if (radarSet_) {
    // Without a radar set radar_ is left as it is.
    const TControlRadar& set = radarSet_->ControlRadar;
    if (!set.isPresentRadar(radar_)) radar_ = set.GetMasterRadar();
    if (radar_) radar_ = set.GetMasterRadar();
  }
  // 2. The windows may change their layout meanwhile without closing.
  StartResize_ = true;
  const bool anyWindow = !RadargramWindows().empty();
  // 3. With no profile shown the settings window forgets its channel settings.
  if (!anyWindow) {
    // The settings form may not exist, so it is tested before its pointer to the channel settings
    // is cleared.
    if (TSettingsForm* settings = SettingsForm) settings->st = nullptr;
  }
  // 8. Only a radargram window itself is the active one (taken first: the type
  // check below reads it).
  TView2DForm* active = TakeActiveRadargramWindow();
  RefreshCommandStates();
  // 9. and 11. The info boxes follow the windows; the Direction button the active one.
  UpdateInfoPanel();
  if (active) SetButtonDirect();
  // The flag is raised for the whole refresh and lowered only here, so a return added in between
  // would leave it set.
  StartResize_ = false;
}

// The exact type is compared because dynamic_cast alone would also accept a class derived from
// TView2DForm. With no child window, or one of another type, activeWindow_ becomes null, and the
// caller gets the same value.
TView2DForm* DUvova3DuruZuza::TakeActiveRadargramWindow() {
  auto* active = dynamic_cast<TView2DForm*>(ActiveMDIChild());
  activeWindow_ = active && typeid(*active) == typeid(TView2DForm) ? active : nullptr;
  return activeWindow_;
}

// Collects plain facts about windows, radar and dialogs, lets ComputeCommandStates decide from
// them and then shows the result. It does not choose the active window anew; Updatemenu does that
// before calling here.
void DUvova3DuruZuza::RefreshCommandStates() {
  TCommandStateInput input;
  input.Recording = Commands.RunChecked;
  input.RadarsRunning = radarsRunning_;
  input.FileCommandsHeld = !FileActionsEnabled;
  input.ToolDialogShown = Commands.ToolDialogShown;
  input.AnyWindow = !RadargramWindows().empty();
  TView2DForm* active = ActiveRadargramWindow();
  // The first view stands for the whole window. It is null without an active window, and the facts
  // that depend on it then turn out false, since each test checks the pointer first.
  const T2Dview* first = active ? active->GetView2DByIndx(0) : nullptr;
  input.ActiveMadeForRecording = first && !first->WasOpen;
  input.ActiveHoldsTraces = first && first->HoldsTraces();
  input.ActiveOutOfRange = active && active->OutOfRange();
  // A window counts as full at the trace number the online strip names for its automatic stop.
  input.ActiveFull = first && first->NumTraces() >= online_strip::AutoStopTraces;
  input.ActiveChainRuns = active && active->ChainRunOnStack();
  const TRadar* current = radar_;
  input.RadarPresent = current != nullptr;
  input.RadarReady = current && current->ready;
  // With no radar set the types count as not matching.
  input.TypesMatch = radarSet_ && radarSet_->ControlRadar.isEqualRadarTypeAndView();
  input.TypeUnknown = first && first->Settings()->GetTypeGPR() == unknown;
  // BindingActionEnabled is handed over beside Commands, and ShowCommandStates reads both, so the
  // computing has to come first.
  ComputeCommandStates(input, Commands, BindingActionEnabled);
  ShowCommandStates();
}

void DUvova3DuruZuza::ShowCommandStates() {
  const bool simple = Settings.SimpleMode;
  // An item not created yet is skipped, so the states can be shown while part of the menus is
  // still missing.
  auto show = [](TMenuItem* item, bool enabled) {
    if (item) item->SetEnabled(enabled);
  };
  // Both create items follow one flag, as do opening and recent files, and the two zoom items, so
  // the members of a pair cannot disagree.
  show(CreateMenuItem, Commands.CreateEnabled);
  show(CreateAutoMenuItem, Commands.CreateEnabled);
  show(OpenMenuItem, Commands.OpenEnabled);
  show(OpenRecentMenu, Commands.OpenEnabled);
  show(ImportMenu, Commands.ImportEnabled);
  show(GeneralPreferencesMenuItem, Commands.GeneralPreferencesEnabled);
  show(SaveMenuItem, Commands.SaveEnabled);
  show(SaveAsMenuItem, Commands.SaveAsEnabled);
  show(PrintMenuItem, Commands.PrintEnabled);
  show(ExportMenu, Commands.ExportEnabled);
  show(ZoomInMenuItem, Commands.ZoomEnabled);
  show(ZoomOutMenuItem, Commands.ZoomEnabled);
  show(GprSettingsMenuItem, Commands.GprSettingsEnabled);
  show(RunMenuItem, Commands.RunEnabled);
  // The binding needs a second condition here: it is greyed while a tool dialog is shown, even if
  // the binding itself is enabled.
  show(SnapMenuItem, BindingActionEnabled && !Commands.ToolDialogShown);
  // 12. Simple mode offers neither the settings nor the binding.
  if (GprSettingsMenuItem) GprSettingsMenuItem->SetVisible(!simple);
  if (SnapMenuItem) SnapMenuItem->SetVisible(!simple);
  if (LanguageMenu) LanguageMenu->SetVisible(Commands.LanguageVisible);
  // The language marks, the window list and the tool bar are refreshed along with the states, so
  // one call brings the whole command display up to date.
  ShowLanguageChecks();
  ShowWindowList();
  ShowToolBarStates();
}

RESOURCESTRING(SFileMenu, "&File");
RESOURCESTRING(SCreateItem, "Create");
RESOURCESTRING(SOpenItem, "Open");
RESOURCESTRING(SCreateAutoItem, "Create automatically");
RESOURCESTRING(SOpenRecentItem, "Open Recent");
RESOURCESTRING(SCloseItem, "Close");
RESOURCESTRING(SSaveItem, "Save");
RESOURCESTRING(SSaveAsItem, "Save As");
RESOURCESTRING(SExportItem, "Export");
RESOURCESTRING(SExportBitmapItem, "to bitmap");
RESOURCESTRING(SExportTextItem, "to text");
RESOURCESTRING(SExportSegYItem, "to SEG-Y");
RESOURCESTRING(SImportItem, "Import");
RESOURCESTRING(SImportSegYItem, "from SEG-Y");
RESOURCESTRING(SPrintItem, "Print");
RESOURCESTRING(SExitItem, "Exit");

// A null caption makes a separator and a null run leaves the item without a click handler, as for
// the parents of submenus. The new item belongs to the main window and is returned so that the
// caller can keep it for later state changes.
TMenuItem* DUvova3DuruZuza::AddMenuItem(TMenuItem* parent, const TResourceString* caption, WORD shortCut,
                                        std::function<void()> run) {
  auto* item = TComponent::Create<TMenuItem>(this);
  item->SetCaption(caption ? LoadResString(*caption) : QStringLiteral("-"));
  // The address of the resource is kept, not its text, so ReloadMenuTexts can load it again in
  // another language. The resource must therefore outlive the menu. Separators have no text to
  // reload and are not recorded.
  if (caption) MenuTexts.emplace_back(item, caption);
  item->SetShortCut(shortCut);
  if (run) item->OnClick = [run](TObject*) { run(); };
  parent->Add(item);
  return item;
}

void DUvova3DuruZuza::CreateFileMenu() {
  // The menu bar is created here if there is none. CreateMainMenus uses it without a test, so this
  // method has to run before that one.
  if (!MainMenu) MainMenu = TComponent::Create<TMainMenu>(this);
  FileMenu = TComponent::Create<TMenuItem>(this);
  FileMenu->SetCaption(LoadResString(SFileMenu));
  MenuTexts.emplace_back(FileMenu, &SFileMenu);
  MainMenu->Items()->Add(FileMenu);
  auto add = [this](TMenuItem* parent, const TResourceString* caption, TShortCut shortCut, std::function<void()> run) {
    return AddMenuItem(parent, caption, shortCut, std::move(run));
  };
  CreateMenuItem = add(FileMenu, &SCreateItem, ShortCut('N', {ssCtrl}), [this] { CreateActionExecute(); });
  OpenMenuItem = add(FileMenu, &SOpenItem, ShortCut('O', {ssCtrl}), [this] { OpenActionExecute(); });
  OpenRecentMenu = add(FileMenu, &SOpenRecentItem, scNone, nullptr);
  // All entries for recent files are made once, hidden and without a name; ShowRecentFiles later
  // fills and reveals them. They are not entered in MenuTexts, so a language switch leaves the
  // file names in place.
  for (int i = 0; i < RecentFilesCount; ++i) {
    auto* item = TComponent::Create<TMenuItem>(this);
    item->SetCaption(RecentFileCaption(i + 1, QString()));
    // The caption is read at the moment of the click, so the handler follows whatever file the
    // entry shows by then.
    item->OnClick = [this, item](TObject*) { ReopenMenu1Click(item->Caption()); };
    item->SetVisible(false);
    OpenRecentMenu->Add(item);
  }
  add(FileMenu, nullptr, scNone, nullptr);
  add(FileMenu, &SCloseItem, scNone, [this] { CloseActionExecute(); });
  SaveMenuItem = add(FileMenu, &SSaveItem, ShortCut('S', {ssCtrl}), [this] { SaveActionExecute(this); });
  SaveAsMenuItem = add(FileMenu, &SSaveAsItem, scNone, [this] { SaveAsActionExecute(); });
  ExportMenu = add(FileMenu, &SExportItem, scNone, nullptr);
  add(ExportMenu, &SExportBitmapItem, scNone, [this] { ToBMPExportViewMenuClick(); });
  add(ExportMenu, &SExportTextItem, scNone, [this] { ToMatExportViewMenuClick(); });
  add(ExportMenu, &SExportSegYItem, scNone, [this] { ToSEGYExportViewMenuClick(); });
  ImportMenu = add(FileMenu, &SImportItem, scNone, nullptr);
  add(ImportMenu, &SImportSegYItem, scNone, [this] { ImportFromSEGActionExecute(); });
  add(FileMenu, nullptr, scNone, nullptr);
  PrintMenuItem = add(FileMenu, &SPrintItem, scNone, [this] { PrintActionExecute(); });
  add(FileMenu, nullptr, scNone, nullptr);
  add(FileMenu, &SExitItem, scNone, [this] { ExitActionExecute(); });
  // The automatic create (Shift+F10): a menu key works on a shown item only.
  CreateAutoMenuItem =
      add(FileMenu, &SCreateAutoItem, ShortCut(VK_F1 + 9, {ssShift}), [this] { CreateAutoActionExecute(); });
}

RESOURCESTRING(SPreferencesMenu, "Preferences");
RESOURCESTRING(SGeneralPreferencesItem, "General Preferences");
RESOURCESTRING(SLanguageMenu, "Language");
RESOURCESTRING(SEnglishItem, "English");
RESOURCESTRING(SItalianItem, "Italian");
RESOURCESTRING(SGermanItem, "German");
RESOURCESTRING(SFrenchItem, "French");
RESOURCESTRING(SUkrainianItem, "Ukrainian");
RESOURCESTRING(SPolishItem, "Polish");
RESOURCESTRING(SSpanishItem, "Spanish");
RESOURCESTRING(SChineseItem, "Chinese");
RESOURCESTRING(STurkishItem, "Turkish");
RESOURCESTRING(SRussianItem, "Russian");
RESOURCESTRING(SWindowMenu, "Window");
RESOURCESTRING(SCascadeItem, "Cascade");
RESOURCESTRING(SArrangeIconsItem, "Arrange Icons");
RESOURCESTRING(SMinimizeAllItem, "Minimize All");
RESOURCESTRING(STiledVerticallyItem, "Tiled Vertically");
RESOURCESTRING(STiledHorizontallyItem, "Tiled Horizontally");
RESOURCESTRING(SZoomInItem, "Zoom In");
RESOURCESTRING(SZoomOutItem, "Zoom Out");
RESOURCESTRING(SHelpMenu, "Help");
RESOURCESTRING(SAboutItem, "About");

namespace {

struct TLanguageItem {
  const TResourceString* caption;
  int localeId;
};

// The Language menu in its order, each item with the locale it switches to.
constexpr TLanguageItem kLanguageMenu[] = {
    {&SEnglishItem, 1033}, {&SItalianItem, 16}, {&SGermanItem, 7},  {&SFrenchItem, 12},   {&SUkrainianItem, 34},
    {&SPolishItem, 21},    {&SSpanishItem, 1034}, {&SChineseItem, 2052}, {&STurkishItem, 1055}, {&SRussianItem, 25}};
// CreateMainMenus stores one item per row in LanguageItems under the row's index, so the table and
// kLanguageCount have to agree; a mismatch stops the build.
static_assert(std::size(kLanguageMenu) == DUvova3DuruZuza::kLanguageCount);

}  // namespace

// Adds the menus that follow File on the bar, in the order of the calls, and finally connects the
// refresh to changes of the active window.
void DUvova3DuruZuza::CreateMainMenus() {
  auto menu = [this](const TResourceString& caption) {
    auto* item = TComponent::Create<TMenuItem>(this);
    item->SetCaption(LoadResString(caption));
    // The address stays valid after the call because the captions passed in are resources at file
    // level, not temporaries.
    MenuTexts.emplace_back(item, &caption);
    MainMenu->Items()->Add(item);
    return item;
  };
  PreferencesMenu = menu(SPreferencesMenu);
  GeneralPreferencesMenuItem =
      AddMenuItem(PreferencesMenu, &SGeneralPreferencesItem, scNone, [this] { GeneralPreferencesActionExecute(); });
  LanguageMenu = AddMenuItem(PreferencesMenu, &SLanguageMenu, scNone, nullptr);
  for (size_t i = 0; i < std::size(kLanguageMenu); ++i) {
    const int localeId = kLanguageMenu[i].localeId;
    TMenuItem* item = AddMenuItem(LanguageMenu, kLanguageMenu[i].caption, scNone, [this, localeId] {
      // The marks are set again even when the switch fails: FLanguage is then unchanged, and the
      // mark returns to the language still in force.
      SwitchLanguage(localeId);
      ShowLanguageChecks();
    });
    // The tag holds the locale that ShowLanguageChecks compares with FLanguage: German carries 7
    // and is marked while FLanguage is 7.
    item->SetTag(localeId);
    item->SetRadioItem(true);
    LanguageItems[i] = item;
  }

  WindowMenu = menu(SWindowMenu);
  AddMenuItem(WindowMenu, &SCascadeItem, scNone, [this] { CascadeActionExecute(); });
  AddMenuItem(WindowMenu, &SArrangeIconsItem, scNone, [this] { ArrangeIconsActionExecute(); });
  AddMenuItem(WindowMenu, &SMinimizeAllItem, scNone, [this] { MinimizeAllActionExecute(); });
  AddMenuItem(WindowMenu, &STiledVerticallyItem, scNone, [this] { TiledVerticalActionExecute(); });
  AddMenuItem(WindowMenu, &STiledHorizontallyItem, scNone, [this] { TiledHorizontalActionExecute(); });
  AddMenuItem(WindowMenu, nullptr, scNone, nullptr);
  ZoomInMenuItem = AddMenuItem(WindowMenu, &SZoomInItem, scNone, [this] { ZoomInActionExecute(); });
  ZoomOutMenuItem = AddMenuItem(WindowMenu, &SZoomOutItem, scNone, [this] { ZoomOutActionExecute(); });
  // ShowWindowList appends the open windows at the end of this menu, so this separator must stay
  // the last fixed entry.
  AddMenuItem(WindowMenu, nullptr, scNone, nullptr);

  HelpMenu = menu(SHelpMenu);
  AddMenuItem(HelpMenu, &SAboutItem, scNone, [this] { About1Click(); });

  OnActiveMDIChildChange = [this](TObject*) { Updatemenu(); };
  // Gives the new items the states Commands holds now, without computing them; the handler above
  // takes over at the next change of window.
  ShowCommandStates();
}

void DUvova3DuruZuza::ShowLanguageChecks() {
  for (TMenuItem* item : LanguageItems)
    if (item) item->SetChecked(item->Tag() == FLanguage);
}

// Rebuilds the list from nothing each time, so captions, order and the mark follow the windows now
// open. Before the Window menu exists it does nothing.
void DUvova3DuruZuza::ShowWindowList() {
  if (!WindowMenu) return;
  for (TMenuItem* item : WindowListItems) {
    // The item leaves the menu before it is freed, so the menu does not keep a pointer to a dead
    // entry.
    WindowMenu->Remove(item);
    item->Free();
  }
  WindowListItems.clear();
  // Any kind of child window may be active here; if it is not in the list, no entry is marked.
  const TForm* active = ActiveMDIChild();
  for (TView2DForm* window : RadargramWindows()) {
    auto* item = TComponent::Create<TMenuItem>(this);
    item->SetCaption(window->Caption());
    item->SetChecked(window == active);
    // The handler holds a bare pointer, so the list has to be rebuilt when a window goes, before
    // its entry can be chosen.
    item->OnClick = [window](TObject*) { window->Show(); };
    WindowMenu->Add(item);
    WindowListItems.push_back(item);
  }
}

// Reaches the items with a fixed caption only; the entries for windows and recent files carry
// names that need no translation.
void DUvova3DuruZuza::ReloadMenuTexts() {
  for (const auto& [item, caption] : MenuTexts) item->SetCaption(LoadResString(*caption));
}

void DUvova3DuruZuza::CascadeActionExecute() { Cascade(); }

void DUvova3DuruZuza::ArrangeIconsActionExecute() { ArrangeIcons(); }

void DUvova3DuruZuza::MinimizeAllActionExecute() {
  // The order changes as each minimised window passes the activation on: the
  // windows are taken as they are now.
  std::vector<TForm*> children;
  for (int i = 0; i < MDIChildCount(); ++i) children.push_back(MDIChildren(i));
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->SetWindowState(wsMinimized);
}

void DUvova3DuruZuza::TiledVerticalActionExecute() { Tile(tbVertical); }

void DUvova3DuruZuza::TiledHorizontalActionExecute() { Tile(tbHorizontal); }

void DUvova3DuruZuza::ZoomInActionExecute() {
  // Without an active radargram window the command does nothing.
  if (TView2DForm* window = ActiveRadargramWindow()) window->Zooming(true);
}

void DUvova3DuruZuza::ZoomOutActionExecute() {
  if (TView2DForm* window = ActiveRadargramWindow()) window->Zooming(false);
}

void DUvova3DuruZuza::About1Click() { ShowAbout(); }

// Reuses the entries made by CreateFileMenu. With three files in the history the first three are
// shown, numbered 1 to 3, and the rest are hidden with an empty name; files beyond the number of
// entries are not shown.
void DUvova3DuruZuza::ShowRecentFiles() {
  if (!OpenRecentMenu) return;
  for (int i = 0; i < OpenRecentMenu->Count(); ++i) {
    TMenuItem* item = OpenRecentMenu->Items(i);
    // Tested before the history is indexed, so an entry past its end gets an empty name instead of
    // reading outside the list.
    const bool used = i < Settings.History.size();
    item->SetCaption(RecentFileCaption(i + 1, used ? Settings.History[i] : QString()));
    item->SetVisible(used);
  }
}
