#pragma once
// The dialogs that ask where the lost data files of a site went while a project
// file is read. TProjectFileNameForm lists the lost files and lets the user
// point each one, or each lost folder at once, to its new place; when the
// site's reference profile stays lost, TProjectFileEtalonForm asks for a new
// reference among the files that are available.
//
// Contract with the reader, per site with lost files: fill siteETALONFILENAME_new
// (the site's reference), PathOlds (the lost files), PathNews (as many empty
// names), EtalonSL ("1" for the reference, "0" otherwise), AllOk (the files
// found) and the caption; ShowModal; repeat while it returns mrRetry; on mrOk
// take PathNews (empty = dropped) and siteETALONFILENAME_new.
//
// The forms are made once and reused: the lists keep their contents between
// showings (the caller fills them anew), LastDirOpenDialog carries over.
//
// Ownership: the owner given frees each form; the name form owns its rows.
// Rows are made as a list first needs them and kept: a list shown again, or
// re-pointed to a new folder, takes the rows it has, and the rows a shorter
// list leaves are hidden. Freeing one child of a box of many costs the whole
// box, so freeing thousands of rows one by one would cost their square.
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TOpenDialog;
class TScrollBox;

RESOURCESTRING(SSomeProfilesWereLost, "Some Profiles in %s were lost");
RESOURCESTRING(SSelectDirectory, "Select Directory");
RESOURCESTRING(SSetUpReferenceProfile, "Set up Reference profile!");
RESOURCESTRING(SEtalonFormCaption, "Set the Reference profile");
RESOURCESTRING(SLostFilesCaption, "Some Profiles was lost");

// The background of the reference profile's rows and of the reference list.
inline constexpr TColor LostReferenceColor = static_cast<TColor>(0xC0FFFF);

class TProjectFileEtalonForm : public TForm, public ILanguageForm {
public:
  explicit TProjectFileEtalonForm(TComponent* AOwner);

  QString WindowClassName() const override { return QStringLiteral("TProjectFileEtalonForm"); }
  void ReloadTexts() override { SetCaption(LoadResString(SEtalonFormCaption)); }

  TComboBox* cbEtalon = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;  // hidden

  // "Ok": an empty choice is refused with "Set up Reference profile!" and the
  // result mrRetry (ask again); otherwise the button's mrOk stands.
  void OkButtonClick();
};

class TProjectFileNameForm : public TForm, public ILanguageForm {
public:
  TProjectFileNameForm(TComponent* AOwner, TProjectFileEtalonForm* etalonForm);

  QString WindowClassName() const override { return QStringLiteral("TProjectFileNameForm"); }
  void ReloadTexts() override { SetCaption(LoadResString(SLostFilesCaption)); }

  QString LastDirOpenDialog;
  QStringList PathOlds, PathNews, EtalonSL, AllOk, PathDirOlds, PathDirNews;
  QString siteETALONFILENAME_new;
  // The main window's last project folder, asked when LastDirOpenDialog is
  // still empty at a showing; empty function: none.
  std::function<QString()> MainLastFolderPrj;

  TScrollBox* ScrollBox1 = nullptr;  // file rows
  TScrollBox* ScrollBox2 = nullptr;  // folder rows
  TButton* OkButton = nullptr;
  TOpenDialog* OpenDialog = nullptr;

  // The rows as shown: left the lost name, right the new one, and the browse
  // button of each right box.
  const std::vector<TEdit*>& LostFileEdits() const { return fileRows_.lefts; }
  const std::vector<TEdit*>& NewFileEdits() const { return fileRows_.rights; }
  const std::vector<TButton*>& FileButtons() const { return fileRows_.buttons; }
  const std::vector<TEdit*>& LostDirEdits() const { return dirRows_.lefts; }
  const std::vector<TEdit*>& NewDirEdits() const { return dirRows_.rights; }
  const std::vector<TButton*>& DirButtons() const { return dirRows_.buttons; }

  void FormShow();
  // Fills the file rows (one per lost file) from PathOlds and PathNews; with
  // collectDirs each lost file without a new name adds its folder to
  // PathDirOlds once.
  void BuildFileRows(bool collectDirs);
  // The open dialog in LastDirOpenDialog; a chosen file becomes the box's text.
  void FileButtonClick(TEdit* edit);
  // The folder dialog; a chosen folder becomes the box's text and
  // LastDirOpenDialog, and re-points the files of that row's lost folder.
  void DirButtonClick(TEdit* edit);
  // Every lost file in oldDir (its folder with the trailing delimiter) gets
  // newDir + its file name; the file rows are filled again.
  void ApplyDirMapping(const QString& oldDir, const QString& newDir);
  // The sub-folder of LastDirOpenDialog whose name equals the last part of dir,
  // letter case ignored; empty when there is none. The process's current folder
  // is left alone.
  QString FindSameNamedFolder(const QString& dir) const;
  // The right-hand file boxes replace PathNews entry by entry.
  void CollectNewPaths();
  // "Continue": see the contract above; the reference dialog is shown when the
  // reference stays without a new name and files are available.
  void OkButtonClick();

private:
  // The rows of one box: the shown ones, and every one made (the shown ones
  // first).
  struct TRows {
    TScrollBox* box = nullptr;
    bool folders = false;
    std::vector<TEdit*> lefts, rights;
    std::vector<TButton*> buttons;
    std::vector<TEdit*> madeLefts, madeRights;
    std::vector<TButton*> madeButtons;
  };
  // Shows count rows of rows.box, making the ones missing and hiding the rest.
  void ShowRows(TRows& rows, int count);
  // One row of two boxes and a browse button in rows.box, at the next row.
  void MakeRow(TRows& rows);
  // The texts of a shown row; a reference row has the reference's background.
  static void FillRow(const TRows& rows, int row, const QString& left, const QString& right, bool reference);

  TProjectFileEtalonForm* etalonForm_;
  TRows fileRows_, dirRows_;
};
