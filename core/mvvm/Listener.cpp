/*
 * Logs what listeners throw, resolving the owner's id to an object only at that point, as context
 * for the console.
 */
#include "core/mvvm/Listener.h"

#include "engine/Console.h"

namespace Core::MVVM::detail {

void LogListenerException(const std::exception& e, engine::InstanceId owner) {
  engine::Console::LogException(e, engine::detail::Lookup(owner));
}

void LogUnknownListenerException(engine::InstanceId owner) {
  engine::Console::LogUnknownException(engine::detail::Lookup(owner));
}

}  // namespace Core::MVVM::detail
