#pragma once
// Resources by path ("Zephyr/liveops_active_environment"): text shipped with
// the application. Looked up in the registered texts, then as a file under
// Application::ResourcesPath() (the path itself, then with ".json", then ".txt").
// A missing resource is none.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
 public:
  static std::optional<std::string> LoadText(std::string_view path);
  static void RegisterText(std::string path, std::string text);
  static void Unregister(std::string_view path);
  static void Clear();
};

}  // namespace engine
