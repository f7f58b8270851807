# Run by cpack on each package's staged files, after the install rules and
# before the package is made. The .deb gets its documents as Debian has
# them: the manual pages compressed with gzip -9n, the copyright file and
# the changelog (compressed) beside the READMEs. LICENSE stays too, since
# the READMEs link to it. The other packages keep the plain layout of
# `cmake --install`.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(documents ${root}/share/doc/fsm-explain)
file(COPY_FILE ${CPACK_FSM_DEBIAN_COPYRIGHT} ${documents}/copyright)
file(COPY_FILE ${CPACK_FSM_DEBIAN_CHANGELOG} ${documents}/changelog)
foreach(file ${root}/share/man/man1/fsm-explain.1 ${root}/share/man/ru/man1/fsm-explain.1 ${documents}/changelog)
  execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
