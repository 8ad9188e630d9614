#pragma once
// Projects for the DXF export tests and the reading back of their drawings: by
// ezdxf (tests/support/check_dxf.py), which refuses a malformed file, and by a
// small group parser for the coordinates.

#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_window_fake.h"
#include "tests/support/patience.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace dxf_fixture {

// A project owned by a fake window, with data files in a temporary folder.
struct TDxfProject {
  QTemporaryDir dir;
  TFakeProjectWindow window;
  TVandrelProject* project = new TVandrelProject(&window, window.Parts(), &window.context);

  TDxfProject() { window.project = project; }
  ~TDxfProject() { delete project; }
  TDxfProject(const TDxfProject&) = delete;
  TDxfProject& operator=(const TDxfProject&) = delete;

  TSite* AddSite(const QString& title) {
    TSite* site = project->GetSite(project->AddSite());
    site->SetTitle(title);
    return site;
  }

  // A straight profile of `traces` traces of 10 mm, `along` m along the base
  // line from its base point, across it.
  TProfile* AddProfile(TSite* site, int32_t traces, int32_t alongMm = 0,
                       const std::vector<record_fixtures::TObjectFields>& objects = {},
                       const std::vector<record_fixtures::TSurfaceFields>& surface = {},
                       const std::vector<record_fixtures::TPolylineFields>& polylines = {}) {
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(16);
    f.maxTrace = traces;
    f.incl.resize(static_cast<size_t>(traces));
    f.y = alongMm * 100;
    f.objects = objects;
    f.surface = surface;
    f.polylines = polylines;
    f.FillRaw();
    const QString path = profile_fields::WriteProfileFile(
        QDir(dir.path()), QStringLiteral("p%1.dezo").arg(++files_), f);
    auto* p = new TProfile(path, site);
    site->AddProfile(p);
    return p;
  }

  // Makes p a GPS profile with the track (x[i], y[i]).
  static void SetTrack(TProfile* p, std::vector<double> x, std::vector<double> y) {
    p->Gps().SetGPS(true);
    p->Gps().SetTrack(std::move(x), std::move(y));
  }

  QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }

private:
  int files_ = 0;
};

// What ezdxf read: the script's exit code, its sorted lines and its errors.
struct TDxfRead {
  int ExitCode = -1;
  QStringList Lines;
  QString Errors;

  // The COUNT lines only, and the BLOCK lines only.
  QStringList Counts() const { return Lines.filter(QStringLiteral("COUNT ")); }
  QStringList Blocks() const { return Lines.filter(QStringLiteral("BLOCK ")); }
};

inline TDxfRead ReadWithEzdxf(const QString& path) {
  QProcess check;
  check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CHECK_DXF_SCRIPT), path});
  TDxfRead read;
  if (!check.waitForFinished(kPatienceMs)) {
    ADD_FAILURE() << "check_dxf.py did not finish";
    return read;
  }
  read.ExitCode = check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1;
  read.Lines = QString::fromUtf8(check.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  read.Errors = QString::fromUtf8(check.readAllStandardError());
  return read;
}

// One "0" record of the drawing: its type, the section or block it lies in and
// its groups.
struct TDxfRecord {
  QByteArray Type;
  QByteArray Container;  // "ENTITIES", "HEADER" or the block's name
  std::multimap<int, QByteArray> Groups;

  QByteArray Value(int code) const {
    const auto it = Groups.find(code);
    return it == Groups.end() ? QByteArray() : it->second;
  }
  double Real(int code) const { return Value(code).trimmed().toDouble(); }
};

inline std::vector<TDxfRecord> ParseDxf(const QByteArray& bytes) {
  std::vector<TDxfRecord> records;
  const QList<QByteArray> lines = bytes.split('\n');
  QByteArray section, block;
  for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
    const int code = lines[i].trimmed().toInt();
    const QByteArray value = lines[i + 1].chopped(lines[i + 1].endsWith('\r') ? 1 : 0);
    if (code == 0) {
      if (!records.empty() && records.back().Type == "SECTION") section = records.back().Value(2);
      if (!records.empty() && records.back().Type == "BLOCK") block = records.back().Value(2);
      if (value == "ENDBLK") block.clear();
      records.push_back(TDxfRecord{value, block.isEmpty() ? section : block, {}});
    } else if (!records.empty()) {
      records.back().Groups.emplace(code, value);
    }
  }
  return records;
}

// The records of one type.
inline std::vector<TDxfRecord> OfType(const std::vector<TDxfRecord>& records, const char* type) {
  std::vector<TDxfRecord> found;
  for (const TDxfRecord& r : records)
    if (r.Type == type) found.push_back(r);
  return found;
}

}  // namespace dxf_fixture
