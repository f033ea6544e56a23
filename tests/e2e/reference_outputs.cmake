# Runs rkt on every tests/fixtures/reference/*.rkt.par, with three keys on
# standard input and no display, and compares the SHA-256 of everything the
# run gives (standard output and error, exit status, rkt.out, the three
# charts) with the figures recorded in tests/fixtures/reference/outputs.sha256
# from an earlier build. Every output byte must stay as it was, for each
# count of sweep workers in JOBS ("all" leaves RKT_JOBS unset).
#
#   cmake -DRKT=... -DFIXTURES=... -DWORK=... -DJOBS="1;3;all" [-DRECORD=FILE] -P reference_outputs.cmake
#
# With RECORD the figures of the first JOBS entry are written there instead.
cmake_minimum_required(VERSION 3.20)
foreach(variable RKT FIXTURES WORK JOBS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} not given")
  endif()
endforeach()

file(GLOB rockets RELATIVE ${FIXTURES} ${FIXTURES}/*.rkt.par)
list(SORT rockets)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/keys "   ")

function(run_rocket rocket jobs result)
  set(folder ${WORK}/${rocket}-${jobs})
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${FIXTURES}/${rocket} ${folder}/rkt.par)
  if(jobs STREQUAL "all")
    set(environment --unset=RKT_JOBS)
  else()
    set(environment RKT_JOBS=${jobs})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} RKT_DISPLAY=none ${RKT}
                  WORKING_DIRECTORY ${folder} INPUT_FILE ${WORK}/keys
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  string(SHA256 outHash "${out}")
  string(SHA256 errHash "${err}")
  set(lines "${rocket} status ${status}\n${rocket} stdout ${outHash}\n${rocket} stderr ${errHash}\n")
  foreach(name rkt.out rkt1.gif rkt2.gif rkt3.gif)
    if(EXISTS ${folder}/${name})
      file(SHA256 ${folder}/${name} hash)
    else()
      set(hash missing)
    endif()
    string(APPEND lines "${rocket} ${name} ${hash}\n")
  endforeach()
  file(REMOVE_RECURSE ${folder})
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

if(DEFINED RECORD)
  list(GET JOBS 0 jobs)
  set(all "")
  foreach(rocket ${rockets})
    run_rocket(${rocket} ${jobs} lines)
    string(APPEND all "${lines}")
  endforeach()
  file(WRITE ${RECORD} "${all}")
  return()
endif()

file(READ ${FIXTURES}/outputs.sha256 expected)
set(failed "")
foreach(jobs ${JOBS})
  set(all "")
  foreach(rocket ${rockets})
    run_rocket(${rocket} ${jobs} lines)
    string(APPEND all "${lines}")
  endforeach()
  if(NOT all STREQUAL expected)
    string(APPEND failed "RKT_JOBS=${jobs}:\n${all}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failed)
  message(FATAL_ERROR "outputs differ from tests/fixtures/reference/outputs.sha256:\n${failed}")
endif()
