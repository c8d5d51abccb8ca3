// The usage text and the version strings it shows.

#include "casename.h"
#include "qtprinters.h"
#include "usageafterbanner.h"

#include "session/usage.h"

#include "common/settings.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// One rcsValue case: the keyword text and the value it must give; name labels the generated test.
struct KeywordCase
{
    const char* name;
    QString keywordText;
    QString value;
};

class KeywordValue : public testing::TestWithParam<KeywordCase>
{
};

TEST_P(KeywordValue, IsTheTextAfterTheColon)
{
    EXPECT_EQ(rcsValue(GetParam().keywordText), GetParam().value);
}

// The cases expect text with a dollar sign at each end to give what follows its first colon,
// trimmed, or the inner text when there is no colon; without both dollar signs the text comes back
// unchanged.
INSTANTIATE_TEST_SUITE_P(Usage, KeywordValue,
                         testing::Values(KeywordCase{"Revision", "$Revision: 3.5 $", "3.5"},
                                         KeywordCase{"Date", "$Date: 2003/06/16 06:18:30 $", "2003/06/16 06:18:30"},
                                         KeywordCase{"EmptyName", "$Name:  $", ""},
                                         KeywordCase{"NoColon", "$Id$", "Id"},
                                         KeywordCase{"LaterColonsKept", "$Name: a:b $", "a:b"},
                                         KeywordCase{"NoDollarSigns", "3.5", "3.5"},
                                         KeywordCase{"NoClosingDollar", "$Id: x", "$Id: x"},
                                         KeywordCase{"NoOpeningDollar", "Id: x $", "Id: x $"},
                                         KeywordCase{"Empty", "", ""}),
                         CaseName());

// Fills the run-wide programVersion and programDate from the revision and date keywords, read the
// same way the KeywordValue cases read them.
TEST(Usage, VersionStringsComeFromTheRevisionAndTheDate)
{
    setVersionStrings();

    EXPECT_EQ(programVersion, "3.5");
    EXPECT_EQ(programDate, "2003/06/16 06:18:30");
}

// The lines after a heading, up to the empty line that ends its section.
QStringList section(const QString& text, const QString& heading)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A missing heading gives index -1, so start is 0 and the section is taken from the first
    // line.
    const qsizetype start = lines.indexOf(heading) + 1;
    qsizetype end = start;
    // For the lines H, a, b, empty, c and the heading H: start is 1, end stops at 3, and mid(1, 2)
    // gives a and b.
    while (end < lines.size() && !lines.at(end).isEmpty())
        ++end;
    return lines.mid(start, end - start);
}

QString usageWithVersionStrings()
{
    setVersionStrings();
    return usageText();
}

class UsageText : public testing::Test
{
protected:
    // Built fresh for each test, after setVersionStrings, so the banner holds the version strings.
    const QString text = usageWithVersionStrings();
};

TEST_F(UsageText, EveryDescriptionStartsInTheThirtiethColumn)
{
    const QStringList options = section(text, QStringLiteral("Command line options:"));
    const QStringList commands = section(text, QStringLiteral("Client commands:"));

    EXPECT_EQ(options.size(), 11);
    EXPECT_EQ(commands.size(), 21);
    for (const QString& line : options + commands) {
        // Index 28 is column 29, so a blank there and a non-blank at index 29 start every
        // description in column 30.
        EXPECT_EQ(line.at(28), QLatin1Char(' ')) << line.toStdString();
        EXPECT_NE(line.at(29), QLatin1Char(' ')) << line.toStdString();
    }
}

TEST_F(UsageText, BannerShowsVersionAndDateThenAnEmptyLine)
{
    // Field 0 between newlines is the first line, which is the banner.
    const QString banner = text.section(QLatin1Char('\n'), 0, 0);

    EXPECT_TRUE(banner.startsWith(QStringLiteral("Drav - "))) << banner.toStdString();
    EXPECT_TRUE(banner.contains(QStringLiteral(" (3.5)  -  "))) << banner.toStdString();
    EXPECT_TRUE(banner.endsWith(QStringLiteral(", 2003/06/16 06:18:30"))) << banner.toStdString();
    EXPECT_TRUE(text.startsWith(banner + QStringLiteral("\n\nCalling sequence:")));
}

TEST_F(UsageText, ListsOptionsAndClientCommandsAndEndsWithAnEmptyLine)
{
    // Field 2 onward skips the banner and its empty line; the rest must match the expected text as
    // a whole.
    const QString afterBanner = text.section(QLatin1Char('\n'), 2);

    EXPECT_EQ(afterBanner, usageAfterBanner);
}

} // namespace
