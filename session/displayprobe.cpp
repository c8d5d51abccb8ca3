/*
 * Works out from the arguments and the environment which platforms the toolkit may try. If X11 is
 * the only one, it opens the same display through xcb to check that it answers, and keeps that
 * connection open until release.
 */
#include "session/displayprobe.h"

#include "common/localeencoding.h"
#include "common/settings.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cstring>
#include <xcb/xcb.h>

namespace {

// The value of a toolkit option ("-platform x" or "--platform x"), if given.
QByteArray optionValue(int argc, char** argv, const char* name)
{
    QByteArray value;
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        // Skipping one dash turns "--name" into "-name", so both spellings compare the same.
        if (arg[0] == '-' && arg[1] == '-')
            ++arg;
        // The last occurrence of the option wins. Its value is the next argument, which is why the
        // loop needs i + 1 < argc.
        if (std::strcmp(arg + 1, name) == 0 && arg[0] == '-')
            value = argv[i + 1];
    }
    return value;
}

// Every platform the toolkit may try in turn is X11 (the default one too).
bool platformIsX11Only(int argc, char** argv)
{
    QByteArray platforms = optionValue(argc, argv, "platform");
    if (platforms.isEmpty())
        platforms = qgetenv("QT_QPA_PLATFORM");
    for (const QByteArray& platform : platforms.split(';')) {
        // An entry may carry options after ":", so "xcb:x" names xcb. Empty entries are skipped,
        // which means an empty list counts as the default.
        const QByteArray name = platform.split(':').first().trimmed();
        if (!name.isEmpty() && name != "xcb")
            return false;
    }
    return true;
}

} // namespace

DisplayProbe::DisplayProbe(int argc, char** argv)
{
    if (!platformIsX11Only(argc, argv))
        return;
    QByteArray display = optionValue(argc, argv, "display");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    // xcb_connect returns a connection object even when it fails, so failure is read from its
    // error state, and release still disconnects it.
    available = xcb_connection_has_error(connection) == 0;
    if (!available) {
        const QString name = display.isEmpty() ? clientTr("(DISPLAY is not set)") : fromLocaleBytes(display);
        writeMessage(clientTr("Cannot connect to X server %1!\n").arg(name));
    }
}

DisplayProbe::~DisplayProbe()
{
    release();
}

void DisplayProbe::release()
{
    if (connection)
        xcb_disconnect(connection);
    // Clearing the pointer means the destructor does nothing after an earlier release.
    connection = nullptr;
}
