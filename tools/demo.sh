#!/usr/bin/env bash
# Installs what is missing, builds the plugin and the renderer, and renders the built-in demo
# clip through Korvo into out/ (PNG frames, a contact sheet and an animated GIF).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
# Configured as tools/test.sh configures it, so that the test run after the demo builds only
# what the demo did not.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTO_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target Zelto_Korvo zelto_render
mkdir -p out
export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410
"$build/zelto_render" --plugin "$build/Zelto_Korvo.so" --input demo-backdrop \
  --size 640x360 --frames 12 --fps 12 --param Copies=5 --out out/frames --sheet out/korvo_demo.png
"$build/zelto_render" --plugin "$build/Zelto_Korvo.so" --input demo --size 288x162 --fps 10 \
  --duration 3 --param Copies=5 --param Offset=0.1 --key Speed=0:1,3:2 --out out/korvo_demo.gif
echo "Wrote out/korvo_demo.png and out/korvo_demo.gif"
