#pragma once

#include <QString>

// The help summary: banner with version and date, calling sequence, options
// and client commands, every description starting in the 30th column.
QString usageText();

// The value of a version-control keyword text such as "$Revision: 3.5 $".
QString rcsValue(const QString& keywordText);

// Sets programVersion and programDate from the program's keyword texts.
void setVersionStrings();
