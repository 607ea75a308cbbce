/*
 * Turns exceptions into type names, messages and chains of causes for logs. The overloads taking
 * an exception_ptr rethrow it to reach the object, then hand it to the overload taking a
 * reference. An empty pointer yields an empty text or no cause, and objects not derived from
 * std::exception get fixed texts.
 */
#include "sdk/core/foundation/Exceptions.h"

#include <typeinfo>

#include "engine/Cancel.h"
#include "engine/TypeName.h"

namespace Zephyr::Sdk::Foundation {

std::string ExceptionTypeName(const std::exception& e) {
  // Asked first because TypeName is virtual: a derived SDK exception reports the name it
  // overrides.
  if (auto* sdk = dynamic_cast<const SdkException*>(&e)) return std::string(sdk->TypeName());
  if (dynamic_cast<const ArgumentNullException*>(&e)) return "ArgumentNullException";
  if (dynamic_cast<const engine::ArgumentOutOfRangeError*>(&e)) return "ArgumentOutOfRangeException";
  if (dynamic_cast<const ArgumentException*>(&e)) return "ArgumentException";
  if (dynamic_cast<const engine::InvalidOperationError*>(&e)) return "InvalidOperationException";
  if (dynamic_cast<const engine::OperationCancelledError*>(&e)) return "OperationCanceledException";
  return engine::ShortTypeName(typeid(e));
}

std::string ExceptionTypeName(const std::exception_ptr& e) {
  if (!e) return {};
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ExceptionTypeName(ex);
  } catch (...) {
    return "Exception";
  }
}

std::string ExceptionMessage(const std::exception_ptr& e) {
  if (!e) return {};
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

std::exception_ptr InnerException(const std::exception& e) {
  if (auto* sdk = dynamic_cast<const SdkException*>(&e)) return sdk->Inner();
  // A cross-cast: it finds the nested_exception base that std::throw_with_nested adds, even though
  // std::exception is unrelated to it.
  if (auto* nested = dynamic_cast<const std::nested_exception*>(&e)) return nested->nested_ptr();
  return nullptr;
}

std::exception_ptr InnerException(const std::exception_ptr& e) {
  if (!e) return nullptr;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return InnerException(ex);
  } catch (...) {
    return nullptr;
  }
}

std::string ExceptionFullText(const std::exception_ptr& e) {
  if (!e) return {};
  std::string text = ExceptionTypeName(e) + ": " + ExceptionMessage(e);
  // Bounded, in case of a cycle of causes.
  std::exception_ptr inner = InnerException(e);
  // Writes at most 16 causes after the outer exception; longer chains are cut there without a
  // mark.
  for (int depth = 0; inner && depth < 16; ++depth) {
    text += " ---> " + ExceptionTypeName(inner) + ": " + ExceptionMessage(inner);
    inner = InnerException(inner);
  }
  return text;
}

}  // namespace Zephyr::Sdk::Foundation
