#pragma once
// Blank text: empty or made only of white space (the Unicode white-space
// characters, read from UTF-8), as keys of remote values are judged.

#include <string_view>

namespace Core::Remote {

bool IsBlank(std::string_view text);

}  // namespace Core::Remote
