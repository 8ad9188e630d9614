// Scene objects in space: the local, absolute and inverse matrices, the
// stale-marking walk, matrix writes, absolute vectors, and every movement.

#include "engine3d/vector_geometry.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace scene_placement_test {

// All four components count, so a result with w = 1 fails where a vector with w = 0 is expected. A
// tolerance of 0 demands exact equality, and the checks below use it where a value must pass
// through without arithmetic.
void ExpectVector(const TVector4f& actual, const TVector4f& expected, float tolerance, const std::string& what) {
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(actual.V[i], expected.V[i], tolerance) << what << " component " << i;
}

void ExpectMatrix(const TMatrix4f& actual, const TMatrix4f& expected, float tolerance, const std::string& what) {
  for (int r = 0; r < 4; ++r) ExpectVector(actual.V[r], expected.V[r], tolerance, what + " row " + std::to_string(r));
}

// Vectors are rows here, with the translation in the last row, so the product applies a first and
// then b. Swapping the arguments gives a different matrix as soon as one factor turns and the
// other moves.
TMatrix4f Product(const TMatrix4f& a, const TMatrix4f& b) {
  TMatrix4f out;
  MultiplyMatrices(a, b, out);
  return out;
}

TVector4f V4(float x, float y, float z, float w) { return TVector4f{{{x, y, z, w}}}; }

// Leaves w out, so a point with w = 1 measures the same as the vector with equal x, y and z.
float Length(const TVector4f& v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

// A chain of placed nodes: translated, turned, pitched and scaled at each level.
std::vector<TGLBaseSceneObject*> PlacedChain(TComponent* owner, TGLBaseSceneObject* top, int depth, bool unitScale) {
  std::vector<TGLBaseSceneObject*> nodes;
  TGLBaseSceneObject* parent = top;
  for (int i = 0; i < depth; ++i) {
    auto* node = new TGLBaseSceneObject(owner);
    // The node is linked before it is placed, so the placement is written relative to a parent
    // that is already set. Level 0 gets position (1, 0, 0.5), turn 20 and pitch -15; level 1 gets
    // (2, -2, 0.5), 27 and -12. No two levels share a matrix, so using the wrong ancestor shows.
    parent->AddChild(node);
    node->Position()->SetPoint(1.0f + i, -2.0f * i, 0.5f);
    node->Turn(20.0f + 7 * i);
    node->Pitch(-15.0f + 3 * i);
    // The factors differ per axis, level 0 having (1.5, 0.5, 2). Below a turned parent this makes
    // the absolute axes skewed, so an inverse that merely transposes the rotation would fail.
    if (!unitScale) node->Scale()->SetVector(1.5f + 0.25f * i, 0.5f, 2.0f);
    nodes.push_back(node);
    parent = node;
  }
  return nodes;
}

}  // namespace scene_placement_test

namespace spt = scene_placement_test;

// Each axis row carries its own scale factor: Left times 2 gives (0, 0, -2), Up times 3 gives (0,
// 3, 0) and Direction times 4 gives (4, 0, 0). The position row is not scaled.
TEST(SceneObjectMatrices, LocalMatrixRowsAreLeftUpDirectionAndPosition) {
  TComponent form(nullptr);
  auto* node = new TGLBaseSceneObject(&form);
  node->Position()->SetPoint(1, 2, 3);
  node->Scale()->SetVector(2, 3, 4);
  node->Direction()->SetVector(1, 0, 0);
  const TMatrix4f m = node->Matrix();
  // Up stays (0, 1, 0); Left = Up x Direction = (0, 0, -1).
  spt::ExpectMatrix(m, TMatrix4f{0, 0, -2, 0, 0, 3, 0, 0, 4, 0, 0, 0, 1, 2, 3, 1}, 1e-6f, "local");
  // Reading the matrix has rebuilt it, which clears the flag. The check must follow that read.
  EXPECT_FALSE(node->Changes().Contains(ocTransformation));
}

// The root of a stage adds nothing to its children: though it is moved to (10, 20, 30) and turned,
// the child stays at (1, 2, 3) in absolute space. The tolerance of 0 requires the same matrix, not
// one multiplied by something close to identity.
TEST(SceneObjectMatrices, AChildOfAMovedRootKeepsItsLocalMatrixAsAbsolute) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  scene->Objects()->Position()->SetPoint(10, 20, 30);
  scene->Objects()->Turn(45);
  auto* child = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  child->Position()->SetPoint(1, 2, 3);
  child->Roll(30);
  spt::ExpectMatrix(child->AbsoluteMatrix(), child->Matrix(), 0, "absolute");
  spt::ExpectMatrix(spt::Product(child->InvAbsoluteMatrix(), child->AbsoluteMatrix()), IdentityHmgMatrix, 1e-5f,
                    "inverse x absolute");
}

TEST(SceneObjectMatrices, AbsoluteIsLocalTimesParentAndTheInverseUndoesIt) {
  for (bool unitScale : {true, false}) {
    TComponent form(nullptr);
    // This top node belongs to no stage, so its own placement does enter the absolute matrices
    // below it, unlike that of a stage's root.
    auto* top = new TGLBaseSceneObject(&form);
    top->Position()->SetPoint(-3, 4, 5);
    top->Turn(-30);
    if (!unitScale) top->Scale()->SetVector(2, 2, 0.5f);
    const auto chain = spt::PlacedChain(&form, top, 5, unitScale);
    TGLBaseSceneObject* parent = top;
    // Walks from the top down, so each node is compared with a parent whose absolute matrix has
    // already been checked, and the first failing level is the one that went wrong.
    for (TGLBaseSceneObject* node : chain) {
      const std::string what = unitScale ? "unit scale" : "scaled";
      spt::ExpectMatrix(node->AbsoluteMatrix(), spt::Product(node->Matrix(), parent->AbsoluteMatrix()), 1e-4f, what);
      spt::ExpectMatrix(spt::Product(node->InvAbsoluteMatrix(), node->AbsoluteMatrix()), IdentityHmgMatrix, 1e-5f,
                        what + " inverse");
      parent = node;
    }
    // A point carried out and back.
    const TVector4f p = spt::V4(0.25f, -1, 2, 1);
    // The point passes through six placements, the top's and the five of the chain, and back, so
    // the tolerance is wider than for one inverse.
    spt::ExpectVector(chain.back()->AbsoluteToLocal(chain.back()->LocalToAbsolute(p)), p, 1e-4f, "round trip");
  }
}

TEST(SceneObjectMatrices, AMovedParentMarksItsDescendantsInOneWalk) {
  TComponent form(nullptr);
  auto* top = new TGLBaseSceneObject(&form);
  std::vector<TGLBaseSceneObject*> all;
  // Ten children with 99 grandchildren each: 1000 descendants.
  for (int i = 0; i < 10; ++i) {
    auto* child = new TGLBaseSceneObject(&form);
    top->AddChild(child);
    all.push_back(child);
    for (int j = 0; j < 99; ++j) {
      auto* grandchild = new TGLBaseSceneObject(&form);
      child->AddChild(grandchild);
      grandchild->Position()->SetPoint(static_cast<float>(j), 0, 0);
      all.push_back(grandchild);
    }
  }
  // Reading every absolute matrix first makes them all current. Without this the nodes could still
  // be stale from their setup, and the move would have nothing to mark.
  for (TGLBaseSceneObject* node : all) (void)node->AbsoluteMatrix();
  const uint64_t before = TGLBaseSceneObject::MarkMatricesStaleVisits();
  top->Move(2);
  // The counter is shared by all objects, so only differences mean anything. The walk visits the
  // moved node and its 1000 descendants, once each.
  EXPECT_EQ(TGLBaseSceneObject::MarkMatricesStaleVisits() - before, 1001u);
  // Stops at the first unmarked node instead of reporting up to a thousand failures.
  for (TGLBaseSceneObject* node : all) ASSERT_TRUE(node->Changes().Contains(ocAbsoluteMatrix));
  (void)top->Matrix();  // the parent's own local matrix is rebuilt, the descendants stay stale
  const uint64_t second = TGLBaseSceneObject::MarkMatricesStaleVisits();
  top->Move(2);
  // The walk ends at once because the top's absolute matrix is still stale from the first move.
  // This relies on the rule that below a stale node everything is stale too, so code that
  // refreshes a node must refresh its ancestors first.
  EXPECT_EQ(TGLBaseSceneObject::MarkMatricesStaleVisits() - second, 0u);
  // Skipping the second walk must not lose the second move: z is 2 + 2 = 4, and x is 98, the place
  // of the last grandchild.
  EXPECT_FLOAT_EQ(all.back()->AbsolutePosition().Z, 4);
  EXPECT_FLOAT_EQ(all.back()->AbsolutePosition().X, 98);
}

TEST(SceneObjectMatrices, WritingAScaledMatrixGivesUnitAxesAndRowLengths) {
  TComponent form(nullptr);
  auto* node = new TGLBaseSceneObject(&form);
  TMatrix4f rotation;
  MakeAxisRotationMatrix(TVector3f{{{1, 1, 0}}}, 0.7f, rotation);
  TMatrix4f m = rotation;
  // Scales the rows, not the columns, so each axis keeps its direction and only its length
  // changes. The w column is left at 0.
  for (int c = 0; c < 3; ++c) {
    m.X.V[c] *= 2;
    m.Y.V[c] *= 3;
    m.Z.V[c] *= 0.5f;
  }
  m.W = spt::V4(4, 5, 6, 1);
  node->SetMatrix(m);
  EXPECT_NEAR(spt::Length(node->Direction()->AsVector()), 1, 1e-6);
  EXPECT_NEAR(spt::Length(node->Up()->AsVector()), 1, 1e-6);
  // The scale is read back from the row lengths, and the axes are stored without it, which is why
  // Direction and Up have length 1 above.
  spt::ExpectVector(node->Scale()->AsVector(), spt::V4(2, 3, 0.5f, 0), 1e-5f, "scale");
  spt::ExpectVector(node->Position()->AsVector(), spt::V4(4, 5, 6, 1), 0, "position");
  spt::ExpectMatrix(node->Matrix(), m, 1e-5f, "rebuilt");
  // Writing the absolute matrix under a parent stores it relative to the parent.
  auto* parent = new TGLBaseSceneObject(&form);
  parent->Position()->SetPoint(1, 1, 1);
  parent->Turn(90);
  auto* child = new TGLBaseSceneObject(&form);
  parent->AddChild(child);
  // The parent is turned and moved but not scaled, so the child's local rows stay perpendicular
  // and can be held as unit axes with a scale. A parent with unequal scale factors could call for
  // a skewed local matrix, which axes and scale cannot express.
  child->SetAbsoluteMatrix(m);
  spt::ExpectMatrix(child->AbsoluteMatrix(), m, 1e-5f, "absolute write");
}

TEST(SceneObjectMatrices, ZeroDirectionOrUpWritesAreIgnoredAndAxesStayOrthonormal) {
  TComponent form(nullptr);
  auto* node = new TGLBaseSceneObject(&form);
  node->Direction()->SetVector(1, 1, 0);
  const TVector4f before = node->Direction()->AsVector();
  TGLCoordinates3 zero(nullptr, NullHmgVector, CsVector);
  // Assigning a zero vector through the setter leaves the axis as it was. Writing zeros into the
  // node's own coordinates acts differently, as the last check of this test shows.
  node->SetDirection(&zero);
  node->SetUp(&zero);
  spt::ExpectVector(node->Direction()->AsVector(), before, 0, "direction");
  const float r = std::sqrt(0.5f);
  spt::ExpectVector(before, spt::V4(r, r, 0, 0), 1e-6f, "normalized direction");
  // Up started at (0, 1, 0), which is not perpendicular to (1, 1, 0), so writing Direction must
  // have tilted it.
  const TVector4f up = node->Up()->AsVector();
  EXPECT_NEAR(up.X * before.X + up.Y * before.Y + up.Z * before.Z, 0, 1e-6);
  EXPECT_NEAR(spt::Length(up), 1, 1e-6);
  // A direction along Up falls back on another axis.
  node->Direction()->SetVector(0, 0, 1);
  // The axis written last wins: (0, 0, 2) is normalized to (0, 0, 1) and Direction has to give
  // way. Which axis it falls back on is left open; it need only be of unit length and
  // perpendicular to Up.
  node->Up()->SetVector(0, 0, 2);
  spt::ExpectVector(node->Up()->AsVector(), spt::V4(0, 0, 1, 0), 1e-6f, "up");
  const TVector4f d = node->Direction()->AsVector();
  EXPECT_NEAR(d.Z, 0, 1e-6);
  EXPECT_NEAR(spt::Length(d), 1, 1e-6);
  // A zero-length Direction in the coordinates becomes +Z.
  node->Direction()->SetVector(0, 0, 0);
  spt::ExpectVector(node->Direction()->AsVector(), spt::V4(0, 0, 1, 0), 1e-6f, "zero direction");
}

// Move, Lift and Slide follow the node's own axes, while Translate adds its numbers to the
// position as they stand. With Direction turned to +X the two kinds differ: Move(2) ends at (2, 0,
// 0), Translate(1, 2, 3) at (1, 2, 3).
TEST(SceneObjectMovement, StepsAlongTheOwnAxes) {
  struct Case {
    const char* what;
    std::function<void(TGLBaseSceneObject*)> op;
    TVector4f position;
  };
  // Direction (1, 0, 0), Up (0, 1, 0): Right = Direction x Up = (0, 0, 1).
  const std::vector<Case> cases = {
      {"move", [](TGLBaseSceneObject* n) { n->Move(2); }, spt::V4(2, 0, 0, 1)},
      {"lift", [](TGLBaseSceneObject* n) { n->Lift(-3); }, spt::V4(0, -3, 0, 1)},
      {"slide", [](TGLBaseSceneObject* n) { n->Slide(4); }, spt::V4(0, 0, 4, 1)},
      {"translate", [](TGLBaseSceneObject* n) { n->Translate(1, 2, 3); }, spt::V4(1, 2, 3, 1)},
  };
  for (const Case& c : cases) {
    TComponent form(nullptr);
    auto* node = new TGLBaseSceneObject(&form);
    node->Direction()->SetVector(1, 0, 0);
    c.op(node);
    spt::ExpectVector(node->Position()->AsVector(), c.position, 1e-6f, c.what);
    spt::ExpectVector(node->AbsolutePosition(), c.position, 1e-6f, c.what);
  }
}

TEST(SceneObjectMovement, PitchTurnAndRollComeBackAndTrackTheirAngle) {
  struct Case {
    const char* what;
    std::function<void(TGLBaseSceneObject*, float)> op;
    int component;
  };
  const std::vector<Case> cases = {
      {"pitch", [](TGLBaseSceneObject* n, float a) { n->Pitch(a); }, 0},
      {"turn", [](TGLBaseSceneObject* n, float a) { n->Turn(a); }, 1},
      {"roll", [](TGLBaseSceneObject* n, float a) { n->Roll(a); }, 2},
  };
  for (const Case& c : cases) {
    TComponent form(nullptr);
    auto* node = new TGLBaseSceneObject(&form);
    c.op(node, 10);
    const TVector4f d = node->Direction()->AsVector(), u = node->Up()->AsVector();
    EXPECT_NEAR(d.X * u.X + d.Y * u.Y + d.Z * u.Z, 0, 1e-6) << c.what;
    // A pitch or turn by 10 degrees tips Direction away from z, leaving cos 10 = 0.985, whereas a
    // roll spins about Direction and leaves it at 1.
    EXPECT_NEAR(std::fabs(d.Z), c.component == 2 ? 1 : std::cos(10 * std::numbers::pi / 180), 1e-6) << c.what;
    c.op(node, -10);
    spt::ExpectVector(node->Direction()->AsVector(), ZHmgVector, 1e-6f, c.what);
    spt::ExpectVector(node->Up()->AsVector(), YHmgVector, 1e-6f, c.what);
  }
  // The pitch angle follows Direction's elevation and comes back to 0.
  TComponent pitchForm(nullptr);
  auto* pitched = new TGLBaseSceneObject(&pitchForm);
  pitched->Pitch(10);
  EXPECT_NEAR(std::fabs(pitched->PitchAngle()), 10, 1e-4);
  pitched->Pitch(-10);
  EXPECT_NEAR(pitched->PitchAngle(), 0, 1e-4);
  // Pitching by 90 degrees turns Direction onto the old Up or its opposite.
  TComponent form(nullptr);
  auto* node = new TGLBaseSceneObject(&form);
  node->Pitch(90);
  EXPECT_NEAR(std::fabs(node->Direction()->Y()), 1, 1e-6);
  EXPECT_NEAR(std::fabs(node->PitchAngle()), 90, 1e-3);
}

TEST(SceneObjectMovement, AngleWritesWrapIntoHalfTurnsAndAnEqualWriteDoesNothing) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* node = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  // 190 - 360 = -170 is what gets stored.
  node->SetPitchAngle(190);
  EXPECT_FLOAT_EQ(node->PitchAngle(), -170);
  // The axes turned by -190 degrees about Right: Direction (0, sin 190, cos 190) up to sign.
  EXPECT_NEAR(node->Direction()->Z(), std::cos(190 * std::numbers::pi / 180), 1e-5);
  const TVector4f direction = node->Direction()->AsVector();
  (void)node->Matrix();
  // The stored angle is already -170, so this write must be recognised as equal. The matrix was
  // read just before to clear the flag, otherwise the check on it would prove nothing.
  node->SetPitchAngle(-170);
  spt::ExpectVector(node->Direction()->AsVector(), direction, 0, "unchanged");
  EXPECT_FALSE(node->Changes().Contains(ocTransformation)) << "an equal value changes nothing";
  struct Case {
    float written, stored;
  };
  // Whole turns are taken off or added: -725 + 720 = -5 and -190 + 360 = 170. The upper end is
  // kept, so 540 becomes 180 and not -180.
  for (const Case& c : std::vector<Case>{{370, 10}, {-190, 170}, {540, 180}, {-725, -5}, {180, 180}}) {
    node->SetTurnAngle(c.written);
    EXPECT_FLOAT_EQ(node->TurnAngle(), c.stored) << c.written;
  }
  // While loading only the stored angle changes.
  node->SetLoading(true);
  const TVector4f up = node->Up()->AsVector();
  node->SetRollAngle(45);
  node->SetLoading(false);
  EXPECT_FLOAT_EQ(node->RollAngle(), 45);
  spt::ExpectVector(node->Up()->AsVector(), up, 0, "loading leaves the axes");
}

TEST(SceneObjectMovement, ResetAndPitchTurnRollBuildsTheRotationFromScratch) {
  TComponent form(nullptr);
  auto* node = new TGLBaseSceneObject(&form);
  node->Position()->SetPoint(1, 2, 3);
  node->Scale()->SetVector(2, 2, 2);
  node->Roll(33);
  node->Turn(12);
  node->ResetRotations();
  // Only the rotation is reset: the scale 2 stays on the diagonal and the position in the last
  // row. The match is exact because the axes are set anew, not turned back.
  spt::ExpectMatrix(node->Matrix(), TMatrix4f{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}, 0, "reset");
  node->ResetAndPitchTurnRoll(0, 90, 0);
  EXPECT_FLOAT_EQ(node->TurnAngle(), 90);
  EXPECT_NEAR(std::fabs(node->Direction()->X()), 1, 1e-6);
  EXPECT_NEAR(node->Up()->Y(), 1, 1e-6);
  // Starts again from unrotated axes, so the turn by 90 does not carry over, and the roll is
  // wrapped as 200 - 360 = -160.
  node->ResetAndPitchTurnRoll(0, 0, 200);
  EXPECT_FLOAT_EQ(node->RollAngle(), -160);
}

TEST(SceneObjectMovement, PointToFacesTheTargetUnderARotatedParent) {
  TComponent form(nullptr);
  auto* parent = new TGLBaseSceneObject(&form);
  parent->Turn(90);
  parent->Position()->SetPoint(5, 0, 0);
  auto* node = new TGLBaseSceneObject(&form);
  parent->AddChild(node);
  auto* target = new TGLBaseSceneObject(&form);
  target->Position()->SetPoint(5, 0, 10);
  // The node stands at (5, 0, 0) and the target at (5, 0, 10), so the absolute direction is +Z.
  // The parent is turned by 90 degrees, so storing that direction without converting it to the
  // parent's space would leave the node facing along x.
  node->PointTo(target, YHmgVector);
  spt::ExpectVector(node->AbsoluteDirection(), spt::V4(0, 0, 1, 0), 1e-5f, "absolute direction");
  spt::ExpectVector(node->AbsoluteUp(), spt::V4(0, 1, 0, 0), 1e-5f, "absolute up");
}

TEST(SceneObjectMovement, RotateAbsoluteTurnsAboutTheWorldAxes) {
  TComponent form(nullptr);
  auto* node = new TGLBaseSceneObject(&form);
  node->RotateAbsolute(0, 90, 0);
  EXPECT_NEAR(std::fabs(node->AbsoluteDirection().X), 1, 1e-5);
  EXPECT_NEAR(node->AbsoluteUp().Y, 1, 1e-5);
  auto* other = new TGLBaseSceneObject(&form);
  other->RotateAbsolute(XVector, 90);
  EXPECT_NEAR(std::fabs(other->AbsoluteDirection().Y), 1, 1e-5);
  // A zero angle must leave the orientation as the previous rotation left it.
  other->RotateAbsolute(XVector, 0);
  EXPECT_NEAR(std::fabs(other->AbsoluteDirection().Y), 1, 1e-5);
}

TEST(SceneObjectMovement, OrbitingKeepsTheDistanceAndStopsShortOfThePole) {
  TComponent form(nullptr);
  auto* centre = new TGLBaseSceneObject(&form);
  centre->Position()->SetPoint(1, 1, 1);
  auto* node = new TGLBaseSceneObject(&form);
  node->Position()->SetPoint(1, 1, 11);
  node->MoveObjectAround(centre, 0, 0);
  spt::ExpectVector(node->Position()->AsVector(), spt::V4(1, 1, 11, 1), 1e-4f, "no motion");
  node->MoveObjectAround(centre, 0, 90);
  EXPECT_NEAR(node->DistanceTo(centre), 10, 1e-4);
  EXPECT_NEAR(node->Position()->Y(), 1, 1e-4) << "a turn stays on the equator";
  // From the equator the pole is 90 degrees away, so 170 degrees would pass over it. The motion is
  // cut off 0.025 radians, about 1.4 degrees, short of it.
  node->MoveObjectAround(centre, 170, 0);
  EXPECT_NEAR(node->DistanceTo(centre), 10, 1e-4);
  const TVector4f offset = {{{node->Position()->X() - 1, node->Position()->Y() - 1, node->Position()->Z() - 1, 0}}};
  const float angleFromUp = std::acos(offset.Y / spt::Length(offset));
  // Takes the distance to the nearer pole, so the check holds whichever way a positive pitch
  // leads.
  const float gap = std::min(angleFromUp, std::numbers::pi_v<float> - angleFromUp);
  EXPECT_NEAR(gap, 0.025f, 1e-4);
  // Squaring magnifies the error: 1e-4 on a distance of 10 becomes about 2e-3 on 100, hence the
  // looser tolerance.
  EXPECT_NEAR(node->SqrDistanceTo(centre), 100, 1e-2);
  node->MoveObjectAround(nullptr, 10, 10);
  EXPECT_EQ(node->DistanceTo(nullptr), 0);
}

TEST(SceneObjectMovement, OrbitingAllAroundFacesTheCentre) {
  TComponent form(nullptr);
  auto* centre = new TGLBaseSceneObject(&form);
  auto* node = new TGLBaseSceneObject(&form);
  node->Position()->SetPoint(0, 0, 5);
  node->MoveObjectAllAround(centre, 0, 90);
  EXPECT_NEAR(node->DistanceTo(centre), 5, 1e-4);
  EXPECT_NEAR(node->Position()->Y(), 0, 1e-4);
  // With the centre at the origin, the negated position divided by the distance 5 is the unit
  // vector towards it.
  const TVector4f toCentre = {{{-node->Position()->X() / 5, -node->Position()->Y() / 5, -node->Position()->Z() / 5, 0}}};
  spt::ExpectVector(node->AbsoluteDirection(), toCentre, 1e-4f, "faces the centre");
  // Over the pole: no clamp, Up turns along.
  node->MoveObjectAllAround(centre, 120, 0);
  EXPECT_NEAR(node->DistanceTo(centre), 5, 1e-4);
  const TVector4f d = node->AbsoluteDirection(), u = node->AbsoluteUp();
  EXPECT_NEAR(d.X * u.X + d.Y * u.Y + d.Z * u.Z, 0, 1e-4);
}

TEST(SceneObjectMatrices, AbsoluteVectorsReadAndWriteThroughTheParent) {
  TComponent form(nullptr);
  auto* parent = new TGLBaseSceneObject(&form);
  parent->Position()->SetPoint(10, 0, 0);
  parent->Scale()->SetVector(2, 2, 2);
  auto* node = new TGLBaseSceneObject(&form);
  parent->AddChild(node);
  node->SetAbsoluteAffinePosition(TVector3f{{{12, 4, 0}}});
  // The write is taken back through the parent: (12 - 10) / 2 = 1 and 4 / 2 = 2.
  spt::ExpectVector(node->Position()->AsVector(), spt::V4(1, 2, 0, 1), 1e-6f, "local position");
  spt::ExpectVector(node->AbsolutePosition(), spt::V4(12, 4, 0, 1), 1e-5f, "absolute position");
  spt::ExpectVector(node->AbsoluteScale(), spt::V4(2, 2, 2, 0), 1e-6f, "absolute scale");
  // The x vector keeps the parent's scale of 2, while the right and left vectors below are brought
  // to unit length.
  spt::ExpectVector(node->AbsoluteXVector(), spt::V4(2, 0, 0, 0), 1e-6f, "x vector");
  spt::ExpectVector(node->AbsoluteRight(), spt::V4(1, 0, 0, 0), 1e-6f, "right");
  spt::ExpectVector(node->AbsoluteLeft(), spt::V4(-1, 0, 0, 0), 1e-6f, "left");
  node->SetAbsoluteAffineDirection(TVector3f{{{1, 0, 0}}});
  spt::ExpectVector(node->AbsoluteDirection(), spt::V4(1, 0, 0, 0), 1e-6f, "direction");
  spt::ExpectVector(node->Right(), spt::V4(0, 0, 1, 0), 1e-6f, "own right");
  spt::ExpectVector(node->LeftVector(), spt::V4(0, 0, -1, 0), 1e-6f, "own left");
  // A vector with w = 0 is not translated; a three-component one is a point.
  spt::ExpectVector(node->LocalToAbsolute(spt::V4(0, 1, 0, 0)), spt::V4(0, 2, 0, 0), 1e-6f, "vector");
  const TVector3f p = node->LocalToAbsolute(TVector3f{{{0, 1, 0}}});
  // The local y axis is scaled by 2 and added to the node's place (12, 4, 0), giving y = 4 + 2 =
  // 6.
  EXPECT_NEAR(p.X, 12, 1e-5);
  EXPECT_NEAR(p.Y, 6, 1e-5);
}
