#pragma once
// Byte streams with the semantics the file formats rely on: Read/Write move as many
// bytes as they can and return the count; ReadBuffer/WriteBuffer demand the whole
// transfer and throw EReadError/EWriteError otherwise. ReadValue/WriteValue move
// fixed-width fields little-endian; the 10-byte extended float is in extended.h.

#include "platform/rtl/disk_stamp.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <bit>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the file formats are little-endian and read in place");

class EStreamError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("Stream read error") {}
  explicit EReadError(const std::string& message) : EStreamError(message) {}
};
class EWriteError : public EStreamError {
public:
  EWriteError() : EStreamError("Stream write error") {}
  // A write the system cut short, with its reason (an errno value: no space
  // left on the device, a file past the size it may have ...) as the message,
  // in the system's words; 0 gives the bare message above.
  explicit EWriteError(int error);
  // The errno value of the failed write, 0 when none is known.
  int Error() const { return error_; }

private:
  int error_ = 0;
};
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
  // The whole message, and apart from it why the file could not be made, for a
  // caller that tells it in a text of its own.
  EFCreateError(const std::string& message, std::string reason) : EStreamError(message), reason_(std::move(reason)) {}
  // Empty when the thrower gave no reason apart.
  const std::string& Reason() const { return reason_; }

private:
  std::string reason_;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
  // The whole message, and apart from it why the file did not open, for a
  // caller that tells it in a text of its own.
  EFOpenError(const std::string& message, std::string reason) : EStreamError(message), reason_(std::move(reason)) {}
  // Empty when the thrower gave no reason apart.
  const std::string& Reason() const { return reason_; }

private:
  std::string reason_;
};

// Why a file could not be read or written, in words for the user: "there is
// not enough memory for it" for an allocation that failed (std::bad_alloc says
// no more than its name), the reason alone of a file that could not be made
// (its message may name a temporary file beside the one the user chose), else
// what the exception says.
QString FailureReason(const std::exception& e);

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  virtual int64_t Size();

  void ReadBuffer(void* buffer, int64_t count);
  // A scattered read: fills the blocks in order from the position, as Read
  // would fill them one after the other, in as few calls as the stream allows.
  // Returns the bytes read (fewer at the stream's end).
  struct TBlock {
    void* Buffer = nullptr;
    int64_t Count = 0;
  };
  virtual int64_t ReadBlocks(const TBlock* blocks, size_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source (count 0: the whole source from its start).
  int64_t CopyFrom(TStream& source, int64_t count);

  template <typename T>
  T ReadValue() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    ReadBuffer(&value, sizeof(T));  // the machine is little-endian, as the files are
    return value;
  }
  template <typename T>
  void WriteValue(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    WriteBuffer(&value, sizeof(T));
  }
};

// A growable block of memory. Growth (SetSize, or a write after a seek past the
// end) fills with zeros; SetSize keeps the position unless it is past the new end.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(QByteArray initial) : data_(std::move(initial)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return data_.size(); }

  void Clear();
  char* Memory() { return data_.data(); }
  const QByteArray& Bytes() const { return data_; }
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& dest);
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName);

private:
  QByteArray data_;
  int64_t position_ = 0;
};

enum TFileMode : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A file opened for reading, writing or both; fmCreate creates or truncates it.
// A mode that writes passes the file guard first (file_guard.h): an existing
// file the program may not replace throws EFileRefused, untouched; a file
// written is the program's own when the stream closes, and so is a file whose
// every byte was read through the stream, that did not change while it was
// open and that its name still leads to. A stream moved to its end (or over
// any part) without reading it makes nothing known.
// Share flags are accepted and ignored. Failure to open throws EFOpenError/EFCreateError.
// Only a regular file opens: a folder, a named pipe, a socket or a device is
// refused at once, without waiting for a peer (a pipe would hold open() until
// one came).
// The open() of the file stream, for code that works on a descriptor: fileName
// opened with the open() flags given (close-on-exec added), kept only when it
// is a regular file, and without waiting (a named pipe opened for reading would
// hold open() until a writer came, which may be never). The descriptor, or -1
// with errno set; notRegular is true for a pipe, a socket or a device (a
// folder gives errno EISDIR).
int OpenRegularFile(const QString& fileName, int flags, bool& notRegular);

// The whole of a file the user named, read through the file stream: what does
// not open (missing, unreadable, a folder, a named pipe, a socket or a device)
// throws EFOpenError saying why, at once; a read that fails, EReadError.
QByteArray ReadRegularFile(const QString& fileName);

class TFileStream : public TStream {
public:
  TFileStream(const QString& fileName, uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  // One system call for up to 1024 blocks.
  int64_t ReadBlocks(const TBlock* blocks, size_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // Truncates or extends (with zeros) and leaves the position at the new end.
  void SetSize(int64_t newSize) override;
  const QString& FileName() const { return fileName_; }
  // A file opened to read: what it was on disk when opened, by the stream's
  // descriptor, whatever its name leads to now (Exists false for a stream
  // that writes). A reader that records what it read takes this.
  const TDiskStamp& Opened() const { return opened_; }

private:
  QString fileName_;
  int fd_ = -1;
  bool writing_ = false;
  // A file read: what it was when opened (identity, size and times) and the
  // byte ranges read from it (start -> end, apart and in order), so that a
  // file read whole is known as such (file_guard.h).
  TDiskStamp opened_;
  std::map<int64_t, int64_t> read_;
  void NoteRead(int64_t start, int64_t count);
  bool ReadWhole() const;
};
