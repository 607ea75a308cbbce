/*
 * Holds the class entries and answers lookups, casts, discovery and creation from them.
 * Registration appends an entry and indexes it by name and type under the exclusive lock, while
 * lookups take the shared lock briefly and return pointers that stay valid because entries are not
 * removed. Casts and ancestry checks climb from entry to entry through the listed bases. Discovery
 * filters a snapshot of the entries, and creation picks a constructor by its argument types.
 */
#include "sdk/core/foundation/ReflectionUtility.h"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "sdk/core/foundation/Format.h"

namespace Zephyr::Sdk::Foundation {
namespace {

// The deque owns the entries and the maps hold plain pointers into it. Transparent comparison lets
// the name maps be searched by string_view without building a string.
struct Registry {
  std::shared_mutex mutex;
  std::deque<std::unique_ptr<TypeInfo>> types;  // registration order; entries never move
  std::map<std::string, TypeInfo*, std::less<>> byName;
  std::map<std::string, TypeInfo*, std::less<>> byFormerName;
  std::unordered_map<std::type_index, TypeInfo*> byType;
  // Separate from the registry lock, so a constructor that runs while this one is held can still
  // look classes up.
  std::mutex sharedMutex;
  std::unordered_map<const TypeInfo*, std::shared_ptr<void>> shared;
};

Registry& R() {
  static Registry* r = new Registry();  // read by plug-ins that may outlive statics
  return *r;
}

const TypeInfo* FindByType(std::type_index t) {
  auto& r = R();
  std::shared_lock lock(r.mutex);
  auto it = r.byType.find(t);
  return it == r.byType.end() ? nullptr : it->second;
}

}  // namespace

// "Zephyr.Sdk.Logging.ConsoleLogOutput" gets the short name "ConsoleLogOutput"; a name without a
// dot is its own short name.
TypeInfo::TypeInfo(std::string fullName, std::type_index type) : fullName_(std::move(fullName)), type_(type) {
  auto dot = fullName_.rfind('.');
  name_ = dot == std::string::npos ? fullName_ : fullName_.substr(dot + 1);
}

bool TypeInfo::HasDefaultConstructor() const {
  for (auto& c : constructors_)
    if (c.Parameters.empty()) return true;
  return false;
}

// Depth-first search. A directly listed base matches even when it has no entry of its own, but
// only registered bases can lead further up. The b != this test stops endless recursion when a
// class lists itself as a base.
bool TypeInfo::IsAssignableTo(std::type_index target) const {
  if (target == type_) return true;
  for (auto base : bases_) {
    if (base == target) return true;
    if (const TypeInfo* b = FindByType(base); b && b != this && b->IsAssignableTo(target)) return true;
  }
  return false;
}

// A void pointer carries no type, and a base may sit at another address inside the object. Each
// step therefore applies the upcast stored at the same index as the base, and the next entry
// receives a pointer to its own class. The result shares ownership with the instance.
std::shared_ptr<void> TypeInfo::CastTo(const std::shared_ptr<void>& instance, std::type_index target) const {
  if (!instance) return nullptr;
  if (target == type_) return instance;
  for (std::size_t i = 0; i < bases_.size(); ++i) {
    if (bases_[i] == target) return upcasts_[i](instance);
    if (const TypeInfo* b = FindByType(bases_[i]); b && b != this && b->IsAssignableTo(target))
      return b->CastTo(upcasts_[i](instance), target);
  }
  return nullptr;
}

// The name is checked before the type, so a name already taken yields that entry even if it
// belongs to another class.
TypeInfo& ReflectionUtility::Add(std::string fullName, std::type_index type, bool& created) {
  auto& r = R();
  std::unique_lock lock(r.mutex);
  if (auto it = r.byName.find(fullName); it != r.byName.end()) {
    created = false;
    return *it->second;
  }
  if (auto it = r.byType.find(type); it != r.byType.end()) {
    created = false;
    return *it->second;
  }
  // Copies the name, since the index below still needs it and then takes it by move.
  r.types.push_back(std::make_unique<TypeInfo>(fullName, type));
  TypeInfo* info = r.types.back().get();
  r.byName.emplace(std::move(fullName), info);
  r.byType.emplace(type, info);
  created = true;
  return *info;
}

void ReflectionUtility::AddFormerName(TypeInfo& info, std::string name) {
  auto& r = R();
  std::unique_lock lock(r.mutex);
  info.formerNames_.push_back(name);
  r.byFormerName.emplace(std::move(name), &info);  // the first class to claim a former name keeps it
}

namespace {
struct GenericTag {};
}  // namespace

// Definitions all carry the GenericTag type and stay out of byType, so they are found by name and
// told apart by address.
TypeInfo& ReflectionUtility::RegisterGenericDefinition(std::string fullName) {
  auto& r = R();
  {
    std::shared_lock lock(r.mutex);
    if (auto it = r.byName.find(fullName); it != r.byName.end()) return *it->second;
  }
  // Each definition needs a distinct type key; its entry's address serves.
  auto holder = std::make_unique<TypeInfo>(fullName, typeid(GenericTag));
  std::unique_lock lock(r.mutex);
  // Looked up again because another thread may have added the name between the two locks.
  if (auto it = r.byName.find(fullName); it != r.byName.end()) return *it->second;
  holder->abstract_ = true;
  holder->interface_ = true;
  holder->genericDefinitionMark_ = true;
  r.types.push_back(std::move(holder));
  TypeInfo* info = r.types.back().get();
  r.byName.emplace(std::move(fullName), info);
  return *info;
}

// Current names win over former ones, so a new class can reuse a name that another class gave up.
const TypeInfo* ReflectionUtility::GetType(std::string_view fullName) {
  auto& r = R();
  std::shared_lock lock(r.mutex);
  if (auto it = r.byName.find(fullName); it != r.byName.end()) return it->second;
  if (auto it = r.byFormerName.find(fullName); it != r.byFormerName.end()) return it->second;
  return nullptr;
}

const TypeInfo* ReflectionUtility::GetType(std::type_index type) { return FindByType(type); }

// An unregistered a::B comes out as "a.B". If demangling fails, the raw type name goes through the
// same replacement.
std::string ReflectionUtility::FullNameOf(std::type_index type) {
  if (const TypeInfo* t = FindByType(type)) return t->FullName();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && d ? d.get() : type.name();
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Returns a copy so that callers walk it without the lock; the ancestry checks they make take that
// lock themselves.
std::vector<const TypeInfo*> ReflectionUtility::Types() {
  auto& r = R();
  std::shared_lock lock(r.mutex);
  std::vector<const TypeInfo*> out;
  out.reserve(r.types.size());
  for (auto& t : r.types) out.push_back(t.get());
  return out;
}

std::vector<const TypeInfo*> ReflectionUtility::GetImplementingTypes(std::type_index base, TypeFilters filter) {
  std::vector<const TypeInfo*> out;
  for (const TypeInfo* t : Types())
    if (!t->IsGenericDefinition() && t->IsAssignableTo(base) && Passes(*t, filter)) out.push_back(t);
  return out;
}

// Unlike the type_index overload, this one accepts a generic definition as base and then finds the
// classes that instantiate it.
std::vector<const TypeInfo*> ReflectionUtility::GetImplementingTypes(const TypeInfo& base, TypeFilters filter) {
  std::vector<const TypeInfo*> out;
  for (const TypeInfo* t : Types())
    if (!t->IsGenericDefinition() && (t == &base || InheritsOrImplements(t, &base)) && Passes(*t, filter))
      out.push_back(t);
  return out;
}

// A generic definition cannot be matched by type, so the entry's own definition is compared first,
// then those of its registered bases, recursively.
bool ReflectionUtility::InheritsOrImplements(const TypeInfo* type, const TypeInfo* base) {
  if (type == nullptr || base == nullptr) return false;
  if (!base->IsGenericDefinition()) return type->IsAssignableTo(base->Type());
  if (type->GenericDefinition() == base) return true;
  for (auto b : type->DirectBases())
    if (const TypeInfo* bi = FindByType(b); bi && bi != type && InheritsOrImplements(bi, base)) return true;
  return false;
}

// Types must be identical, with no conversions: an int argument does not fit a double parameter.
// The first match in registration order wins. The pointer returned addresses the class itself, so
// it needs CastTo before use as a base.
std::shared_ptr<void> ReflectionUtility::CreateInstance(const TypeInfo& type, std::span<const std::any> args) {
  for (const ConstructorInfo& c : type.Constructors()) {
    if (c.Parameters.size() != args.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < args.size() && match; ++i) match = std::type_index(args[i].type()) == c.Parameters[i];
    if (match) return c.Invoke(args);
  }
  throw MissingConstructorException(Format("Constructor on type '{0}' not found.", type.FullName()));
}

std::shared_ptr<void> ReflectionUtility::SharedInstance(const TypeInfo& type) {
  auto& r = R();
  // Held during creation too, so two threads asking at once cannot build two objects.
  std::lock_guard lock(r.sharedMutex);
  if (auto it = r.shared.find(&type); it != r.shared.end()) return it->second;
  auto obj = CreateInstance(type);
  r.shared.emplace(&type, obj);
  return obj;
}

}  // namespace Zephyr::Sdk::Foundation
