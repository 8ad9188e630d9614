// A shown profile's object markers (spheres) and polylines (lines) at their
// places below the profile.
//
// Depth: a point whose sample lies at depth D (m) stands at elevation -D'
// with D' = D - NS + NS / k, NS the profile's null-shift height and k the
// ratio of the profile's pixels per metre to the site's reference (1 when
// either is unset). Along a straight profile the point lies at the position
// factor of its distance (PositionFactor); on a GPS profile at its trace's
// track position.

#include "engine3d/color.h"
#include "engine3d/material.h"
#include "platform/rtl/rounding.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "view3d/profile_3d.h"

#include <cmath>
#include <cstdlib>

namespace profile_marks_3d {

// Red in the low byte: (r, g, b) / 255.
void ColourParts(TColor colour, float& r, float& g, float& b) {
  const auto c = static_cast<uint32_t>(colour);
  r = static_cast<float>(c & 0xFF) / 255;
  g = static_cast<float>((c >> 8) & 0xFF) / 255;
  b = static_cast<float>((c >> 16) & 0xFF) / 255;
}

// Front ambient (r, g, b, 1), diffuse (r, g, b, 0.5), emission (0, 0, 0, 1).
void MarkFrontColours(TGLMaterial& material, float r, float g, float b) {
  TGLFaceProperties& front = material.FrontProperties();
  front.Ambient().SetColor(r, g, b, 1);
  front.Diffuse().SetColor(r, g, b, 0.5f);
  front.Emission().SetColor(0, 0, 0, 1);
}

// The site's reference ratio k of a profile.
long double ReferenceRatio(const TProfile& p) {
  const long double own = p.Strip().ProfilePxTo1M();
  const long double reference = p.Site() ? p.Site()->EtalonPxTo1M : 0;
  return own > 0 && reference > 0 ? own / reference : 1;
}

}  // namespace profile_marks_3d

// ---- the rules -----------------------------------------------------------------------------------

long double PositionFactor(long double h, long double L, bool isFlipHorz, bool isDirectionBack) {
  if (isFlipHorz) return isDirectionBack ? (L + h) / L : -h / L;
  return isDirectionBack ? (L - h) / L : h / L;
}

void InterpolatePolylineSegment(const TPoint& from, const TPoint& to, std::vector<TPoint>& nodes) {
  const int64_t span = std::llabs(static_cast<int64_t>(to.X) - from.X);
  if (span == 0) return;
  const int32_t step = to.X > from.X ? 1 : -1;
  for (int64_t s = 0; s < span; ++s) {
    const long double sample =
        static_cast<long double>(from.Y) + static_cast<long double>(to.Y - from.Y) * s / static_cast<long double>(span);
    nodes.push_back(TPoint{static_cast<int32_t>(from.X + s * step), RoundToInt32(sample)});
  }
}

std::vector<TPoint> PolylineNodes(const std::vector<TPoint>& vertices) {
  std::vector<TPoint> nodes;
  if (vertices.empty()) return nodes;
  nodes.push_back(vertices.front());
  for (size_t i = 1; i < vertices.size(); ++i) InterpolatePolylineSegment(vertices[i - 1], vertices[i], nodes);
  if (vertices.size() > 1) nodes.push_back(vertices.back());
  return nodes;
}

// ---- the profile's marks ---------------------------------------------------------------------------

bool T3DProfile::MarkPoint(const T3DProfileScene& scene, int64_t trace, long double h, long double D, bool flip,
                           bool back, TVector3f& point) const {
  const long double ns = NullShiftAbsolute;
  const long double k = profile_marks_3d::ReferenceRatio(*ProjectProfile);
  const auto elevation = static_cast<float>(-(D - ns + ns / k));
  if (isGPS) {
    double x = 0, y = 0;
    if (!ProjectProfile->GetXYcoordAtTraceGPS(trace, x, y)) return false;
    point = scene.Frame.ToScene(static_cast<float>(x), elevation, static_cast<float>(y));
    return true;
  }
  const long double L = std::sqrt(static_cast<long double>(px2_ - px1_) * (px2_ - px1_) +
                                  static_cast<long double>(py2_ - py1_) * (py2_ - py1_));
  const long double t = PositionFactor(h, L, flip, back);
  point = scene.Frame.ToScene(static_cast<float>(px1_ + (px2_ - px1_) * t), elevation,
                              static_cast<float>(py1_ + (py2_ - py1_) * t));
  return true;
}

void T3DProfile::CreateGLMarkers(const T3DProfileScene& scene, int32_t, int32_t, bool flip, bool back) {
  GLMarker.clear();
  if (!ProjectProfile || !scene.Container) return;
  const TObjectMarkersData* markers = ProjectProfile->Settings()->ObjectMarkersArray;
  if (!markers) return;
  for (int i = 0; i < markers->Count(); ++i) {
    const TObjectMarker& marker = *markers->GetObjectMarker(i);
    TVector3f at{};
    if (!MarkPoint(scene, marker.GetNumTrace(), marker.GetXMark(), marker.GetYMark(), flip, back, at)) continue;
    auto* sphere = static_cast<TGLSphere*>(scene.Container->AddNewChild(TGLSphere::StaticClass()));
    GLMarker.push_back(sphere);
    // The template's radius, blending and the scale that keeps it round.
    if (scene.MarkerTemplate) sphere->Assign(scene.MarkerTemplate);
    sphere->SetPickable(true);
    sphere->Position()->SetPoint(at.X, at.Y, at.Z);
    sphere->SetHint(marker.GetComment());
    sphere->SetTag(marker.Group + 100);
    float r = 0, g = 0, b = 0;
    profile_marks_3d::ColourParts(marker.GetColor(), r, g, b);
    TGLMaterial& material = *sphere->Material();
    profile_marks_3d::MarkFrontColours(material, r, g, b);
    material.BackProperties().Assign(&material.FrontProperties());
  }
}

void T3DProfile::CreateGLLines(const T3DProfileScene& scene, int32_t, int32_t, bool flip, bool back) {
  GLLines.clear();
  if (!ProjectProfile || !scene.Container) return;
  const TSettingData& settings = *ProjectProfile->Settings();
  const TPolyLineMarkersArray* polylines = settings.PolyLineMarkersArray;
  if (!polylines) return;
  for (int i = 0; i < polylines->Count(); ++i) {
    const TPolyLineMarkersData& polyline = *polylines->GetPolyLineMarkersArray(i);
    auto* line = static_cast<TGLLines*>(scene.Container->AddNewChild(TGLLines::StaticClass()));
    line->SetPickable(false);
    GLLines.push_back(line);
    line->Position()->SetPoint(0, 0, 0);
    line->SetHint(polyline.GetComment());
    const int64_t width = Round(static_cast<long double>(scene.PolyLineSize) * polyline.GetWeight());
    line->SetLineWidth(static_cast<float>(width));
    line->SetTag(polyline.GetWeight() + 100);
    line->SetShowAxes(false);
    line->SetNodesAspect(lnaInvisible);
    // GL refuses a line width of 0 (every frame would fail): such a line hides.
    line->SetVisible(width > 0);

    float r = 0, g = 0, b = 0;
    profile_marks_3d::ColourParts(polyline.GetMarkColor(), r, g, b);
    TGLMaterial& material = *line->Material();
    profile_marks_3d::MarkFrontColours(material, r, g, b);
    line->LineColor()->SetColor(r, g, b, 0.3f);
    TGLFaceProperties& backFace = material.BackProperties();
    backFace.Assign(&material.FrontProperties());
    backFace.Ambient().SetColor(r, g, b, 1);
    backFace.Diffuse().SetColor(1 - r, 1 - g, 1 - b, 0.5f);
    backFace.Emission().SetColor(0, 0, 0, 1);

    for (const TPoint& node : PolylineNodes(polyline.Nodes())) {
      TVector3f at{};
      if (MarkPoint(scene, node.X, settings.TraceToDist(node.X), settings.SampleToDepth(node.Y), flip, back, at))
        line->AddNode(at);
    }
  }
}
