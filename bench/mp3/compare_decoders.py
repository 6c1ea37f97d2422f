#!/usr/bin/env python3
"""Times whole-file decoding by this decoder, mpg123 and ffmpeg, fairly.

Called by run_vs_ffmpeg.sh (which makes the files); usable alone:

  compare_decoders.py --ours BUILD/bench/mp3/mp3_decode_passes [--load BUILD/bench/mp3/file_load_passes]
                      [--cpu N] [--rounds R] FILE...

With --load two more tools join the same rounds: the program's whole file load (open,
read, decode, fill the play buffer, first block; see LoadPasses.cpp) with fresh memory
every pass, which is what a user waits for, and the same load writing into memory an
earlier pass touched, which shows what the first touches of fresh memory cost.

Fairness rules:
- each tool decodes the whole file: ours through mp3DecodeBuffer to 16-bit samples in
  memory (container work and the growing sample block included; the allocator keeps
  freed blocks, so this is the decoder's own work), and with --load as a whole file load
  into float play buffers; mpg123 with -t (decode, no output), ffmpeg with -threads 1 and
  the null muxer (16-bit PCM);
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
import shutil
import statistics
import subprocess
import sys
import tempfile

PASSES = 10


def as_mp3(path, folder):
    """The program sends only files named .mp3 to its own decoder: a layer II file is
    loaded through a link of that name."""
    if path.endswith('.mp3'):
        return path
    link = os.path.join(folder, os.path.basename(path) + '.mp3')
    if not os.path.exists(link):
        os.symlink(os.path.abspath(path), link)
    return link


def tool_commands(tool, path, passes, ours, load=None, folder=None):
    if tool == 'ours':
        return [ours, path, str(passes)]
    if tool == 'load':
        return [load, as_mp3(path, folder), str(passes)]
    if tool == 'load-reused':
        return [load, '--reused', as_mp3(path, folder), str(passes)]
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


def measure(path, tools, rounds, cpu, ours, load=None, folder=None):
    """Per tool: the per-pass times of the rounds (each from the two runs of one round), and
    the one-pass and ten-pass run times."""
    per_pass = {t: [] for t in tools}
    runs_of = {t: {1: [], PASSES: []} for t in tools}
    for r in range(rounds):
        order = tools[r % len(tools):] + tools[:r % len(tools)]
        for tool in order:
            # Alternate which run goes first as well.
            runs = (1, PASSES) if r % 2 == 0 else (PASSES, 1)
            t = {n: timed(tool_commands(tool, path, n, ours, load, folder), cpu) for n in runs}
            per_pass[tool].append((t[PASSES] - t[1]) / (PASSES - 1))
            for n in runs:
                runs_of[tool][n].append(t[n])
    return per_pass, runs_of


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--ours', required=True)
    ap.add_argument('--load', help='file_load_passes: time whole file loads too')
    ap.add_argument('--cpu', type=int, default=os.cpu_count() - 1)
    ap.add_argument('--rounds', type=int, default=7)
    ap.add_argument('--markdown', help='append the table rows to this file')
    ap.add_argument('--tsv', help='append one tab-separated line per file to this file: mp3, name, seconds of '
                    'audio, then per tool its median per-pass time in ms, then the speed-ups over ffmpeg and '
                    'mpg123, median and best; with --load a second line, mp3load, with the same fields for the whole '
                    'load into fresh memory and then its median per-pass time into reused memory')
    ap.add_argument('files', nargs='+')
    args = ap.parse_args()

    tools = ['ours', 'mpg123', 'ffmpeg']
    if args.load:
        tools[1:1] = ['load', 'load-reused']
    folder = tempfile.mkdtemp()
    try:
        rows = compare(args, tools, folder)
    finally:
        shutil.rmtree(folder)
    print()
    print('| file | vs `ffmpeg -threads 1`, median (best) | vs `mpg123`, median (best) |')
    print('|---|---|---|')
    for r in rows:
        print(r)
    if args.markdown:
        with open(args.markdown, 'a') as fh:
            fh.write('\n'.join(rows) + '\n')


def compare(args, tools, folder):
    rows = []
    for path in args.files:
        seconds = audio_seconds(path)
        per_pass, runs_of = measure(path, tools, args.rounds, args.cpu, args.ours, args.load, folder)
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
        if args.load:
            load_ratio = {t: (med[t] / med['load'], best[t] / best['load']) for t in ('ffmpeg', 'mpg123')}
            print('  whole load, fresh memory, speed-up over ffmpeg: %.2fx median, %.2fx best; over mpg123: %.2fx '
                  'median, %.2fx best; fresh / reused memory %.2f' % (load_ratio['ffmpeg'] + load_ratio['mpg123'] + (
                      med['load'] / med['load-reused'],)))
        if args.tsv:
            with open(args.tsv, 'a') as fh:
                fh.write('\t'.join(['mp3', name, '%.3f' % seconds]
                                   + ['%.3f' % (med[t] * 1e3) for t in ('ours', 'mpg123', 'ffmpeg')]
                                   + ['%.3f' % x for x in ratio['ffmpeg'] + ratio['mpg123']]) + '\n')
                if args.load:
                    fh.write('\t'.join(['mp3load', name, '%.3f' % seconds]
                                       + ['%.3f' % (med[t] * 1e3) for t in ('load', 'mpg123', 'ffmpeg')]
                                       + ['%.3f' % x for x in load_ratio['ffmpeg'] + load_ratio['mpg123']]
                                       + ['%.3f' % (med['load-reused'] * 1e3)]) + '\n')
        rows.append('| %s | %.2f× (%.2f×) | %.2f× (%.2f×) |' % (name, ratio['ffmpeg'][0], ratio['ffmpeg'][1],
                                                            ratio['mpg123'][0], ratio['mpg123'][1]))
        sys.stdout.flush()
    return rows


if __name__ == '__main__':
    main()
