#include "inkrows.h"

#include <QColor>

#include <algorithm>

namespace interactive {

namespace {

// A channel at or above `strong` is on, at or below `weak` is off: the pure
// colours of the formatted lines and a near-black default text colour pass,
// the window's greys, blue-grey focus frame and anti-aliased edges do not.
constexpr int strong = 200;
constexpr int weak = 80;
// A row with fewer such pixels is taken for noise.
constexpr int pixelsPerRow = 2;

bool on(int channel)
{
    return channel >= strong;
}

bool off(int channel)
{
    return channel <= weak;
}

bool isInk(QRgb pixel, Ink ink)
{
    const int red = qRed(pixel);
    const int green = qGreen(pixel);
    const int blue = qBlue(pixel);
    switch (ink) {
    case Ink::Dark:
        return off(red) && off(green) && off(blue);
    case Ink::Red:
        return on(red) && off(green) && off(blue);
    case Ink::Green:
        return off(red) && on(green) && off(blue);
    case Ink::Blue:
        return off(red) && off(green) && on(blue);
    }
    return false;
}

int inkPixelsInRow(const QImage& image, int row, Ink ink)
{
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    return static_cast<int>(
        std::count_if(pixels, pixels + image.width(), [ink](QRgb pixel) { return isInk(pixel, ink); }));
}

} // namespace

InkRows::InkRows(const QImage& image, Ink ink)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < rgb.height(); ++row) {
        if (inkPixelsInRow(rgb, row, ink) >= pixelsPerRow)
            rows.push_back(row);
    }
}

bool InkRows::empty() const
{
    return rows.empty();
}

int InkRows::top() const
{
    return rows.empty() ? -1 : rows.front();
}

int InkRows::bottom() const
{
    return rows.empty() ? -1 : rows.back();
}

bool InkRows::anyBetween(int above, int below) const
{
    return std::any_of(rows.begin(), rows.end(), [=](int row) { return row > above && row < below; });
}

std::string InkRows::describe() const
{
    if (rows.empty())
        return "none";
    std::string text;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        if (i < rows.size() && rows[i] == rows[i - 1] + 1)
            continue;
        text += (text.empty() ? "" : ", ") + std::to_string(rows[start]) + "-" + std::to_string(rows[i - 1]);
        start = i;
    }
    return text;
}

} // namespace interactive
