// Which profiles the 3D window shows and how it fills its scene with them:
// the visible profiles with a trace inside the plan rectangle that the project
// window had on screen (SelectProfiles), then the container sized to the box,
// the base plane with the plan's picture on both faces and one T3DProfile
// built per chosen profile (FillScene).

#include "view3d/profile_selection.h"

#include "engine3d/coordinates.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "plan/plan_geometry.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/track_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "project/bitmap_turns.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/lines.h"
#include "scene3d/mesh.h"
#include "scene3d/objects.h"
#include "scene3d/stage_viewer.h"
#include "view3d/gl3d_form.h"
#include "view3d/profile_3d.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kNoNeighbour = 1000;
// Beyond this many profiles only the planes with room beside them carry their
// pictures, to bound the texture memory of dense grids.
constexpr size_t kTexturedProfiles = 51;

float MiddleDistance(const TProfileMiddle& a, const TProfileMiddle& b) {
  return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y));
}

// A box without extent along an axis counts as 1 m there, as the scene scales
// count it, so the container keeps a proper scale.
float Extent(float minimum, float maximum) {
  const float extent = std::fabs(maximum - minimum);
  return extent > 0 ? extent : 1.0f;
}

}  // namespace

// ---- the arithmetic ---------------------------------------------------------------------------

float BoxBottomForDepth(float maxDepth) {
  const int64_t b = Round(static_cast<long double>(Trunc(maxDepth)) + 1);
  if (maxDepth > 1 && b % 2 != 0) return static_cast<float>(-b - 1);
  return static_cast<float>(-b);
}

float NearestMiddleDistance(const std::vector<TProfileMiddle>& middles, size_t i) {
  float nearest = kNoNeighbour;
  for (size_t k = 0; k < middles.size(); ++k)
    if (k != i) nearest = std::min(nearest, MiddleDistance(middles[i], middles[k]));
  return nearest;
}

float SignedMiddleGap(const std::vector<TProfileMiddle>& middles, size_t i) {
  float positive = kNoNeighbour, negative = -kNoNeighbour;
  for (size_t k = 0; k < middles.size(); ++k) {
    if (k == i) continue;
    const float d = MiddleDistance(middles[i], middles[k]);
    const float s = middles[i].X > middles[k].X ? d : -d;
    if (s >= 0)
      positive = std::min(positive, s);
    else
      negative = std::max(negative, s);
  }
  return positive + negative;
}

float SearchRadiusFor(float sum, size_t count) {
  float r = 0.1f;
  if (count > 0) {
    const float average = sum / static_cast<float>(count);
    r = average * 2.1f;
    if (count < 2) r = 0.1f;
    if (r > 2) r = 2;
    if (r < 0.2f) r = 0.2f;
  }
  return static_cast<float>(static_cast<long double>(Round(static_cast<long double>(r) * 100)) / 100);
}

float DepthExaggeration(float depthScale) { return depthScale < 0.2f ? 0.2f / depthScale : 1.0f; }

// ---- the choice ---------------------------------------------------------------------------------

T3DProfileScene Tgl3DForm::ProfileScene() const {
  T3DProfileScene scene;
  scene.Project = model_.VandrelProject;
  scene.Container = scene_.DummyCube1;
  scene.MarkerTemplate = scene_.GLSphere1;
  scene.Frame.X0 = frame_.X0;
  scene.Frame.Y0 = frame_.Y0;
  scene.Frame.Z0 = frame_.Z0;
  scene.Frame.KxCube = frame_.KxCube;
  scene.Frame.KyCube = frame_.KyCube;
  scene.Frame.KzCube = frame_.KzCube;
  scene.Frame.CubeSize = scene_.DummyCube1->CubeSize();
  scene.LoadTextureProfiles = model_.LoadTextureProfiles;
  scene.PolyLineSize = showLists_.TrackBarSizePolyLines->Position();
  scene.ShowProfiles = showLists_.clbShow->Checked(siProfiles);
  return scene;
}

namespace {

std::vector<TProfileMiddle> MiddlesOf(const std::vector<std::unique_ptr<T3DProfile>>& profiles) {
  std::vector<TProfileMiddle> middles;
  middles.reserve(profiles.size());
  for (const auto& p : profiles) middles.push_back(TProfileMiddle{p->Xmiddle, p->Ymiddle});
  return middles;
}

// Where the project holds profile now: its site's and its own position.
bool LocateProfile(const TVandrelProject* project, const TProfile* profile, int32_t& site, int32_t& index) {
  if (!project) return false;
  for (int i = 0; i < project->SitesCount(); ++i)
    if (const TSite* s = project->GetSite(i))
      for (int j = 0; j < s->ProfilesCount(); ++j)
        if (s->Profile(j) == profile) {
          site = i, index = j;
          return true;
        }
  return false;
}

}  // namespace

float Tgl3DForm::NearestProfileDistance(int i) const {
  return NearestMiddleDistance(MiddlesOf(model_.arProfile), static_cast<size_t>(i));
}

float Tgl3DForm::SignedNeighbourGap(int i) const {
  return SignedMiddleGap(MiddlesOf(model_.arProfile), static_cast<size_t>(i));
}

void Tgl3DForm::SelectProfiles() {
  model_.MinDepthBetweenTwoSaples = 1.0f;
  model_.MaxDepth = 0;
  model_.MaxNullShift = 0.1f;
  model_.arProfile.clear();
  if (model_.VandrelProject) {
    for (int i = 0; i < model_.VandrelProject->SitesCount(); ++i) {
      const TSite* site = model_.VandrelProject->GetSite(i);
      if (!site) continue;
      for (int j = 0; j < site->ProfilesCount(); ++j) {
        TProfile* p = site->Profile(j);
        if (!p || !ShownIn3DView(*p, TPlanRange{box_.XminAxis, box_.XmaxAxis, box_.ZminAxis, box_.ZmaxAxis})) continue;
        TSettingData& settings = *p->Settings();
        auto shown = std::make_unique<T3DProfile>();
        shown->iSite = i;
        shown->iProfile = j;
        shown->ProjectProfile = p;
        shown->pBMP = &settings.Bmp;
        // A new channel's picture is 0 x 2: no row to address.
        if (TBitmap* picture = settings.Bmp.get(); picture && !picture->Empty())
          for (int row = 0; row < picture->Height(); ++row) shown->BMP_ScanLine.push_back(picture->ScanLine(row));
        shown->NullShiftAbsolute = static_cast<float>(p->PxToLengthNoDivEtalon(settings.GetNullShift(), PropInM11, 1000));
        shown->Xmiddle = static_cast<float>((p->XStart() + p->XStop()) / 2);
        shown->Ymiddle = static_cast<float>((p->YStart() + p->YStop()) / 2);
        shown->DepthBetweenTwoSamples = static_cast<float>(std::fabs(p->D2view->SampleToDepth(0) - p->D2view->SampleToDepth(1)));
        shown->ForgetSceneObjects();
        model_.MaxDepth = std::max(model_.MaxDepth, static_cast<float>(settings.GetDepth()) - shown->NullShiftAbsolute);
        model_.MaxNullShift = std::max(model_.MaxNullShift, shown->NullShiftAbsolute);
        model_.MinDepthBetweenTwoSaples = std::min(model_.MinDepthBetweenTwoSaples, shown->DepthBetweenTwoSamples);
        model_.arProfile.push_back(std::move(shown));
      }
    }
  }

  box_.Ymin = BoxBottomForDepth(model_.MaxDepth);
  box_.Ymax = 0;
  frame_.Y0 = box_.Ymin / 2;

  // The walk stops at the first GPS profile: a track's spacing says nothing
  // of its neighbours, so half a metre per profile stands in for it.
  float sum = 0;
  for (size_t i = 0; i < model_.arProfile.size(); ++i) {
    const TProfile* p = model_.arProfile[i]->ProjectProfile;
    if (p->isGPS()) {
      sum = static_cast<float>(model_.arProfile.size()) * 0.5f;
      break;
    }
    sum += NearestProfileDistance(static_cast<int>(i));
    model_.arProfile[i]->SumLenToNearProfWithZnak = SignedNeighbourGap(static_cast<int>(i));
  }
  run_.Rfn = SearchRadiusFor(sum, model_.arProfile.size());
  interpolation_.REdit->SetValueReal(static_cast<long double>(Round(static_cast<long double>(run_.Rfn) * 100)) / 100);
}

// ---- the scene ------------------------------------------------------------------------------------

void Tgl3DForm::FillScene() {
  model_.LoadTextureProfiles = true;
  view_.DummyCube_ChuldNumStart = scene_.DummyCube1->Count();
  scene_.GLSphere1->SetVisible(true);
  scene_.DummyCube1->Position()->SetPoint(frame_.X0, frame_.Y0, frame_.Z0);

  // One metre is a quarter of a world unit along every axis; a shallow box is
  // drawn with its depth exaggerated to a fifth of its largest extent.
  const float dx = Extent(box_.Xmin, box_.Xmax), dy = Extent(box_.Ymin, box_.Ymax), dz = Extent(box_.Zmin, box_.Zmax);
  const float f = std::max({dx, dz, dy});
  scene_.DummyCube1->SetCubeSize(f / 4);
  float sy = dy / f;
  model_.CorrectScaleCubeY = DepthExaggeration(sy);
  if (sy < 0.2f) sy = 0.2f;
  scene_.DummyCube1->Scale()->SetVector(dx / f, sy, dz / f);
  GetKxyz();
  const TGLCoordinates3& s = *scene_.DummyCube1->Scale();
  scene_.GLSphere1->Scale()->SetVector(1 / s.X(), 1 / s.Y(), 1 / s.Z());

  // The base plane at the box top with the plan's picture, and its back face
  // with the picture mirrored.
  scene_.GLPlane1->Position()->SetY(f / 8);
  scene_.GLPlane1->SetWidth(scene_.DummyCube1->CubeSize());
  scene_.GLPlane1->SetHeight(scene_.DummyCube1->CubeSize());
  if (model_.BMchart) scene_.GLPlane1->Material()->Texture().Assign(static_cast<TGraphic*>(model_.BMchart.get()));
  scene_.GLPlane1->Material()->Texture().SetDisabled(false);
  auto* backFace = static_cast<TGLPlane*>(scene_.DummyCube1->AddNewChild(TGLPlane::StaticClass()));
  backFace->Assign(scene_.GLPlane1);
  backFace->SetTag(1);
  const TVector4f d = scene_.GLPlane1->Direction()->AsVector();
  backFace->Direction()->SetVector(-d.X, -d.Y, -d.Z);
  if (model_.BMchart) {
    TBitmap mirrored;
    MirrorBitmap(*model_.BMchart, mirrored, true);
    backFace->Material()->Texture().Assign(static_cast<TGraphic*>(&mirrored));
  }
  backFace->Material()->Texture().SetDisabled(false);

  model_.LoadTextureProfiles = model_.arProfile.size() <= kTexturedProfiles;
  const T3DProfileScene scene = ProfileScene();
  for (const auto& profile : model_.arProfile) {
    // A profile that went while messages ran is left out; one deleted before
    // it moved it in the project's lists.
    if (!profile->ProjectProfile ||
        !LocateProfile(model_.VandrelProject, profile->ProjectProfile, profile->iSite, profile->iProfile))
      continue;
    profile->isGPS = profile->ProjectProfile->isGPS();
    if (profile->isGPS)
      profile->CreateGLProfileGPSObj(scene, profile->iSite, profile->iProfile);
    else
      profile->CreateGLProfileObj(scene, profile->iSite, profile->iProfile);
    SetVisibleInterpolyacia(showLists_.clbShow->Checked(siInterpolation));
    profile->CntAr[0] = 0;
    Application->ProcessMessages();
  }
  scene_.GLSphere1->SetVisible(false);
}

void Tgl3DForm::RefreshProfilePlanes() { scene_.GLStageViewer1->Invalidate(); }

// ---- profiles that go ---------------------------------------------------------------------------

void Tgl3DForm::WatchProject(TVandrelProject* project) {
  if (watchedProject_ == project) return;
  if (watchedProject_) watchedProject_->RemoveProfileWatcher(this);
  watchedProject_ = project;
  if (project) project->AddProfileWatcher(this);
}

void Tgl3DForm::ProfileGoing(const TProfile& profile) {
  const auto shows = [&profile](const std::unique_ptr<T3DProfile>& shown) {
    return shown->ProjectProfile == &profile;
  };
  if (std::none_of(model_.arProfile.begin(), model_.arProfile.end(), shows)) return;
  // The workers read its picture.
  StopInterpolationWorkers();
  for (const auto& shown : model_.arProfile)
    if (shows(shown)) ForgetShownProfile(*shown);
  // A build or a run walks the list: the emptied entries go at its end.
  if (!DeferWhileBuilding([this] { EraseForgottenProfiles(); }, false)) EraseForgottenProfiles();
  scene_.GLStageViewer1->Invalidate();
}

void Tgl3DForm::ProjectGoing(const TVandrelProject& project) {
  // Its watcher list goes with it.
  if (watchedProject_ == &project) watchedProject_ = nullptr;
  if (model_.VandrelProject == &project) ForgetProject();
}

void Tgl3DForm::ForgetProject() {
  // The workers read the profiles' pictures and points.
  StopInterpolationWorkers();
  bool forgot = false;
  for (const auto& shown : model_.arProfile)
    if (shown->ProjectProfile) {
      ForgetShownProfile(*shown);
      forgot = true;
    }
  if (forgot) {
    if (!DeferWhileBuilding([this] { EraseForgottenProfiles(); }, false)) EraseForgottenProfiles();
    scene_.GLStageViewer1->Invalidate();
  }
  model_.VandrelProject = nullptr;
  WatchProject(nullptr);
}

void Tgl3DForm::ForgetShownProfile(T3DProfile& shown) {
  // The highlight may be one of its markers.
  ForgetPickedObject();
  const auto release = [](TGLBaseSceneObject* object) {
    if (object) object->Free();
  };
  release(shown.GLProfile);
  release(shown.GLProfileBack);
  for (TGLMesh* mesh : shown.PlaneGPSMesh) release(mesh);
  for (TGLSphere* marker : shown.GLMarker) release(marker);
  for (TGLLines* line : shown.GLLines) release(line);
  shown.ForgetSceneObjects();
  shown.FreePoints();
  shown.CntAr.fill(0);
  shown.BMP_ScanLine.clear();
  shown.pBMP = nullptr;
  shown.ProjectProfile = nullptr;
  shown.Bmp_Width = shown.Bmp_Height = 0;
}

void Tgl3DForm::EraseForgottenProfiles() {
  const size_t before = model_.arProfile.size();
  std::erase_if(model_.arProfile, [](const std::unique_ptr<T3DProfile>& shown) { return !shown->ProjectProfile; });
  if (model_.arProfile.size() == before) return;
  // The shapes and their index follow arProfile's positions; the next column
  // map makes them anew.
  run_.ProfileShapes.clear();
  run_.ProfileIndex.reset();
}
