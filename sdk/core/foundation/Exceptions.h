#pragma once
// Exceptions of the SDK and the two text forms of an exception: the "full
// text" (type, message, inner exceptions after " ---> ") and the type name
// used in messages. An SdkException may carry the exception that caused it.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Errors.h"

namespace Zephyr::Sdk::Foundation {

class SdkException : public std::runtime_error {
 public:
  explicit SdkException(const std::string& message, std::exception_ptr inner = nullptr)
      : std::runtime_error(message), inner_(std::move(inner)) {}
  // The class name shown in messages (without namespaces).
  virtual std::string_view TypeName() const { return "SdkException"; }
  const std::exception_ptr& Inner() const { return inner_; }

 private:
  std::exception_ptr inner_;
};

// A required argument was none: "Value cannot be null. (Parameter 'name')".
class ArgumentNullException : public std::invalid_argument {
 public:
  explicit ArgumentNullException(const std::string& paramName)
      : std::invalid_argument("Value cannot be null. (Parameter '" + paramName + "')"), param_(paramName) {}
  const std::string& ParamName() const { return param_; }

 private:
  std::string param_;
};

class ArgumentException : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "SdkException" and other SDK types give their own name; other exceptions the
// demangled class name without namespaces.
std::string ExceptionTypeName(const std::exception& e);
std::string ExceptionTypeName(const std::exception_ptr& e);
std::string ExceptionMessage(const std::exception_ptr& e);
// The cause of an exception: an SdkException's inner one or a std::nested_exception's.
std::exception_ptr InnerException(const std::exception& e);
std::exception_ptr InnerException(const std::exception_ptr& e);
// "Type: message ---> InnerType: inner message".
std::string ExceptionFullText(const std::exception_ptr& e);

}  // namespace Zephyr::Sdk::Foundation
