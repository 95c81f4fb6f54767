# Run by CPack before it packs the staged files: removes the compiler's
# .comment and .note sections from the stripped program, as Debian's dh_strip
# does (the build id, in a .note.gnu.* section, stays).
find_program(strip_program NAMES strip)
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/corvalith-bridge"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin/corvalith-bridge")
# CPack runs this as a script, where only the host variables are set.
if(strip_program AND NOT CMAKE_HOST_APPLE)
  foreach(program IN LISTS programs)
    execute_process(COMMAND ${strip_program} --remove-section=.comment --remove-section=.note
      ${program} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "strip failed on ${program}")
    endif()
  endforeach()
endif()
