#!/usr/bin/env python3
"""Lays out the rows that bench/report.sh gathered as one markdown table.

    report.py ROWS.tsv [--cpu N] [--quick 0|1]"""
import argparse
import statistics

BLOCK_US = 1024 / 48000.0 * 1e6     # one 1024-frame block at 48 kHz

ap = argparse.ArgumentParser()
ap.add_argument("rows")
ap.add_argument("--cpu", default="?")
ap.add_argument("--quick", default="0")
args = ap.parse_args()

blocks, sox, mp3, mp3load, program = [], {}, [], [], []
for line in open(args.rows):
    f = line.rstrip("\n").split("\t")
    if f[0] == "block":
        blocks.append(f[1:])
    elif f[0] == "sox":
        sox[f[1]] = f[2:]
    elif f[0] == "mp3":
        mp3.append(f[1:])
    elif f[0] == "mp3load":
        mp3load.append(f[1:])
    elif f[0] == "program":
        program.append(f[1:] + [[]])
    elif f[0] == "thread":
        # A run's threads follow its own program line.
        program[-1][-1].append(f[2:])


def cost(us):
    return "%.0f µs (%.2f %%)" % (us, 100.0 * us / BLOCK_US) if us >= 10 else "%.1f µs (%.3f %%)" % (us, 100.0 * us / BLOCK_US)


print("| measurement | mean | worst | × real time, mean (worst) | compared with |")
print("|---|---|---|---|---|")
n_blocks = warmup = "?"
for name, mean, worst, p99, n_blocks, warmup in blocks:
    mean, worst, p99 = float(mean), float(worst), float(p99)
    ref = ""
    if name in sox:
        ours, effect, audio = (float(x) for x in sox[name])
        ref = "sox `reverb`, same 30 s input: %.0f× real time against our %.0f×; sox / ours **%.2f**" % (
            audio / effect, audio / ours, effect / ours)
    label = "Chain: " + name if " then " in name else name
    print("| %s | %s | %s (99th pct. %.0f µs) | %.0f× (%.0f×) | %s |" % (
        label, cost(mean), cost(worst), p99, BLOCK_US / mean, BLOCK_US / worst, ref))
names = {"layer3_44100_192k.mp3": "MP3 decode: layer III, 44.1 kHz, 192 kbps",
         "layer2_44100_256k.mp2": "MP3 decode: layer II, 44.1 kHz, 256 kbps",
         "mpeg2_layer3_22050_64k.mp3": "MP3 decode: MPEG-2 layer III, 22.05 kHz, 64 kbps"}
for name, seconds, ours, mpg123, ffmpeg, ff_med, ff_best, mp_med, mp_best in mp3:
    seconds, ours = float(seconds), float(ours)
    print("| %s (%.0f s file) | %.1f ms per pass | | %.0f× | `ffmpeg -threads 1` %.1f ms: ours **%.2f×** faster (best %.2f×); "
          "`mpg123` %.1f ms: **%.2f×** (best %.2f×) |" % (
              names.get(name, name), seconds, ours, seconds * 1e3 / ours, float(ffmpeg), float(ff_med), float(ff_best),
              float(mpg123), float(mp_med), float(mp_best)))
loads = {"layer3_44100_192k.mp3": "MP3 whole load, fresh memory: layer III, 44.1 kHz, 192 kbps",
         "layer2_44100_256k.mp2": "MP3 whole load, fresh memory: layer II, 44.1 kHz, 256 kbps",
         "mpeg2_layer3_22050_64k.mp3": "MP3 whole load, fresh memory: MPEG-2 layer III, 22.05 kHz, 64 kbps"}
for name, seconds, ours, mpg123, ffmpeg, ff_med, ff_best, mp_med, mp_best, reused in mp3load:
    seconds, ours, reused = float(seconds), float(ours), float(reused)
    print("| %s (%.0f s file) | %.1f ms per pass | | %.0f× | `ffmpeg -threads 1` %.1f ms: ours **%.2f×** faster (best %.2f×); "
          "`mpg123` %.1f ms: **%.2f×** (best %.2f×); the same load into reused memory %.1f ms (fresh / reused %.2f) |" % (
              loads.get(name, name), seconds, ours, seconds * 1e3 / ours, float(ffmpeg), float(ff_med), float(ff_best),
              float(mpg123), float(mp_med), float(mp_best), reused, ours / reused))
# Runs of one set-up, in the order they ran; the set-up's figure is their median.
runs = {}
for label, cpu, seconds, steps, worst, rate, busy in program:
    runs.setdefault(label, []).append((float(cpu), float(seconds), int(steps), float(worst), busy, rate))


def display(rates):
    """What the display's rate was while the runs of one row ran."""
    named = []
    for rate in dict.fromkeys(rates):
        try:
            hz = float(rate)
        except ValueError:
            named.append("a display whose refresh rate xrandr could not read")
            continue
        named.append("a display at %.0f Hz" % hz if hz > 0 else
                     "a display that reports no refresh rate (JUCE's vertical-blank timer then runs at 100 Hz)")
    return " / ".join(named)


for label, measured in runs.items():
    stages = label.split("-")[0]
    what = {"reverbs": "file source, \"Hall Reverb\" then \"Room Reverb\"",
            "light": "file source, \"Early Reverb\" then \"Plate Reverb\"",
            }.get(stages, "file source, both slots \"No Process\"")
    what = "Program: %s, Process Enable, on %s" % (what, display(m[5] for m in measured))
    median = statistics.median(m[0] for m in measured)
    if len(measured) > 1:
        cpu = "**%.2f %%** of one core, median of %d runs of %.0f s (%s)" % (
            median, len(measured), measured[0][1], ", ".join("%.2f" % m[0] for m in measured))
    else:
        cpu = "**%.2f %%** of one core over %.0f s" % (median, measured[0][1])
    worst = max(m[3] for m in measured)
    steps = sum(m[2] for m in measured)
    # The busiest threads of the run nearest the median.
    nearest = min(range(len(measured)), key=lambda k: abs(measured[k][0] - median))
    busiest = ", ".join("%s %s %%" % (n, s) for n, s in measured[nearest][4][:4])
    aim = "for comparison" if label.endswith("-norate") else "target < 5 %"
    print("| %s | %s | worst step %.3f ms (of %d steps, whole runs) | | %s; busiest threads: %s |" % (
        what, cpu, worst, steps, aim, busiest))

print()
# With the MP3 rows alone (report.sh --only mp3) only the decoders' sentences apply.
stages = ("Stage rows: a fresh engine per row at 48 kHz, %s untimed warm-up blocks, then %s blocks timed one by one "
          "with the thread's CPU-time clock on core %s (time the core gave to other processes is not counted); the "
          "percentage is of the block's 21.3 ms. Rows with a comma are heavy presets from the stages' benchmarks; "
          "the chain runs the two heaviest default stages one after the other with the dispatcher's copy-back. "
          % (warmup, n_blocks, args.cpu)) if blocks else ""
program_note = (" Program: utime + stime from /proc/PID/stat, under a virtual display that is given a 60 Hz mode as a "
                "monitor has, or none where the row says so; the worst step is the program's own log line at shutdown."
                if program else "")
print(stages + "Decoders: per-pass CPU time with start-up taken out, medians of the rounds; \"MP3 decode\" rows are the "
      "decoder alone into 16-bit samples, in memory that earlier passes touched, and \"MP3 whole load\" rows are the "
      "program's file load (read, decode, fill the float play buffer, first block) into fresh memory every pass, "
      "which is what a user waits for." + program_note
      + (" Quick mode: fewer blocks, rounds and seconds." if args.quick == "1" else ""))
