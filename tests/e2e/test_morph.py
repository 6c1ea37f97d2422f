""""VoiceMorph" in the first slot, its pitch slider dragged to +12 in the
"Voice Morph Parameters" dialog, shifts a 200 Hz harmonic tone up an octave:
measured by autocorrelation within 1024-sample stretches of the recording,
the fundamental is within 5 % of 400 Hz (and the plain playback at 200 Hz)."""
import os
import time

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

rate = 48000
t = np.arange(3 * rate) / rate
tone = sum(np.sin(2 * np.pi * 200 * k * t) / k for k in range(1, 6)) * 0.3
raw = os.path.join(artefacts, "tone200.f32")
wav = os.path.join(artefacts, "tone200.wav")
np.stack([tone, tone], axis=1).astype("<f4").tofile(raw)
zune2e.run("sox", "-t", "f32", "-r", str(rate), "-c", "2", raw, "-b", "16", wav)

# The panel's pitch row: its slider spans x 30 .. 260 at y 70 .. 90 of the panel.
PITCH_SLIDER_Y = 80
PITCH_SLIDER_LEFT = 30


def fundamental(x, lo=100.0, hi=1500.0):
    """Normalised autocorrelation: the shortest lag whose correlation is a
    local peak within 10 % of the best, refined by a parabola; 0 if nothing
    correlates."""
    lags = np.arange(int(rate / hi) - 1, int(np.ceil(rate / lo)) + 2)
    r = np.zeros(len(lags))
    for n, lag in enumerate(lags):
        a, b = x[:-lag], x[lag:]
        d = np.sqrt(np.dot(a, a) * np.dot(b, b))
        r[n] = np.dot(a, b) / d if d > 0 else 0.0
    best = r[1:-1].max()
    if best < 0.5:
        return 0.0
    for n in range(1, len(lags) - 1):
        if r[n] >= 0.9 * best and r[n] >= r[n - 1] and r[n] >= r[n + 1]:
            den = r[n - 1] - 2 * r[n] + r[n + 1]
            off = 0.5 * (r[n - 1] - r[n + 1]) / den if den != 0 else 0.0
            return rate / (lags[n] + off)
    return 0.0


def fundamentals(data):
    """f0 of each 1024-sample stretch of the left channel after the first second."""
    left = data[rate:, 0]
    return [fundamental(left[i:i + 1024]) for i in range(0, len(left) - 1024, 1024)]


program = zune2e.Program(exe, artefacts, "morph")
try:
    program.start_file_playback(wav)
    plain, _ = zune2e.record(os.path.join(artefacts, "morph-plain.wav"), 2.5, zune2e.output_ports())

    program.choose_stage(0, 0, 8)            # "VoiceMorph" in the first slot
    dialog, x0, y0 = program.open_panel(7)   # "Voice Morph" button: its dialog
    # Press on the pitch slider and drag far past its right end: +12.
    zune2e.run("xdotool", "mousemove", "--window", dialog, str(x0 + PITCH_SLIDER_LEFT + 100), str(y0 + PITCH_SLIDER_Y))
    time.sleep(0.2)
    zune2e.run("xdotool", "mousedown", "1")
    time.sleep(0.2)
    for step in range(1, 6):
        zune2e.run("xdotool", "mousemove", "--window", dialog, str(x0 + PITCH_SLIDER_LEFT + 100 + 60 * step),
                   str(y0 + PITCH_SLIDER_Y))
        time.sleep(0.1)
    zune2e.run("xdotool", "mouseup", "1")
    time.sleep(0.5)
    zune2e.run("import", "-window", dialog, os.path.join(artefacts, "morph-dialog.png"))

    shifted, _ = zune2e.record(os.path.join(artefacts, "morph-shifted.wav"), 3, zune2e.output_ports())
    program.screenshot("morph-playing.png")
finally:
    program.kill()

plain_f0, shifted_f0 = fundamentals(plain), fundamentals(shifted)
print("plain f0 per stretch:", ["%.1f" % f for f in plain_f0])
print("morphed f0 per stretch:", ["%.1f" % f for f in shifted_f0])
if len(plain_f0) < 10 or len(shifted_f0) < 20:
    zune2e.fail("too little audio recorded")


def share_near(values, target, tolerance=0.05):
    return sum(abs(f - target) <= tolerance * target for f in values) / len(values)


if share_near(plain_f0, 200.0, 0.01) < 0.9:
    zune2e.fail("the plain playback is not the 200 Hz tone")
near = share_near(shifted_f0, 400.0)
print("stretches within 5 %% of 400 Hz: %.0f %%" % (100 * near))
if near < 0.9:
    zune2e.fail("the morphed tone is not an octave up")
print("PASS")
