#pragma once
// The SDK's class registry and plug-in discovery. There is no run-time
// reflection: classes are registered explicitly, and the order of registration
// is the discovery order every plug-in point walks.
//
//   ReflectionUtility::Register<ConsoleLogOutput, ILogOutput>("Zephyr.Sdk.Logging.ConsoleLogOutput")
//       .Constructor<std::shared_ptr<IConfigHandle<LoggerConfig>>>();
//
// List every base and interface that a discovery or a cast asks for (bases that
// are registered themselves contribute their own bases). Register at start-up,
// on one thread, before anything discovers; reads are safe from any thread.

#include <any>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/Instance.h"
#include "sdk/core/foundation/Exceptions.h"

namespace Zephyr::Sdk::Foundation {

enum class TypeFilters : unsigned { None = 0, IncludeAbstract = 1, IncludeInterfaces = 2 };
constexpr TypeFilters operator|(TypeFilters a, TypeFilters b) {
  return static_cast<TypeFilters>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasFlag(TypeFilters set, TypeFilters f) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(f)) != 0;
}

// No constructor of a class matches the arguments given.
class MissingConstructorException : public SdkException {
 public:
  using SdkException::SdkException;
  std::string_view TypeName() const override { return "MissingMethodException"; }
};

struct ConstructorInfo {
  std::vector<std::type_index> Parameters;
  std::function<std::shared_ptr<void>(std::span<const std::any>)> Invoke;
};

class TypeInfo {
 public:
  TypeInfo(std::string fullName, std::type_index type);
  TypeInfo(const TypeInfo&) = delete;
  TypeInfo& operator=(const TypeInfo&) = delete;

  const std::string& FullName() const { return fullName_; }
  const std::string& Name() const { return name_; }  // without the namespace
  std::type_index Type() const { return type_; }
  bool IsAbstract() const { return abstract_; }
  bool IsInterface() const { return interface_; }
  bool IsEngineObject() const { return engineObject_; }
  bool IsGenericDefinition() const { return genericDefinitionMark_; }
  const TypeInfo* GenericDefinition() const { return genericDefinition_; }
  const std::vector<std::string>& FormerNames() const { return formerNames_; }
  const std::vector<std::type_index>& DirectBases() const { return bases_; }
  const std::vector<ConstructorInfo>& Constructors() const { return constructors_; }
  bool HasDefaultConstructor() const;

  // True when a value of this class can be used as `target` (itself, a base, an interface).
  bool IsAssignableTo(std::type_index target) const;
  // `instance` points at an object of this class; the same object seen as `target`, or none.
  std::shared_ptr<void> CastTo(const std::shared_ptr<void>& instance, std::type_index target) const;

  template <class A>
  const A* GetAttribute() const {
    for (auto& [t, a] : attributes_)
      if (t == typeid(A)) return static_cast<const A*>(a.get());
    return nullptr;
  }
  template <class F>
  const F* GetFacet() const {
    for (auto& [t, f] : facets_)
      if (t == typeid(F)) return static_cast<const F*>(f.get());
    return nullptr;
  }

 private:
  friend class ReflectionUtility;
  template <class T>
  friend class TypeBuilder;

  std::string fullName_;
  std::string name_;
  std::type_index type_;
  bool abstract_ = false;
  bool interface_ = false;
  bool engineObject_ = false;
  bool genericDefinitionMark_ = false;
  const TypeInfo* genericDefinition_ = nullptr;
  std::vector<std::string> formerNames_;
  std::vector<std::type_index> bases_;
  std::vector<std::function<std::shared_ptr<void>(const std::shared_ptr<void>&)>> upcasts_;
  std::vector<ConstructorInfo> constructors_;
  std::vector<std::pair<std::type_index, std::shared_ptr<const void>>> attributes_;
  std::vector<std::pair<std::type_index, std::shared_ptr<const void>>> facets_;
};

// What Register returns: adds marks and behaviours to the class's entry. On a
// repeated registration (same name or class) it edits nothing.
template <class T>
class TypeBuilder {
 public:
  TypeBuilder(TypeInfo& info, bool fresh) : info_(info), fresh_(fresh) {}

  TypeBuilder& FormerName(std::string name);
  template <class A>
  TypeBuilder& Attribute(A attribute) {
    if (fresh_) info_.attributes_.emplace_back(typeid(A), std::make_shared<const A>(std::move(attribute)));
    return *this;
  }
  // A behaviour another module attaches (a JSON contract, a config reader).
  template <class F>
  TypeBuilder& Facet(F facet) {
    if (fresh_) info_.facets_.emplace_back(typeid(F), std::make_shared<const F>(std::move(facet)));
    return *this;
  }
  TypeBuilder& InstanceOf(const TypeInfo& genericDefinition) {
    if (fresh_) info_.genericDefinition_ = &genericDefinition;
    return *this;
  }
  template <class... Args>
  TypeBuilder& Constructor() {
    static_assert(std::is_constructible_v<T, Args...>);
    if (!fresh_) return *this;
    info_.constructors_.push_back({{std::type_index(typeid(Args))...}, [](std::span<const std::any> a) {
                                     return Construct<Args...>(a, std::index_sequence_for<Args...>{});
                                   }});
    return *this;
  }

  TypeInfo& Info() const { return info_; }
  operator TypeInfo&() const { return info_; }  // NOLINT
  bool IsFresh() const { return fresh_; }

 private:
  template <class... Args, std::size_t... I>
  static std::shared_ptr<void> Construct(std::span<const std::any> args, std::index_sequence<I...>) {
    return std::static_pointer_cast<void>(std::make_shared<T>(std::any_cast<Args>(args[I])...));
  }

  TypeInfo& info_;
  bool fresh_;
};

class ReflectionUtility {
 public:
  template <class T, class... Bases>
  static TypeBuilder<T> Register(std::string fullName) {
    return RegisterImpl<T, Bases...>(std::move(fullName), false);
  }
  template <class T, class... Bases>
  static TypeBuilder<T> RegisterInterface(std::string fullName) {
    return RegisterImpl<T, Bases...>(std::move(fullName), true);
  }
  // The definition of a family of generic classes ("Zephyr.Sdk.Configuration.IConfigHandle`1").
  static TypeInfo& RegisterGenericDefinition(std::string fullName);

  // By full name, else the class that declares the name as a former name of its own; none otherwise.
  static const TypeInfo* GetType(std::string_view fullName);
  static const TypeInfo* GetType(std::type_index type);
  template <class T>
  static const TypeInfo* GetType() {
    return GetType(std::type_index(typeid(T)));
  }
  // The entry of an object's dynamic class, or none.
  template <class T>
  static const TypeInfo* GetTypeOf(const T& object) {
    return GetType(std::type_index(typeid(object)));
  }
  // Full name of a registered class; else its C++ name with "::" written as ".".
  static std::string FullNameOf(std::type_index type);

  // Every registered class, in registration order.
  static std::vector<const TypeInfo*> Types();
  // Registered classes usable as `base`, in registry order; abstract classes and
  // interfaces only when the filter asks for them.
  static std::vector<const TypeInfo*> GetImplementingTypes(std::type_index base,
                                                           TypeFilters filter = TypeFilters::None);
  static std::vector<const TypeInfo*> GetImplementingTypes(const TypeInfo& base,
                                                           TypeFilters filter = TypeFilters::None);
  template <class Base>
  static std::vector<const TypeInfo*> GetImplementingTypes(TypeFilters filter = TypeFilters::None) {
    return GetImplementingTypes(std::type_index(typeid(Base)), filter);
  }
  template <class A>
  static std::vector<const TypeInfo*> GetTypesWithAttribute(TypeFilters filter = TypeFilters::None) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : Types())
      if (t->GetAttribute<A>() && Passes(*t, filter)) out.push_back(t);
    return out;
  }

  // False when either is none. For a generic definition as base: true when the
  // class, an ancestor or one of its interfaces is an instance of it.
  static bool InheritsOrImplements(const TypeInfo* type, const TypeInfo* base);

  // Through the constructor whose parameter types match the arguments exactly;
  // MissingConstructorException when none does. A throwing constructor throws out of here.
  static std::shared_ptr<void> CreateInstance(const TypeInfo& type, std::span<const std::any> args = {});
  template <class I>
  static std::shared_ptr<I> CreateInstanceAs(const TypeInfo& type, std::span<const std::any> args = {}) {
    return std::static_pointer_cast<I>(type.CastTo(CreateInstance(type, args), typeid(I)));
  }
  // The one plug-in object of a class, created without arguments on first request
  // and shared by every plug-in point the class serves. A failed creation throws
  // and is tried again on the next request.
  static std::shared_ptr<void> SharedInstance(const TypeInfo& type);
  template <class I>
  static std::shared_ptr<I> SharedInstanceAs(const TypeInfo& type) {
    return std::static_pointer_cast<I>(type.CastTo(SharedInstance(type), typeid(I)));
  }

 private:
  template <class T>
  friend class TypeBuilder;

  static bool Passes(const TypeInfo& t, TypeFilters filter) {
    if (t.IsInterface()) return HasFlag(filter, TypeFilters::IncludeInterfaces);
    if (t.IsAbstract()) return HasFlag(filter, TypeFilters::IncludeAbstract);
    return true;
  }
  // The existing entry for the name or the class when there is one (the first registration stays).
  static TypeInfo& Add(std::string fullName, std::type_index type, bool& created);
  static void AddFormerName(TypeInfo& info, std::string name);

  template <class T, class... Bases>
  static TypeBuilder<T> RegisterImpl(std::string fullName, bool isInterface) {
    static_assert((std::is_base_of_v<Bases, T> && ...), "every listed base must be a base of the class");
    bool created = false;
    TypeInfo& info = Add(std::move(fullName), typeid(T), created);
    if (!created) return TypeBuilder<T>(info, false);
    info.abstract_ = std::is_abstract_v<T> || isInterface;
    info.interface_ = isInterface;
    info.engineObject_ = std::is_base_of_v<engine::Instance, T>;
    (info.bases_.push_back(std::type_index(typeid(Bases))), ...);
    (info.upcasts_.push_back([](const std::shared_ptr<void>& p) -> std::shared_ptr<void> {
      return std::static_pointer_cast<void>(std::static_pointer_cast<Bases>(std::static_pointer_cast<T>(p)));
    }),
     ...);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      info.constructors_.push_back({{}, [](std::span<const std::any>) -> std::shared_ptr<void> {
                                      return std::static_pointer_cast<void>(std::make_shared<T>());
                                    }});
    }
    return TypeBuilder<T>(info, true);
  }
};

template <class T>
TypeBuilder<T>& TypeBuilder<T>::FormerName(std::string name) {
  if (fresh_) ReflectionUtility::AddFormerName(info_, std::move(name));
  return *this;
}

}  // namespace Zephyr::Sdk::Foundation
