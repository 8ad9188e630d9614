// Quaternions: rotation of vectors, the Euler orders and their gimbal guard,
// interpolation, and the assertion for an order that does not exist.

#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace quaternion_test {

bool SameBits(const TQuaternion& a, const TQuaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TQuaternion Axis(const TVector3f& axis, float degrees) {
  TQuaternion q;
  QuaternionFromAngleAxis(degrees, axis, q);
  return q;
}

TQuaternion Mul(const TQuaternion& a, const TQuaternion& b) {
  TQuaternion q;
  MultiplyQuaternions(a, b, q);
  return q;
}

TVector3f Rotate(const TQuaternion& q, const TVector3f& v) {
  TMatrix4f m;
  QuaternionToMatrix(q, m);
  TVector3f out;
  TransformAffinePoint(v, m, out);
  return out;
}

TEST(Quaternion, NinetyDegreesAboutZTurnsXIntoY) {
  const TVector3f y = Rotate(Axis(ZVector, 90), XVector);
  EXPECT_NEAR(y.X, 0, 1e-7);
  EXPECT_NEAR(y.Y, 1, 1e-7);
  EXPECT_NEAR(y.Z, 0, 1e-7);
  // The axis need not be a unit vector.
  const TQuaternion q = Axis(TVector3f{0, 0, 3}, 90);
  EXPECT_NEAR(q.ImagPart.Z, std::sqrt(0.5), 1e-7);
  EXPECT_NEAR(q.RealPart, std::sqrt(0.5), 1e-7);
  EXPECT_NEAR(static_cast<double>(QuaternionMagnitude(q)), 1, 1e-7);
  // Two quarter turns make a half turn.
  const TVector3f back = Rotate(Mul(Axis(ZVector, 90), Axis(ZVector, 90)), XVector);
  EXPECT_NEAR(back.X, -1, 1e-6);
}

TEST(Quaternion, NormalizeGivesUnitLengthOrTheIdentity) {
  TQuaternion q{{0, 0, 3}, 4};
  NormalizeQuaternion(q);
  EXPECT_EQ(q.ImagPart.Z, 0.6f);
  EXPECT_EQ(q.RealPart, 0.8f);
  TQuaternion zero{{0, 0, 0}, 0};
  NormalizeQuaternion(zero);
  EXPECT_TRUE(SameBits(zero, IdentityQuaternion));
}

// The rotation is slot 1 x (slot 2 x slot 3), the factors given per order.
TEST(Quaternion, EulerOrdersComposeTheAxisRotations) {
  const float x = 10, y = 20, z = 30;
  const TQuaternion qx = Axis(XVector, x), qy = Axis(YVector, y), qz = Axis(ZVector, z);
  struct Case {
    TEulerOrder Order;
    TQuaternion Expected;
  };
  const Case cases[] = {
      {eulXYZ, Mul(qx, Mul(qy, qz))}, {eulXZY, Mul(qx, Mul(qz, qy))}, {eulYXZ, Mul(qy, Mul(qx, qz))},
      {eulYZX, Mul(qy, Mul(qz, qx))}, {eulZXY, Mul(qz, Mul(qx, qy))}, {eulZYX, Mul(qz, Mul(qy, qx))},
  };
  for (const Case& c : cases) {
    TQuaternion q;
    QuaternionFromEulerAngles(x, y, z, c.Order, q);
    EXPECT_TRUE(SameBits(q, c.Expected)) << "order " << int(c.Order);
  }
  // The angles pass through NormalizeDegreeAngle first.
  TQuaternion wrapped, plain;
  QuaternionFromEulerAngles(x + 360, y - 720, z, eulXYZ, wrapped);
  QuaternionFromEulerAngles(x, y, z, eulXYZ, plain);
  EXPECT_TRUE(SameBits(wrapped, plain));
}

// At exactly +-90 degrees the middle rotation is blended from 0.001 degree
// either side of it; at 89.9 it is used as it is.
TEST(Quaternion, GimbalGuardAtExactlyNinetyDegrees) {
  struct Case {
    TEulerOrder Order;
    int Middle;  // 0 x, 1 y, 2 z
  };
  const Case cases[] = {{eulXYZ, 1}, {eulZYX, 1}, {eulXZY, 2}, {eulYZX, 2}, {eulYXZ, 0}, {eulZXY, 0}};
  for (const Case& c : cases) {
    for (const float middle : {90.0f, -90.0f}) {
      float angles[3] = {15, 25, 35};
      angles[c.Middle] = middle;
      float below[3] = {angles[0], angles[1], angles[2]};
      float above[3] = {angles[0], angles[1], angles[2]};
      below[c.Middle] = middle - 0.001f;
      above[c.Middle] = middle + 0.001f;
      TQuaternion qBelow, qAbove, blended, q;
      QuaternionFromEulerAngles(below[0], below[1], below[2], c.Order, qBelow);
      QuaternionFromEulerAngles(above[0], above[1], above[2], c.Order, qAbove);
      SlerpQuaternions(qBelow, qAbove, 0.5f, blended);
      QuaternionFromEulerAngles(angles[0], angles[1], angles[2], c.Order, q);
      EXPECT_TRUE(SameBits(q, blended)) << "order " << int(c.Order) << " at " << middle;
    }
    // 89.9: the plain product of the three axis rotations.
    float angles[3] = {15, 25, 35};
    angles[c.Middle] = 89.9f;
    TQuaternion q, direct;
    QuaternionFromEulerAngles(angles[0], angles[1], angles[2], c.Order, q);
    TQuaternion parts[3] = {Axis(XVector, angles[0]), Axis(YVector, angles[1]), Axis(ZVector, angles[2])};
    const int factors[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const int* s = factors[c.Order];
    direct = Mul(parts[s[0]], Mul(parts[s[1]], parts[s[2]]));
    EXPECT_TRUE(SameBits(q, direct)) << "order " << int(c.Order) << " at 89.9";
  }
}

TEST(Quaternion, OrderSixFailsTheAssertion) {
  TQuaternion q;
  try {
    QuaternionFromEulerAngles(1, 2, 3, static_cast<TEulerOrder>(6), q);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure (vector_geometry, line ", 0), 0u) << e.what();
  }
}

TEST(Quaternion, SlerpBetweenRotations) {
  const TQuaternion a = Axis(ZVector, 0), b = Axis(ZVector, 90);
  TQuaternion q;
  SlerpQuaternions(a, b, 0.5f, q);
  const TQuaternion half = Axis(ZVector, 45);
  EXPECT_NEAR(q.ImagPart.Z, half.ImagPart.Z, 1e-7);
  EXPECT_NEAR(q.RealPart, half.RealPart, 1e-7);
  // The shorter way round: b and -b give the same rotation.
  const TQuaternion negated{{-b.ImagPart.X, -b.ImagPart.Y, -b.ImagPart.Z}, -b.RealPart};
  TQuaternion viaNegated;
  SlerpQuaternions(a, negated, 0.5f, viaNegated);
  EXPECT_NEAR(viaNegated.ImagPart.Z, half.ImagPart.Z, 1e-7);
  // Nearly equal rotations blend linearly.
  SlerpQuaternions(a, a, 0.3f, q);
  EXPECT_NEAR(q.RealPart, 1, 1e-7);
}

TEST(Quaternion, LerpAngles) {
  const TVector3f a{0.1f, 0.2f, 0.3f};
  TVector3f out;
  LerpAngles(a, a, 0.7f, out);
  EXPECT_TRUE(AffineVectorsEqual(out, a));
  // About one axis the interpolated angle moves linearly.
  LerpAngles(TVector3f{0, 0, 0.2f}, TVector3f{0, 0, 0.6f}, 0.5f, out);
  EXPECT_NEAR(std::fabs(out.Z), 0.4, 1e-5);
  EXPECT_NEAR(out.X, 0, 1e-6);
  EXPECT_NEAR(out.Y, 0, 1e-6);
}

}  // namespace quaternion_test
