# Writes OUT, the C++ source of buildVersion() (src/version.h): the project's
# VERSION and what `git describe` says of SOURCE_DIR when it is the top of a
# git tree, else nothing (a source archive, or git missing or refusing the
# tree). Run at every build (cmake -P), so a new commit or an edit shows
# without configuring again; OUT is rewritten only when its text changes, so
# an unchanged tree compiles nothing.
cmake_minimum_required(VERSION 3.20)
set(describe "")
find_program(git_program git)
if(git_program)
  execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE rc TIMEOUT 10)
  # Only the project's own tree: a source archive unpacked inside some other
  # git checkout must not take that checkout's description.
  if(rc EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(rc EQUAL 0 AND top STREQUAL source)
    execute_process(
      COMMAND ${git_program} -C ${SOURCE_DIR} describe --tags --always --dirty --match "v[0-9]*"
      OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      RESULT_VARIABLE rc TIMEOUT 10)
    if(NOT rc EQUAL 0 OR NOT describe MATCHES "^[A-Za-z0-9._+-]+$")
      set(describe "")
    endif()
  endif()
endif()
file(WRITE ${OUT}.new
  "// Written by cmake/build_version.cmake at build time; not a source to edit.\n"
  "#include \"version.h\"\n\n"
  "BuildVersion buildVersion() { return {\"${VERSION}\", \"${describe}\"}; }\n")
configure_file(${OUT}.new ${OUT} COPYONLY)
file(REMOVE ${OUT}.new)
