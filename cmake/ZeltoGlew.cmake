# GLEW 2.2 as the target GLEW::GLEW.
# Native builds use the system's GLEW. A Windows build compiles GLEW's generated source into
# the binaries instead (GLEW_STATIC): the plugin must need no DLL beside it. The source folder
# (holding src/glew.c and include/GL/glew.h) is given as ZELTO_GLEW_SOURCE_DIR;
# tools/build-windows.sh fetches it.
if(TARGET GLEW::GLEW)
  return()
endif()

if(NOT WIN32)
  find_package(GLEW 2.2 REQUIRED)
  return()
endif()

set(ZELTO_GLEW_SOURCE_DIR "" CACHE PATH "GLEW 2.2 source folder (src/glew.c, include/GL/glew.h)")
if(NOT EXISTS "${ZELTO_GLEW_SOURCE_DIR}/src/glew.c" OR
   NOT EXISTS "${ZELTO_GLEW_SOURCE_DIR}/include/GL/glew.h")
  message(FATAL_ERROR "Windows builds compile GLEW from source: set ZELTO_GLEW_SOURCE_DIR to a "
                      "GLEW 2.2 source folder (tools/build-windows.sh fetches one)")
endif()
file(STRINGS "${ZELTO_GLEW_SOURCE_DIR}/config/version" glew_version REGEX "^GLEW_(MAJOR|MINOR) = ")
if(NOT glew_version STREQUAL "GLEW_MAJOR = 2;GLEW_MINOR = 2")
  message(FATAL_ERROR "${ZELTO_GLEW_SOURCE_DIR} is not GLEW 2.2 (${glew_version})")
endif()
find_package(OpenGL REQUIRED)
add_library(zelto_glew STATIC "${ZELTO_GLEW_SOURCE_DIR}/src/glew.c")
target_include_directories(zelto_glew SYSTEM PUBLIC "${ZELTO_GLEW_SOURCE_DIR}/include")
target_compile_definitions(zelto_glew PUBLIC GLEW_STATIC GLEW_NO_GLU)
target_link_libraries(zelto_glew PUBLIC OpenGL::GL)
add_library(GLEW::GLEW ALIAS zelto_glew)
