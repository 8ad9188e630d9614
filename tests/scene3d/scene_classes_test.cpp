// Scene classes found by name: the module's start-up registrations, case-blind
// look-up, a second class under a taken name, and removal.

#include "engine3d/component_streams.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"

#include <gtest/gtest.h>

#include <QString>

namespace scene_classes_test {

// Checks the table that maps class names to scene class descriptions. Start-up fills it, look-ups
// return the address of a class's single static description, and the tests compare those
// addresses. The table outlives a test, so the test that adds its own class takes it out again.
// TNamedNode serves both as that extra class and as the type the impostor description would
// construct.
class TNamedNode : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TSceneClassesTestNode", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TNamedNode>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

// Another class that claims the light's name.
const TGLSceneObjectClass& ImpostorLightClass() {
  // The name equals the light's, but this is a separate object at another address, so the table
  // sees a different class and not a repeated registration.
  static const TGLSceneObjectClass info("TGLLightSource", &TGLBaseSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TNamedNode>);
  return info;
}

}  // namespace scene_classes_test

namespace sct = scene_classes_test;

TEST(SceneClasses, StartUpRegistersTheSceneModuleClasses) {
  SceneUnitInitialization();
  // Running start-up a second time must be harmless: the same classes under the same names raise
  // no error.
  SceneUnitInitialization();
  const struct {
    const char* name;
    const TClassInfo* expected;
  } cases[] = {
      {"TGLLightSource", &TGLLightSource::StaticClass()}, {"tglcamera", &TGLCamera::StaticClass()},
      {"TGLProxyObject", &TGLProxyObject::StaticClass()}, {"TGLSTAGE", &TGLStage::StaticClass()},
      {"TGLDirectOpenGL", &TGLDirectOpenGL::StaticClass()}, {"TGLRenderPoint", &TGLRenderPoint::StaticClass()},
  };
  // The odd spellings "tglcamera" and "TGLSTAGE" must find the same descriptions as the declared
  // names.
  for (const auto& c : cases) EXPECT_EQ(FindSceneClass(QString::fromLatin1(c.name)), c.expected) << c.name;
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLNoSuchThing")), nullptr);
}

TEST(SceneClasses, ATakenNameRefusesAnotherClassAndRemovalForgetsTheClass) {
  SceneUnitInitialization();
  try {
    RegisterSceneClass(sct::ImpostorLightClass());
    // Reached when nothing was thrown. Another exception type would pass the handler below and
    // fail the test as well.
    FAIL() << "a second class under a taken name was accepted";
  } catch (const EFilerError& e) {
    EXPECT_STREQ(e.what(), "A class named TGLLightSource already exists");
  }
  // The refused registration must not have replaced the entry that was there.
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLLightSource")), &TGLLightSource::StaticClass());

  RegisterSceneClass(sct::TNamedNode::StaticClass());
  // Registering the same class twice is accepted and adds no second entry, since the single
  // removal below is enough to make the name unknown.
  RegisterSceneClass(sct::TNamedNode::StaticClass());
  EXPECT_EQ(FindSceneClass(QStringLiteral("TSceneClassesTestNode")), &sct::TNamedNode::StaticClass());
  UnregisterSceneClass(sct::TNamedNode::StaticClass());
  EXPECT_EQ(FindSceneClass(QStringLiteral("TSceneClassesTestNode")), nullptr);
  // Removing a class that is no longer listed does nothing, and the other entries stay.
  UnregisterSceneClass(sct::TNamedNode::StaticClass());
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLCamera")), &TGLCamera::StaticClass());
}
