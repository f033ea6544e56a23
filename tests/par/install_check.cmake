# Installs the build into a temporary DESTDIR and checks what lands there.
file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE_DIR}
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
foreach(path bin/rkt bin/rkt-par share/man/man1/rkt.1 share/man/man1/rkt-par.1)
  if(NOT EXISTS ${STAGE_DIR}/usr/local/${path})
    message(FATAL_ERROR "not installed: ${path}\n${output}")
  endif()
endforeach()
execute_process(COMMAND ${STAGE_DIR}/usr/local/bin/rkt-par --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "^rkt-par ")
  message(FATAL_ERROR "installed rkt-par --version gave ${status}: ${version}")
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
