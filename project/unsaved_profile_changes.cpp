#include "project/unsaved_profile_changes.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "profiledata/channel_store.h"
#include "profiledata/record_traces.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <map>

std::vector<const TProfile*> ProfilesOfDataFile(const TSite& site, const QString& dataFile) {
  std::vector<const TProfile*> found;
  for (const TProfile* p : site.Profiles())
    if (p->Settings() && SameDataFile(p->Settings()->GetFileName(), dataFile)) found.push_back(p);
  return found;
}

std::vector<const TProfile*> ProfilesOfDataFile(const TVandrelProject& project, const QString& dataFile) {
  std::vector<const TProfile*> found;
  for (int s = 0; s < project.SitesCount(); ++s) {
    if (const TSite* site = project.GetSite(s)) {
      const std::vector<const TProfile*> here = ProfilesOfDataFile(*site, dataFile);
      found.insert(found.end(), here.begin(), here.end());
    }
  }
  return found;
}

QString UnsavedChangesText(const std::vector<const TProfile*>& profiles) {
  // What changed, by channel number in a container (-1 for a single-channel
  // file, held by one site or several): the channel store's own flag follows
  // its markers (and a wave speed the site gave it, which its settings show
  // too), the settings' flag the placement, speed and comment.
  std::map<int32_t, TUnsavedKinds> changed;
  for (const TProfile* p : profiles) {
    if (!p || !p->D2view || !p->Settings()) continue;
    const QString name = p->Settings()->GetFileName();
    if (IsMissingDataFile(name)) continue;
    const bool markers = p->D2view->OwnNeedForSave(), settings = p->Settings()->GetNeedForSave();
    if (!markers && !settings) continue;
    TUnsavedKinds& c = changed[IsFrnFileName(name) ? p->NumChannal : -1];
    c.Markers = c.Markers || markers;
    c.Settings = c.Settings || settings;
  }
  return UnsavedChangesText(changed);
}

namespace {

// Whether Save Profile As can write what profiles of one file hold only in
// part to another file: a single file's copy must hold a record to go
// behind (a file read as samples holds none), and a container's every
// channel its header counts must be held (the site writes it whole).
bool PartWritableElsewhere(const std::vector<const TProfile*>& profiles, const QString& file) {
  if (!IsFrnFileName(file)) return ReadFileRecordTraces(file).Read;
  const int32_t count = GetCountChannalInReadFileFRN(file);
  for (int32_t ch = 0; ch < count; ++ch)
    if (std::none_of(profiles.begin(), profiles.end(), [ch](const TProfile* p) { return p && p->NumChannal == ch; }))
      return false;
  return count > 0;
}

}  // namespace

bool MayReadAgainDroppingChanges(const std::vector<const TProfile*>& profiles, const QString& readFrom) {
  QString held, file;
  bool part = false;
  for (const TProfile* p : profiles) {
    if (!p || !p->Settings()) continue;
    if (file.isEmpty()) file = p->Settings()->GetFileName();
    part = part || p->PartOfFile;
  }
  held = ExtractFileName(file);
  const QString changes = UnsavedChangesText(profiles);
  if (!part || changes.isEmpty() || NobodyToAskAboutChanges())
    return MayReadAgainDroppingChanges(held, changes, ExtractFileName(readFrom));
  // The default keeps the work, as the question of a whole file does.
  const TResourceString& text =
      PartWritableElsewhere(profiles, file) ? SUnsavedPartChangesSaveAs : SUnsavedPartChangesNowhere;
  return MessageDlg(Format(LoadResString(text), {held, changes, ExtractFileName(readFrom), held}), mtConfirmation,
                    mbYesNo, 0, mbNo) == mrYes;
}
