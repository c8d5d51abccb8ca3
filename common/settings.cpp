#include "common/settings.h"

#include "common/localeencoding.h"
#include "common/output.h"
#include "common/standarderror.h"

#include <QCoreApplication>

#include <cstdlib>

int debugLevel = 0;
bool verbose = false;
bool interactive = false;
bool echoCommands = true;
bool stopOnError = true;
bool quitWhenDone = false;
bool launchServer = false;
quint32 serverPort = 0;
SpawnedProcess* serverProcess = nullptr;

// Defined in this order so that they are built in it; messageStream exists
// before the application object, so even option errors go through it.
QString serverHost = QStringLiteral("localhost");
const QString positiveReply = QStringLiteral("OK");
const QString negativeReply = QStringLiteral("KO");
QTextStream messageStream(standardErrorDevice());
QString programVersion;
QString programDate;
const IdentifierPattern identifierPattern;
const MarkerPattern beginPattern("begin");
const MarkerPattern endPattern("end");
const MarkerPattern elsePattern("else");

QString clientTr(const char* text)
{
    return QCoreApplication::translate("Client", text);
}

void writeMessage(const QString& text)
{
    messageStream << text;
    messageStream.flush();
}

// The handler is taken back before the static objects, the message stream
// among them, are destroyed: those made earlier are destroyed later.
void sendToolkitMessagesToTheMessageStream()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        writeMessage(qFormatLogMessage(type, context, message) + QLatin1Char('\n'));
    });
    std::atexit([] { qInstallMessageHandler(nullptr); });
}

void useLocaleEncoding()
{
    messageStream.setEncoding(localeEncoding());
    setOutputEncoding(localeEncoding());
}
