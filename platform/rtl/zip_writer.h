#pragma once
// TZipWriter: writes a ZIP archive of files, each stored at the archive's root
// and compressed with deflate (a KMZ is such an archive), except pictures that
// are compressed already (JPEG and PNG, ZipStoresAsIs), which are stored as they
// are: deflate would spend longer on them than on all the rest and save nothing.
//
// Nothing reaches the target before Commit: the archive is written to a
// temporary file beside the target, which replaces the target only when the
// whole archive was written. An archive that is never committed, or whose
// commit fails, leaves the old target as it was and no temporary file behind.
//
// Failures throw EZipError naming the file concerned, with the archive
// library's own reason. User-interface thread or any single thread.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/streams.h"

#include <QString>

#include <memory>

class EZipError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A file of that name is stored without compression: ".jpg", ".jpeg" and
// ".png" in any letter case.
bool ZipStoresAsIs(const QString& name);

class TZipWriter {
public:
  // Prepares an archive that will replace fileName (created when it does not
  // exist). Throws EZipError when the archive cannot be started.
  explicit TZipWriter(const QString& fileName);
  // Discards an archive that was not committed.
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // Adds the file sourceFile under nameInArchive (empty: its own name without
  // folder). The name must be a plain file name: not empty, no '/' or '\', not
  // "." or "..", and not taken by a file added before. The file is read when the
  // archive is committed; it must be readable now.
  void AddFile(const QString& sourceFile, const QString& nameInArchive = {});
  // Adds every regular file of folder (not its subfolders), by name in order.
  void AddFolderFiles(const QString& folder);
  // The number of files added.
  int Count() const { return count_; }

  // Writes the archive and puts it in the target's place. An archive without
  // files is refused (the target stays), since the archive library would
  // remove the target instead. After a failure the writer is discarded.
  void Commit();
  bool Committed() const { return committed_; }

private:
  [[noreturn]] void Fail(const QString& fileName, const QString& reason);
  void Discard();

  struct TArchive;
  std::unique_ptr<TArchive> archive_;
  QString fileName_;
  int count_ = 0;
  bool committed_ = false;
  TDiskStamp checked_;  // the target as the file guard let it through
};
