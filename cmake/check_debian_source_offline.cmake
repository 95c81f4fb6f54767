# scripts/debian-source offline: with an apt-get that never answers (it
# sleeps, as apt does waiting on an unreachable archive) and with one that
# fails at once having fetched nothing, the script gives up with exit status 3
# within its 5 s, so a configure waits no longer. Run as cmake -DSCRIPT=...
# -DWORK=... -P; apt-get is a stand-in first on PATH, so nothing is fetched.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)
foreach(case hanging failing)
  if(case STREQUAL "hanging")
    set(body "exec sleep 30")
  else()
    set(body "echo 'Temporary failure resolving' >&2; exit 0")
  endif()
  file(WRITE ${WORK}/bin/apt-get "#!/bin/sh\n${body}\n")
  file(CHMOD ${WORK}/bin/apt-get PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  string(TIMESTAMP start "%s")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${WORK}/bin:$ENV{PATH}"
      ${SCRIPT} libisal ${WORK}/${case}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 20)
  string(TIMESTAMP end "%s")
  math(EXPR seconds "${end} - ${start}")
  if(NOT rc EQUAL 3)
    message(FATAL_ERROR "${case} apt-get: exit status ${rc}, not 3: ${err}")
  endif()
  if(seconds GREATER 7)
    message(FATAL_ERROR "${case} apt-get: gave up after ${seconds} s")
  endif()
  if(NOT err MATCHES "no answer from the archives")
    message(FATAL_ERROR "${case} apt-get: the message was: ${err}")
  endif()
endforeach()
