#pragma once

#include <cstddef>
#include <string>

namespace e2e {

// How often the part stands in the text, without overlaps: a message that
// must be said once is told apart from one said twice.
std::size_t occurrences(const std::string& text, const std::string& part);

} // namespace e2e
