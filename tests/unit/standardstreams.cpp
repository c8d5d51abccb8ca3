#include "standardstreams.h"

#include "common/output.h"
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

QFile& standardError()
{
    static QFile file;
    return openedOn(file, stderr);
}

void useStandardStreams()
{
    useStandardOutput();
    messageStream.setDevice(&standardError());
}

CapturedStreams::CapturedStreams()
{
    outputFile.open();
    messageBuffer.open(QIODevice::ReadWrite);
    useOutputDescriptor(outputFile.handle(), outputFile.fileName());
    messageStream.setDevice(&messageBuffer);
}

CapturedStreams::~CapturedStreams()
{
    useStandardStreams();
}

QString CapturedStreams::output()
{
    flushOutput();
    QFile written(outputFile.fileName());
    written.open(QIODevice::ReadOnly);
    return QString::fromUtf8(written.readAll());
}

QString CapturedStreams::messages()
{
    messageStream.flush();
    return QString::fromUtf8(messageBuffer.data());
}
