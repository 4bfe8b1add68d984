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
