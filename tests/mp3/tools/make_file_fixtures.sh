#!/bin/bash
# Makes the container-level test fixtures (tests/mp3/fixtures/file_*) and the table of
# expected lengths (file_expected.tsv) that the tests compare against.
#
# Needs sox, lame, twolame, mpg123, ffmpeg and python3. CI does not have them: the fixtures and the
# table are committed, and this script is only rerun when they have to change.
#
# Every row of file_expected.tsv: name, rate, channels, layer, the number of sample frames
# per channel fed to the encoder ("-" when not known), and the number mpg123 decodes
# (gapless-aware for LAME-tagged layer III files).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../fixtures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

table="$out/file_expected.tsv"
printf 'name\thz\tchannels\tlayer\tinput_frames\tmpg123_frames\n' > "$table"

# Sample frames per channel that mpg123 produces for a file.
mpg123_frames() {
    mpg123 -q --gapless -w "$work/dec.wav" "$1" 2>/dev/null
    soxi -s "$work/dec.wav"
}

# A short two-tone signal with a little noise, so every band carries something.
make_wav() { # rate channels frames file
    if [ "$2" = 1 ]; then
        sox -R -r "$1" -c 1 -n -b 16 "$4" synth "${3}s" sine 440 gain -6
    else
        sox -R -r "$1" -c 2 -n -b 16 "$4" synth "${3}s" sine 440 sine 1250 gain -6
    fi
}

row() { # name hz channels layer input_frames
    local decoded
    decoded="$(mpg123_frames "$out/$1")"
    if [ "$5" != - ] && [ "$decoded" != "$5" ]; then
        echo "$1: mpg123 decodes $decoded frames, the input had $5 (no gapless tag?)" >&2
        exit 1
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$decoded" >> "$table"
}

# LAME-tagged CBR layer III at all nine sampling rates, stereo. Lengths are odd on purpose:
# none is a whole number of frames.
declare -A frames=([8000]=3001 [11025]=4003 [12000]=4507 [16000]=6007 [22050]=8009
                   [24000]=9011 [32000]=12013 [44100]=21001 [48000]=18017)
# The lowest CBR rates whose frames still hold LAME's tag (LAME leaves it out otherwise).
declare -A kbps=([8000]=24 [11025]=32 [12000]=32 [16000]=40 [22050]=56 [24000]=64
                 [32000]=48 [44100]=64 [48000]=64)
for hz in 8000 11025 12000 16000 22050 24000 32000 44100 48000; do
    n=${frames[$hz]}
    make_wav "$hz" 2 "$n" "$work/in.wav"
    lame --quiet --cbr -b "${kbps[$hz]}" --resample "$(awk "BEGIN{print $hz/1000}")" -m j \
        "$work/in.wav" "$out/file_l3_$hz.mp3"
    row "file_l3_$hz.mp3" "$hz" 2 3 "$n"
done

# Mono at an MPEG-2 rate, and VBR at 44.1 kHz (a "Xing" tag with a table of contents).
make_wav 22050 1 7001 "$work/in.wav"
lame --quiet --cbr -b 56 --resample 22.05 -m m "$work/in.wav" "$out/file_l3_mono_22050.mp3"
row file_l3_mono_22050.mp3 22050 1 3 7001

make_wav 44100 2 15013 "$work/in.wav"
lame --quiet -V 9 --resample 44.1 "$work/in.wav" "$out/file_l3_vbr_44100.mp3"
row file_l3_vbr_44100.mp3 44100 2 3 15013

# CRC-protected (lame -p), CBR and VBR, MPEG-1 and MPEG-2: LAME writes its tag where it
# would sit without the CRC.
make_wav 44100 2 9011 "$work/in.wav"
lame --quiet -p --cbr -b 64 --resample 44.1 "$work/in.wav" "$out/file_l3_crc_cbr_44100.mp3"
row file_l3_crc_cbr_44100.mp3 44100 2 3 9011
lame --quiet -p -V 9 --resample 44.1 "$work/in.wav" "$out/file_l3_crc_vbr_44100.mp3"
row file_l3_crc_vbr_44100.mp3 44100 2 3 9011
make_wav 22050 2 7013 "$work/in.wav"
lame --quiet -p --cbr -b 56 --resample 22.05 "$work/in.wav" "$out/file_l3_crc_cbr_22050.mp3"
row file_l3_crc_cbr_22050.mp3 22050 2 3 7013
lame --quiet -p -V 9 --resample 22.05 "$work/in.wav" "$out/file_l3_crc_vbr_22050.mp3"
row file_l3_crc_vbr_22050.mp3 22050 2 3 7013

# Layer III without any tag: every frame counts whole.
make_wav 44100 2 9001 "$work/in.wav"
lame --quiet -t --cbr -b 32 --resample 44.1 "$work/in.wav" "$out/file_l3_notag_44100.mp3"
row file_l3_notag_44100.mp3 44100 2 3 -

# Exactly 20 frames, no tag: the truncation test cuts it at every byte.
make_wav 44100 2 21000 "$work/in.wav"
lame --quiet -t --cbr -b 32 --resample 44.1 "$work/in.wav" "$out/file_l3_20frames.mp3"
row file_l3_20frames.mp3 44100 2 3 -

# Layer II (no tags): MPEG-1 and the lower sampling rates.
make_wav 48000 2 9001 "$work/in.wav"
twolame --quiet -b 64 "$work/in.wav" "$out/file_l2_48000.mp2"
row file_l2_48000.mp2 48000 2 2 -
make_wav 24000 2 5003 "$work/in.wav"
twolame --quiet -b 32 "$work/in.wav" "$out/file_l2_24000.mp2"
row file_l2_24000.mp2 24000 2 2 -

# Layer I: no encoder here writes it, so write 20 frames directly. MPEG-1, 48 kHz,
# 128 kbps (128 bytes a frame), stereo; sub-bands 0-3 carry 5-bit samples in both channels.
python3 - "$out/file_l1_48000.mp1" <<'PY'
import random, sys
random.seed(1234)
class Bits:
    def __init__(self): self.v, self.n = 0, 0
    def put(self, value, width): self.v, self.n = (self.v << width) | value, self.n + width
    def bytes(self, length):
        pad = length * 8 - self.n
        assert pad >= 0
        return (self.v << pad).to_bytes(length, "big")
data = b""
for f in range(20):
    b = Bits()
    for sb in range(32):
        for ch in range(2):
            b.put(4 if sb < 4 else 0, 4)          # allocation code 4: 5-bit samples
    for sb in range(4):
        for ch in range(2):
            b.put(random.randint(8, 20), 6)       # scale factor index
    for s in range(12):
        for sb in range(4):
            for ch in range(2):
                b.put(random.randint(0, 30), 5)   # 31 (all ones) is forbidden
    data += bytes([0xFF, 0xFF, 0x44, 0x00]) + b.bytes(124)
open(sys.argv[1], "wb").write(data)
PY
row file_l1_48000.mp1 48000 2 1 -

# Reference decodings of the CRC-protected files, and mpg123's lengths with trailing data.
python3 "$here/make_file_references.py" file_l3_crc_cbr_44100.mp3 file_l3_crc_vbr_44100.mp3 \
    file_l3_crc_cbr_22050.mp3 file_l3_crc_vbr_22050.mp3

ls -l "$out"/file_* >&2
du -ch "$out"/file_* | tail -1 >&2
