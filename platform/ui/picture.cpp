/*
 * Owns one graphic and replaces it as a whole. SetGraphic, LoadFromFile and ReadData each finish a
 * separate graphic first and only then pass it to Take, so an exception on the way leaves the old
 * one in place. Take also routes the graphic's change event to the picture's OnChange.
 */
#include "platform/ui/picture.h"

#include "platform/rtl/paths.h"
#include "platform/ui/bitmap_stream.h"
#include "platform/ui/graphic.h"
#include "platform/ui/picture_formats.h"

#include <limits>

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* value) {
  // Setting the picture's own graphic does nothing; going on would replace it with a copy of
  // itself.
  if (value == graphic_.get()) return;
  if (!value) {
    Take(nullptr);
    return;
  }
  std::unique_ptr<TGraphic> copy = value->ClassType().Create();
  copy->Assign(*value);
  Take(std::move(copy));
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::Assign(const TPicture& source) {
  if (&source != this) SetGraphic(source.graphic_.get());
}

void TPicture::LoadFromFile(const QString& fileName) {
  QString extension = ExtractFileExt(fileName);
  // The registry keeps extensions without the dot: ".png" is looked up as "png".
  if (extension.startsWith(u'.')) extension.remove(0, 1);
  const TGraphicClass* graphicClass = GraphicClassForFileExtension(extension);
  if (!graphicClass || extension.isEmpty())
    throw EInvalidGraphic(("Unknown picture file extension (." + extension + ")").toStdString());
  std::unique_ptr<TGraphic> graphic = graphicClass->Create();
  graphic->LoadFromFile(fileName);
  Take(std::move(graphic));
}

void TPicture::SaveToFile(const QString& fileName) {
  if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::WriteData(TStream& stream) const {
  const QByteArray name = graphic_ ? graphic_->ClassName().toLatin1() : QByteArray();
  stream.WriteValue<uint8_t>(static_cast<uint8_t>(name.size()));
  stream.WriteBuffer(name.constData(), name.size());
  if (!graphic_) return;
  TMemoryStream bytes;
  graphic_->SaveToStream(bytes);
  // The count field has 32 bits, so a longer graphic is refused before any count is written.
  if (bytes.Size() > std::numeric_limits<uint32_t>::max()) throw EWriteError();
  stream.WriteValue<uint32_t>(static_cast<uint32_t>(bytes.Size()));
  stream.WriteBuffer(bytes.Memory(), bytes.Size());
}

void TPicture::ReadData(TStream& stream) {
  const uint8_t nameLength = stream.ReadValue<uint8_t>();
  QByteArray name(nameLength, '\0');
  stream.ReadBuffer(name.data(), nameLength);
  if (name.isEmpty()) {
    Take(nullptr);
    return;
  }
  const TGraphicClass* graphicClass = GraphicClassByName(QString::fromLatin1(name));
  if (!graphicClass) throw EReadError(("Unknown picture class " + name).toStdString());
  const uint32_t count = stream.ReadValue<uint32_t>();
  // Checked before the buffer is allocated: a count of 1000 with 200 bytes left throws here. The
  // 64-bit form keeps the comparison signed.
  if (int64_t{count} > stream.Size() - stream.Position()) throw EReadError("Picture data past the end of the stream");
  QByteArray bytes(static_cast<qsizetype>(count), '\0');
  stream.ReadBuffer(bytes.data(), count);
  TMemoryStream data(bytes);
  std::unique_ptr<TGraphic> graphic = graphicClass->Create();
  graphic->LoadFromStream(data);
  Take(std::move(graphic));
}

void TPicture::Take(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  // Hooked up anew for each graphic, so later edits made through Graphic() also reach OnChange.
  if (graphic_) graphic_->OnChange = [this](TObject*) { Changed(); };
  Changed();
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}
