/*
 * Sorts a command line by its first word: CommandLineFile splits it into file and mark,
 * IsCommandLineProfile judges the file's extension by that mark, and HandOverText runs the word
 * check before the split.
 */
#include "acquisition/command_line.h"

#include "platform/rtl/paths.h"

namespace {
const QString kReopen = QStringLiteral("reopen");
const QString kReopenSaveClose = QStringLiteral("reopensaveclose");
const QString kCreate = QStringLiteral("create");
const QString kOpen = QStringLiteral("open");
}  // namespace

TCommandLineFile CommandLineFile(const QStringList& arguments) {
  const QString& first = ArgumentAt(arguments, 0);
  if (first == kReopenSaveClose) return {ArgumentAt(arguments, 1), MarkReopenSaveClose};
  if (first == kReopen) return {ArgumentAt(arguments, 1), MarkReopen};
  // `create` and `open` also end up here as if they were file names, so test IsCommandLineWord
  // first, as HandOverText does.
  return {first, 0};
}

bool IsCommandLineProfile(const QString& fileName, int mark) {
  const QString ext = ExtractFileExt(fileName);
  if (mark != 0) return SameFileExt(fileName, QStringLiteral(".dezo")) || SameFileExt(fileName, QStringLiteral(".frn"));
  return ext == QStringLiteral(".dezo") || ext == QStringLiteral(".frn");
}

bool IsCommandLineWord(const QString& argument) { return argument == kCreate || argument == kOpen; }

std::optional<QString> HandOverText(const QStringList& arguments) {
  const QString& first = ArgumentAt(arguments, 0);
  if (IsCommandLineWord(first)) return std::nullopt;
  // After a bare `reopen` ArgumentAt runs past the end and gives an empty name.
  const QString text = CommandLineFile(arguments).FileName;
  if (text.isEmpty()) return std::nullopt;
  return text;
}
