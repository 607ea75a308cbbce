/*
 * Keeps listeners under ids that count up and are not reused, so removing one leaves the others'
 * ids valid.
 */
#include "core/utils/CallbackFunction.h"

#include <exception>

#include "engine/Console.h"

namespace Core::Utils {

CallbackFunction::ListenerId CallbackFunction::AddListener(Callback fn) {
  const ListenerId id = next_++;
  listeners_.emplace_back(id, std::move(fn));
  return id;
}

void CallbackFunction::RemoveListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void CallbackFunction::Invoke(engine::Object& object) {
  // The copy lets a listener add or remove listeners; one removed meanwhile still runs this time.
  const auto snapshot = listeners_;
  for (const auto& [id, fn] : snapshot) {
    if (!fn) continue;
    try {
      fn(object);
    } catch (const std::exception& e) {
      engine::Console::LogException(e);
    }
  }
}

}  // namespace Core::Utils
