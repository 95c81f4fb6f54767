# What only the posix platform builds: macOS's rules without macOS's interface,
# so links show nothing beyond the log.
set(corvalith_folder_sources feedback_posix.cc)
set(corvalith_folder_framework_sources "")
