/*
 * Lets tests reach members of a running TViviraMainForm under the members' own names. MainProbe()
 * takes the form and returns a probe whose constructor ties each reference to the form's member,
 * so a read or a write through the probe acts on the form itself. The tie is made once and the
 * probe keeps no pointer to the form, so it must not be used after the form is freed.
 */
#pragma once
// The tests' view of the planning program's main window: its controls and
// state, which the window keeps to itself, by their names. A test reads what
// the user sees through them (captions, checks, enabled items) and works the
// controls as the user would.

#include "project/main_form.h"
#include "tests/plan/project_form_probe.h"

struct TViviraMainFormProbe {
  // The names in this list must match real members of the form, so a member renamed there stops
  // the build here. A new member needs two entries, one in this list and one declaration below.
  explicit TViviraMainFormProbe(TViviraMainForm& form)
      : ViviraIni(form.ViviraIni),
        ProgramFolder(form.ProgramFolder),
        Settings(form.Settings),
        FileNameOpenProject(form.FileNameOpenProject),
        ActionList1(form.ActionList1),
        Actions(form.Actions),
        MainMenu1(form.MainMenu1),
        ProjectMenu(form.ProjectMenu),
        OpenRecentItem(form.OpenRecentItem),
        ReopenMenu(form.ReopenMenu),
        ExportItem(form.ExportItem),
        PreferencesMenu(form.PreferencesMenu),
        LanguagesItem(form.LanguagesItem),
        WindowMenu(form.WindowMenu),
        HelpMenu(form.HelpMenu),
        CommandItems(form.CommandItems),
        ToolBar1(form.ToolBar1),
        CommandButtons(form.CommandButtons),
        SeparatorButton(form.SeparatorButton),
        ButtonPanel(form.ButtonPanel),
        ToolBarCorner(form.ToolBarCorner),
        ProfileNumberSpeedButton(form.ProfileNumberSpeedButton),
        ProportionalSpeedButton(form.ProportionalSpeedButton),
        ZoomSpeedButton(form.ZoomSpeedButton),
        ProfileNumberPopup(form.ProfileNumberPopup),
        ProportionalPopup(form.ProportionalPopup),
        ZoomPopup(form.ZoomPopup),
        LogoImage(form.LogoImage),
        Language(form.Language),
        LanguageMenu(form.LanguageMenu),
        AcquisitionLinkToTalvorn3(form.AcquisitionLinkToTalvorn3) {}

  // decltype takes the member's declared type from the form, so a change of type there needs no
  // edit here. The added & matters for a member that is a pointer: the probe then refers to the
  // pointer itself and sees a later reassignment, where a copy would keep the old target.
  decltype(TViviraMainForm::ViviraIni)& ViviraIni;
  decltype(TViviraMainForm::ProgramFolder)& ProgramFolder;
  decltype(TViviraMainForm::Settings)& Settings;
  decltype(TViviraMainForm::FileNameOpenProject)& FileNameOpenProject;
  decltype(TViviraMainForm::ActionList1)& ActionList1;
  decltype(TViviraMainForm::Actions)& Actions;
  decltype(TViviraMainForm::MainMenu1)& MainMenu1;
  decltype(TViviraMainForm::ProjectMenu)& ProjectMenu;
  decltype(TViviraMainForm::OpenRecentItem)& OpenRecentItem;
  decltype(TViviraMainForm::ReopenMenu)& ReopenMenu;
  decltype(TViviraMainForm::ExportItem)& ExportItem;
  decltype(TViviraMainForm::PreferencesMenu)& PreferencesMenu;
  decltype(TViviraMainForm::LanguagesItem)& LanguagesItem;
  decltype(TViviraMainForm::WindowMenu)& WindowMenu;
  decltype(TViviraMainForm::HelpMenu)& HelpMenu;
  decltype(TViviraMainForm::CommandItems)& CommandItems;
  decltype(TViviraMainForm::ToolBar1)& ToolBar1;
  decltype(TViviraMainForm::CommandButtons)& CommandButtons;
  decltype(TViviraMainForm::SeparatorButton)& SeparatorButton;
  decltype(TViviraMainForm::ButtonPanel)& ButtonPanel;
  decltype(TViviraMainForm::ToolBarCorner)& ToolBarCorner;
  decltype(TViviraMainForm::ProfileNumberSpeedButton)& ProfileNumberSpeedButton;
  decltype(TViviraMainForm::ProportionalSpeedButton)& ProportionalSpeedButton;
  decltype(TViviraMainForm::ZoomSpeedButton)& ZoomSpeedButton;
  decltype(TViviraMainForm::ProfileNumberPopup)& ProfileNumberPopup;
  decltype(TViviraMainForm::ProportionalPopup)& ProportionalPopup;
  decltype(TViviraMainForm::ZoomPopup)& ZoomPopup;
  decltype(TViviraMainForm::LogoImage)& LogoImage;
  decltype(TViviraMainForm::Language)& Language;
  decltype(TViviraMainForm::LanguageMenu)& LanguageMenu;
  decltype(TViviraMainForm::AcquisitionLinkToTalvorn3)& AcquisitionLinkToTalvorn3;
};

// Returning by value is cheap and keeps the ties, because a copied probe refers to the same form
// members. Reference members cannot be tied again, so a probe cannot be assigned to another one;
// make a new probe for another form.
inline TViviraMainFormProbe MainProbe(TViviraMainForm& form) { return TViviraMainFormProbe(form); }
