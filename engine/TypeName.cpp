#include "engine/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

// "Core::Services::ServiceInventory" -> "ServiceInventory";
// "Core::ObservableData<int>" -> "ObservableData<int>" (namespaces dropped inside too).
std::string ShortTypeName(const std::type_info& info) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string full = status == 0 && demangled ? demangled.get() : info.name();
  std::string out;
  std::string token;
  for (char c : full) {
    if (c == ':') {
      token.clear();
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

}  // namespace engine
