#include "project/unsaved_profile_changes.h"

#include "platform/rtl/paths.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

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

bool MayReadAgainDroppingChanges(const std::vector<const TProfile*>& profiles, const QString& readFrom) {
  QString held;
  for (const TProfile* p : profiles)
    if (p && p->Settings() && held.isEmpty()) held = ExtractFileName(p->Settings()->GetFileName());
  return MayReadAgainDroppingChanges(held, UnsavedChangesText(profiles), ExtractFileName(readFrom));
}
