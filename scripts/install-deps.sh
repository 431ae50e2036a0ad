#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and playing need.
# Safe to run again: apt-get install skips what is already there.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # window, events, audio device, joystick, clipboard, message boxes
  libsdl2-dev
  # glyph rasterising, face lookup, Japanese faces
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  # images
  libpng-dev zlib1g-dev libjpeg62-turbo-dev
  # Ogg Vorbis
  libogg-dev libvorbis-dev
  # movies
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # movie fixtures, the demo's opening movie and the movie benchmark
  ffmpeg
  # dialogs and menus
  libimgui-dev
  # real-window test, audio fixtures, benchmark baselines
  xvfb x11-apps xdotool imagemagick sox vorbis-tools lua5.4 libpixman-1-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${packages[@]}"
