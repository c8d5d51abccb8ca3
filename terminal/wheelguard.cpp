/*
 * Swallows every wheel event sent to the watched widget and passes all other events on unchanged.
 */
#include "terminal/wheelguard.h"

#include <QEvent>
#include <QWidget>

WheelGuard::WheelGuard(QWidget* widget)
    : QObject(widget)
{
    widget->installEventFilter(this);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel)
        return true;
    return QObject::eventFilter(watched, event);
}
