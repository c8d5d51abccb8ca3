#pragma once

#include <QString>

// The leading number of a word, read as strtod reads it under the "C"
// conventions whatever the user's locale: '5abc' is 5, '0x10' is 16, 'inf' and
// 'nan' are what they say, and a word without a leading number is 0.
double leadingNumber(const QString& word);

// The text of a number as C's "%g" writes it under the "C" conventions: six
// significant digits, an exact tie rounded to even (123456.5 is '123456'),
// no trailing zeros, exponent notation below 1e-4 and from 1e6 on; 'inf' and
// '-inf' for the infinities, and 'nan', never '-nan', for a NaN.
QString sixDigitText(double value);

// The length of a pause of that many seconds, in milliseconds: the seconds
// are taken in single precision, so '0.7' gives 699. Out of range, infinite
// and NaN give the smallest 32-bit number.
int pauseMilliseconds(double seconds);
