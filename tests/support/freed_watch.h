#pragma once
// Tells when a component is freed: a watch owned by it goes with it. A pointer
// compared after the free may name a new object at the same address; the watch
// does not.

#include "platform/ui/component.h"

#include <memory>
#include <utility>

class TFreedWatch : public TComponent {
public:
  TFreedWatch(TComponent* owner, std::shared_ptr<bool> freed) : TComponent(owner), freed_(std::move(freed)) {}
  ~TFreedWatch() override { *freed_ = true; }
  static std::shared_ptr<bool> On(TComponent* owner) {
    auto freed = std::make_shared<bool>(false);
    new TFreedWatch(owner, freed);
    return freed;
  }

private:
  std::shared_ptr<bool> freed_;
};
