"""Drives the real Zunmerkvale executable under a virtual display and a JACK
dummy server: starts it, finds its window, clicks window coordinates, types,
records its JACK output and reads WAV files back.

Expects DISPLAY and JACK_DEFAULT_SERVER from scripts/test-services.sh."""

import json
import os
import subprocess
import sys
import time
import wave

import numpy as np

WINDOW_TITLE = "Zunmerkvale"

# The effects and the main window as the program's effect table and layout
# give them (effect-list.json, which the build writes beside the program),
# filled when a Program starts. EFFECTS holds every row of the stage lists ("No
# Process" first); PANELS the panel buttons' dialogs, in button order: title,
# panel width and height; WINDOW the main window's boxes by name, (x, y, w, h)
# in window coordinates ("stageCombo0" and "stageCombo1" the visible stage
# lists), placed for the table's number of buttons.
EFFECTS = []
PANELS = []
WINDOW = {}


def read_effect_list(exe):
    with open(os.path.join(os.path.dirname(os.path.abspath(exe)), "effect-list.json")) as f:
        listed = json.load(f)
    EFFECTS[:] = listed["effects"]
    PANELS[:] = [(e["dialogTitle"], e["panelWidth"], e["panelHeight"]) for e in EFFECTS if "dialogTitle" in e]
    WINDOW.clear()
    WINDOW.update((name, tuple(box)) for name, box in listed["window"].items())


def centre(name):
    """The centre of the main window's box name, where a click lands on it."""
    x, y, w, h = WINDOW[name]
    return x + w // 2, y + h // 2


def source_text_region():
    """Where the "Audio Source :" list draws its choice, (x, y, w, h): inside
    its box, 6 px in from the left and 4 px from the top and bottom, clear of
    the rounded outline, and ending 60 px before the right edge, clear of the
    arrow drawn in the last 30 px."""
    x, y, w, h = WINDOW["sourceCombo"]
    return x + 6, y + 4, w - 60, h - 8


def raise_priority():
    """Lets the program under test, and the recorder, go before the machine's
    other work where the system allows it (as root it does): the tests check
    what the program plays, not how it copes with a machine that is busy with
    other things, which the dropout benchmark (bench/dropouts) measures."""
    try:
        os.nice(-10)
    except OSError:
        pass


# Runs the program in a network namespace of its own with only loopback up, so
# that nothing it is told to connect to can be reached but 127.0.0.1.
PRIVATE_NETWORK = ("unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$0"')


def arguments():
    """The test's arguments (the program, the artefacts folder, then any
    more), each a path made absolute: the program's own file chooser resolves
    a typed relative path against its own folder, not the test's. The
    artefacts folder is made when missing."""
    paths = [os.path.abspath(a) for a in sys.argv[1:]]
    if len(paths) < 2:
        fail("usage: %s PROGRAM ARTEFACTS_FOLDER ..." % os.path.basename(sys.argv[0]))
    os.makedirs(paths[1], exist_ok=True)
    return paths


def run(*args, check=True, timeout=30):
    """Runs a command and returns what it printed; with check, a failure
    raises with the command's own error output, which tells why."""
    result = subprocess.run(args, timeout=timeout, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError("%s exited with status %d: %s"
                           % (" ".join(args), result.returncode, (result.stderr or result.stdout).strip()[-2000:]))
    return result


class Program:
    def __init__(self, exe, artefacts, name="zunmerkvale", raised=True, prefix=()):
        self.exe = os.path.abspath(exe)
        read_effect_list(self.exe)
        self.artefacts = os.path.abspath(artefacts)
        artefacts = self.artefacts
        os.makedirs(artefacts, exist_ok=True)
        self.log_path = os.path.join(artefacts, name + ".log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(list(prefix) + [self.exe], stdout=self.log, stderr=subprocess.STDOUT,
                                     cwd=artefacts, env=dict(os.environ, HOME=artefacts),
                                     preexec_fn=raise_priority if raised else None)
        self.window = None

    # ---------------------------------------------------------------- window
    def wait_for_window(self, timeout=30.0):
        """Waits until the program's main window is the one it keeps.

        JUCE shows the window before the main component is built and makes a
        new one (a new id) once it is: the native title bar and the resizable
        frame are applied after the content. Building the content opens the
        audio devices, which can take seconds on a busy machine, so an early
        window can look settled for as long as that takes. The window counts
        only once the output device has opened ("Play - ..." in the log, written
        while the content is built) and one titled window has then kept its id
        and geometry for a second. JUCE's 128 x 128 placeholder can outlast
        that on a loaded machine: a window that small is never taken."""
        end = time.time() + timeout
        last, stable_since = None, None
        while time.time() < end:
            if self.proc.poll() is not None:
                raise RuntimeError("program exited early with %s" % self.proc.returncode)
            state = None
            if "Play - curSampleRate" in self.log_text():
                ids = self.find_windows()
                if len(ids) == 1:
                    geo = run("xdotool", "getwindowgeometry", ids[0], check=False).stdout
                    if "Geometry: 128x128" not in geo:
                        state = (ids[0], geo)
            if state is not None and state == last:
                if time.time() - stable_since >= 1.0:
                    self.window = state[0]
                    return self.window
            else:
                last, stable_since = state, time.time()
            time.sleep(0.1)
        raise RuntimeError("no stable window titled %s" % WINDOW_TITLE)

    def find_windows(self):
        """The program's visible windows titled exactly WINDOW_TITLE."""
        return self.find_titled("^%s$" % WINDOW_TITLE)

    def live_window(self):
        """The program's window. On a busy machine the one found may still have
        been JUCE's short-lived first window, gone since: then it is looked
        for again."""
        if self.window and run("xdotool", "getwindowgeometry", self.window, check=False).returncode != 0:
            self.wait_for_window()
        return self.window

    def click(self, x, y, button=1):
        run("xdotool", "mousemove", "--window", self.live_window(), str(x), str(y))
        time.sleep(0.15)
        run("xdotool", "click", str(button))
        time.sleep(0.3)

    def warm_up_clicks(self):
        # Under Xvfb the first click after the window appears may be lost:
        # spend it on the "Audio Source :" caption.
        self.click(*centre("sourceLabel"))
        self.click(*centre("sourceLabel"))

    def keys(self, *names, delay=0.12):
        for k in names:
            run("xdotool", "key", k)
            time.sleep(delay)

    def type_text(self, text):
        run("xdotool", "type", "--delay", "20", "--", text)

    # The program's lists show their entries in a pop-up window titled "menu",
    # one row per entry at the height the program asks of the pop-up, inside a
    # border of equal width above and below.
    MENU_ROW_HEIGHT = 24

    def open_menu(self, x, y, timeout=10.0):
        """Clicks (x, y) of the window, where a list is, and waits until its
        pop-up has opened and kept its place for a moment; returns the
        pop-up's window. The list opens its pop-up after the click has been
        handled, from the message loop: keys sent before then reach the list
        itself, not the pop-up."""
        self.click(x, y)
        seen = []

        def settled():
            menu = self.stable_window("^menu$", settle=0.3)
            seen.append(menu is not None or bool(self.find_titled("^menu$")))
            return menu

        try:
            return wait_until(settled, timeout, "")
        except RuntimeError:
            # Tells a lost click from a pop-up that closed by itself (as it
            # does when its program does not hold the keyboard focus).
            focus = run("xdotool", "getwindowfocus", "-f", check=False).stdout.strip()
            raise RuntimeError("the list at %d,%d opened no pop-up that stayed (a pop-up was %s; the keyboard "
                               "focus is on window %s, the program's window is %s)"
                               % (x, y, "seen" if any(seen) else "never seen", focus, self.window))

    def click_menu_row(self, menu, row, timeout=10.0):
        """Clicks row (0 the first; negative counts from the last) of the open
        pop-up menu and waits until the pop-up has closed. The rows are found
        from the pop-up's own height."""
        width, height = self.window_geometry(menu)
        rows = height // self.MENU_ROW_HEIGHT
        border = (height - rows * self.MENU_ROW_HEIGHT) // 2
        if row < 0:
            row += rows
        if not 0 <= row < rows:
            raise RuntimeError("the pop-up has %d rows, no row %d" % (rows, row))
        run("xdotool", "mousemove", "--window", menu, str(width // 2),
            str(border + row * self.MENU_ROW_HEIGHT + self.MENU_ROW_HEIGHT // 2))
        time.sleep(0.15)
        run("xdotool", "click", "1")
        wait_until(lambda: not self.find_titled("^menu$"), timeout, "the pop-up stayed open after a click on a row")

    def source_text_pixels(self):
        """What the "Audio Source :" list shows as its choice, as raw pixels."""
        width, height = self.window_geometry(self.live_window())
        raw = subprocess.run(["import", "-window", self.live_window(), "-depth", "8", "rgb:-"],
                             check=True, timeout=30, capture_output=True).stdout
        image = np.frombuffer(raw, dtype=np.uint8)[:width * height * 3].reshape(height, width, 3)
        x, y, w, h = source_text_region()
        return image[y:y + h, x:x + w].copy()

    def choose_source_row(self, row):
        """Opens the source list and clicks its entry at row (0 "No Audio",
        -1 "Local Audio File")."""
        self.click_menu_row(self.open_menu(*centre("sourceCombo")), row)

    def choose_source_from_end(self, steps_from_end):
        """Opens the source list and picks the entry steps_from_end places
        before the last one ("Local Audio File" is 0)."""
        self.choose_source_row(-1 - steps_from_end)

    def choose_source_from_start(self, steps):
        """Opens the source list and picks the entry steps places after the
        first one ("No Audio" is 0)."""
        self.choose_source_row(steps)

    def remember_no_audio(self):
        """Keeps how the source list looks with "No Audio" chosen, as it is
        when the window opens."""
        self.no_audio_pixels = self.source_text_pixels()

    def choose_no_audio(self, timeout=10.0):
        """Picks "No Audio" and returns once the list shows it, which nothing
        logs: the list must look as it did when the window opened
        (remember_no_audio)."""
        self.choose_source_from_start(0)
        wait_until(lambda: np.array_equal(self.source_text_pixels(), self.no_audio_pixels), timeout,
                   "the source list does not show \"No Audio\"")

    def choose_stage(self, slot, current, index, timeout=10.0):
        """Moves the visible "Audio Process Type" list of slot (0 or 1) from
        the type current to the type index; returns once the choice is logged."""
        if index == current:
            return
        mark = self.log_mark()
        self.click_menu_row(self.open_menu(*centre("stageCombo%d" % slot)), index)
        self.wait_for_log("combobox = %d,value = %d" % (slot + 1, index), timeout, since=mark)

    def open_panel(self, button, timeout=15.0):
        """Clicks the panel button numbered button (0 "Early Reverb" on, in
        the effect table's order) and waits for its dialog; returns the
        dialog's window and where the panel's content starts inside it."""
        title, width, height = PANELS[button]
        effect = [e for e in EFFECTS if "dialogTitle" in e][button]
        self.click(effect["buttonX"], effect["buttonY"])

        def opened():
            # A window smaller than its panel is not the dialog as it opens:
            # on a busy machine one has been seen to show at a size of its
            # own, the panel cut off, where clicks at the panel's places
            # would miss.
            dialog = self.stable_window("^%s$" % title)
            if dialog is None:
                return None
            try:
                w, h = self.window_geometry(dialog)
            except RuntimeError:             # gone since: the next window comes
                return None
            return dialog if w >= width and h >= height else None

        dialog = wait_until(opened, timeout, "the %s dialog did not open at its panel's size (%d x %d)"
                            % (title, width, height))
        w, h = self.window_geometry(dialog)
        # The dialog draws its own title bar and border around the panel.
        border = (w - width) // 2
        return dialog, border, h - height - border

    def close_panel(self, button, dialog, timeout=15.0):
        title = PANELS[button][0]
        run("wmctrl", "-i", "-c", dialog, check=False)
        wait_until(lambda: not self.find_titled("^%s$" % title), timeout, "the %s dialog did not close" % title)

    def window_geometry(self, window):
        out = run("xdotool", "getwindowgeometry", "--shell", window).stdout
        values = dict(line.split("=") for line in out.split() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def choose_file(self, path, timeout=20.0):
        """Types a path into the program's own file chooser and opens it;
        returns once the chooser has closed."""
        dialog = wait_until(lambda: self.stable_window("^Please select an audio file"), timeout,
                            "the file chooser did not open")
        width, height = self.window_geometry(dialog)
        # The "file:" box runs along the bottom, above the buttons.
        run("xdotool", "mousemove", "--window", dialog, str(width // 2), str(height - 63))
        time.sleep(0.15)
        run("xdotool", "click", "1")
        time.sleep(0.3)
        self.type_text(path)
        time.sleep(0.2)
        # The first Return moves the browser to the file's folder and leaves
        # the name in the box; the second opens it.
        self.keys("Return")
        time.sleep(0.5)
        self.keys("Return")
        wait_until(lambda: not self.find_titled("^Please select an audio file"), timeout,
                   "the file chooser did not close")

    def find_titled(self, pattern):
        """This program's visible windows whose title matches pattern (every
        condition must hold: xdotool's default is any)."""
        return run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                   "--name", pattern, check=False).stdout.split()

    def stable_window(self, pattern, settle=0.5):
        """The one visible window matching pattern once it has kept its id and
        geometry for settle seconds, else None."""
        ids = self.find_titled(pattern)
        if len(ids) != 1:
            self._settling = None
            return None
        state = (ids[0], run("xdotool", "getwindowgeometry", ids[0], check=False).stdout)
        now = time.time()
        if getattr(self, "_settling", None) is None or self._settling[0] != state:
            self._settling = (state, now)
            return None
        return ids[0] if now - self._settling[1] >= settle else None

    def wait_for_log(self, text, timeout=20.0, since=0):
        """Waits until text is logged, at or after offset since of the log
        (log_mark() taken before the action that should log it)."""
        return wait_until(lambda: text in self.log_text()[since:], timeout, "never logged: %r" % text)

    def log_mark(self):
        return len(self.log_text())

    def start_file_playback(self, path):
        """From a fresh window: picks path through the chooser and enables
        processing (every slot still "No Process")."""
        self.wait_for_window()
        self.warm_up_clicks()
        self.choose_source_from_end(0)          # "Local Audio File"
        self.choose_file(path)
        self.wait_for_log("sampleRate = ")      # the file is loaded
        self.click(*centre("processToggle"))    # "Process Enable"
        time.sleep(0.5)

    def screenshot(self, name, window_only=True):
        path = os.path.join(self.artefacts, name)
        target = self.live_window() if (window_only and self.window) else "root"
        run("import", "-window", target, path)
        return path

    def close(self, timeout=8.0):
        """Closes the window the way a user's close button does; returns the exit code."""
        # JUCE's title is a UTF-8 WM_NAME that wmctrl cannot match by name, so
        # the window is addressed by its id.
        run("wmctrl", "-i", "-c", self.live_window() or WINDOW_TITLE, check=False)
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def log_text(self):
        self.log.flush()
        with open(self.log_path) as f:
            return f.read()


# -------------------------------------------------------------------- JACK
def jack_ports(pattern=""):
    return [p for p in run("jack_lsp").stdout.split("\n") if p and pattern in p]


def wait_for_ports(client, kind, count=2, timeout=10.0):
    """The first count ports of kind (":out_" or ":in_") of a JACK client, once it has them."""
    def ports():
        found = sorted(p for p in jack_ports(client) if kind in p)
        return found[:count] if len(found) >= count else None
    return wait_until(ports, timeout, "%s has no %d %s ports" % (client, count, kind))


# ---------------------------------------------------------------- talk peer
def tcp_sockets(pid, port, state):
    """The TCP sockets on port in the given state ("listening", "established")
    inside the network namespace of process pid, as ss lists them."""
    ports = "( sport = :%d )" % port if state == "listening" else "( dport = :%d )" % port
    return run("nsenter", "-t", str(pid), "-n", "ss", "-Htn", "state", state, ports, check=False).stdout.strip()


def output_ports():
    """The program's output client's ports (the second JUCE client)."""
    ports = sorted(p for p in jack_ports(":out_") if p.startswith("JUCEJack"))
    if len(ports) < 2:
        raise RuntimeError("no program output ports in %s" % jack_ports())
    return ports[:2]


def input_ports():
    ports = sorted(p for p in jack_ports(":in_") if p.startswith("JUCEJack"))
    if len(ports) < 2:
        raise RuntimeError("no program input ports in %s" % jack_ports())
    return ports[:2]


class Recorder:
    """Records the given two ports into a 32-bit float WAV for the given time,
    in the background. started is the wall-clock time of the recording's first
    frame, to within the few milliseconds it takes to see its ports.

    jack-record hands the frames from its JACK thread to its disk writer
    through a ring; when the ring is full it drops the frames that do not fit
    and says "overflow" on stderr. Its default ring of 4096 frames is 85 ms at
    48 kHz, and a busy machine (or the page cache flushing a long recording)
    holds the writer back longer than that: the file then came back seconds
    short. The ring here holds RING_FRAMES, and wait() checks that the file
    holds every frame asked for, saying what jack-record said when it does not."""

    RING_FRAMES = 1 << 20       # 21.8 s at 48 kHz, 8 MiB for two channels

    def __init__(self, path, seconds, ports):
        self.path, self.seconds = path, seconds
        self.messages_path = path + ".messages"
        self.xruns = 0
        self._server_log_start = server_log_size()
        before = set(jack_ports())
        with open(self.messages_path, "w") as messages:
            self.proc = subprocess.Popen(["jack-record", "-b", str(self.RING_FRAMES), "-n", "2", "-t", str(seconds),
                                          path],
                                         stdout=messages, stderr=subprocess.STDOUT, preexec_fn=raise_priority)
        # jack-record takes exact port names only: wire its inputs by hand.
        mine = wait_until(lambda: self._new_inputs(before), 20.0, "jack-record showed no input ports")
        self.started = time.time()
        for source, sink in zip(ports, mine):
            run("jack_connect", source, sink)

    @staticmethod
    def _new_inputs(before):
        mine = sorted(p for p in set(jack_ports("jack-record")) - before if ":in_" in p)
        return mine if len(mine) >= 2 else None

    def wait(self, timeout=60):
        """Waits for the recorder to finish; fails unless the file holds the
        whole time asked for."""
        self.proc.wait(timeout=self.seconds + timeout)
        frames, rate = wav_length(self.path)
        with open(self.messages_path) as f:
            messages = f.read().strip()
        asked = int(self.seconds * rate)
        if self.proc.returncode != 0 or frames < asked or "overflow" in messages:
            raise RuntimeError("the recording %s holds %.3f s of the %.3f s asked for (jack-record exited with %s%s)"
                               % (self.path, frames / rate, self.seconds, self.proc.returncode,
                                  ", saying: " + messages if messages else ", saying nothing"))
        self.xruns = server_xruns_since(self._server_log_start)
        if self.xruns:
            print("the JACK server reported %d missed cycle(s) (xruns) while %s was recorded"
                  % (self.xruns, os.path.basename(self.path)))


def server_log_size():
    """The size of the JACK server's log now (0 when there is none)."""
    try:
        return os.path.getsize(os.environ.get("ZUN_JACKD_LOG", ""))
    except OSError:
        return 0


def server_xruns_since(offset):
    """The cycles the JACK server reported missed in its log after offset: on a
    busy machine a client that is not scheduled in time misses a cycle, and the
    server says so once for each client that had not finished ("JackEngine::XRun:
    client = ... was not finished"), so a run of such lines is one cycle. The
    driver's own "Process XRun = N usec" says it woke late and loses nothing. An
    upper bound: it also counts cycles missed before the part of a recording
    that is checked."""
    try:
        with open(os.environ.get("ZUN_JACKD_LOG", ""), "rb") as f:
            f.seek(offset)
            lines = f.read().splitlines()
    except OSError:
        return 0
    cycles, previous = 0, False
    for line in lines:
        missed = b"was not finished" in line
        cycles += missed and not previous
        previous = missed
    return cycles


def record(path, seconds, ports):
    """Records the given two ports into a float WAV for the given time."""
    Recorder(path, seconds, ports).wait()
    data, rate = read_wav(path)
    return data, rate


def click_track(artefacts, rate, frames, at, name="clicks", dither=True):
    """Writes a 16-bit stereo WAV of frames frames at rate, silent but for a
    click of 0.8 on both channels at each frame index in at; returns its path.
    dither=False for tails measured below the dither's noise floor (about
    -98 dB), which would otherwise end them early."""
    clicks = np.zeros((frames, 2))
    clicks[at] = 0.8
    raw = os.path.join(artefacts, name + ".f32")
    wav = os.path.join(artefacts, name + ".wav")
    clicks.astype("<f4").tofile(raw)
    run("sox", *([] if dither else ["-D"]), "-t", "f32", "-r", str(rate), "-c", "2", raw, "-b", "16", wav)
    return wav


def record_with_stage(program, name, stage, seconds, settle):
    """Puts stage (its row in the stage list) in the first slot, lets settle
    seconds of the output pass (the blocks already queued, a tail filling),
    then records seconds of it; returns the recording and saves a screenshot."""
    program.choose_stage(0, 0, stage)
    time.sleep(settle)
    data, _ = record(os.path.join(program.artefacts, name + "-wet.wav"), seconds, output_ports())
    program.screenshot(name + "-playing.png")
    return data


def plain_then_stage(exe, artefacts, name, wav, stage, seconds, settle):
    """Plays wav with every slot "No Process", then with stage (its row in the
    stage list) in the first slot, recording seconds of each, and opens the
    stage's dialog for a screenshot; returns (plain, wet)."""
    program = Program(exe, artefacts, name)
    try:
        program.start_file_playback(wav)
        plain, _ = record(os.path.join(artefacts, name + "-plain.wav"), seconds, output_ports())
        wet = record_with_stage(program, name, stage, seconds, settle)
        program.open_panel(sum(1 for e in EFFECTS[:stage] if "dialogTitle" in e))   # the stage's button
        program.screenshot(name + "-dialog.png", window_only=False)
        return plain, wet
    finally:
        program.kill()


def _float_wav_layout(path):
    """Where a 32-bit float WAV's samples start, how many samples it holds,
    its channels and its rate."""
    with open(path, "rb") as f:
        if f.read(4) != b"RIFF":
            raise RuntimeError("%s is not a RIFF file" % path)
        f.read(4)
        if f.read(4) != b"WAVE":
            raise RuntimeError("%s is not a WAVE file" % path)
        fmt = None
        while True:
            head = f.read(8)
            if len(head) < 8:
                raise RuntimeError("%s has no data chunk" % path)
            tag, size = head[:4], int.from_bytes(head[4:], "little")
            if tag == b"fmt ":
                body = f.read(size + (size & 1))
                fmt = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"),
                       int.from_bytes(body[4:8], "little"), int.from_bytes(body[14:16], "little"))
                if fmt[0] == 0xFFFE:  # extensible: the sub-format's first two bytes are the tag
                    fmt = (int.from_bytes(body[24:26], "little"),) + fmt[1:]
            elif tag == b"data":
                if fmt is None or fmt[0] != 3 or fmt[3] != 32:
                    raise RuntimeError("%s is not 32-bit float: %s" % (path, fmt))
                channels, rate = fmt[1], fmt[2]
                offset, length = f.tell(), size
                break
            else:
                f.seek(size + (size & 1), 1)
    # A recorder stopped before it finished leaves the size unset: read to the end then.
    rest = os.path.getsize(path) - offset
    count = (length if 0 < length <= rest else rest) // 4
    return offset, count, channels, rate


def wav_length(path):
    """A 32-bit float WAV's length in frames, and its rate."""
    _, count, channels, rate = _float_wav_layout(path)
    return count // channels, rate


def read_float_wav(path):
    """A 32-bit float WAV as written, into an (n, channels) float32 array and
    its rate: read here rather than through a converter, so that NaN and Inf
    reach the caller unchanged."""
    offset, count, channels, rate = _float_wav_layout(path)
    data = np.fromfile(path, dtype="<f4", count=count, offset=offset)
    data = data[:len(data) // channels * channels].reshape(-1, channels)
    return data, rate


def read_wav(path):
    """Float or PCM WAV into an (n, channels) float64 array and its rate."""
    try:
        import soundfile  # noqa: F401  (not needed when sox is present)
    except ImportError:
        pass
    raw = path + ".raw"
    info = run("sox", "--i", "-r", path).stdout.strip()
    rate = int(float(info))
    channels = int(run("sox", "--i", "-c", path).stdout.strip())
    run("sox", path, "-t", "f32", "-e", "floating-point", "-b", "32", raw)
    data = np.fromfile(raw, dtype="<f4").reshape(-1, channels).astype(np.float64)
    os.remove(raw)
    return data, rate


def dominant_frequency(x, rate):
    window = np.hanning(len(x))
    spectrum = np.abs(np.fft.rfft(x * window))
    k = int(np.argmax(spectrum[1:])) + 1
    # Parabolic interpolation between bins.
    if 1 <= k < len(spectrum) - 1:
        a, b, c = np.log(spectrum[k - 1] + 1e-20), np.log(spectrum[k] + 1e-20), np.log(spectrum[k + 1] + 1e-20)
        k = k + 0.5 * (a - c) / (a - 2 * b + c)
    return k * rate / len(x)


def longest_silence(x, threshold=1e-4):
    quiet = np.abs(x) < threshold
    best = run_len = 0
    for q in quiet:
        run_len = run_len + 1 if q else 0
        best = max(best, run_len)
    return best


def wait_until(condition, timeout, message):
    """Polls condition until it returns something true, which is returned."""
    end = time.time() + timeout
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError(message)


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


# ------------------------------------------------------------ file playback
def bridged_loop(samples, source_rate, device_rate, block=1024):
    """What the program queues for one pass over a looped file: whole 1024-frame
    blocks, each converted on its own by linear interpolation."""
    blocks = len(samples) // block
    out_frames = int(block * device_rate / source_rate)
    x = (np.arange(out_frames, dtype=np.float32) * np.float32(block)) / np.float32(out_frames)
    i = x.astype(np.int64)
    f = (x - i.astype(np.float32)).astype(np.float32)
    pieces = []
    for b in range(blocks):
        blk = samples[b * block:(b + 1) * block].astype(np.float32)
        if out_frames == block:
            pieces.append(blk)
            continue
        nxt = np.minimum(i + 1, block - 1)
        out = (np.float32(1) - f)[:, None] * blk[i] + f[:, None] * blk[nxt]
        out[i == block - 1] = blk[block - 1]
        pieces.append(out)
    return np.concatenate(pieces)


def align(segment, loop):
    """Best circular lag of segment within loop, and the normalised correlation there."""
    n = len(loop)
    seg = segment - segment.mean()
    spectrum = np.fft.rfft(loop, n) * np.conj(np.fft.rfft(seg, n))
    corr = np.fft.irfft(spectrum, n)
    lag = int(np.argmax(corr))
    ref = np.roll(loop, -lag)[:len(segment)]
    denom = np.linalg.norm(ref - ref.mean()) * np.linalg.norm(seg)
    return lag, float(np.dot(ref - ref.mean(), seg) / denom) if denom > 0 else 0.0


def play_file_and_record(exe, artefacts, name, path, seconds=4.5):
    """Picks path through the window's chooser, enables processing (every slot
    "No Process"), records the output; returns (program log, data, rate, the
    cycles the JACK server reported missed during the recording)."""
    program = Program(exe, artefacts, name)
    try:
        program.start_file_playback(path)
        recorder = Recorder(os.path.join(artefacts, name + "-recording.wav"), seconds, output_ports())
        recorder.wait()
        data, rate = read_wav(recorder.path)
        program.screenshot(name + "-playing.png")
        return program.log_text(), data, rate, recorder.xruns
    finally:
        program.kill()


JACK_PERIOD = 1024      # frames per cycle of the test server (scripts/test-services.sh)


def cycles_skipped(lag_before, lag_after, loop_length):
    """How far the file jumped between two loop offsets, when that is a whole
    number of cycles, at most two either way (what a missed cycle does: the
    recorder loses one, or the program's is lost or played late); else None."""
    skip = (lag_after - lag_before) % loop_length
    if skip > loop_length // 2:
        skip -= loop_length
    return skip if skip % JACK_PERIOD == 0 and abs(skip) <= 2 * JACK_PERIOD else None


def joined_across_a_missed_cycle(seg, start, loop, lag_before, lag_after, max_error):
    """Whether seg, which starts at frame start of the recording, is the file
    going on from the segment before it (at lag_before) up to a cycle boundary
    of the recording, then at most two cycles of other samples, then the file
    leading into the segment after it (at lag_after), which lies a whole number
    of cycles, at most two, from where it left off: what a cycle missed on a busy
    machine leaves in a recording (jack-record's file starts on a cycle)."""
    if cycles_skipped(lag_before, lag_after, len(loop)) is None:
        return False
    n = len(seg)
    before = np.roll(loop, -(lag_before % len(loop)), axis=0)[:n]
    after = np.roll(loop, -(lag_after % len(loop)), axis=0)[:n]
    off_before = np.flatnonzero(np.any(np.abs(before - seg) > max_error, axis=1))
    off_after = np.flatnonzero(np.any(np.abs(after - seg) > max_error, axis=1))
    if len(off_before) == 0 or len(off_after) == 0:
        return False
    # The first samples after the cut may still lie within max_error of the file.
    cut = start + off_before[0]
    boundary = cut - cut % JACK_PERIOD
    return cut - boundary <= 16 and start + off_after[-1] + 1 - boundary <= 2 * JACK_PERIOD


def check_follows(data, rate, loop, correlation=0.999, max_error=1e-4, xruns=0):
    """Every half second of the recording must sit on the bridged file, each
    where the one before left off. The first second is skipped: the recorder's
    two ports are wired one after the other while it already runs. A cycle the
    JACK server reported missed during the recording (xruns) may cut the
    recording once: within a segment, when the file runs up to a cycle boundary
    and on from there, or between two segments, when the file jumps by a whole
    number of cycles, at most two either way; anything else fails."""
    hop = rate // 2
    segments = []
    for start in range(rate, len(data) - hop, hop):
        seg = data[start:start + hop]
        if np.max(np.abs(seg)) < 1e-3:
            fail("silence at %.2f s" % (start / rate))
        lag, c = align(seg[:, 0], loop[:, 0])
        ref = np.roll(loop, -lag, axis=0)[:hop]
        err = np.max(np.abs(ref - seg))
        print("segment at %.2f s: loop offset %d, correlation %.5f, max error %.2e" % (start / rate, lag, c, err))
        segments.append((start, seg, lag, c >= correlation and err <= max_error))
    if len(segments) < 5:
        fail("too little audio checked")
    reported = " (the JACK server reported %d missed cycle(s) during the recording)" % xruns if xruns else ""
    cuts = 0
    for i, (start, seg, lag, follows) in enumerate(segments):
        if follows:
            if i == 0 or not segments[i - 1][3] or lag == (segments[i - 1][2] + hop) % len(loop):
                continue
            if cuts < xruns and cycles_skipped(segments[i - 1][2] + hop, lag, len(loop)) is not None:
                cuts += 1
                print("at %.2f s: the file jumps by a whole number of cycles, a missed JACK cycle" % (start / rate))
                continue
            fail("the recording jumps in the file at %.2f s%s" % (start / rate, reported))
        if (cuts < xruns and 0 < i < len(segments) - 1 and segments[i - 1][3] and segments[i + 1][3]
                and joined_across_a_missed_cycle(seg, start, loop, segments[i - 1][2] + hop, segments[i + 1][2] - hop,
                                                 max_error)):
            cuts += 1
            print("segment at %.2f s: cut by a missed JACK cycle, the file runs up to the cut and on from it"
                  % (start / rate))
            continue
        fail("the recording does not follow the file" + reported)
