# The release files in one folder, run by the target `release` of the Linux
# build (cmake --workflow --preset release):
#   fsm-explain_VERSION_ARCH.deb, fsm-explain-VERSION-Linux-ARCH.tar.gz
#       cpack in the Linux build (BUILD);
#   index.html          the page, from the web preset's build-web/;
#   fsm-explain-VERSION-win64.zip
#       cpack in the windows preset's build-windows/, the page inside;
#   SHA256SUMS          the sums of the four, as sha256sum -c reads them.
# The other builds go through their presets, in the folders they always
# use, so that a build already made is only brought up to date.
foreach(variable SOURCE BUILD CPACK OUT)
  if(NOT ${variable})
    message(FATAL_ERROR "release.cmake needs -D${variable}=...")
  endif()
endforeach()

# The builds below are builds of their own, not parts of the make that runs
# this script: they take its parallel level, not its jobserver.
unset(ENV{MAKEFLAGS})
unset(ENV{MFLAGS})
unset(ENV{MAKELEVEL})
if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  set(parallel $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
else()
  cmake_host_system_information(RESULT parallel QUERY NUMBER_OF_LOGICAL_CORES)
endif()

function(run)
  string(REPLACE ";" " " shown "${ARGN}")
  message(STATUS "release: ${shown}")
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "release: ${shown} failed (${status})")
  endif()
endfunction()

# The files that cpack makes from the build in DIR, into a folder of their own.
function(package dir into)
  file(REMOVE_RECURSE ${into})
  run(${CPACK} --config ${dir}/CPackConfig.cmake -B ${into})
endfunction()

set(staging ${BUILD}/release-staging)
run(${CMAKE_COMMAND} --preset web)
run(${CMAKE_COMMAND} --build --preset web --parallel ${parallel})
set(page ${SOURCE}/build-web/index.html)
run(${CMAKE_COMMAND} --preset windows -DFSM_PAGE=${page})
run(${CMAKE_COMMAND} --build --preset windows --parallel ${parallel})
package(${SOURCE}/build-windows ${staging}/windows)
package(${BUILD} ${staging}/linux)

file(GLOB files ${staging}/linux/*.deb ${staging}/linux/*.tar.gz ${staging}/windows/*.zip)
list(APPEND files ${page})
list(LENGTH files count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "release: ${count} files instead of the .deb, the .tar.gz, the .zip and index.html: ${files}")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(sums "")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  file(COPY_FILE ${file} ${OUT}/${name})
  file(SHA256 ${OUT}/${name} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${OUT}/SHA256SUMS "${sums}")
file(REMOVE_RECURSE ${staging})
message(STATUS "release: the release files and SHA256SUMS are in ${OUT}")
