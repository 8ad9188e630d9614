#pragma once
// TSite (first part): one surveyed area of a project: its base line, its
// profiles (display order) and the plan-chart series that show them, with the
// plan and strip view state the project window keeps in it.
//
// Ownership: the project owns its sites; a site owns its base line, its profiles
// (freed last first), its plan series and the GPS track series of its profiles.
// The project window is the owner of the site's owner.
//
// User-interface thread only.

#include "platform/ui/component.h"
#include "platform/ui/control_types.h"
#include "project/base_line.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TArrowSeries;
class TLineSeries;
class TPointSeries;
class TProfile;
class TVandrelProject;

enum TTypeSite : uint8_t { tsRelative, tsAbsolute };
enum TTypeSiteCoordinates : uint8_t { tscDecart, tscLengthAzimuth };

struct TLineMarker {
  int32_t Grp = 0;
  std::vector<TPoint> arLine;
  TColor LineColor = clBlack;
  int32_t LineWidth = 1;
};

class TSite : public TComponent {
public:
  // Title "Site" + (sites of the owning project + 1); ZoomFactor from the main
  // window's zoom choice z: round(10000 / (z + 1)), 2000 when z is negative or
  // the result is 0.
  explicit TSite(TComponent* AOwner);
  ~TSite() override;

  // Frees the profiles (last first), the base line and the series.
  void FreeObjects();

  // The owning project, nullptr when the owner is none.
  TVandrelProject* Project() const;
  // The project window (the owner of the project), nullptr when none.
  TComponent* ProjectWindow() const;

  int ProfilesCount() const { return static_cast<int>(Profiles.size()); }
  // Profile i; nullptr when i is out of range.
  TProfile* Profile(int i) const;
  // Index of P, -1 when it is not one of the site's.
  int GetIndexProfile(const TProfile* P) const;
  // Appends a profile the site now owns; its index.
  int AddProfile(TProfile* profile);
  // Appends (Xm, Ym) to the line of group Grp in LineMarker, starting that line
  // (colour LineColor, width 1) when the group has none yet.
  void AddPointInLineMark(TColor LineColor, int32_t Grp, int32_t Xm, int32_t Ym);

  TTypeSite TypeSite() const { return FTypeSite; }
  void SetTypeSite(TTypeSite value) { FTypeSite = value; }
  const QString& Title() const { return FTitle; }
  TTypeSiteCoordinates TypeSiteCoordinates() const { return FTypeSiteCoordinates; }
  bool NeedForSave() const { return FNeedForSave; }

  std::vector<TProfile*> Profiles;
  std::unique_ptr<TBaseLine> BaseLine;
  TArrowSeries* ArrowSeries = nullptr;
  TPointSeries* MarkSeries = nullptr;
  TLineSeries* BaseLineSeries = nullptr;
  int32_t Index = 0;
  bool selected = false;
  int32_t SelectedProfileIndex = -1;
  long double minTopAxis = 0, maxTopAxis = 0;
  long double minLeftAxis = 0, maxLeftAxis = 0;
  long double minRightAxis = 0, maxRightAxis = 0;
  int32_t ZoomFactor = 1000;
  int32_t HeightChartFrame = 0, CountChartFrame = 0;
  int32_t SpeedLightForAll = 0;
  int32_t maxHeightForDepth = 0;
  long double EtalonPxTo1M = 0, EtalonPxTo1Time = 0, EtalonProportionalCoefic = 1;
  QString EtalonFileName;
  long double XSeriesKoefPxTo1M = 0, YSeriesKoefPxTo1M = 0;
  int32_t XSeriesLeftTop = 0, YSeriesLeftTop = 0, XSeriesRightBottom = 0, YSeriesRightBottom = 0;
  int32_t XSeries0 = 0, YSeries0 = 0;
  bool ShowArrow = true, ShowMarker = true, ShowSurfaceMarker = true, ShowMarkerComment = true;
  bool ShowSurfaceMarkerComment = true, ShowPolyLineComment = true, ShowPolyLine = true;
  int32_t NumForVisible = 0;
  std::vector<TLineMarker> LineMarker;
  int32_t Aside_forGreyProf = 0;

private:
  TTypeSite FTypeSite = tsRelative;
  QString FTitle;
  bool FNeedForSave = false;
  TTypeSiteCoordinates FTypeSiteCoordinates = tscDecart;
};
