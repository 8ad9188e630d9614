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

// What the batch processing asks of the processing tools before it replaces
// a profile's chain: whether chainFile (a regular file) reads whole as a chain
// of its layout (multi: a container's ".btls", else a profile's ".tls") that
// this version reads entirely, every record taken by its tool. The planning
// program's main gives the tools' own reader (planning_chain_reader.h); the
// context's null reader knows no chain whole, so that every chain is kept.
class IToolChainReader {
public:
  virtual ~IToolChainReader() = default;
  virtual bool ReadsWhole(const QString& chainFile, bool multi) = 0;
};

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
// program never read) only when that is a regular file under the side file's
// own name, read whole by the tools' reader, and held in part by no window of
// this program or another (file_guard.h, platform/ipc/held_in_part_share.h).
// Anything else under that name (a symbolic link, wherever it leads; a folder
// or a pipe; a file that is no chain, a chain cut short or one holding values
// its tools do not read) is kept byte for byte (false). A link put under the
// name while the chain is written is not written through either.
bool ConvertToolsFile(const QString& source, const QString& target, IToolChainReader& reader);

// The conversions on the side files' bytes; nullopt for a damaged chain.
std::optional<QByteArray> SingleToMultiToolChain(const QByteArray& single);
std::optional<QByteArray> MultiToSingleToolChain(const QByteArray& multi);
