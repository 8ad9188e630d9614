#include "platform/rtl/zip_writer.h"

#include "platform/rtl/file_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

struct TZipWriter::TArchive {
  zip_t* zip = nullptr;
};

namespace {

QString ZipErrorText(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

constexpr zip_uint32_t kDeflateLevel = 1;

bool IsPlainEntryName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace

bool ZipStoresAsIs(const QString& name) {
  for (const QLatin1String ext : {QLatin1String(".jpg"), QLatin1String(".jpeg"), QLatin1String(".png")})
    if (name.endsWith(ext, Qt::CaseInsensitive)) return true;
  return false;
}

TZipWriter::TZipWriter(const QString& fileName) : archive_(std::make_unique<TArchive>()), fileName_(fileName) {
  // Before anything is written: a file the program may not replace stays.
  checked_ = GuardReplace(fileName);
  int code = 0;
  // Truncate: the old archive's entries are never read, and libzip keeps the
  // old file until its close has written the new one beside it.
  archive_->zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive_->zip == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = ZipErrorText(&error);
    zip_error_fini(&error);
    throw EZipError(("Cannot create archive \"" + fileName + "\". " + reason).toStdString());
  }
}

TZipWriter::~TZipWriter() { Discard(); }

void TZipWriter::Discard() {
  if (archive_ && archive_->zip != nullptr) {
    zip_discard(archive_->zip);
    archive_->zip = nullptr;
  }
}

void TZipWriter::Fail(const QString& fileName, const QString& reason) {
  throw EZipError(("Cannot add \"" + fileName + "\" to archive \"" + fileName_ + "\". " + reason).toStdString());
}

void TZipWriter::AddFile(const QString& sourceFile, const QString& nameInArchive) {
  if (archive_->zip == nullptr) Fail(sourceFile, QStringLiteral("The archive is closed."));
  const QString name = nameInArchive.isEmpty() ? QFileInfo(sourceFile).fileName() : nameInArchive;
  if (!IsPlainEntryName(name)) Fail(sourceFile, "\"" + name + "\" is no plain file name.");
  const QByteArray entry = name.toUtf8();
  if (zip_name_locate(archive_->zip, entry.constData(), ZIP_FL_ENC_RAW) >= 0)
    Fail(sourceFile, "The archive holds \"" + name + "\" already.");
  {
    // The library reads the file only at the commit: a file that cannot be read
    // is named here, while the caller still knows which one it was.
    QFile probe(sourceFile);
    if (!QFileInfo(sourceFile).isFile() || !probe.open(QIODevice::ReadOnly)) Fail(sourceFile, probe.errorString());
  }
  zip_error_t error;
  zip_error_init(&error);
  // Length -1: up to the end of the file.
  zip_source_t* source = zip_source_file_create(QFile::encodeName(sourceFile).constData(), 0, -1, &error);
  if (source == nullptr) {
    const QString reason = ZipErrorText(&error);
    zip_error_fini(&error);
    Fail(sourceFile, reason);
  }
  zip_error_fini(&error);
  const zip_int64_t index = zip_file_add(archive_->zip, entry.constData(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    Fail(sourceFile, ZipErrorText(zip_get_error(archive_->zip)));
  }
  // The fastest deflate level: the user waits for the archive, and on the
  // texts archived here the default level saves little more than a tenth of
  // the bytes for about three times the work.
  const bool store = ZipStoresAsIs(name);
  if (zip_set_file_compression(archive_->zip, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               store ? 0 : kDeflateLevel) != 0)
    Fail(sourceFile, ZipErrorText(zip_get_error(archive_->zip)));
  ++count_;
}

void TZipWriter::AddFolderFiles(const QString& folder) {
  const QDir dir(folder);
  if (!dir.exists()) Fail(folder, QStringLiteral("The folder does not exist."));
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& f : files) AddFile(f.filePath(), f.fileName());
}

void TZipWriter::Commit() {
  if (archive_->zip == nullptr) Fail(fileName_, QStringLiteral("The archive is closed."));
  // A file put there or changed meanwhile is asked about again, not lost.
  if (TDiskStamp::Of(fileName_) != checked_) {
    try {
      GuardReplace(fileName_);
    } catch (...) {
      Discard();
      throw;
    }
  }
  if (count_ == 0) {
    Discard();
    throw EZipError(("Cannot write archive \"" + fileName_ + "\". It holds no files.").toStdString());
  }
  if (zip_close(archive_->zip) != 0) {
    const QString reason = ZipErrorText(zip_get_error(archive_->zip));
    Discard();
    throw EZipError(("Cannot write archive \"" + fileName_ + "\". " + reason).toStdString());
  }
  archive_->zip = nullptr;
  committed_ = true;
  NoteFileKnown(fileName_);
}
