# The classes the listener's and the feedback's objects define, as GCC's
# Objective-C runtime names them (one __objc_class_name_ symbol each): the
# application's delegate and nothing else. The project's Objective-C is plain
# functions over plain structs; only the delegate is a class, and the
# feedback extends it with a category, which defines no class.
#   cmake -DNM=<nm> -DLISTENER=<object> -DFEEDBACK=<object> -P only_delegate_class.cmake
set(defined "")
foreach(object IN ITEMS "${LISTENER}" "${FEEDBACK}")
  execute_process(COMMAND "${NM}" "${object}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${object}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ [A-TV-Za-tv-z] __objc_class_name_[A-Za-z0-9_]+" lines
    "${symbols}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*__objc_class_name_" "" name "${line}")
    list(APPEND defined "${name}")
  endforeach()
endforeach()
if(NOT defined STREQUAL "CVBridgeAppDelegate")
  message(FATAL_ERROR "the classes defined: '${defined}'; want CVBridgeAppDelegate alone")
endif()
message(STATUS "one class: CVBridgeAppDelegate")
