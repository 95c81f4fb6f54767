# Fails unless the executable EXE needs no shared object but those of the C
# library (and, when ALLOW is set, the ones matching it): the check that the
# static libraries really were linked in. Run as cmake -DEXE=... -P.
execute_process(COMMAND readelf -d ${EXE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${EXE}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "Shared library: \\[(.*)\\]" "\\1" name "${entry}")
  if(NOT name MATCHES "^(libc|libm|libpthread|libdl|librt|ld-linux[^.]*)\\.so"
     AND NOT (ALLOW AND name MATCHES "${ALLOW}"))
    message(FATAL_ERROR "${EXE} needs ${name}")
  endif()
endforeach()
