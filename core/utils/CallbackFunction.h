#pragma once
// CallbackFunction: an authored event list whose listeners receive an object
// (the component's own, as a rule). Listeners run in the order added, over a
// snapshot; one that throws is logged and the others still run. Copied with
// the other settings when a template is instantiated.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {
class Object;
}

namespace Core::Utils {

class CallbackFunction {
 public:
  using Callback = std::function<void(engine::Object&)>;
  using ListenerId = std::uint64_t;

  ListenerId AddListener(Callback fn);
  void RemoveListener(ListenerId id);
  std::size_t ListenerCount() const { return listeners_.size(); }
  void Invoke(engine::Object& object);

 private:
  std::vector<std::pair<ListenerId, Callback>> listeners_;
  ListenerId next_ = 1;
};

}  // namespace Core::Utils
