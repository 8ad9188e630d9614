#pragma once
// What the planning program's project model asks of windows that are built in
// their own units: the main window (the GPS switch and the zoom choice), and the
// project window that owns a project (its plan chart with the template track
// series, and its menu of target sites). Each has a null form for the absence of
// the window; the project model finds the project window's interfaces on the
// project's owner (dynamic_cast), so any owner that lacks them reads as "no
// window".
//
// User-interface thread only.

#include <cstdint>

class TChart;
class TComponent;
class TFastLineSeries;

// The planning program's main window.
class IPlanningShell {
public:
  virtual ~IPlanningShell() = default;
  // The main window's GPS switch: profiles with NMEA lines are placed by their track.
  virtual bool SwitchGPS() const = 0;
  // The main window's zoom choice (an index; new sites take their strip zoom from it).
  virtual int32_t iniZoom() const = 0;
};

// Registers the main window (nullptr: none). Not owned.
void SetPlanningShell(IPlanningShell* shell);
// The registered main window, or the null one: GPS switched on, zoom choice 2.
IPlanningShell& PlanningShell();

// The plan chart of a project window.
class IPlanChartHost {
public:
  virtual ~IPlanChartHost() = default;
  // The plan chart; nullptr while the window has none.
  virtual TChart* PlanChart() const = 0;
  // The series new GPS tracks copy (look and click handler); nullptr: none.
  virtual TFastLineSeries* TemplateTrackSeries() const = 0;
};

// The commands of a project window that the project model triggers.
class IProjectWindowShell {
public:
  virtual ~IProjectWindowShell() = default;
  // Rebuilds the menu of target sites for moving a profile.
  virtual void CreateSubMenuMoveTo() = 0;
};

// The interfaces of a window component; nullptr when it has none (or is nullptr).
IPlanChartHost* PlanChartHostOf(const TComponent* window);
IProjectWindowShell* ProjectWindowShellOf(const TComponent* window);

// The length in plan metres of the arrow that stands for a GPS profile's stop
// point: the plan drawing sets it from its scale; 2 until then.
long double GetSizeArrowGPS();
void SetSizeArrowGPS(long double metres);
