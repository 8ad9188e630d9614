// The material objects: the owned material and hint, their copies, the
// material write, blending, and the classes drawn objects derive from.

#include "engine3d/material.h"
#include "engine3d/material_properties.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/behaviours.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/stage.h"

#include <gtest/gtest.h>

#include <QString>

namespace custom_scene_object_test {

// Counts the change notices that arrive while no update is in progress, then hands every notice on
// to the stage, so its behaviour is the same as without the counter. Building a scene can raise
// the count too, so a test sets it back to zero just before the step it measures.
class TCountingScene : public TGLStage {
public:
  using TGLStage::TGLStage;
  void NotifyChange(TObject* Sender) override {
    if (!IsUpdating()) ++notifications;
    TGLStage::NotifyChange(Sender);
  }
  int notifications = 0;
};

// Sets the mode the way a descendant's published property does.
class TInvariantNode : public TGLCameraInvariantObject {
public:
  using TGLCameraInvariantObject::TGLCameraInvariantObject;
  // The record is a function-local static, built on the first call, so the parent's record it
  // points to is ready whatever the order of static initialisation. Its address stands for the
  // class, which is why every call must return the same object.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TCustomObjectTestInvariant", &TGLCameraInvariantObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TInvariantNode>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // Writes the inherited field directly, so nothing here sends a change notice; the tests use it
  // only to give Assign a value to copy.
  void SetMode(TGLCameraInvarianceMode mode) { FCamInvarianceMode = mode; }
};

// Counts the Loaded calls that reach it.
class TLoadedCounter : public TGLBehaviour {
public:
  explicit TLoadedCounter(TXCollection* aOwner) : TGLBehaviour(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TCustomObjectTestLoaded", &TGLBehaviour::StaticClass(),
                                            &TXCollectionItemClass::Construct<TLoadedCounter>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
  // Only counts and does not call the base, so the number is exactly how often the owning object
  // passed Loaded on.
  void Loaded() override { ++loaded; }
  int loaded = 0;
};

// Red is the one colour component that varies, so a test can tell one paint from another; green,
// blue and the alpha of 0.75 are fixed and can be checked as constants.
void Paint(TGLMaterial& material, float red, TBlendingMode blending) {
  material.FrontProperties().Diffuse().SetColor(red, 0.25f, 0.5f, 0.75f);
  material.SetBlendingMode(blending);
}

}  // namespace custom_scene_object_test

namespace csot = custom_scene_object_test;

TEST(CustomSceneObject, ClassesDescendInTheirOrderAndCopiesKeepTheirClass) {
  struct Case {
    const TGLSceneObjectClass* objectClass;
    const char* name;
    const TGLSceneObjectClass* parent;
  };
  // The row order is also the order in which the children are added, so one index serves both this
  // table and the child list of the copy.
  const Case cases[] = {
      {&TGLCustomSceneObject::StaticClass(), "TGLCustomSceneObject", &TGLBaseSceneObject::StaticClass()},
      {&TGLStageObject::StaticClass(), "TGLStageObject", &TGLCustomSceneObject::StaticClass()},
      {&TGLImmaterialSceneObject::StaticClass(), "TGLImmaterialSceneObject", &TGLCustomSceneObject::StaticClass()},
      {&TGLCameraInvariantObject::StaticClass(), "TGLCameraInvariantObject",
       &TGLImmaterialSceneObject::StaticClass()},
  };
  TComponent form(nullptr);
  TGLBaseSceneObject parent(&form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.objectClass->ClassName(), c.name);
    EXPECT_EQ(c.objectClass->ClassParent(), c.parent);
    // The child is built from the class record alone, which checks that each record constructs its
    // own class and not its parent's.
    TGLBaseSceneObject* child = parent.AddNewChild(*c.objectClass);
    EXPECT_EQ(child->ClassName(), c.name);
    EXPECT_NE(dynamic_cast<TGLCustomSceneObject*>(child)->Material(), nullptr);
  }
  TGLBaseSceneObject copy(&form);
  copy.Assign(&parent);
  // This must stop the test on a mismatch, because the loop below indexes children 0 to 3.
  ASSERT_EQ(copy.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy.Children(i)->ClassName(), cases[i].name);
}

TEST(CustomSceneObject, AssignCopiesMaterialAndHintFromAMaterialObjectOnly) {
  TComponent form(nullptr);
  TGLStageObject source(&form);
  csot::Paint(*source.Material(), 0.125f, bmTransparency);
  source.SetHint("a sprite");
  source.Position()->SetPoint(1, 2, 3);

  TGLStageObject target(&form);
  // Taken before Assign, so the comparison afterwards shows that values were copied into the
  // existing material and that the object was not swapped for the source's.
  TGLMaterial* ownMaterial = target.Material();
  target.Assign(&source);
  EXPECT_EQ(target.Material(), ownMaterial);
  EXPECT_EQ(target.Hint(), "a sprite");
  EXPECT_FLOAT_EQ(target.Material()->FrontProperties().Diffuse().Color().X, 0.125f);
  EXPECT_EQ(target.Material()->BlendingMode(), bmTransparency);
  EXPECT_TRUE(target.Blended());
  EXPECT_FLOAT_EQ(target.Position()->Y(), 2);
  // The copy's material is its own.
  csot::Paint(*source.Material(), 0.875f, bmOpaque);
  // The source is now at 0.875 while the target still reads 0.125; a shared material would show
  // the new value here.
  EXPECT_FLOAT_EQ(target.Material()->FrontProperties().Diffuse().Color().X, 0.125f);

  // From a plain scene object: placement yes, material and hint stay.
  TGLBaseSceneObject plain(&form);
  plain.Position()->SetPoint(-4, 0, 0);
  target.Assign(&plain);
  EXPECT_FLOAT_EQ(target.Position()->X(), -4);
  EXPECT_EQ(target.Hint(), "a sprite");
  EXPECT_FLOAT_EQ(target.Material()->FrontProperties().Diffuse().Color().X, 0.125f);
  EXPECT_EQ(target.Material()->BlendingMode(), bmTransparency);
}

TEST(CustomSceneObject, BlendedFollowsTheMaterial) {
  TComponent form(nullptr);
  TGLStageObject object(&form);
  struct Case {
    TBlendingMode mode;
    bool blended;
  };
  // Alpha testing counts as not blended, just like the opaque mode, although it too works on
  // alpha.
  const Case cases[] = {{bmOpaque, false}, {bmTransparency, true}, {bmAdditive, true}, {bmAlphaTest50, false}};
  for (const Case& c : cases) {
    object.Material()->SetBlendingMode(c.mode);
    EXPECT_EQ(object.Blended(), c.blended) << int(c.mode);
    EXPECT_EQ(object.Blended(), object.Material()->Blended());
  }
  // An object of the base class has no material to ask and answers false.
  TGLBaseSceneObject plain(&form);
  EXPECT_FALSE(plain.Blended());
}

TEST(CustomSceneObject, MaterialWriteCopiesIntoTheOwnMaterialAndTellsTheScene) {
  TComponent form(nullptr);
  auto* scene = new csot::TCountingScene(&form);
  // The object has to hang in the stage's tree, since that is the way its change notices reach the
  // counter.
  auto* object = static_cast<TGLStageObject*>(scene->Objects()->AddNewChild(TGLStageObject::StaticClass()));
  TGLMaterial* own = object->Material();
  // This material has no owner and lives on the stack, so the object must take its values and not
  // keep the pointer.
  TGLMaterial given(nullptr);
  csot::Paint(given, 0.5f, bmAdditive);
  scene->notifications = 0;
  object->SetMaterial(&given);
  EXPECT_EQ(object->Material(), own);
  EXPECT_EQ(own->BlendingMode(), bmAdditive);
  EXPECT_FLOAT_EQ(own->FrontProperties().Diffuse().Color().W, 0.75f);
  // At least one notice is asked for, not an exact number, since one write may change several
  // properties and report each.
  EXPECT_GE(scene->notifications, 1);
  // A change made on the material itself reaches the scene too.
  scene->notifications = 0;
  own->SetBlendingMode(bmOpaque);
  EXPECT_GE(scene->notifications, 1);
}

TEST(CustomSceneObject, CameraInvariantObjectsStartWithoutInvarianceAndCopyTheirMode) {
  TComponent form(nullptr);
  csot::TInvariantNode source(&form);
  EXPECT_EQ(source.CamInvarianceMode(), cimNone);
  source.SetMode(cimOrientation);
  csot::Paint(*source.Material(), 0.25f, bmModulate);
  source.SetHint("cube");
  csot::TInvariantNode target(&form);
  target.Assign(&source);
  EXPECT_EQ(target.CamInvarianceMode(), cimOrientation);
  EXPECT_EQ(target.Material()->BlendingMode(), bmModulate);
  EXPECT_EQ(target.Hint(), "cube");
  // From a material object that is not camera-invariant the mode stays.
  TGLStageObject other(&form);
  target.Assign(&other);
  // The other object's fresh material is opaque and replaces bmModulate, so the assignment did
  // run; only the mode, which that source lacks, is left alone.
  EXPECT_EQ(target.CamInvarianceMode(), cimOrientation);
  EXPECT_EQ(target.Material()->BlendingMode(), bmOpaque);
}

TEST(CustomSceneObject, LoadedFinishesTheSceneObjectPartToo) {
  TComponent form(nullptr);
  TGLStageObject object(&form);
  auto* counter = static_cast<csot::TLoadedCounter*>(object.AddNewBehaviour(csot::TLoadedCounter::StaticClass()));
  // A position is a point, whose W must be 1. Zero spoils it on purpose, so that the repair done
  // by Loaded becomes visible.
  object.Position()->SetW(0);
  object.Loaded();
  EXPECT_EQ(object.Position()->W(), 1);
  EXPECT_EQ(counter->loaded, 1);
}
