""""Early Reverb" in the first slot audibly changes the output: a 48 kHz file
of sparse clicks is played with and without it, and with it every click is
followed by a train of reflections where the plain playback is silent."""
import os
import time

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

rate = 48000
clicks = np.zeros((rate, 2))
clicks[::rate // 4] = 0.8            # four clicks a second, both channels
raw = os.path.join(artefacts, "clicks.f32")
wav = os.path.join(artefacts, "clicks.wav")
clicks.astype("<f4").tofile(raw)
zune2e.run("sox", "-t", "f32", "-r", str(rate), "-c", "2", raw, "-b", "16", wav)

program = zune2e.Program(exe, artefacts, "early")
try:
    program.start_file_playback(wav)
    plain, _ = zune2e.record(os.path.join(artefacts, "early-plain.wav"), 3, zune2e.output_ports())

    program.choose_stage(0, 0, 1)            # "Early Reverb" in the first slot
    time.sleep(0.5)                          # the reverb's tail reaches the output
    wet, _ = zune2e.record(os.path.join(artefacts, "early-wet.wav"), 3, zune2e.output_ports())
    program.screenshot("early-playing.png")

    program.click(46, 169)                   # "Early Reverb" button: its dialog
    zune2e.wait_until(lambda: program.stable_window("^EarlyReg Parameter$"), 10, "the dialog did not open")
    program.screenshot("early-dialog.png", window_only=False)
finally:
    program.kill()


def reflections(data):
    """Per click in the analysed part: the number of samples between 2 ms and
    150 ms after it that carry sound."""
    left = data[rate:, 0]
    peaks = [i for i in range(1, len(left) - 1)
             if abs(left[i]) > 0.3 and abs(left[i]) >= abs(left[i - 1]) and abs(left[i]) >= abs(left[i + 1])]
    counts = []
    last = -rate
    for p in peaks:
        if p - last < rate // 8 or p + rate // 6 > len(left):
            continue
        last = p
        tail = left[p + rate * 2 // 1000: p + rate * 150 // 1000]
        counts.append(int(np.sum(np.abs(tail) > 1e-3)))
    return counts


plain_counts, wet_counts = reflections(plain), reflections(wet)
print("sounding samples after each click, plain:", plain_counts)
print("sounding samples after each click, early reverb:", wet_counts)
if len(plain_counts) < 4 or len(wet_counts) < 4:
    zune2e.fail("too few clicks found")
if max(plain_counts) != 0:
    zune2e.fail("the plain playback is not clean after its clicks")
if min(wet_counts) < 50:
    zune2e.fail("no reflections after the clicks")
print("PASS")
