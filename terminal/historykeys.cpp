#include "terminal/historykeys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QtGlobal>

namespace {

// The offset a key moves by in the list, or 0 for a key left to the box.
// Alt+Down stays with the box, which opens its pop-up list on it.
int offsetOf(const QKeyEvent& key)
{
    if (key.modifiers() & Qt::AltModifier)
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
    const int offset = offsetOf(*static_cast<QKeyEvent*>(event));
    if (offset == 0)
        return QObject::eventFilter(watched, event);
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
