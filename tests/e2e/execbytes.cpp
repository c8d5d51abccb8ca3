// exec-bytes: starts a program with arguments that need not be text. A test
// process can only hand UTF-8 text to the programs it starts, so each word of
// this program's own command line is hex-encoded bytes: the program to run,
// then its arguments, which it gets exactly as decoded.

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decode(const char* hex, std::string& bytes)
{
    for (; hex[0] != '\0'; hex += 2) {
        const int high = hexDigit(hex[0]);
        const int low = hex[1] == '\0' ? -1 : hexDigit(hex[1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> words(static_cast<std::size_t>(argc > 1 ? argc - 1 : 0));
    for (int i = 1; i < argc; ++i) {
        if (!decode(argv[i], words[static_cast<std::size_t>(i - 1)])) {
            std::fprintf(stderr, "exec-bytes: not hex-encoded bytes: %s\n", argv[i]);
            return 127;
        }
    }
    if (words.empty()) {
        std::fprintf(stderr, "usage: exec-bytes <hex program> [<hex argument> ...]\n");
        return 127;
    }
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    ::execv(pointers.front(), pointers.data());
    std::perror("exec-bytes");
    return 127;
}
