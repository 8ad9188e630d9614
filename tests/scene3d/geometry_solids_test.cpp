// Tori, frustums and flat polygons: their meshes and GL batches as the
// recording GL table sees them, their setters' limits, ray hits, boxes and
// what scene files store of them.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/bounding_boxes.h"
#include "engine3d/component_streams.h"
#include "engine3d/component_tree.h"
#include "engine3d/coordinates.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/streams.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/geometry_solids.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/scene3d/recorded_triangles.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace geometry_solids_test {

using TRecordedPoint = scene3d_test_support::TRecordedPoint;
using scene3d_test_support::TRecordedPoint;

// With a start position of 0, rfind can match only at the beginning, so this is a plain prefix
// test. The prefixes passed in include the opening bracket, which keeps "glVertex3f(" from
// matching a glVertex3fv call.
bool Starts(const std::string& call, const char* prefix) { return call.rfind(prefix, 0) == 0; }

// The primitives of a log: mode, vertices and the normal current at each.
struct TPrimitive {
  // The text between the brackets of the glBegin call, compared elsewhere with what
  // RecordedEnumName gives for a mode.
  std::string mode;
  // The two run in parallel: normals[i] is the normal that was current when vertices[i] was sent,
  // so both have the same length.
  std::vector<TRecordedPoint> vertices, normals;
};

// Reads the three coordinates written out as separate arguments. The call must contain an opening
// bracket. A text that does not hold three numbers fails the expectation, but the walk through the
// log goes on.
TRecordedPoint Parse3f(const std::string& call) {
  TRecordedPoint p;
  const size_t open = call.find('(');
  EXPECT_EQ(std::sscanf(call.c_str() + open, "(%lf, %lf, %lf)", &p.x, &p.y, &p.z), 3) << call;
  return p;
}

// Replays the log in one pass, as GL itself would: glBegin opens a new entry, a normal call only
// changes the current normal, and a vertex call stores the position with that normal. glEnd is not
// looked at, so a vertex belongs to the latest glBegin before it.
std::vector<TPrimitive> Primitives(const std::vector<std::string>& log) {
  std::vector<TPrimitive> out;
  // Lives outside the loop because the current normal carries over from one primitive to the next;
  // a primitive that sends no normal gets the last one sent before it.
  TRecordedPoint normal;
  for (const std::string& call : log) {
    if (Starts(call, "glBegin(")) {
      // Cuts off the 8 characters of "glBegin(" and the closing bracket: a call of 17 characters
      // leaves 17 - 9 = 8 for the mode.
      out.push_back({call.substr(8, call.size() - 9), {}, {}});
    } else if (Starts(call, "glNormal3fv(")) {
      normal = scene3d_test_support::ParseVector3(call);
    } else if (Starts(call, "glNormal3f(")) {
      normal = Parse3f(call);
    } else if ((Starts(call, "glVertex3fv(") || Starts(call, "glVertex3f(")) && !out.empty()) {
      // Vertices logged before the first glBegin are skipped, since there is no primitive yet to
      // hold them.
      out.back().vertices.push_back(Starts(call, "glVertex3fv(") ? scene3d_test_support::ParseVector3(call)
                                                                 : Parse3f(call));
      out.back().normals.push_back(normal);
    }
  }
  return out;
}

// Right-handed product: for edges b - a and c - a it points to the side from which a, b, c run
// counter-clockwise. The facing checks rely on that sign.
TRecordedPoint Cross(const TRecordedPoint& a, const TRecordedPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
TRecordedPoint Minus(const TRecordedPoint& a, const TRecordedPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const TRecordedPoint& a, const TRecordedPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const TRecordedPoint& a) { return std::sqrt(Dot(a, a)); }

// Every triangle of the GL_TRIANGLES, GL_TRIANGLE_FAN and GL_TRIANGLE_STRIP
// primitives, each with the normal sent with its first corner.
struct TFacedTriangle {
  TRecordedPoint a, b, c, normal;
};

// Takes primitives apart into triangles, with the corners in the order in which GL decides their
// facing. Other modes, GL_QUADS among them, add nothing, so a facing count taken over quads would
// be zero whatever their winding.
std::vector<TFacedTriangle> FacedTriangles(const std::vector<TPrimitive>& primitives) {
  std::vector<TFacedTriangle> out;
  for (const TPrimitive& p : primitives) {
    const auto& v = p.vertices;
    const auto& n = p.normals;
    if (p.mode == RecordedEnumName(GL_TRIANGLES)) {
      // Writing the limit as i + 2 < size avoids subtracting from an unsigned size, which would
      // wrap for an empty list, and drops an incomplete last triangle.
      for (size_t i = 0; i + 2 < v.size(); i += 3) out.push_back({v[i], v[i + 1], v[i + 2], n[i]});
    } else if (p.mode == RecordedEnumName(GL_TRIANGLE_FAN)) {
      // Four vertices give 0,1,2 and 0,2,3. The normal is taken from the rim vertex v[i], not from
      // the shared v[0], whose normal is the same for the whole fan.
      for (size_t i = 1; i + 1 < v.size(); ++i) out.push_back({v[0], v[i], v[i + 1], n[i]});
    } else if (p.mode == RecordedEnumName(GL_TRIANGLE_STRIP)) {
      // Odd triangles of a strip have their first two corners swapped, because GL alternates the
      // order to keep one facing. Vertices 0 to 3 give 0,1,2 and then 2,1,3; without the swap
      // every second triangle would count as inward.
      for (size_t i = 0; i + 2 < v.size(); ++i)
        out.push_back(i % 2 == 0 ? TFacedTriangle{v[i], v[i + 1], v[i + 2], n[i]}
                                 : TFacedTriangle{v[i + 1], v[i], v[i + 2], n[i]});
    }
  }
  return out;
}

// Triangles of some area whose corners turn clockwise around their normal.
size_t InwardTriangles(const std::vector<TFacedTriangle>& triangles) {
  size_t wrong = 0;
  for (const TFacedTriangle& t : triangles) {
    const TRecordedPoint facing = Cross(Minus(t.b, t.a), Minus(t.c, t.a));
    // The length of the cross product is twice the triangle's area. Slivers below the limit, such
    // as those where a cap's last ring shrinks to its pole, have no dependable direction and are
    // passed over. A normal lying in the face's own plane gives 0 and counts as wrong.
    if (Length(facing) > 1e-7 && Dot(facing, t.normal) <= 0) ++wrong;
  }
  return wrong;
}

// Gives each drawing test its own recording GL table, an active context on top of it and a render
// context info that points into that context. A test creates an object owned by form, changes it,
// calls Build and examines the calls that were logged.
class SolidsDraw : public ::testing::Test {
protected:
  void SetUp() override {
    EngineStartup();
    GeometrySolidsUnitInitialization();
    // The limits are entered before the context is created and activated, so that they are in
    // place for whatever those steps ask GL.
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {4096});
    gl.SetInteger(GL_MAX_TEXTURE_UNITS, {4});
    gl.SetInteger(GL_MAX_LIGHTS, {8});
    // The cast down is valid because the manager is asked for exactly this class. The unique_ptr
    // then owns the context.
    context.reset(static_cast<engine_test_support::TRecordingContext*>(
        GLContextManager()->CreateContext(&engine_test_support::TRecordingContext::StaticClass())));
    context->CreateContext(nullptr);
    context->Activate();
    // These point into the context, so rci may be used only while the context exists.
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
    rci.objectsSorting = osNone;
    rci.visibilityCulling = vcNone;
    // Sends texture coordinates to the main unit, so they appear in the log as the glTexCoord2f
    // and glTexCoord2fv calls that the tests look for.
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
  }
  void TearDown() override {
    context->Deactivate();
    context->DestroyContext();
  }
  // Clears the log first, so both the returned copy and later calls to gl.Log, CallsOf and CountOf
  // cover this one build. A test that needs the calls of an earlier build must read them before it
  // builds again.
  std::vector<std::string> Build(TGLBaseSceneObject& object) {
    gl.ClearLog();
    object.BuildList(rci);
    return gl.Log();
  }

  // Declared before the context, and so destroyed after it: members go in reverse order, and the
  // GL table has to outlast the context that uses it.
  TRecordingGL gl;
  std::unique_ptr<engine_test_support::TRecordingContext> context;
  TRenderContextInfo rci{};
  // The owner handed to the objects the tests create with new and never delete themselves. As the
  // last member it is destroyed first, while the context and the GL table are still there.
  TComponent form{nullptr};
};

// Returns null when the name is absent, which is how the tests see that a value was left out of
// the stream. The pointer leads into the object's own list, so the object must outlive it.
const TStreamProperty* FindProperty(const TStreamObject& object, const char* name) {
  for (const TStreamProperty& p : object.Properties)
    if (p.Name == QString::fromLatin1(name)) return &p;
  return nullptr;
}

// The scene with the object saved and read back into a new scene.
template <class T>
T* SavedAndRead(TGLBaseSceneObject* object, TComponent& form, TComponent& otherForm, TStreamObject* tree = nullptr) {
  auto* scene = new TGLStage(&form);
  // The object becomes the first child of the stage, which is why index 0 finds it again both in
  // the stream's tree and in the stage read back.
  scene->Objects()->AddChild(object);
  TMemoryStream stream;
  scene->SaveToStream(stream);
  if (tree != nullptr) {
    // Writing leaves the position at the end of the stream, so it must be rewound before reading.
    stream.SetPosition(0);
    *tree = ReadComponentStream(stream).Children.at(0);
  }
  auto* copy = new TGLStage(&otherForm);
  // Rewound again, because saving and the optional tree read both move the position.
  stream.SetPosition(0);
  copy->LoadFromStream(stream);
  // Yields null if the object came back as another class, so callers check the result before using
  // it. The copy belongs to otherForm, apart from the original.
  return dynamic_cast<T*>(copy->Objects()->Children(0));
}

// Keeps the binary readers an object defines, by name.
class TDefinitionsFiler : public TFiler {
public:
  using TFiler::TFiler;
  // Properties that are not binary are ignored.
  void DefineProperty(const QString&, const TReaderProc&, const TWriterProc&, bool) override {}
  // The bool argument is not looked at, so the reader is kept whatever it says. That lets a test
  // feed data to an object regardless of the values it currently holds.
  void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc&, bool) override {
    readers[Name] = ReadData;
  }
  std::map<QString, TStreamProc> readers;
};

}  // namespace geometry_solids_test

namespace gst = geometry_solids_test;
using gst::SolidsDraw;

// ---- Capsule ---------------------------------------------------------------------------------

TEST_F(SolidsDraw, TheCapsuleBodyLiesBetweenTheAlignedEndsAndItsCapsEndAtThePoles) {
  auto* capsule = new TGLCapsule(&form);
  // Differs from the default radius of 0.5, so a mesh that ignored the setter would fail the
  // distance checks.
  capsule->SetRadius(0.25f);
  const struct {
    TCylinderAlignment alignment;
    int32_t slices, stacks;
    float top, bottom;
  } cases[] = {{caCenter, 4, 4, 0.5f, -0.5f}, {caTop, 4, 4, 0, -1},          {caBottom, 4, 4, 1, 0},
               {caCenter, 4, 8, 0.5f, -0.5f}, {caCenter, 3, 5, 0.5f, -0.5f}, {caCenter, 1, 1, 0.5f, -0.5f}};
  for (const auto& c : cases) {
    const std::string name =
        std::to_string(c.alignment) + "/" + std::to_string(c.slices) + "x" + std::to_string(c.stacks);
    capsule->SetAlignment(c.alignment);
    capsule->SetSlices(c.slices);
    capsule->SetStacks(c.stacks);
    // The circle is divided into slices times stacks steps, not slices alone: 4 by 8 gives 32
    // steps and 3 by 5 gives 15.
    const int n = c.slices * c.stacks;
    const auto primitives = gst::Primitives(Build(*capsule));
    // The body, then the rings of each cap: a quarter turn in steps of
    // 2 pi / N, the last one shorter when N is not a multiple of 4.
    const size_t rings = size_t((n + 3) / 4);
    // 16 steps give 4 rings per cap and 1 + 2 * 4 = 9 strips. 15 steps make a quarter turn of 3.75
    // steps, which rounds up to 4 rings as well. A single step gives one ring per cap and 3
    // strips.
    ASSERT_EQ(primitives.size(), 1 + 2 * rings) << name;
    for (const gst::TPrimitive& p : primitives) {
      EXPECT_EQ(p.mode, RecordedEnumName(GL_TRIANGLE_STRIP));
      // Two vertices per step plus a closing pair that completes the circle: 34 for 16 steps.
      EXPECT_EQ(p.vertices.size(), size_t(2 * (n + 1))) << name;
    }
    for (size_t i = 0; i < primitives[0].vertices.size(); ++i) {
      const gst::TRecordedPoint& v = primitives[0].vertices[i];
      EXPECT_NEAR(std::hypot(v.x, v.z), 0.25, 1e-6) << name;
      // The body strip alternates between its top edge and its bottom edge, starting at the top.
      EXPECT_NEAR(v.y, i % 2 == 0 ? c.top : c.bottom, 1e-6) << name;
    }
    // Start values beyond the reach of the cases, whose poles lie between -1.25 and 1.25.
    double highest = -10, lowest = 10;
    for (size_t k = 1; k < primitives.size(); ++k)
      for (size_t i = 0; i < primitives[k].vertices.size(); ++i) {
        const gst::TRecordedPoint& v = primitives[k].vertices[i];
        // The strips of the top cap come right after the body, followed by those of the bottom
        // cap.
        const bool top = k <= rings;
        const gst::TRecordedPoint centre{0, top ? c.top : c.bottom, 0};
        const gst::TRecordedPoint offset = gst::Minus(v, centre);
        EXPECT_NEAR(gst::Length(offset), 0.25, 1e-6) << name;
        // A cap must bulge away from the body. The sign turns the test round for the bottom, where
        // the offset has to be negative or zero.
        EXPECT_GE(offset.y * (top ? 1 : -1), -1e-6) << name << ": beyond its end plane";
        // Unit normals from the end's centre.
        EXPECT_NEAR(gst::Dot(primitives[k].normals[i], offset), 0.25, 1e-6) << name;
        highest = std::max(highest, v.y);
        lowest = std::min(lowest, v.y);
      }
    // The body ends at c.top, so only a cap whose last ring reaches the pole brings the highest
    // point up by a full radius.
    EXPECT_NEAR(highest, c.top + 0.25, 1e-6) << name;
    EXPECT_NEAR(lowest, c.bottom - 0.25, 1e-6) << name;
    EXPECT_EQ(gst::InwardTriangles(gst::FacedTriangles(primitives)), 0u) << name;
  }
  // Texture s runs once round the body.
  capsule->SetParts(TCylinderParts{cySides});
  Build(*capsule);
  const auto tex = gl.CallsOf("glTexCoord2f");
  // The last case left one slice and one stack, so the body strip is one step with four vertices:
  // s goes from 0 to 1 across it, with t 1 at the top and 0 at the bottom.
  ASSERT_EQ(tex.size(), 4u);
  EXPECT_EQ(tex, (std::vector<std::string>{"glTexCoord2f(0, 1)", "glTexCoord2f(0, 0)", "glTexCoord2f(1, 1)",
                                           "glTexCoord2f(1, 0)"}));
  // No slices or a negative count: nothing.
  capsule->SetSlices(0);
  EXPECT_TRUE(Build(*capsule).empty());
  // The stack count is still 1, so the number of steps is -3; a loop or a size computed from it
  // must not run.
  capsule->SetSlices(-3);
  EXPECT_TRUE(Build(*capsule).empty());
}

// A ray sees the capsule as a cylinder with flat ends; the round caps do not take part. At height
// 0.6 the drawn cap, which reaches 0.75, is in the way, yet the ray is expected to miss because
// the body ends at 0.5.
TEST(Capsule, RaysMeetTheEndPlanesAndTheSideAsACylinders) {
  TComponent form(nullptr);
  auto* capsule = new TGLCapsule(&form);
  capsule->SetRadius(0.25f);
  // The expected side normals have the length of the radius, 0.25, because they are the offset
  // from the axis, while the end planes give unit normals. With the top part left out, a ray from
  // above goes through to the bottom plane, whose normal still points down, the same way as the
  // ray.
  const struct {
    const char* name;
    TCylinderAlignment alignment;
    TCylinderParts parts;
    TVector4f start, direction;
    bool hit;
    TVector4f point, normal;
  } cases[] = {
      {"side",
       caCenter,
       {cySides, cyTop, cyBottom},
       {{{5, 0.4f, 0, 1}}},
       {{{-1, 0, 0, 0}}},
       true,
       {{{0.25f, 0.4f, 0, 1}}},
       {{{0.25f, 0, 0, 0}}}},
      {"beside the body, at the cap",
       caCenter,
       {cySides, cyTop, cyBottom},
       {{{5, 0.6f, 0, 1}}},
       {{{-1, 0, 0, 0}}},
       false,
       {},
       {}},
      {"top plane",
       caCenter,
       {cySides, cyTop, cyBottom},
       {{{0.1f, 5, 0, 1}}},
       {{{0, -1, 0, 0}}},
       true,
       {{{0.1f, 0.5f, 0, 1}}},
       {{{0, 1, 0, 0}}}},
      {"top plane, caTop",
       caTop,
       {cySides, cyTop, cyBottom},
       {{{0.1f, 5, 0, 1}}},
       {{{0, -1, 0, 0}}},
       true,
       {{{0.1f, 0, 0, 1}}},
       {{{0, 1, 0, 0}}}},
      {"bottom plane, caBottom",
       caBottom,
       {cySides, cyTop, cyBottom},
       {{{0, -5, 0.1f, 1}}},
       {{{0, 1, 0, 0}}},
       true,
       {{{0, 0, 0.1f, 1}}},
       {{{0, -1, 0, 0}}}},
      {"side, caBottom",
       caBottom,
       {cySides},
       {{{0, 0.9f, -5, 1}}},
       {{{0, 0, 1, 0}}},
       true,
       {{{0, 0.9f, -0.25f, 1}}},
       {{{0, 0, -0.25f, 0}}}},
      {"no top: the bottom from inside",
       caCenter,
       {cySides, cyBottom},
       {{{0.1f, 5, 0, 1}}},
       {{{0, -1, 0, 0}}},
       true,
       {{{0.1f, -0.5f, 0, 1}}},
       {{{0, -1, 0, 0}}}},
      {"parallel outside the slab",
       caCenter,
       {cySides, cyTop, cyBottom},
       {{{5, 0.7f, 0, 1}}},
       {{{-1, 0, 0, 0}}},
       false,
       {},
       {}},
  };
  for (const auto& c : cases) {
    capsule->SetAlignment(c.alignment);
    capsule->SetParts(c.parts);
    TVector4f point{}, normal{};
    // A wrong answer ends the test here, since the point and normal are meaningful only for a hit.
    ASSERT_EQ(capsule->RayCastIntersect(c.start, c.direction, &point, &normal), c.hit) << c.name;
    if (!c.hit) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(point.V[k], c.point.V[k], 1e-5) << c.name << " " << k;
      EXPECT_NEAR(normal.V[k], c.normal.V[k], 1e-5) << c.name << " " << k;
    }
  }
  // These are half sizes: the radius across and half the height of 1 along the axis. The caps,
  // which reach 0.75 from the centre, are not counted.
  const TVector4f dims = capsule->AxisAlignedDimensionsUnscaled();
  EXPECT_EQ(dims.X, 0.25f);
  EXPECT_EQ(dims.Y, 0.5f);
  EXPECT_EQ(dims.Z, 0.25f);
}

TEST(Capsule, AlignSpansTheTwoPointsAndAssignCopiesEveryValue) {
  TComponent form(nullptr);
  auto* from = new TGLCapsule(&form);
  auto* to = new TGLCapsule(&form);
  to->Position()->SetPoint(3, 0, 0);
  auto* capsule = new TGLCapsule(&form);
  // An alignment other than the centre, so the check below shows that Align sets it back;
  // otherwise the midpoint would not be the middle of the body.
  capsule->SetAlignment(caTop);
  capsule->Align(from, to);
  EXPECT_EQ(capsule->Height(), 3.0f);
  EXPECT_EQ(capsule->Alignment(), caCenter);
  // Halfway between x = 0 and x = 3. The capsule's up direction is turned along the line from the
  // first point to the second.
  EXPECT_NEAR(capsule->Position()->X(), 1.5f, 1e-6);
  EXPECT_NEAR(capsule->Up()->X(), 1, 1e-6);
  // The overload taking points: from z = 0 to z = 2 at y = 1 gives height 2 and the centre (0, 1,
  // 1).
  capsule->Align(TVector3f{{{0, 1, 0}}}, TVector3f{{{0, 1, 2}}});
  EXPECT_EQ(capsule->Height(), 2.0f);
  EXPECT_NEAR(capsule->Position()->Z(), 1, 1e-6);
  EXPECT_NEAR(capsule->Position()->Y(), 1, 1e-6);
  // Its ends lie on the two points: a ray along the axis meets the start's plane.
  TVector4f point{};
  ASSERT_TRUE(capsule->RayCastIntersect(TVector4f{{{0, 1, -5, 1}}}, TVector4f{{{0, 0, 1, 0}}}, &point));
  EXPECT_NEAR(point.Z, 0, 1e-5);

  capsule->SetParts(TCylinderParts{cyTop});
  capsule->SetRadius(2);
  capsule->SetSlices(7);
  capsule->SetStacks(9);
  // Set after the last Align, which would have put it back to caCenter. The height of 2 checked on
  // the copy comes from that call too.
  capsule->SetAlignment(caBottom);
  auto* copy = new TGLCapsule(&form);
  copy->Assign(capsule);
  EXPECT_EQ(copy->Parts(), TCylinderParts{cyTop});
  EXPECT_EQ(copy->Radius(), 2.0f);
  EXPECT_EQ(copy->Slices(), 7);
  EXPECT_EQ(copy->Stacks(), 9);
  EXPECT_EQ(copy->Height(), 2.0f);
  EXPECT_EQ(copy->Alignment(), caBottom);
}

TEST(CapsuleScene, TheSizesAreAlwaysStoredAndReadBack) {
  SceneUnitInitialization();
  GeometrySolidsUnitInitialization();
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLCapsule")), &TGLCapsule::StaticClass());
  TComponent form(nullptr), otherForm(nullptr);
  auto* capsule = new TGLCapsule(&form);
  // Only the stacks and the alignment leave their defaults. Radius, slices and height keep theirs
  // and must still be in the stream, whereas unchanged parts are omitted.
  capsule->SetStacks(6);
  capsule->SetAlignment(caTop);
  TStreamObject tree;
  auto* read = gst::SavedAndRead<TGLCapsule>(capsule, form, otherForm, &tree);
  ASSERT_NE(read, nullptr);
  for (const char* name : {"Radius", "Slices", "Stacks", "Height", "Alignment"})
    EXPECT_NE(gst::FindProperty(tree, name), nullptr) << name;
  EXPECT_EQ(gst::FindProperty(tree, "Parts"), nullptr);
  EXPECT_EQ(read->Stacks(), 6);
  EXPECT_EQ(read->Slices(), 4);
  EXPECT_EQ(read->Radius(), 0.5f);
  EXPECT_EQ(read->Alignment(), caTop);
}

// ---- Torus -----------------------------------------------------------------------------------

TEST_F(SolidsDraw, TheTorusTubeLiesOnTheRingAndFacesOutwardsFromTheStopAngleToTheStart) {
  // The default ring has a major radius of 0.4 and a tube radius of 0.1; the distances below are
  // measured against these.
  auto* torus = new TGLTorus(&form);
  torus->SetParts(TTorusParts{toSides});
  torus->SetRings(6);
  torus->SetSides(8);
  torus->SetStopAngle(90);
  const auto primitives = gst::Primitives(Build(*torus));
  ASSERT_EQ(primitives.size(), 1u);
  ASSERT_EQ(primitives[0].mode, RecordedEnumName(GL_TRIANGLES));
  // Two triangles per quad of 6 rings and 8 sides.
  ASSERT_EQ(primitives[0].vertices.size(), 6u * 8 * 6);
  const auto& v = primitives[0].vertices;
  const auto& n = primitives[0].normals;
  for (size_t i = 0; i < v.size(); ++i) {
    // rho is the distance from the Z axis. A point is on the tube when its distance from the
    // circle of radius 0.4 is 0.1: at the outer edge rho is 0.5 and z is 0, giving hypot(0.1, 0) =
    // 0.1.
    const double rho = std::hypot(v[i].x, v[i].y);
    EXPECT_NEAR(std::hypot(rho - 0.4, v[i].z), 0.1, 1e-5) << i;
    // A quarter turn clockwise seen from +Z: x >= 0, y <= 0.
    EXPECT_GE(v[i].x, -1e-6);
    EXPECT_LE(v[i].y, 1e-6);
    EXPECT_NEAR(gst::Length(n[i]), 1, 1e-5);
    // The normal points from the tube's centre line to the vertex.
    const gst::TRecordedPoint centre{0.4 * v[i].x / rho, 0.4 * v[i].y / rho, 0};
    // The offset from the centre line is 0.1 long, so with a unit normal the product is 0.1 at
    // best. Staying above 0.099 allows the normal to lean by about 8 degrees.
    EXPECT_GT(gst::Dot(n[i], gst::Minus(v[i], centre)), 0.099) << i;
  }
  for (size_t t = 0; t + 2 < v.size(); t += 3) {
    // Checks the winding separately from the normals, since correct normals alone would not reveal
    // a triangle sent in the wrong order.
    const gst::TRecordedPoint facing = gst::Cross(gst::Minus(v[t + 1], v[t]), gst::Minus(v[t + 2], v[t]));
    EXPECT_GT(gst::Dot(facing, n[t]), 0) << "triangle " << t / 3;
  }
  // Each vertex's frame: the tangent runs level along the ring, the
  // binormal is normal x tangent.
  for (const std::vector<TVertexRec>& row : torus->Mesh())
    for (const TVertexRec& r : row) {
      const gst::TRecordedPoint normal{r.Normal.X, r.Normal.Y, r.Normal.Z};
      const gst::TRecordedPoint tangent{r.Tangent.X, r.Tangent.Y, r.Tangent.Z};
      const gst::TRecordedPoint radial{r.Position.X, r.Position.Y, 0};
      EXPECT_NEAR(gst::Length(tangent), 1, 1e-5);
      EXPECT_EQ(tangent.z, 0);
      EXPECT_NEAR(gst::Dot(tangent, radial), 0, 1e-5);
      // Z cross radial runs counter-clockwise seen from +Z. The torus angle grows clockwise, so
      // the tangent points towards decreasing angles.
      EXPECT_GT(gst::Dot(gst::Cross({0, 0, 1}, radial), tangent), 0) << "along Z x the radial direction";
      const gst::TRecordedPoint binormal = gst::Cross(normal, tangent);
      EXPECT_NEAR(r.Binormal.X, binormal.x, 1e-5);
      EXPECT_NEAR(r.Binormal.Y, binormal.y, 1e-5);
      EXPECT_NEAR(r.Binormal.Z, binormal.z, 1e-5);
    }
  // The first quad sent is the last row's last side: at the start angle.
  EXPECT_NEAR(v[2].y, 0, 1e-6);
  // Row 0 lies at the stop angle, row Rings at the start angle.
  const TGLVertexRows& mesh = torus->Mesh();
  // Six rings need seven rows, because both cut ends have a row of their own.
  ASSERT_EQ(mesh.size(), 7u);
  EXPECT_NEAR(mesh[0][0].Position.X, 0, 1e-6);
  // An angle of 90 lies on the negative Y axis, where the tube spans y from -0.5 to -0.3.
  EXPECT_LT(mesh[0][0].Position.Y, -0.25f);
  EXPECT_NEAR(mesh[6][0].Position.Y, 0, 1e-6);
  EXPECT_GT(mesh[6][0].Position.X, 0.25f);
  // Each row has one vertex more than there are sides, so index 8 closes the tube with T at 1
  // instead of going back to 0. S reaches 1 in the last row.
  EXPECT_FLOAT_EQ(mesh[6][8].TexCoord.S, 1);
  EXPECT_FLOAT_EQ(mesh[6][8].TexCoord.T, 1);
}

TEST_F(SolidsDraw, ChangingTheTorusPartsDropsTheMeshAndTheNextDrawingAddsTheTwoDisks) {
  auto* torus = new TGLTorus(&form);
  torus->SetParts(TTorusParts{toSides});
  torus->SetStartAngle(30);
  torus->SetStopAngle(300);
  EXPECT_TRUE(torus->Mesh().empty()) << "built only when drawn";
  Build(*torus);
  // The default of 25 rings makes 26 rows; no disk rows are present while the parts are the sides
  // alone.
  EXPECT_EQ(torus->Mesh().size(), 26u);
  EXPECT_EQ(gl.CountOf("glBegin"), 1u);

  // Changes already recorded are cleared, so the flag checked next can come only from SetParts.
  torus->ClearStructureChanged();
  torus->SetParts(TTorusParts{toSides, toStartDisk, toStopDisk});
  EXPECT_TRUE(torus->Changes().Contains(ocStructure));
  EXPECT_TRUE(torus->Mesh().empty());
  const auto primitives = gst::Primitives(Build(*torus));
  // The 26 tube rows plus one row for each of the two disks.
  ASSERT_EQ(torus->Mesh().size(), 28u);
  ASSERT_EQ(primitives.size(), 3u);
  // Each disk: its centre and the 16 ring vertices, closing the cut ends.
  for (int d = 1; d <= 2; ++d) {
    const gst::TPrimitive& fan = primitives[size_t(d)];
    EXPECT_EQ(fan.mode, RecordedEnumName(GL_TRIANGLE_FAN));
    ASSERT_EQ(fan.vertices.size(), 17u);
    const double angle = (d == 1 ? 30 : 300) * std::numbers::pi / 180;
    EXPECT_NEAR(fan.vertices[0].x, 0.4 * std::cos(angle), 1e-5);
    EXPECT_NEAR(fan.vertices[0].y, -0.4 * std::sin(angle), 1e-5);
    // The disk faces away from the tube: along the decreasing angle at the
    // start, the increasing one at the stop, as every fan triangle turns.
    const gst::TRecordedPoint along{std::sin(angle), std::cos(angle), 0};
    // A ring point (cos a, -sin a) moves by (-sin a, -cos a) as the angle grows, so the vector
    // above points the opposite way, towards smaller angles. The start disk faces along it and the
    // stop disk against it.
    const double sign = d == 1 ? 1 : -1;
    EXPECT_NEAR(gst::Dot(fan.normals[0], along), sign, 1e-5);
    for (size_t i = 1; i + 1 < fan.vertices.size(); ++i) {
      const gst::TRecordedPoint facing =
          gst::Cross(gst::Minus(fan.vertices[i], fan.vertices[0]), gst::Minus(fan.vertices[i + 1], fan.vertices[0]));
      EXPECT_GT(gst::Dot(facing, along) * sign, 0) << d << ": " << i;
    }
  }
  // Disks without the tube compute their rings afresh.
  torus->SetParts(TTorusParts{toStopDisk});
  const auto disk = gst::Primitives(Build(*torus));
  ASSERT_EQ(disk.size(), 1u);
  EXPECT_EQ(disk[0].vertices.size(), 17u);
  // Without the sides the mesh holds nothing but the row of the one disk, so code reading the mesh
  // cannot assume that tube rows come first.
  EXPECT_EQ(torus->Mesh().size(), 1u);
}

// The mesh is a cache that Build fills, so a setter that forgot to drop it would leave the old
// shape on screen. The cases share one torus and add up, and the final checks use their combined
// values.
TEST_F(SolidsDraw, EveryTorusSetterDropsTheMeshAndTheCountsKeepTheirMinimum) {
  auto* torus = new TGLTorus(&form);
  const struct {
    const char* name;
    std::function<void()> change;
    // What the getter must report afterwards, which for too small a count is the minimum: 2 rings
    // for a request of 1, and 3 sides for a request of 0.
    std::function<bool()> stored;
  } cases[] = {
      {"Rings 1", [&] { torus->SetRings(1); }, [&] { return torus->Rings() == 2; }},
      {"Rings 40", [&] { torus->SetRings(40); }, [&] { return torus->Rings() == 40; }},
      {"Sides 0", [&] { torus->SetSides(0); }, [&] { return torus->Sides() == 3; }},
      {"Sides 7", [&] { torus->SetSides(7); }, [&] { return torus->Sides() == 7; }},
      {"StartAngle", [&] { torus->SetStartAngle(10); }, [&] { return torus->StartAngle() == 10; }},
      {"StopAngle", [&] { torus->SetStopAngle(100); }, [&] { return torus->StopAngle() == 100; }},
      {"MinorRadius", [&] { torus->SetMinorRadius(0.2f); }, [&] { return torus->MinorRadius() == 0.2f; }},
      {"MajorRadius", [&] { torus->SetMajorRadius(2); }, [&] { return torus->MajorRadius() == 2; }},
  };
  for (const auto& c : cases) {
    // Every round needs a mesh in place, or finding it empty after the change would prove nothing.
    Build(*torus);
    ASSERT_FALSE(torus->Mesh().empty()) << c.name;
    c.change();
    EXPECT_TRUE(c.stored()) << c.name;
    EXPECT_TRUE(torus->Mesh().empty()) << c.name;
  }
  // The rebuilt mesh follows every new value: 40 rings of 7 sides, radius 2.
  Build(*torus);
  // 40 rings make 41 rows, and the two end disks, part of a new torus by default, add one each.
  ASSERT_EQ(torus->Mesh().size(), 41u + 2);
  EXPECT_EQ(torus->Mesh()[0].size(), 8u);
  const TVertexRec& v = torus->Mesh()[0][0];
  // The inner hypot is the distance from the Z axis. Less the major radius of 2 and combined with
  // z, it must give the minor radius of 0.2.
  EXPECT_NEAR(std::hypot(std::hypot(v.Position.X, v.Position.Y) - 2, v.Position.Z), 0.2, 1e-5);
  // Equal values change nothing.
  torus->ClearStructureChanged();
  torus->SetRings(40);
  torus->SetSides(7);
  torus->SetMajorRadius(2);
  torus->SetParts(TTorusParts{toSides, toStartDisk, toStopDisk});
  // Setting a stored value again must neither report a structure change nor throw away the mesh,
  // which would cost a rebuild for nothing.
  EXPECT_FALSE(torus->Changes().Contains(ocStructure));
  EXPECT_FALSE(torus->Mesh().empty());
  // Nor does a value that clamps to the one stored.
  torus->SetSides(3);
  Build(*torus);
  torus->ClearStructureChanged();
  // The request for 1 becomes 3, which is already stored. The comparison therefore has to come
  // after the clamping; comparing the raw 1 with 3 would drop the mesh.
  torus->SetSides(1);
  EXPECT_FALSE(torus->Changes().Contains(ocStructure));
  EXPECT_FALSE(torus->Mesh().empty());
}

TEST_F(SolidsDraw, TheTorusSendsTangentAndBinormalOnlyToACurrentProgramThatHasThem) {
  auto* torus = new TGLTorus(&form);
  torus->SetParts(TTorusParts{toSides});
  torus->SetRings(2);
  torus->SetSides(3);
  Build(*torus);
  // With no current program there is nothing to ask for locations, so even the lookup is left out.
  EXPECT_EQ(gl.CountOf("glGetAttribLocation"), 0u);
  EXPECT_EQ(gl.CountOf("glVertexAttrib3fv"), 0u);

  // Only the binormal is given a location. The tangent is looked up too, but no attribute call may
  // follow from it.
  gl.SetAttribLocation("Binormal", 6);
  rci.GLStates->SetCurrentProgram(4);
  Build(*torus);
  // Puts the state back to no program before the checks. They read the log, which still holds the
  // calls of the build above.
  rci.GLStates->SetCurrentProgram(0);
  EXPECT_EQ(gl.CallsOf("glGetAttribLocation"),
            (std::vector<std::string>{"glGetAttribLocation(4, Tangent)", "glGetAttribLocation(4, Binormal)"}));
  // One binormal per vertex, each before its vertex.
  EXPECT_EQ(gl.CountOf("glVertexAttrib3fv"), gl.CountOf("glVertex3fv"));
  const auto& log = gl.Log();
  for (size_t i = 0; i + 1 < log.size(); ++i)
    if (gst::Starts(log[i], "glVertexAttrib3fv(")) {
      EXPECT_TRUE(gst::Starts(log[i], "glVertexAttrib3fv(6, ")) << log[i];
      // A generic attribute has to be set before the vertex call, because GL takes over the
      // current attribute values when the vertex is issued.
      EXPECT_TRUE(gst::Starts(log[i + 1], "glVertex3fv(")) << log[i + 1];
    }
}

TEST(Torus, RaysMeetTheWholeRingAndPassThroughTheHole) {
  TComponent form(nullptr);
  auto* torus = new TGLTorus(&form);
  torus->SetStopAngle(90);  // the cut is not considered
  // The tube spans 0.3 to 0.5 from the axis and 0.1 above and below the plane. Expected normals
  // run from the tube's centre line to the hit and so are 0.1 long. From inside the hole the ray
  // meets the inner wall at 0.3, whose normal points back to the axis.
  const struct {
    const char* name;
    TVector4f start, direction;
    bool hit;
    TVector4f point, normal;
  } cases[] = {
      {"from +X", {{{5, 0, 0, 1}}}, {{{-1, 0, 0, 0}}}, true, {{{0.5f, 0, 0, 1}}}, {{{0.1f, 0, 0, 0}}}},
      {"from -Y, unnormalised", {{{0, -5, 0, 1}}}, {{{0, 3, 0, 0}}}, true, {{{0, -0.5f, 0, 1}}}, {{{0, -0.1f, 0, 0}}}},
      {"down onto the tube", {{{0.4f, 0, 3, 1}}}, {{{0, 0, -1, 0}}}, true, {{{0.4f, 0, 0.1f, 1}}}, {{{0, 0, 0.1f, 0}}}},
      {"from the hole outwards", {{{0, 0, 0, 1}}}, {{{1, 0, 0, 0}}}, true, {{{0.3f, 0, 0, 1}}}, {{{-0.1f, 0, 0, 0}}}},
      {"along the axis", {{{0, 0, 5, 1}}}, {{{0, 0, -1, 0}}}, false, {}, {}},
      {"away from it", {{{5, 0, 0, 1}}}, {{{1, 0, 0, 0}}}, false, {}, {}},
      {"above it", {{{5, 0, 0.2f, 1}}}, {{{-1, 0, 0, 0}}}, false, {}, {}},
  };
  for (const auto& c : cases) {
    TVector4f point{}, normal{};
    ASSERT_EQ(torus->RayCastIntersect(c.start, c.direction, &point, &normal), c.hit) << c.name;
    if (!c.hit) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(point.V[k], c.point.V[k], 1e-4) << c.name << " " << k;
      EXPECT_NEAR(normal.V[k], c.normal.V[k], 1e-4) << c.name << " " << k;
    }
    // An exact 0, as the normal is a direction and must not be moved by a translation.
    EXPECT_EQ(normal.W, 0) << c.name;
  }
  // Moved and scaled, the hit follows in absolute coordinates.
  torus->Position()->SetPoint(10, 0, 0);
  TVector4f point{};
  ASSERT_TRUE(torus->RayCastIntersect(TVector4f{{{20, 0, 0, 1}}}, TVector4f{{{-1, 0, 0, 0}}}, &point));
  // The shift of 10 plus the outer radius of 0.5.
  EXPECT_NEAR(point.X, 10.5f, 1e-4);
  // Half sizes: major plus minor radius across, 0.4 + 0.1, and the minor radius alone along Z.
  EXPECT_EQ(torus->AxisAlignedDimensionsUnscaled().X, 0.5f);
  EXPECT_EQ(torus->AxisAlignedDimensionsUnscaled().Z, 0.1f);
}

TEST(TorusScene, PartsAreStoredWheneverTheyAreNotThoseOfANewTorus) {
  SceneUnitInitialization();
  GeometrySolidsUnitInitialization();
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLTorus")), &TGLTorus::StaticClass());
  // Only the full set, that of a new torus, may be left out. The empty set has to be written as
  // well, or reading would bring back all three parts.
  const struct {
    TTorusParts parts;
    bool written;
  } cases[] = {{TTorusParts{toSides}, true},
               {TTorusParts{toSides, toStartDisk, toStopDisk}, false},
               {TTorusParts{}, true},
               {TTorusParts{toStopDisk}, true}};
  for (const auto& c : cases) {
    TComponent form(nullptr), otherForm(nullptr);
    auto* torus = new TGLTorus(&form);
    torus->SetParts(c.parts);
    // Stored as the minimum of 2, so 2 is what the stream carries and what is read back.
    torus->SetRings(1);
    torus->SetMajorRadius(3);
    TStreamObject tree;
    auto* read = gst::SavedAndRead<TGLTorus>(torus, form, otherForm, &tree);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(gst::FindProperty(tree, "Parts") != nullptr, c.written) << c.parts.Bits();
    EXPECT_EQ(read->Parts(), c.parts) << c.parts.Bits();
    EXPECT_EQ(read->Rings(), 2u);
    EXPECT_EQ(read->MajorRadius(), 3.0f);
  }
}

// ---- Arrow arc -------------------------------------------------------------------------------

TEST_F(SolidsDraw, AnArrowArcMeshHasItsTubeRowsAClosedEndAndThreeHeadRows) {
  auto* arc = new TGLArrowArc(&form);
  EXPECT_EQ(arc->Stacks(), 16);
  EXPECT_EQ(arc->Slices(), 16);
  EXPECT_EQ(arc->BottomRadius(), 0.1f);
  arc->SetStopAngle(90);
  arc->SetBottomRadius(0.05f);
  const auto primitives = gst::Primitives(Build(*arc));
  const TGLVertexRows& mesh = arc->Mesh();
  // 17 rows for 16 stacks, one row closing the start, and three for the arrow head: the centre of
  // its back face, its rim and its tip.
  ASSERT_EQ(mesh.size(), 17u + 1 + 3);
  // The tube narrows from TopRadius at the stop end to BottomRadius at the start.
  for (size_t k = 0; k <= 16; ++k) {
    ASSERT_EQ(mesh[k].size(), 17u);
    const TVertexRec& v = mesh[k][0];
    // Row 0 lies at the stop angle of 90 degrees and row 16 at the start angle of 0, so the angle
    // falls as k rises.
    const double theta = std::numbers::pi / 2 * double(16 - k) / 16;
    const gst::TRecordedPoint centre{0.5 * std::cos(theta), -0.5 * std::sin(theta), 0};
    const double radius = std::hypot(v.Position.X - centre.x, v.Position.Y - centre.y, v.Position.Z);
    // The radius changes linearly along the arc: row 8, halfway, has 0.1 - 0.05 * 0.5 = 0.075.
    EXPECT_NEAR(radius, 0.1 + (0.05 - 0.1) * double(k) / 16, 1e-5) << k;
  }
  // The start closed by a disk around the arc; the head at the stop end
  // with its tip half a unit further along, at (-0.5, -0.5, 0).
  EXPECT_EQ(mesh[17].size(), 18u);
  EXPECT_NEAR(mesh[17][0].Position.X, 0.5f, 1e-6);
  EXPECT_NEAR(mesh[17][0].Position.Y, 0, 1e-6);
  EXPECT_NEAR(mesh[18][0].Position.X, 0, 1e-6);
  EXPECT_NEAR(mesh[18][0].Position.Y, -0.5f, 1e-6);
  for (const TVertexRec& v : mesh[20]) {
    // At the stop point (0, -0.5) the arc is heading towards -X, so a head 0.5 high has its tip at
    // (-0.5, -0.5). Every vertex of this row shares that position.
    EXPECT_NEAR(v.Position.X, -0.5f, 1e-6);
    EXPECT_NEAR(v.Position.Y, -0.5f, 1e-6);
  }
  for (const TVertexRec& v : mesh[19])
    EXPECT_NEAR(std::hypot(v.Position.X, v.Position.Y + 0.5f, v.Position.Z), 0.2, 1e-5);
  // Tube, closing fan, back face fan and cone, every face turned outwards.
  ASSERT_EQ(primitives.size(), 4u);
  EXPECT_EQ(primitives[1].mode, RecordedEnumName(GL_TRIANGLE_FAN));
  EXPECT_EQ(primitives[2].mode, RecordedEnumName(GL_TRIANGLE_FAN));
  EXPECT_EQ(primitives[3].mode, RecordedEnumName(GL_TRIANGLES));
  EXPECT_EQ(primitives[3].vertices.size(), 16u * 6);
  EXPECT_EQ(gst::InwardTriangles(gst::FacedTriangles(primitives)), 0u);

  // Both heads, centred on the ends: the tube gives way by atan(0.25 / 0.5).
  arc->SetParts(TArrowArcParts{aaArc, aaTopArrow, aaBottomArrow});
  arc->SetHeadStackingStyle(ahssCentered);
  const auto both = gst::Primitives(Build(*arc));
  // With a head on both ends the closing disk is no longer needed. Rows 17 to 19 are the start
  // head and rows 20 to 22 the stop head, which the indexes below depend on.
  ASSERT_EQ(arc->Mesh().size(), 17u + 3 + 3);
  // Half the head's height, 0.25, over the arc radius of 0.5 gives about 0.464 radians, or 26.6
  // degrees, taken off at each end.
  const double gap = std::atan(0.5);
  const TVertexRec& stopCentre = arc->Mesh()[20][0];
  // Y is negated because the arc's angles run clockwise seen from +Z.
  EXPECT_NEAR(std::atan2(-stopCentre.Position.Y, stopCentre.Position.X), std::numbers::pi / 2 - gap, 1e-5);
  const TVertexRec& startCentre = arc->Mesh()[17][0];
  EXPECT_NEAR(std::atan2(-startCentre.Position.Y, startCentre.Position.X), gap, 1e-5);
  EXPECT_EQ(gst::InwardTriangles(gst::FacedTriangles(both)), 0u);
  // Heads alone.
  arc->SetParts(TArrowArcParts{aaBottomArrow});
  Build(*arc);
  // Without the tube, the three head rows stand alone at the front of the mesh.
  EXPECT_EQ(arc->Mesh().size(), 3u);
  // No stacks: nothing to draw.
  arc->SetStacks(0);
  EXPECT_TRUE(Build(*arc).empty());
}

TEST_F(SolidsDraw, OwnAndInheritedShapeSettersDropTheArcMesh) {
  auto* arc = new TGLArrowArc(&form);
  // The cases run on one arc and add up. The shape checked after the loop depends on their values,
  // so changing one here means adapting the counts there.
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"Stacks", [&] { arc->SetStacks(8); }},
      {"Slices", [&] { arc->SetSlices(6); }},
      {"BottomRadius", [&] { arc->SetBottomRadius(0.3f); }},
      {"ArcRadius", [&] { arc->SetArcRadius(2); }},
      {"StartAngle", [&] { arc->SetStartAngle(10); }},
      {"StopAngle", [&] { arc->SetStopAngle(200); }},
      {"Parts", [&] { arc->SetParts(TArrowArcParts{aaArc}); }},
      {"TopRadius", [&] { arc->SetTopRadius(0.2f); }},
      {"TopArrowHeadHeight", [&] { arc->SetTopArrowHeadHeight(1); }},
      {"TopArrowHeadRadius", [&] { arc->SetTopArrowHeadRadius(1); }},
      {"BottomArrowHeadHeight", [&] { arc->SetBottomArrowHeadHeight(1); }},
      {"BottomArrowHeadRadius", [&] { arc->SetBottomArrowHeadRadius(1); }},
      {"HeadStackingStyle", [&] { arc->SetHeadStackingStyle(ahssIncluded); }},
  };
  for (const auto& c : cases) {
    Build(*arc);
    ASSERT_FALSE(arc->Mesh().empty()) << c.name;
    arc->ClearStructureChanged();
    c.change();
    EXPECT_TRUE(arc->Mesh().empty()) << c.name;
    EXPECT_TRUE(arc->Changes().Contains(ocStructure)) << c.name;
  }
  // The next drawing builds the mesh of the new values: 8 stacks of 6 sides,
  // closed at both ends.
  Build(*arc);
  // 8 stacks make 9 rows. The parts were reduced to the arc alone, so with no head at either end
  // both are closed by a disk of one row.
  ASSERT_EQ(arc->Mesh().size(), 9u + 1 + 1);
  EXPECT_EQ(arc->Mesh()[0].size(), 7u);
  // Row 8 is the last tube row, at the start angle, where the radius is the bottom radius of 0.3
  // around an arc of radius 2.
  const TVertexRec& v = arc->Mesh()[8][0];
  EXPECT_NEAR(std::hypot(std::hypot(v.Position.X, v.Position.Y) - 2, v.Position.Z), 0.3, 1e-5);
}

TEST(ArrowArc, AssignCopiesTheArcFromAnArcAndOnlyTheCylinderBaseFromAnArrowLine) {
  TComponent form(nullptr);
  // Another class sharing the cylinder base with the arc. Bottom radius, slices, stacks and height
  // must come across, but its top radius of 0.9 and its head style must not.
  auto* line = new TGLArrowLine(&form);
  line->SetBottomRadius(0.7f);
  line->SetSlices(5);
  line->SetStacks(3);
  line->SetHeight(4);
  line->SetTopRadius(0.9f);
  line->SetHeadStackingStyle(ahssIncluded);
  auto* arc = new TGLArrowArc(&form);
  arc->Assign(line);
  EXPECT_EQ(arc->BottomRadius(), 0.7f);
  EXPECT_EQ(arc->Slices(), 5);
  EXPECT_EQ(arc->Stacks(), 3);
  EXPECT_EQ(arc->Height(), 4.0f);
  EXPECT_EQ(arc->TopRadius(), 0.1f) << "the line's own values stay with it";
  EXPECT_EQ(arc->HeadStackingStyle(), ahssStacked);

  auto* other = new TGLArrowArc(&form);
  other->SetArcRadius(3);
  other->SetStartAngle(20);
  other->SetStopAngle(80);
  other->SetParts(TArrowArcParts{aaBottomArrow});
  other->SetTopRadius(0.4f);
  other->SetTopArrowHeadHeight(0.6f);
  other->SetTopArrowHeadRadius(0.7f);
  other->SetBottomArrowHeadHeight(0.8f);
  other->SetBottomArrowHeadRadius(0.9f);
  other->SetHeadStackingStyle(ahssCentered);
  other->SetSlices(11);
  arc->Assign(other);
  EXPECT_EQ(arc->ArcRadius(), 3.0f);
  EXPECT_EQ(arc->StartAngle(), 20.0f);
  EXPECT_EQ(arc->StopAngle(), 80.0f);
  EXPECT_EQ(arc->Parts(), TArrowArcParts{aaBottomArrow});
  EXPECT_EQ(arc->TopRadius(), 0.4f);
  EXPECT_EQ(arc->TopArrowHeadHeight(), 0.6f);
  EXPECT_EQ(arc->TopArrowHeadRadius(), 0.7f);
  EXPECT_EQ(arc->BottomArrowHeadHeight(), 0.8f);
  EXPECT_EQ(arc->BottomArrowHeadRadius(), 0.9f);
  EXPECT_EQ(arc->HeadStackingStyle(), ahssCentered);
  EXPECT_EQ(arc->Slices(), 11);
  // The other arc never had its stacks set, so its default of 16 replaces the 3 taken from the
  // line earlier: Assign copies defaults too.
  EXPECT_EQ(arc->Stacks(), 16);
}

TEST(ArrowArcScene, AnArcReadsBackWithItsStacksPartsAndHeads) {
  SceneUnitInitialization();
  GeometrySolidsUnitInitialization();
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLArrowArc")), &TGLArrowArc::StaticClass());
  // A stack count of 16 is the default of a new arc and is omitted from the stream. Values on
  // either side of it must be written.
  const struct {
    int32_t stacks;
    bool stacksWritten;
  } cases[] = {{16, false}, {4, true}, {30, true}};
  for (const auto& c : cases) {
    TComponent form(nullptr), otherForm(nullptr);
    auto* arc = new TGLArrowArc(&form);
    arc->SetStacks(c.stacks);
    arc->SetBottomArrowHeadRadius(0.35f);
    TStreamObject tree;
    auto* read = gst::SavedAndRead<TGLArrowArc>(arc, form, otherForm, &tree);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(gst::FindProperty(tree, "Stacks") != nullptr, c.stacksWritten) << c.stacks;
    EXPECT_EQ(gst::FindProperty(tree, "Parts"), nullptr);
    EXPECT_EQ(gst::FindProperty(tree, "HeadStackingStyle"), nullptr);
    EXPECT_EQ(read->Stacks(), c.stacks);
    EXPECT_EQ(read->BottomRadius(), 0.1f);
    EXPECT_EQ(read->BottomArrowHeadRadius(), 0.35f);
    EXPECT_EQ(read->Parts(), (TArrowArcParts{aaArc, aaTopArrow}));
  }
}

// ---- Frustum ---------------------------------------------------------------------------------

TEST_F(SolidsDraw, TheFrustumDrawsSlantedFacesAndItsTopOnlyBelowTheApex) {
  auto* frustum = new TGLFrustrum(&form);
  frustum->SetBaseWidth(4);
  frustum->SetBaseDepth(2);
  frustum->SetApexHeight(2);
  frustum->SetHeight(1);
  // The sides meet at the apex, so at height 1 of 2 the top has (2 - 1) / 2 = half the base sizes:
  // 2 by 1.
  EXPECT_FLOAT_EQ(frustum->TopWidth(), 2);
  EXPECT_FLOAT_EQ(frustum->TopDepth(), 1);
  for (TNormalDirection direction : {ndOutside, ndInside}) {
    frustum->SetNormalDirection(direction);
    const auto primitives = gst::Primitives(Build(*frustum));
    ASSERT_EQ(primitives.size(), 1u);
    ASSERT_EQ(primitives[0].mode, RecordedEnumName(GL_QUADS));
    const auto& v = primitives[0].vertices;
    ASSERT_EQ(v.size(), 24u);
    // Turns the outward test round for normals that face inside.
    const double s = direction == ndOutside ? 1 : -1;
    for (size_t q = 0; q < 6; ++q) {
      const gst::TRecordedPoint* c = &v[q * 4];
      const gst::TRecordedPoint n = primitives[0].normals[q * 4];
      EXPECT_NEAR(gst::Length(n), 1, 1e-5);
      // The normal stands on the face, which turns counter-clockwise around it.
      EXPECT_NEAR(gst::Dot(n, gst::Minus(c[2], c[0])), 0, 1e-5) << q;
      EXPECT_NEAR(gst::Dot(n, gst::Minus(c[3], c[1])), 0, 1e-5) << q;
      // Holds for both directions, so turning the normals inside must also reverse the order of
      // the corners. Flipping the normals alone would fail here.
      EXPECT_GT(gst::Dot(gst::Cross(gst::Minus(c[1], c[0]), gst::Minus(c[2], c[0])), n), 0) << q;
      // Outwards: away from the centre of the solid.
      const gst::TRecordedPoint mid{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, (c[0].z + c[2].z) / 2};
      EXPECT_GT(gst::Dot(n, mid) * s, 0) << q;
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(std::fabs(c[k].y), 0.5, 1e-6);
        // Half sizes at the corner's level: 1 by 0.5 at the top and 2 by 1 at the bottom. The
        // drawn solid is centred on y = 0, with its ends at plus and minus 0.5.
        const double hw = c[k].y > 0 ? 1 : 2, hd = c[k].y > 0 ? 0.5 : 1;
        EXPECT_NEAR(std::fabs(c[k].x), hw, 1e-6);
        EXPECT_NEAR(std::fabs(c[k].z), hd, 1e-6);
      }
    }
  }
  // The front face leans back by atan(ApexHeight / (BaseDepth / 2)).
  frustum->SetNormalDirection(ndOutside);
  frustum->SetParts(TFrustrumParts{fpFront});
  auto front = gst::Primitives(Build(*frustum));
  ASSERT_EQ(front.at(0).normals.size(), 4u);
  // An apex height of 2 over half a depth of 1 gives an angle of about 63.4 degrees, and so a
  // normal of about (0, 0.447, 0.894).
  EXPECT_NEAR(front[0].normals[0].y, std::cos(std::atan(2.0)), 1e-6);
  EXPECT_NEAR(front[0].normals[0].z, std::sin(std::atan(2.0)), 1e-6);
  EXPECT_EQ(gl.CallsOf("glTexCoord2f"), (std::vector<std::string>{"glTexCoord2f(1, 1)", "glTexCoord2f(0, 1)",
                                                                  "glTexCoord2f(0, 0)", "glTexCoord2f(1, 0)"}));

  // Up to the apex the top is a point: no top face.
  frustum->SetParts(TFrustrumParts{fpTop, fpBottom});
  EXPECT_EQ(gst::Primitives(Build(*frustum)).at(0).vertices.size(), 8u);
  // The height now equals the apex height, the top shrinks to nothing, and of the two requested
  // faces only the four corners of the bottom remain.
  frustum->SetHeight(2);
  const auto pointed = gst::Primitives(Build(*frustum));
  ASSERT_EQ(pointed.at(0).vertices.size(), 4u);
  EXPECT_NEAR(pointed[0].normals[0].y, -1, 1e-6) << "only the bottom";
}

// A new frustum has apex height 1, height 0.5 and a base of 1 by 1. The height may not exceed the
// apex height, so a height of 2 raises the apex to 2, and an apex height of 0.2 pulls the height
// down to 0.2. Zero is a legal size. NaN is false in every ordered comparison, so a bare test for
// less than zero would let it in.
TEST(Frustum, HeightAndApexHeightRaiseOrLowerEachOtherAndNegativeSizesAreRefused) {
  const struct {
    const char* name;
    std::function<void(TGLFrustrum&)> change;
    float apex, height, width, depth;
    bool changed;
  } cases[] = {
      {"Height 2", [](TGLFrustrum& f) { f.SetHeight(2); }, 2, 2, 1, 1, true},
      {"Height 0.8", [](TGLFrustrum& f) { f.SetHeight(0.8f); }, 1, 0.8f, 1, 1, true},
      {"ApexHeight 0.2", [](TGLFrustrum& f) { f.SetApexHeight(0.2f); }, 0.2f, 0.2f, 1, 1, true},
      {"ApexHeight 3", [](TGLFrustrum& f) { f.SetApexHeight(3); }, 3, 0.5f, 1, 1, true},
      {"Height -1", [](TGLFrustrum& f) { f.SetHeight(-1); }, 1, 0.5f, 1, 1, false},
      {"ApexHeight -1", [](TGLFrustrum& f) { f.SetApexHeight(-1); }, 1, 0.5f, 1, 1, false},
      {"BaseWidth -2", [](TGLFrustrum& f) { f.SetBaseWidth(-2); }, 1, 0.5f, 1, 1, false},
      {"BaseDepth NaN", [](TGLFrustrum& f) { f.SetBaseDepth(std::numeric_limits<float>::quiet_NaN()); }, 1, 0.5f, 1, 1,
       false},
      {"BaseWidth 0", [](TGLFrustrum& f) { f.SetBaseWidth(0); }, 1, 0.5f, 0, 1, true},
      {"BaseDepth 3", [](TGLFrustrum& f) { f.SetBaseDepth(3); }, 1, 0.5f, 1, 3, true},
  };
  for (const auto& c : cases) {
    TComponent form(nullptr);
    auto* frustum = new TGLFrustrum(&form);
    frustum->ClearStructureChanged();
    c.change(*frustum);
    EXPECT_EQ(frustum->ApexHeight(), c.apex) << c.name;
    EXPECT_EQ(frustum->Height(), c.height) << c.name;
    EXPECT_EQ(frustum->BaseWidth(), c.width) << c.name;
    EXPECT_EQ(frustum->BaseDepth(), c.depth) << c.name;
    // A refused value must leave the change flag alone as well as the sizes.
    EXPECT_EQ(frustum->Changes().Contains(ocStructure), c.changed) << c.name;
  }
}

TEST(Frustum, AssignCopiesTheSizesPartsAndDirectionAndTheDimensionsFollow) {
  TComponent form(nullptr);
  auto* source = new TGLFrustrum(&form);
  source->SetBaseWidth(3);
  source->SetBaseDepth(5);
  source->SetApexHeight(4);
  source->SetHeight(2.5f);
  source->SetParts(TFrustrumParts{fpBack, fpLeft});
  source->SetNormalDirection(ndInside);
  auto* target = new TGLFrustrum(&form);
  target->ClearStructureChanged();
  target->Assign(source);
  EXPECT_EQ(target->BaseWidth(), 3.0f);
  EXPECT_EQ(target->BaseDepth(), 5.0f);
  EXPECT_EQ(target->ApexHeight(), 4.0f);
  EXPECT_EQ(target->Height(), 2.5f);
  EXPECT_EQ(target->Parts(), (TFrustrumParts{fpBack, fpLeft}));
  EXPECT_EQ(target->NormalDirection(), ndInside);
  EXPECT_TRUE(target->Changes().Contains(ocStructure));
  const TVector4f d = target->AxisAlignedDimensionsUnscaled();
  // Half of width 3, height 2.5 and depth 5, with W at 0.
  EXPECT_EQ(std::vector<float>(d.V, d.V + 4), (std::vector<float>{1.5f, 1.25f, 2.5f, 0}));
  // Something else reaches only the scene object's assignment.
  auto* torus = new TGLTorus(&form);
  // Assigning an object of another class must not disturb the frustum's own sizes.
  target->Assign(torus);
  EXPECT_EQ(target->BaseWidth(), 3.0f);
}

TEST_F(SolidsDraw, AFlatFrustumWithApexHeightZeroDrawsAndReportsFiniteValues) {
  auto* frustum = new TGLFrustrum(&form);
  // Pulls the height down to 0 too. The top sizes scale with the distance to the apex over the
  // apex height, which is now 0 / 0, so this case must yield 0 rather than NaN.
  frustum->SetApexHeight(0);
  EXPECT_EQ(frustum->Height(), 0.0f);
  EXPECT_EQ(frustum->TopWidth(), 0.0f);
  EXPECT_EQ(frustum->TopDepth(), 0.0f);
  const TVector4f dims = frustum->AxisAlignedDimensionsUnscaled();
  for (float d : dims.V) EXPECT_TRUE(std::isfinite(d));
  // With the depth at 0 as well, the front and back faces have neither height nor half depth from
  // which to take their slant, yet their normals must stay finite.
  frustum->SetBaseDepth(0);
  const auto primitives = gst::Primitives(Build(*frustum));
  ASSERT_EQ(primitives.size(), 1u);
  // Five faces of four corners each.
  EXPECT_EQ(primitives[0].vertices.size(), 20u) << "no top face";
  for (size_t i = 0; i < primitives[0].vertices.size(); ++i) {
    const gst::TRecordedPoint& v = primitives[0].vertices[i];
    const gst::TRecordedPoint& n = primitives[0].normals[i];
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << i;
  }
}

TEST(Frustum, TheBoxStandsOnTheBaseAndGrowsWithAChildOutsideIt) {
  TComponent form(nullptr);
  auto* frustum = new TGLFrustrum(&form);
  frustum->SetBaseWidth(2);
  frustum->SetHeight(0.8f);
  TAABB box = frustum->AxisAlignedBoundingBoxUnscaled();
  EXPECT_FLOAT_EQ(box.min.X, -1);
  EXPECT_FLOAT_EQ(box.max.X, 1);
  EXPECT_FLOAT_EQ(box.min.Y, 0);
  EXPECT_FLOAT_EQ(box.max.Y, 0.8f);
  EXPECT_FLOAT_EQ(box.min.Z, -0.5f);
  EXPECT_FLOAT_EQ(box.max.Z, 0.5f);

  auto* child = new TGLFrustrum(&form);
  frustum->AddChild(child);
  child->Position()->SetPoint(5, 0, -3);
  box = frustum->AxisAlignedBoundingBoxUnscaled();
  // The child, 1 wide and 1 deep by default, is centred at x = 5 and z = -3, so it extends the box
  // to 5.5 and -3.5. The side away from it keeps the frustum's own limit.
  EXPECT_FLOAT_EQ(box.max.X, 5.5f);
  EXPECT_FLOAT_EQ(box.min.Z, -3.5f);
  EXPECT_FLOAT_EQ(box.min.X, -1);
  // Passing false leaves the children out.
  EXPECT_FLOAT_EQ(frustum->AxisAlignedBoundingBoxUnscaled(false).max.X, 1);
}

// Asked through the scene object (scaled, or for a parent), the box is the
// frustum's own, standing on its base. Needs the scene object's unscaled box
// to be one a class can replace.
TEST(Frustum, TheScaledBoxAndAParentsBoxUseTheFrustumsOwnBox) {
  TComponent form(nullptr);
  auto* parent = new TGLFrustrum(&form);
  auto* frustum = new TGLFrustrum(&form);
  parent->AddChild(frustum);
  frustum->SetHeight(0.8f);
  frustum->Position()->SetPoint(0, 3, 0);
  // The position, y = 3, does not shift the object's own box; it counts only when the parent takes
  // the box in.
  EXPECT_FLOAT_EQ(frustum->AxisAlignedBoundingBox().min.Y, 0);
  EXPECT_FLOAT_EQ(frustum->AxisAlignedBoundingBox().max.Y, 0.8f);
  // Called through the base class on purpose, so the result depends on the call being dispatched
  // to the frustum. The child's top is at 3 + 0.8 = 3.8.
  TGLBaseSceneObject* base = parent;
  EXPECT_FLOAT_EQ(base->AxisAlignedBoundingBoxUnscaled().max.Y, 3.8f);
}

TEST(FrustumScene, TheSizesTravelAsSixteenBytesOnlyOffTheirDefaults) {
  SceneUnitInitialization();
  GeometrySolidsUnitInitialization();
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLFrustrum")), &TGLFrustrum::StaticClass());
  {
    TComponent form(nullptr), otherForm(nullptr);
    TStreamObject tree;
    // A frustum left at its defaults writes no sizes at all, and reading relies on the new object
    // starting with the same ones.
    auto* read = gst::SavedAndRead<TGLFrustrum>(new TGLFrustrum(&form), form, otherForm, &tree);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(gst::FindProperty(tree, "FrustrumSize"), nullptr);
    EXPECT_EQ(gst::FindProperty(tree, "Height"), nullptr);
    EXPECT_EQ(read->Height(), 0.5f);
  }
  TComponent form(nullptr), otherForm(nullptr);
  auto* frustum = new TGLFrustrum(&form);
  frustum->SetHeight(0.75f);
  frustum->SetApexHeight(1.5f);
  frustum->SetBaseDepth(0.25f);
  frustum->SetBaseWidth(2);
  frustum->SetParts(TFrustrumParts{fpBottom});
  TStreamObject tree;
  auto* read = gst::SavedAndRead<TGLFrustrum>(frustum, form, otherForm, &tree);
  const TStreamProperty* size = gst::FindProperty(tree, "FrustrumSize");
  ASSERT_NE(size, nullptr);
  // Compared byte by byte, so the order of the four values and their binary form are part of the
  // scene format; a change to either would break scenes already saved.
  const uint8_t expected[16] = {0, 0, 0xC0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0, 0x40, 0, 0, 0x40, 0x3F};
  ASSERT_EQ(size->Value.Bytes.size(), 16);
  EXPECT_EQ(std::memcmp(size->Value.Bytes.constData(), expected, 16), 0);
  // The sizes must not appear a second time under their own names.
  for (const char* name : {"ApexHeight", "BaseDepth", "BaseWidth", "Height"})
    EXPECT_EQ(gst::FindProperty(tree, name), nullptr) << name;
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ApexHeight(), 1.5f);
  EXPECT_EQ(read->BaseDepth(), 0.25f);
  EXPECT_EQ(read->BaseWidth(), 2.0f);
  EXPECT_EQ(read->Height(), 0.75f);
  EXPECT_EQ(read->Parts(), TFrustrumParts{fpBottom});
}

TEST(FrustumScene, SizeDataTheSettersWouldRefuseIsAReadErrorAndChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The values stand in the order apex height, depth, width, height. A height equal to the apex
  // height is accepted, and so is a flat solid. A height above the apex, which the setter would
  // resolve by raising the apex, is an error in stored data.
  const struct {
    const char* name;
    std::vector<float> values;
    bool accepted;
  } cases[] = {{"valid", {3, 0.5f, 0.25f, 3}, true},          {"flat", {0, 1, 1, 0}, true},
               {"negative width", {1, 1, -2, 0.5f}, false},   {"negative height", {1, 1, 1, -0.5f}, false},
               {"height above apex", {1, 1, 1, 1.5f}, false}, {"not a number", {nan, 1, 1, 0.5f}, false},
               {"infinite depth", {1, inf, 1, 0.5f}, false},  {"short", {1, 1, 1}, false}};
  for (const auto& c : cases) {
    TComponent form(nullptr);
    auto* target = new TGLFrustrum(&form);
    // Starting sizes unlike those in the data, so a partly applied read would show.
    target->SetBaseWidth(7);
    target->SetApexHeight(4);
    target->SetHeight(2);
    target->ClearStructureChanged();
    // The filer needs a stream to be constructed, but only the readers it collects are used.
    TMemoryStream unused;
    gst::TDefinitionsFiler filer(unused);
    target->DefinePropertiesOn(filer);
    // Must stop the test when the reader is missing, since indexing the map would then insert an
    // empty one and calling it would throw something else.
    ASSERT_TRUE(filer.readers.count(QStringLiteral("FrustrumSize"))) << c.name;
    TMemoryStream data(QByteArray(reinterpret_cast<const char*>(c.values.data()),
                                  static_cast<qsizetype>(c.values.size() * sizeof(float))));
    const auto& read = filer.readers[QStringLiteral("FrustrumSize")];
    if (c.accepted) {
      read(data);
      EXPECT_EQ(target->ApexHeight(), c.values[0]) << c.name;
      EXPECT_EQ(target->BaseDepth(), c.values[1]) << c.name;
      EXPECT_EQ(target->BaseWidth(), c.values[2]) << c.name;
      EXPECT_EQ(target->Height(), c.values[3]) << c.name;
      EXPECT_TRUE(target->Changes().Contains(ocStructure)) << c.name;
      continue;
    }
    // The negative width comes after a valid apex height and depth, so the reader has to take in
    // and check all four values before it stores the first. Three floats make 12 bytes and must
    // fail as well.
    EXPECT_THROW(read(data), EReadError) << c.name;
    EXPECT_EQ(target->ApexHeight(), 4.0f) << c.name;
    EXPECT_EQ(target->BaseDepth(), 1.0f) << c.name;
    EXPECT_EQ(target->BaseWidth(), 7.0f) << c.name;
    EXPECT_EQ(target->Height(), 2.0f) << c.name;
    EXPECT_FALSE(target->Changes().Contains(ocStructure)) << c.name;
  }
}

// ---- Polygon ---------------------------------------------------------------------------------

TEST_F(SolidsDraw, APolygonDrawsItsTopAndItsReversedBottomWithTheNodesNormal) {
  auto* polygon = new TGLPolygon(&form);
  polygon->AddNode(0, 0, 0);
  // A single node encloses no area, so nothing at all may be sent.
  EXPECT_TRUE(Build(*polygon).empty()) << "one node";
  polygon->AddNode(2, 0, 0);
  polygon->AddNode(2, 2, 0);
  polygon->AddNode(0, 2, 0);

  const struct {
    TPolygonParts parts;
    // The z of each normal sent and the turning of each face seen from +z.
    std::vector<double> turns;
  } cases[] = {
      {TPolygonParts{ppTop, ppBottom}, {1, -1}},
      {TPolygonParts{ppTop}, {1}},
      {TPolygonParts{ppBottom}, {-1}},
      {TPolygonParts{}, {}},
  };
  for (const auto& c : cases) {
    polygon->SetParts(c.parts);
    Build(*polygon);
    const std::vector<std::string> normals = gl.CallsOf("glNormal3fv");
    // One normal is sent per face, so their number also tells how many faces were drawn.
    ASSERT_EQ(normals.size(), c.turns.size()) << c.parts.Bits();
    for (size_t i = 0; i < normals.size(); ++i) {
      const gst::TRecordedPoint n = scene3d_test_support::ParseVector3(normals[i]);
      EXPECT_EQ(n.x, 0);
      EXPECT_EQ(n.y, 0);
      EXPECT_EQ(n.z, c.turns[i]);
    }
    // Each face is the whole square, turning around its normal.
    std::vector<std::string> face;
    size_t faces = 0;
    const auto& log = gl.Log();
    // Runs one step past the end of the log, so that the last face, with no normal after it, is
    // examined too. Calls logged before the first normal would form a group of their own and would
    // have to pass the same checks.
    for (size_t i = 0; i <= log.size(); ++i) {
      if (i == log.size() || gst::Starts(log[i], "glNormal3fv(")) {
        if (!face.empty()) {
          const auto triangles = scene3d_test_support::RecordedTriangles(face);
          // The square is 2 by 2. Comparing areas rather than triangles leaves the tessellator
          // free to divide it as it likes.
          EXPECT_NEAR(scene3d_test_support::TotalArea(triangles), 4, 1e-5);
          // The signed area is positive for a counter-clockwise triangle, so multiplied by the
          // expected turn it must be positive for both top and bottom.
          for (const auto& t : triangles) EXPECT_GT(scene3d_test_support::SignedArea2(t) * c.turns.at(faces), 0);
          ++faces;
        }
        face.clear();
      } else {
        face.push_back(log[i]);
      }
    }
    EXPECT_EQ(faces, c.turns.size()) << c.parts.Bits();
    EXPECT_EQ(gl.CountOf("glTexCoord2fv") > 0, !c.turns.empty()) << "textured";
  }
}

TEST_F(SolidsDraw, NodesGivingAZeroNormalDrawWithoutOneAndSplinesFollowTheMode) {
  auto* polygon = new TGLPolygon(&form);
  // The first three nodes on one line: no normal.
  for (auto [x, y] : {std::pair<float, float>{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}) polygon->AddNode(x, y, 0);
  polygon->SetParts(TPolygonParts{ppTop});
  Build(*polygon);
  EXPECT_EQ(gl.CountOf("glNormal3fv"), 0u);
  EXPECT_NEAR(scene3d_test_support::TotalArea(scene3d_test_support::RecordedTriangles(gl.Log())), 4, 1e-5);
  // Kept as the yardstick for the counts below: equal while the edges are straight, and more than
  // three times as many once a spline divided by 6 replaces them.
  const size_t straight = gl.CountOf("glVertex3fv");

  polygon->SetDivision(6);
  Build(*polygon);
  EXPECT_EQ(gl.CountOf("glVertex3fv"), straight) << "lines ignore the division";
  polygon->SetSplineMode(lsmCubicSpline);
  Build(*polygon);
  EXPECT_GT(gl.CountOf("glVertex3fv"), straight * 3);
}

TEST(PolygonScene, PartsAreStoredOffTheirDefaultAndAssignCopiesThem) {
  SceneUnitInitialization();
  GeometrySolidsUnitInitialization();
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLPolygon")), &TGLPolygon::StaticClass());
  TComponent form(nullptr), otherForm(nullptr);
  auto* polygon = new TGLPolygon(&form);
  polygon->AddNode(1, 2, 3);
  polygon->SetParts(TPolygonParts{ppBottom});
  TStreamObject tree;
  auto* read = gst::SavedAndRead<TGLPolygon>(polygon, form, otherForm, &tree);
  ASSERT_NE(read, nullptr);
  EXPECT_NE(gst::FindProperty(tree, "Parts"), nullptr);
  EXPECT_EQ(read->Parts(), TPolygonParts{ppBottom});
  EXPECT_EQ(read->Nodes()->Count(), 1);

  auto* other = new TGLPolygon(&form);
  // Assigned from the object that was read back, so this also shows that its parts and nodes are
  // complete enough to copy.
  other->Assign(read);
  EXPECT_EQ(other->Parts(), TPolygonParts{ppBottom});
  EXPECT_EQ(other->Nodes()->Count(), 1);
}
