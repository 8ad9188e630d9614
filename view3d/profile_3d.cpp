// A shown profile's planes (straight profiles) and meshes (GPS profiles), and
// where its picture's columns and rows lie in plan coordinates.

#include "view3d/profile_3d.h"

#include "engine3d/color.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "platform/ui/bitmap.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/bitmap_turns.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/lines.h"
#include "scene3d/mesh.h"
#include "scene3d/objects.h"

#include <cmath>

namespace profile_3d {

// A new object of class T as the last child of parent (owned by the parent's
// owner, freed with the scene's dynamic children).
template <typename T>
T* AddSceneChild(TGLBaseSceneObject& parent) {
  return static_cast<T*>(parent.AddNewChild(T::StaticClass()));
}

// A copy of the picture as the material's texture, enabled; or the texture
// disabled, so the plain material shows.
void SetTexture(TGLMaterial& material, TBitmap* picture, bool enabled) {
  TGLTexture& texture = material.Texture();
  if (enabled && picture) {
    texture.Assign(static_cast<TGraphic*>(picture));
    texture.SetDisabled(false);
  } else {
    texture.SetDisabled(true);
  }
}

// A copy of the picture mirrored left to right (palette kept).
std::unique_ptr<TBitmap> Mirrored(TBitmap& picture) {
  auto mirrored = std::make_unique<TBitmap>();
  MirrorBitmap(picture, *mirrored, true);
  return mirrored;
}

}  // namespace profile_3d

using profile_3d::AddSceneChild;

// ---- the frame -------------------------------------------------------------------------------

TVector3f T3DSceneFrame::ToScene(float X, float Y, float Z) const {
  return TVector3f{{{(X0 - X) * KxCube, (Y - Y0) * KyCube, (Z - Z0) * KzCube}}};
}

// ---- the GPS wall ------------------------------------------------------------------------------

TGPSWall GPSWallQuads(int64_t n, const std::function<bool(int64_t, double&, double&)>& position,
                      const T3DSceneFrame& frame, float Yup, float Ydown) {
  TGPSWall wall;
  if (n < 2) return wall;
  const auto s = [n](int64_t k) { return static_cast<float>(static_cast<double>(k) / static_cast<double>(n - 1)); };
  bool havePrevious = false;
  TVector3f a{};
  float sa = 0;
  for (int64_t k = 0; k < n; ++k) {
    double x = 0, y = 0;
    if (!position(k, x, y)) continue;
    const TVector3f b = frame.ToScene(static_cast<float>(x), 0, static_cast<float>(y));
    const float sb = s(k);
    if (havePrevious) {
      wall.Corners.push_back(TVector3f{{{a.X, Yup, a.Z}}});
      wall.Corners.push_back(TVector3f{{{b.X, Yup, b.Z}}});
      wall.Corners.push_back(TVector3f{{{b.X, Ydown, b.Z}}});
      wall.Corners.push_back(TVector3f{{{a.X, Ydown, a.Z}}});
      wall.TexPoints.push_back(TTexPoint{sa, 1});
      wall.TexPoints.push_back(TTexPoint{sb, 1});
      wall.TexPoints.push_back(TTexPoint{sb, 0});
      wall.TexPoints.push_back(TTexPoint{sa, 0});
    }
    a = b;
    sa = sb;
    havePrevious = true;
  }
  return wall;
}

// ---- the profile -------------------------------------------------------------------------------

T3DProfile::T3DProfile() = default;
T3DProfile::~T3DProfile() = default;

TBitmap* T3DProfile::Picture() const { return pBMP ? pBMP->get() : nullptr; }

void T3DProfile::ForgetSceneObjects() {
  GLProfile = nullptr;
  GLProfileBack = nullptr;
  PlaneGPSMesh.fill(nullptr);
  GLMarker.clear();
  GLLines.clear();
}

bool T3DProfile::ReadProfile(const T3DProfileScene& scene, int32_t site, int32_t profile) {
  iSite = site;
  iProfile = profile;
  Frame = scene.Frame;
  const TSite* s = scene.Project ? scene.Project->GetSite(site) : nullptr;
  ProjectProfile = s ? s->Profile(profile) : nullptr;
  if (!ProjectProfile || !ProjectProfile->Settings()) return false;
  const TSettingData& settings = *ProjectProfile->Settings();
  pBMP = &ProjectProfile->Settings()->Bmp;
  const TBitmap* picture = Picture();
  Bmp_Width = picture ? picture->Width() : 0;
  Bmp_Height = picture ? picture->Height() : 0;
  px1_ = static_cast<float>(ProjectProfile->XStart());
  py1_ = static_cast<float>(ProjectProfile->YStart());
  px2_ = static_cast<float>(ProjectProfile->XStop());
  py2_ = static_cast<float>(ProjectProfile->YStop());
  isFlipHorz = settings.GetWasFlip();
  isDirectionBack = settings.GetDirection() != forth;
  NullShiftAbsolute =
      static_cast<float>(ProjectProfile->PxToLengthNoDivEtalon(settings.GetNullShift(), PropInM11, 1000));
  NullShiftLocal = NullShiftAbsolute * scene.Frame.KyCube;
  return true;
}

bool T3DProfile::NothingToBuild() {
  if ((px1_ == px2_ && py1_ == py2_) || Bmp_Width <= 0 || Bmp_Height <= 0) {
    // Every column lies at the start: the plan line has no length to spread them.
    Xa1 = Xa2 = py1_;
    Za1 = Za2 = px1_;
    L_XZa = 0;
    L_Y = 1;
    L_XZ = 0;
    PxInMetrX = 1;
    PxInMetrY = 1;
    return true;
  }
  return false;
}

void T3DProfile::PlaceEnds(const T3DProfileScene& scene) {
  const float depth = static_cast<float>(ProjectProfile->Settings()->GetDepth());
  const float ns = NullShiftAbsolute;
  Xa1 = py1_;
  Xa2 = py2_;
  Ya1 = -(depth - ns);
  Ya2 = ns;
  Za1 = px1_;
  Za2 = px2_;
  aDForProfileNear = std::sqrt((px2_ - px1_) * (px2_ - px1_) + (py2_ - py1_) * (py2_ - py1_));
  const TVector3f start = scene.Frame.ToScene(px1_, Ya1, py1_);
  const TVector3f end = scene.Frame.ToScene(px2_, Ya2, py2_);
  X1 = start.X, Y1 = start.Y, Z1 = start.Z;
  X2 = end.X, Y2 = end.Y, Z2 = end.Z;
  L_Y = std::fabs(Y2 - Y1);
  L_XZ = std::sqrt((X2 - X1) * (X2 - X1) + (Z2 - Z1) * (Z2 - Z1));
  PxInMetrX = static_cast<float>(Bmp_Width) / L_XZ;
  PxInMetrY = static_cast<float>(Bmp_Height) / L_Y;
}

void T3DProfile::CreateGLProfileObj(const T3DProfileScene& scene, int32_t site, int32_t profile) {
  if (!ReadProfile(scene, site, profile) || NothingToBuild() || !scene.Container) return;
  TGLPlane* front = AddSceneChild<TGLPlane>(*scene.Container);
  front->SetTag(2);
  GLProfile = front;
  GLMarker.clear();

  PlaceEnds(scene);
  const TVector3f middle = scene.Frame.ToScene((px1_ + px2_) / 2, 0, (py1_ + py2_) / 2);
  front->Position()->SetPoint(middle.X, (Y1 + Y2) / 2, middle.Z);
  front->SetHeight(L_Y);
  front->SetWidth(L_XZ);
  L_Ya = std::fabs(Ya2 - Ya1);
  L_XZa = std::sqrt((Xa2 - Xa1) * (Xa2 - Xa1) + (Za2 - Za1) * (Za2 - Za1));
  PxInMetrXa = static_cast<float>(Bmp_Width) / L_XZa;
  PxInMetrYa = static_cast<float>(Bmp_Height) / L_Ya;

  // The horizontal normal of the line; a backward recording faces the other
  // way, whether it was mirrored or not.
  const float w = front->Width();
  const float sign = isDirectionBack ? -1.0f : 1.0f;
  front->Direction()->SetVector(sign * -(Z2 - Z1) / w, 0, sign * (X2 - X1) / w);
  front->Up()->SetVector(0, 1, 0);

  // Beyond 51 profiles only a plane with room beside it (more than 2 m to the
  // nearer neighbour side) carries its picture.
  const bool textured = scene.LoadTextureProfiles || std::fabs(SumLenToNearProfWithZnak) > 2;
  TBitmap* picture = Picture();
  profile_3d::SetTexture(*front->Material(), picture, textured);

  TGLPlane* back = AddSceneChild<TGLPlane>(*scene.Container);
  back->Assign(front);
  back->SetTag(2);
  const TVector4f d = front->Direction()->AsVector();
  back->Direction()->SetVector(-d.X, -d.Y, -d.Z);
  back->Up()->SetVector(0, 1, 0);
  GLProfileBack = back;
  if (textured && picture) {
    std::unique_ptr<TBitmap> mirrored = profile_3d::Mirrored(*picture);
    profile_3d::SetTexture(*back->Material(), mirrored.get(), true);
  } else {
    profile_3d::SetTexture(*back->Material(), nullptr, false);
  }

  CreateGLMarkers(scene, site, profile, isFlipHorz, isDirectionBack);
  CreateGLLines(scene, site, profile, isFlipHorz, isDirectionBack);
  SetVisibleProfile(scene.ShowProfiles);
  SetVisibleMarkers(true);
}

void T3DProfile::CreateGPSAffine(const T3DProfileScene& scene, float Yup, float Ydown) {
  arGPSAffine.clear();
  arGPSTexPoints.clear();
  if (!ProjectProfile) return;
  const TProfile& p = *ProjectProfile;
  const auto n = static_cast<int64_t>(p.Gps().xGPS().size());
  TGPSWall wall = GPSWallQuads(
      n, [&p](int64_t k, double& x, double& y) { return p.GetXYcoordAtTraceGPS(k, x, y); }, scene.Frame, Yup, Ydown);
  arGPSAffine = std::move(wall.Corners);
  arGPSTexPoints = std::move(wall.TexPoints);
}

void T3DProfile::CreateGLProfileGPSObj(const T3DProfileScene& scene, int32_t site, int32_t profile) {
  if (!ReadProfile(scene, site, profile) || NothingToBuild() || !scene.Container) return;
  GLMarker.clear();
  PlaceEnds(scene);
  CreateGPSAffine(scene, Y2, Y1);

  // Green under a decal of the picture; the vertices carry the ambient colour.
  TGLMesh* front = AddSceneChild<TGLMesh>(*scene.Container);
  front->SetTag(2);
  PlaneGPSMesh[0] = front;
  front->Direction()->SetVector(0, 0, 1);
  front->SetVertexMode(vmVNCT);
  front->SetMode(mmQuads);
  front->SetPickable(false);
  TGLMaterial& material = *front->Material();
  material.Texture().SetTextureMode(tmDecal);
  material.FrontProperties().Ambient().SetColor(0, 1, 0, 1);
  TBitmap* picture = Picture();
  profile_3d::SetTexture(material, picture, true);
  const TVector4f ambient = material.FrontProperties().Ambient().Color();
  const TVector4f colour{{{ambient.X, ambient.Y, ambient.Z, ambient.W}}};
  const TVector3f noNormal{};

  // A new mesh holds three records of its own: without them the wall shows
  // only what it was meant to.
  TVertexList& frontVertices = *front->Vertices();
  frontVertices.Clear();
  for (size_t i = 0; i < arGPSAffine.size(); ++i)
    frontVertices.AddVertex(arGPSAffine[i], noNormal, colour, arGPSTexPoints[i]);
  front->CalcNormals(fwCounterClockWise);

  // The back mesh runs the corners backwards, so its faces look the other way;
  // its picture is not mirrored.
  TGLMesh* back = AddSceneChild<TGLMesh>(*scene.Container);
  // A mesh's own assignment takes its records and modes only; the material
  // and the placement come with the scene object's.
  back->Assign(front);
  back->TGLCustomSceneObject::Assign(front);
  back->SetTag(2);
  back->SetPickable(false);
  PlaneGPSMesh[1] = back;
  TVertexList& backVertices = *back->Vertices();
  backVertices.Clear();
  for (size_t i = arGPSAffine.size(); i-- > 0;)
    backVertices.AddVertex(arGPSAffine[i], noNormal, colour, arGPSTexPoints[i]);
  back->CalcNormals(fwCounterClockWise);
  profile_3d::SetTexture(*back->Material(), picture, true);

  L_Y = std::fabs(Y2 - Y1);
  L_XZ = std::sqrt((X2 - X1) * (X2 - X1) + (Z2 - Z1) * (Z2 - Z1));
  PxInMetrX = static_cast<float>(Bmp_Width) / L_XZ;
  PxInMetrY = static_cast<float>(Bmp_Height) / L_Y;

  CreateGLMarkers(scene, site, profile, isFlipHorz, isDirectionBack);
  CreateGLLines(scene, site, profile, isFlipHorz, isDirectionBack);
  SetVisibleProfile(scene.ShowProfiles);
  SetVisibleMarkers(true);
}

// ---- plan coordinates of the picture -------------------------------------------------------------

void T3DProfile::AbsoluteCoordBMP_XZInAbsolute(int32_t iX, float& Xa, float& Za) const {
  if (isGPS) {
    double x = 0, y = 0;
    if (ProjectProfile && ProjectProfile->GetXYcoordAtTraceGPS(iX, x, y)) {
      Xa = static_cast<float>(y);
      Za = static_cast<float>(x);
    }
    return;
  }
  if (!(L_XZa > 0)) {
    Xa = Xa1;
    Za = Za1;
    return;
  }
  float a = static_cast<float>(iX) / PxInMetrXa;
  if (isDirectionBack) a = L_XZa - a;
  Xa = Xa1 + (Xa2 - Xa1) * a / L_XZa;
  Za = Za1 + (Za2 - Za1) * a / L_XZa;
}

void T3DProfile::AbsoluteCoordBMP_YInAbsolute(int32_t iY, float& Ya) const {
  // The box top (elevation 0) lies at scene y CubeSize / 2: the box ends at 0.
  const float sceneY = Frame.CubeSize / 2 + NullShiftLocal - static_cast<float>(iY) / PxInMetrY;
  Ya = sceneY / Frame.KyCube + Frame.Y0;
}

// ---- visibility ----------------------------------------------------------------------------------

void T3DProfile::SetVisibleProfile(bool value) {
  FVisibleProfile = value;
  for (TGLBaseSceneObject* object : {static_cast<TGLBaseSceneObject*>(GLProfile),
                                     static_cast<TGLBaseSceneObject*>(GLProfileBack),
                                     static_cast<TGLBaseSceneObject*>(PlaneGPSMesh[0]),
                                     static_cast<TGLBaseSceneObject*>(PlaneGPSMesh[1])})
    if (object) object->SetVisible(value);
}

void T3DProfile::SetVisibleMarkers(bool value) {
  FVisibleMarkers = value;
  for (TGLSphere* sphere : GLMarker) sphere->SetVisible(value);
}

void T3DProfile::FreePoints() {
  for (int j = 0; j < PointRows - 1; ++j) {
    if (CntAr[static_cast<size_t>(j)] <= 0) break;
    PntAr[static_cast<size_t>(j)].reset();
    CntAr[static_cast<size_t>(j)] = 0;
  }
}
