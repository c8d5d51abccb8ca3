#pragma once

// An empty temporary directory that is the current directory while the
// object lives, so that command files can be named as a user names them.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();

    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    void writeFile(const QString& name, const QByteArray& content) const;
    bool exists(const QString& name) const;
    QByteArray contentOf(const QString& name) const;

private:
    QString previousDirectory;
    QTemporaryDir directory;
};
