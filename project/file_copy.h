#pragma once
// Copying a file whole through the kernel, as the export copies a project's
// files into its new folder.

#include <QString>

#include <cstdint>

enum TCopyOutcome : uint8_t {
  coCopied,    // the target holds the source's bytes
  coNoSource,  // there is no source file; nothing was touched
  coFailed,    // the source exists but could not be copied; the target is as it was
};

// Copies source over target: the copy is written to a temporary file beside the
// target, with the source's permission bits, flushed to the disk and renamed
// into the target's place (a link there is replaced, never followed). A source
// that is no regular file, or that is the target itself, fails without touching
// anything; so does a target the file guard keeps (file_guard.h); a failure part-way (no space, a file-size limit) removes the part
// written and leaves the old target whole.
TCopyOutcome CopyFileReplacing(const QString& source, const QString& target);
