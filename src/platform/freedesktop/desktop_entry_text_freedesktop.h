// The text of the program's desktop entry, by the Desktop Entry rules: Exec's
// quoting of an argument, its field-code escape and the string escapes of a
// value. Pure functions over text. Built for the freedesktop platform.
#pragma once

#include <string>
#include <string_view>

#include "errors.h"

// arg as one argument of an Exec value, as it stands in the file: in double
// quotes when it holds a reserved character (with '"', '`', '$' and '\'
// backslash-escaped inside), '%' doubled, then '\' and line breaks and tabs
// written as the string escapes. An error for a text a desktop entry cannot
// hold: not UTF-8, or another control character.
Result<std::string> desktopExecArgument(std::string_view arg);

// The whole entry for the executable at exe: an application that handles
// corvalith links (x-scheme-handler/corvalith) with "%u", hidden from menus.
Result<std::string> desktopEntryText(std::string_view exe);
