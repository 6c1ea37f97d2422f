"""Each list of the main window opens its pop-up, and the pop-up stays open,
when it is clicked after the window has drawn nothing for a while, as it does
with "No Audio" chosen: nothing moves then, not even the waveform.

Under X11, JUCE lets go of a window's drawing buffer once it has gone three
seconds without painting. The paint that makes a new one also sends the
window's bounds to the window manager again, which answers with a
ConfigureNotify; JUCE takes that for the user moving the window and closes the
open pop-up. The pointer is warped straight onto each list, so no hover on the
way repaints anything first, as happens when a user comes in from outside the
window."""
import time

import zune2e

exe, artefacts = zune2e.arguments()[:2]

# How long JUCE keeps a window's unused drawing buffer, with a margin.
IDLE_SECONDS = 3.0 + 1.5

# (what, its box in the window, clicked at its centre); row 0 of each is its
# current choice. The pop-up closes only when the window manager's answer
# comes after the pop-up has opened, most of the time but not always: each
# list is tried twice, so that a window that loses its pop-ups is caught.
LISTS = [
    ("the source list", "sourceCombo"),
    ("the first stage list", "stageCombo0"),
    ("the second stage list", "stageCombo1"),
] * 2

program = zune2e.Program(exe, artefacts, "idle-lists")
failures = []
try:
    program.wait_for_window()
    program.warm_up_clicks()
    for attempt, (what, box) in enumerate(LISTS):
        # The window must outlast the buffer's lifetime without a paint: the
        # wait is the condition itself, there is nothing to poll for.
        time.sleep(IDLE_SECONDS)
        try:
            menu = program.open_menu(*zune2e.centre(box))
        except RuntimeError as e:
            failures.append("%s after %.1f s idle: %s" % (what, IDLE_SECONDS, e))
            program.screenshot("idle-lists-%d.png" % attempt, window_only=False)
            continue
        print("%s opened its pop-up after %.1f s idle" % (what, IDLE_SECONDS))
        program.click_menu_row(menu, 0)
    code = program.close()
    if code != 0:
        failures.append("exit code %s on close" % code)
finally:
    program.kill()
if failures:
    zune2e.fail("; ".join(failures))
print("PASS")
