#pragma once
// The palette library of the 3D view, one for the window's palette tab and the
// palette dialog: the file "palset" in the program folder, palette records
// back to back (profiledata/palette_stream_library.h), a record listed by its
// byte position; the thumbnails (180 x 16, profiledata/palette_strips.h) in an
// image list and one button per record in a button group.
//
// The acquisition program changes the same file while this one runs: a record
// chosen or removed is found in the file as it is then by its bytes as listed,
// not by its place, and a new palette goes behind what the file holds then.
// The file is never patched in place: a new palette and a removal write the
// new library beside the old one and put it in its place, so a failure leaves
// the file as it was (and says so in a message).
//
// A damaged library (a record cut short at the end, or a file that cannot be
// read) is told in a message naming the file, once for the same damage; the
// records before it stay listed, the file is not changed, and nothing is
// appended to it. A library that cannot be created (a program folder that
// takes no files) stays empty without a message: the program tells of its
// folder once, for its settings. Choosing a record that cannot be read leaves
// the editor's palette as it was.
//
// Threads: user-interface thread only.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class TButtonGroup;
class TComponent;
class TImageList;
class TPalMaker;

class TPaletteLibrary {
public:
  // owner owns the thumbnails' image list.
  explicit TPaletteLibrary(TComponent* owner);

  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }

  // Reads the library again; a missing file is first created holding the
  // editor's palette, so the library never starts empty.
  void Load(const TPalMaker& editor);
  // The records' byte positions in file order (PalArray).
  const std::vector<int32_t>& Positions() const { return positions_; }
  int Count() const { return static_cast<int>(positions_.size()); }
  // The last Load met damage (the listed records are those before it).
  bool Damaged() const { return damaged_; }
  TImageList* Images() const { return images_; }
  // One button per record, button i showing thumbnail i.
  void FillButtons(TButtonGroup& group) const;

  // Record index into the editor (which fires no change); false, and the
  // editor as it was, when there is no such record, it does not read or it is
  // no longer in the file (the listing is then out of date: Load follows).
  bool ReadRecord(int index, TPalMaker& editor);
  // Appends the editor's palette as a new record; false after a message when
  // the library is damaged or could not be written. Load follows the caller.
  bool Append(const TPalMaker& editor);
  // Removes record index (never the first); false when nothing was removed
  // (after a message when the file could not be read or written; silently when
  // the record is no longer in the file). Load follows the caller.
  bool Remove(int index);

private:
  // Tells the damage of the file once for the same damage.
  void TellDamage();

  QString fileName_;
  std::vector<int32_t> positions_;
  std::vector<QByteArray> streams_;  // each record's bytes as listed
  TImageList* images_ = nullptr;
  bool damaged_ = false;
  // The damage last told (the file's size and time).
  QString toldDamage_;
};
