// The bundle's icon: ICNS bytes drawn and assembled by the icon generator at build
// time and compiled in; written to Contents/Resources/AppIcon.icns unchanged.
#pragma once

#include <string_view>

std::string_view bundleIcon();
