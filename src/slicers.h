// Slicer id to command: the settings, then CORVALITH_SLICER_<ID>, then the
// platform's installed slicers (installed_slicer.h: macOS's table of
// application bundles on macos and posix, desktop ids on freedesktop). Never
// fails; empty means none.
#pragma once

#include <string>
#include <string_view>

#include "settings_record.h"

// The program chosen for a slicer id and its arguments, shaped as a settings
// entry; an empty Command when none was found.
SlicerConfig resolveSlicerCommand(std::string_view slicerID, const Config& cfg);
