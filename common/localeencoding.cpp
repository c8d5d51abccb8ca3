/*
 * Chooses UTF-8 or Latin-1 from the locale's codeset and converts bytes and text with it, asking
 * the locale again on every call.
 */
#include "common/localeencoding.h"

#include <cstring>
#include <langinfo.h>

QStringConverter::Encoding localeEncoding()
{
    const char* codeset = nl_langinfo(CODESET);
    // Only these two spellings count as UTF-8; any other codeset, or none, falls back to Latin-1.
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        return QStringConverter::Utf8;
    return QStringConverter::Latin1;
}

QString fromLocaleBytes(const QByteArray& bytes)
{
    if (localeEncoding() == QStringConverter::Utf8)
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray toLocaleBytes(const QString& text)
{
    if (localeEncoding() == QStringConverter::Utf8)
        return text.toUtf8();
    return text.toLatin1();
}
