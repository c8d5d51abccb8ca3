# Installs the build tree BUILD_DIR and checks what arrives: drav, which runs,
# its manual page, which names the place where the language reference
# arrived, and the reference and the README beside each other; nothing else,
# the test server and the test programs included. The first installation goes
# to PREFIX; the second is staged under DESTDIR for another prefix, as a
# package build does, and strips drav.

# Installs with the extra arguments, under the staging directory when one is
# given, and fails with the installer's output when it fails.
function(install_build destdir)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destdir}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${ARGN} failed:\n${output}")
  endif()
endfunction()

# Checks the files under ROOT, the prefix as it is on disk, for an
# installation whose prefix is PREFIX_SEEN by the installed programs.
function(check_installation root prefix_seen)
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(SORT installed)
  set(expected bin/drav share/doc/drav/README.md share/doc/drav/language.md share/man/man1/drav.1)
  if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed in ${root}: ${installed}\nexpected: ${expected}")
  endif()

  foreach(document README.md docs/language.md)
    get_filename_component(name "${document}" NAME)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/${document}" "${root}/share/doc/drav/${name}"
      RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "share/doc/drav/${name} in ${root} is not ${document}")
    endif()
  endforeach()

  file(READ "${root}/share/man/man1/drav.1" page)
  string(FIND "${page}" "${prefix_seen}/share/doc/drav/language.md" reference)
  string(FIND "${page}" "/usr/local/" default_place)
  if(reference EQUAL -1 OR NOT default_place EQUAL -1)
    message(FATAL_ERROR "the manual page in ${root} does not name ${prefix_seen}/share/doc/drav/language.md alone")
  endif()

  execute_process(COMMAND "${root}/bin/drav" -h
    RESULT_VARIABLE status OUTPUT_VARIABLE usage ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT usage MATCHES "Calling sequence:  drav ")
    message(FATAL_ERROR "the drav installed in ${root} ended -h with ${status}:\n${usage}${errors}")
  endif()
endfunction()

function(has_symbol_table program result)
  execute_process(COMMAND "${READELF}" -S --wide "${program}"
    RESULT_VARIABLE status OUTPUT_VARIABLE sections ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf cannot read ${program}:\n${errors}")
  endif()
  if(sections MATCHES "\\.symtab")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE "${PREFIX}" "${STAGE}")

install_build("" --prefix "${PREFIX}")
check_installation("${PREFIX}" "${PREFIX}")

install_build("${STAGE}" --prefix /opt/drav --strip)
check_installation("${STAGE}/opt/drav" /opt/drav)
has_symbol_table("${BUILD_DIR}/drav" built_with_symbols)
has_symbol_table("${STAGE}/opt/drav/bin/drav" installed_with_symbols)
if(NOT built_with_symbols OR installed_with_symbols)
  message(FATAL_ERROR "--strip did not strip drav: a symbol table in the build's drav ${built_with_symbols}, "
                      "in the installed one ${installed_with_symbols}")
endif()

file(REMOVE_RECURSE "${PREFIX}" "${STAGE}")
