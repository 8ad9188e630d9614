#!/usr/bin/env python3
"""The file-write check names every way of making, emptying, removing or
renaming a file outside the file guard, with its file and line, and nothing
that goes through the guard."""

import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "check_file_writes", os.path.join(HERE, "..", "..", "scripts", "check_file_writes.py"))
check_file_writes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_file_writes)


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


class CheckFileWritesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_names_each_raw_write_outside_the_guard(self):
        raw = [
            "TFileStream f(name, fmCreate);",
            "TFileStream f(name, exists ? fmOpenReadWrite : fmCreate);",
            "if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;",
            "file.open(QIODevice::Append);",
            "QSaveFile file(name);",
            "QFile::remove(name);",
            "QFile::rename(a, b);",
            "QFile::copy(a, b);",
            "file.remove();",
            "file.rename(other);",
            "QDir(folder).removeRecursively();",
            "std::filesystem::remove(path);",
            "fs::rename(a, b, ec);",
            "std::filesystem::copy_file(a, b, error);",
            "::unlink(path);",
            "unlink(path.constData());",
            "std::rename(a.constData(), b.constData());",
            "int fd = open(path, O_WRONLY | O_TRUNC);",
            "int fd = creat(path, 0644);",
            "std::ofstream out(path);",
            "FILE* f = fopen(path, \"w\");",
            "zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &code);",
            "image.save(fileName, \"PNG\");",
            "printer.setOutputFileName(name);",
        ]
        source = "\n".join("  " + line for line in raw) + "\n"
        write(self.root, "plan/writer.cpp", source)
        found = check_file_writes.violations(self.root)
        self.assertEqual([f.split(":")[1] for f in found], [str(n) for n in range(1, len(raw) + 1)], found)
        for f in found:
            self.assertTrue(f.startswith("plan/writer.cpp:"), f)

    def test_passes_the_guarded_ways_and_what_touches_no_file(self):
        write(self.root, "radar/ok.cpp", "\n".join([
            "// QFile::remove(name) in a comment, and fmCreate too",
            "WriteFileReplacing(name, write);",
            "TFileStream stream(file.TempName(), fmOpenReadWrite);",
            "OpenDataFileStream(file.TempName(), fmCreate);",
            "if (!OpenFileToWrite(file, QIODevice::Append)) return;",
            "download.mode = QIODevice::Truncate;",
            "if (mode != fmCreate && !exists) throw;",
            "DeleteFile(name); RenameFile(a, b);",
            "QBuffer buffer(&bytes); buffer.open(QIODevice::WriteOnly);",
            "text.truncate(250); list.remove(0); painter.save();",
            "image.save(&buffer, \"PNG\");",
            "const char* s = \"QFile::remove(x)\";",
            "int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);",
        ]) + "\n")
        # The guard itself, and the tests, which make the files the programs find.
        write(self.root, "platform/rtl/replacing_file.cpp", "fs::rename(a, b, ec);\n")
        write(self.root, "tests/plan/x_test.cpp", "QFile::remove(name);\n")
        self.assertEqual(check_file_writes.violations(self.root), [])

    def test_a_reviewed_line_passes_only_as_reviewed(self):
        write(self.root, "platform/ipc/endpoint.cpp",
              "  unlink(file.constData());\n  QFile::remove(other);\n")
        found = check_file_writes.violations(self.root)
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith("platform/ipc/endpoint.cpp:2:"), found)

    def test_the_program_fails_naming_the_file_and_line(self):
        write(self.root, "view3d/slices.cpp", "\n\nQFile::remove(name);\n")
        self.assertEqual(check_file_writes.main(["check_file_writes.py", self.root]), 1)
        write(self.root, "view3d/slices.cpp", "DeleteFile(name);\n")
        self.assertEqual(check_file_writes.main(["check_file_writes.py", self.root]), 0)


if __name__ == "__main__":
    unittest.main()
