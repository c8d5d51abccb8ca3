#include "terminal/historykeys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QtGlobal>

namespace {

// Keys the box takes as a move to another entry of its list, whatever the
// modifiers (Control aside, which it passes to the line edit).
bool movesThroughTheList(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

bool opensThePopup(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Down && key.modifiers().testFlag(Qt::AltModifier);
}

// The offset Up or Down moves by, on the main keyboard or the keypad; 0 for
// every other key.
int offsetOf(const QKeyEvent& key)
{
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    switch (key.key()) {
    case Qt::Key_Up:
        return -1;
    case Qt::Key_Down:
        return 1;
    default:
        return 0;
    }
}

} // namespace

HistoryKeys::HistoryKeys(QComboBox* box)
    : QObject(box)
    , box(box)
{
    box->installEventFilter(this);
}

bool HistoryKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (!movesThroughTheList(key) || opensThePopup(key))
        return QObject::eventFilter(watched, event);
    if (const int offset = offsetOf(key))
        step(offset);
    return true;
}

void HistoryKeys::step(int offset)
{
    if (box->count() == 0)
        return;
    box->setCurrentIndex(qBound(0, box->currentIndex() + offset, box->count() - 1));
    emit lineChosen(box->itemText(box->currentIndex()));
}
