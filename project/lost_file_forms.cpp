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
constexpr int RowHeight = 25;
constexpr int RowTop = 24;
constexpr int BrowseWidth = 25;

TLabel* NewLabel(TComponent* owner, TWinControl* parent, int left, int top, const QString& text) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  label->SetBounds(left, top, RowWidth, 18);
  label->SetCaption(text);
  return label;
}

}  // namespace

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

  ScrollBox2 = new TScrollBox(this);
  dirRows_.box = ScrollBox2;
  dirRows_.folders = true;
  ScrollBox2->SetParent(this);
  ScrollBox2->SetHeight(130);
  ScrollBox2->SetAlign(alTop);
  NewLabel(this, ScrollBox2, RowLeft, 4, QStringLiteral("Lost Directories"));
  NewLabel(this, ScrollBox2, RowNewLeft, 4, QStringLiteral("New Directories"));

  ScrollBox1 = new TScrollBox(this);
  fileRows_.box = ScrollBox1;
  ScrollBox1->SetParent(this);
  ScrollBox1->SetAlign(alClient);
  NewLabel(this, ScrollBox1, RowLeft, 4, QStringLiteral("Lost Files"));
  NewLabel(this, ScrollBox1, RowNewLeft, 4, QStringLiteral("New Files"));

  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetTitle(QStringLiteral("Open GPR Files"));
  OpenDialog->SetDefaultExt(QStringLiteral(".dezo"));
  OpenDialog->SetFilter(QStringLiteral("DEZO data|*.dezo|All|*.*"));
  OpenDialog->SetOptions(OpenDialog->Options() | TOpenOptions{ofNoChangeDir});

  OnShow = [this](TObject*) { FormShow(); };
}

void TProjectFileNameForm::MakeRow(TRows& rows) {
  const auto row = static_cast<int>(rows.madeLefts.size());
  const int top = RowTop + RowHeight * row;
  auto* lost = new TEdit(this);
  lost->SetParent(rows.box);
  lost->SetBounds(RowLeft, top, RowWidth, RowHeight);
  lost->SetReadOnly(true);
  auto* found = new TEdit(this);
  found->SetParent(rows.box);
  found->SetBounds(RowNewLeft, top, RowWidth, RowHeight);
  found->SetTag(row);
  auto* browse = new TButton(this);
  browse->SetParent(rows.box);
  browse->SetBounds(RowNewLeft + RowWidth, top, BrowseWidth, RowHeight);
  browse->SetCaption(QStringLiteral("..."));
  if (rows.folders)
    browse->OnClick = [this, found](TObject*) { DirButtonClick(found); };
  else
    browse->OnClick = [this, found](TObject*) { FileButtonClick(found); };
  rows.madeLefts.push_back(lost);
  rows.madeRights.push_back(found);
  rows.madeButtons.push_back(browse);
}

void TProjectFileNameForm::ShowRows(TRows& rows, int count) {
  const TScrollBoxBatch batch(*rows.box);
  while (static_cast<int>(rows.madeLefts.size()) < count) MakeRow(rows);
  const auto shown = static_cast<int>(rows.lefts.size());
  for (int row = std::min(shown, count); row < std::max(shown, count); ++row) {
    const auto at = static_cast<size_t>(row);
    for (TControl* control : {static_cast<TControl*>(rows.madeLefts[at]), static_cast<TControl*>(rows.madeRights[at]),
                              static_cast<TControl*>(rows.madeButtons[at])})
      control->SetVisible(row < count);
  }
  rows.lefts.assign(rows.madeLefts.begin(), rows.madeLefts.begin() + count);
  rows.rights.assign(rows.madeRights.begin(), rows.madeRights.begin() + count);
  rows.buttons.assign(rows.madeButtons.begin(), rows.madeButtons.begin() + count);
}

void TProjectFileNameForm::FillRow(const TRows& rows, int row, const QString& left, const QString& right,
                                   bool reference) {
  const auto at = static_cast<size_t>(row);
  TEdit* lost = rows.lefts[at];
  TEdit* found = rows.rights[at];
  lost->SetText(left);
  found->SetText(right);
  const TColor color = reference ? LostReferenceColor : clWindow;
  if (lost->Color() != color) lost->SetColor(color);
  if (found->Color() != color) found->SetColor(color);
}

void TProjectFileNameForm::FormShow() {
  if (LastDirOpenDialog.isEmpty() && MainLastFolderPrj) LastDirOpenDialog = MainLastFolderPrj();
  OpenDialog->SetInitialDir(LastDirOpenDialog);
  PathDirOlds.clear();
  PathDirNews.clear();
  BuildFileRows(true);
  ShowRows(dirRows_, static_cast<int>(PathDirOlds.size()));
  for (int row = 0; row < PathDirOlds.size(); ++row)
    FillRow(dirRows_, row, PathDirOlds[row], PathDirNews.value(row), false);
  if (PathDirOlds.size() == 1) {
    const QString found = FindSameNamedFolder(PathDirOlds[0]);
    dirRows_.rights[0]->SetText(found);
    if (!found.isEmpty()) ApplyDirMapping(PathDirOlds[0], found);
  }
}

void TProjectFileNameForm::BuildFileRows(bool collectDirs) {
  ShowRows(fileRows_, static_cast<int>(PathOlds.size()));
  // The folders already listed, to look each lost file's up at once.
  QSet<QString> dirs(PathDirOlds.begin(), PathDirOlds.end());
  for (int i = 0; i < PathOlds.size(); ++i) {
    const QString newName = PathNews.value(i);
    FillRow(fileRows_, i, PathOlds[i], newName, EtalonSL.value(i) == u"1");
    if (collectDirs && newName.isEmpty()) {
      const QString dir = ExtractFilePath(PathOlds[i]);
      if (!dirs.contains(dir)) {
        dirs.insert(dir);
        PathDirOlds.append(dir);
        PathDirNews.append(ExtractFilePath(newName));
      }
    }
  }
}

void TProjectFileNameForm::FileButtonClick(TEdit* edit) {
  OpenDialog->SetInitialDir(LastDirOpenDialog);
  if (OpenDialog->Execute()) edit->SetText(OpenDialog->FileName());
}

void TProjectFileNameForm::DirButtonClick(TEdit* edit) {
  QString folder;
  // The whole file system is the computer folder here.
  if (!SelectFolder(Left() + edit->Left() + 25, Top() + edit->Top() + 45, LoadResString(SSelectDirectory), folder,
                    LastDirOpenDialog, QDir::rootPath()))
    return;
  edit->SetText(folder);
  LastDirOpenDialog = folder;
  const auto row = static_cast<int>(edit->Tag());
  if (row >= 0 && row < PathDirOlds.size()) ApplyDirMapping(PathDirOlds[row], folder);
}

void TProjectFileNameForm::ApplyDirMapping(const QString& oldDir, const QString& newDir) {
  for (int i = 0; i < PathOlds.size(); ++i) {
    if (ExtractFilePath(PathOlds[i]) != oldDir) continue;
    while (PathNews.size() <= i) PathNews.append(QString());
    PathNews[i] = IncludeTrailingPathDelimiter(newDir) + ExtractFileName(PathOlds[i]);
  }
  BuildFileRows(false);
}

QString TProjectFileNameForm::FindSameNamedFolder(const QString& dir) const {
  const QString wanted = ExtractFileName(ExcludeTrailingPathDelimiter(dir)).toLower();
  if (wanted.isEmpty() || LastDirOpenDialog.isEmpty()) return {};
  const QStringList folders = QDir(LastDirOpenDialog).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QString& name : folders)
    if (name.toLower() == wanted) return IncludeTrailingPathDelimiter(LastDirOpenDialog) + name;
  return {};
}

void TProjectFileNameForm::CollectNewPaths() {
  for (size_t i = 0; i < fileRows_.rights.size(); ++i) {
    const auto at = static_cast<int>(i);
    while (PathNews.size() <= at) PathNews.append(QString());
    PathNews[at] = fileRows_.rights[i]->Text();
  }
}

void TProjectFileNameForm::OkButtonClick() {
  CollectNewPaths();
  bool referenceFound = true;
  for (int i = 0; i < PathOlds.size(); ++i)
    if (EtalonSL.value(i) == u"1" && PathNews.value(i).trimmed().isEmpty()) referenceFound = false;
  if (referenceFound) {
    for (int i = 0; i < PathOlds.size(); ++i)
      if (EtalonSL.value(i) == u"1" && !PathNews.value(i).isEmpty()) siteETALONFILENAME_new = PathNews[i].trimmed();
    return;
  }
  for (const QString& name : PathNews)
    if (!name.isEmpty()) AllOk.append(name);
  if (!etalonForm_ || AllOk.isEmpty()) return;
  etalonForm_->cbEtalon->SetItems(AllOk);
  etalonForm_->cbEtalon->SetText(QString());
  etalonForm_->cbEtalon->SetItemIndex(0);
  TModalResult answer = mrNone;
  do {
    answer = etalonForm_->ShowModal();
  } while (answer == mrRetry);
  if (answer == mrOk) siteETALONFILENAME_new = etalonForm_->cbEtalon->Text();
  if (answer == mrCancel) SetModalResult(mrCancel);
}
