#include "project/unsaved_profile_changes.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QStringList>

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
  struct TChanged {
    bool markers = false, settings = false;
  };
  std::map<int32_t, TChanged> changed;
  for (const TProfile* p : profiles) {
    if (!p || !p->D2view || !p->Settings()) continue;
    const QString name = p->Settings()->GetFileName();
    if (IsMissingDataFile(name)) continue;
    const bool markers = p->D2view->OwnNeedForSave(), settings = p->Settings()->GetNeedForSave();
    if (!markers && !settings) continue;
    TChanged& c = changed[IsFrnFileName(name) ? p->NumChannal : -1];
    c.markers = c.markers || markers;
    c.settings = c.settings || settings;
  }
  QStringList parts;
  for (const auto& [channel, c] : changed) {
    QStringList kinds;
    if (c.markers) kinds << LoadResString(SUnsavedMarkers);
    if (c.settings) kinds << LoadResString(SUnsavedSettings);
    const QString what = kinds.join(LoadResString(SUnsavedKindsJoin));
    parts << (channel < 0 ? what : Format(LoadResString(SUnsavedChannel), {channel, what}));
  }
  return parts.join(QStringLiteral("; "));
}

bool MayReadAgainDroppingChanges(const std::vector<const TProfile*>& profiles, const QString& readFrom) {
  const QString changes = UnsavedChangesText(profiles);
  if (changes.isEmpty()) return true;
  // Nobody is there to answer: what the user did stays, for the saves that
  // end the program to write.
  if ((Application && Application->ClosingForSignal()) || TUnattendedMessages::Active()) return false;
  QString held;
  for (const TProfile* p : profiles)
    if (p && p->Settings() && held.isEmpty()) held = ExtractFileName(p->Settings()->GetFileName());
  // The default keeps the work: Enter pressed by habit must not throw it away.
  return MessageDlg(Format(LoadResString(SUnsavedProfileChanges), {held, changes, ExtractFileName(readFrom)}),
                    mtConfirmation, mbYesNo, 0, mbNo) == mrYes;
}
