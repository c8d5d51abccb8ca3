#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace e2e {

// A private directory for one test, removed with everything in it when the
// test ends: command files, output files, logs.
class ScratchDirectory
{
public:
    ScratchDirectory();

    QString path() const;
    QString filePath(const QString& name) const;
    // Writes the bytes to the named file and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    // The file's bytes, or an empty text when it cannot be read.
    std::string read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir directory;
};

} // namespace e2e
