#include "interpreter/numbers.h"

#include <QByteArray>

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
    // other character that cannot belong to one.
    const QByteArray bytes = word.toLatin1();
    return strtod_l(bytes.constData(), nullptr, cNumericLocale());
}

QString sixDigitText(double value)
{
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
