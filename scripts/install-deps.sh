#!/usr/bin/env bash
# Installs the Debian 12 packages the program, its tests and its benchmarks need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
    build-essential cmake pkg-config git
    juce-modules-source libspeexdsp-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
)
if [ "${1:-}" = "--tests" ]; then
    packages+=(
        googletest libgtest-dev libgmock-dev libbenchmark-dev
        xvfb openbox x11-utils x11-xserver-utils xdotool wmctrl imagemagick
        jackd2 jack-tools sox python3 python3-numpy iproute2 socat
        clang-14 libclang-rt-14-dev clang-format-14 lld
    )
else
    packages+=(jackd2)
fi

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}"
