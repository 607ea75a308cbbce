/*
 * Decides which registered types count as config classes and finds them by id. GetConfigAttribute
 * holds the rules and throws on a breach; the other functions build on it, so a changed rule
 * reaches them all.
 */
#include "sdk/config/ConfigInfo.h"

namespace Zephyr::Sdk::Configuration {

using Foundation::ReflectionUtility;
using Foundation::TypeInfo;

std::vector<const TypeInfo*> ConfigInfo::ConfigTypes() {
  std::vector<const TypeInfo*> out;
  for (const TypeInfo* t : ReflectionUtility::GetTypesWithAttribute<ConfigAttribute>())
    if (IsValidConfigType(t)) out.push_back(t);
  return out;
}

const ConfigAttribute& ConfigInfo::GetConfigAttribute(const TypeInfo* type) {
  if (type == nullptr) throw Foundation::ArgumentNullException("type");
  if (type->IsAbstract()) throw InvalidConfigTypeException(type->FullName(), "Config Type must not be abstract.");
  if (type->IsEngineObject())
    throw InvalidConfigTypeException(type->FullName(), "Config Type must not be an engine object.");
  const ConfigAttribute* attribute = type->GetAttribute<ConfigAttribute>();
  // RegisterConfig adds the attribute and the facet together; a type with the attribute alone is
  // rejected as well, which lets FacetOf dereference its facet unchecked.
  if (attribute == nullptr || type->GetFacet<ConfigClassFacet>() == nullptr)
    throw InvalidConfigTypeException(type->FullName(), "Config Type must have a ConfigAttribute.");
  return *attribute;
}

bool ConfigInfo::IsValidConfigType(const TypeInfo* type) {
  try {
    GetConfigAttribute(type);
    return true;
  } catch (const InvalidConfigTypeException&) {
    // Only a broken rule becomes false; the ArgumentNullException for a null type still reaches
    // the caller.
    return false;
  }
}

const TypeInfo* ConfigInfo::GetConfigType(std::string_view id) {
  for (const TypeInfo* t : ConfigTypes())
    if (t->GetAttribute<ConfigAttribute>()->Id == id) return t;
  return nullptr;
}

const ConfigClassFacet& ConfigInfo::FacetOf(const TypeInfo& type) {
  GetConfigAttribute(&type);
  return *type.GetFacet<ConfigClassFacet>();
}

}  // namespace Zephyr::Sdk::Configuration
