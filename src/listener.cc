#include "listener.h"

void runDefaultLaunch() {}
