#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole test
# suite on Mesa's llvmpipe (OpenGL 4.1 core, as a host gives it), the Windows DLL's tests under
# Wine (tools/test-windows.sh), the suite again under AddressSanitizer, LeakSanitizer and UBSan,
# and the fuzzers (tools/test-sanitizers.sh). Ends with what each stage took.
#
# On a machine of two cores the stages overlap where one leaves a core idle:
#   1. the Linux build, on every core;
#   2. the Linux tests, with the Windows cross-build and then the sanitizer build beside them
#      at the lowest priority (nice 19), so they take only what the tests leave idle (process
#      starts, waits on the host clock, the last long tests running alone);
#   3. the Windows tests under Wine beside the sanitizer tests, one job each;
#   4. the two fuzzers, one per core.
# Nothing is built twice: tools/demo.sh configures build/ the same way, and each later stage
# finds its build done.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/stages.sh
trap stages_report EXIT

stage "dependencies" bash tools/install-deps.sh
build=${BUILD_DIR:-build}
logs=$build/stage-logs
stage "linux: build" bash -c "cmake -S . -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELTO_WERROR=ON && cmake --build '$build' -j$(nproc)"

stage_start "windows + sanitizer: builds" "$logs/background-builds.log" \
  nice -n 19 bash -c "bash tools/build-windows.sh && bash tools/test-sanitizers.sh build"
stage "linux: tests" bash -c "cd '$build' && MESA_GL_VERSION_OVERRIDE=4.1 \
  MESA_GLSL_VERSION_OVERRIDE=410 ctest --output-on-failure -j$(nproc)"
stage_wait "windows + sanitizer: builds"

# The Windows DLL: its import and export tables checked, its tests under Wine; beside it the
# sanitizer build's tests. Each takes one job: together they keep both cores busy.
stage_start "windows: tests under Wine" "$logs/windows-tests.log" \
  env JOBS=1 bash tools/test-windows.sh
sanitizer_status=0
stage "sanitizers: tests" env JOBS=1 bash tools/test-sanitizers.sh test || sanitizer_status=$?
stage_wait "windows: tests under Wine"
grep -E '^(test-windows:|[0-9]+% tests passed|Total Test time)' "$logs/windows-tests.log" || true
((sanitizer_status == 0))

stage "sanitizers: fuzzing" bash tools/test-sanitizers.sh fuzz
