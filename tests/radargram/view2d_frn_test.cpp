// The radargram window's multi-channel container: the bytes it writes, a round
// trip through a new window, the header fields a container gives the window by
// its kind, the alignment of the channels to the master, the settings
// containers and default settings files, damaged input, failed writes and a
// radar backup's container.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/profiledata/not_written_texts.h"
#include "tests/support/file_size_limit.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <optional>

namespace {

// A file that cannot be opened reads as empty bytes, so a missing file and an empty one look alike
// here. Tests that must tell them apart ask QFile::exists or check the size as well.
QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT returns from this helper alone: a test whose file could not be opened is marked as
// failed but runs on. The file is flushed and closed when f goes out of scope, before the caller
// reads it back.
void WriteAll(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Puts four bytes together, lowest first, so the result does not depend on the machine's byte
// order. The step through uint8_t keeps a byte of 0x80 or more from spreading its sign into the
// higher bits. The caller must make sure that at + 3 lies within b.
uint32_t U32At(const QByteArray& b, qsizetype at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(b[at + i])} << (8 * i);
  return v;
}
// For fields that may be negative: the bytes FB FF FF FF read as -5.
int32_t I32At(const QByteArray& b, qsizetype at) { return static_cast<int32_t>(U32At(b, at)); }

// The cast to char keeps the low eight bits of each shifted value, so 1234 (0x4D2) is stored as D2
// 04 00 00.
void PutLe32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>(v >> (8 * i)));
}

// A container header as stored: the fields of its version after the comment " ".
QByteArray Header(uint8_t version, int32_t count, int32_t master, const std::vector<int32_t>& tail) {
  // Positions that the tests below rely on: the mark at 0, the file size at 5, the header's length
  // at 9, the version at 13, the channel count at 14, the master at 18, the comment's length at 22
  // and its text from 23. With the one-character comment the tail starts at 25, so a tail of six
  // fields ends at 49.
  QByteArray b("FRN05");
  // The file size and the header's length stay 0 here; a test that compares whole headers fills
  // them in itself.
  PutLe32(b, 0);
  PutLe32(b, 0);
  b.append(static_cast<char>(version));
  PutLe32(b, static_cast<uint32_t>(count));
  PutLe32(b, static_cast<uint32_t>(master));
  // The comment is a length byte followed by two bytes for each character, low byte first, so a
  // single space takes 01 20 00.
  b.append('\x01').append(' ').append('\0');
  for (int32_t v : tail) PutLe32(b, static_cast<uint32_t>(v));
  return b;
}

// Traces of distinct samples for channel `seed`.
void FillTraces(T2Dview& view, int traces, int longTrace, int seed) {
  // The value grows with the sample's flat index, t * longTrace + j, so a sample that lands in the
  // wrong place changes the comparison, and the seed does the same for swapped channels. With
  // longTrace 8 and seed 0, sample 2 of trace 1 is 10 * 7919 = 79190. The product is formed in 64
  // bits and then cut to 32.
  FillRawSums(view, traces, longTrace, [longTrace, seed](int t, int j) {
    return static_cast<int32_t>((int64_t{t} * longTrace + j) * 7919 + seed * 1000003);
  });
}

// Bytes() counts bytes and a sample takes four. The result is a copy, so it can outlive the window
// it came from.
std::vector<int32_t> Samples(const T2Dview& view) {
  return {view.RawData.Data(), view.RawData.Data() + view.RawData.Bytes() / 4};
}

// Holds the dialogs shown since the script was last reset, which is why tests with several failing
// steps look at back() or reset in between.
std::vector<QString> ShownTexts() {
  std::vector<QString> texts;
  for (const TShownDialog& d : TDialogScript::Shown()) texts.push_back(d.Text);
  return texts;
}

using namespace not_written_texts;

class View2DFrn : public ::testing::Test {
protected:
  void SetUp() override {
    env.shell.newCreate = false;
    // Points the program folder at the test's temporary folder, so the default settings files
    // "stt", "bstt" and "dstt" are written there and Path() finds them.
    SetProgramFolder(env.dir.path() + u'/');
  }
  // The program folder is set by a free function and outlasts the fixture, while the temporary
  // folder belongs to env and goes with it, so the setting is undone after each test.
  void TearDown() override { SetProgramFolder(QString()); }
  QString Path(const char* name) const { return env.dir.path() + u'/' + QString::fromLatin1(name); }
  // Gives the slot's live settings, not a copy, so a change made through it is what the window
  // saves next. Slots beyond the channels a window was created with have settings too: some tests
  // walk all kChannelSlots of a window made for one or two.
  TSettingData& S(TView2DForm& w, int slot) { return *w.GetView2DByIndx(slot)->Settings(); }

  TRadargramEnv env;
};

// ---- Writing the data container --------------------------------------------------------

TEST_F(View2DFrn, AWindowWithoutTracesWritesTheBareHeader) {
  TView2DForm* w = env.Create(1);
  TView2DFormProbe::MasterChannal(*w) = 0;
  w->SetDeviceOffsets(-5, 6, 7);
  TView2DFormProbe::TypeGPRDevice(*w) = static_cast<TTypeGPRDevice>(3);
  TView2DFormProbe::SerNumDevice(*w) = 1234;
  TView2DFormProbe::TypeProfiles(*w) = tpArc;
  const QString file = Path("empty.frn");
  ASSERT_TRUE(w->WriteToFileToFRNChannals(file));

  // The tail holds the device offsets X, Y and Z, then the device type, the serial number and the
  // profile kind, for which tpArc is stored as 1. The channel count is 0 because the one channel
  // has no traces.
  QByteArray expected = Header(4, 0, 0, {-5, 6, 7, 3, 1234, 1});
  // Without records the file ends where its header does, so both the size at 5 and the header's
  // length at 9 are 49. That fits in the lowest byte, and the other three stay 0.
  expected[5] = expected[9] = 49;
  // Compared as spaced hex text so that a failure prints the differing bytes in readable form.
  EXPECT_EQ(ReadAll(file).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
  EXPECT_EQ(expected.size(), 49);
}

TEST_F(View2DFrn, OnlyChannelsUpToTheFirstWithoutTracesAreStoredAndTheOthersNamed) {
  TView2DForm* w = env.Create(5);
  FillTraces(*w->GetView2DByIndx(0), 3, 8, 0);
  // Slot 1 stays empty, so the run of stored channels ends after slot 0, and slots 2 and 4 are the
  // ones the message must name. The message counts channels from 0, as the slots are.
  for (int slot : {2, 4}) FillTraces(*w->GetView2DByIndx(slot), 2, 8, slot);
  S(*w, 0).SetComments(QStringLiteral("Bridge deck"));
  const QString file = Path("one.frn");
  // The answer must be queued before the write, which shows its message while it runs. Leaving
  // channels out is no failure: the write still returns true.
  TDialogScript::QueueAnswer(IDOK);
  ASSERT_TRUE(w->WriteToFileToFRNChannals(file));

  EXPECT_EQ(ShownTexts(), std::vector<QString>{QStringLiteral("Channels #2, #4 hold traces after a channel without "
                                                              "traces and are not saved in \"") +
                                               file + QStringLiteral("\".")});
  const QByteArray bytes = ReadAll(file);
  EXPECT_EQ(I32At(bytes, 14), 1);
  // "Bridge deck" has 11 characters of two bytes each, so the header takes 47 + 22 = 69 bytes.
  const qsizetype headerEnd = 47 + 2 * 11;
  EXPECT_EQ(U32At(bytes, 9), headerEnd);
  EXPECT_EQ(U32At(bytes, 5), bytes.size());
  EXPECT_EQ(bytes.mid(headerEnd, 4), "WGPR");
  // The field after a record's mark holds the position where the record ends, counted from the
  // start of the file, and not the record's length. For a single record that is the file size.
  EXPECT_EQ(U32At(bytes, headerEnd + 4), bytes.size()) << "one record, ending the file";
  EXPECT_EQ(S(*w, 0).GetFileName(), file);
}

TEST_F(View2DFrn, ThreeChannelsReadIntoANewWindowWriteTheSameContainerAgain) {
  TView2DForm* w = env.Create(3);
  for (int slot = 0; slot < 3; ++slot) {
    // The channels get 4, 5 and 6 traces, so a mix-up between them shows in the counts as well as
    // in the samples.
    FillTraces(*w->GetView2DByIndx(slot), 4 + slot, 16, slot);
    S(*w, slot).SetSpeedLight(100 + 10 * slot);
    S(*w, slot).SetStartXShift(1000 * slot);
  }
  // A lone line on the master must have at least 20 characters to survive the write, and it is no
  // track yet, so the device offsets 11, 22 and 33 are written as they are.
  S(*w, 1).NMEIStrings = QStringList{QStringLiteral("1=$GPGGA,120526.00,5030.50000,N,3930.00000,W,1,8,1.0,,M,,M,,*48")};
  TView2DFormProbe::MasterChannal(*w) = 1;
  w->SetDeviceOffsets(11, 22, 33);
  TView2DFormProbe::TypeGPRDevice(*w) = static_cast<TTypeGPRDevice>(4);
  TView2DFormProbe::SerNumDevice(*w) = 321;
  TView2DFormProbe::TypeProfiles(*w) = tpArc;
  const QString first = Path("three.frn");
  ASSERT_TRUE(w->WriteToFileToFRNChannals(first));
  EXPECT_EQ(w->GetCountChannalInReadFileFRN(first), 3);
  // Taken after the write, because writing can itself change the window: it may drop a short NMEA
  // line or set the device offsets to 0. The samples are copied for another reason, as the window
  // is freed before they are compared.
  const TFrnWindowFields fields = w->FrnFields();
  const QStringList nmea = S(*w, 1).NMEIStrings;
  std::vector<std::vector<int32_t>> samples;
  for (int slot = 0; slot < 3; ++slot) samples.push_back(Samples(*w->GetView2DByIndx(slot)));
  w->Free();

  TView2DForm* r = env.Create(3);
  EXPECT_EQ(r->ReadFrnContainerFile(first), fhOk);
  EXPECT_EQ(r->FrnFields(), fields);
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    const T2Dview& in = *r->GetView2DByIndx(slot);
    EXPECT_EQ(in.NumTraces(), 4 + slot);
    EXPECT_EQ(Samples(in), samples[static_cast<size_t>(slot)]);
    EXPECT_EQ(S(*r, slot).GetSpeedLight(), 100 + 10 * slot);
    EXPECT_EQ(S(*r, slot).GetStartXShift(), 1000 * slot) << "each channel keeps its own shift";
  }
  EXPECT_EQ(S(*r, 1).NMEIStrings, nmea);
  const QString second = Path("again.frn");
  ASSERT_TRUE(r->WriteToFileToFRNChannals(second));
  // The comparison covers the size and end positions too. The two files have names of different
  // lengths, so a file name stored in a record would break it.
  EXPECT_TRUE(ReadAll(second) == ReadAll(first)) << "every record byte-equal to its store's own";
}

// Channels without NMEA lines stay without through a settings preset, a radar
// backup's container and the data container recorded after them: no channel
// gains an entry that would count as GPS.
TEST_F(View2DFrn, ChannelsWithoutNmeaLinesStayWithoutThroughEveryContainer) {
  TView2DForm* source = env.Create(2);
  for (int slot = 0; slot < 2; ++slot) S(*source, slot).NMEIStrings.clear();
  ASSERT_TRUE(source->SaveBSTT(Path("mine.bstt")));
  const QByteArray container = ReadAll(Path("mine.bstt"));
  source->Free();

  // Takes any of the windows below and names the container in the failure text, since the same
  // check runs after three different readings.
  auto noLines = [this](TView2DForm& w, const char* what) {
    for (int slot = 0; slot < 2; ++slot)
      EXPECT_EQ(S(w, slot).NMEIStrings, QStringList()) << what << ", channel " << slot;
  };
  TView2DForm* preset = env.Create(2);
  ASSERT_EQ(preset->ReadFrnContainerFile(Path("mine.bstt")), fhOk);
  noLines(*preset, "the preset");

  // A backup: the 2-byte prefix, the container, then the recorded packets.
  const QString trc = Path("trace1.trc");
  // The prefix is given with its length of 2, and the trailing text stands for data that the
  // container's reader must leave alone.
  WriteAll(trc, QByteArray("\xA5\x5A", 2) + container + "packets");
  TView2DForm* backup = env.Create(2);
  TFileStream stream(trc, fmOpenRead);
  backup->ReadFromStreamToFRNChannals(trc, stream);
  noLines(*backup, "the backup");

  // A profile recorded with the preset's settings, saved and opened again.
  for (int slot = 0; slot < 2; ++slot) FillTraces(*preset->GetView2DByIndx(slot), 3, 8, slot);
  // The window that read the preset now gets traces and is saved as a data container, so the
  // settings under test have already been through one container when they enter the next.
  TView2DFormProbe::MasterChannal(*preset) = 0;
  ASSERT_TRUE(preset->WriteToFileToFRNChannals(Path("rec.frn")));
  TView2DForm* data = env.Create(2);
  ASSERT_EQ(data->ReadFrnContainerFile(Path("rec.frn")), fhOk);
  // Shows that channel 1 was really read from the file; without this, a channel that the reader
  // had passed over could also have no lines and satisfy the check below.
  ASSERT_EQ(data->GetView2DByIndx(1)->NumTraces(), 3);
  noLines(*data, "the profile");
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST_F(View2DFrn, TheMastersNmeaDecidesOverALoneShortLineAndTheDeviceOffsets) {
  struct TCase {
    const char* what;
    QStringList nmea;
    QStringList kept;
    int32_t deviceX;
  };
  // The length counts the leading "1=": 2 characters, 7 for "$GPGGA," and 10 digits make 19. The
  // next line has one digit more and is just long enough to stay.
  const QString shortLine = QStringLiteral("1=$GPGGA,1234567890");  // 19 characters
  const QString longLine = QStringLiteral("1=$GPGGA,12345678901");
  // The third case also shows that the length limit concerns a lone line: the 19-character line is
  // kept when a second line stands beside it.
  const TCase cases[] = {
      {"one line of 19 characters is dropped", {shortLine}, {}, 500},
      {"one line of 20 stays", {longLine}, {longLine}, 500},
      {"a track places the profile: no device offsets", {shortLine, longLine}, {shortLine, longLine}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TView2DForm* w = env.Create(2);
    // The master is slot 1 and not slot 0, so the test would notice a writer that looked at the
    // first channel's lines instead.
    TView2DFormProbe::MasterChannal(*w) = 1;
    w->SetDeviceOffsets(500, 600, 700);
    S(*w, 1).NMEIStrings = c.nmea;
    const QString file = Path("nmea.frn");
    ASSERT_TRUE(w->WriteToFileToFRNChannals(file));
    EXPECT_EQ(S(*w, 1).NMEIStrings, c.kept);
    // The X offset stands at 25 because the header's comment is a single space. No channel has
    // traces, yet the header is written and the NMEA rules are applied all the same.
    EXPECT_EQ(I32At(ReadAll(file), 25), c.deviceX);
    // The write also changes the window's own offsets, so the window agrees with the file it has
    // just saved.
    EXPECT_EQ(w->DeviceX(), c.deviceX);
    EXPECT_EQ(w->DeviceZ(), c.deviceX == 0 ? 0 : 700);
    w->Free();
  }
}

TEST_F(View2DFrn, AFailedWriteIsReportedAndKeepsTheOldFileAndTheChannelsNames) {
  TView2DForm* w = env.Create(1);
  // The raw samples alone take 200 * 64 * 4 = 51200 bytes, far over the limit of 4096 set below,
  // so the write must break off partway.
  FillTraces(*w->GetView2DByIndx(0), 200, 64, 0);
  S(*w, 0).SetFileName(QStringLiteral("/elsewhere/old.dezo"));
  const QString file = Path("keep.frn");
  WriteAll(file, "old content");
  NoteReplaceConfirmed(file);  // chosen in the save dialog, which asked
  {
    // The file system takes no more than a small file.
    std::optional<TFileSizeLimit> sizeLimit(std::in_place, 4096);
    TDialogScript::QueueAnswer(IDOK);
    // The result is kept in a variable and checked after the limit is lifted, so that the limit
    // covers the write and nothing that the test does afterwards.
    const bool written = w->WriteToFileToFRNChannals(file);
    sizeLimit.reset();
    EXPECT_FALSE(written);
  }
  EXPECT_EQ(ShownTexts(), std::vector<QString>{NotWritten(file, SystemReason(EFBIG))});
  EXPECT_EQ(ReadAll(file), "old content");
  // Hidden files are listed too, so a leftover temporary file would be noticed even if its name
  // began with a dot.
  EXPECT_EQ(QDir(env.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.frn")});
  // The channel takes over a new file name only when the write succeeds; after a failure it still
  // names the file that its data came from.
  EXPECT_EQ(S(*w, 0).GetFileName(), "/elsewhere/old.dezo");

  // A folder that cannot exist: its parent is a file.
  const QString nowhere = file + QStringLiteral("/sub.frn");
  TDialogScript::QueueAnswer(IDOK);
  EXPECT_FALSE(w->SaveBSTT(nowhere));
  EXPECT_EQ(ShownTexts().back(), NotCreated(nowhere, SystemReason(ENOTDIR))) << "there was no file to keep";

  // A name taken by a folder: the settings file cannot replace it.
  const QString folder = Path("taken.bstt");
  ASSERT_TRUE(QDir().mkdir(folder));
  TDialogScript::QueueAnswer(IDOK);
  EXPECT_FALSE(w->SaveBSTT(folder));
  EXPECT_EQ(ShownTexts().back(), NotCreated(folder, SystemReason(EISDIR)));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// ---- Reading: the header by the container's kind -------------------------------------------

TEST_F(View2DFrn, TheHeaderSetsTheWindowsFieldsByTheContainersKind) {
  struct TCase {
    const char* what;
    const char* name;
    QByteArray bytes;
    TFrnWindowFields expected;
  };
  // These values differ from those in the containers below, so a field that the reader sets can be
  // told from one that it leaves alone.
  TFrnWindowFields before;
  before.CountChannalView = 3;
  before.MasterChannal = 2;
  before.DeviceX = 1;
  before.DeviceY = 2;
  before.DeviceZ = 3;
  before.TypeGPRDevice = static_cast<TTypeGPRDevice>(5);
  before.SerNumDevice = 77;
  before.TypeProfiles = tpArc;
  // Starts from the window's earlier fields, so an expectation names only what the header changes.
  const auto with = [&](auto change) {
    TFrnWindowFields f = before;
    change(f);
    return f;
  };
  const std::vector<int32_t> box3 = {10, 20, 30, 3, 1234, 0};
  // The .frn headers set the count and the master, the settings files neither. A version 1 header
  // stores no device offsets, and they become 0 instead of keeping 1, 2 and 3, while the type,
  // serial and profile kind stay as the window had them.
  const TCase cases[] = {
      {"master 7 is 0; type 200 has no serial", "a.frn", Header(4, 0, 7, {10, 20, 30, 200, 99, 1}),
       with([](TFrnWindowFields& f) {
         // All eight fields in order: count, master, the three offsets, type, serial and profile
         // kind. The stored master 7 is outside the slots and becomes 0; type 200 becomes
         // tdUnknown, and the stored serial 99 becomes 0 with it.
         f = {0, 0, 10, 20, 30, tdUnknown, 0, tpArc};
       })},
      {"type 3 keeps its serial", "b.frn", Header(4, 0, 1, box3),
       with([](TFrnWindowFields& f) { f = {0, 1, 10, 20, 30, static_cast<TTypeGPRDevice>(3), 1234, tpLinear}; })},
      {"settings file bstt takes only the device offsets", "bstt", Header(4, 5, 1, box3),
       with([](TFrnWindowFields& f) { f.DeviceX = 10, f.DeviceY = 20, f.DeviceZ = 30; })},
      {"settings file dstt", "dstt", Header(4, 5, 1, box3),
       with([](TFrnWindowFields& f) { f.DeviceX = 10, f.DeviceY = 20, f.DeviceZ = 30; })},
      {"a .bstt preset", "mine.bstt", Header(4, 5, 1, box3),
       with([](TFrnWindowFields& f) { f.DeviceX = 10, f.DeviceY = 20, f.DeviceZ = 30; })},
      {"version 1 has no device offsets", "old.frn", Header(1, 0, 1, {}),
       with([](TFrnWindowFields& f) { f.CountChannalView = 0, f.MasterChannal = 1, f.DeviceX = f.DeviceY = f.DeviceZ = 0; })},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TView2DForm* w = env.Create(3);
    w->SetFrnFields(before);
    const QString file = Path(c.name);
    WriteAll(file, c.bytes);
    // The settings headers announce five channels but no records follow, and the answer is still
    // fhOk: the status speaks of the header alone.
    EXPECT_EQ(w->ReadFrnContainerFile(file), fhOk);
    EXPECT_EQ(w->FrnFields(), c.expected);
    w->Free();
  }
}

// Both entry points take a damaged container alike: the same message, nothing
// read, and the stream back where it was.
TEST_F(View2DFrn, DamagedContainersReadNothingAndAreReportedByBothReaders) {
  TView2DForm* w = env.Create(2);
  TView2DFormProbe::MasterChannal(*w) = 1;
  w->SetDeviceOffsets(1, 2, 3);
  // The damaged headers with readable fields hold other values, such as count 2, master 0 and
  // offsets of 9, so a field taken over before the damage was noticed would show against this
  // copy.
  const TFrnWindowFields before = w->FrnFields();
  const QString speeds = QString::number(S(*w, 0).GetSpeedLight());

  struct TCase {
    const char* name;
    QByteArray bytes;
    TFrnHeaderStatus status;
  };
  // The mark is judged before the length: "garbage" is shorter than a header but counts as having
  // no mark, while an empty file counts as ending early. "short.frn" has the mark and stops after
  // two of the six fields of version 4.
  const TCase cases[] = {
      {"nomagic.frn", Header(4, 2, 0, {9, 9, 9, 0, 0, 0}).replace(0, 5, "FRN04"), fhNoMagic},
      {"short.frn", Header(4, 2, 0, {9, 9}), fhEndsEarly},
      {"bstt", QByteArray("garbage"), fhNoMagic},
      {"empty.frn", QByteArray(), fhEndsEarly},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path(c.name);
    // Told naming the file and why.
    const QString damaged = "File is destroyed or format is not correct: " +
                            (c.status == fhNoMagic ? "the file \"" + file + "\" does not start with the container header FRN05."
                                                   : "the container header of file \"" + file + "\" ends before its fields do.");
    WriteAll(file, c.bytes);
    TDialogScript::Reset();
    // Three answers for the three calls that report: the reader with a status, the file reader and
    // the stream reader.
    for (int i = 0; i < 3; ++i) TDialogScript::QueueAnswer(IDCANCEL);
    EXPECT_EQ(w->ReadFrnContainerFile(file), c.status);
    w->ReadFromFileToFRNChannals(file);
    EXPECT_EQ(w->FrnFields(), before);
    TMemoryStream stream;
    // Two bytes stand before the container, so the starting position is not 0, and a reader that
    // went back to the start of the stream instead of to where it began would be found out.
    stream.WriteBuffer("ab", 2);
    stream.WriteBuffer(c.bytes.constData(), c.bytes.size());
    stream.SetPosition(2);
    EXPECT_FALSE(w->ReadFromStreamToFRNChannals(file, stream));
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(w->FrnFields(), before);
    EXPECT_EQ(ShownTexts(), std::vector<QString>(3, damaged));
    // Must be an ASSERT, since the next line reads the third entry.
    ASSERT_EQ(TDialogScript::Shown().size(), 3u);
    EXPECT_EQ(TDialogScript::Shown()[2].Buttons, TMsgDlgButtons{mbCancel});
  }
  TDialogScript::Reset();
  EXPECT_EQ(QString::number(S(*w, 0).GetSpeedLight()), speeds);
  // A missing file changes nothing and says nothing.
  EXPECT_EQ(w->ReadFrnContainerFile(Path("missing.frn")), fhNoMagic);
  EXPECT_TRUE(TDialogScript::Shown().empty());

  // The count falls back to 5, the number of slots, for a missing file, for this preset although
  // its header says 2, and for a header that claims 9. An intact data container answers with its
  // stored count, as the three-channel test shows.
  EXPECT_EQ(w->GetCountChannalInReadFileFRN(Path("missing.frn")), 5);
  WriteAll(Path("preset.bstt"), Header(4, 2, 0, {}));
  EXPECT_EQ(w->GetCountChannalInReadFileFRN(Path("preset.bstt")), 5);
  WriteAll(Path("nine.frn"), Header(4, 9, 0, {}));
  EXPECT_EQ(w->GetCountChannalInReadFileFRN(Path("nine.frn")), 5);
}

// ---- Channels aligned to the master ------------------------------------------------------

TEST_F(View2DFrn, ChannelsOfATypeOneBoxAreAlignedToTheMasterBeforeWriting) {
  FakeRadar slot0, slot2, own;
  // The shell knows radars for slots 0 and 2 only. Slot 0 is then given another one, own, so the
  // test can tell a radar that was kept from one that was looked up.
  env.shell.slotRadars = {&slot0, nullptr, &slot2, nullptr, nullptr};
  env.shell.checkDeviceRunned = true;
  TView2DForm* w = env.Create(3);
  for (int slot = 0; slot < 3; ++slot) FillTraces(*w->GetView2DByIndx(slot), 2, 8, slot);
  TView2DFormProbe::MasterChannal(*w) = 1;
  // Values set on the master alone. The other channels keep their defaults, so the settings differ
  // until the write aligns them.
  S(*w, 1).SetSpeedLight(120);
  S(*w, 1).SetStacking(16);
  S(*w, 1).SetWheelMult(3);
  S(*w, 1).SetComments(QStringLiteral("master"));
  S(*w, 1).SteckingArray[5] = {300, 9};
  for (int slot = 0; slot < 3; ++slot) S(*w, slot).SetSettingRadar(nullptr);
  S(*w, 0).SetSettingRadar(&own);

  TView2DFormProbe::TypeGPRDevice(*w) = tdUnknown;
  EXPECT_FALSE(w->isSettingsAllChannalsNoEqual()) << "only a type-1 box";
  TView2DFormProbe::TypeGPRDevice(*w) = static_cast<TTypeGPRDevice>(1);
  EXPECT_TRUE(w->isSettingsAllChannalsNoEqual());
  // Channels 0 to 2 hold traces, so 3 is the first index that cannot serve as master. The master
  // is put back to 1 below, before the write that needs it.
  TView2DFormProbe::MasterChannal(*w) = 3;
  EXPECT_FALSE(w->isSettingsAllChannalsNoEqual()) << "a master beyond the channels with data";
  TView2DFormProbe::MasterChannal(*w) = 1;

  const QString file = Path("aligned.frn");
  env.shell.radarLookups.clear();  // showing the window bound its channels
  ASSERT_TRUE(w->WriteToFileToFRNChannals(file));
  EXPECT_FALSE(w->isSettingsAllChannalsNoEqual());
  for (int slot : {0, 2}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(S(*w, slot).GetSpeedLight(), 120);
    EXPECT_EQ(S(*w, slot).GetStacking(), 16);
    EXPECT_EQ(S(*w, slot).GetWheelMult(), 3);
    EXPECT_EQ(S(*w, slot).GetComments(), "master");
    EXPECT_EQ(S(*w, slot).SteckingArray, S(*w, 1).SteckingArray);
  }
  // Slot 0 keeps its radar; the others take their slot's, looked up with the
  // re-check flag cleared, which is back afterwards.
  EXPECT_EQ(S(*w, 0).GetSettingRadar(), &own);
  // Slot 1 was looked up too, but the shell has no radar for it, so it stays without one.
  EXPECT_EQ(S(*w, 1).GetSettingRadar(), nullptr);
  EXPECT_EQ(S(*w, 2).GetSettingRadar(), &slot2);
  // Slot 0 is missing from the lookups because it already had a radar. Slots 3 and 4 are looked up
  // although the window shows three channels.
  EXPECT_EQ(env.shell.radarLookups, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(env.shell.checkDeviceRunned);

  // The file name goes to all slots, including those without traces.
  w->NormalizeNotEqualChannal(Path("named.frn"));
  for (int slot = 0; slot < kChannelSlots; ++slot) EXPECT_EQ(S(*w, slot).GetFileName(), Path("named.frn")) << slot;
}

// ---- Settings containers and default settings -------------------------------------------

TEST_F(View2DFrn, ASettingsContainerHoldsFiveChannelsAndReadsBackIntoTheirSettings) {
  TView2DForm* w = env.Create(2);
  // Gives the slots 50, 70, 90, 110 and 130, so each can be recognised when it is read back. The
  // window shows two channels, but a settings container stores all five.
  for (int slot = 0; slot < kChannelSlots; ++slot) S(*w, slot).SetSpeedLight(50 + 20 * slot);
  S(*w, 0).SetComments(QStringLiteral("Road"));
  w->SetDeviceOffsets(4, 5, 6);
  TView2DFormProbe::TypeGPRDevice(*w) = static_cast<TTypeGPRDevice>(20);
  TView2DFormProbe::SerNumDevice(*w) = 42;
  TView2DFormProbe::TypeProfiles(*w) = tpArc;
  S(*w, 3).NewFile = true;
  const QString file = Path("bstt");
  ASSERT_TRUE(w->SaveBSTT(file));

  const QByteArray bytes = ReadAll(file);
  EXPECT_EQ(bytes.left(5), "FRN05");
  // In a settings container the size field stays 0, unlike in a data container, where it holds the
  // file size.
  EXPECT_EQ(U32At(bytes, 5), 0u);
  // Settings hold no comment, channel 0's "Road" neither: the header's is " ",
  // as the records' are.
  EXPECT_EQ(U32At(bytes, 9), 47u + 2 * 1);
  EXPECT_EQ(I32At(bytes, 14), 5);
  EXPECT_EQ(bytes.mid(22, 3), QByteArray("\x01 \0", 3));
  // The positions 35, 39 and 43 hold for a header without comment text; the one-character comment
  // moves them on by 2. The type is therefore read at 37, the serial at 41 and the profile kind at
  // 45.
  EXPECT_EQ(I32At(bytes, 35 + 2), 0) << "type 20 is unknown";
  EXPECT_EQ(I32At(bytes, 39 + 2), 42) << "the serial is written as held";
  EXPECT_EQ(I32At(bytes, 43 + 2), 0) << "no profile kind";
  // After the save the window has dropped the unknown type and its serial, although the file still
  // holds the serial 42.
  EXPECT_EQ(TView2DFormProbe::TypeGPRDevice(*w), tdUnknown);
  EXPECT_EQ(TView2DFormProbe::SerNumDevice(*w), 0);
  EXPECT_TRUE(S(*w, 3).NewFile) << "a settings file is no save of the channel";
  w->Free();

  TView2DForm* r = env.Create(1);
  // The file stores 0 as profile kind, so tpArc can still be there at the end only if the reader
  // leaves this field alone.
  TView2DFormProbe::TypeProfiles(*r) = tpArc;
  r->ReadFromFileToFRNChannals(file);
  // A window created with one channel takes over the settings of all five.
  for (int slot = 0; slot < kChannelSlots; ++slot) EXPECT_EQ(S(*r, slot).GetSpeedLight(), 50 + 20 * slot) << slot;
  EXPECT_EQ(TView2DFormProbe::CountChannalView(*r), 1);
  EXPECT_EQ(r->DeviceY(), 5) << "the program folder's settings keep the container's device offsets";
  EXPECT_EQ(TView2DFormProbe::TypeProfiles(*r), tpArc);
}

// A settings container's header holds the window's device offsets and its
// records the channels' shifts, as the window writes them: read into another
// window, a preset or the simple mode's defaults give the device where the
// header puts it (the channels start without shifts, as from "bstt"), and
// saved from there give the same file again.
TEST_F(View2DFrn, ASettingsContainerGivesTheWindowTheDeviceItsHeaderHolds) {
  for (const char* name : {"mine.bstt", "dstt", "bstt"}) {
    SCOPED_TRACE(name);
    TView2DForm* source = env.Create(2);
    source->SetDeviceOffsets(4, 5, 6);
    S(*source, 0).SetStartXShift(70);
    S(*source, 1).SetStartYShift(-80);
    const QString file = Path(name);
    ASSERT_TRUE(source->SaveBSTT(file));
    const QByteArray written = ReadAll(file);
    source->Free();

    TView2DForm* reader = env.Create(2);
    ASSERT_EQ(reader->ReadFrnContainerFile(file), fhOk);
    EXPECT_EQ((std::vector<int32_t>{reader->DeviceX(), reader->DeviceY(), reader->DeviceZ()}),
              (std::vector<int32_t>{4, 5, 6}));
    for (int slot = 0; slot < 2; ++slot)
      EXPECT_EQ((std::vector<int32_t>{S(*reader, slot).GetStartXShift(), S(*reader, slot).GetStartYShift()}),
                (std::vector<int32_t>{0, 0}))
          << slot;
    // The first file is compared with this one by its header only, since its records came from
    // channels with shifts that the reader did not take over. From the second generation on there
    // is nothing left to lose, so the whole files must match.
    const QString again = Path("again.bstt");
    ASSERT_TRUE(reader->SaveBSTT(again));
    reader->Free();
    TView2DForm* second = env.Create(2);
    ASSERT_EQ(second->ReadFrnContainerFile(again), fhOk);
    ASSERT_TRUE(second->SaveBSTT(Path("twice.bstt")));
    EXPECT_EQ(ReadAll(Path("twice.bstt")), ReadAll(again));
    EXPECT_EQ(second->DeviceX(), 4);
    second->Free();
    // The first 49 bytes are the whole header: 47 bytes and two for its one-character comment.
    EXPECT_EQ(written.mid(0, 49), ReadAll(again).mid(0, 49)) << "the same header";
  }
}

TEST_F(View2DFrn, DefaultSettingsAreWrittenOnlyWhileTheFlagIsSet) {
  TView2DForm* w = env.Create(1);
  TSettingData& s = S(*w, 0);
  s.NewFile = true;
  TView2DFormProbe::isSaveDefault(*w) = false;
  // With the flag cleared, the call must write neither file, not even for a channel marked as new.
  w->SaveDefault();
  EXPECT_FALSE(QFile::exists(Path("stt")));
  EXPECT_FALSE(QFile::exists(Path("bstt")));

  TView2DFormProbe::isSaveDefault(*w) = true;
  w->SaveDefault();
  EXPECT_TRUE(QFile::exists(Path("stt")));
  EXPECT_EQ(ReadAll(Path("bstt")).left(5), "FRN05");
  EXPECT_FALSE(QFile::exists(Path("dstt")));
  EXPECT_TRUE(s.NewFile);

  // In simple mode the settings go to "dstt", which the save above did not create. It is a
  // container of five channels as well.
  env.acquisition.simpleMode = true;
  w->SaveSTT();
  EXPECT_EQ(I32At(ReadAll(Path("dstt")), 14), 5);
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// The default settings are the program's own files in its folder; a run
// writes "stt" without reading it: the one an earlier run left is replaced
// with no question.
TEST_F(View2DFrn, DefaultSettingsAnEarlierRunLeftAreReplaced) {
  WriteAll(Path("stt"), "an earlier run's settings");
  TView2DForm* w = env.Create(1);
  S(*w, 0).NewFile = true;
  TView2DFormProbe::isSaveDefault(*w) = true;
  w->SaveDefault();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(ReadAll(Path("bstt")).left(5), "FRN05");
  EXPECT_NE(ReadAll(Path("stt")), "an earlier run's settings");
  // A missing file reads as empty and would pass the check above, so the size shows that real
  // settings took the old text's place.
  EXPECT_GT(ReadAll(Path("stt")).size(), 100);
  w->Free();
}

// ---- A radar backup -------------------------------------------------------------------------

TEST_F(View2DFrn, ABackupsContainerFillsTheWindowThroughTheBackupReader) {
  TView2DForm* source = env.Create(2);
  for (int slot = 0; slot < kChannelSlots; ++slot) S(*source, slot).SetSpeedLight(60 + 30 * slot);
  source->SetDeviceOffsets(7, 8, 9);
  TView2DFormProbe::MasterChannal(*source) = 1;
  ASSERT_TRUE(source->SaveBSTT(Path("radar.bstt")));
  const QByteArray container = ReadAll(Path("radar.bstt"));
  source->Free();

  // The radar's recording file: its own header, the 2-byte prefix, the container
  // (offsets counted from its first byte), then the recorded packets.
  QByteArray recording("QELSV");
  // The recording's own header: 5 bytes, 1, 3 and 17 zeros make 26, the position from which the
  // stream is read below.
  recording.append('\x03').append("T16").append(QByteArray(17, '\0'));
  ASSERT_EQ(recording.size(), 26);
  recording.append("\xA5\x5A").append(container).append("packets");
  const QString file = Path("trace1.trc");
  WriteAll(file, recording);

  TView2DForm* w = env.Create(2);
  TView2DFormProbe::MasterChannal(*w) = 0;
  // Called through the interface, the way a backup's replay sees the window, and not through the
  // form.
  IBackupWindow& backup = *w;
  TFileStream stream(file, fmOpenRead);
  // The stream must stand at the 2-byte prefix. The container then starts at 28, and the positions
  // stored in it have to be counted from there.
  stream.SetPosition(26);
  backup.ReadFromStreamToFRNChannals(file, stream);
  // The size field of a settings container is 0 and cannot tell where it ends, so the reader has
  // to arrive here by way of the records. Replay goes on from this position.
  EXPECT_EQ(stream.Position(), 26 + 2 + container.size()) << "the packets follow";
  for (int slot = 0; slot < kChannelSlots; ++slot) EXPECT_EQ(S(*w, slot).GetSpeedLight(), 60 + 30 * slot) << slot;
  EXPECT_EQ(w->DeviceX(), 7);
  EXPECT_EQ(TView2DFormProbe::MasterChannal(*w), 0) << "a backup's settings keep the window's master";
  EXPECT_TRUE(TDialogScript::Shown().empty());

  // The progress the backup's replay shows in a channel panel.
  backup.HideProgressPanel(1);
  EXPECT_FALSE(backup.ProgressPanelVisible(1));
  // Setting a width brings the hidden panel back, with no separate call to show it.
  w->SetProgressWidth(1, 40);
  EXPECT_TRUE(backup.ProgressPanelVisible(1));
  EXPECT_EQ(w->GetProgressImageByIndx(1)->Width(), 40);
  EXPECT_EQ(backup.ProgressPanelWidth(), TView2DFormProbe::ProgressPanel(*w)->Width());
}

}  // namespace
