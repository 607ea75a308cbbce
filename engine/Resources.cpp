/*
 * Finds text by path, first among registered texts and then among files in the resource folder.
 * The registry is one map for the process, and each access holds its mutex. A registered text
 * hides a file of the same path until it is removed.
 */
#include "engine/Resources.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/Application.h"

namespace engine {
namespace {
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> texts;
};
Registry& Reg() {
  static auto* r = new Registry();
  return *r;
}
}  // namespace

std::optional<std::string> Resources::LoadText(std::string_view path) {
  {
    // The lock covers just this lookup, and the text is copied out under it; files are read
    // without it.
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.texts.find(path);
    if (it != r.texts.end()) return it->second;
  }
  // Resource paths are authored, but keep them inside the folder all the same.
  if (path.empty() || path.find("..") != std::string_view::npos || path.front() == '/') return std::nullopt;
  const auto& root = Application::ResourcesPath();
  if (root.empty()) return std::nullopt;
  // For "boss" this tries boss, boss.json and boss.txt, and the first that opens wins.
  for (const char* ext : {"", ".json", ".txt"}) {
    std::filesystem::path p = root / (std::string(path) + ext);
    std::error_code ec;
    // With the error code, a failed check counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(p, ec)) continue;
    std::ifstream in(p, std::ios::binary);
    if (!in) continue;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  return std::nullopt;
}

void Resources::RegisterText(std::string path, std::string text) {
  auto& r = Reg();
  std::lock_guard lock(r.mutex);
  r.texts[std::move(path)] = std::move(text);
}

void Resources::Unregister(std::string_view path) {
  auto& r = Reg();
  std::lock_guard lock(r.mutex);
  auto it = r.texts.find(path);
  if (it != r.texts.end()) r.texts.erase(it);
}

void Resources::Clear() {
  auto& r = Reg();
  std::lock_guard lock(r.mutex);
  r.texts.clear();
}

}  // namespace engine
