/*
 * Keeps one pointer to the registered dependents, without owning it; while it is null, a default
 * TPlanningContext's dependents are returned instead.
 */
#include "project/language_dependents.h"

#include "project/planning_context.h"

namespace {

ILanguageDependents* registeredDependents = nullptr;

}  // namespace

void SetLanguageDependents(ILanguageDependents* dependents) { registeredDependents = dependents; }

ILanguageDependents& LanguageDependents() {
  static TPlanningContext none;
  return registeredDependents ? *registeredDependents : none.LanguageDependents();
}
