// grab-window: saves what an X window shows as an image file, so that tests
// and the documentation can look at drav's window from outside the process.
//
// Command line: grab-window <window-id> <image-file>
// The id is a number as xdotool prints it (0 takes the whole screen); the
// file's suffix picks the format (".png"). Exit status 0 on success, 1 on
// bad arguments or when the window cannot be grabbed or saved.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTextStream>

namespace {

int fail(const QString& message)
{
    QTextStream(stderr) << "grab-window: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 3)
        return fail(QStringLiteral("usage: grab-window <window-id> <image-file>"));

    bool isNumber = false;
    const WId window = arguments.at(1).toULongLong(&isNumber);
    if (!isNumber)
        return fail(QStringLiteral("not a window id: %1").arg(arguments.at(1)));

    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull())
        return fail(QStringLiteral("cannot grab window %1").arg(arguments.at(1)));
    if (!picture.save(arguments.at(2)))
        return fail(QStringLiteral("cannot write %1").arg(arguments.at(2)));
    return 0;
}
