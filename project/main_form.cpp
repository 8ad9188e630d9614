#include "project/main_form.h"

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/cursors.h"
#include "platform/ui/image.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "project/main_form_pictures.h"
#include "project/new_project_dialog.h"
#include "project/program_title.h"
#include "project/vandrel_project.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

TViviraMainForm& CreateViviraMainWindow(TPlanningContext& context) {
  Application->SetTitle(QStringLiteral("Vandrel"));
  auto* form = TComponent::Create<TViviraMainForm>(Application, context);
  if (!Application->MainForm()) Application->SetMainForm(form);
  form->SetCaption(LoadResString(SQelGroundPenetratingRadar) + QStringLiteral(" :: Vandrel"));
  return *form;
}

TViviraMainForm::TViviraMainForm(TComponent* AOwner, TPlanningContext& context) : TForm(AOwner), context_(context) {
  SetFormStyle(fsMDIForm);
  SetMinWidth(780);
  SetMinHeight(400);
  Font()->SetName(QStringLiteral("Tahoma"));
  CreateActions();
  CreateMenus();
  CreateToolBar();
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
  OnCloseQuery = [this](TObject* sender, bool& CanClose) { FormCloseQuery(sender, CanClose); };
  OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
}

TViviraMainForm::~TViviraMainForm() {
  endpoint_.reset();
  if (&context_.AcquisitionLink() == &AcquisitionLinkToTalvorn3) context_.SetAcquisitionLink(nullptr);
}

void TViviraMainForm::FormCreate(TObject*) {
  if (LogoImage) LogoImage->Picture()->Assign(*MakePlanningLogo());
  Settings.SwitchGPS = 1;
  FileNameOpenProject.clear();
  Application->OnKeyHook = [this](TKeyHookMessage& message) { ApplicationKeyHook(message); };
  projectWindowCounter_ = 0;
  // Read as it is, an old 8-bit file too; written back as UTF-16 with every key.
  ViviraIni = std::make_unique<TMemIniFile>(ViviraIniFileName(), ieUTF16);
  // One that cannot be read is told now: the program runs on defaults and
  // leaves the file as it is.
  if (!ViviraIni->ReadError().isEmpty()) ShowMessage(ViviraIni->ReadError());
  ProgramFolder = ExcludeTrailingPathDelimiter(::ProgramFolder());

  const TViviraPosition position = ReadViviraPosition(*ViviraIni);
  // The size kept is the one inside the frame: under a window manager the
  // frame is known only once the window shows, and a size with the frame in it
  // would come back larger by the frame at every start.
  if (position.Saved)
    SetRestoredBounds(Bounds(position.Left, position.Top, position.Width, position.Height));
  else
    PlaceForFirstStart();
  // A place kept from another screen, or larger than this one, is brought
  // onto the screen (again once shown, when the frame is known).
  MakeFullyVisible();
  if (position.WindowState == 1)
    SetWindowState(wsMinimized);
  else if (position.WindowState == 2)
    SetWindowState(wsMaximized);
  Settings = ReadViviraSettings(*ViviraIni);

  dialogs_ = std::make_unique<TProjectFileDialogs>();
  context_.SetHost(this);
  context_.SetShell(this);
  Screen->OnActiveFormChange = [this] { Updatemenu(nullptr); };
  MainMenu1->SetImages(menuImages_);

  const QStringList history = ReadViviraHistory(*ViviraIni);
  for (qsizetype i = history.size() - 1; i >= 0; --i) UpdateReopenMenu(history[i]);
  ViviraIni->WriteInteger(QStringLiteral("General"), QStringLiteral("SwitchGPS"), Settings.SwitchGPS);

  SetProfilesOnViviraCaption(Settings.iniNumProfilesOnVivira);
  ChangeProportional(Settings.iniProportional);
  ChangeZoom(Settings.iniZoom);
  context_.SetAcquisitionLink(&AcquisitionLinkToTalvorn3);
  ReadLanguageFile();
  ApplyLanguageMenuTags();
  Updatemenu(nullptr);
}

void TViviraMainForm::PlaceForFirstStart() {
  const TRect area = Screen->WorkAreaRect();
  if (area.Width() <= 0 || area.Height() <= 0) return;
  // What the frame, the menu bar and the tool bar take around the room of the
  // project windows, measured at a size of the screen's.
  SetBounds(area.Left, area.Top, area.Width(), area.Height());
  AlignControls(nullptr);
  const int aroundWidth = std::max(Width() - MDIClientWidth(), 0);
  const int aroundHeight = std::max(Height() - MDIClientHeight(), 0);
  const int width = std::min(std::max(kProjectWindowWidth + aroundWidth, MinWidth()), area.Width());
  const int height = std::min(std::max(kProjectWindowHeight + aroundHeight, MinHeight()), area.Height());
  SetBounds(area.Left + (area.Width() - width) / 2, area.Top + (area.Height() - height) / 2, width, height);
}

void TViviraMainForm::FormResize(TObject*) {
  PlaceToolBarPanels();
  if (FileNameOpenProject.isEmpty()) return;
  const QString file = FileNameOpenProject;
  FileNameOpenProject.clear();
  OpenPoject(file);
}

bool TViviraMainForm::CloseQuery() {
  // At a termination signal the windows keep their work without a question.
  if (!(Application && Application->EndingForSignal()))
    for (IProjectWindowCommands* window : ProjectWindows())
      if (window->CloseWaitsForWork(true)) return false;
  return TForm::CloseQuery();
}

void TViviraMainForm::FormCloseQuery(TObject*, bool& CanClose) {
  // The project windows have agreed, each after the report editor when it
  // served that window. An editor that serves none (its project window went
  // without a close) still holds its report: it is asked now, and the
  // program stays open with it when its question is cancelled.
  if (IClosingWindow* report = context_.ReportEditorClosing()) {
    // Its project went: what its unattended save writes on the standard
    // error names no project, least of all the one in front.
    std::optional<TProjectInTitle> noProject;
    if (Application->ClosingForSignal()) noProject.emplace(QString());
    CanClose = report->CloseNow();
  }
  // The projects are kept: a recording they asked for and did not get back
  // is theirs at their next open.
  if (CanClose && Application->ClosingForSignal()) NoteAwaitedRecordings();
}

void TViviraMainForm::FormDestroy(TObject*) {
  Screen->OnActiveFormChange = {};
  Application->OnKeyHook = {};
  if (ViviraIni) {
    TViviraPosition position;
    const TRect kept = RestoredBounds();
    position.Left = kept.Left;
    position.Top = kept.Top;
    position.Width = kept.Width();
    position.Height = kept.Height();
    position.WindowState = static_cast<int32_t>(WindowState());
    WriteViviraPosition(*ViviraIni, position);
    WriteViviraSettings(*ViviraIni, Settings);
    for (int i = 0; i < ReopenCount; ++i)
      if (ReopenMenu[i]->Visible())
        ViviraIni->WriteString(QStringLiteral("History"), QString::number(i), ReopenMenu[i]->Caption().mid(3));
    SaveViviraIni();
    ViviraIni.reset();
  }
  // The project windows go with the frame; they no longer reach it.
  projectWindows_.clear();
  windowForms_.clear();
  lastCreated_ = nullptr;
  context_.LeaveHost(this);
  if (&context_.Shell() == this) context_.SetShell(nullptr);
  if (&context_.AcquisitionLink() == &AcquisitionLinkToTalvorn3) context_.SetAcquisitionLink(nullptr);
}

void TViviraMainForm::SaveViviraIni() {
  // A file refused at start was told then, and is left as it is: a box now
  // would only say so again.
  if (ViviraIni && ViviraIni->ReadError().isEmpty())
    settingsSaver_.Save(ViviraIni->FileName(), [this] { ViviraIni->UpdateFile(); });
}

bool TViviraMainForm::BindEndpoint() {
  auto endpoint = std::make_unique<TIpcEndpoint>(PlanningWindowClass());
  endpoint->OnCopyData = [this](uint64_t code, const QByteArray& bytes) { return WMCopyData(code, bytes); };
  endpoint->OnActivate = [this] {
    // Showing a shown window raises it.
    Show();
    SetFocus();
  };
  if (!endpoint->Bind()) return false;
  endpoint_ = std::move(endpoint);
  return true;
}

void TViviraMainForm::UnbindEndpoint() { endpoint_.reset(); }

// ---- project windows ----------------------------------------------------------------

IProjectWindowCommands* TViviraMainForm::NewProjectWindow() {
  IProjectWindowCommands* window = context_.ProjectWindowFactory().CreateProjectWindow(this, context_);
  if (!window) return nullptr;
  projectWindows_.push_back(window);
  windowForms_.push_back(window->Form());
  lastCreated_ = window;
  return window;
}

bool TViviraMainForm::OwnsLiveForm(const TForm* form) const {
  for (int i = 0; i < ComponentCount(); ++i)
    if (Components(i) == form) return !form->IsDestroying();
  return false;
}

void TViviraMainForm::ForgetGoneWindows() const {
  for (size_t i = projectWindows_.size(); i-- > 0;) {
    if (!windowForms_[i] || OwnsLiveForm(windowForms_[i])) continue;
    if (lastCreated_ == projectWindows_[i]) lastCreated_ = nullptr;
    projectWindows_.erase(projectWindows_.begin() + static_cast<std::ptrdiff_t>(i));
    windowForms_.erase(windowForms_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!lastCreated_ && !projectWindows_.empty()) lastCreated_ = projectWindows_.back();
}

const std::vector<IProjectWindowCommands*>& TViviraMainForm::ProjectWindows() const {
  ForgetGoneWindows();
  return projectWindows_;
}

IProjectWindowCommands* TViviraMainForm::ActiveProjectWindow() const {
  if (ProjectWindows().empty()) return nullptr;
  if (const TForm* active = ActiveMDIChild()) {
    for (size_t i = 0; i < projectWindows_.size(); ++i)
      if (windowForms_[i] == active) return projectWindows_[i];
  }
  // Windows without a form of their own: the newest one.
  return lastCreated_;
}

void TViviraMainForm::ProjectWindowClosed(IProjectWindowCommands* window) {
  if (IsDestroying()) return;
  // A recording asked for by a window that went is still its project's: it
  // joins the project at its next open, by the project's file (a project
  // that has none is told so when the recording comes back).
  // The window's project is gone by now; its caption names its file still
  // (a project never named has no path of a file there).
  const QString projectFile = window->Caption();
  for (TAwaitedRecording& awaited : awaitedRecordings_) {
    if (awaited.Window != window) continue;
    awaited.ProjectFile = QDir::isAbsolutePath(projectFile) && FileExists(projectFile) ? projectFile : QString();
    awaited.Window = nullptr;
  }
  for (size_t i = 0; i < projectWindows_.size(); ++i) {
    if (projectWindows_[i] != window) continue;
    projectWindows_.erase(projectWindows_.begin() + static_cast<std::ptrdiff_t>(i));
    windowForms_.erase(windowForms_.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (lastCreated_ == window) lastCreated_ = nullptr;
  ForgetGoneWindows();
  Updatemenu(nullptr);
}

TVandrelProject* TViviraMainForm::ActiveProject() const {
  IProjectWindowCommands* active = ActiveProjectWindow();
  return active ? active->Project() : nullptr;
}

IProjectWindowCommands* TViviraMainForm::NewProjectWindowWithSite() {
  IProjectWindowCommands* window = NewProjectWindow();
  if (!window) return nullptr;
  window->FileCommands().AddSite();
  window->Display().ChangeSrollProc();
  // The first site is what every new project holds: closing the window as it
  // is loses nothing, and asks nothing.
  if (TVandrelProject* project = window->Project()) project->isChange = false;
  // The window became active before it was known here.
  Updatemenu();
  return window;
}

namespace {

// The file a name stands for, however it is written: the same file reached
// through another folder name or a link gives the same text.
QString ProjectFileIdentity(const QString& fileName) {
  const QFileInfo info(fileName);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

bool SameProjectFile(const QString& a, const QString& b) { return ProjectFileIdentity(a) == ProjectFileIdentity(b); }

IProjectWindowCommands* TViviraMainForm::ProjectWindowOfFile(const QString& fileName) const {
  if (fileName.isEmpty()) return nullptr;
  const QString wanted = ProjectFileIdentity(fileName);
  for (IProjectWindowCommands* window : ProjectWindows()) {
    // A new project's name is only proposed, and a window that dropped a
    // damaged file's name holds no file.
    if (window->isNewPrj() || window->Caption().isEmpty()) continue;
    if (ProjectFileIdentity(window->Caption()) == wanted) return window;
  }
  return nullptr;
}

void TViviraMainForm::OpenPoject(const QString& fileName) {
  // Without a name the user chooses the file first: a cancelled choice leaves
  // no window behind, and no window stands blank behind the dialog.
  QString file = fileName;
  if (file.isEmpty()) {
    if (!OpenProjectDialog(LastOpenFolderPrj(), file) || file.isEmpty()) return;
    SetLastOpenFolderPrj(ExtractFilePath(file));
  }
  // A second window of the same file would save over what the first one
  // saved: the window that holds it comes to the front instead.
  if (IProjectWindowCommands* open = ProjectWindowOfFile(file)) {
    if (TForm* form = open->Form()) {
      if (form->WindowState() == wsMinimized) form->SetWindowState(wsNormal);
      form->Show();
    }
    Updatemenu(nullptr);
    return;
  }
  IProjectWindowCommands* window = NewProjectWindowWithSite();
  if (!window) return;
  if (window->FileCommands().ProjectOpen(file)) {
    // The window took the file's name after it became the active one.
    ShowActiveProjectInTitle();
    TellWhatASignalKept(window);
    return;
  }
  // Nothing was read: the window holds nothing of the user's, and closing it
  // must ask nothing, least of all whether to write it over the file that
  // could not be read.
  if (TVandrelProject* project = window->Project()) project->isChange = false;
  window->Close();
}

void TViviraMainForm::CreateActionExecute(TObject* Sender) {
  INewProjectDialog& dialog = context_.NewProjectDialog();
  if (Sender) {
    dialog.SetCreateMode();
    if (!dialog.Execute()) return;
  }
  IProjectWindowCommands* window = NewProjectWindowWithSite();
  if (!window || !Sender) return;
  window->SetCaption(dialog.ProjectFolder() + dialog.ProjectName() + QStringLiteral(".mpsgpr"));
  SetViviraProjectFolders(Settings, dialog.ProjectFolder(), dialog.DataFolder());
  if (ViviraIni) {
    WriteViviraProjectFolders(*ViviraIni, Settings);
    SaveViviraIni();
  }
  window->SetNewPrj(false);
  Updatemenu(nullptr);
}

// ---- reopen list ----------------------------------------------------------------------

void TViviraMainForm::UpdateReopenMenu(const QString& fileName) {
  int drop = ReopenCount - 1;
  for (int i = ReopenCount - 1; i >= 0; --i) {
    if (ReopenMenu[i]->Caption().mid(3).compare(fileName, Qt::CaseInsensitive) == 0) {
      drop = i;
      break;
    }
  }
  for (int i = drop; i > 0; --i) {
    ReopenMenu[i]->SetCaption(QStringLiteral("&%1 ").arg(i + 1) + ReopenMenu[i - 1]->Caption().mid(3));
    ReopenMenu[i]->SetVisible(ReopenMenu[i - 1]->Visible());
  }
  ReopenMenu[0]->SetCaption(QStringLiteral("&1 ") + fileName);
  ReopenMenu[0]->SetVisible(true);
}

QStringList TViviraMainForm::ReopenFiles() const {
  QStringList files;
  for (const TMenuItem* item : ReopenMenu)
    if (item->Visible()) files << item->Caption().mid(3);
  return files;
}

void TViviraMainForm::ReopenMenu1Click(TObject* Sender) {
  const auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const QString fileName = item->Caption().mid(3);
  if (!FileExists(fileName)) {
    ShowMessage(Format(LoadResString(SFileNotFound), {item->Caption()}));
    return;
  }
  OpenPoject(fileName);
}

// ---- the project file shell ------------------------------------------------------------

bool TViviraMainForm::SaveProjectDialog(const QString& initialDir, QString& fileName) {
  return dialogs_ && dialogs_->SaveProjectDialog(initialDir, fileName);
}

bool TViviraMainForm::OpenProjectDialog(const QString& initialDir, QString& fileName) {
  return dialogs_ && dialogs_->OpenProjectDialog(initialDir, fileName);
}

TModalResult TViviraMainForm::AskLostFiles(TLostFiles& lost) {
  return dialogs_ ? dialogs_->AskLostFiles(lost) : mrCancel;
}
