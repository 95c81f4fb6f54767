#include "listener.h"

void runDefaultLaunch() {}
void listenForAppleEventURLs(std::function<void(const std::string&)>) {}
extern "C" void goHandleOpenURL(const char*) {}
extern "C" void RunURLListener(void) {}
