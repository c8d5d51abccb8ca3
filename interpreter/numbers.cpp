#include "interpreter/numbers.h"

#include <QVarLengthArray>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

locale_t cNumericLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

double leadingNumber(const QString& word)
{
    // Characters beyond Latin-1 become '?', which ends a number like any
    // other character that cannot belong to one. Words are short, so their
    // bytes usually stay on the stack.
    QVarLengthArray<char, 64> bytes(word.size() + 1);
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t code = word.at(i).unicode();
        bytes[i] = code < 0x100 ? static_cast<char>(code) : '?';
    }
    bytes[word.size()] = '\0';
    return strtod_l(bytes.constData(), nullptr, cNumericLocale());
}

QString sixDigitText(double value)
{
    // Whole numbers below a million are all their digits, which is the common
    // case of a loop and much cheaper than a round through the C library.
    if (std::abs(value) < 1e6 && value == std::trunc(value) && !(value == 0 && std::signbit(value)))
        return QString::number(static_cast<qint64>(value));
    // The C library writes the sign of a NaN, and on x86 the sum of two
    // opposite infinities has its sign set; a NaN means the same either way,
    // so it is written as Qt writes it, without a sign.
    if (std::isnan(value))
        return QStringLiteral("nan");
    // Qt's own 'g' formatting rounds an exact tie away from zero; the C
    // library rounds it to even, and loop values are meant to read as printf
    // writes them.
    char text[32];
    const locale_t previous = uselocale(cNumericLocale());
    const int length = std::snprintf(text, sizeof text, "%g", value);
    uselocale(previous);
    return QString::fromLatin1(text, length);
}

int pauseMilliseconds(double seconds)
{
    const double product = static_cast<double>(static_cast<float>(seconds)) * 1000.0;
    if (!std::isfinite(product) || product > INT_MAX || product < INT_MIN)
        return INT_MIN;
    return static_cast<int>(product);
}
