// Direct-GL objects, render points and proxies: their settings, the callback
// list of a render point, the proxy's weak link to its master and the
// queries a proxy answers through its master.

#include "scene3d/direct_objects.h"
#include "scene3d/stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace direct_objects_test {

TVector4f V4(float x, float y, float z, float w) { return TVector4f{{{x, y, z, w}}}; }

void ExpectVector(const TVector4f& actual, const TVector4f& expected, float tolerance, const std::string& what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual.V[i], expected.V[i], tolerance) << what << " component " << i;
}

// A registrant whose methods log their name.
class TListener : public TObject {
public:
  TListener(std::string id, std::vector<std::string>& log) : id_(std::move(id)), log_(log) {}
  void Draw(TObject*, TRenderContextInfo&) { log_.push_back(id_ + ".Draw"); }
  void Other(TObject*, TRenderContextInfo&) { log_.push_back(id_ + ".Other"); }

private:
  std::string id_;
  std::vector<std::string>& log_;
};

// An object wider than the base one, so the proxy's answers show whose they are.
class TWideObject : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  TVector4f AxisAlignedDimensionsUnscaled() override { return TVector4f{{{2, 1, 0.5f, 0}}}; }
  TVector4f BarycenterAbsolutePosition() override {
    TVector4f p = AbsolutePosition();
    p.Y += 1;  // the barycentre sits one unit above the origin
    return p;
  }
};

}  // namespace direct_objects_test

namespace dot = direct_objects_test;

TEST(DirectRenderEvent, EqualWhenTheSameMethodOfTheSameObject) {
  std::vector<std::string> log;
  dot::TListener a("a", log), b("b", log);
  const TDirectRenderEvent aDraw(&a, &dot::TListener::Draw);
  const TDirectRenderEvent lambda([&](TObject*, TRenderContextInfo&) { log.push_back("lambda"); });
  EXPECT_TRUE(aDraw == TDirectRenderEvent(&a, &dot::TListener::Draw));
  EXPECT_FALSE(aDraw == TDirectRenderEvent(&b, &dot::TListener::Draw)) << "another object";
  EXPECT_FALSE(aDraw == TDirectRenderEvent(&a, &dot::TListener::Other)) << "another method";
  const TDirectRenderEvent copy = lambda;
  EXPECT_TRUE(copy == lambda);
  EXPECT_FALSE(lambda == TDirectRenderEvent([&](TObject*, TRenderContextInfo&) {})) << "another callable";
  EXPECT_FALSE(TDirectRenderEvent());
  EXPECT_TRUE(TDirectRenderEvent() == TDirectRenderEvent(nullptr));
  TRenderContextInfo rci{};
  aDraw(nullptr, rci);
  copy(nullptr, rci);
  EXPECT_EQ(log, (std::vector<std::string>{"a.Draw", "lambda"}));
}

TEST(RenderPoint, CallBacksRunInOrderAndUnregisterTakesExactlyTheOneAsked) {
  TComponent form(nullptr);
  auto* point = new TGLRenderPoint(&form);
  EXPECT_TRUE(point->ObjectStyle().Contains(osDirectDraw));
  std::vector<std::string> log;
  dot::TListener a("a", log), b("b", log);
  const auto freed = [&](const std::string& id) { return [&log, id](TObject*) { log.push_back(id + " freed"); }; };
  point->RegisterCallBack(TDirectRenderEvent(&a, &dot::TListener::Draw), freed("a.Draw"));
  point->RegisterCallBack(TDirectRenderEvent(&b, &dot::TListener::Draw), freed("b.Draw"));
  point->RegisterCallBack(TDirectRenderEvent(&a, &dot::TListener::Other), freed("a.Other"));
  point->RegisterCallBack(TDirectRenderEvent(&a, &dot::TListener::Draw), freed("a.Draw again"));

  TRenderContextInfo rci{};
  point->BuildList(rci);
  EXPECT_EQ(log, (std::vector<std::string>{"a.Draw", "b.Draw", "a.Other", "a.Draw"}));

  // Unknown methods change nothing.
  dot::TListener c("c", log);
  point->UnRegisterCallBack(TDirectRenderEvent(&c, &dot::TListener::Draw));
  point->UnRegisterCallBack(TDirectRenderEvent(&b, &dot::TListener::Other));
  point->UnRegisterCallBack(TDirectRenderEvent());
  EXPECT_EQ(point->CallBackCount(), 4);

  // The first match goes, with its own freed-callback.
  point->UnRegisterCallBack(TDirectRenderEvent(&a, &dot::TListener::Draw));
  log.clear();
  point->BuildList(rci);
  EXPECT_EQ(log, (std::vector<std::string>{"b.Draw", "a.Other", "a.Draw"}));
  log.clear();
  point->Clear();
  EXPECT_EQ(log, (std::vector<std::string>{"a.Draw again freed", "a.Other freed", "b.Draw freed"}));
  EXPECT_EQ(point->CallBackCount(), 0);
}

TEST(RenderPoint, RegistrantsThatUnregisterWhenToldDoNotDropOthers) {
  TComponent form(nullptr);
  auto* point = new TGLRenderPoint(&form);
  std::vector<std::string> log;
  dot::TListener a("a", log), b("b", log), c("c", log);
  // Each registrant takes its own callback back when told, as a well-behaved
  // owner does in its handler.
  for (dot::TListener* listener : {&a, &b, &c}) {
    const TDirectRenderEvent event(listener, &dot::TListener::Draw);
    point->RegisterCallBack(event, [point, event, listener, &log](TObject* sender) {
      EXPECT_EQ(sender, point);
      point->UnRegisterCallBack(event);
      log.push_back(listener == nullptr ? "?" : "told");
    });
  }
  // The last registrant's entry is already gone when it unregisters: the one
  // before it must stay and hear in its turn.
  point->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"told", "told", "told"}));
}

TEST(DirectOpenGL, UseBuildListSwitchesDirectDrawAndBlendOrdersItLast) {
  TComponent form(nullptr);
  auto* direct = new TGLDirectOpenGL(&form);
  EXPECT_TRUE(direct->ObjectStyle().Contains(osDirectDraw));
  direct->SetUseBuildList(true);
  EXPECT_FALSE(direct->ObjectStyle().Contains(osDirectDraw));
  direct->SetUseBuildList(false);
  EXPECT_TRUE(direct->ObjectStyle().Contains(osDirectDraw));

  EXPECT_FALSE(direct->Blended());
  direct->ClearStructureChanged();
  direct->SetBlend(true);
  EXPECT_TRUE(direct->Blended());
  EXPECT_TRUE(direct->Changes().Contains(ocStructure));

  dot::ExpectVector(direct->AxisAlignedDimensionsUnscaled(), dot::V4(0, 0, 0, 1), 0, "no extent");
  direct->Scale()->SetVector(5, 5, 5);
  EXPECT_EQ(direct->BoundingSphereRadius(), 0);

  std::vector<std::string> log;
  direct->OnRender = [&](TObject* sender, TRenderContextInfo&) { log.push_back(sender == direct ? "me" : "?"); };
  direct->SetUseBuildList(true);
  auto* copy = new TGLDirectOpenGL(&form);
  copy->Assign(direct);
  EXPECT_TRUE(copy->UseBuildList());
  EXPECT_FALSE(copy->ObjectStyle().Contains(osDirectDraw));
  EXPECT_TRUE(copy->Blend());
  EXPECT_TRUE(copy->OnRender == direct->OnRender);
}

TEST(ProxyObject, MasterIsAWeakLink) {
  TComponent form(nullptr);
  auto* master = new TGLBaseSceneObject(&form);
  auto* proxy = new TGLProxyObject(&form);
  EXPECT_EQ(proxy->ProxyOptions(), (TGLProxyObjectOptions{pooEffects, pooObjects, pooTransformation}));
  proxy->SetMasterObject(master);
  auto* copy = new TGLProxyObject(&form);
  copy->SetProxyOptions(TGLProxyObjectOptions{pooObjects});
  copy->Assign(proxy);
  EXPECT_EQ(copy->MasterObject(), master);
  EXPECT_EQ(copy->ProxyOptions(), TGLProxyObjectOptions{pooObjects}) << "the options are not copied";

  master->Free();
  EXPECT_EQ(proxy->MasterObject(), nullptr);
  EXPECT_EQ(copy->MasterObject(), nullptr);
  EXPECT_FALSE(proxy->RayCastIntersect(dot::V4(0, 0, 5, 1), dot::V4(0, 0, -1, 0)));
  EXPECT_EQ(proxy->GenerateSilhouette(TGLSilhouetteParameters{}), nullptr);

  // A proxy freed first leaves its master nothing to call.
  auto* second = new TGLBaseSceneObject(&form);
  proxy->SetMasterObject(second);
  proxy->Free();
  second->Free();
}

TEST(ProxyObject, ExtentBarycentreAndHitsComeFromTheMasterAtTheProxysPlace) {
  TComponent form(nullptr);
  auto* master = new dot::TWideObject(&form);
  master->Scale()->SetVector(2, 2, 2);
  auto* proxy = new TGLProxyObject(&form);
  proxy->Position()->SetPoint(10, 0, 0);
  proxy->Scale()->SetVector(3, 3, 3);
  proxy->SetMasterObject(master);

  dot::ExpectVector(proxy->AxisAlignedDimensionsUnscaled(), dot::V4(2, 1, 0.5f, 0), 0, "master's extent");
  dot::ExpectVector(proxy->AxisAlignedDimensions(), dot::V4(4, 2, 1, 0), 1e-6f, "scaled by the master");
  proxy->SetProxyOptions(TGLProxyObjectOptions{pooObjects});
  dot::ExpectVector(proxy->AxisAlignedDimensions(), dot::V4(6, 3, 1.5f, 0), 1e-6f, "scaled by the proxy");

  dot::ExpectVector(proxy->BarycenterAbsolutePosition(), dot::V4(10, 1, 0, 1), 1e-5f, "the master's offset at the proxy");
  dot::ExpectVector(proxy->Position()->AsVector(), dot::V4(10, 0, 0, 1), 0, "position restored");

  // The master's sphere (radius |(2, 1, 0.5)| x 2 in its space) met at the
  // proxy's place and carried back through the proxy's scale.
  proxy->Scale()->SetVector(1, 1, 1);
  TVector4f point{}, normal{};
  ASSERT_TRUE(proxy->RayCastIntersect(dot::V4(10, 0, 20, 1), dot::V4(0, 0, -1, 0), &point, &normal));
  const float radius = std::sqrt(4.0f + 1 + 0.25f);  // in the master's local units
  dot::ExpectVector(point, dot::V4(10, 0, radius, 1), 1e-4f, "hit");
  // The normal goes back through the same two frames: the master's scale of 2
  // shortens it.
  dot::ExpectVector(normal, dot::V4(0, 0, 0.5f, 0), 1e-4f, "normal");
  EXPECT_FALSE(proxy->RayCastIntersect(dot::V4(0, 0, 20, 1), dot::V4(0, 0, -1, 0))) << "the master's own place";
}
