# Installs the build tree BUILD_DIR and checks what arrives: drav, which runs,
# its manual page, which names the place where the language reference
# arrived, and the README with the documents it links to, each link
# resolving where it is installed; nothing else, the test server and the test
# programs included. The first installation goes to PREFIX; the second is
# staged under DESTDIR for another prefix, as a package build does, and strips
# drav.

# Installs with the extra arguments, under the staging directory when one is
# given, and fails with the installer's output when it fails.
function(install_build destdir)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destdir}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${ARGN} failed:\n${output}")
  endif()
endfunction()

# Every relative link of the Markdown document (a link or a picture) names a
# file that is there, counted from the document's directory. A link to a
# place in the document itself and one to another site are not checked.
function(check_links document)
  file(READ "${document}" text)
  get_filename_component(directory "${document}" DIRECTORY)
  string(REGEX MATCHALL "\\]\\([^)]*\\)" links "${text}")
  # Without its brackets: CMake does not split a list inside them.
  string(REPLACE "](" "" links "${links}")
  foreach(link IN LISTS links)
    if(NOT link MATCHES "^([^ #)]+)")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    if(target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:")
      continue()
    endif()
    if(NOT EXISTS "${directory}/${target}")
      message(FATAL_ERROR "${document} links to ${target}, which is not installed beside it")
    endif()
  endforeach()
endfunction()

# Checks the files under ROOT, the prefix as it is on disk, for an
# installation whose prefix is PREFIX_SEEN by the installed programs.
function(check_installation root prefix_seen)
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(SORT installed)
  set(expected bin/drav share/doc/drav/README.md share/doc/drav/docs/drav.1 share/doc/drav/docs/language.md
               share/doc/drav/docs/terminal.png share/man/man1/drav.1)
  if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed in ${root}: ${installed}\nexpected: ${expected}")
  endif()

  foreach(document README.md docs/language.md docs/terminal.png)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/${document}" "${root}/share/doc/drav/${document}"
      RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "share/doc/drav/${document} in ${root} is not ${document}")
    endif()
  endforeach()
  check_links("${root}/share/doc/drav/README.md")
  check_links("${root}/share/doc/drav/docs/language.md")

  file(READ "${root}/share/man/man1/drav.1" page)
  string(FIND "${page}" "${prefix_seen}/share/doc/drav/docs/language.md" reference)
  string(FIND "${page}" "/usr/local/" default_place)
  if(reference EQUAL -1 OR NOT default_place EQUAL -1)
    message(FATAL_ERROR "the manual page in ${root} does not name ${prefix_seen}/share/doc/drav/docs/language.md alone")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${root}/share/man/man1/drav.1" "${root}/share/doc/drav/docs/drav.1"
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "share/doc/drav/docs/drav.1 in ${root} is not the installed manual page")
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
