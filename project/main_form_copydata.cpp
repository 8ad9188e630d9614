// The main window's side of the link to the acquisition program: the copy-data
// codes it receives, and Create Profile and Create Circle Profile.

#include "project/main_form.h"

#include "platform/ipc/copy_data.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "project/data_file_names.h"
#include "project/new_project_dialog.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/project_window_link.h"
#include "project/site.h"
#include "project/unsaved_profile_changes.h"
#include "project/vandrel_project.h"
#include "profiledata/setting_data.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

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
    case cdFilesSaved:
    case cdReloadFile:
      break;
    default:
      return 0;
  }

  IProjectWindowCommands* active = ActiveProjectWindow();
  IProjectWindowLink* window = ActiveProjectWindowLink();
  TVandrelProject* project = active ? active->Project() : nullptr;
  if (!window || !project) return static_cast<int64_t>(code);
  const std::optional<TFoundProfile> found = FindDataFile(*project, text);
  // Read again, the file would replace what the user changed here since: not
  // without asking. Kept, the profiles stay as they are, for the next save.
  if (found && !MayReadAgainDroppingChanges(ProfilesOfDataFile(*project, text), text))
    return static_cast<int64_t>(code);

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
  if (TSite* site = project->SelectedSite()) {
    site->AddProfiles(QStringList{text}, window->LinkStripBox(), false);
    window->SetSinhronizeGPSprofiles();
    window->LinkRepaintAfterAddArrows();
    site->GetMinMaxSizeAxis();
    if (site->ProfilesCount() == 1) window->LinkEditProfile();
  }
  window->LinkSizeArrowGPS();
  ComeToFront();
  return static_cast<int64_t>(code);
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
  // Cancelling the dialog does not cancel the recording.
  StartRecordingInAcquisition(circle);
}

IProjectWindowLink* TViviraMainForm::ActiveProjectWindowLink() const {
  return dynamic_cast<IProjectWindowLink*>(ActiveProjectWindow());
}
