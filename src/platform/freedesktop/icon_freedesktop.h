// The desktop entry's icon on Linux desktops: one PNG of kDesktopIconSize
// pixels square, drawn by the icon generator at build time and compiled in;
// written to the hicolor theme unchanged.
#pragma once

#include <string_view>

inline constexpr int kDesktopIconSize = 256;

std::string_view desktopIcon();
