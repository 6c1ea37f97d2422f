""""AEC" in the real program, with its output coming back into its input as a
loudspeaker and a microphone would bring it: a JACK client of the test delays
and attenuates the program's output and adds a near-end talker who speaks in
0.4 s words with 0.6 s pauses. Without the canceller the pauses carry the echo
of what the program just played; with it that echo must fall by at least
10 dB, and by clearly more than the talker's own words do."""
import os
import subprocess
import time

import numpy as np

import zune2e

exe, artefacts, echo_path = zune2e.arguments()[:3]


def levels(data, rate):
    """Mean power in dB of the words and of the pauses, found by the talker's
    1 s rhythm in the recording."""
    x = data[:, 0]
    hop = rate // 100
    frames = len(x) // hop
    power = np.array([np.mean(x[i * hop:(i + 1) * hop] ** 2) for i in range(frames)])
    period = 100
    best, phase = -1.0, 0
    for p in range(period):
        idx = [(p + k) % period for k in range(40)]
        score = sum(np.sum(power[i::period]) for i in idx)
        if score > best:
            best, phase = score, p
    words, pauses = [], []
    for start in range(phase, frames - period, period):
        words.extend(power[start + 5:start + 35])
        pauses.extend(power[start + 45:start + 95])
    to_db = lambda v: 10 * np.log10(np.mean(v) + 1e-20)
    return to_db(words), to_db(pauses)


program = zune2e.Program(exe, artefacts, "aec")
room = None
try:
    program.wait_for_window()
    program.warm_up_clicks()
    program.choose_source_from_end(1)          # "system"
    program.wait_for_log("Switched to input device: system")

    room = subprocess.Popen([echo_path, "zunroom", "20", "0.5", "0.1", "120"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if room.stdout.readline().strip() != "ready":
        zune2e.fail("the echo path did not start")
    ins, outs = zune2e.input_ports(), zune2e.output_ports()
    for i in range(2):
        zune2e.run("jack_disconnect", "system:capture_%d" % (i + 1), ins[i], check=False)
        zune2e.run("jack_connect", "zunroom:out_%d" % (i + 1), ins[i])
        zune2e.run("jack_connect", outs[i], "zunroom:in_%d" % (i + 1))

    program.click(*zune2e.centre("processToggle"))     # "Process Enable", every slot "No Process"
    time.sleep(4.0)
    plain, rate = zune2e.record(os.path.join(artefacts, "aec-plain.wav"), 7, outs)

    program.choose_stage(0, 0, 7)              # "AEC" in the first slot
    time.sleep(10.0)                           # the canceller converges
    cancelled, _ = zune2e.record(os.path.join(artefacts, "aec-cancelled.wav"), 7, outs)
    program.screenshot("aec-playing.png")
finally:
    if room:
        room.kill()
    program.kill()

plain_words, plain_pauses = levels(plain[rate:], rate)
aec_words, aec_pauses = levels(cancelled[rate:], rate)
echo_drop = plain_pauses - aec_pauses
talker_drop = plain_words - aec_words
print("without AEC: words %.1f dB, pauses (echo) %.1f dB" % (plain_words, plain_pauses))
print("with AEC:    words %.1f dB, pauses (echo) %.1f dB" % (aec_words, aec_pauses))
print("echo falls by %.1f dB, the talker by %.1f dB" % (echo_drop, talker_drop))
if plain_pauses < plain_words - 20:
    zune2e.fail("no echo to cancel in the plain run")
if echo_drop < 10:
    zune2e.fail("the echo fell by only %.1f dB" % echo_drop)
if echo_drop - talker_drop < 6:
    zune2e.fail("the talker fell almost as much as the echo: an attenuator, not a canceller")
print("PASS")
