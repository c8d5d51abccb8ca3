#pragma once

#include <QRegExp>
#include <QString>

// The text with every match of the expression replaced, matches taken from
// left to right without overlap. An empty match is replaced too, and the
// search then goes on one character further; "^" matches only at the start.
// In the replacement, a backslash and a digit N from 1 to 9 stand for what
// group N captured, when the expression has at least N groups; "\10" is group
// 1 and a "0". Every other character, other backslashes included, is copied.
QString replaceMatches(const QRegExp& expression, const QString& text, const QString& replacement);
