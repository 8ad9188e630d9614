// The interface language of the main window: the Languages menu, the Language
// file both programs share, and the switch that re-texts every open form.

#include "project/main_form.h"

#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/language_forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "project/language_dependents.h"

namespace {

// A locale id whose texts can be had: English is built in, any other needs its
// module beside the program.
bool LanguageAvailable(int32_t lcid) {
  return lcid == EnglishLocaleId || FileExists(LanguageModuleFileName(lcid));
}

}  // namespace

void TViviraMainForm::ReadLanguageFile() {
  if (const std::optional<int> stored = ::ReadLanguageFile()) {
    Language = *stored;
    return;
  }
  Language = EnglishLocaleId;
  WriteLanguageFile();
}

void TViviraMainForm::WriteLanguageFile() {
  settingsSaver_.Save(LanguageFileName(), [this] { ::WriteLanguageFile(Language); });
}

bool TViviraMainForm::SetLanguage(TMenuItem* menuItem) {
  if (!menuItem) return false;
  const int32_t lcid = LanguageOfTag(menuItem->Tag());
  if (!LoadLanguageModule(lcid)) return false;
  // Every form, this one included, takes the texts and character set of the language.
  ReloadAllForms(lcid);
  Font()->SetCharset(CharsetForLanguage(lcid));
  for (TMenuItem* item : LanguageMenu) item->SetChecked(item == menuItem);
  Language = lcid;
  // The reopen list is filled again from the settings' history, which first
  // takes the list as it stands, so the projects of this run stay on it.
  if (ViviraIni) {
    const QStringList files = ReopenFiles();
    ViviraIni->EraseSection(QStringLiteral("History"));
    for (qsizetype i = 0; i < files.size(); ++i)
      ViviraIni->WriteString(QStringLiteral("History"), QString::number(i), files[i]);
    for (TMenuItem* item : ReopenMenu) item->SetVisible(false);
    const QStringList history = ReadViviraHistory(*ViviraIni);
    for (qsizetype i = history.size() - 1; i >= 0; --i) UpdateReopenMenu(history[i]);
  }
  return true;
}

void TViviraMainForm::ApplyLanguageMenuTags() {
  for (int i = 0; i < LanguageItemCount; ++i)
    LanguageMenu[static_cast<size_t>(i)]->SetTag(LanguageItems[static_cast<size_t>(i)].Lcid);
  SetLanguage(LanguageMenu[static_cast<size_t>(LanguageItemIndex(Language))]);
}

void TViviraMainForm::SwitchLanguage(TMenuItem* menuItem) {
  if (!menuItem) return;
  const int32_t lcid = LanguageOfTag(menuItem->Tag());
  // Without the language's texts nothing is released, written or announced:
  // the program stays as it was and the user learns why.
  if (!LanguageAvailable(lcid)) {
    ShowMessage(Format(LoadResString(SNoLanguageModule),
                       {menuItem->Caption(), LanguageModuleFileName(lcid)}));
    return;
  }
  context_.LanguageDependents().FreeCreate();
  const bool switched = SetLanguage(menuItem);
  context_.LanguageDependents().StartCreate();
  if (!switched) {
    ShowMessage(Format(LoadResString(SNoLanguageModule),
                       {menuItem->Caption(), LanguageModuleFileName(lcid)}));
    return;
  }
  WriteLanguageFile();
  SendLanguageToTalvorn3(Language);
  SetProfilesOnViviraCaption(Settings.iniNumProfilesOnVivira);
  ChangeProportional(Settings.iniProportional);
  ChangeZoom(Settings.iniZoom);
}
