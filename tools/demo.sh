#!/usr/bin/env bash
# Installs what is missing, builds the plugin and the renderer, and renders the built-in demo
# clip through Korvo into out/: the contact sheet and the animated GIF the README shows
# (tools/make-pictures.sh makes them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
# Configured as tools/test.sh configures it, so that the test run after the demo builds only
# what the demo did not.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTO_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target Zelto_Korvo zelto_render
BUILD_DIR=$build bash tools/make-pictures.sh out korvo
