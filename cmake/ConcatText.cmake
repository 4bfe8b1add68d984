# Run as a script: cmake -DOUTPUT=<file> -DINPUTS=<a|b|...> -P ConcatText.cmake
# Writes the inputs one after the other into OUTPUT (rewritten only when its text changes).
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(content "")
foreach(input ${INPUTS})
  file(READ "${input}" text)
  string(APPEND content "${text}")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
