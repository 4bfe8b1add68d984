# zelto_add_test(<name> [GL] SOURCES <files...> [LIBS <targets...>] [DEFINES <defs...>]
#                [DEPENDS <targets...>] [OUTPUT_DIRECTORY <dir>])
#   One test binary, one ctest entry, so its tests share one GL context and whatever programs
#   it compiled. GL: it gets the shared-context fixture (tests/support/gl_test.h) and the Mesa
#   overrides that make llvmpipe an OpenGL 4.1 core context, as a host gives it.
# Include after GTest::gtest and GTest::gtest_main exist.
set(ZELTO_GL_TEST_ENVIRONMENT MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410)

add_library(zelto_test_support STATIC "${PROJECT_SOURCE_DIR}/tests/support/gl_test.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/image_compare.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/allocation_counter.cpp")
target_link_libraries(zelto_test_support PUBLIC zelto_host GTest::gtest PRIVATE zelto_warnings)

function(zelto_add_test name)
  cmake_parse_arguments(TEST "GL" "OUTPUT_DIRECTORY" "SOURCES;LIBS;DEFINES;DEPENDS" ${ARGN})
  add_executable(${name} ${TEST_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE GTest::gtest_main zelto_warnings ${TEST_LIBS})
  target_compile_definitions(${name} PRIVATE ${TEST_DEFINES})
  if(TEST_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TEST_OUTPUT_DIRECTORY}")
  endif()
  if(TEST_DEPENDS)
    add_dependencies(${name} ${TEST_DEPENDS})
  endif()
  # Cross-compiled, ctest starts it through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
  add_test(NAME ${name} COMMAND ${name})
  if(TEST_GL)
    target_link_libraries(${name} PRIVATE zelto_test_support)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZELTO_GL_TEST_ENVIRONMENT}" LABELS gl)
  endif()
endfunction()
