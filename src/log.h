// The process-wide line logger: "YYYY/MM/DD HH:MM:SS message\n", local time, one
// write per line, to the log file chosen once by setupLogging or to standard error.
#pragma once

#include <string_view>

#include "settings.h"

// Opens LogFile (or cfgDir/bridge.log) for appending, creating its folders; on
// any failure the log stays on standard error. Never fails, reports nothing.
void setupLogging(const Config& cfg, std::string_view cfgDir);

// Writes one line; a line feed is added unless the message ends with one. A
// failed write loses the line and nothing else happens.
void logLine(std::string_view message);
