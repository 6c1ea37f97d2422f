"""An input device as the source: a JACK client plays 440 Hz left and 1 kHz
right into the program's capture input; the program's output is recorded and
must carry both tones on their own sides, without gaps after warm-up."""
import os
import subprocess
import time

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]
tone = os.path.join(artefacts, "capture-tone.wav")
zune2e.run("sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone,
           "synth", "30", "sine", "440", "sine", "1000", "gain", "-6")

program = zune2e.Program(exe, artefacts, "capture")
player = None
try:
    program.wait_for_window()
    program.warm_up_clicks()

    # "system" is the last device before "Local Audio File".
    program.choose_source_from_end(1)
    try:
        program.wait_for_log("Switched to input device: system", timeout=10)
    except RuntimeError:
        zune2e.fail("the system input was not chosen:\n" + program.log_text())

    player = subprocess.Popen(["jack-play", tone], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    play_ports = zune2e.wait_for_ports("jack-play", ":out_")
    ins = zune2e.input_ports()
    for i in range(2):
        zune2e.run("jack_disconnect", "system:capture_%d" % (i + 1), ins[i], check=False)
        zune2e.run("jack_connect", play_ports[i], ins[i])

    time.sleep(1.5)   # warm-up: rings fill, the output settles
    program.screenshot("capture-playing.png")
    data, rate = zune2e.record(os.path.join(artefacts, "capture-recording.wav"), 4, zune2e.output_ports())
finally:
    if player:
        player.kill()
    program.kill()

print("recorded", len(data), "frames at", rate)
if len(data) < rate * 3:
    zune2e.fail("recording too short")

steady = data[rate:]   # the recorder's ports are wired one after the other
left_f = zune2e.dominant_frequency(steady[:, 0], rate)
right_f = zune2e.dominant_frequency(steady[:, 1], rate)
print("left %.2f Hz, right %.2f Hz" % (left_f, right_f))
if abs(left_f - 440) > 4.4:
    zune2e.fail("left channel at %.2f Hz, expected 440 (a swap would show 1000)" % left_f)
if abs(right_f - 1000) > 10:
    zune2e.fail("right channel at %.2f Hz, expected 1000" % right_f)

gap = max(zune2e.longest_silence(steady[:, 0]), zune2e.longest_silence(steady[:, 1]))
print("longest run of silence after warm-up:", gap, "frames")
if gap > 8:
    zune2e.fail("a gap of %d frames in the output" % gap)
if np.max(np.abs(steady)) < 0.2:
    zune2e.fail("output too quiet")
print("PASS")
