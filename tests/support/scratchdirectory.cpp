/*
 * Wraps a QTemporaryDir for one test and reports setup or write problems through ADD_FAILURE, so
 * the test goes on but fails. The destructor body runs before the members are destroyed, so the
 * previous current directory is restored before the temporary one is removed.
 */
#include "scratchdirectory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

ScratchDirectory::ScratchDirectory(Use use)
{
    // A failed directory still yields an object; nothing is made current, so the destructor
    // restores nothing.
    if (!directory.isValid()) {
        ADD_FAILURE() << "cannot create a temporary directory: " << directory.errorString().toStdString();
        return;
    }
    if (use == Use::AsCurrentDirectory) {
        previousDirectory = QDir::currentPath();
        if (!QDir::setCurrent(directory.path()))
            ADD_FAILURE() << "cannot change to " << directory.path().toStdString();
    }
}

ScratchDirectory::~ScratchDirectory()
{
    if (!previousDirectory.isEmpty())
        QDir::setCurrent(previousDirectory);
}

QString ScratchDirectory::path() const
{
    return directory.path();
}

QString ScratchDirectory::filePath(const QString& name) const
{
    return directory.filePath(name);
}

QString ScratchDirectory::write(const QString& name, const QByteArray& bytes) const
{
    const QString fileName = filePath(name);
    QFile file(fileName);
    // A short write counts as a failure just as an unopenable file does; the path is returned
    // either way.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << fileName.toStdString();
    return fileName;
}

std::string ScratchDirectory::read(const QString& name) const
{
    QFile file(filePath(name));
    // A missing file reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

bool ScratchDirectory::exists(const QString& name) const
{
    return QFile::exists(filePath(name));
}
