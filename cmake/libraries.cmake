# The outside libraries, as targets of the project's own, so that every target
# links the same copy of each:
#   corvalith_curl      libcurl
#   corvalith_zlib      zlib
#   corvalith_utf8proc  utf8proc
#   corvalith_openssl   OpenSSL, for the tests' TLS server and the benchmarks
#   corvalith_isal      ISA-L, when CORVALITH_GZIP_IS_ISAL is set (see below)
# and CORVALITH_CURL_IS_STATIC, set when libcurl is the one built here.
#
# Off macOS a link is one short process that would spend most of its life
# loading the thirty-odd shared objects of the system's libcurl, most of them
# for protocols and features the program never uses. So, by default, Debian's
# own curl source package (with Debian's patches) is fetched into the build
# folder once, built for http and https only, and linked statically with static
# OpenSSL, nghttp2, zlib and utf8proc: only the C library stays shared
# (a fully static program would lose name resolution through NSS). On macOS the
# system's libcurl lives in the shared cache and brings the system's trust
# settings; it stays.
include(ExternalProject)

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)

# One switch chooses where the libraries come from, in the manner of ccache's
# DEPS: AUTO (the default) bundles what it can and falls back to the system's
# libraries, loudly, where a source or a static library cannot be had; BUNDLED
# fails instead; SYSTEM links the system's shared libraries and never asks the
# network (what distributions package). It only sets the defaults of the
# per-library switches below, which stay as overrides: each is ON, OFF, or
# empty to follow CORVALITH_DEPS.
set(CORVALITH_DEPS AUTO CACHE STRING "Where the libraries come from: AUTO, BUNDLED or SYSTEM")
set_property(CACHE CORVALITH_DEPS PROPERTY STRINGS AUTO BUNDLED SYSTEM)
string(TOUPPER "${CORVALITH_DEPS}" corvalith_deps)
if(NOT corvalith_deps MATCHES "^(AUTO|BUNDLED|SYSTEM)$")
  message(FATAL_ERROR "CORVALITH_DEPS: AUTO, BUNDLED or SYSTEM, not '${CORVALITH_DEPS}'")
endif()
# The switches were ON/OFF options once: such a cached value is the old default,
# not a choice, and would stand as an override of CORVALITH_DEPS.
foreach(switch CORVALITH_STATIC_CURL CORVALITH_ISAL CORVALITH_STATIC_UTF8PROC)
  get_property(type CACHE ${switch} PROPERTY TYPE)
  if(type STREQUAL "BOOL")
    unset(${switch} CACHE)
  endif()
endforeach()
set(CORVALITH_STATIC_CURL "" CACHE STRING
  "Build Debian's curl source for http and https and link it statically (not on macOS); empty: as CORVALITH_DEPS says")
set(CORVALITH_ISAL "" CACHE STRING
  "Decode gzip bodies with ISA-L, built from Debian's source (not on macOS); empty: as CORVALITH_DEPS says")
set(CORVALITH_STATIC_UTF8PROC "" CACHE STRING
  "Link utf8proc's static library; empty: as CORVALITH_DEPS says")
foreach(switch CORVALITH_STATIC_CURL CORVALITH_ISAL CORVALITH_STATIC_UTF8PROC)
  set_property(CACHE ${switch} PROPERTY STRINGS "" ON OFF)
endforeach()

# corvalith_library_switch(<switch> <bundled default>) sets the variable
# corvalith_<switch> to the switch's value, or to what CORVALITH_DEPS asks of it.
function(corvalith_library_switch switch bundled)
  if(NOT "${${switch}}" STREQUAL "")
    if(${switch})
      set(value ON)
    else()
      set(value OFF)
    endif()
  elseif(corvalith_deps STREQUAL "SYSTEM")
    set(value OFF)
  else()
    set(value ${bundled})
  endif()
  set(corvalith_${switch} ${value} PARENT_SCOPE)
endfunction()
# On macOS the system's libcurl and zlib are part of the system; only utf8proc,
# which comes from Homebrew, is linked statically, so the program outlives a
# brew upgrade.
set(corvalith_bundle_off_apple ON)
set(corvalith_bundle_on_apple OFF)
if(APPLE)
  set(corvalith_bundle_off_apple OFF)
  set(corvalith_bundle_on_apple ON)
endif()
corvalith_library_switch(CORVALITH_STATIC_CURL ${corvalith_bundle_off_apple})
corvalith_library_switch(CORVALITH_ISAL ${corvalith_bundle_off_apple})
corvalith_library_switch(CORVALITH_STATIC_UTF8PROC ${corvalith_bundle_on_apple})

# What could not be bundled: BUNDLED stops the configure at the first; AUTO
# collects them into one warning at the end (corvalith_report_fallbacks).
set(corvalith_fallbacks "")
macro(corvalith_fallback what why instead)
  if(corvalith_deps STREQUAL "BUNDLED")
    message(FATAL_ERROR "CORVALITH_DEPS=BUNDLED: cannot bundle ${what}: ${why}. Bundling needs "
      "the static libraries and dpkg-dev (scripts/install-deps) and Debian's archives; or "
      "configure with -DCORVALITH_DEPS=AUTO to fall back to the system's libraries, or SYSTEM.")
  endif()
  list(APPEND corvalith_fallbacks "${what} not bundled (${why}): ${instead}")
endmacro()
function(corvalith_report_fallbacks)
  if(corvalith_fallbacks)
    list(JOIN corvalith_fallbacks "; " text)
    message(WARNING "Falling back to the system's libraries: ${text}.")
  endif()
endfunction()

# Offline, a source fetch gives up when nothing has come from the archives
# after a few seconds (scripts/debian-source, exit status 3), and no other
# source is asked for in the same configure: it waits once, not per library.
set(corvalith_archives_unreachable "")

# A static library by its file name, or empty when the system has none.
function(corvalith_find_static var file)
  unset(${var})
  find_library(${var} NAMES ${file} HINTS ${ARGN} NO_CACHE)
  if(NOT ${var})
    set(${var} "" PARENT_SCOPE)
  else()
    set(${var} "${${var}}" PARENT_SCOPE)
  endif()
endfunction()

# Fetches Debian's curl source into the build folder, the version of the
# installed libcurl where the sources still have it, so the User-Agent stays:
# once for each installed version, so that an upgraded libcurl brings its own.
# Sets curl_source to the unpacked folder, or to "" with a reason in curl_why.
function(corvalith_fetch_curl_source)
  set(root ${CMAKE_BINARY_DIR}/curl-source)
  execute_process(COMMAND dpkg-query -W "-f=\${Version}" libcurl4-openssl-dev
    OUTPUT_VARIABLE version ERROR_QUIET RESULT_VARIABLE rc)
  set(wanted curl)
  if(rc EQUAL 0 AND version)
    list(PREPEND wanted "curl=${version}")
  endif()
  set(stamp ${root}/unpacked-for-${version})
  if(EXISTS ${stamp})
    file(READ ${stamp} dir)
    if(EXISTS ${dir}/include/curl/curl.h)
      set(curl_source ${dir} PARENT_SCOPE)
      return()
    endif()
  endif()
  foreach(package IN LISTS wanted)
    message(STATUS "Fetching Debian's source package ${package}")
    execute_process(
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/debian-source ${package} ${root}
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(rc EQUAL 3)
      string(STRIP "${err}" err)
      string(REGEX REPLACE ".*\n" "" err "${err}")
      set(corvalith_archives_unreachable "${err}" PARENT_SCOPE)
      break()
    endif()
    if(rc EQUAL 0)
      string(STRIP "${out}" out)
      string(REGEX REPLACE ".*\n" "" dir "${out}")
      if(EXISTS ${dir}/include/curl/curl.h)
        file(WRITE ${stamp} ${dir})
        set(curl_source ${dir} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  string(STRIP "${err}" err)
  string(REGEX REPLACE ".*\n" "" err "${err}")
  set(curl_source "" PARENT_SCOPE)
  set(curl_why "the source package could not be had (${err})" PARENT_SCOPE)
endfunction()

set(CORVALITH_CURL_IS_STATIC OFF)
if(corvalith_CORVALITH_STATIC_CURL AND APPLE)
  message(STATUS "CORVALITH_STATIC_CURL has no effect on macOS: the system's libcurl is used")
elseif(corvalith_CORVALITH_STATIC_CURL)
  set(curl_why "")
  set(libdirs ${UTF8PROC_LIBRARY_DIRS} ${UTF8PROC_LIBDIR})
  foreach(lib ssl crypto nghttp2 z utf8proc)
    corvalith_find_static(static_${lib} lib${lib}.a ${libdirs})
    if(NOT static_${lib})
      set(curl_why "lib${lib}.a is missing")
    endif()
  endforeach()
  find_program(CORVALITH_DPKG_SOURCE dpkg-source)
  if(NOT curl_why AND NOT CORVALITH_DPKG_SOURCE)
    set(curl_why "dpkg-source (dpkg-dev) is missing")
  endif()
  if(NOT curl_why)
    corvalith_fetch_curl_source()
  endif()
  if(curl_why)
    corvalith_fallback(libcurl "${curl_why}" "the system's shared libcurl")
  else()
    set(CORVALITH_CURL_IS_STATIC ON)
  endif()
endif()

if(CORVALITH_CURL_IS_STATIC)
  # The system's trust: libcurl's default bundle and hashed folder are where
  # this system keeps them (found by curl's own build at configure time).
  set(curl_build ${CMAKE_BINARY_DIR}/curl-build)
  set(curl_archive ${curl_build}/lib/libcurl.a)
  ExternalProject_Add(corvalith_curl_build
    SOURCE_DIR ${curl_source}
    BINARY_DIR ${curl_build}
    CMAKE_ARGS
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
      # OpenSSL is started by the program, before its first TLS connection,
      # instead of at every start (see tls_config_openssl.cc).
      "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG -fstack-protector-strong -D_FORTIFY_SOURCE=2 -DOPENSSL_init_ssl=corvalith_openssl_init_ssl"
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON
      -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
      -DCURL_ENABLE_EXPORT_TARGET=OFF -DPICKY_COMPILER=OFF
      -DHTTP_ONLY=ON -DCURL_DISABLE_FTP=ON -DCURL_DISABLE_FILE=ON -DCURL_DISABLE_LDAP=ON
      -DCURL_DISABLE_LDAPS=ON -DCURL_DISABLE_NTLM=ON -DENABLE_UNIX_SOCKETS=OFF
      -DCURL_USE_OPENSSL=ON -DUSE_NGHTTP2=ON -DCURL_ZLIB=ON
      # Host names in other scripts reach libcurl in their ASCII form already
      # (host_name.cc), so libidn2 and libunistring stay out.
      -DUSE_LIBIDN2=OFF
      -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF
      -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF -DENABLE_THREADED_RESOLVER=ON
      -DCURL_CA_BUNDLE=auto -DCURL_CA_PATH=auto
      # The program reads OpenSSL's configuration itself, before its first TLS
      # connection, instead of at every start (see tls_config_openssl.cc).
      -DCURL_DISABLE_OPENSSL_AUTO_LOAD_CONFIG=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target libcurl
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${curl_archive}
    USES_TERMINAL_CONFIGURE OFF)
  add_library(corvalith_curl INTERFACE)
  target_include_directories(corvalith_curl SYSTEM INTERFACE ${curl_source}/include)
  target_compile_definitions(corvalith_curl INTERFACE CURL_STATICLIB)
  target_link_libraries(corvalith_curl INTERFACE ${curl_archive} ${static_nghttp2}
    ${static_ssl} ${static_crypto} ${static_z}
    Threads::Threads ${CMAKE_DL_LIBS})
  add_dependencies(corvalith_curl corvalith_curl_build)

  add_library(corvalith_zlib INTERFACE)
  target_link_libraries(corvalith_zlib INTERFACE ${static_z})
  add_library(corvalith_openssl INTERFACE)
  target_link_libraries(corvalith_openssl INTERFACE ${static_ssl} ${static_crypto}
    Threads::Threads ${CMAKE_DL_LIBS})
  file(STRINGS ${curl_source}/include/curl/curlver.h curl_version_line
    REGEX "^#define LIBCURL_VERSION \"")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" curl_version "${curl_version_line}")
  set(CORVALITH_CURL_VERSION "${curl_version}")
  message(STATUS "libcurl ${curl_version}, built from ${curl_source}, linked statically")
else()
  find_package(CURL REQUIRED)
  set(CORVALITH_CURL_VERSION "${CURL_VERSION_STRING}")
  add_library(corvalith_curl INTERFACE)
  target_link_libraries(corvalith_curl INTERFACE CURL::libcurl)
  add_library(corvalith_zlib INTERFACE)
  target_link_libraries(corvalith_zlib INTERFACE ZLIB::ZLIB)
  if(CORVALITH_TESTS)
    find_package(OpenSSL REQUIRED)
    add_library(corvalith_openssl INTERFACE)
    target_link_libraries(corvalith_openssl INTERFACE OpenSSL::SSL OpenSSL::Crypto)
  endif()
endif()

# utf8proc's static library: on by default on macOS, and always with the static
# libcurl, whose link keeps only the C library shared.
add_library(corvalith_utf8proc INTERFACE)
set(utf8proc_archive "")
if(corvalith_CORVALITH_STATIC_UTF8PROC OR CORVALITH_CURL_IS_STATIC)
  corvalith_find_static(utf8proc_archive libutf8proc.a ${UTF8PROC_LIBRARY_DIRS} ${UTF8PROC_LIBDIR})
  if(NOT utf8proc_archive)
    corvalith_fallback(utf8proc "libutf8proc.a is missing" "its shared library")
  endif()
endif()
if(utf8proc_archive)
  target_include_directories(corvalith_utf8proc INTERFACE ${UTF8PROC_INCLUDE_DIRS})
  target_compile_definitions(corvalith_utf8proc INTERFACE UTF8PROC_STATIC)
  target_link_libraries(corvalith_utf8proc INTERFACE ${utf8proc_archive})
  set(CORVALITH_UTF8PROC_IS_STATIC ON)
else()
  target_link_libraries(corvalith_utf8proc INTERFACE PkgConfig::UTF8PROC)
  set(CORVALITH_UTF8PROC_IS_STATIC OFF)
endif()

# ISA-L's inflate for gzip bodies, off macOS: it decodes them several times
# faster than zlib, which bounds a gzip download's throughput. Debian ships no
# static library of it, so, like libcurl, Debian's own source package is
# fetched into the build folder once and built there (its assembly needs nasm
# on x86_64; the build takes a few seconds), so only the C library stays
# shared. Where it cannot be built, the build says so and gzip bodies are
# decoded with zlib, as they always are on macOS.
set(CORVALITH_GZIP_IS_ISAL OFF)
if(corvalith_CORVALITH_ISAL AND APPLE)
  message(STATUS "CORVALITH_ISAL has no effect on macOS: gzip bodies are decoded with zlib")
elseif(corvalith_CORVALITH_ISAL)
  set(isal_why "")
  find_program(CORVALITH_MAKE NAMES make gmake)
  if(NOT CORVALITH_MAKE)
    set(isal_why "make is missing")
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    find_program(CORVALITH_NASM nasm)
    if(NOT CORVALITH_NASM)
      set(isal_why "nasm is missing")
    endif()
  endif()
  find_program(CORVALITH_DPKG_SOURCE dpkg-source)
  if(NOT isal_why AND NOT CORVALITH_DPKG_SOURCE)
    set(isal_why "dpkg-source (dpkg-dev) is missing")
  endif()
  set(isal_root ${CMAKE_BINARY_DIR}/isal-source)
  if(NOT isal_why AND corvalith_archives_unreachable)
    set(isal_why "the source package could not be had (${corvalith_archives_unreachable})")
  endif()
  if(NOT isal_why)
    message(STATUS "Fetching Debian's source package libisal")
    execute_process(
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/debian-source libisal ${isal_root}
      OUTPUT_VARIABLE isal_source ERROR_VARIABLE isal_err RESULT_VARIABLE rc)
    string(STRIP "${isal_source}" isal_source)
    string(REGEX REPLACE ".*\n" "" isal_source "${isal_source}")
    if(NOT rc EQUAL 0 OR NOT EXISTS ${isal_source}/include/igzip_lib.h)
      if(rc EQUAL 3)
        set(corvalith_archives_unreachable ON)
      endif()
      string(STRIP "${isal_err}" isal_err)
      string(REGEX REPLACE ".*\n" "" isal_err "${isal_err}")
      set(isal_why "the source package could not be had (${isal_err})")
    endif()
  endif()
  if(isal_why)
    corvalith_fallback(ISA-L "${isal_why}" "gzip bodies decoded with zlib")
  else()
    # Its own makefile builds in the source folder, which is in the build folder.
    set(isal_archive ${isal_source}/bin/isa-l.a)
    ExternalProject_Add(corvalith_isal_build
      SOURCE_DIR ${isal_source}
      BUILD_IN_SOURCE ON
      CONFIGURE_COMMAND ""
      BUILD_COMMAND ${CORVALITH_MAKE} -f Makefile.unx lib CC=${CMAKE_C_COMPILER}
        "CFLAGS_=-Wall -fPIC -fstack-protector-strong -D_FORTIFY_SOURCE=2"
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${isal_archive})
    add_library(corvalith_isal INTERFACE)
    # Its headers are reached as <isa-l/...>, as from an installed copy.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/isal-include)
    file(CREATE_LINK ${isal_source}/include ${CMAKE_BINARY_DIR}/isal-include/isa-l SYMBOLIC)
    target_include_directories(corvalith_isal SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/isal-include)
    target_link_libraries(corvalith_isal INTERFACE ${isal_archive})
    add_dependencies(corvalith_isal corvalith_isal_build)
    set(CORVALITH_GZIP_IS_ISAL ON)
    message(STATUS "ISA-L from ${isal_source}, linked statically, decodes gzip bodies")
  endif()
endif()
