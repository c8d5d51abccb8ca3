#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// An append-only record in a file that a test reads while the server runs:
// every write reaches the file at once. Without a file name it keeps nothing.
class Transcript
{
public:
    // False when a file was named and cannot be opened.
    bool open(const QString& fileName);
    void append(const QByteArray& bytes);

private:
    QFile file;
};
