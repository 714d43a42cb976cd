// Twips to Qt's pixels. Qt keeps 96 logical pixels to the inch and scales
// them for the screen itself, so one logical pixel is always 15 twips.
#pragma once

#include <QColor>
#include <QRect>

#include "ui/frmMain_layout.h"

namespace ui {

constexpr int kTwipsPerPixel = layout::kTwipsPerInch / 96;

constexpr int Pixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

inline QRect PixelRect(const layout::Twips& twips) {
    return QRect(Pixels(twips.left), Pixels(twips.top), Pixels(twips.width), Pixels(twips.height));
}

inline QColor Colour(const layout::Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

}  // namespace ui
