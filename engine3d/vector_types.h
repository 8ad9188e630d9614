#pragma once
// The engine's vector, matrix, plane, frustum and quaternion records, the
// array types the lists use, and the read-only constants.
//
// Matrices are row-major and used with row vectors: transformed = v x M, the
// translation lies in row 3 (W). Every record is also addressable as an array
// V[] of its fields (the two views share storage), as the GL calls take them.

#include <cstdint>

struct TVector2f {
  union {
    struct {
      float X, Y;
    };
    float V[2];
  };
};

// The affine vector: a point or a direction.
struct TVector3f {
  union {
    struct {
      float X, Y, Z;
    };
    float V[3];
  };
};

// The homogeneous vector: a point has W = 1, a direction W = 0. Also an RGBA
// colour and a plane (a, b, c, d) with a*x + b*y + c*z + d = 0.
struct TVector4f {
  union {
    struct {
      float X, Y, Z, W;
    };
    float V[4];
  };
};

struct TVector4i {
  union {
    struct {
      int32_t X, Y, Z, W;
    };
    int32_t V[4];
  };
};

struct TMatrix3f {
  union {
    struct {
      TVector3f X, Y, Z;
    };
    TVector3f V[3];
  };
};

struct TMatrix4f {
  union {
    struct {
      TVector4f X, Y, Z, W;
    };
    TVector4f V[4];
  };
};

// A texture coordinate.
struct TTexPoint {
  float S, T;
};

// A viewport.
struct TRectangle {
  int32_t Left, Top, Width, Height;
};

// Six planes, each (a, b, c, d) with a*x + b*y + c*z + d = 0.
struct TFrustum {
  TVector4f pLeft, pTop, pRight, pBottom, pNear, pFar;
};

// A rotation: the imaginary part X, Y, Z followed by the real part W; the
// identity is (0, 0, 0, 1).
struct TQuaternion {
  TVector3f ImagPart;
  float RealPart;
};

// Indices of a matrix decomposition's sixteen values, in their order.
enum TTransType : uint8_t {
  ttScaleX, ttScaleY, ttScaleZ,
  ttShearXY, ttShearXZ, ttShearYZ,
  ttRotateX, ttRotateY, ttRotateZ,
  ttTranslateX, ttTranslateY, ttTranslateZ,
  ttPerspectiveX, ttPerspectiveY, ttPerspectiveZ, ttPerspectiveW
};

// What DecomposeMatrix returns, indexed by TTransType.
struct TMatrixDecomposition {
  float V[16];
};

static_assert(sizeof(TVector2f) == 8);
static_assert(sizeof(TVector3f) == 12);
static_assert(sizeof(TVector4f) == 16);
static_assert(sizeof(TVector4i) == 16);
static_assert(sizeof(TMatrix3f) == 36);
static_assert(sizeof(TMatrix4f) == 64);
static_assert(sizeof(TTexPoint) == 8);
static_assert(sizeof(TRectangle) == 16);
static_assert(sizeof(TFrustum) == 96);
static_assert(sizeof(TQuaternion) == 16);
static_assert(sizeof(TMatrixDecomposition) == 64);

// The names the engine's other parts use for the same records.
using TAffineVector = TVector3f;
using THomogeneousVector = TVector4f;
using TMatrix = TMatrix4f;
using TAffineMatrix = TMatrix3f;

using PVector = TVector4f*;
using PAffineVector = TVector3f*;
using PMatrix = TMatrix4f*;

// Unbounded arrays of the element type, addressed through a pointer.
using TAffineVectorArray = TVector3f[];
using PAffineVectorArray = TVector3f*;
using TVectorArray = TVector4f[];
using PVectorArray = TVector4f*;
using TTexPointArray = TTexPoint[];
using PTexPointArray = TTexPoint*;
using TByteVector = uint8_t[];
using PByteVector = uint8_t*;
using TIntegerVector = int32_t[];
using PIntegerVector = int32_t*;
using TFloatVector = float[];
using PFloatVector = float*;
using TLongWordVector = uint32_t[];
using PLongWordVector = uint32_t*;

// Constants.
// The small-value guard (the single nearest to 1e-40, a denormal) and the second guard.
inline constexpr float cEpsilon = 1e-40f;
inline constexpr float cEpsilon30 = 1e-30f;
inline constexpr float cPIdiv180 = 0.017453292f;
inline constexpr float c2PI = 6.2831855f;
inline constexpr float cInv360 = 0.0027777778f;
inline constexpr float c180 = 180.0f;
inline constexpr float c360 = 360.0f;
inline constexpr float cZero = 0.0f;
inline constexpr float cOne = 1.0f;
inline constexpr float cOneHalf = 0.5f;

inline constexpr TMatrix4f IdentityHmgMatrix{{{{{{1, 0, 0, 0}}}, {{{0, 1, 0, 0}}}, {{{0, 0, 1, 0}}}, {{{0, 0, 0, 1}}}}}};
inline constexpr TMatrix4f EmptyHmgMatrix{{{{{{0, 0, 0, 0}}}, {{{0, 0, 0, 0}}}, {{{0, 0, 0, 0}}}, {{{0, 0, 0, 0}}}}}};

inline constexpr TVector3f XVector{{{1, 0, 0}}};
inline constexpr TVector3f YVector{{{0, 1, 0}}};
inline constexpr TVector3f ZVector{{{0, 0, 1}}};
inline constexpr TVector3f NullVector{{{0, 0, 0}}};
inline constexpr TVector4f XHmgVector{{{1, 0, 0, 0}}};
inline constexpr TVector4f YHmgVector{{{0, 1, 0, 0}}};
inline constexpr TVector4f ZHmgVector{{{0, 0, 1, 0}}};
inline constexpr TVector4f WHmgVector{{{0, 0, 0, 1}}};
inline constexpr TVector4f NullHmgVector{{{0, 0, 0, 0}}};
inline constexpr TVector4f XYZHmgVector{{{1, 1, 1, 0}}};
inline constexpr TVector4f NullHmgPoint{{{0, 0, 0, 1}}};

inline constexpr TTexPoint XYTexPoint{1, 1};
inline constexpr TTexPoint XTexPoint{1, 0};
inline constexpr TTexPoint YTexPoint{0, 1};
inline constexpr TTexPoint NullTexPoint{0, 0};

inline constexpr TQuaternion IdentityQuaternion{{{{0, 0, 0}}}, 1};
