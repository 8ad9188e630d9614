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
// - a file read whole is written by the project's writer, read again whole
//   (without a message), with the same sites, data files in the same order,
//   reports, models and slices, and written once more to the same text.
// damaged (may be null) tells whether the file was read with that message.
//
// Needs a QApplication and the dialog script enabled (messages are recorded).

#include "platform/ui/dialog_script.h"
#include "project/planning_context.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/project_file.h"
#include "project/project_file_host.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/fuzz/fuzz_scratch_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace project_file_fuzz {

// A project file's lines.
inline QStringList FileLines(const QString& fileName) {
  QFile file(fileName);
  return ProjectFileLines(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

// What a read gives of the project: its sites with their titles and data
// files in their order, then its reports, models and slices.
inline QStringList ProjectShown(TVandrelProject& project) {
  QStringList shown;
  for (int i = 0; i < project.SitesCount(); ++i) {
    const TSite& site = *project.GetSite(i);
    shown << QStringLiteral("site ") + site.Title();
    for (int j = 0; j < site.ProfilesCount(); ++j) shown << site.Profile(j)->Settings()->GetFileName();
  }
  shown << project.SaveReports << project.Save3dModel;
  for (int i = 0; i < project.GetScansCount(); ++i) shown << project.GetScan(i)->FilenameScan;
  return shown;
}

// The project read whole, written back to a file of the same name in two
// folders: once from the project, once from the project read from that file.
inline std::string WrittenBackReadsTheSame(TVandrelProject& project) {
  const QDir scratch(FuzzScratchFolder().path());
  if (!scratch.mkpath(QStringLiteral("once")) || !scratch.mkpath(QStringLiteral("twice")))
    return "the scratch folders could not be made";
  const QString once = scratch.filePath(QStringLiteral("once/again.mpsgpr"));
  const QString twice = scratch.filePath(QStringLiteral("twice/again.mpsgpr"));
  const size_t shownBefore = TDialogScript::Shown().size();
  if (!TProjectFile(project).Write(once)) return "a project read whole was not written back";
  TVandrelProject again(nullptr);
  again.SetFileName(QStringLiteral("unnamed.mpsgpr"));
  TNullProjectFileShell againShell;
  const TProjectRead reread = OpenProject(again, againShell, nullptr, once, again.Context().Shell().iniZoom());
  if (!reread.Ok || reread.Damaged() || TDialogScript::Shown().size() != shownBefore)
    return "a project written back does not read whole";
  if (ProjectShown(again) != ProjectShown(project)) return "a project written back reads as other sites or files";
  if (!TProjectFile(again).Write(twice)) return "a project read again was not written";
  if (FileLines(twice) != FileLines(once)) return "a project written back and read again writes other lines";
  return {};
}

}  // namespace project_file_fuzz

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
  if (!read || shown != 0) return {};
  try {
    return project_file_fuzz::WrittenBackReadsTheSame(project);
  } catch (const std::exception& e) {
    return std::string("a project read whole does not write and read again: ") + e.what();
  }
}
