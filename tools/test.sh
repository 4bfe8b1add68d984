#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole test
# suite on Mesa's llvmpipe (OpenGL 4.1 core, as a host gives it), then the Windows DLL's
# tests under Wine (tools/test-windows.sh), then the suite again under AddressSanitizer,
# LeakSanitizer and UBSan, and the plugMain fuzzer for a minute (tools/test-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTO_WERROR=ON
cmake --build "$build" -j"$(nproc)"
(cd "$build" && MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 \
  ctest --output-on-failure -j"$(nproc)")
# The Windows DLL: cross-built, its import and export tables checked, tested under Wine.
bash tools/test-windows.sh
# The sanitizer build of the suite and the plugMain fuzzer (tools/test-sanitizers.sh).
bash tools/test-sanitizers.sh
