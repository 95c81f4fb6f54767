// The self-installer: "Corvalith Bridge.app" under HOME/Applications with the
// running executable, its property list and icon, registered with Launch Services.
#pragma once

#include <string>
#include <string_view>

#include "error.h"

// Gives the installed executable's path, or the error of the failed step.
Result<std::string> installSelf();

// True when the two paths are equal after lexical cleaning.
bool samePath(std::string_view a, std::string_view b);

// Copies src to dst; perm 0 sets no mode afterwards.
Status copyFile(const std::string& src, const std::string& dst, unsigned perm);
