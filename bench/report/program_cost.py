#!/usr/bin/env python3
"""CPU use of the running program: a 48 kHz stereo file plays through "Hall Reverb"
in slot 1 and "Room Reverb" in slot 2, the heaviest pair (STAGES "reverbs"), through
"Early Reverb" and "Plate Reverb", the lightest (STAGES "light"), or through no
stage (STAGES "none"), "Process Enable" on, on the JACK dummy server, while the
window shows under a virtual display (which scripts/test-services.sh gives a
60 Hz mode, as a monitor has; the rate it had is part of the result). The program's CPU time
(utime + stime of /proc/PID/stat, all its threads) is read at the start and the
end of a measuring period and given as a share of one core, with the busiest
threads beside it. The window is then closed as a user closes it, and the
program's own log line at shutdown gives the processing steps and the longest.

    program_cost.py EXE ARTEFACT_DIR SECONDS [reverbs|light|none [LABEL]]

Expects DISPLAY and JACK_DEFAULT_SERVER from scripts/test-services.sh. Prints
tab-separated lines for bench/report.sh, under LABEL (default: the stages), so
that repeated runs of one set-up can be told from another set-up of the same
stages:
    program <TAB> label <TAB> cpu_percent <TAB> seconds <TAB> steps <TAB> worst_step_ms <TAB> display_hz
    thread <TAB> label <TAB> name <TAB> cpu_percent
display_hz is the display's refresh rate as xrandr reads it while the program
runs (0 for a display that reports none, ? when xrandr cannot tell)."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import zune2e  # noqa: E402

exe, artefacts, seconds = sys.argv[1], os.path.abspath(sys.argv[2]), float(sys.argv[3])
stages = sys.argv[4] if len(sys.argv) > 4 else "reverbs"
label = sys.argv[5] if len(sys.argv) > 5 else stages
os.makedirs(artefacts, exist_ok=True)
tick = os.sysconf("SC_CLK_TCK")


def cpu_ticks(stat_path):
    with open(stat_path) as f:
        text = f.read()
    # The name is in brackets and may hold spaces: fields count from after it.
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return name, int(fields[11]) + int(fields[12])     # utime, stime


def display_rate():
    """The refresh rate of the current mode, from the starred entry of xrandr."""
    try:
        listing = zune2e.run("xrandr", "--current").stdout
    except (OSError, zune2e.subprocess.SubprocessError, RuntimeError):
        return "?"
    for line in listing.splitlines():
        for field in line.split()[1:]:
            if "*" in field:
                return field.strip("*+")
    return "?"


def threads(pid):
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            out[tid] = cpu_ticks("/proc/%d/task/%s/stat" % (pid, tid))
        except OSError:
            pass
    return out


wav = os.path.join(artefacts, "noise.wav")
zune2e.run("sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav,
           "synth", "30", "pinknoise", "sine", "300-3000", "gain", "-8")

# At the ordinary priority, as a user runs it.
program = zune2e.Program(exe, artefacts, "program-cost", raised=False)
try:
    program.start_file_playback(wav)
    # The two slots' stages, by their list texts.
    chosen = {"reverbs": ("Hall Reverb", "Room Reverb"), "light": ("Early Reverb", "Plate Reverb")}.get(stages, ())
    texts = [e["listText"] for e in zune2e.EFFECTS]
    for slot, stage in enumerate(chosen):
        program.choose_stage(slot, 0, texts.index(stage))
    time.sleep(3.0)     # settled: the output queue full, the dialogs' clicks done

    pid = program.proc.pid
    before_threads = threads(pid)
    _, before = cpu_ticks("/proc/%d/stat" % pid)
    t0 = time.monotonic()
    if os.environ.get("ZUN_PERF_DATA"):
        # For finding where the time goes; perf's own cost then counts against the program.
        zune2e.run("perf", "record", "-q", "-F", "999", "-g", "-p", str(pid), "-o", os.environ["ZUN_PERF_DATA"],
                   "--", "sleep", str(seconds), timeout=seconds + 60)
    else:
        time.sleep(seconds)
    _, after = cpu_ticks("/proc/%d/stat" % pid)
    elapsed = time.monotonic() - t0
    after_threads = threads(pid)
    rate = display_rate()
    program.screenshot("program-cost.png")
    code = program.close()
finally:
    program.kill()

log = program.log_text()
m = re.search(r"Processing thread: (\d+) steps, worst step ([0-9.]+) ms", log)
if m is None:
    zune2e.fail("no step line in the log (exit code %s):\n%s" % (code, log[-2000:]))
print("program\t%s\t%.2f\t%.1f\t%s\t%s\t%s" % (label, 100.0 * (after - before) / tick / elapsed, elapsed, m.group(1), m.group(2),
                                             rate))
per_thread = []
for tid, (name, ticks) in after_threads.items():
    start = before_threads.get(tid, (name, 0))[1]
    per_thread.append((100.0 * (ticks - start) / tick / elapsed, name))
for share, name in sorted(per_thread, reverse=True)[:5]:
    print("thread\t%s\t%s\t%.2f" % (label, name, share))
