// The axes object: the tick rules, the arrows and titles placed for a box,
// the ticks built below DummyCube1 and freed again by their tag.

#include "view3d/axis_obj.h"

#include "engine3d/coordinates.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "view3d/volume_grid.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// What the axes object creates below DummyCube1 carries this tag.
constexpr intptr_t AxisTag = 3;

// Lengths and coordinates beyond these are no survey's; they are cut so the
// whole-metre arithmetic stays within 32 bits.
constexpr double MaxAxisMetres = 1e8, MaxCoordinate = 1e9;

int32_t RoundToInt(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

double Bounded(double v, double limit) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -limit, limit);
}

bool Between(float v, float low, float high) { return v > low && v < high; }

TVector3f At(float x, float y, float z) { return TVector3f{{{x, y, z}}}; }

void MoveTo(TGLBaseSceneObject& object, const TVector3f& at) { object.Position()->SetPoint(at.X, at.Y, at.Z); }

void SetAngles(TGLBaseSceneObject& object, float pitch, float turn, float roll) {
  object.SetPitchAngle(pitch);
  object.SetTurnAngle(turn);
  object.SetRollAngle(roll);
}

}  // namespace

// ---- the rules ----------------------------------------------------------------------------------

float AxisLabelSize(float a, float b, float kGlScale) {
  if (Between(a, 0, 9) && Between(b, 0, 9)) return kGlScale * 4 / 3;
  if (Between(a, -9, 90) && Between(b, -9, 90)) return kGlScale * 8 / 3;
  return kGlScale * 4;
}

int32_t MinorTickCount(int32_t step) {
  if (step == 1) return 10;
  if (step == 2) return 4;
  if (step >= 3 && step <= 10) return step;
  if (step >= 11 && step <= 20) return step / 2;
  if (step >= 21 && step <= 40) return step / 4;
  return 2;
}

int32_t FirstTickValue(float a) {
  const auto whole = static_cast<int32_t>(std::trunc(Bounded(a, MaxCoordinate)));
  return a > 0 ? whole : whole - 1;
}

TAxisTicks LayAxisTicks(float extentMetres, float begin, float labelSize, const TAxisScale& toScene,
                        const TAxisTickRule& rule) {
  TAxisTicks ticks;
  ticks.Length = RoundToInt(std::fabs(Bounded(extentMetres, MaxAxisMetres))) + 2;
  ticks.Step = std::max(1, RoundToInt(static_cast<double>(ticks.Length) / rule.StepDivisor));
  // Labels must not overlap: a step no longer than a label gets longer.
  if (static_cast<float>(ticks.Step) * rule.StepCorrection <= labelSize)
    ticks.Step = static_cast<int32_t>(std::trunc(Bounded(labelSize / rule.StepCorrection, MaxAxisMetres))) + 1;
  // Labels that need more room than the step gives: a rounder, longer step,
  // at most the axis (its first tick is labelled whatever room it has).
  if (static_cast<float>(ticks.Step) < rule.MinStepMetres)
    ticks.Step = std::min(RoundStepUp(rule.MinStepMetres), ticks.Length);
  ticks.Minor = MinorTickCount(ticks.Step);
  const int32_t count = ticks.Length / ticks.Step + (rule.ClosingTick ? 1 : 0);
  const int32_t first = FirstTickValue(begin);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t value = first + i * ticks.Step;
    const float p = toScene(static_cast<float>(value));
    if (i > 0) {
      // The interval from the previous major tick in Minor equal gaps; the
      // gaps' last end is the major tick itself.
      const float previous = ticks.Major.back();
      const float d = (p - previous) / static_cast<float>(ticks.Minor);
      for (int32_t k = 1; k < ticks.Minor; ++k) ticks.MinorAt.push_back(previous + static_cast<float>(k) * d);
    }
    ticks.Values.push_back(value);
    ticks.Major.push_back(p);
  }
  return ticks;
}

int32_t RoundStepUp(float metres) {
  const double wanted = Bounded(metres, MaxAxisMetres);
  for (int64_t power = 1; power <= static_cast<int64_t>(MaxAxisMetres); power *= 10)
    for (int64_t factor : {1, 2, 5})
      if (static_cast<double>(factor * power) >= wanted) return static_cast<int32_t>(factor * power);
  return static_cast<int32_t>(MaxAxisMetres);
}

float LegibleLabelSize(float labelSize, float cubeSize) { return std::min(labelSize, 0.04f * cubeSize); }

float LabelRoom(int32_t first, int32_t last, float width, float height) {
  const auto characters = [](int32_t v) { return static_cast<float>(QString::number(v).size()); };
  const float text = std::max(characters(first), characters(last)) * 0.6f * width;
  return 1.25f * std::max(text, height);
}

void SizeAxisArrow(TGLArrowLine& arrow, float kGlScale, float ownScale) {
  arrow.SetBottomRadius(kGlScale * 0.05f);
  arrow.SetTopRadius(arrow.BottomRadius());
  arrow.SetBottomArrowHeadRadius(arrow.TopRadius() * 2);
  arrow.SetTopArrowHeadRadius(arrow.BottomArrowHeadRadius() * 2);
  arrow.SetBottomArrowHeadHeight(ownScale * arrow.BottomArrowHeadRadius() * 10);
  arrow.SetTopArrowHeadHeight(ownScale * arrow.TopArrowHeadRadius() * 10);
}

// ---- the axes object ----------------------------------------------------------------------------

TAxisObj::TAxisObj(const TAxisScene& scene, float xBegin, float xEnd, float yBegin, float yEnd, float zBegin,
                   float zEnd)
    : TComponent(nullptr),
      Xbegin(xBegin),
      Xend(xEnd),
      Ybegin(yBegin),
      Yend(yEnd),
      Zbegin(zBegin),
      Zend(zEnd),
      scene_(scene) {}

// The scene may already be gone (the window going): the weak links are all
// that is left, and the base class drops them.
TAxisObj::~TAxisObj() = default;

void TAxisObj::Watch(TComponent* created) { created->FreeNotification(this); }

void TAxisObj::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    for (TGLSpaceText*& label : AxisDistances)
      if (label == AComponent) label = nullptr;
    for (TGLLines*& lines : TickLines)
      if (lines == AComponent) lines = nullptr;
  }
  TComponent::Notification(AComponent, Operation);
}

void TAxisObj::PlaceArrowsAndTitles() {
  const TAxisScene& f = scene_;
  const float k = f.KGlScale, c = f.DummyCube1->CubeSize();
  const TGLCoordinates3& s = *f.DummyCube1->Scale();
  // Arrows whose scales undo the container's unequal scale.
  f.ZArrow->Scale()->SetVector(1 / s.X(), 1 / s.Y(), 1 / s.Z());
  f.XArrow->Scale()->SetVector(1 / s.Y(), 1 / s.X(), 1 / s.Z());
  f.YArrow->Scale()->SetVector(1 / s.X(), 1 / s.Z(), 1 / s.Y());
  SizeAxisArrow(*f.ZArrow, k, f.ZArrow->Scale()->X());
  SizeAxisArrow(*f.YArrow, k, f.YArrow->Scale()->Y());
  SizeAxisArrow(*f.XArrow, k, f.XArrow->Scale()->Z());

  const bool deep = std::fabs(f.Ymin) >= 2;
  const float mx = 3.6f * f.Frame.KxCube, my = (deep ? 3.2f : 0.2f) * f.Frame.KyCube, mz = 3.6f * f.Frame.KzCube;
  f.XArrow->SetHeight(static_cast<float>(RoundToInt(std::fabs(Zend - Zbegin))) + mx);
  f.ZArrow->SetHeight(static_cast<float>(RoundToInt(std::fabs(Xend - Xbegin))) + mz);
  f.YArrow->SetHeight(static_cast<float>(RoundToInt(deep ? c : 2.8f * c)) * 1.2f * s.Y());
  f.XArrow->Position()->SetPoint(Xend, Yend, (Zbegin + Zend) / 2);
  f.ZArrow->Position()->SetPoint((Xbegin + Xend) / 2, Yend, Zbegin);
  f.YArrow->Position()->SetPoint(Xend, my - c / 4, Zbegin);

  const auto placeTitle = [&](TGLSpaceText& title, TGLArrowLine& arrow, float pitch, float roll) {
    const TGLCoordinates3& at = *arrow.Position();
    title.Position()->SetPoint(at.X(), at.Y(), at.Z());
    SetAngles(title, pitch, 0, roll);
    title.Scale()->SetVector(k, k, k);
  };
  placeTitle(*f.TxtX, *f.XArrow, 0, 90);
  placeTitle(*f.TxtY, *f.YArrow, 90, 90);
  placeTitle(*f.TxtZ, *f.ZArrow, 0, -90);
  f.TxtY->Scale()->SetX(2 * k);
  TGLCoordinates3& x = *f.TxtX->Position();
  x.SetZ(x.Z() - 2.5f * k);
  x.SetX(x.X() + 4 * k);
  TGLCoordinates3& z = *f.TxtZ->Position();
  z.SetX(z.X() + 2 * k);
  z.SetZ(z.Z() - 4 * k);
  TGLCoordinates3& y = *f.TxtY->Position();
  y.SetY(-6 * k);
  y.SetZ(y.Z() - 2.7f * k);
}

void TAxisObj::CreateAxisObj() {
  const TAxisScene& f = scene_;
  PlaceArrowsAndTitles();
  TGLDummyCube& cube = *f.DummyCube1;
  DummyCube_AxisObjNumStart = cube.Count();
  const TSceneFrame& frame = f.Frame;
  const float k = f.KGlScale, c = cube.CubeSize();
  // The shortest step whose labels (width by height, undistorted by the
  // container's scale) keep apart on an axis of scale scene units a metre,
  // which the container stretches by stretch.
  const auto minStep = [](float extentMetres, float begin, float width, float height, float scale, float stretch) {
    const int32_t first = FirstTickValue(begin);
    const int32_t last = first + static_cast<int32_t>(std::min(std::fabs(extentMetres), 1e8f)) + 2;
    const float metre = scale * std::fabs(stretch);
    return metre > 0 ? LabelRoom(first, last, width, height) / metre : 0.0f;
  };
  const TGLCoordinates3& stretch = *cube.Scale();
  const TVector3f first = SceneToAbsolute(frame, Xbegin, Ybegin, Zbegin);
  const TVector3f last = SceneToAbsolute(frame, Xend, Yend, Zend);

  // Scene z (the user's Y): ticks outward along scene x at the title's height.
  {
    const float s = LegibleLabelSize(AxisLabelSize(first.X, last.X, k), c), yt = f.TxtX->Position()->Y();
    const float metres = std::fabs(Zend - Zbegin) / f.Frame.KzCube;
    TAxisTickRule rule;
    rule.MinStepMetres = minStep(metres, first.Z, s, s, std::fabs(f.Frame.KzCube), stretch.Z());
    TicksZ = LayAxisTicks(metres, first.Z, s, TAxisScale{f.Frame.Z0, f.Frame.KzCube}, rule);
    TAxisLayout layout;
    for (float p : TicksZ.Major) {
      layout.Major.push_back({At(Xend, yt, p), At(Xend + 0.2f * s, yt, p)});
      layout.LabelAt.push_back(At(Xend + 0.8f * s, yt, p - 0.1f * s));
    }
    for (float p : TicksZ.MinorAt) layout.Minor.push_back({At(Xend, yt, p), At(Xend + 0.1f * s, yt, p)});
    layout.LabelScale = At(s, s, s);
    BuildAxis(TicksZ, layout, *f.XGLLines1, *f.TxtX);
  }
  // Scene x (the user's X, running against world X): ticks outward along -z.
  {
    const float s = LegibleLabelSize(AxisLabelSize(first.Z, last.Z, k), c), yt = f.TxtZ->Position()->Y();
    const float metres = std::fabs(Xend - Xbegin) / f.Frame.KxCube;
    TAxisTickRule rule;
    rule.MinStepMetres = minStep(metres, last.X, s, s, std::fabs(f.Frame.KxCube), stretch.X());
    TicksX = LayAxisTicks(metres, last.X, s, TAxisScale{f.Frame.X0, -f.Frame.KxCube}, rule);
    TAxisLayout layout;
    for (float p : TicksX.Major) {
      layout.Major.push_back({At(p, yt, Zbegin), At(p, yt, Zbegin - 0.2f * s)});
      layout.LabelAt.push_back(At(p - 0.1f * s, yt, Zbegin - 0.7f * s));
    }
    for (float p : TicksX.MinorAt) layout.Minor.push_back({At(p, yt, Zbegin), At(p, yt, Zbegin - 0.1f * s)});
    layout.LabelScale = At(s, s, s);
    BuildAxis(TicksX, layout, *f.ZGLLines1, *f.TxtZ);
  }
  // Depth over the whole cube, from its bottom; labels twice as tall as wide.
  {
    const float s = LegibleLabelSize(AxisLabelSize(first.Y, last.Y, k), c);
    const float bottom = SceneYToAbsolute(frame, -c / 2);
    TAxisTickRule rule{20, f.CorrectScaleCubeY, true};
    rule.MinStepMetres = minStep(c / f.Frame.KyCube, bottom, s, 2 * s, std::fabs(f.Frame.KyCube), stretch.Y());
    TicksY = LayAxisTicks(c / f.Frame.KyCube, bottom, s, TAxisScale{f.Frame.Y0, f.Frame.KyCube}, rule);
    TAxisLayout layout;
    for (float p : TicksY.Major) {
      layout.Major.push_back({At(Xend, p, Zbegin), At(Xend, p, Zbegin - 0.2f * s)});
      layout.LabelAt.push_back(At(Xend, p - 0.1f * s, Zbegin - 0.4f * s));
    }
    for (float p : TicksY.MinorAt) layout.Minor.push_back({At(Xend, p, Zbegin), At(Xend, p, Zbegin - 0.1f * s)});
    layout.LabelScale = At(s, 2 * s, s);
    BuildAxis(TicksY, layout, *f.YGLLines1, *f.TxtY);
  }
  DummyCube_AxisObjNumStop = cube.Count();
}

void TAxisObj::BuildAxis(const TAxisTicks& ticks, const TAxisLayout& layout, TGLLines& firstTick,
                         TGLSpaceText& title) {
  if (layout.Major.empty()) return;
  TGLDummyCube& cube = *scene_.DummyCube1;
  // The window's own line object is the first tick.
  TGLLinesNodes& nodes = *firstTick.Nodes();
  nodes.Items(0)->SetAsAffineVector(layout.Major[0].From);
  nodes.Items(1)->SetAsAffineVector(layout.Major[0].To);

  AxisLines.insert(AxisLines.end(), layout.Major.begin(), layout.Major.end());
  AxisAddLines.insert(AxisAddLines.end(), layout.Minor.begin(), layout.Minor.end());
  if (layout.Major.size() > 1 || !layout.Minor.empty()) {
    auto* lines = static_cast<TGLLines*>(cube.AddNewChild(TGLLines::StaticClass()));
    lines->Assign(&firstTick);
    lines->Nodes()->Clear();
    lines->SetSplineMode(lsmSegments);
    lines->SetPickable(false);
    lines->SetTag(AxisTag);
    for (size_t i = 1; i < layout.Major.size(); ++i) {
      lines->AddNode(layout.Major[i].From);
      lines->AddNode(layout.Major[i].To);
    }
    for (const TAxisSegment& minor : layout.Minor) {
      lines->AddNode(minor.From);
      lines->AddNode(minor.To);
    }
    Watch(lines);
    TickLines.push_back(lines);
  }
  for (size_t i = 0; i < layout.Major.size(); ++i) {
    auto* label = static_cast<TGLSpaceText*>(cube.AddNewChild(TGLSpaceText::StaticClass()));
    label->Assign(&title);
    label->SetText(QString::number(ticks.Values[i]));
    label->SetRollAngle(0);
    // The container stretches its axes unequally (a long box's short axes
    // are squeezed): each of the label's own axes is scaled back, so every
    // label keeps its size and shape whatever the box's proportions.
    const TGLCoordinates3& stretch = *cube.Scale();
    const auto stretched = [&stretch](const TVector3f& v) {
      const float x = stretch.X() * v.X, y = stretch.Y() * v.Y, z = stretch.Z() * v.Z;
      const float length = std::sqrt(x * x + y * y + z * z);
      return length > 0 ? length : 1.0f;
    };
    const TVector3f up = label->Up()->AsAffineVector(), direction = label->Direction()->AsAffineVector();
    const TVector3f right{{{up.Y * direction.Z - up.Z * direction.Y, up.Z * direction.X - up.X * direction.Z,
                            up.X * direction.Y - up.Y * direction.X}}};
    label->Scale()->SetVector(layout.LabelScale.X / stretched(right), layout.LabelScale.Y / stretched(up),
                              layout.LabelScale.Z / stretched(direction));
    MoveTo(*label, layout.LabelAt[i]);
    label->SetPickable(false);
    label->SetTag(AxisTag);
    Watch(label);
    AxisDistances.push_back(label);
    // Where the axes meet their first labels can fall on one another: a label
    // too near one already shown stays hidden (the tick stays).
    const TVector4f at = label->AbsolutePosition();
    const float chars = static_cast<float>(label->Text().size());
    const float reach = 0.625f * std::max(0.6f * chars * layout.LabelScale.X, layout.LabelScale.Y);
    bool crowded = false;
    for (const TShownLabel& other : shownLabels_) {
      const float dx = at.X - other.At.X, dy = at.Y - other.At.Y, dz = at.Z - other.At.Z;
      crowded = crowded || std::sqrt(dx * dx + dy * dy + dz * dz) < reach + other.Reach;
    }
    LabelShown.push_back(!crowded);
    label->SetVisible(!crowded);
    if (!crowded) shownLabels_.push_back({at, reach});
  }
}

void TAxisObj::SetVisible(bool visible) {
  for (size_t i = 0; i < AxisDistances.size(); ++i)
    if (TGLSpaceText* label = AxisDistances[i]) label->SetVisible(visible && LabelShown[i]);
  for (TGLLines* lines : TickLines)
    if (lines) lines->SetVisible(visible);
  for (TGLLines* reused : {scene_.XGLLines1, scene_.ZGLLines1, scene_.YGLLines1}) reused->SetVisible(visible);
}

void TAxisObj::Destroy() {
  TGLDummyCube& cube = *scene_.DummyCube1;
  for (int32_t i = cube.Count() - 1; i >= 0; --i) {
    TGLBaseSceneObject* child = cube.Children(i);
    if (child->Tag() == AxisTag) child->Free();
  }
  AxisLines.clear();
  AxisDistances.clear();
  LabelShown.clear();
  shownLabels_.clear();
  AxisAddLines.clear();
  TickLines.clear();
  DummyCube_AxisObjNumStart = 0;
  DummyCube_AxisObjNumStop = 0;
}
