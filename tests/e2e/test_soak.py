"""Soak of the whole program: with a fixed seed, in random order and timing,
the source moves between a 48 kHz WAV, an MP3, the input device, "No Audio"
and a 96 kHz WAV; both visible stage slots move through every type of the
effect table;
"Process Enable" and talk mode (against a socat echo peer on 127.0.0.1, the
program running in a network namespace of its own) are switched; every
effect's panel is opened, its sliders, knobs and lists moved, and closed.
The JACK output is recorded as 32-bit float the whole time.

It fails on a crash or a hang, a NaN or Inf in the output, a sample-to-sample
jump that neither the sources nor the chain explain, resident memory that
keeps growing after warm-up, or a run of silence while a file plays where
nothing in the log of actions explains it.

ZUN_SOAK_SECONDS sets the soak's length (default 120), ZUN_SOAK_SEED its
seed (default below); both are printed first, so a failing run can be
replayed."""
import os
import random
import shutil
import subprocess
import time

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]
SOAK_SECONDS = float(os.environ.get("ZUN_SOAK_SECONDS", "120"))
SEED = int(os.environ.get("ZUN_SOAK_SEED", "5318008"))
print("soak: %.0f s, seed %d (replay with ZUN_SOAK_SEED=%d ZUN_SOAK_SECONDS=%.0f)"
      % (SOAK_SECONDS, SEED, SEED, SOAK_SECONDS))
rng = random.Random(SEED)

DEVICE_RATE = 48000
TALK_PORT = 18726

# ------------------------------------------------------------------ sources
fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def tone_file(name, rate, left_hz, right_hz, blocks):
    """A two-tone WAV of whole 1024-frame blocks, the only part of a file the
    program plays, holding whole cycles of both tones: its loop has no seam,
    so its largest step is the tones' own."""
    t = np.arange(blocks * 1024) / rate
    x = np.stack([0.4 * np.sin(2 * np.pi * left_hz * t), 0.4 * np.sin(2 * np.pi * right_hz * t)], axis=1)
    raw, path = os.path.join(artefacts, name + ".f32"), os.path.join(artefacts, name + ".wav")
    x.astype("<f4").tofile(raw)
    zune2e.run("sox", "-D", "-t", "f32", "-r", str(rate), "-c", "2", raw, "-b", "16", path)
    os.remove(raw)
    return path


# 141 blocks at 48 kHz and 282 at 96 kHz are 3.008 s, 376 cycles of 125 Hz.
wav48 = tone_file("soak-tones48", 48000, 750, 2500, 141)
wav96 = tone_file("soak-tones96", 96000, 1000, 1500, 282)
mp3 = os.path.join(artefacts, "soak-song.mp3")
shutil.copyfile(os.path.join(fixtures, "song.mp3"), mp3)

# Each file as the program plays it at the device rate, one loop pass.
loops = {
    "wav48": zune2e.bridged_loop(zune2e.read_wav(wav48)[0], 48000, DEVICE_RATE),
    "wav96": zune2e.bridged_loop(zune2e.read_wav(wav96)[0], 96000, DEVICE_RATE),
    "mp3": zune2e.bridged_loop(*zune2e.read_wav(os.path.join(fixtures, "song-reference.flac")), DEVICE_RATE),
}


def loop_step(loop):
    """The largest sample-to-sample step of a looped pass, the wrap included."""
    return float(np.max(np.abs(np.diff(np.concatenate([loop, loop[:1]]), axis=0))))


# Tight bound, for stretches where the chain passes the source through
# unchanged (processing off, or every visible slot "No Process"; the talk
# peer echoes blocks as 16-bit samples): the playing source's own largest step
# at the device rate (the 2.5 kHz tone's 0.13; the MP3's 0.37, at its loop
# seam, 0.18 elsewhere; silence's 0 for the input device, whose JACK dummy
# capture is silent, and "No Audio"), plus 2e-3 by which our MP3 decoder may
# differ from the reference decode the step was measured on, plus two 16-bit
# steps of the talk round trip.
SOURCE_STEPS = dict((name, loop_step(l)) for name, l in loops.items())
SOURCE_STEPS.update(device=0.0, none=0.0)
SOURCE_STEP = max(SOURCE_STEPS.values())
SOURCE_PEAK = max(float(np.max(np.abs(l))) for l in loops.values())
STEP_SLACK = 2e-3 + 2.0 / 32768
# With effects in the chain the same step may be amplified by each of the two
# visible slots. The largest gain a stage can apply is the EQ's three bands
# stacked at one frequency, 3 x +15 dB; a reverb's resonances stay below that.
# Two such slots in series give +90 dB, so this bound only catches a chain
# that runs away; NaN and Inf are checked on their own.
CHAIN_GAIN = 10 ** (2 * 45.0 / 20)
EFFECT_JUMP = (SOURCE_STEP + STEP_SLACK) * CHAIN_GAIN
# Runs of exact zeros (both channels) while a file plays through a chain that
# cannot fall silent: two JACK periods of 1024 frames, as the talk test allows.
# A lost block of the program shows as a run of at least one period; the
# files hold no run of zeros at all.
MAX_GAP = 2048
# The gap check needs a file playing through a chain that cannot be silent,
# which the random draw leaves for long or short spells as the effect table
# and the seed have it: the soak's last PLAIN_SECONDS are spent in such a
# state, reached by the fewest actions, so that the check always has some
# seconds to judge.
PLAIN_SECONDS = 20
# Resident memory may rise after warm-up by what the allocator keeps of the
# largest buffers the soak swaps in and out (a decoded file is at most 2.3 MB,
# the 96 kHz one; the talk receiver's and dialogs' buffers are far smaller),
# held per thread arena: 12 MB. A leak of one 8 KB block per processed block
# passes that within 30 s.
RSS_MARGIN_KB = 12 * 1024
CLOSE_BOUND = 15.0

SOURCES = ["wav48", "mp3", "device", "none", "wav96"]
FILES = {"wav48": wav48, "mp3": mp3, "wav96": wav96}
FILE_RATES = {"wav48": 48000, "mp3": 44100, "wav96": 96000}
# The stage types and panels are the program's effect table (zune2e.EFFECTS and
# zune2e.PANELS, read when the program starts).


def stage_name(index):
    return zune2e.EFFECTS[index]["listText"]


def stage_index(name):
    return [e["listText"] for e in zune2e.EFFECTS].index(name)


# Stages whose output cannot be exact silence while a file plays: the reverbs'
# level bars, the echo canceller and the morph's start-up can all legitimately
# give zeros, so gaps are judged only with these in the chain. A stage not
# named here is taken to be one that may give zeros.
NEVER_SILENT = {"No Process", "EQ"}

# ---------------------------------------------------------- panel controls
# Per panel, the controls that move parameters and presets, in the panel's
# own coordinates: ("bar", x, y, w, h) a vertical slider clicked along its
# length; ("knob", x, y) a 52 x 52 rotary knob dragged up or down; ("h", x, y,
# w, h) a horizontal slider; ("list", x, y, w, h) a list of 22-pixel rows;
# ("click", x, y) a toggle or button; ("field", x, y, lo, hi) a number field
# typed into; ("combo", x, y, n) a drop-down of n entries.


def knob(x, y):
    return ("knob", x + 3 + 26, y + 16 + 26)


def bars(*xs):
    return [("bar", x, 45, 16, 120) for x in xs]


# By dialog title; a panel not listed here is opened and closed untouched.
PANEL_CONTROLS = {
    "EarlyReg Parameter":
    [("bar", 25, 50, 16, 120), ("list", 120, 240, 103, 181)]
    + [knob(x, y) for x, y in ((120, 18), (206, 18), (120, 110), (206, 110))],
    "Hall Parameters":
    bars(14, 50, 86, 122) + [("list", 153, 45, 82, 115), ("list", 237, 45, 98, 115)]
    + [knob(x, y) for x, y in ((30, 200), (100, 200), (170, 200), (240, 200), (30, 292), (100, 292), (170, 292),
                               (240, 292), (50, 382), (132, 382), (214, 382), (50, 474), (132, 474), (214, 474))],
    "Plate Parameters":
    [("bar", 25, 50, 16, 120), ("list", 186, 236, 86, 82), ("list", 16, 236, 100, 182)]
    + [("knob", x + 29, y + 42) for x, y in ((110, 16), (186, 16), (262, 16), (110, 108), (186, 108), (262, 108))],
    "Room Parameters":
    bars(14, 50, 86, 122) + [("list", 153, 45, 52, 115), ("list", 207, 45, 125, 115)]
    + [knob(x, y) for x, y in ((30, 200), (100, 200), (170, 200), (240, 200), (50, 290), (132, 290), (214, 290),
                               (50, 382), (132, 382), (214, 382), (50, 474), (132, 474), (214, 474))],
    "Mess Parameters":
    bars(33, 69) + [knob(82 * c + 15, 92 * r + 220) for c, r in ((0, 0), (1, 0), (2, 0), (3, 0), (0, 1), (1, 1), (2, 1))],
    # The band list, then the chosen band's centre, gain and bandwidth fields.
    "EQ Parameters":
    [("combo", 48, 13, 3), ("field", 226, 13, 20, 20000), ("field", 352, 13, -30, 15), ("field", 500, 13, 0.1, 4)],
    # "Pre-AEC", "AEC", the detection range.
    "AEC Parameters":
    [("click", 40, 30), ("click", 160, 30), ("h", 30, 86, 230, 20)],
    # Its two mode toggles, four sliders, the defaults button.
    "Voice Morph Parameters":
    [("click", 40, 20), ("click", 160, 20), ("click", 105, 354)]
    + [("h", 30, 70 + 70 * i, 230, 20) for i in range(4)],
}


def move_control(dialog, x0, y0, control):
    kind = control[0]

    def at(x, y):
        zune2e.run("xdotool", "mousemove", "--window", dialog, str(int(x0 + x)), str(int(y0 + y)))
        time.sleep(0.1)

    if kind == "bar":
        _, x, y, w, h = control
        at(x + w / 2, y + 3 + rng.random() * (h - 6))
        zune2e.run("xdotool", "click", "1")
    elif kind == "h":
        _, x, y, w, h = control
        at(x + 3 + rng.random() * (w - 6), y + h / 2)
        zune2e.run("xdotool", "click", "1")
    elif kind == "knob":
        _, x, y = control
        at(x, y)
        zune2e.run("xdotool", "mousedown", "1")
        dy = rng.choice([-1, 1]) * rng.randint(10, 80)
        for _ in range(4):
            time.sleep(0.05)
            zune2e.run("xdotool", "mousemove_relative", "--", "0", str(dy // 4))
        zune2e.run("xdotool", "mouseup", "1")
    elif kind == "list":
        _, x, y, w, h = control
        rows = max(1, (h - 4) // 22)
        at(x + w / 2, y + 2 + 22 * rng.randrange(rows) + 11)
        zune2e.run("xdotool", "click", "1")
    elif kind == "click":
        at(control[1], control[2])
        zune2e.run("xdotool", "click", "1")
    elif kind == "combo":
        _, x, y, n = control
        at(x, y)
        zune2e.run("xdotool", "click", "1")
        program.click_menu_row(zune2e.wait_until(lambda: program.stable_window("^menu$", settle=0.3), 10,
                                                 "the band list opened no pop-up"), rng.randrange(n))
    elif kind == "field":
        _, x, y, lo, hi = control
        at(x, y)
        zune2e.run("xdotool", "click", "1")
        time.sleep(0.3)
        program.keys("ctrl+a")
        program.type_text("%.1f" % rng.uniform(lo, hi))
        program.keys("Return")
    time.sleep(0.2)
    return "%s at %s" % (kind, control[1:3])


# --------------------------------------------------------------- the state
class State:
    def __init__(self):
        self.source = "none"
        self.stages = [0, 0]
        self.processing = False
        self.talk = False          # the toggle
        self.connected = False

    def copy(self):
        s = State()
        s.source, s.stages, s.processing, s.talk, s.connected = (
            self.source, list(self.stages), self.processing, self.talk, self.connected)
        return s


state = State()
events = []                 # (wall time, kind, detail, state after, wall time the action began)
rss = []                    # (wall time, VmRSS in kB, phase)
panel_shots = set()


def log_event(kind, detail, began=None):
    """Logs what an action did once it is done; began is when it was started
    (its first click), by default now."""
    now = time.time()
    events.append((now, kind, detail, state.copy(), now if began is None else began))


def sample_rss(phase):
    try:
        with open("/proc/%d/status" % program.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss.append((time.time(), int(line.split()[1]), phase))
    except OSError:
        pass


def alive():
    if program.proc.poll() is not None:
        zune2e.fail("the program exited with %s during the soak; last actions: %s"
                    % (program.proc.returncode, [e[1:3] for e in events[-5:]]))


def established():
    """The program's TCP connections to the peer, seen inside its namespace."""
    return zune2e.tcp_sockets(program.proc.pid, TALK_PORT, "established")


# ------------------------------------------------------------------ actions
def set_source(name):
    state.source = "changing"           # the old source stops from here on
    log_event("source-start", name)
    if name in FILES:
        mark = program.log_mark()
        program.choose_source_from_end(0)            # "Local Audio File"
        program.choose_file(FILES[name])
        program.wait_for_log("sampleRate = %d chnum = 2" % FILE_RATES[name], since=mark)
    elif name == "device":
        mark = program.log_mark()
        program.choose_source_from_end(1)            # "system", the last device
        program.wait_for_log("Switched to input device: system", since=mark)
    else:
        program.choose_no_audio()
    state.source = name
    log_event("source", name)


# Each action below notes when it began: the program acts on its click, which
# comes well before the action can be logged (a click is followed by a 0.3 s
# pause and the time xdotool takes, a choice by the wait for its log line),
# and with the output queue nearly empty (a silent input device) the change
# is heard sooner than that. The output is not judged from there on.
def set_stage(slot, index):
    began = time.time()
    program.choose_stage(slot, state.stages[slot], index)
    state.stages[slot] = index
    log_event("stage", "slot %d: %s" % (slot + 1, stage_name(index)), began)


def toggle_processing():
    began = time.time()
    program.click(*zune2e.centre("processToggle"))   # "Process Enable"
    state.processing = not state.processing
    log_event("process", "on" if state.processing else "off", began)


def talk_on():
    began = time.time()
    program.click(*zune2e.centre("talkToggle"))      # "Talk to Remote Zunmerkvale"
    state.talk = True
    log_event("talk", "on", began)
    began = time.time()
    program.click(*zune2e.centre("connectButton"))   # "Connect"
    zune2e.wait_until(established, 10, "Connect reached no peer on 127.0.0.1:%d" % TALK_PORT)
    state.connected = True
    log_event("talk", "connected", began)


def talk_off():
    began = time.time()
    program.click(*zune2e.centre("connectButton"))   # "Disconnect"
    zune2e.wait_until(lambda: not established(), 10, "Disconnect left the connection open")
    state.connected = False
    log_event("talk", "disconnected", began)
    began = time.time()
    program.click(*zune2e.centre("talkToggle"))
    state.talk = False
    log_event("talk", "off", began)


def exercise_panel(button, moves):
    title = zune2e.PANELS[button][0]
    dialog, x0, y0 = program.open_panel(button)
    log_event("panel", "open " + title)
    controls = PANEL_CONTROLS.get(title, [])
    done = [move_control(dialog, x0, y0, rng.choice(controls)) for _ in range(moves if controls else 0)]
    if button not in panel_shots:
        panel_shots.add(button)
        zune2e.run("import", "-window", dialog, os.path.join(artefacts, "soak-panel-%d.png" % button), check=False)
    program.close_panel(button, dialog)
    log_event("panel", "closed %s after %s" % (title, ", ".join(done)))


def warm_up():
    """Everything once, in a fixed order, so that what the program builds on
    first use (dialogs, engines at each rate, the decoded files) is there
    before memory is watched."""
    program.click(*zune2e.centre("talkToggle"))      # talk on: the host field opens
    program.click(*zune2e.centre("hostLabel"))
    program.keys("ctrl+a")
    program.type_text("127.0.0.1")
    program.keys("Return")
    program.click(*zune2e.centre("talkToggle"))      # and off again
    toggle_processing()
    for name in SOURCES:
        set_source(name)
        sample_rss("warm-up")
    set_source("wav48")
    for slot in (0, 1):
        for index in list(range(1, len(zune2e.EFFECTS))) + [0]:
            set_stage(slot, index)
            sample_rss("warm-up")
    for button in range(len(zune2e.PANELS)):
        exercise_panel(button, 2)
        sample_rss("warm-up")
    talk_on()
    time.sleep(1.0)
    talk_off()
    sample_rss("warm-up")


def plain_for_the_gap_check():
    """Talk off, a file playing, and "Process Enable" off unless every slot
    holds a stage that cannot be silent."""
    if state.talk:
        talk_off()
    if state.source not in FILES:
        set_source("wav48")
    if state.processing and not all(stage_name(x) in NEVER_SILENT for x in state.stages):
        toggle_processing()


class Deck:
    """Draws the items in a shuffled order, all of them before any again."""

    def __init__(self, items):
        self.items, self.left = list(items), []

    def draw(self):
        if not self.left:
            self.left = self.items[:]
            rng.shuffle(self.left)
        return self.left.pop()


# ------------------------------------------------------------------ the run
peer = None
recorder = None
program = zune2e.Program(exe, artefacts, "soak", prefix=zune2e.PRIVATE_NETWORK)
recording = os.path.join(artefacts, "soak-recording.wav")
try:
    program.wait_for_window()
    program.warm_up_clicks()
    program.remember_no_audio()
    peer = subprocess.Popen(["nsenter", "-t", str(program.proc.pid), "-n", "socat",
                             "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % TALK_PORT, "EXEC:cat"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program.screenshot("soak-start.png")
    warm_up()
    print("warm-up done after %d actions" % len(events))

    recorder = zune2e.Recorder(recording, SOAK_SECONDS + 4, zune2e.output_ports())
    soak_start = recorder.started
    log_event("soak", "recording starts")
    # "No Process" comes up three times as often as each effect, so that the
    # chain is often plain enough for the gap check to judge.
    sources, panels = Deck(SOURCES), Deck(range(len(zune2e.PANELS)))
    stages = Deck([(s, i) for s in (0, 1) for i in list(range(len(zune2e.EFFECTS))) + [0, 0]])
    # "listen" leaves the program alone for a few seconds, long enough to
    # outlast the windows after an action in which the output is not judged.
    actions = ["source"] * 2 + ["stage"] * 4 + ["process"] * 2 + ["talk"] + ["panel"] * 2 + ["listen"] * 2
    end = soak_start + SOAK_SECONDS
    while time.time() < end - PLAIN_SECONDS:
        alive()
        sample_rss("soak")
        action = rng.choice(actions)
        if action == "source":
            name = sources.draw()
            if name == state.source:
                name = sources.draw()
            set_source(name)
        elif action == "stage":
            set_stage(*stages.draw())
        elif action == "process":
            toggle_processing()
        elif action == "talk":
            talk_off() if state.talk else talk_on()
        elif action == "panel":
            exercise_panel(panels.draw(), rng.randint(2, 6))
        else:
            time.sleep(rng.uniform(3.0, 6.0))
        pause_until = time.time() + rng.uniform(0.1, 2.0)
        while time.time() < pause_until:
            sample_rss("soak")
            time.sleep(0.1)
    plain_for_the_gap_check()
    while time.time() < end:
        sample_rss("soak")
        time.sleep(0.2)
    log_event("soak", "ends")
    recorder.wait()
    alive()

    # The window still answers: a stage choice is taken and logged.
    program.screenshot("soak-end.png")
    if state.talk:
        talk_off()
    eq = stage_index("EQ")
    set_stage(0, eq if state.stages[0] != eq else 0)
    start = time.time()
    code = program.close(timeout=CLOSE_BOUND)
    closed_in = time.time() - start
except Exception:
    # What the screen showed when the driving failed tells a lost click from
    # a program that no longer answers.
    zune2e.run("import", "-window", "root", os.path.join(artefacts, "soak-failure.png"), check=False)
    print("failed after: %s; program %s" % ([e[1:3] for e in events[-3:]],
                                            "running" if program.proc.poll() is None else "gone"))
    raise
finally:
    if recorder and recorder.proc.poll() is None:
        recorder.proc.kill()
    if peer:
        peer.terminate()
        peer.wait(timeout=5)
    program.kill()
    with open(os.path.join(artefacts, "soak-events.log"), "w") as f:
        t0 = events[0][0] if events else 0
        for t, kind, detail, s, began in events:
            f.write("%9.3f %-13s %-50s source=%s stages=%s process=%s talk=%s connected=%s began=%.3f\n"
                    % (t - t0, kind, detail, s.source, s.stages, s.processing, s.talk, s.connected, began - t0))
    with open(os.path.join(artefacts, "soak-rss.csv"), "w") as f:
        f.write("seconds,vmrss_kb,phase\n")
        for t, kb, phase in rss:
            f.write("%.2f,%d,%s\n" % (t - rss[0][0], kb, phase))

print("closed with exit code %s in %.2f s" % (code, closed_in))
failures = []
if code != 0:
    failures.append("exit code %s on close" % code)
if closed_in > CLOSE_BOUND:
    failures.append("took %.1f s to close" % closed_in)

# ------------------------------------------------------------ the recording
data, rate = zune2e.read_float_wav(recording)
n = len(data)
print("recorded %d frames (%.1f s) at %d Hz" % (n, n / rate, rate))
if n < (SOAK_SECONDS - 1) * rate:
    failures.append("only %.1f s recorded" % (n / rate))
bad = ~np.isfinite(data)
if bad.any():
    first = int(np.argmax(bad.any(axis=1)))
    failures.append("%d NaN/Inf samples, the first at %.3f s of the recording" % (int(bad.sum()), first / rate))
    data = np.where(bad, 0.0, data).astype(np.float32)


def frame_at(t):
    return int(round((t - soak_start) * rate))


# What each frame is allowed, from the state the events left. Windows after
# an event, and why they are that long:
# - a source change: from the click until 2.5 s after the new source is in;
#   the output queue plays out up to 32000 frames (0.67 s) of the old source,
#   the processing thread then refills it, and the recorder's alignment with
#   the wall clock is good to a few tens of milliseconds;
# - a stage change: 1.5 s, for the block that switches engines and the tails,
#   latencies (the morph's frames) and start-up of the engine coming in;
# - "Process Enable": 1.0 s, the queue's content plus the switch itself;
# - talk: 2.5 s, for the connection, the peer's round trip and the queue that
#   the returned blocks fill.
# Every window also starts 0.3 s before the action began (its first click),
# for the recorder's alignment with the wall clock.
POST = {"source-start": 2.5, "source": 2.5, "stage": 1.5, "process": 1.0, "talk": 2.5}
excluded = np.zeros(n, dtype=bool)
transparent = np.zeros(n, dtype=bool)
tight_bound = np.zeros(n, dtype=np.float32)
quiet_ok = np.zeros(n, dtype=bool)
for k, (t, kind, detail, s, began) in enumerate(events):
    t_next = events[k + 1][0] if k + 1 < len(events) else soak_start + n / rate
    a, b = max(0, frame_at(t)), min(n, frame_at(t_next))
    if b > a:
        chain_plain = not s.processing or all(x == 0 for x in s.stages)
        # The talk packet carries the sender's rate in 16 bits: a 96 kHz source
        # comes back from the echo peer labelled 30464 Hz, plays slowed down,
        # and the receiving queue drops what overflows its 64 blocks. That is
        # the wire format, not a fault, so such stretches are judged loosely.
        talk_fine = not s.talk or (s.connected and FILE_RATES.get(s.source, DEVICE_RATE) < 65536)
        transparent[a:b] = chain_plain and talk_fine and s.source != "changing"
        tight_bound[a:b] = SOURCE_STEPS.get(s.source, SOURCE_STEP) + STEP_SLACK
        quiet_ok[a:b] = not (s.source in FILES and talk_fine and
                             (not s.processing or all(stage_name(x) in NEVER_SILENT for x in s.stages)))
    if kind in POST:
        excluded[max(0, frame_at(began - 0.3)):max(0, min(n, frame_at(t + POST[kind])))] = True
# The recorder's ports are wired one after the other while it already runs.
excluded[:rate // 2] = True

steps = np.max(np.abs(np.diff(data, axis=0)), axis=1)
silent = np.all(data == 0, axis=1)
# A step into or out of exact silence is a gap's edge, judged by the gap check.
edge = silent[1:] | silent[:-1]
judged = ~(excluded[1:] | excluded[:-1]) & ~edge
tight = judged & transparent[1:] & transparent[:-1]
over = np.where(tight, steps / tight_bound[1:], 0.0)
worst_ratio = float(over.max()) if tight.any() else 0.0
worst_tight = float(steps[tight].max()) if tight.any() else 0.0
worst_any = float(steps[judged].max()) if judged.any() else 0.0
print("largest step where the chain is transparent: %.4f, %.2f of the playing source's bound"
      % (worst_tight, worst_ratio))
print("largest step anywhere judged: %.4f (bound %.1f)" % (worst_any, EFFECT_JUMP))
print("sources' largest steps: %s; peak %.3f" % (
    ", ".join("%s %.4f" % kv for kv in sorted(SOURCE_STEPS.items())), SOURCE_PEAK))
if worst_ratio > 1.0:
    i = int(np.argmax(over))
    failures.append("a jump of %.4f at %.3f s where the chain passes the source through (bound %.4f)"
                    % (steps[i], i / rate, tight_bound[i + 1]))
if worst_any > EFFECT_JUMP:
    i = int(np.argmax(np.where(judged, steps, 0)))
    failures.append("a jump of %.1f at %.3f s" % (worst_any, i / rate))

# Gaps: runs of exact zeros where a file plays through a chain that cannot be silent.
checked = ~excluded & ~quiet_ok
runs = silent & checked
longest, longest_at = 0, 0
if runs.any():
    d = np.diff(np.concatenate([[0], runs.astype(np.int8), [0]]))
    starts, ends = np.flatnonzero(d == 1), np.flatnonzero(d == -1)
    lengths = ends - starts
    longest, longest_at = int(lengths.max()), int(starts[int(np.argmax(lengths))])
print("gap check over %.1f s of the recording: longest run of zeros %d frames (%.1f ms), bound %d"
      % (checked.sum() / rate, longest, 1000.0 * longest / rate, MAX_GAP))
if checked.sum() < 5 * rate:
    failures.append("only %.1f s of the recording could be checked for gaps" % (checked.sum() / rate))
if longest > MAX_GAP:
    failures.append("a gap of %d frames at %.3f s of the recording" % (longest, longest_at / rate))

# --------------------------------------------------------------- memory
soak_rss = [(t, kb) for t, kb, phase in rss if phase == "soak"]
warm_rss = [kb for t, kb, phase in rss if phase == "warm-up"]
if len(soak_rss) < 30:
    failures.append("only %d memory samples" % len(soak_rss))
else:
    third = len(soak_rss) // 3
    first_max = max(kb for _, kb in soak_rss[:third])
    last_max = max(kb for _, kb in soak_rss[-third:])
    print("VmRSS: %d kB after warm-up start, %d kB at its end; soak first third max %d kB, last third max %d kB"
          " (growth %+d kB, margin %d kB)" % (warm_rss[0], warm_rss[-1], first_max, last_max,
                                             last_max - first_max, RSS_MARGIN_KB))
    if last_max > first_max + RSS_MARGIN_KB:
        failures.append("resident memory grew from %d kB to %d kB during the soak" % (first_max, last_max))

counts = {}
for _, kind, _, _, _ in events:
    counts[kind] = counts.get(kind, 0) + 1
print("actions:", ", ".join("%s %d" % kv for kv in sorted(counts.items())))
if failures:
    zune2e.fail("; ".join(failures))
print("PASS")
