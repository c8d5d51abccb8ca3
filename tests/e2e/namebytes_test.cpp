// Command-line words and the names of the files that drav opens or starts
// keep their bytes in every locale: the name on disk is the name given, and a
// setting reaches the server as the text it spells. In the C locale a byte
// above 127 is no UTF-8, so a word must not be taken for UTF-8 there.

#include "binaries.h"
#include "casename.h"
#include "dravrun.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace e2e;

namespace {

struct LocaleCase
{
    const char* name;
    const char* locale;
    const char* letter;  // "é" in the locale's encoding
};

void PrintTo(const LocaleCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class NameBytes : public testing::TestWithParam<LocaleCase>
{
protected:
    // The scratch directory cannot remove names that are no UTF-8.
    void TearDown() override
    {
        for (const QByteArray& name : created)
            ::unlink(name.constData());
    }

    QByteArray withLetter(const char* stem) const { return stem + QByteArray(GetParam().letter); }

    // The file of that name in the scratch directory, named by its bytes
    // (Qt would encode a name as UTF-8).
    QByteArray path(const QByteArray& name)
    {
        created.append(files.path().toUtf8() + '/' + name);
        return created.last();
    }

    void writeFile(const QByteArray& name, const QByteArray& bytes)
    {
        std::ofstream file(path(name).constData(), std::ios::binary);
        file.write(bytes.constData(), bytes.size());
    }

    DravRun runWith(const QList<QByteArray>& words) const
    {
        DravRun run;
        run.argumentBytes = words;
        run.environment = QStringList{QStringLiteral("LC_ALL=") + QLatin1String(GetParam().locale)};
        run.workingDirectory = files.path();
        return run;
    }

    const ScratchDirectory files;
    QList<QByteArray> created;
};

TEST_P(NameBytes, LaunchedServerIsTheProgramNamed)
{
    const QByteArray program = path(withLetter("server"));
    ASSERT_EQ(::symlink(testServerBinary().toUtf8().constData(), program.constData()), 0);
    writeFile("commands", "echo hello\n");
    DravRun run = runWith({"-L", program, "-p", QByteArray::number(unusedPort()), "commands"});
    run.environment << serverOptionsSetting({"--args-file", files.filePath("args"), "--die-with-parent"});

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "hello\n");
    const std::string serverArguments = files.read("args");
    EXPECT_EQ(serverArguments.substr(0, serverArguments.find('\n')), program.toStdString());
}

TEST_P(NameBytes, CommandFileAndIncludedFileAreTheFilesNamed)
{
    TestServerProcess server;
    writeFile(withLetter("commands"), "!include " + withLetter("included") + "\n");
    writeFile(withLetter("included"), "echo included\n");

    const RunResult result = runDrav(runWith({"-p", server.portText().toLatin1(), withLetter("commands")}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, "included\n");
}

// Commands go to the server in Latin-1 whatever the locale.
TEST_P(NameBytes, SettingReachesTheServerAsTheTextItSpells)
{
    TestServerProcess server;
    writeFile("commands", "echo {x}\n");

    const RunResult result = runDrav(runWith({"-p", server.portText().toLatin1(), withLetter("x=caf"), "commands"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(server.receivedCommands(), std::vector<std::string>{"echo caf\xe9"});
    EXPECT_EQ(result.standardOutput, withLetter("caf").toStdString() + "\n");
}

TEST_P(NameBytes, MessageShowsTheDisplayAsNamed)
{
    const QByteArray display = withLetter(":");

    const RunResult result = runDrav(runWith({"-platform", "xcb", "-display", display, "commands"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "Cannot connect to X server " + display.toStdString() + "!\n");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, NameBytes,
                         testing::Values(LocaleCase{"CLocale", "C", "\xe9"}, LocaleCase{"Utf8Locale", "C.UTF-8", "\xc3\xa9"}),
                         CaseName());

} // namespace
