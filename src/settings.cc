#include "settings.h"

std::string configDir() { return ""; }
std::string tempDir() { return "/tmp"; }
LoadedConfig loadConfig() { return {}; }
Config parseConfig(std::string_view) { return {}; }
std::string resolveDownloadDir(const Config&) { return ""; }
