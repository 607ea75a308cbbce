#pragma once
// Authored assets: data objects (settings, definitions, progression nodes) that
// live outside scenes, are shared by reference and exist for the world's life.
// Create them with World::CreateAsset; hold them as Ref<T> (or T* within a call).

#include <string>
#include <string_view>

#include "engine/Instance.h"

namespace engine {

class World;

class Asset : public Instance {
 public:
  static constexpr std::string_view kTypeName = "Asset";

  const std::string& Name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  virtual std::string_view TypeName() const { return kTypeName; }
  std::string DebugName() const override { return name_ + " (" + std::string(TypeName()) + ")"; }
  bool IsLoaded() const { return loaded_; }

 protected:
  // After the asset's settings are in place; contained like every callback.
  virtual void OnAssetLoad() {}
  // When the world ends, in reverse creation order.
  virtual void OnAssetUnload() {}

 private:
  friend class World;
  std::string name_;
  bool loaded_ = false;
};

}  // namespace engine

// Declares an asset type's name. Put it first in the class body.
#define BRIO_ASSET(Self)                                             \
 public:                                                             \
  static constexpr std::string_view kTypeName = #Self;               \
  std::string_view TypeName() const override { return kTypeName; }   \
                                                                     \
 private:
