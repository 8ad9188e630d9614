/*
 * Draws polylines, segments, loops and curves with immediate-mode OpenGL and puts a marker at each
 * node. BuildList is the entry point: it applies the line style, gathers node data into flat
 * arrays for the curve modes that read them, emits the line and then calls RenderNodeMarker node
 * by node. Property setters draw nothing; they store the value and call StructureChanged. Colour
 * changes travel through callbacks: a node reports to its list, the list to the owning object, and
 * a new NodeColor is handed on to the nodes that still match FOldNodeColor.
 */
#include "scene3d/lines.h"

#include "engine3d/gl_context.h"
#include "engine3d/stage_log.h"
#include "engine3d/state_cache.h"
#include "platform/gl/glu_functions.h"
#include "platform/rtl/assertions.h"
#include "scene3d/objects.h"
#include "scene3d/render_helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lines_unit {

constexpr const char* kUnit = "objects";
constexpr TVector4f kBlue{{{0, 0, 1, 1}}};
constexpr uint16_t kMarkerAxesStipple = 0xCCCC;

using scene3d_render::StatesOf;
using scene3d_render::TMatrixPush;

void UseAlphaBlending(TGLStateCache& states) {
  states.Enable(stBlend);
  states.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
}

// Linear mix of all four components, alpha included: from 0 to 1 with f = 0.3 gives 0.3. f is not
// clamped, so callers keep it within 0 .. 1.
TVector4f Blend(const TVector4f& a, const TVector4f& b, float f) {
  TVector4f out;
  for (int i = 0; i < 4; ++i) out.V[i] = a.V[i] + (b.V[i] - a.V[i]) * f;
  return out;
}

// Pushes the evaluator group through the state cache and pops it on every exit.
class TEvalAttribPush {
public:
  // The flag is kept so that the destructor pops exactly when the constructor pushed; an inactive
  // guard leaves the attribute stack alone.
  TEvalAttribPush(TGLStateCache& states, bool active) : FStates(states), FActive(active) {
    if (!FActive) return;
    TGLStateTypes eval;
    eval.Include(sttEval);
    FStates.PushAttrib(eval);
  }
  ~TEvalAttribPush() {
    if (!FActive) return;
    // A destructor that lets an exception out ends the program, so a failing pop is swallowed
    // here.
    try {
      FStates.PopAttrib();
    } catch (...) {
    }
  }
  TEvalAttribPush(const TEvalAttribPush&) = delete;
  TEvalAttribPush& operator=(const TEvalAttribPush&) = delete;

private:
  TGLStateCache& FStates;
  bool FActive;
};

// GLU reports a curve it cannot draw here, inside its own C code: the code is
// only noted, and logged once GLU has returned.
thread_local GLenum tNurbsError = 0;
// Keeps the first code reported since tNurbsError was last set to 0; later codes are dropped. It
// must not throw, because its caller is C code.
void NoteNurbsError(GLenum code) noexcept {
  if (tNurbsError == 0) tNurbsError = code;
}

// Deletes the renderer on every exit.
class TNurbsRenderer {
public:
  // GLU returns null when it cannot create a renderer. Get then returns null too, and the caller
  // has to test for it before any other GLU call.
  explicit TNurbsRenderer(TGLUEntryPoints& glu) : FGLU(glu), FNurbs(glu.NewNurbsRenderer()) {}
  ~TNurbsRenderer() {
    if (FNurbs == nullptr) return;
    try {
      FGLU.DeleteNurbsRenderer(FNurbs);
    } catch (...) {
    }
  }
  TNurbsRenderer(const TNurbsRenderer&) = delete;
  TNurbsRenderer& operator=(const TNurbsRenderer&) = delete;
  GLUnurbs* Get() const { return FNurbs; }

private:
  TGLUEntryPoints& FGLU;
  GLUnurbs* FNurbs;
};

// Twelve pentagons around the origin, about one unit across.
void DrawDodecahedron(TGLExtensionsAndEntryPoints& gl) {
  // b is c times the golden ratio and a is c divided by it. That puts all twenty vertices at the
  // same distance from the origin, about 0.52, since a² + b² = 3c² = 0.27. Changing one constant
  // alone would bend the faces.
  constexpr float a = 0.185410f, b = 0.485410f, c = 0.3f;
  static const float v[20][3] = {{-b, 0, a}, {-b, 0, -a}, {b, 0, -a},  {b, 0, a},    {a, -b, 0},  {-a, -b, 0},
                                 {-a, b, 0}, {a, b, 0},   {0, a, -b},  {0, -a, -b},  {0, -a, b},  {0, a, b},
                                 {-c, -c, c}, {-c, -c, -c}, {c, -c, -c}, {c, -c, c}, {-c, c, c}, {-c, c, -c},
                                 {c, c, -c},  {c, c, c}};
  // Each row goes round its pentagon corner by corner, and the direction of travel decides which
  // way the normal points. Row 0 yields about (-0.53, 0, 0.85), away from the origin; reversing a
  // row would turn its normal inward.
  static const int faces[12][5] = {{0, 12, 10, 11, 16}, {1, 17, 8, 9, 13},  {2, 14, 9, 8, 18},  {3, 19, 11, 10, 15},
                                   {4, 14, 2, 3, 15},   {5, 12, 0, 1, 13},  {6, 17, 1, 0, 16},  {7, 19, 3, 2, 18},
                                   {8, 17, 6, 7, 18},   {9, 14, 4, 5, 13},  {10, 12, 5, 4, 15}, {11, 19, 7, 6, 16}};
  gl.Begin(GL_TRIANGLES);
  for (const auto& f : faces) {
    const float* p0 = v[f[0]];
    const float* p1 = v[f[1]];
    const float* p2 = v[f[2]];
    // Two edges from the first corner span the face, and their cross product is perpendicular to
    // it. One normal serves the whole pentagon because it is flat.
    const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0)
      for (float& x : n) x /= length;
    gl.Normal3fv(n);
    // Splits the pentagon into a fan round its first corner: corners 0-1-2, 0-2-3 and 0-3-4, so
    // twelve faces make 36 triangles.
    for (int t = 1; t <= 3; ++t) {
      gl.Vertex3fv(v[f[0]]);
      gl.Vertex3fv(v[f[t]]);
      gl.Vertex3fv(v[f[t + 1]]);
    }
  }
  gl.End();
}

}  // namespace lines_unit

namespace lu = lines_unit;

// ---- TGLLineBase -------------------------------------------------------------------

TGLLineBase::TGLLineBase(TComponent* AOwner)
    : TGLImmaterialSceneObject(AOwner), FLineColor(TGLColor::CreateInitialized(this, TVector4f{{{1, 1, 1, 1}}})) {}

TGLLineBase::~TGLLineBase() = default;

// The class record is built on the first call, and asking for the parent's record inside it makes
// the parent ready first, whatever the order in which source files are initialised.
const TGLSceneObjectClass& TGLLineBase::StaticClass() {
  static const TGLSceneObjectClass info("TGLLineBase", &TGLImmaterialSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLLineBase>);
  return info;
}

void TGLLineBase::NotifyChange(TObject* Sender) {
  // Only the line's own colour object asks for a rebuild here; other senders just get the
  // inherited handling.
  if (FLineColor != nullptr && Sender == FLineColor.get()) StructureChanged();
  TGLImmaterialSceneObject::NotifyChange(Sender);
}

void TGLLineBase::Assign(TObject* Source) {
  if (auto* line = dynamic_cast<TGLLineBase*>(Source)) {
    SetLineColor(line->FLineColor.get());
    SetLinePattern(line->FLinePattern);
    SetLineWidth(line->FLineWidth);
    SetAntiAliased(line->FAntiAliased);
  }
  TGLImmaterialSceneObject::Assign(Source);
}

// Copies the value into the colour object the line owns, so the caller keeps its own. Null leaves
// the colour as it is, but the rebuild is still requested.
void TGLLineBase::SetLineColor(TGLColor* Value) {
  if (Value != nullptr) FLineColor->SetDirectColor(Value->Color());
  StructureChanged();
}

void TGLLineBase::SetLinePattern(uint16_t Value) {
  if (Value == FLinePattern) return;
  FLinePattern = Value;
  StructureChanged();
}

void TGLLineBase::SetLineWidth(float Value) {
  if (Value == FLineWidth) return;
  FLineWidth = Value;
  StructureChanged();
}

void TGLLineBase::SetAntiAliased(bool Value) {
  if (Value == FAntiAliased) return;
  FAntiAliased = Value;
  StructureChanged();
}

// Stipple and smoothing are each set explicitly on or off, because the state cache carries over
// whatever the previously drawn object left. Lighting is switched off so that the colour set at
// the end reaches the pixels unshaded.
void TGLLineBase::ApplyLineStyle(TRenderContextInfo& rci) {
  TGLStateCache& states = lu::StatesOf(rci);
  states.Disable(stLighting);
  // A pattern with all 16 bits set is a solid line and needs no stipple.
  if (FLinePattern != 0xFFFF) {
    states.Enable(stLineStipple);
    lu::UseAlphaBlending(states);
    // With a factor of 1 each pattern bit covers one pixel, so the pattern repeats every 16
    // pixels.
    states.SetLineStippleFactor(1);
    states.SetLineStipplePattern(FLinePattern);
  } else {
    states.Disable(stLineStipple);
  }
  if (FAntiAliased) {
    states.Enable(stLineSmooth);
    lu::UseAlphaBlending(states);
  } else {
    states.Disable(stLineSmooth);
  }
  states.SetLineWidth(FLineWidth > 0 ? FLineWidth : 1);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // At alpha 1 the three-component call is enough, since GL then sets alpha to 1 itself. Otherwise
  // blending is needed, and it is requested here only if smoothing has not already done so above.
  if (FLineColor->Color().W != 1) {
    if (!FAntiAliased) lu::UseAlphaBlending(states);
    gl.Color4fv(FLineColor->AsAddress());
  } else {
    gl.Color3fv(FLineColor->AsAddress());
  }
}

// ---- TGLLinesNode ------------------------------------------------------------------

TGLLinesNode::TGLLinesNode(TCollection* ACollection) : TGLNode(ACollection) {
  // The colour is copied from the lines, not shared with them. A later change of NodeColor reaches
  // the node only through RefreshDefaultNodeColors.
  const TGLNodedLines* lines = Lines();
  const TVector4f colour = lines != nullptr ? lines->NodeColor()->Color() : lu::kBlue;
  // The collection is looked up at the moment of the change, not remembered. A node outside a
  // TGLNodes collection changes colour without telling anyone.
  FColor.reset(TGLColor::CreateInitialized(this, colour, [this](TObject*) {
    if (auto* nodes = dynamic_cast<TGLNodes*>(Collection())) nodes->NotifyChange();
  }));
}

TGLLinesNode::~TGLLinesNode() = default;

const TCollectionItemClass& TGLLinesNode::StaticClass() {
  static const TCollectionItemClass info("TGLLinesNode", &TGLNode::StaticClass(),
                                         &TCollectionItemClass::Construct<TGLLinesNode>);
  return info;
}

void TGLLinesNode::Assign(TPersistent* Source) {
  if (auto* node = dynamic_cast<TGLLinesNode*>(Source)) FColor->Assign(node->FColor.get());
  TGLNode::Assign(Source);
}

void TGLLinesNode::SetColor(TGLColor* Value) { FColor->Assign(Value); }

bool TGLLinesNode::StoredColor() const {
  const TGLNodedLines* lines = Lines();
  // All four components are compared exactly. A node given the shared colour by hand therefore
  // counts as not differing, just as RefreshDefaultNodeColors treats it as a follower.
  const TVector4f own = FColor->Color();
  const TVector4f shared = lines != nullptr ? lines->NodeColor()->Color() : lu::kBlue;
  return own.X != shared.X || own.Y != shared.Y || own.Z != shared.Z || own.W != shared.W;
}

TGLNodedLines* TGLLinesNode::Lines() const {
  // Null both for a node without a collection and for a collection owned by something other than
  // noded lines. Callers fall back to blue in either case.
  return Collection() != nullptr ? dynamic_cast<TGLNodedLines*>(Collection()->GetOwner()) : nullptr;
}

// ---- TGLLinesNodes -----------------------------------------------------------------

TGLLinesNodes::TGLLinesNodes(TObject* AOwner, const TCollectionItemClass* AItemClass)
    : TGLNodes(AOwner, AItemClass != nullptr ? AItemClass : &TGLLinesNode::StaticClass()) {}

const TGLNodesClass& TGLLinesNodes::StaticClass() {
  static const TGLNodesClass info("TGLLinesNodes", &TGLNodes::StaticClass(),
                                  &TGLNodesClass::Construct<TGLLinesNodes>);
  return info;
}

void TGLLinesNodes::NotifyChange() {
  // While an update is open, changes are not passed on, so a batch of node edits does not mark the
  // owner once per node.
  if (UpdateCount() != 0) return;
  if (auto* owner = dynamic_cast<TGLBaseSceneObject*>(GetOwner())) owner->StructureChanged();
}

// ---- TGLNodedLines -----------------------------------------------------------------

TGLNodedLines::TGLNodedLines(TComponent* AOwner)
    : TGLLineBase(AOwner),
      FNodeColor(TGLColor::CreateInitialized(this, lu::kBlue, [this](TObject*) { RefreshDefaultNodeColors(); })),
      FNodes(std::make_unique<TGLLinesNodes>(this)) {}

TGLNodedLines::~TGLNodedLines() = default;

const TGLSceneObjectClass& TGLNodedLines::StaticClass() {
  static const TGLSceneObjectClass info("TGLNodedLines", &TGLLineBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLNodedLines>);
  return info;
}

void TGLNodedLines::Assign(TObject* Source) {
  if (auto* lines = dynamic_cast<TGLNodedLines*>(Source)) {
    SetNodes(lines->FNodes.get());
    SetNodesAspect(lines->FNodesAspect);
    SetNodeColor(lines->FNodeColor.get());
    SetNodeSize(lines->FNodeSize);
  }
  TGLLineBase::Assign(Source);
}

TVector4f TGLNodedLines::AxisAlignedDimensionsUnscaled() {
  // The extents are measured from the origin, not from the middle of the nodes: (-3, 1, 0) and (2,
  // -4, 0) give (3, 4, 0). With no nodes the result is zero. Marker size is not added, and W stays
  // 0.
  TVector4f extent{};
  for (int i = 0; i < FNodes->Count(); ++i) {
    const TGLNode* node = FNodes->Items(i);
    extent.X = std::max(extent.X, std::fabs(node->X()));
    extent.Y = std::max(extent.Y, std::fabs(node->Y()));
    extent.Z = std::max(extent.Z, std::fabs(node->Z()));
  }
  return extent;
}

void TGLNodedLines::Loaded() {
  TGLLineBase::Loaded();
  // RefreshDefaultNodeColors recognises followers by comparing them with FOldNodeColor, so it has
  // to equal the current colour once loading is done.
  FOldNodeColor = FNodeColor->Color();
}

void TGLNodedLines::SetNodes(TGLLinesNodes* Value) {
  // Copies the contents into the list this object owns; the list itself is not exchanged, so
  // pointers obtained from Nodes() stay valid.
  FNodes->Assign(Value);
  StructureChanged();
}

void TGLNodedLines::SetNodesAspect(TLineNodesAspect Value) {
  if (Value == FNodesAspect) return;
  FNodesAspect = Value;
  StructureChanged();
}

void TGLNodedLines::SetNodeColor(TGLColor* Value) {
  // Passing the object's own colour skips the copy. Nodes are not recoloured here: that is the
  // work of the callback given to FNodeColor in the constructor.
  if (Value != nullptr && Value != FNodeColor.get()) FNodeColor->SetColor(Value->Color());
  StructureChanged();
}

void TGLNodedLines::SetNodeSize(float Value) {
  // There is no comparison with the old size, so even an unchanged value requests a rebuild.
  FNodeSize = Value <= 0 ? 1 : Value;
  StructureChanged();
}

void TGLNodedLines::AddNode(const TGLCustomCoordinates* Coords) {
  TGLNode* node = FNodes->Add();
  if (Coords != nullptr) node->SetAsVector(Coords->AsVector());
  StructureChanged();
}

void TGLNodedLines::AddNode(float X, float Y, float Z) {
  FNodes->AddNode(X, Y, Z);
  StructureChanged();
}

void TGLNodedLines::AddNode(const TVector4f& Value) {
  FNodes->AddNode(Value);
  StructureChanged();
}

void TGLNodedLines::AddNode(const TVector3f& Value) {
  FNodes->AddNode(Value);
  StructureChanged();
}

void TGLNodedLines::RefreshDefaultNodeColors() {
  // A follower is a node whose colour equals the previous NodeColor exactly. When NodeColor goes
  // from blue to green, a blue node turns green and a red one stays red. The old colour is
  // replaced only after the loop; replacing it earlier would lose the value that the next change
  // must compare against.
  const TVector4f old = FOldNodeColor;
  const TVector4f now = FNodeColor->Color();
  for (int i = 0; i < FNodes->Count(); ++i) {
    TGLColor* colour = FNodes->Items(i)->Color();
    const TVector4f c = colour->Color();
    if (c.X == old.X && c.Y == old.Y && c.Z == old.Z && c.W == old.W) colour->SetColor(now);
  }
  FOldNodeColor = now;
}

void TGLNodedLines::RenderNodeMarker(TRenderContextInfo& rci, const TVector4f& colour, float x, float y, float z) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Restores the matrix on leaving, so that the offset of one marker does not add to that of the
  // next.
  lu::TMatrixPush push(gl);
  gl.Translatef(x, y, z);
  switch (FNodesAspect) {
    case lnaAxes:
      // The axes get half the node size as their length, because they reach out from the node to
      // both sides.
      BuildAxesGeometry(rci, lu::kMarkerAxesStipple, FNodeSize * 0.5f);
      break;
    case lnaCube:
      DrawEdgeCube(rci, false, colour, FNodeSize);
      break;
    case lnaDodecahedron: {
      const TVector4f black{{{0, 0, 0, 1}}};
      const TVector4f ambient{{{0.2f, 0.2f, 0.2f, 1}}};
      lu::StatesOf(rci).SetGLMaterialColors(cmFront, black, ambient, colour, black, 0);
      if (FNodeSize != 1) {
        lu::TMatrixPush scale(gl);
        gl.Scalef(FNodeSize, FNodeSize, FNodeSize);
        lu::DrawDodecahedron(gl);
      } else {
        lu::DrawDodecahedron(gl);
      }
      break;
    }
    default:
      // lnaInvisible lands here too, so a caller has to check the aspect before asking for a
      // marker, as BuildList does.
      RaiseAssertion("Assertion failure", lu::kUnit, __LINE__);
  }
}

// ---- TGLLines ----------------------------------------------------------------------

TGLLines::TGLLines(TComponent* AOwner) : TGLNodedLines(AOwner), FNURBSKnots(std::make_unique<TSingleList>()) {}

TGLLines::~TGLLines() = default;

const TGLSceneObjectClass& TGLLines::StaticClass() {
  static const TGLSceneObjectClass info("TGLLines", &TGLNodedLines::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLLines>);
  return info;
}

void TGLLines::Assign(TObject* Source) {
  if (auto* lines = dynamic_cast<TGLLines*>(Source)) {
    SetDivision(lines->FDivision);
    SetSplineMode(lines->FSplineMode);
    SetOptions(lines->FOptions);
  }
  TGLNodedLines::Assign(Source);
}

void TGLLines::SetDivision(int32_t Value) {
  // The value is clamped before the comparison, so setting 0 when the division is already 1
  // changes nothing and requests no rebuild.
  const int32_t division = Value <= 0 ? 1 : Value;
  if (division == FDivision) return;
  FDivision = division;
  StructureChanged();
}

void TGLLines::SetSplineMode(TLineSplineMode Value) {
  if (Value == FSplineMode) return;
  FSplineMode = Value;
  StructureChanged();
}

void TGLLines::SetOptions(TLinesOptions Value) {
  FOptions = Value;
  StructureChanged();
}

void TGLLines::SetNURBSOrder(int32_t Value) {
  // Any value is stored. BuildList draws no NURBS curve while the order is 0 or less.
  if (Value == FNURBSOrder) return;
  FNURBSOrder = Value;
  StructureChanged();
}

void TGLLines::SetNURBSTolerance(float Value) {
  if (Value == FNURBSTolerance) return;
  FNURBSTolerance = Value;
  StructureChanged();
}

void TGLLines::BuildList(TRenderContextInfo& rci) {
  TGLLinesNodes* nodes = Nodes();
  const int count = nodes->Count();
  // A single node gets neither line nor marker, and the GL state is left untouched.
  if (count < 2) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = lu::StatesOf(rci);

  ApplyLineStyle(rci);
  if (rci.bufferDepthTest) states.Enable(stDepthTest);
  const bool xorColours = FOptions.Contains(loColorLogicXor);
  if (xorColours) {
    // XOR combines the line's colour bits with those already in the buffer, so drawing the same
    // line a second time restores the pixels.
    states.Enable(stColorLogicOp);
    states.SetLogicOpMode(loXOr);
  }

  const bool bezier = FSplineMode == lsmBezierSpline;
  const bool nurbs = FSplineMode == lsmNURBSCurve;
  std::vector<float> positions, colours;
  // The GL evaluators and GLU read packed floats, three per position and four per colour, not node
  // objects. The vectors are declared outside the block because they must live until the curve has
  // been drawn.
  if (bezier || nurbs) {
    positions.reserve(size_t(count) * 3);
    colours.reserve(size_t(count) * 4);
    for (int i = 0; i < count; ++i) {
      const TGLLinesNode* node = nodes->Items(i);
      positions.insert(positions.end(), {node->X(), node->Y(), node->Z()});
      const TVector4f& c = node->Color()->Color();
      colours.insert(colours.end(), {c.X, c.Y, c.Z, c.W});
    }
  }
  {
    // Enabling the two maps below changes evaluator state; the guard puts it back at the end of
    // this block, even on an exception.
    lu::TEvalAttribPush evaluators(states, bezier);
    if (bezier) {
      gl.Enable(GL_MAP1_VERTEX_3);
      gl.Enable(GL_MAP1_COLOR_4);
      // The order equals the node count, so all nodes shape one Bezier piece. Four nodes give a
      // cubic that starts at the first, ends at the last and is only pulled towards the two
      // between. The strides 3 and 4 are the floats per entry.
      gl.Map1f(GL_MAP1_VERTEX_3, 0, 1, 3, count, positions.data());
      gl.Map1f(GL_MAP1_COLOR_4, 0, 1, 4, count, colours.data());
    }

    const bool useNodeColours = FOptions.Contains(loUseNodeColorForLines);
    // GLU issues its own Begin and End, so a NURBS curve must not be drawn inside this pair. With
    // a division of 1 the NURBS mode comes this way as well and becomes a plain strip through the
    // nodes.
    if (!(nurbs && FDivision >= 2)) {
      switch (FSplineMode) {
        // GL_LINES takes the nodes in pairs, so five nodes give two segments and the last one is
        // ignored. A loop also joins the last node to the first.
        case lsmSegments: gl.Begin(GL_LINES); break;
        case lsmLoop: gl.Begin(GL_LINE_LOOP); break;
        default: gl.Begin(GL_LINE_STRIP); break;
      }
      if (FDivision >= 2 && FSplineMode == lsmCubicSpline) {
        const std::unique_ptr<TCubicSpline> spline = nodes->CreateNewCubicSpline();
        const float division = static_cast<float>(FDivision);
        // Each gap between nodes is cut into FDivision steps, and the loop includes both ends: 3
        // nodes at division 10 give samples 0 .. 20, which is 21 vertices.
        const int samples = FDivision * (count - 1);
        for (int i = 0; i <= samples; ++i) {
          if (useNodeColours) {
            // k is the node before the sample and the remainder is the way to the next one. With
            // division 10, sample 15 lies halfway between nodes 1 and 2, at spline parameter 1.5.
            // With 3 nodes, sample 20 gives k = 2, the last node, whose colour is used directly
            // because there is no node 3 to blend with.
            const int k = i / FDivision;
            const TVector4f colour =
                k < count - 1 ? lu::Blend(nodes->Items(k)->Color()->Color(), nodes->Items(k + 1)->Color()->Color(),
                                          static_cast<float>(i % FDivision) / division)
                              : nodes->Items(count - 1)->Color()->Color();
            gl.Color4fv(colour.V);
          }
          float x = 0, y = 0, z = 0;
          spline->SplineXYZ(static_cast<float>(i) / division, x, y, z);
          gl.Vertex3f(x, y, z);
        }
      } else if (FDivision >= 2 && bezier) {
        // The maps were defined over 0 .. 1, so division 10 evaluates 11 points at 0, 0.1 and so
        // on up to 1.
        for (int i = 0; i <= FDivision; ++i) gl.EvalCoord1f(static_cast<float>(i) / static_cast<float>(FDivision));
      } else {
        for (int i = 0; i < count; ++i) {
          TGLLinesNode* node = nodes->Items(i);
          if (useNodeColours) gl.Color4fv(node->Color()->AsAddress());
          gl.Vertex3f(node->X(), node->Y(), node->Z());
        }
      }
      gl.End();
    } else if (FNURBSOrder > 0 && FNURBSKnots->Count() > 0) {
      // Without a positive order and some knots no curve is drawn, but the node markers below
      // still are.
      DrawNURBSCurve(positions.data());
    }

    // Switched off before the markers, so that they are drawn in their own colours and not
    // combined with the background.
    if (xorColours) states.Disable(stColorLogicOp);
  }

  if (NodesAspect() != lnaInvisible) {
    if (!rci.ignoreBlendingRequests) lu::UseAlphaBlending(states);
    for (int i = 0; i < count; ++i) {
      TGLLinesNode* node = nodes->Items(i);
      RenderNodeMarker(rci, node->Color()->Color(), node->X(), node->Y(), node->Z());
    }
  }
}

void TGLLines::DrawNURBSCurve(float* positions) {
  // A NURBS curve has as many control points as knots minus order: 8 knots at order 4 need 4
  // nodes. With only 3 nodes nothing is drawn; surplus nodes are left unused.
  const int knots = FNURBSKnots->Count();
  // GLU reads knots - order control points: more than the nodes would be read
  // past the end of the positions.
  if (knots - FNURBSOrder > Nodes()->Count()) return;
  TGLUEntryPoints& glu = ThreadGLUTable();
  GLenum error = 0;
  {
    // The block ends the renderer's life before the error is logged, so no GLU object is held
    // while the log runs.
    lu::TNurbsRenderer renderer(glu);
    GLUnurbs* curve = renderer.Get();
    if (curve == nullptr) return;
    // Cleared first, because NoteNurbsError keeps an older code in preference to a new one.
    lu::tNurbsError = 0;
    glu.NurbsCallback(curve, GLU_NURBS_ERROR, reinterpret_cast<_GLUfuncptr>(&lu::NoteNurbsError));
    // With GLU's default sampling method the tolerance is the longest allowed piece in pixels, so
    // a smaller value gives a smoother curve with more vertices.
    glu.NurbsProperty(curve, GLU_SAMPLING_TOLERANCE, FNURBSTolerance);
    glu.NurbsProperty(curve, GLU_DISPLAY_MODE, GLU_FILL);
    glu.BeginCurve(curve);
    glu.NurbsCurve(curve, knots, FNURBSKnots->List(), 3, positions, FNURBSOrder, GL_MAP1_VERTEX_3);
    glu.EndCurve(curve);
    error = lu::tNurbsError;
    lu::tNurbsError = 0;
  }
  if (error != 0) {
    // GLU returns null for a code it does not know; the log entry then carries the number with an
    // empty text.
    const GLubyte* text = glu.ErrorString(error);
    GetEngineLog()->LogError(QStringLiteral("GLU NURBS error %1: %2")
                                 .arg(error)
                                 .arg(text != nullptr ? QString::fromLatin1(reinterpret_cast<const char*>(text))
                                                      : QString()));
  }
}
