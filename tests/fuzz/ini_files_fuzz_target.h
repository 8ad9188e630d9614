#pragma once
// One fuzz input through the settings-file reader, shared by the libFuzzer
// target and the normal suite (tests/platform/rtl_ini_files_fuzz_test.cpp).
//
// Input: byte 0 picks what goes before the bytes in the file (mod 3: nothing, so
// an old 8-bit file unless the bytes start with a BOM; the UTF-16LE BOM; the
// UTF-8 BOM); the rest is the file.
// Checked for every input:
// - every key a section lists reads back (as a string, and as a number, a float,
//   a boolean and a date without fault), and a section lists as many
//   "name=value" lines as names;
// - TIniFile sees the same sections and values as TMemIniFile;
// - written back (UTF-16) and read again, the file gives the same sections,
//   names and values;
// - written back, the file keeps every line of the one read: a section's header
//   (once for a section met under several headers, named as first met), a
//   "name=value" line without the blanks round its name and value, and any
//   other line, before the first section too, as it was; blanks at a line's
//   ends and empty lines are no content;
// - a file refused as no settings file (a zero character among its first
//   bytes, or UTF-16 text of an odd number of bytes, cut inside a character)
//   reads as empty with a reason naming it, and neither reader writes over it;
//   UTF-16 text cut so is always refused.

#include "platform/rtl/ansi.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/streams.h"

#include "tests/fuzz/fuzz_scratch_folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ini_fuzz {

// Every section with its "name=value" lines, in file order.
inline std::vector<QStringList> Contents(const TCustomIniFile& ini) {
  std::vector<QStringList> contents;
  for (const QString& section : ini.ReadSections()) {
    QStringList lines = ini.ReadSectionValues(section);
    lines.prepend(QLatin1Char('[') + section + QLatin1Char(']'));
    contents.push_back(lines);
  }
  return contents;
}

inline std::string CheckKeys(const TCustomIniFile& ini) {
  const QString missing = QStringLiteral("\x01missing\x01");
  for (const QString& section : ini.ReadSections()) {
    const QStringList names = ini.ReadSection(section);
    if (names.size() != ini.ReadSectionValues(section).size()) return "names and name=value lines differ in number";
    if (!names.isEmpty() && !ini.SectionExists(section)) return "a section with keys does not exist";
    for (const QString& name : names) {
      if (!ini.ValueExists(section, name)) return "a listed key does not exist";
      if (ini.ReadString(section, name, missing) == missing) return "a listed key does not read";
      // Only the conversions' own safety is checked here: any text must convert
      // to a number or fall back to the default without fault.
      (void)ini.ReadInteger(section, name, 0);
      (void)ini.ReadFloat(section, name, 0);
      (void)ini.ReadBool(section, name, false);
      (void)ini.ReadDateTime(section, name, 0);
    }
  }
  return {};
}

// The file's text as its layout gives it: after a byte-order mark in its
// encoding, else UTF-8 when the bytes are valid UTF-8, else the ANSI code page.
inline QString TextOf(const QByteArray& bytes) {
  // Behind the byte-order mark, a U+FEFF is a character.
  const auto decode = [](QStringConverter::Encoding encoding, QByteArrayView view) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return QString(decoder.decode(view));
  };
  if (bytes.startsWith("\xFF\xFE")) return decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
  if (bytes.startsWith("\xFE\xFF")) return decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
  if (bytes.startsWith("\xEF\xBB\xBF")) return decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  return utf8.hasError() ? AnsiToString(bytes) : text;
}

// Without the blanks (every character up to the space) at its ends.
inline QString Unblanked(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && text[from] <= u' ') ++from;
  while (to > from && text[to - 1] <= u' ') --to;
  return text.mid(from, to - from);
}

// The text's lines that hold something, each as a file written back holds it.
inline QStringList ContentLines(const QString& text) {
  QStringList lines;
  bool inSection = false;
  for (const QString& raw : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n')) {
    const QString line = Unblanked(raw);
    if (line.isEmpty()) continue;
    if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
      inSection = true;
      lines << u'[' + Unblanked(line.mid(1, line.size() - 2)) + u']';
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (inSection && eq >= 0 && !line.startsWith(u';'))
      lines << Unblanked(line.left(eq)) + u'=' + Unblanked(line.mid(eq + 1));
    else
      lines << line;
  }
  return lines;
}

// The first line of `read` that `written` does not hold; a section header
// matches one of another case (its lines went to the section first met).
inline std::string LineLeftOut(const QStringList& read, const QStringList& written) {
  for (const QString& line : read) {
    const bool header = line.startsWith(u'[') && line.endsWith(u']');
    if (!written.contains(line, header ? Qt::CaseInsensitive : Qt::CaseSensitive))
      return "the file written back left out the line \"" + line.toStdString() + "\"";
  }
  return {};
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace ini_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ReadIniOnce(const uint8_t* data, size_t size) {
  using namespace ini_fuzz;
  if (size == 0) return {};
  const QString path = FuzzScratchFolder().filePath(QStringLiteral("fuzz.ini"));
  static const char* const kPrefixes[] = {"", "\xFF\xFE", "\xEF\xBB\xBF"};
  QByteArray bytes(kPrefixes[data[0] % 3]);
  bytes.append(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (!WriteFile(path, bytes)) return "the fixture could not be written";

  const bool cutInACharacter =
      (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) && bytes.size() % 2 != 0;
  std::vector<QStringList> read;
  {
    TMemIniFile ini(path);
    if (cutInACharacter && ini.ReadError().isEmpty()) return "UTF-16 text cut inside a character was read";
    if (!ini.ReadError().isEmpty()) {
      if (!ini.ReadError().contains(path)) return "the reason of a refusal does not name the file";
      if (!ini.ReadSections().isEmpty()) return "a refused file gives sections";
      TIniFile direct(path);
      if (!direct.ReadSections().isEmpty()) return "TIniFile reads sections from a refused file";
      try {
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        ini.UpdateFile();
        return "a refused file was written over by TMemIniFile";
      } catch (const EFCreateError&) {
      }
      try {
        direct.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        return "a refused file was written over by TIniFile";
      } catch (const EIniFileException&) {
      }
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes) return "a refused file changed";
      return {};
    }
    if (std::string broken = CheckKeys(ini); !broken.empty()) return broken;
    read = Contents(ini);
    const TIniFile direct(path);
    if (Contents(direct) != read) return "TIniFile and TMemIniFile read the file differently";
    ini.UpdateFile();
  }
  const TMemIniFile reread(path);
  if (Contents(reread) != read) return "a file written back reads differently";
  QFile written(path);
  if (!written.open(QIODevice::ReadOnly)) return "the file written back cannot be read";
  return LineLeftOut(ContentLines(TextOf(bytes)), ContentLines(TextOf(written.readAll())));
}
