#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine (as root, or with sudo).
# Safe to run again: when everything is there it changes nothing and asks no server.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config binutils
  libglew-dev libegl-dev libgl1-mesa-dev libegl-mesa0 libgl1-mesa-dri  # GL loader, EGL, llvmpipe
  glslang-tools                                                       # shader validation
  libgtest-dev libgmock-dev libbenchmark-dev                          # tests and benchmarks
  libcli11-dev libstb-dev nlohmann-json3-dev python3                  # the renderer tool, ffgl_validate and its tests
  libmuparser-dev glslang-dev                 # ISF pass-size expressions; zelto_isf's program check
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libavutil-dev  # its video in and out
  clang libclang-rt-14-dev                    # sanitizer and fuzzer runs (tools/test-sanitizers.sh)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools  # the GStreamer elements (gst/)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-gl      # and the elements they meet
  xvfb libglx-mesa0                           # their tests: GStreamer's GL library needs an X display
  python3-gi gir1.2-gstreamer-1.0 gir1.2-gst-plugins-base-1.0  # the keyframes example of docs/gstreamer.md
)
# The Windows build and its tests under Wine (tools/build-windows.sh, tools/test-windows.sh).
# Without --no-install-recommends Wine pulls in about a hundred further packages.
windows_packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev googletest
  wine wine64
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

missing_main=$(missing "${packages[@]}")
missing_windows=$(missing "${windows_packages[@]}")
if [ -n "$missing_main$missing_windows" ]; then
  "${sudo_cmd[@]}" apt-get update
  export DEBIAN_FRONTEND=noninteractive
  # shellcheck disable=SC2086  # word splitting of the package lists is wanted
  [ -z "$missing_main" ] || "${sudo_cmd[@]}" apt-get install -y $missing_main
  # shellcheck disable=SC2086
  [ -z "$missing_windows" ] || "${sudo_cmd[@]}" apt-get install -y --no-install-recommends $missing_windows
fi
