#pragma once
// TObject and TComponent: the ownership tree of the toolkit.
//
// Ownership: an owner frees the components it owns when it is destroyed, the
// last created first. A component freed earlier removes itself from its owner.
// Free() (or the owner) runs BeforeDestruction while the whole object still
// exists, so a form's OnDestroy sees its fields; a plain `delete` still works but
// runs it only once the derived parts are gone.
//
// Weak links: a component that holds a pointer to another one it does not own
// calls FreeNotification on it; when that one is freed, the holder gets
// Notification(freed, opRemove) and must forget the pointer. The link is kept
// on both sides, so whichever of the two goes first, the other is left with no
// pointer to it.

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
// Asked before something closes (a form, a dialog's choice); false in
// CanClose keeps it open.
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class EComponentError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class EInvalidOperation : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The reason a component is told of another one.
enum TOperation : uint8_t { opInsert, opRemove };

// What a component is to the streaming of its owner: csSubComponent marks a
// component that belongs to another one's properties rather than standing on
// its own (scene objects skip such children when they stream or count them).
enum TComponentStyleFlag : uint8_t { csInheritable, csCheckPropAvail, csSubComponent, csTransient };

class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // Constructs T and then runs AfterConstruction (a form's OnCreate).
  template <typename T, typename... Args>
  static T* Create(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
  }
  virtual void AfterConstruction() {}

  // Runs BeforeDestruction, then destroys the object.
  void Free();

  TComponent* Owner() const { return owner_; }
  const QString& Name() const { return name_; }
  // Names are unique among the owner's components, compared without case; an
  // empty name is always allowed. EComponentError when taken.
  void SetName(const QString& name);
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t tag) { tag_ = tag; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  // The owned component of that name (case-insensitive), or nullptr.
  TComponent* FindComponent(const QString& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees every owned component, the last first.
  void DestroyComponents();

  bool IsDestroying() const { return destroying_; }
  // Set while the component is being read from a stream (by the stream reader,
  // or by a test standing in for it); objects hold change notifications back
  // meanwhile.
  bool IsLoading() const { return loading_; }
  void SetLoading(bool value) { loading_ = value; }

  // The style as a set of TComponentStyleFlag bits; a new component has
  // csInheritable only.
  uint8_t ComponentStyle() const { return style_; }
  bool HasComponentStyle(TComponentStyleFlag flag) const { return (style_ & (1u << flag)) != 0; }
  void SetSubComponent(bool value);

  // A new component of this one's class with its properties and event
  // handlers, owned by AOwner, unnamed, without children or parent; nullptr for
  // a class that cannot be copied. Each copyable class overrides it.
  virtual TComponent* CreateClone(TComponent* /*AOwner*/) const { return nullptr; }

  // Asks to be told (through Notification(this component, opRemove) on
  // AComponent) when this component is freed. Asking twice keeps one link; a
  // component does not link to itself.
  void FreeNotification(TComponent* AComponent);
  // Drops the link in both directions; nothing when there is none.
  void RemoveFreeNotification(TComponent* AComponent);
  // AComponent is going (opRemove): forget every pointer to it. Sent to each
  // linked component, the last linked first, while the freed one still runs
  // its destruction (after BeforeDestruction, before its owned components go);
  // the link is already gone when it arrives.
  virtual void Notification(TComponent* /*AComponent*/, TOperation /*Operation*/) {}

protected:
  // Marks the component as going and runs BeforeDestruction once.
  void Destroying();
  virtual void BeforeDestruction() {}

private:
  void SendFreeNotifications();
  void Unlink(TComponent* AComponent);

  TComponent* owner_ = nullptr;
  QString name_;
  intptr_t tag_ = 0;
  std::vector<TComponent*> components_;
  // The components linked through FreeNotification, either way round.
  std::vector<TComponent*> freeNotifies_;
  bool destroying_ = false;
  bool loading_ = false;
  uint8_t style_ = 1u << csInheritable;
};
