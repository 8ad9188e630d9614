// The DXF writer: the reals' fixed form, the colour index, layers, block names,
// the texts and the entities left out for coordinates that are not finite.

#include "plan/dxf_writer.h"
#include "platform/rtl/streams.h"
#include "tests/support/patience.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QString>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace dxf_writer_test {

std::string Real(long double v) {
  char text[kDxfRealWidth];
  FormatDxfReal(v, text);
  return std::string(text, kDxfRealWidth);
}

// The same form built from the runtime's exactly rounded digits.
std::string ExactReal(long double v) {
  if (v == 0) return " 0.00000000000000E+0000";
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, 14);
  const std::string s(text, r.ptr);
  const size_t e = s.find('e');
  const int exponent = std::stoi(s.substr(e + 1));
  char exp[16];
  std::snprintf(exp, sizeof exp, "%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return std::string(v < 0 ? "-" : " ") + s.substr(0, e) + "E" + exp;
}

TEST(DxfReal, FixedScientificForm) {
  const struct {
    long double value;
    const char* text;
  } cases[] = {
      {-0.25L, "-2.50000000000000E-0001"},
      {1234.5L, " 1.23450000000000E+0003"},
      {0.0L, " 0.00000000000000E+0000"},
      {1.5L, " 1.50000000000000E+0000"},
      // The mantissa rounds up to 10: the carry moves into the exponent.
      {9.999999999999999L, " 1.00000000000000E+0001"},
      {-999999999999999.9L, "-1.00000000000000E+0015"},
      {0.1L, " 1.00000000000000E-0001"},
      {100000000.0L, " 1.00000000000000E+0008"},
      {123456789.123456789L, " 1.23456789123457E+0008"},
      {-1e-5L, "-1.00000000000000E-0005"},
      // Far beyond the exact powers of ten.
      {1e300L, " 1.00000000000000E+0300"},
      {-2.5e-300L, "-2.50000000000000E-0300"},
      {1e-4000L, " 1.00000000000000E-4000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Real(c.value), c.text);
  }
}

TEST(DxfReal, SameDigitsAsTheExactConversion) {
  // Coordinates of every size a plan has, and values a hair from a rounding tie
  // of the fifteenth digit, where a scaled conversion could round the wrong way.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  std::vector<long double> values;
  for (int i = 0; i < 20000; ++i) {
    const long double v = mantissa(random) * std::pow(10.0L, exponent(random));
    values.push_back(i % 2 ? -v : v);
  }
  for (int i = 0; i < 2000; ++i) {
    // d.dddddddddddddd5 +- a few units of the long double's last place.
    const long double tie = (1.0L + static_cast<long double>(i) * 1e-10L + 5e-15L) * std::pow(10.0L, i % 9);
    values.push_back(std::nextafter(tie, 0.0L));
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 100.0L * tie));
  }
  int wrong = 0;
  for (long double v : values) {
    if (Real(v) != ExactReal(v) && ++wrong <= 5) ADD_FAILURE() << Real(v) << " != " << ExactReal(v);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(AciColor, NearestIndex) {
  const struct {
    TColor color;  // 0x00BBGGRR
    int index;
  } cases[] = {
      {0x0000FF, 1},  // red
      {0x00FFFF, 2},  // yellow
      {0x00FF00, 3},  // green
      {0xFF0000, 5},  // blue
      // White is entry 7 and entry 255: the lower index wins.
      {0xFFFFFF, 7},
      {0x808080, 8},
      {0x000000, 250},
      // One level off the darker green of entry 94 (0, 127, 0).
      {0x008000, 94},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(NearestAciColor(c.color), c.index);
  }
}

// The palette as the DXF reader the suite checks its drawings with shows it:
// every entry is the reader's, and every one of its colours comes back as its
// own index (the lowest of equal entries), so a marker lands on the index a
// reader shows in its colour.
TEST(AciColor, EveryEntryIsTheReadersAndComesBackAsItsIndex) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("from ezdxf import colors\n"
                               "for c in colors.DXF_DEFAULT_COLORS: print(c >> 16, (c >> 8) & 255, c & 255)\n")});
  ASSERT_TRUE(python.waitForFinished(kPatienceMs));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 256);
  std::vector<TAciRgb> reader(256);
  for (int i = 0; i < 256; ++i) {
    const QStringList parts = lines[i].split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 3);
    reader[i] = TAciRgb{static_cast<uint8_t>(parts[0].toInt()), static_cast<uint8_t>(parts[1].toInt()),
                        static_cast<uint8_t>(parts[2].toInt())};
  }
  const auto same = [](const TAciRgb& a, const TAciRgb& b) { return a.R == b.R && a.G == b.G && a.B == b.B; };
  for (int i = 1; i <= 255; ++i) {
    SCOPED_TRACE(i);
    const TAciRgb rgb = AciColorRgb(i);
    EXPECT_TRUE(same(rgb, reader[i])) << int(rgb.R) << "," << int(rgb.G) << "," << int(rgb.B);
    int lowest = i;
    for (int j = 1; j < i; ++j)
      if (same(reader[j], reader[i])) {
        lowest = j;
        break;
      }
    const TColor color = static_cast<TColor>(reader[i].R | (reader[i].G << 8) | (reader[i].B << 16));
    EXPECT_EQ(NearestAciColor(color), lowest);
  }
  EXPECT_TRUE(same(AciColorRgb(0), TAciRgb{})) << "no entry outside 1 .. 255";
  EXPECT_TRUE(same(AciColorRgb(256), TAciRgb{}));
}

TEST(DxfWriter, LayerNumbers) {
  TMemoryStream plain, byColor;
  TDxfWriter a(plain, false), b(byColor, true);
  EXPECT_EQ(a.DxfLayerNumber(dcBaseLine, 5), 0);
  EXPECT_EQ(a.DxfLayerNumber(dcProfile, 8), 1);
  EXPECT_EQ(a.DxfLayerNumber(dcMarker, 30), 2);
  EXPECT_EQ(a.DxfLayerNumber(dcMarker, 40), 2);
  // By colour: in the order the marker colours first appear.
  EXPECT_EQ(b.DxfLayerNumber(dcMarker, 30), 2);
  EXPECT_EQ(b.DxfLayerNumber(dcMarker, 1), 3);
  EXPECT_EQ(b.DxfLayerNumber(dcMarker, 30), 2);
  EXPECT_EQ(b.DxfLayerNumber(dcBaseLine, 30), 0);
  EXPECT_EQ(b.DxfLayerNumber(dcProfile, 77), 1);
  EXPECT_EQ(b.DxfLayerNumber(dcMarker, 77), 4);
  EXPECT_EQ(b.DxfLayerNumber(dcMarker, 1), 3);
}

TEST(DxfWriter, EntitiesAndBlocksAsText) {
  TMemoryStream stream;
  TDxfWriter w(stream, false);
  w.BeginBlock("*S", 1, 2);
  w.DxfWriteLine(8, dcProfile, 1, 2, 3, -4);
  w.DxfWriteLine3D(3, dcMarker, 0, 0, -1, 1, 1, -2);
  w.DxfWritePoint(2, dcMarker, 0.5L, 0, 0);
  w.DxfWriteCircle(1, dcMarker, 1, 1, -0.25L, 0.1L, 0);
  w.DxfWriteText(1, dcMarker, 1.1L, 1, -0.25L, 0.2L, QStringLiteral("pipe"));
  w.EndBlock();
  w.WriteInsert("*S", 1, 2);
  w.Flush();
  const char* expected =
      "0\r\nBLOCK\r\n8\r\n0\r\n2\r\n*S\r\n70\r\n1\r\n10\r\n 1.00000000000000E+0000\r\n"
      "20\r\n 2.00000000000000E+0000\r\n30\r\n0\r\n"
      "0\r\nLINE\r\n8\r\n1\r\n62\r\n8\r\n10\r\n 1.00000000000000E+0000\r\n20\r\n 2.00000000000000E+0000\r\n"
      "11\r\n 3.00000000000000E+0000\r\n21\r\n-4.00000000000000E+0000\r\n30\r\n0\r\n31\r\n0\r\n"
      "0\r\nLINE\r\n8\r\n2\r\n62\r\n3\r\n10\r\n 0.00000000000000E+0000\r\n20\r\n 0.00000000000000E+0000\r\n"
      "11\r\n 1.00000000000000E+0000\r\n21\r\n 1.00000000000000E+0000\r\n30\r\n-1.00000000000000E+0000\r\n"
      "31\r\n-2.00000000000000E+0000\r\n"
      "0\r\nPOINT\r\n8\r\n2\r\n62\r\n2\r\n10\r\n 5.00000000000000E-0001\r\n20\r\n 0.00000000000000E+0000\r\n"
      "30\r\n 0.00000000000000E+0000\r\n"
      "0\r\nCIRCLE\r\n8\r\n2\r\n62\r\n1\r\n39\r\n0\r\n10\r\n 1.00000000000000E+0000\r\n"
      "20\r\n 1.00000000000000E+0000\r\n30\r\n-2.50000000000000E-0001\r\n40\r\n 1.00000000000000E-0001\r\n"
      "0\r\nTEXT\r\n8\r\n2\r\n62\r\n1\r\n10\r\n 1.10000000000000E+0000\r\n20\r\n 1.00000000000000E+0000\r\n"
      "30\r\n-2.50000000000000E-0001\r\n40\r\n 2.00000000000000E-0001\r\n1\r\npipe\r\n"
      "0\r\nENDBLK\r\n8\r\n0\r\n"
      "0\r\nINSERT\r\n8\r\n0\r\n2\r\n*S\r\n10\r\n 1.00000000000000E+0000\r\n20\r\n 2.00000000000000E+0000\r\n"
      "30\r\n0\r\n";
  EXPECT_EQ(stream.Bytes().toStdString(), expected);
}

TEST(DxfWriter, TextsKeepToOneLineInTheCodePage) {
  const struct {
    QString text;
    QByteArray written;
  } cases[] = {
      {QStringLiteral("one\r\ntwo"), "one  two"},
      {QStringLiteral("tab\there\x0b\x7f"), "tab here  "},
      {QString(QChar(0x85)) + QStringLiteral("x"), " x"},  // a C1 control (next line)
      {QStringLiteral("caf\u00e9 \u20ac"), "caf\xe9 \x80"},
      {QStringLiteral("\u03a9 \U0001F600"), "? ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    TMemoryStream stream;
    TDxfWriter w(stream, false);
    w.DxfWriteText(1, dcMarker, 0, 0, 0, 0.2L, c.text);
    w.Flush();
    const QByteArray bytes = stream.Bytes();
    EXPECT_TRUE(bytes.endsWith("\r\n1\r\n" + c.written + "\r\n")) << bytes.toStdString();
    EXPECT_EQ(bytes.count('\n'), 16);
    EXPECT_EQ(bytes.count('\r'), 16);
  }
}

TEST(DxfWriter, BlockNamesReadersAccept) {
  TMemoryStream stream;
  TDxfWriter w(stream, false);
  const struct {
    QString wanted;
    QByteArray name;
  } cases[] = {
      {QStringLiteral("*Site1"), "*Site1"},
      {QStringLiteral("*A/B"), "*A_B"},
      // The same name again, and again in other letter case.
      {QStringLiteral("*A/B"), "*A_B_2"},
      {QStringLiteral("*a\\b"), "*a_b_3"},
      {QStringLiteral("*:;?=<>\"`|"), "*_________"},
      {QStringLiteral("**x*"), "*_x_"},
      {QStringLiteral("*line\nbreak"), "*line_break"},
      {QStringLiteral("*\u03a9"), "*_"},
      // A bare "*" is no name; "*_" is taken by now.
      {QStringLiteral("*"), "*__2"},
      {QStringLiteral("*"), "*__3"},
      {QStringLiteral("*Stra\u00dfe 1"), "*Stra\xdf" "e 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted.toStdString());
    EXPECT_EQ(w.UniqueBlockName(c.wanted), c.name);
  }
}

TEST(DxfWriter, EntitiesWithCoordinatesNotFiniteAreLeftOutAndCounted) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double inf = std::numeric_limits<long double>::infinity();
  TMemoryStream stream;
  TDxfWriter w(stream, false);
  w.DxfWriteLine(8, dcProfile, 0, 0, nan, 1);
  w.DxfWriteLine3D(8, dcMarker, 0, 0, 0, 1, 1, -inf);
  w.DxfWritePoint(2, dcMarker, inf, 0, 0);
  w.DxfWriteCircle(1, dcMarker, 0, 0, nan, 0.1L, 0);
  w.DxfWriteText(1, dcMarker, 0, nan, 0, 0.2L, QStringLiteral("x"));
  w.WriteInsert("*S", nan, 0);
  w.Flush();
  EXPECT_EQ(w.Omitted(), 6);
  EXPECT_EQ(stream.Size(), 0);

  // A track of five points whose middle one is damaged: the two lines that
  // touch it go, the other two stay.
  const std::vector<long double> x = {0, 1, nan, 3, 4}, y = {0, 1, 2, 3, 4};
  w.DxfWriteTrack(8, dcProfile, x, y);
  w.Flush();
  EXPECT_EQ(w.Omitted(), 8);
  EXPECT_EQ(stream.Bytes().count("\r\nLINE\r\n"), 2);
  EXPECT_FALSE(stream.Bytes().contains("NAN"));
  EXPECT_FALSE(stream.Bytes().contains("nan"));
}

TEST(DxfWriter, TrackOfNPointsWritesNMinusOneLines) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{7}}) {
    SCOPED_TRACE(n);
    std::vector<long double> x(n), y(n);
    for (size_t i = 0; i < n; ++i) x[i] = y[i] = static_cast<long double>(i);
    TMemoryStream stream;
    TDxfWriter w(stream, false);
    w.DxfWriteTrack(8, dcProfile, x, y);
    w.Flush();
    EXPECT_EQ(stream.Bytes().count("\r\nLINE\r\n"), n > 0 ? static_cast<qsizetype>(n - 1) : 0);
  }
}

TEST(DxfWriter, TrackIsTheLinesBetweenItsPoints) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const std::vector<long double> x = {nan, 0, 1.5L, -2, nan, 4, 5, 6e7L}, y = {0, 0, 2, 3.25L, 4, 1e-3L, nan, -6};
  for (bool byColour : {false, true}) {
    SCOPED_TRACE(byColour);
    TMemoryStream track, lines;
    TDxfWriter a(track, byColour), b(lines, byColour);
    a.DxfWriteTrack(8, dcMarker, x, y);
    for (size_t i = 1; i < x.size(); ++i) b.DxfWriteLine(8, dcMarker, x[i - 1], y[i - 1], x[i], y[i]);
    a.Flush();
    b.Flush();
    EXPECT_EQ(track.Bytes(), lines.Bytes());
    EXPECT_EQ(a.Omitted(), 5);
    EXPECT_EQ(a.Omitted(), b.Omitted());
    EXPECT_EQ(track.Bytes().count("\r\nLINE\r\n"), 2);
  }
}

}  // namespace dxf_writer_test
