// The engine's tagged binary filer: the bytes each value is written as, what
// the reader accepts, and damaged values (cut, overlong, malformed UTF-8).

#include "engine3d/virtual_filers.h"
#include "platform/rtl/extended.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace binary_filer_test {

// Checks the filer's byte format from both sides. Written runs a TBinaryWriter over a memory
// stream and returns the bytes, which are compared with hex literals or handed to a TBinaryReader;
// other tests give the reader bytes made by hand. A value opens with a one-byte tag that selects
// its form, followed by any length and payload, low byte first. The stream position after a read
// shows how much was consumed, and input that is cut short or of the wrong kind must end in
// EReadError.
QByteArray Written(const std::function<void(TBinaryWriter&)>& write) {
  TMemoryStream stream;
  TBinaryWriter writer(stream);
  write(writer);
  return stream.Bytes();
}

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so a mistyped
// literal silently gives shorter data.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

TEST(BinaryFiler, IntegersTakeTheShortestFormAndReadBackSignExtended) {
  struct Case {
    int32_t value;
    const char* bytes;
  };
  // The rows sit on both sides of each limit. Tags 02, 03 and 04 carry one, two and four signed
  // bytes: 127 fits in one, but 128 would read back as -128 there and so takes two, stored as 80
  // 00.
  const Case cases[] = {
      {0, "0200"},
      {127, "027f"},
      {-128, "0280"},
      {128, "038000"},
      {-129, "037fff"},
      {32767, "03ff7f"},
      {-32768, "030080"},
      {32768, "0400800000"},
      {-32769, "04ff7fffff"},
      {std::numeric_limits<int32_t>::max(), "04ffffff7f"},
      {std::numeric_limits<int32_t>::min(), "0400000080"},
  };
  for (const Case& c : cases) {
    const QByteArray bytes = Written([&](TBinaryWriter& w) { w.WriteInteger(c.value); });
    EXPECT_EQ(bytes.toHex(), QByteArray(c.bytes)) << c.value;
    TMemoryStream stream(bytes);
    TBinaryReader reader(stream);
    EXPECT_EQ(reader.ReadInteger(), c.value);
    // The reader must stop exactly at the end of the value, or whatever follows in a stream would
    // be misread.
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

TEST(BinaryFiler, BooleansListsAndWideStringsHaveTheirTags) {
  // For a boolean the tag is the whole value; no payload byte follows.
  EXPECT_EQ(Written([](TBinaryWriter& w) { w.WriteBoolean(true); }).toHex(), "09");
  EXPECT_EQ(Written([](TBinaryWriter& w) { w.WriteBoolean(false); }).toHex(), "08");
  EXPECT_EQ(Written([](TBinaryWriter& w) {
              w.WriteListBegin();
              w.WriteListEnd();
            }).toHex(),
            "0100");
  EXPECT_EQ(Written([](TBinaryWriter& w) { w.WriteString(QString()); }).toHex(), "1200000000");
  // The length after tag 12 counts UTF-16 units, not bytes: 5 for this text, followed by 10 bytes.
  EXPECT_EQ(Written([](TBinaryWriter& w) { w.WriteString(QString::fromUtf8("Grüße")); }).toHex(),
            "120500000047007200fc00df006500");
}

// The short form has a single length byte, so 255 (ff) is its limit. One byte more needs tag 0c
// with a four-byte length, where 256 is 00 01 00 00.
TEST(BinaryFiler, AnsiStringsSwitchToTheLongFormAt256Bytes) {
  const QByteArray short255(255, 'a');
  const QByteArray long256(256, 'b');
  const QByteArray a = Written([&](TBinaryWriter& w) { w.WriteAnsiString(short255); });
  ASSERT_EQ(a.size(), 2 + 255);
  EXPECT_EQ(a.left(2).toHex(), "06ff");
  const QByteArray b = Written([&](TBinaryWriter& w) { w.WriteAnsiString(long256); });
  ASSERT_EQ(b.size(), 5 + 256);
  EXPECT_EQ(b.left(5).toHex(), "0c00010000");
  // Reading both from one stream shows that the first read ends right at the second value's tag.
  TMemoryStream stream(a + b);
  TBinaryReader reader(stream);
  EXPECT_EQ(reader.ReadString(), QString(short255));
  EXPECT_EQ(reader.ReadString(), QString(long256));
}

// Builds a value from its ten raw bytes, for NaN bit patterns that have no literal.
long double FromBytes(const std::array<uint8_t, 10>& bytes) { return BytesToExtended(bytes.data()); }

// Values are compared as bytes, because a NaN is unequal even to itself and -0.0 equals 0.0, so ==
// would reject good results and miss a lost sign. Going through ExtendedToBytes also keeps the
// padding of a long double out of the comparison.
TEST(BinaryFiler, FloatsKeepEveryExtendedValueBitForBit) {
  const std::vector<long double> values = {
      0.0L,
      -0.0L,
      1.0L / 3.0L,
      -2.5e4000L,
      std::numeric_limits<long double>::denorm_min(),
      std::numeric_limits<long double>::min() / 3,
      std::numeric_limits<long double>::max(),
      std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(),
      // A quiet NaN with a payload, and a negative signalling one.
      FromBytes({0x21, 0x43, 0x65, 0x87, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0x7F}),
      FromBytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF}),
  };
  for (long double value : values) {
    std::array<uint8_t, 10> expected{};
    ExtendedToBytes(value, expected.data());
    const QByteArray bytes = Written([&](TBinaryWriter& w) { w.WriteFloat(value); });
    // One tag byte plus the ten bytes of the extended value.
    ASSERT_EQ(bytes.size(), 11);
    EXPECT_EQ(uint8_t(bytes[0]), 5);
    EXPECT_EQ(std::memcmp(bytes.constData() + 1, expected.data(), 10), 0) << bytes.toHex().constData();
    TMemoryStream stream(bytes);
    TBinaryReader reader(stream);
    const long double back = reader.ReadFloat();
    std::array<uint8_t, 10> read{};
    ExtendedToBytes(back, read.data());
    EXPECT_EQ(read, expected) << bytes.toHex().constData();
  }
}

TEST(BinaryFiler, ReadStringAcceptsEveryTextForm) {
  struct Case {
    const char* bytes;
    QString text;
  };
  // Tags 06 and 0c hold code page bytes, 12 holds UTF-16 and 14 holds UTF-8. The length after 14
  // counts bytes: the four bytes f0 9f 98 80 become two UTF-16 units. In the 0c row, 80 and 9f
  // must give € and Ÿ, where Latin-1 has control characters.
  const Case cases[] = {
      {"06024ae9", QString::fromUtf8("Jé")},      // code page byte E9
      {"0600", QString()},                         // empty short form
      {"0c0300000080419f", QString::fromUtf8("€AŸ")},  // the code page's own table
      {"120200000041000104", QString::fromUtf8("AЁ")},
      {"1404000000f09f9880", QString::fromUtf16(u"\U0001F600")},  // surrogate pair
      {"1402000000c3a9", QString::fromUtf8("é")},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(Hex(c.bytes));
    TBinaryReader reader(stream);
    EXPECT_EQ(reader.ReadString(), c.text) << c.bytes;
    EXPECT_EQ(stream.Position(), stream.Size()) << c.bytes;
  }
}

TEST(BinaryFiler, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* utf8;
    std::u16string text;
  };
  // A sequence that is complete in form but not allowed, such as c0 80, gives one replacement
  // character in all, not one per byte; stray continuation bytes give one each. A broken sequence
  // ends before the byte that does not fit, which is then decoded afresh: e2 28 a1 keeps its "("
  // between two replacements.
  const Case cases[] = {
      {"41c3", u"A\uFFFD"},                        // cut at the end
      {"c080", u"\uFFFD"},                         // overlong NUL
      {"e08080", u"\uFFFD"},                       // overlong three bytes
      {"eda080", u"\uFFFD"},                       // a surrogate
      {"80bf", u"\uFFFD\uFFFD"},                   // stray continuation bytes
      {"e228a1", u"\uFFFD(\uFFFD"},                // a missing continuation byte
      {"f4908080", u"\uFFFD"},                     // past U+10FFFF
      {"f888808080", u"\uFFFD"},                   // five-byte form
      {"fc8480808080", u"\uFFFD"},                 // six-byte form
      {"fe41ff", u"\uFFFDA\uFFFD"},
      {"f09f98", u"\uFFFD"},                       // a cut four-byte sequence
  };
  for (const Case& c : cases) {
    const QByteArray utf8 = Hex(c.utf8);
    EXPECT_EQ(DecodeFilerUtf8(utf8), QString::fromStdU16String(c.text)) << c.utf8;
    QByteArray value = Hex("14");
    const int32_t length = static_cast<int32_t>(utf8.size());
    // The length is copied as it lies in memory, so this matches the low-byte-first format on a
    // little-endian machine. It counts UTF-8 bytes, not characters.
    value.append(reinterpret_cast<const char*>(&length), 4);
    TMemoryStream stream(value + utf8);
    TBinaryReader reader(stream);
    EXPECT_EQ(reader.ReadString(), QString::fromStdU16String(c.text)) << c.utf8;
  }
}

TEST(BinaryFiler, AValueOfAnotherKindIsAReadTypeError) {
  struct Case {
    const char* bytes;
    std::function<void(TBinaryReader&)> read;
  };
  const Case cases[] = {
      {"09", [](TBinaryReader& r) { r.ReadInteger(); }},
      {"0201", [](TBinaryReader& r) { r.ReadBoolean(); }},
      {"0201", [](TBinaryReader& r) { r.ReadString(); }},
      {"0600", [](TBinaryReader& r) { r.ReadFloat(); }},
      {"00", [](TBinaryReader& r) { r.ReadListBegin(); }},
      {"01", [](TBinaryReader& r) { r.ReadListEnd(); }},
      {"0700", [](TBinaryReader& r) { r.ReadString(); }},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(Hex(c.bytes));
    TBinaryReader reader(stream);
    try {
      c.read(reader);
      ADD_FAILURE() << c.bytes << " was read";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "TBinaryReader, read type error");
      // The tag is consumed before the kind is checked, and the payload is left unread. Trying
      // another kind after the error would therefore need the position set back first.
      EXPECT_EQ(stream.Position(), 1) << "the stream is past the tag";
    }
  }
}

TEST(BinaryFiler, NextValueAndEndOfListLeaveTheStreamWhereItWas) {
  // The bytes are list begin (01), true (09), the integer 7 (02 07) and list end (00).
  TMemoryStream stream(Hex("0109020700"));
  TBinaryReader reader(stream);
  EXPECT_EQ(reader.NextValue(), vaList);
  EXPECT_EQ(stream.Position(), 0);
  reader.ReadListBegin();
  EXPECT_FALSE(reader.EndOfList());
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_EQ(reader.ReadInteger(), 7);
  EXPECT_TRUE(reader.EndOfList());
  // Four bytes are used so far; EndOfList saw the closing 00 at position 4 without taking it. Once
  // ReadListEnd takes it the stream is at its end, and even peeking must raise.
  EXPECT_EQ(stream.Position(), 4);
  reader.ReadListEnd();
  EXPECT_THROW(reader.NextValue(), EReadError);
}

TEST(BinaryFiler, EveryCutValueRaisesReadError) {
  const QByteArray all = Written([](TBinaryWriter& w) {
    w.WriteInteger(-5);
    w.WriteInteger(1000);
    w.WriteInteger(100000);
    w.WriteFloat(2.5L);
    w.WriteString(QStringLiteral("wide"));
    w.WriteAnsiString("ansi");
    // 300 bytes force the long form, so both forms of the byte string are cut as well.
    w.WriteAnsiString(QByteArray(300, 'x'));
  });
  using Read = std::function<void(TBinaryReader&)>;
  const Read integer = [](TBinaryReader& r) { r.ReadInteger(); };
  const Read text = [](TBinaryReader& r) { r.ReadString(); };
  // Must list the reads in the order of the writes above; the three string forms share ReadString.
  const std::vector<Read> reads = {integer, integer, integer, [](TBinaryReader& r) { r.ReadFloat(); }, text, text, text};
  // Cut inside each value: everything before it reads, the cut one raises.
  TMemoryStream whole(all);
  // The uncut pass records where each value ends, so the cuts need no hard-coded sizes.
  std::vector<int64_t> ends;
  {
    TBinaryReader reader(whole);
    for (const Read& read : reads) {
      read(reader);
      ends.push_back(whole.Position());
    }
  }
  int64_t start = 0;
  for (size_t v = 0; v < reads.size(); ++v) {
    // Cuts run from the bare start, where even the tag is missing, to one byte short of the end.
    // The integer -5 takes two bytes, so it is cut at 0 and at 1.
    for (int64_t cut = start; cut < ends[v]; ++cut) {
      TMemoryStream stream(all.left(cut));
      TBinaryReader reader(stream);
      // The earlier values are whole and must read without an error, so the exception expected
      // next belongs to value v.
      for (size_t before = 0; before < v; ++before) reads[before](reader);
      EXPECT_THROW(reads[v](reader), EReadError) << "value " << v << " cut at " << cut;
    }
    start = ends[v];
  }
}

TEST(BinaryFiler, ImpossibleStringLengthsRaiseBeforeAllocating) {
  // The lengths are huge, negative or a little too long for the data. 12 00 00 00 80 is the
  // smallest 32-bit integer, and doubling it to get bytes would wrap to 0 in 32 bits. 12 03 00 00
  // 00 promises three UTF-16 units, yet only two follow.
  for (const char* bytes : {"0cffffff7f", "0cffffffff", "12ffffff7f", "1200000080", "14ffffff7f", "14feffffff",
                            "1203000000410042", "0605414243"}) {
    TMemoryStream stream(Hex(bytes));
    TBinaryReader reader(stream);
    EXPECT_THROW(reader.ReadString(), EReadError) << bytes;
  }
}

TEST(BinaryFiler, StringListsKeepTheirIntegers) {
  const TStringsLines lines = {{QStringLiteral("one"), 1}, {QString(), -70000}, {QStringLiteral("drei"), 0}};
  struct Case {
    const TStringsLines* written;
    bool storeObjects;
    TStringsLines expected;
  };
  const TStringsLines withoutObjects = {{QStringLiteral("one"), 0}, {QString(), 0}, {QStringLiteral("drei"), 0}};
  // Without storeObjects the integers come back as 0, and a null list is written as one that reads
  // back empty.
  const Case cases[] = {{&lines, true, lines}, {&lines, false, withoutObjects}, {nullptr, true, {}}};
  for (const Case& c : cases) {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    writer.WriteTStrings(c.written, c.storeObjects);
    stream.SetPosition(0);
    TBinaryReader reader(stream);
    // The old line must be gone afterwards: reading replaces the contents and does not append.
    TStringsLines read = {{QStringLiteral("old"), 9}};
    reader.ReadTStrings(read);
    EXPECT_EQ(read, c.expected);
    EXPECT_EQ(stream.Position(), stream.Size());
  }
  // A count that cannot be there, and a cut list, leave the lines as they were.
  for (const char* bytes : {"0902ff", "0904ffffff7f", "0902030601610201"}) {
    // The bytes are a flag, a count, then text and integer for each line. The last row promises
    // three lines and ends after the first ("a", 1), so a line already read must not reach the
    // caller's list before the whole list is in.
    TMemoryStream stream(Hex(bytes));
    TBinaryReader reader(stream);
    TStringsLines read = {{QStringLiteral("old"), 9}};
    EXPECT_THROW(reader.ReadTStrings(read), EReadError) << bytes;
    EXPECT_EQ(read, (TStringsLines{{QStringLiteral("old"), 9}}));
  }
}

}  // namespace binary_filer_test
