/*
 * Holds the menu's table of captions and locale ids and searches it from the top. Ids must match
 * whole: 1031 does not find German's 7 and gives index 0, so English must stay first.
 */
#include "project/languages.h"

#include "platform/rtl/language_files.h"

const std::array<TLanguageItem, LanguageItemCount> LanguageItems = {{
    {u"English", 1033},
    {u"Ukrainian", 34},
    {u"Italian", 16},
    {u"Polish", 21},
    {u"French", 12},
    {u"German", 7},
    {u"Turkish", 1055},
    {u"Spanish", 1034},
    {u"Chinese", 2052},
    {u"Russian", 25},
}};

int LanguageItemIndex(int32_t lcid) {
  for (int i = 0; i < LanguageItemCount; ++i)
    if (LanguageItems[static_cast<size_t>(i)].Lcid == lcid) return i;
  return 0;
}

int32_t LanguageOfTag(intptr_t tag) {
  for (const TLanguageItem& item : LanguageItems)
    if (item.Lcid == tag) return item.Lcid;
  return EnglishLocaleId;
}
