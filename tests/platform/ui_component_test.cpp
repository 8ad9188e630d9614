// TComponent ownership, names, the destruction hooks and the weak links.

#include "platform/ui/component.h"
#include "platform/ui/forms.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records its destruction by name.
class TTracked : public TComponent {
public:
  TTracked(TComponent* owner, std::string id, std::vector<std::string>& log)
      : TComponent(owner), id_(std::move(id)), log_(log) {}
  // The derived destructor body runs before the base class destructor, so an owner logs itself
  // ahead of the components it frees.
  ~TTracked() override { log_.push_back(id_); }

private:
  std::string id_;
  // A reference, so the log must outlive the component. The tests declare the log first for that
  // reason.
  std::vector<std::string>& log_;
};

TEST(UiComponent, OwnerFreesWhatItOwnsLastCreatedFirst) {
  std::vector<std::string> log;
  auto* owner = new TTracked(nullptr, "owner", log);
  auto* a = new TTracked(owner, "a", log);
  new TTracked(owner, "b", log);
  new TTracked(a, "a.child", log);  // owned in turn by a
  new TTracked(owner, "c", log);
  // Only direct children count: a, b and c make 3, while a.child is listed under a.
  EXPECT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(0), a);
  owner->Free();
  // The owned list is freed from its end: c, then b, then a, and a frees a.child only after
  // logging itself.
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "c", "b", "a", "a.child"}));
}

TEST(UiComponent, ComponentFreedEarlyLeavesItsOwner) {
  std::vector<std::string> log;
  auto* owner = new TTracked(nullptr, "owner", log);
  auto* a = new TTracked(owner, "a", log);
  auto* b = new TTracked(owner, "b", log);
  auto* c = new TTracked(owner, "c", log);
  // Freeing b must also take it out of the owner's list, or the owner would delete it a second
  // time. The later entry closes the gap, so c moves from index 2 to 1.
  b->Free();
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(owner->Components(1), c);
  delete owner;  // a plain delete frees the owned ones too
  EXPECT_EQ(log, (std::vector<std::string>{"b", "owner", "c", "a"}));
}

TEST(UiComponent, InsertingIntoAnotherOwnerMovesTheComponent) {
  TComponent first(nullptr);
  TComponent second(nullptr);
  auto* child = new TComponent(&first);
  // The insert itself has to take the child out of the first list. If both lists kept it, both
  // owners would free it at the end of the test.
  second.InsertComponent(child);
  EXPECT_EQ(child->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
}

TEST(UiComponent, NamesAreFoundWithoutCaseAndMustBeUniqueUnderTheOwner) {
  TComponent owner(nullptr);
  auto* button = new TComponent(&owner);
  button->SetName("OkButton");
  auto* other = new TComponent(&owner);
  EXPECT_EQ(owner.FindComponent("okbutton"), button);
  EXPECT_EQ(owner.FindComponent("Missing"), nullptr);
  // The component other has no name yet, so this also shows that an empty search does not match an
  // unnamed component.
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_THROW(other->SetName("OKBUTTON"), EComponentError);
  // The refused name is not stored, so the component keeps the empty name it had.
  EXPECT_TRUE(other->Name().isEmpty());
  other->SetName("Cancel");
  // The uniqueness check has to skip the component being named, otherwise it would clash with
  // itself.
  button->SetName("OkButton");  // its own name again is fine
  EXPECT_EQ(owner.FindComponent("cancel"), other);

  // Uniqueness holds per owner. This component has none, so it may share the name Cancel with one
  // inside owner.
  TComponent stranger(nullptr);
  stranger.SetName("Cancel");
  // A named component cannot join an owner that already has that name.
  auto* clash = new TComponent(nullptr);
  // Naming succeeds while there is no owner to compare with; the clash with OkButton only shows at
  // the insert.
  clash->SetName("okbutton");
  EXPECT_THROW(owner.InsertComponent(clash), EComponentError);
  // The owner refused it, so nothing else will free it.
  delete clash;
}

TEST(UiComponent, TagIsKept) {
  TComponent c(nullptr);
  // A negative value shows that the tag keeps its sign.
  c.SetTag(-7);
  EXPECT_EQ(c.Tag(), -7);
}

// OnDestroy must still see the fields of the derived form when freed by Free or
// by its owner.
class TFormWithField : public TForm {
public:
  explicit TFormWithField(TComponent* owner) : TForm(owner) {
    // The handler reads a member of the derived class, which is gone once that class's destructor
    // has finished. Running the event from the TForm destructor would be too late.
    OnDestroy = [this](TObject*) { seenInOnDestroy = field; };
  }
  std::string field = "alive";
  // Static, because the form no longer exists when the test looks at the result.
  static inline std::string seenInOnDestroy;
};

TEST(UiComponent, FormOnDestroyRunsBeforeTheDerivedPartsGo) {
  TFormWithField::seenInOnDestroy.clear();
  TComponent::Create<TFormWithField>(nullptr)->Free();
  EXPECT_EQ(TFormWithField::seenInOnDestroy, "alive");

  // Cleared again so the second half cannot pass on the value left by the first.
  TFormWithField::seenInOnDestroy.clear();
  auto* owner = new TComponent(nullptr);
  TComponent::Create<TFormWithField>(owner);
  owner->Free();
  EXPECT_EQ(TFormWithField::seenInOnDestroy, "alive");
}

TEST(UiComponent, ParentFreesItsChildControlsAndFreedChildrenLeaveIt) {
  auto* form = TComponent::Create<TForm>(nullptr);
  // The panel and its controls get no owner, so only the parent link can free them.
  auto* panel = new TWinControl(nullptr);
  panel->SetParent(form);
  auto* paintBox = new TControl(nullptr);
  paintBox->SetParent(panel);
  auto* label = new TControl(nullptr);
  label->SetParent(panel);
  EXPECT_EQ(panel->ControlCount(), 2);
  // The Qt widgets nest in the same way as the controls.
  EXPECT_EQ(paintBox->Widget()->parentWidget(), panel->Widget());

  label->Free();
  ASSERT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(panel->Controls(0), paintBox);

  bool panelGone = false;
  // The panel pointer is dangling after the form is freed, so its end is observed through the
  // signal of its widget.
  QObject::connect(panel->Widget(), &QObject::destroyed, [&] { panelGone = true; });
  form->Free();  // frees the panel, which frees the paint box
  EXPECT_TRUE(panelGone);
}

// Holds weak pointers to other components and logs what it is told.
class TWatcher : public TComponent {
public:
  TWatcher(TComponent* owner, std::string id, std::vector<std::string>& log)
      : TComponent(owner), id_(std::move(id)), log_(log) {}
  // Keeping the pointer and asking for the notice belong together: Notification is what removes
  // the pointer before it dangles.
  void Watch(TComponent* other) {
    watched.push_back(other);
    other->FreeNotification(this);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    log_.push_back(id_ + (Operation == opRemove ? " lost " : " got ") + AComponent->Name().toStdString());
    // Compares addresses only and drops each matching entry, so it is harmless when the component
    // is not in the list.
    std::erase(watched, AComponent);
    if (alsoFree) {
      TComponent* victim = alsoFree;
      // Cleared before the call, so a notice that comes back to this watcher during Free cannot
      // free the victim twice.
      alsoFree = nullptr;
      victim->Free();
    }
  }
  std::vector<TComponent*> watched;
  TComponent* alsoFree = nullptr;

private:
  std::string id_;
  std::vector<std::string>& log_;
};

// With a null owner the caller has to free the result.
TComponent* Named(TComponent* owner, const char* name) {
  auto* c = new TComponent(owner);
  c->SetName(name);
  return c;
}

TEST(UiComponent, FreedComponentTellsEachWatcherOnceLastLinkedFirst) {
  struct Case {
    const char* how;
    // Gets both pointers because the cases differ in which one they free.
    std::function<void(TComponent* target, TComponent* targetOwner)> free;
  };
  const std::vector<Case> cases = {
      {"Free", [](TComponent* target, TComponent*) { target->Free(); }},
      {"delete", [](TComponent* target, TComponent*) { delete target; }},
      {"its owner freed", [](TComponent*, TComponent* targetOwner) { targetOwner->Free(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> log;
    auto* targetOwner = new TComponent(nullptr);
    TComponent* target = Named(targetOwner, "target");
    TComponent* other = Named(nullptr, "other");
    TWatcher first(nullptr, "first", log);
    TWatcher second(nullptr, "second", log);
    first.Watch(target);
    second.Watch(target);
    second.Watch(other);
    target->FreeNotification(&first);  // a second request keeps one link
    c.free(target, targetOwner);
    // The watcher linked last is told first. The logged name also shows that the target's name is
    // still readable at that moment.
    EXPECT_EQ(log, (std::vector<std::string>{"second lost target", "first lost target"}));
    EXPECT_TRUE(first.watched.empty());
    // Losing the target leaves the link to other in place, which the last check of the loop relies
    // on.
    EXPECT_EQ(second.watched, std::vector<TComponent*>{other});
    // In the third case the owner is already gone, and freeing it again would be a double delete.
    if (std::string(c.how) != "its owner freed") targetOwner->Free();
    other->Free();
    EXPECT_EQ(log.back(), "second lost other");
  }
}

TEST(UiComponent, UnlinkedOrAlreadyFreedWatchersAreNotTold) {
  std::vector<std::string> log;
  TComponent* target = Named(nullptr, "target");
  auto* gone = new TWatcher(nullptr, "gone", log);
  TWatcher dropped(nullptr, "dropped", log);
  TWatcher kept(nullptr, "kept", log);
  gone->Watch(target);
  dropped.Watch(target);
  kept.Watch(target);
  // The link works from either side.
  target->RemoveFreeNotification(&dropped);
  gone->Free();  // the watcher goes first: the target must not call it later
  // Neither this call nor the null one below may do harm; the target is a plain TComponent and
  // logs nothing itself.
  target->FreeNotification(target);  // no link to itself
  target->RemoveFreeNotification(nullptr);
  target->Free();
  EXPECT_EQ(log, std::vector<std::string>{"kept lost target"});

  // A watcher that unlinks before going leaves nothing behind either.
  TComponent* second = Named(nullptr, "second");
  dropped.Watch(second);
  // This time the unlinking starts at the watcher, while above it started at the target.
  dropped.RemoveFreeNotification(second);
  second->Free();
  EXPECT_EQ(log.size(), 1u);
}

TEST(UiComponent, WatcherMayFreeAnotherLinkedComponentWhileBeingTold) {
  std::vector<std::string> log;
  TComponent* target = Named(nullptr, "target");
  auto* early = new TWatcher(nullptr, "early", log);
  auto* late = new TWatcher(nullptr, "late", log);
  early->Watch(target);
  late->Watch(target);
  // It was linked last, so it is told first and removes early from the links while the target is
  // still working through them.
  late->alsoFree = early;  // told first, it frees the other watcher
  target->Free();
  // There is no line from early: it was freed before its turn and must not be called any more.
  EXPECT_EQ(log, std::vector<std::string>{"late lost target"});
  late->Free();
}

// The freed component is still whole when Free sends the notices, so a watcher
// may look at what it is losing.
class TDerivedTarget : public TComponent {
public:
  using TComponent::TComponent;
  std::string payload = "still here";
};

class TPayloadReader : public TComponent {
public:
  using TComponent::TComponent;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation != opRemove) return;
    // The cast works only while the derived part exists. From the TComponent destructor it would
    // give null, and "sliced" would be recorded.
    auto* derived = dynamic_cast<TDerivedTarget*>(AComponent);
    seen = derived ? derived->payload : "sliced";
  }
  std::string seen;
};

TEST(UiComponent, FreeSendsTheNoticesWhileTheDerivedPartsExist) {
  TPayloadReader reader(nullptr);
  auto* target = new TDerivedTarget(nullptr);
  target->FreeNotification(&reader);
  target->Free();
  EXPECT_EQ(reader.seen, "still here");
}

}  // namespace
