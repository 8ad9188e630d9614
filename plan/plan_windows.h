#pragma once
// The report editor window and the 3D window as a project window reaches them.
// Each exists once in the program and serves one project window at a time
// (its owner); the project window hands each a picture of its plan. The real
// windows register themselves; until one does, the null form stands in: it
// belongs to no window, shows nothing and loads nothing.
//
// User-interface thread only.

#include <QString>

class TBitmap;
class TComponent;
class TVandrelProject;

// The report editor window.
class IReportWindow {
public:
  virtual ~IReportWindow() = default;
  // The project window it serves; nullptr: none.
  virtual TComponent* Owner_UnitForm() const = 0;
  virtual void SetOwner_UnitForm(TComponent* owner) = 0;
  // Writes its report to the report's file.
  virtual void SaveReport() = 0;
  // Reads a report file; false when it cannot be read.
  virtual bool LoadReport(const QString& fileName) = 0;
  // Copies the plan picture into its background picture and its picture control.
  virtual void SetPlanPicture(const TBitmap& picture) = 0;
  // Removes every shape of the report.
  virtual void ClearShapes() = 0;
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual void Show() = 0;
  // Its open dialog for a report file, titled title, starting in
  // initialFolder; true and the chosen file, false when cancelled.
  virtual bool ChooseReportFile(const QString& title, const QString& initialFolder, QString& fileName) {
    (void)title, (void)initialFolder, (void)fileName;
    return false;
  }
  // The default extension of its save dialog (counts the report files).
  virtual QString SaveExtension() const { return QStringLiteral("mpreport"); }
};

// The 3D window's coordinate frame (plan X -> 3D X, plan Y -> 3D Z, depth -> 3D Y).
struct T3DFrame {
  float Xmin = 0, Xmax = 0, Xstep = 0, Ymin = 0, Ymax = 0, Ystep = 0, Zmin = 0, Zmax = 0, Zstep = 0;
  float XminAxis = 0, XmaxAxis = 0, ZminAxis = 0, ZmaxAxis = 0;
  float X0 = 0, Y0 = 0, Z0 = 0;
  float dXeye = 0, dYeye = 0, dZeye = 0;
  float centerx = 0, centery = 0, centerz = 0;
};

// The 3D window.
class I3DViewWindow {
public:
  virtual ~I3DViewWindow() = default;
  virtual TComponent* Owner_UnitForm() const = 0;
  virtual void SetOwner_UnitForm(TComponent* owner) = 0;
  virtual void SetProject(TVandrelProject* project) = 0;
  // Replaces its plan picture (the previous one is freed) by a copy of picture.
  virtual void SetPlanPicture(const TBitmap& picture) = 0;
  virtual void SetFrame(const T3DFrame& frame) = 0;
  // The model file loaded when the window is shown.
  virtual void SetStartModel(const QString& fileName) = 0;
  // The default extension of its save dialog (counts model files).
  virtual QString SaveExtension() const = 0;
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual bool Showing() const = 0;
  virtual void Maximize() = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
  // Its open dialog for a model file, starting in initialFolder; true and the
  // chosen file, false when cancelled.
  virtual bool ChooseModelFile(const QString& initialFolder, QString& fileName) {
    (void)initialFolder, (void)fileName;
    return false;
  }
};

// Registers the window (nullptr: none). Not owned.
void SetReportWindow(IReportWindow* window);
void Set3DViewWindow(I3DViewWindow* window);
// The registered window or the null one.
IReportWindow& ReportWindow();
I3DViewWindow& The3DViewWindow();
