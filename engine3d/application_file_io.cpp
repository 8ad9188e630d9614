/*
 * Opens data files and gives file-backed resources their load and save path. LoadFromFile records
 * the bare file name, gets a stream from OpenDataFileStream and passes it to the virtual
 * LoadFromStream; SaveToFile lets WriteFileReplacing call SaveToStream. Two replaceable hooks,
 * shared by all threads and guarded by one mutex, can supply the streams and decide which files
 * exist.
 */
#include "engine3d/application_file_io.h"

#include "platform/rtl/assertions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"

#include <mutex>

namespace {

// Built on first use, so a hook can be installed even from another file's static initialiser.
std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}

TDataFileStreamHook& StreamHook() {
  static TDataFileStreamHook hook;
  return hook;
}

TFileAccessHook& AccessHook() {
  static TFileAccessHook hook;
  return hook;
}

}  // namespace

void SetDataFileStreamHook(TDataFileStreamHook hook) {
  std::lock_guard guard(HookLock());
  StreamHook() = std::move(hook);
}

void SetFileAccessHook(TFileAccessHook hook) {
  std::lock_guard guard(HookLock());
  AccessHook() = std::move(hook);
}

std::unique_ptr<TStream> OpenDataFileStream(const QString& fileName, uint16_t mode) {
  // FileStreamExists takes HookLock itself, so it must run before the guard below: the mutex is
  // not recursive.
  if (mode != fmCreate && !FileStreamExists(fileName))
    throw EDataFileNotFound(("File not found: \"" + fileName + "\"").toStdString());
  TDataFileStreamHook hook;
  {
    // Only the copy is made under the lock; the hook runs after its release and may call back into
    // these functions without deadlock.
    std::lock_guard guard(HookLock());
    hook = StreamHook();
  }
  if (hook) {
    std::unique_ptr<TStream> stream = hook(fileName, mode);
    if (!stream) throw EFOpenError(("Cannot open file \"" + fileName + "\"").toStdString());
    return stream;
  }
  return std::make_unique<TFileStream>(fileName, mode);
}

bool FileStreamExists(const QString& fileName) {
  TFileAccessHook hook;
  {
    std::lock_guard guard(HookLock());
    hook = AccessHook();
  }
  return hook ? hook(fileName) : FileExists(fileName);
}

bool ApplicationFileIODefined() {
  std::lock_guard guard(HookLock());
  return static_cast<bool>(StreamHook());
}

QString StreamClassName(const TStream& stream) {
  // The casts also match derived classes, so a descendant of TFileStream is reported as
  // "TFileStream".
  if (dynamic_cast<const TFileStream*>(&stream) != nullptr) return QStringLiteral("TFileStream");
  if (dynamic_cast<const TMemoryStream*>(&stream) != nullptr) return QStringLiteral("TMemoryStream");
  return QStringLiteral("TStream");
}

const TDataFileClass& TDataFile::StaticClass() {
  static const TDataFileClass info("TDataFile", &TGLUpdateAbleObject::StaticClass(),
                                   &TDataFileClass::Construct<TDataFile>);
  return info;
}

std::unique_ptr<TDataFile> TDataFile::CreateCopy(TObject* AOwner) const {
  // ClassType is virtual, so a descendant that overrides it gets an object of its own class.
  return std::unique_ptr<TDataFile>(ClassType().Create(AOwner));
}

void TDataFile::LoadFromFile(const QString& fileName) {
  SetResourceName(ExtractFileName(fileName));
  const std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(*stream);
}

void TDataFile::SaveToFile(const QString& fileName) {
  SetResourceName(ExtractFileName(fileName));
  WriteFileReplacing(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TDataFile::LoadFromStream(TStream& stream) {
  RaiseAssertion(("Imaport for " + ClassName() + " to " + StreamClassName(stream) + " not available.").toStdString(),
                 "application_file_io", __LINE__);
}

void TDataFile::SaveToStream(TStream& stream) {
  RaiseAssertion(("Export for " + ClassName() + " to " + StreamClassName(stream) + " not available.").toStdString(),
                 "application_file_io", __LINE__);
}
