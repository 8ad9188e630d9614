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
// Ownership: the owner given frees each form; the name form owns its row
// widgets. A list may hold a hundred thousand names (a survey disk that is not
// plugged in): its rows are data, and widgets exist only for the rows in view
// (TLostNameRows), so that showing, scrolling and freeing the form cost the
// same however long the list is.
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

// One box of lost names: each row a lost name (read only), its new name and
// a "..." button to choose one; the reference's rows have LostReferenceColor.
// The rows are held as data; a pool of row widgets, as many as the box's
// height can show plus two, stands at the rows in view and is filled again
// when the box scrolls or is resized. Row r stands at RowTop + RowHeight r on
// the box's surface, and the surface's height is that of all the rows, as if
// every row had its widgets. What the user types into a new name is stored
// into that row at once.
class TLostNameRows {
public:
  static constexpr int RowTop = 24;
  static constexpr int RowHeight = 25;

  TLostNameRows() = default;
  ~TLostNameRows();
  TLostNameRows(const TLostNameRows&) = delete;
  TLostNameRows& operator=(const TLostNameRows&) = delete;

  // The box the rows stand in, the owner of their widgets, and what a row's
  // "..." button does (given the row).
  void Attach(TComponent* owner, TScrollBox* box, std::function<void(int row)> browse);
  // The rows anew: lost[i] with newNames.value(i), reference rows where
  // reference[i].
  void Fill(const QStringList& lost, const QStringList& newNames, std::vector<bool> reference);

  int Count() const { return static_cast<int>(lost_.size()); }
  QString LostName(int row) const { return lost_.value(row); }
  QString NewName(int row) const { return newNames_.value(row); }
  // Stores a row's new name and shows it when the row is in view.
  void SetNewName(int row, const QString& name);

  // Scrolls the row into view and gives the widget that shows it: the lost
  // name, the new name, the "..." button (nullptr for a row out of range).
  TEdit* LostEditOfRow(int row);
  TEdit* NewEditOfRow(int row);
  TButton* ButtonOfRow(int row);

private:
  struct TRowWidgets {
    TEdit* lost = nullptr;
    TEdit* found = nullptr;
    TButton* browse = nullptr;
    int row = -1;  // the row shown, -1 none
  };
  // Makes the pool as large as the box's height needs.
  void GrowPool();
  // Each slot of the pool to the row of the rows in view it takes (row r
  // takes slot r modulo the pool's size, so that a scroll of one row refills
  // one slot), the others hidden.
  void ShowRowsInView();
  void FillSlot(TRowWidgets& slot, int row);
  // The slot showing row after scrolling it into view; nullptr when none does.
  TRowWidgets* SlotOfRow(int row);

  TComponent* owner_ = nullptr;
  TScrollBox* box_ = nullptr;
  std::function<void(int)> browse_;
  QStringList lost_, newNames_;
  std::vector<bool> reference_;
  std::vector<TRowWidgets> pool_;
  // The widgets are being filled: their changes are not the user's.
  bool filling_ = false;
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

  // The file rows (one per lost file) and the folder rows.
  TLostNameRows& FileRows() { return fileRows_; }
  TLostNameRows& DirRows() { return dirRows_; }

  void FormShow();
  // Fills the file rows (one per lost file) from PathOlds and PathNews; with
  // collectDirs each lost file without a new name adds its folder to
  // PathDirOlds once.
  void BuildFileRows(bool collectDirs);
  // The open dialog in LastDirOpenDialog; a chosen file becomes the file
  // row's new name.
  void FileButtonClick(int row);
  // The folder dialog; a chosen folder becomes the folder row's new name and
  // LastDirOpenDialog, and re-points the files of that row's lost folder.
  void DirButtonClick(int row);
  // Every lost file in oldDir (its folder with the trailing delimiter) gets
  // newDir + its file name, in PathNews and in its row; the other rows keep
  // what they hold.
  void ApplyDirMapping(const QString& oldDir, const QString& newDir);
  // The sub-folder of LastDirOpenDialog whose name equals the last part of dir,
  // letter case ignored; empty when there is none. The process's current folder
  // is left alone.
  QString FindSameNamedFolder(const QString& dir) const;
  // The file rows' new names replace PathNews entry by entry.
  void CollectNewPaths();
  // "Continue": see the contract above; the reference dialog is shown when the
  // reference stays without a new name and files are available.
  void OkButtonClick();

private:
  TProjectFileEtalonForm* etalonForm_;
  TLostNameRows fileRows_, dirRows_;
};
