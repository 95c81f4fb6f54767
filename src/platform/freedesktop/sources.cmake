# Linux desktops: the XDG folders and user-dirs.dirs, desktop entries (their
# lookup and the program's own entry text), opening through GIO, and the
# installer of the desktop entry and icon.
set(corvalith_folder_sources
  user_folders_freedesktop.cc opener_freedesktop.cc installed_slicer_freedesktop.cc
  install_freedesktop.cc xdg_dirs_freedesktop.cc desktop_entries_freedesktop.cc
  desktop_entry_text_freedesktop.cc feedback_freedesktop.cc desktop_entry_freedesktop.cc
  exec_line_freedesktop.cc)
# Desktop notifications: the texts of the calls, apart from their sending.
list(APPEND corvalith_folder_sources feedback_args_freedesktop.cc)
# The default handler's lines in mimeapps.list, which the uninstaller takes out;
# what a start without a link does.
list(APPEND corvalith_folder_sources mimeapps_freedesktop.cc link_input_freedesktop.cc)
set(corvalith_folder_framework_sources "")
# The desktop icon, drawn at build time (icon_gen in CMakeLists.txt).
set(corvalith_folder_generated_sources desktop_icon_data.cc)
