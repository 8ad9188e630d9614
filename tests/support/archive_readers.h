#pragma once
// Third-party readers that check the archives and documents the programs
// write: unzip (Info-ZIP), xmllint and GDAL's ogrinfo, run as the user would
// run them. A reader that is not installed fails the test that needs it
// (scripts/setup.sh installs unzip, libxml2-utils and gdal-bin).

#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace archive_readers {

struct TToolRun {
  bool Started = false;
  int ExitCode = -1;
  QByteArray Out;
  QByteArray Err;
};

// Runs the installed program with the arguments, input on its standard input.
inline TToolRun RunReader(const char* program, const QStringList& arguments, const QByteArray& input = {}) {
  TToolRun run;
  const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
  EXPECT_FALSE(path.isEmpty()) << program << " is not installed (scripts/setup.sh installs it)";
  if (path.isEmpty()) return run;
  QProcess p;
  p.start(path, arguments);
  if (!p.waitForStarted(kPatienceMs)) return run;
  run.Started = true;
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(kPatienceMs);
  run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.Out = p.readAllStandardOutput();
  run.Err = p.readAllStandardError();
  return run;
}

// `unzip -t archive` reports "No errors detected".
inline bool UnzipTestPasses(const QString& archive) {
  const TToolRun run = RunReader("unzip", {QStringLiteral("-t"), archive});
  EXPECT_EQ(run.ExitCode, 0) << run.Out.constData() << run.Err.constData();
  return run.ExitCode == 0 && run.Out.contains("No errors detected");
}

// The member names and their compression methods as `unzip -Z -1` and `unzip -v` list them.
inline QStringList UnzipNames(const QString& archive) {
  const TToolRun run = RunReader("unzip", {QStringLiteral("-Z"), QStringLiteral("-1"), archive});
  QStringList names = QString::fromUtf8(run.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  names.sort();
  return names;
}

// The bytes of the members that match pattern, as `unzip -p` gives them.
inline QByteArray UnzipRead(const QString& archive, const QString& pattern) {
  const TToolRun run = RunReader("unzip", {QStringLiteral("-p"), archive, pattern});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
  return run.Out;
}

// `unzip -v archive`: the verbose listing, one line per member with its method.
inline QString UnzipVerbose(const QString& archive) {
  return QString::fromUtf8(RunReader("unzip", {QStringLiteral("-v"), archive}).Out);
}

// `xmllint --noout -` over the document: its exit code (0: well formed).
inline int XmlLintExit(const QByteArray& document, QByteArray* errors = nullptr) {
  const TToolRun run = RunReader("xmllint", {QStringLiteral("--noout"), QStringLiteral("-")}, document);
  if (errors) *errors = run.Err;
  return run.ExitCode;
}

}  // namespace archive_readers
