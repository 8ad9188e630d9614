// The main window's own state as the tests of its commands read and set it:
// what the menus, the tool bar, the status bar and the radar discovery hold,
// which no other part of the program reaches. Always the running MainWindow.
#pragma once

#include "acquisition/main_form.h"

// Hands tests direct references to members of the running main window, so they can read and change
// its state in place. Each accessor looks MainWindow up anew at the call and keeps nothing itself,
// so it follows a window created later. Call one only between CreateMainWindow and the window's
// Free: MainWindow is dereferenced without a null check, and a reference kept past Free dangles.
class TMainWindowProbe {
public:
  // The return type is auto& here and below because plain auto would return a copy, and a test's
  // write would then miss the window. A caller who wants to write through a stored result must
  // also declare it auto&.
  static auto& Commands() { return MainWindow->Commands; }
  static auto& ListOfTools() { return MainWindow->ListOfTools; }
  // The modelled profile test looks up the F2 item here with ShortCut(VK_F1 + 1, {}) and clicks
  // that same item twice, to start and to stop recording.
  static auto& MainMenu() { return MainWindow->MainMenu; }
  static auto& RunMenuItem() { return MainWindow->RunMenuItem; }
  static auto& TimerPing() { return MainWindow->TimerPing; }
  static auto& ResumeWatch() { return MainWindow->ResumeWatch; }
  // The status tests copy this pointer once in SetUp, after the window is shown, so the bar must
  // stay the same object until TearDown.
  static auto& StatusBar() { return MainWindow->StatusBar; }
  static auto& ToolBar() { return MainWindow->ToolBar; }
  static auto& ResultCheckingTCP() { return MainWindow->ResultCheckingTCP; }
  static auto& PalImageList() { return MainWindow->PalImageList; }
  static auto& LanguageItems() { return MainWindow->LanguageItems; }
  static auto& GprSettingsMenuItem() { return MainWindow->GprSettingsMenuItem; }
  static auto& ListOfMedium() { return MainWindow->ListOfMedium; }
  static auto& GeneralPreferencesMenuItem() { return MainWindow->GeneralPreferencesMenuItem; }
  static auto& WindowListItems() { return MainWindow->WindowListItems; }
  static auto& PreferencesMenu() { return MainWindow->PreferencesMenu; }
  static auto& OpenMenuItem() { return MainWindow->OpenMenuItem; }
  // Tests dereference this once and keep the result while radargram windows open and close, so the
  // panel must outlive those windows.
  static auto& InfoPanel() { return MainWindow->InfoPanel; }
  static auto& ToolBarSizeMenuItem() { return MainWindow->ToolBarSizeMenuItem; }
  static auto& SaveMenuItem() { return MainWindow->SaveMenuItem; }
  static auto& PalArray() { return MainWindow->PalArray; }
  static auto& OpenRecentMenu() { return MainWindow->OpenRecentMenu; }
  static auto& ListOfPresets() { return MainWindow->ListOfPresets; }
  static auto& ReserverRadarParam() { return MainWindow->ReserverRadarParam; }
  static auto& PresetsPopupMenu() { return MainWindow->PresetsPopupMenu; }
  static auto& PredCountUSBdevices() { return MainWindow->PredCountUSBdevices; }
  static auto& LastCreateSaveStartYShift() { return MainWindow->LastCreateSaveStartYShift; }
  static auto& LanguageMenu() { return MainWindow->LanguageMenu; }
  static auto& FileActionsEnabled() { return MainWindow->FileActionsEnabled; }
  static auto& strComNumber() { return MainWindow->strComNumber; }
  static auto& predLastCreateSaveStartYShift() { return MainWindow->predLastCreateSaveStartYShift; }
  static auto& isDeleteDeviceRunned() { return MainWindow->isDeleteDeviceRunned; }
  static auto& CountUSBdevices() { return MainWindow->CountUSBdevices; }
  static auto& BindingActionEnabled() { return MainWindow->BindingActionEnabled; }
  static auto& CreateMenuItem() { return MainWindow->CreateMenuItem; }
  static auto& CreateAutoMenuItem() { return MainWindow->CreateAutoMenuItem; }
  static auto& ExportMenu() { return MainWindow->ExportMenu; }
  static auto& ImportMenu() { return MainWindow->ImportMenu; }
  static auto& SaveAsMenuItem() { return MainWindow->SaveAsMenuItem; }
  static auto& PrintMenuItem() { return MainWindow->PrintMenuItem; }
  static auto& AcquisitionMenu() { return MainWindow->AcquisitionMenu; }
  static auto& SnapMenuItem() { return MainWindow->SnapMenuItem; }
  static auto& FileMenu() { return MainWindow->FileMenu; }
  static auto& WindowMenu() { return MainWindow->WindowMenu; }
  static auto& HelpMenu() { return MainWindow->HelpMenu; }
  static auto& ZoomInMenuItem() { return MainWindow->ZoomInMenuItem; }
  static auto& ZoomOutMenuItem() { return MainWindow->ZoomOutMenuItem; }
};
