#pragma once
// Errors raised by the engine stand-in. All derive from std::exception so that
// every containment point (a callback, a task, a notification pass) can catch them.

#include <stdexcept>
#include <string>

namespace engine {

// A reference to an object or component that has been destroyed was used.
class DeadObjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InvalidOperationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ArgumentOutOfRangeError : public std::out_of_range {
 public:
  explicit ArgumentOutOfRangeError(const std::string& paramName)
      : std::out_of_range("Specified argument was out of the range of valid values. (Parameter '" + paramName + "')"),
        param_(paramName) {}
  const std::string& ParamName() const { return param_; }

 private:
  std::string param_;
};

}  // namespace engine
