/*
 * Finds radar ports among the serial devices, and works out names and numbers for recording files.
 * A recording counts as present if its name exists under any of the known extensions, and
 * FreeFileNumber relies on this to skip used numbers.
 */
#include "acquisition/radar_discovery.h"

#include "platform/rtl/paths.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

QString PortOfFriendlyName(const QString& friendlyName) {
  // The greedy start runs to the last opening parenthesis: "A (B) (COM3)" gives "COM3". A name
  // without parentheses comes back unchanged.
  static const QRegularExpression lastParentheses(QStringLiteral(".*\\((.*)\\)"),
                                                  QRegularExpression::DotMatchesEverythingOption);
  return QString(friendlyName).replace(lastParentheses, QStringLiteral("\\1"));
}

TUsbEnumeration EnumerateUsbRadars(const TDeviceRoots& roots, const QString& strUID) {
  TUsbEnumeration result;
  const std::vector<TSerialDevice> devices = EnumerateSerialDevices(roots, ParseUsbIdText(strUID));
  for (const TSerialDevice& device : devices)
    if (device.FriendlyName.contains(RadarDeviceName)) result.RadarPorts << PortOfFriendlyName(device.FriendlyName);
  // One more than all devices found, whether or not their names match, so it is not the length of
  // RadarPorts.
  result.Count = static_cast<int>(devices.size()) + 1;
  return result;
}

bool DeviceNameMatches(const QString& name, const QString& strUID) {
  // Every string contains the empty one, so an empty strUID is refused first.
  return !strUID.isEmpty() && name.contains(strUID, Qt::CaseInsensitive);
}

QStringList RecordingFileNames(const QString& name) {
  QStringList names{name};
  for (const char* extension : {".dezo", ".frn", ".tls", ".btls"})
    names << ChangeFileExt(name, QString::fromLatin1(extension));
  names.removeDuplicates();
  return names;
}

QString RecordingFileThere(const QString& name) {
  for (const QString& file : RecordingFileNames(name))
    if (QFileInfo::exists(file)) return file;
  return {};
}

int32_t FreeFileNumber(const QString& fileName, const QString& prefix) {
  const QFileInfo info(fileName);
  bool ok = false;
  const qlonglong written = info.completeBaseName().mid(prefix.size()).toLongLong(&ok);
  constexpr qlonglong kLast = std::numeric_limits<int32_t>::max();
  // With prefix "P", "P0012.dezo" gives 12 and the search starts at 13; a rest that is no number
  // starts at 1. The clamp keeps n within int32_t.
  qlonglong n = ok && written >= 0 ? std::min(written, kLast - 1) + 1 : 1;
  const QString folder = info.path() + u'/';
  while (n < kLast && !RecordingFileThere(folder + prefix + QString::number(n) + QStringLiteral(".dezo")).isEmpty())
    ++n;
  return static_cast<int32_t>(n);
}

bool WritesSingleFiles(const TWriteKindInput& input) {
  // A ".frn" name, in any letter case, is a container's, whatever the window
  // holds: a bare record under it is a file neither program opens.
  if (SameFileExt(input.Name, QStringLiteral(".frn"))) return false;
  // Reached only for names other than ".frn"; channels and profile type no longer matter here.
  if (input.OpenedFromFile) return true;
  return input.OneChannel && !input.MultiChannelDevice && input.TypeProfiles == tpLinear;
}
