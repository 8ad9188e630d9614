// Damaged and foreign files through the acquisition program's File > Open and
// Save: a container cut inside a channel opens with the channels before the cut
// and is never saved over in place; a large file that is no profile is refused
// without being read; a profile's side tool chain that cannot be read is told
// and written over only when the user agrees.

#include "acquisition/main_form.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/frn_header.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/platform/fifo_release.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace damaged_files_test {

constexpr int kTraces = 300;

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

uint32_t U32At(const QByteArray& bytes, int64_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.constData() + at, 4);
  return value;
}

// A sparse file of zeros of `bytes` bytes (nothing of it is on the disk).
bool MakeSparseFile(const QString& path, int64_t bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool sized = ::ftruncate(fd, bytes) == 0;
  ::close(fd);
  return sized;
}

// The most memory the process has held so far, in bytes.
int64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t{usage.ru_maxrss} * 1024;
}

class DamagedFiles : public TMainWindowTest {
protected:
  size_t Windows() const { return MainWindow->RadargramWindows().size(); }
  // A single-channel profile of kTraces traces whose samples tell the channel.
  QString Profile(const QString& name, int channel) {
    const QString path = data + name;
    T2Dview store(nullptr);
    std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()));
    for (int t = 0; t < kTraces; ++t) {
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = channel * 100000 + t * 10 + static_cast<int>(i % 7);
      EXPECT_TRUE(store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
    }
    store.PackTraces();
    EXPECT_TRUE(store.WriteToFile(path));
    return path;
  }
  // A container of three channels, written by a window and closed again.
  QString ThreeChannels(const QString& name) {
    const QString channels[] = {Profile(QStringLiteral("c0.dezo"), 0), Profile(QStringLiteral("c1.dezo"), 1),
                                Profile(QStringLiteral("c2.dezo"), 2)};
    MainWindow->OpenFiles({channels[0]});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    if (!window) return {};
    for (int c = 1; c < 3; ++c) {
      T2Dview* store = window->GetView2DByIndx(c);
      EXPECT_NE(store, nullptr);
      if (store) {
        EXPECT_TRUE(store->LoadFromFile(channels[c]));
      }
    }
    TView2DFormProbe::CountChannalView(*window) = 3;
    const QString path = data + name;
    EXPECT_TRUE(window->WriteToFileToFRNChannals(path));
    MainWindow->CloseAllChilds();
    return path;
  }
  static void OpenByDialog(const QString& path) {
    TDialogScript::QueueFiles({{}, std::vector<QString>{path}});
    TMainWindowProbe::OpenMenuItem()->Click();
  }
  // Ctrl+S as the File menu takes it; false when the key does nothing (no window).
  static bool PressCtrlS() {
    TMenuItem* item = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('S', {ssCtrl}));
    if (!item) return false;
    item->Click();
    return true;
  }
  static QStringList Texts(TDialogKind kind) {
    QStringList texts;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == kind) texts << shown.Text;
    return texts;
  }
  static int Count(TDialogKind kind) {
    int n = 0;
    for (const TShownDialog& shown : TDialogScript::Shown()) n += shown.Kind == kind ? 1 : 0;
    return n;
  }
};

// Where each of the first `count` channel records of a container starts and
// ends (the header's end, then each record's stored end).
struct TRecords {
  std::vector<int64_t> start, end;
};

TRecords RecordsOf(const QByteArray& container, int count) {
  TRecords r;
  int64_t at = U32At(container, 9);
  for (int c = 0; c < count; ++c) {
    r.start.push_back(at);
    r.end.push_back(U32At(container, at + 4));
    at = r.end.back();
  }
  return r;
}

// A container cut inside a channel after the first tells the damage and shows
// the channels before the cut; its Ctrl+S asks where to save (here the dialog is
// cancelled) and the file keeps its bytes. A cut inside channel 0, or a cut
// single profile, opens nothing.
TEST_F(DamagedFiles, ACutContainerIsNeverSavedOverInPlace) {
  const QString whole = ThreeChannels(QStringLiteral("whole.frn"));
  const QByteArray bytes = ReadAll(whole);
  ASSERT_EQ(FrnChannelCountOfFile(whole), 3);
  const TRecords r = RecordsOf(bytes, 3);
  ASSERT_EQ(r.end[2], bytes.size()) << "three records fill the container";
  const QString destroyed = QStringLiteral("File is destroyed or format is not correct");
  struct TCase {
    const char* where;
    QString name;
    int64_t cut;
    int channelsShown;  // 0: refused
  };
  const TCase cases[] = {
      {"inside channel 1's header", QStringLiteral("cut_h1.frn"), r.start[1] + 40, 1},
      {"inside channel 1's traces", QStringLiteral("cut_t1.frn"), r.end[1] - 1000, 1},
      {"inside channel 2's header", QStringLiteral("cut_h2.frn"), r.start[2] + 40, 2},
      {"inside channel 2's traces", QStringLiteral("cut_t2.frn"), r.end[2] - 1000, 2},
      {"inside channel 0's traces", QStringLiteral("cut_t0.frn"), r.end[0] - 1000, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.where);
    const QString file = data + c.name;
    const QByteArray cut = bytes.left(c.cut);
    WriteAll(file, cut);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrCancel);  // the damage, the one message
    OpenByDialog(file);
    // The channels before the cut one are shown: the cut one is told.
    ASSERT_EQ(Texts(dkMessageBox).size(), 1);
    EXPECT_TRUE(Texts(dkMessageBox)[0].startsWith(destroyed + ": the record of channel " +
                                                  QString::number(c.channelsShown) +
                                                  " of file \"" + file + "\" claims to end at byte "))
        << Texts(dkMessageBox)[0].toStdString();
    if (c.channelsShown == 0) {
      EXPECT_EQ(Windows(), 0u);
      EXPECT_FALSE(PressCtrlS()) << "Save has no window";
    } else {
      ASSERT_EQ(Windows(), 1u);
      TView2DForm* window = MainWindow->ActiveRadargramWindow();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(TView2DFormProbe::CountChannalView(*window), c.channelsShown);
      TDialogScript::QueueFiles({{}, std::nullopt});  // the save dialog, cancelled
      ASSERT_TRUE(PressCtrlS());
      EXPECT_EQ(Count(dkSaveFile), 1) << "Save asks where";
      MainWindow->CloseAllChilds();
    }
    EXPECT_EQ(ReadAll(file), cut) << "the damaged file keeps its bytes";
  }

  // The single profile cut inside its traces: refused, no window.
  const QString single = data + QStringLiteral("cut.dezo");
  const QByteArray profile = ReadAll(data + QStringLiteral("c1.dezo"));
  WriteAll(single, profile.left(profile.size() - 1000));
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  OpenByDialog(single);
  EXPECT_EQ(Texts(dkMessageBox),
            QStringList{destroyed + ": the record of file \"" + single + "\" claims to end at byte " +
                        QString::number(profile.size()) + ", and the file ends at byte " +
                        QString::number(profile.size() - 1000) + "."});
  EXPECT_EQ(Windows(), 0u);
}

// The channels read from a cut container go where the user says; from then on
// the window is that file's, and Ctrl+S writes it in place.
TEST_F(DamagedFiles, TheReadChannelsOfACutContainerAreSavedUnderANewName) {
  const QString whole = ThreeChannels(QStringLiteral("whole.frn"));
  const QByteArray bytes = ReadAll(whole);
  const TRecords r = RecordsOf(bytes, 3);
  const QString file = data + QStringLiteral("cut.frn");
  const QByteArray cut = bytes.left(r.end[2] - 1000);
  WriteAll(file, cut);
  TDialogScript::QueueAnswer(mrCancel);
  OpenByDialog(file);
  ASSERT_EQ(Windows(), 1u);
  // Opening the file again reads it again: the window is not that file's.
  TDialogScript::QueueAnswer(mrCancel);
  OpenByDialog(file);
  EXPECT_EQ(Windows(), 2u);
  MainWindow->CloseAllChilds();
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrCancel);
  OpenByDialog(file);
  ASSERT_EQ(Windows(), 1u);

  const QString rescued = data + QStringLiteral("rescued.frn");
  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{rescued}});
  ASSERT_TRUE(PressCtrlS());
  EXPECT_EQ(Count(dkSaveFile), 1);
  EXPECT_EQ(ReadAll(file), cut);
  ASSERT_EQ(FrnChannelCountOfFile(rescued), 2);
  // The rescued container holds channels 0 and 1 as the whole one did.
  const QByteArray saved = ReadAll(rescued);
  const TRecords s = RecordsOf(saved, 2);
  EXPECT_EQ(s.end[1], saved.size());
  // Each record ends in its traces: 500 samples of 4 bytes each.
  const int64_t raw = 500 * 4 * int64_t{kTraces};
  for (int c = 0; c < 2; ++c)
    EXPECT_EQ(saved.mid(s.end[c] - raw, raw), bytes.mid(r.end[c] - raw, raw)) << "channel " << c;

  ASSERT_TRUE(QFile::remove(rescued));
  TDialogScript::Reset();
  ASSERT_TRUE(PressCtrlS());
  EXPECT_EQ(Count(dkSaveFile), 0) << "the window now holds all of its file";
  EXPECT_EQ(FrnChannelCountOfFile(rescued), 2);
}

// A gigabyte of zeros named as a profile is no profile: it has no header and is
// larger than a profile without one can be. It is refused by its first bytes
// and its size, naming the file, and nothing of it is read into memory.
TEST_F(DamagedFiles, AGigabyteOfZerosIsRefusedWithoutBeingRead) {
  const QString file = data + QStringLiteral("zeros.dezo");
  const int64_t size = int64_t{1} << 30;
  ASSERT_TRUE(MakeSparseFile(file, size));
  const int64_t before = PeakResidentBytes();
  // One box: the refusal names the file and the reason, and nothing follows it.
  TDialogScript::QueueAnswer(mrOk);
  OpenByDialog(file);
  EXPECT_LT(PeakResidentBytes() - before, int64_t{100} << 20);
  // 1 GiB of 16-bit samples, 500 a trace (the settings of a new channel), would
  // be 1073741 traces; trace numbers 0 .. 500000 hold 500001.
  EXPECT_EQ(Texts(dkMessageBox),
            (QStringList{"File \"" + file + "\" is not a profile: it has no profile header, and its " +
                         QString::number(size) +
                         " bytes are more than 500001 traces of 500 16-bit samples, the most a profile without a "
                         "header holds. It is not read."}));
  EXPECT_EQ(TDialogScript::Pending(), 0);
  EXPECT_EQ(Windows(), 0u);
  EXPECT_EQ(QFileInfo(file).size(), size);
}

// A side tool chain that is no chain (here 10 GB of zeros beside a good
// profile) is told when the profile opens, and Save writes the window's chain
// over it only when the user answers Yes.
TEST_F(DamagedFiles, ASideChainThatIsNoChainIsReplacedOnlyWhenTheUserAgrees) {
  const QString profile = Profile(QStringLiteral("line.dezo"), 0);
  const QString chain = data + QStringLiteral("line.tls");
  const int64_t size = int64_t{10} << 30;
  for (int answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(MakeSparseFile(chain, size));
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    OpenByDialog(profile);
    ASSERT_EQ(Windows(), 1u);
    EXPECT_EQ(Texts(dkMessageBox), QStringList{"The file " + chain + " is not a set of tools: it is not read."});
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(answer);
    ASSERT_TRUE(PressCtrlS());
    EXPECT_EQ(Texts(dkMessageBox), QStringList{"The set of tools " + chain +
                                               " could not be read when the profile was opened.\r\n"
                                               "Do you want to replace it with the tools of this window?"});
    if (answer == mrNo) {
      EXPECT_EQ(QFileInfo(chain).size(), size);
      QFile kept(chain);
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.read(16), QByteArray(16, '\0'));
    } else {
      EXPECT_TRUE(ReadAll(chain).startsWith("TLS3U"));
    }
    EXPECT_TRUE(QFileInfo::exists(profile));
    MainWindow->CloseAllChilds();
  }
}

// A named pipe as a profile's side chain: the profile opens, the chain is told
// with its reason, and the open does not wait on the pipe.
TEST_F(DamagedFiles, ASideChainThatIsANamedPipeIsToldAndTheProfileOpens) {
  const QString profile = Profile(QStringLiteral("line.dezo"), 0);
  const QString chain = data + QStringLiteral("line.tls");
  ASSERT_TRUE(fifo_release::MakeFifo(chain));
  fifo_release::TFifoRelease guard(chain, std::chrono::seconds(60));
  TDialogScript::QueueAnswer(mrOk);
  OpenByDialog(profile);
  guard.Done();
  EXPECT_FALSE(guard.Released()) << "the open waited on the pipe";
  EXPECT_EQ(Texts(dkMessageBox), QStringList{"The set of tools " + chain +
                                             " could not be read: It is not a regular file (a pipe, a socket or "
                                             "a device)."});
  ASSERT_EQ(Windows(), 1u);
  EXPECT_EQ(MainWindow->ActiveRadargramWindow()->GetView2DByIndx(0)->NumTraces(), kTraces);
}


// The planning program's batch processing sends each profile to the
// reopen-save-close: a container whose channel 1 or 2 is damaged in any field
// or block the reader checks is read only up to the damage, which is told
// naming the file and the channel; the file keeps its bytes and the answer is
// 0, so that the planning program counts it among the files not processed.
// The whole container is still written back.
TEST_F(DamagedFiles, TheBatchLeavesAContainerWithADamagedChannelAsItIs) {
  const QString whole = ThreeChannels(QStringLiteral("whole.frn"));
  const QByteArray bytes = ReadAll(whole);
  const TRecords r = RecordsOf(bytes, 3);
  ASSERT_EQ(r.end[2], bytes.size());
  const int64_t s1 = r.start[1];
  // Channel 1's header: "WGPR", record end, header end, version, type, then its
  // comment (a length byte and UTF-16 units), speed, span index and width,
  // and the samples per trace; the inclinometer count follows 85 bytes later.
  const int64_t longTrace = s1 + 14 + 1 + 2 * static_cast<uint8_t>(bytes[static_cast<qsizetype>(s1 + 14)]) + 4 + 1 + 8;
  const int64_t inclinometerCount = longTrace + 4 + 5 + 8 + 2 + 1 + 4 + 12 + 48 + 1;
  const auto patch = [](int64_t at, const QByteArray& with) {
    return [at, with](QByteArray& b) { b.replace(at, with.size(), with); };
  };
  const QByteArray ones("\xff\xff\xff\xff", 4);
  struct TCase {
    const char* what;
    std::function<void(QByteArray&)> damage;
    int channel;
    const char* told;  // the start of the reason, behind the channel's name
  };
  const TCase cases[] = {
      {"version 0", patch(s1 + 12, QByteArray(1, '\0')), 1, " has header version 0"},
      // Read as the newest version, the fields shifted give no traces.
      {"version field 0xFFFFFFFF", patch(s1 + 12, ones), 1, " gives no traces, and "},
      {"header end 0", patch(s1 + 8, QByteArray(4, '\0')), 1, " has its header end at byte 0"},
      {"header end huge", patch(s1 + 8, ones), 1, " has its header end at byte 4294967295"},
      {"samples per trace 0xFFFFFFFF", patch(longTrace, ones), 1, " ends early or holds a value no profile has"},
      {"inclinometer count 0xFFFFFFFF", patch(inclinometerCount + 3, ones), 1,
       " ends early or holds a value no profile has"},
      {"a sector of zeros behind the magic", patch(s1 + 4, QByteArray(512, '\0')), 1, " has header version 0"},
      {"a damaged magic", patch(s1, QByteArray("WGQR")), 1, ""},
      {"cut inside channel 1", [&](QByteArray& b) { b.truncate(r.end[1] - 1000); }, 1, " claims to end at byte"},
      {"cut inside channel 2", [&](QByteArray& b) { b.truncate(r.start[2] + 40); }, 2, " claims to end at byte"},
      {"cut before channel 2", [&](QByteArray& b) { b.truncate(r.start[2]); }, 2, " is missing"},
  };
  const QDateTime old = QDateTime::fromSecsSinceEpoch(946684800);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = data + QStringLiteral("damaged.frn");
    QByteArray damaged = bytes;
    c.damage(damaged);
    ASSERT_NE(damaged, bytes);
    WriteAll(file, damaged);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrCancel);
    EXPECT_EQ(MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(file)), 0) << "not processed";
    EXPECT_EQ(ReadAll(file), damaged) << "the file keeps its bytes";
    EXPECT_EQ(Windows(), 0u);
    const QStringList told = Texts(dkMessageBox);
    ASSERT_EQ(told.size(), 1);
    const QString channel = QStringLiteral("channel %1 of file \"%2\"").arg(c.channel).arg(file);
    const bool magic = QByteArray(c.what) == "a damaged magic";
    if (magic) {
      EXPECT_EQ(told[0], "Format is not correct: the record of " + channel + " does not start with a profile header.");
    } else {
      EXPECT_TRUE(told[0].startsWith("File is destroyed or format is not correct: the record of " + channel +
                                     QString::fromLatin1(c.told)))
          << told[0].toStdString();
    }
    EXPECT_EQ(TDialogScript::Pending(), 0);
  }

  // The whole container is written back, its channels as they were.
  {
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  TDialogScript::Reset();
  EXPECT_EQ(MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(whole)), 103);
  EXPECT_NE(QFileInfo(whole).lastModified(), old) << "written again";
  EXPECT_EQ(FrnChannelCountOfFile(whole), 3);
  const QByteArray again = ReadAll(whole);
  const TRecords a = RecordsOf(again, 3);
  const int64_t raw = 500 * 4 * int64_t{kTraces};
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(again.mid(a.end[c] - raw, raw), bytes.mid(r.end[c] - raw, raw)) << "channel " << c;
  EXPECT_TRUE(Texts(dkMessageBox).isEmpty());
}

// A profile file holding bytes behind its record (a second record, or bytes
// a copy appended) is told when it opens, naming the file; Ctrl+S asks where
// to save it, and the batch's reopen-save-close leaves it as it is.
TEST_F(DamagedFiles, AProfileWithBytesBehindItsRecordIsToldAndNeverSavedOverInPlace) {
  const QByteArray record = ReadAll(Profile(QStringLiteral("one.dezo"), 0));
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"a second record", record + record},
      {"bytes behind", record + QByteArray("appended by a copy")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = data + QStringLiteral("two.dezo");
    WriteAll(file, c.bytes);
    const QString told = "File \"" + file + "\" holds " + QString::number(c.bytes.size() - record.size()) +
                         " more bytes behind the end of its profile record (byte " + QString::number(record.size()) +
                         "). Only the record is read; the file is not saved over, so that the bytes behind it are "
                         "kept.";
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    OpenByDialog(file);
    ASSERT_EQ(Windows(), 1u);
    EXPECT_EQ(Texts(dkMessageBox), QStringList{told});
    EXPECT_EQ(MainWindow->ActiveRadargramWindow()->GetView2DByIndx(0)->NumTraces(), kTraces);
    TDialogScript::QueueFiles({{}, std::nullopt});  // the save dialog, cancelled
    ASSERT_TRUE(PressCtrlS());
    EXPECT_EQ(Count(dkSaveFile), 1) << "Save asks where";
    MainWindow->CloseAllChilds();
    EXPECT_EQ(ReadAll(file), c.bytes);

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    EXPECT_EQ(MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(file)), 0);
    EXPECT_EQ(Texts(dkMessageBox), QStringList{told});
    EXPECT_EQ(ReadAll(file), c.bytes);
    EXPECT_EQ(Windows(), 0u);
  }
}

// A Save As that cannot write (here the disk is full) leaves the window the
// name of the file it came from, which keeps its bytes: Ctrl+S afterwards
// writes there and asks nothing, and nothing is left under the chosen name.
TEST_F(DamagedFiles, AFailedSaveAsKeepsTheWindowsName) {
  const QString profile = Profile(QStringLiteral("line.dezo"), 0);
  const QByteArray before = ReadAll(profile);
  OpenByDialog(profile);
  ASSERT_EQ(Windows(), 1u);
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_EQ(window->Caption(), profile);
  const QString chosen = data + QStringLiteral("copy.dezo");
  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{chosen}});
  TDialogScript::QueueAnswer(mrOk);  // the write's failure
  TDialogScript::QueueAnswer(mrOk);  // the profile not saved
  {
    TFileSizeLimit full(4096);
    EXPECT_FALSE(MainWindow->SaveAsActionExecute());
  }
  EXPECT_EQ(Texts(dkMessageBox).size(), 2);
  EXPECT_EQ(window->Caption(), profile) << "the window keeps its name";
  EXPECT_FALSE(QFileInfo::exists(chosen));
  EXPECT_EQ(ReadAll(profile), before);

  window->GetView2DByIndx(0)->SetNeedForSave(true);
  TDialogScript::Reset();
  ASSERT_TRUE(PressCtrlS());
  EXPECT_EQ(Count(dkSaveFile), 0) << "Ctrl+S writes the window's own file";
  EXPECT_TRUE(Texts(dkMessageBox).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(chosen));
  T2Dview reread(nullptr);
  ASSERT_TRUE(reread.LoadFromFile(profile));
  EXPECT_EQ(reread.NumTraces(), kTraces);
}

// A Save As that fails tells why, in the system's words for what happened
// (a short write's own words where the system gave none), before it tells
// that the profile was not saved; the profile's file keeps its bytes.
TEST_F(DamagedFiles, AFailedSaveAsTellsWhyTheFileWasNotWritten) {
  const QString profile = Profile(QStringLiteral("line.dezo"), 0);
  const QByteArray before = ReadAll(profile);
  OpenByDialog(profile);
  ASSERT_EQ(Windows(), 1u);
  const struct {
    const char* what;
    QString chosen;
    bool folder;     // the chosen name is taken by a folder
    bool fullDisk;   // the file system takes no more than a small file
    QString reason;
  } cases[] = {
      {"a name taken by a folder", data + QStringLiteral("taken.dezo"), true, false,
       QString::fromLocal8Bit(std::strerror(EISDIR))},
      {"a full disk", data + QStringLiteral("copy.dezo"), false, true, QString::fromStdString(EWriteError().what())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder) {
      ASSERT_TRUE(QDir().mkpath(c.chosen));
    }
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{c.chosen}});
    // A name that is taken is replaced only when the user says so.
    if (c.folder) TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueAnswer(mrOk);  // the write's failure
    TDialogScript::QueueAnswer(mrOk);  // the profile not saved
    {
      std::optional<TFileSizeLimit> full;
      if (c.fullDisk) full.emplace(4096);
      EXPECT_FALSE(MainWindow->SaveAsActionExecute());
    }
    QStringList told = Texts(dkMessageBox);
    if (c.folder && !told.isEmpty()) told.removeFirst();  // the question
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].startsWith("Cannot write file \"" + c.chosen + "\". " + c.reason + "\r\n"))
        << told[0].toStdString();
    EXPECT_EQ(told[1], QStringLiteral("The profile has not been saved."));
    EXPECT_EQ(QFileInfo(c.chosen).isDir(), c.folder);
    EXPECT_EQ(ReadAll(profile), before);
  }
}

// A folder named as a profile is told as a folder, by every way of opening it:
// File > Open's reader, a recent file's item and the planning program's
// reopen.
TEST_F(DamagedFiles, AFolderNamedAsAProfileIsToldAsAFolder) {
  const QString folder = data + QStringLiteral("x.dezo");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString told = "\"" + folder + "\" is a folder, not a profile file: it is not read.";
  const std::function<void()> ways[] = {
      [&] { MainWindow->OpenFiles({folder}); },
      [&] { MainWindow->ReopenMenu1Click(QStringLiteral("&1 ") + folder); },
      [&] { EXPECT_EQ(MainWindow->WMCopyData(cdReloadFile, CopyDataTextBytes(folder)), 0); },
  };
  for (const auto& open : ways) {
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    open();
    EXPECT_EQ(Texts(dkMessageBox), QStringList{told});
    EXPECT_EQ(Windows(), 0u);
  }
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace damaged_files_test
