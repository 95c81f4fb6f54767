#include "naming.h"

std::string sanitizeFilename(std::string_view) { return "model"; }
std::string uniquePath(std::string_view, std::string_view) { return ""; }
bool fileExists(std::string_view) { return false; }
