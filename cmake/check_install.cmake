# The install rules, checked as a packager runs them: `cmake --install` of the
# build BUILD into a DESTDIR under WORK with the prefix /usr, then the files
# every package holds (and, with DESKTOP set, the desktop entry and the icons),
# the entry through desktop-file-validate and the manual page through man's own
# warnings, where those tools are installed. Run as cmake -DBUILD=... -P.
file(REMOVE_RECURSE ${WORK})
set(ENV{DESTDIR} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
set(root ${WORK}/usr)
set(expected bin/corvalith-bridge share/man/man1/corvalith-bridge.1.gz
  share/doc/corvalith-bridge/copyright share/doc/corvalith-bridge/changelog.gz)
if(DESKTOP)
  list(APPEND expected share/applications/corvalith-bridge.desktop
    share/icons/hicolor/48x48/apps/corvalith-bridge.png
    share/icons/hicolor/128x128/apps/corvalith-bridge.png
    share/icons/hicolor/256x256/apps/corvalith-bridge.png)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "cmake --install made no ${file}")
  endif()
endforeach()
# Nothing lands outside the prefix (DESTDIR honoured by every rule).
file(GLOB top RELATIVE ${WORK} ${WORK}/*)
if(NOT top STREQUAL "usr")
  message(FATAL_ERROR "cmake --install wrote outside the prefix: ${top}")
endif()
if(DESKTOP)
  file(STRINGS ${root}/share/applications/corvalith-bridge.desktop exec REGEX "^Exec=")
  if(NOT exec STREQUAL "Exec=corvalith-bridge %u")
    message(FATAL_ERROR "the packaged entry's Exec line: ${exec}")
  endif()
  find_program(validate desktop-file-validate)
  if(validate)
    execute_process(COMMAND ${validate} ${root}/share/applications/corvalith-bridge.desktop
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR out OR err)
      message(FATAL_ERROR "desktop-file-validate: ${out}${err}")
    endif()
  endif()
  foreach(size 48 128 256)
    # A PNG's width and height are big-endian words at offsets 16 and 20.
    file(READ ${root}/share/icons/hicolor/${size}x${size}/apps/corvalith-bridge.png head
      LIMIT 24 HEX)
    string(SUBSTRING "${head}" 32 8 wh)
    string(SUBSTRING "${head}" 40 8 hh)
    math(EXPR w "0x${wh}")
    math(EXPR h "0x${hh}")
    if(NOT w EQUAL size OR NOT h EQUAL size)
      message(FATAL_ERROR "the ${size}x${size} icon is ${w}x${h}")
    endif()
  endforeach()
endif()
find_program(man man)
if(man)
  # As lintian reads a manual page: any warning of groff is a fault.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
      ${man} --warnings -E UTF-8 -l -Tutf8 -Z ${root}/share/man/man1/corvalith-bridge.1.gz
    OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR err)
    message(FATAL_ERROR "man: ${err}")
  endif()
endif()
