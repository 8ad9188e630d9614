// Matrices with row vectors: builders, products and inverses, projection to
// and from the window, the frustum, rays and the decomposition of a matrix.

#include "engine3d/vector_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace matrix_geometry_test {

// The tests feed small matrices to the engine's functions and compare the results with numbers
// worked by hand, with a second way of reaching the same matrix, or with an inverse that must undo
// them. A point is a row on the left of the matrix, so in Product(a, b) a acts first and the
// translation sits in row W. The tests share no state and can run in any order. Exact comparisons
// are used where the values come out exactly in float, tolerances where sines, roots or divisions
// round.
void ExpectNear(const TVector3f& a, const TVector3f& b, double tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.V[i], b.V[i], tolerance) << "component " << i;
}

// A tolerance of 0 asks for equal values but still lets -0 match 0.
void ExpectMatrixNear(const TMatrix4f& a, const TMatrix4f& b, double tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.V[r].V[c], b.V[r].V[c], tolerance) << r << "," << c;
}

// Rotations about one axis for row vectors, written out here so that the
// decomposition is checked against matrices it did not build.
TMatrix4f RotationX(float a) {
  // Row i is the image of axis i: row 1, (0, c, s), turns Y towards Z.
  const float c = std::cos(a), s = std::sin(a);
  return TMatrix4f{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}
TMatrix4f RotationY(float a) {
  // Row 0 is (c, 0, -s), so a positive angle turns X towards -Z.
  const float c = std::cos(a), s = std::sin(a);
  return TMatrix4f{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
TMatrix4f RotationZ(float a) {
  // Row 0 is (c, s, 0), so a positive angle turns X towards Y.
  const float c = std::cos(a), s = std::sin(a);
  return TMatrix4f{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Returns by value so that products nest; out is a separate matrix, so neither operand is
// overwritten while it is being read.
TMatrix4f Product(const TMatrix4f& a, const TMatrix4f& b) {
  TMatrix4f out;
  MultiplyMatrices(a, b, out);
  return out;
}

TEST(MatrixGeometry, RowVectorsApplyTheLeftMatrixFirst) {
  TMatrix4f scale, translate;
  MakeScalingMatrix(TVector3f{2, 3, 4}, scale);
  MakeTranslationMatrix(TVector3f{10, 20, 30}, translate);
  TVector3f p;
  // Scaled first: (2, 3, 4) + (10, 20, 30) = (12, 23, 34).
  TransformAffinePoint(TVector3f{1, 1, 1}, Product(scale, translate), p);
  EXPECT_TRUE(AffineVectorsEqual(p, TVector3f{12, 23, 34}));
  // Moved first, so the offset is scaled too: (11, 21, 31) times (2, 3, 4) = (22, 63, 124).
  TransformAffinePoint(TVector3f{1, 1, 1}, Product(translate, scale), p);
  EXPECT_TRUE(AffineVectorsEqual(p, TVector3f{22, 63, 124}));
  TMatrix4f st;
  MakeScaleTranslationMatrix(TVector3f{2, 3, 4}, TVector3f{10, 20, 30}, st);
  EXPECT_TRUE(MatricesEqual(st, Product(scale, translate)));

  TVector4f v;
  // The X axis picks out row 0 of the matrix, which at a quarter turn is (0, 1, 0, 0).
  TransformHmgVector(TVector4f{1, 0, 0, 0}, RotationZ(std::numbers::pi_v<float> / 2), v);
  EXPECT_NEAR(v.Y, 1, 1e-7);
  TMatrix4f z;
  MakeRotationMatrixZ(std::numbers::pi_v<float> / 2, z);
  ExpectMatrixNear(z, RotationZ(std::numbers::pi_v<float> / 2), 1e-7);
  // The axis has length 5, so it must not need to be a unit vector. Only the size of Y is checked,
  // which leaves the sense of the turn open.
  MakeAxisRotationMatrix(TVector3f{0, 0, 5}, std::numbers::pi_v<float> / 2, z);
  TransformHmgVector(TVector4f{1, 0, 0, 1}, z, v);
  EXPECT_NEAR(v.X, 0, 1e-7);
  EXPECT_NEAR(std::fabs(v.Y), 1, 1e-7);
  TVector3f y;
  // The same sense as RotationY: at a quarter turn its row 0 is (0, 0, -1).
  RotateAffineVectorAroundY(TVector3f{1, 0, 0}, std::numbers::pi_v<float> / 2, y);
  ExpectNear(y, TVector3f{0, 0, -1}, 1e-7);
}

TEST(MatrixGeometry, AliasSafeProductEqualsAFreshOne) {
  TMatrix4f a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const TMatrix4f b{0.5f, -1, 2, 0, 3, 1, 0, 1, -2, 0, 1, 4, 1, 1, 1, 1};
  TMatrix4f fresh;
  MultiplyMatrices(a, b, fresh);
  // The output is the left operand here and the right operand further down; each would spoil the
  // product if rows were written while still needed.
  MultiplyMatricesAliasSafe(a, b, a);
  EXPECT_TRUE(MatricesEqual(a, fresh));
  // Row 0 of the product: (1, 2, 3, 4) x b.
  EXPECT_EQ(fresh.X.X, 0.5f + 6 - 6 + 4);
  TMatrix4f c = b;
  MultiplyMatricesAliasSafe(fresh, c, c);
  EXPECT_TRUE(MatricesEqual(c, Product(fresh, b)));
}

TEST(MatrixGeometry, InversesAndDeterminants) {
  // Two rotations, then a uniform scale of 2 with a translation. The rotations have determinant 1,
  // so the whole has 2 * 2 * 2 = 8.
  const TMatrix4f m = Product(Product(RotationX(0.3f), RotationZ(1.1f)), TMatrix4f{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, -3, 7, 1});
  TMatrix4f inverse;
  InvertMatrixTo(m, inverse);
  ExpectMatrixNear(Product(m, inverse), IdentityHmgMatrix, 1e-6);
  TMatrix4f rigid;
  // The rigid inverse must agree with the general one although m also scales by 2, so it has to
  // allow for a uniform scale.
  InvertRigidMatrix(m, rigid);
  ExpectMatrixNear(rigid, inverse, 1e-6);
  EXPECT_NEAR(MatrixDeterminant(m), 8, 1e-5);
  // 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
  EXPECT_EQ(Determinant3x3(1, 2, 3, 4, 5, 6, 7, 8, 10), -3);

  // Row 1 is twice row 0, so the determinant is 0 and no inverse exists; the matrix is then
  // replaced by the identity.
  TMatrix4f singular{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
  InvertMatrix(singular);
  EXPECT_TRUE(MatricesEqual(singular, IdentityHmgMatrix));
  TMatrix4f zeroRow = EmptyHmgMatrix;
  // rigid still holds the earlier inverse, so this also shows that the fallback to the identity is
  // written to the output.
  InvertRigidMatrix(zeroRow, rigid);
  EXPECT_TRUE(MatricesEqual(rigid, IdentityHmgMatrix));

  TMatrix4f t{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  TransposeMatrix(t);
  // Row 0, column 1 held 2 and now holds 5 from row 1, column 0.
  EXPECT_EQ(t.X.Y, 5);
  EXPECT_EQ(t.W.X, 4);
}

TEST(MatrixGeometry, OrthonormalizeAndReflect) {
  // Rows 0 and 1 lose their W and length, row 2 is rebuilt from them, row 3 reset.
  TMatrix4f m{2, 0, 0, 9, 0, 3, 0, 9, 0, 0, 0, 0, 4, 4, 4, 4};
  OrthonormalizeMatrix(m);
  EXPECT_TRUE(MatricesEqual(m, IdentityHmgMatrix));
  // Rows 0 and 1 shrink to (0, 1, 0) and (-1, 0, 0); their cross product is (0, 0, 1), so the
  // sevens in row 2 count for nothing.
  TMatrix4f turned{0, 5, 0, 1, -2, 0, 0, 1, 7, 7, 7, 7, 1, 2, 3, 4};
  OrthonormalizeMatrix(turned);
  ExpectMatrixNear(turned, TMatrix4f{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
  TMatrix4f mirror;
  // The mirror plane is z = 2, so z = 5 goes to 2 * 2 - 5 = -1 while x and y stay.
  MakeReflectionMatrix(TVector3f{0, 0, 2}, ZVector, mirror);
  TVector3f p;
  TransformAffinePoint(TVector3f{1, 1, 5}, mirror, p);
  EXPECT_TRUE(AffineVectorsEqual(p, TVector3f{1, 1, -1}));
}

TEST(MatrixGeometry, LookAtMapsTheCentreInFrontOfTheEye) {
  TMatrix4f view;
  // The view looks down -Z: the centre, 5 units from the eye, lands at z = -5.
  MakeLookAtMatrix(TVector4f{0, 0, 5, 1}, TVector4f{0, 0, 0, 1}, TVector4f{0, 1, 0, 0}, view);
  TVector3f p;
  TransformAffinePoint(TVector3f{0, 0, 0}, view, p);
  ExpectNear(p, TVector3f{0, 0, -5}, 0);
  TransformAffinePoint(TVector3f{1, 2, 0}, view, p);
  ExpectNear(p, TVector3f{1, 2, -5}, 1e-6);
  // From the X axis the view has to turn as well as move, yet the centre must again land 5 units
  // ahead on -Z.
  MakeLookAtMatrix(TVector4f{5, 0, 0, 1}, TVector4f{0, 0, 0, 1}, TVector4f{0, 1, 0, 0}, view);
  TransformAffinePoint(TVector3f{0, 0, 0}, view, p);
  ExpectNear(p, TVector3f{0, 0, -5}, 1e-6);
}

TEST(MatrixGeometry, PerspectiveLimitsItsFieldOfView) {
  struct Case {
    float Fovy, ActsAs;
  };
  // Angles above 179.9 act as 179.9 and negative ones as 0, while 60 passes unchanged.
  const Case cases[] = {{200, 179.9f}, {179.95f, 179.9f}, {-10, 0}, {60, 60}};
  for (const Case& c : cases) {
    TMatrix4f given, limited;
    MakePerspectiveMatrix(c.Fovy, 1.5f, 1, 100, given);
    MakePerspectiveMatrix(c.ActsAs, 1.5f, 1, 100, limited);
    EXPECT_TRUE(MatricesEqual(given, limited)) << c.Fovy;
  }
  TMatrix4f p;
  // With tan(45 degrees) = 1, Y.Y is 1 and X.X is 1 / 2 for the aspect. Near 1 and far 3 give Z.Z
  // = -(3 + 1) / (3 - 1) = -2 and W.Z = -2 * 3 * 1 / (3 - 1) = -3. Z.W = -1 copies -z into the
  // clip W.
  MakePerspectiveMatrix(90, 2, 1, 3, p);
  EXPECT_NEAR(p.X.X, 0.5, 1e-7);
  EXPECT_NEAR(p.Y.Y, 1, 1e-7);
  EXPECT_EQ(p.Z.Z, -2);
  EXPECT_EQ(p.Z.W, -1);
  EXPECT_EQ(p.W.Z, -3);
  EXPECT_EQ(p.W.W, 0);
  TMatrix4f o;
  // X.X is 2 / 4, Z.Z is -2 / 10 and W.Z is -(10 + 0) / 10.
  MakeOrthoMatrix(-2, 2, -1, 1, 0, 10, o);
  EXPECT_EQ(o.X.X, 0.5f);
  EXPECT_EQ(o.Z.Z, -0.2f);
  EXPECT_EQ(o.W.Z, -1);
}

TEST(MatrixGeometry, PickMatrix) {
  const TRectangle viewport{0, 0, 200, 100};
  // A pick region with zero or negative width or height gives the identity, not a division by it.
  for (const float dx : {0.0f, -1.0f}) {
    TMatrix4f m;
    MakePickMatrix(50, 50, dx, 5, viewport, m);
    EXPECT_TRUE(MatricesEqual(m, IdentityHmgMatrix)) << dx;
    MakePickMatrix(50, 50, 5, dx, viewport, m);
    EXPECT_TRUE(MatricesEqual(m, IdentityHmgMatrix)) << dx;
  }
  TMatrix4f m;
  MakePickMatrix(50, 25, 10, 5, viewport, m);
  // The scale is viewport over region: 200 / 10 across and 100 / 5 up.
  EXPECT_EQ(m.X.X, 20);
  EXPECT_EQ(m.Y.Y, 20);
  EXPECT_EQ(m.W.X, 10);   // (200 - 2 * 50) / 10
  EXPECT_EQ(m.W.Y, 10);   // (100 - 2 * 25) / 5
}

TEST(MatrixGeometry, ProjectThenUnprojectReturnsThePoint) {
  TMatrix4f view, projection, combined;
  MakeLookAtMatrix(TVector4f{3, 2, 10, 1}, TVector4f{0, 0, 0, 1}, TVector4f{0, 1, 0, 0}, view);
  MakePerspectiveMatrix(60, 4.0f / 3, 1, 50, projection);
  // View first, then projection, since points are rows on the left.
  MultiplyMatrices(view, projection, combined);
  const TRectangle viewport{10, 20, 640, 480};
  const TVector3f points[] = {{0, 0, 0}, {1, -1, 2}, {-2, 1.5f, -3}, {0.5f, 0.25f, 4}};
  for (const TVector3f& p : points) {
    TVector3f window, back;
    ASSERT_TRUE(ProjectToWindow(p, combined, viewport, window));
    EXPECT_GT(window.X, 10);
    EXPECT_LT(window.X, 650);
    EXPECT_GT(window.Z, 0);
    EXPECT_LT(window.Z, 1);
    ASSERT_TRUE(UnprojectFromWindow(window, combined, viewport, back));
    // The tolerance is wider here because the point passes through a perspective division and a
    // matrix inverse in float.
    ExpectNear(back, p, 1e-4);
  }
  // The centre of the view lands in the middle of the viewport.
  TVector3f window;
  ASSERT_TRUE(ProjectToWindow(TVector3f{0, 0, 0}, combined, viewport, window));
  EXPECT_NEAR(window.X, 10 + 320, 1e-3);
  EXPECT_NEAR(window.Y, 20 + 240, 1e-3);
}

TEST(MatrixGeometry, PointsWithNoWGiveFalse) {
  TMatrix4f projection;
  MakePerspectiveMatrix(60, 1, 1, 50, projection);
  const TRectangle viewport{0, 0, 100, 100};
  TVector3f window;
  // Clip W is -z: a point in the eye's plane has none.
  EXPECT_FALSE(ProjectToWindow(TVector3f{1, 2, 0}, projection, viewport, window));
  // On failure the output has still been written: it holds the clip X, neither divided by W nor
  // moved into the viewport.
  EXPECT_EQ(window.X, projection.X.X * 1);
  // A matrix whose last column is zero sends everything to W = 0.
  TMatrix4f flat = IdentityHmgMatrix;
  flat.W.W = 0;
  EXPECT_FALSE(ProjectToWindow(TVector3f{1, 1, 1}, flat, viewport, window));
  // The inverse of this one gives W = 2z - 1 + 1: nothing at window depth 0.
  TMatrix4f combined = IdentityHmgMatrix;
  combined.Z.W = -1;
  TVector3f back;
  EXPECT_FALSE(UnprojectFromWindow(TVector3f{30, 40, 0}, combined, viewport, back));
  // Depth 0.5 gives W = 2 * 0.5 = 1, so the same matrix now has an answer.
  EXPECT_TRUE(UnprojectFromWindow(TVector3f{30, 40, 0.5f}, combined, viewport, back));
}

TEST(MatrixGeometry, FrustumPlanesAndSpheres) {
  TMatrix4f ortho;
  MakeOrthoMatrix(-1, 1, -1, 1, 1, 10, ortho);
  TFrustum f;
  ExtractFrustumPlanes(ortho, f);
  // The plane normals point inwards: left is x + 1 >= 0, so a negative distance means beyond the
  // plane.
  EXPECT_NEAR(f.pLeft.X, 1, 1e-7);
  EXPECT_NEAR(f.pLeft.W, 1, 1e-7);
  EXPECT_NEAR(f.pRight.X, -1, 1e-7);
  EXPECT_NEAR(f.pNear.Z, -1, 1e-7);
  struct Case {
    TVector3f Center;
    float Radius;
    bool Outside;
  };
  const Case cases[] = {
      {{0, 0, -5}, 0.5f, false},  // inside
      {{3, 0, -5}, 1.0f, true},   // beyond the right plane
      {{2, 0, -5}, 1.0f, false},  // touching it
      {{0, 0, -12}, 1.0f, true},  // beyond the far plane
      {{0, 0, 0}, 0.5f, true},    // before the near plane
  };
  for (const Case& c : cases) {
    // A sphere is outside once its centre lies further than its radius beyond a plane: x = 3 gives
    // -2 against a radius of 1, while x = 2 gives exactly -1 and still counts as inside.
    EXPECT_EQ(IsSphereOutsideFrustum(c.Center, c.Radius, f), c.Outside) << c.Center.X << " " << c.Center.Z;
    EXPECT_EQ(IsSphereOutsideFrustum(TVector4f{c.Center.X, c.Center.Y, c.Center.Z, 1}, c.Radius, f), c.Outside);
  }
  // Centre 0.5 beyond the right plane, radius sqrt(3) / 2.
  EXPECT_FALSE(IsBoxSphereOutsideFrustum(TVector3f{1, -0.5f, -6}, TVector3f{2, 0.5f, -5}, f));
  // The centre is at x = 4.5, which is 3.5 beyond the right plane and far more than the radius of
  // about 0.87.
  EXPECT_TRUE(IsBoxSphereOutsideFrustum(TVector3f{4, -0.5f, -6}, TVector3f{5, 0.5f, -5}, f));
}

TEST(MatrixGeometry, RaysAndSpheres) {
  const TVector4f center{0, 0, 10, 1};
  struct Case {
    TVector4f Start, Direction;
    int Hits;
    float FirstZ, SecondZ;
  };
  const Case cases[] = {
      {{0, 0, 0, 1}, {0, 0, 1, 0}, 2, 8, 12},     // from outside: both, nearer first
      {{0, 0, 9, 1}, {0, 0, 1, 0}, 1, 12, 0},     // from inside: the exit point
      {{0, 0, 20, 1}, {0, 0, 1, 0}, 0, 0, 0},     // the sphere lies behind
      {{0, 3, 0, 1}, {0, 0, 1, 0}, 0, 0, 0},      // passes beside it
  };
  for (const Case& c : cases) {
    TVector4f i1{}, i2{};
    // The count must match before the points are read, as it tells which outputs hold a hit.
    ASSERT_EQ(IntersectRayWithSphere(c.Start, c.Direction, center, 2, i1, i2), c.Hits) << c.Start.Z;
    if (c.Hits >= 1) {
      EXPECT_EQ(i1.Z, c.FirstZ);
    }
    if (c.Hits == 2) {
      EXPECT_EQ(i2.Z, c.SecondZ);
    }
  }
}

TEST(MatrixGeometry, RaysAndPlanes) {
  const TVector4f planePoint{0, 0, 5, 1}, normal{0, 0, 1, 0};
  TVector4f hit{};
  // The direction has length 2, so a hit must not depend on a unit direction.
  EXPECT_TRUE(IntersectRayWithPlane(TVector4f{1, 2, 0, 1}, TVector4f{0, 0, 2, 0}, planePoint, normal, &hit));
  EXPECT_TRUE(HmgVectorsEqual(hit, TVector4f{1, 2, 5, 1}));
  // The plane lies behind the start. With an output this gives false, although the same ray
  // without one gives true below.
  EXPECT_FALSE(IntersectRayWithPlane(TVector4f{1, 2, 9, 1}, TVector4f{0, 0, 1, 0}, planePoint, normal, &hit));
  EXPECT_FALSE(IntersectRayWithPlane(TVector4f{1, 2, 0, 1}, TVector4f{1, 0, 0, 0}, planePoint, normal, &hit));
  // Without an output only whether the ray is not parallel.
  EXPECT_TRUE(IntersectRayWithPlane(TVector4f{1, 2, 9, 1}, TVector4f{0, 0, 1, 0}, planePoint, normal));

  TVector3f n;
  // The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), which is brought to length
  // 1.
  PlaneNormalFromPoints(TVector3f{0, 0, 0}, TVector3f{2, 0, 0}, TVector3f{0, 3, 0}, n);
  EXPECT_TRUE(AffineVectorsEqual(n, ZVector));
  TVector4f plane;
  // W is minus the normal times the point, so that points of the plane give 0: 5 - 5.
  PlaneFromPointAndNormal(TVector3f{0, 0, 5}, ZVector, plane);
  EXPECT_TRUE(HmgVectorsEqual(plane, TVector4f{0, 0, 1, -5}));
}

TEST(MatrixGeometry, DecomposeReturnsScaleRotationAndTranslation) {
  const float ax = 0.3f, ay = -0.5f, az = 1.2f;
  TMatrix4f scale, translate;
  MakeScalingMatrix(TVector3f{2, 3, 4}, scale);
  MakeTranslationMatrix(TVector3f{7, -8, 9}, translate);
  // The angles come back only if the turns are multiplied in the order X, Y, Z; another order
  // would give other angles for the same matrix.
  const TMatrix4f rotation = Product(Product(RotationX(ax), RotationY(ay)), RotationZ(az));
  const TMatrix4f m = Product(Product(scale, rotation), translate);

  TMatrixDecomposition d;
  ASSERT_TRUE(DecomposeMatrix(m, d));
  // The order of the values: three scales, three shears, three angles, the translation, then four
  // that stay 0 here.
  const float expected[16] = {2, 3, 4, 0, 0, 0, ax, ay, az, 7, -8, 9, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(d.V[i], expected[i], 2e-6) << "value " << i;

  // Scaled by the last element first.
  TMatrix4f doubled = m;
  ScaleMatrix(doubled, 2);
  ASSERT_TRUE(DecomposeMatrix(doubled, d));
  // Still 3 and 9 rather than 6 and 18.
  EXPECT_NEAR(d.V[ttScaleY], 3, 2e-6);
  EXPECT_NEAR(d.V[ttTranslateZ], 9, 2e-6);

  TMatrix4f noW = m;
  // With W.W = 0 there is nothing to divide the matrix by.
  noW.W.W = 0;
  EXPECT_FALSE(DecomposeMatrix(noW, d));
  TMatrix4f flat = m;
  // A zero row makes the matrix singular and leaves that axis without a direction.
  flat.Z = TVector4f{0, 0, 0, 0};
  EXPECT_FALSE(DecomposeMatrix(flat, d));
}

TEST(MatrixGeometry, DecomposeReportsShearRelativeToTheScales) {
  // Row 1 leans along row 0 by 0.5 of its own length 2.
  const TMatrix4f m{2, 0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  TMatrixDecomposition d;
  ASSERT_TRUE(DecomposeMatrix(m, d));
  EXPECT_NEAR(d.V[ttScaleX], 2, 1e-6);
  EXPECT_NEAR(d.V[ttScaleY], 2, 1e-6);
  // Row 1 reaches 1 along row 0; without that part it is (0, 2, 0), and 1 / 2 = 0.5.
  EXPECT_NEAR(d.V[ttShearXY], 0.5, 1e-6);
  // A mirrored frame: negative scales.
  const TMatrix4f mirrored{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_TRUE(DecomposeMatrix(mirrored, d));
  EXPECT_EQ(d.V[ttScaleX], -1);
  // Only X was mirrored, yet Z is negative too: the sign is not traced back to the axis it came
  // from, and the rotation makes up the difference.
  EXPECT_EQ(d.V[ttScaleZ], -1);
}

}  // namespace matrix_geometry_test
