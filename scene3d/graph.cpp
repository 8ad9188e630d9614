/*
 * Draws two sampled shapes with immediate-mode OpenGL: a grid of line strips and a height field of
 * triangle strips. Both take their coordinates from sampling scales, which turn a minimum,
 * maximum, origin and step into a list of values on the lattice through the origin. A change to a
 * scale reaches the owning object through NotifyChange, which marks the object's structure as
 * changed; BuildList then reads the scales afresh. OversizedProperty goes through the same scales
 * arithmetically, without producing values, and names the scale to blame when the drawing would
 * exceed the limits. GraphUnitInitialization registers the two scene classes and describes the
 * properties of all three classes.
 */
#include "scene3d/graph.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_streams.h"
#include "engine3d/gl_context.h"
#include "engine3d/material.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "scene3d/objects.h"
#include "scene3d/scene_classes.h"
#include "scene3d/streamed_limits.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

namespace graph_unit {

// One sample of a height-field row.
struct TSamplePoint {
  TVector4f color;
  float z;
  TTexPoint texPoint;
  // Filled in only once the following row has been sampled, or the last row is known to be the
  // last; see ComputeNormals.
  TVector3f normal;
};

// The samples that share one y. Their x is not stored here: point i belongs to xs[i] in
// TGLHeightField::BuildList, so every row must hold as many points as xs.
struct TSampleRow {
  float y = 0;
  std::vector<TSamplePoint> points;
};

// The normals of row from its neighbours along X and the rows before
// (older, may be null) and after it (next, may be null).
void ComputeNormals(TSampleRow& row, const TSampleRow* older, const TSampleRow* next, float xStep, float yStep) {
  // The neighbouring rows are indexed with this row's indices, so older and next need at least n
  // points each.
  const size_t n = row.points.size();
  const float invX = 1.0f / xStep, invY = 1.0f / yStep;
  for (size_t i = 0; i < n; ++i) {
    const float z = row.points[i].z;
    float nx = 0, ny = 0;
    // Differences are taken as earlier minus later, which gives the negated slope: on a surface
    // rising along +x the normal leans towards -x. A missing neighbour at an edge adds nothing,
    // and a single isolated point ends up with (0, 0, 1).
    if (i > 0) nx += row.points[i - 1].z - z;
    if (i + 1 < n) nx += z - row.points[i + 1].z;
    if (older != nullptr) ny += older->points[i].z - z;
    if (next != nullptr) ny += z - next->points[i].z;
    nx *= invX;
    ny *= invY;
    // The z component is 1 before scaling, so the length is at least 1: the division cannot hit
    // zero, and the normal of finite heights points to the +z side.
    const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
    row.points[i].normal = TVector3f{{{nx / length, ny / length, 1.0f / length}}};
  }
}

// The two axes a strip along axis runs across, the lower-numbered outermost.
std::array<size_t, 2> AcrossAxes(size_t axis) { return {axis == 0 ? size_t{1} : 0, axis == 2 ? size_t{1} : 2}; }

// The name of the scale with too many values, or with the most values when
// all of them together make too many vertices; empty when none.
QString OversizedScale(const std::vector<long double>& counts, long double vertices, const QStringList& names) {
  size_t largest = 0;
  for (size_t axis = 0; axis < counts.size(); ++axis) {
    // Written as a negated <= so that a NaN count, for which each comparison is false, is reported
    // as too large instead of passing.
    if (!(counts[axis] <= kMostSamplingValues)) return names[qsizetype(axis)];
    if (counts[axis] > counts[largest]) largest = axis;
  }
  // Each count is within its own limit here, but the product can still be too big; the scale with
  // the most values is then named, the first one on a tie. A NaN total is also reported.
  return vertices <= kMostStreamedVertices ? QString() : names[qsizetype(largest)];
}

}  // namespace graph_unit

namespace gru = graph_unit;

// ---- TGLSamplingScale ---------------------------------------------------------------------------

const TClassInfo& TGLSamplingScale::StaticClass() {
  static const TClassInfo info("TGLSamplingScale", &TGLUpdateAbleObject::StaticClass());
  return info;
}

// Copies the fields directly instead of through the setters, so the owner gets one notification
// for the four values and Min and Max are not adjusted against half-copied state. Sources of
// another type are left to the base class.
void TGLSamplingScale::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLSamplingScale*>(Source); source != nullptr) {
    FMin = source->FMin;
    FMax = source->FMax;
    FOrigin = source->FOrigin;
    FStep = source->FStep;
    NotifyChange(this);
    return;
  }
  TGLUpdateAbleObject::Assign(Source);
}

// Keeps Min <= Max by pushing Max along: with Max at 1, setting Min to 5 makes both 5. SetMax does
// the reverse, so Min and Max can be set in either order and still end at an ordered pair.
void TGLSamplingScale::SetMin(float Value) {
  FMin = Value;
  if (FMax < Value) FMax = Value;
  NotifyChange(this);
}

void TGLSamplingScale::SetMax(float Value) {
  FMax = Value;
  if (FMin > Value) FMin = Value;
  NotifyChange(this);
}

void TGLSamplingScale::SetOrigin(float Value) {
  FOrigin = Value;
  NotifyChange(this);
}

// Zero, negative and NaN steps become 1. StepBase, MaxStepCount and SteppedValueCount divide by
// the step, and SteppedValues relies on it to move upwards.
void TGLSamplingScale::SetStep(float Value) {
  FStep = Value > 0 ? Value : 1.0f;
  NotifyChange(this);
}

// The first lattice value not below Min. With Origin 0, Min -0.25 and Step 0.1, a is about 2.5,
// its floor 2, and the base -0.2.
float TGLSamplingScale::StepBase() const {
  if (FOrigin == FMin) return FMin;
  // The smallest n with Origin + n * Step >= Min is ceil(-a), so the base is
  // Origin - floor(a) * Step. Trunc(a) - 1 for every negative a would skip
  // the lattice value on Min when Min lies a whole number of steps above
  // Origin.
  const long double a = ((long double)FOrigin - FMin) / FStep;
  return float((long double)FOrigin - std::floor(a) * FStep);
}

int32_t TGLSamplingScale::MaxStepCount() const {
  // In single precision, as the scale's values are: 0 .. 1 by 0.1 gives
  // 10.5 before rounding, 0 .. 300 by 0.01 gives 30000.5.
  const float quotient = (FMax - FMin) / FStep;
  // Under the default rounding mode a tie goes to the even number, so the 10.5 above becomes 10
  // and 30000.5 becomes 30000.
  const long double count = std::nearbyint((long double)(quotient + 0.5f));
  // Converting an out-of-range value to int32_t is undefined, so the count is clamped first. The
  // negated comparison sends NaN to the upper limit too.
  if (!(count < (long double)std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (count < (long double)std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(count);
}

// A range of zero length counts as invalid; TGLHeightField::BuildList draws nothing when either
// scale has one.
bool TGLSamplingScale::IsValid() const { return FMax != FMin; }

// Prepares the arguments for SteppedValues and SteppedValueCount. With sampling disabled, base and
// max are both Origin, which yields exactly one value, so the grid lies in the plane through
// Origin on that axis.
void TGLSamplingScale::SetBaseStepMaxToVars(float& base, float& step, float& max, bool samplingEnabled) const {
  step = FStep;
  if (samplingEnabled) {
    base = StepBase();
    // Raises the limit by a millionth per step to absorb the rounding of repeated addition. For 0
    // .. 1 by 0.1 the limit becomes about 1.00001, so the last value, which accumulates to
    // slightly above 1, is still taken.
    max = FMax + (FMax - base) / step * 0.000001f;
  } else {
    base = FOrigin;
    max = FOrigin;
  }
}

// Adds the step repeatedly in single precision, so rounding errors build up along the list. The
// result is empty when max is below base or a bound is NaN.
std::vector<float> TGLSamplingScale::SteppedValues(float base, float step, float max) {
  std::vector<float> values;
  for (float v = base; v <= max;) {
    values.push_back(v);
    const float next = v + step;
    // A step lost in the value's precision would repeat it for ever.
    if (!(next > v)) break;
    v = next;
  }
  return values;
}

// The size SteppedValues would reach without its rounding, found without allocating anything: 0 ..
// 1 by 0.25 gives 5. It stays in floating point so that a huge range gives a huge count instead of
// an integer overflow.
long double TGLSamplingScale::SteppedValueCount(float base, float step, float max) {
  if (max < base) return 0;
  return std::floor(((long double)max - base) / step) + 1;
}

// ---- TGLXYZGrid ---------------------------------------------------------------------------------

TGLXYZGrid::TGLXYZGrid(TComponent* AOwner)
    : TGLLineBase(AOwner),
      FXSamplingScale(std::make_unique<TGLSamplingScale>(this)),
      FYSamplingScale(std::make_unique<TGLSamplingScale>(this)),
      FZSamplingScale(std::make_unique<TGLSamplingScale>(this)) {}

TGLXYZGrid::~TGLXYZGrid() = default;

const TGLSceneObjectClass& TGLXYZGrid::StaticClass() {
  static const TGLSceneObjectClass info("TGLXYZGrid", &TGLLineBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLXYZGrid>);
  return info;
}

void TGLXYZGrid::NotifyChange(TObject* Sender) {
  // The null test matters because a scale pointer that is still empty would otherwise compare
  // equal to a null Sender.
  if (Sender != nullptr &&
      (Sender == FXSamplingScale.get() || Sender == FYSamplingScale.get() || Sender == FZSamplingScale.get()))
    StructureChanged();
  TGLLineBase::NotifyChange(Sender);
}

void TGLXYZGrid::Assign(TObject* Source) {
  // The scales are copied by value into this grid's own objects, never shared, since each scale
  // reports to the owner it was constructed with. The base class call below runs for any source.
  if (auto* source = dynamic_cast<TGLXYZGrid*>(Source); source != nullptr && source != this) {
    FXSamplingScale->Assign(source->FXSamplingScale.get());
    FYSamplingScale->Assign(source->FYSamplingScale.get());
    FZSamplingScale->Assign(source->FZSamplingScale.get());
    FParts = source->FParts;
    FLinesStyle = source->FLinesStyle;
    StructureChanged();
  }
  TGLLineBase::Assign(Source);
}

// Samples the three axes first, then draws strips along each axis in Parts. With X and Y enabled
// at 5 values each, Z contributes only its Origin: 5 strips run along X and 5 along Y, which makes
// 50 vertices with glsSegments and 20 with glsLine.
void TGLXYZGrid::BuildList(TRenderContextInfo& rci) {
  ApplyLineStyle(rci);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  std::array<std::vector<float>, 3> values;
  const std::array<const TGLSamplingScale*, 3> scales{FXSamplingScale.get(), FYSamplingScale.get(),
                                                      FZSamplingScale.get()};
  // The axis number is cast to TXYZGridPart here and below, so the enumeration's values have to
  // follow the order of the scales array.
  for (size_t axis = 0; axis < 3; ++axis) {
    float base = 0, step = 0, max = 0;
    scales[axis]->SetBaseStepMaxToVars(base, step, max, FParts.Contains(TXYZGridPart(axis)));
    values[axis] = TGLSamplingScale::SteppedValues(base, step, max);
  }
  // One strip along `axis` for each pair of values of the two others.
  const auto strips = [&](size_t axis) {
    const auto [outer, inner] = gru::AcrossAxes(axis);
    const TGLSamplingScale& scale = *scales[axis];
    std::array<float, 3> p{};
    for (float a : values[outer]) {
      p[outer] = a;
      for (float b : values[inner]) {
        p[inner] = b;
        gl.Begin(GL_LINE_STRIP);
        if (FLinesStyle == glsSegments) {
          for (float v : values[axis]) {
            p[axis] = v;
            gl.Vertex3f(p[0], p[1], p[2]);
          }
        } else {
          // A plain line runs from Min to Max even when these are off the lattice, whereas
          // glsSegments starts and ends on sampled values.
          p[axis] = scale.Min();
          gl.Vertex3f(p[0], p[1], p[2]);
          p[axis] = scale.Max();
          gl.Vertex3f(p[0], p[1], p[2]);
        }
        gl.End();
      }
    }
  };
  for (size_t axis = 0; axis < 3; ++axis)
    if (FParts.Contains(TXYZGridPart(axis))) strips(axis);
}

// Repeats BuildList's arithmetic on counts alone; a change to the number of vertices sent there
// has to be made here as well.
QString TGLXYZGrid::OversizedProperty() const {
  const std::array<const TGLSamplingScale*, 3> scales{FXSamplingScale.get(), FYSamplingScale.get(),
                                                      FZSamplingScale.get()};
  std::vector<long double> counts(3);
  for (size_t axis = 0; axis < 3; ++axis) {
    float base = 0, step = 0, max = 0;
    scales[axis]->SetBaseStepMaxToVars(base, step, max, FParts.Contains(TXYZGridPart(axis)));
    counts[axis] = TGLSamplingScale::SteppedValueCount(base, step, max);
  }
  long double vertices = 0;
  for (size_t axis = 0; axis < 3; ++axis) {
    if (!FParts.Contains(TXYZGridPart(axis))) continue;
    const auto [outer, inner] = gru::AcrossAxes(axis);
    // Strips along this axis times the vertices in each: one per value for segments, two end
    // points for a plain line.
    vertices += counts[outer] * counts[inner] * (FLinesStyle == glsSegments ? counts[axis] : 2);
  }
  return gru::OversizedScale(counts, vertices, {"XSamplingScale", "YSamplingScale", "ZSamplingScale"});
}

void TGLXYZGrid::SetParts(TXYZGridParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  StructureChanged();
}

void TGLXYZGrid::SetLinesStyle(TXYZGridLinesStyle Value) {
  if (Value == FLinesStyle) return;
  FLinesStyle = Value;
  StructureChanged();
}

// ---- TGLHeightField -----------------------------------------------------------------------------

TGLHeightField::TGLHeightField(TComponent* AOwner)
    : TGLStageObject(AOwner),
      FXSamplingScale(std::make_unique<TGLSamplingScale>(this)),
      FYSamplingScale(std::make_unique<TGLSamplingScale>(this)) {}

TGLHeightField::~TGLHeightField() = default;

const TGLSceneObjectClass& TGLHeightField::StaticClass() {
  static const TGLSceneObjectClass info("TGLHeightField", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLHeightField>);
  return info;
}

void TGLHeightField::NotifyChange(TObject* Sender) {
  if (Sender != nullptr && (Sender == FXSamplingScale.get() || Sender == FYSamplingScale.get())) StructureChanged();
  TGLStageObject::NotifyChange(Sender);
}

void TGLHeightField::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLHeightField*>(Source); source != nullptr && source != this) {
    FXSamplingScale->Assign(source->FXSamplingScale.get());
    FYSamplingScale->Assign(source->FYSamplingScale.get());
    FOnGetHeight = source->FOnGetHeight;
    FOptions = source->FOptions;
    FColorMode = source->FColorMode;
    StructureChanged();
  }
  TGLStageObject::Assign(Source);
}

// The height used when no callback is set: a ripple around the origin that fades with distance,
// 0.5 high at its centre, in light grey. texPoint keeps the x and y that BuildList stored in it.
void TGLHeightField::DefaultHeight(float x, float y, float& z, TVector4f& color, TTexPoint& /*texPoint*/) {
  const float s = x * x + y * y;
  z = std::cos(12 * s) / (2 * (6.28f * s + 1));
  color = TVector4f{{{0.8f, 0.8f, 0.8f, 1}}};
}

void TGLHeightField::BuildList(TRenderContextInfo& rci) {
  if (!FXSamplingScale->IsValid() || !FYSamplingScale->IsValid()) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = *rci.GLStates;

  // Both callback forms and the built-in function are brought to one signature, so the sampling
  // loop does not care which is in use. FOnGetHeight wins when both callbacks are set.
  std::function<void(float, float, float&, TVector4f&, TTexPoint&)> height;
  if (FOnGetHeight) {
    height = FOnGetHeight;
  } else if (FOnGetHeight2) {
    height = [this](float x, float y, float& z, TVector4f& color, TTexPoint& texPoint) {
      FOnGetHeight2(this, x, y, z, color, texPoint);
    };
  } else {
    height = &TGLHeightField::DefaultHeight;
  }

  const float xStep = FXSamplingScale->Step(), yStep = FYSamplingScale->Step();
  // The buffers hold every value the loop takes, which may be one more than
  // MaxStepCount + 1 after single-precision accumulation.
  const std::vector<float> xs =
      TGLSamplingScale::SteppedValues(FXSamplingScale->StepBase(), xStep, FXSamplingScale->Max());
  const std::vector<float> ys =
      TGLSamplingScale::SteppedValues(FYSamplingScale->StepBase(), yStep, FYSamplingScale->Max());

  if (FOptions.Contains(hfoTwoSided)) {
    states.Disable(stCullFace);
    states.SetPolygonMode(Material()->PolygonMode());
  }
  if (FColorMode != hfcmNone) {
    states.Enable(stColorMaterial);
    // Indexed by FColorMode, so its order must follow that enumeration. The first entry only fills
    // the place of hfcmNone, which the surrounding test keeps out.
    const GLenum colorMaterial[] = {GL_EMISSION, GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_AMBIENT_AND_DIFFUSE};
    gl.ColorMaterial(GL_FRONT_AND_BACK, colorMaterial[FColorMode]);
    const TVector4f black{{{0, 0, 0, 1}}};
    for (const TCullFaceMode face : {cmFront, cmBack})
      states.SetGLMaterialColors(face, black, TVector4f{{{0.2f, 0.2f, 0.2f, 1}}}, TVector4f{{{0.8f, 0.8f, 0.8f, 1}}},
                                 black, 0);
  }

  // Stays null when texture coordinates are not wanted; sendPoint takes that as the sign to skip
  // them.
  TGLMultitextureCoordinator* coordinator =
      FOptions.Contains(hfoTextureCoordinates) ? ThreadMultitextureCoordinator() : nullptr;
  const bool colored = FColorMode != hfcmNone;
  const auto sendPoint = [&](const gru::TSampleRow& row, size_t i) {
    const gru::TSamplePoint& p = row.points[i];
    // Normal, color and texture coordinate must come before the vertex, because glVertex captures
    // their current values.
    gl.Normal3fv(p.normal.V);
    if (colored) gl.Color4fv(p.color.V);
    // Reads two floats starting at S, which relies on T following it directly in TTexPoint.
    if (coordinator != nullptr) coordinator->TexCoord2fv(&p.texPoint.S);
    gl.Vertex3f(xs[i], row.y, p.z);  // w = 1
  };
  const auto strip = [&](const gru::TSampleRow& upper, const gru::TSampleRow& lower) {
    gl.Begin(GL_TRIANGLE_STRIP);
    for (size_t i = 0; i < xs.size(); ++i) {
      // Upper, the row with the larger y, goes first: (x0, y1), (x0, y0), (x1, y1) turns
      // counter-clockwise seen from +z, the side the normals point to. Swapping the two calls
      // would turn the faces over.
      sendPoint(upper, i);
      sendPoint(lower, i);
    }
    gl.End();
  };

  // Three rows in rotation: older, previous and current.
  std::array<gru::TSampleRow, 3> buffers;
  for (gru::TSampleRow& row : buffers) row.points.assign(xs.size(), gru::TSamplePoint{});
  gru::TSampleRow* older = nullptr;
  gru::TSampleRow* previous = nullptr;
  for (size_t r = 0; r < ys.size(); ++r) {
    gru::TSampleRow& current = buffers[r % 3];
    current.y = ys[r];
    for (size_t i = 0; i < xs.size(); ++i) {
      gru::TSamplePoint& p = current.points[i];
      // Set before the call, so a callback that leaves texPoint alone gets x and y as texture
      // coordinates.
      p.texPoint = TTexPoint{xs[i], ys[r]};
      height(xs[i], ys[r], p.z, p.color, p.texPoint);
    }
    // Normals of previous come before its strip; those of older were completed one pass earlier.
    if (previous != nullptr) gru::ComputeNormals(*previous, older, &current, xStep, yStep);
    if (older != nullptr) strip(*previous, *older);
    older = previous;
    previous = &current;
  }
  // The last row has no successor, so its normals use only the row before it. A single row gets
  // normals but no strip, and with no rows previous is still null.
  if (previous != nullptr) {
    gru::ComputeNormals(*previous, older, nullptr, xStep, yStep);
    if (older != nullptr) strip(*previous, *older);
  }
  // Two triangles per cell: 5 by 4 samples give 4 * 6 = 24. The tests for empty lists come first
  // because xs.size() - 1 would wrap around at zero.
  const int64_t triangles = ys.size() < 2 || xs.empty() ? 0 : int64_t(xs.size() - 1) * (2 * int64_t(ys.size()) - 2);
  // The product is formed in 64 bits and capped to fit the 32-bit counter.
  FTriangleCount = int32_t(std::min<int64_t>(triangles, std::numeric_limits<int32_t>::max()));
}

// Compares the number of samples with the vertex limit, so 5 values by 4 count as 20.
QString TGLHeightField::OversizedProperty() const {
  const std::vector<long double> counts = {
      TGLSamplingScale::SteppedValueCount(FXSamplingScale->StepBase(), FXSamplingScale->Step(), FXSamplingScale->Max()),
      TGLSamplingScale::SteppedValueCount(FYSamplingScale->StepBase(), FYSamplingScale->Step(),
                                          FYSamplingScale->Max())};
  return gru::OversizedScale(counts, counts[0] * counts[1], {"XSamplingScale", "YSamplingScale"});
}

// Unlike SetOptions and SetColorMode, the callback setters do not compare with the old value, so
// each assignment marks the structure as changed.
void TGLHeightField::SetOnGetHeight(THeightFieldGetHeightEvent Value) {
  FOnGetHeight = std::move(Value);
  StructureChanged();
}

void TGLHeightField::SetOnGetHeight2(THeightFieldGetHeight2Event Value) {
  FOnGetHeight2 = std::move(Value);
  StructureChanged();
}

void TGLHeightField::SetOptions(THeightFieldOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  StructureChanged();
}

void TGLHeightField::SetColorMode(THeightFieldColorMode Value) {
  if (Value == FColorMode) return;
  FColorMode = Value;
  StructureChanged();
}

// ---- Registration -------------------------------------------------------------------------------

void GraphUnitInitialization() {
  // The flag makes repeated or concurrent calls harmless: one thread registers while the others
  // wait for it to finish.
  static std::once_flag once;
  std::call_once(once, [] {
    // The objects unit is initialized before the classes of this one are registered.
    ObjectsUnitInitialization();
    RegisterSceneClass(TGLHeightField::StaticClass());
    RegisterSceneClass(TGLXYZGrid::StaticClass());
    using TScale = TGLSamplingScale;
    DeclarePublishedProperties(TScale::StaticClass(),
                               {published::Single<TScale>("Min", &TScale::Min, &TScale::SetMin, 0.0f),
                                published::Single<TScale>("Max", &TScale::Max, &TScale::SetMax, 0.0f),
                                published::Single<TScale>("Origin", &TScale::Origin, &TScale::SetOrigin, 0.0f),
                                published::Single<TScale>("Step", &TScale::Step, &TScale::SetStep, 0.1f)});
    using TGrid = TGLXYZGrid;
    DeclarePublishedProperties(
        TGrid::StaticClass(),
        {published::Object<TGrid>("XSamplingScale", [](TGrid& g) { return g.XSamplingScale(); }),
         published::Object<TGrid>("YSamplingScale", [](TGrid& g) { return g.YSamplingScale(); }),
         published::Object<TGrid>("ZSamplingScale", [](TGrid& g) { return g.ZSamplingScale(); }),
         published::Set<TGrid, TXYZGridPart>("Parts", {"gpX", "gpY", "gpZ"}, &TGrid::Parts, &TGrid::SetParts,
                                             TXYZGridParts{gpX, gpY}),
         published::Enum<TGrid, TXYZGridLinesStyle>("LinesStyle", {"glsLine", "glsSegments"}, &TGrid::LinesStyle,
                                                    &TGrid::SetLinesStyle, glsSegments)});
    using THeight = TGLHeightField;
    DeclarePublishedProperties(
        THeight::StaticClass(),
        {published::Object<THeight>("XSamplingScale", [](THeight& h) { return h.XSamplingScale(); }),
         published::Object<THeight>("YSamplingScale", [](THeight& h) { return h.YSamplingScale(); }),
         published::Set<THeight, THeightFieldOption>("Options", {"hfoTextureCoordinates", "hfoTwoSided"},
                                                     &THeight::Options, &THeight::SetOptions,
                                                     THeightFieldOptions{hfoTwoSided}),
         published::Enum<THeight, THeightFieldColorMode>(
             "ColorMode", {"hfcmNone", "hfcmEmission", "hfcmAmbient", "hfcmDiffuse", "hfcmAmbientAndDiffuse"},
             &THeight::ColorMode, &THeight::SetColorMode, hfcmNone)});
  });
}
