#pragma once
// Errors of the service locator and entity sets.

#include <stdexcept>
#include <string>

#include "engine/Errors.h"

namespace Core::DependencyManagement {

// A required service was resolved while none is registered.
class NotRegisteredError : public engine::InvalidOperationError {
 public:
  using engine::InvalidOperationError::InvalidOperationError;
};

class NotImplementedError : public std::logic_error {
 public:
  NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}
};

}  // namespace Core::DependencyManagement
