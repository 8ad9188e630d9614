/*
 * Reaches the running instance by its main window's class name alone, for both the file and the
 * activation.
 */
#include "acquisition/instance_handover.h"

#include "acquisition/command_line.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"

std::optional<int64_t> HandOverToRunningInstance(const QStringList& arguments, bool* taken) {
  const QString className = QString::fromUtf16(MainWindowClassName);
  std::optional<int64_t> result;
  if (const std::optional<QString> text = HandOverText(arguments); text && FindWindow(className))
    result = SendCopyData(className, cdOpenFile, CopyDataTextBytes(*text));
  const bool activated = ActivateWindow(className);
  // Either one is enough: with no file to send, the activation alone decides.
  if (taken) *taken = result.has_value() || activated;
  return result;
}
