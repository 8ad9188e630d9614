/*
 * Moves the program's settings between an ini file and plain structs. The readers start from a
 * struct with its defaults and hand each default to the ini call as the fallback, so an absent key
 * leaves that field as it was. SetViviraProjectFolders changes the struct only;
 * WriteViviraProjectFolders then stores the result. SwitchGPS reaches the file through that second
 * call alone, while LastOpenFolderPrj is written only by WriteViviraSettings.
 */
#include "project/vivira_settings.h"

#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"

#include <QDir>

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kPosition = QStringLiteral("Position");
const QString kHistory = QStringLiteral("History");

QString SettingsFolder(const TCustomIniFile& ini, const QString& key, const char16_t* fallback) {
  // Only the fallback is resolved against the program folder; a stored folder comes back as the
  // file has it.
  return ini.ReadString(kGeneral, key, ProgramRelativeFolder(QString::fromUtf16(fallback)));
}

// The data folder and the four that follow it, in the order the file keeps them.
void WriteDataFolders(TCustomIniFile& ini, const TViviraSettings& s) {
  ini.WriteString(kGeneral, QStringLiteral("LastFolderDEZO"), s.LastFolderDEZO);
  ini.WriteString(kGeneral, QStringLiteral("LastFolder3d"), s.LastFolder3d);
  ini.WriteString(kGeneral, QStringLiteral("LastFolderScan"), s.LastFolderScan);
  ini.WriteString(kGeneral, QStringLiteral("LastFolderReport"), s.LastFolderReport);
  ini.WriteString(kGeneral, QStringLiteral("LastFolderDXF"), s.LastFolderDXF);
}

}  // namespace

QString ViviraIniFileName() {
  // Only the file name is lowered, since changing the folder's case would break the path on a
  // case-sensitive file system.
  return ProgramFolder() + ChangeFileExt(ExtractFileName(ExeName()).toLower(), QStringLiteral(".ini"));
}

QString ProgramRelativeFolder(const QString& windowsStyleFolder) {
  // cleanPath works on the text alone, so the folder need not exist. It folds ".." and drops the
  // trailing slash, which is why the delimiter is added last: "/opt/app/bin/" with "..\data\"
  // becomes "/opt/app/data", then "/opt/app/data/".
  return IncludeTrailingPathDelimiter(QDir::cleanPath(ProgramFolder() + NativePath(windowsStyleFolder)));
}

TViviraPosition ReadViviraPosition(const TCustomIniFile& ini) {
  TViviraPosition p;
  p.Left = ini.ReadInteger(kPosition, QStringLiteral("left"), p.Left);
  p.Top = ini.ReadInteger(kPosition, QStringLiteral("top"), p.Top);
  p.Width = ini.ReadInteger(kPosition, QStringLiteral("width"), p.Width);
  p.Height = ini.ReadInteger(kPosition, QStringLiteral("height"), p.Height);
  p.WindowState = ini.ReadInteger(kPosition, QStringLiteral("WindowState"), p.WindowState);
  // Either key counts, because a first close while maximised stores WindowState without a
  // rectangle.
  p.Saved = ini.ValueExists(kPosition, QStringLiteral("left")) || ini.ValueExists(kPosition, QStringLiteral("WindowState"));
  return p;
}

TViviraSettings ReadViviraSettings(const TCustomIniFile& ini) {
  TViviraSettings s;
  s.LastFolderPrj = SettingsFolder(ini, QStringLiteral("LastFolderPrj"), DefaultFolderData);
  s.LastOpenFolderPrj = SettingsFolder(ini, QStringLiteral("LastOpenFolderPrj"), DefaultFolderData);
  s.LastFolderDEZO = SettingsFolder(ini, QStringLiteral("LastFolderDEZO"), DefaultFolderData);
  s.LastFolder3d = SettingsFolder(ini, QStringLiteral("LastFolder3d"), DefaultFolder3d);
  s.LastFolderScan = SettingsFolder(ini, QStringLiteral("LastFolderScan"), DefaultFolderScan);
  s.LastFolderReport = SettingsFolder(ini, QStringLiteral("LastFolderReport"), DefaultFolderReport);
  s.LastFolderDXF = SettingsFolder(ini, QStringLiteral("LastFolderDXF"), DefaultFolderDXF);
  // The cast keeps the low eight bits, so a stored 256 reads as 0.
  s.SwitchGPS = static_cast<uint8_t>(ini.ReadInteger(kGeneral, QStringLiteral("SwitchGPS"), s.SwitchGPS));
  s.BackgroundColor3d =
      static_cast<uint32_t>(ini.ReadInteger(kGeneral, QStringLiteral("BackgroundColor3d"), s.BackgroundColor3d));
  s.iniNumProfilesOnVivira = ini.ReadInteger(kGeneral, QStringLiteral("NumProfilesOnVivira"), s.iniNumProfilesOnVivira);
  s.iniProportional = ini.ReadInteger(kGeneral, QStringLiteral("Proportional"), s.iniProportional);
  s.iniZoom = ini.ReadInteger(kGeneral, QStringLiteral("Zoom"), s.iniZoom);
  s.GeneralCountSumPixelLayer =
      ini.ReadInteger(kGeneral, QStringLiteral("Count3DSumPixelLayer"), s.GeneralCountSumPixelLayer);
  return s;
}

QStringList ReadViviraHistory(const TCustomIniFile& ini) {
  QStringList files;
  for (const QString& line : ini.ReadSectionValues(kHistory)) {
    // Splitting at the first '=' keeps later ones in the path: "3=/a=b.prj" gives position 3 and
    // "/a=b.prj".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    bool ok = false;
    const int position = line.left(eq).trimmed().toInt(&ok);
    // The key only decides whether a line is kept; keys 0 and 3 alone end up at list indexes 0 and
    // 1.
    if (!ok || position < 0 || position >= ReopenCount) continue;
    files << line.mid(eq + 1);
  }
  return files;
}

void WriteViviraPosition(TCustomIniFile& ini, const TViviraPosition& p) {
  // A maximised window leaves the stored rectangle alone, so the last normal size survives for a
  // later restore.
  if (p.WindowState != 2) {
    ini.WriteInteger(kPosition, QStringLiteral("left"), p.Left);
    ini.WriteInteger(kPosition, QStringLiteral("top"), p.Top);
    ini.WriteInteger(kPosition, QStringLiteral("width"), p.Width);
    ini.WriteInteger(kPosition, QStringLiteral("height"), p.Height);
  }
  ini.WriteInteger(kPosition, QStringLiteral("WindowState"), p.WindowState);
}

void WriteViviraSettings(TCustomIniFile& ini, const TViviraSettings& s) {
  ini.WriteString(kGeneral, QStringLiteral("LastFolderPrj"), s.LastFolderPrj);
  ini.WriteString(kGeneral, QStringLiteral("LastOpenFolderPrj"), s.LastOpenFolderPrj);
  WriteDataFolders(ini, s);
  // Colours above 0x7FFFFFFF are stored as negative numbers: 0xFF000000 becomes -16777216, and the
  // cast in ReadViviraSettings restores the same bits.
  ini.WriteInteger(kGeneral, QStringLiteral("BackgroundColor3d"), static_cast<int32_t>(s.BackgroundColor3d));
  ini.WriteInteger(kGeneral, QStringLiteral("NumProfilesOnVivira"), s.iniNumProfilesOnVivira);
  ini.WriteInteger(kGeneral, QStringLiteral("Proportional"), s.iniProportional);
  ini.WriteInteger(kGeneral, QStringLiteral("Zoom"), s.iniZoom);
  ini.WriteInteger(kGeneral, QStringLiteral("Count3DSumPixelLayer"), s.GeneralCountSumPixelLayer);
}

void SetViviraProjectFolders(TViviraSettings& s, const QString& projectFolder, const QString& dataFolder) {
  s.LastFolderPrj = projectFolder;
  s.LastFolderDEZO = dataFolder;
  // Plain concatenation: "/p/data" without its separator would give "/p/data3DMODELS/".
  s.LastFolder3d = dataFolder + QStringLiteral("3DMODELS/");
  s.LastFolderScan = dataFolder + QStringLiteral("SLICES/");
  s.LastFolderReport = dataFolder + QStringLiteral("REPORTS/");
  s.LastFolderDXF = dataFolder + QStringLiteral("DXF/");
}

void WriteViviraProjectFolders(TCustomIniFile& ini, const TViviraSettings& s) {
  ini.WriteString(kGeneral, QStringLiteral("LastFolderPrj"), s.LastFolderPrj);
  WriteDataFolders(ini, s);
  ini.WriteInteger(kGeneral, QStringLiteral("SwitchGPS"), s.SwitchGPS);
}
