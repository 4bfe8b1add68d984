#!/usr/bin/env bash
# Makes the pictures the README and docs/ show, into docs/ (or the folder given), with the
# effect clock on the clip's time (FX_DEMO_CLOCK), so that the same build makes the same pictures:
#   korvo      korvo_demo.png (eight frames of Korvo on the demo figure) and korvo_demo.gif
#   debris     debris_materials.png, one row per material (tools/debris_sheet.sh)
#   isf        isf_filters.png, twelve filters of the ISF corpus (tools/isf_sheet.sh; needs the corpus)
#   tools/make-pictures.sh [DIR [korvo|debris|isf ...]]    (all three without a list; BUILD_DIR the build)
# docs/render.md shows the two Korvo commands as they run here.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-docs}
shift || true
pictures=("$@")
[ ${#pictures[@]} -gt 0 ] || pictures=(korvo debris isf)
build=${BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTO_WERROR=ON
mkdir -p "$dir"
export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 FX_DEMO_CLOCK=1
for picture in "${pictures[@]}"; do
  case $picture in
    korvo)
      cmake --build "$build" -j2 --target Zelto_Korvo zelto_render
      "$build/zelto_render" --plugin "$build/Zelto_Korvo.so" --input demo --size 480x270 --frames 8 --fps 6 \
        --param Copies=5 --param Offset=0.1 --param Speed=1.5 --sheet "$dir/korvo_demo.png" \
        --sheet-columns 4 --sheet-cell-width 320
      "$build/zelto_render" --plugin "$build/Zelto_Korvo.so" --input demo --size 288x162 --fps 10 --duration 3 \
        --param Copies=5 --param Offset=0.1 --key Speed=0:1,3:2 --out "$dir/korvo_demo.gif"
      echo "Wrote $dir/korvo_demo.png and $dir/korvo_demo.gif" ;;
    debris)
      bash tools/debris_sheet.sh "$dir/debris_materials.png"
      echo "Wrote $dir/debris_materials.png" ;;
    isf)
      bash tools/isf_sheet.sh "$dir/isf_filters.png"
      echo "Wrote $dir/isf_filters.png" ;;
    *)
      echo "make-pictures: no picture '$picture' (korvo, debris or isf)" >&2
      exit 2 ;;
  esac
done
