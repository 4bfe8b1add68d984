# zelto_library(<name> FOLDER <folder> SOURCES <files...> [PLATFORM_SOURCES <stems...>])
#   One static library per source folder. Its users see the headers of that folder only: the
#   library's include root is a folder of its own in the build tree that holds one link,
#   <folder> -> the source folder, so "#include "<folder>/x.h"" resolves and a header of a
#   library it does not link does not. Dependencies are added with target_link_libraries;
#   linking another zelto library PUBLIC also passes on that library's include root. Each
#   platform stem adds <stem>_windows.cpp on Windows and <stem>_linux.cpp elsewhere.
function(zelto_library name)
  cmake_parse_arguments(LIB "" "FOLDER" "SOURCES;PLATFORM_SOURCES" ${ARGN})
  foreach(stem ${LIB_PLATFORM_SOURCES})
    if(WIN32)
      list(APPEND LIB_SOURCES "${stem}_windows.cpp")
    else()
      list(APPEND LIB_SOURCES "${stem}_linux.cpp")
    endif()
  endforeach()
  set(root "${CMAKE_BINARY_DIR}/include/${name}")
  get_filename_component(parent "${root}/${LIB_FOLDER}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${LIB_FOLDER}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${LIB_FOLDER}" "${root}/${LIB_FOLDER}" SYMBOLIC)
  endif()
  add_library(${name} STATIC ${LIB_SOURCES})
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PRIVATE zelto_warnings)
endfunction()
