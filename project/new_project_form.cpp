/*
 * Runs the dialog that names a project and fixes where its data files go. Each showing re-reads
 * the settings and refills the boxes, the handlers then keep the Ferun3_ fields in step with what
 * the user picks, and OK passes two gates: FormCloseQuery checks the name, then FormClose creates
 * the data folder and writes the fields to the settings file. Folder strings are kept with a
 * trailing delimiter, because paths are built by plain concatenation. The boxes have the last word
 * on OK, when FormClose copies prefix and number from them again.
 */
#include "project/new_project_form.h"

#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/memo.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "profiledata/utilits.h"
#include "project/lost_file_forms.h"  // SSelectDirectory
#include "project/planning_context.h"
#include "project/project_file_host.h"
#include "project/project_windows.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>


// File-specific: the library compiles its files in batches.
namespace new_project_form {
namespace {

const QString DataFileExt = QStringLiteral(".dezo");
const QString ProjectFileExt = QStringLiteral(".mpsgpr");
const QString GeneralSection = QStringLiteral("General");

// Relies on ProgramFolder() ending in a delimiter, as DialogFolder does too.
QString Talvorn3IniName() { return ProgramFolder() + QStringLiteral("talvorn3.ini"); }

// A folder as the dialog keeps it: absolute (a relative one, such as the
// settings' default "..\data\", taken from the program folder, never from the
// working folder) and with a trailing delimiter.
QString DialogFolder(const QString& folder) {
  QString native = NativePath(folder);
  if (QDir::isRelativePath(native)) native = ProgramFolder() + native;
  // cleanPath resolves ".." but also strips the trailing delimiter, so the delimiter is put back
  // last. With the program in /opt/prog/, "../data/" becomes /opt/prog/../data/, then /opt/data,
  // then /opt/data/.
  return IncludeTrailingPathDelimiter(QDir::cleanPath(native));
}

// The running number written after the prefix: digits only, else 0; at most
// MaxDataFileNumber.
int RunningNumber(const QString& text) {
  if (text.isEmpty()) return 0;
  long long n = 0;
  for (const QChar c : text) {
    // One foreign character voids the whole text: "12a" gives 0, not 12.
    if (c < u'0' || c > u'9') return 0;
    // Capping at every digit, not after the loop, keeps n small however long the text is:
    // "12345678" reaches 1234567, is cut to 1000000, and stays there for the last digit.
    n = std::min<long long>(n * 10 + (c.unicode() - u'0'), MaxDataFileNumber);
  }
  return static_cast<int>(n);
}

TLabel* NewLabel(TComponent* owner, TWinControl* parent, int left, int top, const QString& text) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  label->SetBounds(left, top, 200, 16);
  label->SetCaption(text);
  return label;
}

TEdit* NewEdit(TComponent* owner, TWinControl* parent, int left, int top, int width) {
  auto* edit = new TEdit(owner);
  edit->SetParent(parent);
  edit->SetBounds(left, top, width, 24);
  return edit;
}

TButton* NewButton(TComponent* owner, TWinControl* parent, int left, const QString& caption, TModalResult result) {
  auto* button = new TButton(owner);
  button->SetParent(parent);
  button->SetBounds(left, 252, 90, 28);
  button->SetCaption(caption);
  // The modal result is what ends ShowModal; the button needs no click handler of its own.
  button->SetModalResult(result);
  return button;
}

}  // namespace
}  // namespace new_project_form

// Builds the controls in code and attaches the handlers last, so the starting values set here do
// not run handlers while the folder field is still empty.
TNewProjectPropertyForm::TNewProjectPropertyForm(TComponent* AOwner, TPlanningContext& context)
    : TForm(AOwner), context_(context) {
  SetCaption(QStringLiteral("Project property"));
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(420);
  SetClientHeight(292);

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 4, 404, 238);

  new_project_form::NewLabel(this, GroupBox1, 12, 20, QStringLiteral("Project Name"));
  ProjectNameEdit = new_project_form::NewEdit(this, GroupBox1, 12, 38, 380);
  new_project_form::NewLabel(this, GroupBox1, 12, 68, QStringLiteral("Project Folder"));
  FilePathMemo = new TMemo(this);
  FilePathMemo->SetParent(GroupBox1);
  FilePathMemo->SetBounds(12, 86, 350, 44);
  FilePathMemo->SetReadOnly(true);
  ChangePathSB = new TSpeedButton(this);
  ChangePathSB->SetParent(GroupBox1);
  ChangePathSB->SetBounds(366, 86, 26, 26);
  ChangePathSB->SetCaption(QStringLiteral("..."));
  new_project_form::NewLabel(this, GroupBox1, 12, 140, QStringLiteral("File name Prefix"));
  FilePrefixEdit = new_project_form::NewEdit(this, GroupBox1, 12, 158, 250);
  new_project_form::NewLabel(this, GroupBox1, 272, 140, QStringLiteral("File name Index"));
  FileCountDigitEdit = new TDigitEdit(this);
  FileCountDigitEdit->SetParent(GroupBox1);
  FileCountDigitEdit->SetBounds(272, 158, 120, 24);
  FileCountDigitEdit->SetMinVal(0);
  // The same cap as in NextFreeFileNumber, so a number proposed there always fits the box.
  FileCountDigitEdit->SetMaxVal(MaxDataFileNumber);
  FileCountDigitEdit->SetStep(1);
  FileCountDigitEdit->SetValueInt(0);

  OkButton = new_project_form::NewButton(this, this, 110, QStringLiteral("Ok"), mrOk);
  CancelButton = new_project_form::NewButton(this, this, 220, QStringLiteral("Cancel"), mrCancel);
  OkButton->SetDefault(true);

  ChangePathSB->OnClick = [this](TObject*) { ChangePathSBClick(); };
  FileCountDigitEdit->OnChangeFinish = [this](TObject*) { FileCountDigitEditChangeFinish(); };
  FileCountDigitEdit->OnClick = [this](TObject*) { FileCountDigitEditClick(); };
  FilePrefixEdit->OnChange = [this](TObject*) { FilePrefixEditChange(); };
  ProjectNameEdit->OnChange = [this](TObject*) { FilePrefixEditChange(); };
  OnShow = [this](TObject*) { FormShow(); };
  // canClose is passed on by reference, which is how FormCloseQuery's refusal gets back to the
  // form.
  OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
  OnClose = [this](TObject*, TCloseAction& action) { FormClose(action); };
}

TNewProjectPropertyForm::~TNewProjectPropertyForm() {
  // Gives up the place in the context only if this form still holds it, so a dialog registered
  // later is not removed. Without this the context would keep a reference to a destroyed form. The
  // context must outlive the form.
  if (&context_.NewProjectDialog() == this) context_.SetNewProjectDialog(nullptr);
}

bool TNewProjectPropertyForm::Execute() { return ShowModal() == mrOk; }

QString TNewProjectPropertyForm::ProjectName() const { return ProjectNameEdit->Text(); }

QString TNewProjectPropertyForm::ProjectFileName() const {
  // Project_LastFolder is filled by FormClose on OK, so the path is complete only after a
  // confirmed showing.
  return Project_LastFolder + ProjectName() + new_project_form::ProjectFileExt;
}

void TNewProjectPropertyForm::ReadTalvorn3Ini() {
  MainIni = std::make_unique<TMemIniFile>(new_project_form::Talvorn3IniName());
  // The folder comes from the main window's last project folder, not from the "LastFolder" key;
  // only the number and the prefix are read from the file.
  Ferun3_LastFolder = new_project_form::DialogFolder(context_.ProjectNaming().ProjectFileShell().LastFolderPrj());
  Ferun3_GlobalCountFiles = MainIni->ReadInteger(new_project_form::GeneralSection, QStringLiteral("CountFiles"), 0);
  const QDate today = QDate::currentDate();
  // Month and day are not zero-padded: month 3 and day 5 end the prefix with "3_5_". It serves
  // only when the file has no prefix.
  const QString todayPrefix =
      QStringLiteral("%1_%2_%3_").arg(today.year()).arg(today.month()).arg(today.day());
  Ferun3_GlobalPrefixFiles =
      MainIni->ReadString(new_project_form::GeneralSection, QStringLiteral("PrefixFiles"), todayPrefix);
}

// Writes the three shared keys from the fields, so the caller must set the fields first. A false
// result makes FormClose keep the dialog open.
bool TNewProjectPropertyForm::WriteTalvorn3Ini() {
  // The acquisition program may have rewritten the file since the dialog was
  // shown: its keys of now are the ones to keep.
  if (!MainIni) MainIni = std::make_unique<TMemIniFile>(new_project_form::Talvorn3IniName());
  // Must come before the writes below, which would otherwise be replaced by what is on disk.
  MainIni->Reload();
  if (!Ferun3_LastFolder.isEmpty())
    MainIni->WriteString(new_project_form::GeneralSection, QStringLiteral("LastFolder"), Ferun3_LastFolder);
  MainIni->WriteInteger(new_project_form::GeneralSection, QStringLiteral("CountFiles"), Ferun3_GlobalCountFiles);
  MainIni->WriteString(new_project_form::GeneralSection, QStringLiteral("PrefixFiles"), Ferun3_GlobalPrefixFiles);
  try {
    // The keys written above are held in memory until this call, so a failure to write shows up
    // here.
    MainIni->UpdateFile();
  } catch (const EStreamError& error) {
    ShowMessage(QString::fromStdString(error.what()));
    return false;
  }
  return true;
}

void TNewProjectPropertyForm::FormShow() {
  // Has to run first: the boxes below are filled from the fields it sets, and text left from an
  // earlier showing is overwritten.
  ReadTalvorn3Ini();
  if (isPrjOpen) {
    SetCaption(LoadResString(SNewProjectAddCaption));
  } else {
    SetCaption(LoadResString(SNewProjectCreateCaption));
  }
  FilePathMemo->SetText(Ferun3_LastFolder);
  FilePrefixEdit->SetText(Ferun3_GlobalPrefixFiles);
  FileCountDigitEdit->SetValueInt(Ferun3_GlobalCountFiles);
  if (isPrjOpen) {
    ProjectNameEdit->SetText(PrjOpenName);
  } else {
    IProjectNaming& host = context_.ProjectNaming();
    // The first proposal of a run is "project1"; the window made from it
    // counts itself, so the next proposal is "project2".
    if (host.ProjectWindowCounter() == 0) host.NextProjectWindowNumber();
    ProjectNameEdit->SetText(QStringLiteral("project") + QString::number(host.ProjectWindowCounter()));
  }
}

// Until a folder is chosen nothing changes, so cancelling the folder dialog leaves the boxes and
// fields as they were.
void TNewProjectPropertyForm::ChangePathSBClick() {
  QString folder;
  // The whole file system is the computer folder here.
  if (!SelectFolder(Left() + ChangePathSB->Left() + 25, Top() + ChangePathSB->Top() + 45,
                    LoadResString(SSelectDirectory), folder, FilePathMemo->Text(), QDir::rootPath()))
    return;
  folder = IncludeTrailingPathDelimiter(folder);
  FilePathMemo->SetText(folder);
  Ferun3_LastFolder = folder;
  // Counts sub-folders too, but serves only as a test for "some data files here"; the number
  // search below looks in the chosen folder alone.
  const int count = CountDataFilesInTree(folder);
  const QString prefix = FilePrefixEdit->Text();
  FileCountDigitEdit->SetValueInt(0);
  if (count > 0) {
    FileCountDigitEditChangeFinish();
    // Number 0 is tried first. If prefix + "0" is free, 0 is proposed; if numbers 0 and 1 exist,
    // NextFreeFileNumber starts from 0, finds 1 taken and returns 2.
    const QString first = Ferun3_LastFolder + prefix + QStringLiteral("0") + new_project_form::DataFileExt;
    FileCountDigitEdit->SetValueInt(FileExists(first) ? NextFreeFileNumber(first) : 0);
  }
  // Colours the box for the number finally proposed and updates the running number.
  FileCountDigitEditChangeFinish();
}

void TNewProjectPropertyForm::FileCountDigitEditChangeFinish() {
  const int v = FileCountDigitEdit->ValueInt();
  Ferun3_GlobalCountFiles = v;
  // The colour is only a hint: FormCloseQuery does not refuse a number that is taken.
  const bool taken =
      FileExists(Ferun3_LastFolder + FilePrefixEdit->Text() + QString::number(v) + new_project_form::DataFileExt);
  FileCountDigitEdit->Font()->SetColor(taken ? clRed : clBlack);
  // The field is left one above the box, 5 for a box showing 4; on OK, FormClose sets it back to
  // the box's value before it is written.
  Ferun3_GlobalCountFiles = v + 1;
}

void TNewProjectPropertyForm::FileCountDigitEditClick() { FileCountDigitEditChangeFinish(); }

void TNewProjectPropertyForm::FilePrefixEditChange() { Ferun3_GlobalPrefixFiles = FilePrefixEdit->Text(); }

int TNewProjectPropertyForm::NextFreeFileNumber(const QString& fileName) const {
  const QString prefix = FilePrefixEdit->Text();
  const QString folder = ExtractFilePath(fileName);
  const QString name = ChangeFileExt(ExtractFileName(fileName), QString());
  // A name that does not start with the current prefix counts as number 0, so the search then
  // begins at 1.
  int n = name.startsWith(prefix) ? new_project_form::RunningNumber(name.mid(prefix.size())) : 0;
  // Steps before it tests, so the number in fileName itself is never returned below the cap. With
  // prefix "run_", file "run_4.dezo" and number 5 taken, the result is 6. At the cap the loop ends
  // without looking for a file.
  do {
    if (n >= MaxDataFileNumber) return MaxDataFileNumber;
    ++n;
  } while (FileExists(folder + prefix + QString::number(n) + new_project_form::DataFileExt));
  return n;
}

void TNewProjectPropertyForm::FormCloseQuery(bool& CanClose) {
  // Cancel and other ways of closing skip the checks, so a bad name cannot hold the user in the
  // dialog.
  if (ModalResult() != mrOk) return;
  const QString name = ProjectName();
  // The name becomes a file and a folder name: it must be one name.
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) {
    ShowMessage(LoadResString(SProjectNameNotValid));
    CanClose = false;
    return;
  }
  // In add mode the project is already open, so an existing project file is expected and not
  // refused.
  if (!isPrjOpen && FileExists(FilePathMemo->Text() + name + new_project_form::ProjectFileExt)) {
    ShowMessage(LoadResString(SProjectNameIsPresent));
    CanClose = false;
  }
}

void TNewProjectPropertyForm::FormClose(TCloseAction& Action) {
  if (ModalResult() != mrOk) return;
  const QString projectFolder = FilePathMemo->Text();
  // Folder "/work/" and name "site" give "/work/site/", the data folder; the project file goes
  // beside it in "/work/".
  const QString dataFolder = projectFolder + ProjectName() + PathDelim;
  // Comes before the fields are touched, so a folder that cannot be created leaves them as they
  // were. caNone keeps the dialog open for another try.
  if (!ForceDirectories(dataFolder)) {
    ShowMessage(Format(LoadResString(SDataFolderNotCreated), {dataFolder}));
    Action = caNone;
    return;
  }
  Project_LastFolder = projectFolder;
  Ferun3_LastFolder = dataFolder;
  // These must be set before WriteTalvorn3Ini, which writes the fields and not the boxes.
  Ferun3_GlobalPrefixFiles = FilePrefixEdit->Text();
  Ferun3_GlobalCountFiles = FileCountDigitEdit->ValueInt();
  if (!WriteTalvorn3Ini()) Action = caNone;
}

void TNewProjectPropertyForm::SetFerun3_ini_ARC() {
  // Opens the file on its own instead of using MainIni, so it works without the dialog ever having
  // been shown. A failed write is shown to the user but not reported to the caller.
  TMemIniFile ini(new_project_form::Talvorn3IniName());
  ini.WriteInteger(new_project_form::GeneralSection, QStringLiteral("TypeProfiles"), 1);
  try {
    ini.UpdateFile();
  } catch (const EStreamError& error) {
    ShowMessage(QString::fromStdString(error.what()));
  }
}

// Counts depth first. A folder that does not exist or cannot be listed yields no entries and so
// counts as 0.
int CountDataFilesInTree(const QString& folder) {
  int count = 0;
  const QDir dir(IncludeTrailingPathDelimiter(folder));
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& entry : entries) {
    // A link to a folder is not followed: a link back up would never end.
    if (entry.isDir()) {
      // isDir() is also true for a link to a folder, so links need this separate test.
      if (!entry.isSymLink()) count += CountDataFilesInTree(entry.filePath());
    } else if (entry.isFile() && entry.fileName().endsWith(new_project_form::DataFileExt, Qt::CaseInsensitive)) {
      ++count;
    }
    // Keeps the windows responding during a long scan. The entry list was taken before the loop,
    // so files changed meanwhile do not disturb it, but other handlers can run here.
    if (Application) Application->ProcessMessages();
  }
  return count;
}
