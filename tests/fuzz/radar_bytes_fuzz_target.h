#pragma once
// One fuzz input of the bytes a radar unit sends, through the reader threads'
// real parser, shared by the libFuzzer target and the normal suite
// (tests/radar/radar_bytes_fuzz_test.cpp).
//
// Input: byte 0 picks what the rest is. Even: the byte stream of a link (replies,
// reports, traces and whatever lies between them), fed to a reader's parser in
// pieces of 1, 7, 64 or 4096 bytes ((byte 0 >> 4) mod 4) as reads bring them,
// then drained. Odd: the backup file of a single-board-computer radar as it
// arrives by FTP in the program folder, checked and loaded as the Wi-Fi reader
// loads it, then replayed by the reader's cycles to its end. Either way the
// radar's firmware version is one of eight, by (byte 0 >> 1) mod 8.
// Checked for every input:
// - nothing is thrown, but a file that cannot be read (EStreamError);
// - no more traces reach the recording window than the bytes hold packet
//   magics, and no more bytes stay held than arrived;
// - a file of 50 bytes or less is ignored and one without the recording magic
//   holds no recording; a loaded replay ends within one cycle per byte loaded
//   and leaves nothing held.
// The sanitizers check the rest: no read outside a packet, the receive buffer
// or the file, and no overflow in what a packet declares.

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "radar/radar_hooks.h"
#include "radar/wifi_thread.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "tests/radar/radar_test_support.h"
#include "tests/support/radarsim/sim_frames.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace radar_bytes_fuzz {

inline constexpr uint16_t kFirmwares[] = {0, 4, 5, 12, 16, 17, 18, 19};
inline constexpr size_t kPieces[] = {1, 7, 64, 4096};
inline constexpr int kChannel = 2;
inline const QString kBackupName = QStringLiteral("trace2.trc");

inline size_t MagicsIn(const uint8_t* data, size_t size) {
  size_t count = 0;
  for (size_t i = 0; i + 4 <= size; ++i)
    if (std::memcmp(data + i, "QEL3", 4) == 0) ++count;
  return count;
}

// The current radargram window as the backup sees it: it reads the settings
// container by its record layout (the 2-byte prefix, the container header up
// to the length it names, then each record up to the end it names), as far as
// the stream holds it, and refuses a container it cannot read whole.
class TContainerWindow : public IBackupWindow {
public:
  bool ReadFromStreamToFRNChannals(const QString&, TStream& stream) override {
    const int64_t start = stream.Position();
    try {
      stream.ReadValue<uint16_t>();
      const int64_t shift = stream.Position();
      char magic[5];
      stream.ReadBuffer(magic, 5);
      stream.ReadValue<uint32_t>();
      const uint32_t headerEnd = stream.ReadValue<uint32_t>();
      if (headerEnd < 13 || shift + headerEnd > stream.Size()) throw EReadError();
      stream.SetPosition(shift + headerEnd);
      for (int k = 0; k < 5 && stream.Position() < stream.Size(); ++k) {
        char record[4];
        stream.ReadBuffer(record, 4);
        const uint32_t recordEnd = stream.ReadValue<uint32_t>();
        if (shift + recordEnd <= stream.Position() || shift + recordEnd > stream.Size()) throw EReadError();
        stream.SetPosition(shift + recordEnd);
      }
    } catch (const EReadError&) {
      stream.SetPosition(start);
      return false;
    }
    return true;
  }
  bool ProgressPanelVisible(int channel) const override { return channel == kChannel; }
  void SetProgressImageWidth(int, int) override {}
  void HideProgressPanel(int) override { ++replaysEnded; }
  int ProgressPanelWidth() const override { return 150; }

  int replaysEnded = 0;
};

class TBackupShell : public TFakeRadarShell {
public:
  IBackupWindow* CurrentBackupWindow() const override { return backupWindow; }
  IBackupWindow* backupWindow = nullptr;
};

// The main window, the radar set, a recording window and a radar, made anew for
// each input.
struct TRadarBytesEnv {
  explicit TRadarBytesEnv(uint16_t firmware) {
    shell.backupWindow = &container;
    shell.Record(&window);
    radar.SetFirmwareVer(firmware);
    radar.SetNumChannalRadar(kChannel);
    set.slotRadars[0] = &radar;
  }
  ~TRadarBytesEnv() {
    // The replay's last calls to the windows, queued for the user-interface thread.
    Application->ProcessMessages();
  }

  TProgramFolderScope folder;
  TBackupShell shell;
  TFakeRadarSet set;
  THooksScope hooks{&shell, &set};
  TFakeRecordingWindow window;
  TContainerWindow container;
  TFakeRadar radar;
};

inline std::string FeedStream(TRadarBytesEnv& env, const uint8_t* data, size_t size, size_t piece) {
  TParserUnderTest parser(env.radar);
  for (size_t at = 0; at < size; at += piece)
    parser.Feed(TBytes(data + at, data + std::min(size, at + piece)));
  parser.ParseAllHeldPackets();
  if (env.window.Count() > MagicsIn(data, size)) return "more traces than packet magics";
  if (env.radar.ReceivedBytes().size() > size) return "more bytes held than arrived";
  return {};
}

inline std::string LoadBackup(TRadarBytesEnv& env, const uint8_t* data, size_t size) {
  const QString path = env.folder.Path(kBackupName);
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return "the backup file cannot be written";
    if (file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
      return "the backup file cannot be written";
  }
  TWiFiThread reader(QStringLiteral("127.0.0.1"), 0, &env.radar);
  TWiFiThread::TBackupLoad load = TWiFiThread::blIgnored;
  try {
    load = reader.LoadBackupFile(path);
  } catch (const EStreamError&) {
    return {};
  }
  if (size <= 50 && load != TWiFiThread::blIgnored) return "a file of 50 bytes or less was not ignored";
  if (size > 50 && std::memcmp(data, "QELSV", 5) != 0 && load != TWiFiThread::blNoRecording)
    return "a file without the recording magic was taken";
  if (load != TWiFiThread::blLoaded) return {};
  const size_t loaded = env.radar.ReceivedBytes().size();
  for (size_t cycle = 0; reader.isFtpGet; ++cycle) {
    if (cycle > loaded + 1) return "the replay does not end";
    reader.Cycle();
  }
  if (!env.radar.ReceivedBytes().empty()) return "bytes stay held after the replay";
  if (env.window.Count() > MagicsIn(data, size)) return "more traces replayed than packet magics";
  return {};
}

}  // namespace radar_bytes_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ReadRadarBytesOnce(const uint8_t* data, size_t size) {
  using namespace radar_bytes_fuzz;
  if (size == 0) return {};
  const uint8_t selector = data[0];
  TRadarBytesEnv env(kFirmwares[(selector >> 1) % std::size(kFirmwares)]);
  try {
    if (selector % 2 == 0) return FeedStream(env, data + 1, size - 1, kPieces[(selector >> 4) % std::size(kPieces)]);
    return LoadBackup(env, data + 1, size - 1);
  } catch (const std::exception& e) {
    return std::string("the reader threw: ") + e.what();
  }
}

namespace radar_bytes_fuzz {

inline QByteArray AsQBytes(const TBytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline TBytes Trace(uint16_t firmware, radarsim::TTraceFormat format, uint32_t index, int samples) {
  radarsim::TTraceSpec spec;
  spec.Firmware = firmware;
  spec.Format = format;
  spec.Index = index;
  spec.Samples = samples;
  spec.Nmea = "$GPGGA,123519,4807.038,N,01131.000,E";
  return radarsim::EncodeTrace(spec);
}

inline void PatchLe32(TBytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A backup file: "QELSV", its version, "T16", 17 unused bytes, the 2-byte
// prefix, a settings container of five records, then the recorded packets.
inline TBytes BackupFile(const TBytes& recorded) {
  TBytesBuilder container;
  container.Text("FRN05").Le32(0).Le32(0).U8(4).Le32(5).Le32(0).U8(1).Le16(' ');
  container.Le32(100).Le32(200).Le32(300).Le32(0).Le32(0).Le32(0);
  PatchLe32(container.bytes, 9, static_cast<uint32_t>(container.bytes.size()));
  for (int k = 0; k < 5; ++k) {
    const size_t start = container.bytes.size();
    container.Text("WGPR").Le32(0).Le32(0).U8(42).Zeros(4);
    PatchLe32(container.bytes, start + 4, static_cast<uint32_t>(container.bytes.size()));
  }
  TBytesBuilder file;
  file.Text("QELSV").U8(3).Text("T16").Zeros(17).U8(0xA5).U8(0x5A).Add(container.bytes).Add(recorded);
  return file.bytes;
}

// Selector bytes: stream or file, firmware index and piece size as above.
inline uint8_t StreamSelector(int firmwareIndex, int pieceIndex) {
  return static_cast<uint8_t>((pieceIndex << 4) | (firmwareIndex << 1));
}
inline uint8_t FileSelector(int firmwareIndex) { return static_cast<uint8_t>((firmwareIndex << 1) | 1); }

// What units send: replies and reports of every layout the reader decodes, and
// traces of both packet kinds in 16 and 24 bits, with junk between them; and a
// backup file of traces as a single-board-computer radar keeps it.
inline TFuzzSeeds Seeds() {
  TBytesBuilder replies;
  replies.Add(Frame(0x31, {0x00, 0x13})).Add(Frame(0x3B, TBytes(8, 0x42))).Add(Frame(0x43, {0x01, 0x02}));
  replies.Add(Frame(0x5C, TBytesBuilder().Text("$GPGGA,123519,4807.038,N,01131.000,E,1").bytes));
  replies.Add(Frame(0x63, TBytesBuilder().U8(3).Text("GPGGA").bytes));
  replies.Add(Frame(0x65, TBytesBuilder().U8(44).U8(0x25).Le64(45000.5).Text("$GPGGA,4807.038,N").bytes));
  replies.Add(Frame(0x68, {0x12, 0x34}));
  replies.Add(Frame(0x6C, TBytesBuilder().U8(1).U8(4).Text("home").U8(13).U8(4).U8(10).U8(0).U8(0).U8(1)
                              .U8(16).U8(2).U8(0x23).U8(0x28).U8(3).U8(1).U8(6).bytes));
  replies.Add(Frame(0x84, {0x01, 0x01})).Add(Frame(0xB9, {0x01})).Add(Frame(0xC5, {0x00, 0x81, 0x34, 0x12, 0x02}));
  replies.Add(Frame(0xC9, TBytesBuilder().U8(1).U8(2).Be16(0xFF38).Be16(100).Be16(300).bytes));
  replies.Add(Frame(0xDB, {0x00, 0x21})).Add(Frame(0xE1, TBytesBuilder().Text("S").U8(2).Zeros(8).bytes));

  TBytesBuilder numbered;
  TBytesBuilder traces16;
  TBytesBuilder traces24;
  for (uint32_t i = 1; i <= 2; ++i) {
    numbered.Add(Trace(19, radarsim::tfReadydata3, i, 16));
    traces16.Add(Trace(19, radarsim::tfReadydata2, i, 16));
    traces24.Add(Trace(12, radarsim::tfReadydata2, i, 12)).Add({0x00, 'Q', 'E', 'L', 0xFF});
  }
  TBytesBuilder recorded;
  for (uint32_t i = 1; i <= 2; ++i) recorded.Add(Trace(19, radarsim::tfReadydata3, i, 16));
  return {
      {QStringLiteral("replies"), SelectorSeed(StreamSelector(7, 2), AsQBytes(replies.bytes))},
      {QStringLiteral("traces_numbered"), SelectorSeed(StreamSelector(7, 1), AsQBytes(numbered.bytes))},
      {QStringLiteral("traces_16_bit"), SelectorSeed(StreamSelector(7, 0), AsQBytes(traces16.bytes))},
      {QStringLiteral("traces_24_bit"), SelectorSeed(StreamSelector(3, 3), AsQBytes(traces24.bytes))},
      {QStringLiteral("backup_file"), SelectorSeed(FileSelector(7), AsQBytes(BackupFile(recorded.bytes)))},
  };
}

}  // namespace radar_bytes_fuzz
