/*
 * Derives the names of recordings, captions, exports and tool chains by joining folder, base name
 * and dotted extension, or by swapping the extension.
 */
#include "radargram/profile_names.h"

#include "platform/rtl/paths.h"

QString NewRecordFileName(const QString& folder, const QString& prefix, int32_t count) {
  return folder + prefix + QString::number(count) + QStringLiteral(".dezo");
}

QString CaptionFromFileName(const QString& fileName, bool container) {
  const QString extension = container ? QStringLiteral(".frn") : QStringLiteral(".dezo");
  // A name of the kind already, in any letter case, is the file's own: another
  // spelling would be a second file beside it.
  return SameFileExt(fileName, extension) ? fileName : ChangeFileExt(fileName, extension);
}

std::vector<QString> ExportFileNames(const QString& fileName, int countChannalView, int numChartSizeToWindow) {
  const QString folder = ExtractFilePath(fileName);
  const QString extension = ExtractFileExt(fileName);
  const QString name = ExtractFileName(fileName);
  // The extension includes its dot, so "a.bmp" loses four characters and leaves "a"; a name
  // without one stays whole.
  const QString bareName = name.left(name.size() - extension.size());
  std::vector<QString> names;
  for (int i = 0; i < countChannalView; ++i) {
    // A negative numChartSizeToWindow keeps every channel; one at or above countChannalView
    // matches none, and the list comes back empty.
    if (numChartSizeToWindow >= 0 && i != numChartSizeToWindow) continue;
    names.push_back(countChannalView < 2 ? fileName
                                         : folder + bareName + u'_' + QString::number(i) + extension);
  }
  return names;
}

QString SideChainFileName(const QString& profile, bool container) {
  return ExistingFileNameInAnyCase(ChangeFileExt(profile, container ? QStringLiteral(".btls") : QStringLiteral(".tls")));
}
