// The scene's object side and the change flow: notifications reaching the
// scene, update brackets, loading, modes, the light slots, copying subtrees,
// time steps and the root object.

#include "platform/rtl/assertions.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/behaviours.h"
#include "scene3d/movement_behaviours.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "tests/support/expect_assertion.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace scene_stage_test {

// Counts what reaches the scene.
class TCountingStage : public TGLStage {
public:
  using TGLStage::TGLStage;
  // Counts a notification when no update bracket is open, but passes it on in both cases, so the
  // scene behaves as usual. The call that arrives as the outermost bracket closes is therefore the
  // one that counts.
  void NotifyChange(TObject* Sender) override {
    if (!IsUpdating()) ++notifications;
    TGLStage::NotifyChange(Sender);
  }
  int notifications = 0;
};

// Stands in for the light class: the light slots must find it.
class TFakeLight : public TGLBaseSceneObject, public IGLSceneLight {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  int32_t LightID() const override { return id; }
  void SetLightID(int32_t Value) override { id = Value; }
  // -1 means no slot. A light that finds all slots taken keeps this value.
  int32_t id = -1;
};

// A scene-object class of its own, so that copies keep the class.
class TMarkedNode : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  // The static record is created once, at the first call, and names the base class as its parent.
  // ClassType returns this same record, through which Assign can create a node of this class
  // again.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TStageTestMarkedNode", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TMarkedNode>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

using test_support::ExpectAssertion;

}  // namespace scene_stage_test

namespace sst = scene_stage_test;

TEST(SceneStage, NewSceneHasItsRootEightEmptySlotsAndResolvedModes) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  ASSERT_NE(scene->Objects(), nullptr);
  EXPECT_EQ(scene->Objects()->Name(), "ObjectRoot");
  EXPECT_EQ(scene->Objects()->Owner(), scene);
  EXPECT_EQ(scene->Objects()->Scene(), scene);
  EXPECT_TRUE(scene->Objects()->ObjectStyle().Contains(osDirectDraw));
  EXPECT_EQ(scene->Objects()->ClassName(), "TGLStageRootObject");
  EXPECT_TRUE(scene->Objects()->InheritsFrom(TGLBaseSceneObject::StaticClass()));
  EXPECT_EQ(scene->Lights(), std::vector<TGLBaseSceneObject*>(8, nullptr));
  EXPECT_NE(scene->InitializableObjects(), nullptr);
  // The scene has no parent to inherit from, so the getter has to return a usable mode even when
  // none was chosen.
  EXPECT_EQ(scene->ObjectsSorting(), osRenderBlendedLast);
  EXPECT_EQ(scene->VisibilityCulling(), vcNone);
  // Set to another value first: going back to the default afterwards shows that osInherited is
  // resolved on assignment, not merely that the start value survived.
  scene->SetObjectsSorting(osRenderNearestFirst);
  scene->SetObjectsSorting(osInherited);
  EXPECT_EQ(scene->ObjectsSorting(), osRenderBlendedLast);
  scene->SetVisibilityCulling(vcObjectBased);
  scene->SetVisibilityCulling(vcInherited);
  EXPECT_EQ(scene->VisibilityCulling(), vcNone);
  // A root object belongs to a scene and refuses a plain component as its owner. The exception
  // leaves the constructor, so the half-made object must also disappear from the form's list; the
  // one component left is the scene.
  sst::ExpectAssertion([&] { new TGLStageRootObject(&form); }, "Assertion failure");
  EXPECT_EQ(form.ComponentCount(), 1) << "a refused root leaves nothing behind";
}

TEST(SceneStage, ChangesReachTheSceneOncePerBracketAndNotWhileLoading) {
  TComponent form(nullptr);
  auto* scene = new sst::TCountingStage(&form);
  auto* node = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  // Adding the child has already notified the scene, so the count starts again here.
  scene->notifications = 0;
  node->BeginUpdate();
  // Reading the absolute matrix after every move makes the node compute it, so the next move
  // starts from an up-to-date matrix and counts as a change of its own. The five together must
  // still give one notification.
  for (int i = 0; i < 5; ++i) {
    node->Move(1);
    (void)node->AbsoluteMatrix();
  }
  EXPECT_EQ(scene->notifications, 0);
  EXPECT_TRUE(node->IsUpdating());
  node->EndUpdate();
  EXPECT_EQ(scene->notifications, 1);
  EXPECT_FLOAT_EQ(node->AbsolutePosition().Z, 5);
  // The refused call must not push the counter below zero, which the check after it would show as
  // a bracket still open.
  sst::ExpectAssertion([&] { node->EndUpdate(); }, "Unbalanced Begin/EndUpdate");
  EXPECT_FALSE(node->IsUpdating());
  // While the node is loading nothing leaves it.
  scene->notifications = 0;
  // These three changes take effect but stay silent, and ending the load does not send them later:
  // the next count, after the scene's bracket, is exactly one.
  node->SetLoading(true);
  node->Move(1);
  node->SetVisible(false);
  node->StructureChanged();
  EXPECT_EQ(scene->notifications, 0);
  node->SetLoading(false);
  // The scene's own bracket.
  scene->BeginUpdate();
  // The node was hidden while loading, so this is a real change. It and the translation fall
  // together into the single notification of EndUpdate.
  node->SetVisible(true);
  node->Translate(1, 0, 0);
  EXPECT_EQ(scene->notifications, 0);
  scene->EndUpdate();
  EXPECT_EQ(scene->notifications, 1);
  sst::ExpectAssertion([&] { scene->EndUpdate(); }, "Assertion failure");
  // Setters notify only on a change.
  scene->notifications = 0;
  // These are the values the node already has, so the setters return without telling anyone.
  node->SetVisible(true);
  node->SetPickable(true);
  node->SetShowAxes(false);
  EXPECT_EQ(scene->notifications, 0);
  node->SetPickable(false);
  EXPECT_EQ(scene->notifications, 1);
}

TEST(SceneStage, StructureChangesNotifyOnceUnlessDirectDraw) {
  TComponent form(nullptr);
  auto* scene = new sst::TCountingStage(&form);
  auto* node = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  // A new node may already have a structure change pending, which would swallow the first
  // notification expected below.
  node->ClearStructureChanged();
  scene->notifications = 0;
  node->StructureChanged();
  // The first call left ocStructure pending, so the second adds nothing: the scene already knows.
  node->StructureChanged();
  EXPECT_EQ(scene->notifications, 1);
  EXPECT_TRUE(node->Changes().Contains(ocStructure));
  // The style change and the third StructureChanged together add one notification, although the
  // structure change was pending before them.
  node->SetObjectStyle(TGLObjectStyles{osDirectDraw});
  node->StructureChanged();
  EXPECT_EQ(scene->notifications, 2);
}

TEST(SceneStage, LightsTakeTheFreeSlotsOfTheScene) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  std::vector<sst::TFakeLight*> lights;
  // The group gets its first three lights before it is in a scene. They receive their slots when
  // the group is added, which is why they come out as 0 to 2.
  auto* group = new TGLBaseSceneObject(&form);
  for (int i = 0; i < 9; ++i) {
    auto* light = new sst::TFakeLight(&form);
    lights.push_back(light);
    if (i < 3) group->AddChild(light);
  }
  scene->Objects()->AddChild(group);  // a subtree enters with its lights
  for (int i = 3; i < 9; ++i) scene->Objects()->AddChild(lights[i]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lights[i]->id, i);
  EXPECT_EQ(lights[8]->id, -1) << "a ninth light gets no slot";
  EXPECT_EQ(scene->Lights()[2], lights[2]);
  // Taking a light out of the scene empties its slot and shifts no other light.
  scene->Objects()->Remove(lights[5], false);
  EXPECT_EQ(scene->Lights()[5], nullptr);
  auto* tenth = new sst::TFakeLight(&form);
  scene->Objects()->Insert(0, tenth);
  // A new light takes the free slot, number 5. The ninth light, still in the scene without a slot,
  // is not moved up when one becomes free.
  EXPECT_EQ(tenth->id, 5);
  // This destroys lights 0 to 2, so their entries in the vector dangle from here on; the checks
  // look at the scene's slots and not at the lights.
  group->DeleteChildren();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scene->Lights()[i], nullptr);
  lights[3]->Free();
  EXPECT_EQ(scene->Lights()[3], nullptr) << "a freed light leaves its slot";
}

TEST(SceneStage, AssignCopiesTheSubtreeButNotTheIdentity) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* source = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  source->SetName("Source");
  source->Position()->SetPoint(1, 2, 3);
  source->Turn(30);
  source->SetShowAxes(true);
  source->SetObjectsSorting(osNone);
  source->SetVisibilityCulling(vcHierarchical);
  source->SetVisible(false);
  source->SetTag(7);
  source->SetTagFloat(2.5f);
  source->SetPickable(false);
  int progressed = 0;
  // The handler is copied with the node, captures included, so progress on the copy raises this
  // same counter.
  source->OnProgress = [&](TObject*, double, double) { ++progressed; };
  auto* child = source->AddNewChild(sst::TMarkedNode::StaticClass());
  child->Position()->SetPoint(0, 5, 0);
  auto* grandchild = child->AddNewChild(TGLBaseSceneObject::StaticClass());
  grandchild->Scale()->SetVector(2, 3, 4);
  grandchild->Roll(15);

  auto* copy = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  copy->SetName("Copy");
  TObject tag;
  copy->SetTagObject(&tag);
  // Assign replaces the children instead of adding to them; the count of 1 further down would be 2
  // if this one survived.
  copy->AddNewChild(TGLBaseSceneObject::StaticClass());  // replaced by the copy
  copy->Assign(source);

  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(copy->Matrix().V[r].V[c], source->Matrix().V[r].V[c], 1e-6);
  EXPECT_FLOAT_EQ(copy->TurnAngle(), source->TurnAngle());
  EXPECT_TRUE(copy->ShowAxes());
  EXPECT_EQ(copy->ObjectsSorting(), osNone);
  EXPECT_EQ(copy->VisibilityCulling(), vcHierarchical);
  EXPECT_FALSE(copy->Visible());
  EXPECT_EQ(copy->Tag(), 7);
  EXPECT_FLOAT_EQ(copy->TagFloat(), 2.5f);
  EXPECT_TRUE(copy->Pickable()) << "not copied";
  EXPECT_EQ(copy->Name(), "Copy");
  EXPECT_EQ(copy->TagObject(), &tag);
  // Steps the copy alone. A count of 1 therefore shows that the copy has the handler; the nodes
  // below it have none.
  copy->DoProgress(TProgressTimes{0.1, 1});
  EXPECT_EQ(progressed, 1);
  ASSERT_EQ(copy->Count(), 1);
  TGLBaseSceneObject* copiedChild = copy->Children(0);
  // The child comes back in its own class and not as a plain base object, which depends on the
  // class record of TMarkedNode.
  EXPECT_EQ(copiedChild->ClassName(), "TStageTestMarkedNode");
  EXPECT_FLOAT_EQ(copiedChild->Position()->Y(), 5);
  ASSERT_EQ(copiedChild->Count(), 1);
  TGLBaseSceneObject* copiedGrandchild = copiedChild->Children(0);
  // Source and copy hang under the same root with equal transformations, so equal absolute
  // matrices two levels down prove that position, scale and roll were copied along the chain.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(copiedGrandchild->AbsoluteMatrix().V[r].V[c], grandchild->AbsoluteMatrix().V[r].V[c], 1e-5)
          << r << "," << c;
  EXPECT_EQ(copiedGrandchild->Scene(), scene);
  EXPECT_EQ(source->Count(), 1) << "the source keeps its subtree";
  // Something that is not a scene object cannot be assigned; the error must reach the caller.
  TObject plain;
  EXPECT_ANY_THROW(copy->Assign(&plain));
}

TEST(SceneStage, ProgressRunsTheChildrenLastFirstThenTheNode) {
  TComponent form(nullptr);
  auto* top = new TGLBaseSceneObject(&form);
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    auto* child = new TGLBaseSceneObject(&form);
    top->AddChild(child);
    // The index is captured by value, since the loop variable is gone by the time the handlers
    // run.
    child->OnProgress = [&order, i](TObject*, double dt, double t) {
      EXPECT_DOUBLE_EQ(dt, 0.25);
      EXPECT_DOUBLE_EQ(t, 3);
      order.push_back(i);
    };
  }
  // -1 marks the node itself. It is expected last, so a handler on a parent sees its children
  // already stepped.
  top->OnProgress = [&order](TObject*, double, double) { order.push_back(-1); };
  top->DoProgress(TProgressTimes{0.25, 3});
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0, -1}));
}

TEST(SceneStage, FindSceneObjectLoadedAndSceneInformation) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* a = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  auto* b = a->AddNewChild(TGLBaseSceneObject::StaticClass());
  b->SetName("Deep");
  // The search ignores case and goes below the direct children of the root.
  EXPECT_EQ(scene->FindSceneObject("deep"), b);
  EXPECT_EQ(scene->FindSceneObject("none"), nullptr);
  // A position needs W = 1 to be a point. This plants a wrong value past the ordinary setters, and
  // Loaded has to put it right.
  b->Position()->SetDirectW(0);
  b->Loaded();
  EXPECT_EQ(b->Position()->W(), 1);
  TDialogScript::Reset();
  // The answer is queued before the dialog opens, so the call returns without a user. The Reset
  // calls around it keep dialogs of other tests out of the count.
  TDialogScript::QueueAnswer(IDOK);
  b->ShowSceneInfo(nullptr, true);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, "InfoForm not available.");
  TDialogScript::Reset();
}

TEST(SceneStage, SceneTellsEachRegisteredBufferOfAChange) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  TGLBaseSceneObject* node = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  TGLStageBuffer registered(nullptr), twice(nullptr), other(nullptr);
  int registeredChanges = 0, twiceChanges = 0, otherChanges = 0;
  registered.OnChange = [&](TObject*) { ++registeredChanges; };
  twice.OnChange = [&](TObject*) { ++twiceChanges; };
  other.OnChange = [&](TObject*) { ++otherChanges; };
  scene->AddBuffer(&registered);
  scene->AddBuffer(&twice);
  // Adding a buffer again is accepted but makes no second entry; otherwise it would be told twice
  // of each change.
  scene->AddBuffer(&twice);
  ASSERT_EQ(scene->Buffers().size(), 2u);

  scene->NotifyChange(node);
  EXPECT_EQ(registeredChanges, 1);
  EXPECT_EQ(twiceChanges, 1) << "one entry, told once";
  EXPECT_EQ(otherChanges, 0);
  scene->BeginUpdate();
  // Inside the bracket the buffers hear nothing; EndUpdate then tells them once, which brings the
  // count to 2.
  scene->NotifyChange(node);
  EXPECT_EQ(registeredChanges, 1);
  scene->EndUpdate();
  EXPECT_EQ(registeredChanges, 2);
  scene->SetLoading(true);
  // A change during loading is dropped, not deferred: the count stays at 2 after loading has
  // ended.
  scene->NotifyChange(node);
  scene->SetLoading(false);
  EXPECT_EQ(registeredChanges, 2);

  // Removing a buffer that was never added is accepted. The removals after it empty the scene's
  // list before the buffers, locals declared after the form, go out of scope ahead of it.
  scene->RemoveBuffer(&other);
  scene->RemoveBuffer(&registered);
  scene->RemoveBuffer(&twice);
  EXPECT_TRUE(scene->Buffers().empty());
  scene->NotifyChange(node);
  EXPECT_EQ(registeredChanges, 2);
}

TEST(SceneStage, ProgressReachesBehavioursAndEffects) {
  // A tree in a scene: the children step first (last to first), then the
  // node's behaviours move it, then its OnProgress sees the moved node. A copy
  // made by Assign brings the behaviour along and moves on its own.
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  TGLBaseSceneObject* parent = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  TGLBaseSceneObject* first = parent->AddNewChild(TGLBaseSceneObject::StaticClass());
  TGLBaseSceneObject* second = parent->AddNewChild(TGLBaseSceneObject::StaticClass());
  std::vector<std::string> trace;
  first->OnProgress = [&](TObject*, double, double) { trace.push_back("first"); };
  second->OnProgress = [&](TObject*, double, double) { trace.push_back("second"); };
  auto* inertia = dynamic_cast<TGLBInertia*>(parent->AddNewBehaviour(TGLBInertia::StaticClass()));
  ASSERT_NE(inertia, nullptr);
  // With damping the speed would fall during the step and the positions below would no longer be
  // round numbers.
  inertia->SetDampingEnabled(false);
  inertia->TranslationSpeed()->SetVector(2, 0, 0);
  parent->OnProgress = [&](TObject* sender, double, double) {
    trace.push_back("parent at " + std::to_string(static_cast<TGLBaseSceneObject*>(sender)->Position()->X()));
  };
  // A speed of 2 over a step of 0.5 moves the parent to x = 1. Its handler reports 1.000000, so
  // the behaviour ran before it.
  scene->Objects()->DoProgress(TProgressTimes{0.5, 1});
  EXPECT_EQ(trace, (std::vector<std::string>{"second", "first", "parent at 1.000000"}));

  TGLBaseSceneObject* copy = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  // The copied handlers write into the same trace, and the copy starts from the parent's current x
  // = 1 with a behaviour object of its own.
  copy->Assign(parent);
  ASSERT_EQ(copy->Behaviours()->Count(), 1);
  EXPECT_NE(copy->Behaviours()->Items(0), inertia);
  trace.clear();
  copy->DoProgress(TProgressTimes{0.25, 1.25});
  // The copy moves on by 2 * 0.25, from 1 to 1.5, while the original stays at 1: the copied
  // behaviour drives its new owner.
  EXPECT_EQ(trace, (std::vector<std::string>{"second", "first", "parent at 1.500000"}));
  EXPECT_FLOAT_EQ(parent->Position()->X(), 1.0f);
}
