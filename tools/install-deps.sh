#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Velmora need.
# Does nothing when they are all there already.
set -euo pipefail

packages=(
    cmake g++ pkg-config ccache clang-format
    juce-modules-source libcli11-dev libfftw3-dev libsndfile1-dev libsoxr-dev
    libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libfreetype-dev libfontconfig-dev portaudio19-dev libasound2-dev liblo-dev libgl-dev libgl1-mesa-dri
    libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    xvfb xdotool x11-utils imagemagick liblo-tools puredata-core iproute2
    pulseaudio pulseaudio-utils libasound2-plugins jackd2 libjack-jackd2-dev
    libx11-dev libxext-dev libxcursor-dev libxinerama-dev libxrandr-dev libxrender-dev fonts-dejavu-core fontconfig-config
    dpkg-dev file appstream patch
    libsystemd-dev libatspi2.0-dev dbus at-spi2-core python3-pyatspi orca
)

missing=()
for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
