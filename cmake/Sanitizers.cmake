# ZELTO_SANITIZE: AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer, float
# to integer overflow included, on every target: the plugin module, the host, the tests and
# the tools. Any report aborts the program, so a finding fails its test.
# ZELTO_FUZZ: libFuzzer's coverage instrumentation on every target as well, so a fuzzer that
# loads the plugin module is guided by the plugin's own code; builds tests/fuzz. Needs clang
# and implies the sanitizers.
#
# The sanitizer runtime is the shared one. The plugin module is linked with --no-undefined,
# which a static runtime (linked into executables only) cannot satisfy; with the shared runtime
# the module and the programs that load it also use one runtime between them.
if(NOT ZELTO_SANITIZE AND NOT ZELTO_FUZZ)
  return()
endif()

if(ZELTO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZELTO_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
endif()

set(zelto_sanitizers address,undefined,float-cast-overflow)
# Line tables are enough for symbolised reports and cost little to build.
add_compile_options(-fsanitize=${zelto_sanitizers} -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -O1
                    $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>)
add_link_options(-fsanitize=${zelto_sanitizers})

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-shared-libasan)
  # The shared runtime lives in clang's resource folder, which the loader does not search.
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libclang_rt.asan-x86_64.so
                  OUTPUT_VARIABLE zelto_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(zelto_asan_runtime_dir "${zelto_asan_runtime}" DIRECTORY)
  add_link_options("-Wl,-rpath,${zelto_asan_runtime_dir}")
endif()

if(ZELTO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
