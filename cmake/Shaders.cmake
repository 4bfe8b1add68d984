# zelto_embed_glsl(<library> NAMESPACE <ns> HEADER <name.h> FILES <file.glsl>...)
#   Creates the static library <library> that holds every file as `const char kName[]` (kName
#   from the file name in UpperCamelCase, plus kNameSize), declared in a generated header.
#   Link it into the target that uses the texts.
# zelto_validate_glsl(<target> STAGE <vert|frag> FILES <file.glsl>...)
#   Runs glslangValidator on complete shaders while building <target>.
# zelto_compose_glsl(<out_var> NAME <file.glsl> FILES <piece.glsl>...)
#   Joins GLSL pieces into one text at build time (below).
# zelto_glsl_constants(<out_var> HEADER <file.h> NAME <file.glsl>)
#   Writes a C++ header's integer constants as a GLSL piece at build time (below).
find_program(GLSLANG_VALIDATOR glslangValidator)

function(zelto_symbol_for_file file out)
  get_filename_component(stem "${file}" NAME_WE)
  string(REPLACE "_" ";" words "${stem}")
  set(symbol "k")
  foreach(word ${words})
    string(SUBSTRING "${word}" 0 1 first)
    string(TOUPPER "${first}" first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(APPEND symbol "${first}${rest}")
  endforeach()
  set(${out} "${symbol}" PARENT_SCOPE)
endfunction()

function(zelto_embed_glsl target)
  cmake_parse_arguments(EMBED "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  get_filename_component(header_stem "${EMBED_HEADER}" NAME_WE)
  set(cpp "${out_dir}/${header_stem}.cpp")
  set(header "${out_dir}/${EMBED_HEADER}")
  set(inputs "")
  set(symbols "")
  set(declarations "")
  foreach(file ${EMBED_FILES})
    get_filename_component(abs "${file}" ABSOLUTE)
    zelto_symbol_for_file("${abs}" symbol)
    list(APPEND inputs "${abs}")
    list(APPEND symbols "${symbol}")
    string(APPEND declarations "extern const char ${symbol}[];\nextern const std::size_t ${symbol}Size;\n")
  endforeach()
  file(MAKE_DIRECTORY "${out_dir}")
  file(CONFIGURE OUTPUT "${header}" CONTENT
"// Generated at configure time: the GLSL files embedded into this binary.
#pragma once
#include <cstddef>
namespace ${EMBED_NAMESPACE} {
${declarations}}  // namespace ${EMBED_NAMESPACE}
")
  # Lists travel to the script joined with "|": a ";" would split the command line.
  string(REPLACE ";" "|" inputs_arg "${inputs}")
  string(REPLACE ";" "|" symbols_arg "${symbols}")
  add_custom_command(
    OUTPUT "${cpp}"
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${cpp} -DNAMESPACE=${EMBED_NAMESPACE}
            "-DINPUTS=${inputs_arg}" "-DSYMBOLS=${symbols_arg}"
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake"
    DEPENDS ${inputs} "${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake"
    COMMENT "Embedding GLSL for ${target}"
    VERBATIM)
  add_library(${target} STATIC "${cpp}")
  target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()

function(zelto_validate_glsl target)
  cmake_parse_arguments(CHECK "" "STAGE" "FILES" ${ARGN})
  if(NOT GLSLANG_VALIDATOR)
    message(FATAL_ERROR "glslangValidator not found (Debian package glslang-tools)")
  endif()
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/glsl_checked")
  foreach(file ${CHECK_FILES})
    get_filename_component(abs "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/glsl_checked/${name}.${CHECK_STAGE}.ok")
    add_custom_command(
      OUTPUT "${stamp}"
      COMMAND "${GLSLANG_VALIDATOR}" -S ${CHECK_STAGE} "${abs}"
      COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
      DEPENDS "${abs}"
      COMMENT "Validating ${name}"
      VERBATIM)
    list(APPEND stamps "${stamp}")
  endforeach()
  add_custom_target(${target}_glsl_check_${CHECK_STAGE} DEPENDS ${stamps})
  add_dependencies(${target} ${target}_glsl_check_${CHECK_STAGE})
endfunction()

# zelto_compose_glsl(<out_var> NAME <file.glsl> FILES <piece.glsl>...)
#   Joins the pieces, in order, into <binary dir>/composed/<file.glsl> at build time (GLSL has
#   no include) and sets <out_var> to that path, for zelto_embed_glsl and zelto_validate_glsl.
function(zelto_compose_glsl out_var)
  cmake_parse_arguments(COMPOSE "" "NAME" "FILES" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/composed/${COMPOSE_NAME}")
  set(inputs "")
  foreach(file ${COMPOSE_FILES})
    get_filename_component(abs "${file}" ABSOLUTE)
    list(APPEND inputs "${abs}")
  endforeach()
  string(REPLACE ";" "|" inputs_arg "${inputs}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${output}" "-DINPUTS=${inputs_arg}"
            -P "${PROJECT_SOURCE_DIR}/cmake/ConcatText.cmake"
    DEPENDS ${inputs} "${PROJECT_SOURCE_DIR}/cmake/ConcatText.cmake"
    COMMENT "Composing ${COMPOSE_NAME}"
    VERBATIM)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

# zelto_glsl_constants(<out_var> HEADER <file.h> NAME <file.glsl>)
#   Writes every "inline constexpr int kName = value;" line of the C++ header as a GLSL constant
#   into <binary dir>/composed/<file.glsl> at build time, and sets <out_var> to that path, a piece
#   for zelto_compose_glsl: the C++ and the GLSL then share one definition of each constant.
function(zelto_glsl_constants out_var)
  cmake_parse_arguments(CONSTANTS "" "HEADER;NAME" "" ${ARGN})
  get_filename_component(header "${CONSTANTS_HEADER}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/composed/${CONSTANTS_NAME}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} "-DHEADER=${header}" "-DOUTPUT=${output}"
            -P "${PROJECT_SOURCE_DIR}/cmake/GlslConstants.cmake"
    DEPENDS "${header}" "${PROJECT_SOURCE_DIR}/cmake/GlslConstants.cmake"
    COMMENT "Writing ${CONSTANTS_NAME}"
    VERBATIM)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
