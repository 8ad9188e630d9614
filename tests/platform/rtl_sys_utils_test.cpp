/*
 * Pins down the text conversions of the runtime with tables of inputs and exact results. Each text
 * goes through the variants of its conversion, the one that reports success, the one with a
 * default and the one that throws, and they must agree on what is valid. A missing value in a
 * table means that the text has to be refused. A helper class puts the process under a numeric
 * locale with a decimal comma, to show that number texts do not depend on it. The last test covers
 * trimming, case and comparison, where only ASCII letters change case.
 */
#include "platform/rtl/sys_utils.h"
#include "tests/support/patience.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

TEST(RtlSysUtils, IntegerText) {
  EXPECT_EQ(IntToStr(0), "0");
  // The minimum is written as a subtraction because 2147483648 does not fit an int, so its
  // negation would be of a wider type.
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  // An 8-bit value has to come out as a number, not as the character with that code.
  EXPECT_EQ(IntToStr(uint8_t{200}), "200");
  // The digit count is a minimum: 255 is padded to four digits, while ABCDEF is not cut to two.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  // A 16-bit -1 is widened to 32 bits with its sign and so gives eight digits, not four; a 64-bit
  // value gives up to sixteen.
  EXPECT_EQ(IntToHex(int16_t{-1}, 0), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-2}, 0), "FFFFFFFFFFFFFFFE");
  EXPECT_EQ(IntToHex(uint64_t{0}, 0), "0");
}

TEST(RtlSysUtils, StrToInt) {
  // Decimal texts must fit the signed range, but hexadecimal ones may use all 32 bits and are
  // taken as a bit pattern: $80000000 is the minimum and $FFFFFFFF is -1, while $100000000 needs a
  // 33rd bit and fails. Spaces are accepted only in front, and a tab nowhere.
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"0", 0},
      {"123", 123},
      {"-123", -123},
      {"+7", 7},
      {"   42", 42},
      {"007", 7},
      {"$FF", 255},
      {"$ff", 255},
      {"0x1F", 31},
      {"0X1f", 31},
      {"x10", 16},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$100000000", std::nullopt},
      {"42 ", std::nullopt},
      {"4 2", std::nullopt},
      {"- 4", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"abc", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"+", std::nullopt},
      {"--1", std::nullopt},
      {"$G", std::nullopt},
      {"\t5", std::nullopt},
      {"１２", std::nullopt},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(c.text);
    // No case converts to 12345, so a success that forgets to store its result is caught as surely
    // as a failure that overwrites the output.
    int v = 12345;
    EXPECT_EQ(TryStrToInt(text, v), c.value.has_value());
    EXPECT_EQ(StrToIntDef(text, -99), c.value.value_or(-99));
    if (c.value) {
      EXPECT_EQ(v, *c.value);
      EXPECT_EQ(StrToInt(text), *c.value);
    } else {
      EXPECT_EQ(v, 12345) << "a failed conversion leaves the output alone";
      try {
        StrToInt(text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        // The message quotes the text exactly as it was given, leading spaces and all.
        EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
      }
    }
  }
}

TEST(RtlSysUtils, StrToInt64) {
  // The same limits at 64 bits: sixteen F digits are the pattern of -1, and a seventeenth digit
  // fails. 2147483648, refused by the 32-bit conversion, is an ordinary value here.
  const struct {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"2147483648", 2147483648},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"0x7FFFFFFFFFFFFFFF", std::numeric_limits<int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"$10000000000000000", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t v = 0;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.value.has_value());
    EXPECT_EQ(StrToInt64Def(c.text, 77), c.value.value_or(77));
    if (c.value)
      EXPECT_EQ(StrToInt64(c.text), *c.value);
    else
      EXPECT_THROW(StrToInt64(c.text), EConvertError);
  }
}

TEST(RtlSysUtils, StrToFloat) {
  const long double inf = std::numeric_limits<long double>::infinity();
  // Spaces are allowed on both sides here, unlike for integers. 1e400 needs the range of an
  // extended long double, as it is too large for a double. Too small a number becomes 0, but too
  // large a one is refused and does not turn into infinity, which is reached only by writing INF.
  const struct {
    const char* text;
    std::optional<long double> value;
  } cases[] = {
      {"1.5", 1.5L},
      {"  1.5  ", 1.5L},
      {"-2.5e3", -2500.0L},
      {"1E-3", 0.001L},
      {"+3", 3.0L},
      {".5", 0.5L},
      {"5.", 5.0L},
      {"0.1", 0.1L},
      {"1e400", 1e400L},
      {"1e-5000", 0.0L},
      {"INF", inf},
      {"-inf", -inf},
      {"1e5000", std::nullopt},
      {"1,5", std::nullopt},
      {"1.5.2", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"abc", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"0x10", std::nullopt},
      {"infinity", std::nullopt},
      {"1 000", std::nullopt},
      {"\t1.5", std::nullopt},
      {"1.5x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    long double v = 42;
    EXPECT_EQ(TryStrToFloat(text, v), c.value.has_value());
    EXPECT_EQ(StrToFloatDef(text, -1), c.value.value_or(-1));
    if (c.value) {
      EXPECT_EQ(v, *c.value);
      EXPECT_EQ(StrToFloat(text), *c.value);
    } else {
      try {
        StrToFloat(text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
      }
    }
  }
  // NaN is not equal even to itself, so it cannot stand in the table, whose results are compared
  // for equality.
  long double nan = 0;
  EXPECT_TRUE(TryStrToFloat("NAN", nan));
  EXPECT_TRUE(std::isnan(nan));
  double d = 0;
  EXPECT_TRUE(TryStrToFloat(" 0.1", d));
  EXPECT_EQ(d, 0.1);
}

TEST(RtlSysUtils, FloatTextRoundTripsThroughFloatToStr) {
  for (const double v : {0.1, -2.5, 1e15, 1e-5, 123456.789, 6.02214076e23, -1.25e-300}) {
    SCOPED_TRACE(v);
    // The comparison is made after narrowing to double: the long double nearest to the text "0.1"
    // is not the value the double 0.1 holds, though it rounds to it.
    EXPECT_EQ(static_cast<double>(StrToFloat(FloatToStr(v))), v);
  }
}

// The machine's locale must not change the decimal separator. Uses an installed
// locale with a ',' separator, or builds one into a temporary folder.
class CommaLocale {
public:
  CommaLocale() {
    // Called with null, setlocale only reports the current name. It is copied into a string at
    // once, because later calls may overwrite the returned storage.
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de_DE"})
      if (std::setlocale(LC_NUMERIC, name)) {
        Check();
        return;
      }
    // Without the locale's source there is nothing to build from; the object then stays inactive
    // and the test using it is skipped.
    if (!dir_.isValid() || !QFile::exists("/usr/share/i18n/locales/de_DE")) return;
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", dir_.filePath("de_DE.UTF-8")});
    if (!localedef.waitForFinished(kPatienceMs) || localedef.exitCode() != 0) return;
    // The C library looks for locales in the folder named by LOCPATH, so the variable has to be
    // set before the setlocale call that asks for the new one.
    setenv("LOCPATH", QFile::encodeName(dir_.path()).constData(), 1);
    usesLocPath_ = true;
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) Check();
  }
  // This body runs before the members are destroyed, so the old locale is back in force before the
  // temporary folder is removed.
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (usesLocPath_) unsetenv("LOCPATH");
  }
  bool active() const { return active_; }

private:
  // Looks at the separator really in force and does not trust the locale's name, so it has to be
  // called after setlocale has succeeded.
  void Check() { active_ = std::string(std::localeconv()->decimal_point) == ","; }

  std::string saved_;
  QTemporaryDir dir_;
  bool usesLocPath_ = false;
  bool active_ = false;
};

TEST(RtlSysUtils, DecimalSeparatorIgnoresTheLocale) {
  CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a ',' decimal separator";
  // Proves that the locale took effect: strtod stops at the '.' and returns 1.0. Without this the
  // checks below would pass under any locale and show nothing.
  ASSERT_EQ(std::strtod("1.5", nullptr), 1.0) << "the C library now reads ',' decimals";

  EXPECT_EQ(StrToFloat("1.5"), 1.5L);
  EXPECT_EQ(StrToFloat("-2.25e2"), -225.0L);
  long double v;
  EXPECT_FALSE(TryStrToFloat("1,5", v));
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  // The comma appears only as the thousands separator, with the point still before the decimals.
  // The %e form below has 15 significant digits and a three-digit exponent, unlike C's printf.
  EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 2), "1,234.50");
  EXPECT_EQ(Format("%.2f|%e|%g", {2.5, 2.5, 2.5}), "2.50|2.50000000000000E+000|2.5");
}

TEST(RtlSysUtils, TrimAndCase) {
  // Control characters such as 0x01 and 0x1F are trimmed along with blanks, since everything up to
  // the space counts.
  EXPECT_EQ(Trim(QString(" \t\r\n abc \x01\x1F ")), "abc");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(Trim(QString::fromUtf8("\u00A0x\u00A0")), QString::fromUtf8("\u00A0x\u00A0")) << "only characters <= ' '";
  EXPECT_EQ(Trim("   "), "");

  EXPECT_EQ(UpperCase(QString::fromUtf8("abc-xyzé")), QString::fromUtf8("ABC-XYZé"));
  EXPECT_EQ(LowerCase(QString::fromUtf8("ABC-XYZÉ")), QString::fromUtf8("abc-xyzÉ"));

  EXPECT_TRUE(SameText("Section", "SECTION"));
  EXPECT_FALSE(SameText("Section", "Sections"));
  EXPECT_FALSE(SameText(QString::fromUtf8("é"), QString::fromUtf8("É")));
  // Letters are compared in upper case: 'a' counts as 'A' (0x41) and so sorts before '_' (0x5F),
  // although lower-case 'a' (0x61) would come after it. When one text begins the other, the
  // shorter sorts first.
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0}, {"abc", "abd", -1}, {"b", "A", 1}, {"ab", "abc", -1}, {"abc", "AB", 1},
      {"", "", 0},       {"a_", "A", 1},     {"_", "a", 1},  // '_' (0x5F) sorts after the upper-case letters
  };
  for (const auto& c : cases) {
    const int r = CompareText(c.a, c.b);
    // Only the sign of the result is compared, so its size may be anything.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

}  // namespace
