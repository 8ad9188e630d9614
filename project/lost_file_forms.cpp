/*
 * Lets the user name replacements for a project's lost files and folders. PathOlds, PathNews and
 * EtalonSL run parallel by index and must be filled before TProjectFileNameForm is shown; FormShow
 * then builds the file rows and the folder rows from them. Choosing a folder rewrites the names of
 * the files lost from it. Typed names live in TLostNameRows until Ok copies them back to PathNews
 * and settles the reference profile, asking TProjectFileEtalonForm when a reference row is blank.
 * TLostNameRows shows long lists with a small pool of widgets reused as the box scrolls.
 */
#include "project/lost_file_forms.h"

#include "platform/rtl/paths.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "profiledata/utilits.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

constexpr int RowLeft = 10;
constexpr int RowNewLeft = 300;
constexpr int RowWidth = 280;
constexpr int RowHeight = TLostNameRows::RowHeight;
constexpr int RowTop = TLostNameRows::RowTop;
constexpr int BrowseWidth = 25;

TLabel* NewLabel(TComponent* owner, TWinControl* parent, int left, int top, const QString& text) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  label->SetBounds(left, top, RowWidth, 18);
  label->SetCaption(text);
  return label;
}

}  // namespace

// ---- TLostNameRows --------------------------------------------------------------------------

TLostNameRows::~TLostNameRows() {
  // The box and the row widgets outlive the rows (the form frees its
  // components after its members): they must not call them back as they go.
  for (TRowWidgets& slot : pool_) {
    slot.found->OnChange = nullptr;
    slot.browse->OnClick = nullptr;
  }
  // Without Attach there is no box whose handlers need clearing.
  if (!box_) return;
  box_->OnVertScroll = nullptr;
  box_->OnResize = nullptr;
}

// The handlers capture this, so the object must stay at one address until its destructor clears
// them. No row widgets are made here; the first ShowRowsInView makes them.
void TLostNameRows::Attach(TComponent* owner, TScrollBox* box, std::function<void(int row)> browse) {
  owner_ = owner;
  box_ = box;
  browse_ = std::move(browse);
  box_->OnVertScroll = [this](TObject*) { ShowRowsInView(); };
  box_->OnResize = [this](TObject*) { ShowRowsInView(); };
}

// Attach must have run, as the box is used unchecked below. Short lists are padded to the length
// of lost: missing new names are blank and missing reference marks false, so the folder list can
// pass {} for its marks.
void TLostNameRows::Fill(const QStringList& lost, const QStringList& newNames, std::vector<bool> reference) {
  lost_ = lost;
  newNames_ = newNames;
  newNames_.resize(lost_.size());
  reference_ = std::move(reference);
  reference_.resize(static_cast<size_t>(lost_.size()), false);
  // A slot may get the same row number in the new list; -1 makes ShowRowsInView refill it instead
  // of keeping the old texts.
  for (TRowWidgets& slot : pool_) slot.row = -1;
  // The widgets leave the previous list's rows first (those past this list's
  // end hide), so that the surface can shrink to this list's height; the
  // scroll position may then move, and the rows in view follow it.
  ShowRowsInView();
  // The surface ends with the last row, as it would under every row's widgets.
  box_->SetVertScrollRange(lost_.isEmpty() ? 0 : RowTop + RowHeight * Count());
  ShowRowsInView();
}

void TLostNameRows::SetNewName(int row, const QString& name) {
  if (row < 0 || row >= Count()) return;
  newNames_[row] = name;
  // A row out of view has no slot; its name waits in newNames_ until FillSlot shows it.
  for (TRowWidgets& slot : pool_)
    if (slot.row == row) {
      // filling_ tells OnChange that the text comes from the program and not from typing, so it is
      // not stored again.
      filling_ = true;
      slot.found->SetText(name);
      filling_ = false;
    }
}

void TLostNameRows::GrowPool() {
  // Rows in view: those meeting the box's height from the scroll position on
  // (the visible part is no higher; while the box is hidden Qt keeps the
  // visible part's old size), at most height / RowHeight + 2 of them.
  const auto wanted = static_cast<size_t>(std::max(box_->Height(), 0) / RowHeight + 2);
  while (pool_.size() < wanted) {
    const size_t at = pool_.size();
    TRowWidgets& slot = pool_.emplace_back();
    slot.lost = new TEdit(owner_);
    // Hidden until FillSlot places it, so that a new widget does not show at its default position.
    slot.lost->SetVisible(false);
    slot.lost->SetParent(box_);
    slot.lost->SetReadOnly(true);
    slot.found = new TEdit(owner_);
    slot.found->SetVisible(false);
    slot.found->SetParent(box_);
    // Captures the slot's index and looks its row up when called, because scrolling gives the slot
    // other rows. A spare slot has row -1 and stores nothing.
    slot.found->OnChange = [this, at](TObject*) {
      const TRowWidgets& changed = pool_[at];
      if (!filling_ && changed.row >= 0 && changed.row < Count()) newNames_[changed.row] = changed.found->Text();
    };
    slot.browse = new TButton(owner_);
    slot.browse->SetVisible(false);
    slot.browse->SetParent(box_);
    slot.browse->SetCaption(QStringLiteral("..."));
    slot.browse->OnClick = [this, at](TObject*) {
      const int row = pool_[at].row;
      if (row >= 0 && row < Count() && browse_) browse_(row);
    };
  }
}

void TLostNameRows::FillSlot(TRowWidgets& slot, int row) {
  slot.row = row;
  // Counted from the top of the scrolled surface, not of the visible part, so a slot that keeps
  // its row needs no new bounds when the box scrolls.
  const int top = RowTop + RowHeight * row;
  slot.lost->SetBounds(RowLeft, top, RowWidth, RowHeight);
  slot.found->SetBounds(RowNewLeft, top, RowWidth, RowHeight);
  slot.browse->SetBounds(RowNewLeft + RowWidth, top, BrowseWidth, RowHeight);
  filling_ = true;
  slot.lost->SetText(lost_[row]);
  slot.found->SetText(newNames_[row]);
  filling_ = false;
  // Set for ordinary rows too: a reused slot may still have the colour of a reference row.
  const TColor color = reference_[static_cast<size_t>(row)] ? LostReferenceColor : clWindow;
  if (slot.lost->Color() != color) slot.lost->SetColor(color);
  if (slot.found->Color() != color) slot.found->SetColor(color);
  for (TControl* control : {static_cast<TControl*>(slot.lost), static_cast<TControl*>(slot.found),
                            static_cast<TControl*>(slot.browse)})
    control->SetVisible(true);
}

// Gives each row in view a slot and hides the slots left over. Runs on scrolling, on resizing,
// after Fill and before SlotOfRow hands out a widget; does nothing before Attach.
void TLostNameRows::ShowRowsInView() {
  if (!box_) return;
  GrowPool();
  const TScrollBoxBatch batch(*box_);
  const int height = box_->Height();
  const int position = box_->VertScrollPosition();
  // Above the first row the quotient is zero or negative, and max holds it at row 0.
  const int first = std::max(0, (position - RowTop) / RowHeight);
  // For an empty list this is -1, below first, so the loop hides all slots.
  const int last = std::min(Count() - 1, (position + height - 1 - RowTop) / RowHeight);
  // Row r sits in slot r % poolSize, so a scroll by one row refills one slot and leaves the others
  // alone. With 8 slots and first = 5, slot 5 has row 5 and slot 4 has row 5 + (4 - 5 + 8) % 8 =
  // 12. With first = 6, slot 5 moves on to row 13, while slot 4 keeps row 12.
  const auto poolSize = static_cast<int>(pool_.size());
  for (int at = 0; at < poolSize; ++at) {
    TRowWidgets& slot = pool_[static_cast<size_t>(at)];
    // The row of [first, last] that is at modulo the pool's size.
    const int row = first + ((at - first % poolSize) + poolSize) % poolSize;
    if (row <= last) {
      if (slot.row != row || !slot.found->Visible()) FillSlot(slot, row);
    } else {
      // Forgetting the row makes the slot refill when it is next needed, even for the same row.
      slot.row = -1;
      for (TControl* control : {static_cast<TControl*>(slot.lost), static_cast<TControl*>(slot.found),
                                static_cast<TControl*>(slot.browse)})
        if (control->Visible()) control->SetVisible(false);
    }
  }
}

// Scrolls no further than needed: a row above the view comes to its top edge, one below to its
// bottom edge. The widgets stand for this row just until the next scroll or Fill, so callers
// should not keep them. Null before Attach or for a row outside the list.
TLostNameRows::TRowWidgets* TLostNameRows::SlotOfRow(int row) {
  if (!box_ || row < 0 || row >= Count()) return nullptr;
  const int top = RowTop + RowHeight * row;
  const int position = box_->VertScrollPosition();
  if (top < position)
    box_->SetVertScrollPosition(top);
  else if (top + RowHeight > position + box_->ViewportHeight())
    box_->SetVertScrollPosition(top + RowHeight - box_->ViewportHeight());
  ShowRowsInView();
  for (TRowWidgets& slot : pool_)
    if (slot.row == row) return &slot;
  return nullptr;
}

// Asking for a row's widget can scroll the box, here and in the two methods below.
TEdit* TLostNameRows::LostEditOfRow(int row) {
  TRowWidgets* slot = SlotOfRow(row);
  return slot ? slot->lost : nullptr;
}

TEdit* TLostNameRows::NewEditOfRow(int row) {
  TRowWidgets* slot = SlotOfRow(row);
  return slot ? slot->found : nullptr;
}

TButton* TLostNameRows::ButtonOfRow(int row) {
  TRowWidgets* slot = SlotOfRow(row);
  return slot ? slot->browse : nullptr;
}

// ---- TProjectFileEtalonForm ----------------------------------------------------------------

TProjectFileEtalonForm::TProjectFileEtalonForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(LoadResString(SEtalonFormCaption));
  SetBorderStyle(bsToolWindow);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 420, 170);
  NewLabel(this, this, 16, 10, QStringLiteral("Reference profile was lost"));
  NewLabel(this, this, 16, 40, QStringLiteral("Select new Reference profile"));
  cbEtalon = new TComboBox(this);
  cbEtalon->SetParent(this);
  cbEtalon->SetBounds(16, 62, 380, 25);
  // The same colour marks the reference rows in the list of lost files.
  cbEtalon->SetColor(LostReferenceColor);
  OkButton = new TButton(this);
  OkButton->SetParent(this);
  OkButton->SetBounds(160, 100, 90, 27);
  OkButton->SetCaption(QStringLiteral("Ok"));
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TObject*) { OkButtonClick(); };
  CancelButton = new TButton(this);
  CancelButton->SetParent(this);
  CancelButton->SetBounds(260, 100, 90, 27);
  CancelButton->SetCaption(QStringLiteral("Cancel"));
  CancelButton->SetModalResult(mrCancel);
  CancelButton->SetVisible(false);
}

// An empty choice turns the button's mrOk into mrRetry, on which
// TProjectFileNameForm::OkButtonClick shows this form again.
void TProjectFileEtalonForm::OkButtonClick() {
  if (cbEtalon->Text().isEmpty()) {
    ShowMessage(LoadResString(SSetUpReferenceProfile));
    SetModalResult(mrRetry);
  }
}

// ---- TProjectFileNameForm --------------------------------------------------------------------

TProjectFileNameForm::TProjectFileNameForm(TComponent* AOwner, TProjectFileEtalonForm* etalonForm)
    : TForm(AOwner), etalonForm_(etalonForm) {
  SetCaption(LoadResString(SLostFilesCaption));
  SetBorderStyle(bsSizeToolWin);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 620, 420);
  SetMinHeight(225);

  auto* bottom = new TPanel(this);
  bottom->SetParent(this);
  bottom->SetHeight(44);
  bottom->SetAlign(alBottom);
  OkButton = new TButton(this);
  OkButton->SetParent(bottom);
  OkButton->SetBounds(255, 8, 110, 28);
  OkButton->SetCaption(QStringLiteral("Continue"));
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TObject*) { OkButtonClick(); };

  // The upper box lists the lost folders, and the one made after it fills the remaining space with
  // the lost files.
  ScrollBox2 = new TScrollBox(this);
  ScrollBox2->SetParent(this);
  ScrollBox2->SetHeight(130);
  ScrollBox2->SetAlign(alTop);
  NewLabel(this, ScrollBox2, RowLeft, 4, QStringLiteral("Lost Directories"));
  NewLabel(this, ScrollBox2, RowNewLeft, 4, QStringLiteral("New Directories"));

  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->SetParent(this);
  ScrollBox1->SetAlign(alClient);
  NewLabel(this, ScrollBox1, RowLeft, 4, QStringLiteral("Lost Files"));
  NewLabel(this, ScrollBox1, RowNewLeft, 4, QStringLiteral("New Files"));

  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetTitle(QStringLiteral("Open GPR Files"));
  OpenDialog->SetDefaultExt(QStringLiteral(".dezo"));
  OpenDialog->SetFilter(QStringLiteral("DEZO data|*.dezo|All|*.*"));
  // ofNoChangeDir keeps browsing from changing the process's current folder, on which relative
  // paths depend.
  OpenDialog->SetOptions(OpenDialog->Options() | TOpenOptions{ofNoChangeDir});

  fileRows_.Attach(this, ScrollBox1, [this](int row) { FileButtonClick(row); });
  dirRows_.Attach(this, ScrollBox2, [this](int row) { DirButtonClick(row); });

  OnShow = [this](TObject*) { FormShow(); };
}

// The order matters: the start folder is set first because FindSameNamedFolder searches it, and
// BuildFileRows must collect the lost folders before dirRows_ can show them and fill the file rows
// before a mapping writes into them. The folder lists are cleared so that showing the form again
// does not add to the old ones.
void TProjectFileNameForm::FormShow() {
  if (LastDirOpenDialog.isEmpty() && MainLastFolderPrj) LastDirOpenDialog = MainLastFolderPrj();
  OpenDialog->SetInitialDir(LastDirOpenDialog);
  PathDirOlds.clear();
  PathDirNews.clear();
  BuildFileRows(true);
  dirRows_.Fill(PathDirOlds, PathDirNews, {});
  // A folder is proposed just when a single one is lost; with two or more the user picks each.
  if (PathDirOlds.size() == 1) {
    const QString found = FindSameNamedFolder(PathDirOlds[0]);
    dirRows_.SetNewName(0, found);
    if (!found.isEmpty()) ApplyDirMapping(PathDirOlds[0], found);
  }
}

// Shows the file rows and, when collectDirs is set, lists the folder of each file still without a
// new name, once each in order of appearance. Files /a/1, /a/2 and /b/3 give /a/ and /b/. EtalonSL
// and PathNews may be shorter than PathOlds; value(i) then gives an empty string.
void TProjectFileNameForm::BuildFileRows(bool collectDirs) {
  std::vector<bool> reference(static_cast<size_t>(PathOlds.size()));
  // The folders already listed, to look each lost file's up at once.
  QSet<QString> dirs(PathDirOlds.begin(), PathDirOlds.end());
  for (int i = 0; i < PathOlds.size(); ++i) {
    reference[static_cast<size_t>(i)] = EtalonSL.value(i) == u"1";
    const QString newName = PathNews.value(i);
    if (collectDirs && newName.isEmpty()) {
      const QString dir = ExtractFilePath(PathOlds[i]);
      if (!dirs.contains(dir)) {
        dirs.insert(dir);
        PathDirOlds.append(dir);
        PathDirNews.append(ExtractFilePath(newName));
      }
    }
  }
  fileRows_.Fill(PathOlds, PathNews, std::move(reference));
}

void TProjectFileNameForm::FileButtonClick(int row) {
  OpenDialog->SetInitialDir(LastDirOpenDialog);
  // The name goes to the row alone and reaches PathNews when Ok collects the rows. Cancelling
  // keeps the old name.
  if (OpenDialog->Execute()) fileRows_.SetNewName(row, OpenDialog->FileName());
}

void TProjectFileNameForm::DirButtonClick(int row) {
  QString folder;
  // The dialog stands beside the row's new name; the whole file system is the
  // computer folder here.
  if (!SelectFolder(Left() + RowNewLeft + 25, Top() + RowTop + RowHeight * row + 45, LoadResString(SSelectDirectory),
                    folder, LastDirOpenDialog, QDir::rootPath()))
    return;
  dirRows_.SetNewName(row, folder);
  // Later file and folder dialogs start from here, and so does the search for a same-named folder.
  LastDirOpenDialog = folder;
  if (row >= 0 && row < PathDirOlds.size()) ApplyDirMapping(PathDirOlds[row], folder);
}

// Gives the files lost from oldDir their old names under newDir: /old/a.dezo with /new becomes
// /new/a.dezo. Names already entered for those files are replaced, and whether the new files exist
// is not checked. PathNews is padded first, as it may be shorter than PathOlds.
void TProjectFileNameForm::ApplyDirMapping(const QString& oldDir, const QString& newDir) {
  for (int i = 0; i < PathOlds.size(); ++i) {
    if (ExtractFilePath(PathOlds[i]) != oldDir) continue;
    while (PathNews.size() <= i) PathNews.append(QString());
    PathNews[i] = IncludeTrailingPathDelimiter(newDir) + ExtractFileName(PathOlds[i]);
    fileRows_.SetNewName(i, PathNews[i]);
  }
}

// Looks among the direct subfolders of LastDirOpenDialog for one with the lost folder's last name,
// ignoring case: a lost /old/Line1/ matches LINE1. The result is empty when nothing fits and
// otherwise has no trailing delimiter; ApplyDirMapping adds it.
QString TProjectFileNameForm::FindSameNamedFolder(const QString& dir) const {
  const QString wanted = ExtractFileName(ExcludeTrailingPathDelimiter(dir)).toLower();
  if (wanted.isEmpty() || LastDirOpenDialog.isEmpty()) return {};
  const QStringList folders = QDir(LastDirOpenDialog).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QString& name : folders)
    if (name.toLower() == wanted) return IncludeTrailingPathDelimiter(LastDirOpenDialog) + name;
  return {};
}

void TProjectFileNameForm::CollectNewPaths() {
  // Grows the list but never shortens it, so the indexed writes below stay in range.
  if (PathNews.size() < fileRows_.Count()) PathNews.resize(fileRows_.Count());
  for (int i = 0; i < fileRows_.Count(); ++i) PathNews[i] = fileRows_.NewName(i);
}

// Runs on Continue. The typed names must be collected first, since the checks below read PathNews
// and not the rows.
void TProjectFileNameForm::OkButtonClick() {
  CollectNewPaths();
  // Stays true when no row is marked as a reference, so nothing is asked then. One blank reference
  // row is enough to make it false.
  bool referenceFound = true;
  for (int i = 0; i < PathOlds.size(); ++i)
    if (EtalonSL.value(i) == u"1" && PathNews.value(i).trimmed().isEmpty()) referenceFound = false;
  if (referenceFound) {
    // With several reference rows the last one gives the name.
    for (int i = 0; i < PathOlds.size(); ++i)
      if (EtalonSL.value(i) == u"1" && !PathNews.value(i).isEmpty()) siteETALONFILENAME_new = PathNews[i].trimmed();
    return;
  }
  for (const QString& name : PathNews)
    if (!name.isEmpty()) AllOk.append(name);
  // With no form to ask or no names to offer, the reference name stays as it was.
  if (!etalonForm_ || AllOk.isEmpty()) return;
  etalonForm_->cbEtalon->SetItems(AllOk);
  etalonForm_->cbEtalon->SetText(QString());
  // Preselects the first name, so Ok can be pressed at once.
  etalonForm_->cbEtalon->SetItemIndex(0);
  TModalResult answer = mrNone;
  // mrRetry means that Ok was pressed with an empty choice.
  do {
    answer = etalonForm_->ShowModal();
  } while (answer == mrRetry);
  if (answer == mrOk) siteETALONFILENAME_new = etalonForm_->cbEtalon->Text();
  // Cancelling the choice of a reference cancels this form as well, replacing its button's mrOk.
  if (answer == mrCancel) SetModalResult(mrCancel);
}
