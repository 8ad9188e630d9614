/*
 * Keeps a listing of a palette file, made of positions, record streams and thumbnails, and reads,
 * adds and removes records in that file. Load rebuilds the listing and FillButtons shows it.
 * ReadRecord and Remove hand the listed streams to the file functions together with the index.
 * Append and Remove change only the file, so Load and then FillButtons must run again before the
 * new state can be seen.
 */
#include "view3d/palette_library.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_group.h"
#include "platform/ui/buttons.h"
#include "platform/ui/image_list.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/pal_maker.h"
#include "profiledata/palette_stream_library.h"
#include "profiledata/palette_strips.h"

#include <QDateTime>
#include <QFileInfo>

RESOURCESTRING(S3DPaletteLibraryDamaged,
               "The palette library \"%s\" could not be read to its end; it was not changed.");
RESOURCESTRING(S3DPaletteButtonHint, "Click: use this palette; Ctrl+click: delete it from the library");
RESOURCESTRING(S3DPaletteLibraryNotWritten, "The palette library \"%s\" could not be written; it stays as it was.");

namespace palette_library {
namespace {

void Tell(const TResourceString& text, const QString& fileName) {
  MessageDlg(Format(LoadResString(text), {fileName}), mtError, {mbOK}, 0);
}

}  // namespace
}  // namespace palette_library

// The list is created with the given owner and held here as a plain pointer, so the owner must
// outlive the use of this object.
TPaletteLibrary::TPaletteLibrary(TComponent* owner) : images_(new TImageList(owner)) {
  images_->SetSize(PalStripWidth, PalStripHeight);
}

void TPaletteLibrary::Load(const TPalMaker& editor) {
  positions_.clear();
  streams_.clear();
  images_->Clear();
  damaged_ = false;
  // A missing file is created from the editor's palette, so that the read below finds a record.
  if (!QFileInfo::exists(fileName_)) {
    try {
      AppendPaletteToLibrary(fileName_, editor.PalettePoints());
    } catch (const EStreamError& error) {
      // A program folder that takes no files: the program has said so for its
      // settings already; the library stays empty.
      qWarning("Palette library not created in %s: %s", qPrintable(fileName_), error.what());
      // Leaves the listing empty and makes Append refuse until a later Load succeeds.
      damaged_ = true;
      return;
    }
  }
  TPaletteStrips strips = ReadPaletteStrips(fileName_);
  // The acquisition's lists begin with a "no palette" entry; this one does not.
  for (size_t i = 1; i < strips.PalArray.size(); ++i) positions_.push_back(static_cast<int32_t>(strips.PalArray[i]));
  // Set even when the read failed, so the records found before the damage stay listed and usable.
  streams_ = std::move(strips.Streams);
  for (const auto& strip : strips.Strips) images_->Add(*strip);
  if (!strips.Failed) {
    // After a good read the memory of told damage is dropped, so the same damage is reported again
    // if it returns.
    toldDamage_.clear();
    return;
  }
  damaged_ = true;
  TellDamage();
}

void TPaletteLibrary::TellDamage() {
  // Each set-up reads the library again: the same damage is told once.
  const QFileInfo file(fileName_);
  // Size and change time identify a state of the file: 1200@5000 is told once, and a later
  // 1300@6000 is told again.
  const QString damage = QString::number(file.size()) + u'@' + QString::number(file.lastModified().toMSecsSinceEpoch());
  if (damage == toldDamage_) return;
  toldDamage_ = damage;
  palette_library::Tell(S3DPaletteLibraryDamaged, fileName_);
}

void TPaletteLibrary::FillButtons(TButtonGroup& group) const {
  // Cleared first, so that filling again after a reload does not double the buttons.
  group.ClearItems();
  group.SetImages(images_);
  for (int i = 0; i < Count(); ++i) group.Button(group.AddItem(i))->SetHint(LoadResString(S3DPaletteButtonHint));
}

bool TPaletteLibrary::ReadRecord(int index, TPalMaker& editor) {
  if (index < 0 || index >= Count()) return false;
  try {
    // The file is consulted again with the listed streams. No result gives false silently, while a
    // stream error tells the damage.
    const std::optional<QByteArray> stream = ListedPaletteNow(fileName_, streams_, index);
    if (!stream) return false;
    TMemoryStream record(*stream);
    editor.LoadFromStream(record);
  } catch (const EStreamError&) {
    TellDamage();
    return false;
  }
  return true;
}

bool TPaletteLibrary::Append(const TPalMaker& editor) {
  // Nothing is added behind a part that could not be read. The message comes at each attempt, not
  // once as in TellDamage, because the user asked for the change.
  if (damaged_) {
    palette_library::Tell(S3DPaletteLibraryDamaged, fileName_);
    return false;
  }
  try {
    // A read error has its own handler before the general stream error, so it is reported as
    // damage and not as a failed write.
    AppendPaletteToLibrary(fileName_, editor.PalettePoints());
  } catch (const EReadError&) {
    // Damaged by the other program since the listing.
    palette_library::Tell(S3DPaletteLibraryDamaged, fileName_);
    return false;
  } catch (const EStreamError&) {
    palette_library::Tell(S3DPaletteLibraryNotWritten, fileName_);
    return false;
  }
  return true;
}

bool TPaletteLibrary::Remove(int index) {
  // Index 0 is refused, so the first record stays: with 3 records only 1 and 2 can be removed.
  if (index < 1 || index >= Count()) return false;
  switch (RemovePaletteFromLibrary(fileName_, streams_, index)) {
    case prRemoved:
      return true;
    case prNoSuchPalette:
      return false;
    case prUnreadable:
      TellDamage();
      return false;
    case prWriteFailed:
      palette_library::Tell(S3DPaletteLibraryNotWritten, fileName_);
      return false;
  }
  // Reached only for a result outside the four cases, and counts as not removed.
  return false;
}
