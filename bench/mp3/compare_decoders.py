#!/usr/bin/env python3
"""Times whole-file decoding by this decoder, mpg123 and ffmpeg, fairly.

Called by run_vs_ffmpeg.sh (which makes the files); usable alone:

  compare_decoders.py --ours BUILD/bench/mp3/mp3_decode_passes [--cpu N] [--rounds R] FILE...

Fairness rules:
- each tool decodes the whole file to 16-bit samples in memory: ours through
  mp3DecodeBuffer (container work and the growing sample block included), mpg123 with
  -t (decode, no output), ffmpeg with -threads 1 and the null muxer (16-bit PCM);
- each tool's start-up (process start, probing, reading the file) is taken out: a one-pass
  run and a ten-pass run are timed (ten files on mpg123's command line, -stream_loop 9 for
  ffmpeg, ten passes for ours), and the per-pass time is their difference divided by nine;
  no figure quoted below contains a start-up;
- the tools are interleaved: every round times each tool once, in an order that rotates
  from round to round, so a change in machine load hits all of them alike;
- every process is pinned to the same core, and what is timed is its CPU time (user and
  system), so that other load on a shared machine does not count against one tool;
- medians over the rounds are reported, and best passes beside them (the fastest ten-pass
  run against the fastest one-pass run).
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys

PASSES = 10


def tool_commands(tool, path, passes, ours):
    if tool == 'ours':
        return [ours, path, str(passes)]
    if tool == 'mpg123':
        return ['mpg123', '-q', '-t'] + [path] * passes
    if tool == 'ffmpeg':
        codec = 'mp2float' if path.endswith('.mp2') else 'mp3float'
        loop = ['-stream_loop', str(passes - 1)] if passes > 1 else []
        return ['ffmpeg', '-v', 'error', '-nostdin', '-threads', '1'] + loop + ['-c:a', codec, '-i', path, '-f',
                                                                               'null', '-']
    raise ValueError(tool)


def timed(cmd, cpu):
    """CPU time (user + system) of the command and its children: on a shared machine the
    wall time of a pinned process also counts the time other processes held its core."""
    full = ['taskset', '-c', str(cpu)] + cmd
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(full, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def audio_seconds(path):
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', path],
                         check=True, capture_output=True, text=True).stdout
    return float(out.strip())


def measure(path, tools, rounds, cpu, ours):
    """Per tool: the per-pass times of the rounds (each from the two runs of one round), and
    the one-pass and ten-pass run times."""
    per_pass = {t: [] for t in tools}
    runs_of = {t: {1: [], PASSES: []} for t in tools}
    for r in range(rounds):
        order = tools[r % len(tools):] + tools[:r % len(tools)]
        for tool in order:
            # Alternate which run goes first as well.
            runs = (1, PASSES) if r % 2 == 0 else (PASSES, 1)
            t = {n: timed(tool_commands(tool, path, n, ours), cpu) for n in runs}
            per_pass[tool].append((t[PASSES] - t[1]) / (PASSES - 1))
            for n in runs:
                runs_of[tool][n].append(t[n])
    return per_pass, runs_of


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--ours', required=True)
    ap.add_argument('--cpu', type=int, default=os.cpu_count() - 1)
    ap.add_argument('--rounds', type=int, default=7)
    ap.add_argument('--markdown', help='append the table rows to this file')
    ap.add_argument('--tsv', help='append one tab-separated line per file to this file: mp3, name, seconds of '
                    'audio, then per tool its median per-pass time in ms, then the speed-ups over ffmpeg and '
                    'mpg123, median and best')
    ap.add_argument('files', nargs='+')
    args = ap.parse_args()

    tools = ['ours', 'mpg123', 'ffmpeg']
    rows = []
    for path in args.files:
        seconds = audio_seconds(path)
        per_pass, runs_of = measure(path, tools, args.rounds, args.cpu, args.ours)
        # Median: of the rounds' per-pass times (the two runs of a round are close in time).
        # Best: the fastest ten-pass run against the fastest one-pass run, each the least
        # disturbed run of its kind (a single difference can be thrown off by one stalled run).
        med = {t: statistics.median(per_pass[t]) for t in tools}
        best = {t: (min(runs_of[t][PASSES]) - min(runs_of[t][1])) / (PASSES - 1) for t in tools}
        startup = {t: [min(runs_of[t][1]) - best[t]] for t in tools}
        name = os.path.basename(path)
        print('%s (%.1f s of audio, %d rounds, core %d)' % (name, seconds, args.rounds, args.cpu))
        for t in tools:
            print('  %-7s per pass: median %7.1f ms, best %7.1f ms (%5.0fx real time on the median); '
                  'start-up about %.0f ms' % (t, med[t] * 1e3, best[t] * 1e3, seconds / med[t],
                                            statistics.median(startup[t]) * 1e3))
        ratio = {t: (med[t] / med['ours'], best[t] / best['ours']) for t in ('ffmpeg', 'mpg123')}
        print('  speed-up over ffmpeg -threads 1: %.2fx median, %.2fx best' % ratio['ffmpeg'])
        print('  speed-up over mpg123:            %.2fx median, %.2fx best' % ratio['mpg123'])
        if args.tsv:
            with open(args.tsv, 'a') as fh:
                fh.write('\t'.join(['mp3', name, '%.3f' % seconds] + ['%.3f' % (med[t] * 1e3) for t in tools]
                                   + ['%.3f' % x for x in ratio['ffmpeg'] + ratio['mpg123']]) + '\n')
        rows.append('| %s | %.2f× (%.2f×) | %.2f× (%.2f×) |' % (name, ratio['ffmpeg'][0], ratio['ffmpeg'][1],
                                                            ratio['mpg123'][0], ratio['mpg123'][1]))
        sys.stdout.flush()
    print()
    print('| file | vs `ffmpeg -threads 1`, median (best) | vs `mpg123`, median (best) |')
    print('|---|---|---|')
    for r in rows:
        print(r)
    if args.markdown:
        with open(args.markdown, 'a') as fh:
            fh.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
