# Installs the build into a temporary DESTDIR: rkt-guide and its manual page land there.
file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE_DIR}
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
foreach(path bin/rkt-guide share/man/man1/rkt-guide.1)
  if(NOT EXISTS ${STAGE_DIR}/usr/local/${path})
    message(FATAL_ERROR "not installed: ${path}\n${output}")
  endif()
endforeach()
execute_process(COMMAND ${STAGE_DIR}/usr/local/bin/rkt-guide --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "^rkt-guide ")
  message(FATAL_ERROR "installed rkt-guide --version gave ${status}: ${version}")
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
