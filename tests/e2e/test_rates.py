"""Files at 96, 88.2, 44.1 and 8 kHz play through "No Process" on the 48 kHz
JACK device, one after the other in one run of the program: each plays for
10 s without a gap after warm-up, at the right pitch on both channels."""
import os

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]

LEFT_HZ, RIGHT_HZ = 1000.0, 1500.0
RATES = [96000, 88200, 44100, 8000]
SECONDS = 10

program = zune2e.Program(exe, artefacts, "rates")
results = []
try:
    program.wait_for_window()
    program.warm_up_clicks()
    program.click(*zune2e.centre("processToggle"))  # "Process Enable": every slot "No Process"
    for rate in RATES:
        wav = os.path.join(artefacts, "tone-%d.wav" % rate)
        zune2e.run("sox", "-n", "-r", str(rate), "-c", "2", "-b", "16", wav,
                   "synth", "3", "sine", str(LEFT_HZ), "sine", str(RIGHT_HZ), "gain", "-6")
        program.choose_source_from_end(0)       # "Local Audio File"
        program.choose_file(wav)
        program.wait_for_log("sampleRate = %d chnum = 2" % rate)
        # One second more than analysed: the recorder's ports are wired one
        # after the other while it already runs, and the queue fills meanwhile.
        data, device_rate = zune2e.record(os.path.join(artefacts, "rates-%d.wav" % rate),
                                          SECONDS + 1, zune2e.output_ports())
        results.append((rate, data[device_rate:], device_rate))
    program.screenshot("rates-playing.png")
finally:
    program.kill()

failures = []
for rate, steady, device_rate in results:
    seconds = len(steady) / device_rate
    left = zune2e.dominant_frequency(steady[:, 0], device_rate)
    right = zune2e.dominant_frequency(steady[:, 1], device_rate)
    gap = max(zune2e.longest_silence(steady[:, 0]), zune2e.longest_silence(steady[:, 1]))
    print("%6d Hz: %.2f s analysed, left %.2f Hz, right %.2f Hz, longest silence %d frames"
          % (rate, seconds, left, right, gap))
    if seconds < SECONDS - 0.05:
        failures.append("%d Hz: only %.2f s recorded" % (rate, seconds))
    if abs(left / LEFT_HZ - 1) > 0.005 or abs(right / RIGHT_HZ - 1) > 0.005:
        failures.append("%d Hz: pitch off (left %.2f Hz, right %.2f Hz)" % (rate, left, right))
    if gap > 8:
        failures.append("%d Hz: a gap of %d frames" % (rate, gap))
    if np.max(np.abs(steady)) < 0.2:
        failures.append("%d Hz: output too quiet" % rate)
if failures:
    zune2e.fail("; ".join(failures))
print("PASS")
