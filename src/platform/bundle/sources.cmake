# macOS's rules, shared by the macos and posix platforms: the user's folders
# under Library, files opened with `open`, the application table and bundle
# lookup, the installer of the .app bundle, and a start without an argument.
set(corvalith_folder_sources
  user_folders_bundle.cc opener_bundle.cc installed_slicer_bundle.cc install_bundle.cc
  link_input_bundle.cc)
set(corvalith_folder_framework_sources "")
# The app icon, drawn at build time (icon_gen in CMakeLists.txt).
set(corvalith_folder_generated_sources bundle_icon_data.cc)
