#pragma once
// TNewProjectPropertyForm: the dialog that names a new project and its folder
// ("Create Project"), or, for a project window that has no data folder yet,
// fixes where the acquisition program stores what it records next ("Add to
// project"). The data folder, the file-name prefix and the running number are
// shared with the acquisition program through "talvorn3.ini" in the program
// folder (section "General": "LastFolder", "PrefixFiles", "CountFiles"; every
// other key of the file is kept).
//
// It is the program's INewProjectDialog (new_project_dialog.h): the start-up
// puts it in the program's context, and it leaves its place there when it goes.
//
// How a caller uses it:
//   form->isPrjOpen = false;               // create mode; true: add to project
//   form->PrjOpenName = ...;               // add-to-project mode only: the project's
//                                          // file name without folder and extension
//   if (form->ShowModal() == mrOk) {
//     form->Project_LastFolder             // the project folder (trailing '/')
//     form->ProjectName()                  // the project name
//     form->ProjectFileName()              // folder + name + ".mpsgpr"
//     form->Ferun3_LastFolder              // the data folder, folder + name + "/", created
//   }
// Every showing re-reads "talvorn3.ini" and fills the boxes again; Cancel
// changes nothing on disk. OK is refused, with a message, while the name is
// empty or holds a folder delimiter, while (create mode only) the project file
// already exists, and when the data folder cannot be created.
//
// The main window is reached through the program's context as its
// IProjectNaming (its project window counter and its last project folder);
// without one the null host serves.
//
// Made once and owned by the application (or the owner given); user-interface
// thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"
#include "project/new_project_dialog.h"

#include <QString>

#include <memory>

class TButton;
class TDigitEdit;
class TEdit;
class TGroupBox;
class TLabel;
class TMemIniFile;
class TMemo;
class TPlanningContext;
class TSpeedButton;

RESOURCESTRING(SNewProjectAddCaption, "Add to project");
RESOURCESTRING(SNewProjectCreateCaption, "Create Project");
RESOURCESTRING(SProjectNameIsPresent, "Project name is present !");
RESOURCESTRING(SProjectNameNotValid, "Project name must not be empty or hold \"/\" or \"\\\" !");
RESOURCESTRING(SDataFolderNotCreated, "Cannot create folder %s");

// The largest running number of a data file the dialog offers.
inline constexpr int MaxDataFileNumber = 1000000;

class TNewProjectPropertyForm : public TForm, public INewProjectDialog, public ILanguageForm {
public:
  TNewProjectPropertyForm(TComponent* AOwner, TPlanningContext& context);
  ~TNewProjectPropertyForm() override;

  QString WindowClassName() const override { return QStringLiteral("TNewProjectPropertyForm"); }
  // The caption of the mode the dialog is in.
  void ReloadTexts() override {
    SetCaption(LoadResString(isPrjOpen ? SNewProjectAddCaption : SNewProjectCreateCaption));
  }

  // "talvorn3.ini", opened when the dialog is shown.
  std::unique_ptr<TMemIniFile> MainIni;
  QString Ferun3_GlobalPrefixFiles;
  int Ferun3_GlobalCountFiles = 0;
  // Set by the caller: true = add-to-project mode, false = create mode.
  bool isPrjOpen = false;
  // Set by the caller in add-to-project mode.
  QString PrjOpenName;
  // The data folder of the recordings (after OK: the project folder + name + "/").
  QString Ferun3_LastFolder;
  // The project folder chosen, with a trailing delimiter (set on OK).
  QString Project_LastFolder;

  TGroupBox* GroupBox1 = nullptr;
  TEdit* ProjectNameEdit = nullptr;
  TMemo* FilePathMemo = nullptr;  // read-only: the folder shown
  TSpeedButton* ChangePathSB = nullptr;
  TEdit* FilePrefixEdit = nullptr;
  TDigitEdit* FileCountDigitEdit = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

  // ---- INewProjectDialog
  void SetCreateMode() override { isPrjOpen = false; }
  void SetAddMode(const QString& projectName) override {
    isPrjOpen = true;
    PrjOpenName = projectName;
  }
  bool Execute() override;
  QString ProjectFolder() const override { return Project_LastFolder; }
  QString DataFolder() const override { return Ferun3_LastFolder; }

  // The project name as typed.
  QString ProjectName() const override;
  // Project_LastFolder + the project name + ".mpsgpr".
  QString ProjectFileName() const;

  void FormShow();
  // The folder dialog; a chosen folder becomes the folder shown and proposes
  // the next free running number of the data files in it.
  void ChangePathSBClick();
  // The number box's value becomes the running number; the box is red while a
  // data file of that number exists in Ferun3_LastFolder.
  void FileCountDigitEditChangeFinish();
  void FileCountDigitEditClick();
  void FilePrefixEditChange();
  void FormCloseQuery(bool& CanClose);
  void FormClose(TCloseAction& Action);
  // Marks the next recording of the acquisition program as a circle profile
  // ("General"/"TypeProfiles" = 1 in "talvorn3.ini").
  void SetFerun3_ini_ARC();

  // The running number after the one in fileName (the decimal number after the
  // prefix in the name without extension; anything else counts as 0) that has
  // no data file (prefix + number + ".dezo") in fileName's folder; never more
  // than MaxDataFileNumber.
  int NextFreeFileNumber(const QString& fileName) const;

private:
  TPlanningContext& context_;
  void ReadTalvorn3Ini();
  // False, after a message, when the file could not be written.
  bool WriteTalvorn3Ini();
};

// The number of "*.dezo" files in folder and all its sub-folders (symbolic
// links to folders are not followed). Pending messages run after each entry.
int CountDataFilesInTree(const QString& folder);
