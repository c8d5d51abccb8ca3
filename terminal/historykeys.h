#pragma once

#include <QObject>
#include <QString>

class QComboBox;

// Up and Down in the command box step through the lines entered before and
// hand the chosen one on at once. At either end of the list the key hands on
// the line it stays on, so repeating a key at the top resends the oldest line;
// the combo box's own key handling would stay silent there.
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
