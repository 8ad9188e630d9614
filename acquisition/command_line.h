#pragma once
// The words of the acquisition program's command line, and what a second
// instance hands over to the running one.
//
//   Talvorn3 <file>                    open the profile
//   Talvorn3 reopen <file>             open it for the planning program (mark 102)
//   Talvorn3 reopensaveclose <file>    the same, marked 103
//   Talvorn3 create                    a new recording window
//   Talvorn3 open ""                   start without a file (the planning program's word)
//
// Pure functions; `arguments` never holds the program's own name.

#include "platform/ipc/program_link.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How a window was opened: the marks of LastCopydataMessage.
inline constexpr int MarkReopen = 102;
inline constexpr int MarkReopenSaveClose = 103;
inline constexpr int MarkCreated = 200;

inline const QString& ArgumentAt(const QStringList& arguments, int index) {
  static const QString empty;
  return index < arguments.size() ? arguments[index] : empty;
}

// The file of a command line and its mark (0 for none): `reopen` and
// `reopensaveclose` take the second argument, anything else is the file.
struct TCommandLineFile {
  QString FileName;
  int Mark = 0;
};
TCommandLineFile CommandLineFile(const QStringList& arguments);

// Profiles open from a plain command line only with the extension exactly
// ".dezo" or ".frn" (case-sensitive: "profile.DEZO" is not opened). What the
// planning program hands over with a mark (`reopen`, `reopensaveclose`) is its
// own profile, named as its project holds it: the extension in any letter case
// ("LINE.DEZO", "C.FRN", as a FAT stick lists them).
bool IsCommandLineProfile(const QString& fileName, int mark = 0);

// The program's own words in the place of a file: `create` and `open` (the
// planning program's start without a file), which name no file to open.
bool IsCommandLineWord(const QString& argument);

// What a second instance hands over: the file of the command line. Nothing for
// an empty command line, a bare `reopen`, or one of the program words
// (`create`, `open`), which are no file names: the second instance then only
// brings the running one to the front.
std::optional<QString> HandOverText(const QStringList& arguments);
