// Lexical path handling with "/" as the only separator, and the one text form of
// file-system errors ("mkdir /x/y: Not a directory"). Cleaning touches no disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"

// Runs of "/" become one, "." elements go, ".." removes the element before it
// (and just goes right after the root), no trailing "/" but for the root, and an
// empty result is ".".
std::string cleanPath(std::string_view path);

// Puts "/" between the non-empty elements and cleans the result; all elements
// empty gives ".".
std::string joinPath(std::string_view a, std::string_view b);
std::string joinPath(std::string_view a, std::string_view b, std::string_view c);

// Everything but the last element, cleaned: "a/b" gives "a", "b" gives ".".
std::string dirName(std::string_view path);

// The last element, the way a path's base name is read: trailing "/" do not
// count, an empty text gives "." and one of "/" alone gives "/". Not cleaned:
// "a/.." gives "..".
std::string_view baseName(std::string_view path);

// True when text holds a NUL. The system would read such a text only up to the
// NUL, so it can name no file and be no argument: the callers refuse it with
// EINVAL, the error the system gives for a name it cannot take, and never cut it.
bool containsNul(std::string_view text);

// "op path: reason" with the system's text for errnum.
Error fsError(std::string_view op, std::string_view path, int errnum);

// Writes all of data to fd, across short writes and interruptions; a failure is
// "write path: reason".
Status writeAll(int fd, std::string_view data, std::string_view path);

// Creates path and its missing parents with the given mode (reduced by the
// mask); an existing folder is no error, anything else in the way is. Works in
// one pass over the path, however many elements it has: a path the system
// refuses as too long fails before anything is created.
Status mkdirAll(const std::string& path, unsigned mode);

// The whole content of a regular file of at most limit bytes, or nothing: a
// missing file, another kind of file (a FIFO or device cannot hang or flood the
// reader: the open never blocks), a read error or a longer file.
std::optional<std::string> readRegularFile(const std::string& path, size_t limit = SIZE_MAX);
