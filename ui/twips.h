// The window was laid out in twips (1440 to the inch). Qt keeps 96 logical
// pixels to the inch and scales them for the screen itself, so one logical
// pixel is always 15 twips.
#pragma once

#include <QRect>

namespace ui {

constexpr int kTwipsPerPixel = 15;

constexpr int Pixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

}  // namespace ui
