#include "engine3d/gl_utils.h"

#include "engine3d/application_file_io.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/picture_formats.h"

#include <QFileInfo>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

int64_t NextPowerOfTwo(int32_t n) {
  int64_t result = 1;
  while (result < n) result <<= 1;
  return result;
}

void SaveBytesToFile(const QString& fileName, const QByteArray& bytes) {
  const auto write = [&bytes](TStream& stream) {
    if (!bytes.isEmpty()) stream.WriteBuffer(bytes.constData(), bytes.size());
  };
  if (ApplicationFileIODefined()) {
    const std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, fmCreate);
    write(*stream);
    return;
  }
  WriteFileReplacing(fileName, write);
}

namespace {

// A folder is no missing file: opening it must fail as a stream error.
bool Missing(const QString& fileName) { return !FileStreamExists(fileName) && !QFileInfo(fileName).isDir(); }

std::unique_ptr<TStream> OpenForReading(const QString& fileName) {
  if (QFileInfo(fileName).isDir()) throw EFOpenError(("Cannot open file \"" + fileName + "\". Is a directory").toStdString());
  return OpenDataFileStream(fileName, fmOpenRead | fmShareDenyNone);
}

}  // namespace

QByteArray LoadBytesFromFile(const QString& fileName) {
  if (Missing(fileName)) return {};
  const std::unique_ptr<TStream> stream = OpenForReading(fileName);
  const int64_t size = stream->Size();
  if (size > std::numeric_limits<qsizetype>::max()) throw EReadError();
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  stream->ReadBuffer(bytes.data(), size);
  return bytes;
}

int64_t GetFileSizeByName(const QString& fileName) {
  if (Missing(fileName)) return 0;
  return OpenForReading(fileName)->Size();
}

const uint8_t* GetSqrtByteTable() {
  static std::array<uint8_t, 256> table{};
  static std::once_flag filled;
  std::call_once(filled, [] {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::trunc(std::sqrt(i / 255.0) * 255.0));
  });
  return table.data();
}

void ShowInformationMessage(const QString& text) { ShowMessage(text); }

bool AskYesNoQuestion(const QString& text) { return MessageDlg(text, mtConfirmation, mbYesNo, 0, mbNo) == mrYes; }

bool ExecuteSavePictureDialog(QString& fileName, const QString& title) {
  TSaveDialog dialog(nullptr);
  dialog.SetOptions(TOpenOptions{ofHideReadOnly, ofNoReadOnlyReturn, ofOverwritePrompt});
  if (!title.isEmpty()) dialog.SetTitle(title);
  dialog.SetFileName(fileName);
  dialog.SetFilter(GraphicFilter());
  if (!dialog.Execute()) return false;
  fileName = dialog.FileName();
  return true;
}

void ListRegisteredPictureFormats(QStringList& lines, std::vector<const TGraphicClass*>& classes) {
  for (const TPictureFileFormat& format : RegisteredFileFormats()) {
    lines << format.Extension + u'=' + format.Description;
    classes.push_back(format.GraphicClass);
  }
}

const TGraphicClass* PictureClassForExtension(const QString& extension) {
  QString name = extension;
  if (name.startsWith(u'.')) name.remove(0, 1);
  if (name.isEmpty()) return nullptr;
  QStringList lines;
  std::vector<const TGraphicClass*> classes;
  ListRegisteredPictureFormats(lines, classes);
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0) return classes[static_cast<size_t>(i)];
  return nullptr;
}
