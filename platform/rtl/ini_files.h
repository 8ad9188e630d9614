#pragma once
// Settings files: "[Section]" headers and "key=value" lines. Files are written as
// UTF-16LE with a BOM and CRLF line ends (or as 8-bit ANSI text when asked); a
// file without a BOM is an old 8-bit file, read as UTF-8 when it is valid UTF-8
// and as the ANSI code page otherwise. Section and key names compare without
// case and keep their order; keys and values lose surrounding blanks when read.
// Comment lines (';'), lines without '=' and any line before the first section
// are kept as they are, and written back. A missing file reads as empty and is created by
// the first write; anything but a regular file (a folder, a named pipe) reads as
// empty too. A file that is there but cannot be read as settings (one that may
// not be read, larger than MaxIniFileBytes, with a zero character among its
// first bytes: no text holds one, or UTF-16 text cut short inside its last
// character: an odd number of bytes, or the first half of a surrogate pair
// last) is refused before it is read whole: it
// reads as empty, ReadError() says why, and it is never written over.
// Numbers use '.' as the decimal separator.
//
// TMemIniFile keeps the file in memory and replaces it on UpdateFile(). Both
// programs write the settings files they share while the other runs, so a
// write merges rather than replaces what the object read: UpdateFile reads the
// file again, puts the changes this object made since it last read or wrote
// the file (a value changed, a key or section erased) over what the file holds
// now, and keeps every other key as the file holds it, whoever wrote it. The
// read, the merge and the replacement are one step that no other merge enters,
// of this program or the other (TMergeLock, replacing_file.h), however close
// together the two write; a merge that cannot be made so is not made. A key
// the object did not read and wrote (a default written down) goes in only
// where the file still lacks it: a value the other program gave that key
// meanwhile is kept.
// TIniFile writes every change to disk at once and, before each call, rereads the
// file when its bytes changed, so several objects on one file see each other's
// writes (as the system's profile calls do).
// Neither is thread-safe.

#include "platform/rtl/resource_strings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <vector>

RESOURCESTRING(SIniFileNotRead, "The settings file \"%s\" cannot be read: %s\r\n"
                                "Its settings are not used, and the file is left as it is.");
RESOURCESTRING(SIniFileTooLarge, "it holds %s bytes, more than a settings file can (%s).");
RESOURCESTRING(SIniFileNotText, "it is not text (a zero character among its first bytes).");
RESOURCESTRING(SIniFileCutInACharacter,
               "it ends inside a character (UTF-16 text cut short within its last character).");

// The largest settings file read: many times the largest the programs write
// (a language module of every text, a few hundred kilobytes).
inline constexpr int64_t MaxIniFileBytes = int64_t{4} << 20;

enum TIniEncoding : uint8_t { ieUTF16, ieAnsi };

// A settings file's bytes as read, or why it was refused (then no bytes).
struct TIniBytes {
  QByteArray Bytes;
  QString Error;
};

// A change that TIniFile could not write to disk.
class EIniFileException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TCustomIniFile {
public:
  explicit TCustomIniFile(const QString& fileName) : fileName_(fileName) {}
  virtual ~TCustomIniFile() = default;

  const QString& FileName() const { return fileName_; }

  virtual QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const = 0;
  virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;
  // Key names of a section, in file order.
  virtual QStringList ReadSection(const QString& section) const = 0;
  virtual QStringList ReadSections() const = 0;
  // "name=value" lines of a section.
  virtual QStringList ReadSectionValues(const QString& section) const = 0;
  virtual void EraseSection(const QString& section) = 0;
  virtual void DeleteKey(const QString& section, const QString& ident) = 0;
  virtual void UpdateFile() = 0;

  // Decimal or hex ("$1F", "0x1F"); the default when missing or not a number.
  int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
  void WriteInteger(const QString& section, const QString& ident, int value);
  // The default when missing or not a number.
  double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;
  void WriteFloat(const QString& section, const QString& ident, double value);
  // Any non-zero integer is true; written as "1"/"0".
  bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
  void WriteBool(const QString& section, const QString& ident, bool value);
  // Days since 1899-12-30, stored as a float.
  double ReadDateTime(const QString& section, const QString& ident, double defaultValue) const;
  void WriteDateTime(const QString& section, const QString& ident, double value);

  // A section exists when it holds at least one key.
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;

private:
  QString fileName_;
};

// A real written with '.' or ',' as the decimal separator (files written on
// machines of either convention); an empty or unconvertible text, or a value
// that is not finite, gives the default.
double ReadIniFloat(const TCustomIniFile& ini, const QString& section, const QString& key, double defaultValue);

class TMemIniFile : public TCustomIniFile {
public:
  // Reads the whole file now; `encoding` is the one UpdateFile writes.
  explicit TMemIniFile(const QString& fileName, TIniEncoding encoding = ieUTF16);

  QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const override;
  void WriteString(const QString& section, const QString& ident, const QString& value) override;
  QStringList ReadSection(const QString& section) const override;
  QStringList ReadSections() const override;
  QStringList ReadSectionValues(const QString& section) const override;
  void EraseSection(const QString& section) override;
  void DeleteKey(const QString& section, const QString& ident) override;
  // Reads the file again and writes it whole with this object's changes put
  // in (see above): to a temporary file beside it, renamed over the old one (a
  // symbolic link is followed, the old file's permissions kept), while no
  // other merge of a file in its folder runs (TMergeLock). A file a writer
  // that takes no such lock replaces between the read and the write is read
  // and merged again. The object keeps its own values, not the other
  // program's (Reload and TakeFromFile take those): a program holds what it
  // read at its start elsewhere too and writes it back as it is, which is no
  // change; what it changes from now on is measured from what it holds now.
  // EFCreateError, with the old file untouched, when it cannot be written;
  // with ReadError() when the file was refused when read first, and with the
  // reason when it is refused now (a file read in part is never written over)
  // or when the other program's merge kept this one out.
  void UpdateFile() override;

  TIniEncoding Encoding() const { return encoding_; }
  // Erases every section: UpdateFile erases the keys read, and keeps those
  // another program wrote since.
  void Clear();
  // Rereads the file (a missing file gives an empty INI); changes not written
  // are dropped.
  void Reload();
  // Takes these keys of section as the file holds them now, here and as read
  // (a key the file lacks is removed): the other program's values, which
  // UpdateFile then writes only when this object changes them again. Nothing
  // changes when the file cannot be read now.
  void TakeFromFile(const QString& section, const QStringList& idents);
  // Why the file as last read was refused, naming it: empty when it was read
  // or is missing.
  const QString& ReadError() const { return readError_; }

private:
  friend class TIniFile;
  void Take(const TIniBytes& read);
  // UpdateFile: the bytes written.
  QByteArray WriteMerged();

  struct Entry {
    QString name;
    QString value;
    bool isPair = true;  // false: a comment or a line without '=', kept as `value`
    bool operator==(const Entry&) const = default;
  };
  struct Section {
    QString name;
    std::vector<Entry> entries;
  };
  // A file's lines: sections and keys in file order.
  struct Content {
    QStringList preamble;  // the lines before the first section
    std::vector<Section> sections;

    static Content Parse(const QString& text);
    QString Compose() const;
    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    // The value of a key; nullptr when there is none.
    const QString* Value(const QString& section, const QString& ident) const;
    void Write(const QString& section, const QString& ident, const QString& value);
    void Delete(const QString& section, const QString& ident);
  };
  static std::vector<Entry>::const_iterator FindEntry(const Section& section, const QString& ident);
  // disk with the changes from base_ to content_ put in.
  Content Merged(const Content& disk) const;

  TIniEncoding encoding_;
  QString readError_;
  Content content_;
  Content base_;  // the file as last read or written: what this object's changes are measured from
};

class TIniFile : public TCustomIniFile {
public:
  explicit TIniFile(const QString& fileName, TIniEncoding encoding = ieUTF16);

  QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const override;
  // Writes through; EIniFileException "Unable to write to <file>" when the file
  // cannot be written (followed by the reason when it was refused), and then
  // the object holds what the file holds.
  void WriteString(const QString& section, const QString& ident, const QString& value) override;
  QStringList ReadSection(const QString& section) const override;
  QStringList ReadSections() const override;
  QStringList ReadSectionValues(const QString& section) const override;
  void EraseSection(const QString& section) override;
  void DeleteKey(const QString& section, const QString& ident) override;
  // Every change is on disk already.
  void UpdateFile() override {}

private:
  void Refresh() const;
  void Store();

  mutable TMemIniFile data_;
  mutable QByteArray lastBytes_;  // the file as last read or written
};
