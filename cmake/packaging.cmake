# What `cmake --install` puts where (GNUInstallDirs, DESTDIR honoured), and the
# packages CPack makes of it:
#   bin/corvalith-bridge                           the program
#   share/man/man1/corvalith-bridge.1.gz           its manual page
#   share/doc/corvalith-bridge/copyright           its licence, Debian's format
#   share/doc/corvalith-bridge/changelog.gz        its history, Debian's format
#   share/doc/corvalith-bridge/licenses/           (bundled builds) the licences of
#                                                  the libraries linked in
# and, for Linux desktops (freedesktop),
#   share/applications/corvalith-bridge.desktop    the entry --install writes, with
#                                                  the program found through PATH
#   share/icons/hicolor/<n>x<n>/apps/corvalith-bridge.png   48, 128 and 256
# No AppStream file: the entry is hidden from menus (NoDisplay), and AppStream
# refuses an application nobody can see.
#
# CPack: a DEB (Debian's shared libraries: configure with
# -DCORVALITH_DEPS=SYSTEM) and a TGZ (any build; a bundled one runs on other
# distributions too, with the licences of what it links).
include(GNUInstallDirs)
set(corvalith_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvalith-bridge)
set(corvalith_packaged ${CMAKE_CURRENT_BINARY_DIR}/packaged)
file(MAKE_DIRECTORY ${corvalith_packaged})

install(TARGETS corvalith-bridge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages and changelogs are installed compressed, reproducibly (gzip -n
# keeps no name or time stamp), as Debian's policy asks.
find_program(CORVALITH_GZIP gzip REQUIRED)
function(corvalith_gzip source gz)
  get_filename_component(name ${gz} NAME_WLE)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${corvalith_packaged}/${name}
    COMMAND ${CORVALITH_GZIP} -9nf ${corvalith_packaged}/${name}
    DEPENDS ${source}
    COMMENT "Compressing ${name}" VERBATIM)
endfunction()

configure_file(man/corvalith-bridge.1.in ${CMAKE_CURRENT_BINARY_DIR}/corvalith-bridge.1 @ONLY)
corvalith_gzip(${CMAKE_CURRENT_BINARY_DIR}/corvalith-bridge.1
  ${corvalith_packaged}/corvalith-bridge.1.gz)
corvalith_gzip(${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog
  ${corvalith_packaged}/changelog.gz)
set(corvalith_packaged_files ${corvalith_packaged}/corvalith-bridge.1.gz
  ${corvalith_packaged}/changelog.gz)
install(FILES ${corvalith_packaged}/corvalith-bridge.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${corvalith_packaged}/changelog.gz DESTINATION ${corvalith_docdir})

# The licences of what a bundled build links statically, as Debian ships them
# (the -dev packages' copyright files, ISA-L's from its unpacked source), with
# the common licence texts they refer to.
set(corvalith_bundled_comment "")
set(corvalith_bundled_copyrights "")
if(CORVALITH_CURL_IS_STATIC)
  list(APPEND corvalith_bundled_copyrights openssl=libssl-dev nghttp2=libnghttp2-dev
    zlib=zlib1g-dev)
endif()
# macOS has no Debian copyright files: Homebrew keeps utf8proc's licence at the
# root of its keg, and a build without one there ships none.
if(CORVALITH_UTF8PROC_IS_STATIC AND NOT APPLE)
  list(APPEND corvalith_bundled_copyrights utf8proc=libutf8proc-dev)
endif()
set(corvalith_license_files "")
foreach(entry IN LISTS corvalith_bundled_copyrights)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 package)
  list(APPEND corvalith_license_files "${name}=/usr/share/doc/${package}/copyright")
endforeach()
# libcurl's comes from the source it was built from, as ISA-L's does.
if(CORVALITH_CURL_IS_STATIC)
  list(PREPEND corvalith_license_files "libcurl=${curl_source}/debian/copyright")
endif()
if(CORVALITH_GZIP_IS_ISAL)
  list(APPEND corvalith_license_files "isa-l=${isal_source}/debian/copyright")
endif()
if(CORVALITH_UTF8PROC_IS_STATIC AND APPLE)
  find_file(corvalith_utf8proc_license NAMES LICENSE.md
    PATHS ${UTF8PROC_PREFIX} ${UTF8PROC_PREFIX}/share/doc/utf8proc NO_DEFAULT_PATH)
  if(corvalith_utf8proc_license)
    list(APPEND corvalith_license_files "utf8proc=${corvalith_utf8proc_license}")
  endif()
endif()
if(corvalith_license_files)
  set(licenses ${corvalith_packaged}/licenses)
  file(REMOVE_RECURSE ${licenses})
  set(names "")
  set(common "")
  foreach(entry IN LISTS corvalith_license_files)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 file)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "The licence of ${name}, linked statically, is missing: ${file}")
    endif()
    configure_file(${file} ${licenses}/${name}.copyright COPYONLY)
    list(APPEND names ${name})
    file(READ ${file} text)
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9+-]+(\\.[0-9]+)?" refs "${text}")
    list(APPEND common ${refs})
  endforeach()
  list(REMOVE_DUPLICATES common)
  foreach(ref IN LISTS common)
    if(EXISTS ${ref})
      get_filename_component(base ${ref} NAME)
      configure_file(${ref} ${licenses}/common-licenses/${base} COPYONLY)
    endif()
  endforeach()
  list(JOIN names ", " names)
  string(REPLACE "openssl" "OpenSSL" names "${names}")
  string(REPLACE "isa-l" "ISA-L" names "${names}")
  set(corvalith_bundled_comment "\n .\n This build also links these libraries statically: ${names}.\n Their copyright files, as Debian ships them, and the common licences\n they name are in licenses/ beside this file.")
  install(DIRECTORY ${licenses}/ DESTINATION ${corvalith_docdir}/licenses)
endif()
set(CORVALITH_BUNDLED_COMMENT "${corvalith_bundled_comment}")
configure_file(packaging/debian/copyright.in ${corvalith_packaged}/copyright @ONLY)
install(FILES ${corvalith_packaged}/copyright DESTINATION ${corvalith_docdir})

if(CORVALITH_PLATFORM STREQUAL "freedesktop")
  # The entry's text comes from desktopEntryText itself, the code --install
  # writes with, so the packaged entry and the user's are the same but for Exec.
  add_executable(desktop_entry_gen packaging/desktop_entry_gen.cc
    src/platform/freedesktop/desktop_entry_text_freedesktop.cc src/text.cc)
  target_link_libraries(desktop_entry_gen PRIVATE
    corvalith_warnings corvalith_quote_includes corvalith_utf8proc)
  set(entry ${corvalith_packaged}/corvalith-bridge.desktop)
  add_custom_command(OUTPUT ${entry}
    COMMAND desktop_entry_gen ${entry}
    DEPENDS desktop_entry_gen
    COMMENT "Writing the packaged desktop entry" VERBATIM)
  list(APPEND corvalith_packaged_files ${entry})
  install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 48 128 256)
    set(icon ${corvalith_packaged}/icons/${size}x${size}/corvalith-bridge.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${corvalith_packaged}/icons/${size}x${size}
      COMMAND icon_gen --png ${size} ${icon}
      DEPENDS icon_gen
      COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
    list(APPEND corvalith_packaged_files ${icon})
    install(FILES ${icon}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
add_custom_target(corvalith_packaged_files ALL DEPENDS ${corvalith_packaged_files})

set(CPACK_PACKAGE_NAME corvalith-bridge)
set(CPACK_PACKAGE_VENDOR "The Corvalith Bridge authors")
set(CPACK_PACKAGE_CONTACT "The Corvalith Bridge authors <bridge@corvalith.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "opens corvalith: model links in a 3D-printing slicer")
# Debian's extended description: lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Corvalith Bridge handles corvalith:// links, such as the one behind an\n"
  "Open in Bambu Studio button on Corvalith. It downloads the model that the\n"
  "link names over HTTP or HTTPS into its download folder, under a clean name\n"
  "that never overwrites an earlier download, and opens it in the slicer the\n"
  "link names: Bambu Studio, OrcaSlicer, PrusaSlicer, UltiMaker Cura, Anycubic\n"
  "Slicer Next, or any command configured. Without a slicer, model and print\n"
  "files open in the desktop's default application for them.\n"
  "\n"
  "The package registers the program as the handler of corvalith: links for\n"
  "every user; it shows a download's progress and a failure as desktop\n"
  "notifications, and keeps a log.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# What a plain strip leaves and Debian's own packaging tools remove.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_strip.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
if(APPLE OR CORVALITH_CURL_IS_STATIC OR CORVALITH_GZIP_IS_ISAL)
  # A DEB of a bundled build would carry its own copies of Debian's libraries;
  # on macOS there is no DEB to make.
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The hand-off and the registration go through gio, else xdg-open and
# xdg-mime; gdbus (libglib2.0-bin too) sends the notifications.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libglib2.0-bin | xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libglib2.0-bin")
include(CPack)
