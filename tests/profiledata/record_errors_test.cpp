// Records the reader must refuse or survive: the three messages it shows, records
// cut short, counts and ranges the record cannot hold, pictures it cannot decode,
// and the raw-block reader's refusals.

#include "platform/ui/bitmap.h"
#include "profiledata/markers_data.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/profiledata/record_test_env.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>
#include <tuple>

namespace {

using namespace record_fixtures;

const QString kFormat = QStringLiteral("Format is not correct");
const QString kDestroyed = QStringLiteral("File is destroyed or format is not correct");
// It differs from kDestroyed only by the exclamation mark, which is enough to keep the two apart:
// ExpectDestroyed wants a colon at that place.
const QString kSizeWrong = QStringLiteral("File is destroyed or format is not correct!");
// The record the messages name: the file read, which is one record.
const QString kDefaultFile = QStringLiteral("/data/line7.dezo");
QString RecordOf(const QString& file) { return "the record of file \"" + file + "\""; }

// One message was shown: "File is destroyed or format is not correct", naming
// the record of file and why.
void ExpectDestroyed(const QString& file = kDefaultFile) {
  const std::vector<QString> shown = ShownTexts();
  // This check must be fatal, because shown[0] does not exist when no message came. It ends only
  // this helper; the calling test goes on.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].startsWith(kDestroyed + ": " + RecordOf(file) + " ")) << shown[0].toStdString();
}

// Overwrites bytes in place, so the type T decides how many change and must match the width of the
// field: an int64_t for the inclinometer count, 32 bits for the other counts. The caller keeps at
// + sizeof value within the array; a negative offset fails the test and writes nothing.
template <typename T>
void Patch(QByteArray& bytes, int64_t at, T value) {
  ASSERT_GE(at, 0);
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Tests call this more than once and rely on the raw block having the same size each time, for
// instance to find the header end from the back of a built record.
TRecordFields DataRecord() {
  TRecordFields f;
  f.FillRaw();
  return f;
}

TEST(RecordErrors, EachFailureShowsItsMessage) {
  const QByteArray wgpr = BuildWgpr(DataRecord(), 42);
  QByteArray cut = wgpr.left(wgpr.size() - DataRecord().raw.size() - 30);  // ends inside the markers
  // Both ends are moved to the new size, so the record agrees with its stream and the reader gets
  // as far as the fields. Without this the record would claim to end beyond the stream, which
  // gives another message.
  Patch<uint32_t>(cut, 4, static_cast<uint32_t>(cut.size()));
  Patch<uint32_t>(cut, 8, static_cast<uint32_t>(cut.size()));

  const QString file = QStringLiteral("/d/a.dezo");
  const QString noMagic = kFormat + ": " + RecordOf(file) + " does not start with a profile header.";
  // The record end inside still names the size without the added zero byte, so the file is one
  // byte longer than its record claims.
  const QByteArray tooLong = BuildDezo16(DataRecord(), 18, true) + QByteArray(1, '\0');
  struct TCase {
    const char* name;
    QByteArray bytes;
    QString text;
    QString comments;  // what the channel comment is afterwards
    bool start = false;  // text is how the message starts
  };
  // The comment left behind shows how far the reader got. A bad magic sets "Not Valid", a wrong
  // file size leaves the old "before", and the cut header has already delivered the record's own
  // comment when the fields run out.
  const std::vector<TCase> cases{
      {"unknown magic", QByteArray("XXXX") + wgpr.mid(4), noMagic, QStringLiteral("Not Valid")},
      {"stream shorter than a magic", QByteArray("WG"), noMagic, QStringLiteral("Not Valid")},
      {"old file one byte too long", tooLong,
       kSizeWrong + " (" + RecordOf(file) + " claims to end at byte " + QString::number(tooLong.size() - 1) +
           ", and the file holds " + QString::number(tooLong.size()) + " bytes.)",
       QStringLiteral("before")},
      {"header cut short", cut,
       kDestroyed + ": " + RecordOf(file) + " ends early or holds a value no profile has (it was read as far as byte ",
       DataRecord().comments, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog script outlives a single case, so it is emptied before each one; otherwise the
    // count of shown messages would include those of earlier cases.
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDCANCEL);
    TRecordEnv env(reWindow);
    env.settings->SetComments(QStringLiteral("before"));
    EXPECT_FALSE(env.Read(c.bytes, file, 0, 5));
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    // This message goes on with the byte the reader reached, which the table does not fix, so only
    // its start is compared.
    if (c.start) {
      EXPECT_TRUE(shown[0].Text.startsWith(c.text)) << shown[0].Text.toStdString();
    } else {
      EXPECT_EQ(shown[0].Text, c.text);
    }
    EXPECT_EQ(shown[0].Caption, "Error");
    EXPECT_EQ(shown[0].Icon, MB_ICONERROR);
    EXPECT_EQ(shown[0].Buttons, TMsgDlgButtons{mbCancel});
    EXPECT_EQ(env.settings->GetComments(), c.comments) << "fields read before the failure stay";
    if (c.text == noMagic) {
      EXPECT_EQ(env.positionAfter, 5) << "left at addShift";
    }
  }
}

TEST(RecordErrors, RecordEndingBeyondTheStreamIsReportedNotOpenedEmpty) {
  const TRecordFields f = DataRecord();
  // Ten bytes go from the end while the two ends in the header stay as built. The record therefore
  // claims to end at bytes.size() + 10, the number the message must name.
  const QByteArray bytes = BuildWgpr(f, 42).chopped(10);
  TDialogScript::QueueAnswer(IDCANCEL);
  TRecordEnv env(reWindow);
  EXPECT_FALSE(env.Read(bytes));
  EXPECT_EQ(ShownTexts(), std::vector<QString>{kDestroyed + ": " + RecordOf(kDefaultFile) + " claims to end at byte " +
                                               QString::number(bytes.size() + 10) + ", and the file ends at byte " +
                                               QString::number(bytes.size()) + "."});
  EXPECT_EQ(env.recordEnd, bytes.size() + 10) << "the record's own end";
  // The comment still holds today's date and not the record's text, so the refusal came before any
  // field was stored.
  EXPECT_EQ(env.settings->GetComments(), QDate::currentDate().toString("dd_MM_yyyy")) << "nothing read";
}

// No record of such a version was ever written: a damaged version byte (a
// failing sector's zeros), told naming the file.
TEST(RecordErrors, VersionNeverWrittenIsRefusedAndTold) {
  const QByteArray bytes = BuildWgpr(DataRecord(), 31);
  // The raw block is the last part of a record, so the header ends where that block starts.
  const int64_t headerEnd = bytes.size() - DataRecord().raw.size();
  TDialogScript::QueueAnswer(IDCANCEL);
  TRecordEnv env(reWindow);
  EXPECT_FALSE(env.Read(bytes, QStringLiteral("/d/a.dezo"), 0, 7));
  EXPECT_EQ(ShownTexts(), std::vector<QString>{kDestroyed + ": " + RecordOf(QStringLiteral("/d/a.dezo")) +
                                               " has header version 31; this program reads versions 32 to 42."});
  // The stream is left at the end of the refused record's header, counted from the 7 bytes of
  // addShift.
  EXPECT_EQ(env.positionAfter, headerEnd + 7);
  EXPECT_NE(env.settings->GetComments(), DataRecord().comments);
}

TEST(RecordErrors, CountsRangesAndOffsetsThatCannotBeTrueAreDamage) {
  using TEdit = std::function<void(TRecordFields& f, QByteArray& bytes, const TWgprOffsets& at)>;
  struct TCase {
    const char* name;
    TEdit edit;
    uint8_t version = 42;
    const char* file = "/data/line7.dezo";
  };
  // Each edit damages one value of an otherwise good record, at an offset noted while it was
  // built. Some counts are chosen for their products: 0x10000000 zero-level points of 16 bytes
  // make 2^32 bytes, which is 0 in 32 bits, so a size check in 32-bit arithmetic would let them
  // pass. at.range + 4 is the end trace, behind the 4 bytes of the first. Version 35 stores no
  // trace range, so there the trace length is checked against the raw block alone. Header end 12
  // leaves no room even for the version byte.
  const std::vector<TCase> cases{
      {"negative inclinometer count", [](auto&, auto& b, auto& at) { Patch<int64_t>(b, at.incl, -1); }},
      {"inclinometer count beyond the header", [](auto&, auto& b, auto& at) { Patch<int64_t>(b, at.incl, 1LL << 40); }},
      {"topography count", [](auto&, auto& b, auto& at) { Patch<uint32_t>(b, at.topo, 0x10000000); }},
      {"negative NMEA length", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.nmea, -5); }},
      {"NMEA length beyond the header", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.nmea, 0x7FFFFFFF); }},
      {"palette count", [](auto&, auto& b, auto& at) { Patch<uint32_t>(b, at.palette, 0xFFFFFFFF); }},
      {"negative zero-level count", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.zeroLevel, -1); }},
      {"zero-level count", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.zeroLevel, 0x10000000); }},
      {"first trace below the table", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.range, -500001); }},
      {"end trace beyond the table", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.range + 4, 500002); }},
      {"reversed trace range", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.range, 5); }},
      {"more traces than the raw block", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.range + 4, 10); }},
      {"traces without trace length", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.longTrace, 0); }},
      {"raw block without trace length", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.longTrace, -1); }, 35},
      // Every per-trace loop (the stacking table first) would run that long.
      {"trace length beyond a trace", [](auto&, auto& b, auto& at) { Patch<int32_t>(b, at.longTrace, 65536); }, 42,
       "/p/stt"},
      {"surface-marker count", [](auto&, auto& b, auto& at) { Patch<uint32_t>(b, at.surface, 0x7FFFFFFF); }},
      {"object-marker count", [](auto&, auto& b, auto& at) { Patch<uint32_t>(b, at.objects, 0x7FFFFFFF); }},
      {"polyline count", [](auto&, auto& b, auto& at) { Patch<uint32_t>(b, at.polylines, 0x7FFFFFFF); }},
      {"header end beyond the record end", [](auto&, auto& b, auto&) { Patch<uint32_t>(b, 8, b.size() + 1); }},
      {"header end inside the fixed fields", [](auto&, auto& b, auto&) { Patch<uint32_t>(b, 8, 12); }},
      {"header end before the last field", [](auto& f, auto& b, auto&) {
         // The size without the raw block is the true header end; 3 bytes less falls inside the
         // extended number that closes a version 42 header.
         Patch<uint32_t>(b, 8, static_cast<uint32_t>(b.size() - f.raw.size() - 3));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordFields f = DataRecord();
    TWgprOffsets at;
    // The offsets hold for this build only, because the version and the lengths of texts and
    // tables before a field move it.
    QByteArray bytes = BuildWgpr(f, c.version, {}, std::nullopt, std::nullopt, &at);
    c.edit(f, bytes, at);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDCANCEL);
    TRecordEnv env(reWindow);
    EXPECT_FALSE(env.Read(bytes, QString::fromLatin1(c.file)));
    ExpectDestroyed(QString::fromLatin1(c.file));
  }
}

TEST(RecordErrors, OldRecordsWithImpossibleFieldsAreDamage) {
  using TEdit = std::function<void(TRecordFields&, TOldDezoFields&)>;
  struct TCase {
    const char* name;
    uint8_t version;
    TEdit edit;
  };
  const std::vector<TCase> cases{
      {"version 1", 1, [](auto&, auto&) {}},
      {"span index beyond the windows", 9, [](auto& f, auto&) { f.spanIndex = 4; }},
      {"no windows", 9, [](auto&, auto& o) { o.windows.clear(); }},
      {"16-bit samples without trace length", 9, [](auto& f, auto& o) {
         // The raw block has content while the trace length is 0, so its samples cannot be divided
         // into traces.
         f.longTrace = 0;
         o.overStepWord = 0;
         f.raw = QByteArray(64, '\1');
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordFields f;
    TOldDezoFields old;
    c.edit(f, old);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDCANCEL);
    TRecordEnv env(reWindow);
    EXPECT_FALSE(env.Read(BuildDezo2(f, old, c.version, true)));
    ExpectDestroyed();
  }

  // Counts of the old header patched beyond what it holds.
  TRecordFields f;
  TOldDezoFields old;
  const QByteArray good = BuildDezo2(f, old, 9, true);
  // 13 bytes are the magic, the two ends and the version; then come the comment's length byte and
  // its text, the span index and six 32-bit fields. The comment counts one byte a character
  // because this format stores it as Latin-1.
  const int64_t windows = 13 + 1 + f.comments.size() + 1 + 4 * 6;
  // Behind the window count lie four windows of 2 bytes. This 4, and the 16 bytes of the skipped
  // block in the next offset, repeat the defaults of TOldDezoFields and must change with them.
  const int64_t skipped = windows + 4 + 2 * 4;
  const int64_t marks = skipped + 4 + 16;
  // 0x7FFFFFF0 is positive, yet adding the read position to it exceeds the 32-bit signed range, so
  // the length has to be compared without that sum overflowing.
  for (const auto& [name, at, value] : {std::tuple{"window count", windows, 0x40000000},
                                        std::tuple{"negative skipped block", skipped, -8},
                                        std::tuple{"skipped block beyond the header", skipped, 0x7FFFFFF0},
                                        std::tuple{"mark count", marks, 0x01000000}}) {
    SCOPED_TRACE(name);
    // Every round patches a fresh copy, so one value at a time is wrong.
    QByteArray bytes = good;
    Patch<int32_t>(bytes, at, value);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDCANCEL);
    TRecordEnv env(reWindow);
    EXPECT_FALSE(env.Read(bytes));
    ExpectDestroyed();
  }
}

// A 1 x 1 picture of 16 bits per pixel: a valid image this code does not decode.
QByteArray SixteenBitPicture() {
  TBytes b;
  // The size field says 58 bytes: a file header of 14, an info header of 40 and 4 bytes of pixels,
  // which start at 54.
  b.U16(0x4D42).U32(14 + 40 + 4).U32(0).U32(14 + 40);
  b.U32(40).I32(1).I32(1).U16(1).U16(16).U32(0).U32(4).I32(0).I32(0).U32(0).U32(0);
  // One pixel takes 2 bytes and is padded to the 4 bytes that a bitmap row is rounded up to.
  b.U32(0x7FFF);
  return b.data;
}

TEST(RecordErrors, PictureThatCannotBeDecodedIsSteppedOver) {
  for (TRecordEnvMode mode : {reWindow, reNoWindow, rePlanning}) {
    SCOPED_TRACE(mode);
    TRecordFields f = DataRecord();
    f.picture = SixteenBitPicture();
    TRecordEnv env(mode);
    ASSERT_TRUE(env.Read(BuildWgpr(f, 42)));
    EXPECT_TRUE(TDialogScript::Shown().empty());
    // The record counts as read, but the shell is still told of a load error in the two modes
    // other than rePlanning.
    EXPECT_EQ(env.shell.errorLoadFile, mode != rePlanning) << "the window recomputes its display";
    EXPECT_TRUE(env.settings->Bmp->Empty()) << "the picture stays as it was";
    // The zero level directly follows the picture, so three points here mean that the reader
    // stepped over exactly the picture's bytes.
    EXPECT_EQ(env.settings->ZeroLevelX.size(), 3u) << "the fields behind the picture are read";
    EXPECT_EQ(env.settings->GetMinTrace(), -2);
    EXPECT_EQ(env.settings->ObjectMarkersArray->Count(), 1);
  }
}

// The picture's own size field is the only thing that tells where the next field starts. When it
// or the signature is wrong, there is no place to go on from, so the whole record is refused,
// unlike a sound picture of an unknown kind.
TEST(RecordErrors, PictureWithoutBelievableSizeIsDamage) {
  struct TCase {
    const char* name;
    std::function<void(QByteArray&)> edit;
  };
  // The size field lies at byte 2, behind the signature. 20 is less than the 54 bytes that the two
  // bitmap headers take.
  for (const TCase& c : {TCase{"size beyond the header", [](QByteArray& p) { Patch<uint32_t>(p, 2, 0x00FFFFFF); }},
                         TCase{"size below the headers", [](QByteArray& p) { Patch<uint32_t>(p, 2, 20); }},
                         TCase{"no signature", [](QByteArray& p) { p[0] = 'X'; }}}) {
    SCOPED_TRACE(c.name);
    TRecordFields f = DataRecord();
    f.picture = SixteenBitPicture();
    c.edit(f.picture);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(IDCANCEL);
    TRecordEnv env(reWindow);
    EXPECT_FALSE(env.Read(BuildWgpr(f, 42)));
    ExpectDestroyed();
    EXPECT_TRUE(env.shell.errorLoadFile);
  }
}

TEST(RecordErrors, RawBlockReaderRefusesWhatIsNoRecord) {
  const TRecordFields f = DataRecord();
  // The record starts behind 3 other bytes. Its two ends count from the start of the stream,
  // prefix included, so good.size() is the true record end and good.size() + 1 is one byte too
  // far.
  const QByteArray good = BuildWgpr(f, 42, QByteArray(3, '\0'));
  QByteArray beyond = good;
  Patch<uint32_t>(beyond, 3 + 4, static_cast<uint32_t>(good.size() + 1));
  QByteArray inverted = good;
  Patch<uint32_t>(inverted, 3 + 8, static_cast<uint32_t>(good.size() + 1));
  QByteArray inside = good;
  // Byte 12 of the record is its version, so this header would end before it.
  Patch<uint32_t>(inside, 3 + 8, 3 + 12);
  QByteArray magic = good;
  magic[3] = 'X';
  for (const auto& [name, bytes] : {std::pair{"no magic", magic}, std::pair{"end beyond the stream", beyond},
                                    std::pair{"header end beyond the record end", inverted},
                                    std::pair{"header end inside the fixed fields", inside},
                                    std::pair{"stream too short", good.left(9)}}) {
    SCOPED_TRACE(name);
    TRecordEnv env(reNoWindow);
    TMemoryStream stream(bytes);
    // The outputs start with recognisable values, because a refusal must leave them alone and put
    // the stream back to the record's start at 3.
    int64_t size = -1;
    int64_t end = -1;
    QByteArray block("x");
    EXPECT_FALSE(env.settings->ReadRawValue(QStringLiteral("/d/a.dezo"), stream, size, block, end, 3));
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ((std::tuple{size, end, block}), (std::tuple{-1, -1, QByteArray("x")})) << "nothing given back";
  }
  // The undamaged record with the same shift is accepted, so the refusals above come from the
  // edits and not from the prefix.
  TRecordEnv env(reNoWindow);
  TMemoryStream stream(good);
  int64_t size = 0;
  int64_t end = 0;
  QByteArray block;
  ASSERT_TRUE(env.settings->ReadRawValue(QStringLiteral("/d/a.dezo"), stream, size, block, end, 3));
  EXPECT_EQ(block, f.raw);
  EXPECT_EQ(end, good.size());
}

}  // namespace
