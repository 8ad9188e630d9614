// The main window's side of the link to the acquisition program: the copy-data
// codes it receives, and Create Profile and Create Circle Profile.

#include "project/main_form.h"

#include "platform/ipc/copy_data.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/kept_recordings.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/termination_signals.h"
#include "project/data_file_names.h"
#include "project/new_project_dialog.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/project_window_link.h"
#include "project/site.h"
#include "project/unsaved_profile_changes.h"
#include "project/vandrel_project.h"
#include "profiledata/setting_data.h"
#include "profiledata/unsaved_changes.h"

#include <QStringList>

#include <algorithm>
#include <optional>

RESOURCESTRING(SKeptAtSignalCaption, "Kept at a termination signal");
RESOURCESTRING(SKeptAtSignalIntro, "When Vandrel and Talvorn3 last ended on a termination signal, they kept this "
                                   "work of the project %s:");
RESOURCESTRING(SKeptAtSignalProgramIntro, "When Vandrel last ended on a termination signal, it kept this work:");
RESOURCESTRING(SKeptRecordingAdded,
               "The profile %s, recorded for this project, is added to it now: save the project to keep it there.");
RESOURCESTRING(SKeptRecordingInProject, "The profile %s, recorded for this project, is in the project.");
RESOURCESTRING(SKeptRecordingMissing,
               "The profile %s, recorded for this project, is no longer there: it could not be added.");
RESOURCESTRING(SRecordedWhileClosedCaption, "Recorded for this project");
RESOURCESTRING(SRecordedWhileClosedIntro, "Talvorn3 saved this recording for the project %s while it was closed:");
RESOURCESTRING(SRecordingForClosedProject,
               "The profile %s, recorded for the project %s, was saved after that project was closed: it is added "
               "to the project at its next open.");
RESOURCESTRING(SRecordingForClosedProjectNotNoted,
               "The profile %s, recorded for the project %s, was saved after that project was closed, and could not "
               "be noted for the project's next open: it is in no project.");
RESOURCESTRING(SRecordingForUnsavedProject,
               "The profile %s was recorded for a project that was closed without being saved: it is in no project.");

namespace {

// What this program notes of a recording that came back for a project closed
// since it asked: the project's file the subject, "<site>\t<file>" the text,
// as a recording that came back at a signal.
const QString knRecordingForClosedProject = QStringLiteral("came back closed");

struct TFoundProfile {
  int32_t Site;
  int32_t Profile;
};

// The first profile, in site and profile order, whose data file is fileName.
std::optional<TFoundProfile> FindDataFile(const TVandrelProject& project, const QString& fileName) {
  for (int s = 0; s < project.SitesCount(); ++s) {
    const TSite* site = project.GetSite(s);
    for (int p = 0; site && p < site->ProfilesCount(); ++p) {
      const TProfile* profile = site->Profile(p);
      if (profile && profile->Settings() && SameDataFile(profile->Settings()->GetFileName(), fileName))
        return TFoundProfile{s, p};
    }
  }
  return std::nullopt;
}

// The site's index of the profile whose data file is fileName, after a re-read
// or an add moved it; -1 when it is not there.
int32_t ProfileIndexOfFile(const TSite& site, const QString& fileName) {
  for (int p = 0; p < site.ProfilesCount(); ++p) {
    const TProfile* profile = site.Profile(p);
    if (profile && profile->Settings() && SameDataFile(profile->Settings()->GetFileName(), fileName)) return p;
  }
  return -1;
}

}  // namespace

void TViviraMainForm::ComeToFront() {
  // Showing a shown window raises it; a hidden one stays hidden.
  if (!Visible()) return;
  Show();
  SetFocus();
}

int64_t TViviraMainForm::WMCopyData(uint64_t code, const QByteArray& bytes) {
  const QString text = CopyDataText(bytes);
  switch (code) {
    case cdOpenFile: {
      OpenPoject(text);
      return static_cast<int64_t>(cdOpenFile);
    }
    case cdLanguageChanged:
      if (ProjectWindows().empty()) {
        ReadLanguageFile();
        ApplyLanguageMenuTags();
      }
      return 0;
    case cdChainForResave:
      // The acquisition program serves this program's re-save and has no
      // window of the file left: the chain goes beside it now.
      return context_.AcquisitionLink().ChainAsked(text);
    case cdFilesSaved:
    case cdReloadFile:
      break;
    default:
      return 0;
  }

  // Its project kept already, a recording that comes back while the program
  // ends on a signal is noted for that project's next open.
  if (code == cdFilesSaved && Application && Application->EndingForSignal() && NoteRecordingBackAtSignal(text))
    return static_cast<int64_t>(code);
  // The read below shows its progress through the message loop: a
  // termination signal's close, which would free the window and its sites
  // under the read, waits for its end.
  const TApplication::TSignalCloseWaits signalWaits;
  // A file a project holds is read again by that project, whichever window
  // is in front (the one in front first, where it holds it too); the others
  // are left alone. A new recording goes to the project window that asked for
  // it, whichever window is in front; one that no open window asked for to
  // the window in front.
  IProjectWindowCommands* asking = nullptr;
  int32_t askedSite = -1;
  if (code == cdFilesSaved) {
    if (const auto awaited = AwaitedRecordingOf(text); awaited != awaitedRecordings_.end()) {
      asking = awaited->Window;
      askedSite = awaited->Site;
      // Asked for by a project closed since: it goes to that project, never
      // to another one in front.
      if (!asking && !RecordingOfClosedProjectOpenAgain(awaited, text, &asking, &askedSite))
        return static_cast<int64_t>(code);
    }
  }
  IProjectWindowCommands* front = ActiveProjectWindow();
  IProjectWindowCommands* holding = nullptr;
  {
    std::vector<IProjectWindowCommands*> candidates{front, asking};
    const std::vector<IProjectWindowCommands*>& windows = ProjectWindows();
    candidates.insert(candidates.end(), windows.begin(), windows.end());
    for (IProjectWindowCommands* candidate : candidates) {
      if (candidate && candidate->Project() && FindDataFile(*candidate->Project(), text)) {
        holding = candidate;
        break;
      }
    }
  }
  IProjectWindowCommands* active = holding ? holding : asking ? asking : front;
  IProjectWindowLink* window = ProjectWindowLink(active);
  TVandrelProject* project = active ? active->Project() : nullptr;
  if (!window || !project) return static_cast<int64_t>(code);
  const std::optional<TFoundProfile> found = FindDataFile(*project, text);
  // Read again, the file would replace what the user changed here since: not
  // without asking. Kept, the profiles stay as they are, for the next save.
  if (found && !MayReadAgainDroppingChanges(ProfilesOfDataFile(*project, text), text))
    return static_cast<int64_t>(code);
  // The question ran the message loop: the window, or its project, may have
  // closed meanwhile, and nothing of them may be used then.
  if (found) {
    const std::vector<IProjectWindowCommands*>& windows = ProjectWindows();
    if (std::find(windows.begin(), windows.end(), active) == windows.end() || active->Project() != project)
      return static_cast<int64_t>(code);
  }

  if (code == cdReloadFile) {
    if (!found) return static_cast<int64_t>(code);
    project->SetSelectedSiteIndex(found->Site);
    TSite* site = project->GetSite(found->Site);
    window->LinkShowProgress(text);
    site->ReopenProfiles(QStringList{text}, window->LinkStripBox());
    window->LinkRepaintAfterAddArrows();
    window->LinkChangeSelected(found->Site, std::max(ProfileIndexOfFile(*site, text), 0));
    if (TSite* selected = project->SelectedSite()) {
      selected->SetRealResizeProfileBMP();
      selected->PaintSite();
      window->LinkResizeAllAxis();
      selected->GetMinMaxSizeAxis();
    }
    ComeToFront();
    window->LinkHideProgress();
    window->LinkSizeArrowGPS();
    window->LinkRepaintPlan();
    return static_cast<int64_t>(code);
  }

  // The recording asked for is back; one no request ties answers the first
  // the window in front asked for. (A question above ran the message loop:
  // the request is looked for again.)
  const auto answered = asking ? AwaitedRecordingOf(text)
                               : std::find_if(awaitedRecordings_.begin(), awaitedRecordings_.end(),
                                              [active](const TAwaitedRecording& r) { return r.Window == active; });
  if (answered != awaitedRecordings_.end()) awaitedRecordings_.erase(answered);
  if (found) {
    project->SetSelectedSiteIndex(found->Site);
    TSite* site = project->GetSite(found->Site);
    site->ReopenProfiles(QStringList{text}, window->LinkStripBox());
    site->Sort();
    window->LinkRepaintAfterAddArrows();
    window->LinkChangeSelected(found->Site, std::max(ProfileIndexOfFile(*site, text), 0));
    window->LinkRepaintWindow();
    return static_cast<int64_t>(code);
  }
  // The window in front takes it into its site selected now; one behind it,
  // into the site that was selected when it asked.
  AddRecordingToProject(*window, *project, active == front ? -1 : askedSite, text);
  ComeToFront();
  return static_cast<int64_t>(code);
}

void TViviraMainForm::AddRecordingToProject(IProjectWindowLink& window, TVandrelProject& project, int32_t site,
                                            const QString& fileName) {
  if (site >= 0 && site < project.SitesCount()) project.SetSelectedSiteIndex(site);
  if (TSite* selected = project.SelectedSite()) {
    selected->AddProfiles(QStringList{fileName}, window.LinkStripBox(), false);
    window.SetSinhronizeGPSprofiles();
    window.LinkRepaintAfterAddArrows();
    selected->GetMinMaxSizeAxis();
    if (selected->ProfilesCount() == 1) window.LinkEditProfile();
  }
  window.LinkSizeArrowGPS();
}

// ---- what a termination signal kept ---------------------------------------------------------

void TViviraMainForm::NoteAwaitedRecordings() {
  if (!SignalNotesKept()) {
    awaitedRecordings_.clear();
    return;
  }
  std::vector<TKeptNote> notes;
  const std::vector<IProjectWindowCommands*>& windows = ProjectWindows();
  for (const TAwaitedRecording& awaited : awaitedRecordings_) {
    // A project that has no file (nothing was kept of it) has no next open
    // to add a recording to; one closed since it asked has its file's.
    QString projectFile = awaited.ProjectFile;
    if (awaited.Window) {
      if (std::find(windows.begin(), windows.end(), awaited.Window) == windows.end()) continue;
      if (awaited.Window->isNewPrj()) continue;
      projectFile = awaited.Window->Caption();
    }
    if (projectFile.isEmpty() || !FileExists(projectFile)) continue;
    notes.push_back(TKeptNote{SignalNotesProgram(), knRecordingAwaited, awaited.Asked.toUTC(), projectFile,
                              RecordingRequestText(TRecordingRequest{awaited.Site, awaited.Folder})});
    notedRecordings_.push_back(TNotedRecording{projectFile, awaited.Site, awaited.Folder});
  }
  awaitedRecordings_.clear();
  AppendKeptNotes(notes);
}

std::vector<TViviraMainForm::TAwaitedRecording>::iterator TViviraMainForm::AwaitedRecordingOf(const QString& fileName) {
  const std::vector<IProjectWindowCommands*>& windows = ProjectWindows();
  return std::find_if(awaitedRecordings_.begin(), awaitedRecordings_.end(), [&](const TAwaitedRecording& r) {
    return (!r.Window || std::find(windows.begin(), windows.end(), r.Window) != windows.end()) &&
           RecordingInFolder(fileName, r.Folder);
  });
}

bool TViviraMainForm::RecordingOfClosedProjectOpenAgain(std::vector<TAwaitedRecording>::iterator awaited,
                                                         const QString& fileName, IProjectWindowCommands** window,
                                                         int32_t* site) {
  const TAwaitedRecording request = *awaited;
  // Opened again meanwhile: its window takes it, into the site selected when
  // the project asked.
  if (IProjectWindowCommands* open = request.ProjectFile.isEmpty() ? nullptr : ProjectWindowOfFile(request.ProjectFile)) {
    awaited->Window = open;
    *window = open;
    *site = request.Site;
    return true;
  }
  awaitedRecordings_.erase(awaited);
  QString told;
  if (request.ProjectFile.isEmpty()) {
    told = Format(LoadResString(SRecordingForUnsavedProject), {fileName});
  } else {
    const bool noted =
        SignalNotesKept() &&
        AppendKeptNotes({TKeptNote{SignalNotesProgram(), knRecordingForClosedProject, QDateTime::currentDateTimeUtc(),
                                   request.ProjectFile, QString::number(request.Site) + u'\t' + fileName}});
    told = Format(LoadResString(noted ? SRecordingForClosedProject : SRecordingForClosedProjectNotNoted),
                  {fileName, request.ProjectFile});
  }
  // A signal may end the program meanwhile: the line is said all the same.
  if (NobodyToAskAboutChanges())
    TellUnattended(told);
  else
    MessageDlg(told, mtInformation, TMsgDlgButtons{mbOK}, 0);
  return false;
}

bool TViviraMainForm::NoteRecordingBackAtSignal(const QString& fileName) {
  const auto it = std::find_if(notedRecordings_.begin(), notedRecordings_.end(),
                               [&fileName](const TNotedRecording& r) { return RecordingInFolder(fileName, r.Folder); });
  if (it == notedRecordings_.end()) return false;
  const TNotedRecording noted = *it;
  notedRecordings_.erase(it);
  AppendKeptNotes({TKeptNote{SignalNotesProgram(), knRecordingCameBack, QDateTime::currentDateTimeUtc(),
                             noted.ProjectFile, QString::number(noted.Site) + u'\t' + fileName}});
  return true;
}

void TViviraMainForm::TellWhatASignalKept(IProjectWindowCommands* window) {
  if (!SignalNotesKept()) return;
  const std::vector<TKeptNote> notes = ReadKeptNotes();
  if (notes.empty()) return;
  const QString projectFile = window ? window->Caption() : QString();
  const QString program = SignalNotesProgram();
  const auto ofThisProject = [&](const TKeptNote& note) {
    if (note.Program != program) return false;
    return window ? !note.Subject.isEmpty() && SameProjectFile(note.Subject, projectFile) : note.Subject.isEmpty();
  };
  std::vector<TKeptNote> taken;
  QStringList lines;
  // The recordings asked for here, with the site that asked: those that came
  // back at the signal, and those the acquisition program kept, in the order
  // they were asked for; then those that came back while the project was
  // closed.
  std::vector<std::pair<int32_t, QString>> recordings;
  std::vector<std::pair<int32_t, QString>> whileClosed;
  for (const auto& [request, answer] : PairKeptRecordings(notes)) {
    if (!ofThisProject(notes[request])) continue;
    recordings.emplace_back(ParseRecordingRequestText(notes[request].Text).Site, notes[answer].Subject);
    taken.push_back(notes[answer]);
  }
  for (const TKeptNote& note : notes) {
    if (!ofThisProject(note)) continue;
    if (note.Kind == knToldAtSignal) {
      lines << note.Text;
    } else if (note.Kind == knRecordingCameBack || note.Kind == knRecordingForClosedProject) {
      const qsizetype tab = note.Text.indexOf(u'\t');
      (note.Kind == knRecordingCameBack ? recordings : whileClosed)
          .emplace_back(note.Text.left(tab).toInt(), note.Text.mid(tab + 1));
    } else if (note.Kind != knRecordingAwaited) {
      continue;
    }
    // A request that no recording answers goes too: the recording never came.
    taken.push_back(note);
  }
  TVandrelProject* project = window ? window->Project() : nullptr;
  IProjectWindowLink* link = ProjectWindowLink(window);
  const auto add = [&](const std::vector<std::pair<int32_t, QString>>& added, QStringList& told) {
    for (const auto& [site, file] : added) {
      if (!project || !link) break;
      if (FindDataFile(*project, file)) {
        told << Format(LoadResString(SKeptRecordingInProject), {file});
        continue;
      }
      if (!FileExists(file)) {
        told << Format(LoadResString(SKeptRecordingMissing), {file});
        continue;
      }
      AddRecordingToProject(*link, *project, site, file);
      told << Format(LoadResString(SKeptRecordingAdded), {file});
    }
  };
  add(recordings, lines);
  QStringList closedLines;
  add(whileClosed, closedLines);
  if (lines.isEmpty() && closedLines.isEmpty() && taken.empty()) return;
  if (!lines.isEmpty() || !closedLines.isEmpty()) {
    QStringList parts;
    if (!lines.isEmpty())
      parts << (window ? Format(LoadResString(SKeptAtSignalIntro), {projectFile})
                       : LoadResString(SKeptAtSignalProgramIntro)) +
                   QStringLiteral("\n\n") + lines.join(u'\n');
    if (!closedLines.isEmpty())
      parts << Format(LoadResString(SRecordedWhileClosedIntro), {projectFile}) + QStringLiteral("\n\n") +
                   closedLines.join(u'\n');
    // The log keeps what the box says.
    for (const QString& line : lines + closedLines) TellUnattended(line);
    MessageBox(parts.join(QStringLiteral("\n\n")),
               LoadResString(lines.isEmpty() ? SRecordedWhileClosedCaption : SKeptAtSignalCaption),
               MB_OK | MB_ICONINFORMATION);
  }
  // Told once: the notes go, whatever was noted meanwhile stays.
  TakeKeptNotes(taken);
}

// ---- recording a new profile ---------------------------------------------------------------

void TViviraMainForm::CreateProfileActionExecute(TObject*) { RecordNewProfile(false); }

void TViviraMainForm::StartArcProfile() { RecordNewProfile(true); }

void TViviraMainForm::RecordNewProfile(bool circle) {
  IProjectWindowCommands* active = ActiveProjectWindow();
  if (active && active->isPrjOpen()) {
    INewProjectDialog& dialog = context_.NewProjectDialog();
    const QString caption = active->Caption();
    if (!caption.isEmpty()) {
      Settings.LastFolderPrj = ExtractFilePath(caption);
      const QString folder = ExcludeTrailingPathDelimiter(ExtractFilePath(caption));
      Settings.LastFolderDEZO = folder;
      Settings.LastFolder3d = folder + QStringLiteral("/3DMODELS");
      Settings.LastFolderScan = folder + QStringLiteral("/SLICES");
      Settings.LastFolderReport = folder + QStringLiteral("/REPORTS");
      Settings.LastFolderDXF = folder;
      dialog.SetAddMode(ChangeFileExt(ExtractFileName(caption), QString()));
    } else {
      dialog.SetAddMode(QString());
    }
    if (dialog.Execute()) {
      SetViviraProjectFolders(Settings, dialog.ProjectFolder(), dialog.DataFolder());
      if (ViviraIni) {
        WriteViviraProjectFolders(*ViviraIni, Settings);
        if (circle)
          ViviraIni->WriteInteger(QStringLiteral("General"), QStringLiteral("SwitchGPS"), Settings.SwitchGPS);
        SaveViviraIni();
      }
      active->SetPrjOpen(false);
      Updatemenu();
    }
  }
  // Cancelling the dialog does not cancel the recording; a termination signal
  // that left it (or came while it ran) does: the program ends, and no
  // recording is started for a project that is being closed.
  if (Application && Application->TakePendingTerminationSignal()) return;
  // The recording it asks for comes back to this window, whose selected site
  // takes it; what ties the two is the folder the acquisition program
  // records into, as the dialogs left it for it.
  if (active) {
    const TVandrelProject* project = active->Project();
    awaitedRecordings_.push_back(TAwaitedRecording{active, project ? project->SelectedSiteIndex() : -1,
                                                   QDateTime::currentDateTimeUtc(), AcquisitionRecordingFolder()});
  }
  StartRecordingInAcquisition(circle);
}

IProjectWindowLink* TViviraMainForm::ProjectWindowLink(IProjectWindowCommands* window) {
  return dynamic_cast<IProjectWindowLink*>(window);
}
