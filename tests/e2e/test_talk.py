"""Talk mode in the real program against a socat echo peer on 127.0.0.1. The
program runs in a network namespace of its own, so no other address can be
reached whatever the host field says. It plays a 1 kHz file, sends every
processed block to the peer and plays what comes back: the peer sees whole
packets at the pace of real time, returns them all, and the recorded output
is the file's tone."""
import os
import subprocess
import time

import numpy as np

import zune2e

exe, artefacts = zune2e.arguments()[:2]
tone = os.path.join(artefacts, "talk-tone.wav")
zune2e.run("sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "10", "sine", "1000", "gain", "-6")
dump = os.path.join(artefacts, "talk-sent.bin")
if os.path.exists(dump):
    os.remove(dump)            # socat appends to an existing dump

program = zune2e.Program(exe, artefacts, "talk", prefix=zune2e.PRIVATE_NETWORK)
peer = None
try:
    program.start_file_playback(tone)
    peer = subprocess.Popen(["nsenter", "-t", str(program.proc.pid), "-n",
                             "socat", "-r", dump, "TCP-LISTEN:18726,bind=127.0.0.1,reuseaddr", "EXEC:cat"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    zune2e.wait_until(lambda: zune2e.tcp_sockets(program.proc.pid, 18726, "listening"), 20,
                      "the socat peer does not listen on 127.0.0.1:18726")

    program.click(*zune2e.centre("talkToggle"))       # "Talk to Remote Zunmerkvale"
    program.click(*zune2e.centre("hostLabel"))        # the host field
    program.keys("ctrl+a")
    program.type_text("127.0.0.1")
    program.keys("Return")
    connected_at = time.time()
    program.click(*zune2e.centre("connectButton"))    # "Connect"
    try:
        zune2e.wait_until(lambda: zune2e.tcp_sockets(program.proc.pid, 18726, "established"), 20, "")
    except RuntimeError:
        zune2e.fail("no connection:\n" + program.log_text())
    program.screenshot("talk-connected.png")

    time.sleep(1.0)
    data, rate = zune2e.record(os.path.join(artefacts, "talk-recording.wav"), 4, zune2e.output_ports())
    program.screenshot("talk-playing.png")
finally:
    if peer:
        peer.terminate()
        peer.wait(timeout=5)
    elapsed = time.time() - connected_at if peer else 0.0
    program.kill()

sent = os.path.getsize(dump)
packets = sent // 4104
print("peer received %d bytes: %d packets in the %.1f s since Connect" % (sent, packets, elapsed))
if sent % 4104 != 0:
    print("(the last packet was cut by the peer's shutdown)")
expected = elapsed * 48000 / 1024
# Connecting takes part of the first second; the sender may run a few blocks ahead.
if packets < 0.75 * expected or packets > 1.1 * expected + 20:
    zune2e.fail("%d packets where real time gives about %.0f" % (packets, expected))
with open(dump, "rb") as f:
    head = f.read(8)
if head != bytes([0xF2, 0x3F, 0x80, 0xBB, 0x02, 0x00, 0x00, 0x10]):
    zune2e.fail("unexpected first header %s" % head.hex())

steady = data[rate:]
f = zune2e.dominant_frequency(steady[:, 0], rate)
print("recorded tone at %.1f Hz, peak %.3f" % (f, np.max(np.abs(steady))))
if abs(f - 1000) > 10:
    zune2e.fail("the returned audio is not the file's tone")
if np.max(np.abs(steady)) < 0.2:
    zune2e.fail("the returned audio is too quiet")
gap = zune2e.longest_silence(steady[:, 0])
print("longest silence after warm-up: %d frames" % gap)
if gap > 2048:
    zune2e.fail("a gap of %d frames" % gap)
print("PASS")
