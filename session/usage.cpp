/*
 * Builds the help text from two tables of translatable lines and fills programVersion and
 * programDate from keyword strings of the form "$Keyword: value $". rcsValue takes the value out
 * of such a string; setVersionStrings uses the name tag and falls back to the revision when the
 * name is empty.
 */
#include "session/usage.h"

#include "common/settings.h"
#include "common/whitespace.h"

QString usageText()
{
    // QT_TRANSLATE_NOOP only marks each line for extraction under the "Client" context and leaves
    // the source text as it is. The translation is asked for in clientTr when the text is built,
    // so the tables can stay static.
    static const char* const optionLines[] = {
        QT_TRANSLATE_NOOP("Client", "        -d                   Generate debugging output\n"),
        QT_TRANSLATE_NOOP("Client", "        -e                   Continue with input processing after errors\n"),
        QT_TRANSLATE_NOOP("Client", "        -h                   Display this help summary\n"),
        QT_TRANSLATE_NOOP("Client", "        -i                   Interactive mode\n"),
        QT_TRANSLATE_NOOP("Client", "        -l                   Launch ruzo\n"),
        QT_TRANSLATE_NOOP("Client", "        -L <progname>        Launch ruzo using specified program name\n"),
        QT_TRANSLATE_NOOP("Client", "        -o <outputfile>      Send the standard output to this file.\n"),
        QT_TRANSLATE_NOOP("Client", "        -p <port>            Port used by ruzo server\n"),
        QT_TRANSLATE_NOOP("Client", "        -q                   Quit after all input files are processed\n"),
        QT_TRANSLATE_NOOP("Client", "        -s <server>          Name or IP of host running ruzo server\n"),
        QT_TRANSLATE_NOOP("Client", "        -v                   Generate verbose output\n"),
    };
    static const char* const commandLines[] = {
        QT_TRANSLATE_NOOP("Client", " !begin                      Begin of a command block\n"),
        QT_TRANSLATE_NOOP("Client", " !call <fct> [args...]       Call a function\n"),
        QT_TRANSLATE_NOOP("Client", " !delete <var> [<var> ...]   Delete topmost instance of variable(s)\n"),
        QT_TRANSLATE_NOOP("Client", " !end                        End of a command block\n"),
        QT_TRANSLATE_NOOP("Client", " !else                       Else clause - only valid after !if... command\n"),
        QT_TRANSLATE_NOOP("Client", " !exit [<status>]            Terminate Drav with optional exit status\n"),
        QT_TRANSLATE_NOOP("Client", " !for <var> <v1> <v2> [inc]  Run for-loop on next command\n"),
        QT_TRANSLATE_NOOP("Client", " !foreach <var> <v1> <v2> .. Run foreach-loop on next command\n"),
        QT_TRANSLATE_NOOP("Client", " !function <fct> [arg ...]   Function definition\n"),
        QT_TRANSLATE_NOOP("Client", " !if <v1> [<comp> <v2>]      Conditional execution of next command\n"),
        QT_TRANSLATE_NOOP("Client", " !iferror                    Execute next command only if an error occurred\n"),
        QT_TRANSLATE_NOOP("Client", " !include <file>             Include specified command file\n"),
        QT_TRANSLATE_NOOP("Client", " !new <variable>=<value>     Create new instance of a variable\n"),
        QT_TRANSLATE_NOOP("Client", " !print <text>               Print text to standard output\n"),
        QT_TRANSLATE_NOOP("Client", " !prompt <text>              Prompt and wait for user input\n"),
        QT_TRANSLATE_NOOP("Client", " !replace <var> <rexp> <rpl> Replace all <rexp> by <rpl> in variable <var>\n"),
        QT_TRANSLATE_NOOP("Client", " !return                     Return from a function before reaching its end\n"),
        QT_TRANSLATE_NOOP("Client", " !set <variable>=<value>     Set value of topmost instance of variable\n"),
        QT_TRANSLATE_NOOP("Client", " !show [funct|var|stack]     Display current function, variables, or call stack\n"),
        QT_TRANSLATE_NOOP("Client", " !wait <seconds>             Pause for the specified number of seconds\n"),
        QT_TRANSLATE_NOOP("Client", " !while <v1> [<comp> <v2>]   Repeat next command while condition holds\n"),
    };

    // programVersion and programDate are filled by setVersionStrings, which main runs before the
    // options are read, so an -h already finds them set.
    QString text = clientTr("Drav - Scripted command client for Ruzo servers (%1)  -  "
                            "by the drav developers, %2\n\n")
                       .arg(programVersion, programDate);
    text += clientTr("Calling sequence:  drav [options] [file|varspec ...]\n\n");
    text += clientTr("Command line options:\n");
    for (const char* line : optionLines)
        text += clientTr(line);
    text += QLatin1Char('\n');
    text += clientTr("Client commands:\n");
    for (const char* line : commandLines)
        text += clientTr(line);
    text += QLatin1Char('\n');
    return text;
}

QString rcsValue(const QString& keywordText)
{
    // A string that does not both start and end with '$' comes back unchanged.
    if (!keywordText.startsWith(QLatin1Char('$')) || !keywordText.endsWith(QLatin1Char('$')))
        return keywordText;
    const qsizetype colon = keywordText.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return keywordText.mid(1, keywordText.size() - 2);
    // For "$Name:  $" (size 9, colon at 5), mid(6, 2) takes the two spaces, and stripping leaves
    // an empty value.
    return stripWhiteSpace(keywordText.mid(colon + 1, keywordText.size() - colon - 2));
}

void setVersionStrings()
{
    QString tag = QStringLiteral("$Name:  $");
    // Underscores become dots before the value is taken, so a tag written with underscores reads
    // as a dotted version.
    tag.replace(QLatin1Char('_'), QLatin1Char('.'));
    programVersion = rcsValue(tag);
    // An empty name, as in the tag above, makes the revision's value the version.
    if (programVersion.isEmpty())
        programVersion = rcsValue(QStringLiteral("$Revision: 3.5 $"));
    programDate = rcsValue(QStringLiteral("$Date: 2003/06/16 06:18:30 $"));
}
