// The particles container: cloning the template, the pool of killed
// particles, the events, the assignment and the progress of live particles.

#include "engine3d/component_tree.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/streams.h"
#include "scene3d/behaviours.h"
#include "scene3d/direct_objects.h"
#include "scene3d/movement_behaviours.h"
#include "scene3d/particles.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/support/expect_assertion.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace particles_test {

// A scene object that records its own destruction, so a test sees which
// particles were really freed.
class TGLParticleProbe : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  // Only the address is kept, for comparison and never for access. It stays in the list until the
  // next clearing, so an object later allocated at the same address would also count as freed.
  ~TGLParticleProbe() override { Freed().push_back(this); }
  // The class info is a function-local static, so each call returns the same object and classes
  // can be compared by address. It carries the constructor function that lets a probe be made from
  // its class alone, as AddNewChild does in the tests below.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TGLParticleProbe", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TGLParticleProbe>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // The list is shared by all probes and outlives every fixture, so each test has to start by
  // clearing it.
  static std::vector<const void*>& Freed() {
    static std::vector<const void*> freed;
    return freed;
  }
};

bool WasFreed(const void* object) {
  const auto& freed = TGLParticleProbe::Freed();
  return std::find(freed.begin(), freed.end(), object) != freed.end();
}

// One particle event: its name and the particle.
using TEvent = std::pair<std::string, const void*>;

// The form owns the container, and the container's four particle events are logged as pairs of
// name and address. Tests create and kill particles, then compare the whole log, which checks the
// order and number of events together with the particle each one concerns.
class Particles : public ::testing::Test {
protected:
  void SetUp() override {
    TGLParticleProbe::Freed().clear();
    form = std::make_unique<TComponent>(nullptr);
    particles = new TGLParticles(form.get());
    Listen(*particles);
  }
  // The container's handlers write to the log: it goes before the log does.
  void TearDown() override { form.reset(); }
  // Every particle event of the container goes to the log.
  void Listen(TGLParticles& container) {
    // Builds one handler for each event name. The handlers hold a pointer to this fixture, and the
    // sender is ignored, so the log does not tell containers apart.
    auto logger = [this](const char* name) {
      return [this, name](TObject*, TGLBaseSceneObject* particle) { events.emplace_back(name, particle); };
    };
    container.OnCreateParticle = logger("create");
    container.OnActivateParticle = logger("activate");
    container.OnKillParticle = logger("kill");
    container.OnDestroyParticle = logger("destroy");
  }
  // The container treats its first child as the template, so this has to be called on an empty
  // container before any particle is created. The form owns the probe; the container is only its
  // parent.
  TGLParticleProbe* AddTemplate(TGLParticles& container) {
    auto* probe = new TGLParticleProbe(form.get());
    container.AddChild(probe);
    return probe;
  }
  // Returns the particles in creation order. In a container that holds just the template, entry i
  // is child i + 1.
  std::vector<TGLBaseSceneObject*> Create(int count) {
    std::vector<TGLBaseSceneObject*> created;
    for (int i = 0; i < count; ++i) created.push_back(particles->CreateParticle());
    return created;
  }

  std::unique_ptr<TComponent> form;
  TGLParticles* particles = nullptr;
  // Particles are stored as plain addresses, so entries can still be compared after the particle
  // itself has been freed.
  std::vector<TEvent> events;
};

}  // namespace particles_test

namespace pt = particles_test;
using pt::Particles;
using pt::TGLParticleProbe;

// With no child to clone, CreateParticle returns null and raises neither the create nor the
// activate event.
TEST_F(Particles, WithoutATemplateNothingIsCreatedAndNothingIsHeard) {
  EXPECT_EQ(particles->CreateParticle(), nullptr);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(particles->Count(), 0);
}

TEST_F(Particles, NewParticlesAreClonesOfTheTemplateOwnedByTheContainer) {
  TGLParticleProbe* probe = AddTemplate(*particles);
  probe->Position()->SetPoint(1, 2, 3);
  // The nested probe has its own position, so the test sees that the clone's child is a full copy
  // and not just a new object of the same class.
  probe->AddNewChild(TGLParticleProbe::StaticClass())->Position()->SetPoint(0, 4, 0);

  TGLBaseSceneObject* particle = particles->CreateParticle();
  ASSERT_NE(particle, nullptr);
  EXPECT_EQ(particle->ClassName(), "TGLParticleProbe");
  EXPECT_EQ(particle->Owner(), particles);
  // Count includes the template: one template and one particle make 2, and the particle sits at
  // index 1.
  EXPECT_EQ(particles->Count(), 2);
  EXPECT_EQ(particles->Children(1), particle);
  EXPECT_TRUE(particle->Position()->Equals(TVector4f{1, 2, 3, 1}));
  ASSERT_EQ(particle->Count(), 1) << "the template's children are cloned too";
  EXPECT_TRUE(particle->Children(0)->Position()->Equals(TVector4f{0, 4, 0, 1}));
  EXPECT_EQ(events, (std::vector<pt::TEvent>{{"create", particle}, {"activate", particle}}));
}

TEST_F(Particles, AFullPoolFreesTheKilledParticleAndTheRestAreReusedLastFirst) {
  TGLParticleProbe* probe = AddTemplate(*particles);
  probe->Position()->SetPoint(1, 0, 0);
  particles->SetParticlePoolSize(2);
  const std::vector<TGLBaseSceneObject*> live = Create(3);
  // The position and the extra child are changes the template does not have; both must be gone
  // when this particle is taken from the pool again.
  live[1]->Position()->SetPoint(7, 7, 7);
  live[1]->AddNewChild(TGLParticleProbe::StaticClass());
  events.clear();

  // The pool has room for two, so live[0] and live[1] stay in it. live[2] finds it full and is
  // destroyed straight after its kill event.
  for (TGLBaseSceneObject* particle : live) particles->KillParticle(particle);
  EXPECT_EQ(events, (std::vector<pt::TEvent>{{"kill", live[0]}, {"kill", live[1]}, {"kill", live[2]}, {"destroy", live[2]}}));
  EXPECT_EQ(TGLParticleProbe::Freed(), (std::vector<const void*>{live[2]}));
  EXPECT_EQ(particles->PooledCount(), 2);
  EXPECT_EQ(particles->Count(), 1);
  EXPECT_EQ(live[0]->Parent(), nullptr);
  EXPECT_EQ(live[0]->Owner(), nullptr) << "a pooled particle is the pool's alone";

  events.clear();
  // The pool is used from its end: live[1] comes back first, then live[0]. The third call finds it
  // empty and has to clone the template.
  TGLBaseSceneObject* first = particles->CreateParticle();
  TGLBaseSceneObject* second = particles->CreateParticle();
  TGLBaseSceneObject* third = particles->CreateParticle();
  EXPECT_EQ(first, live[1]);
  EXPECT_EQ(second, live[0]);
  EXPECT_NE(third, live[0]);
  EXPECT_NE(third, live[1]);
  // A reused particle raises only the activate event; create is heard just for the new clone, and
  // before its activate.
  EXPECT_EQ(events, (std::vector<pt::TEvent>{{"activate", first}, {"activate", second}, {"create", third}, {"activate", third}}));
  EXPECT_EQ(particles->PooledCount(), 0);
  EXPECT_EQ(particles->Count(), 4);
  // The reused particle starts from the template again.
  EXPECT_TRUE(first->Position()->Equals(TVector4f{1, 0, 0, 1}));
  EXPECT_EQ(first->Count(), 0);
  EXPECT_EQ(first->Parent(), particles);
}

// Killing everything follows the same path as single kills, with a kill event for each particle
// and a destroy event for each one the full pool cannot take. The template at index 0 must survive
// it.
TEST_F(Particles, KillParticlesLeavesExactlyTheTemplate) {
  TGLParticleProbe* probe = AddTemplate(*particles);
  particles->SetParticlePoolSize(2);
  const std::vector<TGLBaseSceneObject*> live = Create(4);
  events.clear();

  particles->KillParticles();
  ASSERT_EQ(particles->Count(), 1);
  EXPECT_EQ(particles->Children(0), probe);
  EXPECT_FALSE(pt::WasFreed(probe));
  // Last child first: the two killed first fill the pool, the others are freed.
  EXPECT_EQ(events, (std::vector<pt::TEvent>{{"kill", live[3]}, {"kill", live[2]}, {"kill", live[1]},
                                         {"destroy", live[1]}, {"kill", live[0]}, {"destroy", live[0]}}));
  EXPECT_EQ(particles->PooledCount(), 2);

  // Nothing to kill with the template alone.
  events.clear();
  particles->KillParticles();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(particles->Count(), 1);
}

TEST_F(Particles, LoweringThePoolSizeFreesFromTheEndOfThePool) {
  AddTemplate(*particles);
  particles->SetParticlePoolSize(5);
  const std::vector<TGLBaseSceneObject*> live = Create(5);
  particles->KillParticles();  // pooled: live[4], live[3], ..., live[0]
  ASSERT_EQ(particles->PooledCount(), 5);
  events.clear();

  // Going from five to one drops the last four entries, starting with live[0], which was pooled
  // last. They were already killed, so only destroy events follow, and live[4] at the front of the
  // pool remains.
  particles->SetParticlePoolSize(1);
  EXPECT_EQ(events, (std::vector<pt::TEvent>{{"destroy", live[0]}, {"destroy", live[1]}, {"destroy", live[2]},
                                         {"destroy", live[3]}}));
  EXPECT_EQ(TGLParticleProbe::Freed(), (std::vector<const void*>{live[0], live[1], live[2], live[3]}));
  EXPECT_EQ(particles->PooledCount(), 1);
  // This also empties the pool, so setting the size below frees nothing by itself.
  EXPECT_EQ(particles->CreateParticle(), live[4]);

  // A negative size is 0: every kill frees.
  particles->SetParticlePoolSize(-3);
  EXPECT_EQ(particles->ParticlePoolSize(), 0);
  events.clear();
  particles->KillParticle(live[4]);
  EXPECT_EQ(events, (std::vector<pt::TEvent>{{"kill", live[4]}, {"destroy", live[4]}}));
  EXPECT_TRUE(pt::WasFreed(live[4]));
}

// KillParticle must check its argument before it does anything: a refused object raises no event,
// and neither the children nor the pool change. Null is refused in the same way as a foreign
// object.
TEST_F(Particles, OnlyALiveParticleOfThisContainerCanBeKilled) {
  TGLParticleProbe* probe = AddTemplate(*particles);
  TGLBaseSceneObject* particle = particles->CreateParticle();
  auto* stranger = new TGLParticleProbe(form.get());
  auto* other = new TGLParticles(form.get());
  // The second container has no handlers attached, so its own particle adds nothing to the log.
  AddTemplate(*other);
  TGLBaseSceneObject* othersParticle = other->CreateParticle();
  TGLBaseSceneObject* grandChild = particle->AddNewChild(TGLParticleProbe::StaticClass());
  // With room in the pool, a wrongly accepted object would be kept there and show up in
  // PooledCount.
  particles->SetParticlePoolSize(3);

  const std::vector<std::pair<const char*, TGLBaseSceneObject*>> refused = {
      {"nil", nullptr},
      {"the template", probe},
      {"an object outside the container", stranger},
      {"another container's particle", othersParticle},
      {"a child of a particle", grandChild},
  };
  // The container holds its template and one particle throughout, so Count has to stay 2 after
  // every refusal.
  for (const auto& [what, object] : refused) {
    SCOPED_TRACE(what);
    events.clear();
    test_support::ExpectAssertion([&] { particles->KillParticle(object); }, "KillParticle : particle is not mine !");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(particles->Count(), 2);
    EXPECT_EQ(particles->Children(0), probe);
    EXPECT_EQ(particles->PooledCount(), 0);
  }
  EXPECT_TRUE(TGLParticleProbe::Freed().empty());
}

TEST_F(Particles, DestroyingTheContainerFreesThePoolWithItsEvent) {
  TGLParticleProbe* probe = AddTemplate(*particles);
  particles->SetParticlePoolSize(2);
  const std::vector<TGLBaseSceneObject*> live = Create(3);
  // Two particles fill the pool while live[2] stays a child, so the destruction has to deal with
  // both kinds.
  particles->KillParticle(live[0]);
  particles->KillParticle(live[1]);
  events.clear();

  // Deleting the container directly also takes it off the form's list, so TearDown does not free
  // it a second time. Pooled particles are destroyed from the end of the pool with their event;
  // the template and live[2] go as children, without one.
  delete particles;
  EXPECT_EQ(events, (std::vector<pt::TEvent>{{"destroy", live[1]}, {"destroy", live[0]}}));
  for (const void* object : {static_cast<const void*>(probe), static_cast<const void*>(live[0]),
                             static_cast<const void*>(live[1]), static_cast<const void*>(live[2])})
    EXPECT_TRUE(pt::WasFreed(object));
  // One template, two pooled particles and one live particle make 4. A larger number would mean
  // that something was freed twice.
  EXPECT_EQ(TGLParticleProbe::Freed().size(), 4u) << "each object freed once";
  EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(Particles, PooledParticlesOutliveTheFormThatOwnedThem) {
  // A particle that came into the container through an assignment is owned by
  // the form; once pooled, the form's destruction must not free it under the
  // pool.
  auto source = std::make_unique<TComponent>(nullptr);
  auto* original = new TGLParticles(source.get());
  AddTemplate(*original);
  original->CreateParticle();
  particles->Assign(original);
  ASSERT_EQ(particles->Count(), 2);
  TGLBaseSceneObject* assigned = particles->Children(1);
  EXPECT_EQ(assigned->Owner(), form.get());
  particles->SetParticlePoolSize(1);
  particles->KillParticle(assigned);
  EXPECT_EQ(assigned->Owner(), nullptr);

  // The container has to leave the form before the form is destroyed, or it would be freed along
  // with it. From here on the unique pointer owns it.
  form->RemoveComponent(particles);
  std::unique_ptr<TGLParticles> kept(particles);
  form.reset();  // also frees the assigned template, which the form owned
  EXPECT_FALSE(pt::WasFreed(assigned));
  // The template went with the form and left the container's child list, so a new one is needed
  // before CreateParticle can return anything.
  ASSERT_EQ(kept->Count(), 0);
  kept->AddChild(new TGLParticleProbe(nullptr));
  // Getting the same address back shows that the pool still held the particle after its former
  // owner was gone.
  EXPECT_EQ(kept->CreateParticle(), assigned);
}

TEST_F(Particles, AssignmentCopiesSettingsEventsAndChildrenAndEmptiesThePool) {
  auto* source = new TGLParticles(form.get());
  // The z of 9 tells the source's template from the target's own, which stays at the origin.
  AddTemplate(*source)->Position()->SetPoint(0, 0, 9);
  source->CreateParticle();
  source->SetCubeSize(3);
  source->EdgeColor()->SetColor(0.5f, 0.25f, 1, 1);
  source->SetVisibleAtRunTime(true);
  source->SetParticlePoolSize(4);
  std::vector<std::string> heard;
  // After the assignment both containers hold this handler, so it uses the sender to tell which
  // one raised the event.
  source->OnCreateParticle = [&](TObject* sender, TGLBaseSceneObject*) {
    heard.push_back(sender == particles ? "target created" : "source created");
  };

  AddTemplate(*particles);
  particles->SetParticlePoolSize(1);
  // One particle is pooled under the target's old settings, so that the assignment has something
  // to empty.
  TGLBaseSceneObject* pooled = particles->CreateParticle();
  particles->KillParticle(pooled);
  events.clear();

  particles->Assign(source);
  // The order inside the assignment matters: the pool has to be emptied before the handlers are
  // replaced. Otherwise this event would be lost, because the source has no destroy handler.
  EXPECT_EQ(events, (std::vector<pt::TEvent>{{"destroy", pooled}})) << "the target's own handler hears its pool go";
  EXPECT_TRUE(pt::WasFreed(pooled));
  EXPECT_EQ(particles->PooledCount(), 0);
  EXPECT_EQ(particles->CubeSize(), 3);
  EXPECT_TRUE(HmgVectorsEqual(particles->EdgeColor()->Color(), TVector4f{0.5f, 0.25f, 1, 1}));
  EXPECT_TRUE(particles->VisibleAtRunTime());
  EXPECT_EQ(particles->ParticlePoolSize(), 4);
  // The two children are copies of the source's template and particle; the target's former
  // template is no longer among them.
  ASSERT_EQ(particles->Count(), 2);
  EXPECT_EQ(particles->Children(0)->ClassName(), "TGLParticleProbe");
  EXPECT_TRUE(particles->Children(0)->Position()->Equals(TVector4f{0, 0, 9, 1}));

  // The events are the source's now.
  events.clear();
  particles->CreateParticle();
  EXPECT_EQ(heard, (std::vector<std::string>{"target created"}));
  // The activate event is silent too: the source never set that handler, and the assignment
  // replaced the target's with the empty one.
  EXPECT_TRUE(events.empty());
}

TEST_F(Particles, EdgeCubeSettingsMarkTheStructureOnlyWhenTheyChange) {
  // The first function sets the value a new container already has, the second a different one. The
  // cases thus also fix the defaults: size 1, white edges, hidden at run time.
  struct Case {
    const char* what;
    std::function<void()> same;
    std::function<void()> change;
  };
  TGLColor white(nullptr);
  white.SetColor(1, 1, 1, 1);
  TGLColor red(nullptr);
  red.SetColor(1, 0, 0, 1);
  const std::vector<Case> cases = {
      {"CubeSize", [&] { particles->SetCubeSize(1); }, [&] { particles->SetCubeSize(2.5f); }},
      {"EdgeColor", [&] { particles->SetEdgeColor(&white); }, [&] { particles->SetEdgeColor(&red); }},
      {"VisibleAtRunTime", [&] { particles->SetVisibleAtRunTime(false); }, [&] { particles->SetVisibleAtRunTime(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mark is cleared for each case, since the change made by the case before would otherwise
    // still be set and hide a wrong result.
    particles->ClearStructureChanged();
    c.same();
    EXPECT_FALSE(particles->Changes().Contains(ocStructure));
    c.change();
    EXPECT_TRUE(particles->Changes().Contains(ocStructure));
  }
  EXPECT_EQ(particles->CubeSize(), 2.5f);
  EXPECT_TRUE(HmgVectorsEqual(particles->EdgeColor()->Color(), TVector4f{1, 0, 0, 1}));
  EXPECT_NE(particles->EdgeColor(), &red) << "the colour is copied, not taken";
}

TEST_F(Particles, LiveParticlesMoveWithTheirInertiaAndTheTemplateStays) {
  TGLStage* scene = new TGLStage(form.get());
  // Time reaches the particles through the stage, so the container has to be part of it before
  // Progress is called.
  scene->Objects()->AddChild(particles);
  TGLParticleProbe* probe = AddTemplate(*particles);
  probe->Position()->SetPoint(1, 2, 3);
  auto* inertia = static_cast<TGLBInertia*>(probe->AddNewBehaviour(TGLBInertia::StaticClass()));
  // Without damping the speed stays constant, so the expected positions follow from speed times
  // time alone.
  inertia->SetDampingEnabled(false);
  inertia->TranslationSpeed()->SetVector(2, 0, 0);
  particles->SetParticlePoolSize(1);

  TGLBaseSceneObject* particle = particles->CreateParticle();
  // Half a second at 2 units a second moves the particle from x = 1 to x = 2.
  scene->Progress(0.5, 0.5);
  EXPECT_TRUE(particle->Position()->Equals(TVector4f{2, 2, 3, 1})) << particle->Position()->AsString().toStdString();
  EXPECT_TRUE(probe->Position()->Equals(TVector4f{1, 2, 3, 1})) << "the template is not progressed";

  // Killed and reused, the particle starts from the template's place and speed.
  static_cast<TGLBInertia*>(particle->Behaviours()->Items(0))->TranslationSpeed()->SetVector(0, 5, 0);
  particles->KillParticle(particle);
  ASSERT_EQ(particles->CreateParticle(), particle);
  EXPECT_TRUE(particle->Position()->Equals(TVector4f{1, 2, 3, 1}));
  // One second at the template's speed of 2 takes the reused particle from x = 1 to x = 3.
  scene->Progress(1, 1.5);
  EXPECT_TRUE(particle->Position()->Equals(TVector4f{3, 2, 3, 1})) << particle->Position()->AsString().toStdString();
  EXPECT_TRUE(probe->Position()->Equals(TVector4f{1, 2, 3, 1}));
}

TEST_F(Particles, ProgressRunsTheParticlesLastFirstThenTheContainersBehavioursAndEvent) {
  TGLParticleProbe* probe = AddTemplate(*particles);
  std::vector<const void*> progressed;
  // The handler is set before the particles are created, so the clones carry it too. It would also
  // record the template if that were progressed.
  probe->OnProgress = [&](TObject* sender, double, double) { progressed.push_back(sender); };
  const std::vector<TGLBaseSceneObject*> live = Create(2);
  auto* inertia = static_cast<TGLBInertia*>(particles->AddNewBehaviour(TGLBInertia::StaticClass()));
  inertia->SetDampingEnabled(false);
  inertia->TranslationSpeed()->SetVector(0, 0, 4);
  double seenDelta = 0;
  float containerZAtEvent = 0;
  particles->OnProgress = [&](TObject* sender, double deltaTime, double) {
    progressed.push_back(sender);
    seenDelta = deltaTime;
    containerZAtEvent = particles->Position()->Z();
  };

  // Called directly on the container, without a stage. In 0.25 seconds at 4 units a second its own
  // inertia moves it to z = 1, and the event must already see that position.
  particles->DoProgress(TProgressTimes{0.25, 3});
  EXPECT_EQ(progressed, (std::vector<const void*>{live[1], live[0], particles}));
  EXPECT_EQ(seenDelta, 0.25);
  EXPECT_FLOAT_EQ(containerZAtEvent, 1) << "the container's behaviours run before its event";
}

TEST(ParticlesScene, TheContainerIsFoundByItsClassName) {
  // The second call shows that repeating the initialisation does no harm.
  ParticlesUnitInitialization();
  ParticlesUnitInitialization();
  // The lower-case name must give the same class, as the lookup ignores case.
  for (const char* name : {"TGLParticles", "tglparticles"}) {
    SCOPED_TRACE(name);
    const auto* found = dynamic_cast<const TGLSceneObjectClass*>(FindSceneClass(QString::fromLatin1(name)));
    ASSERT_EQ(found, &TGLParticles::StaticClass());
    // Created without an owner, so the unique pointer is the only one to free it.
    std::unique_ptr<TGLBaseSceneObject> made(found->Create(nullptr));
    auto* container = dynamic_cast<TGLParticles*>(made.get());
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->ObjectStyle().Contains(osDirectDraw));
    EXPECT_TRUE(container->ObjectStyle().Contains(osNoVisibilityCulling));
  }
}

TEST(ParticlesScene, TheContainerTravelsInTheSceneStreamWithItsTemplateButNotItsPool) {
  // Both units are initialised here as well, so that this test does not depend on another one
  // having run before it.
  SceneUnitInitialization();
  ParticlesUnitInitialization();
  auto saved = [](TGLStage& scene) {
    TMemoryStream stream;
    scene.SaveToStream(stream);
    return stream.Bytes();
  };
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* container = new TGLParticles(&form);
  container->SetName(QStringLiteral("Sparks"));
  scene->Objects()->AddChild(container);
  auto* spark = new TGLRenderPoint(&form);
  spark->SetName(QStringLiteral("Spark"));
  spark->Position()->SetPoint(0, 2, 0);
  container->AddChild(spark);
  container->SetCubeSize(2);
  container->EdgeColor()->SetColor(1, 0.5f, 0, 1);
  container->SetVisibleAtRunTime(true);
  container->SetParticlePoolSize(3);
  // Leaves one particle in the pool and none alive. If the pool were saved, the container would
  // have a second child in the stream.
  container->KillParticle(container->CreateParticle());
  ASSERT_EQ(container->PooledCount(), 1);
  // A container left at its defaults shows which properties are omitted from the stream.
  auto* plain = new TGLParticles(&form);
  plain->SetName(QStringLiteral("Plain"));
  scene->Objects()->AddChild(plain);
  const QByteArray bytes = saved(*scene);

  // What is stored: the defaults of VisibleAtRunTime and ParticlePoolSize are
  // left out, CubeSize is always written.
  TMemoryStream raw(bytes);
  // The raw tree is checked before loading, because a default left out of the stream and one
  // written to it would look the same once read back.
  const TStreamObject tree = ReadComponentStream(raw);
  ASSERT_EQ(tree.Children.size(), 2u);
  auto namesOf = [](const TStreamObject& object) {
    std::vector<std::string> names;
    for (const TStreamProperty& p : object.Properties) names.push_back(p.Name.toStdString());
    return names;
  };
  const std::vector<std::string> stored = namesOf(tree.Children[0]);
  for (const char* name : {"CubeSize", "EdgeColor.Color", "VisibleAtRunTime", "ParticlePoolSize"})
    EXPECT_NE(std::find(stored.begin(), stored.end(), name), stored.end()) << name;
  // The untouched edge colour is left out as well, so CubeSize is the only property stored.
  EXPECT_EQ(namesOf(tree.Children[1]), (std::vector<std::string>{"CubeSize"}));
  ASSERT_EQ(tree.Children[0].Children.size(), 1u) << "the pooled particle is not stored";

  // The copy gets a form of its own, which keeps its objects apart from the originals with the
  // same names.
  TComponent otherForm(nullptr);
  auto* copy = new TGLStage(&otherForm);
  TMemoryStream stream(bytes);
  copy->LoadFromStream(stream);
  auto* read = dynamic_cast<TGLParticles*>(copy->FindSceneObject(QStringLiteral("Sparks")));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->CubeSize(), 2);
  EXPECT_TRUE(HmgVectorsEqual(read->EdgeColor()->Color(), TVector4f{1, 0.5f, 0, 1}));
  EXPECT_TRUE(read->VisibleAtRunTime());
  EXPECT_EQ(read->ParticlePoolSize(), 3);
  // The pool's size travels with the container but its contents do not, so the copy starts with an
  // empty pool and room for three.
  EXPECT_EQ(read->PooledCount(), 0);
  ASSERT_EQ(read->Count(), 1);
  EXPECT_EQ(read->Children(0)->Name(), QStringLiteral("Spark"));
  // The template read back is cloned like the original.
  TGLBaseSceneObject* particle = read->CreateParticle();
  ASSERT_NE(particle, nullptr);
  EXPECT_EQ(particle->ClassName(), "TGLRenderPoint");
  EXPECT_TRUE(particle->Position()->Equals(TVector4f{0, 2, 0, 1}));
}
