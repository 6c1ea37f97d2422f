#!/usr/bin/env python3
"""Lists what a ctest selection holds in a build folder, from ctest's own JSON
listing (ctest --show-only=json-v1):

    ctest-list.py programs BUILD [ctest selection...]   the test programs, one a line
    ctest-list.py names BUILD [ctest selection...]      the test names, one a line

scripts/test.sh builds in the sanitizer builds only the programs that the
release build lists for a selection (a label, say), and checks afterwards that
every test the release build lists ran there too: a test program that a
sanitizer build left out cannot then go unnoticed. GoogleTest's stand-ins for
programs that were not built (NAME_NOT_BUILT) are left out of both lists."""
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
    if len(sys.argv) < 3 or sys.argv[1] not in ("programs", "names"):
        sys.exit(__doc__)
    what, build, selection = sys.argv[1], sys.argv[2], sys.argv[3:]
    tests = listing(build, selection)
    if what == "programs":
        values = {os.path.basename(t["command"][0]) for t in tests if t.get("command")}
    else:
        values = {t["name"] for t in tests}
    for value in sorted(values):  # in the C locale's order, as comm reads it
        print(value)


if __name__ == "__main__":
    main()
