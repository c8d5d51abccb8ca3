#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace interactive {

// The colours in which the window draws its lines: the view's default text
// colour (dark) and the three colours of its formatted lines.
enum class Ink { Dark, Red, Green, Blue };

// The rows of pixels, top to bottom, in which an image shows text of one ink.
// Only pixels fully in that colour count: glyph edges blend with the
// background, glyph stems do not, so fonts and anti-aliasing do not matter.
class InkRows
{
public:
    InkRows(const QImage& image, Ink ink);

    bool empty() const;
    int top() const;
    int bottom() const;
    // Whether any row lies strictly between the two rows.
    bool anyBetween(int above, int below) const;
    // The rows as text, for failure messages.
    std::string describe() const;

private:
    std::vector<int> rows;
};

} // namespace interactive
