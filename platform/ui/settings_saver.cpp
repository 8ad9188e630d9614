/*
 * Runs the caller's write inside a catch, so a failed save comes back as false; only exceptions
 * derived from std::exception are held back here.
 */
#include "platform/ui/settings_saver.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"

#include <QtGlobal>

RESOURCESTRING(SSettingsNotSaved, "The settings could not be saved to \"%s\".\n%s");

bool TSettingsSaver::Save(const QString& fileName, const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const std::exception& error) {
    if (told_) {
      qWarning("Settings not saved to %s: %s", qPrintable(fileName), error.what());
      return false;
    }
    // Set before the box opens, so a save that failed while it is still up would go to the log.
    told_ = true;
    ShowNotSaved(fileName, error);
    return false;
  }
}

void TSettingsSaver::ShowNotSaved(const QString& fileName, const std::exception& error) {
  MessageDlg(Format(LoadResString(SSettingsNotSaved), {fileName, QString::fromStdString(error.what())}), mtError,
             TMsgDlgButtons{mbOK}, 0);
}
