#pragma once
// Settings files a program cannot read, as the tests of both programs' starts
// put them in a temporary program folder: what each is, the reason the start
// tells, and a run of the program over each that checks what the user sees
// and that the file keeps its bytes.

#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "tests/platform/sparse_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <functional>
#include <vector>

namespace refused_settings_files {

struct TRefusedSettings {
  const char* what;
  qint64 size;  // bytes of zeros, made with a hole where large
  QString reason;
  QByteArray start = {};  // the file's first bytes, before the zeros
};

// UTF-16LE text with its byte-order mark, then the low byte of one more
// character: a settings file cut short at an odd byte.
inline QByteArray Utf16CutAtAnOddByte(const QString& text, char16_t next) {
  QByteArray bytes("\xFF\xFE", 2);
  for (const QChar c : text) {
    bytes += static_cast<char>(c.unicode() & 0xFF);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  return bytes + static_cast<char>(next & 0xFF);
}

// A file too large for settings (4 MiB is the most read), one that is no
// text, and UTF-16 text that ends inside a character: the reasons as the
// start tells them.
inline std::vector<TRefusedSettings> Cases() {
  return {
      {"a gigabyte of zeros", qint64{1} << 30,
       QStringLiteral("it holds 1073741824 bytes, more than a settings file can (4194304).")},
      {"a short file of zeros", 4096, QStringLiteral("it is not text (a zero character among its first bytes).")},
      {"UTF-16 text cut at an odd byte", 0,
       QStringLiteral("it ends inside a character (UTF-16 text cut short within its last character)."),
       Utf16CutAtAnOddByte(QStringLiteral("[Position]\r\nleft=20\r\ntop=2"), u'0')},
  };
}

inline bool Write(const QString& path, const TRefusedSettings& c) {
  return sparse_file::WriteSparseFile(path, c.start, c.start.size() + c.size);
}

// The message the start shows for file.
inline QString StartMessage(const QString& file, const TRefusedSettings& c) {
  return QStringLiteral("The settings file \"") + file + QStringLiteral("\" cannot be read: ") + c.reason +
         QStringLiteral("\r\nIts settings are not used, and the file is left as it is.");
}

// The size and a checksum of the first MiB; a size of -1 when the file cannot
// be read.
struct TFingerprint {
  qint64 size = -1;
  QByteArray firstMiB;
  bool operator==(const TFingerprint&) const = default;
};

inline TFingerprint Fingerprint(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return {file.size(), QCryptographicHash::hash(file.read(qint64{1} << 20), QCryptographicHash::Sha256)};
}

// For each case: file is written, start runs the program's start and end its
// end. The start shows one box, which names the file and the reason; the end
// shows nothing more (the user knows already); the file keeps its size and
// its first MiB.
inline void RunOverEachCase(const QString& file, const std::function<void()>& start, const std::function<void()>& end) {
  for (const TRefusedSettings& c : Cases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Write(file, c));
    const TFingerprint before = Fingerprint(file);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    start();
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown()[0].Text, StartMessage(file, c));
    end();
    EXPECT_EQ(TDialogScript::Shown().size(), 1u) << "nothing more at the end";
    EXPECT_EQ(Fingerprint(file), before);
  }
}

}  // namespace refused_settings_files
