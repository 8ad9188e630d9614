#include "engine3d/application_file_io.h"

#include "platform/rtl/assertions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"

std::unique_ptr<TFileStream> OpenDataFileStream(const QString& fileName, uint16_t mode) {
  if (mode != fmCreate && !FileStreamExists(fileName))
    throw EDataFileNotFound(("File not found: \"" + fileName + "\"").toStdString());
  return std::make_unique<TFileStream>(fileName, mode);
}

bool FileStreamExists(const QString& fileName) { return FileExists(fileName); }

bool ApplicationFileIODefined() { return false; }

QString StreamClassName(const TStream& stream) {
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
  return std::unique_ptr<TDataFile>(ClassType().Create(AOwner));
}

void TDataFile::LoadFromFile(const QString& fileName) {
  SetResourceName(ExtractFileName(fileName));
  const std::unique_ptr<TFileStream> stream = OpenDataFileStream(fileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(*stream);
}

void TDataFile::SaveToFile(const QString& fileName) {
  SetResourceName(ExtractFileName(fileName));
  WriteFileReplacing(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TDataFile::LoadFromStream(TStream& stream) {
  RaiseAssertion(("Imaport for " + ClassName() + " to " + StreamClassName(stream) + " not available.").toStdString(),
                 "GLApplicationFileIO", __LINE__);
}

void TDataFile::SaveToStream(TStream& stream) {
  RaiseAssertion(("Export for " + ClassName() + " to " + StreamClassName(stream) + " not available.").toStdString(),
                 "GLApplicationFileIO", __LINE__);
}
