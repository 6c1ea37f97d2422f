"""The window appears with its title, and closing it ends the process with 0."""
import time

import zune2e

exe, artefacts = zune2e.arguments()[:2]
program = zune2e.Program(exe, artefacts, "smoke")
try:
    program.wait_for_window()
    program.screenshot("main-window.png")
    start = time.time()
    code = program.close()
    elapsed = time.time() - start
    print("exit code", code, "after", round(elapsed, 2), "s")
    if code != 0:
        zune2e.fail("exit code %s" % code)
    if elapsed > 5.0:
        zune2e.fail("took %.1f s to close" % elapsed)
finally:
    program.kill()
print("PASS")
