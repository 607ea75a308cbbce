/*
 * Turns type information into short readable names: ShortTypeName demangles the name and hands it
 * to StripNamespaces, which makes one pass over the characters. Each name part collects in a token
 * that "::" discards and a delimiter or the end writes out.
 */
#include "engine/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

// "Core::Services::ServiceInventory" -> "ServiceInventory";
// "Core::ObservableData<Core::X>" -> "ObservableData<X>" (namespaces dropped inside too).
std::string StripNamespaces(std::string_view qualified) {
  std::string out;
  std::string token;
  constexpr std::string_view kAnonymous = "(anonymous namespace)";
  for (std::size_t i = 0; i < qualified.size(); ++i) {
    // Its space would otherwise split it into a bogus "(anonymous" prefix.
    if (qualified.substr(i, kAnonymous.size()) == kAnonymous) {
      i += kAnonymous.size() - 1;
      continue;
    }
    char c = qualified[i];
    // In "a::B<c::D>" the "a" and "c" are discarded here, while "B" and "D" reach the output.
    if (c == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
      token.clear();
      ++i;
      continue;
    }
    if (c == '<' || c == '>' || c == ',' || c == ' ' || c == '*' || c == '&') {
      out += token;
      out += c;
      token.clear();
      continue;
    }
    token += c;
  }
  out += token;
  return out;
}

std::string ShortTypeName(const std::type_info& info) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                   std::free);
  return StripNamespaces(status == 0 && demangled ? demangled.get() : info.name());
}

}  // namespace engine
