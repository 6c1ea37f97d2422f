#!/usr/bin/env python3
"""Lays out the rows that bench/report.sh gathered as one markdown table.

    report.py ROWS.tsv [--cpu N] [--quick 0|1]"""
import argparse
import collections

BLOCK_US = 1024 / 48000.0 * 1e6     # one 1024-frame block at 48 kHz

ap = argparse.ArgumentParser()
ap.add_argument("rows")
ap.add_argument("--cpu", default="?")
ap.add_argument("--quick", default="0")
args = ap.parse_args()

blocks, sox, mp3, program = [], {}, [], []
threads = collections.defaultdict(list)
for line in open(args.rows):
    f = line.rstrip("\n").split("\t")
    if f[0] == "block":
        blocks.append(f[1:])
    elif f[0] == "sox":
        sox[f[1]] = f[2:]
    elif f[0] == "mp3":
        mp3.append(f[1:])
    elif f[0] == "program":
        program.append(f[1:])
    elif f[0] == "thread":
        threads[f[1]].append(f[2:])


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
for stages, cpu, seconds, steps, worst in program:
    what = {"reverbs": "Program: file source, \"Hall Reverb\" then \"Room Reverb\", Process Enable",
            "light": "Program: file source, \"Early Reverb\" then \"Plate Reverb\", Process Enable",
            }.get(stages, "Program: file source, both slots \"No Process\", Process Enable")
    busiest = ", ".join("%s %s %%" % (n, s) for n, s in threads[stages][:4])
    print("| %s | **%s %%** of one core over %.0f s | worst step %s ms (of %s steps, whole run) | | target < 5 %%; "
          "busiest threads: %s |" % (what, cpu, float(seconds), worst, steps, busiest))

print()
print("Stage rows: a fresh engine per row at 48 kHz, %s untimed warm-up blocks, then %s blocks timed one by one "
      "with the thread's CPU-time clock on core %s (time the core gave to other processes is not counted); the "
      "percentage is of the block's 21.3 ms. Rows with a comma are heavy presets from the stages' benchmarks; "
      "the chain runs the two heaviest default stages one after the other with the dispatcher's copy-back. "
      "Decoders: per-pass CPU time with start-up taken out, medians of the rounds. Program: utime + stime "
      "from /proc/PID/stat; the worst step is the program's own log line at shutdown.%s"
      % (warmup, n_blocks, args.cpu, " Quick mode: fewer blocks, rounds and seconds." if args.quick == "1" else ""))
