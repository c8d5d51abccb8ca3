# Writes HEADER, which defines usageText: the comment lines at the top of
# SOURCE, without their "// " marks.
file(READ "${SOURCE}" source)
string(REGEX MATCH "^(//[^\n]*\n)+" comment "${source}")
string(REGEX REPLACE "(^|\n)// ?" "\\1" text "${comment}")
file(WRITE "${HEADER}" "#pragma once\n\n// Made from the top comment of main.cpp.\ninline constexpr char usageText[] = R\"usage(${text})usage\";\n")
