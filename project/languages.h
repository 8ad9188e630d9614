#pragma once
// The ten interface languages of the planning program: the Languages menu's
// items in their order, the locale id (LCID) each stands for, and the look-up
// from a locale id to its item. The switch itself is the main window's
// (main_form_languages.cpp); the texts come from the language modules of
// platform/rtl/language_files.h and the forms take them through
// platform/ui/language_forms.h.

#include "platform/rtl/resource_strings.h"

#include <QString>

#include <array>
#include <cstdint>

struct TLanguageItem {
  const char16_t* Name;  // the menu item's caption
  int32_t Lcid;
};

inline constexpr int LanguageItemCount = 10;

// English, Ukrainian, Italian, Polish, French, German, Turkish, Spanish,
// Chinese, Russian: the order of the Languages menu.
extern const std::array<TLanguageItem, LanguageItemCount> LanguageItems;

// The menu index of the item of lcid; English's (0) for a locale id that is not
// one of the ten.
int LanguageItemIndex(int32_t lcid);
// The locale id an item's tag stands for: the tag when it is one of the ten,
// else English (1033).
int32_t LanguageOfTag(intptr_t tag);

RESOURCESTRING(SNoLanguageModule, "The texts of %s are missing: %s was not found.");
