// The Windows API, without the min and max macros that break std::min and
// std::max. Only the Windows sources of this folder include it.
#pragma once
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#endif  // _WIN32
