#pragma once
// T3DProfile: one profile shown by the 3D window, owned by the window's list
// arProfile and freed when the window closes. It stands its radargram in the
// scene below the window's container DummyCube1:
//   straight profile  a vertical plane on the line from the plan start to the
//                     plan end, textured with the radargram, and a second
//                     plane back to back with the picture mirrored;
//   GPS profile       two quad meshes (front, back) that follow the track.
// Either way the picture hangs from the surface down to the depth of its time
// window, shifted up by the height of its null shift. The profile also builds
// its object markers (spheres) and polylines (lines), answers where a picture
// column or row lies in plan coordinates, and keeps the interpolation's
// per-row point lists.
//
// The interpolation keeps per picture row of the profile a block of the row's
// points in absolute coordinates with their amplitudes (PntAr) and the block's
// point count (CntAr); a count of 0 or less ends the list. The blocks belong to
// the profile and go with it or with FreePoints.
//
// Ownership: the scene objects it builds are children of DummyCube1 and go
// with the scene's dynamic children; the profile only refers to them. The
// radargram picture belongs to the project profile (pBMP reaches the settings'
// field, so a replaced picture is seen); the textures hold copies.
//
// Threads: user-interface thread only; the interpolation's workers read the
// blocks while the window does not change them.

#include "engine3d/vector_types.h"
#include "platform/ui/control_types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBitmap;
class TGLDummyCube;
class TGLLines;
class TGLMesh;
class TGLPlane;
class TGLSphere;
class TProfile;
class TVandrelProject;

// The box (metres: X = px, Y = elevation, Z = py) in the scene of DummyCube1,
// whose cube of edge CubeSize is centred on the origin.
struct T3DSceneFrame {
  float X0 = 0, Y0 = 0, Z0 = 0;
  float KxCube = 1, KyCube = 1, KzCube = 1;
  float CubeSize = 1;

  // ((X0 - X) KxCube, (Y - Y0) KyCube, (Z - Z0) KzCube): scene x runs against px.
  TVector3f ToScene(float X, float Y, float Z) const;
};

// What a profile takes from its window while it builds.
struct T3DProfileScene {
  TVandrelProject* Project = nullptr;
  // DummyCube1: every object is added as its last child.
  TGLDummyCube* Container = nullptr;
  // GLSphere1: the marker spheres copy it.
  TGLSphere* MarkerTemplate = nullptr;
  T3DSceneFrame Frame;
  // The planes get their pictures without the neighbour test.
  bool LoadTextureProfiles = true;
  // The position of "Size of PolyLines": a line is that many times its weight wide.
  int32_t PolyLineSize = 5;
  // The show list's "Profiles".
  bool ShowProfiles = true;
};

// One point of a picture row: absolute (Xa, Ya, Za) in metres and the
// amplitude byte of the radargram.
struct T3DProfilePoint {
  float Xa = 0, Ya = 0, Za = 0;
  uint8_t Amplitude = 127;
};

// Where distance h (m) along a profile of plan length L lies on its line from
// the plan start, as a fraction t: h / L forward, (L - h) / L backward; a
// mirrored recording counts its distances negative, so it takes -h / L and
// (L + h) / L.
long double PositionFactor(long double h, long double L, bool isFlipHorz, bool isDirectionBack);

// The points a polyline segment adds from vertex `from` (trace X, sample Y) to
// vertex `to`: one per trace from `from`'s trace up to, not including, `to`'s,
// the sample interpolated and rounded; none when both lie on one trace.
void InterpolatePolylineSegment(const TPoint& from, const TPoint& to, std::vector<TPoint>& nodes);
// The nodes of a whole polyline: its first vertex, every segment's points and
// the last vertex, so the line reaches it. One vertex gives one node.
std::vector<TPoint> PolylineNodes(const std::vector<TPoint>& vertices);

// A GPS wall's quads: for every pair of successive track entries that have a
// position, the corners (A, Yup), (B, Yup), (B, Ydown), (A, Ydown) in scene
// units. The texture point of entry k is (k / (n - 1), 1) at the top and
// (k / (n - 1), 0) at the bottom, n the track's length, so the picture runs
// from the first entry to the last whatever entries are left out. Entries
// without a position are left out; fewer than two positions give no quads.
struct TGPSWall {
  std::vector<TVector3f> Corners;
  std::vector<TTexPoint> TexPoints;
};
// position(k, x, y): the plan position of track entry k; false when it has none.
TGPSWall GPSWallQuads(int64_t n, const std::function<bool(int64_t, double&, double&)>& position,
                      const T3DSceneFrame& frame, float Yup, float Ydown);

class T3DProfile {
public:
  static constexpr int PointRows = 4001;

  T3DProfile();
  ~T3DProfile();
  T3DProfile(const T3DProfile&) = delete;
  T3DProfile& operator=(const T3DProfile&) = delete;

  // Builds a straight profile: the front plane, the mirrored back plane, the
  // markers and the lines. Coincident plan ends build nothing (pixel scales 1),
  // and so does a picture without rows or columns.
  void CreateGLProfileObj(const T3DProfileScene& scene, int32_t iSite, int32_t iProfile);
  // Builds a GPS profile: the two meshes along the track, always textured, the
  // markers and the lines.
  void CreateGLProfileGPSObj(const T3DProfileScene& scene, int32_t iSite, int32_t iProfile);
  // arGPSAffine (and the texture points) from the project profile's GPS track.
  void CreateGPSAffine(const T3DProfileScene& scene, float Yup, float Ydown);
  // Plan coordinates of picture column iX: Xa = py, Za = px (metres). A GPS
  // profile's trace without a position leaves them as they are.
  void AbsoluteCoordBMP_XZInAbsolute(int32_t iX, float& Xa, float& Za) const;
  // Elevation in metres of picture row iY.
  void AbsoluteCoordBMP_YInAbsolute(int32_t iY, float& Ya) const;

  // The object markers as spheres (a GPS profile's marker on a trace without a
  // position is left out).
  void CreateGLMarkers(const T3DProfileScene& scene, int32_t iSite, int32_t iProfile, bool isFlipHorz,
                       bool isDirectionBack);
  // The polylines as lines; a line of width 0 stays hidden.
  void CreateGLLines(const T3DProfileScene& scene, int32_t iSite, int32_t iProfile, bool isFlipHorz,
                     bool isDirectionBack);

  // Shows or hides the planes or meshes, whichever exist.
  bool VisibleProfile() const { return FVisibleProfile; }
  void SetVisibleProfile(bool value);
  // Shows or hides every marker sphere.
  bool VisibleMarkers() const { return FVisibleMarkers; }
  void SetVisibleMarkers(bool value);

  // The profile's view picture as its settings hold it now; nullptr when none.
  TBitmap* Picture() const;
  // Forgets the planes and meshes (the scene frees them).
  void ForgetSceneObjects();

  // Frees the point blocks of rows 0 .. 3999 up to the first row whose count
  // is 0 or less, and sets their counts to 0.
  void FreePoints();

  // ---- fields --------------------------------------------------------------------
  float Xmiddle = 0, Ymiddle = 0;
  float NullShiftAbsolute = 0, NullShiftLocal = 0;
  // Scene start at the picture's bottom, scene end at its top.
  float X1 = 0, Y1 = 0, Z1 = 0;
  float X2 = 0, Y2 = 0, Z2 = 0;
  float L_Y = 0, L_XZ = 0;
  // Plan py (Xa), elevation (Ya: bottom, top) and plan px (Za) of start and end.
  float Xa1 = 0, Xa2 = 0, Ya1 = 0, Ya2 = 0, Za1 = 0, Za2 = 0;
  float L_Ya = 0, L_XZa = 0;
  float aDForProfileNear = 0;
  // Picture pixels per scene unit and per metre.
  float PxInMetrX = 1, PxInMetrY = 1;
  float PxInMetrXa = 1, PxInMetrYa = 1;
  bool isFlipHorz = false;
  bool isDirectionBack = false;
  int32_t Bmp_Width = 0, Bmp_Height = 0;
  TGLPlane* GLProfile = nullptr;
  TGLPlane* GLProfileBack = nullptr;
  std::array<TGLMesh*, 2> PlaneGPSMesh{};
  std::vector<TVector3f> arGPSAffine;
  std::vector<TTexPoint> arGPSTexPoints;
  float SumLenToNearProfWithZnak = 0;
  // The settings' picture field.
  std::unique_ptr<TBitmap>* pBMP = nullptr;
  // Row addresses of the picture, top row first, as the selection found it.
  std::vector<uint8_t*> BMP_ScanLine;
  int32_t iSite = 0, iProfile = 0;
  bool isGPS = false;
  std::array<std::unique_ptr<T3DProfilePoint[]>, PointRows> PntAr;
  std::array<int32_t, PointRows> CntAr{};
  std::vector<TGLSphere*> GLMarker;
  float DepthBetweenTwoSamples = 0;
  std::vector<TGLLines*> GLLines;
  // The project profile (weak; the bound project outlives the scene).
  TProfile* ProjectProfile = nullptr;
  // The frame the profile was built in.
  T3DSceneFrame Frame;

private:
  // Steps shared by both kinds: the picture's size, the plan ends, the flags
  // and the null shift; false without a project profile.
  bool ReadProfile(const T3DProfileScene& scene, int32_t site, int32_t profile);
  // Coincident plan ends or a picture without pixels: nothing is built.
  bool NothingToBuild();
  // The plan and scene ends of the picture (both kinds).
  void PlaceEnds(const T3DProfileScene& scene);
  // The scene point of the data at trace, depth D (m); false when a GPS trace
  // has no position.
  bool MarkPoint(const T3DProfileScene& scene, int64_t trace, long double h, long double D, bool flip, bool back,
                 TVector3f& point) const;

  float px1_ = 0, py1_ = 0, px2_ = 0, py2_ = 0;
  bool FVisibleProfile = true;
  bool FVisibleMarkers = true;
};
