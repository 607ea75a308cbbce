#pragma once
// How config classes are read from and written to JSON.
//
// A class lists the members of its JSON form; being listed replaces the
// visibility and mark rules of a reflecting serializer:
//
//   struct StackTraceOptions {
//     LogLevels LogLevelsWithStackTrace = LogLevels::Warning | LogLevels::Error;
//     bool EnableFileInfo = true;
//     static void DescribeMembers(MemberList<StackTraceOptions>& m) {
//       m.Field("LogLevelsWithStackTrace", &StackTraceOptions::LogLevelsWithStackTrace);
//       m.Field("EnableFileInfo", &StackTraceOptions::EnableFileInfo);
//     }
//   };
//
// Reading fills an existing object member by member: a member absent from the
// JSON keeps its value; a member whose value is wrong keeps its value, a warning
// is logged and reading goes on. Nested objects are filled in place, lists get the
// JSON's elements appended after their defaults, arrays (Replace), maps and sets
// are replaced. Enumerations are written as numbers and read from numbers or
// names. A polymorphic member (std::shared_ptr<Base>) carries "$type" when its
// class is not the declared one; data may only name a registered class derived
// from the declared type (see RegisterSerializable).

#include <cctype>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sdk/config/Converters.h"
#include "sdk/config/EngineValueTypes.h"
#include "sdk/config/Json.h"
#include "sdk/core/foundation/Exceptions.h"
#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Configuration {

// A value in the JSON does not fit its member.
class JsonSerializationException : public Foundation::SdkException {
 public:
  using SdkException::SdkException;
  std::string_view TypeName() const override { return "JsonSerializationException"; }
};

// What the member rules and the serialization extensions know of a member's type.
struct MemberType {
  std::type_index Type;
  std::string Name;
  bool IsEngineObject = false;
  bool IsUnsupportedEngineValue = false;  // gradient, curve, layer mask
  bool IsDictionaryWithNonTextKey = false;
};

template <class V>
MemberType MemberTypeOf() {
  return MemberType{typeid(V), Foundation::ReflectionUtility::FullNameOf(typeid(V)), IsEngineObjectType<V>::value,
                    IsUnsupportedEngineValue<V>::value, IsDictionaryWithNonTextKey<V>::value};
}

// Names of an enumeration's values, for reading a name. Specialise with
//   static constexpr bool kFlags = ...;  (comma-separated names combine)
//   static std::span<const std::pair<std::string_view, E>> Values();
template <class E>
struct EnumNames {
  static constexpr bool kDefined = false;
};

enum class CollectionHandling { Default, Replace };
struct MemberOptions {
  // Replace: an array member (the JSON replaces the default elements).
  CollectionHandling Collection = CollectionHandling::Default;
};

// Plug-in point: decides which member types a config's JSON form can hold and
// adds value converters.
class IConfigSerializationExtension {
 public:
  virtual ~IConfigSerializationExtension() = default;
  virtual bool CanSerialize(const MemberType& memberType) const = 0;
  // None adds nothing.
  virtual std::optional<std::vector<std::shared_ptr<IJsonConverter>>> CreateConverters() const = 0;
};

// The system's only extension: no engine objects, gradients, curves or layer
// masks, no dictionaries with keys that are not text; the custom converters and
// the class-reference converter.
class BuiltInSerializationRules final : public IConfigSerializationExtension {
 public:
  bool CanSerialize(const MemberType& memberType) const override;
  std::optional<std::vector<std::shared_ptr<IJsonConverter>>> CreateConverters() const override;
};

class SerializationExtensions {
 public:
  // Every registered extension class, created once (a class that cannot be
  // created is reported and left out).
  static const std::vector<std::shared_ptr<IConfigSerializationExtension>>& Extensions();
  static const std::vector<std::shared_ptr<IJsonConverter>>& JsonConverters();
  // True when an extension accepts the type; one that throws counts as no.
  static bool IsTypeSupported(const MemberType& memberType);
};

// The settings every config read and write uses: converters and error handling.
class ConfigSerializerSettings {
 public:
  // The first converter that converts the type, or none.
  static const IJsonConverter* FindConverter(std::type_index type);
  // A failing member: logged as a warning, skipped, its value kept.
  static void HandleSerializationError(std::string_view owner, std::string_view member, const std::exception_ptr& error);
};

template <class Owner>
class MemberList;

template <class T>
concept DescribedClass = std::is_class_v<T> && requires(MemberList<T>& m) { T::DescribeMembers(m); };

template <class Owner>
struct MemberDescriptor {
  std::string Name;
  MemberType Type;
  std::function<void(const Owner&, Json&)> Write;
  std::function<void(const Json&, Owner&)> Read;
};

// The JSON rules of one value type; see the specialisations below.
template <class V, class Enable = void>
struct JsonRule {
  static constexpr bool kDefined = false;
};

template <class V>
constexpr bool HasJsonRule = JsonRule<V>::kDefined;

// Converter first (extensions may take over any type), then the built-in rule.
template <class V>
Json WriteValue(const V& value) {
  if (const IJsonConverter* c = ConfigSerializerSettings::FindConverter(typeid(V))) return c->Write(&value);
  if constexpr (HasJsonRule<V>) {
    return JsonRule<V>::Write(value);
  } else {
    throw JsonSerializationException("No JSON form for type " + Foundation::ReflectionUtility::FullNameOf(typeid(V)) + ".");
  }
}

template <class V>
void ReadValue(const Json& json, V& value) {
  if (const IJsonConverter* c = ConfigSerializerSettings::FindConverter(typeid(V))) {
    c->Read(json, &value);
    return;
  }
  if constexpr (HasJsonRule<V>) {
    JsonRule<V>::Read(json, value);
  } else {
    throw JsonSerializationException("No JSON form for type " + Foundation::ReflectionUtility::FullNameOf(typeid(V)) + ".");
  }
}

template <class Owner>
class MemberList {
 public:
  // A field of the class or of one of its bases.
  template <class V, class C>
    requires std::is_base_of_v<C, Owner>
  MemberList& Field(std::string name, V C::*field, MemberOptions options = {}) {
    MemberDescriptor<Owner> d{std::move(name), MemberTypeOf<V>(), {}, {}};
    d.Write = [field](const Owner& o, Json& out) { out = WriteValue(o.*field); };
    const bool replace = options.Collection == CollectionHandling::Replace;
    d.Read = [field, replace](const Json& j, Owner& o) {
      // Read into a copy so that a failure leaves the member as it was; nested
      // objects still contain their own members' failures (they never throw but for a non-object).
      V copy = o.*field;
      if constexpr (requires { copy.clear(); }) {
        if (replace) copy.clear();
      } else {
        (void)replace;
      }
      ReadValue(j, copy);
      o.*field = std::move(copy);
    };
    members_.push_back(std::move(d));
    return *this;
  }

  // A property with a getter and a setter.
  template <class V>
  MemberList& Property(std::string name, std::function<V(const Owner&)> get, std::function<void(Owner&, V)> set) {
    MemberDescriptor<Owner> d{std::move(name), MemberTypeOf<V>(), {}, {}};
    d.Write = [get](const Owner& o, Json& out) { out = WriteValue(get(o)); };
    d.Read = [get, set](const Json& j, Owner& o) {
      V value = get(o);
      ReadValue(j, value);
      set(o, std::move(value));
    };
    members_.push_back(std::move(d));
    return *this;
  }

  std::vector<MemberDescriptor<Owner>>& Members() { return members_; }

 private:
  std::vector<MemberDescriptor<Owner>> members_;
};

// The members of a class's JSON form, chosen once: members whose type no
// extension supports are left out.
template <DescribedClass T>
const std::vector<MemberDescriptor<T>>& ContractOf() {
  static const std::vector<MemberDescriptor<T>> members = [] {
    std::vector<MemberDescriptor<T>> out;
    try {
      MemberList<T> list;
      T::DescribeMembers(list);
      for (auto& m : list.Members())
        if (SerializationExtensions::IsTypeSupported(m.Type)) out.push_back(std::move(m));
    } catch (...) {
      ConfigSerializerSettings::HandleSerializationError(Foundation::ReflectionUtility::FullNameOf(typeid(T)), "*",
                                                         std::current_exception());
      out.clear();
    }
    return out;
  }();
  return members;
}

// Fills `value` from a JSON object; members absent from it keep their values.
template <DescribedClass T>
void PopulateObject(const Json& json, T& value) {
  if (!json.is_object()) throw JsonSerializationException("Expected a JSON object, got " + std::string(json.type_name()) + ".");
  for (const auto& member : ContractOf<T>()) {
    const Json* v = FindMember(json, member.Name);
    if (v == nullptr) continue;
    try {
      member.Read(*v, value);
    } catch (...) {
      ConfigSerializerSettings::HandleSerializationError(Foundation::ReflectionUtility::FullNameOf(typeid(T)),
                                                         member.Name, std::current_exception());
    }
  }
  if constexpr (requires { value.OnAfterDeserialize(); }) value.OnAfterDeserialize();
}

template <DescribedClass T>
Json WriteObject(const T& value) {
  if constexpr (requires { const_cast<T&>(value).OnBeforeSerialize(); }) const_cast<T&>(value).OnBeforeSerialize();
  Json out = Json::object();
  for (const auto& member : ContractOf<T>()) {
    Json v;
    member.Write(value, v);
    out[member.Name] = std::move(v);
  }
  return out;
}

// What a registered class offers for reading and writing it behind a base pointer.
struct JsonContractFacet {
  std::function<void(const Json&, void* object)> Populate;
  std::function<Json(const void* object)> Write;
};

// Registers a class with its JSON form, so that "$type" may name it and config
// lookups can read it. List the bases a member may declare.
template <DescribedClass T, class... Bases>
Foundation::TypeBuilder<T> RegisterSerializable(std::string fullName) {
  auto builder = Foundation::ReflectionUtility::Register<T, Bases...>(std::move(fullName));
  builder.Facet(JsonContractFacet{[](const Json& j, void* o) { PopulateObject(j, *static_cast<T*>(o)); },
                                  [](const void* o) { return WriteObject(*static_cast<const T*>(o)); }});
  return builder;
}

class ConfigSerializer {
 public:
  template <DescribedClass T>
  static Json Serialize(const T& value) {
    return WriteObject(value);
  }
  template <DescribedClass T>
  static void Populate(const Json& json, T& value) {
    PopulateObject(json, value);
  }
  // A new T with its defaults, filled from the object.
  template <DescribedClass T>
  static T Deserialize(const Json& json) {
    T value{};
    PopulateObject(json, value);
    return value;
  }
};

// --- built-in rules ------------------------------------------------------------

namespace detail {
[[noreturn]] void ThrowKind(std::string_view expected, const Json& got);
std::optional<std::int64_t> WholeNumber(const Json& j);
std::optional<std::uint64_t> WholeUnsigned(const Json& j);
}  // namespace detail

template <>
struct JsonRule<bool> {
  static constexpr bool kDefined = true;
  static Json Write(bool v) { return v; }
  static void Read(const Json& j, bool& v) {
    if (!j.is_boolean()) detail::ThrowKind("a boolean", j);
    v = j.get<bool>();
  }
};

template <class V>
struct JsonRule<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
  static constexpr bool kDefined = true;
  static Json Write(V v) { return v; }
  static void Read(const Json& j, V& v) {
    if constexpr (std::is_signed_v<V>) {
      auto n = detail::WholeNumber(j);
      if (!n || *n < static_cast<std::int64_t>(std::numeric_limits<V>::min()) ||
          *n > static_cast<std::int64_t>(std::numeric_limits<V>::max()))
        detail::ThrowKind("a whole number in range", j);
      v = static_cast<V>(*n);
    } else {
      auto n = detail::WholeUnsigned(j);
      if (!n || *n > static_cast<std::uint64_t>(std::numeric_limits<V>::max()))
        detail::ThrowKind("a whole number in range", j);
      v = static_cast<V>(*n);
    }
  }
};

template <class V>
struct JsonRule<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static constexpr bool kDefined = true;
  static Json Write(V v) { return v; }
  static void Read(const Json& j, V& v) {
    if (!j.is_number()) detail::ThrowKind("a number", j);
    v = static_cast<V>(j.get<double>());
  }
};

template <>
struct JsonRule<std::string> {
  static constexpr bool kDefined = true;
  static Json Write(const std::string& v) { return v; }
  static void Read(const Json& j, std::string& v) {
    if (!j.is_string()) detail::ThrowKind("a string", j);
    v = j.get<std::string>();
  }
};

template <class E>
struct JsonRule<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool kDefined = true;
  using U = std::underlying_type_t<E>;
  static Json Write(E v) { return static_cast<U>(v); }
  static void Read(const Json& j, E& v) {
    if (j.is_number()) {
      U u{};
      JsonRule<U>::Read(j, u);
      v = static_cast<E>(u);
      return;
    }
    if constexpr (requires { EnumNames<E>::Values(); }) {
      if (j.is_string()) {
        if (auto parsed = Parse(j.get<std::string>())) {
          v = *parsed;
          return;
        }
      }
    }
    detail::ThrowKind("an enumeration value", j);
  }

 private:
  static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  }
  static std::optional<E> One(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (auto& [n, value] : EnumNames<E>::Values())
      if (n == name) return value;
    for (auto& [n, value] : EnumNames<E>::Values())
      if (SameName(n, name)) return value;
    return std::nullopt;
  }
  static std::optional<E> Parse(std::string_view text) {
    if constexpr (requires { EnumNames<E>::kFlags; }) {
      if (EnumNames<E>::kFlags) {
        U combined{};
        std::size_t start = 0;
        while (start <= text.size()) {
          std::size_t comma = text.find(',', start);
          auto part = One(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
          if (!part) return std::nullopt;
          combined = static_cast<U>(combined | static_cast<U>(*part));
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
        return static_cast<E>(combined);
      }
    }
    return One(text);
  }
};

template <class V>
struct JsonRule<std::optional<V>> {
  static constexpr bool kDefined = true;
  static Json Write(const std::optional<V>& v) { return v ? WriteValue(*v) : Json(nullptr); }
  static void Read(const Json& j, std::optional<V>& v) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    V value = v.value_or(V{});
    ReadValue(j, value);
    v = std::move(value);
  }
};

// A list: elements are appended after the ones it holds.
template <class V, class A>
struct JsonRule<std::vector<V, A>> {
  static constexpr bool kDefined = true;
  static Json Write(const std::vector<V, A>& v) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(WriteValue(e));
    return out;
  }
  static void Read(const Json& j, std::vector<V, A>& v) {
    if (!j.is_array()) detail::ThrowKind("an array", j);
    for (const auto& e : j) {
      V value{};
      ReadValue(e, value);
      v.push_back(std::move(value));
    }
  }
};

// A set: replaced by exactly the JSON's elements.
template <class V, class C, class A>
struct JsonRule<std::set<V, C, A>> {
  static constexpr bool kDefined = true;
  static Json Write(const std::set<V, C, A>& v) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(WriteValue(e));
    return out;
  }
  static void Read(const Json& j, std::set<V, C, A>& v) {
    if (!j.is_array()) detail::ThrowKind("an array", j);
    std::set<V, C, A> fresh;
    for (const auto& e : j) {
      V value{};
      ReadValue(e, value);
      fresh.insert(std::move(value));
    }
    v = std::move(fresh);
  }
};

// A dictionary with text keys: replaced by exactly the JSON's entries.
template <class Map>
struct TextKeyDictionaryRule {
  static constexpr bool kDefined = true;
  static Json Write(const Map& v) {
    Json out = Json::object();
    for (const auto& [k, e] : v) out[k] = WriteValue(e);
    return out;
  }
  static void Read(const Json& j, Map& v) {
    if (!j.is_object()) detail::ThrowKind("an object", j);
    Map fresh;
    for (auto it = j.begin(); it != j.end(); ++it) {
      typename Map::mapped_type value{};
      ReadValue(it.value(), value);
      fresh[it.key()] = std::move(value);
    }
    v = std::move(fresh);
  }
};
template <class V, class C, class A>
struct JsonRule<std::map<std::string, V, C, A>> : TextKeyDictionaryRule<std::map<std::string, V, C, A>> {};
template <class V, class H, class E, class A>
struct JsonRule<std::unordered_map<std::string, V, H, E, A>>
    : TextKeyDictionaryRule<std::unordered_map<std::string, V, H, E, A>> {};

// A nested object: filled in place.
template <DescribedClass V>
struct JsonRule<V> {
  static constexpr bool kDefined = true;
  static Json Write(const V& v) { return WriteObject(v); }
  static void Read(const Json& j, V& v) { PopulateObject(j, v); }
};

namespace detail {
// The registered class "$type" names, checked against the declared type; throws otherwise.
const Foundation::TypeInfo& ResolveTypeName(const Json& typeName, std::type_index declared);
}  // namespace detail

// A member declared as a (shared) base: "$type" names the class when it differs.
template <class V>
  requires(DescribedClass<V> || std::is_polymorphic_v<V>)
struct JsonRule<std::shared_ptr<V>> {
  static constexpr bool kDefined = true;

  static Json Write(const std::shared_ptr<V>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_polymorphic_v<V>) {
      const V& value = *v;
      std::type_index dynamic = typeid(value);
      if (dynamic != std::type_index(typeid(V))) {
        const Foundation::TypeInfo* info = Foundation::ReflectionUtility::GetType(dynamic);
        const JsonContractFacet* facet = info ? info->GetFacet<JsonContractFacet>() : nullptr;
        if (facet) {
          Json body = facet->Write(dynamic_cast<const void*>(v.get()));
          Json out = Json::object();
          out["$type"] = info->FullName();
          for (auto it = body.begin(); it != body.end(); ++it) out[it.key()] = it.value();
          return out;
        }
      }
    }
    if constexpr (DescribedClass<V>) {
      return WriteObject(*v);
    } else {
      const V& value = *v;
      throw JsonSerializationException("No JSON form for " + Foundation::ReflectionUtility::FullNameOf(typeid(value)) + ".");
    }
  }

  static void Read(const Json& j, std::shared_ptr<V>& v) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!j.is_object()) detail::ThrowKind("an object", j);
    if (const Json* typeName = FindMember(j, "$type")) {
      const Foundation::TypeInfo& info = detail::ResolveTypeName(*typeName, typeid(V));
      auto object = Foundation::ReflectionUtility::CreateInstance(info);
      info.GetFacet<JsonContractFacet>()->Populate(j, object.get());
      v = std::static_pointer_cast<V>(info.CastTo(object, typeid(V)));
      return;
    }
    if (!v) {
      if constexpr (DescribedClass<V> && !std::is_abstract_v<V> && std::is_default_constructible_v<V>) {
        v = std::make_shared<V>();
      } else {
        throw JsonSerializationException("No class to create for " + Foundation::ReflectionUtility::FullNameOf(typeid(V)) + ".");
      }
    }
    if constexpr (std::is_polymorphic_v<V>) {
      const V& value = *v;
      std::type_index dynamic = typeid(value);
      if (dynamic != std::type_index(typeid(V))) {
        const Foundation::TypeInfo* info = Foundation::ReflectionUtility::GetType(dynamic);
        if (const JsonContractFacet* facet = info ? info->GetFacet<JsonContractFacet>() : nullptr) {
          facet->Populate(j, const_cast<void*>(dynamic_cast<const void*>(v.get())));
          return;
        }
      }
    }
    if constexpr (DescribedClass<V>) PopulateObject(j, *v);
  }
};

}  // namespace Zephyr::Sdk::Configuration
