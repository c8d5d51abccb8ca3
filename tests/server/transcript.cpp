/*
 * Opens a named file for unbuffered appending; an empty name succeeds and leaves the file closed,
 * so appends are dropped.
 */
#include "transcript.h"

bool Transcript::open(const QString& fileName)
{
    if (fileName.isEmpty())
        return true;
    file.setFileName(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void Transcript::append(const QByteArray& bytes)
{
    if (file.isOpen())
        file.write(bytes);
}
