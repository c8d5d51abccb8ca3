#include "standardstreams.h"

#include "common/settings.h"

#include <cstdio>

namespace {

QFile& openedOn(QFile& file, FILE* handle)
{
    if (!file.isOpen())
        file.open(handle, QIODevice::WriteOnly);
    return file;
}

} // namespace

QFile& standardOutput()
{
    static QFile file;
    return openedOn(file, stdout);
}

QFile& standardError()
{
    static QFile file;
    return openedOn(file, stderr);
}

void useStandardStreams()
{
    outputStream->setDevice(&standardOutput());
    messageStream.setDevice(&standardError());
}

CapturedStreams::CapturedStreams()
{
    outputBuffer.open(QIODevice::ReadWrite);
    messageBuffer.open(QIODevice::ReadWrite);
    outputStream->setDevice(&outputBuffer);
    messageStream.setDevice(&messageBuffer);
}

CapturedStreams::~CapturedStreams()
{
    useStandardStreams();
}

QString CapturedStreams::output()
{
    outputStream->flush();
    return QString::fromUtf8(outputBuffer.data());
}

QString CapturedStreams::messages()
{
    messageStream.flush();
    return QString::fromUtf8(messageBuffer.data());
}
