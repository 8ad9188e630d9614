#pragma once
// Removing a whole folder: what an export does to the folder it replaces and
// the KMZ export to its working folder.

#include <QString>

// Deletes every file of the folder, every subfolder with all it holds (dotted
// names included), then the folder itself. A symbolic link is removed as a
// file and never followed, so nothing outside the folder is touched; a folder
// given as a link loses the link only. A file held in part (file_guard.h)
// stays, and so do the folders that hold it. Refuses (false, nothing touched) an
// empty path, the root folder, "." and a name that is no folder (a file). True
// when nothing of that name is left afterwards (also when there was nothing to
// begin with).
bool DeleteFolderTree(const QString& folder);
