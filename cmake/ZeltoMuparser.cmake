# muparser as the target zelto::muparser (the pass-size expressions of ISF shaders).
# Native builds use Debian's libmuparser-dev. A Windows build compiles muparser's source into
# the binaries instead (the plugin must need no DLL beside it); the source folder (holding
# src/muParser.cpp and include/muParser.h) is given as ZELTO_MUPARSER_SOURCE_DIR, which
# tools/build-windows.sh fetches.
if(TARGET zelto::muparser)
  return()
endif()

if(NOT WIN32)
  find_path(ZELTO_MUPARSER_INCLUDE_DIR muParser.h REQUIRED)
  find_library(ZELTO_MUPARSER_LIBRARY muparser REQUIRED)
  add_library(zelto_muparser INTERFACE)
  target_include_directories(zelto_muparser SYSTEM INTERFACE "${ZELTO_MUPARSER_INCLUDE_DIR}")
  target_link_libraries(zelto_muparser INTERFACE "${ZELTO_MUPARSER_LIBRARY}")
  add_library(zelto::muparser ALIAS zelto_muparser)
  return()
endif()

set(ZELTO_MUPARSER_SOURCE_DIR "" CACHE PATH "muparser source folder (src/, include/)")
if(NOT EXISTS "${ZELTO_MUPARSER_SOURCE_DIR}/src/muParser.cpp")
  message(FATAL_ERROR "Windows builds compile muparser from source: set ZELTO_MUPARSER_SOURCE_DIR "
                      "to a muparser source folder (tools/build-windows.sh fetches one)")
endif()
file(GLOB muparser_sources "${ZELTO_MUPARSER_SOURCE_DIR}/src/*.cpp")
add_library(zelto_muparser STATIC ${muparser_sources})
target_include_directories(zelto_muparser SYSTEM PUBLIC "${ZELTO_MUPARSER_SOURCE_DIR}/include")
target_compile_definitions(zelto_muparser PUBLIC MUPARSER_STATIC)
add_library(zelto::muparser ALIAS zelto_muparser)
