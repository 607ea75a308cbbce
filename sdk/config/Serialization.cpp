/*
 * Gathers the serialization extensions, their converters and the helper checks that the JSON
 * templates rely on. Extensions are created on first use and their converters joined into one
 * list, which is then searched by type with the answers remembered. Both lists are function-local
 * statics, so they are built once and an extension class registered afterwards is not picked up.
 * The helpers at the end turn JSON numbers into integers without wrapping and check a "$type" name
 * before an object is created from it.
 */
#include "sdk/config/Serialization.h"

#include <mutex>

#include "engine/Console.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/core/foundation/Format.h"

namespace Zephyr::Sdk::Configuration {

using Foundation::Format;
using Foundation::ReflectionUtility;
using Foundation::TypeInfo;

bool BuiltInSerializationRules::CanSerialize(const MemberType& t) const {
  return !t.IsEngineObject && !t.IsUnsupportedEngineValue && !t.IsDictionaryWithNonTextKey;
}

// The class-reference converter goes last: FindConverter takes the first match, so a custom
// converter for the same type wins.
std::optional<std::vector<std::shared_ptr<IJsonConverter>>> BuiltInSerializationRules::CreateConverters() const {
  std::vector<std::shared_ptr<IJsonConverter>> out = CustomConverters::All();
  out.push_back(std::make_shared<TypeJsonConverter>());
  return out;
}

const std::vector<std::shared_ptr<IConfigSerializationExtension>>& SerializationExtensions::Extensions() {
  static const std::vector<std::shared_ptr<IConfigSerializationExtension>> extensions = [] {
    // Must run before the lookup below, which finds only classes already registered.
    RegisterConfigurationTypes();
    std::vector<std::shared_ptr<IConfigSerializationExtension>> out;
    for (const TypeInfo* type : ReflectionUtility::GetImplementingTypes<IConfigSerializationExtension>()) {
      try {
        out.push_back(ReflectionUtility::SharedInstanceAs<IConfigSerializationExtension>(*type));
      } catch (...) {
        engine::Console::Log(Format("Failed to create instance of {0}: {1}", type->FullName(),
                                    Foundation::ExceptionMessage(std::current_exception())));
      }
    }
    return out;
  }();
  return extensions;
}

// Keeps the order of the extensions, so an earlier extension's converter takes precedence. One
// that throws is logged and adds nothing.
const std::vector<std::shared_ptr<IJsonConverter>>& SerializationExtensions::JsonConverters() {
  static const std::vector<std::shared_ptr<IJsonConverter>> converters = [] {
    std::vector<std::shared_ptr<IJsonConverter>> out;
    for (const auto& e : Extensions()) {
      std::optional<std::vector<std::shared_ptr<IJsonConverter>>> list;
      try {
        list = e->CreateConverters();
      } catch (...) {
        engine::Console::LogUnknownException();
      }
      if (list) out.insert(out.end(), list->begin(), list->end());
    }
    return out;
  }();
  return converters;
}

// One acceptance is enough, so an extension can widen the supported types but cannot veto what
// another accepts.
bool SerializationExtensions::IsTypeSupported(const MemberType& memberType) {
  for (const auto& e : Extensions()) {
    try {
      if (e->CanSerialize(memberType)) return true;
    } catch (...) {
    }
  }
  return false;
}

const IJsonConverter* ConfigSerializerSettings::FindConverter(std::type_index type) {
  static std::mutex mutex;
  static std::unordered_map<std::type_index, const IJsonConverter*> cache;
  // Fetched before locking, so the first call does not run the extensions' code under the mutex.
  // The static list keeps the converters alive, which lets the cache hold raw pointers.
  const auto& converters = SerializationExtensions::JsonConverters();
  std::lock_guard lock(mutex);
  if (auto it = cache.find(type); it != cache.end()) return it->second;
  const IJsonConverter* found = nullptr;
  for (const auto& c : converters)
    if (c->CanConvert(type)) {
      found = c.get();
      break;
    }
  // A miss is stored too, as null, so types without a converter are searched only once.
  cache.emplace(type, found);
  return found;
}

void ConfigSerializerSettings::HandleSerializationError(std::string_view owner, std::string_view member,
                                                        const std::exception_ptr& error) {
  engine::Console::LogWarning(Format("Config member '{0}' of {1} was not read and keeps its value: {2}", member, owner,
                                     Foundation::ExceptionMessage(error)));
}

namespace detail {

void ThrowKind(std::string_view expected, const Json& got) {
  throw JsonSerializationException(Format("Expected {0}, got {1}.", expected, got.type_name()));
}

std::optional<std::int64_t> WholeNumber(const Json& j) {
  // Tested first because is_number_integer is also true for unsigned values, and reading a large
  // one as signed would wrap.
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (j.is_number_integer()) return j.get<std::int64_t>();
  if (j.is_number_float()) {
    double d = j.get<double>();
    // 3.0 gives 3, while 3.5 and NaN fail the trunc test. The bounds lie just inside the int64
    // range, since casting a double outside it is undefined; infinity is stopped here as well.
    if (std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

// Unsigned values skip WholeNumber, which would refuse those above the int64 maximum. Of the rest,
// 5.0 gives 5 and -1 gives none.
std::optional<std::uint64_t> WholeUnsigned(const Json& j) {
  if (j.is_number_unsigned()) return j.get<std::uint64_t>();
  auto s = WholeNumber(j);
  if (!s || *s < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*s);
}

// The facet check matters to the caller: JsonRule<std::shared_ptr<V>>::Read uses the facet of the
// returned class without testing it for null.
const TypeInfo& ResolveTypeName(const Json& typeName, std::type_index declared) {
  std::string declaredName = ReflectionUtility::FullNameOf(declared);
  if (!typeName.is_string()) throw JsonSerializationException("\"$type\" must be a class name.");
  std::string name = typeName.get<std::string>();
  const TypeInfo* info = ReflectionUtility::GetType(name);
  // Data never chooses an arbitrary class: only a registered, creatable class
  // of the declared type with a JSON form.
  if (info == nullptr || !info->IsAssignableTo(declared) || info->IsAbstract() || !info->HasDefaultConstructor() ||
      info->GetFacet<JsonContractFacet>() == nullptr)
    throw JsonSerializationException(
        Format("\"$type\" '{0}' is not a registered class derived from {1}.", name, declaredName));
  return *info;
}

}  // namespace detail
}  // namespace Zephyr::Sdk::Configuration
