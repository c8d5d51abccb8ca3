#pragma once

#include <QObject>
#include <QString>

class QComboBox;

// The keys with which the command box would move through its list. Up and
// Down step through the lines entered before and hand the chosen one on at
// once; at either end of the list the key hands on the line it stays on, so
// repeating a key at the top resends the oldest line, where the combo box's
// own handling would stay silent. Every other such key (Page Up, Page Down,
// Up or Down with a modifier) does nothing: the box would make another listed
// line current and hand it on, so a stray key would resend an earlier command.
// Alt+Down and F4 still open the pop-up list, from which a line is chosen.
class HistoryKeys : public QObject
{
    Q_OBJECT

public:
    // Watches the keys that reach `box`; lives as long as the box.
    explicit HistoryKeys(QComboBox* box);

signals:
    void lineChosen(const QString& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int offset);

    QComboBox* box;
};
