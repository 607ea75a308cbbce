#pragma once
// Authoring steps that fill component arrays from an object's children; not
// called while the game runs.

#include <vector>

#include "engine/Object.h"
#include "engine/Ref.h"

namespace Core::Utils {

class OnValidateUtil {
 public:
  // Every T on the object's active descendants, leaving out the object itself.
  template <class T>
  static void FetchComponents(std::vector<engine::Ref<T>>& array, const engine::Object& object) {
    array.clear();
    for (T* c : object.GetComponentsInChildren<T>(false, false)) array.emplace_back(c);
  }
  // The same; a non-empty array is left alone when fetchOnlyIfEmpty is set.
  template <class T>
  static void Fetch(std::vector<engine::Ref<T>>& array, const engine::Object& object, bool fetchOnlyIfEmpty) {
    if (fetchOnlyIfEmpty && !array.empty()) return;
    FetchComponents(array, object);
  }
};

}  // namespace Core::Utils
