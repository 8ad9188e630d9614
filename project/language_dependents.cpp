#include "project/language_dependents.h"

namespace {

class TNoLanguageDependents : public ILanguageDependents {
public:
  void FreeCreate() override {}
  void StartCreate() override {}
};

ILanguageDependents* registeredDependents = nullptr;

}  // namespace

void SetLanguageDependents(ILanguageDependents* dependents) { registeredDependents = dependents; }

ILanguageDependents& LanguageDependents() {
  static TNoLanguageDependents none;
  return registeredDependents ? *registeredDependents : none;
}
