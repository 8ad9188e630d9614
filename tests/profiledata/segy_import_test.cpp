// SEG-Y import: the helpers, files built here byte by byte (either byte order,
// every sample format, the export layout of the acquisition program, the
// revision 1 and 2 headers) and files made by segyio (every format in either
// byte order, extended textual and additional trace headers, floats scaled to
// +-1, traces of 1500 samples), refusals, a file that ends while it is read, the
// trace-step question and an import that is saved and opened again.

#include "platform/rtl/paths.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/input_box.h"
#include "platform/ui/std_controls.h"
#include "profiledata/nmea.h"
#include "profiledata/segy_import.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/profiledata/segy_file_builder.h"
#include "tests/profiledata/segyio_fixtures.h"
#include "tests/profiledata/settings_files_env.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

namespace segy_import_test {

using namespace record_fixtures;
using namespace segy_file_builder;

// Keeps the message boxes in the order they were shown and leaves out other dialogs, so the
// trace-step form does not appear here. A test that must also prove the form stayed closed has to
// count the entries of TDialogScript::Shown() itself, as the refusal test does.
std::vector<QString> Shown() {
  std::vector<QString> texts;
  for (const TShownDialog& d : TDialogScript::Shown())
    if (d.Kind == dkMessageBox) texts.push_back(d.Text);
  return texts;
}

// ---- Files built here -----------------------------------------------------------------------

// What the trace-step question showed; its answer (nullopt: cancel).
struct TStepQuestion {
  // Copied out of the form while it is open, since the form may be gone by the time a test looks.
  // If the question never comes up, the texts stay empty and asked stays false.
  QString caption, prompt, value;
  bool asked = false;
};

// The queued function runs later, when the import opens its form. It holds shown by reference, so
// that object must outlive the import, while answer is copied and may be a temporary. The cast is
// to a reference: a form of another type throws std::bad_cast instead of being answered by
// mistake.
void QueueStepAnswer(TStepQuestion& shown, std::optional<QString> answer = std::nullopt) {
  TDialogScript::QueueModal([&shown, answer](TForm& form) {
    auto& box = dynamic_cast<TInputBoxForm&>(form);
    shown.asked = true;
    shown.caption = box.Caption();
    shown.prompt = box.Prompt->Caption();
    shown.value = box.Edit->Text();
    // The form's texts are recorded before this return, so a cancelled question can still be
    // checked. Without a modal result of mrOk the form counts as cancelled, and the import keeps
    // the step it suggested.
    if (!answer) return;
    box.Edit->SetText(*answer);
    box.SetModalResult(mrOk);
  });
}

// Imports the bytes through a file; the step question is cancelled.
bool Import(TFilesEnv& env, const QByteArray& bytes, TStepQuestion* question = nullptr) {
  // The name is the same for each call, so a second import in one environment overwrites the first
  // file. A test that needs another answer than cancel writes its own file and queues the answer
  // itself.
  const QString file = env.Path(QStringLiteral("in.sgy"));
  WriteFileBytes(file, bytes);
  // The queued function writes into this object when the caller passes none. It is declared at
  // function level because it has to live until ImportFromSEGA has returned.
  TStepQuestion local;
  QueueStepAnswer(question ? *question : local);
  return env.Settings().ImportFromSEGA(file);
}

// The index is flat: trace times the stored trace length, plus the sample. The stored length can
// exceed the file's sample count, so sample 5 of trace 2 of a 512-sample file lies at 2 x 1000 + 5
// = 2005.
int32_t Raw(const T2Dview& store, int64_t i) { return store.RawData.Data()[i]; }

// ---- Helpers ---------------------------------------------------------------------------------

TEST(SegyImport, ByteOrderAndIbmFloats) {
  EXPECT_EQ(SwapInt32(0x11223344u), 0x44332211u);
  // The four bytes are reversed before they are taken as a float: 0x0000803F becomes 0x3F800000,
  // the IEEE single 1.0.
  EXPECT_EQ(SwapFloat32(0x0000803Fu), 1.0f);
  struct TCase {
    uint32_t bits;
    double value;
  };
  // The exponent counts powers of 16 from 64 and the fraction is 24 bits without a hidden one. For
  // 0xC276A000 the exponent 0x42 gives 16^2 = 256 and the fraction 0x76A000 / 2^24 is about
  // 0.46338, together 118.625 with the sign bit set. 0x3F800000, which is 1.0 as an IEEE single,
  // is 0.5 / 16 = 0.03125 here. The last case is the largest magnitude the format can hold.
  for (const TCase& c : {TCase{0x41100000u, 1.0}, TCase{0xC276A000u, -118.625}, TCase{0x00000000u, 0.0},
                         TCase{0x3F800000u, 0.03125}, TCase{0x46FFFFFFu, 16777215.0},
                         TCase{0x7FFFFFFFu, std::ldexp(16777215.0, 4 * 63 - 24)}}) {
    EXPECT_EQ(IbmFloatToDouble(c.bits), c.value) << std::hex << c.bits;
  }
  // Ties the builder's encoder to the import's decoder. The value survives exactly because 4567
  // needs four divisions by 16 and its fraction, 4567 x 256 = 1169152, is a whole number below
  // 2^24.
  EXPECT_EQ(IbmFloatToDouble(ToIbm(-4567.0)), -4567.0);
}

TEST(SegyImport, SamplesGiveOverStepAndTraceLength) {
  struct TCase {
    int32_t ns;
    int overStep;
    int32_t longTrace;
  };
  // The pairs fit one rule: the over-step is 1000 / ns rounded down and held within 1 to 255, and
  // the trace length is 1000 / over-step rounded to the nearest whole number. So 166 samples give
  // 6 and 167 (166.67), and 167 samples give 5 and 200. For 3 samples 333 is held at 255, which
  // gives 4; for 1500 the quotient 0 is raised to 1.
  for (const TCase& c : {TCase{4, 250, 4}, TCase{7, 142, 7}, TCase{100, 10, 100}, TCase{166, 6, 167},
                         TCase{167, 5, 200}, TCase{250, 4, 250}, TCase{333, 3, 333}, TCase{512, 1, 1000},
                         TCase{1000, 1, 1000}, TCase{1500, 1, 1000}, TCase{3, 255, 4}}) {
    uint8_t overStep = 0;
    EXPECT_EQ(SamplesToOverStep(c.ns, overStep), c.longTrace) << c.ns;
    EXPECT_EQ(overStep, c.overStep) << c.ns;
    EXPECT_GE(SamplesToOverStep(c.ns, overStep), std::min(c.ns, 1000)) << "a trace is never cut below 1000 samples";
  }
}

TEST(SegyImport, CoordinateFields) {
  struct TCase {
    int32_t value;
    int units;
    bool longitude;
    float floatValue;
    const char* text;
    const char* hemisphere;
  };
  // The text is degrees directly followed by minutes with five decimals, as NMEA writes it, with
  // the sign moved to the hemisphere. Units 2 count 3600000 to the degree: 181830000 is 50.508333
  // degrees, so 50 degrees 30.5 minutes. Units 3 take the float and ignore the integer. Units 4
  // pack degrees, minutes and seconds as digits: 503030 is 50 degrees 30 minutes 30 seconds. Units
  // 1 are a length and give empty texts.
  for (const TCase& c : {
           TCase{181830000, 2, false, 0, "5030.50000", "N"},
           TCase{-142200000, 2, true, 0, "3930.00000", "W"},
           TCase{142200000, 2, true, 0, "3930.00000", "E"},
           TCase{-181830000, 2, false, 0, "5030.50000", "S"},
           TCase{3600000 * 5 + 60000 * 7 + 1, 2, false, 0, "507.00002", "N"},
           TCase{3600000 * 300, 2, true, 0, "6000.00000", "E"},
           TCase{0, 3, false, 50.5f, "5030.00000", "N"},
           TCase{0, 3, true, -39.25f, "3915.00000", "W"},
           TCase{503030, 4, false, 0, "5030.50000", "N"},
           TCase{-393000, 4, true, 0, "3930.00000", "W"},
           TCase{123, 1, false, 0, "", ""},
       }) {
    // Both texts start as a question mark so that the units 1 case proves the function empties
    // them. With empty strings to begin with, a function that left them untouched would pass as
    // well.
    QString text = QStringLiteral("?"), hemisphere = QStringLiteral("?");
    FormatCoordMs(c.value, c.units, c.longitude, text, hemisphere, c.floatValue);
    EXPECT_EQ(text, c.text) << c.value << " units " << c.units;
    EXPECT_EQ(hemisphere, c.hemisphere) << c.value << " units " << c.units;
  }
  QString text, hemisphere;
  // The magnitude of INT32_MIN is 2147483648, one more than an int32_t can hold, so negating it in
  // 32 bits would overflow. The digits are left unchecked; what counts is that the sign still
  // leads to the southern hemisphere.
  FormatCoordMs(std::numeric_limits<int32_t>::min(), 2, false, text, hemisphere, 0);
  EXPECT_EQ(hemisphere, "S") << "the most negative value has no overflow";
}

TEST(SegyImport, FloatScaleFactorBringsTheLargestMagnitudeTo1000To10000) {
  struct TCase {
    double largest;
    double factor;
  };
  // 0.999 needs 10^4, because 10^3 would give 999, still short of 1000; 999.9 needs just 10. From
  // 1000 up nothing is scaled, and large values are not scaled down either. Zero, infinity and NaN
  // have no usable power of ten and give 1. The smallest case needs 10^48, which fits a double but
  // not a float.
  for (const TCase& c : {TCase{1.0, 1e3}, TCase{0.999, 1e4}, TCase{0.05, 1e5}, TCase{999.9, 10}, TCase{1000, 1},
                         TCase{12345.6, 1}, TCase{0, 1}, TCase{5e-5, 1e8}, TCase{1.4e-45, 1e48},
                         TCase{std::numeric_limits<double>::infinity(), 1}, TCase{std::nan(""), 1}}) {
    const double factor = FloatScaleFactor(c.largest);
    EXPECT_EQ(factor, c.factor) << c.largest;
    // The range holds just for values that were scaled. With factor 1 the value may be zero,
    // infinite, not a number or far above 10000, so the bounds would fail for valid results.
    if (c.factor != 1) {
      EXPECT_GE(c.largest * factor, 1000) << c.largest;
      EXPECT_LT(c.largest * factor, 10000) << c.largest;
    }
  }
}

// ---- Imports of files built here --------------------------------------------------------------

TEST(SegyImport, BigEndianIbmFileOf512SamplesFillsTracesOf1000) {
  TFilesEnv env;
  env.window->panelWidth = 300;
  TSegyFile f = FileOf(3, 512, /*format=*/1);
  f.interval = 250;
  // What a new window's settings may hold that would change the file's samples
  // on screen and in exports.
  TSettingData& before = env.Settings();
  // States the precondition for the later check that stacking is 1. If new settings already
  // started at 1, that check would pass without the import having set anything.
  ASSERT_EQ(before.GetStacking(), 10);
  // This and the four settings below are given values the import has to undo. Each is compared
  // with its reset value after the import, so leaving one of them alone makes the test fail.
  before.SetAdvanceStacking(true);
  before.SetNullShift(12);
  before.SetWasFlip(true);
  before.SetWasFlipVert(true);
  before.Topocorrection = true;
  TStepQuestion question;
  ASSERT_TRUE(Import(env, f.Build(), &question));

  const TSettingData& s = env.Settings();
  EXPECT_EQ(s.GetOverStep(), 1);
  EXPECT_EQ(s.GetLongTrace(), 1000);
  // The span covers the stored 1000 samples and not the 512 of the file: 1000 x 250 ps = 250 ns.
  // Were it taken from the file's own 128 ns, the time of each sample would come out too short.
  EXPECT_DOUBLE_EQ(s.GetSpanWidth(), 250.0);
  EXPECT_EQ(s.GetSpeedLight(), 150);
  EXPECT_EQ(s.GetRunMode(), rmWheel);
  EXPECT_EQ(s.GetTopoType(), ttCustom);
  EXPECT_EQ(s.GetWheelMult(), 1);
  EXPECT_EQ(s.GetAngle(), 9000000);
  EXPECT_FALSE(s.GetAdvanceStacking());
  EXPECT_EQ(s.GetStacking(), 1) << "the samples are not sums of sweeps";
  EXPECT_EQ(s.GetNullShift(), 0);
  EXPECT_FALSE(s.GetWasFlip());
  EXPECT_FALSE(s.GetWasFlipVert());
  EXPECT_FALSE(s.Topocorrection);
  EXPECT_TRUE(s.NMEIStrings.isEmpty());

  const T2Dview& store = *env.store;
  EXPECT_EQ(store.MinNumTraces(), 0);
  EXPECT_EQ(store.MaxNumTraces(), 3);
  // Three traces of 1000 samples at 4 bytes each, 12000 bytes in all. The size follows the padded
  // trace length, and the samples from 512 on must be zero.
  EXPECT_EQ(store.SizeDat(), 3 * 1000 * 4);
  ASSERT_EQ(store.RawData.Bytes(), 12000);
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(Raw(store, t * 1000 + k), k < 512 ? Value(t, k) : 0) << t << ":" << k;
  // After an import the raw samples and the working block hold the same values. The later test of
  // the two blocks relies on this start when it changes one of them and expects the other to stay.
  EXPECT_EQ(std::memcmp(store.RawData.Data(), store.dezoData.Data(), 12000), 0);

  EXPECT_TRUE(question.asked);
  EXPECT_EQ(question.caption, "Step of Measuring");
  EXPECT_EQ(question.prompt, "Step of Measuring, mm");
  // The builder leaves the units of each trace at 0, so no header offers a length and the question
  // suggests 1 mm.
  EXPECT_EQ(question.value, "1.00");
  EXPECT_EQ(env.window->progress.front(), std::make_pair(0, 1));
  EXPECT_EQ(env.window->progressHidden, std::vector<int>{0});
}

TEST(SegyImport, EverySampleFormatInEitherByteOrder) {
  for (bool bigEndian : {true, false}) {
    // The builder writes formats 2 and 4 alike, as 32-bit integers, so format 4 passes if the
    // import takes the whole word as one signed number. The largest sample here is 3 x 1000 + 249
    // x 3 - 700 = 3047: it fits the 16 bits of format 3, and it is above 1000, so the float
    // formats 1 and 5 are not scaled.
    for (uint16_t format : {1, 2, 3, 4, 5}) {
      SCOPED_TRACE(std::to_string(format) + (bigEndian ? " big" : " little"));
      TFilesEnv env;
      ASSERT_TRUE(Import(env, FileOf(4, 250, format, bigEndian).Build()));
      EXPECT_EQ(env.Settings().GetOverStep(), 4);
      EXPECT_EQ(env.Settings().GetLongTrace(), 250);
      ASSERT_EQ(env.store->NumTraces(), 4);
      for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 250; ++k) ASSERT_EQ(Raw(*env.store, t * 250 + k), Value(t, k));
    }
  }
}

TEST(SegyImport, FloatSamplesRoundHalfToEvenAndSaturate) {
  for (uint16_t format : {1, 5}) {
    SCOPED_TRACE(format);
    TFilesEnv env;
    TSegyFile f = FileOf(1, 8, format);
    // IBM floats have no NaN.
    const double last = format == 5 ? std::nan("") : 6.5;
    // The two values of 1e12 do more than test saturation. They put the largest magnitude above
    // 1000, so no scale factor applies; with 6.5 as the largest, each sample would be multiplied
    // by 1000 and no half would be left to round. 2.5 goes to 2 and 3.5 to 4, each to its even
    // neighbour, and NaN becomes 0.
    f.traces[0].samples = {2.5, 3.5, -2.5, 0.75, 1e12, -1e12, last, -0.25};
    ASSERT_TRUE(Import(env, f.Build()));
    const std::vector<int32_t> expected = {2, 4, -2, 1, INT32_MAX, INT32_MIN, format == 5 ? 0 : 6, 0};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(Raw(*env.store, k), expected[size_t(k)]) << k;
  }
}

TEST(SegyImport, FewSamplesKeepTheirOverStepThroughASavedProfile) {
  TFilesEnv env;
  TSegyFile f = FileOf(5, 100);
  f.interval = 400;
  ASSERT_TRUE(Import(env, f.Build()));
  TSettingData& s = env.Settings();
  ASSERT_EQ(s.GetOverStep(), 10);
  ASSERT_EQ(s.GetLongTrace(), 100);
  // The stored trace has 100 samples, yet the span is that of 1000 steps of the finest sampling
  // divided by the over-step: 100 samples x 400 ps = 40 ns. The next lines go back from it to one
  // sample: 40 x 10 / 1000 = 0.4 ns.
  EXPECT_DOUBLE_EQ(s.GetSpanWidth(), 40.0);
  const long double sampleNs = s.GetSpanWidth() * s.GetOverStep() / 1000.0L;
  EXPECT_DOUBLE_EQ(static_cast<double>(sampleNs), 0.4) << "one sample is one interval";

  const QString file = env.Path("import.dezo");
  ASSERT_TRUE(env.store->WriteToFile(file));
  // Looks into the written bytes before the profile is read back. If writer and reader shared the
  // same error, the comparison with the reopened profile alone would not show it.
  EXPECT_EQ(ParseWgpr42(ReadFileBytes(file)).fields.overStep, 10);

  T2Dview reopened(nullptr);
  ASSERT_TRUE(reopened.LoadFromFile(file));
  const TSettingData& r = *reopened.Settings();
  EXPECT_EQ(r.GetOverStep(), 10);
  EXPECT_EQ(r.GetLongTrace(), 100);
  EXPECT_DOUBLE_EQ(r.GetSpanWidth(), 40.0);
  EXPECT_EQ(r.SampleToTime(50), s.SampleToTime(50));
  EXPECT_EQ(reopened.NumTraces(), 5);
  EXPECT_EQ(RawBytes(reopened), RawBytes(*env.store));
}

TEST(SegyImport, RecordsKeepAnOverStepAboveFiveOnlyWithItsTraceLength) {
  struct TCase {
    uint8_t overStep;
    int32_t longTrace;
    uint8_t read;
  };
  // An over-step above 5 is accepted when the record's trace length is the one it leads to: 10
  // with 100, 6 with 167, 250 with 4. Otherwise it is held at 5, as for 9 with 500 or 10 with 99.
  // Values up to 5 are not compared with the length, so 3 with 512 stays, and 0 becomes 1. The
  // trace length is kept as the record has it.
  for (const TCase& c : {TCase{10, 100, 10}, TCase{6, 167, 6}, TCase{250, 4, 250}, TCase{9, 500, 5},
                         TCase{10, 99, 5}, TCase{0, 500, 1}, TCase{3, 512, 3}}) {
    SCOPED_TRACE(std::to_string(c.overStep) + " / " + std::to_string(c.longTrace));
    TStoreEnv env;
    TRecordFields f;
    f.overStep = c.overStep;
    f.longTrace = c.longTrace;
    f.FillRaw();
    const QString file = env.Path("r.dezo");
    WriteFileBytes(file, BuildWgpr(f, 42));
    T2Dview store(nullptr);
    ASSERT_TRUE(store.LoadFromFile(file));
    EXPECT_EQ(store.Settings()->GetOverStep(), c.read);
    EXPECT_EQ(store.Settings()->GetLongTrace(), c.longTrace);
  }
}

TEST(SegyImport, ExportLayoutImportsExactly) {
  // A channel of 500 samples in 100 ns with a 20 mm step, as the acquisition
  // program exports it: format 2, big-endian, X = trace x step in units 1.
  TSegyFile f = FileOf(6, 500);
  f.interval = 200;  // round(100 x 1000 / 500)
  for (int t = 0; t < 6; ++t) {
    f.traces[size_t(t)].units = 1;
    f.traces[size_t(t)].x = t * 20;
    // These two samples leave the 16-bit range and differ by one from trace to trace. Near
    // 70000000 neighbouring singles are 8 apart, so a detour through float would lose the
    // difference; integer samples have to come in without it.
    f.traces[size_t(t)].samples[3] = -5000000 - t;
    f.traces[size_t(t)].samples[4] = 70000000 + t;
  }
  TFilesEnv env;
  TStepQuestion question;
  ASSERT_TRUE(Import(env, f.Build(), &question));
  const TSettingData& s = env.Settings();
  EXPECT_EQ(s.GetLongTrace(), 500);
  EXPECT_EQ(s.GetOverStep(), 2);
  EXPECT_DOUBLE_EQ(s.GetSpanWidth(), 100.0);
  // The step is the X of the second trace, 1 x 20 mm, because the units of 1 make it a length. The
  // same value has to appear in the question, written with two decimals.
  EXPECT_DOUBLE_EQ(s.GetWheelStep(), 20.0);
  EXPECT_EQ(question.value, "20.00");
  EXPECT_TRUE(s.NMEIStrings.isEmpty());
  ASSERT_EQ(env.store->NumTraces(), 6);
  for (int t = 0; t < 6; ++t)
    for (int k = 0; k < 500; ++k)
      ASSERT_EQ(Raw(*env.store, t * 500 + k), int32_t(f.traces[size_t(t)].samples[size_t(k)]));

  // The same channel with GPS: positions in 1/3 600 000 degree, units 2.
  for (int t = 0; t < 6; ++t) {
    f.traces[size_t(t)].units = 2;
    // The integer division comes first, so traces pair up: 0 and 1 share a position, then 2 and 3,
    // then 4 and 5. One pair is 60 / 3600000 degree from the next, which is 0.001 minute.
    f.traces[size_t(t)].x = 181830000 + t / 2 * 60;
    f.traces[size_t(t)].y = -142200000;
  }
  TFilesEnv gps;
  ASSERT_TRUE(Import(gps, f.Build()));
  const QString tail = QStringLiteral(",W,1,06,2.48,-1574.0065,M,27.8589,M,,*48");
  // A line is written where the position changes, so six traces give three lines. The number
  // before the equals sign is the trace counted from 1, here the first of each pair.
  EXPECT_EQ(gps.Settings().NMEIStrings,
            (QStringList{QStringLiteral("1=$GPGGA,120526.00,5030.50000,N,3930.00000") + tail,
                         QStringLiteral("3=$GPGGA,120526.00,5030.50100,N,3930.00000") + tail,
                         QStringLiteral("5=$GPGGA,120526.00,5030.50200,N,3930.00000") + tail}));
  EXPECT_DOUBLE_EQ(gps.Settings().GetWheelStep(), 1.0) << "positions give no step";
}

// Coordinates 0 and 0 in a trace header are none recorded (what a header
// holds where nothing wrote a position): in every unit of degrees the trace
// gets no NMEA line, as a trace whose coordinates are no degrees, and the
// lines around it are each a fix of its own trace. Its samples are read as
// any trace's, and the second trace's header still gives the step. One
// coordinate 0 alone (the equator, the zero meridian) is a position.
TEST(SegyImport, CoordinatesZeroAndZeroAreNoneRecorded) {
  TSegyFile f = FileOf(9, 500);
  const auto at = [&f](int t, int16_t units, int32_t x, int32_t y) {
    f.traces[size_t(t)].units = units;
    f.traces[size_t(t)].x = x;
    f.traces[size_t(t)].y = y;
  };
  at(0, 2, 181830000, -142200000);  // 50 deg 30.5' N, 39 deg 30' W
  at(1, 1, 25, 0);                  // a length: the step, no position
  at(2, 2, 0, 0);
  at(3, 2, 181830060, -142200000);
  at(4, 3, 0, 0);
  // The negative zero has the bit pattern 0x80000000, so the header's bytes are not all zero.
  // Taken as a float it still equals 0, and the pair has to count as not recorded.
  f.traces[4].floatXY = std::pair{-0.0f, 0.0f};
  at(5, 4, 0, 0);
  at(6, 2, 0, 108000000);           // on the equator, 30 deg E
  at(7, 2, 0, 0);
  at(8, 2, 181830120, 0);           // on the zero meridian
  TFilesEnv env;
  TStepQuestion question;
  ASSERT_TRUE(Import(env, f.Build(), &question));
  const TSettingData& s = env.Settings();
  const QString tail = QStringLiteral(",1,06,2.48,-1574.0065,M,27.8589,M,,*48");
  // The numbers are traces counted from 1, so 1, 4, 7 and 9 are the indexes 0, 3, 6 and 8. The
  // gaps show that traces without a position do not shift the numbers of later ones. A coordinate
  // of 0 is written as 0 degrees followed by 00.00000 minutes, hence 000.00000.
  EXPECT_EQ(s.NMEIStrings, (QStringList{QStringLiteral("1=$GPGGA,120526.00,5030.50000,N,3930.00000,W") + tail,
                                        QStringLiteral("4=$GPGGA,120526.00,5030.50100,N,3930.00000,W") + tail,
                                        QStringLiteral("7=$GPGGA,120526.00,000.00000,N,3000.00000,E") + tail,
                                        QStringLiteral("9=$GPGGA,120526.00,5030.50200,N,000.00000,E") + tail}));
  // Each line must also be readable as a fix by the program's own NMEA parser. The part up to the
  // equals sign is the trace number and not NMEA, so it is cut off first.
  for (const QString& line : s.NMEIStrings)
    EXPECT_TRUE(NmeaFix(QStringView(line).mid(line.indexOf(u'=') + 1))) << line.toStdString();
  EXPECT_DOUBLE_EQ(s.GetWheelStep(), 25.0);
  EXPECT_EQ(question.value, "25.00");
  ASSERT_EQ(env.store->NumTraces(), 9);
  for (int t = 0; t < 9; ++t)
    for (int k = 0; k < 500; ++k) ASSERT_EQ(Raw(*env.store, t * 500 + k), Value(t, k)) << t << ":" << k;

  // A file whose every trace header holds 0 and 0: no line, no track.
  for (TSegyTrace& trace : f.traces) {
    // The units are set to degrees for each trace, the length in trace 1 included, so that just
    // the zero coordinates can be the reason for the missing lines. The float pair has to be reset
    // as well, because the builder prefers it to x and y.
    trace.units = 2;
    trace.x = trace.y = 0;
    trace.floatXY.reset();
  }
  TFilesEnv none;
  ASSERT_TRUE(Import(none, f.Build()));
  EXPECT_TRUE(none.Settings().NMEIStrings.isEmpty());
}

TEST(SegyImport, SecondTraceLengthGivesTheStep) {
  struct TCase {
    int traces;
    int16_t units;
    int32_t x;
    double step;
  };
  // A length is taken as the step if it is above 0 and not too large: 1000 is accepted, while
  // 5000, 0 and -7 fall back to 1 mm. So do units 0, which name no length, and a file of one
  // trace, which has no second header.
  for (const TCase& c : {TCase{3, 1, 5000, 1.0}, TCase{3, 1, 25, 25.0}, TCase{3, 1, 1000, 1000.0},
                         TCase{3, 1, 0, 1.0}, TCase{3, 1, -7, 1.0}, TCase{3, 0, 25, 1.0}, TCase{1, 1, 25, 1.0}}) {
    SCOPED_TRACE(std::to_string(c.units) + " x " + std::to_string(c.x) + " traces " + std::to_string(c.traces));
    TSegyFile f = FileOf(c.traces, 8);
    for (int t = 0; t < c.traces; ++t) {
      f.traces[size_t(t)].units = c.units;
      // Each trace but the second gets 99999. If the import took the step from another header, the
      // result would differ from the expected one in the cases that do give a step.
      f.traces[size_t(t)].x = t == 1 ? c.x : 99999;
    }
    TFilesEnv env;
    // Starts from a step that no case expects. Where the file offers none, the result of 1 then
    // proves that the import sets it and does not keep the value from before.
    env.Settings().SetWheelStep(33);
    ASSERT_TRUE(Import(env, f.Build()));
    EXPECT_DOUBLE_EQ(env.Settings().GetWheelStep(), c.step);
  }
}

TEST(SegyImport, StepAnswers) {
  struct TCase {
    std::optional<QString> answer;
    double step;
  };
  // Blanks around a number are ignored. Text that is no number, a negative number, zero and an
  // empty answer leave the suggested 25 in place, just as cancelling does, and the import succeeds
  // all the same.
  for (const TCase& c : {TCase{QStringLiteral("12.5"), 12.5}, TCase{QStringLiteral(" 7 "), 7.0},
                         TCase{QStringLiteral("abc"), 25.0}, TCase{QStringLiteral("-3"), 25.0},
                         TCase{QStringLiteral("0"), 25.0}, TCase{QStringLiteral(""), 25.0},
                         TCase{std::nullopt, 25.0}}) {
    SCOPED_TRACE(c.answer.value_or(QStringLiteral("cancel")).toStdString());
    TSegyFile f = FileOf(2, 8);
    f.traces[1].units = 1;
    f.traces[1].x = 25;
    TFilesEnv env;
    const QString file = env.Path("in.sgy");
    WriteFileBytes(file, f.Build());
    TStepQuestion question;
    QueueStepAnswer(question, c.answer);
    ASSERT_TRUE(env.Settings().ImportFromSEGA(file));
    EXPECT_EQ(question.value, "25.00");
    EXPECT_DOUBLE_EQ(env.Settings().GetWheelStep(), c.step);
  }
}

// Revision 1 and 2 headers: the traces start after the extended textual headers
// (counted, or run to the record with the end stanza) and each skips its
// additional headers; trailer records after the last trace are no trace.
TEST(SegyImport, ExtendedTextualAndAdditionalTraceHeadersBuiltHere) {
  // This record begins with its stanza, while the ASCII case has other text before it, so the
  // import has to recognise the end in both places. The builder fills each record up to 3200 bytes
  // with ASCII blanks, also behind these bytes.
  const QByteArray ebcdicStanza("\x4D\x4D\xE2\xC5\xC7\x7A\x40\xC5\x95\x84\xE3\x85\xA7\xA3\x5D\x5D", 16);
  struct TCase {
    const char* what;
    bool bigEndian;
    std::array<uint8_t, 2> revision;
    int16_t extendedCount;
    std::vector<QByteArray> extended;
    uint32_t additional;
    int32_t trailerCount;
  };
  // A wrong start or trace length cannot go unnoticed: the builder fills additional headers with
  // 0x7F and trailers with the letter T, which would come in as samples. The revision bytes are
  // given in file order, so {0, 1} is a revision 1 whose low byte was written first. A count of -1
  // makes the import look for the end stanza instead of counting.
  const std::vector<TCase> cases = {
      {"revision 1, two extended headers", true, {1, 0}, 2, {"C 1 FIRST", "C 1 SECOND"}, 0, 0},
      {"revision 1 written 0x0100 low byte first", false, {0, 1}, 1, {"C 1 ONLY"}, 0, 0},
      {"revision 0 from a program that counts its extended headers", true, {0, 0}, 1, {"C 1 ONLY"}, 0, 0},
      {"revision 2, additional headers and a trailer", true, {2, 0}, 1, {"C 1 ONLY"}, 3, 2},
      {"revision 2.1 little-endian", false, {2, 1}, 0, {}, 1, 0},
      {"variable extended headers, ASCII end", true, {1, 0}, -1, {"C 1 FIRST", "C 2 ((SEG: EndText))"}, 0, 0},
      {"variable extended headers, EBCDIC end", false, {2, 0}, -1, {"C 1 FIRST", "C 2", ebcdicStanza}, 2, 0},
      {"revision 1 ignores the revision 2 fields", true, {1, 0}, 0, {}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One format of 2 bytes and one of 4 make the trace length differ: 240 + 500 = 740 bytes
    // against 240 + 1000 = 1240, before additional headers. A skip that happened to fit one length
    // would fail with the other.
    for (uint16_t format : {3, 5}) {
      SCOPED_TRACE(format);
      TSegyFile f = FileOf(5, 250, format, c.bigEndian);
      f.revision[0] = c.revision[0];
      f.revision[1] = c.revision[1];
      f.extendedCount = c.extendedCount;
      f.extended = c.extended;
      f.additional = c.additional;
      f.trailerCount = c.trailerCount;
      f.trailers = c.trailerCount;
      QByteArray bytes = f.Build();
      // Revision 1 leaves bytes 3506 .. 3509 and 3528 .. 3531 unassigned: what
      // a writer left there says nothing.
      if (c.revision[0] == 1 && c.extendedCount == 0)
        bytes.replace(3506, 4, "\x7F\x7F\x7F\x7F").replace(3528, 4, "\x7F\x7F\x7F\x7F");
      TFilesEnv env;
      ASSERT_TRUE(Import(env, bytes));
      ASSERT_EQ(env.store->NumTraces(), 5);
      ASSERT_EQ(env.Settings().GetLongTrace(), 250);
      for (int t = 0; t < 5; ++t)
        for (int k = 0; k < 250; ++k) ASSERT_EQ(Raw(*env.store, t * 250 + k), Value(t, k)) << t << ":" << k;
    }
  }
}

TEST(SegyImport, UnusableFilesAreRefusedByNameAndChangeNothing) {
  struct TCase {
    const char* what;
    QByteArray bytes;
    QString message;  // %1: the file
  };
  // Takes the bytes by value and returns the changed copy, so the good file stays as it is for the
  // next case. The position counts from 0, as in the builder.
  const auto withBytes = [](QByteArray bytes, int at, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) bytes[at++] = char(v);
    return bytes;
  };
  const QByteArray good = FileOf(2, 8).Build();  // big-endian, format 2, 272-byte traces
  TSegyFile noInterval = FileOf(2, 8);
  noInterval.interval = 0;
  TSegyFile tooManyExtended = FileOf(2, 8);
  // Just the count is set and no record is written. The headers would then take 3600 + 30000 x
  // 3200 = 96003600 bytes, the number the message has to name.
  tooManyExtended.extendedCount = 30000;
  TSegyFile negativeExtended = FileOf(2, 8);
  negativeExtended.extendedCount = -2;
  TSegyFile noEndStanza = FileOf(2, 8);
  noEndStanza.extendedCount = -1;
  noEndStanza.extended = {"C 1 AN EXTENDED HEADER WITHOUT ITS END"};
  // Revision 2 with the largest count of additional headers: a trace would take
  // about a terabyte.
  TSegyFile hugeAdditional = FileOf(2, 8);
  hugeAdditional.revision[0] = 2;
  TSegyFile hugeSamples = FileOf(2, 8);
  hugeSamples.revision[0] = 2;
  // The sample count is signed in a revision 0 file, where 0xFFFB is -5, and unsigned in revision
  // 2, where 0xFFFF is 65535. The trace length must be computed in 64 bits: with 4294967295
  // additional headers it is 240 x 4294967296 + 32 = 1030792151072. Declaring format 3 for 32-bit
  // samples gives traces of 256 bytes, and 544 is no multiple of that.
  const std::vector<TCase> cases = {
      {"3 samples", FileOf(2, 3).Build(), "The SEG-Y file %1 has 3 samples per trace; at least 4 are needed."},
      {"0 samples", FileOf(2, 0).Build(), "The SEG-Y file %1 has 0 samples per trace; at least 4 are needed."},
      {"negative samples", withBytes(good, 3220, {0xFF, 0xFB}),
       "The SEG-Y file %1 has -5 samples per trace; at least 4 are needed."},
      {"no interval", noInterval.Build(), "The SEG-Y file %1 gives no sample interval."},
      {"format 6", FileOf(2, 8, 6).Build(), "Data sample format 6 of the SEG-Y file %1 cannot be read."},
      {"format 0", withBytes(good, 3224, {0, 0}), "Data sample format 0 of the SEG-Y file %1 cannot be read."},
      {"format 8 little-endian", withBytes(good, 3224, {8, 0}),
       "Data sample format 8 of the SEG-Y file %1 cannot be read."},
      {"format 8 big-endian", withBytes(good, 3224, {0, 8}),
       "Data sample format 8 of the SEG-Y file %1 cannot be read."},
      {"format 16 little-endian", withBytes(good, 3224, {16, 0}),
       "Data sample format 16 of the SEG-Y file %1 cannot be read."},
      {"no format either way", withBytes(good, 3224, {0x12, 0x34}),
       "Data sample format 4660 of the SEG-Y file %1 cannot be read."},
      {"only the textual header", good.left(3200),
       "The file %1 has 3200 bytes: it ends before the 3600 bytes of a SEG-Y file's textual and binary headers."},
      {"empty", QByteArray(),
       "The file %1 has 0 bytes: it ends before the 3600 bytes of a SEG-Y file's textual and binary headers."},
      {"no trace", FileOf(0, 8).Build(), "The SEG-Y file %1 holds no trace after its headers."},
      {"part of a trace", good.left(3600 + 240 + 31),
       "The SEG-Y file %1 does not hold whole traces of its layout (revision 0, 0 extended textual headers, traces "
       "of a 240-byte header, 0 additional 240-byte headers and 8 samples of format 2): the 271 bytes from byte "
       "3600 of its 3871 are not a whole number of 272-byte traces."},
      {"a trace and a half", good.left(3600 + 272 + 136),
       "The SEG-Y file %1 does not hold whole traces of its layout (revision 0, 0 extended textual headers, traces "
       "of a 240-byte header, 0 additional 240-byte headers and 8 samples of format 2): the 408 bytes from byte "
       "3600 of its 4008 are not a whole number of 272-byte traces."},
      {"16-bit samples declared, 32-bit written", withBytes(good, 3224, {0, 3}),
       "The SEG-Y file %1 does not hold whole traces of its layout (revision 0, 0 extended textual headers, traces "
       "of a 240-byte header, 0 additional 240-byte headers and 8 samples of format 3): the 544 bytes from byte "
       "3600 of its 4144 are not a whole number of 256-byte traces."},
      {"extended headers beyond the end", tooManyExtended.Build(),
       "The SEG-Y file %1 has 4144 bytes, but its headers (revision 0, 30000 extended textual headers, 0 bytes of "
       "trailer) take 96003600."},
      {"negative extended count", negativeExtended.Build(), "The SEG-Y file %1 declares -2 extended textual headers."},
      {"variable extended headers without their end", noEndStanza.Build(),
       "The SEG-Y file %1 declares a variable number of extended textual headers, but none of them ends them."},
      {"huge additional count", withBytes(hugeAdditional.Build(), 3506, {0xFF, 0xFF, 0xFF, 0xFF}),
       "The SEG-Y file %1 does not hold whole traces of its layout (revision 2, 0 extended textual headers, traces "
       "of a 240-byte header, 4294967295 additional 240-byte headers and 8 samples of format 2): the 544 bytes "
       "from byte 3600 of its 4144 are not a whole number of 1030792151072-byte traces."},
      {"huge sample count", withBytes(hugeSamples.Build(), 3220, {0xFF, 0xFF}),
       "The SEG-Y file %1 does not hold whole traces of its layout (revision 2, 0 extended textual headers, traces "
       "of a 240-byte header, 0 additional 240-byte headers and 65535 samples of format 2): the 544 bytes from "
       "byte 3600 of its 4144 are not a whole number of 262380-byte traces."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The script's record is shared by the whole program, so it is cleared for each case.
    // Otherwise the messages of earlier cases would be counted with this one's.
    TDialogScript::Reset();
    TFilesEnv env;
    // A successful import sets this value, 150 in the first import test. Comparing it before and
    // after shows that a refusal comes before the settings are touched.
    const int32_t speed = env.Settings().GetSpeedLight();
    const QString file = env.Path("bad.sgy");
    WriteFileBytes(file, c.bytes);
    TDialogScript::QueueAnswer(IDOK);
    EXPECT_FALSE(env.Settings().ImportFromSEGA(file));
    EXPECT_EQ(Shown(), std::vector<QString>{c.message.arg(file)});
    EXPECT_EQ(TDialogScript::Shown().size(), 1u) << "no step question";
    EXPECT_EQ(env.Settings().GetSpeedLight(), speed);
    EXPECT_FALSE(env.store->HoldsTraces());
    EXPECT_TRUE(env.store->RawData.Empty()) << "nothing allocated";
    EXPECT_TRUE(env.store->dezoData.Empty());
  }
}

TEST(SegyImport, FileEndingWhileReadKeepsTheTracesReadAndStillAsksTheStep) {
  TFilesEnv env;
  env.window->panelWidth = 300;
  const TSegyFile f = FileOf(50, 8);
  const QString file = env.Path("shrinking.sgy");
  WriteFileBytes(file, f.Build());
  // The file is cut while trace 20 is being taken, in the middle of trace 30.
  int calls = 0;
  // By the third call the import has found 50 whole traces and begun to read them, so the size
  // check is already past. The new length is 3600 + 30 x 272 + 10 = 11770 bytes: 30 traces stay
  // whole, and of the next one 10 bytes of its header are left.
  env.window->onProgress = [&] {
    if (++calls == 3) QFile::resize(file, 3600 + 30 * f.TraceBytes() + 10);
  };
  TStepQuestion question;
  QueueStepAnswer(question, QStringLiteral("4"));
  TDialogScript::QueueAnswer(IDOK);
  // A file that ends early still counts as imported, unlike the refused ones. The user gets a
  // message with the number of traces and then the step question, so both answers are queued.
  EXPECT_TRUE(env.Settings().ImportFromSEGA(file));

  EXPECT_EQ(Shown(),
            std::vector<QString>{QStringLiteral("The SEG-Y file %1 ended early; 30 traces were read.").arg(file)});
  EXPECT_TRUE(question.asked);
  EXPECT_DOUBLE_EQ(env.Settings().GetWheelStep(), 4.0);
  const T2Dview& store = *env.store;
  EXPECT_EQ(store.NumTraces(), 30);
  // Room was needed for 50 traces, but sizes and both blocks must end up at 30 x 8 x 4 = 960
  // bytes. Leftover room would show up as empty traces in the saved profile.
  EXPECT_EQ(store.SizeDat(), 30 * 8 * 4);
  EXPECT_EQ(store.RawData.Bytes(), 30 * 8 * 4);
  EXPECT_EQ(store.dezoData.Bytes(), 30 * 8 * 4);
  for (int t = 0; t < 30; ++t)
    for (int k = 0; k < 8; ++k) ASSERT_EQ(Raw(store, t * 8 + k), Value(t, k));
  // The third pair belongs to trace 20: 20 of 50 traces on a panel 300 wide are 120, on top of the
  // 6 of the second pair. That is why the cut above hangs on the third call.
  EXPECT_EQ((std::vector<std::pair<int, int>>(env.window->progress.begin(), env.window->progress.begin() + 3)),
            (std::vector<std::pair<int, int>>{{0, 1}, {0, 6}, {0, 126}}));
  EXPECT_EQ(env.window->progressHidden, std::vector<int>{0});

  // What was read saves and opens as any profile.
  const QString saved = env.Path("part.dezo");
  ASSERT_TRUE(env.store->WriteToFile(saved));
  T2Dview reopened(nullptr);
  ASSERT_TRUE(reopened.LoadFromFile(saved));
  EXPECT_EQ(RawBytes(reopened), RawBytes(store));
}

TEST(SegyImport, MissingFileAndPlanningProgram) {
  {
    TFilesEnv env;
    TDialogScript::QueueAnswer(IDOK);
    EXPECT_FALSE(env.Settings().ImportFromSEGA(env.Path("absent.sgy")));
    EXPECT_EQ(Shown(), std::vector<QString>{QStringLiteral("Cannot open file \"") + env.Path("absent.sgy") +
                                            QStringLiteral("\". ") + QString::fromLocal8Bit(std::strerror(ENOENT))});
  }
  TDialogScript::Reset();
  // The file is a good one, so the refusal can come just from the kind of program. It is silent:
  // no answer is queued, and no dialog may be shown.
  TFilesEnv planning(/*acquisition=*/false);
  const QString file = planning.Path("in.sgy");
  WriteFileBytes(file, FileOf(3, 8).Build());
  EXPECT_FALSE(planning.Settings().ImportFromSEGA(file));
  EXPECT_FALSE(planning.store->HoldsTraces());
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// ---- Files made and read by segyio ------------------------------------------------------------

using segyio_fixtures::MakeAndReadSegyFiles;
using segyio_fixtures::RunPython;
using segyio_fixtures::SegyioAvailable;
using segyio_fixtures::TSegyContent;
using segyio_fixtures::TSegyioFile;

// Big-endian IBM floats, 512 samples, positions in units 2; and little-endian
// IEEE singles with halves to round (above 1000, so not scaled).
constexpr const char* kMakeFiles = R"(
import sys, numpy as np, segyio
def make(path, fmt, endian, ns, values, headers):
    spec = segyio.spec()
    spec.format = fmt
    spec.endian = endian
    spec.samples = list(range(ns))
    spec.tracecount = len(values)
    with segyio.create(path, spec) as f:
        for i, v in enumerate(values):
            f.trace[i] = np.asarray(v, dtype=np.float32)
            f.header[i] = headers[i]
        f.bin.update(hdt=125)
ibm = [[t * 1000 + k * 3 - 700 for k in range(512)] for t in range(4)]
pos = [{segyio.su.sx: 181830000 + (t // 2) * 60, segyio.su.sy: -142200000, segyio.su.counit: 2} for t in range(4)]
make(sys.argv[1], 1, 'big', 512, ibm, pos)
halves = [[k + 1000.5 for k in range(250)] for t in range(3)]
make(sys.argv[2], 5, 'little', 250, halves, [{segyio.su.counit: 1, segyio.su.sx: 40 * t} for t in range(3)])
)";

// Prints a single line that the test compares as text: the number of traces, samples per trace,
// the format, samples 3 and 4 of the second trace, then its X and coordinate units. The file is
// opened as big-endian because the builder writes that order by default.
constexpr const char* kReadFile = R"(
import sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True, endian='big') as f:
    t = f.trace[1]
    print(f.tracecount, len(f.samples), int(f.format), int(t[3]), int(t[4]), f.header[1][segyio.su.sx], f.header[1][segyio.su.counit])
)";

TEST(SegyImportSegyio, FilesMadeBySegyio) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  TFilesEnv env;
  const QString ibmFile = env.Path("ibm.sgy");
  const QString ieeeFile = env.Path("ieee.sgy");
  RunPython(kMakeFiles, {ibmFile, ieeeFile});

  TStepQuestion question;
  QueueStepAnswer(question);
  ASSERT_TRUE(env.Settings().ImportFromSEGA(ibmFile));
  const TSettingData& s = env.Settings();
  EXPECT_EQ(s.GetOverStep(), 1);
  EXPECT_EQ(s.GetLongTrace(), 1000);
  // The script writes an interval of 125 ps into the binary header. Over the 1000 stored samples
  // that is 125 ns, although the file has 512 samples per trace.
  EXPECT_DOUBLE_EQ(s.GetSpanWidth(), 125.0);
  ASSERT_EQ(env.store->NumTraces(), 4);
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(Raw(*env.store, t * 1000 + k), k < 512 ? Value(t, k) : 0);
  ASSERT_EQ(s.NMEIStrings.size(), 2);
  EXPECT_TRUE(s.NMEIStrings[0].startsWith(QStringLiteral("1=$GPGGA,120526.00,5030.50000,N,3930.00000,W,")));
  EXPECT_TRUE(s.NMEIStrings[1].startsWith(QStringLiteral("3=$GPGGA,120526.00,5030.50100,N,3930.00000,W,")));

  TFilesEnv little;
  QueueStepAnswer(question);
  ASSERT_TRUE(little.Settings().ImportFromSEGA(ieeeFile));
  EXPECT_EQ(little.Settings().GetLongTrace(), 250);
  EXPECT_DOUBLE_EQ(little.Settings().GetWheelStep(), 40.0);
  // Looks at the second trace, which starts at 250. The values are k + 1000.5: an even k goes down
  // to 1000 + k, an odd one up to 1001 + k, so each result is even. They are above 1000 so that no
  // scaling removes the halves.
  for (int k = 0; k < 250; ++k)
    ASSERT_EQ(Raw(*little.store, 250 + k), 1000 + ((k % 2 == 0) ? k : k + 1)) << "half to even";
}

TEST(SegyImportSegyio, ExportLayoutBuiltHereIsSegyForSegyio) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  TSegyFile f = FileOf(3, 500);
  for (int t = 0; t < 3; ++t) {
    f.traces[size_t(t)].units = 1;
    f.traces[size_t(t)].x = t * 20;
  }
  QTemporaryDir dir;
  const QString file = dir.filePath("export.sgy");
  WriteFileBytes(file, f.Build());
  // The expected line ends in samples 309 and 312, from 1000 + 3 x 3 - 700 and 1000 + 4 x 3 - 700,
  // then X 20 in units 1. Here another reader confirms the builder's layout, so the tests do not
  // rest on the builder and the import agreeing with each other.
  EXPECT_EQ(RunPython(kReadFile, {file}),
            QStringLiteral("3 500 2 %1 %2 20 1").arg(Value(1, 3)).arg(Value(1, 4)));
}

// ---- segyio's files against segyio's reading ----------------------------------------------------

// Imports a file made by segyio, answering `boxes` message boxes with OK and
// cancelling the step question; the texts of the message boxes shown.
std::vector<QString> ImportAnswering(TFilesEnv& env, const QString& file, int boxes, bool imported = true) {
  // Clears earlier dialogs first, so the returned texts belong to this import alone. The number of
  // boxes is part of what the caller expects, and it has to match the messages the import will
  // show.
  TDialogScript::Reset();
  for (int i = 0; i < boxes; ++i) TDialogScript::QueueAnswer(IDOK);
  TStepQuestion question;
  // A refused file does not reach the step question, so no answer is queued for it. An unused one
  // would stay behind in the script.
  if (imported) QueueStepAnswer(question);
  EXPECT_EQ(env.Settings().ImportFromSEGA(file), imported);
  return Shown();
}

// The channel holds segyio's traces: each sample round(value x factor), the
// first `kept` of each trace, zeros after them up to LongTrace.
void ExpectSegyioSamples(const T2Dview& store, const TSegyContent& content, double factor, int32_t kept) {
  // The loop runs over the stored trace length, which can be longer than the file's traces. The
  // caller must keep kept within the samples segyio read, because they are indexed without a
  // check; behind them zeros are expected.
  const int32_t longTrace = store.Settings()->GetLongTrace();
  ASSERT_EQ(store.NumTraces(), content.Traces);
  ASSERT_EQ(content.Data.size(), size_t(content.Traces));
  for (int64_t t = 0; t < content.Traces; ++t)
    for (int32_t k = 0; k < longTrace; ++k) {
      // The product is formed in double and rounded by nearbyint, which goes half to even in the
      // default rounding mode, as the import does. The result stays a double, which holds each
      // int32_t exactly, so the comparison loses nothing.
      const double expected = k < kept ? std::nearbyint(content.Data[size_t(t)][size_t(k)] * factor) : 0;
      ASSERT_EQ(Raw(store, t * longTrace + k), expected) << "trace " << t << " sample " << k;
    }
}

// Holds the keys each made file needs. Tests add the optional ones, such as peak, revision or
// extended, to the returned object, and leave a key out where the maker's default should stand.
QJsonObject Described(int format, const char* endian, int samples, int traces, int interval, const char* signal) {
  return QJsonObject{{"format", format}, {"endian", endian}, {"samples", samples},
                     {"traces", traces}, {"interval", interval}, {"signal", signal}};
}

TEST(SegyImportSegyio, EveryFormatOfEitherByteOrderFromSegyioAsSegyioReadsIt) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  // Format 8 (1-byte integers) has no reader: made only.
  QTemporaryDir made;
  std::vector<TSegyioFile> files;
  for (const char* endian : {"big", "little"})
    for (int format : {1, 2, 3, 5, 8}) {
      QJsonObject described = Described(format, endian, 500, 6, 100, format == 8 ? "counting" : "gpr");
      // Tells the maker not to read the file back, so its entry in contents has no value. The loop
      // below must therefore look at the format before it uses the content.
      if (format == 8) described[QStringLiteral("read")] = false;
      files.push_back({made.filePath(QStringLiteral("line_%1_%2.sgy").arg(format).arg(endian)), described});
    }
  const std::vector<std::optional<TSegyContent>> contents = MakeAndReadSegyFiles(files);
  for (size_t i = 0; i < files.size(); ++i) {
    const QString& file = files[i].Path;
    SCOPED_TRACE(file.toStdString());
    TFilesEnv env;
    if (files[i].Description[QStringLiteral("format")].toInt() != 8) {
      ASSERT_TRUE(contents[i]);
      EXPECT_EQ(ImportAnswering(env, file, 0), std::vector<QString>{});
      EXPECT_EQ(env.Settings().GetLongTrace(), 500);
      EXPECT_DOUBLE_EQ(env.Settings().GetSpanWidth(), 50.0) << "500 samples of 100 ps";
      ExpectSegyioSamples(*env.store, *contents[i], 1, 500);
    } else {
      // The refusal names the code the file holds, whatever its byte order.
      ASSERT_TRUE(QFile::exists(file));
      EXPECT_EQ(
          ImportAnswering(env, file, 1, false),
          std::vector<QString>{QStringLiteral("Data sample format 8 of the SEG-Y file %1 cannot be read.").arg(file)});
      EXPECT_FALSE(env.store->HoldsTraces());
    }
  }
}

TEST(SegyImportSegyio, FloatsScaledToAboutOneComeInByTheFactorTheImportAnnounces) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  struct TCase {
    int format;
    const char* endian;
    double peak;
    const char* factor;  // the power of ten that brings the peak to 1000 .. 10000; null: none
  };
  // The factor is the text the message shows and is also turned into a number for the samples. A
  // peak of 0.05 times 100000 is 5000, and 999 needs 10 to reach 9990. The peak of 1000 is the
  // limit from which values stay as they are, so no message is expected.
  const TCase cases[] = {TCase{5, "little", 1.0, "1000"}, TCase{1, "big", 1.0, "1000"}, TCase{5, "big", 0.05, "100000"},
                         TCase{1, "little", 999, "10"}, TCase{5, "big", 1000, nullptr}};
  QTemporaryDir made;
  std::vector<TSegyioFile> files;
  for (const TCase& c : cases) {
    QJsonObject described = Described(c.format, c.endian, 250, 4, 400, "unit");
    described[QStringLiteral("peak")] = c.peak;
    files.push_back({made.filePath(QStringLiteral("scaled%1.sgy").arg(files.size())), described});
  }
  const std::vector<std::optional<TSegyContent>> contents = MakeAndReadSegyFiles(files);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(std::to_string(c.format) + " " + c.endian + " peak " + std::to_string(c.peak));
    TFilesEnv env;
    const QString& file = files[i].Path;
    const std::optional<TSegyContent>& content = contents[i];
    ASSERT_TRUE(content);
    // The largest magnitude comes from the samples segyio read and not from the requested peak. A
    // value such as 0.05 has no exact single, and the message names what the file really holds.
    double largest = 0;
    for (const std::vector<double>& trace : content->Data)
      for (double v : trace) largest = std::max(largest, std::fabs(v));
    // With a factor one message is announced and needs one answer; without one there must be no
    // message at all.
    const std::vector<QString> shown = ImportAnswering(env, file, c.factor ? 1 : 0);
    if (c.factor) {
      EXPECT_EQ(shown,
                std::vector<QString>{QStringLiteral("The samples of the SEG-Y file %1 are floating-point values of "
                                                    "at most %2 in magnitude: they were multiplied by %3.")
                                         .arg(file, FloatToStr(largest), QString::fromLatin1(c.factor))});
    } else {
      EXPECT_EQ(shown, std::vector<QString>{});
    }
    ExpectSegyioSamples(*env.store, *content, c.factor ? QString::fromLatin1(c.factor).toDouble() : 1, 250);
  }
}

TEST(SegyImportSegyio, RevisionOneAndTwoFilesFromSegyioImportAllTheirTraces) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  struct TCase {
    const char* what;
    int format;
    const char* endian;
    const char* signal;
    int revision;  // -1: the field segyio leaves (0)
    int extended;
    int additional;
  };
  const TCase cases[] = {TCase{"revision 1, big-endian", 3, "big", "gpr", 0x0100, 2, 0},
                         TCase{"revision 1, little-endian", 2, "little", "gpr", 0x0100, 3, 0},
                         TCase{"revision field left at 0", 2, "big", "gpr", -1, 2, 0},
                         TCase{"revision 2 with additional headers", 1, "big", "gpr", 0x0200, 1, 2},
                         TCase{"revision 2 with additional headers, little-endian", 3, "little", "counting", 0x0200, 3, 1}};
  QTemporaryDir made;
  std::vector<TSegyioFile> files;
  for (const TCase& c : cases) {
    QJsonObject described = Described(c.format, c.endian, 250, 7, 400, c.signal);
    described[QStringLiteral("extended")] = c.extended;
    // The key is left out for -1, so the file keeps a revision of 0 although it has extended
    // headers. The import must still honour their count then.
    if (c.revision >= 0) described[QStringLiteral("revision")] = c.revision;
    if (c.additional > 0) described[QStringLiteral("additional")] = c.additional;
    files.push_back({made.filePath(QStringLiteral("rev%1.sgy").arg(files.size())), described});
  }
  const std::vector<std::optional<TSegyContent>> contents = MakeAndReadSegyFiles(files);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.what);
    TFilesEnv env;
    const QString& file = files[i].Path;
    const std::optional<TSegyContent>& content = contents[i];
    ASSERT_TRUE(content);
    ASSERT_EQ(content->Traces, 7);
    EXPECT_EQ(ImportAnswering(env, file, 0), std::vector<QString>{});
    ExpectSegyioSamples(*env.store, *content, 1, 250);
    EXPECT_DOUBLE_EQ(env.Settings().GetWheelStep(), 20.0) << "the second trace's header was found";
  }
}

TEST(SegyImportSegyio, TracesOf1500SamplesKeepTheirFirst1000AndTheImportSaysWhatWasDropped) {
  if (required_tools::Missing(SegyioAvailable(), "segyio (python3-segyio)")) return;
  const QString dropped = QStringLiteral(
      "Each trace of the SEG-Y file %1 has 1500 samples (1200 ns), and a profile holds at most 1000: the first 1000 "
      "samples (800 ns) of each trace were kept, the last 500 (400 ns) dropped.");
  QTemporaryDir made;
  // At 800 ps a full trace is 1500 x 0.8 = 1200 ns. The first 1000 samples make 800 ns and the
  // last 500 make 400 ns, the three times the message names.
  const std::vector<TSegyioFile> files{{made.filePath(QStringLiteral("long.sgy")), Described(3, "big", 1500, 5, 800, "gpr")},
                                       {made.filePath(QStringLiteral("long_floats.sgy")),
                                        Described(5, "little", 1500, 5, 800, "unit")}};
  const std::vector<std::optional<TSegyContent>> contents = MakeAndReadSegyFiles(files);
  {
    TFilesEnv env;
    const QString& file = files[0].Path;
    ASSERT_TRUE(contents[0]);
    EXPECT_EQ(ImportAnswering(env, file, 1), std::vector<QString>{dropped.arg(file)});
    EXPECT_EQ(env.Settings().GetLongTrace(), 1000);
    EXPECT_DOUBLE_EQ(env.Settings().GetSpanWidth(), 800.0);
    ExpectSegyioSamples(*env.store, *contents[0], 1, 1000);
  }
  // Scaled floats as well: both are said in one message.
  TFilesEnv env;
  const QString& file = files[1].Path;
  const std::optional<TSegyContent>& content = contents[1];
  ASSERT_TRUE(content);
  EXPECT_EQ(
      ImportAnswering(env, file, 1),
      std::vector<QString>{QStringLiteral("The samples of the SEG-Y file %1 are floating-point values of at most 1 "
                                          "in magnitude: they were multiplied by 1000.")
                               .arg(file) +
                           QStringLiteral("\r\n\r\n") + dropped.arg(file)});
  // Factor and cut work together here: the first 1000 samples of each trace are compared after
  // multiplying by 1000. With a peak of 1 the largest magnitude becomes 1000.
  ExpectSegyioSamples(*env.store, *content, 1000, 1000);
}

// ---- Float and integer samples bit pattern by bit pattern ---------------------------------------

// The rule for the samples, written out one sample at a time: every sample of
// the file (those dropped behind the 1000th too) decoded for the largest float
// magnitude, the power of ten from it, then each kept sample decoded again,
// multiplied, rounded half to even and kept inside the i32 range (NaN is 0).
double RuleFloat(uint32_t bits, uint16_t format) {
  // Both formats decode without loss, since a double holds each single of either kind exactly. The
  // IBM value is the 24-bit fraction times 2^(4 x (exponent - 64) - 24). No leading one is
  // implied, so fractions that are not normalised need no case of their own.
  if (format == 5) return static_cast<double>(std::bit_cast<float>(bits));
  const double magnitude = std::ldexp(static_cast<double>(bits & 0x00FFFFFFu), 4 * (int((bits >> 24) & 0x7F) - 64) - 24);
  return (bits & 0x80000000u) ? -magnitude : magnitude;
}

int32_t RuleSample(double v) {
  // NaN has to go first: both comparisons below are false for it, and converting it to an integer
  // is undefined. The two limits come before the conversion for the same reason.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(v));
}

// Bit patterns of one kind: any, floats below 1000 in magnitude (IBM ones
// unnormalised too, IEEE ones with NaNs, infinity left out), or tiny ones
// (IEEE subnormals, IBM singles of the lowest exponents).
enum class TBits { Any, Below1000, Tiny };

uint32_t RandomBits(std::mt19937& rng, uint16_t format, TBits kind) {
  const uint32_t any = static_cast<uint32_t>(rng());
  if (kind == TBits::Any || format == 2) return any;
  const uint32_t sign = any & 0x80000000u;
  if (format == 5) {
    // An exponent of all ones with a fraction of zero would be infinity. Setting the lowest bit
    // keeps the fraction from being zero, so this yields a NaN about once in 50 draws.
    if (kind == TBits::Below1000 && rng() % 50 == 0) return sign | 0x7F800000u | (any & 0x007FFFFFu) | 1u;  // NaN
    // The exponent stops at 135, which keeps magnitudes below 2^(136 - 127) = 512 and so in the
    // range that is scaled. The tiny kind draws 0 to 3, where 0 gives subnormals and zero.
    const uint32_t exponent = kind == TBits::Tiny ? rng() % 4 : rng() % 136;
    return sign | exponent << 23 | (any & 0x007FFFFFu);
  }
  // The highest exponent, 66, stands for 16^2, the next for 16. Shifting the fraction right gives
  // it leading zeros, which makes numbers that are not normalised.
  const uint32_t exponent = kind == TBits::Tiny ? rng() % 8 : rng() % 67;
  // The highest exponent only with small fractions: its samples have the
  // largest bit patterns, not the largest magnitudes.
  const uint32_t shift = exponent == 66 ? 16 + rng() % 8 : rng() % 24;
  return sign | exponent << 24 | ((any & 0x00FFFFFFu) >> shift);
}

TEST(SegyImport, EveryBitPatternOfFormats125ImportsByTheSampleRule) {
  // 1501 samples: the vector loops end in a part group.
  constexpr int kTraces = 3, kNs = 1501, kKept = 1000;
  // The fixed seed makes each run draw the same patterns, so a failure can be repeated. One
  // generator serves all combinations: changing the loops or their order changes the data of those
  // that follow.
  std::mt19937 rng(179);
  for (const uint16_t format : {1, 2, 5}) {
    for (const bool bigEndian : {true, false}) {
      for (const TBits kind : {TBits::Any, TBits::Below1000, TBits::Tiny}) {
        // RandomBits gives plain random words for format 2 whatever the kind, so the other two
        // kinds would repeat the same case.
        if (format == 2 && kind != TBits::Any) continue;
        SCOPED_TRACE(std::to_string(format) + (bigEndian ? " big " : " little ") + std::to_string(int(kind)));
        TSegyFile f = FileOf(kTraces, kNs, format, bigEndian);
        QByteArray bytes = f.Build();
        std::vector<uint32_t> bits(static_cast<size_t>(kTraces * kNs));
        for (uint32_t& b : bits) b = RandomBits(rng, format, kind);
        // The largest magnitude in a dropped sample: it still sets the factor.
        if (format != 2 && kind == TBits::Below1000) bits[kNs - 1] = format == 5 ? 0x43F00000u : 0x41FFFFFFu;
        for (int t = 0; t < kTraces; ++t)
          for (int k = 0; k < kNs; ++k) {
            const uint32_t b = bits[size_t(t * kNs + k)];
            // Skips the 3600 bytes of file headers, the whole traces before this one and its own
            // 240-byte header. A trace takes 240 + 1501 x 4 = 6244 bytes, so sample 0 of trace 1
            // lies at 3600 + 6244 + 240 = 10084.
            const qsizetype at = qsizetype(3600 + t * f.TraceBytes() + 240 + 4 * k);
            for (int i = 0; i < 4; ++i) bytes[at + i] = char(b >> (bigEndian ? 24 - 8 * i : 8 * i));
          }
        // The argument order of std::max matters in the loop below. It returns its first argument
        // when the comparison is false, as it is with NaN, so the largest so far survives.
        // Swapped, one NaN would take its place.
        double largest = 0;
        if (format != 2)
          for (const uint32_t b : bits) largest = std::max(largest, std::fabs(RuleFloat(b, format)));  // NaN: left out
        double factor = 1;
        // The check for zero keeps the loop from running forever, since zero times any factor
        // stays below 1000. For the kind below 1000 the planted sample decides: 480 gives a factor
        // of 10, and the IBM value just under 16 gives 100.
        if (largest > 0 && largest < 1000) {
          while (largest * factor < 1000) factor *= 10;
        }

        TFilesEnv env;
        const QString file = env.Path(QStringLiteral("in.sgy"));
        WriteFileBytes(file, bytes);
        // One answer is enough for each combination. 1501 samples always lead to the note about
        // dropped ones, and a scale factor is told in the same message, ahead of it.
        const std::vector<QString> shown = ImportAnswering(env, file, 1);
        const T2Dview& store = *env.store;
        ASSERT_EQ(store.RawData.Bytes(), kTraces * kKept * 4);
        for (int t = 0; t < kTraces; ++t)
          for (int k = 0; k < kKept; ++k) {
            const uint32_t b = bits[size_t(t * kNs + k)];
            // Integers are taken as they are, over the full 32-bit range. Floats are decoded from
            // the bits again and multiplied by the factor before rounding; rounding first would
            // turn tiny values into 0.
            const int32_t expected = format == 2 ? static_cast<int32_t>(b) : RuleSample(RuleFloat(b, format) * factor);
            ASSERT_EQ(Raw(store, t * kKept + k), expected) << t << ":" << k << " bits " << std::hex << b;
          }
        ASSERT_EQ(std::memcmp(store.RawData.Data(), store.dezoData.Data(), kTraces * kKept * 4), 0);
        QString notes = QStringLiteral(
                            "Each trace of the SEG-Y file %1 has 1501 samples (300.2 ns), and a profile holds at "
                            "most 1000: the first 1000 samples (200 ns) of each trace were kept, the last 501 "
                            "(100.2 ns) dropped.")
                            .arg(file);
        if (factor != 1)
          notes = QStringLiteral("The samples of the SEG-Y file %1 are floating-point values of at most %2 in "
                                 "magnitude: they were multiplied by %3.")
                      .arg(file, FloatToStr(largest), FloatToStr(factor)) +
                  QStringLiteral("\r\n\r\n") + notes;
        EXPECT_EQ(shown, std::vector<QString>{notes});
      }
    }
  }
}

TEST(SegyImport, TheWorkingBlockAndTheRawSamplesChangeApart) {
  TFilesEnv env;
  ASSERT_TRUE(Import(env, FileOf(4, 250, 5).Build()));
  T2Dview& store = *env.store;
  const int64_t samples = 4 * 250;
  ASSERT_EQ(store.dezoData.Bytes(), samples * 4);
  // Processing writes the working block: the raw samples stay as read.
  store.dezoData.Data()[7] = 123456;
  // Reading back the changed sample shows that the write reached the working block. The next line
  // then shows that the raw sample at the same place is still the imported one.
  EXPECT_EQ(store.dezoData.Data()[7], 123456);
  EXPECT_EQ(Raw(store, 7), Value(0, 7));
  // And the other way round: each block now holds its own samples.
  store.RawData.Data()[8] = -5;
  // The working block is read through a const reference here and in the loop below, so the check
  // itself cannot ask for write access to it.
  EXPECT_EQ(static_cast<const TSampleBlock&>(store.dezoData).Data()[8], Value(0, 8));
  // Changing one sample must not disturb the others. Places 7 and 8 are left out because each was
  // changed in one block alone; everywhere else the two blocks still have to agree.
  for (int64_t i = 0; i < samples; ++i) {
    if (i == 7 || i == 8) continue;
    ASSERT_EQ(static_cast<const TSampleBlock&>(store.dezoData).Data()[i], Raw(store, i)) << i;
  }
}

}  // namespace segy_import_test
