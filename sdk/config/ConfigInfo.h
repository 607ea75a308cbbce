#pragma once
// Config classes: the mark that gives a class its catalog id, the registry of
// such classes (in registration order) and the validity test.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "sdk/config/Json.h"
#include "sdk/core/foundation/Exceptions.h"
#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Configuration {

class IConfigService;
class INotifyConfigChanged;

// The mark of a config class; only Id matters at run time.
struct ConfigAttribute {
  explicit ConfigAttribute(std::string id) : Id(std::move(id)) {}
  ConfigAttribute& ReadOnly(bool v = true) {
    IsReadOnly = v;
    return *this;
  }
  ConfigAttribute& CreatableManually(bool v) {
    CanCreateManually = v;
    return *this;
  }
  ConfigAttribute& Tab(std::string path) {
    ProjectSettingsTabPath = std::move(path);
    return *this;
  }

  std::string Id;
  bool IsReadOnly = false;
  bool CanCreateManually = true;
  std::optional<std::string> ProjectSettingsTabPath;
};

class InvalidConfigTypeException : public Foundation::SdkException {
 public:
  InvalidConfigTypeException(const std::string& type, const std::string& reason)
      : SdkException("Type " + type + " is an invalid config type. " + reason) {}
  std::string_view TypeName() const override { return "InvalidConfigTypeException"; }
};

class ConfigNotInitializedException : public Foundation::SdkException {
 public:
  ConfigNotInitializedException()
      : SdkException("Configuration has not been initialized. Call 'Config.Initialize' before accessing Config.") {}
  std::string_view TypeName() const override { return "ConfigNotInitializedException"; }
};

// What a registered config class offers to the catalog and the handles.
struct ConfigClassFacet {
  // A new instance with its defaults, filled from the object when one is given.
  std::function<std::shared_ptr<const void>(const Json* object)> Read;
  // A new handle on the value: the handle as IConfigHandle<T> and as the notification target.
  std::function<std::pair<std::shared_ptr<void>, std::shared_ptr<INotifyConfigChanged>>(std::shared_ptr<const void>)>
      MakeHandle;
  // std::shared_ptr<IConfigHandle<T>>: a log output constructor parameter of that type gets a handle.
  std::type_index HandleParameterType = typeid(void);
  std::function<std::any(IConfigService&)> MakeHandleArgument;
};

class ConfigInfo {
 public:
  // Every valid config class, in registration order.
  static std::vector<const Foundation::TypeInfo*> ConfigTypes();
  // The class's mark; throws InvalidConfigTypeException (not abstract, not an
  // engine object, must have the mark) or ArgumentNullException for none.
  static const ConfigAttribute& GetConfigAttribute(const Foundation::TypeInfo* type);
  static bool IsValidConfigType(const Foundation::TypeInfo* type);
  // The first config class with the id (ordinal comparison), or none.
  static const Foundation::TypeInfo* GetConfigType(std::string_view id);

  // The registered entry of T, checked; throws InvalidConfigTypeException.
  template <class T>
  static const Foundation::TypeInfo& RequireConfigType() {
    const Foundation::TypeInfo* type = Foundation::ReflectionUtility::GetType<T>();
    if (type == nullptr)
      throw InvalidConfigTypeException(Foundation::ReflectionUtility::FullNameOf(typeid(T)),
                                       "Config Type must have a ConfigAttribute.");
    GetConfigAttribute(type);
    return *type;
  }
  static const ConfigClassFacet& FacetOf(const Foundation::TypeInfo& type);
};

}  // namespace Zephyr::Sdk::Configuration
