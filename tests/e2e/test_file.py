"""A local audio file as the source: a 44.1 kHz stereo WAV is picked in the
program's file chooser, played through "No Process" with processing enabled,
and recorded from JACK at 48 kHz. The recording must follow the file, bridged
block by block to the device rate, across the loop point."""
import os

import zune2e

exe, artefacts = zune2e.arguments()[:2]
wav = os.path.join(artefacts, "music.wav")
# 2.5 s: the 4 s recording crosses the loop point.
zune2e.run("sox", "-r", "44100", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
           "synth", "2.5", "sine", "200-3000", "sine", "700", "tremolo", "3", "60", "gain", "-8")
source, source_rate = zune2e.read_wav(wav)

log, data, rate, xruns = zune2e.play_file_and_record(exe, artefacts, "file", wav)
if "sampleRate = 44100 chnum = 2" not in log:
    zune2e.fail("the file was not loaded:\n" + log)

print("recorded", len(data), "frames at", rate)
loop = zune2e.bridged_loop(source, source_rate, rate)
print("one pass of the file is", len(loop), "frames at the device rate")
zune2e.check_follows(data, rate, loop, xruns=xruns)
print("PASS")
