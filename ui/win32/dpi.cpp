/*
 * Converts twips and client sizes to pixels at a given DPI, preferring user32's per-window
 * functions and falling back to the older system-wide ones.
 */
#include "ui/win32/dpi.h"

#include "ui/frmMain_layout.h"

namespace ui::win32 {

namespace {

// The address of `name` in user32, or null where this Windows lacks it.
template <typename Function>
Function* User32Function(const char* name) {
    // The handle comes without a reference of its own, so there is nothing to free.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32)
        return nullptr;
    // The documented way to reach a function by name: its type is known.
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

UINT WindowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT WINAPI(HWND);
    // Looked up on the first call only; a null result is remembered too.
    static GetDpiForWindowFunction* const getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// MulDiv rounds to nearest and multiplies in 64 bits: 15 twips at 144 DPI are 1.5 pixels, giving
// 2.
int Scaled(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), layout::kTwipsPerInch); }

SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi) {
    using AdjustForDpiFunction = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);
    static AdjustForDpiFunction* const adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, width, height};
    // The older call also steps in when the newer one fails. FALSE means the window has no menu
    // bar.
    if (!adjustForDpi || !adjustForDpi(&outer, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace ui::win32
