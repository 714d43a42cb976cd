// The main window's layout as every view draws it: positions and sizes in
// twips (1440 to the inch, 15 to a pixel at 96 dots per inch), colours,
// captions and keyboard order. The positions of txtPath and cmdCD are
// relative to Frame1, all others to the client area.
#pragma once

namespace ui::layout {

struct Twips {
    int left;
    int top;
    int width;
    int height;
};

struct Rgb {
    int red;
    int green;
    int blue;
};

inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kClientWidth = 5895;
inline constexpr int kClientHeight = 1830;

// In the order in which the window holds them (later ones lie on top).
inline constexpr Twips kSBar{0, 1575, kClientWidth, 255};  // docked to the bottom edge
inline constexpr Twips kFrame1{120, 120, 5655, 735};
inline constexpr Twips kcmdCD{5160, 240, 375, 315};
inline constexpr Twips ktxtPath{120, 240, 5055, 315};  // lies one pixel over cmdCD
inline constexpr Twips kcmdAddService{1320, 960, 3135, 495};

// Status bar panels: panel 1 fixed, panel 2 stretches over the rest.
inline constexpr int kPanel1Width = 800;
inline constexpr int kPanel2MinWidth = 1440;
// Room kept at the right end, where a size grip would sit: with it, panel 2
// is 4785 twips wide in the 5895-twip window.
inline constexpr int kStatusBarRightEnd = 310;

inline constexpr Rgb kFrame1CaptionColour{128, 0, 0};  // dark red
inline constexpr Rgb ktxtPathTextColour{0, 0, 255};    // blue

inline constexpr const char* kFrame1Caption = "Parcelon database location:";
inline constexpr const char* kcmdCDCaption = "...";
inline constexpr const char* kPanel1Text = "Status:";
inline constexpr const char* kDefaultPath = "C:\\Parcelon\\Parcelon.mdb";

// The controls that take the focus, in tab order; Frame1 and SBar never do.
// No button answers Enter or Escape.
enum class Control { cmdAddService, txtPath, cmdCD };
inline constexpr Control kTabOrder[] = {Control::cmdAddService, Control::txtPath, Control::cmdCD};

}  // namespace ui::layout
