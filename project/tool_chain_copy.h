#pragma once
// Giving one data file's tool chain to another: the chain lies in a side file
// beside each data file (data_file_names.h), in the single-channel layout for a
// ".dezo" profile and in the multichannel layout for a ".frn" container:
//   single-channel  "TLS3U", chain name (short 8-bit string), byte 16, records
//   multichannel    "BTLS5U", chain name, byte version (1), i32 1,
//                   i32 record count, records
//   record          i32 absolute file offset of the record's end, then the
//                   record's bytes up to that offset
// The multichannel header is 9 bytes longer, so every end offset moves by 9
// when a chain changes layout; the records themselves are copied whole.
//
// User-interface thread (it touches files only).

#include <QByteArray>
#include <QString>

#include <optional>

// Copies the tool chain of data file source to data file target (kinds by their
// extensions, ".frn" or not). Same kind: the side file of that kind is copied
// over the target's. Different kinds, only when the source data file exists: the
// source's side file is converted into the target's layout. The target side
// file is replaced in one step, so a failure leaves an existing one as it was.
// Nothing is written (false) when either name has no side file, when the source
// side file is missing, unreadable or damaged (wrong magic, a format byte other
// than 16, a version of 2 or above, an end offset not beyond its record's start
// or past the end of the file, fewer records than the count says) or when the
// target cannot be written. True when the target side file was written.
//
// A call is the user's command to give source's chain to target: it replaces
// the chain target has already (one an earlier run saved beside it, which this
// program never read), when that is a regular file under the side file's name
// that starts as a chain of its layout. Any other file under that name (a link,
// a file that is no chain) and a chain held in part are left to the file guard,
// which refuses them (false, the file as it was).
bool ConvertToolsFile(const QString& source, const QString& target);

// The conversions on the side files' bytes; nullopt for a damaged chain.
std::optional<QByteArray> SingleToMultiToolChain(const QByteArray& single);
std::optional<QByteArray> MultiToSingleToolChain(const QByteArray& multi);
