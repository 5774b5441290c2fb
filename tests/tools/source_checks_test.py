#!/usr/bin/env python3
"""The source checks of tools/ on tiny trees made in a temporary folder:
tools/private_names.py (private names repeated in a folder, macros left
defined) and tools/include_cycles.py (include cycles, includes that run up
the layers of the table).

    python3 tests/tools/source_checks_test.py
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")

LAYERS = """\
| target          | folders   | may call            |
|-----------------|-----------|---------------------|
| `veldra_base`   | base/     | GSL                 |
| `veldra_numeric`| numeric/  | base                |
| `veldra_ui`     | ui/       | all of the above    |
| `veldra`        | main.cpp  | ui                  |
"""


def make_tree(files):
    """A temporary project: {relative path: text}; returns its folder."""
    top = tempfile.TemporaryDirectory()
    for rel, text in files.items():
        path = os.path.join(top.name, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(textwrap.dedent(text))
    return top


def run(tool, *args):
    done = subprocess.run([sys.executable, os.path.join(TOOLS, tool), *args], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def run_cases(test, cases, absent=None):
    """Each case (name, files, expected status, texts the report must hold)
    through test.check; a passing report must not hold `absent`."""
    for name, files, status, texts in cases:
        with test.subTest(name):
            code, out = test.check(files)
            test.assertEqual(code, status, out)
            for text in texts:
                test.assertIn(text, out)
            if status == 0 and absent:
                test.assertNotIn(absent, out)


class PrivateNames(unittest.TestCase):
    def check(self, files):
        with make_tree(files) as top:
            return run("private_names.py", os.path.join(top, "src"))

    def test_cases(self):
        helper_a = """\
            #include "numeric/a.hpp"
            namespace {
            // Helper(int) would do in a comment: "Helper(" in a string too.
            int Helper(int x) { return x + 1; }
            constexpr int kLimit = 3;
            struct Work { int n; };
            }  // namespace
            int A(int x) { return Helper(x) + kLimit; }
            """
        cases = [
            # name, files, expected status, texts the report must hold
            ("distinct names", {"src/numeric/a.cpp": helper_a,
                                "src/numeric/b.cpp": "namespace {\nint Other() { return 2; }\n}\nint B() { return Other(); }\n"},
             0, []),
            ("a planted clash in one folder", {"src/numeric/a.cpp": helper_a,
                                               "src/numeric/b.cpp": "namespace {\nint Helper(int x) { return x; }\n}\n"},
             1, ["private name Helper in 2 files of numeric", "numeric/a.cpp:4", "numeric/b.cpp:2"]),
            ("a repeated constant and type", {"src/numeric/a.cpp": helper_a,
                                              "src/numeric/c.cpp": "namespace {\nconstexpr double kLimit = 1;\nenum class Work { kOne };\n}\n"},
             1, ["private name kLimit", "private name Work"]),
            ("static functions at file scope", {"src/base/a.cpp": "static void Trim(char* s) { *s = 0; }\n",
                                                "src/base/b.cpp": "template <class T>\nstatic T Trim(T v) { return v; }\n"},
             1, ["private name Trim in 2 files of base"]),
            ("the same name in two folders", {"src/numeric/a.cpp": helper_a, "src/base/a.cpp": helper_a}, 0, []),
            ("one alias, members of classes", {
                "src/ui/a.cpp": "namespace {\nusing Option = int;\n}\nvoid Search::Run() {}\n",
                "src/ui/b.cpp": "namespace {\nusing Option = int;\n}\nint Order::Run() { return 1; }\n"}, 0, []),
            ("two aliases of different types", {"src/ui/a.cpp": "namespace {\nusing Option = int;\n}\n",
                                                "src/ui/b.cpp": "namespace {\nusing Option = long;\n}\n"},
             1, ["private name Option"]),
            ("a macro left defined", {"src/ui/a.cpp": "#define TEXT(id) id\nint F() { return TEXT(1); }\n",
                                      "src/ui/b.cpp": "#define TWICE(x) 2 * x\nint G() { return TWICE(1); }\n#undef TWICE\n"},
             1, ["macro TEXT defined and not undefined: ui/a.cpp:1"]),
        ]
        run_cases(self, cases, absent=" files of ")

    def test_bad_use(self):
        self.assertEqual(run("private_names.py", "/no/such/folder")[0], 2)


class IncludeDirection(unittest.TestCase):
    def check(self, files, layers=LAYERS, extra=()):
        files = dict(files)
        if layers is not None:
            files["docs/architecture.md"] = layers
        with make_tree(files) as top:
            return run("include_cycles.py", os.path.join(top, "src"), *extra)

    def test_cases(self):
        down = {"src/base/a.hpp": "#pragma once\n", "src/numeric/n.hpp": '#include "base/a.hpp"\n',
                "src/ui/u.cpp": '#include "numeric/n.hpp"\n#include "base/a.hpp"\n',
                "src/main.cpp": '#include "ui/u.hpp"\n', "src/ui/u.hpp": "#pragma once\n",
                "src/link_check_main.cpp": "int main() { return 0; }\n"}
        cases = [
            ("every include downwards", down, 0, ["no upward include between the 4 layers"]),
            ("base includes numeric", {**down, "src/base/arrays.cpp": '#include "base/a.hpp"\n#include "numeric/n.hpp"\n'},
             1, ["upward include: base/arrays.cpp:2 includes numeric/n.hpp (base may not call numeric)"]),
            ("numeric includes ui", {**down, "src/numeric/m.hpp": '#include "ui/u.hpp"\n'},
             1, ["upward include: numeric/m.hpp:1 includes ui/u.hpp"]),
            ("a folder without a row", {**down, "src/extra/x.cpp": '#include "base/a.hpp"\n'},
             1, ["extra: no row in the layer table"]),
            ("a cycle in one layer", {**down, "src/base/a.hpp": '#include "base/b.hpp"\n', "src/base/b.hpp": '#include "base/a.hpp"\n'},
             1, ["cycle group 1: 2 units"]),
            # Angle brackets name the project's headers through the include
            # path as quotes do; headers outside the tree are not followed.
            ("base includes numeric in angle brackets",
             {**down, "src/base/arrays.cpp": '#include <vector>\n# include <numeric/n.hpp>\n'},
             1, ["upward include: base/arrays.cpp:2 includes numeric/n.hpp (base may not call numeric)"]),
            ("a cycle through angle brackets",
             {**down, "src/base/a.hpp": '#include <base/b.hpp>\n', "src/base/b.hpp": '#include "base/a.hpp"\n'},
             1, ["cycle group 1: 2 units"]),
            ("system headers and a header beside in angle brackets",
             {**down, "src/base/a.cpp": '#include <vector>\n#include <gsl/gsl_matrix.h>\n#include <a.hpp>\n'},
             0, ["no upward include between the 4 layers"]),
        ]
        run_cases(self, cases)

    def test_table_named_or_missing(self):
        files = {"src/base/a.cpp": '#include "numeric/n.hpp"\n', "src/numeric/n.hpp": "#pragma once\n"}
        self.assertEqual(self.check(files, layers=None)[0], 2)
        with make_tree({**files, "elsewhere/layers.md": LAYERS}) as top:
            code, out = run("include_cycles.py", os.path.join(top, "src"), "--layers",
                            os.path.join(top, "elsewhere", "layers.md"))
        self.assertEqual(code, 1, out)
        self.assertIn("upward include: base/a.cpp:1", out)


if __name__ == "__main__":
    unittest.main()
