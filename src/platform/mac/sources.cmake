# What only Apple builds: the AppKit listener, the quarantine mark, the
# executable path, full sync, the descriptor closing at spawn and the system's
# trust. The framework files need Apple's own headers, which the Darwin compile
# check off macOS does not have.
set(corvalith_folder_sources
  exepath_mac.cc fullsync_mac.cc launch_fds_mac.cc ca_trust_mac.cc mark_mac.cc listener_mac.mm)
set(corvalith_folder_framework_sources mark_mac.cc listener_mac.mm mark_mac_test.cc)
# The system's proxy settings, read through CFNetwork.
list(APPEND corvalith_folder_sources system_proxy_mac.cc)
list(APPEND corvalith_folder_framework_sources system_proxy_mac.cc)
