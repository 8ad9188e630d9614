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

#include "platform/rtl/file_guard.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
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

// Why a data file is not given a chain (cngNone: it is, or may be).
enum TChainNotGiven : uint8_t {
  cngNone,
  cngNoChain,       // the source's chain is missing, unreadable or damaged, or a name has no side file
  cngLink,          // a symbolic link lies under the target chain's name
  cngNotAFile,      // a folder, a pipe or the like lies there
  cngNotReadWhole,  // a file the tools' reader does not read whole lies there
  cngHeldInPart,    // a window of either program holds the chain there in part
  cngHeldUnknown,   // whether a window of the other program holds it cannot be told
  cngChanged,       // the chain there changed since it was checked
  cngNotWritten,    // it could not be written
};

// A chain prepared for a target data file: what lay under its name when it
// was checked, and what goes there.
struct TChainGift {
  QString ChainFile;  // the target's side file
  QByteArray Bytes;   // the chain it gets
  TDiskStamp Checked; // what lay there when checked (Exists false: nothing)
  QByteArray Before;  // those bytes, put back when the re-save does not follow
  TDiskStamp Written; // the chain as given
  TChainNotGiven Why = cngNone;
  QString HeldWhy;    // cngHeldUnknown: why the holds cannot be seen
};

// Prepares the tool chain of data file source for data file target (kinds by
// their extensions, ".frn" or not), writing nothing. Same kind: the side file
// of that kind is given as it is. Different kinds, only when the source data
// file exists: the source's side file is converted into the target's layout.
// Nothing is to be given (Why set) when either name has no side file, when
// the source side file is missing, unreadable or damaged (wrong magic, a
// format byte other than 16, a version of 2 or above, an end offset not
// beyond its record's start or past the end of the file, fewer records than
// the count says), or when what lies under the target's name is to stay.
//
// A gift is the user's command to give source's chain to target: it replaces
// the chain target has already (one an earlier run saved beside it, which this
// program never read) only when that is a regular file under the side file's
// own name, read whole by the tools' reader, and held in part by no window of
// this program or another (file_guard.h, platform/ipc/held_in_part_share.h):
// where the other program's holds cannot be seen, no chain is replaced.
// Anything else under that name (a symbolic link, wherever it leads; a folder
// or a pipe; a file that is no chain, a chain cut short or one holding values
// its tools do not read) is kept byte for byte.
TChainGift PrepareToolsFile(const QString& source, const QString& target, IToolChainReader& reader);
// Puts a prepared chain in place in one step, when what lies there is still
// as it was checked (no chain, or that chain, held by no window); a link put
// under the name meanwhile is not written through. True when written
// (gift.Written set); else gift.Why says why, and the name keeps what it had.
bool GiveToolsFile(TChainGift& gift);
// The step the chain was given for did not follow: the chain the target had
// is put back byte for byte (or the one given removed, where it had none),
// while the chain there is still the one given. False when it is not (it
// changed since) or could not be put back.
bool TakeBackToolsFile(const TChainGift& gift);
// PrepareToolsFile and GiveToolsFile at once: true when the chain was written.
bool ConvertToolsFile(const QString& source, const QString& target, IToolChainReader& reader);

// The conversions on the side files' bytes; nullopt for a damaged chain.
std::optional<QByteArray> SingleToMultiToolChain(const QByteArray& single);
std::optional<QByteArray> MultiToSingleToolChain(const QByteArray& multi);
