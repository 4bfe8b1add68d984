#!/usr/bin/env bash
# Renders the ISF contact sheet of docs/isf.md: twelve filters of the ISF corpus, each converted on the
# fly (zelto_render --isf) and run on the demo figure with the person scope, debris ("Sand Dust")
# and the motion reveal on; one cell per filter, its 16th frame, in the order listed. The cells are
# laid out by a pass-through shader of our own (tools/isf_sheet/sheet_cell.fs).
#   tools/isf_sheet.sh [OUTPUT.png]    (ISF_CORPUS names the corpus folder, BUILD_DIR the build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
corpus=${ISF_CORPUS:-../shared/isf-corpus}
cmake --build "$build" -j2 --target Zelto_ISF_Host zelto_render
export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 FX_DEMO_CLOCK=1
shaders=("ASCII Art" "CMYK Halftone-Lookaround" "Chroma Zoom" "Edges" "Kaleidoscope" "Neon"
         "Night Vision" "Toon" "Triangles" "Twirl" "Multi-Pixellate" "Duotone")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cells"
index=0
for shader in "${shaders[@]}"; do
  mkdir -p "$work/$index"
  "$build/zelto_render" --isf "$corpus/$shader.fs" --input demo --size 320x180 --fps 8 --frames 16 --quiet \
    --param Scope=Person --param Debris=1 --param Material="Sand Dust" --param Motion_Mode=Motion \
    --param Motion=1 --out "$work/$index/%04d.png"
  last=$(ls "$work/$index" | sort | tail -n 1)
  cp "$work/$index/$last" "$work/cells/$(printf %04d "$index").png"
  echo "$shader"
  index=$((index + 1))
done
"$build/zelto_render" --isf tools/isf_sheet/sheet_cell.fs --input "$work/cells/%04d.png" \
  --frames "${#shaders[@]}" --param Inertia=0 --quiet \
  --sheet "${1:-docs/isf_filters.png}" --sheet-columns 4 --sheet-cell-width 240
