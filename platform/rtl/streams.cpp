#include "platform/rtl/streams.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/resource_strings.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

RESOURCESTRING(SNotEnoughMemory, "there is not enough memory for it");

QString FailureReason(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return LoadResString(SNotEnoughMemory);
  if (const auto* create = dynamic_cast<const EFCreateError*>(&e); create && !create->Reason().empty())
    return QString::fromStdString(create->Reason());
  return QString::fromStdString(e.what());
}

int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError();
}

int64_t TStream::ReadBlocks(const TBlock* blocks, size_t count) {
  int64_t done = 0;
  for (size_t b = 0; b < count; ++b) {
    const int64_t n = Read(blocks[b].Buffer, blocks[b].Count);
    done += n;
    if (n < blocks[b].Count) break;
  }
  return done;
}

EWriteError::EWriteError(int error)
    : EStreamError(error != 0 ? std::strerror(error) : "Stream write error"), error_(error) {}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0) throw EWriteError();
  if (count == 0) return;
  // A file's write cut short leaves its reason in errno (a full disk, a file
  // past the size the process may write); a stream of memory leaves none.
  errno = 0;
  if (Write(buffer, count) != count) throw EWriteError(errno);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<char> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

// --- TMemoryStream -------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= data_.size()) return 0;
  const int64_t n = std::min<int64_t>(count, data_.size() - position_);
  std::memcpy(buffer, data_.constData() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  if (end > data_.size()) data_.resize(end, '\0');  // a gap left by a seek past the end reads as zeros
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == soCurrent) base = position_;
  if (origin == soEnd) base = data_.size();
  const int64_t target = base + offset;
  if (target >= 0) position_ = target;  // past the end is allowed; reads there return 0
  return position_;
}

void TMemoryStream::SetSize(int64_t newSize) {
  data_.resize(std::max<int64_t>(newSize, 0), '\0');
  position_ = std::min<int64_t>(position_, data_.size());
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t n = source.Size();
  data_.resize(n);
  position_ = 0;
  source.ReadBuffer(data_.data(), n);
}

void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(data_.constData(), data_.size()); }

// Both read the file whole through the stream, which notes it as read by
// what its descriptor read once it closes (when the file stayed as it was
// meanwhile): a file another program put under the name since is not.
void TMemoryStream::LoadFromFile(const QString& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

QByteArray ReadRegularFile(const QString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  QByteArray bytes(static_cast<qsizetype>(file.Size()), Qt::Uninitialized);
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void TMemoryStream::SaveToFile(const QString& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

// --- TFileStream ---------------------------------------------------------

int OpenRegularFile(const QString& fileName, int flags, bool& notRegular) {
  const QByteArray path = QFile::encodeName(fileName);
  notRegular = false;
  const int fd = ::open(path.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
  struct stat st {};
  if (fd < 0) {
    // A pipe without a reader refuses a writer at once (ENXIO): told as what it is.
    const int error = errno;
    notRegular = ::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    errno = error;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    notRegular = !S_ISDIR(st.st_mode);
    ::close(fd);
    errno = error;
    return -1;
  }
  // Reads and writes of a regular file wait as they always do.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

namespace {

// Why the open failed, from errno as the open left it.
std::string OpenFailureReason(bool notRegular) {
  return notRegular ? "It is not a regular file (a pipe, a socket or a device)." : std::strerror(errno);
}

std::string OpenFailure(const char* what, const QString& fileName, const std::string& reason) {
  return std::string(what) + " \"" + fileName.toStdString() + "\". " + reason;
}

}  // namespace

TFileStream::TFileStream(const QString& fileName, uint16_t mode) : fileName_(fileName) {
  bool notRegular = false;
  writing_ = mode == fmCreate || (mode & 0xFF00) == fmCreate || (mode & 3) == fmOpenWrite || (mode & 3) == fmOpenReadWrite;
  if (writing_) GuardReplace(fileName);
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    fd_ = OpenRegularFile(fileName, O_RDWR | O_CREAT | O_TRUNC, notRegular);
    if (fd_ < 0) {
      const std::string reason = OpenFailureReason(notRegular);
      throw EFCreateError(OpenFailure("Cannot create file", fileName, reason), reason);
    }
    return;
  }
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = OpenRegularFile(fileName, flags, notRegular);
  if (fd_ < 0) {
    const std::string reason = OpenFailureReason(notRegular);
    throw EFOpenError(OpenFailure("Cannot open file", fileName, reason), reason);
  }
  if (!writing_) opened_ = TDiskStamp::OfOpenFile(fd_);
}

TFileStream::~TFileStream() {
  if (fd_ < 0) return;
  // A writer that failed reads why from errno after the stream is gone.
  const int error = errno;
  const TDiskStamp atClose = TDiskStamp::OfOpenFile(fd_);
  const bool known = writing_ || (atClose.Exists && atClose == opened_ && ReadWhole());
  ::close(fd_);
  // Known as what this stream had open, by its descriptor: a file another
  // program put under the name meanwhile is not this program's, and a save
  // over it asks.
  if (known) NoteFileKnown(fileName_, atClose);
  errno = error;
}

void TFileStream::NoteRead(int64_t start, int64_t count) {
  if (writing_ || count <= 0) return;
  int64_t end = start + count;
  // Merged with every range it touches or adjoins.
  auto next = read_.upper_bound(start);
  if (next != read_.begin()) {
    auto before = std::prev(next);
    if (before->second >= start) {
      start = before->first;
      end = std::max(end, before->second);
      next = read_.erase(before);
    }
  }
  while (next != read_.end() && next->first <= end) {
    end = std::max(end, next->second);
    next = read_.erase(next);
  }
  read_.emplace(start, end);
}

bool TFileStream::ReadWhole() const {
  if (!opened_.Exists) return false;
  if (opened_.Size == 0) return true;
  return read_.size() == 1 && read_.begin()->first == 0 && read_.begin()->second >= opened_.Size;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  const int64_t start = writing_ ? 0 : ::lseek(fd_, 0, SEEK_CUR);
  int64_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  if (start >= 0) NoteRead(start, done);
  return done;
}

int64_t TFileStream::ReadBlocks(const TBlock* blocks, size_t count) {
  constexpr size_t kMaxBlocks = 1024;  // IOV_MAX on Linux
  const int64_t start = writing_ ? 0 : ::lseek(fd_, 0, SEEK_CUR);
  int64_t done = 0;
  size_t b = 0;        // the block being filled
  int64_t within = 0;  // and its bytes read so far
  std::vector<iovec> pieces;
  for (;;) {
    while (b < count && blocks[b].Count - within <= 0) ++b, within = 0;
    if (b == count) break;
    pieces.clear();
    for (size_t i = b; i < count && pieces.size() < kMaxBlocks; ++i) {
      const int64_t skip = i == b ? within : 0;
      if (blocks[i].Count - skip > 0)
        pieces.push_back({static_cast<char*>(blocks[i].Buffer) + skip, static_cast<size_t>(blocks[i].Count - skip)});
    }
    const ssize_t n = ::readv(fd_, pieces.data(), static_cast<int>(pieces.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
    for (int64_t left = n; left > 0;) {
      const int64_t rest = blocks[b].Count - within;
      if (left < rest) {
        within += left;
        break;
      }
      left -= rest;
      ++b, within = 0;
    }
  }
  if (start >= 0) NoteRead(start, done);
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? ::lseek(fd_, 0, SEEK_CUR) : r;
}

// As the runtime's handle stream does: the position moves to the new end.
void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EWriteError();
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) throw EWriteError(errno);
  Seek(newSize, soBeginning);
}
