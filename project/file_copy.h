#pragma once
// Copying a file whole through the kernel, as the export copies a project's
// files into its new folder.

#include <QString>

#include <cstdint>

enum TCopyOutcome : uint8_t {
  coCopied,    // the target holds the source's bytes
  coNoSource,  // there is no source file; nothing was touched
  coFailed,    // the source exists but could not be copied; no target is left
};

// Copies source over target: an existing target is removed first (a link is
// replaced, never followed) and a fresh file written in its place, with the
// source's permission bits. A source that is no regular file, or that is the
// target itself, fails without touching anything; a failure part-way (no space,
// a file-size limit) removes the part written.
TCopyOutcome CopyFileReplacing(const QString& source, const QString& target);
