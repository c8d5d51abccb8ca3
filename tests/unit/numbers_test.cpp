// How loop values are written: as C's "%g" writes them, whole numbers below a
// million included, which take a shorter way, but a NaN without a sign.

#include "casename.h"
#include "qtprinters.h"

#include "interpreter/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One value and the text sixDigitText must give for it, which is what printf's %g writes, except
// for a NaN's sign.
struct TextCase
{
    const char* name;
    double value;
    const char* text;
};

class NumberText : public testing::TestWithParam<TextCase>
{
};

TEST_P(NumberText, IsWhatPrintfWrites)
{
    EXPECT_EQ(sixDigitText(GetParam().value), QLatin1String(GetParam().text));
}

// %g keeps six significant digits: 999999 fits, while 1e6 needs a seventh and becomes 1e+06, and
// 1234567 rounds to 1.23457e+06. Halves round to even, so 123456.5 gives 123456 and 123457.5 gives
// 123458. An exponent below -4 switches to exponent form (0.000015, but not 0.0001), trailing
// zeros go, and a NaN with its sign bit set still prints nan.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberText,
    testing::Values(TextCase{"Zero", 0.0, "0"}, TextCase{"NegativeZero", -0.0, "-0"},
                    TextCase{"SmallWholeNumber", 7.0, "7"}, TextCase{"NegativeWholeNumber", -42.0, "-42"},
                    TextCase{"LargestWithAllDigits", 999999.0, "999999"},
                    TextCase{"NegativeLargestWithAllDigits", -999999.0, "-999999"},
                    TextCase{"AMillion", 1e6, "1e+06"}, TextCase{"NegativeMillion", -1e6, "-1e+06"},
                    TextCase{"SevenDigits", 1234567.0, "1.23457e+06"},
                    TextCase{"TieRoundsToEven", 123456.5, "123456"},
                    TextCase{"TieRoundsUpToEven", 123457.5, "123458"}, TextCase{"Fraction", 0.3, "0.3"},
                    TextCase{"TrailingZerosDropped", 2.5, "2.5"}, TextCase{"SmallFraction", 0.000015, "1.5e-05"},
                    TextCase{"SmallestWithoutExponent", 0.0001, "0.0001"},
                    TextCase{"Infinity", std::numeric_limits<double>::infinity(), "inf"},
                    TextCase{"NegativeInfinity", -std::numeric_limits<double>::infinity(), "-inf"},
                    TextCase{"NotANumber", std::nan(""), "nan"},
                    TextCase{"NotANumberWithItsSignSet", -std::nan(""), "nan"}),
    CaseName());

} // namespace
