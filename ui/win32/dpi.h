// Dots per inch on Windows 7 and later. The per-monitor functions of later
// versions are looked up when the program runs, never imported, so that the
// program still starts where they are missing.
#pragma once

#include <windows.h>

namespace ui::win32 {

// The window's DPI where Windows tells it (10, version 1607 on), else the
// screen's.
UINT WindowDpi(HWND window);

// Twips at `dpi`, rounded to the nearest pixel.
int Scaled(int twips, UINT dpi);

// The outer size of a window of `style` whose client area is `width` by
// `height` pixels at `dpi`.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace ui::win32
