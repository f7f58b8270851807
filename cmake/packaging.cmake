# What `cmake --install` puts where, and the packages `cpack` makes from it.
#
# Linux: bin/fsm-explain, the manual pages share/man/man1/fsm-explain.1 and
# share/man/ru/man1/fsm-explain.1 (doc/CMakeLists.txt), share/doc/fsm-explain/
# with the READMEs, the licence, the documents and pictures they link to (in
# doc/, as in the source tree, so that their links work) and the examples,
# each an input.txt with the expected-output.txt that a run on it writes;
# packaged as a .deb (for /usr) and a .tar.gz. Windows: one folder that holds
# fsm-explain.exe beside the same documents, and the page when FSM_PAGE
# names it, packaged as a .zip.
if(WIN32)
  set(fsm_program_dir .)
  set(fsm_documents_dir .)
else()
  set(fsm_program_dir ${CMAKE_INSTALL_BINDIR})
  set(fsm_documents_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(TARGETS fsm-explain RUNTIME DESTINATION ${fsm_program_dir})
install(FILES README.md README.ru.md LICENSE DESTINATION ${fsm_documents_dir})
install(FILES doc/failures.md doc/HACKING.md doc/ababaca.png doc/derivation.png doc/export-tikz.png
        DESTINATION ${fsm_documents_dir}/doc)
install(DIRECTORY examples DESTINATION ${fsm_documents_dir}
        FILES_MATCHING PATTERN input.txt PATTERN expected-output.txt)
if(WIN32)
  # The page beside the program, for those who would rather not use the
  # console: the release files build it first and name it here.
  set(FSM_PAGE "" CACHE FILEPATH "The page's index.html to put beside fsm-explain.exe")
  if(FSM_PAGE)
    install(FILES ${FSM_PAGE} DESTINATION .)
  endif()
endif()

set(CPACK_PACKAGE_CONTACT "fsm-explain maintainers <maintainers@users.noreply.c-seed-19d3f2f1.example>")
set(CPACK_PACKAGE_VENDOR "fsm-explain maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "explain string matching with a finite automaton, on one example")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION
    "fsm-explain reads a text and a pattern from input.txt, builds the transition
function of the string-matching automaton for the pattern, and writes into
output.txt a Russian explanation (Windows-1251): the automaton's states, its
transition table drawn as a text grid, and a step-by-step trace of the
automaton over the text, with every occurrence of the pattern and the
position where it starts. It is meant for students and teachers of string
algorithms.")
# The packaged program carries no symbol table: addr2line needs the build's
# own program. Stripping moves no code, so the offsets in failure reports
# name the same places in both.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The Debian package's own documents, which debian_documents.cmake puts
  # in place when cpack makes the .deb.
  set(CPACK_FSM_DEBIAN_COPYRIGHT ${PROJECT_SOURCE_DIR}/packaging/debian/copyright)
  set(CPACK_FSM_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
  configure_file(packaging/debian/changelog.in ${CPACK_FSM_DEBIAN_CHANGELOG} @ONLY)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_documents.cmake)
endif()
include(CPack)

# The release files, all in build/release with their SHA256SUMS: this
# build's packages, the page and the Windows .zip (cmake/release.cmake;
# cmake --workflow --preset release).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
  add_custom_target(release
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${PROJECT_BINARY_DIR}
            -DCPACK=${CMAKE_CPACK_COMMAND} -DOUT=${PROJECT_BINARY_DIR}/release
            -P ${PROJECT_SOURCE_DIR}/cmake/release.cmake
    USES_TERMINAL VERBATIM)
  add_dependencies(release fsm-explain)
endif()
