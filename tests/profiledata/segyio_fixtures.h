#pragma once
// SEG-Y files made and read by segyio (Debian's python3-segyio, run with
// /usr/bin/python3), the independent reader and writer the SEG-Y tests hold our
// import and export against.
//
// MakeSegyFile writes a file from a description (a JSON object):
//   format, endian ("big" / "little"), samples, traces, interval (binary-header
//   interval, taken as picoseconds by the import)
//   signal: "gpr"       a 16-bit GPR line: the direct wave, a dipping reflection
//                       and background noise, each trace its own
//           "unit"      floats as processing programs write them: the largest
//                       magnitude of the file is `peak` (default 1)
//           "reflection" silence but for one reflection at samples 120 .. 129 of
//                       every trace, floats below 1
//           "counting"  trace x 1000 + sample x 3 - 700
//   extended (optional) extended textual headers, each with its own text
//   revision (optional) the 16-bit revision field (0x0100, 0x0200)
//   additional (optional) additional 240-byte trace headers: segyio writes none,
//                       so the file gets them afterwards (revision 2 bytes, the
//                       count at 3506, the headers after each trace header, filled
//                       with bytes that read as large samples); the file as segyio
//                       wrote it stays beside it as "<file>.base".
// ReadSegyFile reads a file (its ".base" when there is one) with segyio;
// MakeAndReadSegyFiles does both for several files in one Python start.

#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace segyio_fixtures {

inline const QString kPython = QStringLiteral("/usr/bin/python3");

// Asked once a test program: each Python start takes long on a busy machine.
inline bool SegyioAvailable() {
  static const bool available = [] {
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import segyio, numpy")});
    return p.waitForFinished(kPatienceMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }();
  return available;
}

// Runs a python script with the arguments; its standard output, or a failure.
inline QString RunPython(const QString& script, const QStringList& args) {
  QProcess p;
  p.start(kPython, QStringList{QStringLiteral("-c"), script} + args);
  if (!p.waitForFinished(kPatienceMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}
inline QString RunPython(const char* script, const QStringList& args) {
  return RunPython(QString::fromLatin1(script), args);
}

// segyio's side: make(path, description) writes a file, read(path, endian)
// gives the content of one (its ".base" when there is one).
inline constexpr const char* kSegyioFunctions = R"(
import sys, os, json, shutil, warnings, numpy as np, segyio
warnings.simplefilter('ignore')

def make(path, c):
    fmt, endian, ns, traces = c['format'], c['endian'], c['samples'], c['traces']
    t = np.arange(traces, dtype=np.float64)[:, None]
    k = np.arange(ns, dtype=np.float64)[None, :]
    signal = c['signal']
    if signal == 'gpr':
        v = np.round(20000 * np.exp(-((k - 12) / 4) ** 2) * np.cos(k * 0.8)
                     + 9000 * np.exp(-((k - ns * 0.4 - 3 * t) / 6) ** 2) * np.sin(k * 0.9)
                     + (t * 7 + k * 13) % 101 - 50)
    elif signal == 'unit':
        v = np.exp(-k / 400) * np.sin(k * 0.37 + t * 0.5) + 0.8 * np.exp(-((k - ns * 0.3) / 5) ** 2)
        v = v / np.abs(v).max() * c.get('peak', 1.0)
    elif signal == 'reflection':
        v = np.where((k >= 120) & (k < 130), 0.75 * np.sin((k - 120) * np.pi / 5), 0.0) + 0 * t
    else:
        v = t * 1000 + k * 3 - 700
    layout = segyio.spec()
    layout.format, layout.endian, layout.samples, layout.tracecount = fmt, endian, list(range(ns)), traces
    layout.ext_headers = c.get('extended', 0)
    with segyio.create(path, layout) as f:
        for i in range(layout.ext_headers):
            f.text[i + 1] = ('C 1 EXTENDED TEXTUAL HEADER %d OF %d' % (i + 1, layout.ext_headers)).ljust(3200)
        for i in range(traces):
            f.header[i] = {segyio.su.counit: 1, segyio.su.sx: 20 * i, segyio.su.ns: ns, segyio.su.dt: c['interval']}
            f.trace[i] = np.asarray(v[i], dtype=np.float32)
        f.bin.update({segyio.BinField.Interval: c['interval']})
        if 'revision' in c:
            f.bin.update({segyio.BinField.SEGYRevision: c['revision']})
    add = c.get('additional', 0)
    if add:
        shutil.copyfile(path, path + '.base')
        b = bytearray(open(path, 'rb').read())
        b[3500], b[3501] = 2, 0
        b[3502:3504] = (1).to_bytes(2, endian)
        b[3506:3510] = add.to_bytes(4, endian)
        first = 3600 + 3200 * layout.ext_headers
        size = 240 + ns * {1: 4, 2: 4, 3: 2, 5: 4}[fmt]
        out = b[:first]
        for i in range(traces):
            trace = b[first + i * size:first + (i + 1) * size]
            out += trace[:240] + bytes([0x7f, 0x3c]) * (120 * add) + trace[240:]
        open(path, 'wb').write(out)

def read(path, endian):
    if os.path.exists(path + '.base'):
        path += '.base'
    with segyio.open(path, ignore_geometry=True, endian=endian) as f:
        return {'traces': f.tracecount, 'samples': len(f.samples), 'format': int(f.format),
                'interval': f.bin[segyio.BinField.Interval],
                'data': [f.trace[i].tolist() for i in range(f.tracecount)]}
)";

inline bool MakeSegyFile(const QString& path, const QJsonObject& description) {
  RunPython(QString::fromLatin1(kSegyioFunctions) + QStringLiteral("make(sys.argv[1], json.loads(sys.argv[2]))\n"),
            {path, QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact))});
  return QFile::exists(path);
}

struct TSegyContent {
  int64_t Traces = 0;
  int32_t Samples = 0;
  int32_t Format = 0;
  int32_t Interval = 0;
  std::vector<std::vector<double>> Data;  // trace-major, as segyio gives the values
};

// The content read() printed as JSON; nullopt when it printed none.
inline std::optional<TSegyContent> ContentOf(const QString& json) {
  const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
  if (o.isEmpty()) return std::nullopt;
  TSegyContent content;
  content.Traces = o[QStringLiteral("traces")].toInteger();
  content.Samples = o[QStringLiteral("samples")].toInt();
  content.Format = o[QStringLiteral("format")].toInt();
  content.Interval = o[QStringLiteral("interval")].toInt();
  for (const QJsonValue trace : o[QStringLiteral("data")].toArray()) {
    std::vector<double> values;
    for (const QJsonValue v : trace.toArray()) values.push_back(v.toDouble());
    content.Data.push_back(std::move(values));
  }
  return content;
}

inline std::optional<TSegyContent> ReadSegyFile(const QString& path, const QString& endian = QStringLiteral("big")) {
  return ContentOf(RunPython(QString::fromLatin1(kSegyioFunctions) +
                                 QStringLiteral("print(json.dumps(read(sys.argv[1], sys.argv[2])))\n"),
                             {path, endian}));
}

// A file for MakeAndReadSegyFiles: where, and its description.
struct TSegyioFile {
  QString Path;
  QJsonObject Description;
};

// Makes each file as MakeSegyFile does and reads it back as ReadSegyFile does
// in its own byte order (unless its description has "read": false), in one
// Python start for them all (each start takes long on a busy machine). The
// contents in the files' order; nullopt for one not made or not read.
inline std::vector<std::optional<TSegyContent>> MakeAndReadSegyFiles(const std::vector<TSegyioFile>& files) {
  QStringList args;
  for (const TSegyioFile& file : files)
    args << file.Path << QString::fromUtf8(QJsonDocument(file.Description).toJson(QJsonDocument::Compact));
  const QStringList printed = RunPython(QString::fromLatin1(kSegyioFunctions) + QStringLiteral(R"(
for path, c in zip(sys.argv[1::2], map(json.loads, sys.argv[2::2])):
    make(path, c)
    print(json.dumps(read(path, c['endian']) if c.get('read', True) else {}))
)"),
                                        args)
                                  .split(u'\n');
  std::vector<std::optional<TSegyContent>> contents;
  for (size_t i = 0; i < files.size(); ++i)
    contents.push_back(i < static_cast<size_t>(printed.size()) ? ContentOf(printed[static_cast<qsizetype>(i)])
                                                                : std::nullopt);
  return contents;
}

}  // namespace segyio_fixtures
