# Compiles src/platform/mac/listener_mac.mm and feedback_mac.mm against GNUstep
# with clang++ (g++ rejects @autoreleasepool), ahead of a small header that
# declares what GNUstep lacks, and drives the listener's delegate through a shim
# of the Apple event classes: its queue of links and its answer to a quit. The
# feedback's panel and alert need a display, so they are compiled only. A lint
# only: AppKit's real behaviour is checked on macOS alone. GNUstep's
# Objective-C runtime here (GCC's) supports neither ARC nor messages to blocks,
# which is why the listener queues operation objects (NSInvocationOperation of
# the delegate), not blocks. A last check reads the two objects' symbols: the
# delegate is the only class they define.
if(NOT CMAKE_OBJCXX_COMPILER)
  set(CMAKE_OBJCXX_COMPILER ${CORVALITH_CLANGXX})
endif()
enable_language(OBJCXX)

execute_process(COMMAND ${CORVALITH_GNUSTEP_CONFIG} --objc-flags
  OUTPUT_VARIABLE gnustep_objc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CORVALITH_GNUSTEP_CONFIG} --gui-libs
  OUTPUT_VARIABLE gnustep_gui_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
if(gnustep_objc_flags STREQUAL "" OR gnustep_gui_libs STREQUAL "")
  message(FATAL_ERROR
    "${CORVALITH_GNUSTEP_CONFIG} printed no flags, so the GNUstep lint of the macOS "
    "listener cannot be built. gnustep-config runs make: install make (scripts/install-deps "
    "does), or configure with -DCORVALITH_GNUSTEP_LINT=OFF to leave the lint out.")
endif()
separate_arguments(gnustep_objc_flags UNIX_COMMAND "${gnustep_objc_flags}")
separate_arguments(gnustep_gui_libs UNIX_COMMAND "${gnustep_gui_libs}")
# The build tracks header dependencies itself and picks its own optimisation.
list(REMOVE_ITEM gnustep_objc_flags -MMD -MP -g -O2 -I.)

# The GNU Objective-C runtime's headers live in GCC's own include folder, which
# clang does not search; after everything else, so clang's intrinsics win.
find_program(CORVALITH_GCC gcc REQUIRED)
execute_process(COMMAND ${CORVALITH_GCC} -print-file-name=include
  OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)

# The listener passes a block to NSProcessInfo. Blocks are on by default for
# Apple targets only; gnustep-base carries their runtime, and lint/gnustep_blocks
# the runtime's header, which GCC's Objective-C runtime lacks (after everything
# else, so that a real one wins).
set(gnustep_lint_options
  -fobjc-runtime=gcc -fblocks ${gnustep_objc_flags} "SHELL:-idirafter ${gcc_include}"
  "SHELL:-idirafter ${CMAKE_CURRENT_SOURCE_DIR}/lint/gnustep_blocks"
  -include ${CMAKE_CURRENT_SOURCE_DIR}/lint/gnustep_compat.h -Wall -Wextra -Werror)

add_library(listener_mac_lint OBJECT src/platform/mac/listener_mac.mm)
target_link_libraries(listener_mac_lint PRIVATE corvalith_quote_includes)
target_compile_options(listener_mac_lint PRIVATE ${gnustep_lint_options})

add_library(feedback_mac_lint OBJECT src/platform/mac/feedback_mac.mm)
target_link_libraries(feedback_mac_lint PRIVATE corvalith_quote_includes)
target_compile_options(feedback_mac_lint PRIVATE ${gnustep_lint_options})

if(CORVALITH_TESTS)
  add_executable(listener_mac_driver lint/listener_mac_driver.mm)
  target_link_libraries(listener_mac_driver PRIVATE corvalith_quote_includes)
  target_compile_options(listener_mac_driver PRIVATE ${gnustep_lint_options})
  target_link_libraries(listener_mac_driver PRIVATE listener_mac_lint ${gnustep_gui_libs})
  foreach(check IN ITEMS
      "DelegateHandlesGetURLEvents events"
      "LinksQueueInOrderOneAtATime queue"
      "QuitWaitsForReceivedLinks quit")
    separate_arguments(check)
    list(GET check 0 name)
    list(GET check 1 group)
    add_test(NAME ListenerMacLint.${name} COMMAND listener_mac_driver ${group})
    # GNUstep can stop in a modal panel on a fault; a bounded run fails instead.
    set_tests_properties(ListenerMacLint.${name} PROPERTIES TIMEOUT 30)
  endforeach()
  add_test(NAME ListenerMacLint.OnlyTheDelegateIsAClass
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLISTENER=$<TARGET_OBJECTS:listener_mac_lint>
      -DFEEDBACK=$<TARGET_OBJECTS:feedback_mac_lint>
      -P ${CMAKE_CURRENT_SOURCE_DIR}/lint/only_delegate_class.cmake)
endif()
