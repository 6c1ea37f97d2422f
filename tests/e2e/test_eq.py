""""EQ" in the first slot with its first band typed to 1000 Hz and +12 dB
raises that band of a noise file's recorded output by 12 dB (within 1 dB)
and leaves a band far from it alone."""
import os
import time

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

rate = 48000
rng = np.random.default_rng(7)
noise = rng.uniform(-0.1, 0.1, size=(4 * rate, 2))
raw = os.path.join(artefacts, "noise.f32")
wav = os.path.join(artefacts, "noise.wav")
noise.astype("<f4").tofile(raw)
zune2e.run("sox", "-t", "f32", "-r", str(rate), "-c", "2", raw, "-b", "24", wav)


program = zune2e.Program(exe, artefacts, "eq")
try:
    program.start_file_playback(wav)
    plain, _ = zune2e.record(os.path.join(artefacts, "eq-plain.wav"), 4, zune2e.output_ports())

    # The stage first: the dialog, centred on the window, covers the lists.
    program.choose_stage(0, 0, 6)            # "EQ" in the first slot, still flat
    dialog, border, top = program.open_panel(5)   # "EQ" button: its dialog


    def edit(x, text):
        zune2e.run("xdotool", "mousemove", "--window", dialog, str(border + x), str(top + 13))
        time.sleep(0.15)
        zune2e.run("xdotool", "click", "1")
        time.sleep(0.4)
        program.keys("ctrl+a")
        program.type_text(text)
        program.keys("Return")
        time.sleep(0.3)


    edit(226, "1000")                        # first band's "Center Freq.(Hz)"
    edit(352, "12")                          # its "Gain(dB)"
    time.sleep(0.5)
    program.screenshot("eq-dialog.png", window_only=False)

    time.sleep(1.0)
    wet, _ = zune2e.record(os.path.join(artefacts, "eq-wet.wav"), 4, zune2e.output_ports())
finally:
    program.kill()


def segments(data):
    """8192-frame Hann-windowed segments of both channels, half overlapping,
    leaving out any that holds a dropout (a loaded machine can miss a device
    callback): 256 frames in a row of silence."""
    n = 8192
    window = np.hanning(n)
    for ch in range(2):
        x = data[rate // 2:, ch]
        for s in range(0, len(x) - n, n // 2):
            seg = x[s:s + n]
            quiet = np.abs(seg) < 1e-6
            runs = np.convolve(quiet.astype(float), np.ones(256), mode="valid")
            if runs.max() >= 256:
                continue
            yield np.abs(np.fft.rfft(seg * window)) ** 2


def band_levels(data, bands):
    """Mean power in dB in each (lo, hi) band over the clean segments."""
    freqs = np.fft.rfftfreq(8192, 1.0 / rate)
    sums = [[] for _ in bands]
    for spec in segments(data):
        for k, (lo, hi) in enumerate(bands):
            sums[k].append(np.mean(spec[(freqs >= lo) & (freqs <= hi)]))
    if not sums[0]:
        zune2e.fail("no clean segment in the recording")
    return [10 * np.log10(np.mean(s)) for s in sums]


# The 8-12 kHz band, three octaves and more from 1 kHz, is the reference:
# measuring against it leaves the device's level and dropouts out.
bands = [(940, 1060), (8000, 12000)]
plain_1k, plain_far = band_levels(plain, bands)
wet_1k, wet_far = band_levels(wet, bands)
boost = (wet_1k - wet_far) - (plain_1k - plain_far)
print("gain at 1 kHz against 8-12 kHz: %.2f dB (8-12 kHz itself: %.2f dB)" % (boost, wet_far - plain_far))
if abs(boost - 12.0) > 1.0:
    zune2e.fail("the 1 kHz band rose by %.2f dB, not 12" % boost)
print("PASS")
