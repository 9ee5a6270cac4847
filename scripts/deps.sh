#!/usr/bin/env bash
# Installs the Debian packages the build needs, and any named as arguments, only those missing. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source libeigen3-dev nlohmann-json3-dev libsoxr-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    lilv-utils liblilv-dev xvfb xauth fonts-dejavu-core
    clang libclang-rt-14-dev lld
    # JACK's client library and ALSA's JACK plug-in, as on a guitarist's machine: the tests must pass with them.
    libjack-jackd2-0 libasound2-plugins
    # A JACK server with its dummy back end: the audio device that the standalone application's test opens.
    jackd2
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
