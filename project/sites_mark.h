#pragma once
// The sites a walk over every site of a project covered, so that a later walk
// that would leave the same on them need only cover the sites appended since.
//
// User-interface thread only.

#include <cstdint>

class TVandrelProject;

struct TSitesMark {
  const TVandrelProject* Project = nullptr;
  uint64_t Revision = 0;
  int Count = 0;
  // The first site the mark does not cover: 0 for another project, for none
  // noted, or when the project's sites changed other than by appends.
  int FirstNew(const TVandrelProject& project) const;
  void Note(const TVandrelProject& project);
  void Forget() { *this = TSitesMark{}; }
};
