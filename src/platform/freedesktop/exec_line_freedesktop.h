// A desktop entry's Exec line as the argument vector that starts its program
// on one local file, by the Desktop Entry rules, and where those leave the
// outcome open, as GIO's `gio launch` does; and the call that starts an entry:
// that vector, or the desktop's own tool where the entry needs more than a
// start. Pure functions over the entry's record. Built for the freedesktop
// platform.
#pragma once

#include <string>
#include <vector>

#include "errors.h"
#include "opener.h"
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

// The tools this desktop has for the entries that need more than their Exec
// line started (D-Bus activation, a terminal).
struct EntryStarters {
  bool Gio = false;        // GIO's `gio` tool
  bool GioLaunch = false;  // with its `launch` command (GLib 2.68 and later)
};

// The call that starts entry on file (an absolute path). An entry that is
// neither DBusActivatable nor Terminal, with an Exec line the rules allow:
// that line's program, started directly in the entry's Path folder. Any other
// through `gio launch <entry file> <file>`; without it, where there is `gio`,
// a DBusActivatable entry through `gapplication launch <id> <file>` (GLib's
// tool for it before 2.68), and a Terminal entry, or a line the rules refuse,
// is the error; without `gio` at all, `xdg-open <file>`, which opens the file
// in the default application.
Result<ProgramCall> entryLaunchCall(const DesktopEntry& entry, const std::string& file,
                                    EntryStarters have);
