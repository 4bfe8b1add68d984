#!/usr/bin/env bash
# Installs what is missing, builds the plugin and the renderer, and renders the built-in demo
# clip through Korvo into out/ (PNG frames and a contact sheet).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)" --target Zelto_Korvo zelto_render
MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 \
  "$build/zelto_render" --plugin "$build/Zelto_Korvo.so" --input demo-backdrop \
  --size 640x360 --frames 12 --fps 12 --param Copies=5 --out out/frames --sheet out/korvo_demo.png
echo "Wrote out/korvo_demo.png"
