# Installs the build into a temporary DESTDIR and checks what lands there:
# each of PROGRAMS (comma-separated) in bin with its manual page, and that
# the installed VERSION_OF answers --version with its name.
#   cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DPROGRAMS=rkt,rkt-par -DVERSION_OF=rkt-par -P install_check.cmake
string(REPLACE "," ";" programs "${PROGRAMS}")
file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE_DIR}
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
foreach(program IN LISTS programs)
  foreach(path bin/${program} share/man/man1/${program}.1)
    if(NOT EXISTS ${STAGE_DIR}/usr/local/${path})
      message(FATAL_ERROR "not installed: ${path}\n${output}")
    endif()
  endforeach()
endforeach()
execute_process(COMMAND ${STAGE_DIR}/usr/local/bin/${VERSION_OF} --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "^${VERSION_OF} ")
  message(FATAL_ERROR "installed ${VERSION_OF} --version gave ${status}: ${version}")
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
