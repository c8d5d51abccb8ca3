#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from acting on a widget. Over the command box the
// wheel would step to another listed line and hand it on: a stray turn of
// the wheel would resend an earlier command.
class WheelGuard : public QObject
{
    Q_OBJECT

public:
    // Guards `widget` and lives as long as it.
    explicit WheelGuard(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
