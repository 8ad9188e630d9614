// The project window's commands that change which data files a site holds:
// opening and saving profiles, and the tree's Delete, Set as Etalon, Reload
// and batch processing with the reference profile's tool chain.

#include "plan/project_form.h"

#include "platform/ipc/held_in_part_share.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/chart.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/acquisition_link.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/progress_panel.h"
#include "project/project_windows.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/tool_chain_copy.h"
#include "project/unsaved_profile_changes.h"
#include "project/vandrel_project.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

RESOURCESTRING(SOpenGPRFiles, "Open GPR Files");
RESOURCESTRING(SSaveGPRFile, "Save GPR File");
RESOURCESTRING(SProfileNotOpened, "The profile %s was not added: %s");
RESOURCESTRING(SSiteIsNotSelected, "Site is not selected!");
RESOURCESTRING(SProfileIsNotSelected, "Profile is not selected!");
RESOURCESTRING(SDoNotDeleteReference, "Do not delete Reference Profile\r\nChange Reference Profile first");
RESOURCESTRING(SReloadProgress, "Reload ");
RESOURCESTRING(STransformGPSProgress, "Transform GPS coordinates");
RESOURCESTRING(SSlicesFilter, "Slices (*.*png)|");
RESOURCESTRING(SDamagedContainer, "The multichannel file is damaged:\r\n");
RESOURCESTRING(SProfileNotSaved, "Error file %s\r\nFile not saved.");
RESOURCESTRING(SFilesNotResaved, "These data files were not processed again:");
RESOURCESTRING(SNotResavedLine, "%s: %s.");
RESOURCESTRING(SNotResavedMissing, "it was not read when the project was opened (missing or damaged)");
RESOURCESTRING(SNotResavedPartOfFile, "the project holds only the part of it that could be read");
RESOURCESTRING(SNotResavedNoChain, "the reference profile's tool chain could not be read");
RESOURCESTRING(SNotResavedChainLink, "its tool chain %s is a symbolic link, kept as it is");
RESOURCESTRING(SNotResavedChainNotAFile, "%s, where its tool chain goes, is no file, kept as it is");
RESOURCESTRING(SNotResavedChainNotWhole,
               "its tool chain %s is not one this version's tools read whole, kept as it is");
RESOURCESTRING(SNotResavedChainHeld, "its tool chain %s is held in part by a window, kept as it is");
RESOURCESTRING(SNotResavedChainHeldUnknown,
               "whether a window holds its tool chain %s in part cannot be told (%s), so it is kept as it is");
RESOURCESTRING(SNotResavedChainChanged, "its tool chain %s changed meanwhile, kept as it is");
RESOURCESTRING(SNotResavedChainNotWritten, "its tool chain %s could not be written");
RESOURCESTRING(SNotResavedNotAnswered, "Talvorn3 did not answer");
RESOURCESTRING(SNotResavedWindowKept, "Talvorn3 keeps a window of it open (the question before closing it was cancelled)");
RESOURCESTRING(SNotResavedNotReadWhole, "Talvorn3 could not read it whole");
RESOURCESTRING(SNotResavedNotWritten, "Talvorn3 could not save it");
RESOURCESTRING(SNotResavedNotDone, "Talvorn3 did not process it");
RESOURCESTRING(SNotResavedWithoutChain, "Talvorn3 saved it without asking for the tool chain, which was not given");
RESOURCESTRING(SNotResavedEnding, "not sent: the program ends on a termination signal");
RESOURCESTRING(SNotResavedSignal, "not processed: a termination signal ends the programs");
RESOURCESTRING(SNotResavedAcquisitionEnded, "not processed: Talvorn3 ended on a termination signal");
RESOURCESTRING(SNotSentAcquisitionEnded, "not sent: Talvorn3 ended on a termination signal");
RESOURCESTRING(SNotResavedChainNotTakenBack, "%s (its new tool chain %s changed since and stays)");
RESOURCESTRING(SSaveAsFileHeld,
               "%s is the data file of another profile of this project (Site \"%s\"): the profile was not saved "
               "there, and the file is left as it is. Save the profile under another name, or delete that profile "
               "from the project first.");
RESOURCESTRING(SReloadFileHeld,
               "%s is the data file of another profile of this project (Site \"%s\"): it was not read into this "
               "profile. Choose another file, or delete that profile from the project first.");
RESOURCESTRING(SMoveKeptInSite,
               "%s was not moved to Site \"%s\", whose \"Speed wave\" is %d: it keeps its own \"Speed wave\" and "
               "stays in Site \"%s\".");

namespace profile_commands {

bool IsContainer(const QString& fileName) { return SameFileExt(fileName, QStringLiteral(".frn")); }

bool IsMissingFile(const QString& fileName) { return fileName.size() > 1 && fileName.startsWith(QLatin1Char('_')); }

QString DataFileOf(const TProfile& p) { return p.Settings()->GetFileName(); }

void ShowDamagedContainer(const QString& fileName) {
  MessageDlg(LoadResString(SDamagedContainer) + fileName, mtError, TMsgDlgButtons{mbOK}, 0);
}

// The container's channel count; 0 (after a message naming it) for a damaged one.
int32_t CheckedChannelCount(const QString& fileName) {
  const int32_t count = GetCountChannalInReadFileFRN(fileName);
  if (count == 0) ShowDamagedContainer(fileName);
  return count;
}

// Puts a byte copy of source in target's place (in one step); why it failed,
// empty when it did not.
QString CopyDataFile(const QString& source, const QString& target) {
  try {
    // Regular files only: a named pipe would hold the open until a writer came.
    const QByteArray bytes = ReadRegularFile(source);
    WriteFileReplacing(target, [&bytes](TStream& out) { out.WriteBuffer(bytes.constData(), bytes.size()); });
  } catch (const EStreamError& error) {
    return FailureReason(error);
  }
  return QString();
}

// The site of a profile of the project, other than those of data file
// `own`, that holds data file `name` (a profile whose file was missing at the
// open too: the project file names it without its mark); null when none does.
// A file is one profile's (a container's channels'): two profiles of it would
// be written as two blocks of the project file naming it, which no read
// takes whole, and a save of either would go over the other's.
const TSite* SiteHoldingFileOfAnother(const TVandrelProject& project, const QString& name, const QString& own) {
  for (int s = 0; s < project.SitesCount(); ++s) {
    const TSite* site = project.GetSite(s);
    for (int i = 0; site && i < site->ProfilesCount(); ++i) {
      const QString file = DataFileOf(*site->Profile(i));
      if (SameDataFile(file, own)) continue;
      if (SameDataFile(DataFileNamed(file), name)) return site;
    }
  }
  return nullptr;
}

TTreeNode* ChildOfKind(const TProjectForm& form, TTreeNode* parent, int32_t kind, int32_t index) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->Count(); ++i) {
    const TPrjNodeData* d = form.NodeData(parent->Item(i));
    if (d && d->Kind == kind && d->Index == index) return parent->Item(i);
  }
  return nullptr;
}

// The profile node whose object is `profile`, in whichever site it lies.
TTreeNode* ProfileNodeHolding(const TProjectForm& form, const void* profile) {
  TTreeNode* root = form.ProjectTree()->Items()->GetFirstNode();
  for (int i = 0; root && i < root->Count(); ++i) {
    TTreeNode* siteNode = root->Item(i);
    for (int k = 0; k < siteNode->Count(); ++k) {
      const TPrjNodeData* d = form.NodeData(siteNode->Item(k));
      if (d && d->Kind == nkProfile && d->Object == profile) return siteNode->Item(k);
    }
  }
  return nullptr;
}

}  // namespace profile_commands

int32_t TProjectForm::GetCountChannalInReadFileFRN(const QString& fileName) {
  return ::GetCountChannalInReadFileFRN(fileName);
}

TTreeNode* TProjectForm::SiteNodeAt(int32_t site) const {
  TTreeNode* root = PrjTreeView->Items()->GetFirstNode();
  return profile_commands::ChildOfKind(*this, root, nkSite, site);
}

// ---- Open Profile ------------------------------------------------------------------------------

void TProjectForm::AddProfile() {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site) return;
  TOpenDialog dialog(nullptr);
  dialog.SetTitle(LoadResString(SOpenGPRFiles));
  dialog.SetFilter(QStringLiteral("GPR files (*.dezo;*.frn)|*.dezo;*.frn|All files (*.*)|*.*"));
  dialog.SetInitialDir(Context().ProjectFolders().LastFolderDEZO());
  dialog.SetOptions(TOpenOptions{ofHideReadOnly, ofAllowMultiSelect, ofFileMustExist, ofEnableSizing});
  if (!dialog.Execute() || dialog.Files().isEmpty()) return;
  Context().ProjectFolders().SetLastFolderDEZO(ExtractFilePath(dialog.Files().first()));
  // A file that is there but does not open (a folder, a named pipe, a device,
  // one that may not be read) is told and not added: it would lie in the site
  // as an empty profile. A file that is not there is added as a missing one.
  QStringList files;
  for (const QString& file : dialog.Files()) {
    const QString refusal = DataFileOpenRefusal(file);
    if (refusal.isEmpty())
      files << file;
    else
      MessageDlg(Format(LoadResString(SProfileNotOpened), {file, refusal}), mtError, TMsgDlgButtons{mbOK}, 0);
  }
  if (files.isEmpty()) return;

  TTreeNode* before = PrjTreeView->Selected();
  const TPrjNodeData* beforeData = NodeData(before);
  const int32_t beforeKind = beforeData ? beforeData->Kind : -1;
  const int32_t beforeIndex = beforeData ? beforeData->Index : -1;
  // A profile node, or the profile a marker node hangs under: adding files
  // keeps every profile the site had, so it is found again by its object.
  const TPrjNodeData* profileData = nullptr;
  if (beforeKind == nkProfile) profileData = beforeData;
  else if (beforeKind == nkObjMarker || beforeKind == nkSurfMarker || beforeKind == nkPolyLine)
    profileData = NodeData(before->Parent());
  const void* beforeProfile = profileData && profileData->Kind == nkProfile ? profileData->Object : nullptr;
  for (int i = site->ProfilesCount() - 1; i >= 0; --i) TreeChangeProfile(site->Index, i, tree_images::kProfile);

  site->AddProfiles(files, PB, false);
  SetSinhronizeGPSprofiles();
  site->Sort();
  RepaintCurSite();

  // The tree was rebuilt: the node that was selected, found again by what it holds.
  TTreeNode* again = nullptr;
  if (beforeKind == nkSite) again = SiteNodeAt(beforeIndex);
  else if (beforeKind == nkProject) again = PrjTreeView->Items()->GetFirstNode();
  else if (beforeProfile) {
    TTreeNode* profileNode = profile_commands::ProfileNodeHolding(*this, beforeProfile);
    again = beforeKind == nkProfile ? profileNode
                                    : profile_commands::ChildOfKind(*this, profileNode, beforeKind, beforeIndex);
  }
  if (again) {
    PrjTreeView->SetSelected(again);
    PrjTreeView_Click(PrjTreeView);
  }
  if (const TPropertyPanel* panel = CurPanel(); panel && panel->IsProfilePanel()) EditProfile(0);
  ResizeAxis();
  ResizeAllAxis();
  RefreshBaseLinePanel();
  const TPlanRange view = PlanView();
  if (view.Xmax - view.Xmin > 60) ZoomXYExecute(this);
}

// ---- Save Profile ------------------------------------------------------------------------------

void TProjectForm::SaveProfile(bool isDialog) {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site) {
    ShowMessage(LoadResString(SSiteIsNotSelected));
    return;
  }
  TProfile* p = site->SelectedProfile();
  if (!p) {
    ShowMessage(LoadResString(SProfileIsNotSelected));
    return;
  }
  const QString f = profile_commands::DataFileOf(*p);
  const bool container = profile_commands::IsContainer(f);
  int32_t count = 1;
  if (container) {
    count = profile_commands::CheckedChannelCount(f);
    if (count == 0) return;
  }
  QString target = f;
  if (isDialog) {
    TSaveDialog dialog(nullptr);
    dialog.SetTitle(LoadResString(SSaveGPRFile));
    dialog.SetInitialDir(Context().Host().ProjectFileShell().LastFolderPrj());
    dialog.SetFilter(container ? QStringLiteral("Multichannel GPR file (*.frn)|*.frn")
                               : QStringLiteral("GPR file (*.dezo)|*.dezo"));
    dialog.SetDefaultExt(container ? QStringLiteral("frn") : QStringLiteral("dezo"));
    dialog.SetFileName(ExtractFileName(f));
    dialog.SetOptions(TOpenOptions{ofHideReadOnly, ofOverwritePrompt, ofEnableSizing});
    if (!dialog.Execute()) return;
    target = dialog.FileName();
    Context().Host().ProjectFileShell().SetLastFolderPrj(ExtractFilePath(target));
    // Nothing goes over another profile's file: it would lose that profile's
    // data, and the project would name the file twice.
    if (const TSite* holder = profile_commands::SiteHoldingFileOfAnother(*VandrelProject, target, f)) {
      MessageDlg(Format(LoadResString(SSaveAsFileHeld), {target, holder->Title()}), mtError, TMsgDlgButtons{mbOK},
                 0);
      return;
    }
  }
  if (!WriteDataFileTo(*site, *p, target, count)) return;
  ProfileTookFile(*site, *p, f);
}

void TProjectForm::ProfileTookFile(TSite& site, const TProfile& p, const QString& before) {
  // Saved under a new name, a profile (a container's every channel) is that
  // file's from now on: the project file names it, as the site's reference
  // where it was that, and a close asks about the project; the tree names it
  // at once.
  const QString now = profile_commands::DataFileOf(p);
  if (SameDataFile(now, before) || !VandrelProject) return;
  if (SameDataFile(before, site.EtalonFileName)) site.EtalonFileName = now;
  VandrelProject->isChange = true;
  TTreeNodes& nodes = *PrjTreeView->Items();
  for (int i = 0; i < nodes.Count(); ++i) {
    const TPrjNodeData* d = NodeData(nodes.Item(i));
    if (!d || d->Kind != nkProfile || !d->Object) continue;
    const auto* q = static_cast<const TProfile*>(d->Object);
    if (SameDataFile(profile_commands::DataFileOf(*q), now))
      nodes.Item(i)->SetText(ChannelShownName(now, q->NumChannal, q->CountChannalFRN));
  }
}

bool TProjectForm::WriteDataFileTo(TSite& site, TProfile& p, const QString& target, int32_t count) {
  const QString f = profile_commands::DataFileOf(p);
  // Why the target was not written, before anything went to it.
  const auto notWritten = [&target](const QString& reason) {
    ReportFileNotWritten(target, FileExists(target), reason);
  };
  // The profile's own save told why it failed; while another place is tried
  // next, that is all: where the changes went is told once it is known.
  const auto notSaved = [&target] {
    if (TFurtherAttempt::Follows()) return;
    MessageDlg(LoadResString(SProfileNotSaved).replace(QStringLiteral("%s"), target), mtError, TMsgDlgButtons{mbOK},
               0);
  };
  // A data file is written back over a file that holds its records already.
  const bool elsewhere = !SameDataFile(target, f);
  // A container's tool chain follows it to a new name; a chain there of
  // another file is asked about before anything is written, and No writes
  // nothing (the container beside that chain would be processed by it).
  if (elsewhere && profile_commands::IsContainer(f) && !site.MayCopyToolChain(f, target)) return false;
  if (!profile_commands::IsContainer(f)) {
    // Under a new name the profile's record goes into a copy of its file made
    // beside the target, which replaces the target only when it is whole: a
    // failure at any step leaves the target as it was (or not there).
    std::optional<TReplacingFile> result;
    if (elsewhere) {
      try {
        result.emplace(target);
      } catch (const EStreamError& error) {
        notWritten(NotWrittenReason(error));
        return false;
      }
      if (const QString failure = profile_commands::CopyDataFile(f, result->TempName()); !failure.isEmpty()) {
        notWritten(failure);
        return false;
      }
    }
    // The profile announces what it wrote itself; a failed write keeps its old name.
    const TSaveOutcome saved = p.SaveProfileOutcome(target == f ? QString() : target, result ? &*result : nullptr);
    if (saved != soWritten) {
      p.Settings()->SetFileName(f);
      // The user's No, or a file told as it is: no error to add.
      if (saved == soFailed) notSaved();
      return false;
    }
    return true;
  }
  // Under a new name the container's blocks are read from its own file, the
  // new container replaces the target only when it is whole, and the
  // channels take it, as a single file's profile takes its copy.
  if (site.WriteFRN(f, target, count, elsewhere ? f : QString(), /*takeNewFile=*/true) != soWritten) return false;
  context_.AcquisitionLink().FileSaved(target);
  return true;
}

bool TProjectForm::KeepDataFileUnattended(TSite& site, TProfile& p) {
  const QString f = profile_commands::DataFileOf(p);
  int32_t count = 1;
  if (profile_commands::IsContainer(f)) {
    count = profile_commands::CheckedChannelCount(f);
    if (count == 0) {
      TellUnattended(Format(LoadResString(SDataFileKeptNowhere), {f}));
      return false;
    }
  }
  // Never over the file itself: the part of it the profile could not read
  // stays there, and so does the file a failed write left.
  const QFileInfo named(f);
  const QString folder = IncludeTrailingPathDelimiter(named.absolutePath());
  // A container's chain follows it: the name beside is free of a chain too.
  const TBesideFiles chain = [container = profile_commands::IsContainer(f)](const QString& name) {
    return container ? QStringList{GetMultiToolsFileName(name)} : QStringList();
  };
  const QString wanted = FreeFileNameBeside(folder + named.completeBaseName(), u'.' + named.suffix(), chain);
  // A free name on disk may still be the name of a profile whose file was
  // missing at the open: never that one.
  const QString written = WriteSomewhere(
      wanted,
      [&](const QString& name) {
        return (!VandrelProject || !profile_commands::SiteHoldingFileOfAnother(*VandrelProject, name, f)) &&
               WriteDataFileTo(site, p, name, count);
      },
      chain);
  if (written.isEmpty()) {
    TellUnattended(Format(LoadResString(SDataFileKeptNowhere), {f}));
    return false;
  }
  TellUnattended(Format(LoadResString(SDataFileKeptBeside), {f, written}));
  // The profile holds the copy now: the project's save at the signal names it.
  ProfileTookFile(site, p, f);
  // A container's tool chain follows it.
  if (profile_commands::IsContainer(f) && FileExists(GetMultiToolsFileName(written)))
    TellUnattended(Format(LoadResString(SDataFileChainKept), {written, GetMultiToolsFileName(written)}));
  return true;
}

// ---- Set as Etalon -----------------------------------------------------------------------------

void TProjectForm::SetSelectedAsReference() {
  TTreeNode* node = PrjTreeView->Selected();
  const TPrjNodeData* d = NodeData(node);
  if (!d || d->Kind != nkProfile || !VandrelProject) return;
  const auto* profile = static_cast<const TProfile*>(d->Object);
  if (!profile || profile_commands::IsMissingFile(profile_commands::DataFileOf(*profile))) return;
  const TPrjNodeData* parent = NodeData(node->Parent());
  const int32_t s = parent ? parent->Index : -1;
  int32_t p = d->Index;
  TSite* site = VandrelProject->GetSite(s);
  if (!site || p < 0) return;
  if (profile_commands::IsContainer(profile_commands::DataFileOf(*profile))) {
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      const TProfile* q = site->Profile(i);
      if (SameDataFile(profile_commands::DataFileOf(*q), profile_commands::DataFileOf(*profile)) && q->ModeRadar() == 1) {
        p = i;
        break;
      }
    }
  }
  TTreeNode* siteNode = node->Parent();
  for (int i = 0; i < siteNode->Count(); ++i) {
    const TPrjNodeData* c = NodeData(siteNode->Item(i));
    siteNode->Item(i)->SetStateIndex(c && c->Kind == nkProfile && c->Index == p ? 1 : -1);
  }
  const QString before = site->EtalonFileName;
  site->SetEtalonParamProfile(p);
  // The project file names the site's reference.
  if (site->EtalonFileName != before) VandrelProject->isChange = true;
  ResizeAllAxis();
  DepthScrollBarChange(nullptr);
}

// ---- Delete ------------------------------------------------------------------------------------

int32_t TProjectForm::TreeDelete() {
  TTreeNode* node = PrjTreeView->Selected();
  const TPrjNodeData* d = NodeData(node);
  if (!d || !VandrelProject) return 0;
  bool acted = false;
  switch (d->Kind) {
    case nkProfile: {
      const int result = TreeDeleteProfile(node);
      if (result == 0) return 0;
      acted = true;
      break;
    }
    case nkSite: {
      const int32_t b = d->Index;
      if (!VandrelProject->GetSite(b)) break;
      VandrelProject->DelSite(b);
      CreatePrjTreeView(nullptr);
      acted = true;
      if (VandrelProject->GetSite(b - 1)) {
        // The remaining site's own node, so its panel edits that site.
        TTreeNode* siteNode = SiteNodeAt(b - 1);
        PrjTreeView->SetSelected(siteNode);
        ShowBaseLineFrame(b - 1, siteNode);
        ResizeAllAxis();
        Context().Host().Updatemenu();
        return 1;
      }
      CloseCurFrame();
      PrjTreeView->SetSelected(PrjTreeView->Items()->GetFirstNode());
      PrjTreeView_Click(PrjTreeView);
      ResizeAllAxis();
      break;
    }
    case nkObjMarker:
    case nkSurfMarker:
    case nkPolyLine:
      if (!TreeDeleteMarker(node)) return 0;
      acted = true;
      break;
    case nkScan: {
      const int32_t b = d->Index;
      if (!VandrelProject->GetScan(b)) break;
      VandrelProject->DelScan(b);
      CreatePrjTreeView(nullptr);
      acted = true;
      TTreeNode* folder = profile_commands::ChildOfKind(*this, PrjTreeView->Items()->GetFirstNode(), nkScans, -1);
      if (VandrelProject->GetScan(b - 1)) {
        // The slice before the deleted one, with its own panel.
        TTreeNode* slice = profile_commands::ChildOfKind(*this, folder, nkScan, b - 1);
        PrjTreeView->SetSelected(slice);
        ShowScanPanel(b - 1);
      } else {
        CloseCurFrame();
        PrjTreeView->SetSelected(folder);
        PrjTreeView_Click(PrjTreeView);
      }
      ResizeAllAxis();
      break;
    }
    default: break;
  }
  if (!acted) return 0;
  Context().Host().Updatemenu();
  return 1;
}

int32_t TProjectForm::TreeDeleteProfile(TTreeNode* node) {
  const TPrjNodeData* d = NodeData(node);
  const TPrjNodeData* parent = NodeData(node->Parent());
  TSite* site = parent ? VandrelProject->GetSite(parent->Index) : nullptr;
  const auto* profile = static_cast<const TProfile*>(d->Object);
  if (!site || !profile) return 0;
  const QString file = profile_commands::DataFileOf(*profile);
  const bool container = profile_commands::IsContainer(file);
  if (node->StateIndex() == 1 || (container && SameDataFile(file, site->EtalonFileName))) {
    MessageDlg(LoadResString(SDoNotDeleteReference), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return 0;
  }
  const int32_t s = parent->Index;
  const int32_t c = d->Index;
  if (site->ProfilesCount() < 2) {
    site->DelProfiles(c);
    CreatePrjTreeView(nullptr);
    PrjTreeView->SetSelected(SiteNodeAt(s));
    PrjTreeView_Click(PrjTreeView);
    return 1;
  }
  // The profile selected afterwards: the first for a container, else the one
  // before (or, deleting the first, the one after, which becomes the first).
  const int32_t n = container || c == 0 ? 0 : c - 1;
  if (container && !profile_commands::IsMissingFile(file)) site->DelProfilesAtFileName(file);
  else site->DelProfiles(c);
  CreatePrjTreeView(nullptr);
  SelectProfileNode(s, std::min(n, site->ProfilesCount() - 1));
  site->PaintSite();
  return 1;
}

bool TProjectForm::TreeDeleteMarker(TTreeNode* node) {
  const TPrjNodeData* d = NodeData(node);
  TTreeNode* profileNode = node->Parent();
  const TPrjNodeData* parent = NodeData(profileNode);
  const TPrjNodeData* grand = profileNode ? NodeData(profileNode->Parent()) : nullptr;
  TSite* site = grand ? VandrelProject->GetSite(grand->Index) : nullptr;
  TProfile* p = site && parent ? site->Profile(parent->Index) : nullptr;
  if (!p) return false;
  const int32_t kind = d->Kind;
  const int32_t c = d->Index;
  const TSettingData* settings = p->Settings();
  const auto count = [&]() -> int {
    if (kind == nkObjMarker) return settings->ObjectMarkersArray ? settings->ObjectMarkersArray->Count() : 0;
    if (kind == nkSurfMarker) return settings->SurfaceMarkersArray ? settings->SurfaceMarkersArray->Count() : 0;
    return settings->PolyLineMarkersArray ? settings->PolyLineMarkersArray->Count() : 0;
  };
  if (c < 0 || c >= count()) return false;
  if (kind == nkObjMarker) p->DelMarks(c);
  else if (kind == nkSurfMarker) p->DelSurfMarks(c);
  else p->DelPolyLineMarks(c);
  PrjTreeView->SetSelected(profileNode);
  node->Delete();

  TTreeNode* next = nullptr;
  TTreeNode* last = nullptr;
  for (int i = 0; i < profileNode->Count(); ++i) {
    TPrjNodeData* m = NodeData(profileNode->Item(i));
    if (!m || m->Kind != kind) continue;
    if (m->Index > c) --m->Index;
    if (m->Index == c) next = profileNode->Item(i);
    last = profileNode->Item(i);
  }
  const int32_t s = grand->Index, pi = parent->Index;
  const auto open = [&](TTreeNode* target, int32_t number) {
    PrjTreeView->SetSelected(target);
    if (kind == nkObjMarker) ShowObjMarkerPanel(s, pi, target, number);
    else if (kind == nkSurfMarker) ShowSurfMarkerPanel(s, pi, target, number);
    else ShowPolyLinePanel(s, pi, target, number);
  };
  if (next) {
    open(next, c);
  } else if (count() == 0 || !last) {
    PrjTreeView->SetSelected(profileNode);
    PrjTreeView_Click(PrjTreeView);
    EditProfile(0);
  } else {
    open(last, c - 1);
  }
  if (TSite* selected = VandrelProject->SelectedSite()) selected->PaintSite();
  return true;
}

// ---- Reload ------------------------------------------------------------------------------------

void TProjectForm::ReloadSelectedProfile() {
  TTreeNode* node = PrjTreeView->Selected();
  const TPrjNodeData* d = NodeData(node);
  if (d && VandrelProject && d->Kind == nkProfile) ReloadProfileNode(node);
  else if (d && VandrelProject && d->Kind == nkScan) ReloadScanNode(node);
  Set_ciSizeArrowGPS();
}

void TProjectForm::ReloadProfileNode(TTreeNode* node) {
  TPrjNodeData* d = NodeData(node);
  const TPrjNodeData* parent = NodeData(node->Parent());
  const int32_t s = parent ? parent->Index : -1;
  const int32_t p = d->Index;
  TSite* site = VandrelProject->GetSite(s);
  if (!site || !site->Profile(p)) return;
  TOpenDialog dialog(nullptr);
  dialog.SetTitle(LoadResString(SOpenGPRFiles));
  dialog.SetFilter(QStringLiteral("GPR files (*.dezo;*.frn)|*.dezo;*.frn|All files (*.*)|*.*"));
  dialog.SetInitialDir(Context().ProjectFolders().LastFolderDEZO());
  if (!dialog.Execute()) return;
  const QString g = dialog.FileName();
  Context().ProjectFolders().SetLastFolderDEZO(ExtractFilePath(g));
  const QString own = profile_commands::DataFileOf(*site->Profile(p));
  if (const TSite* holder = profile_commands::SiteHoldingFileOfAnother(*VandrelProject, g, own)) {
    MessageDlg(Format(LoadResString(SReloadFileHeld), {g, holder->Title()}), mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  if (profile_commands::IsContainer(g) && profile_commands::CheckedChannelCount(g) == 0) return;
  // The file takes the profile's place: what the user changed on it would go.
  if (!profile_commands::IsContainer(g) && !MayReadAgainDroppingChanges({site->Profile(p)}, g)) return;
  if (!profile_commands::IsContainer(g)) {
    auto* fresh = new TProfile(g, site);
    TSettingData* settings = fresh->Settings();
    // The site's profiles share one wave speed, as when a file is added: a
    // file of another is asked about once, and No leaves the profile as it is.
    if (site->SpeedLightForAll != 0 && settings->GetSpeedLight() != site->SpeedLightForAll) {
      if (MessageDlg(site->SpeedWaveQuestion(settings->GetSpeedLight()), mtInformation, mbYesNo, 0) != mrYes) {
        delete fresh;
        return;
      }
      settings->SetSpeedLight(site->SpeedLightForAll);
    }
    node->SetImageIndex(tree_images::kProfile);
    node->SetSelectedIndex(tree_images::kProfile);
    fresh->dDeviceX = settings->GetStartXShift();
    fresh->dDeviceY = settings->GetStartYShift();
    fresh->dDeviceZ = settings->GetStartZShift();
    fresh->Strip().SetRealResizeBMP(true);
    std::unique_ptr<TProfile> old = site->ReloadProfile(p, fresh);
    if (!old) {
      delete fresh;
      return;
    }
    d->Object = fresh;
    node->SetText(ExtractFileName(g));
    // The marker nodes refer to the profile that went.
    ReCreateProfileNodes(fresh);
    // The project file names the profile's file: a close asks about it.
    VandrelProject->isChange = true;
  } else {
    node->SetImageIndex(tree_images::kProfile);
    node->SetSelectedIndex(tree_images::kProfile);
    const auto* profile = static_cast<const TProfile*>(d->Object);
    if (!profile || !profile_commands::IsMissingFile(profile_commands::DataFileOf(*profile)) || !VandrelProject->SelectedSite()) return;
    const QString missing = profile_commands::DataFileOf(*profile);
    const TSite::TKeptLines kept = site->KeptLinesOf(missing);
    // Where the missing file lies among the site's missing files: each is put
    // aside below the one before it, in the order the project file names them.
    const int32_t aside = profile->Settings()->GetStartYShift();
    TreeDelete();
    site->AddProfiles(QStringList{g}, PB, false);
    // The site did not take the container (No to its wave speed, told as it
    // was kept apart): the missing file it was to take the place of stays in
    // the project, as the project file holds it, at its place in the site.
    const bool taken = !ProfilesOfDataFile(*site, g).empty();
    if (!taken && ProfilesOfDataFile(*site, missing).empty()) {
      site->AddProfilesNoSort(QString(), QStringList{missing.mid(1)}, PB);
      site->GiveKeptLines(missing, kept);
      for (TProfile* q : site->Profiles())
        if (SameDataFile(profile_commands::DataFileOf(*q), missing)) {
          q->Settings()->SetStartYShift(aside);
          q->Settings()->SetNeedForSave(false);
        }
    }
    site->Sort();
    site->SetRealResizeProfileBMP();
    SetSinhronizeGPSprofiles();
    RepaintAfterAddArrows();
    CreatePrjTreeView(nullptr);
    // The tree, the property panel and the strips show one profile: the
    // container's first channel that took the missing file's place, or the
    // missing file kept.
    const QString shown = taken ? g : missing;
    int32_t at = -1;
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      const TProfile* q = site->Profile(i);
      const bool earlier = at < 0 || q->NumChannal < site->Profile(at)->NumChannal;
      if (SameDataFile(profile_commands::DataFileOf(*q), shown) && earlier) at = i;
    }
    if (at >= 0) SelectProfileNode(s, at);
    if (site->EtalonPxTo1M == 0) SetSelectedAsReference();
    RepaintCurProfile(-1);
    ResizeAllAxis();
    DepthScrollBarChange(nullptr);
    site->PaintSite();
    return;
  }
  if (site->EtalonPxTo1M == 0) SetSelectedAsReference();
  RepaintCurProfile(-1);
  ResizeAllAxis();
  DepthScrollBarChange(nullptr);
  site->PaintSite();
  ChangeSelected(s, p);
}

void TProjectForm::ReloadScanNode(TTreeNode* node) {
  const TPrjNodeData* d = NodeData(node);
  TScan* scan = VandrelProject->GetScan(d->Index);
  if (!scan || scan->ScanBMP) return;
  TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(ExtractFilePath(ProjectFileName()));
  dialog.SetFilter(LoadResString(SSlicesFilter) + ExtractFileName(scan->FilenameScan));
  dialog.SetFilterIndex(1);
  if (!dialog.Execute()) return;
  scan->ReloadScanFile(dialog.FileName());
  if (!scan->ScanBMP) return;
  node->SetEnabled(true);
  node->SetText(ScanNodeText(*scan));
  const int image = tree_images::kScansShown + (scan->CountSlices > 1 ? 0 : 2) + (scan->Visible ? 0 : 1);
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
  VandrelProject->isChange = true;
  PrjTreeView->SetSelected(node);
  PrjTreeView_Click(PrjTreeView);
}

// ---- Batch processing --------------------------------------------------------------------------

namespace {

// Why a profile was not given the reference's chain, for the batch's message.
QString ChainNotGivenText(const TChainGift& gift) {
  const QString& chain = gift.ChainFile;
  switch (gift.Why) {
    case cngNone:
    case cngNoChain: return LoadResString(SNotResavedNoChain);
    case cngLink: return Format(LoadResString(SNotResavedChainLink), {chain});
    case cngNotAFile: return Format(LoadResString(SNotResavedChainNotAFile), {chain});
    case cngNotReadWhole: return Format(LoadResString(SNotResavedChainNotWhole), {chain});
    case cngHeldInPart: return Format(LoadResString(SNotResavedChainHeld), {chain});
    case cngHeldUnknown: return Format(LoadResString(SNotResavedChainHeldUnknown), {chain, gift.HeldWhy});
    case cngChanged: return Format(LoadResString(SNotResavedChainChanged), {chain});
    case cngNotWritten: return Format(LoadResString(SNotResavedChainNotWritten), {chain});
  }
  return LoadResString(SNotResavedNoChain);
}

// Why the batch stops sending files: this program ends on a termination
// signal, or the acquisition program ended on one while this one goes on.
enum TBatchStop : uint8_t { bsRuns, bsEnding, bsAcquisitionEnded };

// Why the acquisition program did not re-save a file.
QString ResaveOutcomeText(TResaveOutcome outcome, const TChainGift& gift, TBatchStop stop) {
  switch (outcome) {
    case roNotAnswered: return LoadResString(SNotResavedNotAnswered);
    case roWindowKept: return LoadResString(SNotResavedWindowKept);
    case roChainKept: return gift.Why != cngNone ? ChainNotGivenText(gift) : LoadResString(SNotResavedNotDone);
    case roNotReadWhole: return LoadResString(SNotResavedNotReadWhole);
    case roNotWritten: return LoadResString(SNotResavedNotWritten);
    case roEnding: return LoadResString(stop == bsAcquisitionEnded ? SNotResavedAcquisitionEnded : SNotResavedSignal);
    case roResaved:
    case roNotDone: break;
  }
  return LoadResString(SNotResavedNotDone);
}

}  // namespace

void TProjectForm::ResaveSiteWithReferenceTools() {
  TTreeNode* node = PrjTreeView->Selected();
  const TPrjNodeData* d = NodeData(node);
  if (!d || d->Kind != nkProfile || !VandrelProject) return;
  const auto* model = static_cast<const TProfile*>(d->Object);
  const TPrjNodeData* parent = NodeData(node->Parent());
  TSite* site = parent ? VandrelProject->GetSite(parent->Index) : nullptr;
  if (!model || !site || profile_commands::IsMissingFile(profile_commands::DataFileOf(*model))) return;
  const int32_t s = parent->Index;
  const int32_t position = d->Index;
  const QString r = profile_commands::DataFileOf(*model);
  TTreeNode* siteNode = node->Parent();

  // A close given while the batch serves the messages waits for its end
  // (CloseWaitsForWork), and is given again from the message loop then.
  batchRuns_ = true;
  struct TBatchEnd {
    TProjectForm& form;
    ~TBatchEnd() { form.BatchEnded(); }
  } batchEnd{*this};

  const TPlanRange remembered = PlanView();
  // The plan keeps its view however the run ends.
  // The reference profile's node is selected again: its profile is found by
  // its data file and channel, as a container's channels are read anew and
  // the site sorted.
  struct TRestoreView {
    TProjectForm& form;
    TPlanRange range;
    int32_t site, position;
    QString dataFile;
    int32_t channel;
    ~TRestoreView() {
      TSite* st = form.Project() ? form.Project()->GetSite(site) : nullptr;
      if (form.PrjTreeView->Items()->Count() > 2 && st && st->ProfilesCount() > 0) {
        int32_t again = position < st->ProfilesCount() ? position : 0;
        for (int32_t i = 0; i < st->ProfilesCount(); ++i) {
          const TProfile* p = st->Profile(i);
          if (profile_commands::DataFileOf(*p) == dataFile && p->NumChannal == channel) {
            again = i;
            break;
          }
        }
        form.SelectProfileNode(site, again);
      }
      form.SetPlanAxes(range);
      form.RepaintWithoutAndWithBackground();
      form.Set_ciSizeArrowGPS();
      form.Chart->Repaint();
    }
  } restore{*this, remembered, s, position, r, model->NumChannal};

  SaveChangedDataFiles();
  int32_t profiles = 0;
  for (int i = 0; i < VandrelProject->SitesCount(); ++i) profiles += VandrelProject->GetSite(i)->ProfilesCount();
  FProgressPanel->SetProgressMax(profiles);
  FProgressPanel->ShowProgress();

  // The site node's children in their order, as (data file, profile).
  std::vector<TProfile*> children;
  for (int i = 0; i < siteNode->Count(); ++i) {
    const TPrjNodeData* c = NodeData(siteNode->Item(i));
    if (c && c->Kind == nkProfile && c->Object) children.push_back(static_cast<TProfile*>(c->Object));
  }

  QStringList handled;
  QString previous;
  // Each data file not processed, with why.
  QStringList notResaved;
  const auto notProcessed = [&notResaved](const QString& file, const QString& why) {
    notResaved << Format(LoadResString(SNotResavedLine), {file, why});
  };
  // A signal of this program's ends the run; the acquisition program's own
  // end on one ends it as well, while this program goes on. Either way each
  // file left is named with its own reason where it has one (it would not
  // have been sent anyway), else as not sent, and why.
  TBatchStop stop = bsRuns;
  const auto notSent = [&stop] {
    return LoadResString(stop == bsEnding ? SNotResavedEnding : SNotSentAcquisitionEnded);
  };
  context_.AcquisitionLink().StartResaveRun();
  for (TProfile* child : children) {
    // The program ends on a signal: no more files are sent; what was done is
    // read again, and the close that waits follows.
    if (Application && Application->TakePendingTerminationSignal()) stop = bsEnding;
    const QString f = profile_commands::DataFileOf(*child);
    if (IndexOfDataFile(handled, f) >= 0) {
      if (!profile_commands::IsMissingFile(f)) FProgressPanel->StepProgress();
      continue;
    }
    handled << f;
    // Damaged or missing when the project was read: there is nothing to send.
    if (profile_commands::IsMissingFile(f)) {
      notProcessed(f.mid(1), LoadResString(SNotResavedMissing));
      continue;
    }
    if (SameDataFile(f, r)) continue;
    // A file the project holds only part of is not sent to be written back:
    // the acquisition program would save what it could read over the rest.
    if (child->PartOfFile) {
      notProcessed(f, LoadResString(SNotResavedPartOfFile));
      continue;
    }
    TChainGift gift = PrepareToolsFile(r, f, context_.ToolChainReader());
    if (gift.Why != cngNone) {
      notProcessed(f, ChainNotGivenText(gift));
      continue;
    }
    if (stop != bsRuns) {
      notProcessed(f, notSent());
      continue;
    }
    FProgressPanel->SetProgressText(f);
    FProgressPanel->StepProgress();
    // The step served the messages: a signal that came meanwhile is seen.
    if (Application && Application->TakePendingTerminationSignal()) {
      stop = bsEnding;
      notProcessed(f, notSent());
      continue;
    }
    // The chain goes beside the file only while the acquisition program,
    // its windows of the file closed, serves the re-save; one not re-saved
    // gets back the chain it had.
    bool given = false;
    const TResaveOutcome outcome =
        context_.AcquisitionLink().ResaveWithTools(f, [&] { return given = GiveToolsFile(gift); });
    // roEnding with no signal of this program's: the acquisition program
    // answered that it ends on one.
    if (Application && Application->EndingForSignal())
      stop = bsEnding;
    else if (outcome == roEnding)
      stop = bsAcquisitionEnded;
    if (outcome == roResaved && given) continue;
    QString why =
        outcome == roResaved ? LoadResString(SNotResavedWithoutChain) : ResaveOutcomeText(outcome, gift, stop);
    if (given && !TakeBackToolsFile(gift))
      why = Format(LoadResString(SNotResavedChainNotTakenBack), {why, gift.ChainFile});
    notProcessed(f, why);
  }

  FProgressPanel->SetProgressPosition(0);
  previous.clear();
  QStringList reopen;
  // A file whose changes could not be saved above is read again only when the
  // user gives them up; else its profiles stay as they are. A file the project
  // holds only part of was not sent and is as it was: nothing to read again.
  QStringList asked, kept;
  for (TProfile* child : children) {
    const QString f = profile_commands::DataFileOf(*child);
    if (profile_commands::IsMissingFile(f)) continue;
    const bool container = profile_commands::IsContainer(f);
    // The reference's own container is only redrawn.
    const bool readAgain = !container || !SameDataFile(f, r);
    if (readAgain && IndexOfDataFile(asked, f) < 0) {
      asked << f;
      if (child->PartOfFile || !MayReadAgainDroppingChanges(ProfilesOfDataFile(*site, f), f)) kept << f;
    }
    const bool keep = IndexOfDataFile(kept, f) >= 0;
    if (readAgain && !keep) {
      TTreeNode* pn = nullptr;
      for (int i = 0; i < siteNode->Count() && !pn; ++i)
        if (NodeData(siteNode->Item(i)) && NodeData(siteNode->Item(i))->Object == child) pn = siteNode->Item(i);
      if (pn)
        while (pn->Count() > 0) pn->Item(pn->Count() - 1)->Delete();
      TSettingData* settings = child->Settings();
      if (settings->ObjectMarkersArray)
        while (settings->ObjectMarkersArray->Count() > 0) child->DelMarks(settings->ObjectMarkersArray->Count() - 1);
      if (settings->SurfaceMarkersArray)
        while (settings->SurfaceMarkersArray->Count() > 0)
          child->DelSurfMarks(settings->SurfaceMarkersArray->Count() - 1);
    }
    FProgressPanel->SetProgressText(LoadResString(SReloadProgress) + ExtractFileName(f));
    FProgressPanel->StepProgress();
    if (SameDataFile(f, previous)) continue;
    previous = f;
    if (keep) continue;
    if (!container) {
      // Its picture is read anew: whoever shows the old one lets go first.
      VandrelProject->ProfileGoing(*child);
      child->ReadDataFileAgain(f);
      child->Strip().SetRealResizeBMP(true);
    } else if (SameDataFile(f, r)) {
      child->Strip().SetRealResizeBMP(true);
    } else if (IndexOfDataFile(reopen, f) < 0) {
      reopen << f;
    }
  }
  // A container's channels are read again whole; its old profiles go first,
  // the lines of its project block staying the project's.
  for (const QString& f : reopen) {
    const TSite::TKeptLines keptLines = site->KeptLinesOf(f);
    site->DelProfilesAtFileName(f);
    site->AddProfilesNoSort(QString(), QStringList{f}, PB);
    site->GiveKeptLines(f, keptLines);
  }

  // The acquisition program had the front while it worked.
  if (TForm* main = Application->MainForm(); main && main->Visible()) main->Show();
  FProgressPanel->SetProgressText(LoadResString(STransformGPSProgress));
  SetSinhronizeGPSprofiles();
  for (int i = 0; i < VandrelProject->SitesCount(); ++i) VandrelProject->GetSite(i)->Sort();
  CreatePrjTreeView(nullptr);
  RepaintCurSite();
  if (const TPropertyPanel* panel = CurPanel(); panel && panel->IsProfilePanel()) EditProfile(0);
  ResizeAxis();
  ResizeAllAxis();
  FProgressPanel->HideProgress();

  // Where the other program's holds cannot be seen, the run replaced no
  // chain that was there; said once for the program's run.
  if (QString why; TakeUnsharedHoldsNews(&why))
    MessageDlg(Format(LoadResString(SHeldInPartNotShared), {why}), mtWarning, TMsgDlgButtons{mbOK}, 0);
  if (!notResaved.isEmpty())
    MessageDlg(LoadResString(SFilesNotResaved) + QStringLiteral("\r\n") + notResaved.join(QStringLiteral("\r\n")),
               mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// ---- Move to -----------------------------------------------------------------------------------

void TProjectForm::MoveSelectedProfileToSite(TSite* to) {
  TSite* from = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  TProfile* p = from ? from->SelectedProfile() : nullptr;
  if (!p || !to || to == from) return;
  const QString file = profile_commands::DataFileOf(*p);
  // The other site's wave speed is asked about before anything moves: No
  // leaves the profile in its site, shown as it was, and nothing written.
  const int32_t own = p->Settings()->GetSpeedLight();
  const bool otherSpeed = to->SpeedLightForAll != 0 && to->SpeedLightForAll != own;
  if (otherSpeed && MessageDlg(to->SpeedWaveQuestion(own), mtInformation, mbYesNo, 0) != mrYes) {
    MessageDlg(Format(LoadResString(SMoveKeptInSite), {file, to->Title(), to->SpeedLightForAll, from->Title()}),
               mtInformation, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  // The other site reads the data file again: what the user changed on the
  // profile is written into it first, as Open In Talvorn does. A write that
  // fails leaves the changes to the user's answer.
  const std::vector<const TProfile*> held = ProfilesOfDataFile(*from, file);
  if (!UnsavedChangesText(held).isEmpty()) {
    bool written = false;
    try {
      written = p->SaveProfile(QString());
    } catch (const std::exception&) {
      written = false;
    }
    if (!written && !MayReadAgainDroppingChanges(held, file)) return;
  }
  // The lines of its block in the project file go with it.
  const TSite::TKeptLines kept = from->KeptLinesOf(file);
  if (TreeDelete() == 0) return;
  VandrelProject->SetSelectedSiteIndex(to->Index);
  TSite* at = to;
  // The speed was agreed above: the site gives it without asking again, as
  // Yes to its own question would.
  const int32_t agreed = to->SpeedLightForAll;
  to->AddProfiles(QStringList{file}, PB, /*isReopenFromFerun=*/otherSpeed);
  // A file the other site refused after all (told as it was refused) goes
  // back where it was.
  if (ProfilesOfDataFile(*to, file).empty()) {
    at = from;
    VandrelProject->SetSelectedSiteIndex(from->Index);
    from->AddProfiles(QStringList{file}, PB, false);
  } else if (otherSpeed && to->SpeedLightForAll != agreed) {
    // An empty site made the file its reference, taking the file's speed:
    // the speed answered stands, for the site and the profile.
    to->SpeedLightForAll = agreed;
    to->ChangeSpeedLightForAllProfiles();
  }
  at->GiveKeptLines(file, kept);
  SetSinhronizeGPSprofiles();
  RepaintAfterAddArrows();
  for (int i = 0; i < at->ProfilesCount(); ++i)
    if (SameDataFile(profile_commands::DataFileOf(*at->Profile(i)), file) && at->Profile(i)->ModeRadar() < 2) {
      SelectProfileNode(at->Index, i);
      break;
    }
  at->PaintSite();
}
