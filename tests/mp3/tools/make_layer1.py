#!/usr/bin/env python3
"""Writes a stream of legal MPEG audio layer I frames.

No encoder psychoacoustics: each sub-band carries a slow sinusoid (or a decaying burst)
quantised with a fixed allocation, so the frames exercise allocation, scale factors,
every sample width from 2 to 15 bits, joint-stereo bounds, CRC and padding.

    make_layer1.py OUT --rate 44100 --kbps 192 --mode stereo|joint|dual|mono
                   [--modext 0..3] [--crc] [--frames N] [--mpeg2]
"""
import argparse
import math

MPEG1_KBPS = [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448]
MPEG2_KBPS = [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256]
RATES = {44100: 0, 48000: 1, 32000: 2}


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def tobytes(self, nbytes):
        bits = self.bits + [0] * (nbytes * 8 - len(self.bits))
        assert len(bits) == nbytes * 8, (len(self.bits), nbytes * 8)
        return bytes(int(''.join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def crc16(bits):
    crc = 0xFFFF
    for b in bits:
        top = (crc >> 15) & 1
        crc = (crc << 1) & 0xFFFF
        if top ^ b:
            crc ^= 0x8005
    return crc


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('out')
    ap.add_argument('--rate', type=int, default=44100)
    ap.add_argument('--kbps', type=int, default=192)
    ap.add_argument('--mode', default='stereo')
    ap.add_argument('--modext', type=int, default=0)
    ap.add_argument('--crc', action='store_true')
    ap.add_argument('--frames', type=int, default=100)
    ap.add_argument('--mpeg2', action='store_true')
    a = ap.parse_args()

    hz = a.rate // 2 if a.mpeg2 else a.rate
    table = MPEG2_KBPS if a.mpeg2 else MPEG1_KBPS
    rate_index = RATES[a.rate]
    br_index = table.index(a.kbps)
    mode = {'stereo': 0, 'joint': 1, 'dual': 2, 'mono': 3}[a.mode]
    channels = 1 if mode == 3 else 2
    bound = 32 if mode in (0, 2) else (4 + 4 * a.modext if mode == 1 else 0)

    out = bytearray()
    rest = 0
    for f in range(a.frames):
        # Padding keeps the average rate: slots of 4 bytes, 12 x kbps x 1000 / hz per frame.
        num = 12 * a.kbps * 1000
        slots = num // hz
        rest += num % hz
        pad = 0
        if rest >= hz:
            rest -= hz
            pad = 1
        nbytes = (slots + pad) * 4
        budget = nbytes * 8 - 32 - (16 if a.crc else 0)

        # Allocation: widths cycle with the frame so every width shows up; sub-bands are
        # added until the frame's bits run out.
        alloc = [[0] * 32 for _ in range(2)]
        used = 32 * 4 + max(0, min(bound, 32)) * 4 * (channels - 1)
        order = [1, 4, 2, 9, 0, 6, 13, 3, 20, 27]
        for n, sb in enumerate(order):
            for ch in range(channels):
                if ch == 1 and sb >= bound:
                    continue
                width = 2 + (f + 3 * n + 5 * ch) % 14  # 2..15 bits
                need = 6 + 12 * width
                if sb >= bound and channels == 2:
                    need = 12 + 12 * width  # two scale factors, one set of samples
                if used + need > budget:
                    continue
                alloc[ch][sb] = width - 1
                if ch == 0 and sb >= bound and channels == 2:
                    alloc[1][sb] = width - 1
                used += need

        # Sub-band signals: sinusoids at a different rate per sub-band and channel,
        # with an amplitude that sweeps across frames.
        samples = [[[0.0] * 12 for _ in range(32)] for _ in range(2)]
        for ch in range(channels):
            for sb in range(32):
                if alloc[ch][sb] == 0:
                    continue
                amp = 0.25 * (0.2 + 0.8 * abs(math.sin(0.07 * f + sb + ch)))
                w = 0.05 + 0.13 * ((sb * 7 + ch * 3) % 11)
                for s in range(12):
                    samples[ch][sb][s] = amp * math.sin(w * (12 * f + s) + ch)
        for sb in range(bound, 32):
            if channels == 2:
                samples[1][sb] = samples[0][sb]

        def scale_index(ch, sb):
            peak = max(abs(x) for x in samples[ch][sb]) or 1e-9
            s = 0
            while s < 62 and 2.0 ** (1 - (s + 1) / 3.0) >= peak:
                s += 1
            return s

        scf = [[scale_index(ch, sb) if alloc[ch][sb] else 0 for sb in range(32)] for ch in range(2)]
        if channels == 2:
            # Above the bound each channel keeps its own scale factor (a different level).
            for sb in range(bound, 32):
                scf[1][sb] = min(62, scf[0][sb] + 2)

        w = BitWriter()
        w.put(0xFFF, 12)
        w.put(0 if a.mpeg2 else 1, 1)
        w.put(3, 2)  # layer I
        w.put(0 if a.crc else 1, 1)
        w.put(br_index, 4)
        w.put(rate_index, 2)
        w.put(pad, 1)
        w.put(0, 1)
        w.put(mode, 2)
        w.put(a.modext if mode == 1 else 0, 2)
        w.put(0, 4)
        header_bits = list(w.bits)
        if a.crc:
            w.put(0, 16)  # patched below
        body_start = len(w.bits)
        for sb in range(32):
            for ch in range(channels):
                if ch == 1 and sb >= bound:
                    continue
                w.put(alloc[ch][sb], 4)
        alloc_bits = w.bits[body_start:]
        for sb in range(32):
            for ch in range(channels):
                if alloc[ch][sb]:
                    w.put(scf[ch][sb], 6)
        for s in range(12):
            for sb in range(32):
                for ch in range(channels):
                    if ch == 1 and sb >= bound:
                        continue
                    if not alloc[ch][sb]:
                        continue
                    nb = alloc[ch][sb] + 1
                    half = (1 << (nb - 1)) - 1
                    x = samples[ch][sb][s] / 2.0 ** (1 - scf[ch][sb] / 3.0)
                    v = max(-half, min(half, int(round(x * half))))
                    w.put(v + half, nb)  # never the all-ones code
        if a.crc:
            crc = crc16(header_bits[16:32] + alloc_bits)
            for i in range(16):
                w.bits[32 + i] = (crc >> (15 - i)) & 1
        out += w.tobytes(nbytes)

    with open(a.out, 'wb') as fh:
        fh.write(out)


if __name__ == '__main__':
    main()
