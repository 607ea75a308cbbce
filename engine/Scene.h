#pragma once
// Scenes: named sets of root objects, built from the build list (index -> name
// and a function that builds the scene's objects). Loading: SceneManager.h.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/Cancel.h"

namespace engine {

class Object;

class Scene {
 public:
  const std::string& Name() const { return name_; }
  int BuildIndex() const { return buildIndex_; }
  bool IsLoaded() const { return loaded_; }
  // The scene objects kept across loads live in: it never unloads.
  bool IsPersistent() const { return persistent_; }
  const std::vector<Object*>& RootObjects() const { return roots_; }
  CancelToken UnloadToken() const { return unload_.Token(); }

 private:
  friend class World;
  friend class Object;
  friend class SceneLoader;
  std::string name_;
  int buildIndex_ = -1;
  bool loaded_ = false;
  bool persistent_ = false;
  std::vector<Object*> roots_;
  CancelSource unload_;
};

// A list of scenes by value that keeps a few in place: reading the loaded
// scenes every frame allocates nothing. Converts to a vector for older callers.
class SceneList {
 public:
  static constexpr std::size_t kInPlace = 8;
  void push_back(Scene* s) {
    if (more_.empty() && size_ < kInPlace) {
      inPlace_[size_++] = s;
      return;
    }
    if (more_.empty()) more_.assign(inPlace_.begin(), inPlace_.begin() + static_cast<std::ptrdiff_t>(size_));
    more_.push_back(s);
    ++size_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Scene* const* begin() const { return more_.empty() ? inPlace_.data() : more_.data(); }
  Scene* const* end() const { return begin() + size_; }
  Scene* operator[](std::size_t i) const { return begin()[i]; }
  Scene* front() const { return begin()[0]; }
  Scene* back() const { return begin()[size_ - 1]; }
  operator std::vector<Scene*>() const { return {begin(), end()}; }

 private:
  std::array<Scene*, kInPlace> inPlace_{};
  std::vector<Scene*> more_;  // all of them, once more than fit in place
  std::size_t size_ = 0;
};

struct SceneDefinition {
  std::string name;
  // Creates the scene's objects (CreateObject / Instantiate). Runs inside a
  // construction batch: callbacks start only once the whole scene is built.
  std::function<void()> build;
};

enum class LoadSceneMode { Single, Additive };

}  // namespace engine
