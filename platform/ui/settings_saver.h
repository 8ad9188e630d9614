#pragma once
// The writes of a program's own settings files (its INI file, the language
// file). One that fails (a read-only program folder, a name taken by a folder)
// must not end the program: it goes on with its settings in memory. The user
// is told in a message box naming the file and the reason, once in a run: a
// folder that refused one settings file refuses the next for the same reason,
// and a box at every later save, or again at the end of the run, would only
// repeat it. Later failures are logged.
//
// Owned by the program's main window. Threads: user-interface thread.

#include <QString>

#include <exception>
#include <functional>

class TSettingsSaver {
public:
  // Runs write, which writes fileName and throws when it cannot; true when it
  // wrote, false when it threw (told or logged as above).
  bool Save(const QString& fileName, const std::function<void()>& write);
  // The box that says fileName could not be written, whatever was said before:
  // for a write whose failure changes what the program does next.
  static void ShowNotSaved(const QString& fileName, const std::exception& error);

private:
  bool told_ = false;
};
