/*
 * Exercises the memory and file streams through the calls they share, with exact positions, sizes
 * and bytes expected after each step. Most tests run one stream through a sequence in which each
 * expectation depends on the position the step before left, so steps cannot be reordered freely.
 * File results are read back by separate means once the writing stream's scope has closed it. The
 * last tests turn to opening by name: which exception each failure raises, and that anything but a
 * regular file is refused without waiting.
 */
#include "platform/rtl/streams.h"

#include "platform/rtl/ini_files.h"
#include "tests/platform/fifo_release.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rtl_streams_test {

// The "<missing>" text keeps a file that could not be opened apart from an empty one, which the
// truncation check in the create test relies on.
QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(RtlStreams, ShortReadReturnsCountAndReadBufferThrows) {
  TMemoryStream s(QByteArray("abcde"));
  char buf[8] = {};
  s.SetPosition(3);
  // Only "de" lies between position 3 and the end, so a request for 8 gives 2. The next read, at
  // the end, gives 0 and does not throw.
  EXPECT_EQ(s.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "de");
  EXPECT_EQ(s.Read(buf, 8), 0);

  // The same two bytes are left, but ReadBuffer accepts no partial result: asked for 3, it throws
  // where Read would return 2.
  s.SetPosition(3);
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
  s.SetPosition(0);
  EXPECT_NO_THROW(s.ReadBuffer(buf, 5));
  // The five bytes just read took the position to the end, so even a one-byte value throws, while
  // a request for zero bytes there is still met.
  EXPECT_THROW(s.ReadValue<uint8_t>(), EReadError);
  EXPECT_NO_THROW(s.ReadBuffer(buf, 0));
}

TEST(RtlStreams, MemoryStreamSeekSizeAndGrowth) {
  TMemoryStream s;
  EXPECT_EQ(s.Size(), 0);
  s.WriteBuffer("hello", 5);
  EXPECT_EQ(s.Position(), 5);
  // Each seek returns the new absolute position: with 5 bytes, 2 back from the end is 3, and 1 on
  // from there is 4.
  EXPECT_EQ(s.Seek(-2, soEnd), 3);
  EXPECT_EQ(s.Seek(1, soCurrent), 4);
  EXPECT_EQ(s.Seek(0, soBeginning), 0);
  EXPECT_EQ(s.Seek(-1, soBeginning), 0) << "a negative target leaves the position";

  // Writing past the end grows the stream and fills the gap with zeros.
  s.Seek(8, soBeginning);
  // The position is 8 and the size 5, so bytes 5 to 7 become the gap and '!' lands at index 8,
  // which makes the size 9.
  s.WriteBuffer("!", 1);
  EXPECT_EQ(s.Size(), 9);
  // The length is given because the text holds zero bytes; without it the array would end after
  // "hello".
  EXPECT_EQ(s.Bytes(), QByteArray("hello\0\0\0!", 9));

  // Growing with SetSize keeps the position and zero-fills; shrinking pulls it in.
  s.SetPosition(2);
  s.SetSize(12);
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(s.Bytes().right(3), QByteArray(3, '\0'));
  s.SetPosition(10);
  // Position 10 lies beyond the new size of 4 and so becomes 4. A position still inside the
  // stream, as 2 was above, stays where it is.
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.Bytes(), QByteArray("hell"));

  TMemoryStream copy;
  // A count of 0 means the whole source, wherever it stands: s is at its end here, and still all
  // four of its bytes arrive.
  copy.CopyFrom(s, 0);
  EXPECT_EQ(copy.Bytes(), QByteArray("hell"));
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(RtlStreams, ValuesAreLittleEndian) {
  TMemoryStream s;
  s.WriteValue<uint16_t>(0x1234);
  s.WriteValue<int32_t>(-2);
  s.WriteValue<uint64_t>(0x0102030405060708ull);
  s.WriteValue<double>(1.0);
  // The length of 22 is 2 + 4 + 8 + 8, with no padding between the values, and must be given since
  // the bytes of the double 1.0 begin with zeros. The signed -2 shows two's complement, FE first.
  const QByteArray expected("\x34\x12"
                            "\xFE\xFF\xFF\xFF"
                            "\x08\x07\x06\x05\x04\x03\x02\x01"
                            "\x00\x00\x00\x00\x00\x00\xF0\x3F",
                            22);
  EXPECT_EQ(s.Bytes(), expected);

  // Reading must follow the order and the types of the writing, as nothing in the bytes tells
  // where one value ends and the next begins.
  s.SetPosition(0);
  EXPECT_EQ(s.ReadValue<uint16_t>(), 0x1234);
  EXPECT_EQ(s.ReadValue<int32_t>(), -2);
  EXPECT_EQ(s.ReadValue<uint64_t>(), 0x0102030405060708ull);
  EXPECT_EQ(s.ReadValue<double>(), 1.0);
}

TEST(RtlStreams, FileStreamCreateOpenReadWriteSetSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("data.bin");
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("0123456789", 10);
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Position(), 10);
  }
  EXPECT_EQ(FileBytes(path), QByteArray("0123456789"));
  {
    TFileStream f(path, fmOpenRead | fmShareDenyWrite);
    char buf[16] = {};
    // Four back from the end of 10 bytes is 6, so a request for 16 is cut to the four bytes "6789"
    // and leaves the stream at its end for the next check.
    EXPECT_EQ(f.Seek(-4, soEnd), 6);
    EXPECT_EQ(f.Read(buf, 16), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_THROW(f.ReadBuffer(buf, 1), EReadError);
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError) << "opened for reading only";
  }
  {
    TFileStream f(path, fmOpenReadWrite);
    f.Seek(2, soBeginning);
    f.WriteBuffer("ab", 2);
    // The file holds "01ab456789" at this point; the cut to 6 leaves "01ab45", and growing to 8
    // adds two zero bytes. Unlike a memory stream, which keeps a position of 2 when it grows, the
    // file stream moves to the end both times.
    f.SetSize(6);
    EXPECT_EQ(f.Size(), 6);
    EXPECT_EQ(f.Position(), 6) << "SetSize leaves a file stream at the new end";
    f.SetSize(8);
    EXPECT_EQ(f.Position(), 8);
  }
  EXPECT_EQ(FileBytes(path), QByteArray("01ab45\0\0", 8));
  {
    TFileStream f(path, fmCreate);  // truncates
    EXPECT_EQ(f.Size(), 0);
  }
  EXPECT_EQ(FileBytes(path), QByteArray());

  // The save goes over the file left empty above, and the load goes into a different stream, so
  // the bytes compared have really been through the file.
  TMemoryStream m(QByteArray("saved"));
  m.SaveToFile(path);
  TMemoryStream loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.Bytes(), QByteArray("saved"));
}

TEST(RtlStreams, AScatteredReadFillsTheBlocksInOrderOnEveryStream) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("blocks.bin");
  QByteArray bytes;
  // The values step by 7 and wrap within a byte, repeating only every 256 bytes, so a block filled
  // from a slightly wrong offset does not match.
  for (int i = 0; i < 3000; ++i) bytes.append(static_cast<char>(i * 7));
  TMemoryStream(bytes).SaveToFile(path);
  // 1500 blocks of 2 bytes (more than one system call takes), one empty, then
  // a block past the end. Read from the second byte, the last pair gets only
  // the file's last byte.
  std::vector<std::array<char, 2>> pairs(1500);
  std::array<char, 8> tail{};
  std::vector<TStream::TBlock> blocks;
  for (auto& pair : pairs) blocks.push_back({pair.data(), 2});
  // The empty block sits between pairs 699 and 700 and must neither end the read nor take a byte
  // from its neighbours. It shares its storage with the block past the end, so a single check of
  // tail covers both.
  blocks.insert(blocks.begin() + 700, TStream::TBlock{tail.data(), 0});
  blocks.push_back({tail.data(), 8});
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  TMemoryStream memory(bytes);
  // Both streams are driven through the base class with the same block list, so the file's reading
  // and the memory's have to agree on count, contents and final position.
  for (TStream* stream : {static_cast<TStream*>(&file), static_cast<TStream*>(&memory)}) {
    stream->SetPosition(1);
    // The filler marks the bytes that a read leaves alone, and also wipes what the previous stream
    // delivered, which would otherwise satisfy the checks of the second one.
    tail.fill('-');
    for (auto& pair : pairs) pair.fill('-');
    // From position 1, 2999 of the 3000 bytes remain: 1499 full pairs take 2998, and the last pair
    // gets one.
    EXPECT_EQ(stream->ReadBlocks(blocks.data(), blocks.size()), 2999) << "the last block gets 0 of its 8 bytes";
    // Byte k of the result belongs to pair k / 2, slot k % 2, and comes from file byte 1 + k. For
    // k = 2998 that is the first slot of the last pair and byte 2999.
    for (qsizetype k = 0; k < 2999; ++k)
      ASSERT_EQ(pairs[static_cast<size_t>(k / 2)][static_cast<size_t>(k % 2)], bytes[1 + k]) << k;
    EXPECT_EQ(pairs.back()[1], '-') << "past the end of the file";
    EXPECT_EQ(tail[0], '-');
    EXPECT_EQ(stream->Position(), 3000);
  }
  // From the middle: the first block filled, the second in part.
  std::array<char, 4> a{}, b{};
  const TStream::TBlock two[] = {{a.data(), 4}, {b.data(), 4}};
  file.SetPosition(2994);
  // Six bytes are left from 2994: a takes 2994 to 2997 and b takes 2998 and 2999, so b[1] is the
  // last byte of the file.
  EXPECT_EQ(file.ReadBlocks(two, 2), 6);
  EXPECT_EQ(a[0], bytes[2994]);
  EXPECT_EQ(b[1], bytes[2999]);
}

TEST(RtlStreams, OpenErrors) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_THROW(TFileStream(dir.filePath("missing.bin"), fmOpenRead), EFOpenError);
  // Opening for reading and writing does not create a missing file; of the modes tried here only
  // fmCreate makes one.
  EXPECT_THROW(TFileStream(dir.filePath("missing.bin"), fmOpenReadWrite), EFOpenError);
  EXPECT_THROW(TFileStream(dir.path(), fmOpenRead), EFOpenError) << "a folder is not a file";
  // The missing parent folder is not made along the way, and a failure in this mode has its own
  // exception class.
  EXPECT_THROW(TFileStream(dir.filePath("no/such/folder/x.bin"), fmCreate), EFCreateError);
  TMemoryStream m;
  // Loading reports a missing file with the same exception as opening the file stream directly.
  EXPECT_THROW(m.LoadFromFile(dir.filePath("missing.bin")), EFOpenError);
}

// A named pipe, a socket and a device are refused by every mode at once, with
// a message that says so; a pipe's open would otherwise wait for a peer.
TEST(RtlStreams, OnlyARegularFileOpensAndOthersAreRefusedAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath("pipe.dezo");
  ASSERT_TRUE(fifo_release::MakeFifo(fifo));
  const QString socketPath = dir.filePath("socket.dezo");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(socketPath);
  // The path must be strictly shorter than sun_path, so that at least one zero of the cleared
  // address remains after it as the terminator.
  ASSERT_LT(encoded.size(), static_cast<qsizetype>(sizeof address.sun_path));
  std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
  // Binding is what creates the socket's entry in the folder; no listening is needed for an
  // attempt to open it by name.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    const char* what;
    QString path;
  } others[] = {{"a named pipe", fifo}, {"a socket", socketPath}, {"a device", QStringLiteral("/dev/null")}};
  for (const auto& other : others) {
    for (const uint16_t mode : {uint16_t{fmOpenRead | fmShareDenyWrite}, uint16_t{fmOpenWrite},
                                uint16_t{fmOpenReadWrite}, uint16_t{fmCreate}}) {
      SCOPED_TRACE(std::string(other.what) + ", mode " + std::to_string(mode));
      // A fresh guard covers each attempt. Its 60 s lie well beyond the 10 s allowed to the open
      // below, so a slow refusal fails on time alone.
      fifo_release::TFifoRelease guard(fifo, std::chrono::seconds(60));
      const auto start = std::chrono::steady_clock::now();
      std::string message;
      bool opened = false;
      // Open and create failures are both caught through their common base, since the mode decides
      // which one comes; the message checked below tells them apart. An open that succeeds leaves
      // the message empty and fails there as well.
      try {
        TFileStream stream(other.path, mode);
        opened = true;
      } catch (const EStreamError& e) {
        message = e.what();
      }
      guard.Done();
      EXPECT_FALSE(guard.Released()) << "the open waited on the pipe";
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
      EXPECT_FALSE(opened);
      EXPECT_EQ(message, (mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") +
                             other.path.toStdString() + "\". It is not a regular file (a pipe, a socket or a device).");
    }
  }
  ::close(sock);

  // A regular file still opens in every mode.
  const QString file = dir.filePath("regular.bin");
  { TFileStream(file, fmCreate).WriteBuffer("abc", 3); }
  // The modes run on one existing file of 3 bytes, and the size shows that opening for writing
  // does not truncate it. fmCreate was already used to make the file.
  for (const uint16_t mode : {uint16_t{fmOpenRead}, uint16_t{fmOpenWrite}, uint16_t{fmOpenReadWrite}}) {
    TFileStream stream(file, mode);
    EXPECT_EQ(stream.Size(), 3) << mode;
  }
}

// Every reader of the runtime that opens a file by its name refuses a named
// pipe at once, each as its callers see it: the whole-file read with the file
// stream's message, the descriptor open with the pipe told apart, and a
// settings file as an empty one. A regular file in the same place reads.
TEST(RtlStreams, EveryReaderRefusesANamedPipeAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath("pipe.ini");
  ASSERT_TRUE(fifo_release::MakeFifo(fifo));
  const QString regular = dir.filePath("regular.ini");
  const QByteArray settings("[Main]\r\nKey=seven\r\n");
  {
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(settings), settings.size());
  }
  // The text starts with the quote that closes the file name, so it can be appended straight after
  // the name or its placeholder.
  const std::string notRegular = "\". It is not a regular file (a pipe, a socket or a device).";
  // Each reader is reduced to a function from a name to a text, so that exceptions, descriptors
  // and default values can all go through one loop. The prefix "read: " keeps file contents from
  // being taken for an error message.
  const struct {
    const char* reader;
    std::function<std::string(const QString&)> read;  // what the caller gets
    std::string ofPipe;                                 // of the pipe (its name put for %s)
    std::string ofRegular;
  } readers[] = {
      {"ReadRegularFile",
       [](const QString& name) {
         try {
           return "read: " + ReadRegularFile(name).toStdString();
         } catch (const EFOpenError& e) {
           return std::string(e.what());
         }
       },
       "Cannot open file \"%s" + notRegular, "read: " + settings.toStdString()},
      {"OpenRegularFile",
       [](const QString& name) {
         // The flag is what separates a refusal because of the file's kind from any other failure,
         // as both return a negative descriptor.
         bool other = false;
         const int fd = OpenRegularFile(name, O_RDONLY, other);
         if (fd >= 0) {
           // Back to waiting reads, as a regular file's reads do.
           const bool blocking = (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
           ::close(fd);
           return std::string(blocking ? "opened, reads wait" : "opened, reads do not wait");
         }
         return std::string(other ? "no regular file" : "failed");
       },
       "no regular file", "opened, reads wait"},
      {"TMemIniFile",
       [](const QString& name) { return TMemIniFile(name).ReadString("Main", "Key", "(none)").toStdString(); },
       "(none)", "seven"},
      {"TIniFile", [](const QString& name) { return TIniFile(name).ReadString("Main", "Key", "(none)").toStdString(); },
       "(none)", "seven"},
  };
  for (const auto& r : readers) {
    SCOPED_TRACE(r.reader);
    fifo_release::TFifoRelease guard(fifo, std::chrono::seconds(60));
    const auto start = std::chrono::steady_clock::now();
    const std::string got = r.read(fifo);
    guard.Done();
    EXPECT_FALSE(guard.Released()) << "the read waited on the pipe";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::string expected = r.ofPipe;
    // Only the expectation that quotes the file name holds the placeholder; the others are
    // compared as they stand.
    if (const size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, fifo.toStdString());
    EXPECT_EQ(got, expected);
    // The regular file is read after the pipe by the same function, which shows that the refusal
    // came from the kind of file and not from a reader that fails on everything.
    EXPECT_EQ(r.read(regular), r.ofRegular);
  }
}

}  // namespace rtl_streams_test
