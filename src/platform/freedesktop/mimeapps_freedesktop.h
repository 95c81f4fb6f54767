// The user's choice of default applications, mimeapps.list, as the desktop's
// tools write it: taking one desktop entry out of it again. A pure function
// over the file's text. Built for the freedesktop platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// text with desktopId taken out of mimeType's lists in the [Default
// Applications] and [Added Associations] groups, a line left empty dropped;
// every other byte as it was. Nothing when desktopId is in none of them.
std::optional<std::string> withoutHandler(std::string_view text, std::string_view mimeType,
                                          std::string_view desktopId);
