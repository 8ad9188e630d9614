/*
 * Turns a project into a DXF drawing and runs the export command around it. The command takes a
 * file name and options from the user, the base line's two lengths are compared, and one writer
 * object then walks the sites three times: for the extents, for the blocks and for the entities.
 * Each coordinate passes through one transform built from the first site, which turns and shifts
 * plan points but only shifts GPS track points. Block names are stored by site and profile index
 * in the second walk and looked up by the same indexes in the third, so those loops must stay in
 * step. What could not be drawn is counted on the way and reported once the file is written.
 */
#include "plan/dxf_export.h"

#include "plan/dxf_writer.h"
#include "plan/markers_csv.h"
#include "plan/plan_resources.h"
#include "plan/project_form.h"
#include "plan/property_export_dxf_form.h"
#include "platform/rtl/writing_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/rtl/vector_state.h"
#include "platform/ui/application.h"
#include "platform/ui/chart.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "project/map_projections.h"
#include "project/project_windows.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

namespace {

// Base line points are stored in units of 1/100000 metre: a stored 250000 is 2.5 m. Profile and
// marker coordinates go to the transform without this division.
constexpr long double kDxfModelUnitsPerMetre = 100000;
// Already a colour index, so it goes to the writer directly; the other colours pass through
// NearestAciColor first.
constexpr int kDxfProfileColor = 8;
constexpr long double kDxfTextHeight = 0.2L;
// Equal to the marker radius, so a comment is placed at the rim of its object marker's circle.
constexpr long double kDxfTextShift = 0.1L;
constexpr long double kDxfMarkerRadius = 0.1L;

// Works on whole centimetres: 12.3456 becomes 1234.56, then 1235, then 12.35.
long double DxfRoundCentimetres(long double v) { return std::nearbyint(v * 100) / 100; }

// B and E of a site, m.
void DxfBaseLineMetres(const TSite& site, long double& bx, long double& by, long double& ex, long double& ey) {
  // A site without a base line is measured with a default one, so callers need no null check. It
  // is made once and only read.
  static const TBaseLine defaultBaseLine;
  const TBaseLine& base = site.BaseLine ? *site.BaseLine : defaultBaseLine;
  bx = base.XBasePoint() / kDxfModelUnitsPerMetre;
  by = base.YBasePoint() / kDxfModelUnitsPerMetre;
  ex = base.XEndPoint() / kDxfModelUnitsPerMetre;
  ey = base.YEndPoint() / kDxfModelUnitsPerMetre;
}

// True when at least one profile has fixes in both coordinate lists. The site's own flag is not
// enough, since its GPS profiles may hold no points.
bool DxfHasGpsTrack(const TSite& site) {
  if (!site.isPesentGPS()) return false;
  for (const TProfile* p : site.Profiles())
    if (p->isGPS() && !p->Gps().xGPS().empty() && !p->Gps().yGPS().empty()) return true;
  return false;
}

// One export's walk over the project.
class TDxfProjectWriter {
public:
  // The project and the options are kept by reference and must outlive the writer. The transform
  // is worked out once here, so all sites share the placing of the first one.
  TDxfProjectWriter(TVandrelProject& project, const TDxfExportOptions& options, TStream& stream)
      : project_(project), options_(options), transform_(project, options),
        writer_(stream, options.LayerByMarkerColor) {}

  // Meant for one call per object, as block names, extents and marker counts only accumulate. Each
  // visible profile is written once whatever the grouping, either inside a block or straight into
  // the entities, so no marker is counted twice.
  TDxfExportResult Write() {
    WriteHeader();
    writer_.BeginSection("BLOCKS");
    // Without grouping neither branch runs and the BLOCKS section is written empty.
    if (options_.Grouping == dgSites) {
      for (int s = 0; s < project_.SitesCount(); ++s) {
        TSite& site = *project_.GetSite(s);
        long double bx = 0, by = 0;
        SiteBlockPoint(site, bx, by);
        const QByteArray name = writer_.UniqueBlockName(QStringLiteral("*") + site.Title());
        // One name is pushed for each site, so the index here equals the site index used for the
        // INSERT later. The writer may have altered the title to make it unique, so the returned
        // name must be kept rather than built again.
        siteBlocks_.push_back(name);
        writer_.BeginBlock(name, bx, by);
        WriteBaseLine(site);
        for (TProfile* p : site.Profiles())
          if (p->Visible) WriteProfile(*p);
        writer_.EndBlock();
      }
    } else if (options_.Grouping == dgProfiles) {
      for (int s = 0; s < project_.SitesCount(); ++s) {
        TSite& site = *project_.GetSite(s);
        std::vector<QByteArray> names;
        for (int i = 0; i < site.ProfilesCount(); ++i) {
          TProfile& p = *site.Profile(i);
          const QByteArray name =
              writer_.UniqueBlockName(QStringLiteral("*%1_%2").arg(site.Title()).arg(i));
          names.push_back(name);
          long double x = 0, y = 0;
          transform_.T(p.XStart(), p.YStart(), x, y);
          // The base point is the same transformed start that the INSERT uses below. A block's
          // content moves by the insertion point minus the base point, which is zero here, so the
          // profile stays at its own coordinates.
          writer_.BeginBlock(name, x, y);
          // A hidden profile keeps its (empty) block.
          if (p.Visible) WriteProfile(p);
          writer_.EndBlock();
        }
        profileBlocks_.push_back(std::move(names));
      }
    }
    writer_.EndSection();

    writer_.BeginSection("ENTITIES");
    for (int s = 0; s < project_.SitesCount(); ++s) {
      TSite& site = *project_.GetSite(s);
      switch (options_.Grouping) {
        case dgSites: {
          long double bx = 0, by = 0;
          SiteBlockPoint(site, bx, by);
          writer_.WriteInsert(siteBlocks_[static_cast<size_t>(s)], bx, by);
          break;
        }
        case dgProfiles:
          // With one block per profile the base line belongs to none of them and is drawn directly
          // among the entities.
          WriteBaseLine(site);
          for (int i = 0; i < site.ProfilesCount(); ++i) {
            const TProfile& p = *site.Profile(i);
            // Skips only the INSERT. The index i still counts hidden profiles, matching the names
            // stored for them.
            if (!p.Visible) continue;
            long double x = 0, y = 0;
            transform_.T(p.XStart(), p.YStart(), x, y);
            writer_.WriteInsert(profileBlocks_[static_cast<size_t>(s)][static_cast<size_t>(i)], x, y);
          }
          break;
        case dgNotGrouped:
          WriteBaseLine(site);
          for (TProfile* p : site.Profiles())
            if (p->Visible) WriteProfile(*p);
          break;
      }
    }
    writer_.EndSection();
    writer_.WriteEof();
    writer_.Flush();
    return TDxfExportResult{writer_.Omitted(), markersBefore_, markersBeyond_};
  }

private:
  // A site block's base point: T of the base point in model units, so that the
  // INSERT at the same point leaves the block's content at its own coordinates.
  void SiteBlockPoint(const TSite& site, long double& x, long double& y) const {
    static const TBaseLine defaultBaseLine;
    const TBaseLine& base = site.BaseLine ? *site.BaseLine : defaultBaseLine;
    transform_.T(base.XBasePoint(), base.YBasePoint(), x, y);
  }

  void Widen(long double x, long double y) {
    // One bad coordinate drops the whole point; an infinite one would otherwise become the
    // drawing's extent for good.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
  }

  void WidenT(long double x, long double y) {
    long double tx = 0, ty = 0;
    transform_.T(x, y, tx, ty);
    Widen(tx, ty);
  }

  // The extents stand at the head of the file, so they are gathered in a walk of their own before
  // any entity is written. They come from the base line ends and the first and last point of each
  // profile, hidden ones included.
  void WriteHeader() {
    for (int s = 0; s < project_.SitesCount(); ++s) {
      const TSite& site = *project_.GetSite(s);
      long double bx = 0, by = 0, ex = 0, ey = 0;
      DxfBaseLineMetres(site, bx, by, ex, ey);
      WidenT(bx, by);
      WidenT(ex, ey);
      for (const TProfile* p : site.Profiles()) {
        WidenT(p->XStart(), p->YStart());
        WidenT(p->XStop(), p->YStop());
      }
    }
    // Leaves a margin of 10 m on each side: points from 0 to 50 give limits of -10 and 60.
    writer_.WriteHeader(minX_ - 10, minY_ - 10, maxX_ + 10, maxY_ + 10);
  }

  void WriteBaseLine(const TSite& site) {
    if (!options_.BaseLines) return;
    long double bx = 0, by = 0, ex = 0, ey = 0;
    DxfBaseLineMetres(site, bx, by, ex, ey);
    long double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    transform_.T(bx, by, x1, y1);
    transform_.T(ex, ey, x2, y2);
    // Takes the colour the plan shows for the line, and a fixed one when the site has no series
    // there.
    const TColor color = site.BaseLineSeries ? site.BaseLineSeries->SeriesColor() : TColor{0xFF0000};
    writer_.DxfWriteLine(NearestAciColor(color), dcBaseLine, x1, y1, x2, y2);
  }

  void WriteProfile(TProfile& p) {
    if (options_.Profiles) WriteProfileLine(p);
    const TSettingData* settings = p.Settings();
    // Markers and polylines need the settings to turn traces and samples into places. The methods
    // called below, PlacedByFixes among them, use the settings without checking again.
    if (!settings) return;
    if (options_.SurfaceMarkers) WriteSurfaceMarkers(p, *settings);
    if (options_.Markers) WriteObjectMarkers(p, *settings);
    if (options_.PolyLines) WritePolyLines(p, *settings);
  }

  void WriteProfileLine(const TProfile& p) {
    if (p.isGPS()) {
      // The track where the fixes place it: the head before the first fix
      // and the tail after the last, which the plan draws, are no place on
      // the ground.
      const auto first = static_cast<size_t>(p.Gps().FirstPointByFixes());
      const auto end = static_cast<size_t>(std::max<int64_t>(p.Gps().PointsByFixes(), 0));
      // The end is exclusive: a first fix at 3 and an end of 10 give the 7 points 3 to 9. An end
      // at or before the first gives none, and the test also keeps the unsigned subtraction from
      // wrapping.
      const size_t n = end > first ? end - first : 0;
      // The two buffers are members so that their memory is reused from one profile to the next.
      trackX_.resize(n);
      trackY_.resize(n);
      for (size_t i = 0; i < n; ++i)
        transform_.Tg(p.Gps().xGPS()[first + i], p.Gps().yGPS()[first + i], trackX_[i], trackY_[i]);
      writer_.DxfWriteTrack(kDxfProfileColor, dcProfile, trackX_, trackY_);
      return;
    }
    long double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    transform_.T(p.XStart(), p.YStart(), x1, y1);
    transform_.T(p.XStop(), p.YStop(), x2, y2);
    writer_.DxfWriteLine(kDxfProfileColor, dcProfile, x1, y1, x2, y2);
  }

  // A marker of a GPS profile lies where its track's point lies: one before
  // the first fix or after the last, on the head or the tail the plan draws,
  // has no place to be drawn at, and is counted. `point` is the track point
  // the plan put the marker at (-1: none), `trace` its trace.
  bool PlacedByFixes(const TProfile& p, int64_t point, int64_t trace) {
    if (!p.isGPS() || p.Gps().PlacedByFixes(point)) return true;
    // Without a track point the position is worked out from the trace. With a minimum trace of 100
    // and the first fix at point 5, a marker on trace 102 is at 2 and counts as before the track;
    // one that failed the test above at 5 or later counts as beyond it.
    const int64_t at = point >= 0 ? point : trace - p.Settings()->GetMinTrace();
    ++(at < p.Gps().FirstPointByFixes() ? markersBefore_ : markersBeyond_);
    return false;
  }

  void WriteSurfaceMarkers(const TProfile& p, const TSettingData& settings) {
    const TSurfeMarkersData* list = settings.SurfaceMarkersArray;
    if (!list) return;
    const int color = NearestAciColor(clYellow);
    for (int i = 0; i < list->Count(); ++i) {
      const TSurfaceMarker* m = list->GetSurfaceMarker(i);
      if (!PlacedByFixes(p, p.Gps().SurfaceMarkerPoint(m->GetNumTrace()), m->GetNumTrace())) continue;
      long double x = 0, y = 0;
      // The marker's plan position goes through T even on a GPS profile, unlike polyline nodes,
      // which are looked up in the track and go through Tg.
      transform_.T(m->XaMark, m->YaMark, x, y);
      writer_.DxfWritePoint(color, dcMarker, x, y, 0);
      if (options_.SurfaceMarkerComments)
        writer_.DxfWriteText(color, dcMarker, x + kDxfTextShift, y, 0, kDxfTextHeight, m->GetComment());
    }
  }

  void WriteObjectMarkers(const TProfile& p, const TSettingData& settings) {
    const TObjectMarkersData* list = settings.ObjectMarkersArray;
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) {
      const TObjectMarker* m = list->GetObjectMarker(i);
      if (!PlacedByFixes(p, p.Gps().ObjectMarkerPoint(m->GetNumTrace()), m->GetNumTrace())) continue;
      long double x = 0, y = 0;
      transform_.T(m->XaMark, m->YaMark, x, y);
      // Depth grows downwards while z grows upwards, hence the sign: a depth of 1.5 is drawn at z
      // -1.5.
      const long double z = -settings.SampleToDepth(m->GetNumSample());
      const int color = NearestAciColor(m->GetColor());
      writer_.DxfWriteCircle(color, dcMarker, x, y, z, kDxfMarkerRadius, 0);
      if (options_.MarkerComments)
        writer_.DxfWriteText(color, dcMarker, x + kDxfTextShift, y, z, kDxfTextHeight, m->GetComment());
    }
  }

  // The drawing point of a polyline node; false when it has none (a GPS node
  // outside the track before any node inside it).
  bool NodePoint(TProfile& p, const TSettingData& settings, const TPoint& node, bool havePrevious,
                 long double& x, long double& y) {
    if (p.isGPS()) {
      // Track points are numbered from the profile's minimum trace: with a minimum of 100, node
      // 107 is point 7.
      const int64_t index = int64_t{node.X} - settings.GetMinTrace();
      // Outside the track, or before its first fix or after its last, the
      // node keeps the previous node's point.
      if (!p.Gps().PlacedByFixes(index)) return havePrevious;
      transform_.Tg(p.Gps().xGPS()[static_cast<size_t>(index)], p.Gps().yGPS()[static_cast<size_t>(index)], x, y);
      return true;
    }
    const bool backward = settings.GetDirection() == back;
    // Nodes count from the view's first trace, or from its maximum when the profile runs backward,
    // and a flip takes the maximum off again. With limits of 10 and 200, node 30 becomes trace 40
    // forward, and 30 + 200 - 200 = 30 when backward and flipped.
    int64_t trace = int64_t{node.X} + (backward ? p.D2view->MaxNumTraces() : p.D2view->MinNumTraces());
    if (settings.GetWasFlip()) trace -= p.D2view->MaxNumTraces();
    long double px = 0, py = 0;
    p.RecalculateXY(p.D2view->TraceToDist(trace), 0, px, py);
    transform_.T(px, py, x, y);
    return true;
  }

  void WritePolyLines(TProfile& p, const TSettingData& settings) {
    const TPolyLineMarkersArray* lines = settings.PolyLineMarkersArray;
    // The view is required for GPS profiles too; without one no polyline of the profile is drawn.
    if (!lines || !p.D2view) return;
    for (int l = 0; l < lines->Count(); ++l) {
      const TPolyLineMarkersData* line = lines->GetPolyLineMarkersArray(l);
      if (!line) continue;
      const int color = NearestAciColor(line->GetMarkColor());
      // Starts afresh for each polyline, so that the end of one is not joined to the start of the
      // next.
      bool havePrevious = false;
      long double x = 0, y = 0, z = 0;
      for (const TPoint& node : line->Nodes()) {
        // Preloaded with the previous node's place, because NodePoint may return true without
        // setting it. Such a node keeps its own depth, so a GPS node past the last fix is joined
        // to the one before it by a vertical segment.
        long double nx = x, ny = y;
        if (!NodePoint(p, settings, node, havePrevious, nx, ny)) continue;
        const long double nz = -settings.SampleToDepth(node.Y);
        // The first node that has a place starts the line and carries its comment; a segment is
        // drawn from the second one on. A polyline with a single placed node therefore shows only
        // its comment.
        if (!havePrevious) {
          if (options_.PolyLineComments)
            writer_.DxfWriteText(color, dcMarker, nx + kDxfTextShift, ny, nz, kDxfTextHeight, line->GetComment());
        } else {
          writer_.DxfWriteLine3D(color, dcMarker, x, y, z, nx, ny, nz);
        }
        havePrevious = true;
        x = nx;
        y = ny;
        z = nz;
      }
    }
  }

  TVandrelProject& project_;
  const TDxfExportOptions& options_;
  TDxfTransform transform_;
  TDxfWriter writer_;
  // The limits start inside out, so that the first finite point, if within them, sets both the
  // minimum and the maximum.
  long double minX_ = 1e8L, minY_ = 1e8L, maxX_ = -1e8L, maxY_ = -1e8L;
  std::vector<QByteArray> siteBlocks_;
  std::vector<std::vector<QByteArray>> profileBlocks_;
  std::vector<long double> trackX_, trackY_;
  int markersBefore_ = 0, markersBeyond_ = 0;
};

}  // namespace

// Direction of a vector in radians, from just above -pi/2 to below 3pi/2. A zero x is nudged to
// avoid dividing by zero, and a negative x adds half a turn that atan cannot see: (-1, -1) gives
// pi/4 + pi. Callers use it only through sine and cosine, so whole turns do not matter.
long double DxfAngle(long double x, long double y) {
  if (x == 0) x = 1e-6L;
  const long double a = std::atan(y / x);
  return x < 0 ? a + std::numbers::pi_v<long double> : a;
}

// Works out the first site's base line ends in drawing coordinates. Without a GPS track they are
// the plan's own metres, and the UTM choice has no effect; with one they are moved to the GPS
// origin. A project without sites gives the default result.
TDxfSiteCoordinates DxfSiteCoordinates(const TVandrelProject& project, bool utm, bool rounded) {
  TDxfSiteCoordinates c;
  const TSite* site = project.GetSite(0);
  if (!site) return c;
  long double bx = 0, by = 0, ex = 0, ey = 0;
  DxfBaseLineMetres(*site, bx, by, ex, ey);
  c.FromGps = DxfHasGpsTrack(*site);
  if (!c.FromGps) {
    c.XStart = bx, c.YStart = by, c.XEnd = ex, c.YEnd = ey;
    if (rounded) {
      c.XStart = DxfRoundCentimetres(c.XStart);
      c.YStart = DxfRoundCentimetres(c.YStart);
      c.XEnd = DxfRoundCentimetres(c.XEnd);
      c.YEnd = DxfRoundCentimetres(c.YEnd);
    }
    return c;
  }
  long double originX = project.X00GPS, originY = project.Y00GPS;
  // The UTM origin is projected from the geographic origin rather than taken from the stored plane
  // one, and this is the only place that sets the zone.
  if (utm) {
    long double easting = 0, northing = 0;
    UtmFromGeo(project.Xgr00GPS, project.Ygr00GPS, easting, northing, c.Zone);
    originX = easting;
    originY = northing;
  }
  c.XStart = bx + originX;
  c.YStart = by + originY;
  if (rounded) {
    c.XStart = DxfRoundCentimetres(c.XStart);
    c.YStart = DxfRoundCentimetres(c.YStart);
  }
  // The end is measured from the rounded start, so rounding cannot change the line's length or
  // direction. With an origin of 500000.126 and a base line from 10 to 30, the start becomes
  // 500010.13 and the end 500030.13, still 20 apart.
  c.XEnd = c.XStart + (ex - bx);
  c.YEnd = c.YStart + (ey - by);
  return c;
}

// ---- TDxfTransform --------------------------------------------------------------------------

TDxfTransform::TDxfTransform(const TVandrelProject& project, const TDxfExportOptions& options) {
  long double bx = 0, by = 0, ex = 0, ey = 0;
  if (const TSite* site = project.GetSite(0)) DxfBaseLineMetres(*site, bx, by, ex, ey);
  const long double ax = options.XStart, ay = options.YStart, cx = options.XEnd, cy = options.YEnd;
  // G = GPS origin - (P - A), P the GPS origin when the coordinates came from it.
  const long double px = options.FromGps ? project.X00GPS : 0, py = options.FromGps ? project.Y00GPS : 0;
  // When the coordinates came from GPS, the origin cancels out and G is simply A. A track point
  // then lands at A plus its distance from the base point: with A at 500010 and the base point at
  // 10, a track x of 25 gives 500025.
  gx_ = project.X00GPS - (px - ax);
  gy_ = project.Y00GPS - (py - ay);
  bgx_ = options.FromGps ? bx : 0;
  bgy_ = options.FromGps ? by : 0;
  absolute_ = std::hypot(cx - ax, cy - ay);
  relative_ = std::hypot(ex - bx, ey - by);
  // The turn that brings the plan's base line to the direction of the absolute one. A base line
  // from (0, 0) to (10, 0) placed from (100, 200) to (100, 210) turns by almost exactly pi/2, and
  // T then sends (10, 0) to about (100, 210).
  rot_ = DxfAngle(cx - ax, cy - ay) - DxfAngle(ex - bx, ey - by);
  ox_ = ax - bx;
  oy_ = ay - by;
}

bool TDxfTransform::LengthMismatch() const {
  // A relative length of zero would divide by zero: any absolute length differs.
  if (relative_ == 0) return absolute_ != 0;
  // The difference is taken relative to the plan's length: 25 against 20 is 0.25 and counts as a
  // mismatch, 21 against 20 is 0.05 and does not.
  return std::fabs(absolute_ - relative_) / relative_ > 0.1L;
}

// Turns a plan point about the plan's origin, then shifts it. Lengths are kept, so a longer
// absolute base line does not stretch the drawing.
void TDxfTransform::T(long double x, long double y, long double& outX, long double& outY) const {
  // The origin has no radius to turn, so its image is the offset alone.
  if (x == 0 && y == 0) {
    outX = ox_;
    outY = oy_;
    return;
  }
  const long double r = std::sqrt(x * x + y * y);
  const long double theta = DxfAngle(x, y) + rot_;
  outX = ox_ + r * std::cos(theta);
  outY = oy_ + r * std::sin(theta);
}

// A shift only: track points are not turned by the base line's rotation.
void TDxfTransform::Tg(long double x, long double y, long double& outX, long double& outY) const {
  outX = gx_ + x - bgx_;
  outY = gy_ + y - bgy_;
}

// ---- writing ----------------------------------------------------------------------------------

TDxfExportResult WriteProjectDxf(TVandrelProject& project, const TDxfExportOptions& options, TStream& stream) {
  // The export runs on the window's thread after it painted; its number
  // formatting (long double, legacy SSE) took half as long again with the
  // paint's upper vector halves left in use.
  ClearUpperVectorState();
  return TDxfProjectWriter(project, options, stream).Write();
}

// Returns true once the file is written, even if some items were left out of it. On false the user
// has been told why, except for a project without sites, which is refused silently.
bool RunDxfExport(TVandrelProject& project, const TDxfExportOptions& options, const QString& fileName) {
  if (project.SitesCount() == 0) return false;
  const TDxfTransform transform(project, options);
  // A warning only; the export goes on with the plan's own lengths.
  if (transform.LengthMismatch()) {
    ShowMessage(Format(LoadResString(SBaseLineLengthMismatch),
                       {FloatToStrF(transform.RelativeLength(), ffFixed, 5, 2),
                        FloatToStrF(transform.AbsoluteLength(), ffFixed, 5, 2)}));
  }
  if (!options.BaseLines && !options.Profiles && !options.Markers) {
    ShowMessage(LoadResString(SNoItemsSelected));
    return false;
  }
  TDxfExportResult result;
  try {
    WriteFileReplacing(fileName, [&](TStream& stream) {
      WritingFile(fileName, [&] { result = WriteProjectDxf(project, options, stream); });
    });
  } catch (const std::exception& e) {
    MessageDlg(Format(LoadResString(SDxfNotWritten), {fileName, QString::fromUtf8(e.what())}), mtError,
               TMsgDlgButtons{mbOK}, 0);
    // The counts in result are not looked at after a failure, and the caller uses the false to
    // clear away folders it made.
    return false;
  }
  if (result.Omitted > 0) ShowMessage(Format(LoadResString(SDxfNotFiniteLeftOut), {result.Omitted}));
  // The markers the drawing leaves out are named, so that a missing one is
  // not taken for one never set.
  if (const QStringList off = MarkersOffTrackTexts(result.MarkersBeforeTrack, result.MarkersBeyondTrack);
      !off.isEmpty())
    ShowMessage(Format(LoadResString(SDxfMarkersLeftOut), {off.join(QStringLiteral("; "))}));
  return true;
}

// ---- the project window's command -------------------------------------------------------------

void TProjectForm::ExportToDXFActionExecute(TObject*) { ExportToDXF(); }

void TProjectForm::ExportToDXF() {
  if (!VandrelProject || VandrelProject->SitesCount() == 0) {
    ShowMessage(LoadResString(csNoPresentSITES));
    return;
  }
  IProjectFolders& host = Context().ProjectFolders();
  // Made on first use and kept, so the file name chosen last time is offered again and the
  // proposal below applies only while the name is empty.
  if (!SaveDialogDXF) {
    SaveDialogDXF = new TSaveDialog(this);
    SaveDialogDXF->SetName(QStringLiteral("SaveDialogDXF"));
    SaveDialogDXF->SetFilter(QStringLiteral("DXF (*.dxf)|*.dxf"));
    SaveDialogDXF->SetDefaultExt(QStringLiteral("dxf"));
    SaveDialogDXF->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofEnableSizing});
  }
  // The folders made here for the dialog; a failed export takes them away again.
  QStringList madeFolders;
  if (isNewPrj()) {
    SaveDialogDXF->SetInitialDir(host.LastFolderDXF());
  } else {
    // A saved project keeps its drawings in "DXF" of the folder named after it.
    const QString projectFile = ProjectFileName();
    const QString folder = ChangeFileExt(projectFile, QString()) + QStringLiteral("/DXF/");
    // Must run before ForceDirectories, after which nothing would be missing. It climbs from the
    // innermost folder to the first existing one: for a project file /work/a.x with no folder yet,
    // it lists /work/a/DXF and then /work/a. Cleaning the path drops the trailing slash, which
    // would otherwise list the same folder twice.
    for (QString missing = QDir::cleanPath(folder); !missing.isEmpty() && !QFileInfo::exists(missing);
         missing = QFileInfo(missing).path())
      madeFolders << missing;
    ForceDirectories(folder);
    SaveDialogDXF->SetInitialDir(folder);
  }
  // The first drawing is proposed under the project's name, in that folder.
  if (SaveDialogDXF->FileName().isEmpty())
    SaveDialogDXF->SetFileName(ChangeFileExt(ExtractFileName(ProjectFileName()), QStringLiteral(".dxf")));
  if (!SaveDialogDXF->Execute()) return;
  const QString fileName = SaveDialogDXF->FileName();
  // Remembered as soon as the file is chosen, so it holds even if the options form is cancelled
  // next.
  if (isNewPrj()) host.SetLastFolderDXF(ExtractFilePath(fileName));

  // Made at start-up; a program that did not make it gets it now, once.
  TDxfExportOptions options;
  if (!CreatePropertyExportDXFForm(Application, context_)->Execute(*VandrelProject, options)) return;
  // Only a failed export goes on to the clean-up; for a new project the list is empty and nothing
  // is removed.
  if (RunDxfExport(*VandrelProject, options, fileName)) return;
  // Innermost first; one that holds something now is the user's and stays.
  for (const QString& folder : madeFolders)
    if (!QDir().rmdir(folder)) break;
}
