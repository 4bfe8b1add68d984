# glslang as the target zelto::glslang: zelto_isf compiles and links translated ISF programs
# with it before writing a plugin. Native builds use Debian's glslang-dev. A Windows build
# compiles the parts the check needs (GLSL front end and linker; no HLSL, no SPIR-V) from
# Debian's glslang source package, whose folder is ZELTO_GLSLANG_SOURCE_DIR
# (tools/build-windows.sh fetches it).
if(TARGET zelto::glslang)
  return()
endif()

if(NOT WIN32)
  find_package(Threads REQUIRED)
  find_package(glslang REQUIRED)
  add_library(zelto_glslang INTERFACE)
  target_link_libraries(zelto_glslang INTERFACE glslang::glslang glslang::glslang-default-resource-limits)
  add_library(zelto::glslang ALIAS zelto_glslang)
  return()
endif()

set(ZELTO_GLSLANG_SOURCE_DIR "" CACHE PATH "glslang source folder (glslang/, StandAlone/)")
set(source "${ZELTO_GLSLANG_SOURCE_DIR}")
if(NOT EXISTS "${source}/glslang/MachineIndependent/ShaderLang.cpp" OR
   NOT EXISTS "${source}/build_info.h.tmpl")
  message(FATAL_ERROR "Windows builds compile glslang from source: set ZELTO_GLSLANG_SOURCE_DIR to a "
                      "glslang source folder (tools/build-windows.sh fetches one)")
endif()
# build_info.h from its template, with the version the folder's name carries (glslang-12.0.0).
get_filename_component(folder_name "${source}" NAME)
if(NOT folder_name MATCHES "([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "${source}: no glslang version in the folder name")
endif()
file(READ "${source}/build_info.h.tmpl" build_info)
string(REPLACE "@major@" "${CMAKE_MATCH_1}" build_info "${build_info}")
string(REPLACE "@minor@" "${CMAKE_MATCH_2}" build_info "${build_info}")
string(REPLACE "@patch@" "${CMAKE_MATCH_3}" build_info "${build_info}")
string(REPLACE "@flavor@" "" build_info "${build_info}")
set(generated "${CMAKE_BINARY_DIR}/glslang_generated")
file(CONFIGURE OUTPUT "${generated}/glslang/build_info.h" CONTENT "${build_info}" @ONLY)

file(GLOB glslang_sources
  "${source}/glslang/MachineIndependent/*.cpp"
  "${source}/glslang/MachineIndependent/preprocessor/*.cpp"
  "${source}/glslang/GenericCodeGen/*.cpp")
list(APPEND glslang_sources
  "${source}/glslang/OSDependent/Windows/ossource.cpp"
  "${source}/OGLCompilersDLL/InitializeDll.cpp"
  "${source}/StandAlone/ResourceLimits.cpp")
add_library(zelto_glslang STATIC ${glslang_sources})
target_include_directories(zelto_glslang SYSTEM PUBLIC "${source}" "${generated}")
target_compile_options(zelto_glslang PRIVATE -w)
add_library(zelto::glslang ALIAS zelto_glslang)
