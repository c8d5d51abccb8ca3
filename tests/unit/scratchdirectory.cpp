/*
 * Makes a fresh temporary directory the current directory for the object's lifetime, and reads and
 * writes files in it by name.
 */
#include "scratchdirectory.h"

#include <QDir>
#include <QFile>

ScratchDirectory::ScratchDirectory()
    : previousDirectory(QDir::currentPath())
{
    QDir::setCurrent(directory.path());
}

// This body runs before the QTemporaryDir member is destroyed, so the current directory moves away
// before the scratch directory is removed.
ScratchDirectory::~ScratchDirectory()
{
    QDir::setCurrent(previousDirectory);
}

void ScratchDirectory::writeFile(const QString& name, const QByteArray& content) const
{
    QFile file(directory.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

bool ScratchDirectory::exists(const QString& name) const
{
    return QFile::exists(directory.filePath(name));
}

QByteArray ScratchDirectory::contentOf(const QString& name) const
{
    QFile file(directory.filePath(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
