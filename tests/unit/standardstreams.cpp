/*
 * Points the run-wide output at a temporary file's descriptor and the message stream at a memory
 * buffer while a CapturedStreams object lives; its destructor puts both back on the standard
 * streams.
 */
#include "standardstreams.h"

#include "common/output.h"
#include "common/settings.h"
#include "common/standarderror.h"

#include <QFile>

void useStandardStreams()
{
    useStandardOutput();
    messageStream.setDevice(standardErrorDevice());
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
    // Flushed first so that buffered output reaches the file before the file is reread.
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
