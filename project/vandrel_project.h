#pragma once
// TVandrelProject: the root of one open project (first part): its sites, the
// selected site, the changed flag and the table of channel groups, one per
// multichannel data file, that ties the channel profiles of one container
// together. A profile's GroupRadar is its group's position + 1 (0: no group).
//
// Ownership: the project window creates the project with itself as owner; the
// project owns its sites and frees them in FreeObjects (or when it goes). The
// window is reached as the project's owner, through its interfaces
// (planning_shell.h); an owner without them is no window.
//
// User-interface thread only.

#include "platform/ui/component.h"

#include <QString>

#include <cstdint>
#include <vector>

class TSite;

struct TGroupFrn {
  int32_t NumGroup = 0;  // the record's 0-based position
  QString FileNameFrn;
  int32_t DeviceX = 0, DeviceY = 0, DeviceZ = 0;  // 1e-5 m
  int32_t TypeGPRDevice = 0;
  int32_t SerNumDevice = 0;
};

class TVandrelProject : public TComponent {
public:
  explicit TVandrelProject(TComponent* AOwner);
  ~TVandrelProject() override;

  // Selects no site and frees every site, last first; empties the group table.
  void FreeObjects();

  // ---- Sites ------------------------------------------------------------------------
  int SitesCount() const { return static_cast<int>(Sites.size()); }
  // Site i; nullptr when i is out of range.
  TSite* GetSite(int i) const;
  // A new site owned by the project, appended and selected; the project is
  // changed and the window rebuilds its menu of target sites. Its index.
  int AddSite();
  int SelectedSiteIndex() const { return FSelectedSiteIndex; }
  // Value < 0: stored, no site flagged; a valid index: stored, only that site
  // flagged; beyond the sites: nothing stored. Then the window rebuilds its menu
  // of target sites.
  void SetSelectedSiteIndex(int value);
  // The selected site; nullptr when none is selected.
  TSite* SelectedSite() const;

  bool isChange = false;

  // ---- Channel groups -----------------------------------------------------------------
  int32_t CountGroupRadar = 0;
  std::vector<TGroupFrn> GroupFrn;
  int32_t SelectedGroupRadar = 0;

  // The position of the group of FName (letter case ignored), searching from the
  // first; false when none.
  bool GroupFrnFind(const QString& FName, int& indStr) const;
  // Appends a group for FName unless one exists.
  void GroupFrnAdd(const QString& FName);
  // Finds or adds the group of FName and stores the device offsets; NumGroup =
  // its position + 1.
  void SetFrnDeviceXYZ(int32_t DeviceX, int32_t DeviceY, int32_t DeviceZ, const QString& FName, int32_t& NumGroup);
  // The stored offsets of the group of FName (NumGroup is not used); 0, 0, 0
  // when the file has no group.
  void GetFrnDeviceXYZ(const QString& FName, int32_t NumGroup, int32_t& DeviceX, int32_t& DeviceY,
                       int32_t& DeviceZ) const;
  void SetFrnGPRDeviceParam(int32_t TypeGPRDevice, int32_t SerNumDevice, const QString& FName, int32_t NumGroup);
  void GetFrnGPRDeviceParam(const QString& FName, int32_t NumGroup, int32_t& TypeGPRDevice,
                            int32_t& SerNumDevice) const;
  // The file of group NumGroup (1-based); empty outside 1 .. count.
  QString GetFileNameFRN(int32_t NumGroup) const;

private:
  void SubMenuMoveToChanged() const;
  // Finds or adds the group of FName: its position.
  int GroupOf(const QString& FName);

  std::vector<TSite*> Sites;
  int FSelectedSiteIndex = -1;
};
