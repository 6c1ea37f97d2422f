""""EQ" in the first slot with its first band typed to 1000 Hz and +12 dB
raises that band of a noise file's recorded output by 12 dB (within 1 dB)
and leaves a band far from it alone."""
import os
import sys
import time

import numpy as np

import zune2e

exe, artefacts = sys.argv[1], sys.argv[2]
os.makedirs(artefacts, exist_ok=True)

rate = 48000
rng = np.random.default_rng(7)
noise = rng.uniform(-0.1, 0.1, size=(4 * rate, 2))
raw = os.path.join(artefacts, "noise.f32")
wav = os.path.join(artefacts, "noise.wav")
noise.astype("<f4").tofile(raw)
zune2e.run("sox", "-t", "f32", "-r", str(rate), "-c", "2", raw, "-b", "24", wav)


def find_dialog(title, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        ids = zune2e.run("xdotool", "search", "--name", "^%s$" % title, check=False).stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.2)
    zune2e.fail("no window titled " + title)


program = zune2e.Program(exe, artefacts, "eq")
try:
    program.start_file_playback(wav)
    plain, _ = zune2e.record(os.path.join(artefacts, "eq-plain.wav"), 4, zune2e.output_ports())

    # The stage first: the dialog, centred on the window, covers the lists.
    program.click(71, 290)                   # first "Audio Process Type" list
    time.sleep(0.4)
    program.keys(*(["Down"] * 6), "Return")  # "EQ", still flat
    time.sleep(0.5)
    if "combobox = 1,value = 6" not in program.log_text():
        zune2e.fail("EQ was not chosen:\n" + program.log_text())

    program.click(134, 206)                  # "EQ" button: its dialog
    dialog = find_dialog("EQ Parameters")
    time.sleep(1.0)
    width, height = program.window_geometry(dialog)
    border = (width - 560) // 2              # the panel is 560 x 338 under the title bar
    top = height - 338 - border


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


def band_level(data, lo, hi):
    """Mean power in dB between lo and hi Hz, averaged over 8192-point Hann
    windowed segments of both channels."""
    n = 8192
    window = np.hanning(n)
    freqs = np.fft.rfftfreq(n, 1.0 / rate)
    sel = (freqs >= lo) & (freqs <= hi)
    powers = []
    for ch in range(2):
        x = data[rate // 2:, ch]
        for s in range(0, len(x) - n, n // 2):
            spec = np.abs(np.fft.rfft(x[s:s + n] * window)) ** 2
            powers.append(np.mean(spec[sel]))
    return 10 * np.log10(np.mean(powers))


boost = band_level(wet, 970, 1030) - band_level(plain, 970, 1030)
far = band_level(wet, 8000, 12000) - band_level(plain, 8000, 12000)
print("gain at 1 kHz: %.2f dB, at 8-12 kHz: %.2f dB" % (boost, far))
if abs(boost - 12.0) > 1.0:
    zune2e.fail("the 1 kHz band changed by %.2f dB, not 12" % boost)
if abs(far) > 1.0:
    zune2e.fail("the 8-12 kHz band changed by %.2f dB" % far)
print("PASS")
