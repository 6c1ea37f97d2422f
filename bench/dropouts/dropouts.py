"""Dropout benchmark of the real program: a 44.1 kHz stereo tone file plays
through "No Process" on the 48 kHz JACK dummy device for a number of minutes
while the output is recorded; every run of silence longer than a few frames
is a gap. Prints the gaps per minute.

    dropouts.py EXE ARTEFACT_DIR MINUTES [CPUS]

CPUS (e.g. "6,7") pins the program to those cores, for runs where a load
generator keeps exactly those cores busy."""
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import zune2e  # noqa: E402

GAP_FRAMES = 16          # a 1 kHz tone never rests this long at 48 kHz
THRESHOLD = 1e-4

exe, artefacts, minutes = sys.argv[1], sys.argv[2], float(sys.argv[3])
cpus = sys.argv[4] if len(sys.argv) > 4 else ""
os.makedirs(artefacts, exist_ok=True)

wav = os.path.join(artefacts, "tone.wav")
zune2e.run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
           "synth", "30", "sine", "1000", "sine", "1500", "gain", "-6")

program = zune2e.Program(exe, artefacts, "dropouts")
if cpus:
    zune2e.run("taskset", "-a", "-p", "-c", cpus, str(program.proc.pid))
recording = os.path.join(artefacts, "recording.wav")
seconds = int(minutes * 60)
try:
    program.start_file_playback(wav)
    time.sleep(2.0)                 # warm-up: the output queue fills
    zune2e.record(recording, seconds + 2, zune2e.output_ports())
finally:
    program.kill()

info = zune2e.run("sox", "--i", "-r", recording).stdout.strip()
rate = int(float(info))
raw = recording + ".f32"
zune2e.run("sox", recording, "-t", "f32", "-e", "floating-point", "-b", "32", raw, timeout=600)
data = np.memmap(raw, dtype="<f4", mode="r").reshape(-1, 2)
data = data[2 * rate:2 * rate + seconds * rate]    # the recorder's ports are wired in its first second

quiet = np.all(np.abs(data) < THRESHOLD, axis=1).astype(np.int8)
edges = np.diff(np.concatenate(([0], quiet, [0])))
starts, ends = np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)
lengths = ends - starts
gaps = starts[lengths > GAP_FRAMES]
gap_lengths = lengths[lengths > GAP_FRAMES]
analysed = len(data) / rate
per_minute = np.bincount((gaps // (60 * rate)).astype(int), minlength=int(np.ceil(analysed / 60)))
os.remove(raw)

print("analysed %.1f s at %d Hz" % (analysed, rate))
print("gaps (silence > %d frames): %d, %.2f per minute" % (GAP_FRAMES, len(gaps), len(gaps) / (analysed / 60)))
print("per minute:", " ".join(str(n) for n in per_minute))
if len(gaps):
    print("longest gap: %d frames (%.1f ms); silent frames in gaps: %d"
          % (gap_lengths.max(), 1000.0 * gap_lengths.max() / rate, gap_lengths.sum()))
