#!/usr/bin/env python3
"""Fails when a product source makes, empties, removes or renames over a file,
or starts another program, outside the file guard (platform/rtl/file_guard.h),
naming the file and line.

Usage: check_file_writes.py <source folder> [--build <build folder>]

Every write of both programs goes through the guard's doors: the replacing
writer (TReplacingFile, WriteFileReplacing, WriteFilesReplacing,
ReplaceWithTemporary), the file stream's write modes on a replacing writer's
temporary file, OpenFileToWrite, OpenLogToWrite, OpenOwnFileToAppend,
DeleteOwnWorkFile, DeleteFile and RenameFile. The check reads the sources in two ways:

- Statements. Every product source (every folder but tests/, bench/ and
  scripts/; every C and C++ suffix, files without a suffix, and whatever a
  source includes) is read as C++ tokens: comments and string literals set
  apart, line splices joined, a statement read across its lines. An open
  whose mode is not provably read-only is a write; a name that only writes
  or starts a program (unlink, QSaveFile, QSettings, std::ofstream, QProcess,
  system, popen, exec..., syscall, asm) counts wherever it stands; the common
  names (remove, rename, copy, link, resize, save, truncate) count where
  their receiver, qualifier or arguments show a file (a variable's type, a
  cast to a file's type, a function declared to return one); a resize to
  nothing or a truncate counts unless its receiver's nearest declaration in
  scope is a value in memory (a string, an array, a container), since a
  template's parameter or a pointer from elsewhere may be a file. The
  reviewed helpers (DeleteFolderTree, StartProgram, ShellOpenUrl,
  OpenLogToWrite when it may empty the log, NoteOwnWorkFile,
  DeleteOwnWorkFile) count wherever they are named outside the reviewed
  places. A macro that pastes names together (##) is refused: the check
  cannot read what it makes.
- What the compiled units call (with --build: the build folder's objects,
  read with nm). A write reached through an alias, a template or a macro
  still calls the library's function. Every unit's call of a function that
  writes (the C library and POSIX, the C++ file streams and std::filesystem,
  Qt's file, settings, picture-writing and process classes, TFileStream) must
  show in the statements of the unit's own files: in a write the statements
  name (which is then judged there), or for an open, in a call whose mode is
  judged. The others are named where the unit spells the function's name,
  or by the unit's files when it spells it nowhere.

The tests (tests/), benchmarks (bench/) and scripts are outside the check:
they make the files the programs find. So are the build's compiles of each
header on its own (<build>/headers_alone/), which hold no code of their own.
"""

import bisect
import json
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import source_files  # noqa: E402  (the same sources the layer check reads)

# The guard's own implementation: the one place that makes, replaces and
# removes files, each write after the guard's check (whole files). Its .cpp
# files are compiled apart (SKIP_UNITY_BUILD_INCLUSION), so that what their
# units call is theirs alone.
GUARDED = {
    # The guard: what may be replaced, OpenFileToWrite, OpenLogToWrite,
    # DeleteOwnWorkFile.
    "platform/rtl/file_guard.h",
    "platform/rtl/file_guard.cpp",
    # The replacing writer: a temporary beside the target, put in its place
    # once whole, after GuardReplace.
    "platform/rtl/replacing_file.h",
    "platform/rtl/replacing_file.cpp",
    # The file stream, whose write modes call GuardReplace before the open.
    "platform/rtl/streams.h",
    "platform/rtl/streams.cpp",
    # DeleteFile and RenameFile, each after GuardReplace.
    "platform/rtl/paths.h",
    "platform/rtl/paths.cpp",
    # Asks the guard itself before the archive library writes the target.
    "platform/rtl/zip_writer.cpp",
}

# Reviewed uses elsewhere that replace no file of the user's, each by its file,
# the code of its statement (spaces do not count) and why it may: another use
# in these files is checked like any other. Add an entry only with its reason.
REVIEWED = [
    ("platform/ipc/endpoint.cpp", "unlink(file.constData())",
     "The copy-data link's own Unix-domain sockets, never a regular file."),
    ("platform/ipc/one_instance.cpp", "open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)",
     "The single-instance lock files in the per-user runtime folder: made when missing, never emptied, "
     "never followed through a link."),
    ("platform/serial/serial_port_linux.cpp", "::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)",
     "A serial port's device node: read and written, never made or emptied."),
    ("project/folder_tree.cpp", "unlinkat(dirFd, name, AT_REMOVEDIR)",
     "DeleteFolderTree: a folder the user agreed to have removed, or the export's own working folder; a file "
     "held in part in it stays (folder_tree.h)."),
    ("project/folder_tree.cpp", "unlinkat(dirFd, name, 0)", "DeleteFolderTree, as above."),
    ("project/folder_tree.cpp", "return unlink(path.constData())",
     "DeleteFolderTree given a link: the link goes, never what it leads to."),
    ("project/file_copy.cpp", "TFd out(open(tempName.constData(), O_WRONLY | O_CLOEXEC))",
     "The temporary CreateTemporaryBeside has just made beside the target, which ReplaceWithTemporary puts "
     "in the target's place once whole."),
    ("engine3d/application_file_io.cpp", "std::make_unique<TFileStream>(fileName, mode)",
     "The 3D engine's redirected file access: it opens with its caller's mode, and each caller's mode is "
     "judged at the call."),
    ("engine3d/gl_utils.cpp", "OpenDataFileStream(fileName, fmCreate)",
     "The 3D engine's byte writer: to the stream of an application's data-file hook only when one is "
     "installed (the programs install none); on disk through WriteFileReplacing."),
    ("platform/ui/printers.cpp", "device.setOutputFileName(s.OutputFile)",
     "The print job's file passes the guard before the device opens it (TJob::Begin), and is the program's "
     "own once printed."),
    ("platform/ui/printers.cpp", "device.setOutputFileName(pdfFile)", "The print job's file, as above."),
    ("platform/ipc/start_program.cpp", "QProcess process",
     "StartProgram, the one place a program starts another (none once a termination signal came): its callers "
     "are reviewed below."),
    ("platform/ipc/start_program.cpp", "QProcess::nullDevice()",
     "StartProgram's standard channels on the null device."),
    ("platform/ipc/start_program.cpp", "process.setStandardOutputFile(channel, QIODevice::Append)",
     "StartProgram's standard output: the null device, or the log it has just opened through the guard "
     "(OpenLogToWrite), reached by that open descriptor and appended to."),
    ("platform/ipc/start_program.cpp", "process.setStandardErrorFile(channel, QIODevice::Append)",
     "StartProgram's standard error, as its output."),
    ("platform/ui/url_service.cpp", "QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode))",
     "ShellOpenUrl, the one place a file or address is handed to the desktop's program: its callers are "
     "reviewed below."),
    ("engine3d/fpu_control.cpp", 'asm volatile("fclex\\n\\tfldcw %0" : : "m"(word))',
     "Machine code that only sets the processor's floating-point state."),
    ("engine3d/fpu_control.cpp", 'asm volatile("fnstcw %0" : "=m"(word))',
     "Machine code that only reads the processor's floating-point state."),
    ("raster/cpu_features.cpp", '__asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0))',
     "Machine code that only reads which instruction sets the processor enables."),
    ("engine3d/stage_log.cpp", "syscall(SYS_gettid)", "The thread's id for the 3D stage's log."),
    # Callers of the reviewed helpers (HELPERS).
    ("project/acquisition_link.cpp", "StartProgram(program, arguments)",
     "Vandrel starting Talvorn3 beside it: a process of its own whose writes pass its own guard."),
    ("plan/kml_export.cpp", "DeleteFolderTree(files.Folder)",
     "The KMZ export's own working folder, made by the export, removed once the archive is written."),
    ("project/project_export.cpp", "DeleteFolderTree(folder_)",
     "An export's folder the user agreed to have replaced."),
    ("plan/kml_export.cpp", "ShellOpenUrl(QUrl::fromLocalFile(files.Kmz).toString())",
     "The KMZ just exported, shown in the desktop's program: nothing written."),
    ("plan/tree_actions.cpp", "ShellOpenUrl(QUrl::fromLocalFile(folder).toString())",
     "A site's folder shown in the desktop's file manager: nothing written."),
    ("shell/splash_form.cpp", "ShellOpenUrl(QString::fromUtf16(ProductWebAddress))",
     "The product's web page, a fixed address: nothing written."),
    ("engine3d/stage_log.cpp", "ShellOpenUrl(QUrl::fromLocalFile(CurrentLogFileName()).toString())",
     "The 3D stage's own log shown: nothing written."),
    ("engine3d/stage_log.cpp", "OpenLogToWrite(file, true)",
     "The 3D stage's own log by the name the program gives it: made when missing, emptied when the "
     "session is told to clear old logs, or a new one when the current one grew past its limit."),
    ("radar/radar_log.cpp", "OpenLogToWrite(file, true)",
     "The radar's own log in the program folder, emptied once an earlier run left it over its limit."),
    ("engine3d/stage_log.cpp", "DeleteOwnOldLog(path, WrittenAsSessionLog)",
     "The 3D stage's older logs beside its current one: a regular file of the log's name pattern whose first "
     "line is one the log writes, never a link."),
    ("radar/ftp_backup.cpp", "DeleteOwnWorkFile(localFile)",
     "The download of a radar's backup in the program folder, the program's own by its fixed name."),
    ("platform/ipc/start_program.cpp", "OpenLogToWrite(output, /*restart=*/true)",
     "The started program's output log (talvorn3_output.log) by the name its starter gives: each start "
     "replaces the log an earlier start left; never through a link, nor into a named pipe, a socket or a device "
     "there (the open follows no link and waits for nothing)."),
    ("project/acquisition_link.cpp", "StartProgram(program, arguments, AcquisitionOutputLogs())",
     "Vandrel starting Talvorn3 beside it, its output to its log: a process of its own whose writes pass "
     "its own guard."),
    ("platform/ipc/held_in_part_share.cpp", "DeleteOwnWorkFile(name)",
     "This process's own record of the files it holds in part (held-in-part.<its process id>) in the per-user "
     "runtime folder: removed once it names nothing, or when an ended process of the same id left it."),
    ("platform/ipc/held_in_part_share.cpp", "DeleteOwnWorkFile(std::exchange(recordName_, QString()))",
     "The same record removed by the name it was opened under, once its last hold is released and its "
     "descriptor closed."),
]
for _entry in REVIEWED:
    if len(_entry) != 3 or not _entry[2].strip():
        raise SystemExit(f"check_file_writes: reviewed entry {_entry[:2]} gives no reason")

# Helpers that write or start a program past the guard's question, for the
# places that may: every call (any use of the name) outside their own files
# must be on the reviewed list above. OpenLogToWrite only when it may empty
# the log (its second argument not plainly false).
HELPERS = {
    "DeleteFolderTree": "removes a folder with every file in it",
    "StartProgram": "starts another program",
    "ShellOpenUrl": "has the desktop's program open a file or address",
    "OpenLogToWrite": "empties a file as the program's own log without a question",
    "NoteOwnWorkFile": "takes a file as the program's own, so that the next write replaces it without a question",
    "DeleteOwnWorkFile": "removes a file as the program's own without a question",
    "DeleteOwnOldLog": "removes an earlier log as the program's own without a question",
}

OUT_OF_SCOPE = ("tests/", "scripts/", "bench/")

# --- What each name does -------------------------------------------------

# Opens whose mode is an argument: open(path, flags[, mode]),
# openat(dir, path, flags[, mode]), file.open(mode), file.open(fd, mode, ...).
OPENS = {"open", "open64", "openat", "openat64"}
FOPENS = {"fopen", "fopen64", "freopen", "freopen64"}

# Names that only make, empty, remove or rename files, or start programs:
# every use counts (but a variable of that name, or a data member).
# An empty folder removed (rmdir) or a folder made loses nothing: not here.
ALWAYS = {}
for _names, _what in [
    ("creat creat64", "makes or empties a file"),
    ("openat2 open_by_handle_at", "opens a file with flags the check cannot read"),
    ("unlink unlinkat remove_all removeRecursively moveToTrash", "removes a file"),
    ("renameat renameat2", "renames over a file"),
    ("ftruncate ftruncate64 truncate64", "empties or cuts a file"),
    ("linkat symlink symlinkat create_symlink create_hard_link create_directory_symlink copy_symlink",
     "makes a link to a file"),
    ("mknod mknodat mkfifo mkfifoat mkstemp mkstemps mkstemp64 mkostemp mkostemps tmpfile tmpfile64 tmpnam "
     "tempnam mktemp QTemporaryFile QTemporaryDir QLockFile", "makes a file"),
    ("copy_file resize_file", "copies over or cuts a file"),
    ("QSaveFile", "replaces a file"),
    ("QSvgGenerator", "writes a file"),
    ("QSettings", "writes a settings file"),
    ("QFileSystemModel", "removes or renames files"),
    ("QLocalServer", "makes or removes a socket file"),
    ("ofstream wofstream fstream wfstream basic_ofstream basic_fstream filebuf wfilebuf basic_filebuf "
     "stdio_filebuf stdio_sync_filebuf", "opens a file with a C++ file stream that writes"),
    ("setOutputFileName", "has a device write a file"),
    ("setStandardOutputFile setStandardErrorFile", "has a started program write a file"),
    ("zip_open", "writes an archive"),
    ("QProcess popen execl execle execlp execv execve execvp execvpe fexecve posix_spawn posix_spawnp fork "
     "vfork wordexp", "starts another program"),
    ("CURLOPT_COOKIEJAR CURLOPT_ALTSVC CURLOPT_HSTS", "has the transfer library write a file"),
    ("QDesktopServices", "has another program open a file or address"),
    ("syscall", "calls the system directly"),
    ("dlsym dlvsym", "calls a function found by its name"),
    ("dlopen dlmopen", "loads code the check cannot read"),
    ("asm __asm__ __asm", "runs machine code"),
]:
    for _name in _names.split():
        ALWAYS[_name] = _what

# Writers made on a file name or a device: a buffer in memory is no file; a
# file named later (setFileName) is.
WRITERS = {"QImageWriter", "QPdfWriter", "QTextDocumentWriter"}

# Streams made with a name and a mode (the second argument; an input
# stream's default mode reads). A TFileStream's write mode is for the
# replacing writer's temporary file alone (x.TempName()).
STREAM_TYPES = {"TFileStream", "ifstream", "wifstream", "basic_ifstream"}
STREAMS = STREAM_TYPES | {"OpenDataFileStream"}
WRITE_MODES = {"fmCreate", "fmOpenWrite", "fmOpenReadWrite"}

# A mode made of these alone reads.
READ_ONLY_MODE = {
    "QIODevice", "QIODeviceBase", "QFile", "QFileDevice", "QBuffer", "OpenMode", "OpenModeFlag", "QFlags",
    "ReadOnly", "Text", "Unbuffered", "ExistingOnly", "AutoCloseHandle", "DontCloseHandle", "FileHandleFlags",
    "O_RDONLY", "O_CLOEXEC", "O_NOFOLLOW", "O_DIRECTORY", "O_NONBLOCK", "O_NDELAY", "O_NOCTTY", "O_PATH",
    "O_LARGEFILE", "O_NOATIME", "O_DIRECT", "O_ASYNC", "O_SYNC", "O_DSYNC", "O_RSYNC",
    "std", "ios", "ios_base", "in", "binary", "fmOpenRead", "fmShareDenyWrite", "fmShareDenyNone",
    "fmShareDenyRead", "fmShareExclusive", "fmShareCompat", "|", "(", ")", "::", "0",
}

# Classes whose members remove, rename, copy over, link or cut files.
# TTargetFile is the guard's QFile (file_guard.h): its members write as QFile's do.
FILE_CLASSES = {"QFile", "QDir", "QFileDevice", "QSaveFile", "QTemporaryFile", "TTargetFile"}
FILE_MEMBER_WRITES = {"remove": "removes a file", "rename": "renames over a file", "copy": "copies over a file",
                      "link": "makes a link to a file", "resize": "empties or cuts a file",
                      "moveToTrash": "removes a file", "removeRecursively": "removes a file"}
FILESYSTEM_WRITES = {"remove", "remove_all", "rename", "copy", "copy_file", "copy_symlink", "resize_file",
                     "create_symlink", "create_hard_link", "create_directory_symlink"}
# The types a variable is followed by: files, buffers, streams, writers, and
# std::filesystem (namespace fs = std::filesystem).
WATCHED_TYPES = FILE_CLASSES | {"QBuffer", "filesystem"} | STREAM_TYPES | WRITERS

# The C library's names that write when called bare (or as std:: or ::), by
# the numbers of arguments that mean the C function (None: any).
C_CALLS = {
    "remove": ({1}, "removes a file"),
    "rename": (None, "renames over a file"),
    "truncate": ({2}, "empties or cuts a file"),
    "link": ({2}, "makes a link to a file"),
    "system": (None, "starts another program"),
    "copy": ({2}, "copies over a file"),  # std::filesystem::copy found by its arguments
}
COMMON = set(FILE_MEMBER_WRITES) | {"save", "setFileName", "truncate"} | set(C_CALLS)

# Words before a name that do not make it a declaration.
KEYWORDS = {
    "return", "throw", "case", "else", "do", "co_return", "co_yield", "co_await", "delete", "new", "goto",
    "sizeof", "typeid", "alignof", "decltype", "and", "or", "not", "xor", "bitand", "bitor", "compl",
    "if", "while", "for", "switch", "using", "typedef", "namespace", "class", "struct", "union", "enum",
    "public", "private", "protected", "template", "typename", "operator", "static_assert", "noexcept",
    "emit", "Q_EMIT",
}

WATCHED = OPENS | FOPENS | set(ALWAYS) | STREAMS | WRITERS | WRITE_MODES | COMMON | set(HELPERS)

# Values in memory whose resize and truncate cut no file: a resize to nothing
# or a truncate counts as a write unless its receiver is declared as one of
# these (or a name for one), since through a pointer or reference whose type
# the check cannot see (a template's parameter, a cast, a function's result)
# it may be a file's.
MEMORY_TYPES = {
    "QString", "QByteArray", "QList", "QVector", "QStringList", "QBitArray", "QVarLengthArray", "QPolygon",
    "QPolygonF", "QStack", "QQueue", "QByteArrayList",
    "vector", "basic_string", "string", "wstring", "u8string", "u16string", "u32string", "deque", "valarray",
    "list", "forward_list",
}


# --- Tokens --------------------------------------------------------------

# Comments, string literals (raw ones too) and character literals, found in
# one pass so that none hides another's end; a number with digit separators
# (1'000) is no character literal.
LITERALS = re.compile(r"""//[^\n]*|/\*[\s\S]*?(?:\*/|\Z)|(?<![\w$])(?:u8|[uUL])?R"([^()\\\s"]{0,16})\([\s\S]*?\)\1"|"""
                      r""""(?:[^"\\\n]|\\[\s\S])*"?|(?<![\w$.])\d[\w.]*'[\w.']*|'(?:[^'\\\n]|\\[\s\S])*'?""")
# The tokens of the text with those blanked: a name, a number, a (blanked)
# literal, a punctuator.
TOKEN = re.compile(r"""[A-Za-z_$][\w$]*|\.?\d[\w.']*|"[^"]*"|'[^']*'|::|->|##|\.\.\.|[-+*/%&|^!=<>]=|&&|\|\||"""
                   r"""<<|>>|\+\+|--|\S""")
DIRECTIVE = re.compile(r"^([ \t]*)#([ \t]*)(\w*)[^\n]*\n?", re.M)
NOT_NEWLINE = re.compile(r"[^\n]")
SPLICE = re.compile(r"\\[ \t]*\r?\n")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*(?:include|include_next|import|embed)[ \t]*"([^"\n]+)"', re.M)
# A #define's body is a statement of its own, between these two.
DEFINE, EOD = "\x01", "\x02"
BOUNDARY = {";", "{", "}", DEFINE, EOD}
ALIAS_WORDS = {"using", "namespace", "typedef", "class", "struct"}
STRUCTURE = {"{", "}", "(", ")", ";", "##", DEFINE, EOD}
MARKED = WATCHED | WATCHED_TYPES | ALIAS_WORDS | STRUCTURE | {"auto"}


def _blank(m):
    """A comment as spaces, a literal as its quotes around spaces (lines
    kept), a number as it is."""
    t = m.group()
    c = t[0]
    if c.isdigit():
        return t
    if c == "/":
        return NOT_NEWLINE.sub(" ", t)
    blank = NOT_NEWLINE.sub(" ", t)
    quote = '"' if c != "'" else "'"
    return quote + blank[1:-1] + quote if len(t) >= 2 else " "


def _directive(m):
    """#define NAME body as DEFINE NAME body EOD; other directives blanked."""
    line = m.group()
    if m.group(3) == "define":
        head = len(m.group(1)) + 1 + len(m.group(2)) + len("define")
        return DEFINE + " " * (head - 1) + line[head:].rstrip("\n") + EOD
    return NOT_NEWLINE.sub(" ", line)


def kind_of(t):
    """"i" name, "n" number, "s" string, "c" character, "e" an end of a
    #define's body, "p" punctuator."""
    c = t[0]
    if c.isalpha() or c == "_" or c == "$":
        return "i"
    if c.isdigit() or (c == "." and len(t) > 1):
        return "n"
    if c == '"':
        return "s"
    if c == "'":
        return "c"
    if c == DEFINE or c == EOD:
        return "e"
    return "p"


class _Kinds:
    """The kinds of a source's tokens, worked out when asked."""
    __slots__ = ("texts",)

    def __init__(self, texts):
        self.texts = texts

    def __getitem__(self, i):
        return kind_of(self.texts[i])


class Source:
    """One source as tokens (texts, kinds, offsets in the text with its line
    splices joined), with the line of an offset."""

    def __init__(self, path, text):
        self.path = path
        self.original = text
        # Line splices (a backslash ending the line) are joined first, as the
        # compiler does: (offset in the joined text, characters taken out up
        # to there).
        self.splices = []
        parts, taken, last = [], 0, 0
        for m in SPLICE.finditer(text):
            parts.append(text[last:m.start()])
            self.splices.append((m.start() - taken, taken + m.end() - m.start()))
            taken += m.end() - m.start()
            last = m.end()
        parts.append(text[last:])
        self.text = "".join(parts)
        self.splice_offsets = [o for o, _ in self.splices]
        self.line_starts = None
        # Comments and literals blanked, then the directives: an #include's
        # name is no code; a #define's body is. Offsets stay as they were
        # (the end of a #define takes its line's end).
        self.code = DIRECTIVE.sub(_directive, LITERALS.sub(_blank, self.text))
        self.texts = TOKEN.findall(self.code)
        self._starts = None
        self._positions = None
        self._depths = None
        self.kinds = _Kinds(self.texts)
        self.includes = INCLUDE.findall(self.text)
        # The tokens the judging visits: brackets, ends of statements and the
        # watched names (names that stand for them are added later).
        self.marks = [i for i, t in enumerate(self.texts) if t in MARKED]
        # The token index of each #define's name.
        self.define_names = {i + 1 for i in self.marks if self.texts[i] == DEFINE}

    @property
    def starts(self):
        """The offset of each token (worked out when first asked: only the
        files that have something to tell need it)."""
        if self._starts is None:
            self._starts = [m.start() for m in TOKEN.finditer(self.code)]
        return self._starts

    def positions(self, name):
        """The token indices where name stands (an index made when first asked)."""
        if self._positions is None:
            self._positions = {}
            for k, t in enumerate(self.texts):
                self._positions.setdefault(t, []).append(k)
        return self._positions.get(name, ())

    def depths(self):
        """The depth in braces and in round brackets after each token (made
        when first asked)."""
        if self._depths is None:
            braces, parens, b, p = [], [], 0, 0
            for t in self.texts:
                if t == "{":
                    b, p = b + 1, 0
                elif t == "}":
                    b, p = max(0, b - 1), 0
                elif t == "(":
                    p += 1
                elif t == ")":
                    p = max(0, p - 1)
                braces.append(b)
                parens.append(p)
            self._depths = (braces, parens)
        return self._depths

    def line(self, offset):
        if self.line_starts is None:
            self.line_starts = [0] + [m.end() for m in re.finditer("\n", self.original)]
        if self.splices:
            i = bisect.bisect_right(self.splice_offsets, offset)
            offset += self.splices[i - 1][1] if i else 0
        return bisect.bisect_right(self.line_starts, offset)

    def literal(self, i):
        """The source text of the token at i (a literal's own text)."""
        return self.text[self.starts[i]:self.starts[i] + len(self.texts[i])]


def matching(src, i):
    """The index of the bracket closing the one at i, or None."""
    texts = src.texts
    opening = texts[i]
    closing = {"(": ")", "[": "]", "{": "}"}[opening]
    depth = 0
    for j in range(i, len(texts)):
        t = texts[j]
        if t == opening:
            depth += 1
        elif t == closing:
            depth -= 1
            if depth == 0:
                return j
    return None


def arguments(src, i):
    """The arguments inside the bracket at i: token ranges, or None."""
    end = matching(src, i)
    if end is None:
        return None
    args, start, depth = [], i + 1, 0
    for j in range(i + 1, end):
        t = src.texts[j]
        if t in ("(", "[", "{"):
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
        elif t == "," and depth == 0:
            args.append((start, j))
            start = j + 1
    if end > i + 1:
        args.append((start, end))
    return args


def read_only(src, arg):
    start, end = arg
    return start < end and all(src.texts[j] in READ_ONLY_MODE for j in range(start, end))


def fopen_reads(src, arg):
    start, end = arg
    if end != start + 1 or src.kinds[start] != "s":
        return False
    mode = src.literal(start)
    return not re.search(r"[wa+]", mode[mode.index('"') + 1:-1])


def temporary_name(src, arg):
    """The argument is the replacing writer's own temporary: x.TempName()."""
    start, end = arg
    texts = src.texts
    if end - start < 3 or texts[end - 3:end] != ["TempName", "(", ")"]:
        return False
    return all(src.kinds[j] == "i" or texts[j] in (".", "->", "(", ")", "[", "]", "::", "*")
               for j in range(start, end))


def buffer_argument(src, arg, holds):
    """The argument is a buffer in memory: buffer or &buffer."""
    start, end = arg
    tokens = src.texts[start:end]
    if tokens and tokens[0] == "&":
        tokens = tokens[1:]
    return len(tokens) == 1 and "QBuffer" in holds.get(tokens[0], ())


def construction(src, i):
    """The arguments a type named at i is made with (T(...), T x(...),
    T x{...}, make_unique<T>(...)), and the index of their bracket; None when
    the name makes nothing."""
    texts, kinds = src.texts, src.kinds
    n = len(texts)
    j = i + 1
    if j < n and texts[j] == ">":
        j += 1
    elif j + 1 < n and kinds[j] == "i" and texts[j + 1] in ("(", "{"):
        j += 1
    if j >= n or texts[j] not in ("(", "{"):
        return None
    return arguments(src, j), j


# --- Names: aliases and what each variable holds ------------------------

def collect_aliases(sources, types=WATCHED_TYPES):
    """Names that stand for one of types (the watched ones) anywhere: using
    X = QFile;, typedef, namespace fs = std::filesystem;, #define X QFile,
    and the classes derived from one."""
    aliases = {t: t for t in types}
    found = []  # (name, source, first token, stop)
    for src in sources:
        texts, kinds = src.texts, src.kinds
        n = len(texts)
        for i in src.define_names:
            if i < n and kinds[i] == "i":
                found.append((texts[i], src, i + 1, EOD))
        for i in src.marks:
            t = texts[i]
            if t not in ALIAS_WORDS or i + 2 >= n:
                continue
            if t in ("using", "namespace") and kinds[i + 1] == "i" and texts[i + 2] == "=":
                found.append((texts[i + 1], src, i + 3, ";"))
            elif t == "typedef":
                j = i + 1
                while j < n and texts[j] not in (";", "{"):
                    j += 1
                if j < n and texts[j] == ";" and kinds[j - 1] == "i":
                    found.append((texts[j - 1], src, i + 1, texts[j - 1]))
            elif t in ("class", "struct") and kinds[i + 1] == "i":
                j = i + 2
                if texts[j] == "final":
                    j += 1
                if j < n and texts[j] == ":":
                    found.append((texts[i + 1], src, j + 1, "{"))
    changed = True
    while changed:
        changed = False
        for name, src, start, stop in found:
            if name in aliases:
                continue
            for j in range(start, len(src.texts)):
                t = src.texts[j]
                if t == stop or t == ";" or t == EOD or t == DEFINE:
                    break
                if t in aliases and src.kinds[j] == "i":
                    aliases[name] = aliases[t]
                    changed = True
                    break
    return aliases


def alias_marks(src, aliases):
    """The marks of src with the names that stand for watched types added."""
    extra = {a for a, t in aliases.items() if a != t and a not in MARKED and
             re.search(r"(?<![\w$])" + re.escape(a) + r"(?![\w$])", src.code)}
    if not extra:
        return src.marks
    return sorted(set(src.marks) | {i for i, t in enumerate(src.texts) if t in extra})


def declared_names(src, aliases, marks):
    """What the file's variables hold, for the watched types: name -> types
    (QFile f, const QFile& f, QFile* f, std::unique_ptr<QFile> f,
    auto f = new QFile(...), auto f = std::make_unique<QFile>(...)); and the
    names that stand for another (auto& d = file; auto* p = &file;) as
    (name, the other) pairs."""
    texts, kinds = src.texts, src.kinds
    n = len(texts)
    names, copies = {}, []
    for i in marks:
        t = texts[i]
        if t == "auto":
            j = i + 1
            while j < n and texts[j] in ("*", "&", "&&", "const"):
                j += 1
            if j + 3 < n and kinds[j] == "i" and texts[j + 1] == "=":
                k = j + 2 + (texts[j + 2] in ("&", "*"))
                if k + 1 < n and kinds[k] == "i" and texts[k + 1] in (";", ",", ")"):
                    copies.append((texts[j], texts[k]))
            continue
        if t not in aliases:
            continue
        kind = aliases[t]
        j = i + 1
        while j < n and texts[j] in ("*", "&", "&&", "const", ">", "volatile"):
            j += 1
        if j < n and kinds[j] == "i" and texts[j] not in KEYWORDS:
            names.setdefault(texts[j], set()).add(kind)
        k = i - 1
        while k >= 0 and texts[k] in ("new", "<", "make_unique", "make_shared", "::", "std", "="):
            if texts[k] == "=":
                if k >= 1 and kinds[k - 1] == "i":
                    names.setdefault(texts[k - 1], set()).add(kind)
                break
            k -= 1
    return names, copies


def declarations(src, name, aliases, memory):
    """Where src declares name (a variable, a parameter, a member, a
    function's result) and as what: (token index, kind), kind "file" for a
    watched type, "memory" for a value in memory (MEMORY_TYPES), "other" for
    any other type, auto or a template's parameter."""
    texts, kinds = src.texts, src.kinds
    found = []
    for j in src.positions(name):
        if kinds[j] != "i" or j + 1 >= len(texts) or texts[j + 1] not in ("=", ";", ",", ")", "{", "[", ":", "("):
            continue
        k = j - 1
        while k >= 0 and texts[k] in ("*", "&", "&&", "const", "volatile"):
            k -= 1
        if k < 0 or texts[k] in (".", "->", "::"):
            continue
        if texts[k] in (">", ">>"):
            depth = 0
            for m in range(k, max(-1, k - 200), -1):
                if texts[m] in (">", ">>"):
                    depth += len(texts[m])
                elif texts[m] == "<":
                    depth -= 1
                    if depth == 0:
                        break
                elif texts[m] in BOUNDARY:
                    m = -1
                    break
            else:
                continue
            if m <= 0 or kinds[m - 1] != "i":
                continue
            k = m - 1
        elif kinds[k] != "i" or texts[k] in KEYWORDS:
            continue
        t = texts[k]
        found.append((j, "file" if t in aliases else "memory" if t in memory else "other"))
    return found


def still_declared(src, d, u):
    """The name declared at token d is still in scope at token u (> d): a
    declaration in brackets (a parameter, a for's or if's) until the end of
    the block or statement after them, any other until its block closes."""
    braces, parens = src.depths()
    if parens[d] > 0:
        k = d
        while k < u and not (parens[k] == 0 and src.texts[k] in ("{", ";")):
            k += 1
        if k >= u:
            return True  # still in the brackets, or the statement after them
        if src.texts[k] == ";":
            return False
        return min(braces[k:u + 1]) >= braces[k]  # (the depth after the "{")
    return min(braces[d:u + 1]) >= braces[d]


# --- The statements ------------------------------------------------------

class Occurrence:
    """A watched name where it stands, and what the check made of it:
    verdict "finding" (a write outside the guard), "allowed" (a write in the
    guard or a reviewed place), "cleared" (a write the statement shows to go
    to the replacing writer's temporary or to memory) or "harmless" (no write
    the statement shows)."""
    __slots__ = ("src", "index", "name", "form", "call", "shadowed", "verdict", "what")

    def __init__(self, src, index, name, form, call, shadowed=False):
        self.src, self.index, self.name, self.form, self.call = src, index, name, form, call
        self.shadowed = shadowed
        self.verdict, self.what = "harmless", None

    @property
    def line(self):
        return self.src.line(self.src.starts[self.index])

    def statement(self):
        """(first token, end token, text) of the statement around it."""
        src, i = self.src, self.index
        start = i
        while start > 0 and src.texts[start - 1] not in BOUNDARY:
            start -= 1
        end = i
        while end < len(src.texts) and src.texts[end] not in BOUNDARY:
            end += 1
        last = src.starts[end - 1] + len(src.texts[end - 1]) if end > start else src.starts[i]
        return start, end, src.text[src.starts[start]:last]


def squeeze(text):
    return re.sub(r"\s+", "", text)


def short(text):
    text = re.sub(r"\s+", " ", text).strip()
    return text if len(text) <= 160 else text[:157] + "..."


def reviewed(occ):
    """The occurrence lies in a reviewed statement of its file."""
    entries = [code for path, code, _ in REVIEWED if path == occ.src.path]
    if not entries:
        return False
    start, _, text = occ.statement()
    before = len(squeeze(text[:occ.src.starts[occ.index] - occ.src.starts[start]]))
    flat = squeeze(text)
    for code in map(squeeze, entries):
        at = flat.find(code)
        while at >= 0:
            if at <= before < at + len(code):
                return True
            at = flat.find(code, at + 1)
    return False


def template_closes(src, i):
    """The ">" at i closes a template's arguments (std::vector<int> x)."""
    texts, depth, parens = src.texts, 0, 0
    for k in range(i, max(-1, i - 200), -1):
        t = texts[k]
        if t == ")":
            parens += 1
        elif t == "(":
            parens -= 1
            if parens < 0:
                return False
        elif parens:
            continue
        elif t == ">":
            depth += 1
        elif t == ">>":
            depth += 2
        elif t == "<":
            depth -= 1
            if depth == 0:
                return k > 0 and src.kinds[k - 1] == "i"
        elif t in BOUNDARY or t in ("=", "&&", "||"):
            return False
    return False


def judge_source(src, aliases, holds, marks, declared, memory):
    """Every watched name of src, judged; src.variables gets the watched names
    it declares as variables or members outside parentheses."""
    texts, kinds = src.texts, src.kinds
    n = len(texts)
    occurrences = []
    depth, parens = 0, 0
    shadows = {}      # name -> the depths where a variable of that name is declared
    pending = []      # (name, depth): parameters and conditions, in scope from the next "{"
    cleared = []      # token ranges of streams opened on the replacing writer's temporary
    src.variables = set()
    for i in marks:
        t = texts[i]
        if t in STRUCTURE:
            if t == "{":
                depth += 1
                if pending:
                    for name, d in pending:
                        if d == depth - 1:
                            shadows.setdefault(name, []).append(depth)
                    pending = [(name, d) for name, d in pending if d != depth - 1]
            elif t == "}":
                if shadows:
                    for name in list(shadows):
                        shadows[name] = [d for d in shadows[name] if d != depth]
                        if not shadows[name]:
                            del shadows[name]
                depth = max(0, depth - 1)
            elif t == "(":
                parens += 1
            elif t == ")":
                parens = max(0, parens - 1)
            elif t in (DEFINE, EOD) or (t == ";" and parens == 0):
                if pending:
                    pending = [(name, d) for name, d in pending if d != depth]
                if t in (DEFINE, EOD):
                    parens = 0
            elif t == "##":
                occ = Occurrence(src, i, "##", "bare", False)
                occ.verdict, occ.what = "finding", "pastes names together, which the check cannot read"
                occurrences.append(occ)
            continue
        if t not in WATCHED and aliases.get(t) not in STREAM_TYPES and aliases.get(t) not in WRITERS:
            continue
        prev = texts[i - 1] if i else ""
        nxt = texts[i + 1] if i + 1 < n else ""
        if prev in (".", "->"):
            form = "member"
        elif prev == "::":
            form = "std" if i < 2 or texts[i - 2] == "std" or kinds[i - 2] != "i" else "qualified"
        else:
            form = "bare"
        # A declaration of that name: itself no write; a variable hides the
        # function of that name in its scope.
        typed = i > 0 and (i - 1) not in src.define_names and (
            (kinds[i - 1] == "i" and prev not in KEYWORDS) or (prev == ">" and template_closes(src, i - 1)))
        if form == "bare" and typed and nxt == "(" and t not in aliases:
            # A function of that name declared or defined, or a variable
            # made with arguments (std::vector<int> copy(n, 0)).
            occurrences.append(Occurrence(src, i, t, form, False, True))
            continue
        if form == "bare" and nxt in ("=", ";", ",", ")", "{", "[", ":") and t not in aliases and \
                (typed or (prev in ("*", "&", "&&") and i > 1 and kinds[i - 2] == "i")):
            if parens > 0:
                pending.append((t, depth))
            else:
                shadows.setdefault(t, []).append(depth)
                src.variables.add(t)
            continue
        shadowed = form == "bare" and (t in shadows or any(p == t for p, _ in pending))
        occ = Occurrence(src, i, t, form, nxt == "(", shadowed)
        occurrences.append(occ)
        if not shadowed:
            what = judge(src, i, occ, aliases, holds, cleared, declared, memory)
            if what:
                occ.verdict, occ.what = "finding", what
    return occurrences


def receiver_types(src, i, holds, aliases):
    """What the receiver of the member named at i holds, as far as the file
    shows: a variable's type, or the type of a temporary (QDir(path).remove)."""
    texts = src.texts
    j = i - 2
    if j < 0:
        return set()
    if src.kinds[j] == "i":
        return holds.get(texts[j], set())
    if texts[j] == ")":
        k = opening(src, j)
        if k is None or k == 0:
            return set()
        before = texts[k - 1]
        if before in aliases:
            return {aliases[before]}  # a temporary: QDir(path).remove
        if before == ">":
            # A cast's result: qobject_cast<QFileDevice*>(device)->resize
            held = set()
            for m in range(k - 2, max(-1, k - 40), -1):
                if texts[m] == "<":
                    break
                if texts[m] in aliases:
                    held.add(aliases[texts[m]])
            return held
        return set(holds.get(before, ()))  # a function's result: QFile& LogFile(); LogFile().resize
    return set()


def opening(src, j):
    """The index of the bracket opening the ")" at j, or None."""
    depth = 0
    for k in range(j, -1, -1):
        if src.texts[k] == ")":
            depth += 1
        elif src.texts[k] == "(":
            depth -= 1
            if depth == 0:
                return k
    return None


def zero_argument(src, arg):
    """The argument is plainly zero: 0, 0LL, qint64(0), static_cast<qint64>(0)."""
    start, end = arg
    zeros = 0
    for j in range(start, end):
        t = src.texts[j]
        if src.kinds[j] == "n":
            if not re.fullmatch(r"0(?:[xXbB]?0*)(?:'0+)*[uUlLzZ]*", t):
                return False
            zeros += 1
        elif src.kinds[j] != "i" and t not in ("(", ")", "<", ">", "::", "{", "}"):
            return False
    return zeros > 0


def plainly_false(src, arg):
    start, end = arg
    return end == start + 1 and src.texts[start] in ("false", "0")


def memory_receiver(src, i, declared, memory):
    """The receiver of the member named at i is declared only as a value in
    memory (MEMORY_TYPES) wherever the file and what it includes declare it,
    or is a temporary of such a type (QString(x).truncate)."""
    texts = src.texts
    j = i - 2
    if j < 0:
        return False
    if src.kinds[j] == "i":
        return declared(src, texts[j], j) == {"memory"}
    if texts[j] == ")":
        k = opening(src, j)
        return k is not None and k > 0 and texts[k - 1] in memory
    return False


def judge(src, i, occ, aliases, holds, cleared, declared, memory):
    """What the watched name at i does to a file (None: nothing)."""
    texts = src.texts
    name, form, call = occ.name, occ.form, occ.call
    args = arguments(src, i + 1) if call else None

    if name in HELPERS:
        if form == "member" and not call:
            return None  # a data member of that name
        if name == "OpenLogToWrite" and call and args and len(args) >= 2 and plainly_false(src, args[1]):
            return None  # appends, as OpenFileToWrite does
        return f"calls {name}, which {HELPERS[name]}, from a place not on the reviewed list"

    if name in OPENS:
        if form == "member" and not call:
            return None  # a data member of that name
        if form == "member" and "QBuffer" in receiver_types(src, i, holds, aliases):
            return None  # a buffer in memory
        if not call or args is None:
            return "names an open whose mode the check cannot see"
        index = 2 if name.startswith("openat") else (0 if len(args) == 1 else 1)
        if len(args) <= index or not read_only(src, args[index]):
            return "opens a file to write it (its mode is not provably read-only)"
        return None
    if name in FOPENS:
        if form == "member" and not call:
            return None
        if not call or args is None or len(args) < 2 or not fopen_reads(src, args[1]):
            return "opens a file to write it (its mode is not provably read-only)"
        return None
    if name in ALWAYS:
        if form == "member" and not call:
            return None
        if name == "setOutputFileName" and args and temporary_name(src, args[0]):
            occ.verdict = "cleared"
            return None  # the device writes the replacing writer's temporary
        return ALWAYS[name]
    kind = aliases.get(name, name)
    if kind in WRITERS or kind in STREAMS:
        if form == "member":
            return None
        made = construction(src, i)
        if made is None:
            return None  # the type named, nothing made
        args, bracket = made
        occ.call = True
        if kind in WRITERS:
            if args and (buffer_argument(src, args[0], holds) or temporary_name(src, args[0])):
                occ.verdict = "cleared"
                return None  # into a buffer in memory, or the replacing writer's temporary
            return "writes a file" if args else None
        if args is None or len(args) < 2 or read_only(src, args[1]):
            return None  # a copy, or an input stream's default reading mode
        if kind in ("TFileStream", "OpenDataFileStream") and temporary_name(src, args[0]):
            cleared.append((bracket, matching(src, bracket) or bracket))
            occ.verdict = "cleared"
            return None
        return "opens a file to create or write it (its mode is not provably read-only)"
    if name in WRITE_MODES:
        if texts[i - 1] in ("==", "!=") or (i + 1 < len(texts) and texts[i + 1] in ("==", "!=")):
            return None  # a mode compared, nothing opened
        if any(a < i < b for a, b in cleared):
            return None
        return "opens a file to create or write it"
    if form == "member":
        held = receiver_types(src, i, holds, aliases)
        if held & FILE_CLASSES and name in FILE_MEMBER_WRITES:
            return FILE_MEMBER_WRITES[name]
        if call and args and (name == "truncate" or (name == "resize" and zero_argument(src, args[0]))) and \
                not memory_receiver(src, i, declared, memory):
            return "empties or cuts what may be a file (its receiver is not declared as a value in memory)"
        if name == "remove" and call and args == []:
            return "removes a file"
        if name == "rename" and call:
            return "renames over a file"
        if name == "save" and call and args:
            if buffer_argument(src, args[0], holds) or temporary_name(src, args[0]):
                occ.verdict = "cleared"
                return None  # into a buffer in memory, or the replacing writer's temporary
            return "writes a picture file"
        if name == "setFileName" and held & WRITERS:
            return "writes a file"
        return None
    if form == "qualified":
        qualifier = aliases.get(texts[i - 2])
        if qualifier in FILE_CLASSES and name in FILE_MEMBER_WRITES:
            return FILE_MEMBER_WRITES[name]
        if qualifier == "filesystem" and name in FILESYSTEM_WRITES:
            return "removes, renames or copies over a file"
        return None
    if name not in C_CALLS:
        return None
    counts, what = C_CALLS[name]
    if not call:
        return None if name == "copy" else what
    if args is None or counts is None or len(args) in counts:
        return what
    return None


# --- The compiled units --------------------------------------------------

def _spellings(symbol):
    """The names a C function's symbol is spelt with in a source: open64 and
    the fortified __open_2 are open's."""
    base = re.sub(r"^__(\w+?)_2$", r"\1", symbol)
    base = base[:-2] if base.endswith("64") else base
    return {base, base + "64"}


_ANY = ("bare", "std", "qualified", "member")
_MEMBER = ("member", "qualified")

# What the compiled units call that writes: (pattern of the demangled name,
# the names that spell it in a source (None: the pattern's last group), the
# forms that may, "mode" for an open (its mode decides) or "always", what it
# does).
SYMBOLS = []
for _c in ("open open64 __open_2 __open64_2 openat openat64 __openat_2 __openat64_2 "
           "fopen fopen64 freopen freopen64").split():
    SYMBOLS.append((re.compile(re.escape(_c) + "$"), _spellings(_c), ("bare", "std"), "mode", "opens a file"))
for _c in ("remove rename truncate truncate64 link system".split()):
    SYMBOLS.append((re.compile(_c + "$"), _spellings(_c), ("bare", "std"), "always",
                    C_CALLS.get(_c.replace("64", ""), (None, "empties or cuts a file"))[1]))
for _c in ("clone clone3 __clone".split()):  # a C++ member of that name has a longer symbol
    SYMBOLS.append((re.compile(_c + "$"), {_c}, _ANY, "always", "starts another program"))
# (Not syscall: the standard library's own inline waits call it in every unit
# that waits on an atomic, a latch or a stop token; a product source's
# syscall is named by its statement.)
for _c, _what in ALWAYS.items():
    if re.fullmatch(r"[a-z_0-9]+", _c) and _c not in FILESYSTEM_WRITES and \
            _c not in ("asm", "__asm__", "__asm", "syscall") and "stream" not in _c and "filebuf" not in _c:
        SYMBOLS.append((re.compile(re.escape(_c) + "$"), _spellings(_c), _ANY, "always", _what))
for _pattern, _names, _forms, _kind, _what in [
    (r"QFile::(remove|rename|copy|link|moveToTrash|resize)\(", None, _MEMBER, "always",
     "removes, renames, copies over or cuts a file"),
    (r"QFileDevice::resize\(", {"resize"}, _MEMBER, "always", "empties or cuts a file"),
    (r"QDir::(remove|removeRecursively|rename)\(", None, _MEMBER, "always", "removes or renames a file"),
    (r"(?:QImage|QPixmap|QPicture)::save\(QString const&", {"save"}, _MEMBER, "always", "writes a picture file"),
    (r"(?:QPrinter|QPagedPaintDevice)::setOutputFileName\(", {"setOutputFileName"}, _ANY, "always",
     "has a device write a file"),
    (r"(QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSvgGenerator|QProcess|QDesktopServices|"
     r"QFileSystemModel|QLocalServer)::", None, _ANY, "always", "writes a file or starts another program"),
    (r"(QImageWriter|QPdfWriter|QTextDocumentWriter)::(?:QImageWriter|QPdfWriter|QTextDocumentWriter)"
     r"\(QString const&", None, _ANY, "always", "writes a file"),
    (r"(?:QImageWriter|QTextDocumentWriter)::setFileName\(", {"setFileName"}, _MEMBER, "always", "writes a file"),
    (r"QSettings::QSettings\(", {"QSettings"}, _ANY, "always", "writes a settings file"),
    (r"(?:QFile|QIODevice|QFileDevice)::open\(", {"open"}, _MEMBER, "mode", "opens a file"),
    (r"std::(?:__cxx11::)?basic_(?:o|io)?fstream<|std::basic_filebuf<|__gnu_cxx::stdio_(?:sync_)?filebuf<",
     {"ofstream", "wofstream", "fstream", "wfstream", "basic_ofstream", "basic_fstream", "filebuf",
      "wfilebuf", "basic_filebuf", "stdio_filebuf", "stdio_sync_filebuf"}, _ANY, "always",
     "opens a file with a C++ file stream that writes"),
    (r"std::(?:__cxx11::)?basic_ifstream<", {"ifstream", "wifstream", "basic_ifstream"}, _ANY, "mode",
     "opens a file with a C++ file stream"),
    (r"std::filesystem::(?:__cxx11::)?(remove|remove_all|rename|copy|copy_file|copy_symlink|resize_file|"
     r"create_symlink|create_hard_link|create_directory_symlink)\(", None, _ANY, "always",
     "removes, renames, copies over or makes a file"),
    (r"TFileStream::TFileStream\(", {"TFileStream"}, _ANY, "mode", "opens a file stream"),
    (r"OpenDataFileStream\(", {"OpenDataFileStream"}, _ANY, "mode", "opens a file stream"),
    # The reviewed helpers: each call is judged where the unit names it.
    (r"(DeleteFolderTree|StartProgram|ShellOpenUrl|NoteOwnWorkFile|DeleteOwnWorkFile)\(", None, _ANY, "always",
     "calls a reviewed helper"),
    (r"OpenLogToWrite\(", {"OpenLogToWrite"}, _ANY, "mode", "calls a reviewed helper"),
]:
    SYMBOLS.append((re.compile(_pattern), _names, _forms, _kind, _what))


def symbol_spellings(entry, symbol, aliases):
    """The names that may spell symbol in a source, the aliases included."""
    pattern, names = entry[0], entry[1]
    if names is None:
        names = {pattern.match(symbol).groups()[-1]}
    return names | {a for a, t in aliases.items() if t in names}


class BuildError(Exception):
    pass


def compiled_units(root, build):
    """(object file, repository-relative sources, the file compiled) of every
    product unit in the build's compile commands; a batch of the unity build
    gives its files."""
    path = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(path):
        raise BuildError(f"no {path}: configure and build first")
    with open(path) as f:
        commands = json.load(f)
    root = os.path.realpath(root)
    units = []
    for entry in commands:
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry.get("command", ""))
        output = entry.get("output")
        if output is None and "-o" in words:
            output = words[words.index("-o") + 1]
        if output is None or not output.endswith(".o"):
            continue
        output = os.path.join(entry["directory"], output)
        if os.path.relpath(output, build).startswith(OUT_OF_SCOPE):
            continue  # a test's or benchmark's unit, whatever it compiles
        file = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if os.path.relpath(file, os.path.realpath(build)).startswith("headers_alone" + os.sep):
            continue  # a header compiled on its own (cmake/GprHeadersAlone.cmake): its files' units call the rest
        if "/Unity/unity_" in file:
            with open(file, encoding="utf-8", errors="replace") as f:
                files = [os.path.realpath(p) for p in re.findall(r'^#include "([^"]+)"', f.read(), re.M)]
        else:
            files = [file]
        relative = [os.path.relpath(p, root) for p in files]
        if not relative or any(r.startswith("..") for r in relative):
            continue  # generated code (resources, moc)
        if any(r.startswith(OUT_OF_SCOPE) for r in relative):
            continue
        units.append((output, relative, file))
    return units


# The mangled names worth demangling: those of the watched classes and
# namespaces (a C function's name is itself).
MANGLED_WATCH = re.compile(r"QFile|QDir|QIODevice|QImage|QPixmap|QPicture|QPrinter|QPagedPaintDevice|QSaveFile|"
                           r"QTemporary|QLockFile|QSvgGenerator|QProcess|QDesktopServices|QFileSystemModel|"
                           r"QLocalServer|QPdfWriter|QTextDocumentWriter|QSettings|fstream|filebuf|10filesystem|"
                           r"TFileStream|OpenDataFileStream|DeleteFolderTree|StartProgram|ShellOpenUrl|"
                           r"OpenLogToWrite|NoteOwnWorkFile|DeleteOwnWorkFile")


def undefined_symbols(objects):
    """object -> the demangled names of the watched functions it calls and
    does not define (read with readelf, which reads a symbol table many
    times faster than nm)."""
    found = {o: set() for o in objects}
    plain = {e[0].pattern.rstrip("$").replace("\\", "") for e in SYMBOLS}
    mangled = set()
    for k in range(0, len(objects), 400):
        # Only the file names and the undefined symbols pass the filter (most
        # of the table is what the unit defines).
        reader = subprocess.Popen(["readelf", "-sW", *objects[k:k + 400]], stdout=subprocess.PIPE)
        out = subprocess.run(["grep", "-E", "^File: | UND "], stdin=reader.stdout, capture_output=True,
                             text=True).stdout
        reader.stdout.close()
        if reader.wait() != 0:
            raise BuildError("readelf could not read the compiled units")
        current = found.setdefault(objects[k], set()) if len(objects[k:k + 400]) == 1 else None
        for line in out.splitlines():
            if line.startswith("File: "):
                current = found.setdefault(line[6:].strip(), set())
            elif " UND " in line:
                name = line.rsplit(None, 1)[-1]
                if name.startswith("_Z"):
                    if MANGLED_WATCH.search(name):
                        current.add(name)
                        mangled.add(name)
                elif name.split("@")[0] in plain:
                    current.add(name.split("@")[0])
    if mangled:
        names = sorted(mangled)
        out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True, capture_output=True,
                             text=True).stdout.splitlines()
        demangled = dict(zip(names, out))
        for symbols in found.values():
            for name in [n for n in symbols if n in demangled]:
                symbols.discard(name)
                symbols.add(demangled[name])
    return found


def callers(obj, symbol):
    """The functions of obj that call symbol, from its relocations."""
    try:
        out = subprocess.run(["objdump", "-dr", "-C", "--no-show-raw-insn", obj], check=True,
                             capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    names, current = [], None
    for line in out.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if m:
            current = m.group(1)
            continue
        m = re.match(r"^\s*[0-9a-f]+: R_\w+\s+(.*?)(?:[-+]0x[0-9a-f]+)?$", line)
        if m and m.group(1) == symbol and current and current not in names:
            names.append(current)
    return names


def include_closure(path, sources, memo):
    """path and every product file it includes, directly or not."""
    if path not in memo:
        seen, todo = {path}, [path]
        while todo:
            src = sources.get(todo.pop())
            for name in (src.resolved if src else ()):
                if name not in seen:
                    seen.add(name)
                    todo.append(name)
        memo[path] = seen
    return memo[path]


def symbol_findings(root, build, sources, occurrences, aliases):
    """What the compiled units call and their statements do not show."""
    units = compiled_units(root, build)
    if not units:
        raise BuildError(f"no product unit in {build}/compile_commands.json")
    missing = [o for o, _, _ in units if not os.path.isfile(o)]
    if missing:
        raise BuildError(f"{len(missing)} compiled unit(s) not built, e.g. {missing[0]}: build before the check")
    memo, changed, closures = {}, {}, {}
    for obj, files, compiled in units:
        guarded = [f for f in files if f in GUARDED]
        if guarded and len(guarded) == len(files):
            continue  # the guard's own implementation
        if guarded:
            raise BuildError(f"{guarded[0]} is compiled in one unit with other files ({obj}): keep the guard's "
                             "files apart (SKIP_UNITY_BUILD_INCLUSION)")
        closure = set()
        for f in files:
            closure |= include_closure(f, sources, memo)
        for f in closure:
            if f not in changed:
                changed[f] = os.path.getmtime(os.path.join(root, f))
        built = os.path.getmtime(obj)
        stale = sorted(f for f in closure if changed[f] > built)
        if os.path.getmtime(compiled) > built:
            stale.insert(0, compiled)
        if stale:
            raise BuildError(f"{stale[0]} changed after {obj} was built: build before the check")
        closures[obj] = closure
    by_file = {}
    for occ in occurrences:
        by_file.setdefault(occ.src.path, []).append(occ)
    found = []
    symbols = undefined_symbols(list(closures)) if closures else {}
    for obj, files, _ in units:
        closure = closures.get(obj)
        if closure is None:
            continue
        for symbol in sorted(symbols.get(obj, ())):
            entry = next((e for e in SYMBOLS if e[0].match(symbol)), None)
            if entry is None:
                continue
            names = symbol_spellings(entry, symbol, aliases)
            forms, kind, what = entry[2:]
            seen = [occ for f in closure for occ in by_file.get(f, ()) if occ.name in names and occ.form in forms]
            if kind == "mode":
                # Each call's mode is judged where it stands.
                shown = any((occ.call and not occ.shadowed) or occ.verdict != "harmless" for occ in seen)
            else:
                shown = any(occ.verdict != "harmless" for occ in seen)
            if shown:
                continue
            if names & set(HELPERS):
                what += " from a place not on the reviewed list"
            else:
                what += " outside the file guard"
            candidates = [occ for occ in seen if occ.src.path not in GUARDED]
            for occ in candidates:
                found.append((occ.src.path, occ.line, f"{what} (the compiled unit calls {symbol}): "
                                                      f"{short(occ.statement()[2])}"))
            if not candidates:
                where = ", ".join(callers(obj, symbol)) or "unknown functions"
                for f in files:
                    found.append((f, 0, f"{what}: the compiled unit calls {symbol} (from {where}), and no line of "
                                        f"it names {' or '.join(sorted(names))}"))
    return found


# --- The check -----------------------------------------------------------

def in_scope(path):
    return not path.startswith(OUT_OF_SCOPE)


def read_sources(root):
    """Every product source as tokens, with what they include whatever its
    suffix: path -> Source."""
    sources = {}
    todo = [p for p in source_files(root) if in_scope(p)]
    while todo:
        path = todo.pop()
        if path in sources:
            continue
        full = os.path.join(root, path)
        if not os.path.isfile(full):
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            src = Source(path, f.read())
        sources[path] = src
        src.resolved = []
        folder = os.path.dirname(path)
        for name in src.includes:
            for candidate in (os.path.normpath(os.path.join(folder, name)), os.path.normpath(name)):
                if in_scope(candidate) and not candidate.startswith("..") and \
                        (candidate in sources or os.path.isfile(os.path.join(root, candidate))):
                    src.resolved.append(candidate)
                    todo.append(candidate)
                    break
    return sources


def analyse(root, build=None):
    """The findings, as "file:line: what: statement"."""
    sources = read_sources(root)
    ordered = [sources[p] for p in sorted(sources)]
    aliases = collect_aliases(ordered)
    marks = {src.path: alias_marks(src, aliases) for src in ordered}
    declared = {src.path: declared_names(src, aliases, marks[src.path]) for src in ordered}
    memory = collect_aliases(ordered, MEMORY_TYPES)
    memo = {}
    decl_memo = {}

    def declarations_in(path, name):
        if (path, name) not in decl_memo:
            decl_memo[path, name] = declarations(sources[path], name, aliases, memory)
        return decl_memo[path, name]
    occurrences = []
    findings = []
    judged = {}
    for src in ordered:
        holds = {}
        for f in include_closure(src.path, sources, memo):
            for name, kinds in declared[f][0].items():
                holds.setdefault(name, set()).update(kinds)
        for _ in range(2):  # a name for a name for a file
            for name, other in declared[src.path][1]:
                if other in holds:
                    holds.setdefault(name, set()).update(holds[other])
        closure = include_closure(src.path, sources, memo)

        def declared_as(src, name, at, closure=closure):
            """What name at token at is declared as: by the nearest
            declaration before it that is still in scope; else by every
            other declaration the file and what it includes give (a member
            declared in a header)."""
            own = declarations_in(src.path, name)
            for d, kind in reversed([e for e in own if e[0] < at]):
                if still_declared(src, d, at):
                    return {kind}
            found = {kind for d, kind in own if d > at}
            for f in closure:
                if f != src.path:
                    found |= {kind for _, kind in declarations_in(f, name)}
            return found
        judged[src.path] = judge_source(src, aliases, holds, marks[src.path], declared_as, memory)
    for src in ordered:
        # A member declared in a header the file includes (bool open;) is what
        # the file's member functions name bare: no call, no write.
        variables = set()
        for f in include_closure(src.path, sources, memo):
            variables |= sources[f].variables
        for occ in judged[src.path]:
            occurrences.append(occ)
            if occ.verdict == "finding" and occ.form == "bare" and not occ.call and occ.name in variables:
                occ.verdict = "harmless"
            if occ.verdict == "finding" and (src.path in GUARDED or reviewed(occ)):
                occ.verdict = "allowed"
            if occ.verdict == "finding":
                where = "" if occ.name in HELPERS else " outside the file guard"
                findings.append((src.path, occ.line, f"{occ.what}{where}: {short(occ.statement()[2])}"))
    if build:
        findings += symbol_findings(root, build, sources, occurrences, aliases)
    seen, out = set(), []
    for path, line, text in sorted(findings, key=lambda f: (f[0], f[1])):
        if (path, line) not in seen:
            seen.add((path, line))
            out.append(f"{path}:{line}: {text}" if line else f"{path}: {text}")
    return out


def violations(root, build=None):
    return analyse(root, build)


def main(argv):
    args = argv[1:]
    build = None
    if "--build" in args:
        k = args.index("--build")
        if k + 1 >= len(args):
            print(__doc__, file=sys.stderr)
            return 2
        build = args[k + 1]
        del args[k:k + 2]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        found = violations(args[0], build)
    except BuildError as e:
        print(f"check_file_writes: {e}", file=sys.stderr)
        return 1
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} write(s) outside the file guard: write through WriteFileReplacing, DeleteFile, "
              "RenameFile, OpenFileToWrite or OpenLogToWrite (platform/rtl/file_guard.h); the allowed places "
              "are listed in scripts/check_file_writes.py", file=sys.stderr)
        return 1
    print("Every file write goes through the file guard.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
