# Run as a script: cmake -DHEADER=<file.h> -DOUTPUT=<file.glsl> -P GlslConstants.cmake
# Writes each "inline constexpr int kName = value;" line of the C++ header as the GLSL line
# "const int kName = value;" (rewritten only when its text changes), so that C++ and GLSL share
# one definition of each constant.
file(STRINGS "${HEADER}" lines REGEX "^inline constexpr int k[A-Za-z0-9_]+ = -?[0-9]+;")
get_filename_component(name "${HEADER}" NAME)
set(content "// Generated at build time from ${name}; edit that file instead.\n")
foreach(line ${lines})
  string(REGEX REPLACE "^inline constexpr int (k[A-Za-z0-9_]+) = (-?[0-9]+);.*$" "const int \\1 = \\2;" constant "${line}")
  string(APPEND content "${constant}\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
