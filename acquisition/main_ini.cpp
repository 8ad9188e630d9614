/*
 * Carries settings between the keys of an INI file and the fields of TMainIniSettings. Reading
 * goes in three steps that fill separate fields of the record, and ReadAllMainSettings chains them
 * on a fresh one. WriteMainSettings puts everything back in one pass except TypeProfiles, which
 * ResetTypeProfiles alone writes. Numbers meant for enumerations are checked against their range
 * before they are cast. ReadFileSettings works apart from the record, on the three file-naming
 * keys.
 */
#include "acquisition/main_ini.h"

#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"

#include <cmath>
#include <limits>

namespace {

const QString kPosition = QStringLiteral("Position");
const QString kGeneral = QStringLiteral("General");
const QString kADC = QStringLiteral("ADC");
const QString kWIFI = QStringLiteral("WIFI");
const QString kSimple = QStringLiteral("Simple");
const QString kHistory = QStringLiteral("History");
const QString kComparator = QStringLiteral("Comparator");
const QString kHilbert = QStringLiteral("Hilbert");
const QString kFreqHilbert = QStringLiteral("FreqHilbert");

// These keys are touched by more than one function below. ReadFileSettings also hands the first
// three to TakeFromFile by name, so the key refreshed from disk and the key read afterwards must
// be spelled alike.
const QString kLastFolder = QStringLiteral("LastFolder");
const QString kPrefixFiles = QStringLiteral("PrefixFiles");
const QString kCountFiles = QStringLiteral("CountFiles");
const QString kTypeProfiles = QStringLiteral("TypeProfiles");

// An integer key whose value must lie in [low, high]; anything else gives the default.
int ReadRanged(const TCustomIniFile& ini, const QString& section, const QString& key, int defaultValue, int low,
               int high) {
  // A value outside the range is replaced, not clamped: an OdometerMult of 70000 gives the default
  // 5, not 65535. The default itself is returned unchecked, so the caller must pass one inside the
  // range.
  const int value = ini.ReadInteger(section, key, defaultValue);
  return value >= low && value <= high ? value : defaultValue;
}

// A Boolean key: "0" false, any other integer true, anything else the default.
bool ReadFlag(const TCustomIniFile& ini, const QString& section, const QString& key, bool defaultValue) {
  return ini.ReadBool(section, key, defaultValue);
}

// Key 0 -> mode 1, 1 -> 0, 2 -> 2: the mapping is its own inverse.
int SwapLabelMode(int value) { return value == 0 ? 1 : value == 1 ? 0 : value; }

// The values already in p serve as the defaults, so a missing key keeps what the record holds.
// That is how each section gets its own defaults, such as Color 255 for the comparator and
// 16711680 for the other two. The two flags say which window sizes the section has; a size not
// asked for stays untouched.
void ReadPostProc(const TCustomIniFile& ini, const QString& section, TPostProcDefaults& p, bool amplitudeWindow,
                  bool frequencyWindow) {
  p.PosLevel = ini.ReadInteger(section, QStringLiteral("PosLevel"), p.PosLevel);
  p.AlphaBlend = ini.ReadInteger(section, QStringLiteral("AlphaBlend"), p.AlphaBlend);
  p.Color = ini.ReadInteger(section, QStringLiteral("Color"), p.Color);
  p.MinPnt = ini.ReadInteger(section, QStringLiteral("MinPnt"), p.MinPnt);
  if (amplitudeWindow) {
    p.WinAmpSizeW = ini.ReadInteger(section, QStringLiteral("WinAmpSizeW"), p.WinAmpSizeW);
    p.WinAmpSizeH = ini.ReadInteger(section, QStringLiteral("WinAmpSizeH"), p.WinAmpSizeH);
  }
  if (frequencyWindow) p.WinFreqSize = ini.ReadInteger(section, QStringLiteral("WinFreqSize"), p.WinFreqSize);
}

// A section must be written with the same flags it is read with, or a window size would be stored
// and never read, or read and never stored.
void WritePostProc(TCustomIniFile& ini, const QString& section, const TPostProcDefaults& p, bool amplitudeWindow,
                   bool frequencyWindow) {
  ini.WriteInteger(section, QStringLiteral("PosLevel"), p.PosLevel);
  ini.WriteInteger(section, QStringLiteral("AlphaBlend"), p.AlphaBlend);
  ini.WriteInteger(section, QStringLiteral("Color"), p.Color);
  if (amplitudeWindow) {
    ini.WriteInteger(section, QStringLiteral("WinAmpSizeW"), p.WinAmpSizeW);
    ini.WriteInteger(section, QStringLiteral("WinAmpSizeH"), p.WinAmpSizeH);
  }
  if (frequencyWindow) ini.WriteInteger(section, QStringLiteral("WinFreqSize"), p.WinFreqSize);
  ini.WriteInteger(section, QStringLiteral("MinPnt"), p.MinPnt);
}

}  // namespace

// The folder and the file name are joined without a separator, so ProgramFolder() has to end in
// one. An executable named "Prog.EXE" gives "prog.ini".
QString MainIniFileName() {
  return ProgramFolder() + ChangeFileExt(ExtractFileName(ExeName()).toLower(), QStringLiteral(".ini"));
}

QString DefaultPrefixFiles(TDateTime today) {
  uint16_t year = 0, month = 0, day = 0;
  DecodeDate(today, year, month, day);
  return QStringLiteral("%1_%2_%3_").arg(year).arg(month).arg(day);
}

// QUuid writes its hexadecimal digits in lower case, hence the conversion.
QString GuidToRegistryString(const QUuid& guid) { return guid.toString(QUuid::WithBraces).toUpper(); }

void ReadMainSettings(const TCustomIniFile& ini, TDateTime today, TMainIniSettings& s) {
  // Defaults come from a fresh record and not from s, so a second read into a used record returns
  // missing keys to their defaults instead of keeping old values.
  const TMainIniSettings d;
  s.Left = ini.ReadInteger(kPosition, QStringLiteral("left"), d.Left);
  s.Top = ini.ReadInteger(kPosition, QStringLiteral("top"), d.Top);
  s.Width = ini.ReadInteger(kPosition, QStringLiteral("width"), d.Width);
  s.Height = ini.ReadInteger(kPosition, QStringLiteral("height"), d.Height);
  s.WindowState = static_cast<TWindowState>(ReadRanged(ini, kPosition, QStringLiteral("WindowState"), wsNormal,
                                                       wsNormal, wsMaximized));
  s.BitToolbar = ReadFlag(ini, kPosition, QStringLiteral("bittoolbar"), d.BitToolbar);

  s.TopoType = static_cast<TTopoType>(ReadRanged(ini, kGeneral, QStringLiteral("TopoType"), d.TopoType, ttNil,
                                                 ttUnitWheelB));
  s.LastFile = ini.ReadString(kGeneral, QStringLiteral("LastFile"), d.LastFile);
  s.LastFolder = ini.ReadString(kGeneral, kLastFolder, d.LastFolder);
  // This default depends on the day and so cannot come from d, whose prefix is empty.
  s.PrefixFiles = ini.ReadString(kGeneral, kPrefixFiles, DefaultPrefixFiles(today));
  s.CountFiles = ini.ReadInteger(kGeneral, kCountFiles, d.CountFiles);
  // The range check comes before the narrowing cast: 65536 would otherwise wrap to 0.
  s.OdometerMult = static_cast<uint16_t>(
      ReadRanged(ini, kGeneral, QStringLiteral("OdometerMult"), d.OdometerMult, 0, std::numeric_limits<uint16_t>::max()));
  // The key is read in double precision and narrowed only if it fits. A number such as 1e39
  // exceeds the float range and a NaN fails the comparison, so both give the default 0.75.
  const double koef = ReadIniFloat(ini, kGeneral, QStringLiteral("KoefArrMax"), d.KoefArrMax);
  s.KoefArrMax = std::fabs(koef) <= std::numeric_limits<float>::max() ? static_cast<float>(koef) : d.KoefArrMax;
  s.MultGain = 1.0;
  s.EqNull = false;
  s.ViewSectOfDeep = ReadFlag(ini, kGeneral, QStringLiteral("ViewSectOfDeep"), d.ViewSectOfDeep);
  s.Proportional = static_cast<TProportional>(ReadRanged(ini, kGeneral, QStringLiteral("Proportional"),
                                                         d.Proportional, PropInSamples11, PropInM41));
  s.SimpleStretchPaint = ReadFlag(ini, kGeneral, QStringLiteral("SimpleStretchPaint"), d.SimpleStretchPaint);
  s.SimpleMode = ReadFlag(ini, kGeneral, QStringLiteral("SimpleMode"), d.SimpleMode);
  // Only the exact number of tpArc selects the arc; a missing key or an unknown number falls back
  // to tpLinear.
  s.TypeProfiles = ini.ReadInteger(kGeneral, kTypeProfiles, 0) == tpArc ? tpArc : tpLinear;

  s.strUID = ini.ReadString(kADC, QStringLiteral("strDescr"), d.strUID);
  // Text that does not parse as a GUID makes a null QUuid, which the next line replaces by the
  // default. Surrounding spaces are trimmed first so that they do not spoil the parse.
  const QUuid guid(ini.ReadString(kADC, QStringLiteral("strGUID"), GuidToRegistryString(d.gprGUID)).trimmed());
  s.gprGUID = guid.isNull() ? d.gprGUID : guid;

  s.WiFiAddress = ini.ReadString(kWIFI, QStringLiteral("IP address"), d.WiFiAddress);
  s.WiFiPort = ini.ReadString(kWIFI, QStringLiteral("port"), d.WiFiPort);

  s.SimpleDSTCL = ini.ReadString(kSimple, QStringLiteral("SimpleDSTCL"), d.SimpleDSTCL);
  s.SimpleBackgroundRemoval = ReadFlag(ini, kSimple, QStringLiteral("SimpleBackgroundRemoval"), d.SimpleBackgroundRemoval);
}

void ReadViewSettings(const TCustomIniFile& ini, TMainIniSettings& s) {
  // The range check has to come before the swap, because SwapLabelMode passes other numbers
  // through: a stored 5 would become mode 5.
  s.SettingsHorizontalLabelMode =
      SwapLabelMode(ReadRanged(ini, kGeneral, QStringLiteral("SettingsHorizontalLabelIsTime"), 2, 0, 2));
  s.DataLeftLabelIsTime = ini.ReadInteger(kGeneral, QStringLiteral("DataLeftLabelIsTime"), 1) != 0;
  // The list is emptied first, so reading twice does not double it. Empty keys are skipped and the
  // gap closes: with files under "0" and "2" only, the list has two entries, and the next write
  // stores them under "0" and "1".
  s.History.clear();
  for (int i = 0; i < HistoryCount; ++i) {
    const QString file = ini.ReadString(kHistory, QString::number(i), QString());
    if (!file.isEmpty()) s.History.push_back(file);
  }
}

// The comparator has no window size, Hilbert has the amplitude window and FreqHilbert the
// frequency one. WriteMainSettings passes the same flags.
void ReadPostProcSettings(const TCustomIniFile& ini, TMainIniSettings& s) {
  ReadPostProc(ini, kComparator, s.Comparator, false, false);
  ReadPostProc(ini, kHilbert, s.Hilbert, true, false);
  ReadPostProc(ini, kFreqHilbert, s.FreqHilbert, false, true);
}

TMainIniSettings ReadAllMainSettings(const TCustomIniFile& ini, TDateTime today) {
  // The record must be fresh here, since ReadPostProc takes its defaults from the values it finds.
  TMainIniSettings s;
  ReadMainSettings(ini, today, s);
  ReadViewSettings(ini, s);
  ReadPostProcSettings(ini, s);
  return s;
}

// WriteMainSettings leaves this key alone, so without this call a stored arc would be read again
// at the next start.
void ResetTypeProfiles(TCustomIniFile& ini) { ini.WriteInteger(kGeneral, kTypeProfiles, tpLinear); }

void WriteMainSettings(TCustomIniFile& ini, const TMainIniSettings& s, bool maximized) {
  // For a maximised window the four keys keep the values written earlier, so its full-screen
  // bounds do not replace the normal ones.
  if (!maximized) {
    ini.WriteInteger(kPosition, QStringLiteral("left"), s.Left);
    ini.WriteInteger(kPosition, QStringLiteral("top"), s.Top);
    ini.WriteInteger(kPosition, QStringLiteral("width"), s.Width);
    ini.WriteInteger(kPosition, QStringLiteral("height"), s.Height);
  }
  ini.WriteString(kGeneral, QStringLiteral("LastFile"), s.LastFile);
  if (!s.LastFolder.isEmpty()) ini.WriteString(kGeneral, kLastFolder, s.LastFolder);
  ini.WriteBool(kPosition, QStringLiteral("bittoolbar"), s.BitToolbar);
  ini.WriteInteger(kPosition, QStringLiteral("WindowState"), s.WindowState);
  ini.WriteString(kADC, QStringLiteral("strDescr"), s.strUID);
  ini.WriteString(kADC, QStringLiteral("strGUID"), GuidToRegistryString(s.gprGUID));
  // The swap undoes the one made on reading: mode 1 is stored as 0 and read back as 1.
  ini.WriteInteger(kGeneral, QStringLiteral("SettingsHorizontalLabelIsTime"),
                   SwapLabelMode(s.SettingsHorizontalLabelMode));
  ini.WriteInteger(kGeneral, QStringLiteral("DataLeftLabelIsTime"), s.DataLeftLabelIsTime ? 1 : 0);
  // The section holds the list as it is now: an entry dropped from the list
  // must not come back from an older key.
  ini.EraseSection(kHistory);
  // Entries beyond HistoryCount are not stored, and a shorter list leaves the remaining keys
  // absent after the erase above.
  for (int i = 0; i < std::min<int>(HistoryCount, static_cast<int>(s.History.size())); ++i)
    ini.WriteString(kHistory, QString::number(i), s.History[i]);
  ini.WriteInteger(kGeneral, QStringLiteral("OdometerMult"), s.OdometerMult);
  // A single-precision value in the digits it holds: 0.8, not 0.800000011920929.
  ini.WriteString(kGeneral, QStringLiteral("KoefArrMax"), FloatToStrF(s.KoefArrMax, ffGeneral, 7, 0));
  // The gain is stored in hundredths, 1.25 as 125, and a product too large for 32 bits is limited
  // instead of overflowing.
  ini.WriteInteger(kGeneral, QStringLiteral("MultGain"), SaturateToInt32(Round(static_cast<long double>(s.MultGain) * 100)));
  ini.WriteBool(kGeneral, QStringLiteral("EqNull"), false);
  // With ttNil the key is left as it is, so the device stored before survives.
  if (s.TopoType != ttNil) ini.WriteInteger(kGeneral, QStringLiteral("TopoType"), s.TopoType);
  ini.WriteString(kWIFI, QStringLiteral("IP address"), s.WiFiAddress);
  ini.WriteString(kWIFI, QStringLiteral("port"), s.WiFiPort);
  ini.WriteBool(kGeneral, QStringLiteral("ViewSectOfDeep"), s.ViewSectOfDeep);
  ini.WriteInteger(kGeneral, QStringLiteral("Proportional"), s.Proportional);
  ini.WriteBool(kGeneral, QStringLiteral("SimpleStretchPaint"), s.SimpleStretchPaint);
  ini.WriteBool(kGeneral, QStringLiteral("SimpleMode"), s.SimpleMode);
  ini.WriteInteger(kGeneral, kCountFiles, s.CountFiles);
  ini.WriteString(kGeneral, kPrefixFiles, s.PrefixFiles);
  ini.WriteString(kSimple, QStringLiteral("SimpleDSTCL"), s.SimpleDSTCL);
  ini.WriteBool(kSimple, QStringLiteral("SimpleBackgroundRemoval"), s.SimpleBackgroundRemoval);
  WritePostProc(ini, kComparator, s.Comparator, false, false);
  WritePostProc(ini, kHilbert, s.Hilbert, true, false);
  WritePostProc(ini, kFreqHilbert, s.FreqHilbert, false, true);
}

void ReadFileSettings(TMemIniFile& mainIni, bool reopen, TDateTime today, TFileNaming& naming) {
  // This must come before the reads below, which look only at the in-memory file.
  if (reopen) mainIni.TakeFromFile(kGeneral, {kLastFolder, kPrefixFiles, kCountFiles});
  const QString folder = mainIni.ReadString(kGeneral, kLastFolder, TMainIniSettings().LastFolder);
  const QString prefix = mainIni.ReadString(kGeneral, kPrefixFiles, DefaultPrefixFiles(today));
  // The comparison needs the old names, so naming is updated only afterwards. With the same folder
  // and prefix a running count of 7 stays even if the file says 3; with a new prefix the file's
  // count is taken, or 0 if there is none. A missing prefix key yields today's date, so a change
  // of day also counts as a difference.
  if (folder != naming.LastFolder || prefix != naming.PrefixFiles)
    naming.CountFiles = mainIni.ReadInteger(kGeneral, kCountFiles, 0);
  naming.LastFolder = folder;
  naming.PrefixFiles = prefix;
}
