#!/usr/bin/env python3
"""Reference decodings and lengths for the container-level fixtures.

Needs mpg123 and ffmpeg (Debian packages), used as black boxes. Called by
make_file_fixtures.sh after it has written the fixtures; run from anywhere.

Writes into tests/mp3/fixtures/:
  file_<name>.ref     for each LAME file given on the command line: mpg123's gapless
                      decoding (stream A) and ffmpeg's, also gapless, as its difference
                      from mpg123 (stream B), in the format of FrameReference.h. Both
                      drop the encoder delay and padding named in the file's tag.
  file_trailing.tsv   what mpg123 decodes when something follows the last frame: one row
                      per base file and tail, built exactly as FileTrailingTest.cpp builds
                      them (see compose() below).
"""
import array
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_frame_fixtures as frames  # noqa: E402  (Rice coding and the reference layout)

OUT = os.path.join(HERE, '..', 'fixtures')

# Tails after the last frame; the C++ test builds the same bytes from the same names.
TAILS = ['zeros_2', 'zeros_100', 'text', 'half_frame', 'frame_48000']
# Streams of more than 10 frames: the scanner confirms a stream on up to 10 frames after the
# first, or on fewer only when the data ends there, so shorter ones followed by other bytes
# are not taken as a stream at all (as intended against false sync).
BASES = ['file_l3_20frames.mp3', 'file_l3_44100.mp3', 'frame_l2_44100_joint.mp2']
TEXT = b'Recorded live, 2026.\n'
OTHER_STREAM = 'file_l3_48000.mp3'  # its second frame is the first audio frame of a 48 kHz stream


def frame_length(data, pos):
    """Length with padding of the (non-free-format) frame whose header is at pos."""
    h = data[pos:pos + 4]
    mpeg1 = (h[1] >> 3) & 1
    mpeg25 = not (h[1] >> 4) & 1
    layer = 4 - ((h[1] >> 1) & 3)
    rate = [44100, 48000, 32000][(h[2] >> 2) & 3] >> (0 if mpeg1 else 1) >> (1 if mpeg25 else 0)
    index = h[2] >> 4
    table = {
        (1, 1): [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
        (1, 2): [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
        (1, 3): [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
        (0, 1): [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
        (0, 2): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
        (0, 3): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
    }
    kbps = table[(mpeg1, layer)][index]
    samples = 384 if layer == 1 else (576 if layer == 3 and not mpeg1 else 1152)
    length = samples * kbps * 125 // rate
    if layer == 1:
        length &= ~3
    padding = ((h[2] >> 1) & 1) * (4 if layer == 1 else 1)
    return length + padding


def read(name):
    with open(os.path.join(OUT, name), 'rb') as fh:
        return fh.read()


def compose(base, tail):
    data = read(base)
    if tail == 'zeros_2':
        return data + bytes(2)
    if tail == 'zeros_100':
        return data + bytes(100)
    if tail == 'text':
        return data + TEXT
    second = frame_length(data, 0)
    if tail == 'half_frame':
        # The first half of the base's second frame: a frame cut short.
        return data + data[second:second + frame_length(data, second) // 2]
    if tail == 'frame_48000':
        other = read(OTHER_STREAM)
        start = frame_length(other, 0)
        return data + other[start:start + frame_length(other, start)]
    raise ValueError(tail)


def mpg123_frames(data, channels, tmp):
    path = os.path.join(tmp, 'in.mp3')
    with open(path, 'wb') as fh:
        fh.write(data)
    pcm = subprocess.run(['mpg123', '-q', '--gapless', '-s', path], check=True, capture_output=True).stdout
    return len(pcm) // 2 // channels


def channels_of(data):
    return 1 if (data[3] >> 6) == 3 else 2


def write_refs(names, tmp):
    for name in names:
        src = os.path.join(OUT, name)
        mp = array.array('h', subprocess.run(['mpg123', '-q', '--gapless', '-s', src], check=True,
                                             capture_output=True).stdout)
        ff_raw = os.path.join(tmp, 'ff.raw')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-c:a', 'mp3float', '-i', src, '-f', 's16le', ff_raw],
                       check=True)
        ff = frames.read_s16(ff_raw)
        ch = channels_of(read(name))
        if len(ff) != len(mp):
            raise SystemExit('%s: ffmpeg decodes %d values, mpg123 %d' % (name, len(ff), len(mp)))
        (rms, mx), off = frames.write_ref(os.path.join(OUT, os.path.splitext(name)[0] + '.ref'), ch, mp, ff)
        if off != 0 or mx > 2:
            raise SystemExit('%s: ffmpeg and mpg123 disagree (offset %d, max %d)' % (name, off, mx))
        print('%s: %d frames, ffmpeg vs mpg123 rms %.3f max %d' % (name, len(mp) // ch, rms, mx))


def write_trailing(tmp):
    rows = ['base\ttail\tmpg123_frames']
    for base in BASES:
        for tail in TAILS:
            data = compose(base, tail)
            if tail == 'frame_48000':
                # mpg123 goes on into the other stream; what counts is all of the first one.
                n = mpg123_frames(read(base), channels_of(data), tmp)
            else:
                n = mpg123_frames(data, channels_of(data), tmp)
            rows.append('%s\t%s\t%d' % (base, tail, n))
            print(rows[-1])
    with open(os.path.join(OUT, 'file_trailing.tsv'), 'w') as fh:
        fh.write('\n'.join(rows) + '\n')


def main():
    with tempfile.TemporaryDirectory() as tmp:
        write_refs(sys.argv[1:], tmp)
        write_trailing(tmp)


if __name__ == '__main__':
    main()
