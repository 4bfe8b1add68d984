#!/usr/bin/env bash
# Renders the debris contact sheet of the README: the demo figure moving through Korvo with "Debris"
# 1, one second (one row of eight frames) per material, "Fragment" to "Digital" in option order
# (tools/debris_materials.json). Builds the plugin and the renderer first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTO_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target Zelto_Korvo zelto_render
export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 FX_DEMO_CLOCK=1
"$build/zelto_render" --plugin "$build/Zelto_Korvo.so" --input demo --size 320x180 --fps 8 --frames 80 \
  --param Scope=Person --param Debris=1 --param Copies=3 --key-file tools/debris_materials.json \
  --sheet "${1:-docs/debris_materials.png}" --sheet-columns 8 --sheet-cell-width 120
