#include "install.h"

Result<std::string> installSelf() { return failure<std::string>(makeError("not yet")); }
bool samePath(std::string_view, std::string_view) { return false; }
Status copyFile(const std::string&, const std::string&, unsigned) { return makeError("not yet"); }
