// exec-bytes: starts a program with arguments that need not be text. A test
// process can only hand UTF-8 text to the programs it starts, so each word of
// this program's own command line is hex-encoded bytes: the program to run,
// then its arguments, which it gets exactly as decoded.

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: exec-bytes <hex program> [<hex argument> ...]\n");
        return 127;
    }
    QList<QByteArray> words;
    for (int i = 1; i < argc; ++i)
        words.append(QByteArray::fromHex(argv[i]));
    std::vector<char*> pointers;
    for (QByteArray& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    ::execv(pointers.front(), pointers.data());
    std::perror("exec-bytes");
    return 127;
}
