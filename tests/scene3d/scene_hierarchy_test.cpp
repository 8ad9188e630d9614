// Scene objects as a tree: initial state, adding, inserting, removing and
// moving nodes, child order, lookup by name, cameras and the weak scene link.

#include "engine3d/class_registry.h"
#include "platform/rtl/assertions.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/stage.h"
#include "tests/support/expect_assertion.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace scene_hierarchy_test {

// Stands in for the camera class: FreeChildCameras must find it.
class TFakeCamera : public TGLBaseSceneObject, public IGLSceneCamera {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  // The count is static so that it can still be read once the camera is gone. It adds up over the
  // whole run, so a test sets it to zero first.
  ~TFakeCamera() override { ++destroyed; }
  static inline int destroyed = 0;
};

// The owner frees the node; the node has no parent until a test adds it to one. Use a name just
// once per owner.
TGLBaseSceneObject* Node(TComponent* owner, const char* name) {
  auto* node = new TGLBaseSceneObject(owner);
  node->SetName(QString::fromLatin1(name));
  return node;
}

// Reads the children in index order, so comparing the result checks both which children there are
// and how they are ordered.
std::vector<QString> ChildNames(const TGLBaseSceneObject* node) {
  std::vector<QString> names;
  for (int i = 0; i < node->Count(); ++i) names.push_back(node->Children(i)->Name());
  return names;
}

std::vector<QString> Names(std::initializer_list<const char*> names) {
  std::vector<QString> out;
  for (const char* n : names) out.push_back(QString::fromLatin1(n));
  return out;
}

using test_support::ExpectAssertion;

}  // namespace scene_hierarchy_test

namespace sht = scene_hierarchy_test;

TEST(SceneObjectTree, NewNodeStartsStaleWithUnitPlacementAndNullBoxes) {
  TComponent form(nullptr);
  auto* node = new TGLBaseSceneObject(&form);
  // The whole set is compared, so a mark added to or dropped from a new node's initial state fails
  // here.
  EXPECT_EQ(node->Changes(), (TObjectChanges{ocTransformation, ocAbsoluteMatrix, ocInvAbsoluteMatrix, ocStructure}));
  EXPECT_EQ(node->BBChanges(), (TObjectBBChanges{oBBcChild, oBBcStructure}));
  EXPECT_EQ(node->DirectAbsoluteMatrix(), nullptr) << "the absolute pair is allocated on first use";
  // In order: position, direction, up and scale. The position is a point with W = 1, while the
  // other three have W = 0. A new node faces +Z with +Y up.
  const TVector4f expected[4] = {{{{0, 0, 0, 1}}}, {{{0, 0, 1, 0}}}, {{{0, 1, 0, 0}}}, {{{1, 1, 1, 0}}}};
  TGLCoordinates3* coords[4] = {node->Position(), node->Direction(), node->Up(), node->Scale()};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(coords[i]->AsVector().V[c], expected[i].V[c]) << i << "," << c;
  EXPECT_EQ(node->Rotation()->AsVector().X, 0);
  EXPECT_TRUE(node->Visible());
  EXPECT_TRUE(node->Pickable());
  EXPECT_FALSE(node->ShowAxes());
  EXPECT_EQ(node->ObjectsSorting(), osInherited);
  EXPECT_EQ(node->VisibilityCulling(), vcInherited);
  EXPECT_EQ(node->Count(), 0);
  // Asking a childless node for child 0 gives null and raises no error.
  EXPECT_EQ(node->Children(0), nullptr);
  EXPECT_EQ(node->IndexOfChild(node), -1);
  EXPECT_EQ(node->Scene(), nullptr);
  EXPECT_EQ(node->Index(), -1);
  (void)node->AbsoluteMatrix();
  // The null check near the top has to run before AbsoluteMatrix is called, because that call is
  // what allocates the matrices.
  EXPECT_NE(node->DirectAbsoluteMatrix(), nullptr);
  EXPECT_EQ(node->ClassName(), "TGLBaseSceneObject");
}

TEST(SceneObjectTree, AddNewChildJoinsTheSceneAndSharesTheOwner) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  TGLBaseSceneObject* a = scene->Objects()->AddNewChild(TGLBaseSceneObject::StaticClass());
  TGLBaseSceneObject* b = a->AddNewChild(TGLBaseSceneObject::StaticClass());
  TGLBaseSceneObject* first = a->AddNewChildFirst(TGLBaseSceneObject::StaticClass());
  // A new child takes its owner from the node that creates it. The stage thus owns both a and b,
  // although b's parent is a.
  EXPECT_EQ(a->Owner(), scene);
  EXPECT_EQ(b->Owner(), scene);
  EXPECT_EQ(b->Scene(), scene);
  EXPECT_EQ(b->Parent(), a);
  // Adding first puts the node at index 0 and pushes b from 0 to 1.
  EXPECT_EQ(first->Index(), 0);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(a->GetParentComponent(), scene) << "under the root the parent component is the scene";
  EXPECT_EQ(b->GetParentComponent(), a);
  int added = 0;
  auto* c = new TGLBaseSceneObject(&form);
  // A call from any other sender adds 100, so a total of exactly 1 proves one call with the right
  // sender.
  c->OnAddedToParent = [&](TObject* sender) { added += sender == c ? 1 : 100; };
  // Given the scene as parent component, the node goes under the scene's root object, the reverse
  // of what GetParentComponent reports for a.
  c->SetParentComponent(scene);
  EXPECT_EQ(c->Parent(), scene->Objects());
  EXPECT_EQ(added, 1);
  c->SetParentComponent(b);
  EXPECT_EQ(c->Parent(), b);
  // The form is neither a scene nor a scene object, so this detaches the node.
  c->SetParentComponent(&form);
  EXPECT_EQ(c->Parent(), nullptr);
  EXPECT_EQ(c->Scene(), nullptr) << "detached nodes leave the scene";
}

TEST(SceneObjectTree, AddingANodeThatHasAParentTakesItOutOfTheFormerList) {
  TComponent form(nullptr);
  auto* p1 = sht::Node(&form, "P1");
  auto* p2 = sht::Node(&form, "P2");
  auto* child = sht::Node(&form, "C");
  p1->AddChild(child);
  // No Remove is needed first: the second AddChild takes the node out of P1's list itself, so it
  // never stands in two lists.
  p2->AddChild(child);
  EXPECT_EQ(p1->Count(), 0);
  EXPECT_EQ(p2->Count(), 1);
  EXPECT_EQ(child->Parent(), p2);
  p2->AddChild(child);
  EXPECT_EQ(p2->Count(), 1) << "adding to the same parent again keeps one entry";
}

TEST(SceneObjectTree, AddingANodeUnderItselfOrItsDescendantIsRefused) {
  TComponent form(nullptr);
  auto* top = sht::Node(&form, "Top");
  auto* mid = sht::Node(&form, "Mid");
  auto* low = sht::Node(&form, "Low");
  top->AddChild(mid);
  mid->AddChild(low);
  // Accepting this would close the ring Top, Mid, Low, Top, and a walk up the parents would never
  // end. AddChild, Insert and MoveTo must each refuse it.
  sht::ExpectAssertion([&] { low->AddChild(top); }, "Assertion failure");
  sht::ExpectAssertion([&] { top->AddChild(top); }, "Assertion failure");
  sht::ExpectAssertion([&] { low->Insert(0, mid); }, "Assertion failure");
  sht::ExpectAssertion([&] { top->MoveTo(low); }, "Assertion failure");
  // The checks from here on show that a refusal comes before any change: parents and child lists
  // are as they were built.
  EXPECT_EQ(top->Parent(), nullptr);
  EXPECT_EQ(mid->Parent(), top);
  EXPECT_EQ(low->Parent(), mid);
  EXPECT_EQ(sht::ChildNames(top), sht::Names({"Mid"}));
  EXPECT_EQ(sht::ChildNames(mid), sht::Names({"Low"}));
  EXPECT_EQ(low->Count(), 0);
}

TEST(SceneObjectTree, RemoveWithKeepChildrenHandsTheGrandchildrenToTheRemover) {
  TComponent form(nullptr);
  auto* top = sht::Node(&form, "Top");
  auto* mid = sht::Node(&form, "Mid");
  top->AddChild(mid);
  for (const char* n : {"G1", "G2", "G3"}) mid->AddChild(sht::Node(&form, n));
  // Passing true moves Mid's children up to Top. Mid is detached but not freed, which is why it
  // can still be asked for its count and parent.
  top->Remove(mid, true);
  EXPECT_EQ(mid->Count(), 0);
  EXPECT_EQ(mid->Parent(), nullptr);
  EXPECT_EQ(sht::ChildNames(top), sht::Names({"G3", "G2", "G1"})) << "moved last first";
  // The parent links must follow the lists; a grandchild listed under Top but still pointing at
  // Mid would break later moves.
  for (int i = 0; i < top->Count(); ++i) EXPECT_EQ(top->Children(i)->Parent(), top);
  // Another node's child is not removed.
  auto* other = sht::Node(&form, "Other");
  top->Remove(other, false);
  EXPECT_EQ(top->Count(), 3);
}

TEST(SceneObjectTree, InsertAndIndexWritesPlaceTheNode) {
  TComponent form(nullptr);
  auto* top = sht::Node(&form, "Top");
  for (const char* n : {"A", "B", "C"}) top->AddChild(sht::Node(&form, n));
  // Out-of-range indexes are clamped: 99 means the last place and -5 the first.
  top->FindChild("A", true)->SetIndex(99);
  EXPECT_EQ(sht::ChildNames(top), sht::Names({"B", "C", "A"}));
  top->FindChild("A", true)->SetIndex(-5);
  EXPECT_EQ(sht::ChildNames(top), sht::Names({"A", "B", "C"}));
  // C is already a child at index 2. It is taken out first and then placed at 1, so A, B, C
  // becomes A, C, B with no duplicate.
  top->Insert(1, top->FindChild("C", true));
  EXPECT_EQ(sht::ChildNames(top), sht::Names({"A", "C", "B"}));
  // Unlike SetIndex, Insert does not clamp: 5 is past the end of a list of three, and the node
  // must not be left in it.
  sht::ExpectAssertion([&] { top->Insert(5, sht::Node(&form, "D")); }, "List index out of bounds");
  EXPECT_EQ(top->Count(), 3);
}

TEST(SceneObjectTree, ChildOrderOperations) {
  struct Case {
    const char* what;
    std::function<void(TGLBaseSceneObject*)> op;
    std::vector<const char*> expected;
  };
  // Every case starts from A, B, C, D at indexes 0 to 3. The safe exchange ignores index 4, one
  // past the end, and moving the top child up or the bottom child down changes nothing.
  const std::vector<Case> cases = {
      {"exchange", [](TGLBaseSceneObject* t) { t->ExchangeChildren(0, 2); }, {"C", "B", "A", "D"}},
      {"exchange safe out of range", [](TGLBaseSceneObject* t) { t->ExchangeChildrenSafe(0, 4); }, {"A", "B", "C", "D"}},
      {"exchange safe", [](TGLBaseSceneObject* t) { t->ExchangeChildrenSafe(3, 1); }, {"A", "D", "C", "B"}},
      {"child up", [](TGLBaseSceneObject* t) { t->MoveChildUp(2); }, {"A", "C", "B", "D"}},
      {"child up at top", [](TGLBaseSceneObject* t) { t->MoveChildUp(0); }, {"A", "B", "C", "D"}},
      {"child down", [](TGLBaseSceneObject* t) { t->MoveChildDown(1); }, {"A", "C", "B", "D"}},
      {"child down at bottom", [](TGLBaseSceneObject* t) { t->MoveChildDown(3); }, {"A", "B", "C", "D"}},
      {"child first", [](TGLBaseSceneObject* t) { t->MoveChildFirst(2); }, {"C", "A", "B", "D"}},
      {"child last", [](TGLBaseSceneObject* t) { t->MoveChildLast(1); }, {"A", "C", "D", "B"}},
      {"node up", [](TGLBaseSceneObject* t) { t->Children(3)->MoveUp(); }, {"A", "B", "D", "C"}},
      {"node down", [](TGLBaseSceneObject* t) { t->Children(0)->MoveDown(); }, {"B", "A", "C", "D"}},
      {"node first", [](TGLBaseSceneObject* t) { t->Children(3)->MoveFirst(); }, {"D", "A", "B", "C"}},
      {"node last", [](TGLBaseSceneObject* t) { t->Children(0)->MoveLast(); }, {"B", "C", "D", "A"}},
  };
  for (const Case& c : cases) {
    // A fresh owner and tree for each case keep one reordering from affecting the next, and let
    // the same four names be used again.
    TComponent form(nullptr);
    auto* top = sht::Node(&form, "Top");
    for (const char* n : {"A", "B", "C", "D"}) top->AddChild(sht::Node(&form, n));
    c.op(top);
    std::vector<QString> expected;
    for (const char* n : c.expected) expected.push_back(QString::fromLatin1(n));
    EXPECT_EQ(sht::ChildNames(top), expected) << c.what;
  }
  TComponent form(nullptr);
  auto* leaf = sht::Node(&form, "Leaf");
  // On a node without children these operations raise an assertion, even with index 0. They do not
  // quietly return as they do at the ends of a filled list.
  for (auto op : std::vector<std::function<void()>>{[&] { leaf->ExchangeChildren(0, 1); }, [&] { leaf->MoveChildUp(0); },
                                                    [&] { leaf->MoveChildDown(0); }, [&] { leaf->MoveChildFirst(0); },
                                                    [&] { leaf->MoveChildLast(0); }})
    sht::ExpectAssertion(op, "No children found!");
  leaf->MoveUp();  // no parent: nothing
}

TEST(SceneObjectTree, FindChildPrefersTheDeeperMatchUnlessOwnChildrenOnly) {
  TComponent form(nullptr);
  auto* top = sht::Node(&form, "Top");
  // First stands before Target in Top's list and will hold the deeper match, so a search through
  // the whole subtree and one through the direct children give different answers.
  auto* first = sht::Node(&form, "First");
  auto* direct = sht::Node(&form, "Target");
  auto* deeper = sht::Node(&form, "");
  top->AddChild(first);
  top->AddChild(direct);
  first->AddChild(deeper);
  // Component names are unique per owner, so the deeper one has another owner.
  TComponent otherForm(nullptr);
  auto* grandchild = sht::Node(&otherForm, "tarGET");
  first->AddChild(grandchild);
  EXPECT_EQ(top->FindChild("TARGET", false), grandchild);
  EXPECT_EQ(top->FindChild("target", true), direct);
  EXPECT_EQ(top->FindChild("missing", false), nullptr);
  // With the deeper match detached, the same search falls back to the direct child. The node
  // itself lives on until its own form frees it.
  first->Remove(grandchild, false);
  EXPECT_EQ(top->FindChild("TARGET", false), direct);
}

TEST(SceneObjectTree, DeletingAndDestroyingFreeTheSubtreeAndLeaveTheParent) {
  TComponent form(nullptr);
  auto* top = sht::Node(&form, "Top");
  auto* mid = sht::Node(&form, "Mid");
  top->AddChild(mid);
  mid->AddChild(sht::Node(&form, "Low"));
  // Top, Mid and Low all belong to the form, so its component count tells whether a node was
  // really destroyed or just detached.
  EXPECT_EQ(form.ComponentCount(), 3);
  // Freeing Mid must undo both links: Top drops it from its list, and Low is destroyed with it.
  // The count falls from 3 to 1.
  mid->Free();
  EXPECT_EQ(top->Count(), 0) << "a freed child leaves its parent";
  EXPECT_EQ(form.ComponentCount(), 1) << "and its children went with it";
  for (const char* n : {"A", "B"}) top->AddChild(sht::Node(&form, n));
  // DeleteChildren destroys the children and does not merely detach them: the form is left owning
  // Top alone.
  top->DeleteChildren();
  EXPECT_EQ(top->Count(), 0);
  EXPECT_EQ(form.ComponentCount(), 1);
}

TEST(SceneObjectTree, CamerasBelowANodeAreFreedAndTheirChildrenKept) {
  TComponent form(nullptr);
  auto* top = sht::Node(&form, "Top");
  auto* holder = sht::Node(&form, "Holder");
  auto* camera = new sht::TFakeCamera(&form);
  top->AddChild(holder);
  // The camera sits two levels below Top, so a search of the direct children alone would miss it.
  holder->AddChild(camera);
  camera->AddChild(sht::Node(&form, "Target"));
  sht::TFakeCamera::destroyed = 0;
  top->FreeChildCameras();
  EXPECT_EQ(sht::TFakeCamera::destroyed, 1);
  // Freeing a node normally takes its children along. Here the camera's child must first move up
  // to the camera's parent, so Holder ends up with Target.
  EXPECT_EQ(sht::ChildNames(holder), sht::Names({"Target"}));
}

TEST(SceneObjectTree, ARemovedNodeForgetsItsSceneOnceTheSceneIsGone) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* node = new TGLBaseSceneObject(&form);
  scene->Objects()->AddChild(node);
  // The node belongs to the form and not to the stage, so it outlives the stage freed below.
  scene->Objects()->Remove(node, false);
  EXPECT_EQ(node->Parent(), nullptr);
  EXPECT_EQ(node->Scene(), scene) << "a removed node keeps its scene";
  scene->Free();
  // The link must be cleared when the scene dies; otherwise the node would hold a dangling
  // pointer, and the move that follows could reach through it.
  EXPECT_EQ(node->Scene(), nullptr);
  node->Move(1);  // notifies nothing, reaches no freed scene
  // A new node faces +Z, so moving it by 1 takes z from 0 to 1.
  EXPECT_EQ(node->Position()->Z(), 1);
}

namespace scene_hierarchy_test {

class TRegisteredNode : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  // The static description lasts until the program ends. That matters because the test registers
  // it and does not take it out again.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("THierarchyTestRegisteredNode", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TRegisteredNode>);
    return info;
  }
  // ClassName and InheritsFrom report the class returned here, which is how the test tells this
  // node from a plain one.
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

}  // namespace scene_hierarchy_test

TEST(SceneObjectTree, AClassFoundByNameMakesChildrenOfThatClass) {
  RegisterClass(sht::TRegisteredNode::StaticClass());
  // The registry returns a general class description. The cast picks out the scene object kind,
  // which AddNewChild needs to construct a node. The upper-case name shows that case is ignored.
  const auto* found = dynamic_cast<const TGLSceneObjectClass*>(GetClass("THIERARCHYTESTREGISTEREDNODE"));
  // A null here must end the test, because found is dereferenced below.
  ASSERT_NE(found, nullptr);
  TComponent form(nullptr);
  auto* top = new TGLBaseSceneObject(&form);
  TGLBaseSceneObject* child = top->AddNewChild(*found);
  // The description's construct function decides the type, so the child is a real TRegisteredNode
  // and not a base node under another name.
  EXPECT_NE(dynamic_cast<sht::TRegisteredNode*>(child), nullptr);
  EXPECT_EQ(child->ClassName(), "THierarchyTestRegisteredNode");
  EXPECT_TRUE(child->InheritsFrom(TGLBaseSceneObject::StaticClass()));
  // Descent runs one way: the registered class inherits from the base, but a plain base node does
  // not inherit from it.
  EXPECT_FALSE(top->InheritsFrom(sht::TRegisteredNode::StaticClass()));
}
