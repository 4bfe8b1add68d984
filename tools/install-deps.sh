#!/bin/sh
# Packages a fresh Debian 12 machine needs to build and test the project.
set -e
apt-get install -y \
  build-essential \
  cmake \
  ninja-build \
  pkg-config \
  libglew-dev \
  libegl-dev \
  libgl1-mesa-dev \
  libegl-mesa0 \
  libgl1-mesa-dri \
  glslang-tools \
  libgtest-dev \
  libcli11-dev \
  libstb-dev
# The Windows build and its tests under Wine (tools/build-windows.sh, tools/test-windows.sh).
# Without --no-install-recommends Wine pulls in about a hundred further packages.
apt-get install -y --no-install-recommends \
  g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 \
  dpkg-dev \
  googletest \
  libglx-mesa0 \
  wine \
  wine64 \
  xvfb
