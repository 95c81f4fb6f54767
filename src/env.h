// The process environment, read the one way every unit reads it. Reading only:
// nothing here sets, clears or caches a variable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of the variable name, or nothing when it is unset or empty: an
// empty value is never a setting of its own, so "HOME=" is no home and
// "PATH=" lists no folder. A name holding "=" or NUL names no variable (getenv
// would match a prefix or read a shorter name) and gives nothing too.
std::optional<std::string> envValue(std::string_view name);

// TMPDIR, or "/tmp" when it is unset or empty.
std::string tempDir();
