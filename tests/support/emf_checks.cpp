/*
 * Reads enhanced metafiles back as bytes and checks them with gtest expectations. Records walks
 * the file from its start and yields views that hold offsets, not copies, so OfType, CreatedHandle
 * and ExpectWellFormed go back to the same byte array for the contents. ConvertToSvg takes the
 * other path: it writes the bytes to a temporary folder, runs a converter and an XML checker over
 * them, and returns the SVG text for the caller to search, with colours spelled by SvgColor.
 */
#include "tests/support/emf_checks.h"

#include "platform/ui/metafile.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

namespace emf_checks {

// Copied with memcpy because the offset need not be aligned for the type. The bounds are the
// caller's duty: at + 4 must not exceed the array's size.
uint32_t U32At(const QByteArray& b, qsizetype at) {
  uint32_t v = 0;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}

int32_t I32At(const QByteArray& b, qsizetype at) { return static_cast<int32_t>(U32At(b, at)); }

int16_t I16At(const QByteArray& b, qsizetype at) {
  int16_t v = 0;
  std::memcpy(&v, b.constData() + at, 2);
  return v;
}

std::vector<TRecordView> Records(const QByteArray& file) {
  std::vector<TRecordView> out;
  qsizetype at = 0;
  // Type and size take 8 bytes, so a shorter tail is not read as a record; the check after the
  // loop reports it.
  while (at + 8 <= file.size()) {
    const TRecordView r{U32At(file, at), static_cast<uint32_t>(at), U32At(file, at + 4)};
    EXPECT_TRUE(r.Size >= 8 && r.Size % 4 == 0) << "record " << out.size() << " type " << r.Type << " size " << r.Size;
    // Stopping here keeps the walk finite, since a size of 0 would never advance it. The caller
    // gets the records before the bad one.
    if (r.Size < 8 || r.Size % 4 != 0 || at + r.Size > file.size()) {
      ADD_FAILURE() << "record " << out.size() << " runs past the end";
      return out;
    }
    out.push_back(r);
    at += r.Size;
  }
  EXPECT_EQ(at, file.size()) << "bytes left after the last record";
  return out;
}

std::vector<TRecordView> OfType(const QByteArray& file, uint32_t type) {
  std::vector<TRecordView> out;
  for (const TRecordView& r : Records(file))
    if (r.Type == type) out.push_back(r);
  return out;
}

uint32_t CreatedHandle(const QByteArray& file, const TRecordView& r) {
  switch (r.Type) {
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW: return U32At(file, r.Offset + 8);
    default: return 0;
  }
}

void ExpectWellFormed(const QByteArray& file, const QString& description) {
  const std::vector<TRecordView> records = Records(file);
  // Fatal, because front() and back() below need records to exist.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records.front().Type, uint32_t{EMR_HEADER});
  EXPECT_EQ(records.front().Offset, 0u);
  EXPECT_EQ(U32At(file, 40), 0x464D4520u);
  EXPECT_EQ(U32At(file, 44), 0x00010000u);
  EXPECT_EQ(U32At(file, 48), static_cast<uint32_t>(file.size()));
  EXPECT_EQ(U32At(file, 52), static_cast<uint32_t>(records.size()));
  EXPECT_EQ(records.back().Type, uint32_t{EMR_EOF});
  EXPECT_EQ(records.back().Size, 20u);
  // The last four bytes of the 20-byte end record repeat its size.
  EXPECT_EQ(U32At(file, records.back().Offset + 16), 20u);
  const uint32_t chars = U32At(file, 60), offset = U32At(file, 64);
  // The count is in UTF-16 units of two bytes: the description "abc" with its two closing nulls
  // gives 5 units, 10 bytes, which must lie inside the header record.
  ASSERT_LE(offset + chars * 2, records.front().Size);
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + offset), chars);
  EXPECT_EQ(text, description + QString(2, QChar(0)));
  // The handle table: index 0 and every index a record creates, no more.
  uint32_t highest = 0;
  for (const TRecordView& r : records) highest = std::max(highest, CreatedHandle(file, r));
  // The count is the low 16 bits of this word. Records creating handles 1, 2 and 3 require 4; a
  // file that creates none requires 1.
  EXPECT_EQ(uint32_t{static_cast<uint16_t>(U32At(file, 56))}, highest + 1);
}

QString Tool(const char* name) {
  const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
  EXPECT_FALSE(path.isEmpty()) << name << " is not installed (scripts/setup.sh installs emf2svg and libxml2-utils)";
  return path;
}

QString ConvertToSvg(const QByteArray& emf) {
  QTemporaryDir dir;
  EXPECT_TRUE(dir.isValid());
  const QString emfName = dir.filePath(QStringLiteral("drawing.emf")), svgName = dir.filePath(QStringLiteral("drawing.svg"));
  QFile out(emfName);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(emf);
  out.close();
  const QString converter = Tool("emf2svg-conv"), checker = Tool("xmllint");
  if (converter.isEmpty() || checker.isEmpty()) return QString();
  QProcess convert;
  convert.start(converter, {QStringLiteral("-i"), emfName, QStringLiteral("-o"), svgName});
  EXPECT_TRUE(convert.waitForFinished(kPatienceMs));
  EXPECT_EQ(convert.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
  QProcess check;
  check.start(checker, {QStringLiteral("--noout"), svgName});
  EXPECT_TRUE(check.waitForFinished(kPatienceMs));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
  QFile svg(svgName);
  // The text must be read before dir goes out of scope, which deletes the folder.
  if (convert.exitCode() != 0 || check.exitCode() != 0 || !svg.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(svg.readAll());
}

// Red is the lowest byte: 0x00FF8000 gives "#0080FF".
std::string SvgColor(TColor c) {
  const auto rgb = static_cast<uint32_t>(c);
  return QString::asprintf("#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF).toStdString();
}

}  // namespace emf_checks
