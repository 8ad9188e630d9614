#include "project/data_file_names.h"

#include "platform/rtl/paths.h"

namespace {

// Position of the extension's "." in fileName, or -1: the last "." of the file
// name part that has at least one character of the name before it.
qsizetype ExtensionDotOfName(const QString& fileName) {
  const qsizetype nameStart = fileName.size() - ExtractFileName(fileName).size();
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return dot > nameStart ? dot : -1;
}

QString SideFileName(const QString& fileName, const QString& extension) {
  const qsizetype dot = ExtensionDotOfName(fileName);
  // The side file already there in any letter case is the profile's ("C.BTLS"
  // beside "C.FRN" copied from a FAT stick).
  return dot < 0 ? QString() : ExistingFileNameInAnyCase(fileName.left(dot + 1) + extension);
}

}  // namespace

bool SameDataFile(const QString& a, const QString& b) { return a == b; }

qsizetype IndexOfDataFile(const QStringList& names, const QString& name) {
  for (qsizetype i = 0; i < names.size(); ++i)
    if (SameDataFile(names[i], name)) return i;
  return -1;
}

bool IsMissingDataFile(const QString& fileName) { return fileName.startsWith(u'_'); }

QString DataFileNamed(const QString& fileName) {
  return IsMissingDataFile(fileName) ? fileName.mid(1) : fileName;
}

bool IsFrnFileName(const QString& fileName) {
  const qsizetype dot = ExtensionDotOfName(fileName);
  return dot >= 0 && QStringView(fileName).mid(dot).compare(u".frn", Qt::CaseInsensitive) == 0;
}

QString ChannelShownName(const QString& fileName, int32_t channel, int32_t channelCount) {
  const QString name = ExtractFileName(fileName);
  if (!IsFrnFileName(fileName) || channelCount < 2) return name;
  return name + QStringLiteral(" #") + QString::number(channel);
}

QString GetToolsFileName(const QString& fileName) { return SideFileName(fileName, QStringLiteral("tls")); }

QString GetMultiToolsFileName(const QString& fileName) { return SideFileName(fileName, QStringLiteral("btls")); }

QString ReportPictureName(const QString& reportName) {
  return ExistingFileNameInAnyCase(ChangeFileExt(reportName, QString()) + QStringLiteral("_plane.jpg"));
}

QString AddNumberToFileName(int n, const QString& fileName) {
  const qsizetype dot = ExtensionDotOfName(fileName);
  if (dot < 0) return fileName;
  return fileName.left(dot) + u'_' + QString::number(n) + fileName.mid(dot);
}
