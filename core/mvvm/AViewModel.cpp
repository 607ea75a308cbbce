/*
 * Keeps a view model's properties in a list scanned by name; lookups hand back untyped pointers
 * that the header's templates cast.
 */
#include "core/mvvm/AViewModel.h"

namespace Core::MVVM {

void AViewModel::Register(std::string name, std::type_index type, void* direct, std::function<void*()> get) {
  for (auto& p : properties_) {
    if (p.name == name) {
      // Overwriting in place keeps names unique, so a derived constructor, running after its
      // base's, wins.
      p.type = type;
      p.direct = direct;
      p.get = std::move(get);
      return;
    }
  }
  properties_.push_back(Property{std::move(name), type, direct, std::move(get)});
}

const AViewModel::Property* AViewModel::Find(std::string_view key) const {
  for (const auto& p : properties_)
    if (p.name == key) return &p;
  return nullptr;
}

void* AViewModel::Lookup(std::string_view key, std::type_index type, std::string (*kindText)()) {
  const Property* p = Find(key);
  if (p == nullptr) {
    engine::Console::LogWarning(kindText() + " " + std::string(key) + " in " + std::string(TypeName()) +
                                    " not found (Property required)",
                                this);
    return nullptr;
  }
  // Callers static_cast the result, so only an exact type match may pass.
  if (p->type != type) return nullptr;
  return p->get ? p->get() : p->direct;
}

}  // namespace Core::MVVM
