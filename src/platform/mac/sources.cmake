# What only Apple builds: the AppKit listener, the quarantine mark, the
# executable path, full sync, the descriptor closing at spawn, the system's
# trust, the default handler of the link scheme and the system's proxy
# settings (CFNetwork). The framework files need Apple's own headers, which the
# Darwin compile check off macOS does not have.
set(corvalith_folder_sources
  exepath_mac.cc fullsync_mac.cc launch_fds_mac.cc ca_trust_mac.cc mark_mac.cc listener_mac.mm
  default_handler_mac.mm system_proxy_mac.cc feedback_mac.mm)
set(corvalith_folder_framework_sources
  mark_mac.cc listener_mac.mm default_handler_mac.mm system_proxy_mac.cc feedback_mac.mm
  mark_mac_test.cc)
