#!/usr/bin/env bash
# The sanitizer run, the last step of tools/test.sh (and so of CI). Builds the plugin, the headless
# host, the tools and the whole Linux test suite with clang under AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer (float-cast-overflow included) and libFuzzer
# coverage into build-sanitize/ (or $SANITIZE_BUILD_DIR), runs the test suite, then runs
# plugmain_fuzzer for 60 seconds (or $FUZZ_SECONDS) from tests/fuzz/corpus and isf_payload_fuzzer
# (a converted ISF plugin's payload reader) for 30 seconds (or $ISF_FUZZ_SECONDS) from
# tests/fuzz/isf_payload_corpus.
# Any sanitizer report, failed test or fuzzer finding fails the run.
#
# `bash tools/test-sanitizers.sh build`, `... test` and `... fuzz` run one step alone (tools/test.sh
# runs the build beside the Linux tests); with no argument all three run in turn.
#
# Every test runs here except ffgl_validate's (ctest label "validator"): the validator drives
# the same plugin through the same host as the other tests, only for minutes of frames, which
# the normal suite runs at full speed. Should CI grow too long, the slowest tests are the next
# to leave out: mask_stabilisation_gl_test, motion_physics_gl_test, pipeline_gl_test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${SANITIZE_BUILD_DIR:-build-sanitize}
fuzz_seconds=${FUZZ_SECONDS:-60}
step=${1:-all}
case $step in all|build|test|fuzz) ;; *) echo "usage: $0 [build|test|fuzz]" >&2; exit 2 ;; esac

if [[ $step == all || $step == build ]]; then
  bash tools/install-deps.sh
  # No benchmarks: nothing runs them here. No GStreamer elements: GStreamer loads its plugins in
  # its own scanner process, which has no sanitizer runtime.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZELTO_SANITIZE=ON -DZELTO_FUZZ=ON -DZELTO_BUILD_BENCH=OFF -DZELTO_BUILD_GSTREAMER=OFF
  cmake --build "$build" -j"${JOBS:-$(nproc)}"
fi

# intercept_tls_get_addr=0: LeakSanitizer needs it with Mesa's libraries here.
# Leaks are checked at every program's exit; only libraries that are not ours are suppressed.
export ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [[ $step == all || $step == test ]]; then
  (cd "$build" && MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 \
    ctest --output-on-failure -j"${JOBS:-$(nproc)}" -LE validator)
fi
[[ $step == all || $step == fuzz ]] || exit 0

# Each fuzzer adds what it finds to a scratch folder; the committed seeds stay as they are.
# libFuzzer's runtime puts libstdc++ ahead of the shared sanitizer runtime in the program's
# library list, so the runtime is preloaded to come first, as ASan requires.
# Progress goes to <fuzzer>.log; on a finding the end of the log is shown.
run_fuzzer() {
  local name=$1 seconds=$2 seeds=$3
  local scratch
  scratch=$(mktemp -d)
  local fuzz_log="$build/$name.log"
  if ! LD_PRELOAD=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so) \
      "$build/tests/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-" "$scratch" "$seeds" >"$fuzz_log" 2>&1; then
    rm -rf "$scratch"
    tail -n 80 "$fuzz_log" >&2
    echo "test-sanitizers: $name found a fault; the input is $build/fuzz-*, the log $fuzz_log" >&2
    return 1
  fi
  rm -rf "$scratch"
  grep -E '^(Done|stat::)' "$fuzz_log"
}
# The two fuzzers are single-threaded: they run side by side, one per core, each for its own time.
run_fuzzer plugmain_fuzzer "$fuzz_seconds" tests/fuzz/corpus &
plugmain_pid=$!
isf_status=0
run_fuzzer isf_payload_fuzzer "${ISF_FUZZ_SECONDS:-30}" tests/fuzz/isf_payload_corpus || isf_status=$?
plugmain_status=0
wait "$plugmain_pid" || plugmain_status=$?
[[ $isf_status -eq 0 && $plugmain_status -eq 0 ]]
