"""A local audio file as the source: a 44.1 kHz stereo WAV is picked in the
program's file chooser, played through "No Process" with processing enabled,
and recorded from JACK at 48 kHz. The recording must follow the file, bridged
block by block to the device rate, across the loop point."""
import os
import sys
import time

import numpy as np

import zune2e

exe, artefacts = sys.argv[1], sys.argv[2]
os.makedirs(artefacts, exist_ok=True)
wav = os.path.join(artefacts, "music.wav")
# 2.5 s: the 4 s recording crosses the loop point.
zune2e.run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
           "synth", "2.5", "sine", "200-3000", "sine", "700", "tremolo", "3", "60", "gain", "-8")
source, source_rate = zune2e.read_wav(wav)

program = zune2e.Program(exe, artefacts, "file")
try:
    program.wait_for_window()
    program.warm_up_clicks()
    program.choose_source_from_end(0)          # "Local Audio File"
    program.choose_file(wav)
    program.click(12, 250)                     # "Process Enable"; every slot stays "No Process"
    log = program.log_text()
    if "sampleRate = 44100 chnum = 2" not in log:
        zune2e.fail("the file was not loaded:\n" + log)

    time.sleep(1.0)
    data, rate = zune2e.record(os.path.join(artefacts, "file-recording.wav"), 4, zune2e.output_ports())
    program.screenshot("file-playing.png")
finally:
    program.kill()

print("recorded", len(data), "frames at", rate)
loop = zune2e.bridged_loop(source, source_rate, rate)
print("one pass of the file is", len(loop), "frames at the device rate")

# Every half second of the recording must sit exactly on the bridged file.
hop = rate // 2
checked = 0
for start in range(hop // 2, len(data) - hop, hop):
    seg = data[start:start + hop]
    if np.max(np.abs(seg)) < 1e-3:
        zune2e.fail("silence at %.2f s" % (start / rate))
    lag, c = zune2e.align(seg[:, 0], loop[:, 0])
    ref = np.roll(loop, -lag, axis=0)[:hop]
    err = np.max(np.abs(ref - seg))
    print("segment at %.2f s: loop offset %d, correlation %.5f, max error %.2e" % (start / rate, lag, c, err))
    if c < 0.999 or err > 1e-4:
        zune2e.fail("the recording does not follow the bridged file")
    checked += 1

if checked < 6:
    zune2e.fail("too little audio checked")
print("PASS")
