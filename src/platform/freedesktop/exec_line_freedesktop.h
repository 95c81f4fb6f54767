// A desktop entry's Exec line as the argument vector that starts its program
// on one local file, by the Desktop Entry rules, and where those leave the
// outcome open, as GIO's `gio launch` does. A pure function over the entry's
// record. Built for the freedesktop platform.
#pragma once

#include <string>
#include <vector>

#include "errors.h"
#include "platform/freedesktop/desktop_entry_freedesktop.h"

// The program text (as written: a path, or a name for PATH) and its arguments
// for entry.Exec with file, an absolute path. Arguments are separated by
// blanks and quoted in double quotes, inside which \" \` \$ and \\ stand for
// the character. Field codes: %f %F %u %U the file as a path (only the first
// of them: GIO has one file to give), %i "--icon" and the Icon as two
// arguments (none without an Icon), %c the Name, %k the entry's own path, %%
// a "%"; the deprecated %d %D %n %N %v %m expand to nothing. A line with none
// of %f %F %u %U gets the file as its last argument, as GIO gives it. A field
// code inside quotes expands as GIO expands it there: the value in single
// quotes, which stay part of the argument. An error for a line the rules do
// not allow: a reserved character outside quotes (one of \t \n ' \ > < ~ | & ;
// $ * ? # ( ) `), another escape inside quotes, a quote left open, an unknown
// field code or a "%" at its end, no program; and for a field code inside
// quotes whose value holds '"' or '\', which GIO would read as shell syntax.
Result<std::vector<std::string>> expandExecLine(const DesktopEntry& entry, const std::string& file);
