/*
 * Keeps the ownership tree and the weak links between components, and takes both apart when a
 * component goes. Destroying marks the object, runs BeforeDestruction and notifies the linked
 * components; the destructor then frees the owned ones and leaves the owner. Both ends of a link
 * hold an entry, so removal works on two lists.
 */
#include "platform/ui/component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Does nothing after Free, which has set destroying_ already. After a plain delete the virtual
  // call reaches only TComponent's own empty BeforeDestruction.
  Destroying();
  SendFreeNotifications();  // links made while the destruction ran
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Free() {
  Destroying();
  delete this;
}

void TComponent::Destroying() {
  if (destroying_) return;
  destroying_ = true;
  BeforeDestruction();
  SendFreeNotifications();
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end())
    freeNotifies_.push_back(AComponent);
  if (std::find(AComponent->freeNotifies_.begin(), AComponent->freeNotifies_.end(), this) ==
      AComponent->freeNotifies_.end())
    AComponent->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  Unlink(AComponent);
  AComponent->Unlink(this);
}

void TComponent::Unlink(TComponent* AComponent) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

void TComponent::SendFreeNotifications() {
  // One at a time from the end: a handler may free or unlink other components,
  // which changes the list under the walk.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    // Both entries are gone before the handler runs, so a handler that frees the other component
    // does not send a notification back here.
    other->Unlink(this);
    other->Notification(this, opRemove);
  }
}

void TComponent::SetName(const QString& name) {
  if (name == name_) return;
  if (!name.isEmpty() && owner_) {
    // The search ignores case and may find this component itself, which lets Edit1 be renamed to
    // edit1.
    TComponent* other = owner_->FindComponent(name);
    if (other && other != this)
      throw EComponentError("A component named " + name.toStdString() + " already exists");
  }
  name_ = name;
}

TComponent* TComponent::FindComponent(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (TComponent* c : components_)
    if (c->name_.compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  // Checked before the old owner lets go, so a throw leaves the component where it was.
  if (!component->name_.isEmpty() && FindComponent(component->name_))
    throw EComponentError("A component named " + component->name_.toStdString() + " already exists");
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  // Looked for from the last: components go mostly the last made first (a
  // parent frees its children so), which finds each at once, however many
  // an owner holds.
  auto it = std::find(components_.rbegin(), components_.rend(), component);
  if (it == components_.rend()) return;
  // A reverse iterator's base() lies one past its element: for index 2 it is 3, and stepping on
  // first gives 2.
  components_.erase(std::next(it).base());
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // With no owner set, the component's destructor does not call back into this list.
    last->owner_ = nullptr;
    last->Free();
  }
}

void TComponent::SetSubComponent(bool value) {
  // The flag is a bit position: csSubComponent is 2, so the mask is 4 and a new component's style
  // goes from 1 to 5.
  const uint8_t bit = static_cast<uint8_t>(1u << csSubComponent);
  style_ = value ? static_cast<uint8_t>(style_ | bit) : static_cast<uint8_t>(style_ & ~bit);
}
