#!/usr/bin/env python3
"""Makes the frame-decoder fixtures and their reference decodings.

Needs sox, lame, twolame, mpg123 and ffmpeg (Debian packages), used as black boxes.
Writes into tests/mp3/fixtures/:
  frame_<name>.mp3/.mp2/.mp1  short streams (about a second each)
  frame_<name>.ref             reference decodings, Rice-coded (see FrameReference.h):
                               mpg123 --no-gapless, and ffmpeg (-flags2 +skip_manual with the
                               mp3float/mp2float/mp1float decoder) stored as its difference
                               from mpg123 over the frames both produced
  frame_fixtures.tsv           one line per fixture: what it is and how the two
                               references compare with each other

Alignment: mpg123 --no-gapless and ffmpeg with +skip_manual keep the encoder delay and
padding, so they agree sample for sample; the script checks that (ffmpeg drops the first
frame of some lower-rate layer II streams: a whole-frame offset is searched). Both drop a leading
LAME/Xing tag frame, which the frame-level decoder turns into one frame of silence: the
test finds that whole-frame offset itself.

Run from the repository root: python3 tests/mp3/tools/make_frame_fixtures.py
"""
import array
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
OUT = os.path.join(ROOT, 'tests', 'mp3', 'fixtures')
SECONDS = 0.45


def run(cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


# ---- signals -------------------------------------------------------------------------

def sox_signal(kind, rate, channels, path):
    d = str(SECONDS)
    if kind == 'tone':
        # 440 Hz left, 1 kHz right.
        synth = ['synth', d, 'sine', '440', 'sine', '1000']
    elif kind == 'sweep':
        synth = ['synth', d, 'sine', '50-%d' % int(rate * 0.45), 'sine', '%d-50' % int(rate * 0.45)]
    elif kind == 'noise':
        synth = ['synth', d, 'whitenoise', 'pinknoise', 'gain', '-20']
    elif kind == 'silence':
        synth = ['trim', '0', d]
    elif kind == 'clicks':
        write_clicks(rate, path)
        if channels == 1:
            tmp = path + '.st.wav'
            os.rename(path, tmp)
            run(['sox', tmp, '-c', '1', path])
            os.remove(tmp)
        return
    else:
        raise ValueError(kind)
    cmd = ['sox', '-n', '-r', str(rate), '-c', '2', '-b', '16', path] + synth + ['gain', '-4']
    if kind == 'silence':
        cmd = ['sox', '-n', '-r', str(rate), '-c', '2', '-b', '16', path, 'trim', '0', d]
    if channels == 1:
        cmd += ['remix', '-']
    run(cmd, stderr=subprocess.DEVNULL)


def write_clicks(rate, path):
    # Sharp clicks every 100 ms over quiet noise bursts: forces block switching.
    rnd = random.Random(7)
    n = int(rate * SECONDS)
    data = array.array('h')
    for i in range(n):
        click = 24000 if (i % (rate // 10)) < 2 else 0
        quiet = int(rnd.gauss(0, 200)) if (i // (rate // 10)) % 2 else 0
        data.append(click)
        data.append(max(-32768, min(32767, quiet - click // 2)))
    raw = path + '.raw'
    with open(raw, 'wb') as fh:
        fh.write(data.tobytes())
    run(['sox', '-t', 'raw', '-r', str(rate), '-e', 'signed', '-b', '16', '-c', '2', raw, path])
    os.remove(raw)


# ---- references ----------------------------------------------------------------------

def read_s16(path):
    a = array.array('h')
    with open(path, 'rb') as fh:
        a.frombytes(fh.read())
    return a


def decode_mpg123(src, tmp):
    out = os.path.join(tmp, 'mpg123.raw')
    with open(out, 'wb') as fh:
        run(['mpg123', '-q', '--no-gapless', '-s', src], stdout=fh)
    return read_s16(out)


def decode_ffmpeg(src, layer, tmp):
    out = os.path.join(tmp, 'ffmpeg.raw')
    codec = {1: 'mp1float', 2: 'mp2float', 3: 'mp3float'}[layer]
    run(['ffmpeg', '-v', 'error', '-y', '-flags2', '+skip_manual', '-c:a', codec, '-i', src,
         '-f', 's16le', out])
    return read_s16(out)


# ---- Rice coding (decoder: tests/mp3/FrameReference.h) --------------------------------

class BitOut:
    def __init__(self):
        self.buf = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, v, n):
        for i in range(n - 1, -1, -1):
            self.acc = (self.acc << 1) | ((v >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.buf.append(self.acc)
                self.acc = 0
                self.n = 0

    def flush(self):
        while self.n:
            self.put(0, 1)
        return bytes(self.buf)


BLOCK = 256
ESCAPE = 24


def rice_stream(values, channels, order):
    """Per channel, residuals of a fixed predictor of `order` (0 or 2), zigzagged and
    Rice-coded in blocks of 256 with a 5-bit parameter per block."""
    w = BitOut()
    frames = len(values) // channels
    for ch in range(channels):
        x = [values[i * channels + ch] for i in range(frames)]
        res = []
        for i in range(frames):
            if order == 2:
                p = (2 * x[i - 1] - x[i - 2]) if i >= 2 else (x[i - 1] if i == 1 else 0)
            else:
                p = 0
            res.append(x[i] - p)
        for b in range(0, frames, BLOCK):
            blk = [(r << 1) ^ (r >> 31) if r >= 0 else ((-r) << 1) - 1 for r in res[b:b + BLOCK]]
            mean = sum(blk) / len(blk)
            k = 0
            while k < 30 and (1 << (k + 1)) <= mean:
                k += 1
            w.put(k, 5)
            for u in blk:
                q = u >> k
                if q >= ESCAPE:
                    w.put((1 << ESCAPE) - 1, ESCAPE)
                    w.put(u, 32)
                else:
                    w.put((1 << q) - 1, q)
                    w.put(0, 1)
                    w.put(u & ((1 << k) - 1), k)
    return w.flush()


def align(mp, ff, channels):
    """Whole-frame offset of ffmpeg's output against mpg123's (ffmpeg drops the first
    frame of some lower-rate layer II streams). Returns (start, frames): ffmpeg frame i
    is mpg123 frame start + i."""
    best = None
    for spf in (384, 576, 1152):
        for k in range(-3, 4):
            off = k * spf
            lo = max(0, off)
            n = min(len(mp) // channels - lo, len(ff) // channels - (lo - off))
            if n <= 0:
                continue
            err = 0
            for i in range(0, n * channels, 37):
                err += abs(mp[lo * channels + i] - ff[(lo - off) * channels + i])
            err /= max(1, n * channels // 37)
            if best is None or err < best[0]:
                best = (err, off, lo, n)
    off, start, common = best[1], best[2], best[3]
    if off > 0:
        # The frame after a dropped one starts from an empty synthesis history there.
        start += off
        common -= off
    return off, start, common


def write_ref(path, channels, mp, ff):
    off, start, common = align(mp, ff, channels)
    ffa = ff[(start - off) * channels:(start - off + common) * channels]
    assert len(ffa) == common * channels
    diff = [ffa[i] - mp[start * channels + i] for i in range(common * channels)]
    a = rice_stream(mp, channels, 2)
    b = rice_stream(diff, channels, 0)
    with open(path, 'wb') as fh:
        fh.write(b'ZREF')
        fh.write(struct.pack('<IIIIII', channels, len(mp) // channels, start, common, len(a), len(b)))
        fh.write(a)
        fh.write(b)
    return stats(diff), off


def stats(diff):
    d = list(diff)
    rms = math.sqrt(sum(x * x for x in d) / max(1, len(d)))
    return rms, max((abs(x) for x in d), default=0)


# ---- fixture list --------------------------------------------------------------------

def layer3(name, rate, signal, channels, lame_args):
    return dict(name=name, layer=3, rate=rate, signal=signal, channels=channels, args=lame_args, ext='mp3')


def layer2(name, rate, signal, channels, args):
    return dict(name=name, layer=2, rate=rate, signal=signal, channels=channels, args=args, ext='mp2')


def layer1(name, args, channels):
    return dict(name=name, layer=1, rate=0, signal='generated', channels=channels, args=args, ext='mp1')


FIXTURES = [
    # Layer III: all nine sampling rates.
    layer3('l3_8000', 8000, 'sweep', 2, ['-b', '24', '--resample', '8']),
    layer3('l3_11025', 11025, 'tone', 2, ['-b', '32', '--resample', '11.025']),
    layer3('l3_12000', 12000, 'noise', 2, ['-b', '40', '--resample', '12']),
    layer3('l3_16000', 16000, 'sweep', 2, ['-b', '48', '--resample', '16']),
    layer3('l3_22050', 22050, 'clicks', 2, ['-b', '64', '--resample', '22.05']),
    layer3('l3_24000', 24000, 'tone', 1, ['-b', '32', '--resample', '24', '-m', 'm']),
    layer3('l3_32000', 32000, 'noise', 2, ['-b', '96', '--resample', '32']),
    layer3('l3_44100', 44100, 'tone', 2, ['-b', '128', '--resample', '44.1']),
    layer3('l3_48000', 48000, 'sweep', 2, ['-b', '160', '--resample', '48']),
    # Layer III: bit rates and VBR.
    layer3('l3_cbr32', 44100, 'noise', 2, ['-b', '32', '--resample', '44.1']),
    layer3('l3_cbr320', 48000, 'noise', 2, ['-b', '320', '--resample', '48']),
    layer3('l3_vbr', 44100, 'sweep', 2, ['-V', '2', '--resample', '44.1']),
    layer3('l3_vbr_noise', 22050, 'noise', 2, ['-V', '0', '--resample', '22.05']),
    # Layer III: channel modes.
    layer3('l3_stereo', 44100, 'clicks', 2, ['-b', '192', '-m', 's']),
    layer3('l3_joint', 44100, 'noise', 2, ['-b', '112', '-m', 'j']),
    layer3('l3_midside', 44100, 'tone', 2, ['-b', '128', '-m', 'f']),
    layer3('l3_mono', 44100, 'clicks', 1, ['-b', '64', '-m', 'm']),
    layer3('l3_silence', 32000, 'silence', 2, ['-b', '64', '-m', 'j', '--resample', '32']),
    # Layer II.
    layer2('l2_32000_stereo', 32000, 'sweep', 2, ['-b', '192', '-m', 's']),
    layer2('l2_44100_joint', 44100, 'noise', 2, ['-b', '128', '-m', 'j']),
    layer2('l2_48000_dual', 48000, 'tone', 2, ['-b', '384', '-m', 'd']),
    layer2('l2_48000_mono_low', 48000, 'clicks', 1, ['-b', '32', '-m', 'm']),
    layer2('l2_32000_low', 32000, 'tone', 2, ['-b', '64', '-m', 's']),
    layer2('l2_16000_joint', 16000, 'sweep', 2, ['-b', '64', '-m', 'j']),
    layer2('l2_22050_mono', 22050, 'noise', 1, ['-b', '48', '-m', 'm']),
    layer2('l2_24000_stereo', 24000, 'clicks', 2, ['-b', '160', '-m', 's']),
    # Layer I (generated frames).
    layer1('l1_44100_stereo', ['--rate', '44100', '--kbps', '192', '--mode', 'stereo', '--frames', '32'], 2),
    layer1('l1_48000_joint_crc', ['--rate', '48000', '--kbps', '384', '--mode', 'joint', '--modext', '1', '--crc', '--frames', '32'], 2),
    layer1('l1_32000_mono', ['--rate', '32000', '--kbps', '64', '--mode', 'mono', '--frames', '24'], 1),
    layer1('l1_44100_dual', ['--rate', '44100', '--kbps', '448', '--mode', 'dual', '--crc', '--frames', '32'], 2),
    layer1('l1_22050_joint', ['--rate', '44100', '--kbps', '96', '--mode', 'joint', '--modext', '3', '--mpeg2', '--frames', '20'], 2),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    rows = ['name\tfile\tlayer\tchannels\treference_values\tffmpeg_vs_mpg123_rms\tffmpeg_vs_mpg123_max\tmade_with']
    with tempfile.TemporaryDirectory() as tmp:
        for fx in FIXTURES:
            dst = os.path.join(OUT, 'frame_%s.%s' % (fx['name'], fx['ext']))
            if fx['layer'] == 1:
                run([sys.executable, os.path.join(HERE, 'make_layer1.py'), dst] + fx['args'])
                made = 'make_layer1.py ' + ' '.join(fx['args'])
            else:
                wav = os.path.join(tmp, 'in.wav')
                sox_signal(fx['signal'], fx['rate'], fx['channels'], wav)
                if fx['layer'] == 3:
                    run(['lame', '--quiet'] + fx['args'] + [wav, dst])
                    made = 'lame ' + ' '.join(fx['args']) + ' (%s)' % fx['signal']
                else:
                    run(['twolame', '--quiet'] + fx['args'] + [wav, dst])
                    made = 'twolame ' + ' '.join(fx['args']) + ' (%s)' % fx['signal']
            mp = decode_mpg123(dst, tmp)
            ff = decode_ffmpeg(dst, fx['layer'], tmp)
            (rms, mx), off = write_ref(os.path.join(OUT, 'frame_%s.ref' % fx['name']), fx['channels'], mp, ff)
            if mx > 2:
                raise SystemExit('%s: ffmpeg and mpg123 disagree (rms %.3f, max %d)' % (fx['name'], rms, mx))
            if off:
                made += ' [ffmpeg drops the first %d samples per channel]' % off
            rows.append('%s\tframe_%s.%s\t%d\t%d\t%d\t%.4f\t%d\t%s' % (
                fx['name'], fx['name'], fx['ext'], fx['layer'], fx['channels'], len(mp), rms, mx, made))
            print(rows[-1])
    with open(os.path.join(OUT, 'frame_fixtures.tsv'), 'w') as fh:
        fh.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
