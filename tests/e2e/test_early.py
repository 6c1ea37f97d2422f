""""Early Reverb" in the first slot audibly changes the output: a 48 kHz file
of sparse clicks is played with and without it, and with it every click is
followed by a train of reflections where the plain playback is silent."""

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

rate = 48000
wav = zune2e.click_track(artefacts, rate, rate, slice(None, None, rate // 4))   # four clicks a second

# "Early Reverb": its tail reaches the output before the recording.
plain, wet = zune2e.plain_then_stage(exe, artefacts, "early", wav, 1, 3, settle=0.5)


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
