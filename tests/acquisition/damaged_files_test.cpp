// Damaged and foreign files through the acquisition program's File > Open and
// Save: a container cut inside a channel opens with the channels before the cut
// and is never saved over in place; a large file that is no profile is refused
// without being read; a profile's side tool chain that cannot be read is told
// and written over only when the user agrees.

#include "acquisition/main_form.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/held_in_part_share.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/frn_header.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/platform/fifo_release.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qstring_print.h"
#include "tools/common_tool.h"
#include "tools/list_of_tools.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <functional>
#include <initializer_list>
#include <memory>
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
  QString ThreeChannels(const QString& name) { return Channels(name, 3); }
  // A container of `count` channels (up to a window's five), likewise.
  QString Channels(const QString& name, int count) {
    QStringList channels;
    for (int c = 0; c < count; ++c) channels << Profile(QStringLiteral("c%1.dezo").arg(c), c);
    MainWindow->OpenFiles({channels[0]});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    if (!window) return {};
    for (int c = 1; c < count; ++c) {
      T2Dview* store = window->GetView2DByIndx(c);
      EXPECT_NE(store, nullptr);
      if (store) {
        EXPECT_TRUE(store->LoadFromFile(channels[c]));
      }
    }
    TView2DFormProbe::CountChannalView(*window) = count;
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
  // A file the window cannot hold whole (told by its reader in one box, answered
  // with `answer`) through every writer in place: the batch's reopen-save-close
  // answers that it could not read it whole; File > Open shows `channels` channels (channel 0 holding
  // `traces` traces when given), and its Ctrl+S and the close question's Yes
  // ask where to save (cancelled here); the unattended save at a signal writes
  // beside it. The file keeps every byte throughout.
  void ExpectNoWriterInPlace(const QString& file, const QString& told, int answer, int channels,
                             std::optional<int64_t> traces = std::nullopt) {
    const QByteArray bytes = ReadAll(file);
    ASSERT_FALSE(bytes.isEmpty());
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(answer);
    EXPECT_EQ(MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(file)), ResaveNotReadWhole) << "not processed";
    EXPECT_EQ(ReadAll(file), bytes) << "the batch";
    EXPECT_EQ(Texts(dkMessageBox), QStringList{told});
    EXPECT_EQ(Windows(), 0u);

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(answer);
    OpenByDialog(file);
    ASSERT_EQ(Windows(), 1u);
    EXPECT_EQ(Texts(dkMessageBox), QStringList{told});
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCountChannalWithData(), channels);
    if (traces) {
      EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), *traces);
    }
    TDialogScript::QueueFiles({{}, std::nullopt});
    ASSERT_TRUE(PressCtrlS());
    EXPECT_EQ(Count(dkSaveFile), 1) << "Ctrl+S asks where";
    EXPECT_EQ(ReadAll(file), bytes) << "Ctrl+S";

    window->GetView2DByIndx(0)->SetNeedForSave(true);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueFiles({{}, std::nullopt});
    MainWindow->CloseActionExecute();
    // (A window read without a header names the next recording's file.)
    ASSERT_EQ(Texts(dkMessageBox).size(), 1);
    EXPECT_TRUE(Texts(dkMessageBox)[0].startsWith("Save the ") &&
                Texts(dkMessageBox)[0].endsWith(" file before closed?"))
        << Texts(dkMessageBox)[0].toStdString();
    EXPECT_EQ(Count(dkSaveFile), 1) << "Yes asks where";
    ASSERT_EQ(Windows(), 1u) << "the unsaved window stays";
    EXPECT_EQ(ReadAll(file), bytes) << "the close question's Yes";

    TDialogScript::Reset();
    EXPECT_TRUE(MainWindow->KeepWindowUnattended(*window));
    EXPECT_EQ(ReadAll(file), bytes) << "the unattended save";
    const QString beside = window->Caption();
    EXPECT_NE(beside, file);
    EXPECT_EQ(ExtractFilePath(beside), ExtractFilePath(file)) << "beside it";
    T2Dview reread(nullptr);
    if (channels == 1) {
      ASSERT_TRUE(reread.LoadFromFile(beside));
      EXPECT_EQ(reread.NumTraces(), window->GetView2DByIndx(0)->NumTraces());
    } else {
      EXPECT_EQ(FrnChannelCountOfFile(beside), channels);
    }
    MainWindow->CloseAllChilds();
    EXPECT_EQ(Windows(), 0u);
    QFile::remove(beside);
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
    ASSERT_FALSE(TDialogScript::Shown().empty());
    EXPECT_EQ(TDialogScript::Shown().back().DefaultResult, mrNo) << "Enter keeps the file";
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

// A container's side chain holding more than a window reads (the tools of
// channels past a window's five, a record behind the counted ones, or bytes a
// copy appended) is told when the container opens, naming the file and what
// is not read. Ctrl+S writes the window's chain over it only when the user
// answers Yes, and the save nobody can be asked about (a termination signal)
// writes it beside the file and says where.
TEST_F(DamagedFiles, ASideChainHoldingMoreThanTheWindowReadsIsToldAndReplacedOnlyWhenTheUserAgrees) {
  const QString container = ThreeChannels(QStringLiteral("line.frn"));
  const QString chain = data + QStringLiteral("line.btls");
  {
    OpenByDialog(container);
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_GT(TMainWindowProbe::ListOfTools()->Count(), 0);
    std::array<T2Dview*, 5> views{};
    for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = window->GetView2DByIndx(c);
    std::unique_ptr<TCommonTool> tool =
        TMainWindowProbe::ListOfTools()->GetTool(TMainWindowProbe::ListOfTools()->GetToolName(0), views);
    ASSERT_NE(tool, nullptr);
    window->AppendToolNode(std::move(tool));
    ASSERT_TRUE(window->SaveToolsFRN(chain));
    MainWindow->CloseAllChilds();
  }
  // The chain as the window writes it: the magic, the palette name, the
  // format byte, the channel count (3) and the tools per channel (1), then one
  // record per channel, each starting with the byte it ends at.
  const QByteArray good = ReadAll(chain);
  ASSERT_TRUE(good.startsWith("BTLS5U"));
  const int head = 6 + 1 + static_cast<uint8_t>(good[6]) + 1;
  ASSERT_EQ(U32At(good, head), 3u);
  ASSERT_EQ(U32At(good, head + 4), 1u);
  const int64_t first = head + 8;
  const QByteArray record = good.mid(first, U32At(good, first) - first);
  ASSERT_EQ(first + 3 * record.size(), good.size());
  // `records` copies of the record behind a header that counts `counted` channels.
  const auto chainOf = [&](int counted, int records) {
    QByteArray bytes = good.left(head);
    const auto count = static_cast<int32_t>(counted);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    bytes.append(good.mid(head + 4, 4));
    for (int r = 0; r < records; ++r) {
      QByteArray copy = record;
      const auto end = static_cast<uint32_t>(bytes.size() + copy.size());
      std::memcpy(copy.data(), &end, 4);
      bytes += copy;
    }
    return bytes;
  };
  const QString len = QString::number(record.size());
  struct TCase {
    const char* what;
    QByteArray bytes;
    QString told;
  };
  const TCase cases[] = {
      {"seven channels", chainOf(7, 7),
       "The set of tools " + chain + " holds tools for 7 channels, and a window has 5: the tools of the others (" +
           QString::number(2 * record.size()) + " bytes from byte " + QString::number(first + 5 * record.size()) +
           " on) are not read."},
      {"a record behind the counted ones", chainOf(3, 4),
       "The set of tools " + chain + " holds " + len + " more bytes behind its last tool (from byte " +
           QString::number(good.size()) + " on); they are not read."},
      {"bytes a copy appended", good + QByteArray("appended by a copy"),
       "The set of tools " + chain + " holds 18 more bytes behind its last tool (from byte " +
           QString::number(good.size()) + " on); they are not read."},
  };
  const QString question = "The set of tools " + chain +
                           " could not be read when the profile was opened.\r\n"
                           "Do you want to replace it with the tools of this window?";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int answer : {mrNo, mrYes}) {
      SCOPED_TRACE(answer);
      WriteAll(chain, c.bytes);
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrOk);
      OpenByDialog(container);
      ASSERT_EQ(Windows(), 1u);
      EXPECT_EQ(Texts(dkMessageBox), QStringList{c.told});
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(answer);
      ASSERT_TRUE(PressCtrlS());
      EXPECT_EQ(Texts(dkMessageBox), QStringList{question});
      EXPECT_EQ(ReadAll(chain), answer == mrYes ? good : c.bytes);
      EXPECT_EQ(FrnChannelCountOfFile(container), 3);
      MainWindow->CloseAllChilds();
    }

    // Nobody to ask: the chain goes beside its file, which keeps its bytes.
    WriteAll(chain, c.bytes);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    OpenByDialog(container);
    ASSERT_EQ(Windows(), 1u);
    const QString beside = data + QStringLiteral("line_2.btls");
    ASSERT_FALSE(QFileInfo::exists(beside));
    TDialogScript::Reset();
    {
      TStderrCapture told(program.path() + QStringLiteral("/stderr"));
      EXPECT_TRUE(MainWindow->ActiveRadargramWindow()->KeepToolChainUnattended());
      told.Restore();
      // The question goes to the standard error, answered No.
      EXPECT_EQ(told.LinesWith(QStringLiteral("The set of tools ") + chain +
                               " could not be read when the profile was opened.")
                    .size(),
                1);
      EXPECT_EQ(told.LinesWith(QStringLiteral(" was written to ")).size(), 1);
      EXPECT_TRUE(told.LinesWith(QStringLiteral("The set of tools for ") + chain + " was written to " + beside + ".")
                      .size() == 1)
          << told.LinesWith(QStringLiteral("set of tools")).join(u'\n').toStdString();
    }
    EXPECT_EQ(ReadAll(chain), c.bytes);
    EXPECT_EQ(ReadAll(beside), good);
    EXPECT_TRUE(TDialogScript::Shown().empty()) << "no box waits for an answer";
    MainWindow->CloseAllChilds();
    ASSERT_TRUE(QFile::remove(beside));
  }
}

// A side chain of the current form holding, beside a tool this version has, a
// record of one it does not have (a later version's tool): told when the
// profile or container opens, naming the file and the tool; while the window
// is open every program of the user sees the chain held in part (the
// planning program's batch processing keeps it); Ctrl+S names the tool it
// leaves out, then writes the window's chain over the file only when the user
// answers Yes to replacing it, and otherwise leaves every byte of it.
TEST_F(DamagedFiles, ASideChainNamingAToolThisVersionDoesNotHaveIsToldAndReplacedOnlyWhenTheUserAgrees) {
  const QString container = ThreeChannels(QStringLiteral("lines.frn"));
  const QString profile = Profile(QStringLiteral("line.dezo"), 0);
  // The chains as a window holding one tool writes them.
  const auto written = [&](const QString& file, const QString& chain, bool multi) {
    OpenByDialog(file);
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    if (!window) return QByteArray();
    std::array<T2Dview*, 5> views{};
    for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = window->GetView2DByIndx(c);
    window->AppendToolNode(
        TMainWindowProbe::ListOfTools()->GetTool(TMainWindowProbe::ListOfTools()->GetToolName(0), views));
    EXPECT_TRUE(multi ? window->SaveToolsFRN(chain) : window->SaveTools(chain, 0));
    MainWindow->CloseAllChilds();
    return ReadAll(chain);
  };
  // A record as the layout has it: the byte it ends at, the tool's name as a
  // short string, its body; placed behind `bytes`.
  const auto append = [](QByteArray& bytes, const QByteArray& record) {
    QByteArray placed = record;
    const auto end = static_cast<uint32_t>(bytes.size() + placed.size());
    std::memcpy(placed.data(), &end, 4);
    bytes += placed;
  };
  const QByteArray unknown = QByteArray(4, '\0') + QByteArray(1, 10) + "NoSuchTool" + QByteArray("\x21\x05later", 7);
  // The chain with the unknown record behind the known one (in each channel).
  const auto withUnknown = [&](const QByteArray& good, bool multi) {
    const int head = (multi ? 6 : 5) + 1 + static_cast<uint8_t>(good[multi ? 6 : 5]) + 1;
    QByteArray bytes = good.left(head);
    int64_t at = head;
    int channels = 1;
    if (multi) {
      channels = static_cast<int>(U32At(good, head));
      EXPECT_EQ(U32At(good, head + 4), 1u);
      const int32_t tools = 2;
      bytes.append(good.mid(head, 4)).append(reinterpret_cast<const char*>(&tools), 4);
      at = head + 8;
    }
    for (int c = 0; c < channels; ++c) {
      const int64_t end = U32At(good, at);
      append(bytes, good.mid(at, end - at));
      append(bytes, unknown);
      at = end;
    }
    EXPECT_EQ(at, good.size());
    return bytes;
  };
  struct TCase {
    const char* what;
    QString file, chain;
    bool multi;
  };
  const TCase cases[] = {
      {"a profile's chain", profile, data + QStringLiteral("line.tls"), false},
      {"a container's chain", container, data + QStringLiteral("lines.btls"), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray good = written(c.file, c.chain, c.multi);
    ASSERT_FALSE(good.isEmpty());
    const QByteArray bad = withUnknown(good, c.multi);
    for (int answer : {mrNo, mrYes}) {
      SCOPED_TRACE(answer);
      WriteAll(c.chain, bad);
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrOk);
      OpenByDialog(c.file);
      ASSERT_EQ(Windows(), 1u);
      EXPECT_EQ(Texts(dkMessageBox), QStringList{"The set of tools " + c.chain +
                                                 " holds tools that this version does not know: \"NoSuchTool\". "
                                                 "They are not read."});
      EXPECT_TRUE(HeldInPartByARunningProgram(c.chain));
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrOk);
      TDialogScript::QueueAnswer(answer);
      ASSERT_TRUE(PressCtrlS());
      EXPECT_EQ(Texts(dkMessageBox),
                (QStringList{"The program does not detect the following tools:\r\r\nNoSuchTool\r\n\r\n"
                             "To save without it - OK, do not save - Cancel",
                             "The set of tools " + c.chain +
                                 " could not be read when the profile was opened.\r\n"
                                 "Do you want to replace it with the tools of this window?"}));
      ASSERT_FALSE(TDialogScript::Shown().empty());
      EXPECT_EQ(TDialogScript::Shown().back().DefaultResult, mrNo) << "Enter keeps the file";
      EXPECT_EQ(ReadAll(c.chain), answer == mrYes ? good : bad);
      EXPECT_EQ(HeldInPartByARunningProgram(c.chain), answer == mrNo);
      MainWindow->CloseAllChilds();
      EXPECT_FALSE(HeldInPartByARunningProgram(c.chain));
    }
  }
}

// A container's chain whose second channel holds, at the place of the first
// channel's tool, the record of another tool (one this version has): no tool
// of the window takes it, so it is told when the container opens as a tool
// not read, and Ctrl+S names it among the tools it leaves out before the
// question whether to replace the chain read in part.
TEST_F(DamagedFiles, AnotherToolAtAPlaceOfALaterChannelIsNamedAsLeftOutBySave) {
  const QString container = ThreeChannels(QStringLiteral("lines.frn"));
  const QString chain = data + QStringLiteral("lines.btls");
  TListOfTools& tools = *TMainWindowProbe::ListOfTools();
  // The chain a window holding `tool` writes beside the container.
  const auto writtenWith = [&](const QString& tool) {
    OpenByDialog(container);
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    EXPECT_NE(window, nullptr);
    if (!window) return QByteArray();
    std::array<T2Dview*, 5> views{};
    for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = window->GetView2DByIndx(c);
    window->AppendToolNode(tools.GetTool(tool, views));
    EXPECT_TRUE(window->SaveToolsFRN(chain));
    MainWindow->CloseAllChilds();
    return ReadAll(chain);
  };
  const QString first = tools.GetToolName(0), other = tools.GetToolName(1);
  const QByteArray good = writtenWith(first);
  // The next window opens without it, holding only the other tool.
  ASSERT_TRUE(QFile::remove(chain));
  const QByteArray second = writtenWith(other);
  ASSERT_FALSE(good.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  // "BTLS5U", the palette name as a short string, the format byte, the counts
  // of channels and tools a channel; then one record a channel, each opening
  // with the byte it ends at.
  const int head = 6 + 1 + static_cast<uint8_t>(good[6]) + 1;
  ASSERT_EQ(head, 6 + 1 + static_cast<uint8_t>(second[6]) + 1);
  ASSERT_EQ(U32At(good, head), 3u);
  ASSERT_EQ(U32At(good, head + 4), 1u);
  const auto records = [&](const QByteArray& bytes) {
    QList<QByteArray> list;
    for (int64_t at = head + 8; at < bytes.size(); at = U32At(bytes, at)) list << bytes.mid(at, U32At(bytes, at) - at);
    return list;
  };
  const QList<QByteArray> own = records(good), others = records(second);
  ASSERT_EQ(own.size(), 3);
  ASSERT_EQ(others.size(), 3);
  // The name a record gives its tool: a short string behind the byte it ends at.
  const QString otherName = QString::fromLatin1(others[1].mid(5, static_cast<uint8_t>(others[1][4])));
  ASSERT_FALSE(otherName.isEmpty());
  // A tool takes a record whose name its own begins with.
  ASSERT_FALSE(QString::fromLatin1(own[0].mid(5, static_cast<uint8_t>(own[0][4]))).startsWith(otherName));
  QByteArray mixed = good.left(head + 8);
  for (const QByteArray& record : {own[0], others[1], own[2]}) {
    QByteArray placed = record;
    const auto end = static_cast<uint32_t>(mixed.size() + placed.size());
    std::memcpy(placed.data(), &end, 4);
    mixed += placed;
  }
  WriteAll(chain, mixed);

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  OpenByDialog(container);
  ASSERT_EQ(Windows(), 1u);
  EXPECT_EQ(Texts(dkMessageBox), QStringList{"The set of tools " + chain +
                                             " holds tools that this version does not know: \"" + otherName +
                                             "\". They are not read."});
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  TDialogScript::QueueAnswer(mrNo);
  ASSERT_TRUE(PressCtrlS());
  EXPECT_EQ(Texts(dkMessageBox),
            (QStringList{"The program does not detect the following tools:\r\r\n" + otherName +
                             "\r\n\r\nTo save without it - OK, do not save - Cancel",
                         "The set of tools " + chain +
                             " could not be read when the profile was opened.\r\n"
                             "Do you want to replace it with the tools of this window?"}));
  EXPECT_EQ(ReadAll(chain), mixed);
  MainWindow->CloseAllChilds();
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
    EXPECT_EQ(MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(file)), ResaveNotReadWhole) << "not processed";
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

// A profile file read only in part is told when it opens, naming the file:
// bytes behind its record (a second record, or bytes a copy appended), a
// record of a newer header version than this program knows, read as the
// newest known without what the newer version adds, or a record holding more
// than its header counts (traces in its raw block, bytes that make no whole
// trace, inclinometer readings), read as far as counted. No writer in place
// writes it over: Ctrl+S asks where to save it, and the batch's
// reopen-save-close leaves it as it is.
TEST_F(DamagedFiles, AProfileReadInPartIsToldAndNeverSavedOverInPlace) {
  const QByteArray record = ReadAll(Profile(QStringLiteral("one.dezo"), 0));
  ASSERT_EQ(static_cast<uint8_t>(record[12]), 42);
  const QString file = data + QStringLiteral("part.dezo");
  const auto behind = [&](const QByteArray& bytes) {
    return "File \"" + file + "\" holds " + QString::number(bytes.size() - record.size()) +
           " more bytes behind the end of its profile record (byte " + QString::number(record.size()) +
           "). Only the record is read; the file is not saved over, so that the bytes behind it are kept.";
  };
  const auto newer = [&](int version) {
    return "Newer format: the record of file \"" + file + "\" has header version " + QString::number(version) +
           ", and this program knows versions up to 42. It is read as version 42, without what the newer version "
           "adds; the file is not saved over, so that this is kept.";
  };
  const QByteArray appended = record + QByteArray("appended by a copy");
  // Built from the layout: 300 traces of 16 samples and a reading for each,
  // behind a header that counts `counted` of them (and `part` bytes more).
  const auto moreThanCounted = [](int counted, int readings, int part) {
    record_fixtures::TRecordFields f = record_fixtures::PlainRecordFields(kTraces);
    f.raw += QByteArray(part, '\x5A');
    f.incl.resize(static_cast<size_t>(readings));
    for (int i = 0; i < readings; ++i) f.incl[static_cast<size_t>(i)] = {{static_cast<int16_t>(i), 1, 2, 3}};
    f.maxTrace = counted;
    return record_fixtures::BuildWgpr(f, 42);
  };
  const auto beyond = [&](const QString& what) {
    return "More than counted: the record of file \"" + file + "\" holds " + what +
           ". Only the counted traces are read; the file is not saved over, so that the rest is kept.";
  };
  const struct {
    const char* what;
    QByteArray bytes;
    QString told;
    int traces;
  } cases[] = {
      {"a second record", record + record, behind(record + record), kTraces},
      {"bytes behind", appended, behind(appended), kTraces},
      {"version 43 with fields behind the known ones",
       record_fixtures::NewerRecord(record, 43, "fields of version 43"), newer(43), kTraces},
      {"version 200", record_fixtures::NewerRecord(record, 200), newer(200), kTraces},
      {"300 traces and readings where the header counts 200", moreThanCounted(200, kTraces, 0),
       beyond("300 traces in its raw block where its header counts 200: traces 200 to 299 are not read; and 300 "
              "inclinometer readings where its header counts 200 traces: the readings of traces 200 to 299 are not "
              "read"),
       200},
      {"a part trace behind the counted ones", moreThanCounted(kTraces, kTraces, 10),
       beyond("10 bytes behind its last whole trace that make no trace of 16 samples"), kTraces},
      {"readings beyond the counted traces", moreThanCounted(kTraces, kTraces + 1, 0),
       beyond("301 inclinometer readings where its header counts 300 traces: the reading of trace 300 is not read"),
       kTraces},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(file, c.bytes);
    ExpectNoWriterInPlace(file, c.told, mrOk, 1, c.traces);
  }
}

// What a container tells of `bytes` bytes behind its `counted` records, which
// end at `end`.
QString BytesBehindContainer(const QString& file, int64_t bytes, int64_t end, int counted) {
  return "File \"" + file + "\" holds " + QString::number(bytes) + " more bytes behind byte " + QString::number(end) +
         ", where the " + QString::number(counted) +
         " channel records its header counts end. Only those channels are read; the file is not saved over, so "
         "that the bytes behind them are kept.";
}

// A container holding more than its header counts: the count lowered (byte
// 14) from 3 to 2, a fourth record behind the third with the count still 3,
// or bytes appended. Each is read as far as counted and told, naming the file
// and what lies behind; no writer in place writes it over.
TEST_F(DamagedFiles, AContainerHoldingMoreThanItsHeaderCountsIsNeverWrittenOver) {
  const QByteArray three = ReadAll(Channels(QStringLiteral("three.frn"), 3));
  const QByteArray four = ReadAll(Channels(QStringLiteral("four.frn"), 4));
  const TRecords r3 = RecordsOf(three, 3);
  const TRecords r4 = RecordsOf(four, 4);
  ASSERT_EQ(r3.end[2], three.size());
  ASSERT_EQ(r4.end[3], four.size());
  const auto withCount = [](QByteArray bytes, char count) {
    bytes[14] = count;
    return bytes;
  };
  const QString file = data + QStringLiteral("more.frn");
  const auto records = [&](int counted, int64_t end, int64_t size) {
    return "File \"" + file + "\" holds more channel records than the " + QString::number(counted) +
           " its header counts: 1 more, of " + QString::number(size - end) + " bytes, behind byte " +
           QString::number(end) +
           ", where the counted ones end. Only the counted channels are read; the file is not saved over, so that "
           "the others are kept.";
  };
  const QByteArray junk("appended by a copy");
  const struct {
    const char* what;
    QByteArray bytes;
    int counted;
    QString told;
  } cases[] = {
      {"the count lowered from 3 to 2", withCount(three, 2), 2, records(2, r3.end[1], three.size())},
      {"a fourth record behind the third", withCount(four, 3), 3, records(3, r4.end[2], four.size())},
      {"bytes appended", three + junk, 3,
       BytesBehindContainer(file, junk.size(), three.size(), 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(file, c.bytes);
    ASSERT_EQ(FrnChannelCountOfFile(file), c.counted) << "the count the header holds";
    ExpectNoWriterInPlace(file, c.told, mrOk, c.counted);
  }
}

// A container read in part by what its header or a channel holds: channels
// that are records of a newer header version than this program knows (read
// whole but for what that version adds), a channel holding more traces and
// inclinometer readings than its header counts (read as far as counted), or a
// container header of a newer version than this program writes (read as the
// version it writes). Each is told once for the container (the newer header,
// else the first such channel, or what else it holds when anything else is
// wrong): no writer in place writes it over.
TEST_F(DamagedFiles, AContainerReadInPartByItsHeaderOrAChannelIsToldOnceAndNeverWrittenOver) {
  QByteArray three = ReadAll(Channels(QStringLiteral("three.frn"), 3));
  const TRecords r = RecordsOf(three, 3);
  const auto newer = [&](QByteArray bytes, std::initializer_list<int> channels) {
    for (const int c : channels) {
      const qsizetype version = static_cast<qsizetype>(r.start[static_cast<size_t>(c)] + 12);
      EXPECT_EQ(static_cast<uint8_t>(bytes[version]), 42) << "the record version of channel " << c;
      bytes[version] = static_cast<char>(43);
    }
    return bytes;
  };
  const QString file = data + QStringLiteral("newer.frn");
  const QByteArray junk("appended by a copy");
  const struct {
    const char* what;
    QByteArray bytes;
    QString told;
  } cases[] = {
      {"channel 1", newer(three, {1}),
       "Newer format: the record of channel 1 of file \"" + file +
           "\" has header version 43, and this program knows versions up to 42. It is read as version 42, without "
           "what the newer version adds; the file is not saved over, so that this is kept."},
      {"channels 1 and 2, and bytes appended", newer(three, {1, 2}) + junk,
       BytesBehindContainer(file, junk.size(), three.size(), 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(file, c.bytes);
    ExpectNoWriterInPlace(file, c.told, mrOk, 3);
  }

  // Built from the layout: three channels of 200 traces, channel 1's raw block
  // holding 300 traces and a reading for each behind a header that counts 200.
  // Their object markers take the colour this program gives a new channel, as
  // its own containers do: another colour would be a change to save.
  const TColor markerColour = T2Dview(nullptr).Settings()->ObjectMarkersArray->GetDefaultColor();
  const auto built = [&](uint8_t version, bool beyond) {
    frn_fixture::TContainerFields container;
    container.version = version;
    for (int c = 0; c < 3; ++c) {
      container.records.push_back(frn_fixture::ChannelFields(0, c * 30000, 9000000));
      container.records.back().objectDefaultColor = markerColour;
    }
    if (beyond) {
      record_fixtures::TRecordFields& one = container.records[1];
      one.maxTrace = kTraces;
      one.FillRaw();
      one.incl.resize(kTraces);
      one.maxTrace = 200;
    }
    return container.Build();
  };
  const QString newerHeader = "Newer format: the container header of file \"" + file +
                              "\" has version 5, and this program knows versions up to 4. It is read as version 4, "
                              "without what the newer version adds; the file is not saved over, so that this is kept.";
  const QByteArray v5 = built(5, false);
  const struct {
    const char* what;
    QByteArray bytes;
    QString told;
  } builtCases[] = {
      {"channel 1 holding 300 traces where its header counts 200", built(4, true),
       "More than counted: the record of channel 1 of file \"" + file +
           "\" holds 300 traces in its raw block where its header counts 200: traces 200 to 299 are not read; and "
           "300 inclinometer readings where its header counts 200 traces: the readings of traces 200 to 299 are not "
           "read. Only the counted traces are read; the file is not saved over, so that the rest is kept."},
      {"a header of version 5", v5, newerHeader},
      {"a header of version 5 and channel 1 holding more than counted", built(5, true), newerHeader},
      {"a header of version 5 and bytes appended", v5 + junk, BytesBehindContainer(file, junk.size(), v5.size(), 3)},
  };
  for (const auto& c : builtCases) {
    SCOPED_TRACE(c.what);
    WriteAll(file, c.bytes);
    ExpectNoWriterInPlace(file, c.told, mrOk, 3, 200);
  }
}

// A container header whose channel count is below zero is damaged: told as
// such in words, naming the file and the bytes behind the header, none of
// which is read, and neither opened nor written back by the batch.
TEST_F(DamagedFiles, AContainerCountingBelowZeroChannelsIsToldAsDamaged) {
  QByteArray bytes = ReadAll(Channels(QStringLiteral("two.frn"), 2));
  const int64_t headerEnd = U32At(bytes, 9);
  const int32_t minusOne = -1;
  bytes.replace(14, 4, QByteArray(reinterpret_cast<const char*>(&minusOne), 4));
  const QString file = data + QStringLiteral("below.frn");
  WriteAll(file, bytes);
  const QString told = "File is destroyed or format is not correct: the container header of file \"" + file +
                       "\" is damaged: its channel count is below zero. None of the " +
                       QString::number(bytes.size() - headerEnd) +
                       " bytes behind it is read; the file is not saved over, so that they are kept.";
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_EQ(MainWindow->WMCopyData(cdReloadSaveClose, CopyDataTextBytes(file)), ResaveNotReadWhole) << "not processed";
  EXPECT_EQ(Texts(dkMessageBox), QStringList{told});
  EXPECT_EQ(ReadAll(file), bytes);

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  OpenByDialog(file);
  EXPECT_EQ(Texts(dkMessageBox), QStringList{told});
  EXPECT_EQ(Windows(), 0u) << "no channel to show";
  EXPECT_EQ(ReadAll(file), bytes);
}

// A profile whose magic is damaged is read as samples without a header, after
// "Format is not correct": no writer in place turns it into a record.
TEST_F(DamagedFiles, AProfileReadWithoutItsHeaderIsNeverWrittenOver) {
  QByteArray bytes = ReadAll(Profile(QStringLiteral("one.dezo"), 0));
  ASSERT_TRUE(bytes.startsWith("WGPR"));
  bytes[2] = 'Q';
  const QString file = data + QStringLiteral("nomagic.dezo");
  WriteAll(file, bytes);
  ExpectNoWriterInPlace(file,
                        "Format is not correct: the record of file \"" + file +
                            "\" does not start with a profile header.",
                        mrCancel, 1);
}

// A file the window holds only part of, through the save dialog: Ctrl+S (or
// Save As) proposes a free name beside it in its folder, never the file; the
// file itself is refused by every name a user may type for it (its own, a
// path through another folder, a symbolic link, a hard link), each time with
// the reason and before any question about replacing it, and the dialog comes
// again with its proposal. The proposal taken is written and becomes the
// window's file; the file read in part, and its other names, keep every byte.
TEST_F(DamagedFiles, AFileHeldInPartIsRefusedByEveryNameAndAFreeNameIsProposed) {
  const QByteArray record = ReadAll(Profile(QStringLiteral("one.dezo"), 0));
  const QByteArray container = ReadAll(ThreeChannels(QStringLiteral("three.frn")));
  const TRecords r = RecordsOf(container, 3);
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("sub")));
  const struct {
    const char* what;
    QString name;
    QByteArray bytes;
    int toldAnswer;  // the answer to what the reader tells
    bool saveAs;     // Save As rather than Ctrl+S
    int channels;    // what the saved file holds
  } cases[] = {
      {"a profile with bytes behind its record", QStringLiteral("behind.dezo"), record + "appended by a copy", mrOk,
       false, 1},
      {"a profile of a newer record version", QStringLiteral("newer.dezo"), record_fixtures::NewerRecord(record, 43),
       mrOk, false, 1},
      {"a container under a profile's name, read as samples", QStringLiteral("frn.dezo"), container, mrCancel, false,
       1},
      {"a container cut inside its third channel", QStringLiteral("cut.frn"), container.left(r.end[2] - 1000),
       mrCancel, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = data + c.name;
    const QString base = QFileInfo(file).completeBaseName();
    const QString extension = u'.' + QFileInfo(file).suffix();
    WriteAll(file, c.bytes);
    // The first free name beside it is the fourth: the second is taken, and
    // the third is free but for another profile's tool chain, which a save
    // under it would write over.
    WriteAll(data + base + QStringLiteral("_2") + extension, QByteArray("taken"));
    for (const char* chain : {".tls", ".btls"})
      WriteAll(data + base + QStringLiteral("_3") + QString::fromLatin1(chain), QByteArray("another profile's chain"));
    const QString proposal = base + QStringLiteral("_4") + extension;
    const QString link = data + base + QStringLiteral("_link") + extension;
    const QString hard = data + base + QStringLiteral("_hard") + extension;
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);
    const QStringList names{file, data + QStringLiteral("sub/../") + c.name, link, hard};

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(c.toldAnswer);
    OpenByDialog(file);
    ASSERT_EQ(Windows(), 1u);
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    ASSERT_TRUE(window->HoldsPartOfFile());

    TDialogScript::Reset();
    for (const QString& name : names) {
      TDialogScript::QueueFiles({{}, std::vector<QString>{name}});
      TDialogScript::QueueAnswer(mrOk);  // the refusal
    }
    TDialogScript::QueueFiles({{}, std::vector<QString>{data + proposal}});
    if (c.saveAs) {
      EXPECT_TRUE(MainWindow->SaveAsActionExecute());
    } else {
      ASSERT_TRUE(PressCtrlS());
    }
    EXPECT_EQ(TDialogScript::Pending(), 0);
    const QString refused = file +
                            " is not written over: this window holds only the part of it that could be read, and "
                            "writing that part back would lose the rest. Choose another file.";
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2 * names.size() + 1);
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i % 2 == 0) {
        EXPECT_EQ(shown[i].Kind, dkSaveFile) << i;
        EXPECT_EQ(shown[i].FileName, proposal) << "the dialog's proposal, " << i;
        EXPECT_EQ(QDir(shown[i].InitialFolder), QDir(data)) << "in the file's folder";
      } else {
        EXPECT_EQ(shown[i].Kind, dkMessageBox) << i;
        EXPECT_EQ(shown[i].Text, refused) << names[static_cast<qsizetype>(i / 2)].toStdString();
      }
    }
    for (const QString& name : names) EXPECT_EQ(ReadAll(name), c.bytes) << name.toStdString();
    for (const char* chain : {".tls", ".btls"})
      EXPECT_EQ(ReadAll(data + base + QStringLiteral("_3") + QString::fromLatin1(chain)),
                QByteArray("another profile's chain"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // The proposal holds what the window holds, and is the window's file now.
    EXPECT_EQ(window->Caption(), data + proposal);
    if (c.channels == 1) {
      T2Dview saved(nullptr);
      ASSERT_TRUE(saved.LoadFromFile(data + proposal));
      EXPECT_EQ(saved.NumTraces(), window->GetView2DByIndx(0)->NumTraces());
    } else {
      EXPECT_EQ(FrnChannelCountOfFile(data + proposal), c.channels);
    }
    MainWindow->CloseAllChilds();
    EXPECT_EQ(Windows(), 0u);
  }
}

// The file a window holds part of is renamed away and another file put under
// its name: that one is not the file held, and Save As onto its name asks
// about it as about any file there the program did not read (No offers the
// dialog again, and it keeps its bytes). The file held, under its new name,
// is still refused.
TEST_F(DamagedFiles, AnotherFilePutWhereTheHeldFileWasIsAskedAboutNotRefusedAsTheFileHeld) {
  const QByteArray bytes = ReadAll(Profile(QStringLiteral("one.dezo"), 0)) + "appended by a copy";
  const QString file = data + QStringLiteral("behind.dezo");
  WriteAll(file, bytes);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  OpenByDialog(file);
  ASSERT_EQ(Windows(), 1u);
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_TRUE(window->HoldsPartOfFile());
  const QString moved = data + QStringLiteral("moved.dezo");
  ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(moved).constData()), 0);
  WriteAll(file, QByteArray("another program's file"));

  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
  TDialogScript::QueueAnswer(mrNo);  // replace it? No
  TDialogScript::QueueFiles({{}, std::vector<QString>{moved}});
  TDialogScript::QueueAnswer(mrOk);  // the refusal
  const QString elsewhere = data + QStringLiteral("elsewhere.dezo");
  TDialogScript::QueueFiles({{}, std::vector<QString>{elsewhere}});
  EXPECT_TRUE(MainWindow->SaveAsActionExecute());
  EXPECT_EQ(TDialogScript::Pending(), 0);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_EQ(shown[1].Text, file + QStringLiteral(" already exists.\nDo you want to replace it?"));
  EXPECT_EQ(shown[1].DefaultResult, mrNo);
  EXPECT_EQ(shown[3].Kind, dkMessageBox);
  EXPECT_EQ(shown[3].Text, file + " is not written over: this window holds only the part of it that could be read, "
                                  "and writing that part back would lose the rest. Choose another file.");
  for (const size_t i : {0u, 2u, 4u}) EXPECT_EQ(shown[i].Kind, dkSaveFile) << i;
  EXPECT_EQ(ReadAll(file), QByteArray("another program's file"));
  EXPECT_EQ(ReadAll(moved), bytes) << "the file held in part keeps every byte";
  EXPECT_EQ(window->Caption(), elsewhere);
  MainWindow->CloseAllChilds();
}

// Where the chosen folder cannot be made, the writer asks for another place:
// there too the file held in part is refused, with the reason, and the dialog
// comes again; the name taken next is written and becomes the window's file.
TEST_F(DamagedFiles, TheFileHeldInPartIsRefusedWhereTheChosenFolderCannotBeMade) {
  const QByteArray bytes = ReadAll(Profile(QStringLiteral("one.dezo"), 0)) + "appended by a copy";
  const QString file = data + QStringLiteral("behind.dezo");
  WriteAll(file, bytes);
  // A file where the folder would have to be.
  WriteAll(data + QStringLiteral("blocker"), QByteArray("not a folder"));
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  OpenByDialog(file);
  ASSERT_EQ(Windows(), 1u);
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_TRUE(window->HoldsPartOfFile());

  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{data + QStringLiteral("blocker/line.dezo")}});
  TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
  TDialogScript::QueueAnswer(mrOk);  // the refusal
  const QString elsewhere = data + QStringLiteral("elsewhere.dezo");
  TDialogScript::QueueFiles({{}, std::vector<QString>{elsewhere}});
  EXPECT_TRUE(MainWindow->SaveAsActionExecute());
  EXPECT_EQ(TDialogScript::Pending(), 0);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[1].Kind, dkSaveFile);
  EXPECT_EQ(shown[2].Kind, dkMessageBox);
  EXPECT_EQ(shown[2].Text, file + " is not written over: this window holds only the part of it that could be read, "
                                  "and writing that part back would lose the rest. Choose another file.");
  EXPECT_EQ(shown[3].Kind, dkSaveFile);
  EXPECT_EQ(ReadAll(file), bytes) << "the file held in part keeps every byte";
  EXPECT_EQ(window->Caption(), elsewhere);
  T2Dview saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(elsewhere));
  EXPECT_EQ(saved.NumTraces(), window->GetView2DByIndx(0)->NumTraces());
  MainWindow->CloseAllChilds();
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
// (a name taken by a folder, a write past the size a file may have, as a full
// disk would say there is no space left), before it tells that the profile
// was not saved; the profile's file keeps its bytes.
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
      {"a file-size limit", data + QStringLiteral("copy.dezo"), false, true, QString::fromLocal8Bit(std::strerror(EFBIG))},
      // A profile is no settings file: it would not open as one, nor be
      // found as a profile.
      {"a settings file's extension", data + QStringLiteral("z.stt"), false, false,
       "\"" + data + "z.stt\" was not written: its extension is that of another kind of file than the one written, "
                      "which would not open under this name."},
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
    EXPECT_EQ(QFileInfo::exists(c.chosen), c.folder);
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
