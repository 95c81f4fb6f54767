#include "download.h"

Status downloadFile(std::string_view, std::string_view) { return makeError("not yet"); }
