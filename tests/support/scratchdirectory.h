#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <string>

// A private directory for one test, removed with everything in it when the
// test ends: command files, output files, logs.
class ScratchDirectory
{
public:
    // Code that names files as a user names them, relative to the current
    // directory, needs the scratch directory to be current while it lives.
    enum class Use { ByPath, AsCurrentDirectory };

    explicit ScratchDirectory(Use use = Use::ByPath);
    ~ScratchDirectory();

    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    QString path() const;
    QString filePath(const QString& name) const;
    // Writes the bytes to the named file and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    // The file's bytes, or an empty text when it cannot be read.
    std::string read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir directory;
    // Empty unless the directory was made current.
    QString previousDirectory;
};
