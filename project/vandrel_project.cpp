#include "project/vandrel_project.h"

#include "project/planning_shell.h"
#include "project/site.h"

TVandrelProject::TVandrelProject(TComponent* AOwner) : TComponent(AOwner) {}

TVandrelProject::~TVandrelProject() { FreeObjects(); }

void TVandrelProject::FreeObjects() {
  FSelectedSiteIndex = -1;
  while (!Sites.empty()) {
    TSite* site = Sites.back();
    Sites.pop_back();
    site->FreeObjects();
    delete site;
  }
  GroupFrn.clear();
  CountGroupRadar = 0;
}

TSite* TVandrelProject::GetSite(int i) const {
  if (i < 0 || i >= SitesCount()) return nullptr;
  return Sites[static_cast<size_t>(i)];
}

int TVandrelProject::AddSite() {
  auto* site = new TSite(this);
  Sites.push_back(site);
  const int index = SitesCount() - 1;
  site->Index = index;
  SetSelectedSiteIndex(index);
  isChange = true;
  SubMenuMoveToChanged();
  return index;
}

void TVandrelProject::SetSelectedSiteIndex(int value) {
  if (value < 0) {
    FSelectedSiteIndex = value;
    for (TSite* site : Sites) site->selected = false;
  } else if (value < SitesCount()) {
    FSelectedSiteIndex = value;
    for (TSite* site : Sites) site->selected = site->Index == value;
  }
  SubMenuMoveToChanged();
}

TSite* TVandrelProject::SelectedSite() const { return GetSite(FSelectedSiteIndex); }

void TVandrelProject::SubMenuMoveToChanged() const {
  if (IProjectWindowShell* window = ProjectWindowShellOf(Owner())) window->CreateSubMenuMoveTo();
}

bool TVandrelProject::GroupFrnFind(const QString& FName, int& indStr) const {
  for (size_t i = 0; i < GroupFrn.size(); ++i) {
    if (GroupFrn[i].FileNameFrn.compare(FName, Qt::CaseInsensitive) == 0) {
      indStr = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

void TVandrelProject::GroupFrnAdd(const QString& FName) {
  int found = 0;
  if (GroupFrnFind(FName, found)) return;
  TGroupFrn group;
  group.NumGroup = static_cast<int32_t>(GroupFrn.size());
  group.FileNameFrn = FName;
  GroupFrn.push_back(group);
  CountGroupRadar = static_cast<int32_t>(GroupFrn.size());
}

int TVandrelProject::GroupOf(const QString& FName) {
  int index = 0;
  if (!GroupFrnFind(FName, index)) {
    GroupFrnAdd(FName);
    index = static_cast<int>(GroupFrn.size()) - 1;
  }
  return index;
}

void TVandrelProject::SetFrnDeviceXYZ(int32_t DeviceX, int32_t DeviceY, int32_t DeviceZ, const QString& FName,
                                      int32_t& NumGroup) {
  const int index = GroupOf(FName);
  TGroupFrn& group = GroupFrn[static_cast<size_t>(index)];
  group.DeviceX = DeviceX;
  group.DeviceY = DeviceY;
  group.DeviceZ = DeviceZ;
  NumGroup = index + 1;
}

void TVandrelProject::GetFrnDeviceXYZ(const QString& FName, int32_t /*NumGroup*/, int32_t& DeviceX,
                                      int32_t& DeviceY, int32_t& DeviceZ) const {
  DeviceX = DeviceY = DeviceZ = 0;
  int index = 0;
  if (!GroupFrnFind(FName, index)) return;
  const TGroupFrn& group = GroupFrn[static_cast<size_t>(index)];
  DeviceX = group.DeviceX;
  DeviceY = group.DeviceY;
  DeviceZ = group.DeviceZ;
}

void TVandrelProject::SetFrnGPRDeviceParam(int32_t TypeGPRDevice, int32_t SerNumDevice, const QString& FName,
                                           int32_t /*NumGroup*/) {
  TGroupFrn& group = GroupFrn[static_cast<size_t>(GroupOf(FName))];
  group.TypeGPRDevice = TypeGPRDevice;
  group.SerNumDevice = SerNumDevice;
}

void TVandrelProject::GetFrnGPRDeviceParam(const QString& FName, int32_t /*NumGroup*/, int32_t& TypeGPRDevice,
                                           int32_t& SerNumDevice) const {
  TypeGPRDevice = SerNumDevice = 0;
  int index = 0;
  if (!GroupFrnFind(FName, index)) return;
  TypeGPRDevice = GroupFrn[static_cast<size_t>(index)].TypeGPRDevice;
  SerNumDevice = GroupFrn[static_cast<size_t>(index)].SerNumDevice;
}

QString TVandrelProject::GetFileNameFRN(int32_t NumGroup) const {
  if (NumGroup < 1 || NumGroup > static_cast<int32_t>(GroupFrn.size())) return {};
  return GroupFrn[static_cast<size_t>(NumGroup - 1)].FileNameFrn;
}
