""""Room Reverb" in the first slot turns each click of a looped impulse file
into a decaying tail: a 48 kHz file with one click every 2 s is played with
and without it. Without it the click is followed by silence; with it the
click is followed by sound that falls, window by window, by more than 20 dB
within a second. While it runs the engine prints its trace line."""
import os
import time

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

rate = 48000
wav = zune2e.click_track(artefacts, rate, 2 * rate, 0, name="impulse", dither=False)   # a click every 2 s

TRACE = ("kolvet DSP run : para - dryLevel=0.800000, earlyLevel=0.100000, "
         "early_send=0.200000, lateLevel=0.200000")

program = zune2e.Program(exe, artefacts, "room")
try:
    program.start_file_playback(wav)
    plain, _ = zune2e.record(os.path.join(artefacts, "room-plain.wav"), 4, zune2e.output_ports())
    if TRACE in program.log_text():
        zune2e.fail("the room engine ran before it was chosen")

    mark = program.log_mark()
    program.choose_stage(0, 0, 4)            # "Room Reverb" in the first slot
    program.wait_for_log(TRACE, since=mark)  # the engine runs
    time.sleep(0.5)                          # the blocks already queued play out
    wet, _ = zune2e.record(os.path.join(artefacts, "room-wet.wav"), 5, zune2e.output_ports())
    program.screenshot("room-playing.png")

    program.open_panel(3)                    # "Room Reverb" button: its dialog
    program.screenshot("room-dialog.png", window_only=False)
    log = program.log_text()
finally:
    program.kill()

if TRACE not in log:
    zune2e.fail("no trace line from the room engine")

WINDOWS_MS = [(5, 100), (100, 300), (300, 600), (600, 1000)]


def tails(data):
    """Per click followed by at least a second of recording: the mean power
    (dB) of the left channel in each window after it."""
    left = data[:, 0]
    peaks = [i for i in range(1, len(left) - 1)
             if abs(left[i]) > 0.3 and abs(left[i]) >= abs(left[i - 1]) and abs(left[i]) >= abs(left[i + 1])]
    result = []
    last = -rate
    for p in peaks:
        if p - last < rate or p + rate > len(left):
            continue
        last = p
        levels = []
        for start, end in WINDOWS_MS:
            part = left[p + rate * start // 1000: p + rate * end // 1000]
            levels.append(10 * np.log10(np.mean(part * part) + 1e-20))
        result.append(levels)
    return result


plain_tails, wet_tails = tails(plain), tails(wet)
print("tail levels (dB) after each click, plain:", [[round(x, 1) for x in t] for t in plain_tails])
print("tail levels (dB) after each click, room reverb:", [[round(x, 1) for x in t] for t in wet_tails])
if not plain_tails or not wet_tails:
    zune2e.fail("no click with a second of recording after it")
if max(max(t) for t in plain_tails) > -120:
    zune2e.fail("the plain playback is not silent after its clicks")
for t in wet_tails:
    if t[0] < -75:
        zune2e.fail("no reverberation after a click")
    if any(b >= a for a, b in zip(t, t[1:])):
        zune2e.fail("the tail does not decay window by window")
    if t[-1] > t[0] - 20:
        zune2e.fail("the tail falls by less than 20 dB within a second")
print("PASS")
