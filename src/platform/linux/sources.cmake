# What every build off Apple compiles: links on standard input, the origin
# mark as an extended attribute, the executable path from /proc, fsync, the
# system's CA folder of hash links, and no default handler or system-wide proxy
# settings to ask for (the environment's variables alone). Started programs
# are kept from the process's descriptors by one of the pair in src/, as the C
# library allows.
set(corvalith_folder_sources
  listener_linux.cc mark_linux.cc exepath_linux.cc fullsync_linux.cc ca_trust_linux.cc
  default_handler_linux.cc system_proxy_linux.cc)
set(corvalith_folder_framework_sources "")
option(CORVALITH_FD_SCAN "Close inherited descriptors by listing them" OFF)
include(CheckSymbolExists)
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
check_symbol_exists(posix_spawn_file_actions_addclosefrom_np spawn.h CORVALITH_HAVE_CLOSEFROM)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(CORVALITH_HAVE_CLOSEFROM AND NOT CORVALITH_FD_SCAN)
  list(APPEND corvalith_folder_sources ../../launch_fds_glibc.cc)
else()
  list(APPEND corvalith_folder_sources ../../launch_fds_scan.cc)
endif()
