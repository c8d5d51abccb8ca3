#pragma once

// The environment variable whose value the test server reads as more options
// after its command line's own, so that a test can reach a server that drav
// starts with only "-q -S <port>". Blanks separate the words and double quotes
// group them (QProcess::splitCommand).
inline constexpr char extraOptionsVariable[] = "RUZO_TEST_SERVER_OPTIONS";
