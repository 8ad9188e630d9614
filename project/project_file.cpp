#include "project/project_file.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "project/data_file_names.h"
#include "project/lost_file_forms.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/progress_panel.h"
#include "project/project_export.h"
#include "project/project_file_host.h"
#include "project/project_routines.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr int BackPictureQuality = 90;

bool IsSectionLine(const QString& line) { return line.startsWith(QLatin1Char('[')); }

QString KeyOf(const QString& line) {
  QString key, value;
  SplitKeyValue(line, key, value);
  return key;
}

QString ValueOf(const QString& line) {
  QString key, value;
  SplitKeyValue(line, key, value);
  return value;
}

// A signed decimal integer of the 64-bit range, nothing before or after it.
int64_t StrictInt64(const QString& text) {
  int i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i >= text.size()) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  // Accumulate negatively so that the most negative value fits.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    const int digit = c - u'0';
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == std::numeric_limits<int64_t>::min())
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    value = -value;
  }
  return value;
}

// round(x x scale) in 64 bits, halves to even; saturated.
QString ScaledText(long double x, long double scale) {
  const long double v = std::nearbyint(x * scale);
  if (!(v > -9.2e18L)) return QString::number(std::numeric_limits<int64_t>::min());
  if (!(v < 9.2e18L)) return QString::number(std::numeric_limits<int64_t>::max());
  return QString::number(static_cast<int64_t>(v));
}

// The data file as the project file names it: without the mark of a missing file.
QString StoredDataFileName(const QString& name) {
  return name.startsWith(QLatin1Char('_')) ? name.mid(1) : name;
}

QByteArray Utf16LeBytes(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (const QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

}  // namespace

QString BackPlanePictureName(const QString& caption) {
  return ChangeFileExt(caption, QString()) + QStringLiteral("_backplane.jpg");
}

QString MapExportPath(const QString& name, const QStringList& slPathOld, const QStringList& slPathNew) {
  const qsizetype i = IndexOfDataFile(slPathOld, name);
  if (i < 0 || i >= slPathNew.size() || slPathNew[i].isEmpty()) return name;
  return slPathNew[i];
}

QStringList ProjectFileLines(const QByteArray& bytes) {
  qsizetype start = 0;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) start = 2;
  QString text;
  text.reserve((bytes.size() - start) / 2);
  for (qsizetype i = start; i + 1 < bytes.size(); i += 2)
    text.append(QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8))));
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

TProjectFile::TProjectFile(TVandrelProject& project, IProjectFileWindow& window, IProjectFileShell& shell)
    : project_(project), window_(window), shell_(shell) {}

TProgressPanel* TProjectFile::Progress() const { return window_.ProgressPanel(); }

// ---- Saving ----------------------------------------------------------------------------------

QString TProjectFile::ProjectText(const QString& pictureName, const QStringList& slPathOld,
                                  const QStringList& slPathNew) {
  const auto map = [&](const QString& name) { return MapExportPath(name, slPathOld, slPathNew); };
  QString text;
  const auto line = [&text](const QString& s) {
    text += s;
    text += QStringLiteral("\r\n");
  };
  const auto key = [&line](const char* k, const QString& v) { line(QLatin1String(k) + QLatin1Char('=') + v); };
  const auto num = [&key](const char* k, int64_t v) { key(k, QString::number(v)); };

  line(QStringLiteral("[MSGPRVERSION]"));
  line(QStringLiteral("VERSION=05"));
  line(QStringLiteral("[PROJECT]"));
  line(QStringLiteral("NAME=Project1"));
  num("SELECTEDSITEINDEX", project_.SelectedSiteIndex());
  if (!pictureName.isEmpty()) {
    key("BACKPLANEFILENAME", map(pictureName));
    key("BACKPLANESCALE", FloatToMicroStr(project_.MashtabBMPplane));
    num("BACKPLANEX", project_.XReper);
    num("BACKPLANEY", project_.YReper);
    key("BACKPLANEANGLE", FloatToMicroStr(project_.AngleBackBMP));
    num("MEASUREPOINT1_X", project_.MeasurePoint1_X);
    num("MEASUREPOINT1_Y", project_.MeasurePoint1_Y);
    num("MEASUREPOINT2_X", project_.MeasurePoint2_X);
    num("MEASUREPOINT2_Y", project_.MeasurePoint2_Y);
  }
  if (project_.X00GPS != 0) {
    key("X00GPS", ScaledText(project_.X00GPS, 100));
    key("Y00GPS", ScaledText(project_.Y00GPS, 100));
    key("XGR00GPS", ScaledText(project_.Xgr00GPS, 100000000));
    key("YGR00GPS", ScaledText(project_.Ygr00GPS, 100000000));
  }
  if (project_.X00GPS_GoogleEarth != 0) {
    key("X00GPS_GE", ScaledText(project_.X00GPS_GoogleEarth, 100));
    key("Y00GPS_GE", ScaledText(project_.Y00GPS_GoogleEarth, 100));
    key("XGR00GPS_GE", ScaledText(project_.Xgr00GPS_GoogleEarth, 100000000));
    key("YGR00GPS_GE", ScaledText(project_.Ygr00GPS_GoogleEarth, 100000000));
  }

  TProgressPanel* progress = Progress();
  for (int i = 0; i < project_.SitesCount(); ++i) {
    const TSite& site = *project_.GetSite(i);
    line(QStringLiteral("[SITE]"));
    num("INDX", i);
    key("TITLE", site.Title());
    num("SELECTEDPROFILEINDEX", site.SelectedProfileIndex);
    key("SELECTED", site.selected ? QStringLiteral("-1") : QStringLiteral("0"));
    num("SPEEDLIGHTFORALL", site.SpeedLightForAll);
    key("ETALONFILENAME", map(site.EtalonFileName));
    num("COLOR", static_cast<int64_t>(site.BaseLineSeries ? site.BaseLineSeries->SeriesColor() : 0));
    line(QStringLiteral("[BASELINE]"));
    const TBaseLine& base = *site.BaseLine;
    num("LENGTH", base.Length());
    num("XBASEPOINT", base.XBasePoint());
    num("YBASEPOINT", base.YBasePoint());
    num("XENDPOINT", base.XEndPoint());
    num("YENDPOINT", base.YEndPoint());
    num("AZIMUTHBASELINE", base.AzimuthBaseLine());
    if (progress) {
      progress->SetProgressMax(site.ProfilesCount());
      progress->SetProgressPosition(0);
    }
    for (int j = 0; j < site.ProfilesCount(); ++j) {
      const TProfile& profile = *site.Profile(j);
      if (profile.ModeRadar() >= 2) continue;
      const QString fileName = map(StoredDataFileName(profile.Settings()->GetFileName()));
      line(QStringLiteral("[PROFILE]"));
      num("INDXPROFILE", j);
      key("FILENAME", fileName);
      num("NUMINPB", profile.NumInPB);
      if (profile.ModeRadar() == 0) key("VISIBLE", profile.Visible ? QStringLiteral("1") : QStringLiteral("0"));
      if (progress) {
        progress->StepProgress();
        progress->SetProgressText(fileName);
      }
    }
  }

  line(QStringLiteral("[REPORTS]"));
  for (const QString& name : project_.SaveReports) key("REPORT", map(name));
  line(QStringLiteral("[3DMODELS]"));
  for (const QString& name : project_.Save3dModel) {
    key("3DMODEL", map(name));
    long double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (project_.GetD3ModelRect(name, xMin, xMax, yMin, yMax)) {
      key("XMIN", FloatToMicroStr(xMin));
      key("XMAX", FloatToMicroStr(xMax));
      key("YMIN", FloatToMicroStr(yMin));
      key("YMAX", FloatToMicroStr(yMax));
    }
  }
  line(QStringLiteral("[SCANS]"));
  for (int i = 0; i < project_.GetScansCount(); ++i) key("SLICE", map(project_.GetScan(i)->FilenameScan));
  return text;
}

bool TProjectFile::ProjectSave(bool isNameDialog, bool isExport) {
  bool saved = false;
  TProgressPanel* progress = Progress();
  // Whatever happens, the window ends the save the same way.
  struct TSaveEnd {
    TProjectFile& self;
    TProgressPanel* progress;
    bool& saved;
    ~TSaveEnd() {
      if (progress) {
        progress->FillProgress();
        progress->SetProgressText(QString());
      }
      self.project_.sourceBackBMPplaneFileName.clear();
      if (saved) self.project_.isChange = false;
      self.window_.RenewProjectPanel();
      if (progress) progress->HideProgress();
    }
  } end{*this, progress, saved};

  QString target = window_.Caption();
  QStringList slPathOld, slPathNew;
  bool changesSaved = false;
  if (isNameDialog) {
    QString initialDir = shell_.LastFolderPrj();
    if (FileExists(target)) initialDir = ExtractFilePath(target);
    QString chosen;
    if (!shell_.SaveProjectDialog(initialDir, chosen)) return false;
    if (!isExport) {
      window_.SetCaption(chosen);
    } else {
      if (FileExists(chosen)) {
        ShowMessage(Format(LoadResString(SCannotCopyIntoExistingProject), {window_.Caption()}));
        return false;
      }
      // The copies are taken from the files on disk: the edits still pending
      // are written first, so that the copy holds them.
      if (progress) progress->ShowProgress();
      window_.SavedChangeFiles();
      changesSaved = true;
      TDialogExportHost host(progress);
      if (!ProjectExport(project_, chosen, slPathOld, slPathNew, host)) {
        ShowMessage(LoadResString(SExportAborted));
        return false;
      }
    }
    target = chosen;
  }

  if (progress) progress->ShowProgress();
  if (!changesSaved) window_.SavedChangeFiles();

  // The picture goes beside the project window's file. An export that copied
  // the picture names the copy instead.
  const QString caption = window_.Caption();
  QString pictureName = project_.BackBMPplaneFileName;
  std::vector<std::pair<QString, QByteArray>> files;
  try {
    const bool pictureCopied = isExport && !pictureName.isEmpty() &&
                               IndexOfDataFile(slPathOld, pictureName) >= 0;
    if (project_.BackBMPplane && !project_.BackBMPplane->Empty() && !pictureCopied) {
      pictureName = BackPlanePictureName(caption);
      TJPEGImage jpeg;
      jpeg.SetCompressionQuality(BackPictureQuality);
      jpeg.Assign(*project_.BackBMPplane);
      TMemoryStream encoded;
      jpeg.SaveToStream(encoded);
      files.emplace_back(pictureName, QByteArray(static_cast<const char*>(encoded.Memory()),
                                                 static_cast<qsizetype>(encoded.Size())));
    }
    files.emplace_back(target, Utf16LeBytes(ProjectText(pictureName, slPathOld, slPathNew)));
    WriteFilesReplacing(files);
  } catch (const std::exception&) {
    ShowMessage(Format(LoadResString(SProjectNotSaved), {target}));
    return false;
  }
  project_.BackBMPplaneFileName = pictureName;
  window_.SetNewPrj(false);
  saved = true;
  return true;
}

// ---- Reading ---------------------------------------------------------------------------------

QString TProjectFile::ResolveAttachment(const QString& stored, const QString& subfolder) const {
  if (FileExists(stored)) return stored;
  const QString inSubfolder =
      ExtractFilePath(window_.Caption()) + subfolder + QLatin1Char('/') + ExtractFileName(stored);
  if (FileExists(inSubfolder)) return inSubfolder;
  return ResolveProjectPath(window_.Caption(), stored);
}

void TProjectFile::ReadProjectSection(int& lineNo) {
  // Lines 3 and 4 ("[PROJECT]", "NAME=...") are read; from line 4 on every line
  // up to the next section is the project's.
  lineNo = std::min<int>(3, static_cast<int>(lines_.size()));
  for (; lineNo < lines_.size() && !IsSectionLine(lines_[lineNo]); ++lineNo) {
    currentLine_ = lineNo;
    const QString& line = lines_[lineNo];
    QString key, value;
    SplitKeyValue(line, key, value);
    // The GPS reference point is read wherever it stands in the section.
    if (key == u"X00GPS") {
      project_.X00GPS = static_cast<double>(StrictInt64(value)) / 100;
    } else if (key == u"Y00GPS") {
      project_.Y00GPS = static_cast<double>(StrictInt64(value)) / 100;
    } else if (key == u"XGR00GPS") {
      project_.Xgr00GPS = static_cast<double>(static_cast<long double>(StrictInt64(value)) / 100000000);
    } else if (key == u"YGR00GPS") {
      project_.Ygr00GPS = static_cast<double>(static_cast<long double>(StrictInt64(value)) / 100000000);
    } else if (key == u"X00GPS_GE") {
      project_.X00GPS_GoogleEarth = static_cast<double>(StrictInt64(value)) / 100;
    } else if (key == u"Y00GPS_GE") {
      project_.Y00GPS_GoogleEarth = static_cast<double>(StrictInt64(value)) / 100;
    } else if (key == u"XGR00GPS_GE") {
      project_.Xgr00GPS_GoogleEarth = static_cast<double>(static_cast<long double>(StrictInt64(value)) / 100000000);
    } else if (key == u"YGR00GPS_GE") {
      project_.Ygr00GPS_GoogleEarth = static_cast<double>(static_cast<long double>(StrictInt64(value)) / 100000000);
    } else if (key == u"BACKPLANEFILENAME") {
      // Resolved here against the caption: the project's owner need not be
      // the window that holds it.
      project_.SetSaveParams(QStringLiteral("BACKPLANEFILENAME=") + ResolveProjectPath(window_.Caption(), value));
    } else if (key == u"SELECTEDSITEINDEX") {
      storedSelectedSite_ = StrToDecimalInt32(value);
      project_.SetSaveParams(line);
    } else if (key != u"NAME") {
      project_.SetSaveParams(line);
    }
  }
}

void TProjectFile::ReadReports(int& lineNo) {
  project_.SaveReports.clear();
  for (; lineNo < lines_.size(); ++lineNo) {
    const QString& line = lines_[lineNo];
    if (line == u"[3DMODELS]" || line == u"[SCANS]") break;
    if (IsSectionLine(line)) continue;
    if (KeyOf(line) == u"REPORT") project_.SaveReports.append(ResolveAttachment(ValueOf(line), QStringLiteral("REPORTS")));
  }
  window_.CreateReportsMenu();
}

void TProjectFile::Read3dModels(int& lineNo) {
  project_.Save3dModel.clear();
  // Each key is looked at before its line is taken, so a model without a
  // rectangle never swallows the lines after it.
  while (lineNo < lines_.size() && KeyOf(lines_[lineNo]) == u"3DMODEL") {
    currentLine_ = lineNo;
    const QString name = ResolveAttachment(ValueOf(lines_[lineNo]), QStringLiteral("3DMODELS"));
    project_.Save3dModel.append(name);
    ++lineNo;
    long double bounds[4] = {0, 0, 0, 0};
    static const char16_t* const keys[4] = {u"XMIN", u"XMAX", u"YMIN", u"YMAX"};
    for (int k = 0; k < 4 && lineNo < lines_.size(); ++k) {
      const QString key = KeyOf(lines_[lineNo]);
      int which = -1;
      for (int m = 0; m < 4; ++m)
        if (key == QStringView(keys[m])) which = m;
      if (which < 0) break;
      currentLine_ = lineNo;
      bounds[which] = MicroStrToFloat(ValueOf(lines_[lineNo]));
      ++lineNo;
    }
    project_.AddD3ModelRect(name.toUpper(), bounds[0], bounds[1], bounds[2], bounds[3]);
  }
  window_.Create3dModelMenu();
}

void TProjectFile::ReadScans(int& lineNo) {
  project_.SaveScan.clear();
  TProgressPanel* progress = Progress();
  for (; lineNo < lines_.size() && KeyOf(lines_[lineNo]) == u"SLICE"; ++lineNo) {
    currentLine_ = lineNo;
    const QString name = ResolveAttachment(ValueOf(lines_[lineNo]), QStringLiteral("SLICES"));
    if (progress) progress->SetProgressText(name);
    project_.AddScan(name);
  }
}

void TProjectFile::ReadFileSections(int& lineNo, std::vector<TSiteBlock>& sites, int& fileNames) {
  const QString caption = window_.Caption();
  while (lineNo < lines_.size()) {
    const QString& line = lines_[lineNo];
    currentLine_ = lineNo;
    if (line == u"[SITE]") {
      sites.emplace_back();
      ++lineNo;
    } else if (line == u"[REPORTS]") {
      ++lineNo;
      ReadReports(lineNo);
    } else if (line == u"[3DMODELS]") {
      ++lineNo;
      Read3dModels(lineNo);
    } else if (line == u"[SCANS]") {
      ++lineNo;
      ReadScans(lineNo);
    } else {
      if (!sites.empty()) {
        TSiteBlock& site = sites.back();
        QString key, value;
        SplitKeyValue(line, key, value);
        if (key == u"INDX" && site.Indx < 0) {
          site.Indx = StrToDecimalInt32(value);
        } else if (key == u"TITLE" && site.Title.isEmpty()) {
          site.Title = value;
        } else if (key == u"ETALONFILENAME") {
          site.EtalonFileName = value;
        } else if (key == u"FILENAME") {
          ++fileNames;
          // A regular file that may be read: a folder or a pipe is no data file.
          const QFileInfo file(ResolveProjectPath(caption, value));
          if (file.isFile() && file.isReadable()) {
            site.Found.append(file.filePath());
          } else {
            site.Lost.append(value);
            site.LostEtalonFlags.append(value == site.EtalonFileName ? QStringLiteral("1") : QStringLiteral("0"));
          }
        }
      }
      ++lineNo;
    }
  }
}

void TProjectFile::ReadSite(const TSiteBlock& site, const QString& title) {
  QStringList slPathOld, slPathNew;
  QString etalon = site.EtalonFileName;
  if (!site.Lost.isEmpty() && !site.EtalonFileName.isEmpty()) {
    TLostFiles lost;
    TModalResult answer = mrNone;
    do {
      lost.Caption = Format(LoadResString(SSomeProfilesWereLost), {title});
      lost.PathOlds = site.Lost;
      lost.PathNews = QStringList();
      for (int i = 0; i < site.Lost.size(); ++i) lost.PathNews.append(QString());
      lost.EtalonSL = site.LostEtalonFlags;
      lost.AllOk = site.Found;
      lost.siteETALONFILENAME = site.EtalonFileName;
      answer = shell_.AskLostFiles(lost);
    } while (answer == mrRetry);
    if (answer != mrOk) {
      // The site keeps its place, title and base line, so the sites after it
      // keep their numbers; its data files are dropped.
      skipProfiles_ = true;
      OpenSiteForPrj(site.Title, site.Indx, {}, {}, site.LostEtalonFlags, site.EtalonFileName);
      skipProfiles_ = false;
      return;
    }
    slPathOld = lost.PathOlds;
    slPathNew = lost.PathNews;
    etalon = lost.siteETALONFILENAME;
  }
  // The reference is named as the site's data files are, so that it is found among them.
  OpenSiteForPrj(site.Title, site.Indx, slPathOld, slPathNew, site.LostEtalonFlags,
                 ResolveProjectPath(window_.Caption(), etalon));
}

bool TProjectFile::ProjectOpen(const QString& FileNameProject) {
  window_.SetCaption(FileNameProject);
  if (FileNameProject.isEmpty()) {
    QString chosen;
    if (!shell_.OpenProjectDialog(shell_.LastOpenFolderPrj(), chosen)) {
      window_.SetCaption(QString());
      return false;
    }
    window_.SetCaption(chosen);
    shell_.SetLastOpenFolderPrj(ExtractFilePath(chosen));
  }
  const QString caption = window_.Caption();
  shell_.SetLastFolderPrj(ExtractFilePath(caption));
  window_.SetNewPrj(false);
  window_.SetPrjOpen(true);
  window_.HidePanels();
  if (TProgressPanel* progress = Progress()) progress->ShowProgress();

  bool readOk = false;
  storedSelectedSite_ = -1;
  currentLine_ = -1;
  try {
    QFile file(caption);
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(caption).toStdString());
    lines_ = ProjectFileLines(file.readAll());
    if (lines_.isEmpty() || lines_[0] != u"[MSGPRVERSION]") {
      ShowMessage(LoadResString(SWrongFileFormat));
    } else if (lines_.size() > 1 && KeyOf(lines_[1]) == u"VERSION" &&
               ValueOf(lines_[1]).compare(QStringLiteral("05"), Qt::CaseSensitive) > 0) {
      ShowMessage(LoadResString(SProjectFormatNewer));
    } else {
      int lineNo = 0;
      ReadProjectSection(lineNo);
      std::vector<TSiteBlock> sites;
      int fileNames = 0;
      ReadFileSections(lineNo, sites, fileNames);
      if (sites.empty()) {
        ShowMessage(LoadResString(SProjectWithoutSites));
      } else {
        if (TProgressPanel* progress = Progress()) {
          progress->SetProgressMax(fileNames + 2);
          progress->SetProgressPosition(0);
        }
        // Site 0 is the one a new window has.
        if (project_.SitesCount() == 0) window_.AddSite();
        for (size_t i = 0; i < sites.size(); ++i) {
          QString title = sites[i].Title;
          if (i + 1 < sites.size() && sites[i + 1].Title == title) title += QStringLiteral("_1");
          ReadSite(sites[i], title);
        }
        readOk = true;
      }
    }
  } catch (const EConvertError& error) {
    ShowMessage(Format(LoadResString(SProjectLineNotValid),
                       {currentLine_ + 1, lines_.value(currentLine_), error.Message()}));
  } catch (const std::exception& error) {
    ShowMessage(QString::fromStdString(error.what()));
  }
  FinishOpen(readOk);
  lines_.clear();
  return readOk;
}

void TProjectFile::FinishOpen(bool readOk) {
  const int32_t zoom = PlanningShell().iniZoom();
  for (int i = 0; i < project_.SitesCount(); ++i) {
    TSite& site = *project_.GetSite(i);
    site.Sort();
    project_.SetSelectedSiteIndex(i);
    site.ZoomFactor = static_cast<int32_t>(std::nearbyint(10000.0L / (static_cast<long double>(zoom) + 2)));
    window_.FitSiteAxes(i);
  }
  const bool storedValid = storedSelectedSite_ >= 0 && storedSelectedSite_ < project_.SitesCount();
  if (project_.SitesCount() > 0) project_.SetSelectedSiteIndex(storedValid ? storedSelectedSite_ : 0);
  window_.ShowSelectedSite();
  if (TProgressPanel* progress = Progress()) progress->SetProgressText(LoadResString(STransformGPSCoordinates));
  window_.AlignGPSProfiles();
  for (int i = 0; i < project_.SitesCount(); ++i) project_.GetSite(i)->Sort();
  window_.ShowFirstProfileNode();
  if (readOk) project_.isChange = false;
  if (TProgressPanel* progress = Progress()) {
    progress->FillProgress();
    progress->SetProgressText(QString());
    progress->HideProgress();
  }
  window_.ShowPanels();
}

// ---- Reading one site ------------------------------------------------------------------------

void TProjectFile::OpenSiteForPrj(const QString& /*NMTitleSite*/, int indxSite, const QStringList& slPathOld,
                                  const QStringList& slPathNew, const QStringList& /*slEtalon*/,
                                  const QString& siteETALONFILENAME) {
  if (lines_.size() < 3 || lines_[2] != u"[PROJECT]") return;
  int lineNo = 3;
  while (lineNo < lines_.size() && lines_[lineNo] != u"[SITE]") ++lineNo;

  TSite* site = nullptr;  // the site whose block is being read; nullptr in other sites' blocks
  TSite* readSite = nullptr;
  TProgressPanel* progress = Progress();
  const QString caption = window_.Caption();
  while (lineNo < lines_.size()) {
    const QString& line = lines_[lineNo];
    currentLine_ = lineNo;
    if (line == u"[SITE]") {
      ++lineNo;
      int indx = -1;
      if (lineNo < lines_.size() && KeyOf(lines_[lineNo]) == u"INDX") {
        currentLine_ = lineNo;
        indx = StrToDecimalInt32(ValueOf(lines_[lineNo]));
        ++lineNo;
      }
      site = nullptr;
      if (indx != indxSite) continue;
      // Site 0 is the one a new window has; the others come in file order.
      if (indx > 0 && indx == project_.SitesCount()) window_.AddSite();
      site = project_.GetSite(indx);
      if (!site) return;
      readSite = site;
      if (lineNo < lines_.size() && !IsSectionLine(lines_[lineNo])) {
        QString title = ValueOf(lines_[lineNo]);
        if (project_.isPresentSiteTitle(indx, title)) title += QStringLiteral("_1");
        site->SetTitle(title);
        ++lineNo;
      }
      for (; lineNo < lines_.size() && !IsSectionLine(lines_[lineNo]); ++lineNo) {
        currentLine_ = lineNo;
        site->SetSaveParams(lines_[lineNo]);
      }
      site->EtalonFileName = siteETALONFILENAME;
    } else if (line == u"[BASELINE]") {
      for (++lineNo; lineNo < lines_.size() && !IsSectionLine(lines_[lineNo]); ++lineNo) {
        currentLine_ = lineNo;
        if (site) site->BaseLine->SetSaveParams(lines_[lineNo]);
      }
    } else if (line == u"[PROFILE]") {
      // INDXPROFILE, then the data file; a section line ends the block early.
      ++lineNo;
      QString fileLine;
      for (int k = 0; k < 2 && lineNo < lines_.size() && !IsSectionLine(lines_[lineNo]); ++k, ++lineNo)
        fileLine = k == 1 ? lines_[lineNo] : QString();
      TProfile* profile = nullptr;
      if (site && !skipProfiles_ && KeyOf(fileLine) == u"FILENAME") {
        QString name = ValueOf(fileLine);
        const int mapped = slPathOld.indexOf(name);
        if (mapped >= 0 && mapped < slPathNew.size() && !slPathNew[mapped].isEmpty()) name = slPathNew[mapped];
        name = ResolveProjectPath(caption, name);
        if (progress) {
          progress->StepProgress();
          progress->SetProgressText(name);
        }
        // The block's lines belong to the first profile it adds (a container's
        // first channel).
        const int first = site->ProfilesCount();
        site->AddProfilesNoSort(QString(), QStringList{name}, project_.Owner(), nullptr);
        profile = site->Profile(first);
      }
      for (; lineNo < lines_.size() && !IsSectionLine(lines_[lineNo]); ++lineNo) {
        currentLine_ = lineNo;
        if (profile) profile->SetSaveParams(lines_[lineNo]);
      }
      if (profile && project_.CountGroupRadar < profile->GroupRadar() + 1)
        project_.CountGroupRadar = profile->GroupRadar() + 1;
    } else if (line == u"[REPORTS]" || line == u"[3DMODELS]" || line == u"[SCANS]") {
      break;
    } else {
      // "[MARKER]" blocks and lines of sites not being read.
      ++lineNo;
    }
  }
  if (readSite) readSite->SetEtalonParamProfile(readSite->GetindxEtalonProfile());
}
