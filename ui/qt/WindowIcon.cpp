/*
 * Builds a 32 by 32 icon from a text that describes one shape per line. WindowIcon splits the text
 * and passes each line to PaintShape, which parses its words and draws through one Grid into a
 * shared QImage. Later lines paint over earlier ones, so their order is the stacking order. A line
 * that cannot be parsed throws std::logic_error, so a partly drawn icon is never returned.
 */
#include "ui/qt/WindowIcon.h"

#include <QImage>
#include <QPixmap>
#include <QPolygon>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "ui/qt/window_icon_picture.h"

namespace ui {

namespace {

// The 16-colour palette, by the names the description uses.
struct NamedColour {
    const char* name;
    QColor colour;
};
const std::array<NamedColour, 16> kPalette{{
    {"black", {0, 0, 0}},       {"maroon", {128, 0, 0}},   {"green", {0, 128, 0}},    {"olive", {128, 128, 0}},
    {"navy", {0, 0, 128}},      {"purple", {128, 0, 128}}, {"teal", {0, 128, 128}},   {"silver", {192, 192, 192}},
    {"grey", {128, 128, 128}},  {"red", {255, 0, 0}},      {"lime", {0, 255, 0}},     {"yellow", {255, 255, 0}},
    {"blue", {0, 0, 255}},      {"fuchsia", {255, 0, 255}}, {"aqua", {0, 255, 255}}, {"white", {255, 255, 255}},
}};

[[noreturn]] void Bad(const QString& line) {
    throw std::logic_error("packaging/icons/parcel.txt: not a shape: " + line.toStdString());
}

// The match is exact, case included. Bad never returns, so an unknown name needs no fallback
// colour.
QColor ColourNamed(const QString& name, const QString& line) {
    for (const NamedColour& entry : kPalette)
        if (name == QLatin1String(entry.name))
            return entry.colour;
    Bad(line);
}

int Number(const QString& text, const QString& line) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        Bad(line);
    return n;
}

// Words 0 and 1 are the kind and the colour, so points start at word 2, each written as "4,5".
QPolygon Points(const QStringList& words, const QString& line) {
    QPolygon polygon;
    for (qsizetype i = 2; i < words.size(); ++i) {
        const QStringList xy = words[i].split(QLatin1Char(','));
        if (xy.size() != 2)
            Bad(line);
        polygon << QPoint(Number(xy[0], line), Number(xy[1], line));
    }
    if (polygon.size() < 3)
        Bad(line);
    return polygon;
}

// The picture as scripts/make-window-icon.py draws it for the Windows icon,
// pixel by pixel the same way, so that both show one picture.
class Grid {
public:
    explicit Grid(QImage& image) : image_(image) {}

    // The ranges are half-open: x 2 with width 3 paints columns 2 to 4, and a width of zero or
    // less paints nothing.
    void rect(int x, int y, int width, int height, QColor colour) {
        for (int row = y; row < y + height; ++row)
            for (int col = x; col < x + width; ++col)
                set(col, row, colour);
    }
    // The pixels whose centres lie inside (even-odd).
    void fill(const QPolygon& points, QColor colour) {
        for (int y = 0; y < image_.height(); ++y) {
            // Corners have whole coordinates, so a row's centre never passes through one, and the
            // closed outline crosses it an even number of times.
            const double cy = y + 0.5;
            std::vector<double> xs;
            for (qsizetype i = 0; i < points.size(); ++i) {
                const QPoint a = points[i], b = points[(i + 1) % points.size()];
                // A horizontal edge fails both tests, which keeps the divisor below from being
                // zero.
                if ((a.y() <= cy && cy < b.y()) || (b.y() <= cy && cy < a.y()))
                    xs.push_back(a.x() + (cy - a.y()) * (b.x() - a.x()) / (b.y() - a.y()));
            }
            // Sorted crossings pair up as entry and exit: 2.0 and 5.0 fill columns 2 to 4.
            std::sort(xs.begin(), xs.end());
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = 0; x < image_.width(); ++x)
                    if (xs[i] <= x + 0.5 && x + 0.5 < xs[i + 1])
                        set(x, y, colour);
        }
    }
    // Bresenham's line, both ends included.
    void line(QPoint from, QPoint to) {
        // dy is kept negative, so err balances both axes: (0,0) to (3,1) sets (0,0), (1,0), (2,1)
        // and (3,1).
        const int dx = std::abs(to.x() - from.x()), dy = -std::abs(to.y() - from.y());
        const int sx = from.x() < to.x() ? 1 : -1, sy = from.y() < to.y() ? 1 : -1;
        for (int err = dx + dy;;) {
            set(from.x(), from.y(), Qt::black);
            if (from == to)
                return;
            // Taken once, because the first step changes err before the second test; a diagonal
            // move takes both.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                from.rx() += sx;
            }
            if (e2 <= dx) {
                err += dx;
                from.ry() += sy;
            }
        }
    }

private:
    // Pixels outside the picture are dropped, so a shape may run over its edge.
    void set(int x, int y, QColor colour) {
        if (image_.rect().contains(x, y))
            image_.setPixelColor(x, y, colour);
    }
    QImage& image_;
};

// One line of the description: box, rect, shape or patch.
void PaintShape(Grid& grid, const QString& line) {
    // Text after '#' is dropped; blank and comment-only lines then have no words.
    const QStringList words = line.section(QLatin1Char('#'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    if (words.size() < 3)
        Bad(line);
    const QString& kind = words[0];
    const QColor colour = ColourNamed(words[1], line);
    if (kind == QLatin1String("box") || kind == QLatin1String("rect")) {
        if (words.size() != 6)
            Bad(line);
        const int x = Number(words[2], line), y = Number(words[3], line);
        const int width = Number(words[4], line), height = Number(words[5], line);
        if (kind == QLatin1String("rect")) {
            grid.rect(x, y, width, height, colour);
            return;
        }
        // The outline includes both ends: box 2 3 4 5 blackens columns 2 to 6 and rows 3 to 8,
        // then colours columns 3 to 5 and rows 4 to 7.
        grid.rect(x, y, width + 1, height + 1, Qt::black);
        grid.rect(x + 1, y + 1, width - 1, height - 1, colour);
    } else if (kind == QLatin1String("shape") || kind == QLatin1String("patch")) {
        const QPolygon points = Points(words, line);
        // Filled first, so that the black outline stays on top.
        grid.fill(points, colour);
        if (kind == QLatin1String("shape"))
            for (qsizetype i = 0; i < points.size(); ++i)
                grid.line(points[i], points[(i + 1) % points.size()]);
    } else {
        Bad(line);
    }
}

}  // namespace

QIcon WindowIcon() {
    QImage picture(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; this clears those that no shape covers.
    picture.fill(Qt::transparent);
    Grid grid(picture);
    for (const QString& line : QString::fromUtf8(kWindowIconPicture).split(QLatin1Char('\n')))
        PaintShape(grid, line);
    // QPixmap needs a running QGuiApplication.
    return QIcon(QPixmap::fromImage(picture));
}

}  // namespace ui
