#include "project/project_file.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/writing_file.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/files_not_named.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "project/data_file_names.h"
#include "project/lost_file_forms.h"
#include "project/profile.h"
#include "project/project_export.h"
#include "project/project_routines.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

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

// The block a container's channels share in a site's part of the project
// file. A reader takes the whole container from one block and gives the
// block's lines to the first channel it adds (the lowest-numbered): a second
// block naming the file would be damage, and a container without a block
// would be lost.
struct TContainerBlock {
  // The channel the block is written at: the master, else (the master number
  // is negative, so that each channel is placed on its own, or names no
  // channel read) the first channel.
  const TProfile* standsFor = nullptr;
  const TProfile* first = nullptr;
  // Every channel of the container, in the site's order.
  std::vector<const TProfile*> channels;
};

// The site's containers by data file, in one pass over its profiles.
QHash<QString, TContainerBlock> ContainerBlocksOf(const TSite& site) {
  QHash<QString, TContainerBlock> blocks;
  for (const TProfile* p : site.Profiles()) {
    const QString& file = p->Settings()->GetFileName();
    if (!IsFrnFileName(file) || IsMissingDataFile(file)) continue;
    TContainerBlock& block = blocks[file];
    block.channels.push_back(p);
    if (!block.first || p->NumChannal < block.first->NumChannal) block.first = p;
    if (p->ModeRadar() == 1) block.standsFor = p;
  }
  for (TContainerBlock& block : blocks)
    if (!block.standsFor) block.standsFor = block.first;
  return blocks;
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

bool ProjectFileStoresVisibility(const TSite& site, const TProfile& p) {
  if (p.ModeRadar() != 0) return false;
  const QHash<QString, TContainerBlock> blocks = ContainerBlocksOf(site);
  const auto block = blocks.constFind(p.Settings()->GetFileName());
  return block == blocks.cend() || block->standsFor == &p;
}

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

TProjectFile::TProjectFile(TVandrelProject& project, TProjectFileProgress progress)
    : project_(project), progress_(std::move(progress)) {}

void TProjectFile::Report(TProgressReport::TKind kind, int count, const QString& text) const {
  if (progress_) progress_(TProgressReport{kind, count, text});
}

// ---- Saving ----------------------------------------------------------------------------------

QString TProjectFile::ProjectText(const QString& target, const QString& pictureName, const QStringList& slPathOld,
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
  // The project is named as its file.
  key("NAME", ChangeFileExt(ExtractFileName(target), QString()));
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
    // As read: a read takes the scale from the reference's data file where
    // it is found, and from these lines only where it is missing.
    for (const QString& kept : site.KeptScaleLines) line(kept);
    line(QStringLiteral("[BASELINE]"));
    const TBaseLine& base = *site.BaseLine;
    num("LENGTH", base.Length());
    num("XBASEPOINT", base.XBasePoint());
    num("YBASEPOINT", base.YBasePoint());
    num("XENDPOINT", base.XEndPoint());
    num("YENDPOINT", base.YEndPoint());
    num("AZIMUTHBASELINE", base.AzimuthBaseLine());
    Report(TProgressReport::prStart, site.ProfilesCount());
    const QHash<QString, TContainerBlock> containers = ContainerBlocksOf(site);
    // The files the site's blocks name so far. A read takes one block of a
    // file and calls a second one damage: where two profiles came to name one
    // file (one of them missing at the open), the first block stands alone.
    QSet<QString> named;
    for (int j = 0; j < site.ProfilesCount(); ++j) {
      const TProfile& profile = *site.Profile(j);
      const auto container = containers.constFind(profile.Settings()->GetFileName());
      if (container != containers.cend() ? container->standsFor != &profile : profile.ModeRadar() >= 2) continue;
      const QString fileName = map(DataFileNamed(profile.Settings()->GetFileName()));
      if (named.contains(fileName)) continue;
      named.insert(fileName);
      line(QStringLiteral("[PROFILE]"));
      num("INDXPROFILE", j);
      key("FILENAME", fileName);
      num("NUMINPB", profile.Strip().NumInPB());
      if (profile.ModeRadar() == 0) key("VISIBLE", profile.Visible ? QStringLiteral("1") : QStringLiteral("0"));
      // A container's block was read into its first channel, which need not
      // be the master whose block this is: its channels' kept lines go here.
      const auto keptOf = [&line](const TProfile& p) {
        for (const QString& kept : p.KeptBlockLines)
          if (const QString written = p.KeptLineToWrite(kept); !written.isEmpty()) line(written);
        for (const QString& kept : p.KeptMarkerLines) line(kept);
      };
      keptOf(profile);
      if (container != containers.cend())
        for (const TProfile* channel : container->channels)
          if (channel != &profile) keptOf(*channel);
      Report(TProgressReport::prStep, 0, fileName);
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

QString TProjectFile::BackPictureToWrite(const QStringList& slPathOld) const {
  // The picture goes beside the project's own file. An export that copied
  // the picture names the copy instead.
  const QString& pictureName = project_.BackBMPplaneFileName;
  const bool pictureCopied = !pictureName.isEmpty() && IndexOfDataFile(slPathOld, pictureName) >= 0;
  if (!project_.BackBMPplane || project_.BackBMPplane->Empty() || pictureCopied) return QString();
  return BackPlanePictureName(project_.FileName());
}

bool TProjectFile::MayWriteBackPicture(const QString& target) {
  const QString picture = BackPictureToWrite({});
  if (picture.isEmpty()) return true;
  if (!MayReplaceFilesNotNamed(target, FilesInTheWay({picture}, [this](const QString& f) {
                                 return project_.KnownBackPictures.Knows(f);
                               })))
    return false;
  agreedPicture_ = picture;
  return true;
}

bool TProjectFile::Write(const QString& target, const QStringList& slPathOld, const QStringList& slPathNew) {
  QString pictureName = project_.BackBMPplaneFileName;
  std::vector<std::pair<QString, QByteArray>> files;
  try {
    if (const QString beside = BackPictureToWrite(slPathOld); !beside.isEmpty()) {
      pictureName = beside;
      TJPEGImage jpeg;
      jpeg.SetCompressionQuality(BackPictureQuality);
      jpeg.Assign(*project_.BackBMPplane);
      TMemoryStream encoded;
      jpeg.SaveToStream(encoded);
      files.emplace_back(pictureName, QByteArray(static_cast<const char*>(encoded.Memory()),
                                                 static_cast<qsizetype>(encoded.Size())));
    }
    // The picture goes beside the project under the project's name: one
    // there that the project did not read or write is asked about first, and
    // No writes neither (the project would name another's picture).
    if (!files.empty() && !SameDataFile(pictureName, agreedPicture_) &&
        !MayReplaceFilesNotNamed(target, FilesInTheWay({pictureName}, [this](const QString& f) {
                              return project_.KnownBackPictures.Knows(f);
                            })))
      return false;
    files.emplace_back(target, Utf16LeBytes(ProjectText(target, pictureName, slPathOld, slPathNew)));
    WritingFile(target, [&] { WriteFilesReplacing(files); });
  } catch (const std::exception& e) {
    ShowMessage(Format(LoadResString(SProjectNotSaved), {target, FailureReason(e)}));
    return false;
  }
  project_.BackBMPplaneFileName = pictureName;
  if (!pictureName.isEmpty()) project_.KnownBackPictures.Take(pictureName);
  return true;
}

bool TProjectFile::Export(const QString& target, IProjectExportHost& host) {
  QStringList slPathOld, slPathNew;
  if (!ProjectExport(project_, target, slPathOld, slPathNew, host)) {
    ShowMessage(LoadResString(SExportAborted));
    return false;
  }
  return Write(target, slPathOld, slPathNew);
}

// ---- Reading ---------------------------------------------------------------------------------

namespace {

// A line the file may hold outside a section line: "KEY=VALUE" with a key.
bool IsKeyValueLine(const QString& line) { return line.indexOf(QLatin1Char('=')) > 0; }

// The first line of every project file.
const QString ProjectFileFirstLine = QStringLiteral("[MSGPRVERSION]");

// Far above any survey's project (a profile's block takes some 300 bytes: a
// million profiles fit), and small enough that what the reader holds of it
// (the bytes, the text and its lines) stays within memory.
constexpr int64_t MaxProjectFileBytes = int64_t{256} << 20;

// Why a file cannot be a project file, seen from its size and its first bytes
// (the first line in UTF-16LE, after a byte-order mark when there is one):
// empty when it may be one. The stream is left at its start.
QString ProjectFileRefusal(TStream& stream) {
  const int64_t size = stream.Size();
  QByteArray expected("\xFF\xFE", 2);
  for (const QChar c : ProjectFileFirstLine) expected.append(static_cast<char>(c.unicode())).append('\0');
  QByteArray head(std::min<int64_t>(size, expected.size()), Qt::Uninitialized);
  stream.ReadBuffer(head.data(), head.size());
  stream.SetPosition(0);
  if (!head.startsWith(expected.left(2))) expected.remove(0, 2);
  if (!head.startsWith(expected)) return LoadResString(SProjectFileFirstLine);
  if (size > MaxProjectFileBytes)
    return Format(LoadResString(SProjectFileTooLarge), {size >> 20, MaxProjectFileBytes >> 20});
  return QString();
}

// The lines listed in the message about a damaged file; the rest are counted.
constexpr size_t ListedSkippedLines = 30;

// The version this system writes.
const QString CurrentVersion = QStringLiteral("05");

// The keys the writer of this version always writes into each block, in its
// order. A profile's "VISIBLE" goes only into the block of a profile of one
// channel (a container's block has none).
constexpr const char16_t* ProjectKeys[] = {u"NAME", u"SELECTEDSITEINDEX"};
constexpr const char16_t* SiteKeys[] = {u"INDX",     u"TITLE",          u"SELECTEDPROFILEINDEX", u"SELECTED",
                                        u"SPEEDLIGHTFORALL", u"ETALONFILENAME", u"COLOR"};
constexpr const char16_t* BaseLineKeys[] = {u"LENGTH",    u"XBASEPOINT", u"YBASEPOINT",
                                            u"XENDPOINT", u"YENDPOINT",  u"AZIMUTHBASELINE"};
constexpr const char16_t* ProfileKeys[] = {u"INDXPROFILE", u"FILENAME", u"NUMINPB", u"VISIBLE"};
constexpr size_t ProfileVisibleKey = 3;
// A 3D model's rectangle: all four lines after its name, or none.
constexpr const char16_t* ModelRectKeys[] = {u"XMIN", u"XMAX", u"YMIN", u"YMAX"};

// The line where the writer puts key written[index] in a block (section line
// header) of keys: after the last of the keys before it that the block
// holds, else right after the section line.
int WrittenKeyLine(int header, const std::vector<std::pair<QString, int>>& keys,
                   std::span<const char16_t* const> written, size_t index) {
  int line = header + 1;
  for (size_t i = 0; i < index; ++i)
    for (const auto& [key, at] : keys)
      if (key == QStringView(written[i])) line = std::max(line, at + 1);
  return line;
}

bool HoldsKey(const std::vector<std::pair<QString, int>>& keys, const QString& key) {
  return std::any_of(keys.begin(), keys.end(), [&key](const auto& k) { return k.first == key; });
}

// A line of a profile's block whose key the writer writes from the profile
// ("VISIBLE" only for a profile of one channel).
bool IsProfileLineWritten(const QString& line, const TProfile& profile) {
  const QString key = KeyOf(line);
  const size_t written = profile.ModeRadar() == 0 ? std::size(ProfileKeys) : ProfileVisibleKey;
  return std::any_of(ProfileKeys, ProfileKeys + written, [&key](const char16_t* k) { return key == QStringView(k); });
}

}  // namespace

QString TProjectFile::ResolveAttachment(const QString& stored, const QString& subfolder) const {
  if (FileExists(stored)) return stored;
  const QString inSubfolder = ExtractFilePath(fileName_) + subfolder + QLatin1Char('/') + ExtractFileName(stored);
  if (FileExists(inSubfolder)) return inSubfolder;
  return ResolveProjectPath(fileName_, stored);
}

void TProjectFile::Skip(int lineNo, const QString& reason) {
  skipped_.push_back(TSkippedLine{lineNo, lines_.value(lineNo), false, reason});
}

void TProjectFile::SkipMissing(int lineNo, const QString& key) { skipped_.push_back(TSkippedLine{lineNo, key, true, QString()}); }

void TProjectFile::SkipMissingKeys(int header, const TBlockKeys& keys, std::span<const char16_t* const> written,
                                   size_t from) {
  if (!currentVersion_) return;
  for (size_t i = from; i < written.size(); ++i) {
    const QString key = QString::fromUtf16(written[i]);
    if (!HoldsKey(keys, key)) SkipMissing(WrittenKeyLine(header, keys, written, i), key);
  }
}

template <typename F>
bool TProjectFile::ApplyLine(int lineNo, F&& apply) {
  try {
    if (apply(lines_[lineNo])) return true;
  } catch (const EConvertError&) {
  }
  Skip(lineNo);
  return false;
}

QString TProjectFile::DamageMessage(const QString& fileName) const {
  std::vector<TSkippedLine> sorted = skipped_;
  // A line before what is missing at its place; a line found twice (it
  // belongs to a block that was left out as a whole) is named once.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TSkippedLine& a, const TSkippedLine& b) {
    return a.Line != b.Line ? a.Line < b.Line : !a.Missing && b.Missing;
  });
  sorted.erase(std::unique(sorted.begin(), sorted.end(),
                           [](const TSkippedLine& a, const TSkippedLine& b) {
                             return a.Line == b.Line && a.Missing == b.Missing && a.Text == b.Text;
                           }),
               sorted.end());
  QString list;
  for (size_t i = 0; i < sorted.size() && i < ListedSkippedLines; ++i) {
    const TSkippedLine& skipped = sorted[i];
    list += QStringLiteral("\r\n") +
            (skipped.Reason.isEmpty()
                 ? Format(LoadResString(skipped.Missing ? SProjectFileLineMissing : SProjectFileLine),
                          {skipped.Line + 1, skipped.Text})
                 : Format(LoadResString(SProjectFileLineReason), {skipped.Line + 1, skipped.Text, skipped.Reason}));
  }
  if (sorted.size() > ListedSkippedLines)
    list += QStringLiteral("\r\n") +
            Format(LoadResString(SProjectFileMoreLines), {static_cast<int>(sorted.size() - ListedSkippedLines)});
  return Format(LoadResString(SProjectFileDamaged), {fileName, list});
}

void TProjectFile::ApplyProjectLine(int lineNo) {
  ApplyLine(lineNo, [this, lineNo](const QString& line) {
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
      // Resolved here against the file being read: the project takes the
      // file's name only once the read is known to be whole.
      project_.SetSaveParams(QStringLiteral("BACKPLANEFILENAME=") + ResolveProjectPath(fileName_, value));
      read_.Background = project_.BackBMPplaneFileName;
      read_.BackgroundShown = project_.BackBMPplane != nullptr;
      // The name stays, so that a save names the picture again; the user is
      // told that it is not shown, and why.
      if (!value.isEmpty() && !project_.BackBMPplane) Skip(lineNo, project_.BackBMPplaneRefusal);
    } else if (key == u"SELECTEDSITEINDEX") {
      storedSelectedSite_ = StrToDecimalInt32(value);
      return project_.SetSaveParams(line);
    } else if (key != u"NAME") {
      return project_.SetSaveParams(line);
    }
    return true;
  });
}

void TProjectFile::ApplyReports(const TFileLayout& layout) {
  if (!layout.HasReports) return;
  project_.SaveReports.clear();
  for (const int lineNo : layout.Reports) {
    const QString name = ResolveAttachment(ValueOf(lines_[lineNo]), QStringLiteral("REPORTS"));
    if (project_.SaveReports.contains(name))
      Skip(lineNo);
    else
      project_.SaveReports.append(name);
  }
  read_.ReportsRead = true;
}

void TProjectFile::Apply3dModels(const TFileLayout& layout) {
  if (!layout.HasModels) return;
  project_.Save3dModel.clear();
  for (const TModelEntry& model : layout.Models) {
    const QString name = ResolveAttachment(ValueOf(lines_[model.Line]), QStringLiteral("3DMODELS"));
    if (project_.Save3dModel.contains(name)) {
      Skip(model.Line);
      for (const int lineNo : model.RectLines) Skip(lineNo);
      continue;
    }
    project_.Save3dModel.append(name);
    long double bounds[4] = {0, 0, 0, 0};
    for (const int lineNo : model.RectLines) {
      ApplyLine(lineNo, [&bounds](const QString& line) {
        const QString key = KeyOf(line);
        for (int m = 0; m < 4; ++m)
          if (key == QStringView(ModelRectKeys[m])) bounds[m] = MicroStrToFloat(ValueOf(line));
        return true;
      });
    }
    project_.AddD3ModelRect(name.toUpper(), bounds[0], bounds[1], bounds[2], bounds[3]);
  }
  read_.ModelsRead = true;
}

void TProjectFile::ApplyScans(const TFileLayout& layout) {
  if (!layout.HasScans) return;
  project_.SaveScan.clear();
  for (const int lineNo : layout.Scans) {
    const QString name = ResolveAttachment(ValueOf(lines_[lineNo]), QStringLiteral("SLICES"));
    if (project_.SaveScan.contains(name)) {
      Skip(lineNo);
      continue;
    }
    Report(TProgressReport::prText, 0, name);
    // A slice whose name gives no place, or whose file is there but gives no
    // picture, is left out and its line told; the rest of the project opens.
    int added = -1;
    try {
      added = project_.AddScan(name);
    } catch (const EConvertError& e) {
      Skip(lineNo, e.Message());
      continue;
    } catch (const std::exception& e) {  // a picture too large for the memory there is
      project_.SaveScan.removeOne(name);
      Skip(lineNo, FailureReason(e));
      continue;
    }
    if (project_.GetScan(added)->PictureRefused) {
      const QString why = project_.GetScan(added)->PictureRefusal;
      project_.DelScan(added);
      project_.SaveScan.removeOne(name);
      Skip(lineNo, why);
    }
  }
}

// A "[SITE]" line: the INDX line after it says which site the block is. The
// index of the next site starts it; an index met before adds the block's
// profiles to that site and skips its settings (a repeated block is read
// once); a block with any other index, or none, starts the next site and
// cannot be repeated.
// The writer of this version ends every file with these three sections, each
// written whether it lists anything or not: a file of this version without
// one of them was cut short after a whole line, and the sites, reports, models
// or slices after the cut are missing. Older versions are taken as they are.
void TProjectFile::SkipMissingClosingSections(const TFileLayout& layout) {
  if (!currentVersion_) return;
  const int end = static_cast<int>(lines_.size());
  if (!layout.HasReports) SkipMissing(end, QStringLiteral("[REPORTS]"));
  if (!layout.HasModels) SkipMissing(end, QStringLiteral("[3DMODELS]"));
  if (!layout.HasScans) SkipMissing(end, QStringLiteral("[SCANS]"));
}

void TProjectFile::ReadSiteLine(TFileLayout& layout, int& lineNo, int& site, bool& repeatedSite) {
  std::optional<int32_t> indx;
  const int indxLine = lineNo + 1;
  if (indxLine < lines_.size() && KeyOf(lines_[indxLine]) == u"INDX") {
    try {
      indx = StrToDecimalInt32(ValueOf(lines_[indxLine]));
    } catch (const EConvertError&) {
      Skip(indxLine);
    }
    ++lineNo;
  } else {
    SkipMissing(indxLine, QStringLiteral("INDX"));
  }
  repeatedSite = false;
  if (indx) {
    // Looked up, not searched: a file of thousands of sites reads in time
    // linear in its sites.
    if (const auto read = siteOfIndex_.find(*indx); read != siteOfIndex_.end()) {
      site = read->second;
      repeatedSite = true;
      Skip(indxLine);
      return;
    }
    if (*indx != static_cast<int32_t>(layout.Sites.size())) {
      Skip(indxLine);
      indx.reset();
    }
  }
  layout.Sites.emplace_back();
  site = static_cast<int>(layout.Sites.size()) - 1;
  if (indx) siteOfIndex_.emplace(*indx, site);
}

void TProjectFile::ReadLayout(TFileLayout& layout) {
  siteOfIndex_.clear();
  const int count = static_cast<int>(lines_.size());
  int lineNo = 1;
  if (lineNo < count && KeyOf(lines_[lineNo]) == u"VERSION")
    ++lineNo;
  else
    SkipMissing(lineNo, QStringLiteral("VERSION"));
  // The keys met in the block being read (with the line each came on; looked
  // up, not searched, in a block of any length) and the block's section line.
  TBlockKeys keys;
  std::unordered_set<QString> held;
  int header = lineNo;
  if (lineNo < count && lines_[lineNo] == u"[PROJECT]")
    ++lineNo;
  else
    SkipMissing(lineNo, QStringLiteral("[PROJECT]"));
  // A key its block holds already is damage: the first one is read.
  const auto firstOfItsBlock = [&](const QString& key, int at) {
    if (!held.insert(key).second) {
      Skip(at);
      return false;
    }
    keys.emplace_back(key, at);
    return true;
  };
  for (; lineNo < count && !IsSectionLine(lines_[lineNo]); ++lineNo) {
    if (!IsKeyValueLine(lines_[lineNo]))
      Skip(lineNo);
    else if (firstOfItsBlock(KeyOf(lines_[lineNo]), lineNo))
      layout.ProjectLines.push_back(lineNo);
  }
  SkipMissingKeys(header, keys, ProjectKeys);

  enum class TSection : uint8_t { None, Site, BaseLine, Profile, Marker, Reports, Models, Scans };
  TSection section = TSection::None;
  int site = -1;              // the site the lines go to; -1: none
  bool repeatedSite = false;  // the block repeats a site read before
  bool baseLineRead = false;
  int baseLineAt = -1;  // where the site's "[BASELINE]" goes
  TProfileBlock* profile = nullptr;
  // The profile whose "[MARKER]" blocks follow it; nullptr once another
  // section starts.
  TProfileBlock* markersOf = nullptr;
  // A profile block without its data file has nothing to be read for.
  const auto endProfile = [&] {
    if (profile && profile->FileLine < 0) {
      SkipMissing(profile->Line + 2, QStringLiteral("FILENAME"));
      for (const int l : profile->AllLines) Skip(l);
      layout.Sites[static_cast<size_t>(site)].Profiles.pop_back();
      markersOf = nullptr;
    } else if (profile) {
      // "VISIBLE" is told once the profile shows how many channels it has.
      profile->Keys = keys;
      SkipMissingKeys(profile->Line, keys, std::span(ProfileKeys).first(ProfileVisibleKey), 2);
      markersOf = profile;
    }
    profile = nullptr;
  };
  // The keys a block of the site or its base line lacks.
  const auto endBlock = [&](int next) {
    if (section == TSection::Site && !repeatedSite) {
      SkipMissingKeys(header, keys, SiteKeys, 1);
      baseLineAt = next;
    } else if (section == TSection::BaseLine) {
      SkipMissingKeys(header, keys, BaseLineKeys);
    }
    endProfile();
    keys.clear();
    held.clear();
    header = next;
  };
  const auto endSite = [&] {
    if (site >= 0 && !repeatedSite && !baseLineRead && currentVersion_)
      SkipMissing(baseLineAt, QStringLiteral("[BASELINE]"));
  };
  for (; lineNo < count; ++lineNo) {
    const QString& line = lines_[lineNo];
    if (IsSectionLine(line)) {
      endBlock(lineNo);
      if (line != u"[MARKER]") markersOf = nullptr;
      if (line == u"[SITE]") {
        endSite();
        ReadSiteLine(layout, lineNo, site, repeatedSite);
        if (lineNo != header) firstOfItsBlock(QStringLiteral("INDX"), lineNo);
        baseLineRead = false;
        section = TSection::Site;
      } else if (line == u"[BASELINE]" && site >= 0 && !repeatedSite && !baseLineRead) {
        baseLineRead = true;
        section = TSection::BaseLine;
      } else if (line == u"[PROFILE]" && site >= 0) {
        TSiteBlock& block = layout.Sites[static_cast<size_t>(site)];
        block.Profiles.emplace_back();
        profile = &block.Profiles.back();
        profile->Line = lineNo;
        profile->AllLines.push_back(lineNo);
        section = TSection::Profile;
        // The index of the profile comes first; it is not used.
        const int indexLine = lineNo + 1;
        if (indexLine < count && KeyOf(lines_[indexLine]) == u"INDXPROFILE") {
          try {
            profile->Index = StrToDecimalInt32(ValueOf(lines_[indexLine]));
          } catch (const EConvertError&) {
            Skip(indexLine);
          }
          profile->AllLines.push_back(indexLine);
          firstOfItsBlock(QStringLiteral("INDXPROFILE"), indexLine);
          ++lineNo;
        } else {
          SkipMissing(indexLine, QStringLiteral("INDXPROFILE"));
        }
      } else if (line == u"[MARKER]" && site >= 0) {
        section = TSection::Marker;
        if (markersOf) markersOf->MarkerLines.push_back(lineNo);
      } else if (line == u"[REPORTS]" || line == u"[3DMODELS]" || line == u"[SCANS]") {
        endSite();
        site = -1;
        if (line == u"[REPORTS]") {
          layout.HasReports = true;
          section = TSection::Reports;
        } else if (line == u"[3DMODELS]") {
          layout.HasModels = true;
          section = TSection::Models;
        } else {
          layout.HasScans = true;
          section = TSection::Scans;
        }
      } else {
        // A section of no known kind, or one out of its place: skipped with its lines.
        Skip(lineNo);
        section = TSection::None;
      }
      continue;
    }
    if (section == TSection::Marker) {
      if (markersOf) markersOf->MarkerLines.push_back(lineNo);
      continue;
    }
    if (section == TSection::None || !IsKeyValueLine(line)) {
      Skip(lineNo);
      continue;
    }
    const QString key = KeyOf(line);
    switch (section) {
      case TSection::Site: {
        TSiteBlock& block = layout.Sites[static_cast<size_t>(site)];
        if (repeatedSite || key == u"INDX") {
          Skip(lineNo);
        } else if (!firstOfItsBlock(key, lineNo)) {
          // Told: the first one is read.
        } else if (key == u"TITLE") {
          block.TitleLine = lineNo;
          block.Title = ValueOf(line);
        } else if (key == u"ETALONFILENAME") {
          block.EtalonLine = lineNo;
          block.EtalonFileName = ValueOf(line);
        } else {
          block.SiteLines.push_back(lineNo);
        }
        break;
      }
      case TSection::BaseLine:
        if (firstOfItsBlock(key, lineNo)) layout.Sites[static_cast<size_t>(site)].BaseLines.push_back(lineNo);
        break;
      case TSection::Profile:
        profile->AllLines.push_back(lineNo);
        if (key == u"INDXPROFILE" && !held.contains(key)) {
          // Out of its place: the index comes first.
          Skip(lineNo);
        } else if (!firstOfItsBlock(key, lineNo)) {
          // Told: the first one is read.
        } else if (key == u"FILENAME") {
          profile->FileLine = lineNo;
          profile->StoredName = ValueOf(line);
          profile->FileName = ResolveProjectPath(fileName_, profile->StoredName);
          ++layout.FileNames;
        } else {
          profile->Lines.push_back(lineNo);
        }
        break;
      case TSection::Reports:
        if (key == u"REPORT")
          layout.Reports.push_back(lineNo);
        else
          Skip(lineNo);
        break;
      case TSection::Models:
        if (key == u"3DMODEL") {
          layout.Models.push_back(TModelEntry{lineNo, {}, lineNo});
        } else if (key == u"XMIN" || key == u"XMAX" || key == u"YMIN" || key == u"YMAX") {
          // A model's rectangle follows its name line, each of its keys once.
          TModelEntry* model = layout.Models.empty() ? nullptr : &layout.Models.back();
          const bool follows = model && model->RectLines.size() < 4 && lineNo == model->LastLine + 1;
          bool again = false;
          if (follows) {
            for (const int l : model->RectLines) again = again || KeyOf(lines_[l]) == key;
            model->LastLine = lineNo;
          }
          if (follows && !again)
            model->RectLines.push_back(lineNo);
          else
            Skip(lineNo);
        } else {
          Skip(lineNo);
        }
        break;
      case TSection::Scans:
        if (key == u"SLICE")
          layout.Scans.push_back(lineNo);
        else
          Skip(lineNo);
        break;
      default: break;
    }
  }
  endBlock(count);
  endSite();
  for (const TModelEntry& model : layout.Models) {
    if (model.RectLines.empty()) continue;
    TBlockKeys rect;
    for (const int l : model.RectLines) rect.emplace_back(KeyOf(lines_[l]), l);
    SkipMissingKeys(model.Line, rect, ModelRectKeys);
  }

  for (TSiteBlock& block : layout.Sites) ClassifyDataFiles(block);
}

// A data file named twice in a site is read once; the others are found (a
// regular file that may be read: a folder or a pipe is no data file) or lost.
void TProjectFile::ClassifyDataFiles(TSiteBlock& site) {
  std::vector<TProfileBlock> kept;
  QSet<QString> names;
  for (TProfileBlock& profile : site.Profiles) {
    if (names.contains(profile.FileName)) {
      for (const int l : profile.AllLines) Skip(l);
      continue;
    }
    names.insert(profile.FileName);
    const QFileInfo file(profile.FileName);
    if (file.isFile() && file.isReadable()) {
      site.Found.append(profile.FileName);
    } else {
      site.Lost.append(profile.StoredName);
      site.LostEtalonFlags.append(profile.StoredName == site.EtalonFileName ? QStringLiteral("1")
                                                                              : QStringLiteral("0"));
    }
    kept.push_back(std::move(profile));
  }
  site.Profiles = std::move(kept);
}

void TProjectFile::ReadSite(const TSiteBlock& site, int indxSite, const QString& title,
                            ILostFileQuestions& questions) {
  QStringList slPathOld, slPathNew;
  QString etalon = site.EtalonFileName;
  if (!site.Lost.isEmpty()) {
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
      answer = questions.AskLostFiles(lost);
    } while (answer == mrRetry);
    // Closed or cancelled, the dialog leaves every lost file without a new
    // name and the reference as it was: the files found are read all the same.
    if (answer == mrOk) {
      slPathOld = lost.PathOlds;
      slPathNew = lost.PathNews;
      etalon = lost.siteETALONFILENAME;
    }
  }
  // The reference is named as the site's data files are, so that it is found among them.
  OpenSiteForPrj(site, indxSite, slPathOld, slPathNew, ResolveProjectPath(fileName_, etalon));
}

void TProjectFile::OpenSiteForPrj(const TSiteBlock& block, int indxSite, const QStringList& slPathOld,
                                  const QStringList& slPathNew, const QString& siteETALONFILENAME) {
  // Site 0 is the one a new window has; the others come in file order.
  while (project_.SitesCount() <= indxSite) {
    project_.AddSite();
    ++siteTitles_[project_.GetSite(project_.SitesCount() - 1)->Title()];
  }
  TSite* site = project_.GetSite(indxSite);
  if (!site) return;
  TProjectRead::TSiteRead& read = read_.Sites.emplace_back();
  if (block.TitleLine >= 0) {
    QString title = block.Title;
    // Another site has the title (TVandrelProject::isPresentSiteTitle).
    const auto held = siteTitles_.find(title);
    if (held != siteTitles_.end() && held->second > (site->Title() == title ? 1 : 0)) title += QStringLiteral("_1");
    --siteTitles_[site->Title()];
    site->SetTitle(title);
    ++siteTitles_[title];
  }
  site->KeptScaleLines.clear();
  for (const int lineNo : block.SiteLines)
    if (ApplyLine(lineNo, [site](const QString& line) { return site->SetSaveParams(line); }) &&
        TSite::IsScaleLine(lines_[lineNo]))
      site->KeptScaleLines.append(lines_[lineNo]);
  site->EtalonFileName = siteETALONFILENAME;
  TStoredSelection& selection = storedSelections_.emplace_back();
  selection.Site = site;
  selection.Selected = site->SelectedProfileIndex;
  // Each line of the base line moves what the lines before it set: a line
  // the whole block leaves changed is one a save would not write back.
  std::vector<int> taken;
  for (const int lineNo : block.BaseLines)
    if (ApplyLine(lineNo, [site](const QString& line) { return site->BaseLine->SetSaveParams(line); }))
      taken.push_back(lineNo);
  for (const int lineNo : taken)
    if (!site->BaseLine->HoldsSaveParams(lines_[lineNo])) Skip(lineNo);

  // Each lost name's first place in the answer, found at once for each profile.
  QHash<QString, int> mappedAt;
  mappedAt.reserve(slPathOld.size());
  for (auto i = static_cast<int>(slPathOld.size()) - 1; i >= 0; --i) mappedAt.insert(slPathOld[i], i);
  for (const TProfileBlock& stored : block.Profiles) {
    QString name = stored.StoredName;
    const int mapped = mappedAt.value(name, -1);
    if (mapped >= 0 && mapped < slPathNew.size() && !slPathNew[mapped].isEmpty()) name = slPathNew[mapped];
    name = ResolveProjectPath(fileName_, name);
    Report(TProgressReport::prStep, 0, name);
    read.ProfileFiles.append(name);
    // The block's lines belong to the first profile it adds (a container's
    // first channel).
    const int first = site->ProfilesCount();
    try {
      site->AddProfilesNoSort(QString(), QStringList{name}, nullptr);
    } catch (const std::exception&) {
      for (const int lineNo : stored.AllLines) Skip(lineNo);
      continue;
    }
    TProfile* profile = site->Profile(first);
    if (!profile) continue;
    std::vector<const TProfile*> ofBlock;
    for (int i = first; i < site->ProfilesCount(); ++i) ofBlock.push_back(site->Profile(i));
    selection.Blocks.emplace_back(stored.Index, std::move(ofBlock));
    TSettingData* settings = profile->Settings();
    const bool missing = IsMissingDataFile(settings->GetFileName());
    // The lines the writer does not make itself go back as read, as long as
    // they hold (TProfile::KeptBlockLines).
    profile->KeptBlockLines.clear();
    profile->KeptMarkerLines.clear();
    for (const int lineNo : stored.Lines) {
      const QString& line = lines_[lineNo];
      // A line that leaves what a save writes into the data file as it is (a
      // value the file holds already, or one it never stores, as a
      // container's start shift) is no change of it: kept in the project
      // file, it would mark the file changed at every read. The planning
      // program's setters mark the channel even so.
      const bool noChange = !profile->ChangesDataFile(line);
      const bool changed = settings->GetNeedForSave();
      if (!ApplyLine(lineNo, [profile](const QString& l) { return profile->SetSaveParams(l); })) continue;
      if (noChange)
        settings->SetNeedForSave(changed);
      else
        profile->UnsavedFromProjectFile = true;
      if (!IsProfileLineWritten(line, *profile)) profile->KeptBlockLines.append(line);
    }
    for (const int lineNo : stored.MarkerLines) profile->KeptMarkerLines.append(lines_[lineNo]);
    // The writer says whether a profile of one channel is shown; what a data
    // file that is missing held is not known.
    if (profile->ModeRadar() == 0 && !missing)
      SkipMissingKeys(stored.Line, stored.Keys, ProfileKeys, ProfileVisibleKey);
  }
  site->SetEtalonParamProfile(site->GetindxEtalonProfile());
  read.Title = site->Title();
}

void TProjectFile::SelectStoredProfile(const TStoredSelection& stored) {
  TSite& site = *stored.Site;
  if (stored.Selected < 0) return;
  const auto placeOf = [&site](const TProfile* p) {
    const auto& all = site.Profiles();
    const auto at = std::find(all.begin(), all.end(), p);
    return at == all.end() ? -1 : static_cast<int32_t>(at - all.begin());
  };
  // The profile a block stands for: a container's master, as the writer
  // writes the block at its place, else the block's first profile.
  const auto standsFor = [](const std::vector<const TProfile*>& profiles) -> const TProfile* {
    for (const TProfile* p : profiles)
      if (p->ModeRadar() < 2) return p;
    return profiles.empty() ? nullptr : profiles.front();
  };
  bool writersOrder = true;
  for (const auto& [index, profiles] : stored.Blocks) {
    const TProfile* p = standsFor(profiles);
    if (!p) continue;
    if (index == stored.Selected) {
      site.SelectedProfileIndex = placeOf(p);
      return;
    }
    if (placeOf(p) != index) writersOrder = false;
  }
  // A further channel of a container: its place in the order the read gives
  // the site, where that is the order the file was written in. Otherwise the
  // place counts in the order of the blocks, as the profiles were read.
  if (writersOrder && stored.Selected < site.ProfilesCount()) site.SelectedProfileIndex = stored.Selected;
}

TProjectRead TProjectFile::Read(const QString& fileName, ILostFileQuestions& questions, int32_t zoomChoice) {
  read_ = TProjectRead{};
  read_.FileName = fileName;
  fileName_ = fileName;
  storedSelectedSite_ = -1;
  storedSelections_.clear();
  skipped_.clear();
  try {
    // Read through the file stream, which opens regular files only: a named
    // pipe would hold the open until a writer came. The first bytes and the
    // size are looked at before the whole is read.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const QString refusal = ProjectFileRefusal(stream);
    QByteArray bytes;
    if (refusal.isEmpty()) {
      TMemoryStream file;
      file.LoadFromStream(stream);
      bytes = file.Bytes();
      lines_ = ProjectFileLines(bytes);
    }
    // Every line the writer writes ends in a line feed: a last line without
    // one was cut short.
    const bool cut = !bytes.isEmpty() && (bytes.size() % 2 != 0 || !bytes.endsWith(QByteArray("\n\0", 2)));
    if (!refusal.isEmpty() || lines_.isEmpty() || lines_[0] != ProjectFileFirstLine) {
      ShowMessage(fileName + QStringLiteral("\r\n") + LoadResString(SWrongFileFormat) + QStringLiteral(": ") +
                  (refusal.isEmpty() ? LoadResString(SProjectFileFirstLine) : refusal));
    } else if (lines_.size() > 1 && KeyOf(lines_[1]) == u"VERSION" &&
               ValueOf(lines_[1]).compare(CurrentVersion, Qt::CaseSensitive) > 0) {
      ShowMessage(LoadResString(SProjectFormatNewer));
    } else {
      if (cut) {
        Skip(static_cast<int>(lines_.size()) - 1);
        lines_.removeLast();
      }
      currentVersion_ = lines_.size() > 1 && KeyOf(lines_[1]) == u"VERSION" && ValueOf(lines_[1]) == CurrentVersion;
      TFileLayout layout;
      ReadLayout(layout);
      if (!layout.Sites.empty()) SkipMissingClosingSections(layout);
      if (layout.Sites.empty()) {
        ShowMessage(LoadResString(SProjectWithoutSites));
      } else {
        for (const int lineNo : layout.ProjectLines) ApplyProjectLine(lineNo);
        ApplyReports(layout);
        Apply3dModels(layout);
        ApplyScans(layout);
        Report(TProgressReport::prStart, layout.FileNames + 2);
        siteTitles_.clear();
        for (int i = 0; i < project_.SitesCount(); ++i) ++siteTitles_[project_.GetSite(i)->Title()];
        for (size_t i = 0; i < layout.Sites.size(); ++i) {
          QString title = layout.Sites[i].Title;
          if (i + 1 < layout.Sites.size() && layout.Sites[i + 1].Title == title) title += QStringLiteral("_1");
          ReadSite(layout.Sites[i], static_cast<int>(i), title, questions);
        }
        read_.Ok = true;
      }
    }
  } catch (const EStreamError& error) {
    // Its own words name the file and why.
    ShowMessage(QString::fromStdString(error.what()));
  } catch (const std::exception& error) {
    // The file, and why (memory that could not be had says no more than
    // "std::bad_alloc" of itself).
    ShowMessage(Format(LoadResString(SProjectFileNotRead), {fileName, FailureReason(error)}));
  }
  lines_.clear();
  FinishRead(zoomChoice);
  read_.GpsOrigin = TProjectRead::TGpsOrigin{project_.X00GPS, project_.Y00GPS, project_.Xgr00GPS, project_.Ygr00GPS};
  if (read_.Ok && !skipped_.empty()) read_.DamageMessage = DamageMessage(fileName);
  skipped_.clear();
  return std::move(read_);
}

void TProjectFile::FinishRead(int32_t zoomChoice) {
  read_.ZoomFactor = SiteZoomFactor(zoomChoice, ReadSiteZoomOffset);
  for (int i = 0; i < project_.SitesCount(); ++i) {
    TSite& site = *project_.GetSite(i);
    site.Sort();
    site.ZoomFactor = read_.ZoomFactor;
  }
  for (const TStoredSelection& stored : storedSelections_) SelectStoredProfile(stored);
  storedSelections_.clear();
  const bool storedValid = storedSelectedSite_ >= 0 && storedSelectedSite_ < project_.SitesCount();
  if (project_.SitesCount() > 0) {
    read_.SelectedSite = storedValid ? storedSelectedSite_ : 0;
    project_.SetSelectedSiteIndex(read_.SelectedSite);
  }
  if (read_.Ok) project_.isChange = false;
}
