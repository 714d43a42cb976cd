// Frame1: an etched border with a caption in a colour of its own. A group
// box cannot be used: with visual styles it ignores the text colour it is
// given. The frame takes no input and never the focus; the controls that it
// frames are the window's, drawn above it.
#pragma once

#include <windows.h>

namespace ui::win32 {

// Registers the frame's window class once; CreateWindowExW then makes one
// with kCaptionedFrameClass, its caption as the window text. WM_SETFONT sets
// the caption's font.
void RegisterCaptionedFrame(HINSTANCE instance, COLORREF captionColour);
inline constexpr const wchar_t* kCaptionedFrameClass = L"AddDhlDocsCaptionedFrame";

}  // namespace ui::win32
