# The header-only Debian libraries as the target zelto::header_only: CLI11, nlohmann/json and
# stb (used as headers; a user that needs stb's code compiles it itself). The Windows build
# takes their headers from the system include folder alone (the rest of /usr/include would
# shadow the mingw headers).
if(TARGET zelto::header_only)
  return()
endif()

add_library(zelto_header_only INTERFACE)
if(WIN32)
  set(header_only "${CMAKE_BINARY_DIR}/header_only")
  file(MAKE_DIRECTORY "${header_only}")
  foreach(entry "CLI;CLI/CLI.hpp" "nlohmann;nlohmann/json.hpp" "stb;stb/stb_image.h")
    list(GET entry 0 folder)
    list(GET entry 1 probe)
    find_path(ZELTO_HEADER_DIR_${folder} "${probe}" PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    if(NOT EXISTS "${header_only}/${folder}")
      file(CREATE_LINK "${ZELTO_HEADER_DIR_${folder}}/${folder}" "${header_only}/${folder}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(zelto_header_only SYSTEM INTERFACE "${header_only}")
else()
  find_package(CLI11 REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  find_path(ZELTO_STB_INCLUDE_DIR stb/stb_image.h REQUIRED)
  target_include_directories(zelto_header_only SYSTEM INTERFACE "${ZELTO_STB_INCLUDE_DIR}")
  target_link_libraries(zelto_header_only INTERFACE CLI11::CLI11 nlohmann_json::nlohmann_json)
endif()
add_library(zelto::header_only ALIAS zelto_header_only)
