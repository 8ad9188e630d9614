// The basic objects without drawing: plane ray casts and distances, the dummy
// cube's bounds, barycentre and assignment, setter rules, and what scene
// files store of the five registered objects (binary and text).

#include "engine3d/component_tree.h"
#include "engine3d/engine_units.h"
#include "platform/rtl/streams.h"
#include "platform/ui/component.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_units.h"
#include "scene3d/stage.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace objects_test {

// Leaves W out and returns an array, which compares exactly and as a whole in one EXPECT_EQ. It
// suits values that are stored or computed without rounding; ExpectNear is for the others.
std::array<float, 3> Xyz(const TVector4f& v) { return {v.X, v.Y, v.Z}; }

// Checks the three components one by one within 1e-5, so a failure names the case and shows which
// axis is off. W is not looked at; callers that care compare it themselves.
void ExpectNear(const TVector4f& v, std::array<float, 3> expected, const char* what) {
  EXPECT_NEAR(v.X, expected[0], 1e-5) << what;
  EXPECT_NEAR(v.Y, expected[1], 1e-5) << what;
  EXPECT_NEAR(v.Z, expected[2], 1e-5) << what;
}

// W tells the two apart: 1 for a position, which a matrix moves, and 0 for a direction, which it
// only turns and scales.
TVector4f Point(float x, float y, float z) { return TVector4f{{{x, y, z, 1}}}; }
TVector4f Direction(float x, float y, float z) { return TVector4f{{{x, y, z, 0}}}; }

// Keeps the order in which the properties were written, so comparing the result checks the order
// in the file as well as the selection.
std::vector<std::string> NamesOf(const TStreamObject& object) {
  std::vector<std::string> names;
  for (const TStreamProperty& p : object.Properties) names.push_back(p.Name.toStdString());
  return names;
}

// The pointer leads into the given object, so that object has to stay alive while the property is
// read. On a temporary the result is good only for a comparison with null.
const TStreamProperty* Find(const TStreamObject& object, const char* name) {
  for (const TStreamProperty& p : object.Properties)
    if (p.Name == QLatin1String(name)) return &p;
  return nullptr;
}

// A scene on its own form holding one object of each registered class.
struct TFiveObjects {
  // Everything is constructed with the form as owner, and the members are plain pointers into it.
  // The order of the Add calls becomes the order of the children in the stored tree, and tests
  // rely on it: child 3 is the points, child 4 the lines.
  TFiveObjects() : form(std::make_unique<TComponent>(nullptr)) {
    scene = new TGLStage(form.get());
    scene->SetName(QStringLiteral("Scene1"));
    cube = Add<TGLDummyCube>("Cube");
    plane = Add<TGLPlane>("Plane");
    sprite = Add<TGLSprite>("Sprite");
    points = Add<TGLPoints>("Points");
    lines = Add<TGLLines>("Lines");
  }
  // The name is set as well as the parent, because Find later looks the object up by that name in
  // a scene that has been read from a file.
  template <class T>
  T* Add(const char* name) {
    auto* node = new T(form.get());
    node->SetName(QString::fromLatin1(name));
    scene->Objects()->AddChild(node);
    return node;
  }
  // Writes the scene anew on each call, so the bytes show the objects as they are now and not as
  // they were at an earlier save.
  QByteArray Saved() const {
    TMemoryStream stream;
    scene->SaveToStream(stream);
    return stream.Bytes();
  }
  // Parses the saved bytes into plain objects and properties without building a scene, so a test
  // can see what was written and what was left out.
  TStreamObject Tree() const {
    TMemoryStream stream(Saved());
    return ReadComponentStream(stream);
  }
  // Every value off its default.
  void ChangeAll() {
    // ExpectAllChanged repeats these values one for one, so a change here needs the same change
    // there. The fractions are binary ones such as 0.25, which survive storing exactly and allow
    // comparison without a tolerance.
    cube->SetCubeSize(3);
    cube->EdgeColor()->SetColor(1, 0, 0, 1);
    cube->SetVisibleAtRunTime(true);
    cube->SetAmalgamate(true);
    cube->SetCamInvarianceMode(cimPosition);
    plane->SetWidth(4);
    plane->SetHeight(2);
    plane->SetXOffset(0.25f);
    plane->SetYOffset(0.5f);
    plane->SetXScope(0.5f);
    plane->SetYScope(0.75f);
    plane->SetXTiles(3);
    plane->SetYTiles(5);
    plane->SetStyle(TGLPlaneStyles{psTileTexture});
    sprite->SetSize(2, 3);
    sprite->SetRotation(45);
    sprite->SetAlphaChannel(0.5f);
    sprite->SetMirrorU(true);
    sprite->SetMirrorV(true);
    points->SetNoZWrite(true);
    points->SetStatic(true);
    points->SetSize(5);
    points->SetStyle(psSmoothAdditive);
    points->PointParameters()->SetEnabled(true);
    points->PointParameters()->SetMinSize(2);
    points->PointParameters()->SetMaxSize(64);
    points->PointParameters()->SetFadeTresholdSize(4);
    points->PointParameters()->DistanceAttenuation()->SetVector(0, 1, 0);
    lines->LineColor()->SetColor(0, 1, 0, 0.5f);
    // The text form writes this as a decimal number: 0x0F0F is 15 x 256 + 15 = 3855.
    lines->SetLinePattern(0x0F0F);
    lines->SetLineWidth(2);
    lines->SetAntiAliased(true);
    // Set before the nodes are added, so that the first node takes on this colour while the second
    // is given its own below.
    lines->NodeColor()->SetColor(1, 1, 0, 1);
    lines->AddNode(1, 2, 3);
    lines->AddNode(-1, 0, 0.5f);
    // The second node gets black, which differs from the yellow node colour; that difference is
    // what makes its colour worth storing.
    TGLColor own(nullptr);
    own.SetColor(0, 0, 0, 1);
    lines->Nodes()->Items(1)->SetColor(&own);
    lines->SetNodesAspect(lnaCube);
    lines->SetNodeSize(2);
    lines->SetDivision(4);
    lines->SetSplineMode(lsmCubicSpline);
    lines->SetOptions(TLinesOptions{loUseNodeColorForLines});
  }
  // Searches the scene by name instead of using the members, so it returns the object that is
  // there after loading. An unknown name or an object of another class gives null.
  template <class T>
  T* Find(const char* name) const {
    return dynamic_cast<T*>(scene->FindSceneObject(QString::fromLatin1(name)));
  }

  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  TGLDummyCube* cube = nullptr;
  TGLPlane* plane = nullptr;
  TGLSprite* sprite = nullptr;
  TGLPoints* points = nullptr;
  TGLLines* lines = nullptr;
};

// What ChangeAll set, read from a loaded scene.
void ExpectAllChanged(const TFiveObjects& loaded) {
  // Fetches all five before checking any, so the assertion below guards every pointer used in this
  // function.
  auto* cube = loaded.Find<TGLDummyCube>("Cube");
  auto* plane = loaded.Find<TGLPlane>("Plane");
  auto* sprite = loaded.Find<TGLSprite>("Sprite");
  auto* points = loaded.Find<TGLPoints>("Points");
  auto* lines = loaded.Find<TGLLines>("Lines");
  // A failed assertion leaves this function but not the test that called it, so the caller goes on
  // after it.
  ASSERT_TRUE(cube && plane && sprite && points && lines);
  EXPECT_EQ(cube->CubeSize(), 3);
  EXPECT_EQ(Xyz(cube->EdgeColor()->Color()), (std::array<float, 3>{1, 0, 0}));
  EXPECT_TRUE(cube->VisibleAtRunTime());
  EXPECT_TRUE(cube->Amalgamate());
  EXPECT_EQ(cube->CamInvarianceMode(), cimPosition);
  EXPECT_EQ(plane->Width(), 4);
  EXPECT_EQ(plane->Height(), 2);
  EXPECT_EQ(plane->XOffset(), 0.25f);
  EXPECT_EQ(plane->YOffset(), 0.5f);
  EXPECT_EQ(plane->XScope(), 0.5f);
  EXPECT_EQ(plane->YScope(), 0.75f);
  EXPECT_EQ(plane->XTiles(), 3u);
  EXPECT_EQ(plane->YTiles(), 5u);
  EXPECT_EQ(plane->Style(), TGLPlaneStyles{psTileTexture});
  EXPECT_EQ(sprite->Width(), 2);
  EXPECT_EQ(sprite->Height(), 3);
  EXPECT_EQ(sprite->Rotation(), 45);
  EXPECT_EQ(sprite->AlphaChannel(), 0.5f);
  EXPECT_TRUE(sprite->MirrorU());
  EXPECT_TRUE(sprite->MirrorV());
  EXPECT_TRUE(points->NoZWrite());
  EXPECT_TRUE(points->Static());
  // Loading has to have the full effect of the setter: a static cloud is no longer drawn directly,
  // which goes beyond the stored flag.
  EXPECT_FALSE(points->ObjectStyle().Contains(osDirectDraw));
  EXPECT_EQ(points->Size(), 5);
  EXPECT_EQ(points->Style(), psSmoothAdditive);
  EXPECT_TRUE(points->PointParameters()->Enabled());
  EXPECT_EQ(points->PointParameters()->MinSize(), 2);
  EXPECT_EQ(points->PointParameters()->MaxSize(), 64);
  EXPECT_EQ(points->PointParameters()->FadeTresholdSize(), 4);
  EXPECT_EQ(Xyz(points->PointParameters()->DistanceAttenuation()->AsVector()), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(lines->LineColor()->Color().W, 0.5f);
  EXPECT_EQ(lines->LinePattern(), 0x0F0F);
  EXPECT_EQ(lines->LineWidth(), 2);
  EXPECT_TRUE(lines->AntiAliased());
  EXPECT_EQ(Xyz(lines->NodeColor()->Color()), (std::array<float, 3>{1, 1, 0}));
  // The count is asserted because the lines below index the nodes.
  ASSERT_EQ(lines->Nodes()->Count(), 2);
  EXPECT_EQ(Xyz(lines->Nodes()->Items(0)->AsVector()), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(Xyz(lines->Nodes()->Items(1)->AsVector()), (std::array<float, 3>{-1, 0, 0.5f}));
  // The first node has the yellow of the node colour, the second its own black.
  EXPECT_EQ(Xyz(lines->Nodes()->Items(0)->Color()->Color()), (std::array<float, 3>{1, 1, 0}));
  EXPECT_EQ(Xyz(lines->Nodes()->Items(1)->Color()->Color()), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(lines->NodesAspect(), lnaCube);
  EXPECT_EQ(lines->NodeSize(), 2);
  EXPECT_EQ(lines->Division(), 4);
  EXPECT_EQ(lines->SplineMode(), lsmCubicSpline);
  EXPECT_EQ(lines->Options(), TLinesOptions{loUseNodeColorForLines});
  // A node colour change still reaches the nodes that follow it.
  lines->NodeColor()->SetColor(0, 1, 1, 1);
  // This changes the loaded scene, so it has to stay last: the checks above expect the stored
  // yellow. The node with its own black must not follow, which shows that loading kept the two
  // kinds of node apart.
  EXPECT_EQ(Xyz(lines->Nodes()->Items(0)->Color()->Color()), (std::array<float, 3>{0, 1, 1}));
  EXPECT_EQ(Xyz(lines->Nodes()->Items(1)->Color()->Color()), (std::array<float, 3>{0, 0, 0}));
}

class ObjectsStream : public ::testing::Test {
protected:
  // The tests find classes by name when they read a scene, so the registration comes first. The
  // assertion on the folder keeps the test body from running without a place to write.
  void SetUp() override {
    SceneUnitInitialization();
    ObjectsUnitInitialization();
    ASSERT_TRUE(folder.isValid());
  }
  // Made anew for each test and deleted with the fixture, so no file of one test is seen by
  // another.
  QTemporaryDir folder;
};

}  // namespace objects_test

namespace obt = objects_test;
using obt::ObjectsStream;

TEST(PlaneGeometry, RaysHitOnlyFromTheirSideInsideTheRectangle) {
  // Width 2 and height 1 reach from -1 to 1 in x and from -0.5 to 0.5 in y, which decides the
  // cases beside the rectangle and on its edge.
  TGLPlane plane(nullptr);
  plane.SetWidth(2);
  plane.SetHeight(1);
  struct Case {
    const char* what;
    TVector4f start, direction;
    bool hits;
    std::array<float, 3> point, normal;
  };
  // A ray that starts on the plane hits at its start when it goes against the normal and misses
  // when it goes along it. Elsewhere both sides can be hit, and the normal turns to face the start
  // of the ray. The direction need not have length one: from z = 3 with (0, 0, -2) the hit is at
  // 1.5 times the direction. The oblique ray reaches z = 0 after one step, at x = 0.5.
  const std::vector<Case> cases = {
      {"parallel above", obt::Point(0, 0, 1), obt::Direction(1, 0, 0), false, {}, {}},
      {"parallel in the plane", obt::Point(0, 0, 0), obt::Direction(0, 1, 0), false, {}, {}},
      {"on the plane towards -z", obt::Point(0.5f, 0.25f, 0), obt::Direction(0, 0, -1), true, {0.5f, 0.25f, 0},
       {0, 0, 1}},
      {"on the plane towards +z", obt::Point(0.5f, 0.25f, 0), obt::Direction(0, 0, 1), false, {}, {}},
      {"down from above", obt::Point(0.5f, -0.25f, 3), obt::Direction(0, 0, -2), true, {0.5f, -0.25f, 0}, {0, 0, 1}},
      {"up from below", obt::Point(-0.5f, 0.25f, -3), obt::Direction(0, 0, 1), true, {-0.5f, 0.25f, 0}, {0, 0, -1}},
      {"away from above", obt::Point(0, 0, 3), obt::Direction(0, 0, 1), false, {}, {}},
      {"oblique", obt::Point(0, 0, 1), obt::Direction(0.5f, 0, -1), true, {0.5f, 0, 0}, {0, 0, 1}},
      {"beside the rectangle", obt::Point(1.5f, 0, 1), obt::Direction(0, 0, -1), false, {}, {}},
      {"on the edge", obt::Point(1, 0.5f, 1), obt::Direction(0, 0, -1), true, {1, 0.5f, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    TVector4f point{}, normal{};
    EXPECT_EQ(plane.RayCastIntersect(c.start, c.direction, &point, &normal), c.hits) << c.what;
    // On a miss the outputs are not compared, as nothing is expected of them.
    if (!c.hits) continue;
    obt::ExpectNear(point, c.point, c.what);
    obt::ExpectNear(normal, c.normal, c.what);
    // The hit is a position and the normal a direction, so W is checked beside the three
    // components.
    EXPECT_EQ(point.W, 1) << c.what;
    EXPECT_EQ(normal.W, 0) << c.what;
  }
  // Both outputs may be left out when only the answer matters.
  EXPECT_TRUE(plane.RayCastIntersect(obt::Point(0, 0, 1), obt::Direction(0, 0, -1))) << "without outputs";
}

TEST(PlaneGeometry, AMovedAndTurnedPlaneAnswersInAbsoluteCoordinates) {
  TGLPlane plane(nullptr);
  plane.Position()->SetPoint(1, 2, 3);
  // Facing +x: the local z axis is the absolute x axis.
  plane.Direction()->SetVector(1, 0, 0);
  TVector4f point{}, normal{};
  // The ray runs along -x to the plane at x = 1. It arrives 0.25 above the centre, inside the
  // default size, and the hit is given in absolute coordinates rather than the plane's own.
  ASSERT_TRUE(plane.RayCastIntersect(obt::Point(5, 2.25f, 3), obt::Direction(-1, 0, 0), &point, &normal));
  obt::ExpectNear(point, {1, 2.25f, 3}, "hit");
  obt::ExpectNear(normal, {1, 0, 0}, "normal");
  ASSERT_TRUE(plane.RayCastIntersect(obt::Point(-5, 2, 3), obt::Direction(1, 0, 0), &point, &normal));
  obt::ExpectNear(normal, {-1, 0, 0}, "normal from behind");
  // This ray runs parallel to the turned plane, at x = 5, so it never reaches it. For an unturned
  // plane the same direction would be a head-on one.
  EXPECT_FALSE(plane.RayCastIntersect(obt::Point(5, 2, 3), obt::Direction(0, 0, -1)));

  // The distance is measured along the normal and has a sign: x = 4 lies 3 in front of the plane
  // at x = 1, and x = 0 lies 1 behind. The offsets in y and z do not count, even far outside the
  // rectangle.
  EXPECT_NEAR(plane.PointDistance(obt::Point(4, 7, -2)), 3, 1e-5);
  EXPECT_NEAR(plane.PointDistance(obt::Point(0, 2, 3)), -1, 1e-5);
  EXPECT_EQ(plane.ScreenRect(nullptr).Width(), 0);
}

TEST(PlaneGeometry, TheSilhouetteIsTheOutlineAndItsCapsWhenAsked) {
  TGLPlane plane(nullptr);
  plane.SetWidth(2);
  plane.SetHeight(4);
  for (const bool capping : {false, true}) {
    TGLSilhouetteParameters parameters{};
    parameters.CappingRequired = capping;
    const std::unique_ptr<TGLSilhouette> silhouette = plane.GenerateSilhouette(parameters);
    ASSERT_EQ(silhouette->Vertices()->Count(), 4);
    // Vertex 0 is the corner at half the width and half the height, and vertex 2 the one
    // diagonally opposite.
    EXPECT_EQ(obt::Xyz(silhouette->Vertices()->Get(0)), (std::array<float, 3>{1, 2, 0}));
    EXPECT_EQ(obt::Xyz(silhouette->Vertices()->Get(2)), (std::array<float, 3>{-1, -2, 0}));
    std::vector<int32_t> edges, caps;
    for (int32_t i = 0; i < silhouette->Indices()->Count(); ++i) edges.push_back(silhouette->Indices()->Get(i));
    for (int32_t i = 0; i < silhouette->CapIndices()->Count(); ++i) caps.push_back(silhouette->CapIndices()->Get(i));
    // The indices come in pairs, one for each edge, and the last pair leads back to vertex 0, so
    // the outline is closed.
    EXPECT_EQ(edges, (std::vector<int32_t>{0, 1, 1, 2, 2, 3, 3, 0}));
    // The caps are two triangles that share the diagonal from 0 to 2. When they are not asked for,
    // the list stays empty while the outline is the same.
    EXPECT_EQ(caps, capping ? (std::vector<int32_t>{0, 1, 2, 2, 3, 0}) : std::vector<int32_t>{});
  }
}

TEST(DummyCubeGeometry, BoundsBarycentreHitsAndAssignment) {
  TComponent form(nullptr);
  auto* cube = new TGLDummyCube(&form);
  // A negative size is kept as it is, but the dimensions use its absolute value: half of 3 is 1.5
  // on each axis.
  cube->SetCubeSize(-3);
  EXPECT_EQ(obt::Xyz(cube->AxisAlignedDimensionsUnscaled()), (std::array<float, 3>{1.5f, 1.5f, 1.5f}));
  // The ray goes straight through the centre and still misses, so a dummy cube does not get in the
  // way of picking what lies behind it.
  EXPECT_FALSE(cube->RayCastIntersect(obt::Point(0, 0, 5), obt::Direction(0, 0, -1)));
  cube->Position()->SetPoint(7, 8, 9);
  // Without children the cube's own position is the answer.
  EXPECT_EQ(obt::Xyz(cube->BarycenterAbsolutePosition()), (std::array<float, 3>{7, 8, 9}));
  auto* a = cube->AddNewChild(TGLBaseSceneObject::StaticClass());
  auto* b = cube->AddNewChild(TGLBaseSceneObject::StaticClass());
  a->Position()->SetPoint(2, 0, 0);
  b->Position()->SetPoint(0, 4, 0);
  // The children stand at (9, 8, 9) and (7, 12, 9) in absolute coordinates, and their mean is (8,
  // 10, 9). The cube's own position is not averaged in.
  EXPECT_EQ(obt::Xyz(cube->BarycenterAbsolutePosition()), (std::array<float, 3>{8, 10, 9}));

  cube->SetAmalgamate(true);
  cube->SetVisibleAtRunTime(true);
  cube->EdgeColor()->SetColor(0, 1, 0, 1);
  TGLDummyCube copy(nullptr);
  // Assign copies size, visibility and colour but not amalgamation, so the copy is still drawn
  // directly although its source is not set up that way.
  copy.Assign(cube);
  EXPECT_EQ(copy.CubeSize(), -3);
  EXPECT_TRUE(copy.VisibleAtRunTime());
  EXPECT_EQ(obt::Xyz(copy.EdgeColor()->Color()), (std::array<float, 3>{0, 1, 0}));
  EXPECT_FALSE(copy.Amalgamate()) << "amalgamation is not copied";
  EXPECT_TRUE(copy.ObjectStyle().Contains(osDirectDraw));
}

TEST(SpriteAndPointSetters, ClampAndCopyAsTheirRulesSay) {
  TGLSprite sprite(nullptr);
  // Values outside 0 to 1 are cut to the nearer end. The last one, 0.25, stays in the sprite and
  // is what the copy further down is expected to have.
  for (const auto& [value, expected] : std::vector<std::pair<float, float>>{{1.5f, 1}, {-0.5f, 0}, {0.25f, 0.25f}}) {
    sprite.SetAlphaChannel(value);
    EXPECT_EQ(sprite.AlphaChannel(), expected) << value;
  }
  sprite.SetSquareSize(3);
  // The square size sets width and height to 3. The half size 1.5 is also given for z, although a
  // sprite is flat, since it turns with the camera.
  EXPECT_EQ(obt::Xyz(sprite.AxisAlignedDimensionsUnscaled()), (std::array<float, 3>{1.5f, 1.5f, 1.5f}));
  sprite.SetMirrorU(true);
  sprite.SetRotation(10);
  TGLSprite copy(nullptr);
  copy.Assign(&sprite);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Rotation(), 10);
  EXPECT_EQ(copy.AlphaChannel(), 0.25f);
  EXPECT_FALSE(copy.MirrorU()) << "mirrors are not copied";
  EXPECT_TRUE(copy.ObjectStyle().Contains(osNoVisibilityCulling));

  TGLPointParameters parameters(nullptr);
  // Sizes below zero are raised to zero one by one; the order of minimum and maximum plays no part
  // here.
  parameters.SetMinSize(-1);
  parameters.SetMaxSize(-5);
  parameters.SetFadeTresholdSize(-2);
  EXPECT_EQ(parameters.MinSize(), 0);
  EXPECT_EQ(parameters.MaxSize(), 0);
  EXPECT_EQ(parameters.FadeTresholdSize(), 0);

  TGLPoints points(nullptr);
  ASSERT_EQ(points.Positions()->Count(), 1) << "a new cloud has one point at the origin";
  points.Positions()->Add(1.0f, 2.0f, 3.0f);
  points.SetSize(7);
  TGLPoints pointsCopy(nullptr);
  pointsCopy.Assign(&points);
  // The origin point that the copy started with is replaced, not added to: the result is the
  // source's two points, not three.
  EXPECT_EQ(pointsCopy.Positions()->Count(), 2);
  EXPECT_EQ(pointsCopy.Size(), 7);
}

TEST_F(ObjectsStream, TheFiveClassesAreKnownByName) {
  for (const char* name : {"TGLDummyCube", "TGLPlane", "TGLSprite", "TGLPoints", "TGLLines"})
    EXPECT_NE(FindSceneClass(QString::fromLatin1(name)), nullptr) << name;
}

// The programs' 3D start-up registers the five objects, so a scene file that
// holds them reads without a registration of its own (run it on its own: the
// test above registers them for the whole process).
TEST(ObjectsStartUp, TheProgramsStartUpRegistersTheFiveObjects) {
  // This is a plain TEST, because the SetUp of ObjectsStream would itself make the registration
  // that is checked here.
  EngineStartup();
  SceneGraphStartup();
  for (const char* name : {"TGLDummyCube", "TGLPlane", "TGLSprite", "TGLPoints", "TGLLines"})
    EXPECT_NE(FindSceneClass(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(ObjectsStream, ObjectsAtTheirDefaultsWriteOnlyWhatIsAlwaysStored) {
  obt::TFiveObjects five;
  const TStreamObject tree = five.Tree();
  ASSERT_EQ(tree.Children.size(), 5u);
  // One row for each child, in the order of TFiveObjects. The plane and the sprite store these
  // properties even at their defaults, and in different orders: height first for the plane, width
  // first for the sprite.
  const std::vector<std::vector<std::string>> expected = {
      {},
      {"Height", "Width", "XOffset", "YOffset"},
      {"Width", "Height", "Rotation"},
      {},
      {},
  };
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(obt::NamesOf(tree.Children[i]), expected[i]) << tree.Children[i].ClassName.toStdString();
}

TEST_F(ObjectsStream, PointParamsAreStoredAsThreeSinglesOnlyOffTheirDefaults) {
  obt::TFiveObjects five;
  EXPECT_EQ(obt::Find(five.Tree().Children[3], "PointParameters.PointParams"), nullptr);
  // One value off its default is enough to have the whole group written.
  five.points->PointParameters()->SetMaxSize(64);
  const TStreamObject tree = five.Tree();
  EXPECT_EQ(obt::NamesOf(tree.Children[3]), (std::vector<std::string>{"PointParameters.PointParams"}));
  const TStreamProperty* params = obt::Find(tree.Children[3], "PointParameters.PointParams");
  ASSERT_NE(params, nullptr);
  // Three singles of four bytes make 12. The size is asserted first, because the copy below reads
  // that many bytes.
  ASSERT_EQ(params->Value.Bytes.size(), 12);
  float sizes[3];
  std::memcpy(sizes, params->Value.Bytes.constData(), sizeof sizes);
  // The order is minimum, maximum, fade threshold. Just the maximum was changed, so 0 and 1 are
  // the defaults of the other two.
  EXPECT_EQ((std::array<float, 3>{sizes[0], sizes[1], sizes[2]}), (std::array<float, 3>{0, 64, 1}));
}

TEST_F(ObjectsStream, ANodeColourIsStoredOnlyWhereItDiffersFromTheNodeColour) {
  obt::TFiveObjects five;
  // The two nodes each show one rule: the first is off the origin in x and keeps the common
  // colour, the second sits at the origin with a colour of its own.
  five.lines->AddNode(1, 0, 0);
  five.lines->AddNode(0, 0, 0);
  TGLColor red(nullptr);
  red.SetColor(1, 0, 0, 1);
  five.lines->Nodes()->Items(1)->SetColor(&red);
  const TStreamObject tree = five.Tree();
  const TStreamProperty* nodes = obt::Find(tree.Children[4], "Nodes");
  ASSERT_NE(nodes, nullptr);
  ASSERT_EQ(nodes->Value.Items.size(), 2u);
  std::vector<std::vector<std::string>> names;
  for (const auto& item : nodes->Value.Items) {
    names.emplace_back();
    for (const TStreamProperty& p : item) names.back().push_back(p.Name.toStdString());
  }
  // Coordinates of zero are left out, so the first node stores X alone. The second has no
  // coordinate to store and writes just its colour.
  EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"X"}, {"Color.Color"}}));
}

TEST_F(ObjectsStream, OffDefaultValuesReadBackFromBinaryAndTextFiles) {
  obt::TFiveObjects original;
  original.ChangeAll();
  // Taken once, so both copies below load the same bytes and the second can be compared with them.
  const QByteArray bytes = original.Saved();
  {
    obt::TFiveObjects copy;
    TMemoryStream stream(bytes);
    copy.scene->LoadFromStream(stream);
    // ExpectAllChanged alters the node colour of the scene it checks, so this copy is of no use
    // for the byte comparison, which loads a fresh one.
    obt::ExpectAllChanged(copy);
  }
  {
    obt::TFiveObjects copy;
    TMemoryStream stream(bytes);
    copy.scene->LoadFromStream(stream);
    // Equal bytes also cover what ExpectAllChanged does not look at. They are compared as hex, so
    // that a failure prints something readable.
    EXPECT_EQ(copy.Saved().toHex().toStdString(), bytes.toHex().toStdString()) << "read and written the same way";
  }
  const QString path = folder.filePath(QStringLiteral("five.txt"));
  original.scene->SaveToTextFile(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // A few lines stand for the kinds of value in the text form: an object header, a number, a set
  // in brackets, a Boolean and enumeration names.
  for (const char* line : {"object Plane: TGLPlane", "XTiles = 3", "Style = [psTileTexture]", "MirrorU = True",
                           "Style = psSmoothAdditive", "SplineMode = lsmCubicSpline", "NodesAspect = lnaCube",
                           "CamInvarianceMode = cimPosition", "LinePattern = 3855"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
  obt::TFiveObjects copy;
  copy.scene->LoadFromTextFile(path);
  // The text file has to bring back the same values as the binary stream, so the same checks are
  // used for both.
  obt::ExpectAllChanged(copy);
}
