/*
 * Counts matches by searching again just past the end of each match found.
 */
#include "occurrences.h"

namespace e2e {

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Restarting at at + part.size() skips overlaps: "aa" counts once in "aaa", since the next
    // search starts at 2.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace e2e
