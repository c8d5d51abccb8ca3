/*
 * Runs xdotool and the grab-window helper as child processes on the X display and turns each into
 * a pass or fail, plus any standard output, through runTool. Each run is bounded by a timeout,
 * after which the tool is killed. The exported functions chain several xdotool runs with
 * short-circuiting `&&`, so a later step runs only if the earlier one succeeded.
 */
#include "xtools.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace interactive {

namespace {

// Applies to every tool run except waitForWindowOf, which passes its caller's timeout so that
// `search --sync` can wait that long.
constexpr int toolTimeoutMs = 10000;
// Slow enough for the toolkit to take each key in turn.
const QString keyDelayMs = QStringLiteral("20");

// Its output stays empty when the tool timed out.
struct ToolRun
{
    bool succeeded = false;
    QString output;
};

ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = toolTimeoutMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tests' own environment points Qt at the offscreen platform.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    ToolRun run;
    // On timeout the tool is killed and reaped, so none outlives the call; `succeeded` stays
    // false.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(-1);
        return run;
    }
    // A crash or any nonzero status counts as failure.
    run.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}

ToolRun xdotool(const QStringList& arguments, int timeoutMs = toolTimeoutMs)
{
    return runTool(QStringLiteral("xdotool"), arguments, timeoutMs);
}

} // namespace

QString missingPrerequisite()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X display: run this program under xvfb-run");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed");
    return {};
}

QString waitForWindowOf(qint64 processId, int timeoutMs)
{
    const ToolRun search = xdotool(
        {"search", "--sync", "--onlyvisible", "--pid", QString::number(processId)}, timeoutMs);
    // A search can print several ids, one per line; only the first is taken, e.g.
    // "4194307\n4194319\n" gives "4194307".
    return search.succeeded ? search.output.section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
}

bool typeLine(const QString& window, const QString& line)
{
    // With no window manager nobody else hands out the keyboard focus.
    return xdotool({"windowfocus", window}).succeeded
           && xdotool({"type", "--delay", keyDelayMs, line}).succeeded
           && xdotool({"key", "Return"}).succeeded;
}

bool pressKeys(const QString& window, const QStringList& keys)
{
    return xdotool({"windowfocus", window}).succeeded
           && xdotool(QStringList{"key", "--delay", keyDelayMs} + keys).succeeded;
}

QSize windowSize(const QString& window)
{
    const ToolRun geometry = xdotool({"getwindowgeometry", "--shell", window});
    if (!geometry.succeeded)
        return {};
    QSize size;
    for (const QString& line : geometry.output.split(QLatin1Char('\n'))) {
        // The `--shell` output has lines like "WIDTH=800"; mid(6) and mid(7) skip the prefixes. A
        // missing line leaves that side at -1, so the size is empty.
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

bool clickAt(const QString& window, QPoint point, int button)
{
    return xdotool({"mousemove", "--window", window, QString::number(point.x()), QString::number(point.y()),
                    "click", QString::number(button)})
        .succeeded;
}

QImage grabWindow(const QString& window, const QString& imageFile)
{
    // The helper writes the picture to the file, which is then read back; an unreadable file gives
    // a null image.
    if (!runTool(QStringLiteral(GRAB_WINDOW_BINARY), {window, imageFile}).succeeded)
        return {};
    return QImage(imageFile);
}

} // namespace interactive
