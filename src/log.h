// The process-wide line logger: "YYYY/MM/DD HH:MM:SS message\n", local time, one
// write per line, to the log file chosen once by setupLogging or to standard error.
// A log entry is always exactly one line: no inserted text can start another,
// and every entry starts a line of its own, even after a pipe took only part of
// the one before.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "settings_record.h"

// Opens LogFile (or the platform's userLogFile(cfgDir)) for appending, creating its folders; on
// any failure the log stays on standard error. Never blocks, fails or reports.
void setupLogging(const Config& cfg, std::string_view cfgDir);

// The file setupLogging opens: LogFile as written, else userLogFile(cfgDir).
std::string logFileFor(const Config& cfg, std::string_view cfgDir);

// The file the lines go to, as setupLogging opened it; "" while they go to
// standard error.
const std::string& logFile();

// How an argument appears in a line: the bytes U+0000 to U+001F and U+007F as
// "\n", "\r", "\t" or "\xhh" (two lowercase hex digits), every other byte as it is.
std::string escapeLogText(std::string_view text);

// Fills format: each "%s" (a text) or "%v" (an error's message, a formatted list)
// takes the next argument through escapeLogText, and "%%" is one "%". A
// placeholder without an argument left stays as written.
std::string formatLogMessage(std::string_view format, std::initializer_list<std::string_view> args);

// Writes one line from format and args; a line feed is added unless the format
// ends with one. A failed or refused write loses the line and nothing else happens;
// a write that takes only its start loses the rest, and the next line then
// begins with a line feed.
void logLine(std::string_view format, std::initializer_list<std::string_view> args = {});
