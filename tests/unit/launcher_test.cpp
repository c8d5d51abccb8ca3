// Choosing the server program and its port before a launch: the candidates
// built from RUZOPATH and KOLTA, and the port file "useport" that each launch
// reads and advances.

#include "scratchdirectory.h"

#include "common/localeencoding.h"
#include "common/settings.h"
#include "common/standarderror.h"
#include "session/launcher.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test runs in a directory of its own, where it may leave a port file
// and server candidates; the previous current directory comes back after it.
class InScratchDirectory : public testing::Test
{
protected:
    QString path(const QString& name) const { return scratch.filePath(name); }

    // Makes any missing parent directories first. With executable set, it adds execute permission
    // so that the file counts as a candidate.
    void writeFile(const QString& name, const QByteArray& bytes, bool executable = false) const
    {
        QDir(scratch.path()).mkpath(QFileInfo(path(name)).path());
        scratch.write(name, bytes);
        if (executable)
            QFile::setPermissions(path(name), QFile::permissions(path(name)) | QFile::ExeOwner | QFile::ExeUser);
    }

    // Gives nullopt when the file is missing, which keeps "no port file" apart from an empty one.
    std::optional<QByteArray> readFile(const QString& name) const
    {
        if (!scratch.exists(name))
            return std::nullopt;
        return QByteArray::fromStdString(scratch.read(name));
    }

private:
    const ScratchDirectory scratch{ScratchDirectory::Use::AsCurrentDirectory};
};

// ---------------------------------------------------------------- port file

struct PortFileCase
{
    const char* label;
    std::optional<QByteArray> contentBefore;  // none: no port file
    // The port handed to allocatePort; when it is 0, 9090 is used instead, as the last rows show.
    int defaultPort;
    int expectedPort;
    std::optional<QByteArray> contentAfter;   // none: still no port file
};

// Names each instance by its label in the test output.
void PrintTo(const PortFileCase& c, std::ostream* out)
{
    *out << c.label;
}

class PortFile : public InScratchDirectory, public testing::WithParamInterface<PortFileCase>
{};

TEST_P(PortFile, GivesThePortAndLeavesTheNextOne)
{
    const PortFileCase& c = GetParam();
    if (c.contentBefore)
        writeFile(QStringLiteral("useport"), *c.contentBefore);

    EXPECT_EQ(allocatePort(c.defaultPort), c.expectedPort);

    const std::optional<QByteArray> after = readFile(QStringLiteral("useport"));
    // Checked first, so a created or removed file fails here rather than dereferencing an empty
    // optional below.
    ASSERT_EQ(after.has_value(), c.contentAfter.has_value()) << "the port file was created or removed";
    if (after) {
        EXPECT_EQ(after->toStdString(), c.contentAfter->toStdString());
    }
}

// The number is read from the start of the file, after blanks, in decimal, hexadecimal, octal or
// binary. The next port is written in decimal over as many bytes as it needs, and the rest is
// left: "0x10\n" gives 16 and becomes "1710\n", and " \t\n 7000\n" gives 7000 with its four
// leading blanks turned into 7001. Zero or no number gives the default, and a negative number is
// returned as it is; in those rows the file is unchanged.
const PortFileCase portFileCases[] = {
    {"decimal advanced, line end kept", "9090\n", 9090, 9090, "9091\n"},
    {"longer number overwrites the line end", "9999\n", 9090, 9999, "10000"},
    {"longer number overwrites what follows", "99\nrest", 9090, 99, "100rest"},
    {"hexadecimal", "0x10\n", 9090, 16, "1710\n"},
    {"hexadecimal upper case", "0XfF\n", 9090, 255, "256F\n"},
    {"octal", "010\n", 9090, 8, "910\n"},
    {"binary", "0b101\n", 9090, 5, "6b101\n"},
    {"blanks before the number", " \t\n 7000\n", 9090, 7000, "70017000\n"},
    {"reading stops at the first non-digit", "123abc\n", 9090, 123, "124abc\n"},
    {"explicit plus sign", "+42\n", 9090, 42, "432\n"},
    {"zero then 9 is not a number", "09090\n", 9090, 9090, "09090\n"},
    {"zero alone", "0\n", 9090, 9090, "0\n"},
    {"hex prefix without digits", "0xg\n", 9090, 9090, "0xg\n"},
    {"no number", "abc\n", 9090, 9090, "abc\n"},
    {"only white space", " \n\t\n", 9090, 9090, " \n\t\n"},
    {"empty file", "", 9090, 9090, ""},
    {"negative number is the port, file unchanged", "-5\n", 9090, -5, "-5\n"},
    {"sign without digits", "-x\n", 9090, 9090, "-x\n"},
    {"zero from the file gives the default", "0\n", 7000, 7000, "0\n"},
    {"default 0 falls back to 9090", "0\n", 0, 9090, "0\n"},
    {"no file: default, nothing created", std::nullopt, 9090, 9090, std::nullopt},
    {"no file, default 0: 9090", std::nullopt, 0, 9090, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Launcher, PortFile, testing::ValuesIn(portFileCases));

using PortSequence = InScratchDirectory;

TEST_F(PortSequence, ConsecutiveAllocationsGetConsecutivePorts)
{
    writeFile(QStringLiteral("useport"), "9090\n");

    // Each call reads the number the last one wrote, so three calls give 9090 to 9092 and leave
    // 9093.
    EXPECT_EQ(allocatePort(9090), 9090);
    EXPECT_EQ(allocatePort(9090), 9091);
    EXPECT_EQ(allocatePort(9090), 9092);
    EXPECT_EQ(readFile(QStringLiteral("useport")).value_or("(none)").toStdString(), "9093\n");
}

// ----------------------------------------------------------- server program

// Sets or removes an environment variable for one test.
class ScopedVariable
{
public:
    // Records whether the variable was set, and its bytes, before changing it, so the destructor
    // can put back either the old value or its absence.
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name(name), previous(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value ? std::optional(value->toLocal8Bit()) : std::nullopt);
    }
    ~ScopedVariable() { set(previous); }
    // Copies are deleted, so each scope restores the variable once.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    const char* name;
    const std::optional<QByteArray> previous;
};

// Points the message stream at a buffer for one test.
class CapturedMessages
{
public:
    // Points messageStream at the buffer; the destructor flushes it and returns it to standard
    // error.
    CapturedMessages()
    {
        buffer.open(QIODevice::WriteOnly);
        messageStream.setDevice(&buffer);
    }
    ~CapturedMessages()
    {
        messageStream.flush();
        messageStream.setDevice(standardErrorDevice());
    }

    std::string text()
    {
        // Flushed first, since text written through the stream may not yet be in the buffer.
        messageStream.flush();
        return buffer.data().toStdString();
    }

private:
    QBuffer buffer;
};

class ScopedDebugLevel
{
public:
    explicit ScopedDebugLevel(int level) : previous(debugLevel) { debugLevel = level; }
    ~ScopedDebugLevel() { debugLevel = previous; }

private:
    const int previous;
};

struct ProgramCase
{
    const char* label;
    std::vector<const char*> executables;  // below the scratch directory
    std::vector<const char*> plainFiles;   // there, but not executable
    // A null ruzoPath or kolta leaves that variable unset; a null expected means the bare name
    // "ruzo".
    const char* ruzoPath;                  // below the scratch directory; null: unset
    const char* kolta;                     // the same
    const char* expected;                  // below the scratch directory; null: "ruzo"
};

void PrintTo(const ProgramCase& c, std::ostream* out)
{
    *out << c.label;
}

class ServerProgram : public InScratchDirectory, public testing::WithParamInterface<ProgramCase>
{
protected:
    // Turns a relative name into a path below the scratch directory. Null gives nullopt, which
    // unsets the variable or, for expected, selects the bare name.
    std::optional<QString> below(const char* relative) const
    {
        return relative ? std::optional(path(QString::fromLatin1(relative))) : std::nullopt;
    }
};

TEST_P(ServerProgram, TakesTheFirstExecutableCandidate)
{
    const ProgramCase& c = GetParam();
    for (const char* name : c.executables)
        writeFile(QString::fromLatin1(name), "#!/bin/sh\n", true);
    for (const char* name : c.plainFiles)
        writeFile(QString::fromLatin1(name), "#!/bin/sh\n");
    const ScopedVariable ruzoPath("RUZOPATH", below(c.ruzoPath));
    const ScopedVariable kolta("KOLTA", below(c.kolta));

    EXPECT_EQ(findServerProgram().toStdString(), below(c.expected).value_or(QStringLiteral("ruzo")).toStdString());
}

// Candidates are tried in the order RUZOPATH/bin/ruzo, RUZOPATH/ruzo, KOLTA/ruzo/ruzo, and only
// executable files count. KOLTA/bin/ruzo and KOLTA/ruzo are not candidates, and with nothing found
// the bare name "ruzo" comes back.
const ProgramCase programCases[] = {
    {"RUZOPATH/bin before RUZOPATH before KOLTA", {"r/bin/ruzo", "r/ruzo", "k/ruzo/ruzo"}, {}, "r", "k", "r/bin/ruzo"},
    {"RUZOPATH itself before KOLTA", {"r/ruzo", "k/ruzo/ruzo"}, {}, "r", "k", "r/ruzo"},
    {"KOLTA when RUZOPATH has none", {"k/ruzo/ruzo"}, {}, "r", "k", "k/ruzo/ruzo"},
    {"KOLTA alone", {"k/ruzo/ruzo"}, {}, nullptr, "k", "k/ruzo/ruzo"},
    {"files that cannot be executed are passed over", {"k/ruzo/ruzo"}, {"r/bin/ruzo", "r/ruzo"}, "r", "k", "k/ruzo/ruzo"},
    {"KOLTA has no bin directory", {"k/bin/ruzo", "k/ruzo"}, {}, nullptr, "k", nullptr},
    {"no variables: the bare name", {"r/bin/ruzo"}, {}, nullptr, nullptr, nullptr},
    {"nothing found: the bare name", {}, {}, "r", "k", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Launcher, ServerProgram, testing::ValuesIn(programCases));

// The test runs in the C locale, where a byte above 127 is no UTF-8.
TEST_F(InScratchDirectory, CandidateBelowANameThatIsNoUtf8IsFound)
{
    const QByteArray root = QFile::encodeName(path(QStringLiteral("r"))) + "\xe9";
    const QByteArray program = root + "/ruzo";
    // The name is built as bytes and handed straight to the system calls.
    ASSERT_EQ(::mkdir(root.constData(), 0700), 0);
    ASSERT_EQ(::close(::open(program.constData(), O_CREAT | O_WRONLY, 0700)), 0);
    // Both variables are saved for restoring and KOLTA is cleared. RUZOPATH is then set to the raw
    // bytes, which ScopedVariable would pass through toLocal8Bit.
    const ScopedVariable kolta("KOLTA", std::nullopt);
    const ScopedVariable ruzoPath("RUZOPATH", std::nullopt);
    qputenv("RUZOPATH", root);

    const QString found = findServerProgram();

    // The scratch directory cannot remove names that are no UTF-8.
    ::unlink(program.constData());
    ::rmdir(root.constData());
    // The path found, turned back into locale bytes, must match the bytes that were created.
    EXPECT_EQ(toLocaleBytes(found).toStdString(), program.toStdString());
}

using TryingMessages = InScratchDirectory;

TEST_F(TryingMessages, EmptyRuzoPathStillBuildsItsCandidatesFromTheRoot)
{
    // An empty RUZOPATH gives the candidates /bin/ruzo and /ruzo, so a real file there would be
    // taken and the messages would differ.
    if (QFileInfo::exists(QStringLiteral("/bin/ruzo")) || QFileInfo::exists(QStringLiteral("/ruzo")))
        GTEST_SKIP() << "this machine has a ruzo in the root directories";
    writeFile(QStringLiteral("k/ruzo/ruzo"), "#!/bin/sh\n", true);
    const ScopedVariable ruzoPath("RUZOPATH", QString());
    const ScopedVariable kolta("KOLTA", path(QStringLiteral("k")));
    const ScopedDebugLevel level(2);
    CapturedMessages messages;

    EXPECT_EQ(findServerProgram(), path(QStringLiteral("k/ruzo/ruzo")));
    // At level 2 each candidate tried is reported in order, up to and including the one taken.
    EXPECT_EQ(messages.text(), "Trying /bin/ruzo...\nTrying /ruzo...\nTrying " + path(QStringLiteral("k/ruzo/ruzo")).toStdString()
                                   + "...\n");
}

TEST_F(TryingMessages, TryingStopsAtTheCandidateTaken)
{
    writeFile(QStringLiteral("r/ruzo"), "#!/bin/sh\n", true);
    const ScopedVariable ruzoPath("RUZOPATH", path(QStringLiteral("r")));
    const ScopedVariable kolta("KOLTA", path(QStringLiteral("k")));
    const ScopedDebugLevel level(2);
    CapturedMessages messages;

    findServerProgram();

    const std::string root = path(QStringLiteral("r")).toStdString();
    // r/ruzo is taken, so the KOLTA candidate is never tried or reported.
    EXPECT_EQ(messages.text(), "Trying " + root + "/bin/ruzo...\nTrying " + root + "/ruzo...\n");
}

TEST_F(TryingMessages, TryingIsQuietBelowDebugLevelTwoAndWithoutCandidates)
{
    struct Case
    {
        int level;
        bool variablesSet;
    };
    // Levels 1 and 0 run with both variables set and level 3 with neither. The first two are quiet
    // because of the level, the last because there is no candidate to try. Each pass restores its
    // variables and level when it ends.
    for (const Case c : {Case{1, true}, Case{0, true}, Case{3, false}}) {
        const ScopedVariable ruzoPath("RUZOPATH", c.variablesSet ? std::optional(path(QStringLiteral("r"))) : std::nullopt);
        const ScopedVariable kolta("KOLTA", c.variablesSet ? std::optional(path(QStringLiteral("k"))) : std::nullopt);
        const ScopedDebugLevel level(c.level);
        CapturedMessages messages;

        EXPECT_EQ(findServerProgram(), QStringLiteral("ruzo"));
        EXPECT_EQ(messages.text(), "") << "debug level " << c.level;
    }
}

} // namespace
