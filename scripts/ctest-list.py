#!/usr/bin/env python3
"""Lists what a ctest selection holds in a build folder, from ctest's own JSON
listing (ctest --show-only=json-v1):

    ctest-list.py programs BUILD [ctest selection...]   the test programs, one a line
    ctest-list.py counts BUILD [ctest selection...]     each program and how many tests it has there

scripts/test.sh builds in the sanitizer builds only the programs that the
release build lists for a selection (a label, say), and checks afterwards that
every program ran there with as many tests as the release build lists: a test
program that a sanitizer build left out cannot then go unnoticed. Tests are
counted rather than named, since GoogleTest names some parameterised tests
after their parameters' bytes, which differ from build to build. GoogleTest's
stand-ins for programs that were not built (NAME_NOT_BUILT) are left out."""
import collections
import json
import os
import subprocess
import sys


def listing(build, selection):
    result = subprocess.run(["ctest", "--show-only=json-v1"] + selection, cwd=build,
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("ctest could not list the tests in %s: %s" % (build, result.stderr.strip()))
    return [t for t in json.loads(result.stdout).get("tests", []) if not t["name"].endswith("_NOT_BUILT")]


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("programs", "counts"):
        sys.exit(__doc__)
    what, build, selection = sys.argv[1], sys.argv[2], sys.argv[3:]
    counts = collections.Counter(os.path.basename(t["command"][0]) for t in listing(build, selection)
                                 if t.get("command"))
    for program in sorted(counts):
        print(program if what == "programs" else "%s %d" % (program, counts[program]))


if __name__ == "__main__":
    main()
