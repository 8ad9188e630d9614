#include "platform/rtl/ini_files.h"

#include "platform/rtl/ansi.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>

namespace {

bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// BOM first; without one, UTF-8 when the bytes are valid UTF-8, else ANSI.
// Behind the BOM a U+FEFF is a character of the text, kept as one: a first
// line starting with it is written back after the BOM and must read again as
// it was.
QString DecodeIniBytes(const QByteArray& bytes) {
  auto decodeWith = [](QStringConverter::Encoding encoding, QByteArrayView data) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return QString(decoder.decode(data));
  };
  const QByteArrayView view(bytes);
  if (bytes.startsWith("\xFF\xFE")) return decodeWith(QStringConverter::Utf16LE, view.sliced(2));
  if (bytes.startsWith("\xFE\xFF")) return decodeWith(QStringConverter::Utf16BE, view.sliced(2));
  if (bytes.startsWith("\xEF\xBB\xBF")) return decodeWith(QStringConverter::Utf8, view.sliced(3));
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8.decode(view);
  return utf8.hasError() ? AnsiToString(bytes) : text;
}

// How many of a file's first bytes are looked at before it is read whole.
constexpr int CheckedStartBytes = 512;

// UTF-16 text by its byte-order mark, of either byte order.
bool IsUtf16(const QByteArray& start) { return start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF"); }

// Whether the last code unit of UTF-16 text of an even length is the first
// half of a surrogate pair (D800-DBFF), whose second half is missing.
bool EndsInsideASurrogatePair(const QByteArray& bytes) {
  const qsizetype n = bytes.size();
  if (n < 4) return false;
  const auto byteAt = [&](qsizetype i) { return static_cast<unsigned>(static_cast<uint8_t>(bytes[i])); };
  const bool littleEndian = bytes.startsWith("\xFF\xFE");
  const unsigned unit = littleEndian ? (byteAt(n - 1) << 8 | byteAt(n - 2)) : (byteAt(n - 2) << 8 | byteAt(n - 1));
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// Whether the file's first bytes, after a byte-order mark, hold a zero
// character: text holds none, a file of zeros or a binary file does.
bool StartsWithZeroCharacter(const QByteArray& start) {
  if (IsUtf16(start)) {
    for (qsizetype i = 2; i + 1 < start.size(); i += 2)
      if (start[i] == 0 && start[i + 1] == 0) return true;
    return false;
  }
  return start.indexOf('\0', start.startsWith("\xEF\xBB\xBF") ? 3 : 0) >= 0;
}

// A missing file reads as empty, and so does anything but a regular file (a
// named pipe would hold the open until a writer came; no write gets through a
// folder). A file that may not be read, is larger than a settings file can be
// or does not start as text gives nothing and the reason, before it is read
// whole.
TIniBytes ReadIniBytesOnce(const QString& fileName) {
  TIniBytes read;
  const QFileInfo info(fileName);
  if (!info.exists() || !info.isFile()) return read;
  const auto refuse = [&](const QString& reason) {
    read.Error = Format(LoadResString(SIniFileNotRead), {fileName, reason});
  };
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.Size();
    if (size > MaxIniFileBytes) {
      refuse(Format(LoadResString(SIniFileTooLarge), {QString::number(size), QString::number(MaxIniFileBytes)}));
      return read;
    }
    const qsizetype head = static_cast<qsizetype>(std::min<int64_t>(size, CheckedStartBytes));
    read.Bytes.resize(head);
    file.ReadBuffer(read.Bytes.data(), head);
    if (StartsWithZeroCharacter(read.Bytes)) {
      read.Bytes.clear();
      refuse(LoadResString(SIniFileNotText));
      return read;
    }
    // Its last line would read with a replacement character for the byte
    // left, and be written back so.
    if (IsUtf16(read.Bytes) && size % 2 != 0) {
      read.Bytes.clear();
      refuse(LoadResString(SIniFileCutInACharacter));
      return read;
    }
    read.Bytes.resize(static_cast<qsizetype>(size));
    file.ReadBuffer(read.Bytes.data() + head, size - head);
    // Cut between the two halves of a surrogate pair: the same replacement
    // character would end it.
    if (IsUtf16(read.Bytes) && EndsInsideASurrogatePair(read.Bytes)) {
      read.Bytes.clear();
      refuse(LoadResString(SIniFileCutInACharacter));
      return read;
    }
    // Read whole: the stream notes it as read, by its descriptor, as it closes.
  } catch (const EStreamError& e) {
    read.Bytes.clear();
    refuse(QString::fromStdString(e.what()));
  }
  return read;
}

// The file's bytes as they were at one moment: a file another program put in
// its place during the read is read again, so that the file the guard then
// knows as read is the one whose bytes were read.
TIniBytes ReadIniBytes(const QString& fileName) {
  constexpr int kAttempts = 5;
  TIniBytes read;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const TDiskStamp before = TDiskStamp::Of(fileName);
    read = ReadIniBytesOnce(fileName);
    if (TDiskStamp::Of(fileName) == before) break;
  }
  return read;
}


QByteArray EncodeIniText(const QString& text, TIniEncoding encoding) {
  if (encoding == ieAnsi) return StringToAnsi(text);
  QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
  return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

// The whole file at once: the bytes go to a temporary file in the same folder,
// which then takes the old file's place, so a failed or interrupted write never
// leaves a cut settings file behind (another program may read it any moment).
void ReplaceFileBytes(const QString& fileName, const QByteArray& bytes) {
  WriteFileReplacing(fileName, [&bytes](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
}

}  // namespace

// ---- TCustomIniFile ------------------------------------------------------------

double ReadIniFloat(const TCustomIniFile& ini, const QString& section, const QString& key, double defaultValue) {
  QString text = ini.ReadString(section, key, QString());
  if (text.isEmpty()) return defaultValue;
  text.replace(u',', u'.');
  double value = 0;
  if (!TryStrToFloat(text, value) || !std::isfinite(value)) return defaultValue;
  return value;
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const {
  return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const {
  double value;
  return TryStrToFloat(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadDateTime(const QString& section, const QString& ident, double defaultValue) const {
  return ReadFloat(section, ident, defaultValue);
}

void TCustomIniFile::WriteDateTime(const QString& section, const QString& ident, double value) {
  WriteFloat(section, ident, value);
}

bool TCustomIniFile::SectionExists(const QString& section) const { return !ReadSection(section).isEmpty(); }

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const {
  return ReadSection(section).contains(ident, Qt::CaseInsensitive);
}

// ---- TMemIniFile ---------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString& fileName, TIniEncoding encoding)
    : TCustomIniFile(fileName), encoding_(encoding) {
  Reload();
}

void TMemIniFile::Clear() { content_ = Content(); }

void TMemIniFile::Reload() { Take(ReadIniBytes(FileName())); }

void TMemIniFile::Take(const TIniBytes& read) {
  readError_ = read.Error;
  content_ = Content::Parse(DecodeIniBytes(read.Bytes));
  base_ = content_;
}

void TMemIniFile::TakeFromFile(const QString& section, const QStringList& idents) {
  const TIniBytes read = ReadIniBytes(FileName());
  if (!read.Error.isEmpty()) return;
  const Content disk = Content::Parse(DecodeIniBytes(read.Bytes));
  for (const QString& ident : idents) {
    if (const QString* value = disk.Value(section, ident)) {
      content_.Write(section, ident, *value);
      base_.Write(section, ident, *value);
    } else {
      content_.Delete(section, ident);
      base_.Delete(section, ident);
    }
  }
}

TMemIniFile::Content TMemIniFile::Content::Parse(const QString& text) {
  Content content;
  Section* current = nullptr;
  auto addLine = [&](const QString& rawLine) {
    const QString line = Trim(rawLine);
    if (line.isEmpty()) return;
    if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
      const QString name = Trim(line.mid(1, line.size() - 2));
      current = content.FindSection(name);  // a repeated header continues its section
      if (!current) current = &content.sections.emplace_back(Section{name, {}});
      return;
    }
    // Lines before the first section belong to none: kept as they are, so
    // that a file written back loses none of them.
    if (!current) {
      content.preamble << line;
      return;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.startsWith(u';'))
      current->entries.push_back(Entry{QString(), line, false});
    else
      current->entries.push_back(Entry{Trim(line.left(eq)), Trim(line.mid(eq + 1)), true});
  };
  // Lines end with CRLF, LF or CR.
  qsizetype start = 0;
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (text[k] != u'\r' && text[k] != u'\n') continue;
    addLine(text.mid(start, k - start));
    if (text[k] == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') ++k;
    start = k + 1;
  }
  addLine(text.mid(start));
  return content;
}

QString TMemIniFile::Content::Compose() const {
  QString text;
  for (const QString& line : preamble) text += line + QLatin1String("\r\n");
  for (const Section& section : sections) {
    text += u'[' + section.name + QLatin1String("]\r\n");
    for (const Entry& e : section.entries)
      text += (e.isPair ? e.name + u'=' + e.value : e.value) + QLatin1String("\r\n");
    text += QLatin1String("\r\n");
  }
  return text;
}

namespace {

// A section's keys by name (in lower case), each with its values in file
// order (a file edited by hand may hold a key twice; the calls see the first),
// and the names in the order met.
struct TKeyValues {
  QHash<QString, std::vector<const QString*>> values;
  QStringList names;
};

template <typename TSection>
void AddKeys(const TSection* section, TKeyValues& keys, TKeyValues* names) {
  if (!section) return;
  for (const auto& e : section->entries) {
    if (!e.isPair) continue;
    const QString key = e.name.toLower();
    std::vector<const QString*>& values = keys.values[key];
    values.push_back(&e.value);
    if (names && values.size() == 1 && !names->values.contains(key)) {
      names->values[key];
      names->names << e.name;
    }
  }
}

}  // namespace

TMemIniFile::Content TMemIniFile::Merged(const Content& disk) const {
  Content merged = disk;
  QStringList sections;
  QSet<QString> seen;
  for (const auto* all : {&base_.sections, &content_.sections})
    for (const Section& s : *all)
      if (!seen.contains(s.name.toLower())) {
        seen.insert(s.name.toLower());
        sections << s.name;
      }
  for (const QString& name : sections) {
    const Section* read = base_.FindSection(name);
    const Section* here = content_.FindSection(name);
    if (read && here && read->entries == here->entries) continue;  // nothing changed in it
    TKeyValues was, is, names;
    AddKeys(read, was, &names);
    AddKeys(here, is, &names);
    for (const QString& ident : names.names) {
      const std::vector<const QString*>& before = was.values[ident.toLower()];
      const std::vector<const QString*>& now = is.values[ident.toLower()];
      // Read and gone here: this object erased them, the first ones first
      // (DeleteKey, EraseSection).
      const size_t gone = before.size() > now.size() ? before.size() - now.size() : 0;
      for (size_t i = 0; i < gone; ++i) merged.Delete(name, ident);
      if (now.empty()) continue;
      // Read with another value, this object changed. A key it did not read
      // goes in only where the file still lacks it: this object wrote down a
      // default or a value made without knowing the other program's, which
      // the other program gave the key since.
      const QString* readValue = before.size() > gone ? before[gone] : nullptr;
      if (readValue ? *readValue != *now.front() : !merged.Value(name, ident)) merged.Write(name, ident, *now.front());
    }
    // An erased section goes when nothing is left in it (another program's
    // keys written since stay, with their header).
    if (!here)
      std::erase_if(merged.sections, [&](const Section& s) { return SameName(s.name, name) && s.entries.empty(); });
  }
  return merged;
}

void TMemIniFile::UpdateFile() { WriteMerged(); }

QByteArray TMemIniFile::WriteMerged() {
  // Defaults written over a file that could not be read would lose it.
  if (!readError_.isEmpty()) throw EFCreateError(readError_.toStdString());
  // The other program's merge cannot come between this read and this
  // replacement, which would put a merge of older bytes over its write.
  const TMergeLock lock(FileName());
  // A writer that takes no such lock (a hand edit) may still replace the file
  // between the read and the replacement; the guard then refuses the
  // replacement and the file is read and merged again.
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    const TIniBytes now = ReadIniBytes(FileName());
    // What is there now may not be written over either.
    if (!now.Error.isEmpty()) throw EFCreateError(now.Error.toStdString());
    const QByteArray bytes = EncodeIniText(Merged(Content::Parse(DecodeIniBytes(now.Bytes))).Compose(), encoding_);
    try {
      ReplaceFileBytes(FileName(), bytes);
    } catch (const EFileRefused&) {
      if (attempt < kAttempts && FileChangedSinceKnown(FileName())) continue;
      throw;
    }
    // This object's changes are on disk. It keeps its own values: the ones
    // the program holds elsewhere too (read at its start), which it writes
    // back as they are; another program's value of such a key stays on disk.
    base_ = content_;
    return bytes;
  }
}

const TMemIniFile::Section* TMemIniFile::Content::FindSection(const QString& name) const {
  const auto it = std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return SameName(s.name, name); });
  return it == sections.end() ? nullptr : &*it;
}

TMemIniFile::Section* TMemIniFile::Content::FindSection(const QString& name) {
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::vector<TMemIniFile::Entry>::const_iterator TMemIniFile::FindEntry(const Section& section, const QString& ident) {
  return std::find_if(section.entries.begin(), section.entries.end(),
                      [&](const Entry& e) { return e.isPair && SameName(e.name, ident); });
}

const QString* TMemIniFile::Content::Value(const QString& section, const QString& ident) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  const auto it = FindEntry(*s, ident);
  return it == s->entries.end() ? nullptr : &it->value;
}

void TMemIniFile::Content::Write(const QString& section, const QString& ident, const QString& value) {
  Section* s = FindSection(section);
  if (!s) s = &sections.emplace_back(Section{section, {}});
  const auto it = FindEntry(*s, ident);
  if (it == s->entries.end())
    s->entries.push_back(Entry{ident, value, true});
  else
    s->entries[it - s->entries.begin()].value = value;
}

void TMemIniFile::Content::Delete(const QString& section, const QString& ident) {
  Section* s = FindSection(section);
  if (!s) return;
  const auto it = FindEntry(*s, ident);
  if (it != s->entries.end()) s->entries.erase(it);
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const {
  const QString* value = content_.Value(section, ident);
  return value ? *value : defaultValue;
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  content_.Write(section, ident, value);
}

QStringList TMemIniFile::ReadSection(const QString& section) const {
  QStringList names;
  if (const Section* s = content_.FindSection(section))
    for (const Entry& e : s->entries)
      if (e.isPair) names << e.name;
  return names;
}

QStringList TMemIniFile::ReadSections() const {
  QStringList names;
  for (const Section& s : content_.sections) names << s.name;
  return names;
}

QStringList TMemIniFile::ReadSectionValues(const QString& section) const {
  QStringList lines;
  if (const Section* s = content_.FindSection(section))
    for (const Entry& e : s->entries)
      if (e.isPair) lines << e.name + u'=' + e.value;
  return lines;
}

void TMemIniFile::EraseSection(const QString& section) {
  std::erase_if(content_.sections, [&](const Section& s) { return SameName(s.name, section); });
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident) { content_.Delete(section, ident); }

// ---- TIniFile ------------------------------------------------------------------

TIniFile::TIniFile(const QString& fileName, TIniEncoding encoding)
    : TCustomIniFile(fileName), data_(fileName, encoding) {
  Refresh();
}

void TIniFile::Refresh() const {
  TIniBytes read = ReadIniBytes(FileName());
  if (read.Bytes == lastBytes_ && read.Error == data_.ReadError()) return;
  data_.Take(read);
  lastBytes_ = std::move(read.Bytes);
}

void TIniFile::Store() {
  try {
    // The change merged into the file as it is at this moment; then the
    // object holds the file as written, as it does after every read.
    lastBytes_ = data_.WriteMerged();
    data_.Take(TIniBytes{lastBytes_, {}});
  } catch (const EStreamError&) {
    // Hold what the file holds.
    const TIniBytes read = ReadIniBytes(FileName());
    data_.Take(read);
    lastBytes_ = read.Bytes;
    std::string message = "Unable to write to " + FileName().toStdString();
    if (!read.Error.isEmpty()) message += ": " + read.Error.toStdString();
    throw EIniFileException(message);
  }
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const {
  Refresh();
  return data_.ReadString(section, ident, defaultValue);
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  Refresh();
  data_.WriteString(section, ident, value);
  Store();
}

QStringList TIniFile::ReadSection(const QString& section) const {
  Refresh();
  return data_.ReadSection(section);
}

QStringList TIniFile::ReadSections() const {
  Refresh();
  return data_.ReadSections();
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  Refresh();
  return data_.ReadSectionValues(section);
}

void TIniFile::EraseSection(const QString& section) {
  Refresh();
  if (!data_.ReadSections().contains(section, Qt::CaseInsensitive)) return;
  data_.EraseSection(section);
  Store();
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
  Refresh();
  if (!data_.ValueExists(section, ident)) return;
  data_.DeleteKey(section, ident);
  Store();
}
