""""Plate Reverb" in the first slot leaves a decaying tail after every click:
a 48 kHz file of one click a second is played with and without it. Plain, the
output is silent between the clicks; with the plate (its defaults: "Nested",
0.4 s) each click is followed by sound whose level falls from one stretch of
the tail to the next, down to silence before the next click."""

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

rate = 48000
wav = zune2e.click_track(artefacts, rate, rate, rate // 10, dither=False)   # one click a second

# "Plate Reverb", once the blocks already queued play out.
plain, wet = zune2e.plain_then_stage(exe, artefacts, "plate", wav, 3, 4, settle=0.5)

# Stretches of the tail after each click, in ms, from the first echoes of the
# combs (56 ms at 48 kHz) on.
stretches = [(60, 150), (150, 250), (250, 400), (700, 900)]


def tails(data):
    """Per click in the analysed part: the RMS level in dB of each stretch."""
    left = data[rate // 2:, 0] + data[rate // 2:, 1]
    peaks = [i for i in range(1, len(left) - 1)
             if abs(left[i]) > 0.5 and abs(left[i]) >= abs(left[i - 1]) and abs(left[i]) >= abs(left[i + 1])]
    levels = []
    last = -rate
    for p in peaks:
        if p - last < rate // 2 or p + rate * 9 // 10 > len(left):
            continue
        last = p
        row = []
        for a, b in stretches:
            part = left[p + rate * a // 1000: p + rate * b // 1000]
            row.append(10 * np.log10(np.mean(part ** 2) + 1e-30))
        levels.append(row)
    return levels


plain_levels, wet_levels = tails(plain), tails(wet)
print("tail levels in dB per stretch", stretches)
print("plain:", [[round(v, 1) for v in row] for row in plain_levels])
print("plate:", [[round(v, 1) for v in row] for row in wet_levels])
if len(plain_levels) < 2 or len(wet_levels) < 2:
    zune2e.fail("too few clicks found")
if max(max(row) for row in plain_levels) > -100:
    zune2e.fail("the plain playback is not silent after its clicks")
for row in wet_levels:
    if row[0] < -70:
        zune2e.fail("no reverberation after a click")
    if not (row[0] > row[1] > row[2] > row[3]):
        zune2e.fail("the tail does not decay: %s" % row)
    if row[3] > row[0] - 40:
        zune2e.fail("the tail has not died away before the next click: %s" % row)
print("PASS")
