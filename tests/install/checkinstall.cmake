# Installs the build tree BUILD_DIR into PREFIX and checks what arrives there:
# drav, which runs, and its manual page; nothing else, the test server and
# the test programs included.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected bin/drav share/man/man1/drav.1)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

execute_process(COMMAND "${PREFIX}/bin/drav" -h
  RESULT_VARIABLE status OUTPUT_VARIABLE usage ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT usage MATCHES "Calling sequence:  drav ")
  message(FATAL_ERROR "the installed drav -h ended with ${status}:\n${usage}${errors}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
