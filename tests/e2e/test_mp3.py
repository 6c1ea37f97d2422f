"""An MP3 file picked in the window's chooser plays through the program's own
decoder: the path is logged as loaded, and the recording follows an
independent decoder's output of the same file (committed as a reference),
bridged to the device rate."""
import os
import shutil

import zune2e

exe, artefacts = zune2e.arguments()[:2]
fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
mp3 = os.path.join(artefacts, "song.mp3")
shutil.copyfile(os.path.join(fixtures, "song.mp3"), mp3)
reference, reference_rate = zune2e.read_wav(os.path.join(fixtures, "song-reference.flac"))

log, data, rate, xruns = zune2e.play_file_and_record(exe, artefacts, "mp3", mp3)
if mp3 not in log or "sampleRate = 44100 chnum = 2 numSamples = %d" % len(reference) not in log:
    zune2e.fail("the MP3 was not loaded whole:\n" + log)

print("recorded", len(data), "frames at", rate)
loop = zune2e.bridged_loop(reference, reference_rate, rate)
# The two decoders may differ by a few 16-bit steps.
zune2e.check_follows(data, rate, loop, correlation=0.999, max_error=2e-3, xruns=xruns)
print("PASS")
