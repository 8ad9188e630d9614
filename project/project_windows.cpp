#include "project/project_windows.h"

#include "project/project_file_host.h"

namespace {

class TNullProjectWindowFactory final : public IProjectWindowFactory {
public:
  IProjectWindowCommands* CreateProjectWindow(TForm*) override { return nullptr; }
};

class TNullProjectWindowHost final : public IProjectWindowHost {
public:
  int32_t iniNumProfilesOnVivira() const override { return 2; }
  int32_t iniProportional() const override { return 1; }
  int32_t iniZoom() const override { return 2; }
  int32_t ProjectWindowCounter() const override { return counter_; }
  int32_t NextProjectWindowNumber() override { return ++counter_; }
  TAction* ShellAction(TShellAction) override { return nullptr; }
  TImageList* MenuImages() override { return nullptr; }
  void UpdateReopenMenu(const QString&) override {}
  void RepaintToolBar() override {}
  void Updatemenu() override {}
  void ChangeProportional(int32_t) override {}
  void ChangeZoom(int32_t) override {}
  QString LastFolderReport() const override { return {}; }
  QString LastFolder3d() const override { return {}; }
  IProjectFileShell& ProjectFileShell() override { return shell_; }

private:
  int32_t counter_ = 0;
  TNullProjectFileShell shell_;
};

class TNull3DWindowKeys final : public I3DWindowKeys {
public:
  bool Showing() const override { return false; }
  bool GridsShown() const override { return false; }
  void HidePlaneGrids() override {}
  void SetMovedVisibleGrid(int32_t) override {}
  void MovedInterpol(int32_t, bool) override {}
  void SwitchBeginEndMovedInterpol(int32_t) override {}
  void SwitchCamera() override {}
  void MovedCamera(int32_t) override {}
  void ClickCutGrid() override {}
  void MovedXYZGridToProfiles() override {}
  void AxisMovedToGrid() override {}
  bool AbortCalculationVisible() const override { return false; }
  void AbortCalculateBtnClick() override {}
};

IProjectWindowFactory* RegisteredFactory = nullptr;
IProjectWindowHost* RegisteredHost = nullptr;
I3DWindowKeys* Registered3DWindow = nullptr;

}  // namespace

void SetProjectWindowFactory(IProjectWindowFactory* factory) { RegisteredFactory = factory; }

IProjectWindowFactory& ProjectWindowFactory() {
  static TNullProjectWindowFactory none;
  return RegisteredFactory ? *RegisteredFactory : none;
}

void SetProjectWindowHost(IProjectWindowHost* host) { RegisteredHost = host; }

IProjectWindowHost& ProjectWindowHost() {
  static TNullProjectWindowHost none;
  return RegisteredHost ? *RegisteredHost : none;
}

void Set3DWindowKeys(I3DWindowKeys* window) { Registered3DWindow = window; }

I3DWindowKeys& The3DWindowKeys() {
  static TNull3DWindowKeys none;
  return Registered3DWindow ? *Registered3DWindow : none;
}
