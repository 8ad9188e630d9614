#pragma once
// The planning program's settings file: its name, the window position, the
// settings of the "General" section and the reopen list of "History", read and
// written as the main window does at start and at its end. The file is read as
// it is (an old 8-bit file too) and written back as UTF-16.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

#include <cstdint>

class TCustomIniFile;

// The folder defaults are relative to the program folder, whatever the
// working folder is.
inline constexpr char16_t DefaultFolderData[] = u"..\\data\\";
inline constexpr char16_t DefaultFolder3d[] = u"..\\data\\3DMODELS\\";
inline constexpr char16_t DefaultFolderScan[] = u"..\\data\\SLICES\\";
inline constexpr char16_t DefaultFolderReport[] = u"..\\data\\REPORTS\\";
inline constexpr char16_t DefaultFolderDXF[] = u"..\\data\\DXF\\";

// The reopen menu's length; "History" keys are its positions 0..8.
inline constexpr int ReopenCount = 9;

struct TViviraSettings {
  QString LastFolderPrj, LastOpenFolderPrj, LastFolderDEZO, LastFolder3d, LastFolderScan, LastFolderReport,
      LastFolderDXF;
  uint8_t SwitchGPS = 1;
  uint32_t BackgroundColor3d = 0;
  int32_t iniNumProfilesOnVivira = 2;  // 0..3: 1, 3, 5, 7 strips
  int32_t iniProportional = 1;         // 0..4: 4:1, 3:1, 2:1, 1:1, 1:2
  int32_t iniZoom = 2;                 // 0..9: 10 % .. 100 %
  int32_t GeneralCountSumPixelLayer = 1;
};

struct TViviraPosition {
  int32_t Left = 2, Top = 0, Width = 640, Height = 400;
  int32_t WindowState = 0;  // 0 normal, 1 minimised, 2 maximised
  bool Saved = false;       // the file holds a place: the window was closed before
};

// The settings file: the program file's name in lower case with ".ini", in
// the program folder (whose own name keeps its case).
QString ViviraIniFileName();
// A default folder ("..\data\") as a native absolute folder with a trailing
// '/', resolved against the program folder.
QString ProgramRelativeFolder(const QString& windowsStyleFolder);

TViviraPosition ReadViviraPosition(const TCustomIniFile& ini);
TViviraSettings ReadViviraSettings(const TCustomIniFile& ini);
// The project files of "History" in file order; keys other than 0..8 are
// left out.
QStringList ReadViviraHistory(const TCustomIniFile& ini);

// "Position": the rectangle unless the window is maximised, then the state.
void WriteViviraPosition(TCustomIniFile& ini, const TViviraPosition& position);
// What the end of the program writes to "General": the seven folders, the 3D
// background colour, the three display choices and the summed layers.
void WriteViviraSettings(TCustomIniFile& ini, const TViviraSettings& settings);
// The folders of a project's files once its project folder and data folder
// (each with a trailing separator) are chosen: the 3D models, slices, reports
// and DXF exports go to subfolders of the data folder.
void SetViviraProjectFolders(TViviraSettings& settings, const QString& projectFolder, const QString& dataFolder);
// What a new project writes at once: the six folders of its files and the
// GPS switch.
void WriteViviraProjectFolders(TCustomIniFile& ini, const TViviraSettings& settings);
