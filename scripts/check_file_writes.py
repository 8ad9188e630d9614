#!/usr/bin/env python3
"""Fails when a source outside the file guard creates, truncates, deletes or
renames over a file by itself, so that no new way of writing a file can miss
the guard (platform/rtl/file_guard.h).

Usage: check_file_writes.py <source folder>

Every write of both programs goes through the guarded units: the replacing
writer (TReplacingFile, WriteFileReplacing, WriteFilesReplacing), the file
stream's write modes on a replacing writer's temporary file, DeleteFile,
RenameFile and OpenFileToWrite. Any other use of a primitive that makes,
empties, removes or renames a file is named with its file and line. The
tests (tests/) are outside the check: they make the files the programs find.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import source_files  # noqa: E402  (the same sources the layer check reads)

# The guard and the primitives it wraps.
GUARDED = {
    "platform/rtl/file_guard.h",
    "platform/rtl/file_guard.cpp",
    "platform/rtl/replacing_file.h",
    "platform/rtl/replacing_file.cpp",
    "platform/rtl/streams.h",
    "platform/rtl/streams.cpp",
    "platform/rtl/paths.h",
    "platform/rtl/paths.cpp",
    # Asks the guard itself before the archive library writes the target.
    "platform/rtl/zip_writer.cpp",
}

# Reviewed uses that replace no file of the user's, each by its file and the
# code of the line: a new use in these files is checked like any other.
REVIEWED = {
    # The copy-data link's own Unix-domain sockets, never a regular file.
    ("platform/ipc/endpoint.cpp", "unlink(file.constData())"),
    ("platform/ipc/endpoint.cpp", "S_ISSOCK(info.st_mode) && unlink(file.constData())"),
    # A folder the user agreed to have removed, or the export's own working
    # folder; a file held in part in it stays (folder_tree.h).
    ("project/folder_tree.cpp", "unlinkat(dirFd, name, AT_REMOVEDIR)"),
    ("project/folder_tree.cpp", "unlinkat(dirFd, name, 0)"),
    ("project/folder_tree.cpp", "S_ISLNK(st.st_mode)) return unlink(path.constData())"),
    # The 3D engine's redirected file access (the stream hook an application
    # installs); on disk the write goes through WriteFileReplacing.
    ("engine3d/gl_utils.cpp", "OpenDataFileStream(fileName, fmCreate)"),
    # The print job's file passes the guard before the device opens it
    # (TJob::Begin), and is the program's own once printed.
    ("platform/ui/printers.cpp", "device.setOutputFileName(s.OutputFile)"),
    ("platform/ui/printers.cpp", "device.setOutputFileName(pdfFile)"),
}

OUT_OF_SCOPE = ("tests/", "scripts/", "build", "bench/")


# What each primitive does to a file, by pattern.
PRIMITIVES = [
    (re.compile(r"\b(fmCreate|fmOpenWrite|fmOpenReadWrite)\b"), "opens a file to create or write it"),
    (re.compile(r"\bopen\s*\([^;]*QIODevice::(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b"),
     "opens a file to write it"),
    (re.compile(r"\bQSaveFile\b"), "replaces a file"),
    (re.compile(r"\bQFile::(remove|rename|copy|link|moveToTrash|resize)\b"), "removes, renames or makes a file"),
    (re.compile(r"\.(remove|removeRecursively|moveToTrash)\(\s*\)"), "removes a file"),
    (re.compile(r"\.rename\("), "renames a file"),
    (re.compile(r"\bQDir\b[^;]*\.(remove|removeRecursively|rename)\("), "removes or renames a file"),
    (re.compile(r"\b(fs|filesystem)::(remove|remove_all|rename|copy|copy_file|resize_file|create_symlink|"
                r"create_hard_link)\b"), "removes, renames or makes a file"),
    (re.compile(r"(?<![.>\w])(::)?(unlink|unlinkat|rename|renameat|renameat2|creat|truncate|ftruncate)\s*\("),
     "removes, renames, makes or cuts a file"),
    (re.compile(r"\bstd::remove\s*\(\s*(QFile::encodeName|[A-Za-z_]\w*\.c_str|[A-Za-z_]\w*\.constData)"),
     "removes a file"),
    (re.compile(r"\b(std::)?(o?fstream)\b"), "opens a file to write it"),
    (re.compile(r"\bfopen\s*\("), "opens a file to write it"),
    (re.compile(r"\.save\(\s*(?!&)[\w\"]"), "writes a picture file"),
    (re.compile(r"\bsetOutputFileName\s*\("), "has a device write a file"),
    (re.compile(r"\bopen\s*\([^;]*\bO_TRUNC\b"), "truncates a file"),
    (re.compile(r"\bzip_open\s*\("), "replaces a file"),
]

# Uses that touch no file of the user's: the replacing writer's own temporary
# file, a comparison with a mode, a buffer in memory, the guarded open.
TEMPORARY = re.compile(r"\bTempName\(\)")
MODE_COMPARED = re.compile(r"[!=]=\s*fmCreate\b|\bfmCreate\s*[!=]=")
GUARDED_OPEN = re.compile(r"\bOpenFileToWrite\s*\(")
BUFFER_DECLARED = re.compile(r"\bQBuffer\s+(\w+)")
OPENED = re.compile(r"\b(\w+)\s*(?:\.|->)\s*open\s*\(")


def strip_comments(text):
    """The text with comments and string literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def in_scope(path):
    return path not in GUARDED and not path.startswith(OUT_OF_SCOPE)


def line_violations(path, text):
    code = strip_comments(text)
    buffers = set(BUFFER_DECLARED.findall(code))
    found = []
    for number, line in enumerate(code.split("\n"), 1):
        if TEMPORARY.search(line) or GUARDED_OPEN.search(line):
            continue
        for pattern, what in PRIMITIVES:
            if not pattern.search(line):
                continue
            if pattern.pattern.startswith(r"\b(fmCreate") and MODE_COMPARED.search(line) \
                    and not re.search(r"\bTFileStream\b", line):
                continue
            opened = OPENED.search(line)
            if "QIODevice" in pattern.pattern and opened and opened.group(1) in buffers:
                continue
            if any(path == where and code_part in line for where, code_part in REVIEWED):
                break
            found.append(f"{path}:{number}: {what} outside the file guard: {line.strip()}")
            break
    return found


def violations(root):
    found = []
    for path in source_files(root):
        if not in_scope(path):
            continue
        full = os.path.join(root, path)
        if not os.path.isfile(full):
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            found += line_violations(path, f.read())
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = violations(argv[1])
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} write(s) outside the file guard: write through WriteFileReplacing, DeleteFile, "
              "RenameFile or OpenFileToWrite (platform/rtl/file_guard.h)", file=sys.stderr)
        return 1
    print("Every file write goes through the file guard.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
