""""Mess Reverb" in the first slot leaves a decaying tail after every click:
a 48 kHz file of one click every two seconds is played with and without it;
with it the sound after each click falls away window by window, where the
plain playback is silent."""

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

rate = 48000
wav = zune2e.click_track(artefacts, rate, 4 * rate, slice(None, None, 2 * rate))   # a click every two seconds

# "Mess Reverb": the queued blocks play out, the tank fills and settles.
plain, wet = zune2e.plain_then_stage(exe, artefacts, "mess", wav, 5, 5, settle=3.0)


def tails(data):
    """Per click: the RMS level in dB of 100 ms windows starting 20, 300 and
    700 ms after it."""
    mono = 0.5 * (data[:, 0] + data[:, 1])
    peaks = []
    i = 1
    while i < len(mono) - 1:
        if abs(mono[i]) > 0.2 and abs(mono[i]) >= abs(mono[i - 1]) and abs(mono[i]) >= abs(mono[i + 1]):
            peaks.append(i)
            i += rate                        # one peak per click
        i += 1
    levels = []
    for p in peaks:
        if p + int(0.8 * rate) > len(mono):
            continue
        row = []
        for start_ms in (20, 300, 700):
            a = p + rate * start_ms // 1000
            w = mono[a:a + rate // 10]
            row.append(10 * np.log10(np.mean(w * w) + 1e-20))
        levels.append(row)
    return levels


plain_levels, wet_levels = tails(plain), tails(wet)
print("tail levels (dB at 20, 300, 700 ms), plain:", np.round(plain_levels, 1).tolist())
print("tail levels (dB at 20, 300, 700 ms), mess reverb:", np.round(wet_levels, 1).tolist())
if not plain_levels or not wet_levels:
    zune2e.fail("no clicks found")
# The 16-bit file carries sox's dither, about -99 dB.
floor = max(max(r) for r in plain_levels)
if floor > -85:
    zune2e.fail("the plain playback is not silent after its clicks")
for row in wet_levels:
    if row[0] < -60:
        zune2e.fail("no reverberation after a click: %s" % row)
    if not all(row[k] > row[k + 1] + 3 for k in range(2)):
        zune2e.fail("the tail does not decay: %s" % row)
    if row[-1] < floor + 6:
        zune2e.fail("the tail is not heard at 700 ms: %s" % row)
print("PASS")
