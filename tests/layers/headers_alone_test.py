#!/usr/bin/env python3
"""The build's compile of every header on its own (cmake/GprHeadersAlone.cmake)
fails on a header that needs what another include brought before it, or that
has no include guard, naming each such header and no other; the ordinary
build of the same library, where each header comes after others, passes.

A small project in a temporary folder uses the build's own CMake functions:
a library made by gpr_library, and headers no library lists.

Usage: headers_alone_test.py [unittest options]
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

TOP = """cmake_minimum_required(VERSION 3.25)
project(HeadersAloneSample LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
include({root}/cmake/GprTargets.cmake)
include({root}/cmake/GprHeadersAlone.cmake)
add_subdirectory(profiledata)
gpr_check_headers_alone()
"""

FILES = {
    "profiledata/CMakeLists.txt": "gpr_library(profiledata)\n",
    # Stands alone.
    "profiledata/whole.h": "#pragma once\n#include <vector>\nstruct TWhole { std::vector<int> Values; };\n",
    # Needs <vector>, which the library's own file includes before it.
    "profiledata/needs_vector.h": "#pragma once\nstruct TNeedsVector { std::vector<int> Values; };\n",
    # Needs a declaration another header gives.
    "profiledata/needs_whole.h": "#pragma once\nstruct TNeedsWhole { TWhole* Whole = nullptr; };\n",
    # No include guard: included twice, its type is defined twice.
    "profiledata/no_guard.h": "struct TNoGuard { int Value = 0; };\n",
    "profiledata/uses.cpp": '#include "profiledata/whole.h"\n#include "profiledata/needs_vector.h"\n'
                            '#include "profiledata/needs_whole.h"\n#include "profiledata/no_guard.h"\n'
                            "int Count(const TNeedsVector& v) { return int(v.Values.size()); }\n",
    # Headers no library lists: one that stands alone, one that does not.
    "shell/fine.h": "#pragma once\n#include \"profiledata/whole.h\"\ninline int Size(const TWhole& w) "
                    "{ return int(w.Values.size()); }\n",
    "shell/needs_string.h": "#pragma once\ninline std::string Name() { return \"x\"; }\n",
}

# The headers that do not stand alone.
BROKEN = ["profiledata/needs_vector.h", "profiledata/needs_whole.h", "profiledata/no_guard.h",
          "shell/needs_string.h"]


class HeadersAloneTest(unittest.TestCase):
    def setUp(self):
        for tool in ("cmake", "ninja"):
            if not shutil.which(tool):
                self.fail(f"{tool} is needed to build the sample")
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.source = os.path.join(self.tmp.name, "source")
        for path, text in dict(FILES, **{"CMakeLists.txt": TOP.format(root=ROOT)}).items():
            full = os.path.join(self.source, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)

    def build(self, build, *args):
        """(exit status, output) of a build in build."""
        done = subprocess.run(["cmake", "--build", build, *args, "--", "-k", "0"], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def configure(self, name, *options):
        build = os.path.join(self.tmp.name, name)
        done = subprocess.run(["cmake", "-S", self.source, "-B", build, "-G", "Ninja", "-DGPR_PCH=OFF", *options],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return build

    def failed_headers(self, output):
        """The headers whose compile alone failed, by the build's FAILED lines."""
        return sorted(re.findall(r"^FAILED: .*?headers_alone/(.+?\.h)\.cpp\.o", output, re.M))

    def test_names_each_header_that_does_not_stand_alone(self):
        build = self.configure("default")
        status, output = self.build(build)
        self.assertEqual(status, 0, output)  # the library and the default build see nothing wrong
        status, output = self.build(build, "--target", "headers_alone")
        self.assertNotEqual(status, 0, output)
        self.assertEqual(self.failed_headers(output), BROKEN, output)
        # The compiler names the header as the place of its error.
        for header in BROKEN:
            self.assertRegex(output, rf"In file included from [^\n]*headers_alone/{re.escape(header)}\.cpp:[12]")
        self.assertRegex(output, r"redefinition of .struct TNoGuard.")

    def test_the_option_makes_every_build_check_them(self):
        build = self.configure("every", "-DGPR_HEADERS_ALONE=ON")
        status, output = self.build(build)
        self.assertNotEqual(status, 0, output)
        self.assertEqual(self.failed_headers(output), BROKEN, output)


if __name__ == "__main__":
    unittest.main()
