#pragma once
// Small helpers of the engine: powers of two, whole files as byte strings, the
// square-root byte table, the plain message and question boxes, the
// save-picture dialog and the look-up of a picture class by file extension.
//
// Threads: the file and table helpers from any thread; the boxes and dialogs
// on the user-interface thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TGraphicClass;

// The smallest power of two >= n; 1 for n <= 1. Computed in 64 bits, so every
// 32-bit n has its answer.
int64_t NextPowerOfTwo(int32_t n);

// Creates (or truncates) the file and writes the bytes; an empty string leaves
// an empty file. Through the data-file stream hook when one is installed, else
// through a replacing file: a failed write keeps the old file. Throws the
// stream errors.
void SaveBytesToFile(const QString& fileName, const QByteArray& bytes);
// The whole file; empty when it does not exist (FileStreamExists). A folder or
// an unreadable file throws the stream error.
QByteArray LoadBytesFromFile(const QString& fileName);
// The file's size; 0 when it does not exist.
int64_t GetFileSizeByName(const QString& fileName);

// 256 bytes, t[i] = trunc(sqrt(i / 255) x 255): t[0] = 0, t[255] = 255. Filled
// once, on the first call from any thread.
const uint8_t* GetSqrtByteTable();

// The toolkit's plain message box with the text.
void ShowInformationMessage(const QString& text);
// A confirmation box with Yes and No, No the default; true for Yes.
bool AskYesNoQuestion(const QString& text);
// A save dialog (ofHideReadOnly, ofNoReadOnlyReturn) of the registered picture
// formats, titled title when it is not empty, opening with fileName; true and
// the chosen name in fileName when the user chose one.
bool ExecuteSavePictureDialog(QString& fileName, const QString& title);

// One "ext=description" line per registered picture format, in registry order,
// with the format's graphic class beside it (classes[i] for lines[i]).
void ListRegisteredPictureFormats(QStringList& lines, std::vector<const TGraphicClass*>& classes);
// The class registered for the extension (one leading "." removed, letter case
// ignored); nullptr for an empty or unknown extension.
const TGraphicClass* PictureClassForExtension(const QString& extension);
