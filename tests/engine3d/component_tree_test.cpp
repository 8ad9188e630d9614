// The component stream as a tree: every kind of value through binary -> text
// -> binary, the text's shape, and damaged binary and text refused with a
// read error that says what was wrong.

#include "engine3d/component_tree.h"
#include "platform/rtl/streams.h"
#include "tests/engine3d/read_error_of.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <limits>
#include <string>
#include <vector>

namespace component_tree_test {

// The shared sample for the round trip and the text test. The round trip reads properties 3, 9, 22
// and 24 by position, so a new entry belongs at the end of the list or those indexes must move
// with it. The text test looks for the exact wording of most of these values.
TStreamObject EveryKindOfValue() {
  TStreamObject root;
  root.ClassName = QStringLiteral("TRootThing");
  root.Name = QStringLiteral("Root1");
  TStreamValue collection;
  collection.Type = vaCollection;
  // Two items, the first with two properties and the second with none, so that an item without
  // contents also has to survive both directions.
  collection.Items = {{{QStringLiteral("Width"), TStreamValue::OfInteger(3)},
                       {QStringLiteral("Caption"), TStreamValue::OfString(QStringLiteral("it's"))}},
                      {}};
  TStreamValue emptyCollection;
  emptyCollection.Type = vaCollection;
  TStreamValue list;
  list.Type = vaList;
  // The list mixes a plain string, a string with letters outside ASCII and an integer, since each
  // element carries its own type. The nested list further down reuses it beside an empty one.
  list.List = {TStreamValue::OfString(QStringLiteral("Depth")), TStreamValue::OfString(QStringLiteral("T\u00f6\u00f6")),
               TStreamValue::OfInteger(7)};
  TStreamValue emptyList;
  emptyList.Type = vaList;
  TStreamValue nestedList;
  nestedList.Type = vaList;
  nestedList.List = {list, emptyList};
  // The integers need one, two and four bytes. The 300 letters of Long are more than a one-byte
  // length can count, and the empty string, set, binary value, list and collection cover the forms
  // with no contents.
  root.Properties = {
      {QStringLiteral("Small"), TStreamValue::OfInteger(-5)},
      {QStringLiteral("Middle"), TStreamValue::OfInteger(1000)},
      {QStringLiteral("Large"), TStreamValue::OfInteger(std::numeric_limits<int32_t>::min())},
      {QStringLiteral("Exact"), TStreamValue::OfExtended(0.1L)},
      {QStringLiteral("Whole"), TStreamValue::OfExtended(2.0L)},
      {QStringLiteral("Single"), TStreamValue::OfSingle(0.3f)},
      {QStringLiteral("Huge"), TStreamValue::OfSingle(3e30f)},
      {QStringLiteral("Short"), TStreamValue::OfString(QStringLiteral("plain 'quoted'"))},
      {QStringLiteral("Long"), TStreamValue::OfString(QString(300, u'x'))},
      {QStringLiteral("Accented"), TStreamValue::OfString(QStringLiteral("d\u00e9j\u00e0\r\nvu"))},
      {QStringLiteral("Wide"), TStreamValue::OfString(QStringLiteral("\u65e5\u672c"))},
      {QStringLiteral("Empty"), TStreamValue::OfString(QString())},
      {QStringLiteral("Style"), TStreamValue::OfIdent(QStringLiteral("lsOmni"))},
      {QStringLiteral("On"), TStreamValue::OfBoolean(true)},
      {QStringLiteral("Off"), TStreamValue::OfBoolean(false)},
      {QStringLiteral("Link"), TStreamValue::OfNil()},
      {QStringLiteral("Options"), TStreamValue::OfSet({QStringLiteral("pooEffects"), QStringLiteral("pooObjects")})},
      {QStringLiteral("NoOptions"), TStreamValue::OfSet({})},
      {QStringLiteral("Position.Coordinates"), TStreamValue::OfBinary(QByteArray::fromHex(
                                                   "000080400000a0400000c0400000803f0102030405060708090a0b0c0d0e0f"
                                                   "101112131415161718191a1b1c1d1e1f20"))},
      {QStringLiteral("Nothing"), TStreamValue::OfBinary(QByteArray())},
      {QStringLiteral("Items"), collection},
      {QStringLiteral("NoItems"), emptyCollection},
      {QStringLiteral("Lines.Strings"), list},
      {QStringLiteral("NoLines"), emptyList},
      {QStringLiteral("Nested"), nestedList},
  };
  TStreamObject child;
  child.ClassName = QStringLiteral("TChildThing");
  child.Name = QStringLiteral("Child1");
  // An object without a name, two levels down: the text must leave out the name and the colon and
  // still read back as an empty name.
  TStreamObject nameless;
  nameless.ClassName = QStringLiteral("TChildThing");
  child.Children.push_back(nameless);
  root.Children.push_back(child);
  return root;
}

QByteArray Binary(const TStreamObject& object) {
  TMemoryStream stream;
  WriteComponentStream(stream, object);
  return stream.Bytes();
}

QByteArray BinaryToText(const QByteArray& binary) {
  TMemoryStream input(binary);
  TMemoryStream output;
  ObjectBinaryToText(input, output);
  return output.Bytes();
}

QByteArray TextToBinary(const QByteArray& text) {
  TMemoryStream input(text);
  TMemoryStream output;
  ObjectTextToBinary(input, output);
  return output.Bytes();
}

using engine_test_support::ReadErrorOf;

}  // namespace component_tree_test

namespace ctt = component_tree_test;

// The text in between must keep each value's type as well as its amount, or the second binary
// would differ. Comparing as hexadecimal makes a failure readable.
TEST(ComponentTree, BinaryToTextToBinaryGivesBackTheSameBytes) {
  const QByteArray binary = ctt::Binary(ctt::EveryKindOfValue());
  const QByteArray text = ctt::BinaryToText(binary);
  EXPECT_EQ(ctt::TextToBinary(text).toHex().toStdString(), binary.toHex().toStdString()) << text.toStdString();

  TMemoryStream again(binary);
  const TStreamObject read = ReadComponentStream(again);
  // The reader must stop exactly at the end of the root object, with nothing left over.
  EXPECT_EQ(again.Position(), again.Size());
  EXPECT_EQ(read.Properties.size(), ctt::EveryKindOfValue().Properties.size());
  // Compared exactly, not within a tolerance: an extended value may lose no digit in the stream.
  EXPECT_EQ(read.Properties[3].Value.Extended, 0.1L);
  EXPECT_EQ(read.Properties[9].Value.Text, QStringLiteral("d\u00e9j\u00e0\r\nvu"));
  EXPECT_EQ(read.Children[0].Children[0].Name, QString());
  // A list: tag 1, its tagged values, a 0 byte.
  const TStreamValue& lines = read.Properties[22].Value;
  // The first string has tag 06 and a one-byte length of 5. The second has tag 14 and a four-byte
  // length of 5, which counts UTF-8 bytes and not its three letters: 54, c3b6, c3b6. The integer 7
  // follows as 02 07.
  EXPECT_EQ(StreamValueBytes(lines).toHex().toStdString(), "01" "06054465707468" "140500000054c3b6c3b6" "0207" "00");
  ASSERT_EQ(lines.List.size(), 3u);
  EXPECT_EQ(lines.List[1].Text, QStringLiteral("T\u00f6\u00f6"));
  EXPECT_EQ(read.Properties[24].Value.List.size(), 2u);
  // An empty list inside a list must stay an element of its own, although the end of the inner
  // list and that of the outer one are the same 0 byte.
  EXPECT_TRUE(read.Properties[24].Value.List[1].List.empty());
}

// Each form tells the reader the type again: 2.0 keeps its decimals so as not to become an
// integer, and the s marks a single. Characters outside printable ASCII stand outside the quotes
// as decimal codes, so the letter with code 233 becomes #233 and a line break #13#10. Binary data
// is broken after 32 bytes, so the 48 bytes of Position.Coordinates fill one line and a half.
TEST(ComponentTree, TextShowsEachValueInItsOwnForm) {
  const QString text = QString::fromUtf8(ctt::BinaryToText(ctt::Binary(ctt::EveryKindOfValue())));
  // Each piece is searched for with its indentation and line end, so a change of layout fails here
  // just as a change of value does. The order of the pieces in the text is not tested.
  for (const char* line : {"object Root1: TRootThing\n", "  Small = -5\n", "  Large = -2147483648\n",
                           "  Exact = 0.1\n", "  Whole = 2.0\n", "  Single = 0.3s\n", "  Huge = 3e+30s\n",
                           "  Short = 'plain ''quoted'''\n", "  Accented = 'd'#233'j'#224#13#10'vu'\n",
                           "  Wide = #26085#26412\n", "  Empty = ''\n", "  Style = lsOmni\n", "  On = True\n",
                           "  Off = False\n", "  Link = nil\n", "  Options = [pooEffects, pooObjects]\n",
                           "  NoOptions = []\n",
                           "  Position.Coordinates = {\n"
                           "    000080400000A0400000C0400000803F0102030405060708090A0B0C0D0E0F10\n"
                           "    1112131415161718191A1B1C1D1E1F20}\n",
                           "  Nothing = {}\n",
                           "  Items = <\n    item\n      Width = 3\n      Caption = 'it''s'\n    end\n    item\n"
                           "    end>\n",
                           "  NoItems = <>\n",
                           "  Lines.Strings = (\n    'Depth'\n    'T'#246#246\n    7)\n",
                           "  NoLines = ()\n",
                           "  Nested = (\n    (\n      'Depth'\n      'T'#246#246\n      7)\n    ())\n",
                           "  object Child1: TChildThing\n    object TChildThing\n    end\n  end\nend\n"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\nin\n" << text.toStdString();
}

TEST(ComponentTree, DamagedBinaryIsARefusedReadNotAnAllocation) {
  const QByteArray good = ctt::Binary(ctt::EveryKindOfValue());
  // Every proper prefix is tried, from the empty stream to one byte short of the whole. Each must
  // end in EReadError, whatever kind of value the cut falls in.
  for (qsizetype cut = 0; cut < good.size(); ++cut) {
    TMemoryStream stream(good.left(cut));
    EXPECT_THROW(ReadComponentStream(stream), EReadError) << "cut at " << cut;
  }
  // A binary value claiming 2 GB, a string claiming 1 GB and an unknown tag.
  const struct {
    const char* hex;
    const char* message;
  } cases[] = {
      {"54504630" "0154" "0141" "0150" "0a" "ffffff7f" "00", "Stream read error"},
      {"54504630" "0154" "0141" "0150" "0c" "00000040" "00", "Stream read error"},
      {"54504630" "0154" "0141" "0150" "12" "ffffffff" "00", "Invalid property value"},
      {"54504630" "0154" "0141" "0150" "63" "00", "Invalid property value"},
      {"54504630" "0154" "0141" "0150" "01" "0207" "63" "00" "00", "Invalid property value"},
      {"54504631" "0154" "0141" "00" "00", "Invalid stream format"},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(QByteArray::fromHex(c.hex));
    EXPECT_EQ(ctt::ReadErrorOf([&] { ReadComponentStream(stream); }), c.message) << c.hex;
  }
}

TEST(ComponentTree, TextThatDoesNotParseNamesItsLine) {
  // The cases cover one slip each: 0A1 has three digits where bytes need pairs, 99999999999 is
  // beyond the 32-bit limit of 2147483647, and a comma in a set must be followed by another name.
  // A second end after a complete object is refused too.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"object A: TA\n  X = 'open\nend\n", "Line 2: unterminated string"},
      {"object A: TA\n  X = 1\n  Y = {0A1}\nend\n", "Line 3: odd number of hexadecimal digits"},
      {"object A: TA\n  X = 99999999999\nend\n", "Line 2: integer out of range"},
      {"object A: TA\n  X = [a, ]\nend\n", "Line 2: identifier expected"},
      {"object A: TA\n  X 1\nend\n", "Line 2: '=' expected"},
      {"object A: TA\n  X = (\n    'a'\n", "Line 4: value expected"},
      {"object A: TA\n  X = 1\n", "Line 3: identifier expected"},
      {"thing A: TA\nend\n", "Line 1: 'object' expected"},
      {"object A: TA\nend\nend\n", "Line 3: text after the last end"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ctt::ReadErrorOf([&] { ctt::TextToBinary(QByteArray(c.text)); }), c.message) << c.text;
}
