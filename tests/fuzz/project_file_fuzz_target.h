#pragma once
// One fuzz input through the project file reader, shared by the libFuzzer
// target and the normal suite (tests/project/project_file_fuzz_test.cpp).
//
// Input: the project file's bytes, read into a new project without a window
// (lost files are taken without a question).
// Checked for every input:
// - no exception leaves ProjectOpen;
// - a refused file shows exactly one message saying why;
// - a file that was read holds at least one site, and the project is unchanged;
// - a file read with a message (a damaged one: a line it cannot take, a key
//   its block does not hold or holds twice, a key the writer always writes
//   missing, a cut) leaves the window without its file name, so that no save
//   writes over it; one read without a message keeps it.
// damaged (may be null) tells whether the file was read with that message.
//
// Needs a QApplication and the dialog script enabled (messages are recorded).

#include "platform/ui/dialog_script.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/project_file.h"
#include "project/project_file_host.h"
#include "project/vandrel_project.h"
#include "tests/fuzz/fuzz_scratch_folder.h"

#include <QByteArray>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

inline std::string ReadProjectFileOnce(const uint8_t* data, size_t size, bool* damaged = nullptr) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString name = FuzzScratchFolder().filePath(QStringLiteral("input.mpsgpr"));
  {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
      return "the input could not be written";
  }
  const size_t shownBefore = TDialogScript::Shown().size();
  TVandrelProject project(nullptr);
  project.SetFileName(QStringLiteral("unnamed.mpsgpr"));
  TNullProjectFileShell shell;
  TProjectRead result;
  try {
    result = OpenProject(project, shell, nullptr, name, project.Context().Shell().iniZoom());
  } catch (const std::exception& e) {
    return std::string("the reader threw: ") + e.what();
  }
  const bool read = result.Ok;
  if (damaged) *damaged = read && result.Damaged();
  // The window shows the message about a damaged file once it shows the project.
  const size_t shown = TDialogScript::Shown().size() - shownBefore + (result.Damaged() ? 1 : 0);
  if (!read && shown != 1) return "a refused file showed " + std::to_string(shown) + " messages";
  if (read && project.SitesCount() < 1) return "a file read without a site";
  if (read && project.isChange) return "a file read leaves the project changed";
  if (read && shown > 1) return "a file read showed " + std::to_string(shown) + " messages";
  if (read && shown == 1 && (project.FileName() == name || !project.isNewPrj()))
    return "a damaged file read keeps its name to be saved over";
  if (read && shown == 0 && (project.FileName() != name || project.isNewPrj()))
    return "a file read whole lost its name";
  return {};
}
