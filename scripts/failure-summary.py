#!/usr/bin/env python3
"""Prints what failed in a test run: every failed test from the JUnit reports
that ctest wrote, with the end of its output, and the compiler and make errors
from the stage logs. scripts/test.sh calls it last, so that the tail of a CI
log names the failure."""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

OUTPUT_LINES = 40
ERROR_LINES = 30


def failed_tests(report):
    try:
        root = ElementTree.parse(report).getroot()
    except (ElementTree.ParseError, OSError) as error:
        print("  (unreadable report %s: %s)" % (report, error))
        return
    for case in root.iter("testcase"):
        if case.get("status") in ("fail", "notrun") or case.find("failure") is not None:
            output = case.findtext("system-out") or ""
            yield case.get("name"), case.get("status") or "fail", output


def main(logs):
    any_failure = False
    for report in sorted(glob.glob(os.path.join(logs, "*.xml"))):
        for name, status, output in failed_tests(report):
            any_failure = True
            print("-- %s: %s (%s)" % (os.path.basename(report)[:-4], name, status))
            for line in output.rstrip().splitlines()[-OUTPUT_LINES:]:
                print("   | " + line)

    error = re.compile(r"(error:|Error \d+|\*\*\* |CMake Error|undefined reference)")
    for log in sorted(glob.glob(os.path.join(logs, "*.log"))):
        with open(log, errors="replace") as f:
            errors = [line.rstrip() for line in f if error.search(line)]
        if errors:
            any_failure = True
            print("-- build errors in %s" % os.path.basename(log))
            for line in errors[-ERROR_LINES:]:
                print("   | " + line)

    if not any_failure:
        print("  no failed test or build error found in %s; see the stage output above" % logs)


if __name__ == "__main__":
    main(sys.argv[1])
