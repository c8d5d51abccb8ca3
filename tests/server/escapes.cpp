/*
 * Decodes backslash escapes in a byte string: unescape walks the text and, at each backslash, asks
 * decodeEscape for the byte and the width of a valid escape, copying the backslash itself as a
 * plain byte when the width is 0.
 */
#include "escapes.h"

#include <utility>

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte of the escape that starts at text[i] (a backslash) and the number
// of characters it takes; 0 characters when it is no escape.
std::pair<char, int> decodeEscape(const QByteArray& text, int i)
{
    if (i + 1 >= text.size())
        return {0, 0};
    switch (text[i + 1]) {
    case 'r':
        return {'\r', 2};
    case 'n':
        return {'\n', 2};
    case 't':
        return {'\t', 2};
    case '\\':
        return {'\\', 2};
    case 'x':
        // Both hex digits must exist: for "\x4" at the end of the text this test fails and the
        // backslash is kept as an ordinary byte.
        if (i + 3 < text.size()) {
            const int high = hexDigitValue(text[i + 2]);
            const int low = hexDigitValue(text[i + 3]);
            if (high >= 0 && low >= 0)
                return {static_cast<char>(high * 16 + low), 4};
        }
        return {0, 0};
    default:
        return {0, 0};
    }
}

} // namespace

QByteArray unescape(const QByteArray& text)
{
    QByteArray bytes;
    for (int i = 0; i < text.size();) {
        const auto [byte, length] = text[i] == '\\' ? decodeEscape(text, i) : std::pair<char, int>{0, 0};
        if (length > 0) {
            bytes += byte;
            i += length;
        } else {
            bytes += text[i];
            ++i;
        }
    }
    return bytes;
}
