// Off macOS no system keeps a default handler for a bundle: the bundle
// platform's registration tool is all there is, so nothing is asked.
#include "default_handler.h"

void claimDefaultHandler(const std::string&, const std::string&) {}
