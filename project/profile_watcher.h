#pragma once
// IProfileWatcher: what a window that shows a project's profiles outside the
// project model (the 3D window) hears from the project before a profile stops
// being what it showed. The project tells it, in this order, before the
// profile's data, picture or object is freed:
// - ProfileGoing: the profile is deleted (with its site or alone), replaced
//   by another read from a file, or about to have its data file read anew;
// - ProjectGoing: the project itself goes, after each of its profiles went.
// After ProfileGoing the watcher holds nothing of the profile: no pointer to
// it, its settings, its picture or the picture's rows.
//
// A watcher registers with the project it shows (TVandrelProject::
// AddProfileWatcher) and leaves it when it stops showing it or goes itself.
// A project without watchers tells no one.
//
// User-interface thread only; a watcher may let no message run while it is
// told.

class TProfile;
class TVandrelProject;

class IProfileWatcher {
public:
  virtual ~IProfileWatcher() = default;
  virtual void ProfileGoing(const TProfile& profile) = 0;
  virtual void ProjectGoing(const TVandrelProject& project) = 0;
};
