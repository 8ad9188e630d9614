#pragma once
// A test that compares against another program (a reader of our exports, the
// virtual display and its key presser) skips where that program is missing on
// a developer's machine. The test command installs every one of them and sets
// GPR_TOOLS_REQUIRED: there a missing program (or one too slow to answer) is a
// failure, so a comparison is never lost from a green run unseen.

#include <gtest/gtest.h>

#include <QtCore/QtGlobal>

#include <string>

namespace required_tools {

inline bool Required() { return qEnvironmentVariableIsSet("GPR_TOOLS_REQUIRED"); }

namespace detail {
// GTEST_SKIP and FAIL return from the function they are written in.
inline void Skip(const std::string& what) { GTEST_SKIP() << what << " is not installed"; }
inline void Fail(const std::string& what) {
  FAIL() << what << " is not installed or does not answer, and the test command requires it (GPR_TOOLS_REQUIRED)";
}
}  // namespace detail

// True when the tool is missing: the caller returns at once. The test is then
// skipped, or has failed fatally where the tools are required (a fatal failure
// in SetUp keeps the test's body from running, as a skip does).
inline bool Missing(bool available, const std::string& what) {
  if (available) return false;
  if (Required())
    detail::Fail(what);
  else
    detail::Skip(what);
  return true;
}

}  // namespace required_tools
