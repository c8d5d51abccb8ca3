#include "interpreter/inputblock.h"

#include "common/endofrun.h"
#include "common/localeencoding.h"
#include "common/settings.h"
#include "common/whitespace.h"
#include "interpreter/linereader.h"

InputBlock::InputBlock(const QString& fileName)
    : name(stripWhiteSpace(fileName))
{
    if (name.isEmpty())
        return;
    if (name == QLatin1String("-")) {
        reader = &LineReader::standardInput();
        opened = true;
        return;
    }
    ownReader = std::make_unique<LineReader>(name);
    if (!ownReader->isOpen()) {
        ownReader.reset();
        errorExit(tr("Cannot open file %1!\n").arg(name), 1);
        return;
    }
    if (verbose)
        writeMessage(tr("Opening file %1.\n").arg(name));
    reader = ownReader.get();
    opened = true;
}

InputBlock::~InputBlock() = default;

void InputBlock::announce()
{
    if (opened || name.isEmpty())
        emit fileName(name);
    emit lineNumber(0);
}

bool InputBlock::atEnd() const
{
    return pending.isEmpty() && (!reader || reader->atEnd());
}

QString InputBlock::readLine()
{
    if (atEnd())
        return QString();
    if (!pending.isEmpty())
        return pending.takeLast();
    QString line = fromLocaleBytes(reader->readLine());
    if (line.isNull())
        line = QLatin1String("");
    ++lineNo;
    emit lineNumber(lineNo);
    return line;
}

QStringList InputBlock::readCommandBlock()
{
    QStringList lines;
    int depth = 0;
    while (!atEnd()) {
        const QString line = readLine();
        if (beginPattern.exactMatch(line))
            ++depth;
        else if (endPattern.exactMatch(line))
            --depth;
        lines.append(line);
        if (depth == 0)
            break;
    }
    return lines;
}

void InputBlock::unreadLine(const QString& line)
{
    pending.append(line);
}

void InputBlock::insertLines(const QStringList& lines)
{
    // Room for all the lines in one step, and in proportion to what the list
    // holds, so that a function body takes no more room than it needs and a
    // loop putting its body back again and again still appends in constant
    // time.
    const qsizetype needed = pending.size() + lines.size();
    if (needed > pending.capacity())
        pending.reserve(qMax(needed, 2 * pending.capacity()));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        pending.append(*line);
}

int InputBlock::currentLineNumber() const
{
    return lineNo;
}

QString InputBlock::currentFileName() const
{
    return name;
}

QStringList InputBlock::pendingLines() const
{
    return QStringList(pending.crbegin(), pending.crend());
}

void InputBlock::releaseUnusedRoom()
{
    // Only when the room is several times what is held, so that a block that
    // keeps putting lines back is not made to grow again every time.
    if (pending.capacity() > 4 * pending.size())
        pending.squeeze();
}
