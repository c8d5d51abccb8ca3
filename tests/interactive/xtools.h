#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace interactive {

// Acting on a window of another process through the X display, as a user
// would: xdotool gives the keyboard focus and types, grab-window takes a
// picture. Each tool run is bounded in time, so a lost window cannot hang a
// test.

// Why the tools cannot work here (no display, no xdotool); empty when they can.
QString missingPrerequisite();

// The id of the first visible window of the process, waiting up to
// `timeoutMs` for it to be shown; empty when none shows.
QString waitForWindowOf(qint64 processId, int timeoutMs);

// Focuses the window, types the line and presses Return.
bool typeLine(const QString& window, const QString& line);

// Focuses the window and presses the keys one after the other, each named as
// xdotool names keys ("Prior", "ctrl+Up").
bool pressKeys(const QString& window, const QStringList& keys);

// The window's size; empty when it cannot be found.
QSize windowSize(const QString& window);

// Moves the pointer to the point, counted from the window's top left corner,
// and clicks the button there: 1 is the left button, 4 and 5 turn the wheel
// up and down.
bool clickAt(const QString& window, QPoint point, int button);

// What the window shows now; a null image when it cannot be grabbed.
QImage grabWindow(const QString& window, const QString& imageFile);

} // namespace interactive
