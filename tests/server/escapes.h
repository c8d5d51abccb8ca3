#pragma once

#include <QByteArray>

// Turns C-like escapes into the bytes they stand for: \r \n \t \\ and \xHH
// (exactly two hex digits). A backslash that starts no such escape is kept
// as it is, so that any text can still be written.
QByteArray unescape(const QByteArray& text);
