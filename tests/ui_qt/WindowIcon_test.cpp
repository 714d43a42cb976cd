// The icon's parcel has one description (packaging/icons/parcel.txt): the Qt
// window's painting of it and the Windows icon that scripts/make-window-icon.py
// wrote from it are the same picture, pixel for pixel.
#include "ui/qt/WindowIcon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <cstdint>

#include "tests/ui_qt/qt_harness.h"

namespace {

std::uint32_t Little(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The .ico's first image (32 x 32, 4 bits a pixel, its AND mask after),
// transparent where the mask says so.
QImage FirstIconImage(const QByteArray& ico) {
    const qsizetype image = Little(ico, 6 + 12, 4);
    const int width = static_cast<int>(Little(ico, image + 4, 4));
    const int height = static_cast<int>(Little(ico, image + 8, 4)) / 2;
    const qsizetype palette = image + Little(ico, image, 4);
    const qsizetype colours = palette + 16 * 4;
    const int colourRow = (width / 2 + 3) / 4 * 4, maskRow = (width / 8 + 3) / 4 * 4;
    const qsizetype mask = colours + qsizetype(colourRow) * height;
    QImage out(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const int row = height - 1 - y;  // bottom up
        for (int x = 0; x < width; ++x) {
            const auto byte = static_cast<std::uint8_t>(ico[colours + qsizetype(row) * colourRow + x / 2]);
            const int index = x % 2 ? byte & 0x0F : byte >> 4;
            const bool clear = (static_cast<std::uint8_t>(ico[mask + qsizetype(row) * maskRow + x / 8]) >> (7 - x % 8)) & 1;
            const qsizetype at = palette + 4 * index;
            out.setPixel(x, y, clear ? 0u
                                     : qRgb(static_cast<std::uint8_t>(ico[at + 2]), static_cast<std::uint8_t>(ico[at + 1]),
                                            static_cast<std::uint8_t>(ico[at])));
        }
    }
    return out;
}

TEST(WindowIconTest, TheQtPictureIsTheWindowsIconsPicture) {
    uitest::App();
    QFile file(QStringLiteral(WINDOWS_ICON));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << WINDOWS_ICON;
    const QImage windows = FirstIconImage(file.readAll());
    ASSERT_EQ(windows.size(), QSize(32, 32));
    const QImage qt = ui::WindowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(uitest::SamePicture(qt, windows))
        << "run scripts/make-window-icon.py after a change of packaging/icons/parcel.txt";
}

}  // namespace
