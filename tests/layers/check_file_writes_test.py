#!/usr/bin/env python3
"""The file-write check names every way of making, emptying, removing or
renaming a file, or of starting another program, outside the file guard, with
its file and line, whatever its spelling; and nothing that goes through the
guard or touches no file.

Each form is added alone to a copy of a product source in a temporary tree
(never into the source tree). With --build <build folder> (as CTest runs it)
the forms only the compiled units show are compiled with the product's flags
and checked through their objects too.

Usage: check_file_writes_test.py [--build <build folder>] [unittest options]
"""

import contextlib
import importlib.util
import io
import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
spec = importlib.util.spec_from_file_location(
    "check_file_writes", os.path.join(ROOT, "scripts", "check_file_writes.py"))
check_file_writes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_file_writes)

BUILD = None

# The product source the forms are added to: it reads files (a read-only open)
# and lists folders, and writes nothing.
BASE = "platform/devices/serial_devices.cpp"
# The function each form is put in: the names the forms use.
OPENING = ("void FormUnderTest(const QString& name, const QString& target, const QString& folder, "
           "const QString& other, QImage img, const QString* path, int dirFd, QIODevice::OpenMode mode) {")

# The same for the forms compiled: names the product's own headers give.
COMPILED_OPENING = "void FormUnderTest(const QString& name, const QString& target, const QString& folder) {"

# Every form that writes a file or starts a program, each added alone; the
# lines marked //! (or /*!*/) are the ones the check must name, and only
# those.
WRITES = [
    # The forms found passing.
    ("QFile f(name);", "f.open(QFile::WriteOnly);  //!"),
    ("QFile file(name);", "file.open(QIODeviceBase::WriteOnly | QIODeviceBase::Truncate);  //!"),
    ("QFile file(name);", "if (!file.open(  //!", "        QIODevice::WriteOnly)) return;"),
    ("int fd = ::open(path->toUtf8().constData(),  //!", "                 O_WRONLY | O_CREAT, 0644);"),
    ("QFile file(name);", "file.resize(0);  //!"),
    ("QFile f(name);", "f.copy(target);  //!"),
    ("QFile f(name);", "f.link(target);  //!"),
    ("QDir dir(folder);", "dir.remove(name);  //!"),
    ("QImageWriter writer(name);  //!", "writer.write(img.toImage());"),
    ("QPdfWriter pdf(name);  //!",),
    ("QTextDocumentWriter writer(name, \"odf\");  //!",),
    ("img.save(*path);  //!",),
    ("QSettings s(*path, QSettings::IniFormat);  //!",),
    ("std::remove(name.toUtf8().constData());  //!",),
    ("::remove(name.toUtf8().constData());  //!",),
    ("const QByteArray p = QFile::encodeName(name);", "remove(p.constData());  //!"),
    ("int fd = ::open(p, O_WRONLY | O_CREAT, 0644);  //!",),
    ("int fd = openat(dirFd, \"x\", O_WRONLY | O_TRUNC);  //!",),
    ("FILE* f = freopen(p, \"w\", stdout);  //!",),
    ("std::basic_ofstream<char> out(p);  //!",),
    ("std::wofstream out(p);  //!",),
    ("QProcess::execute(\"cp\", {name, target});  //!",),
    ("std::system(\"rm -f x\");  //!",),
    ("TFileStream s(file.TempName(), fmOpenReadWrite); QFile::remove(name);  //!",),
    ("QFile out(other);",
     "if (!OpenFileToWrite(file, QIODevice::Append)) return; out.open(QIODevice::WriteOnly);  //!"),
    # The forms the earlier check knew.
    ("TFileStream f(name, fmCreate);  //!",),
    ("TFileStream f(name, exists ? fmOpenReadWrite : fmCreate);  //!",),
    ("file.open(QIODevice::Append);  //!",),
    ("QSaveFile file(name);  //!",),
    ("QFile::remove(name);  //!",),
    ("QFile::rename(name, target);  //!",),
    ("QFile::copy(name, target);  //!",),
    ("QFile file(name);", "file.remove();  //!"),
    ("file.rename(other);  //!",),
    ("QDir(folder).removeRecursively();  //!",),
    ("std::filesystem::remove(p);  //!",),
    ("namespace fs = std::filesystem;", "fs::rename(a, b, ec);  //!"),
    ("std::filesystem::copy_file(a, b, error);  //!",),
    ("::unlink(p);  //!",),
    ("unlink(p.constData());  //!",),
    ("std::rename(a.constData(), b.constData());  //!",),
    ("int fd = open(p, O_WRONLY | O_TRUNC);  //!",),
    ("int fd = creat(p, 0644);  //!",),
    ("std::ofstream out(p);  //!",),
    ("FILE* f = fopen(p, \"w\");  //!",),
    ("zip_open(p, ZIP_CREATE | ZIP_TRUNCATE, &code);  //!",),
    ("img.save(name, \"PNG\");  //!",),
    ("printer.setOutputFileName(name);  //!",),
    ("printer.setOutputFileName(file.TempName() + \".pdf\");  //!",),
    # Other ways to write, start a program or hide a call.
    ("int fd = open(p, O_RDWR);  //!",),
    ("int fd = openat2(dirFd, p, &how, sizeof how);  //!",),
    ("QFile f(name); f.open(mode);  //!",),
    ("QFile f;", "f.open(stdout, QIODevice::WriteOnly);  //!"),
    ("FILE* f = fopen(p, \"r+\");  //!",),
    ("std::ifstream in(p, std::ios::out);  //!",),
    ("std::fstream io(p);  //!",),
    ("auto s = std::make_unique<TFileStream>(name, 0xFF00);  //!",),
    ("const uint16_t how = fmCreate;  //!",),
    ("QFile::moveToTrash(name);  //!",),
    ("truncate(p, 0);  //!",),
    ("link(a, b);  //!",),
    ("symlink(a, b);  //!",),
    ("rename(a, b);  //!",),
    ("std::filesystem::resize_file(p, 0);  //!",),
    ("QTemporaryFile temp;  //!",),
    ("QLockFile lock(name);  //!",),
    ("popen(\"ls\", \"r\");  //!",),
    ("execvp(argv[0], argv);  //!",),
    ("pid_t pid = fork();  //!",),
    ("posix_spawn(&pid, p, nullptr, nullptr, argv, environ);  //!",),
    ("QDesktopServices::openUrl(QUrl::fromLocalFile(name));  //!",),
    ("wordexp(\"$(rm x)\", &words, 0);  //!",),
    ("void* lib = dlopen(\"libwrite.so\", RTLD_NOW);  //!",),
    ("curl_easy_setopt(handle, CURLOPT_COOKIEJAR, p);  //!",),
    ("QFile::resize(name, 0);  //!",),
    ("std::filesystem::remove_all(p);  //!",),
    ("syscall(SYS_unlink, p);  //!",),
    ("asm volatile(\"syscall\");  //!",),
    ("void* f = dlsym(RTLD_DEFAULT, \"unlink\");  //!",),
    ("auto drop = &::unlink;  //!",),
    ("auto opener = &::open;  //!",),
    ("#define KILL(x) QFile::remove(x)  //!",),
    ("#define OPEN_IT open  //!",),
    ("#define CAT(a, b) a##b  //!",),
    ("#define WRITE_MODE QIODevice::WriteOnly", "QFile f(name); f.open(WRITE_MODE);  //!"),
    ("using File = QFile;", "File f(name);", "f.resize(0);  //!"),
    ("using Stream = TFileStream;", "Stream s(name, 0xFF00);  //!"),
    ("auto* d = new QDir(folder);", "d->remove(name);  //!"),
    ("std::unique_ptr<QFile> f = std::make_unique<QFile>(name);", "f->link(target);  //!"),
    ("QFile file(name);", "auto& same = file;", "same.resize(0);  //!"),
    # Emptying or cutting through a receiver whose type the statement does
    # not show: a parameter of generic code, a cast, a function's result, an
    # element, a name declared with auto; and a cast to a file's type or a
    # function declared to return one, cut to any size.
    ("auto empty = [](auto& f) { f.resize(0); };  //!",),
    ("auto* log = FindLog(name);", "log->resize(0LL);  //!"),
    ("for (auto& f : opened) f.resize(qint64(0));  //!",),
    ("qobject_cast<QFileDevice*>(device)->resize(0);  //!",),
    ("qobject_cast<QFileDevice*>(device)->resize(12);  //!",),
    ("static_cast<QFile&>(*device).resize(static_cast<qint64>(0));  //!",),
    ("LogFile().resize(0);  //!",),
    ("files[0]->resize(0);  //!",),
    ("handle->truncate(0);  //!",),
    ("log.truncate(10);  //!",),
    # The nearest declaration in scope decides, not one of another scope.
    ("QByteArray log;", "auto cut = [](auto& log) { log.resize(0); };  //!"),
    ("auto cut = [](const QString& text) { return text.size(); };", "text.truncate(1);  //!"),
    # The reviewed helpers called from a place not on the reviewed list.
    ("DeleteFolderTree(folder);  //!",),
    ("if (!DeleteFolderTree(folder)) return;  //!",),
    ("StartProgram(name, {target});  //!",),
    ("auto pid = ::StartProgram(name, QStringList());  //!",),
    ("ShellOpenUrl(QUrl::fromLocalFile(name).toString());  //!",),
    ("QFile log(name);", "OpenLogToWrite(log, true);  //!"),
    ("QFile f(name); const bool restart = true;", "if (!OpenLogToWrite(f, restart)) return;  //!"),
    ("NoteOwnWorkFile(name);  //!", "WriteFileReplacing(name, write);"),
    ("DeleteOwnWorkFile(target);  //!",),
    ("auto start = &StartProgram;  //!",),
    ("const auto drop = DeleteFolderTree;  //!",),
    ("#define SHOW_IT ShellOpenUrl  //!",),
    # A line splice inside a name, a digit separator and a quote character
    # before the write: each still read as the compiler reads it.
    ("/*!*/ QFile::re\\", "move(name);"),
    ("int n = 1'000; QFile::remove(name);  //!",),
    ("char q = '\"'; QFile::remove(name);  //!",),
    ("auto s = R\"(x)\"; QFile::remove(name);  //!",),
]

# Forms outside any function: each added alone at the end of the base source.
FILE_SCOPE_WRITES = [
    # A template's parameter.
    ("template <class File>", "void EmptyAny(File& out) {", "  out.resize(0);  //!", "}"),
    ("template <typename Device>", "void Cut(Device* device) { device->truncate(0); }  //!"),
    # A function declared to return a file.
    ("QFile& LogFile();", "void EmptyLog() { LogFile().resize(100); }  //!"),
    ("QFileDevice* OpenDevice();", "void CutDevice() { OpenDevice()->resize(16); }  //!"),
]

# Uses that read, touch memory only, or go through the guard's doors.
HARMLESS = [
    "QFile file(name); if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;",
    "QFile file(name);\nfile.open(\n    QIODevice::ReadOnly);",
    "int fd = ::open(p, O_RDONLY | O_CLOEXEC);",
    "int child = openat(dirFd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);",
    "FILE* f = fopen(p, \"rb\");",
    "std::ifstream in(p); std::ifstream bin(p, std::ios::in | std::ios::binary);",
    "TFileStream s(name, fmOpenRead | fmShareDenyWrite);",
    "if (QFile::exists(name) && QFileInfo::exists(target)) return;",
    "QDir().mkpath(folder); QDir().rmdir(folder);",
    "QList<int> list; QString text; QByteArray bytes; std::vector<int> values;\n"
    "list.remove(0); text.remove(QChar('x')); bytes.resize(0); values.resize(n);",
    # Cut or emptied in memory: the receiver's nearest declaration in scope is
    # a value in memory, or a name for one.
    "QString text = name; text.truncate(3); QString(name).truncate(2);",
    "QByteArray out; out.resize(0LL); std::string s; s.resize(0); QList<int>* list = &values; list->resize(0);",
    "std::vector<std::vector<int>> rows; rows.resize(0); for (QString& line : lines) line.truncate(0);",
    "using TBytes = QByteArray;\nTBytes raw; raw.resize(0);",
    "QString text = name;\n{ auto f = [](auto& text) { return text.size(); }; }\ntext.truncate(2);",
    "auto f = [](QFile& text) { return text.size(); };\nQString text = name;\ntext.truncate(2);",
    # A resize to a size on a receiver of no file type shown: a widget, a table.
    "widget->resize(100, 20); Rows().resize(n); cells[0].resize(n);",
    "values.erase(std::remove(values.begin(), values.end(), 0), values.end());",
    "std::copy(a.begin(), a.end(), b.begin());",
    "painter.save(); painter.restore();",
    "QBuffer buffer(&bytes); buffer.open(QIODevice::WriteOnly); img.save(&buffer, \"PNG\");",
    "QBuffer buffer(&bytes); QImageWriter writer(&buffer, \"jpeg\"); writer.write(img.toImage());",
    "// QFile::remove(name) in a comment, and fmCreate too",
    "/* unlink(p); */",
    "const char* s = \"QFile::remove(x); std::system(y)\";",
    "auto r = R\"(unlink(x); fopen(p, \"w\"))\";",
    "WriteFileReplacing(name, write); DeleteFile(name); RenameFile(name, target);",
    "if (!OpenFileToWrite(file, QIODevice::Append)) return;",
    "if (!OpenLogToWrite(file, false)) return; if (!OpenLogToWrite(log, /*restart=*/false)) return;",
    "menu.StartProgram = action; if (options.DeleteFolderTree) return;",
    "TFileStream stream(file.TempName(), fmOpenReadWrite);",
    "auto s = std::make_unique<TFileStream>(file_->TempName(), fmOpenReadWrite);",
    "OpenDataFileStream(pending.back()->TempName(), fmCreate);",
    "printer.setOutputFileName(replacing_->TempName()); img.save(file.TempName(), \"PNG\");",
    "QPdfWriter pdf(replacing->TempName());",
    "if (mode != fmCreate && !exists) throw 1;",
    "download.mode = QIODevice::Truncate;",
    "const QString where = QLocale::system().name();",
    "const auto open = [&](int a, int b) { return a + b; }; open(1, 2);",
    "for (TAction* open : actions) open->SetEnabled(true);",
    "std::vector<int> copy(n, 0); copy[0] = 1;",
    "std::function<void(int)> copy = [&](int k) { if (k) copy(k - 1); }; copy(3);",
    "if (IProjectWindowCommands* open = Find(name)) open->Show();",
    "int n = 1'000'000; char c = '\\''; (void)n; (void)c;",
    "#include <sys/syscall.h>",
    "#if 0\n#endif",
]


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def with_form(lines, opening=OPENING):
    """The base source with the form added in a function at its end (at
    file scope when opening is None), and the line numbers of its marked
    lines."""
    with open(os.path.join(ROOT, BASE)) as f:
        base = f.read()
    if not base.endswith("\n"):
        base += "\n"
    first = base.count("\n") + 1
    body = list(lines) if opening is None else [opening] + list(lines) + ["}"]
    marked = [first + k for k, line in enumerate(body) if line.rstrip().endswith("//!") or "/*!*/" in line]
    return base + "\n".join(body) + "\n", marked


class Tree:
    """A temporary source tree."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.tmp.cleanup()


class StatementsTest(unittest.TestCase):
    def test_the_product_source_copied_alone_passes(self):
        with Tree() as tree:
            text, _ = with_form([])
            write(tree.root, BASE, text)
            self.assertEqual(check_file_writes.violations(tree.root), [])

    def test_names_each_write_added_alone_with_its_line(self):
        for form, opening in [(f, OPENING) for f in WRITES] + [(f, None) for f in FILE_SCOPE_WRITES]:
            with self.subTest(form=form), Tree() as tree:
                text, marked = with_form(form, opening)
                write(tree.root, BASE, text)
                found = check_file_writes.violations(tree.root)
                self.assertEqual([f.split(":")[:2] for f in found], [[BASE, str(n)] for n in marked], found)

    def test_passes_what_reads_touches_memory_or_goes_through_the_guard(self):
        for form in HARMLESS:
            with self.subTest(form=form), Tree() as tree:
                text, _ = with_form(form.split("\n"))
                write(tree.root, BASE, text)
                self.assertEqual(check_file_writes.violations(tree.root), [])

    def test_every_product_folder_and_suffix_is_read(self):
        with Tree() as tree:
            files = {
                "newlayer/writer.cpp": "QFile::remove(name);\n",
                "plan/a.hh": "QFile::remove(name);\n",
                "plan/b.hpp": "QFile::remove(name);\n",
                "view3d/c.inl": "QFile::remove(name);\n",
                "report/d.ipp": "QFile::remove(name);\n",
                "raster/e.cc": "QFile::remove(name);\n",
                "raster/f.cxx": "QFile::remove(name);\n",
                "tools/g.tcc": "QFile::remove(name);\n",
                "radar/generated_table": "// no suffix\nQFile::remove(name);\n",
                # Included under a suffix no compiler takes for C++.
                "profiledata/h.cpp": '#include "profiledata/table.data"\n',
                "profiledata/table.data": "QFile::remove(name);\n",
                # Not sources: a script, notes, the tests, the scripts.
                "radar/run_me": "#!/bin/sh\nrm -f x\n",
                "plan/notes.md": "QFile::remove(name);\n",
                "tests/plan/x_test.cpp": "QFile::remove(name);\n",
                "bench/bench_x.cpp": "QFile::remove(name);\n",
                "scripts/tool.py": "os.remove(name)\n",
            }
            for path, text in files.items():
                write(tree.root, path, text)
            found = check_file_writes.violations(tree.root)
            self.assertEqual(sorted(f.split(":")[0] for f in found), sorted([
                "newlayer/writer.cpp", "plan/a.hh", "plan/b.hpp", "view3d/c.inl", "report/d.ipp", "raster/e.cc",
                "raster/f.cxx", "tools/g.tcc", "radar/generated_table", "profiledata/table.data"]), found)
            self.assertEqual([f.split(":")[1] for f in found if f.startswith("radar/")], ["2"])

    def test_a_member_named_like_a_write_is_none(self):
        with Tree() as tree:
            write(tree.root, "plan/panel.h", "class TPanel {\n  bool open = false;\n  QString link;\n  void Show();\n};\n")
            write(tree.root, "plan/panel.cpp", '#include "plan/panel.h"\n'
                  "void TPanel::Show() {\n  if (open && !link.isEmpty()) return;\n"
                  "  ::remove(link.toUtf8().constData());\n  open = true;\n}\n")
            found = check_file_writes.violations(tree.root)
            self.assertEqual([f.split(":")[:2] for f in found], [["plan/panel.cpp", "4"]], found)

    def test_a_cut_counts_unless_its_receiver_is_declared_in_memory(self):
        # Members declared in a header the source includes, and one of the
        # same name declared otherwise in a header it does not include.
        with Tree() as tree:
            write(tree.root, "plan/panel.h", "class TPanel {\n  QString title_;\n  QByteArray raw_;\n"
                  "  QIODevice* device_ = nullptr;\n  TLogFile* log_ = nullptr;\n  void Tidy();\n};\n")
            write(tree.root, "plan/other.h", "struct TOther {\n  QFile* title_;\n};\n")
            write(tree.root, "plan/panel.cpp", '#include "plan/panel.h"\n'
                  "void TPanel::Tidy() {\n  title_.truncate(4);\n  raw_.resize(0);\n"
                  "  device_->resize(0);\n  log_->truncate(0);\n}\n")
            found = check_file_writes.violations(tree.root)
            self.assertEqual([f.split(":")[:2] for f in found], [["plan/panel.cpp", "5"], ["plan/panel.cpp", "6"]],
                             found)
            self.assertIn("empties or cuts what may be a file", found[0])

    def test_a_reviewed_helper_passes_only_from_a_reviewed_place(self):
        # (file, its text, the lines the check names): a reviewed call passes
        # in its own file only, and another call of the helper there fails.
        cases = [
            ("plan/kml_export.cpp", "DeleteFolderTree(files.Folder);\nDeleteFolderTree(other);\n", [2]),
            ("plan/tree_actions.cpp", "DeleteFolderTree(files.Folder);\n", [1]),
            ("project/acquisition_link.cpp",
             "if (StartProgram(program, arguments)) return true;\nStartProgram(program, {});\n", [2]),
            ("shell/splash_form.cpp", "ShellOpenUrl(QString::fromUtf16(ProductWebAddress));\nShellOpenUrl(url);\n",
             [2]),
            ("radar/radar_log.cpp",
             "OpenLogToWrite(file, true);\nOpenLogToWrite(file, false);\nOpenLogToWrite(other, true);\n", [3]),
            ("radar/ftp_backup.cpp", "DeleteOwnWorkFile(localFile);\nNoteOwnWorkFile(localFile);\n", [2]),
        ]
        for path, text, lines in cases:
            with self.subTest(path=path), Tree() as tree:
                write(tree.root, path, text)
                found = check_file_writes.violations(tree.root)
                self.assertEqual([f.split(":")[:2] for f in found], [[path, str(n)] for n in lines], found)
                self.assertIn("from a place not on the reviewed list", found[0])

    def test_the_guard_itself_writes(self):
        with Tree() as tree:
            write(tree.root, "platform/rtl/replacing_file.cpp", "fs::rename(a, b, ec);\nunlink(p);\n")
            write(tree.root, "platform/rtl/file_guard.cpp", "return file.open(mode | QIODevice::WriteOnly);\n")
            self.assertEqual(check_file_writes.violations(tree.root), [])

    def test_a_reviewed_statement_passes_only_as_reviewed(self):
        with Tree() as tree:
            write(tree.root, "platform/ipc/endpoint.cpp",
                  "  unlink(file.constData());\n  QFile::remove(other);\n  unlink(other.constData());\n")
            found = check_file_writes.violations(tree.root)
            self.assertEqual([f.split(":")[:2] for f in found],
                             [["platform/ipc/endpoint.cpp", "2"], ["platform/ipc/endpoint.cpp", "3"]], found)

    def test_the_program_fails_naming_the_file_and_line(self):
        with Tree() as tree, contextlib.redirect_stdout(io.StringIO()) as out, \
                contextlib.redirect_stderr(io.StringIO()):
            write(tree.root, "view3d/slices.cpp", "\n\nQFile::remove(name);\n")
            self.assertEqual(check_file_writes.main(["check_file_writes.py", tree.root]), 1)
            self.assertTrue(out.getvalue().startswith("view3d/slices.cpp:3: removes a file"), out.getvalue())
            write(tree.root, "view3d/slices.cpp", "DeleteFile(name);\n")
            self.assertEqual(check_file_writes.main(["check_file_writes.py", tree.root]), 0)


def product_command(build, source):
    """The compile command of the unit that builds source (repository-relative)
    as a word list, without its precompiled header, input and output."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    target = os.path.realpath(os.path.join(ROOT, source))
    for entry in commands:
        file = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        files = [file]
        if "/Unity/unity_" in file:
            with open(file) as unity:
                files = [os.path.realpath(line.split('"')[1]) for line in unity if line.startswith("#include")]
        if target in files:
            words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
            keep, skip = words[:1], False
            for w in words[1:]:
                if skip:
                    skip = False
                elif w in ("-o", "-c", "-include"):
                    skip = True
                elif not w.endswith(("-Winvalid-pch",)) and w != entry["file"]:
                    keep.append(w)
            return keep
    raise unittest.SkipTest(f"{source} is not in {build}/compile_commands.json")


class CompiledUnitsTest(unittest.TestCase):
    """Writes that no statement shows: the compiled unit still calls them."""

    def setUp(self):
        if not BUILD:
            self.skipTest("no --build folder given")
        self.command = product_command(BUILD, BASE)

    def compile(self, root, build, text, extra_flags=()):
        """Compiles text as BASE in root into build, and writes the build's
        compile commands."""
        write(root, BASE, text)
        obj = os.path.join(build, "unit.o")
        words = self.command + list(extra_flags) + ["-w", "-o", obj, "-c", os.path.join(root, BASE)]
        done = subprocess.run(words, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": build, "file": os.path.join(root, BASE),
                        "arguments": words}], f)

    def compiled(self, form, extra_flags=()):
        """(marked lines, findings) of the form added to BASE and compiled."""
        with Tree() as tree, tempfile.TemporaryDirectory() as build:
            text, marked = with_form(form, COMPILED_OPENING)
            self.compile(tree.root, build, text, extra_flags)
            return marked, check_file_writes.violations(tree.root, build)

    def test_names_the_line_of_each_write_only_the_compiled_unit_shows(self):
        # Each form calls another of Qt's functions, so one unit holds them
        # all (compiling is the slow part).
        form = [
            # A member of a value whose type no statement names.
            "QFileInfo(name).dir().remove(target);  //!",
            # Generic code's calls, made for a QFile elsewhere.
            "auto drop = [](auto* type, const QString& n) {",
            "  using F = std::remove_pointer_t<decltype(type)>;",
            "  return F::remove(n);  //!",
            "};",
            "drop(static_cast<QFile*>(nullptr), name);",
            "auto empty = [](auto* type, const QString& n) {",
            "  using F = std::remove_pointer_t<decltype(type)>;",
            "  return F::resize(n, 0);  //!",
            "};",
            "empty(static_cast<QFile*>(nullptr), name);",
            "QFile file(name);",
            "auto copier = [](auto& f, const QString& t) { return f.copy(t); };  //!",
            "copier(file, target);",
            "auto linker = [](auto& f, const QString& t) {",
            "  return f.link(t);  //!",
            "};",
            "linker(file, target);",
        ]
        # The statements alone see none of them.
        with Tree() as tree:
            text, marked = with_form(form, COMPILED_OPENING)
            write(tree.root, BASE, text)
            self.assertEqual(check_file_writes.violations(tree.root), [])
        marked, found = self.compiled(form)
        self.assertTrue(all("compiled unit calls" in f for f in found), found)
        self.assertEqual([f.split(":")[:2] for f in found], [[BASE, str(n)] for n in marked], found)

    def test_names_the_file_when_no_line_of_it_names_the_call(self):
        # A header outside the product that writes or starts a program for
        # it. Its function stays one of its own (noipa: never inlined, cloned
        # or folded into its caller) whatever the optimisation, so that the
        # check names it as the caller: the product unit's flags, unoptimised
        # and optimised.
        cases = [
            ("#include <unistd.h>\n[[gnu::noipa]] inline void Tidy(const char* p) { ::unlink(p); }\n",
             'Tidy("x");', "removes a file outside the file guard: the compiled unit calls unlink", "Tidy(char const*)"),
            ('#include "platform/ipc/start_program.h"\n'
             "[[gnu::noipa]] inline void Launch(const QString& p) { StartProgram(p, {}); }\n",
             "Launch(name);", "calls a reviewed helper from a place not on the reviewed list: the compiled unit "
             "calls StartProgram(QString const&, QList<QString> const&, QList<QString> const&, QString*)",
             "Launch(QString const&)"),
        ]
        for header, call, what, caller in cases:
            for level in (["-O0"], ["-O2"]):
                with self.subTest(call=call, level=level), tempfile.TemporaryDirectory() as headers:
                    write(headers, "elsewhere.h", header)
                    _, found = self.compiled([call], ["-include", os.path.join(headers, "elsewhere.h"), *level])
                    self.assertEqual(len(found), 1, found)
                    self.assertTrue(found[0].startswith(f"{BASE}: {what}"), found)
                    self.assertIn(f"(from {caller})", found[0])


class BuildTest(unittest.TestCase):
    """A build the check cannot read whole is an error, never a pass."""

    def unit(self, root, build, sources, obj="unit.o"):
        """The build's compile commands: one unit, obj, built from sources (a
        batch when more than one)."""
        file = os.path.join(root, sources[0])
        if len(sources) > 1:
            file = os.path.join(build, "Unity", "unity_0_cxx.cxx")
            write(build, file, "".join(f'#include "{os.path.join(root, p)}"\n' for p in sources))
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": build, "file": file, "command": f"c++ -o {obj} -c {file}"}], f)

    def test_a_unit_not_built_or_no_build_is_an_error(self):
        with Tree() as tree, tempfile.TemporaryDirectory() as build:
            text, _ = with_form([])
            write(tree.root, BASE, text)
            self.unit(tree.root, build, [BASE])
            with contextlib.redirect_stderr(io.StringIO()) as err:
                self.assertEqual(check_file_writes.main(["check", tree.root, "--build", build]), 1)
            self.assertIn("not built", err.getvalue())
            with self.assertRaises(check_file_writes.BuildError):
                check_file_writes.violations(tree.root, build)
            with self.assertRaises(check_file_writes.BuildError):
                check_file_writes.violations(tree.root, os.path.join(build, "nothing"))

    def test_a_source_changed_after_its_unit_was_built_is_an_error(self):
        with Tree() as tree, tempfile.TemporaryDirectory() as build:
            write(tree.root, BASE, "int a;\n")
            self.unit(tree.root, build, [BASE])
            write(build, "unit.o", "")
            later = os.path.getmtime(os.path.join(build, "unit.o")) + 10
            os.utime(os.path.join(tree.root, BASE), (later, later))
            with self.assertRaises(check_file_writes.BuildError) as raised:
                check_file_writes.violations(tree.root, build)
            self.assertIn("build before the check", str(raised.exception))

    def test_a_header_compiled_alone_is_no_unit_of_the_product(self):
        # The build's compile of each header on its own (headers_alone/)
        # holds no code of the product's units: neither read nor required,
        # also in a build folder inside the source tree.
        with Tree() as tree:
            build = os.path.join(tree.root, "build")
            os.makedirs(build)
            text, _ = with_form([])
            write(tree.root, BASE, text)
            alone = os.path.join(build, "headers_alone", "platform", "devices", "serial_devices.h.cpp")
            write(build, alone, '#include "platform/devices/serial_devices.h"\n')
            # The product's unit, built (an object of nothing); the header's, not.
            subprocess.run(["c++", "-x", "c++", "-c", "/dev/null", "-o", os.path.join(build, "unit.o")], check=True)
            with open(os.path.join(build, "compile_commands.json"), "w") as f:
                json.dump([{"directory": build, "file": os.path.join(tree.root, BASE),
                            "command": f"c++ -o unit.o -c {os.path.join(tree.root, BASE)}"},
                           {"directory": build, "file": alone, "command": f"c++ -o alone.o -c {alone}"}], f)
            self.assertEqual(check_file_writes.violations(tree.root, build), [])

    def test_the_guard_compiled_with_other_files_is_an_error(self):
        with Tree() as tree, tempfile.TemporaryDirectory() as build:
            write(tree.root, "platform/rtl/file_guard.cpp", "int a;\n")
            write(tree.root, "platform/rtl/ansi.cpp", "int b;\n")
            self.unit(tree.root, build, ["platform/rtl/file_guard.cpp", "platform/rtl/ansi.cpp"])
            write(build, "unit.o", "")
            with self.assertRaises(check_file_writes.BuildError) as raised:
                check_file_writes.violations(tree.root, build)
            self.assertIn("SKIP_UNITY_BUILD_INCLUSION", str(raised.exception))


if __name__ == "__main__":
    if "--build" in sys.argv:
        k = sys.argv.index("--build")
        BUILD = os.path.abspath(sys.argv[k + 1])
        del sys.argv[k:k + 2]
    unittest.main()
