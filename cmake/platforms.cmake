# The platforms and the folders of src/platform/ that each compiles. A folder
# lists its own files once, in its sources.cmake; its tests sit beside them
# (src/platform/<folder>/*_test.cc) or, for end-to-end suites, in
# tests/platform/<folder>/. A suite that needs a platform's two folders together
# sits in tests/platform/<platform>/.
set(corvalith_folders_macos mac bundle)
set(corvalith_folders_posix linux bundle posix)
set(corvalith_folders_freedesktop linux freedesktop)

# corvalith_platform_files(<platform> <prefix>) sets, as absolute paths:
#   <prefix>_SOURCES     the library's platform files
#   <prefix>_TESTS       the test binary's platform files
#   <prefix>_FRAMEWORK   those of them that need Apple's frameworks
#   <prefix>_GENERATED   the library's files the build writes for the folders
#                        (in the build folder)
function(corvalith_platform_files platform prefix)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  cmake_path(NORMAL_PATH root)
  set(sources "")
  set(tests "")
  set(framework "")
  set(generated "")
  foreach(folder IN LISTS corvalith_folders_${platform})
    set(dir ${root}src/platform/${folder})
    set(corvalith_folder_generated_sources "")
    include(${dir}/sources.cmake)
    list(TRANSFORM corvalith_folder_generated_sources PREPEND ${CMAKE_BINARY_DIR}/)
    list(APPEND generated ${corvalith_folder_generated_sources})
    foreach(list IN ITEMS corvalith_folder_sources corvalith_folder_framework_sources)
      list(TRANSFORM ${list} PREPEND ${dir}/)
      set(normal "")
      foreach(file IN LISTS ${list})
        cmake_path(NORMAL_PATH file)
        list(APPEND normal ${file})
      endforeach()
      set(${list} ${normal})
    endforeach()
    list(APPEND sources ${corvalith_folder_sources})
    list(APPEND framework ${corvalith_folder_framework_sources})
    file(GLOB folder_tests CONFIGURE_DEPENDS ${dir}/*_test.cc ${root}tests/platform/${folder}/*.cc)
    list(APPEND tests ${folder_tests})
  endforeach()
  file(GLOB own_tests CONFIGURE_DEPENDS ${root}tests/platform/${platform}/*.cc)
  list(APPEND tests ${own_tests})
  set(${prefix}_SOURCES ${sources} PARENT_SCOPE)
  set(${prefix}_TESTS ${tests} PARENT_SCOPE)
  set(${prefix}_FRAMEWORK ${framework} PARENT_SCOPE)
  set(${prefix}_GENERATED ${generated} PARENT_SCOPE)
endfunction()
