#pragma once
// The report editor window and the 3D window as a project window reaches them,
// and the project window as they reach it back. Each of the two exists once in
// the program and serves one project window at a time (its owner, an
// IChildWindowOwner); the project window hands each a picture of its plan. The
// real windows take their places in the program's context
// (project/planning_context.h) when they are made and leave them when they
// go; an empty place answers with the null form: it belongs to no window,
// shows nothing and loads nothing.
//
// User-interface thread only.

#include "plan/plan_geometry.h"

#include <QString>

#include <functional>

class TBitmap;
class TPlanningContext;
class TVandrelProject;

// A menu caption without its accelerators: at most two "&" removed. The
// Reports and 3D View menus list their files so; whoever looks a file up
// among them compares the captions without it.
QString StripAmpersands(const QString& caption);

// What the report editor and the 3D window need of the project window they
// serve, and all they may do to it. The project window (TProjectForm)
// implements it and hands itself over when it binds either window; the 3D
// window passes its owner on to the report editor when it hands the editor a
// picture of the view. A window holds its owner until it closes or the owner
// is destroyed (the owner unbinds it first), never longer.
class IChildWindowOwner {
public:
  virtual ~IChildWindowOwner() = default;

  // ---- the project ------------------------------------------------------------------
  // The window's title: the project's file name with its path.
  virtual QString Caption() const = 0;
  // The project's file name (a new project's proposed one).
  virtual QString ProjectFileName() const = 0;
  // The project was never saved.
  virtual bool isNewPrj() const = 0;
  // The project the window shows; nullptr while it has none.
  virtual TVandrelProject* Project() = 0;
  // The current ranges of the plan chart's horizontal (X) and vertical (Y)
  // axes, in plan metres: what a saved 3D model records as its rectangle.
  virtual TPlanRange PlanView() = 0;
  // Writes the project file; isNameDialog asks for a name first, isExport
  // writes a copy for the export. False when it was not written.
  virtual bool ProjectSave(bool isNameDialog, bool isExport) = 0;
  // Writes the project file alone, where the project has one on disk: a
  // report or 3D model taken out of its lists (or named anew) stops being
  // named there at once, while the data files' pending edits wait for the
  // user's save. A project never written gets no file from it and stays
  // changed. False when nothing was written.
  virtual bool SaveProjectFileAlone() = 0;
  // Rebuilds the project tree (the depth-slice nodes included).
  virtual void CreatePrjTreeView() = 0;
  // Paints the plan anew.
  virtual void RepaintPlan() = 0;

  // ---- the report editor's side -------------------------------------------------------
  // The Reports menu's first item ("&New" or "&Restore") and its command's
  // caption and hint, which tell whether the editor serves this window.
  virtual void SetReportsMenuEntry(const QString& caption, const QString& hint) = 0;
  // The folder this project's reports are proposed in.
  virtual QString ReportsFolder() const = 0;
  // A report was saved under fileName: the project lists it once (entries
  // compared without their accelerators), and is changed when it was not
  // listed yet.
  virtual void AddProjectReport(const QString& fileName) = 0;
  // The report fileName was deleted: its entry leaves the project's list and
  // the project is changed.
  virtual void RemoveProjectReport(const QString& fileName) = 0;
  // Rebuilds the Reports menu from the project's report list.
  virtual void InsertSaveReportsSubMenu() = 0;

  // ---- the 3D window's side -----------------------------------------------------------
  // The 3D View menu's first item ("&New" or "&Restore"): caption and hint.
  virtual void Set3DViewMenuEntry(const QString& caption, const QString& hint) = 0;
  // Rebuilds the 3D View menu from the project's model list.
  virtual void InsertSave3DModelsSubMenu() = 0;
};

// The report editor window.
class IReportWindow {
public:
  virtual ~IReportWindow() = default;
  // The project window it serves; nullptr: none.
  virtual IChildWindowOwner* Owner_UnitForm() const = 0;
  virtual void SetOwner_UnitForm(IChildWindowOwner* owner) = 0;
  // Reads a report file; false when it cannot be read.
  virtual bool LoadReport(const QString& fileName) = 0;
  // Copies the plan picture into its background picture and its picture control.
  virtual void SetPlanPicture(const TBitmap& picture) = 0;
  // Removes every shape of the report.
  virtual void ClearShapes() = 0;
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual void Show() = 0;
  // Closes it after its close question ("Report was changed. Save report?"),
  // answering whether it is closed now (or was not shown): false when it stays
  // open (the question or its save dialog cancelled, or the save failed). A
  // project window that closes asks it first and stays open on false; the
  // main window asks it when it serves no project window. While the program
  // ends on a termination signal it asks nothing: its changed report is
  // written where it can be, and it closes.
  virtual bool CloseNow() = 0;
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
  // The project window it serves; nullptr: none.
  virtual IChildWindowOwner* Owner_UnitForm() const = 0;
  // Binds it to owner (nullptr unbinds it). A window that shows the view of
  // another project window, or of one that went, closes first, with its close
  // question: false when it stays as it is (the question cancelled or its
  // save not done), and owner then is not bound. While the window is busy
  // (building, running, reading or writing a model) the binding waits for the
  // end (true).
  virtual bool SetOwner_UnitForm(IChildWindowOwner* owner) = 0;
  // Another project, or none: nothing of the previous project's profiles
  // stays in the window.
  virtual void SetProject(TVandrelProject* project) = 0;
  // The project whose profiles it shows; nullptr: none.
  virtual TVandrelProject* Project() const = 0;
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
  // Closes it after its close question; while it is busy, a run stops and the
  // close follows the end.
  virtual void Close() = 0;
  // The same, answering whether it is closed now (or was not shown): false
  // when it stays open (its question cancelled or its save not done) or is
  // busy (its close then follows the end). A project window that closes asks
  // it first and stays open on false.
  virtual bool CloseNow() = 0;
  // While it is busy: a run stops, as its close stops it, and call follows
  // the end, unless owner went meanwhile; true. False, and nothing done, when
  // it is not busy. A close of owner given meanwhile is given again so, and
  // asks this window's question then, once.
  virtual bool CallWhenIdle(IChildWindowOwner* owner, std::function<void()> call) {
    (void)owner, (void)call;
    return false;
  }
  // Its open dialog for a model file, starting in initialFolder; true and the
  // chosen file, false when cancelled.
  virtual bool ChooseModelFile(const QString& initialFolder, QString& fileName) {
    (void)initialFolder, (void)fileName;
    return false;
  }
};

// The window in its place in context, or the null one.
IReportWindow& ReportWindow(const TPlanningContext& context);
I3DViewWindow& The3DViewWindow(const TPlanningContext& context);
