#include "install.h"

Result<std::string> installSelf() { return failure<std::string>(makeError("not yet")); }
