# Installs the build into a temporary DESTDIR and checks what lands there:
# each of PROGRAMS (comma-separated) in bin with its manual page, and that
# the installed VERSION_OF answers --version with its name; with
# CATALOGUE_OF, that the catalogue is in share/rkt and that program finds it
# there (--list K475).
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
if(CATALOGUE_OF)
  foreach(path share/rkt/thrustcurve-db.json share/rkt/thrustcurve-db.LICENSE)
    if(NOT EXISTS ${STAGE_DIR}/usr/local/${path})
      message(FATAL_ERROR "not installed: ${path}\n${output}")
    endif()
  endforeach()
  execute_process(COMMAND ${STAGE_DIR}/usr/local/bin/${CATALOGUE_OF} --list K475
                  RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_VARIABLE said)
  if(NOT status EQUAL 0 OR NOT listed MATCHES "K475 +AMW")
    message(FATAL_ERROR "installed ${CATALOGUE_OF} --list K475 gave ${status}: ${listed}${said}")
  endif()
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
