""""Hall Reverb" in the first slot: a 48 kHz file holding one click every
3 seconds is played through the hall with its defaults, and the recorded tail
after each click decays with the panel's Decay (1.3 s) within 25 %, measured as
T30 (Schroeder backward integration, line through -5 .. -35 dB) over the whole
band and in the 1 kHz octave band, which lies between the two crossovers."""

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

rate = 48000
period = 3 * rate
decay = 1.3                                  # the panel's Decay ("Small Clear Hall")
wav = zune2e.click_track(artefacts, rate, period, 0, name="click", dither=False)

program = zune2e.Program(exe, artefacts, "hall")
try:
    program.start_file_playback(wav)
    # "Hall Reverb" in the first slot, once the blocks already queued play out.
    wet = zune2e.record_with_stage(program, "hall", 2, 8, settle=0.5)

    program.open_panel(1)                    # "Hall Reverb" button: its dialog
    program.screenshot("hall-dialog.png", window_only=False)
finally:
    program.kill()


def octave_band(x, centre, passes=3):
    """The one-octave band-pass (0 dB peak) applied `passes` times, through its
    frequency response on a zero-padded FFT: one pass's skirts would let the
    slower-decaying low band into the measurement."""
    n = 1
    while n < 2 * len(x):
        n *= 2
    w0 = 2 * np.pi * centre / rate
    alpha = np.sin(w0) * np.sinh(np.log(2) / 2 * w0 / np.sin(w0))
    b = np.array([alpha, 0.0, -alpha]) / (1 + alpha)
    a = np.array([1.0, -2 * np.cos(w0) / (1 + alpha), (1 - alpha) / (1 + alpha)])
    z = np.exp(-2j * np.pi * np.fft.rfftfreq(n))
    h = (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)
    return np.fft.irfft(np.fft.rfft(x, n) * h ** passes, n)[:len(x)]


def t30(x):
    energy = np.cumsum((x ** 2)[::-1])[::-1]
    if energy[0] <= 0:
        return float("nan")
    db = 10 * np.log10(np.maximum(energy, 1e-300) / energy[0])
    if db[-1] > -35:
        return float("nan")
    i5, i35 = int(np.argmax(db <= -5)), int(np.argmax(db <= -35))
    if i35 <= i5 + 1:
        return float("nan")
    slope = np.polyfit(np.arange(i5, i35) / rate, db[i5:i35], 1)[0]
    return -60.0 / slope


left = wet[:, 0]
peaks = []
i = 0
while i < len(left):
    if abs(left[i]) > 0.4:
        p = i + int(np.argmax(np.abs(left[i:i + 64])))
        peaks.append(p)
        i = p + rate
    else:
        i += 1
tail_start = rate // 20                      # past the click itself
broadband, band = [], []
for p in peaks:
    if p + period - rate // 10 > len(wet):
        continue
    segment = wet[p:p + period - rate // 10]
    for c in range(2):
        broadband.append(t30(segment[tail_start:, c]))
        band.append(t30(octave_band(segment[:, c], 1000.0)[tail_start:]))
print("clicks at", peaks)
print("T30 whole band:", np.round(broadband, 3))
print("T30 1 kHz band:", np.round(band, 3))
if not broadband:
    zune2e.fail("no click with a whole tail in the recording")
for name, values in (("whole band", broadband), ("1 kHz band", band)):
    t = float(np.median(values))
    if not abs(t - decay) <= 0.25 * decay:
        zune2e.fail("T30 %s %.3f s, the panel's Decay is %.1f s" % (name, t, decay))
print("PASS")
