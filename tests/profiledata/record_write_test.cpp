// Writing the channel record header: what lands in each field (read back here by
// a parser written from the layout) with a radargram window, without one and in
// the planning program, settings files, the raw block behind it, and the values
// that must survive a write and a read unchanged.

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "profiledata/markers_data.h"
#include "profiledata/pal_maker.h"
#include "profiledata/polyline_markers.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/profiledata/record_test_env.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

using namespace record_fixtures;

// Gives the channel of env something in every field a data record carries.
void FillChannel(TRecordEnv& env) {
  TSettingData& s = *env.settings;
  s.SetComments(QStringLiteral("Quay wall"));
  s.SetSpeedLight(110);
  // These shifts differ from the window's device offsets set below (700, 800, 900), so a test can
  // tell from the written numbers which of the two sources was used.
  s.SetStartXShift(10);
  s.SetStartYShift(20);
  s.SetStartZShift(30);
  // The upper bound is exclusive: -3 and 2 describe the five traces -3 to 1. Changing either bound
  // changes how many inclinometer records the tests expect.
  s.SetMinTrace(-3);
  s.SetMaxTrace(2);
  // Just the first and the last trace get a reading. The gap at -2, -1 and 0 makes the writer fill
  // in zero records, which later tests check.
  s.IndexIncl.Set(-3, TInclRecord{{1, 2, 3, 4}});
  s.IndexIncl.Set(1, TInclRecord{{5, 6, 7, 8}});
  s.NMEIStrings = QStringList{QStringLiteral("-3=$GPGGA,a"), QStringLiteral("1=$GPGGA,b")};
  s.Topocorrection = true;
  // The lists hold three points and the window's series below holds two others, so the zero level
  // found in a record shows its source: {0, 7} begins the lists, {0, 5} the window's series.
  s.ZeroLevelX = {0, 4, 9};
  s.ZeroLevelY = {7, 8, 9};
  s.SurfaceMarkersArray->Add(0, -2, QStringLiteral("pipe"));
  s.ObjectMarkersArray->Add(5, 0x00FFFF, QStringLiteral("cavity"), 33, 1);
  s.PolyLineMarkersArray->AddPolyLine(0x0000FF, QStringLiteral("layer"))->AddMark(-1, -1, 12);
  // 0.75 has an exact binary form, so the tests can compare it with plain equality.
  s.NrmCoef = 0.75L;
  env.window.deviceX = 700;
  env.window.deviceY = 800;
  env.window.deviceZ = 900;
  env.window.proportional = PropInM21;
  // Index 2 is the slot in which TRecordEnv adds the store to the window; a series under another
  // index would not belong to this channel.
  env.window.zeroLevels[2] = {{0, 5}, {3, 6}};
  env.window.PaletteControl()->AddPoint(100, 0x00FF00);
}

// The channel is filled first, so that an empty field in the result shows that default mode left
// the value out, and not that there was none to write.
TEST(RecordWrite, DefaultModeHeaderHoldsNoChannelData) {
  for (TRecordEnvMode mode : {reWindow, reNoWindow}) {
    SCOPED_TRACE(mode);
    TRecordEnv env(mode);
    FillChannel(env);
    env.settings->SetWasFlip(true);
    env.settings->SetWasFlipVert(true);
    TBitmap picture;
    picture.SetPixelFormat(pf8bit);
    picture.SetSize(4, 2);
    // The window is given the address of the picture, so the bitmap has to live until the write is
    // done. With a picture in place, a cleared picture flag can come from default mode alone.
    env.window.displayBitmaps[2] = &picture;

    const QByteArray bytes = env.Write(/*defaultMode=*/true);
    const TParsedHeader h = ParseWgpr42(bytes);
    // Record end and header end both fall on the last byte written, because no raw block follows
    // the header of a settings file.
    EXPECT_EQ(h.recordEnd, bytes.size());
    EXPECT_EQ(h.headerEnd, bytes.size());
    EXPECT_EQ(env.positionAfter, bytes.size());
    // Absent text is written as a single space, not as an empty string; the NMEA text below
    // follows the same rule.
    EXPECT_EQ(h.fields.comments, " ");
    EXPECT_TRUE(h.fields.incl.empty());
    EXPECT_EQ(h.fields.nmea, " ");
    EXPECT_FALSE(h.pictureFlag);
    EXPECT_FALSE(h.fields.topocorrection);
    // A settings file's reader takes no flip from this version.
    EXPECT_FALSE(h.fields.wasFlip);
    EXPECT_FALSE(h.fields.wasFlipVert);
    // The zero level depends on the window even in default mode. With one, no points are written;
    // without one, the first two points of the lists are: {0, 4, 9} and {7, 8, 9} give {0, 7} and
    // {4, 8}, and the third point is dropped.
    if (mode == reWindow) {
      EXPECT_TRUE(h.fields.zeroLevel.empty());
    } else {
      EXPECT_EQ(h.fields.zeroLevel, (std::vector<TZeroLevelPoint>{{0, 7}, {4, 8}}));
    }
    EXPECT_TRUE(h.fields.surface.empty());
    EXPECT_TRUE(h.fields.objects.empty());
    // The default colour of the object markers is written even though the marker list itself goes
    // out empty.
    EXPECT_EQ(h.fields.objectDefaultColor, env.settings->ObjectMarkersArray->GetDefaultColor());
    EXPECT_TRUE(h.fields.polylines.empty());
    EXPECT_EQ(h.fields.minTrace, -3) << "the trace range is written in every mode";
    EXPECT_FALSE(env.settings->GetNeedForSave());
    EXPECT_FALSE(env.settings->NewFile);
    EXPECT_FALSE(env.settings->GetWasOpen()) << "a settings file opens nothing";
  }
}

// Checks the size arithmetic of a whole record: 3 traces of 500 samples at 4 bytes each make 6000
// bytes. The header comes from Write, the raw block is appended by hand, and a second channel then
// reads both parts back.
TEST(RecordWrite, DataRecordOfThreeTracesEndsSixThousandBytesBehindItsHeader) {
  TRecordEnv writer(reWindow);
  TSettingData& s = *writer.settings;
  // The 6000 bytes expected below rest on a new channel having 500 samples a trace, so the test
  // stops here if that default changes.
  ASSERT_EQ(s.GetLongTrace(), 500);
  s.SetMinTrace(0);
  s.SetMaxTrace(3);
  QByteArray bytes = writer.Write(false);
  const int64_t headerEnd = bytes.size();
  // What the channel store does next: the raw block, then the record end.
  QByteArray raw;
  // Each 4-byte sample holds its own index, so a block that is shifted, cut or reordered cannot
  // compare equal to this one.
  for (int i = 0; i < 3 * 500; ++i) raw.append(reinterpret_cast<const char*>(&i), 4);
  bytes += raw;
  // The header written alone gives its own end as the record end. Once the block is appended, the
  // 32-bit field at offset 4 has to be set to the new total, or the record would seem to end
  // before its samples.
  const auto recordEnd = static_cast<uint32_t>(bytes.size());
  std::memcpy(bytes.data() + 4, &recordEnd, 4);

  const TParsedHeader h = ParseWgpr42(bytes);
  EXPECT_EQ(h.headerEnd, headerEnd);
  EXPECT_EQ(h.recordEnd, h.headerEnd + 6000);
  EXPECT_EQ(h.fields.incl.size(), 3u);

  TRecordEnv reader(reWindow);
  ASSERT_TRUE(reader.Read(bytes));
  EXPECT_EQ(reader.recordEnd, headerEnd + 6000);
  // Reading the settings leaves the stream just behind the header, at the first byte of the raw
  // block, and takes none of the samples.
  EXPECT_EQ(reader.positionAfter, headerEnd);
  EXPECT_EQ(reader.settings->GetMinTrace(), 0);
  EXPECT_EQ(reader.settings->GetMaxTrace(), 3);

  // The block is read from a new stream, so ReadRawValue cannot lean on the position at which the
  // header read ended.
  TMemoryStream stream(bytes);
  int64_t size = 0;
  int64_t end = 0;
  QByteArray block;
  ASSERT_TRUE(reader.settings->ReadRawValue(QStringLiteral("/data/x.dezo"), stream, size, block, end, 0));
  EXPECT_EQ(size, 6000);
  EXPECT_EQ(block, raw);
  EXPECT_EQ(end, bytes.size());
  EXPECT_EQ(stream.Position(), bytes.size());
}

// With a window, the display values come from the window and not from the channel's own settings.
// The offsets are the exception that depends on saveAsDezo: true writes the window's 700, 800,
// 900, false the channel's 10, 20, 30. The other expectations are the same in both cases.
TEST(RecordWrite, WindowChannelTakesOffsetsPalettePictureAndZeroLevelFromTheWindow) {
  struct TCase {
    bool saveAsDezo;
    int32_t x, y, z;
  };
  for (const TCase& c : {TCase{true, 700, 800, 900}, TCase{false, 10, 20, 30}}) {
    SCOPED_TRACE(c.saveAsDezo);
    TRecordEnv env(reWindow);
    FillChannel(env);
    TBitmap picture;
    picture.SetPixelFormat(pf8bit);
    picture.SetSize(4, 2);
    // One marked pixel, the last of the 4 by 2 picture, shows that the pixels survive and not
    // merely the size.
    picture.ScanLine(1)[3] = 200;
    env.window.displayBitmaps[2] = &picture;

    const TParsedHeader h = ParseWgpr42(env.Write(false, c.saveAsDezo));
    const TRecordFields& f = h.fields;
    EXPECT_EQ(h.version, 42);
    EXPECT_EQ(f.comments, "Quay wall");
    EXPECT_EQ(f.speedLight, 110);
    EXPECT_EQ((std::vector<int32_t>{f.x, f.y, f.z}), (std::vector<int32_t>{c.x, c.y, c.z}));
    // Points are written in the order they were added, not sorted by position: the one at 100
    // follows the end points 0 and 256.
    EXPECT_EQ(f.palette, (std::vector<TPalettePoint>{{0, clBlack}, {256, clWhite}, {100, 0x00FF00}}));
    EXPECT_EQ(f.proportional, PropInM21);
    EXPECT_TRUE(f.topocorrection);
    ASSERT_TRUE(h.pictureFlag);
    // The picture field holds a complete bitmap stream, so it can be loaded on its own, away from
    // the record.
    TMemoryStream pictureStream(f.picture);
    TBitmap back;
    back.LoadFromStream(pictureStream);
    EXPECT_EQ(back.Width(), 4);
    EXPECT_EQ(back.ScanLine(1)[3], 200);
    EXPECT_EQ(f.zeroLevel, (std::vector<TZeroLevelPoint>{{0, 5}, {3, 6}})) << "the window's series, not the lists";
    EXPECT_EQ(f.nmea, "-3=$GPGGA,a\r\n1=$GPGGA,b");
    // One record per trace of the range, zeros where a trace has none.
    EXPECT_EQ(f.incl, (std::vector<TInclRecord>{{{1, 2, 3, 4}}, {}, {}, {}, {{5, 6, 7, 8}}}));
    EXPECT_EQ((std::pair{f.minTrace, f.maxTrace}), (std::pair{-3, 2}));
    EXPECT_EQ(f.surface, (std::vector<TSurfaceFields>{{-2, "pipe", 0}}));
    EXPECT_EQ(f.objects, (std::vector<TObjectFields>{{1, 33, "cavity", 0x00FFFF, 5, 0}}));
    EXPECT_EQ(f.polylines, (std::vector<TPolylineFields>{{0x0000FF, 2, "layer", {{-1, 12}}}}));
    EXPECT_EQ(f.nrmCoef, 0.75L);
    // The write also changes the channel: its inclinometer bounds now match the trace range, since
    // a record was written for each trace in it.
    EXPECT_EQ(env.settings->MinNumIncl, -3);
    EXPECT_EQ(env.settings->MaxNumIncl, 2);
    EXPECT_TRUE(env.settings->GetWasOpen());
  }
}

// A channel that has read no record writes exactly two zero-level points. Longer lists are cut, so
// {1, 2, 3} and {4, 5, 6} give {1, 4} and {2, 5}; missing points are filled with {0, 0}.
TEST(RecordWrite, ChannelWithoutWindowKeepsPictureAndZeroLevelWithItsSettings) {
  struct TCase {
    TRecordEnvMode mode;
    std::vector<double> x, y;
    std::vector<TZeroLevelPoint> written;
  };
  const std::vector<TCase> cases{
      {reNoWindow, {1, 2, 3}, {4, 5, 6}, {{1, 4}, {2, 5}}},
      {rePlanning, {1, 2, 3}, {4, 5, 6}, {{1, 4}, {2, 5}}},
      {rePlanning, {8}, {9}, {{8, 9}, {0, 0}}},  // a list shorter than two points
      {reNoWindow, {}, {}, {{0, 0}, {0, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    TRecordEnv env(c.mode);
    FillChannel(env);
    env.settings->ZeroLevelX = c.x;
    env.settings->ZeroLevelY = c.y;
    env.settings->Bmp->SetSize(3, 1);
    env.settings->Bmp->ScanLine(0)[2] = 9;

    const TParsedHeader h = ParseWgpr42(env.Write(false));
    // Write asks for saveAsDezo by default, yet the channel's own shifts are written: FillChannel
    // set the window's offsets too, but this store was made without a window.
    EXPECT_EQ((std::vector<int32_t>{h.fields.x, h.fields.y, h.fields.z}), (std::vector<int32_t>{10, 20, 30}));
    // For the same reason the point that FillChannel added to the window's palette must not appear
    // here.
    EXPECT_EQ(h.fields.palette, DefaultPalettePoints());
    EXPECT_EQ(h.fields.proportional, 0);
    ASSERT_TRUE(h.pictureFlag);
    TMemoryStream pictureStream(h.fields.picture);
    TBitmap back;
    back.LoadFromStream(pictureStream);
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.ScanLine(0)[2], 9);
    EXPECT_EQ(h.fields.zeroLevel, c.written);
  }
}

// A channel without a window writes back the palette of the record it read,
// the one that colours its picture: the planning program's save keeps the
// recording's palette, and the record written reads and writes again to the
// same bytes.
TEST(RecordWrite, ChannelWithoutWindowWritesBackThePaletteItRead) {
  for (TRecordEnvMode mode : {reNoWindow, rePlanning}) {
    SCOPED_TRACE(mode);
    TRecordFields f;
    f.picture = TwoColourPicture();
    f.FillRaw();
    TRecordEnv env(mode);
    ASSERT_TRUE(env.Read(BuildWgpr(f, 42)));
    // The result is a header with no raw block behind it, and it must still be readable. Only its
    // palette is compared with the source record; the full byte comparison is between this write
    // and the next one.
    const QByteArray once = env.Write(false);
    EXPECT_EQ(ParseWgpr42(once).fields.palette, f.palette);
    TRecordEnv again(mode);
    ASSERT_TRUE(again.Read(once));
    EXPECT_EQ(again.Write(false), once);
  }
}

// A data record read without a window (the planning program's profiles and
// containers, the acquisition program's reads to check a record) goes back
// with the display state it held, byte for byte: the scale, the topographic
// correction, whether it had a picture, and every zero-level point with their
// count. Older versions go back as the current one with the same values. The
// window's own correction flag stays off, and a settings file written from the
// channel holds what settings files hold.
TEST(RecordWrite, ChannelWithoutWindowWritesBackTheDisplayStateItRead) {
  struct TCase {
    const char* what;
    uint8_t version;
    uint8_t proportional;
    bool topocorrection;
    bool picture;
    std::vector<TZeroLevelPoint> zeroLevel;
  };
  // None of these cases has two zero-level points, the number a channel writes from its lists. A
  // writer that fell back to the lists would therefore fail in each of them. The unknown scale 200
  // must come back as it is, neither refused nor replaced.
  const TCase cases[] = {
      {"2:1 in metres, corrected, three points", 42, PropInM21, true, false, {{0, 10}, {1, 12.5}, {2, 11}}},
      {"no zero level", 42, PropInM41, true, false, {}},
      {"one point and a picture", 42, PropInSamples13, false, true, {{5, -3.25}}},
      {"a scale this code does not know", 42, 200, true, false, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"version 39", 39, PropInM12, true, false, {{0, 1}, {1, 2}, {2, 3}}},
      {"version 34, the first with these fields", 34, PropInM31, true, true, {}},
  };
  for (const TCase& c : cases) {
    for (TRecordEnvMode mode : {reNoWindow, rePlanning}) {
      SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
      TRecordFields f;
      f.proportional = c.proportional;
      f.topocorrection = c.topocorrection;
      f.picture = c.picture ? TwoColourPicture() : QByteArray();
      f.zeroLevel = c.zeroLevel;
      f.FillRaw();
      TWgprOffsets at;
      const QByteArray record = BuildWgpr(f, c.version, {}, std::nullopt, std::nullopt, &at);
      // Where the builder reports no position for the trace range, the zero level is the last
      // field of the header and ends where the raw block begins.
      const int64_t zeroLevelEnd = at.range >= 0 ? at.range : record.size() - f.raw.size();

      TRecordEnv env(mode);
      ASSERT_TRUE(env.Read(record));
      EXPECT_FALSE(env.settings->Topocorrection) << "the window's flag, which no read without a window sets";
      const QByteArray written = env.Write(false);
      const TParsedHeader h = ParseWgpr42(written);
      // Proportional, Topocorrection and the picture flag; the zero-level count and points.
      EXPECT_EQ(written.mid(h.proportionalAt, 3).toHex().toStdString(),
                record.mid(at.picture - 3, 3).toHex().toStdString());
      EXPECT_EQ(written.mid(h.zeroLevelAt, h.rangeAt - h.zeroLevelAt).toHex().toStdString(),
                record.mid(at.zeroLevel, zeroLevelEnd - at.zeroLevel).toHex().toStdString());
      EXPECT_EQ(h.fields.zeroLevel, c.zeroLevel);
      EXPECT_EQ(h.pictureFlag, c.picture);

      TRecordEnv again(mode);
      ASSERT_TRUE(again.Read(written));
      EXPECT_EQ(again.Write(false), written) << "read and written again, the same bytes";

      // The same channel, still holding the display state it read, now writes a settings file. The
      // scale falls back to its default, and two points are written whether the record held none
      // or four.
      const TParsedHeader settingsFile = ParseWgpr42(env.Write(/*defaultMode=*/true));
      EXPECT_EQ(settingsFile.fields.proportional, PropInSamples11);
      EXPECT_FALSE(settingsFile.fields.topocorrection);
      EXPECT_FALSE(settingsFile.pictureFlag);
      EXPECT_EQ(settingsFile.fields.zeroLevel.size(), 2u);
    }
  }
}

// A record older than the display fields, read into a channel that read one
// holding them, is written as a new channel writes it: nothing of the other
// record's scale, correction or zero level goes with it.
TEST(RecordWrite, ARecordWithoutDisplayFieldsKeepsNoneOfTheRecordReadBefore) {
  for (TRecordEnvMode mode : {reNoWindow, rePlanning}) {
    SCOPED_TRACE(mode);
    TRecordFields f;
    f.proportional = PropInM21;
    f.FillRaw();
    TRecordEnv env(mode);
    ASSERT_TRUE(env.Read(BuildWgpr(f, 42)));
    // The second read goes into the same channel on purpose. Version 33 comes just before the
    // first version with the display fields, so the reader has to clear what the first read left,
    // as nothing in this record overwrites it.
    ASSERT_TRUE(env.Read(BuildWgpr(f, 33)));
    const TParsedHeader h = ParseWgpr42(env.Write(false));
    EXPECT_EQ(h.fields.proportional, PropInSamples11);
    EXPECT_FALSE(h.fields.topocorrection);
    EXPECT_EQ(h.fields.zeroLevel, (std::vector<TZeroLevelPoint>{{0, 0}, {0, 0}}));
  }
}

// A new channel has a picture without pixels, and the record still carries the picture flag. The
// reader has to accept such a picture, and gets back an empty bitmap with a height of 2.
TEST(RecordWrite, NewChannelsEmptyPictureIsStoredReadably) {
  TRecordEnv env(reNoWindow);
  const QByteArray bytes = env.Write(false);
  const TParsedHeader h = ParseWgpr42(bytes);
  ASSERT_TRUE(h.pictureFlag);
  TRecordEnv reader(reNoWindow);
  EXPECT_TRUE(reader.Read(bytes));
  EXPECT_EQ(reader.settings->Bmp->Height(), 2);
  EXPECT_TRUE(reader.settings->Bmp->Empty());
}

TEST(RecordWrite, TraceStepWithoutDistanceSourceIsWrittenAsTenMillimetres) {
  for (TTopoType topo : {ttNil, ttGPS, ttWheel}) {
    SCOPED_TRACE(topo);
    TRecordEnv env(reNoWindow);
    env.settings->SetTopoType(topo);
    // The step is set to 33.5 for each source, so a 10 in the record shows that the writer
    // replaced it. Only the wheel keeps its own step.
    env.settings->SetWheelStep(33.5);
    const TParsedHeader h = ParseWgpr42(env.Write(false));
    const double expected = topo == ttWheel ? 33.5 : 10.0;
    EXPECT_EQ(h.fields.wheelStep, expected);
    EXPECT_EQ(env.settings->GetWheelStep(), expected) << "the channel takes the written value";
  }
}

// Positions in a record count from the start of the stream, not of the record. With 100 bytes in
// front, both ends equal the full size of the stream, and the reader has to be told that the
// record begins at 100.
TEST(RecordWrite, RecordInsideAContainerHoldsAbsolutePositions) {
  TRecordEnv env(reWindow);
  FillChannel(env);
  const QByteArray prefix(100, '\x11');
  const QByteArray bytes = env.Write(false, false, prefix);
  EXPECT_EQ(bytes.left(100), prefix);
  const TParsedHeader h = ParseWgpr42(bytes, 100);
  EXPECT_EQ(h.headerEnd, bytes.size());
  EXPECT_EQ(h.recordEnd, bytes.size());

  TRecordEnv reader(reWindow);
  ASSERT_TRUE(reader.Read(bytes, QStringLiteral("/data/set.frn"), 100));
  EXPECT_EQ(reader.positionAfter, bytes.size());
  EXPECT_EQ(reader.settings->GetComments(), "Quay wall");
}

TEST(RecordWrite, WrittenChannelReadsBackUnchanged) {
  for (TRecordEnvMode mode : {reWindow, reNoWindow, rePlanning}) {
    SCOPED_TRACE(mode);
    TRecordEnv env(mode);
    FillChannel(env);
    env.settings->SetOverStep(4);
    env.settings->SetWheelMult(6);
    env.settings->SetAzimuth(-45);
    env.settings->SetAngle(4500000);
    env.settings->SetStackingCurve(77);
    env.settings->SetWasFlipVert(true);
    env.settings->SetDirection(back);
    // Without saveAsDezo the channel's own shifts are written in all three modes, so one
    // expectation of 10, 20, 30 serves them all.
    const QByteArray bytes = env.Write(false, /*saveAsDezo=*/false);

    TRecordEnv reread(mode);
    ASSERT_TRUE(reread.Read(bytes, QStringLiteral("/data/set.frn")));
    const TSettingData& a = *env.settings;
    const TSettingData& b = *reread.settings;
    EXPECT_EQ(b.GetComments(), a.GetComments());
    // Given as a number and not compared with the source channel: a new channel starts with 500
    // samples a trace.
    EXPECT_EQ(b.GetLongTrace(), 250);
    EXPECT_EQ(b.GetWheelMult(), 6);
    EXPECT_EQ((std::vector<int32_t>{b.GetStartXShift(), b.GetStartYShift(), b.GetStartZShift()}),
              (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(b.GetAzimuth(), -45);
    EXPECT_EQ(b.GetAngle(), 4500000);
    EXPECT_EQ(b.GetStackingCurve(), 77);
    EXPECT_TRUE(b.GetWasFlipVert());
    EXPECT_EQ(b.GetDirection(), back);
    EXPECT_EQ(b.NMEIStrings, a.NMEIStrings);
    EXPECT_EQ((std::pair{b.GetMinTrace(), b.GetMaxTrace()}), (std::pair{-3, 2}));
    ASSERT_NE(b.IndexIncl.Entry(-3), nullptr);
    // FillChannel set no reading for trace 0. The entry exists after reading because the writer
    // put out a zero record for it, and it has to exist before it is dereferenced below.
    ASSERT_NE(b.IndexIncl.Entry(0), nullptr);
    EXPECT_EQ(*b.IndexIncl.Entry(1), (TInclRecord{{5, 6, 7, 8}}));
    EXPECT_EQ(*b.IndexIncl.Entry(0), TInclRecord{}) << "a missing record comes back as zeros";
    EXPECT_EQ(b.SurfaceMarkersArray->Count(), 1);
    EXPECT_EQ(b.ObjectMarkersArray->GetObjectMarker(0)->GetNumSample(), 33);
    EXPECT_EQ(b.PolyLineMarkersArray->Count(), 1);
    EXPECT_EQ(b.NrmCoef, 0.75L);
    EXPECT_EQ(b.Topocorrection, mode == reWindow) << "only a window takes the topographic correction";
  }
}

// The values are chosen to expose a detour through double: one third would lose digits, LDBL_MAX
// would overflow and LDBL_TRUE_MIN would vanish to zero, as both lie outside the range of double.
TEST(RecordWrite, NormalisationCoefficientSurvivesAsItsExactExtendedValue) {
  const long double third = 1.0L / 3.0L;
  for (long double coef : {0.015L, third, LDBL_MAX, LDBL_TRUE_MIN, -0.0L, 127.0L / 3e6L}) {
    SCOPED_TRACE(static_cast<double>(coef));
    TRecordEnv env(reNoWindow);
    env.settings->NrmCoef = coef;
    const QByteArray bytes = env.Write(false);
    const TParsedHeader h = ParseWgpr42(bytes);
    // Only the 10 bytes of the extended value are compared, since a long double in memory can
    // carry padding with arbitrary content. Comparing bytes also tells -0.0 from 0.0, which plain
    // equality treats as the same.
    EXPECT_EQ(std::memcmp(&h.fields.nrmCoef, &coef, ExtendedSize), 0) << "the 10 bytes of the value";
    TRecordEnv reread(reNoWindow);
    ASSERT_TRUE(reread.Read(bytes));
    EXPECT_EQ(std::memcmp(&reread.settings->NrmCoef, &coef, ExtendedSize), 0);
    EXPECT_EQ(std::signbit(reread.settings->NrmCoef), std::signbit(coef));
  }
}

}  // namespace
