// The shared routines of the project model: key=value lines, micro-unit number
// text, strict decimal integers, azimuths, counting files, the bitmap-size guard,
// '.'-separated fixed text and KML-order colour text.

#include "project/project_routines.h"

#include "platform/rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <limits>
#include <string>

namespace {

// The key is the text before the first '=' with a to z upper-cased, and the value is the rest,
// unchanged. Without an '=' the whole line is the key, which is how a section line such as [SITE]
// comes through. An '=' in first place separates nothing: "=x" gives the key "=X" and no value.
TEST(ProjectRoutines, SplitKeyValueAtTheFirstEqualsSign) {
  const struct {
    const char16_t* line;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {u"title=Site 2", u"TITLE", u"Site 2"},
      {u"[SITE]", u"[SITE]", u""},
      {u"=x", u"=X", u""},
      {u"a=b=c", u"A", u"b=c"},
      {u" Key = v ", u" KEY ", u" v "},  // nothing trimmed
      {u"Name=", u"NAME", u""},
      {u"", u"", u""},
      {u"ä=Ö", u"ä", u"Ö"},  // only ASCII letters change case
  };
  for (const auto& c : cases) {
    // Both results start as "old", so a case that expects an empty value fails if the routine
    // leaves its output untouched.
    QString key = QStringLiteral("old"), value = QStringLiteral("old");
    SplitKeyValue(QString::fromUtf16(c.line), key, value);
    EXPECT_EQ(key, QString::fromUtf16(c.key)) << QString::fromUtf16(c.line).toStdString();
    EXPECT_EQ(value, QString::fromUtf16(c.value)) << QString::fromUtf16(c.line).toStdString();
  }
}

TEST(ProjectRoutines, MicroUnitTextRoundTripsInSixtyFourBits) {
  const struct {
    long double x;
    const char* text;
  } written[] = {
      {0.01L, "10000"},  {-1.5L, "-1500000"}, {0, "0"},
      {0.0000005L, "0"},  // half a micro-unit: to even
      {0.0000015L, "2"},  {5000, "5000000000"},  // past 32 bits
      {-123456.789012L, "-123456789012"},
  };
  for (const auto& w : written) {
    EXPECT_EQ(FloatToMicroStr(w.x), QString::fromLatin1(w.text)) << double(w.x);
    // The tolerance covers what rounding to whole micro-units loses: 0.0000005 is written as "0"
    // and reads back as 0, half a micro-unit off.
    EXPECT_NEAR(double(MicroStrToFloat(QString::fromLatin1(w.text))), double(w.x), 1e-6) << w.text;
  }
  EXPECT_EQ(MicroStrToFloat(QStringLiteral("-1500000")), -1.5L);
  EXPECT_EQ(MicroStrToFloat(QStringLiteral("5000000000")), 5000);
  EXPECT_EQ(MicroStrToFloat(QStringLiteral("+7")), 0.000007L);
  // The lowest 64-bit integer still reads; 9223372036854775808, one past the highest, is among the
  // refused texts below.
  EXPECT_EQ(MicroStrToFloat(QStringLiteral("-9223372036854775808")), -9223372036854.775808L);

  // Only an optional sign and decimal digits are accepted: no blanks, point, exponent or
  // hexadecimal prefix, and not an empty text or a lone sign.
  for (const char* bad : {"", "1.5", "1e6", " 1", "1 ", "$FF", "0x10", "-", "9223372036854775808", "12a"})
    EXPECT_THROW(MicroStrToFloat(QString::fromLatin1(bad)), EConvertError) << bad;
}

TEST(ProjectRoutines, DecimalIntegersFitThirtyTwoBits) {
  EXPECT_EQ(StrToDecimalInt32(QStringLiteral("2147483647")), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(StrToDecimalInt32(QStringLiteral("-2147483648")), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(StrToDecimalInt32(QStringLiteral("-0")), 0);
  EXPECT_EQ(StrToDecimalInt32(QStringLiteral("007")), 7);
  // One past either end of the range, a number far too long, a sign without digits, a trailing
  // character, and a digit that is not ASCII.
  for (const char* bad : {"2147483648", "-2147483649", "99999999999999999999", "+", "1_", "٣"}) {
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it must
    // quote the refused text in full.
    try {
      StrToDecimalInt32(QString::fromUtf8(bad));
      ADD_FAILURE() << bad << " was accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(bad)));
    }
  }
}

// A turn is 36000000 units, so -9000000 becomes 27000000. Values from 0 up are returned as they
// are, even past a full turn: 63000000 is not reduced.
TEST(ProjectRoutines, NormalizeAzimuthAddsOneTurnToNegatives) {
  EXPECT_EQ(NormalizeAzimuth(-9000000), 27000000);
  EXPECT_EQ(NormalizeAzimuth(-0.5L), 35999999.5L);
  EXPECT_EQ(NormalizeAzimuth(0), 0);
  EXPECT_EQ(NormalizeAzimuth(63000000), 63000000);
}

TEST(ProjectRoutines, CountFilesMatchesStarAndQuestionMark) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"a.mp3dmodel", "bb.mp3dmodel", "c.MP3DMODEL", "a.mp3dmodel.bak", "[x].png", ".hidden.png"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.mp3dmodel")));
  // The link's target is never created. The folder above and this link both fit *.mp3dmodel by
  // name, so the count of 2 proves that entries are checked for being files, not just matched.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("dangling.mp3dmodel"))));

  const struct {
    const char* mask;
    int count;
  } cases[] = {
      {"*.mp3dmodel", 2},  // not the folder, the dangling link or another letter case
      {"?.mp3dmodel", 1},
      {"*", 6},
      {"*.*", 6},
      {"[x].png", 1},  // brackets are plain characters
      {"[a-z].png", 0},
      {"*.png", 2},
      {"a*", 2},
      {"*model*", 3},
      {"???", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CountFilesInFolder(dir.path(), QString::fromLatin1(c.mask)), c.count) << c.mask;
  // A folder that does not exist counts 0, and so does an empty folder name, which QDir by itself
  // would take as the current folder.
  EXPECT_EQ(CountFilesInFolder(dir.filePath(QStringLiteral("none")), QStringLiteral("*")), 0);
  EXPECT_EQ(CountFilesInFolder(QString(), QStringLiteral("*")), 0);
}

// Two limits apply together: neither side may exceed 32000, and the area may not exceed 750000000
// pixels. 32000 x 23437 is 749984000 and passes; one more row makes 750016000 and fails.
TEST(ProjectRoutines, BitmapSizeGuard) {
  const struct {
    int64_t w, h;
    bool allowed;
  } cases[] = {
      {32000, 23437, true}, {32000, 23438, false}, {32001, 1, false}, {1, 32001, false},
      {25000, 30000, true},  // exactly 750000000
      {30000, 25001, false}, {32000, 32000, false}, {0, 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBitmapSizeAllowed(c.w, c.h), c.allowed) << c.w << " x " << c.h;
}

// The machine's and the toolkit's locale say ',' for decimals; the text still
// has '.'.
TEST(ProjectRoutines, FloatToStrDotWritesADotUnderACommaLocale) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string savedC = std::setlocale(LC_NUMERIC, nullptr);
  const QLocale savedQt;
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    int precision, digits;
    long double value;
    const char* text;
  } cases[] = {
      {10, 2, 1234.5L, "1234.50"},
      {10, 2, -0.125L, "-0.13"},  // half away from zero
      {15, 8, 55.75L, "55.75000000"},
  };
  for (const auto& c : cases) {
    // Starts with old text to show that the result replaces the buffer's content and is not
    // appended to it.
    QByteArray text = "old";
    FloatToStrDot(c.precision, c.digits, text, c.value);
    EXPECT_EQ(text, QByteArray(c.text)) << double(c.value);
  }
  // Both locales are process-wide, so they are put back for the tests that run after this one.
  QLocale::setDefault(savedQt);
  std::setlocale(LC_NUMERIC, savedC.c_str());
}

// TColor keeps red in its lowest byte, so the text is the value's own six hexadecimal digits,
// padded with zeros: 0x00010203 gives "010203".
TEST(ProjectRoutines, ColorToHexBGRWritesBlueGreenRed) {
  const struct {
    TColor colour;
    const char* text;
  } cases[] = {
      {clRed, "0000FF"}, {clBlue, "FF0000"}, {0x00123456, "123456"}, {0x00010203, "010203"}, {clWhite, "FFFFFF"}, {clBlack, "000000"},
  };
  for (const auto& c : cases) {
    QString text;
    ColorToHexBGR(c.colour, text);
    EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.colour;
  }
}

// Whole numbers count as true unless they are zero, with a sign allowed, and the words true and
// false are taken in any of the tested letter cases.
TEST(ProjectRoutines, BooleanTextOfTheProjectFile) {
  const struct {
    const char* text;
    bool value;
  } accepted[] = {{"0", false}, {"-1", true}, {"1", true}, {"+7", true}, {"-0", false},
                  {"True", true}, {"TRUE", true}, {"false", false}, {"False", false}};
  for (const auto& c : accepted) EXPECT_EQ(StrToBoolValue(QString::fromLatin1(c.text)), c.value) << c.text;
  // 2147483648 is refused because numbers must fit 32 bits, although it is not zero; "Truth" shows
  // that the whole word must match.
  for (const char* text : {"", "yes", " 1", "1.0", "Truth", "2147483648"})
    EXPECT_THROW(StrToBoolValue(QString::fromLatin1(text)), EConvertError) << text;
}

// A leading backslash means the project file's folder, and the other backslashes become slashes.
// Absolute and empty names stay as they are. A project name without a folder gives a relative
// result: "\pic.jpg" becomes "pic.jpg".
TEST(ProjectRoutines, NamesResolvedAgainstTheProjectFolder) {
  const struct {
    const char* project;
    const char* name;
    const char* resolved;
  } cases[] = {{"/data/survey/p.mpsgpr", "\\pic.jpg", "/data/survey/pic.jpg"},
               {"/data/survey/p.mpsgpr", "\\SLICES\\s.png", "/data/survey/SLICES/s.png"},
               {"/data/survey/p.mpsgpr", "/other/pic.jpg", "/other/pic.jpg"},
               {"/data/survey/p.mpsgpr", "", ""},
               {"p.mpsgpr", "\\pic.jpg", "pic.jpg"}};
  for (const auto& c : cases)
    EXPECT_EQ(ResolveProjectPath(QString::fromLatin1(c.project), QString::fromLatin1(c.name)),
              QString::fromLatin1(c.resolved))
        << c.project << " " << c.name;
}

}  // namespace
